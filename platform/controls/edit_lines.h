// An edit's text broken into the lines it shows: at its line breaks and,
// when it wraps, where a line runs out of width. Knows the text and a DC to
// measure with, nothing of the window.
//
// Where a line ends depends only on where it starts and on the text from
// there up to its `reach`, so after a change only the lines that looked at
// the changed text are broken again: from the first whose reach passes the
// change to the first that starts, past the change, where an old one did.
// A key then costs the same in a long text as in a short one. This relies
// on a text's width being the sum of its characters' (no kerning), which
// the GDI's text layout keeps.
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
    // One past the last position whose character (or the text's end) the
    // line's breaking looked at. It never falls from one line to the next.
    size_t reach;
};

// What to break lines with: `text`, and `shown`, the text as drawn
// (password characters), measured on `dc`; wrapWidth > 0 wraps.
struct LineBreaking {
    const std::u16string& text;
    std::u16string_view shown;
    HDC dc;
    int wrapWidth;
};

// The lines of the text: one per paragraph (CR LF, CR or LF ends one; text
// ending in a break has an empty last line) and, when it wraps, more where
// a paragraph is wider than the wrap width: after the last blank that fits
// (the blanks stay at the line's end), else mid-word. Never empty.
std::vector<EditLine> BreakLines(const LineBreaking& b);

// The lines again after the text changed at `at`: `removed` characters went
// and `inserted` came in their place. `lines` were the old text's, broken
// with the same width and font; afterwards they are the new text's, exactly
// as BreakLines would give them.
void RebreakLines(std::vector<EditLine>& lines, const LineBreaking& b, size_t at, size_t removed, size_t inserted);

// The line holding pos: the last starting at or before it (a position at a
// wrap belongs to the line it starts).
size_t LineOf(const std::vector<EditLine>& lines, size_t pos);

}  // namespace controls
