// The evaluator's two meeting points with cell input and value display: a
// text operand is read as the user would have typed it, and a value becomes
// text as it shows without a number format.
#include "engine/text/cellinput.h"
#include "engine/formula/evaluator.h"
#include "engine/text/valuetext.h"

void EvalReadInput(const WCHAR* text, CellValue& out) {
    out = CellValue::Empty();
    ParseCellInput(out, text ? text : u"", TheEvalState().current, nullptr, true);
}

int32_t EvalValueToTextId(const CellValue& value) {
    CellValue text;
    SetTextValue(text, ValueToText(value).c_str());
    return text.TextId();
}
