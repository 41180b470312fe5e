// The evaluator's two meeting points with cell input and value display.
// STAND-IN until the cell-input reader and value display land: numbers (with
// an optional percent sign), TRUE and FALSE; values through the interim
// display. Replace the bodies by ParseCellInput (value only) and ValueToText.
#include <cstdlib>
#include <string>

#include "engine/display.h"
#include "engine/evaluator.h"
#include "platform/base/text.h"

void EvalReadInput(const WCHAR* text, CellValue& out) {
    out = CellValue::Empty();
    if (!text) return;
    std::u16string t = text;
    size_t a = 0, b = t.size();
    while (a < b && IsSpace16(t[a])) ++a;
    while (b > a && IsSpace16(t[b - 1])) --b;
    t = t.substr(a, b - a);
    if (_wcsicmp(t.c_str(), u"TRUE") == 0) {
        out.SetBool(true);
        return;
    }
    if (_wcsicmp(t.c_str(), u"FALSE") == 0) {
        out.SetBool(false);
        return;
    }
    bool percent = !t.empty() && t.back() == u'%';
    if (percent) t.pop_back();
    if (t.empty()) return;
    std::string ascii;
    for (char16_t c : t) {
        if (c > 127) return;
        ascii += char(c);
    }
    char* end = nullptr;
    double v = std::strtod(ascii.c_str(), &end);
    if (end == ascii.c_str() || *end) return;
    for (char c : ascii)
        if (c == 'x' || c == 'X' || c == 'n' || c == 'N' || c == 'i' || c == 'I') return;  // no hex, nan, inf
    out.SetNumber(percent ? v / 100 : v);
}

int32_t EvalValueToTextId(const CellValue& value) {
    WCHAR buffer[kDisplayTextMax];
    FormatValueText(value, 0, 0, buffer, nullptr);
    CellValue text;
    SetTextValue(text, buffer);
    return text.TextId();
}
