// Fitting subjects into the list's 180 pixels, measured with the test font
// (every character 6 pixels wide).
#include <gtest/gtest.h>

#include "pim/tasks/list/ellipsize.h"
#include "platform/gdi/testing.h"

namespace {

TEST(Ellipsize, CutsAtTheLongestPrefixThatFitsWithDots) {
    gdi::testing::ScopedTestFont font;
    HDC dc = CreateCompatibleDC(nullptr);
    struct Case {
        size_t length;
        size_t kept;  // characters before "...", or the whole text
        bool dots;
    };
    const Case cases[] = {{0, 0, false}, {1, 1, false}, {30, 30, false}, {31, 27, true}, {400, 27, true}};
    for (const Case& c : cases) {
        const std::u16string text(c.length, u'ж');
        const std::u16string out = agendo::EllipsizeText(dc, text, 180, 0);
        EXPECT_EQ(out, std::u16string(c.kept, u'ж') + (c.dots ? u"..." : u"")) << c.length;
        SIZE size{};
        GetTextExtentPoint32W(dc, out.c_str(), int(out.size()), &size);
        EXPECT_LE(size.cx, 180) << c.length;
    }
    // The extra width counts too; a width that fits nothing keeps one character.
    EXPECT_EQ(agendo::EllipsizeText(dc, std::u16string(31, u'a'), 180, 12), std::u16string(25, u'a') + u"...");
    EXPECT_EQ(agendo::EllipsizeText(dc, u"abcdef", 5, 0), u"a...");
    DeleteDC(dc);
}

}  // namespace
