// The device owner's details: HKEY_CURRENT_USER "ControlPanel\Owner", binary
// value "Owner", UTF-16 text of which four fields are taken by position.
#pragma once
#include <array>
#include <string>

namespace dayfold {

constexpr char16_t kOwnerKey[] = u"ControlPanel\\Owner";
constexpr char16_t kOwnerValue[] = u"Owner";
// The value is read into this many bytes; a longer one is unreadable.
constexpr size_t kOwnerBytes = 1024;

using OwnerFields = std::array<std::u16string, 4>;

enum class OwnerRead {
    kRead,        // the fields hold what the value gives
    kNoKey,       // the key is missing: all four empty
    kUnreadable,  // the key opens, the value cannot be read: all four empty
};

// Empties the four fields, then fills them from the value: for each, the
// characters at its offset within its length that the value holds (an odd
// last byte is left out), skipping zeros (and ones in the fourth).
OwnerRead ReadOwner(OwnerFields* fields);

}  // namespace dayfold
