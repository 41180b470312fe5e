// The program's registry settings: defaults on an empty device, wrongly
// typed and odd-sized values, texts read at their stored length, and the
// category list's splitting.
#include <gtest/gtest.h>

#include "pim/tasks/store/task_settings.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"

namespace {

using agendo::kTaskKey;

// A registry value's type and bytes exactly as stored, so a test can check the layout the settings
// code wrote and not only what its readers make of it.
struct Raw {
    DWORD type = 0;
    std::vector<BYTE> bytes;
};

// Queries twice: first with no buffer so the call reports the byte size, then into a buffer of
// that size. If the task key does not open, the result has type 0 and no bytes; the first query's
// return code is not looked at.
Raw ReadRaw(const char16_t* name) {
    Raw raw;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTaskKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return raw;
    DWORD size = 0;
    RegQueryValueExW(key, name, nullptr, &raw.type, nullptr, &size);
    raw.bytes.resize(size);
    RegQueryValueExW(key, name, nullptr, &raw.type, raw.bytes.data(), &size);
    RegCloseKey(key);
    return raw;
}

// Writes any type and byte count, including layouts the program's own writers never produce. The
// ASSERT inside a void helper returns from this helper only, so the calling test keeps running
// after a failed write.
void WriteRaw(const char16_t* name, DWORD type, const void* data, size_t size) {
    ASSERT_EQ(registry::WriteValue(HKEY_LOCAL_MACHINE, kTaskKey, name, type, data, size), ERROR_SUCCESS);
}

// The characters' in-memory bytes, two per char16_t and no terminator; "Деловые, Личные" is 15
// characters, so 30 bytes.
std::vector<BYTE> Utf16Bytes(std::u16string_view s) {
    auto* p = reinterpret_cast<const BYTE*>(s.data());
    return std::vector<BYTE>(p, p + s.size() * 2);
}

// Each test gets its own temporary device. TearDown runs before the members are destroyed, so
// registry handles are closed before that device goes away.
class SettingsTest : public ::testing::Test {
protected:
    void TearDown() override { registry::CloseForTesting(); }
    device::ScopedTempDevice dev;
};

// Reading on an empty device both returns the defaults and leaves them stored: options as a
// four-byte zero REG_DWORD, the category list as REG_MULTI_SZ text with no terminator, and the
// sound path as its bytes.
TEST_F(SettingsTest, AnEmptyDeviceGetsTheDefaultsWritten) {
    EXPECT_EQ(agendo::ReadTaskOptions(), 0u);
    EXPECT_EQ(agendo::ReadReminderSound(), u"\\Windows\\Alarm2.wav");
    EXPECT_EQ(agendo::ReadCategoryList(), (std::vector<std::u16string>{u"Деловые", u"Личные"}));
    const Raw options = ReadRaw(u"TASK_OPTIONS");
    EXPECT_EQ(options.type, REG_DWORD);
    EXPECT_EQ(options.bytes, (std::vector<BYTE>{0, 0, 0, 0}));
    const Raw categories = ReadRaw(u"TASK_ALLCATEGORIES");
    EXPECT_EQ(categories.type, REG_MULTI_SZ);
    EXPECT_EQ(categories.bytes.size(), 30u);  // fifteen characters, no terminator
    EXPECT_EQ(categories.bytes, Utf16Bytes(u"Деловые, Личные"));
    EXPECT_EQ(ReadRaw(u"TASK_REMINDER_SOUND").bytes, Utf16Bytes(u"\\Windows\\Alarm2.wav"));
}

TEST_F(SettingsTest, OptionsReadAsUpToFourBytesWhateverTheirType) {
    struct Case {
        DWORD type;
        std::vector<BYTE> bytes;
        DWORD expected;
        bool rewritten;
    };
    // Up to four bytes are read as a little-endian number whatever the type: {'1',0,0,0} gives 49,
    // {4,1} gives 0x104 = 260, and {2} gives 2. Six bytes is too long, so the value is replaced by
    // a zero DWORD.
    const Case cases[] = {
        {REG_DWORD, {6, 0, 0, 0}, 6, false},
        {REG_SZ, {'1', 0, 0, 0}, 49, false},        // "1" as text: the bytes' number
        {REG_SZ, {'1', 0, '2', 0, 0, 0}, 0, true},  // longer than four bytes: rewritten 0
        {REG_BINARY, {2}, 2, false},                // shorter: zero high bytes
        {REG_BINARY, {4, 1}, 0x104, false},
    };
    for (const Case& c : cases) {
        WriteRaw(u"TASK_OPTIONS", c.type, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(agendo::ReadTaskOptions(), c.expected) << c.bytes.size();
        const Raw after = ReadRaw(u"TASK_OPTIONS");
        // Only an over-long value is rewritten; every other case must be left byte for byte as
        // written.
        if (c.rewritten) {
            EXPECT_EQ(after.type, REG_DWORD);
            EXPECT_EQ(after.bytes, (std::vector<BYTE>{0, 0, 0, 0}));
        } else {
            EXPECT_EQ(after.bytes, c.bytes);
        }
    }
}

TEST_F(SettingsTest, WronglyTypedTextsAreReplacedByTheirDefault) {
    const std::u16string text = u"A, B";
    // The byte count includes the terminator. A REG_SZ category list is not accepted: the defaults
    // come back and the value is stored again as REG_MULTI_SZ.
    WriteRaw(u"TASK_ALLCATEGORIES", REG_SZ, text.c_str(), (text.size() + 1) * 2);
    EXPECT_EQ(agendo::ReadCategoryList(), (std::vector<std::u16string>{u"Деловые", u"Личные"}));
    EXPECT_EQ(ReadRaw(u"TASK_ALLCATEGORIES").type, REG_MULTI_SZ);
    // Four bytes holding the number 1, stored as a DWORD where text is expected, so the default
    // sound is returned.
    WriteRaw(u"TASK_REMINDER_SOUND", REG_DWORD, "\1\0\0\0", 4);
    EXPECT_EQ(agendo::ReadReminderSound(), u"\\Windows\\Alarm2.wav");
}

TEST_F(SettingsTest, LongListsReadBackWholeAndStopAtAZero) {
    std::vector<std::u16string> names;
    // Each name is "Категория" plus one letter, 10 characters; 150 names joined with ", " make 150
    // × 10 + 149 × 2 = 1798 characters. The list must still read back whole.
    for (int i = 0; i < 150; ++i) names.push_back(u"Категория" + std::u16string(1, char16_t(u'A' + i % 26)));
    agendo::WriteCategoryList(names);
    EXPECT_GT(agendo::JoinCategories(names).size(), 1023u);
    EXPECT_EQ(agendo::ReadCategoryList(), names);

    // Six characters with a zero at index 4; reading stops there, so "A, B" splits into two names
    // and "C" is dropped.
    const std::u16string withZero(u"A, B\0C", 6);
    WriteRaw(u"TASK_ALLCATEGORIES", REG_MULTI_SZ, withZero.data(), withZero.size() * 2);
    EXPECT_EQ(agendo::ReadCategoryList(), (std::vector<std::u16string>{u"A", u"B"}));
    // An odd byte count reads the whole characters only.
    WriteRaw(u"TASK_REMINDER_SOUND", REG_MULTI_SZ, u"\\a.wav", 5);
    // Five bytes hold two whole characters and half of a third; only the backslash and "a" are
    // returned.
    EXPECT_EQ(agendo::ReadReminderSound(), u"\\a");

    // A written path reads back unchanged.
    agendo::WriteReminderSound(u"\\Windows\\Ding.wav");
    EXPECT_EQ(agendo::ReadReminderSound(), u"\\Windows\\Ding.wav");
}

// Splitting is on ", " only, so "A,B" stays one name. Empty parts are kept, including a trailing
// one: "A, " gives "A" and "". Joining is checked as the inverse only for non-empty texts.
TEST(CategorySplit, KeepsEmptyParts) {
    struct Case {
        std::u16string text;
        std::vector<std::u16string> names;
    };
    const Case cases[] = {
        {u"", {}},
        {u"A", {u"A"}},
        {u"A, , B", {u"A", u"", u"B"}},
        {u"A, ", {u"A", u""}},
        {u"Деловые, Личные", {u"Деловые", u"Личные"}},
        {u"A,B", {u"A,B"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(agendo::SplitCategories(c.text), c.names);
        if (!c.text.empty()) {
            EXPECT_EQ(agendo::JoinCategories(c.names), c.text);
        }
    }
}

}  // namespace
