#include "pim/companions/dayfold/owner_info.h"

#include "platform/base/endian.h"
#include "platform/kernel/registry.h"

namespace dayfold {
namespace {

struct FieldPlace {
    size_t offset;  // characters
    size_t length;
    char16_t lowest;  // characters below it are left out
};
constexpr FieldPlace kFields[4] = {{0, 33, 1}, {33, 33, 1}, {211, 24, 1}, {252, 26, 2}};

// The owner record's fields lie inside the bytes read, one after another.
constexpr bool FieldsFitTheRecord() {
    size_t end = 0;
    for (const FieldPlace& f : kFields) {
        if (f.offset < end || f.length == 0) return false;
        end = f.offset + f.length;
    }
    return end * 2 <= kOwnerBytes;
}
static_assert(FieldsFitTheRecord());

}  // namespace

OwnerRead ReadOwner(OwnerFields* fields) {
    for (std::u16string& f : *fields) f.clear();
    registry::Key key;
    if (key.Open(HKEY_CURRENT_USER, kOwnerKey) != ERROR_SUCCESS) return OwnerRead::kNoKey;
    BYTE buffer[kOwnerBytes] = {};
    DWORD size = sizeof buffer;
    if (RegQueryValueExW(key.get(), kOwnerValue, nullptr, nullptr, buffer, &size) != ERROR_SUCCESS)
        return OwnerRead::kUnreadable;
    const size_t units = size / 2;  // only what was read, never the rest of the buffer
    for (size_t i = 0; i < 4; ++i) {
        const FieldPlace& place = kFields[i];
        for (size_t at = place.offset; at < place.offset + place.length && at < units; ++at) {
            const char16_t c = char16_t(le::ReadU16(buffer + at * 2));
            if (c >= place.lowest) (*fields)[i].push_back(c);
        }
    }
    return OwnerRead::kRead;
}

}  // namespace dayfold
