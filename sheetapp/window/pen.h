// The pen's state, a part of the App: what a tap on the grid began and what
// the drag that follows does with the pen's moves. The grid's input
// (sheetapp/grid/input.h) works on it; painting reads it to draw the line a
// border drag moves.
#pragma once
#include <cstdint>

#include "engine/model/value.h"

// lastPen.x when the pen has not moved since the button went down.
constexpr int32_t kNoPenPosition = -9999;

// A column's right or a row's bottom border being dragged.
struct ResizeDrag {
    int16_t column = 0;
    int32_t x = 0, startX = 0, oldX = -1;
    int16_t row = 0;
    int32_t y = 0, startY = 0, oldY = -1;
};

struct PenState {
    bool mouseCaptured = false;  // the grid has the pen
    // What a drag does: 0 nothing, 1 selecting cells, 2 resizing a column,
    // 3 resizing a row, 4 dragging the fill handle, 6 the pen belongs to a
    // painted window part (uielement.h).
    int32_t mouseMode = 0;
    // The last pen message, which the auto-scroll timer repeats while a drag
    // runs.
    struct {
        uint32_t flags = 0;
        int32_t x = kNoPenPosition;
        int32_t y = 0;
    } lastPen;
    CellRange fillSource;  // the selection when a drag of the fill handle began
    ResizeDrag resize;
};
