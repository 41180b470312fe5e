/*
 * Tests reading a shortcut's text, a decimal length, a '#' and a target cut to that length, where
 * anything malformed gives no target, and tests writing and reading shortcut files on a temporary
 * device.
 */
#include "platform/kernel/shortcut.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/kernel/testing.h"

namespace {

// The length counts UTF-16 characters, not UTF-8 bytes: "\Заметки" is 8 characters but 15 bytes,
// and a length of 10 still takes it whole; the first case's quoted path is exactly 19, and in the
// second the trailing CRLF lies past 22.
TEST(Shortcut, TargetsOfShortcutTexts) {
    const struct {
        const char* text;
        std::optional<std::u16string> target;
    } cases[] = {
        {"19#\"\\Windows\\Lumo.exe\"", u"\"\\Windows\\Lumo.exe\""},
        {"22#\"\\Windows\\Lumo.exe\" -n\r\n", u"\"\\Windows\\Lumo.exe\" -n"},
        {"18#\\Windows\\Ovira.exe", u"\\Windows\\Ovira.exe"},
        {"8#\\Windows\\Ovira.exe", u"\\Windows"},              // the length bounds the target
        {"99#\\Windows\\Ovira.exe", u"\\Windows\\Ovira.exe"},  // a longer length takes the text
        {"10#\\Заметки", u"\\Заметки"},
        {"#\\Windows\\x.exe", std::nullopt},
        {"\\Windows\\x.exe", std::nullopt},
        {"12", std::nullopt},
        {"", std::nullopt},
        {"123456#x", std::nullopt},  // no length is that long
    };
    for (const auto& c : cases) EXPECT_EQ(shortcut::ParseTarget(c.text), c.target) << c.text;
}

TEST(Shortcut, WrittenAndReadBackOnTheDevice) {
    device::ScopedTempDevice dev;
    ASSERT_TRUE(shortcut::Write(u"\\Windows\\Lumo.lnk", u"\"\\Windows\\Lumo.exe\""));
    EXPECT_EQ(shortcut::ReadTarget(u"\\Windows\\Lumo.lnk"), u"\"\\Windows\\Lumo.exe\"");
    EXPECT_EQ(shortcut::ReadTarget(u"\\Windows\\none.lnk"), std::nullopt);
    // The text parses, yet the file is 5 bytes longer than kMaxFileBytes, so ReadTarget refuses
    // it.
    std::ofstream(dev.dir() / "Windows" / "big.lnk") << "3#abc" << std::string(shortcut::kMaxFileBytes, ' ');
    EXPECT_EQ(shortcut::ReadTarget(u"\\Windows\\big.lnk"), std::nullopt);
}

}  // namespace
