/*
 * Guards the ImageList_ calls controls make, answering false for a null list, an empty list or a
 * bad index.
 */
#include "platform/controls/imagelist_use.h"

namespace controls {

bool ImageSize(HIMAGELIST list, int* cx, int* cy) {
    return list && ImageList_GetImageCount(list) > 0 && ImageList_GetIconSize(list, cx, cy);
}

bool DrawImageAt(HIMAGELIST list, int index, HDC dc, int x, int y) {
    if (!list || index < 0 || index >= ImageList_GetImageCount(list)) return false;
    return ImageList_Draw(list, index, dc, x, y, ILD_TRANSPARENT);
}

}  // namespace controls
