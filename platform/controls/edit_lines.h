// An edit's text broken into the lines it shows: at its line breaks and,
// when it wraps, where a line runs out of width. Knows the text and a DC to
// measure with, nothing of the window.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user/user.h"

namespace controls {

struct EditLine {
    size_t start;
    size_t length;  // without the line break
};

// The lines of `text`: one per paragraph (CR LF, CR or LF ends one; text
// ending in a break has an empty last line) and, when wrapWidth > 0, more
// where a paragraph is wider than that: after the last blank that fits (the
// blanks stay at the line's end), else mid-word. `shown` is the text as
// drawn (password characters), measured on `dc`. Never empty.
std::vector<EditLine> BreakLines(const std::u16string& text, std::u16string_view shown, HDC dc, int wrapWidth);

// The line holding pos: the last starting at or before it (a position at a
// wrap belongs to the line it starts).
size_t LineOf(const std::vector<EditLine>& lines, size_t pos);

}  // namespace controls
