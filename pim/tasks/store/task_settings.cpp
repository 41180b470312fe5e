/*
 * Reads and writes the task program's settings in the registry key kTaskKey under
 * HKEY_LOCAL_MACHINE. Each call opens its own SettingsKey for the length of that call, so no
 * handle outlives a read or a write. Text readers go through ReadText, which falls back to a
 * default and writes it back when the value is absent or of another type; the options reader does
 * the same with a zero DWORD. The category list is stored as one text, joined and split at
 * kCategorySeparator.
 */
#include "pim/tasks/store/task_settings.h"

#include <cstring>

#include "platform/kernel/registry.h"

namespace agendo {
namespace {

constexpr char16_t kOptionsValue[] = u"TASK_OPTIONS";
constexpr char16_t kSoundValue[] = u"TASK_REMINDER_SOUND";
constexpr char16_t kCategoriesValue[] = u"TASK_ALLCATEGORIES";

// The settings key, opened for reading or else created; null when neither works.
class SettingsKey {
public:
    // Read access is tried first, and the key is created only when that open fails. key_ is set
    // back to null before the create, so a failed open leaves no stale handle behind. The create
    // also opens the key if it already exists.
    SettingsKey() {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTaskKey, 0, KEY_READ, &key_) == ERROR_SUCCESS) return;
        key_ = nullptr;
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTaskKey, 0, nullptr, 0, KEY_WRITE | KEY_READ, nullptr, &key_,
                            &disposition) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~SettingsKey() {
        if (key_) RegCloseKey(key_);
    }
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// The characters are stored without a terminating zero, and the byte count is the character count
// times two, so u"ab" is written as 4 bytes.
void WriteText(HKEY key, const char16_t* name, std::u16string_view text) {
    RegSetValueExW(key, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(text.data()),
                   DWORD(text.size() * sizeof(char16_t)));
}

// A type-7 text at its stored length, up to its first zero character; any
// other (or no) value is replaced by the default, which is returned.
std::u16string ReadText(const char16_t* name, std::u16string_view fallback) {
    SettingsKey key;
    if (!key.get()) return {};
    DWORD type = 0, size = 0;
    // The first query passes no buffer and only learns the value's size and type; the buffer is
    // sized from that and the value is read again.
    if (RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_MULTI_SZ) {
        // Room for every byte stored, an odd last one included.
        std::u16string text((size + 1) / sizeof(char16_t), u'\0');
        DWORD got = size;
        if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &got) ==
                ERROR_SUCCESS &&
            type == REG_MULTI_SZ) {
            // got can come back smaller than the first size, so the text is cut to the characters
            // actually returned; 6 bytes give 3 characters.
            text.resize(std::min<size_t>(text.size(), got / sizeof(char16_t)));
            // find returns npos when there is no zero character, and substr then keeps the whole
            // text.
            return text.substr(0, text.find(u'\0'));
        }
    }
    // Reached on a missing value, a wrong type or a failed read; the default is written back so
    // the next read finds it.
    WriteText(key.get(), name, fallback);
    return std::u16string(fallback);
}

void WriteSetting(const char16_t* name, std::u16string_view text) {
    SettingsKey key;
    if (key.get()) WriteText(key.get(), name, text);
}

}  // namespace

DWORD ReadTaskOptions() {
    SettingsKey key;
    if (!key.get()) return 0;
    auto read = [&](DWORD* out) {
        // The bytes are assembled low byte first, so a stored value of any type is read as a
        // little-endian number.
        BYTE bytes[4] = {0, 0, 0, 0};
        DWORD size = sizeof bytes;
        DWORD type = 0;
        if (RegQueryValueExW(key.get(), kOptionsValue, nullptr, &type, bytes, &size) != ERROR_SUCCESS) return false;
        *out = DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
        return true;
    };
    DWORD options = 0;
    if (read(&options)) return options;
    const DWORD zero = 0;
    RegSetValueExW(key.get(), kOptionsValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
    options = 0;
    // The value is read again after the write, so the result is what the key now holds; it is 0 if
    // that read fails too.
    return read(&options) ? options : 0;
}

std::u16string ReadReminderSound() { return ReadText(kSoundValue, kDefaultReminderSound); }

std::vector<std::u16string> ReadCategoryList() {
    return SplitCategories(ReadText(kCategoriesValue, kDefaultCategories));
}

void WriteReminderSound(std::u16string_view path) { WriteSetting(kSoundValue, path); }

void WriteCategoryList(const std::vector<std::u16string>& names) {
    WriteSetting(kCategoriesValue, JoinCategories(names));
}

std::vector<std::u16string> SplitCategories(std::u16string_view text) {
    std::vector<std::u16string> out;
    if (text.empty()) return out;
    const std::u16string_view separator = kCategorySeparator;
    // Each pass keeps the text before the next separator and then drops that text together with
    // the separator, so "a, , b" gives "a", "", "b". The rest after the last separator is always
    // added, so a trailing separator leaves an empty last name.
    for (size_t at; (at = text.find(separator)) != std::u16string_view::npos;) {
        out.emplace_back(text.substr(0, at));
        text.remove_prefix(at + separator.size());
    }
    out.emplace_back(text);
    return out;
}

std::u16string JoinCategories(const std::vector<std::u16string>& names) {
    std::u16string out;
    for (size_t i = 0; i < names.size(); ++i) {
        // The separator goes only between names. Joining and then splitting therefore gives back
        // the same list, unless a name contains the separator or the list is a single empty name.
        if (i) out += kCategorySeparator;
        out += names[i];
    }
    return out;
}

}  // namespace agendo
