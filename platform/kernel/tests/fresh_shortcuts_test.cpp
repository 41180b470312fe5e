// A fresh device's shortcuts: made once, when the device is new.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kernel/device.h"
#include "platform/kernel/shortcut.h"
#include "platform/kernel/testing.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FreshShortcuts, ShortcutFileIsTheQuotedTargetsLengthAndTheQuotedTarget) {
    // The count includes the quotes: \Windows\Ovira.exe is 18 characters, 20 with both quotes.
    EXPECT_EQ(shortcut::QuotedContents(u"\\Windows\\Ovira.exe"), "20#\"\\Windows\\Ovira.exe\"");
    // Here 16 characters plus two quotes give 18, though the Cyrillic letters take more bytes in
    // UTF-8.
    EXPECT_EQ(shortcut::QuotedContents(u"\\Windows\\Дом.exe"), "18#\"\\Windows\\Дом.exe\"");  // counted in characters
}

TEST(FreshShortcuts, NewDeviceGetsTheProgramAndFactoryShortcuts) {
    device::ScopedTempDevice dev;
    struct Case {
        const char* file;
        const char16_t* target;
    };
    const Case cases[] = {
        {"Windows/Programs/Applications/Ovira.lnk", u"\\Windows\\Ovira.exe"},
        {"Windows/Programs/Applications/Numora.lnk", u"\\Program Files\\Numora\\Numora.exe"},
        {"Windows/Programs/Orvo/Agendo.lnk", u"\\Windows\\Agendo.exe"},
        {"Windows/Programs/Utility/Buttons.lnk", u"\\Windows\\buttons.exe"},
        {"Windows/Ventra/All/Today.lnk", u"\\Windows\\today.exe"},
        {"Windows/Ventra/All/Contacts.lnk", u"\\Windows\\contacts.exe"},
        {"Windows/Ventra/All/Tasks.lnk", u"\\Windows\\tasks.exe"},
        {"Windows/Ventra/All/Chorelist.lnk", u"\\Windows\\chorelist.exe"},
        {"Windows/Ventra/All/Vaultra.lnk", u"\\Windows\\vaultra.exe"},
    };
    // Each file is compared with the formatter's output for its target, which checks both where
    // the shortcut lies and its exact bytes.
    for (const Case& c : cases) EXPECT_EQ(Contents(dev.dir() / c.file), shortcut::QuotedContents(c.target)) << c.file;
    // A shortcut that is not in the list must not be made.
    EXPECT_FALSE(fs::exists(dev.dir() / "Windows/Ventra/All/Calendar.lnk"));
}

TEST(FreshShortcuts, ADeviceInUseKeepsTheShortcutsItsUserRemoved) {
    device::ScopedTempDevice dev;
    const fs::path ovira = dev.dir() / "Windows/Programs/Applications/Ovira.lnk";
    ASSERT_TRUE(fs::remove(ovira));
    // Laying out an existing device again does not recreate a shortcut its user removed.
    device::EnsureLayout(dev.dir());
    EXPECT_FALSE(fs::exists(ovira));
}

}  // namespace
