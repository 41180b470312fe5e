#include "pim/tasks/list/ellipsize.h"

namespace agendo {
namespace {

int TextWidth(HDC dc, std::u16string_view text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), int(text.size()), &size);
    return size.cx;
}

}  // namespace

std::u16string EllipsizeText(HDC dc, std::u16string_view text, int width, int extra) {
    if (text.empty() || TextWidth(dc, text) + extra <= width) return std::u16string(text);
    // Counting starts below the length actually copied, so no prefix reaches
    // past the cut text.
    const std::u16string_view copied = text.substr(0, kEllipsizeMaxChars);
    constexpr std::u16string_view kDots = u"...";
    const int dots = TextWidth(dc, kDots);
    size_t k = copied.size() > 1 ? copied.size() - 1 : 1;
    for (; k > 1; --k)
        if (TextWidth(dc, copied.substr(0, k)) + dots + extra <= width) break;
    std::u16string out(copied.substr(0, k));
    out += kDots;
    return out;
}

}  // namespace agendo
