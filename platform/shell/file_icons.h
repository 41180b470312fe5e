// The shell's file icons: one picture for each kind of file the programs
// show, small (16 x 16) and large (32 x 32), in the system image lists that
// SHGetFileInfo hands out.
#pragma once
#include <string>

#include "platform/controls/commctrl.h"

namespace shell {

// In the order of the pictures in the image lists.
enum class FileKind { Folder, File, Card, Workbook, Picture, Text, Program, Shortcut };

// The kind of a file or folder by its name and attributes: a folder marked
// as a storage card is a card; a file goes by its extension.
FileKind KindOf(const std::u16string& name, DWORD attributes);

// The process's system image list, small or large; made on first use and
// kept for the life of the process (callers must not destroy it). Null when
// the pictures cannot be made.
HIMAGELIST SystemImageList(bool small);

// A new icon of the kind's picture (the caller destroys it); null on failure.
HICON FileIcon(FileKind kind, bool small);

}  // namespace shell
