/*
 * Copies the string form of FormatValueText into a fixed WCHAR buffer, and cuts a cell text before
 * its task marker.
 */
#include "engine/display.h"

#include <string>

#include "engine/cellinput.h"
#include "platform/base/text.h"

int FormatValueText(const CellValue& value, int format, int widthLimit, WCHAR* out, const FontRec* font) {
    std::u16string text;
    int result = FormatValueText(value, format, widthLimit, text, font);
    // At most kDisplayTextMax - 1 units are copied, which leaves room for the terminating zero; a
    // longer text is cut.
    size_t n = text.size() < size_t(kDisplayTextMax - 1) ? text.size() : size_t(kDisplayTextMax - 1);
    for (size_t i = 0; i < n; ++i) out[i] = text[i];
    out[n] = 0;
    return result;
}

void CutCellTaskText(WCHAR* text) {
    WCHAR* task = const_cast<WCHAR*>(wcsstr(text, u"#Task:"));
    if (!task) return;
    WCHAR* icon = const_cast<WCHAR*>(wcsstr(text, u"#Icon:"));
    *(icon ? icon : task) = 0;
}
