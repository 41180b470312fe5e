/*
 * Reads and writes Addrix's settings as REG_SZ values under one HKEY_LOCAL_MACHINE key: three Info
 * numbers kept as decimal text, plus the Country and Region texts. Each read is bounded by byte
 * size and falls back to the caller's defaults. Texts are cut on writing to a length that reads
 * back within that bound.
 */
#include "pim/contacts/record/settings.h"

#include "platform/kernel/registry.h"
#include "pim/contacts/record/categories.h"
#include "pim/contacts/res/ids.h"

namespace addrix {
namespace {

constexpr size_t kInfoBytes = 20;
constexpr size_t kTextBytes = 256;
// 127 characters plus the terminator take 128 × 2 = 256 bytes, so a text written through
// WriteSettingText fits kTextBytes when read back.
constexpr int kTextChars = 127;

// The text of a value that fits `limit` bytes; nothing otherwise.
std::optional<CString> ReadBounded(HKEY key, const char16_t* name, size_t limit) {
    std::optional<registry::Value> value = registry::Read(key, name);
    if (!value || value->bytes.size() > limit) return std::nullopt;
    return CString(registry::Text(*value));
}

LONG WriteText(HKEY key, const char16_t* name, const CString& text) {
    // The size counts the terminator: "42" is written as 3 × 2 = 6 bytes.
    return registry::Write(key, name, REG_SZ, text.GetString(), size_t(text.GetLength() + 1) * sizeof(char16_t));
}

bool WriteSettingText(const char16_t* name, const CString& text) {
    registry::Key key;
    if (key.Create(HKEY_LOCAL_MACHINE, kContactKey) != ERROR_SUCCESS) return false;
    return WriteText(key.get(), name, text.Left(kTextChars)) == ERROR_SUCCESS;
}

}  // namespace

// Clamping at 0x7FFFFFFF after every digit keeps value * 10 + 9 well inside long long. " +12x"
// gives 12, and "-99999999999" gives -2147483647.
int DecimalValue(const CString& text) {
    int i = 0;
    while (i < text.GetLength() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (text[i] == u'-' || text[i] == u'+') negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;  // no overflow, whatever the text
    }
    return int(negative ? -value : value);
}

bool ReadSettings(ContactSettings& settings) {
    registry::Key key;
    if (key.Open(HKEY_LOCAL_MACHINE, kContactKey) != ERROR_SUCCESS) return false;
    struct Info {
        const char16_t* name;
        int* target;
    };
    for (const Info& info :
         {Info{u"Info1", &settings.showAbcTabs}, Info{u"Info2", &settings.boldList}, Info{u"Info3", &settings.layout}})
        if (std::optional<CString> text = ReadBounded(key.get(), info.name, kInfoBytes))
            *info.target = DecimalValue(*text);
    if (std::optional<CString> text = ReadBounded(key.get(), u"Country", kTextBytes)) settings.country = *text;
    if (std::optional<CString> text = ReadBounded(key.get(), u"Region", kTextBytes)) settings.region = *text;
    return true;
}

bool WriteListSettings(int showAbcTabs, int boldList, int layout) {
    registry::Key key;
    // Opens the key or, failing that, creates it; once the key is held the result is true whatever
    // the three writes return.
    if (key.Open(HKEY_LOCAL_MACHINE, kContactKey) != ERROR_SUCCESS &&
        key.Create(HKEY_LOCAL_MACHINE, kContactKey) != ERROR_SUCCESS)
        return false;
    CString text;
    text.Format(u"%d", showAbcTabs);
    WriteText(key.get(), u"Info1", text);
    text.Format(u"%d", boldList);
    WriteText(key.get(), u"Info2", text);
    text.Format(u"%d", layout);
    WriteText(key.get(), u"Info3", text);
    return true;
}

bool WriteRegionText(const CString& text) { return WriteSettingText(u"Region", text); }
bool WriteCountryText(const CString& text) { return WriteSettingText(u"Country", text); }

}  // namespace addrix
