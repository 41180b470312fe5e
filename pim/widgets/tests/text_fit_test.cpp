/*
 * Checks two text helpers: JoinParts, joining parts with blanks, and CutTextToWidth, shortening a
 * line to a pixel width with a trailing "..." measured on the screen DC of a temporary device.
 */
#include "pim/widgets/text_fit.h"

#include <gtest/gtest.h>

#include "platform/display/harness.h"
#include "platform/kernel/testing.h"

namespace {

TEST(JoinParts, OneBlankFollowsEachNonEmptyPartButTheLast) {
    struct Case {
        std::initializer_list<CString> parts;
        const char16_t* joined;
    };
    // A blank goes after a non-empty part unless it is the last part: "A" then two empties gives
    // "A ", while "Lee" in last place gets none.
    const Case cases[] = {
        {{u"A", u"", u""}, u"A "},
        {{u"Ann", u"", u""}, u"Ann "},
        {{u"", u"", u"Lee"}, u"Lee"},
        {{u"Ann", u"B", u"Lee"}, u"Ann B Lee"},
        {{u"", u"Riverton", u"", u"12345"}, u"Riverton 12345"},
        {{u"", u"", u"", u""}, u""},
    };
    for (const Case& c : cases) EXPECT_EQ(JoinParts(c.parts), c.joined);
}

TEST(CutTextToWidth, TheTextStaysWholeWhileItFitsAndIsCutWithDotsInsideTheWidth) {
    device::ScopedTempDevice device;  // a device of its own: the input panel's state is kept in it
    display::TestHarness t;
    HDC dc = GetDC(nullptr);
    const CString text = u"Ann Lee, 1 Main Street, Riverton";
    SIZE size{};
    GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
    EXPECT_EQ(CutTextToWidth(dc, text, size.cx), text);
    // Widths just under, well under and far under the full width each must cut.
    for (int width : {int(size.cx) - 1, int(size.cx) - 56, 60}) {
        const CString cut = CutTextToWidth(dc, text, width);
        ASSERT_GT(cut.GetLength(), 3) << width;
        EXPECT_EQ(cut.Mid(cut.GetLength() - 3), u"...") << width;
        SIZE cutSize{};
        GetTextExtentPoint32W(dc, cut, cut.GetLength(), &cutSize);
        EXPECT_LE(cutSize.cx, width);
    }
    // Even a negative width keeps the first letter before the dots.
    EXPECT_EQ(CutTextToWidth(dc, text, -500), CString(u"A..."));
    ReleaseDC(nullptr, dc);
}

}  // namespace
