// Interim display of values: replaced by the number-format engine, which keeps
// these entry points.
#include "engine/display.h"

#include "engine/recalc.h"
#include "platform/base/text.h"

namespace {

void CopyOut(const WCHAR* text, WCHAR* out) {
    int n = 0;
    for (; text[n] && n < kDisplayTextMax - 1; ++n) out[n] = text[n];
    out[n] = 0;
}

const WCHAR* ErrorName(uint32_t code) {
    switch (code) {
    case kValueErrNull: return u"#NULL!";
    case kValueErrDiv0: return u"#DIV/0!";
    case kValueErrValue: return u"#VALUE!";
    case kValueErrRef: return u"#REF!";
    case kValueErrName: return u"#NAME?";
    case kValueErrNum: return u"#NUM!";
    case kValueErrNA: return u"#N/A";
    default: return u"#ERR";
    }
}

}  // namespace


int FormatValueText(const CellValue& value, int format, int widthLimit, WCHAR* out, void* device) {
    out[0] = 0;
    const CellValue* v = &value;
    if (v->Type() == kValueFormula && v->Formula()) v = &v->Formula()->result;
    switch (v->Type()) {
    case kValueText: CopyOut(ValueText(*v), out); break;
    case kValueBool: CopyOut(v->Bool() ? u"TRUE" : u"FALSE", out); break;
    case kValueError: CopyOut(ErrorName(v->ErrorCode()), out); break;
    case kValueNumber:
    case kValueDate: _snwprintf(out, kDisplayTextMax, u"%.14g", v->Number()); break;
    case kValueInteger: _snwprintf(out, kDisplayTextMax, u"%d", v->Integer()); break;
    default: break;
    }
    return 1;
}

void CutCellTaskText(WCHAR* text) {
    WCHAR* task = const_cast<WCHAR*>(wcsstr(text, u"#Task:"));
    if (!task) return;
    WCHAR* icon = const_cast<WCHAR*>(wcsstr(text, u"#Icon:"));
    *(icon ? icon : task) = 0;
}
