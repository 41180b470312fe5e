/*
 * Reads and writes the ten button keys under HKEY_LOCAL_MACHINE through two REG_SZ helpers.
 * WriteFactoryTable stores each action's label and factory program, ReadActions returns the labels
 * with either the assigned or the factory path, and WriteAssignments stores the chosen paths as
 * each key's default value. Action index i maps to key number i + 1 through KeyPath. Every
 * function opens its keys with Create, so reading also makes missing keys.
 */
#include "utilities/buttons/button_keys.h"

#include "platform/base/text.h"
#include "platform/kernel/registry.h"

namespace buttons {
namespace {

// Values longer than this are not read (the texts are short names and paths).
constexpr DWORD kReadBytes = 200;

LONG WriteText(HKEY key, std::u16string_view name, std::u16string_view text) {
    // The byte count includes the terminator: for "Tasks" (5 characters) it is (5 + 1) * 2 = 12.
    return registry::Write(key, name, REG_SZ, text.data(), (text.size() + 1) * sizeof(char16_t));
}

std::u16string ReadText(HKEY key, std::u16string_view name) {
    // There is one element more than kReadBytes holds, so a full 200-byte value (index 100) still
    // has room for the terminator written below.
    char16_t buffer[kReadBytes / sizeof(char16_t) + 1] = {};
    DWORD type = 0, size = kReadBytes;
    std::u16string n(name);
    // A value larger than kReadBytes makes the query fail, and a value of any other type is
    // refused, so both read as empty.
    if (RegQueryValueExW(key, n.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    buffer[size / sizeof(char16_t)] = 0;  // a value stored without its terminator still ends here
    return buffer;
}

}  // namespace

// Entry i holds the factory label and program of key 5BC<i + 1>.
const std::array<FactoryAction, kActionCount> kFactoryActions = {{
    {u"Кнопка1", u"\\Windows\\Ventra\\All\\Today.lnk"},
    {u"Кнопка2", u"\\Windows\\Ventra\\All\\Contacts.lnk"},
    {u"Кнопка3", u"\\Windows\\Ventra\\All\\Tasks.lnk"},
    {u"Кнопка4", u"\\Windows\\Ventra\\All\\Calendar.lnk"},
    {u"Кнопка5", u"\\Windows\\Ventra\\All\\Notes.lnk"},
    {u"Кнопка1 (удер", u"\\Windows\\Ventra\\All\\Inbox.lnk"},
    {u"Кнопка2 (удер", u"\\Windows\\Ventra\\All\\Backlight.lnk"},
    {u"Кнопка3 (удер", u"\\Windows\\Ventra\\All\\Chorelist.lnk"},
    {u"Кнопка4 (удер", u"\\Windows\\Ventra\\All\\Vaultra.lnk"},
    {u"Кнопка5 (удер", u"\\Windows\\Ventra\\All\\Media Player.lnk"},
}};

// Number 7 gives "Software\Microsoft\Shell\Keys\5BC7".
std::u16string KeyPath(int number) {
    return u"Software\\Microsoft\\Shell\\Keys\\5BC" + Utf8ToUtf16(std::to_string(number));
}

void WriteFactoryTable() {
    for (int i = 0; i < kActionCount; ++i) {
        registry::Key key;
        // A key that cannot be made is skipped with no report, and the other keys are still
        // written.
        if (key.Create(HKEY_LOCAL_MACHINE, KeyPath(i + 1)) != ERROR_SUCCESS) continue;
        WriteText(key.get(), kLabelValue, kFactoryActions[size_t(i)].label);
        WriteText(key.get(), kResetValue, kFactoryActions[size_t(i)].program);
    }
}

std::array<Action, kActionCount> ReadActions(std::u16string_view valueName) {
    std::array<Action, kActionCount> out;
    for (int i = 0; i < kActionCount; ++i) {
        registry::Key key;
        // When the key cannot be opened, that action's label and path stay empty.
        if (key.Create(HKEY_LOCAL_MACHINE, KeyPath(i + 1)) != ERROR_SUCCESS) continue;
        out[size_t(i)].label = ReadText(key.get(), kLabelValue);
        out[size_t(i)].path = ReadText(key.get(), valueName);
    }
    return out;
}

bool WriteAssignments(const std::array<std::u16string, kActionCount>& paths) {
    bool all = true;
    for (int i = 0; i < kActionCount; ++i) {
        registry::Key key;
        LONG error = key.Create(HKEY_LOCAL_MACHINE, KeyPath(i + 1));
        if (error == ERROR_SUCCESS) error = WriteText(key.get(), kAssignedValue, paths[size_t(i)]);
        // The loop does not stop at a failure, so every button is still attempted and only the
        // result records it.
        all = all && error == ERROR_SUCCESS;
    }
    return all;
}

}  // namespace buttons
