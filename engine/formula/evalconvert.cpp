#include "engine/formula/evalconvert.h"

#include "engine/text/cellinput.h"
#include "engine/text/valuetext.h"

void EvalReadInput(const WCHAR* text, const CellPos& current, CellValue& out) {
    out = CellValue::Empty();
    ParseCellInput(out, text ? text : u"", current, nullptr, true);
}

int32_t EvalValueToTextId(const CellValue& value) {
    CellValue text;
    SetTextValue(text, ValueToText(value).c_str());
    return text.TextId();
}

const LocaleInfo& EvalLocale() { return TheLocale(); }
