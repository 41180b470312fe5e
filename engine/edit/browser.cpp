#include "engine/edit/browser.h"

#include <string>

#include "platform/base/text.h"
#include "platform/kernel/registry.h"

namespace {

// The default value of a key as text, at most capacity - 1 units, terminated;
// false when the key or the value is missing.
bool ReadDefaultValue(const WCHAR* path, WCHAR* out, int capacity) {
    out[0] = 0;
    std::optional<registry::Value> v = registry::ReadValue(HKEY_CLASSES_ROOT, path, u"");
    if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ)) return false;
    // Registry data need not end in a zero: stop at the first one, the end of
    // the data or the buffer, whichever comes first.
    size_t units = v->bytes.size() / 2;
    size_t n = 0;
    for (; n < units && n + 1 < size_t(capacity); ++n) {
        WCHAR c = WCHAR(v->bytes[2 * n] | (v->bytes[2 * n + 1] << 8));
        if (c == 0) break;
        out[n] = c;
    }
    out[n] = 0;
    return true;
}

}  // namespace

std::optional<int> FindAssociatedApp(WCHAR* out, int capacity) {
    if (!out || capacity <= 0) return std::nullopt;
    out[0] = 0;
    if (capacity < 2) return std::nullopt;
    WCHAR className[101];
    if (!ReadDefaultValue(u".html", className, 101) || !className[0]) return std::nullopt;
    std::u16string keyPath = std::u16string(className) + u"\\Shell\\Open\\Command";
    if (!ReadDefaultValue(keyPath.c_str(), out, capacity)) return std::nullopt;
    for (const WCHAR* ext : {u".exe", u".EXE", u".Exe"}) {
        if (const WCHAR* at = wcsstr(out, ext)) {
            int position = int(at - out);
            out[position + 4] = 0;
            return position;
        }
    }
    return std::nullopt;
}
