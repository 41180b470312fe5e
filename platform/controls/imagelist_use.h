// The image-list calls the common controls make: an image list's picture
// size and drawing one picture.
#pragma once
#include "platform/controls/imagelist.h"

namespace controls {

// False when the list is null or holds no pictures.
bool ImageSize(HIMAGELIST list, int* cx, int* cy);
// Draws picture `index` (with its transparency) at (x, y); false when there is none.
bool DrawImageAt(HIMAGELIST list, int index, HDC dc, int x, int y);

}  // namespace controls
