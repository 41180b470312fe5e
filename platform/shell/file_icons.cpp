/*
 * Maps a file's name and attributes to a FileKind and supplies the picture for each kind from one
 * picture strip per size, 16 or 32 pixels high with one square picture per kind, side by side in
 * FileKind order. StripId picks the same resource for both users of a size. SystemImageList loads
 * it once per size as a shared image list. FileIcon decodes it again on each call and copies out
 * one square, so the transparency is kept.
 */
#include "platform/shell/file_icons.h"

#include <mutex>
#include <string>

#include "platform/base/text.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/files.h"
#include "platform/kernel/resource.h"
#include "platform/shell/res/shell_ids.h"

HINSTANCE shellResourceModule();

namespace shell {
namespace {

// Shortcut is the last FileKind, so this is the number of pictures in a strip: 8.
constexpr int kKinds = int(FileKind::Shortcut) + 1;
constexpr int kSmall = 16, kLarge = 32;

struct Extension {
    const char16_t* ext;
    FileKind kind;
};
constexpr Extension kExtensions[] = {
    {u"lu", FileKind::Workbook},  {u"xls", FileKind::Workbook}, {u"pxl", FileKind::Workbook},
    {u"csv", FileKind::Workbook}, {u"bmp", FileKind::Picture},  {u"jpg", FileKind::Picture},
    {u"jpeg", FileKind::Picture}, {u"png", FileKind::Picture},  {u"gif", FileKind::Picture},
    {u"txt", FileKind::Text},     {u"exe", FileKind::Program},  {u"lnk", FileKind::Shortcut},
};

// Both sizes of every caller go through this, so the image list and the icons come from the same
// strip.
UINT StripId(bool small) { return small ? IDB_FILE_ICONS_SMALL : IDB_FILE_ICONS_LARGE; }

}  // namespace

FileKind KindOf(const std::u16string& name, DWORD attributes) {
    // INVALID_FILE_ATTRIBUTES has the directory bit set, so it is excluded first. A temporary
    // directory counts as a storage card.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return (attributes & FILE_ATTRIBUTE_TEMPORARY) ? FileKind::Card : FileKind::Folder;
    // The extension follows the last dot and is matched without regard to case. For
    // "report.2024.XLS" that is "XLS", a Workbook. A name with no dot, or with an extension not in
    // the table, is a plain File.
    size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string::npos) return FileKind::File;
    std::u16string ext = name.substr(dot + 1);
    for (const Extension& e : kExtensions)
        if (EqualNoCase(ext, e.ext)) return e.kind;
    return FileKind::File;
}

HIMAGELIST SystemImageList(bool small) {
    // Slot 0 holds the small list and slot 1 the large. The lock lets only one of several first
    // callers load a list. A failed load leaves the slot null, so the next call tries again.
    static std::mutex mutex;
    static HIMAGELIST lists[2] = {};
    std::lock_guard lock(mutex);
    HIMAGELIST& list = lists[small ? 0 : 1];
    if (!list)
        list = ImageList_LoadBitmapW(shellResourceModule(), MAKEINTRESOURCEW(StripId(small)), small ? kSmall : kLarge,
                                     0, CLR_NONE);
    return list;
}

HICON FileIcon(FileKind kind, bool small) {
    // Cut from the strip with its transparency, which an image list's
    // pictures (drawn over white) no longer have.
    std::span<const BYTE> bytes = FindResourceBytes(shellResourceModule(), RT_BITMAP, StripId(small));
    gdi::Image strip;
    if (bytes.empty() || !gdi::DecodePng(bytes, &strip)) return nullptr;
    const int size = small ? kSmall : kLarge;
    // The strip must be exactly one picture high and wide enough for every kind: at least 128
    // pixels for small, 256 for large.
    if (strip.width < size * kKinds || strip.height != size) return nullptr;
    gdi::Image one;
    one.width = one.height = size;
    one.argb.reserve(size_t(size) * size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            one.argb.push_back(strip.argb[size_t(y) * size_t(strip.width) + size_t(int(kind) * size + x)]);
    return gdi::CreateIconFromImage(one);
}

}  // namespace shell
