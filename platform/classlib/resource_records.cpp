/*
 * Parses two little-endian records from a module's resource bytes. A toolbar is a version, width,
 * height and count, followed by 16-bit command ids. DLGINIT is a run of items, each a control id,
 * a 32-bit length in UTF-16 units, then the text.
 */
#include "platform/classlib/resource_records.h"

#include "platform/base/endian.h"

bool LoadToolbarResource(HINSTANCE module, UINT id, ToolbarResource* out) {
    std::span<const BYTE> b = FindResourceBytes(module, RT_TOOLBAR, id);
    if (b.size() < 8 || le::ReadU16(b.data()) != 1) return false;
    size_t count = le::ReadU16(b.data() + 6);
    // Checked before `out` is touched, so a failed load leaves it unchanged; a count of 3 needs 14
    // bytes.
    if (b.size() < 8 + 2 * count) return false;
    out->width = le::ReadU16(b.data() + 2);
    out->height = le::ReadU16(b.data() + 4);
    out->ids.clear();
    for (size_t i = 0; i < count; ++i) out->ids.push_back(le::ReadU16(b.data() + 8 + 2 * i));
    return true;
}

std::vector<DialogInitItem> LoadDialogInit(HINSTANCE module, UINT dialogId) {
    std::vector<DialogInitItem> items;
    std::span<const BYTE> b = FindResourceBytes(module, RT_DLGINIT, dialogId);
    size_t at = 0;
    while (at < b.size()) {
        if (b.size() - at < 6) return {};
        int id = le::ReadU16(b.data() + at);
        size_t n = le::ReadU32(b.data() + at + 2);
        at += 6;
        // Dividing the remaining bytes, not multiplying n, keeps a huge length from overflowing.
        if (n > (b.size() - at) / 2) return {};
        std::u16string text;
        for (size_t i = 0; i < n; ++i) text.push_back(char16_t(le::ReadU16(b.data() + at + 2 * i)));
        at += 2 * n;
        items.push_back(DialogInitItem{id, std::move(text)});
    }
    return items;
}
