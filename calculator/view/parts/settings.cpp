/*
 * Keeps the calculator's settings as REG_SZ text values under one key of HKEY_LOCAL_MACHINE.
 * LoadSettings starts from CalcSettings' defaults and replaces a field only when its value reads
 * back as terminated text within its length limit. When the key cannot be opened, LoadSettings
 * tries to create it and returns the defaults. LoadSavedMode reads the mode number alone and falls
 * back to Calculator for a number outside the modes. SaveSettings writes every number as decimal
 * text and the last answer as stored.
 */
#include "calculator/view/parts/settings.h"

#include <climits>
#include <cstdio>

#include "calculator/engine/expr_evaluator.h"
#include "platform/kernel/registry.h"

const char16_t kSettingsKey[] = u"Software\\Quorvant\\Numora";

namespace {

constexpr DWORD kNumberChars = 9;  // a 20-byte buffer with its terminator
constexpr DWORD kAnswerChars = 1023;

// The text of a REG_SZ value of at most maxChars characters, or false. Only
// the bytes the registry returned are looked at, and the text must end
// within them.
bool ReadText(HKEY key, const char16_t* name, DWORD maxChars, std::u16string* out) {
    // The buffer fits the longest limit. size passes maxChars + 1 characters in bytes, for example
    // 20 bytes for kNumberChars, so a longer value makes the query fail instead of overrunning the
    // buffer.
    char16_t buffer[kAnswerChars + 1];
    DWORD type = 0, size = DWORD((maxChars + 1) * sizeof(char16_t));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return false;
    if (type != REG_SZ) return false;
    // After the query size holds the bytes actually returned; an odd final byte is dropped.
    const DWORD chars = size / sizeof(char16_t);
    for (DWORD i = 0; i < chars; ++i) {
        if (buffer[i] == 0) {
            out->assign(buffer, i);
            return true;
        }
    }
    return false;  // no terminator inside the value
}

// Decimal text as the C library's atoi reads it (leading blanks, a sign,
// digits up to the first other character), clamped to the int range.
int DecimalValue(const std::u16string& text) {
    // For example, "  -42x" gives -42 and "" gives 0. Accumulation stops once the value reaches
    // INT_MAX, so "9999999999" stops at 9999999999, within long long, and is clamped to INT_MAX. A
    // negative overflow gives -INT_MAX.
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        if (value < INT_MAX) value = value * 10 + (text[i] - u'0');
    if (value > INT_MAX) value = INT_MAX;
    return int(negative ? -value : value);
}

// A value that cannot be read leaves *value as it was, so the default stands.
void ReadNumber(HKEY key, const char16_t* name, int* value) {
    std::u16string text;
    if (ReadText(key, name, kNumberChars, &text)) *value = DecimalValue(text);
}

// Reads a number setting into an enum, kept as read.
template <class Enum>
void ReadNumber(HKEY key, const char16_t* name, Enum* value) {
    int number = static_cast<int>(*value);
    ReadNumber(key, name, &number);
    *value = static_cast<Enum>(number);
}

}  // namespace

// The settings' angle numbers are the evaluator's angle units.
static_assert(static_cast<int>(AngleUnit::Degrees) == kAngleDegrees &&
              static_cast<int>(AngleUnit::Radians) == kAngleRadians &&
              static_cast<int>(AngleUnit::Grads) == kAngleGrads);

// Accepts Calculator up to, but not including, End.
std::optional<ModeId> ModeOfNumber(int number) {
    if (number < static_cast<int>(ModeId::Calculator) || number >= static_cast<int>(ModeId::End)) return std::nullopt;
    return static_cast<ModeId>(number);
}

CalcSettings LoadSettings() {
    CalcSettings s;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition) ==
            ERROR_SUCCESS)
            RegCloseKey(key);
        return s;
    }
    ReadNumber(key, u"RegFramNum", &s.mode);
    ReadNumber(key, u"RegPoint", &s.figures);
    ReadNumber(key, u"RegJinbup", &s.base);
    ReadNumber(key, u"RegSkin", &s.skin);
    ReadNumber(key, u"RegInput", &s.angle);
    std::u16string answer;
    if (ReadText(key, u"RegResult", kAnswerChars, &answer)) s.lastAnswer = answer;
    RegCloseKey(key);
    return s;
}

ModeId LoadSavedMode() {
    int mode = static_cast<int>(ModeId::Calculator);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return ModeId::Calculator;
    ReadNumber(key, u"RegFramNum", &mode);
    RegCloseKey(key);
    return ModeOfNumber(mode).value_or(ModeId::Calculator);
}

// RegCreateKeyExW opens the key if it exists. Write failures are not checked. The byte count
// includes the terminator, which ReadText needs to accept the value.
void SaveSettings(const CalcSettings& s) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition) !=
        ERROR_SUCCESS)
        return;
    auto write = [key](const char16_t* name, const std::u16string& text) {
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       DWORD((text.size() + 1) * sizeof(char16_t)));
    };
    // Any int needs at most 11 characters with "%d", which fits the 16-byte buffer.
    auto number = [](int v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", v);
        return std::u16string(buf, buf + std::char_traits<char>::length(buf));
    };
    write(u"RegFramNum", number(static_cast<int>(s.mode)));
    write(u"RegPoint", number(s.figures));
    write(u"RegJinbup", number(s.base));
    write(u"RegSkin", number(static_cast<int>(s.skin)));
    write(u"RegInput", number(static_cast<int>(s.angle)));
    write(u"RegResult", s.lastAnswer);
    RegCloseKey(key);
}
