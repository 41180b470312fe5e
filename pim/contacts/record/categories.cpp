/*
 * Keeps the registry's comma-joined list of category names. ReadAllCategories opens or creates the
 * program key and splits the stored text. When the value is missing or over 2,048 bytes, it stores
 * and uses the resource default instead. JoinCategories cuts a join after the last whole name
 * within a limit, and WriteAllCategories stores that join. SaveCategories writes an uncut copy for
 * the picker first, then the cut list.
 */
#include "pim/contacts/record/categories.h"

#include <algorithm>

#include "platform/base/endian.h"
#include "platform/classlib/app.h"
#include "platform/kernel/registry.h"
#include "pim/contacts/res/ids.h"

namespace addrix {
namespace {

constexpr char16_t kAllCategories[] = u"Contact_ALLCATEGORIES";
// The picker's own copy of the list, written and never read here.
constexpr char16_t kCardKey[] = u"Software\\Quorvant\\ORVO\\YorvoCard";
constexpr char16_t kCardCategories[] = u"YORVOCARD_ALLCATEGORIES";
// Read buffer: 1,024 characters with the terminator; write buffer: 200.
constexpr size_t kReadBytes = 2048;
// Characters of the join itself; StoreText adds the terminator, so at most 200 characters reach
// the registry.
constexpr int kWriteChars = 199;

// Opens the key for reading or, failing that, creates it.
bool OpenOrCreate(registry::Key& key) {
    return key.Open(HKEY_LOCAL_MACHINE, kContactKey) == ERROR_SUCCESS ||
           key.Create(HKEY_LOCAL_MACHINE, kContactKey) == ERROR_SUCCESS;
}

void StoreText(HKEY key, const CString& text) {
    // The size counts the terminator: "A,B" is written as 4 characters, 8 bytes.
    registry::Write(key, kAllCategories, REG_SZ, text.GetString(), size_t(text.GetLength() + 1) * sizeof(char16_t));
}

}  // namespace

const char16_t kContactKey[] = u"Software\\Quorvant\\ORVO\\Contact";

CategoryList SplitCategories(const CString& text) {
    CategoryList names;
    if (text.IsEmpty()) return names;
    int start = 0;
    // Empty parts are kept: "A,,B" gives "A", "", "B", and a trailing comma gives an empty last
    // name.
    for (int comma = text.Find(u',', start); comma >= 0; comma = text.Find(u',', start)) {
        names.push_back(text.Mid(start, comma - start));
        start = comma + 1;
    }
    names.push_back(text.Mid(start));
    return names;
}

CategoryList ReadAllCategories() {
    registry::Key key;
    if (!OpenOrCreate(key)) return {};
    std::optional<registry::Value> value = registry::Read(key.get(), kAllCategories);
    CString text;
    // An oversized value is overwritten with the default, so its names are lost.
    if (value && value->bytes.size() <= kReadBytes) {
        text = CString(registry::Text(*value));
    } else {
        text.LoadString(IDS_DEFAULT_CATEGORIES);
        StoreText(key.get(), text);
    }
    return SplitCategories(text);
}

CString JoinCategories(const CategoryList& names, int limit) {
    CString joined;
    for (size_t i = 0; i < names.size(); ++i) {
        // The comma counts only before the second and later names. With limit 5, "Home" (4) fits
        // and "Work" would need 9. The loop stops there, so any later name is dropped even if it
        // is short.
        const int needed = joined.GetLength() + (i ? 1 : 0) + names[i].GetLength();
        if (needed > limit) break;
        if (i) joined += u',';
        joined += names[i];
    }
    return joined;
}

void WriteAllCategories(const CategoryList& names) {
    registry::Key key;
    if (!OpenOrCreate(key)) return;
    StoreText(key.get(), JoinCategories(names, kWriteChars));
}

void SaveCategories(const CategoryList& names) {
    CString joined;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) joined += u',';
        joined += names[i];
    }
    std::vector<BYTE> bytes(size_t(joined.GetLength()) * 2);
    for (int i = 0; i < joined.GetLength(); ++i) le::WriteU16(&bytes[size_t(i) * 2], joined[i]);
    registry::Key key;
    if (key.Open(HKEY_LOCAL_MACHINE, kCardKey) == ERROR_SUCCESS ||
        key.Create(HKEY_LOCAL_MACHINE, kContactKey) == ERROR_SUCCESS)
        registry::Write(key.get(), kCardCategories, REG_MULTI_SZ, bytes.data(), bytes.size());
    // This copy is cut to 199 characters, unlike the picker's.
    WriteAllCategories(names);
}

void CollectCategories(CategoryList& names, const CString& contactCategories) {
    // Names appended here are checked too, so a contact's repeated name is added once.
    for (CString& name : SplitCategories(contactCategories))
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

}  // namespace addrix
