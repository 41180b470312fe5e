// Image-list helpers the toolbar uses beyond the ImageList_ calls.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/controls/imagelist.h"

namespace controls {

// Adds the pictures of a strip of straight-alpha pixels; the first index, or -1.
int AddPixels(HIMAGELIST list, const std::vector<uint32_t>& argb, int width, int height);
// Adds a PNG bitmap resource's pictures (its alpha kept); the first index, or -1.
int AddPngResource(HIMAGELIST list, HINSTANCE instance, LPCWSTR name);
// Draws a picture, greyed for a disabled button.
bool DrawImage(HIMAGELIST list, int index, HDC dc, int x, int y, bool disabled);

}  // namespace controls
