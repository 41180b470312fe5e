#include "platform/controls/edit_lines.h"

#include <algorithm>

namespace controls {

namespace {

// The length of the first line of the paragraph text[p, end) that fits
// `width`: cut after the last blank that fits, else where the width runs out.
size_t WrapAt(const std::u16string& text, std::u16string_view shown, HDC dc, int width, size_t p, size_t end) {
    size_t length = end - p;
    int fit = 0;
    SIZE s{};
    GetTextExtentExPointW(dc, shown.data() + p, int(length), width, &fit, nullptr, &s);
    if (size_t(fit) >= length) return length;
    size_t cut = size_t(std::max(fit, 1));
    size_t blank = cut;
    while (blank > 0 && text[p + blank] != u' ' && text[p + blank - 1] != u' ') --blank;
    if (blank > 0) {
        cut = blank;
        while (p + cut < end && text[p + cut] == u' ') ++cut;  // blanks stay at the line's end
    }
    return cut;
}

}  // namespace

std::vector<EditLine> BreakLines(const std::u16string& text, std::u16string_view shown, HDC dc, int wrapWidth) {
    std::vector<EditLine> lines;
    size_t pos = 0;
    for (;;) {
        size_t end = pos;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
        // The paragraph pos..end, wrapped.
        size_t p = pos;
        do {
            size_t length = wrapWidth > 0 && end > p ? WrapAt(text, shown, dc, wrapWidth, p, end) : end - p;
            lines.push_back(EditLine{p, length});
            p += length;
        } while (p < end);
        if (end >= text.size()) break;
        pos = end + ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1);
        if (pos >= text.size()) {
            lines.push_back(EditLine{pos, 0});
            break;
        }
    }
    if (lines.empty()) lines.push_back(EditLine{0, 0});
    return lines;
}

size_t LineOf(const std::vector<EditLine>& lines, size_t pos) {
    auto it = std::upper_bound(lines.begin(), lines.end(), pos,
                               [](size_t p, const EditLine& line) { return p < line.start; });
    return it == lines.begin() ? 0 : size_t(it - lines.begin()) - 1;
}

}  // namespace controls
