/*
 * Checks how FindAssociatedApp follows the .html class to its open command in a temporary device's
 * registry, writing the program path into the caller's buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/edit/browser.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"

namespace {

TEST(Browser, FindAssociatedApp) {
    device::ScopedTempDevice device;
    WCHAR out[260];
    EXPECT_FALSE(FindAssociatedApp(out, 260).has_value());
    EXPECT_EQ(out[0], 0);

    registry::WriteString(HKEY_CLASSES_ROOT, u".html", u"", u"htmlfile");
    EXPECT_FALSE(FindAssociatedApp(out, 260).has_value());
    EXPECT_EQ(out[0], 0);

    registry::WriteString(HKEY_CLASSES_ROOT, u"htmlfile\\Shell\\Open\\Command", u"",
                          u"\\Windows\\iexplore.EXE %1");
    std::optional<int> at = FindAssociatedApp(out, 260);
    ASSERT_TRUE(at.has_value());
    // 17 is where ".EXE" starts in the command; out keeps the path through the extension and drops
    // the argument.
    EXPECT_EQ(*at, 17);
    EXPECT_EQ(std::u16string(out), u"\\Windows\\iexplore.EXE");

    // Cut to the capacity, and no ".exe" left in what fits.
    EXPECT_FALSE(FindAssociatedApp(out, 10).has_value());
    EXPECT_EQ(std::u16string(out), u"\\Windows\\");

    registry::WriteString(HKEY_CLASSES_ROOT, u"htmlfile\\Shell\\Open\\Command", u"", u"browse %1");
    // Without an extension there is no result, but out still holds the whole command.
    EXPECT_FALSE(FindAssociatedApp(out, 260).has_value());
    EXPECT_EQ(std::u16string(out), u"browse %1");
}

}  // namespace
