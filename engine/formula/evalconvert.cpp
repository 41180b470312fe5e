/*
 * Hands the evaluator's text reading and value display on to cell input and value text, each call
 * acting on the session passed in.
 */
#include "engine/formula/evalconvert.h"

#include "engine/text/cellinput.h"
#include "engine/text/valuetext.h"

void EvalReadInput(Session& session, const WCHAR* text, const CellPos& current, CellValue& out) {
    out = CellValue::Empty();
    ParseCellInput(session, out, text ? text : u"", current, nullptr, true);
}

int32_t EvalValueToTextId(Session& session, const CellValue& value) {
    CellValue text;
    // A text value is read back from the pool and set anew; any other type goes through
    // ValueToText first.
    if (value.Type() == kValueText) SetTextValue(session, text, ValueText(session, value));
    else SetTextValue(session, text, ValueToText(value).c_str());
    return text.TextId();
}

const LocaleInfo& EvalLocale() { return TheLocale(); }
