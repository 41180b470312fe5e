#include "platform/controls/imagelist_use.h"

namespace controls {

bool ImageSize(HIMAGELIST, int*, int*) { return false; }
bool DrawImageAt(HIMAGELIST, int, HDC, int, int) { return false; }

}  // namespace controls
