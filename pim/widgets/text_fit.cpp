/*
 * Measures text in the device context's current font: joins composed parts with single blanks, and
 * cuts text from its end behind an ellipsis until it fits a pixel width.
 */
#include "pim/widgets/text_fit.h"

namespace {

int Extent(HDC dc, const char16_t* text, int count) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text, count, &size);
    return size.cx;
}

}  // namespace

CString JoinParts(std::initializer_list<CString> parts) {
    CString joined;
    size_t i = 0;
    for (const CString& part : parts) {
        joined += part;
        if (++i < parts.size() && !part.IsEmpty()) joined += u' ';
    }
    return joined;
}

CString CutTextToWidth(HDC dc, const CString& text, int width) {
    if (Extent(dc, text, text.GetLength()) <= width) return text;
    const int dots = Extent(dc, u"...", 3);
    int keep = text.GetLength();
    while (keep > 1 && Extent(dc, text, keep) + dots > width) --keep;
    return text.Left(keep) + u"...";
}
