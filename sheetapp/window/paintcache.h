// The paint cache, a part of the App: what painting the cells of a row keeps
// from cell to cell, on the screen (sheetapp/grid/paint.h) and on paper
// (sheetapp/printing/print.h), and whether the cells go to the printer.
#pragma once
#include <cstdint>

#include "engine/model/value.h"
#include "platform/user/user.h"

struct PaintCache {
    int32_t fontIndex = -1;
    int16_t rowStyles[kColumnCount] = {};
    int16_t rowWidths[kColumnCount] = {};
    // The cell font selected while cells are painted (fontIndex's), and the
    // device context whose selected font measures cell texts meanwhile.
    HFONT cellFont = nullptr;
    HDC measureDc = nullptr;
    // Cells are painted for the printer: fonts at its scale, no task icons.
    bool printing = false;
};
