// Breaking an edit's text into lines: again after a change, only where the
// change reaches, must give exactly what breaking the whole text gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/controls/edit_lines.h"
#include "platform/gdi/gdi.h"

namespace {

using controls::EditLine;
using controls::LineBreaking;

// A DC with a proportional font: characters of many widths.
struct MeasureDc {
    // Makes a memory DC and selects an 11-unit normal-weight proportional font into it, so the
    // breaker measures characters of many widths.
    MeasureDc() {
        dc = CreateCompatibleDC(nullptr);
        LOGFONTW lf{};
        lf.lfHeight = -11;
        lf.lfWeight = FW_NORMAL;
        std::u16string face = u"Tahoma";
        // lf was value-initialised, so the copied face name stays zero-terminated as long as it is
        // shorter than lfFaceName.
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        font = CreateFontIndirectW(&lf);
        SelectObject(dc, font);
    }
    // The DC goes first, so the font is no longer selected into any DC when DeleteObject frees it.
    ~MeasureDc() {
        DeleteDC(dc);
        DeleteObject(font);
    }
    HDC dc;
    HFONT font;
};

// Flattens the lines into "(start,length,reach)" triples, so a failed comparison prints the whole
// layout of both sides.
std::string Describe(const std::vector<EditLine>& lines) {
    std::string out;
    for (const EditLine& l : lines)
        out += "(" + std::to_string(l.start) + "," + std::to_string(l.length) + "," + std::to_string(l.reach) + ")";
    return out;
}

// Pieces text is made of: words short and long (longer than a line), runs
// of blanks, and every kind of line break.
std::u16string RandomPiece(std::mt19937& rng) {
    static const char16_t* const pieces[] = {u"a",    u"Wim", u"lilt", u"MMMM",     u" ",   u"  ",    u"     ",
                                             u"\r\n", u"\n",  u"\r",   u"\r\n\r\n", u"x y", u"ii ii", u"\xD83D\xDE00"};
    std::u16string s = pieces[rng() % std::size(pieces)];
    // One piece in twelve becomes a run of 20 to 79 copies of one letter, long enough to be cut
    // mid-word at the wider widths.
    if (rng() % 12 == 0) s = std::u16string(20 + rng() % 60, u"abWi"[rng() % 4]);  // a word wider than a line
    return s;
}

TEST(EditLines, BreakingAgainAfterAChangeGivesWhatBreakingAllGives) {
    MeasureDc m;
    std::mt19937 rng(20261216);
    // Width 0 breaks only at line breaks, as the known-text test shows. 1 and 7 are narrower than
    // most words, so nearly every piece is cut.
    for (int width : {0, 1, 7, 40, 97, 236}) {
        std::u16string text;
        for (int i = 0; i < 40; ++i) text += RandomPiece(rng);
        std::vector<EditLine> lines = controls::BreakLines(LineBreaking{text, text, m.dc, width});
        for (int step = 0; step < 250; ++step) {
            // at runs from 0 to the text's size inclusive, so edits at the very end are tried too.
            // Neither at nor removed respects "\r\n" or surrogate pairs, so edits may split them.
            size_t at = rng() % (text.size() + 1);
            // The removal is clamped to what lies after at, so replace never reaches past the end.
            size_t removed = rng() % 3 == 0 ? std::min<size_t>(text.size() - at, rng() % 12) : 0;
            std::u16string insert;
            // A quarter of the steps insert nothing; with removed at 0 such a step changes
            // nothing, and rebreaking must then leave the lines as they were.
            if (rng() % 4 != 0) insert = rng() % 3 == 0 ? RandomPiece(rng) : std::u16string(1, u"ab MW.\n"[rng() % 7]);
            std::u16string before = text;
            text.replace(at, removed, insert);
            // The same lines vector is carried from step to step, so an error left by one rebreak
            // shows up in later comparisons too.
            controls::RebreakLines(lines, LineBreaking{text, text, m.dc, width}, at, removed, insert.size());
            std::vector<EditLine> whole = controls::BreakLines(LineBreaking{text, text, m.dc, width});
            ASSERT_EQ(Describe(lines), Describe(whole))
                << "width " << width << ", at " << at << " -" << removed << " +\"" << Utf16ToUtf8(insert) << "\" in \""
                << Utf16ToUtf8(before) << "\"";
            // Each line's reach is never less than the one before it.
            for (size_t i = 1; i < whole.size(); ++i) ASSERT_LE(whole[i - 1].reach, whole[i].reach) << i;
        }
    }
}

TEST(EditLines, ParagraphsAndWrapsOfAKnownText) {
    MeasureDc m;
    struct Case {
        const char16_t* text;
        std::vector<std::pair<size_t, size_t>> lines;  // start, length
    };
    // An empty text still has one empty line, and a trailing "\r\n" leaves an empty line starting
    // after it. Each break kind ends a line without counting in its length: "a\r\n\r\nb" gives an
    // empty line at 3.
    const Case cases[] = {
        {u"", {{0, 0}}},
        {u"ab", {{0, 2}}},
        {u"ab\r\n", {{0, 2}, {4, 0}}},
        {u"a\r\n\r\nb", {{0, 1}, {3, 0}, {5, 1}}},
        {u"a\rb\nc", {{0, 1}, {2, 1}, {4, 1}}},
    };
    for (const Case& c : cases) {
        std::u16string text = c.text;
        std::vector<EditLine> lines = controls::BreakLines(LineBreaking{text, text, m.dc, 0});
        std::vector<std::pair<size_t, size_t>> got;
        for (const EditLine& l : lines) got.emplace_back(l.start, l.length);
        EXPECT_EQ(got, c.lines) << Utf16ToUtf8(text);
    }
    // Wrapped: blanks stay at a line's end; a word wider than the line is cut mid-word.
    std::u16string text = u"aaaa bbbb   " + std::u16string(200, u'c');
    SIZE four{};
    GetTextExtentPoint32W(m.dc, u"aaaa bbbb", 9, &four);
    // The width is exactly the extent of "aaaa bbbb", yet the first line holds 12 characters: the
    // three blanks after it stay on that line past the width.
    std::vector<EditLine> lines = controls::BreakLines(LineBreaking{text, text, m.dc, int(four.cx)});
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].start, 0u);
    EXPECT_EQ(lines[0].length, 12u);
    // The middle lines are pieces of the 200 c's: each fits the width and starts where the
    // previous one ended.
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        SIZE s{};
        GetTextExtentPoint32W(m.dc, text.data() + lines[i].start, int(lines[i].length), &s);
        EXPECT_LE(s.cx, four.cx) << i;
        EXPECT_EQ(lines[i].start + lines[i].length, lines[i + 1].start);
    }
    // The last line ends at the text's end, so no character is lost in the cutting.
    EXPECT_EQ(lines.back().start + lines.back().length, text.size());
}

}  // namespace
