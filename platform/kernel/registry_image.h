// The whole registry as one value: what a backup holds and what a restore
// puts back. Read and replaced in single transactions of the registry file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace registry {

struct ImageValue {
    std::u16string name;
    DWORD type = 0;
    std::vector<BYTE> data;
    bool operator==(const ImageValue&) const = default;
};

// One key. The first three keys of an image are the roots HKEY_CLASSES_ROOT,
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE (parent kImageNoParent); every
// other key names an earlier key as its parent. Subkeys and values are in
// enumeration order.
struct ImageKey {
    uint32_t parent = 0;
    std::u16string name;
    std::vector<ImageValue> values;
    bool operator==(const ImageKey&) const = default;
};

constexpr uint32_t kImageNoParent = 0xFFFFFFFFu;
constexpr size_t kImageRootCount = 3;

// Every key and value, as one consistent snapshot.
LONG ReadImage(std::vector<ImageKey>* keys);
// Replaces every key and value by the image's, all at once or not at all.
// The image must be well formed (roots first, parents before children,
// sibling names distinct ignoring case); open handles on replaced keys then
// fail with ERROR_KEY_DELETED.
LONG ReplaceWithImage(const std::vector<ImageKey>& keys);

}  // namespace registry
