// The selection of the active sheet and the scroll position: putting cells
// into a selection, scrolling them into view, the scroll bars, and
// reference pointing while a formula is typed (keys and taps then move a
// selection of the view's own, whose reference the editor shows).
#pragma once
#include <cstdint>

#include "engine/model/sheet.h"

struct View;

// Selection flags.
constexpr uint16_t kSelectExtend = 1;
constexpr uint16_t kSelectRows = 2;
constexpr uint16_t kSelectColumns = 4;
constexpr uint16_t kSelectSheet = kSelectRows | kSelectColumns;

// The pointing selection while pointing, else the active sheet's own.
SheetSelection& CurrentSelection(View& view);
// Puts a cell into a selection by the flags (clamped to the grid) and
// scrolls; margin keeps one more cell in view.
void SetSelection(View& view, int column, int row, SheetSelection& sel, uint16_t flags, bool margin);
void SelectRange(View& view, PackedCell anchor, PackedCell moving, SheetSelection& sel, uint16_t flags, bool margin);
// SetSelection on CurrentSelection, never before the frozen pane's first
// column or row.
void MoveActiveCell(View& view, int column, int row, uint16_t flags, bool margin);
// The single active cell of the selection, without scrolling.
void CollapseSelection(View& view, SheetSelection& sel);
void ScrollIntoView(View& view, int column, int row, bool margin);
// The active cell wholly in view again after the grid's room or scale
// changed (the input panel, a zoom, full screen); nothing without a sheet.
void ScrollActiveCellIntoView(View& view);
void SetTopLeft(View& view, int column, int row);

// Starts pointing when an edit is open and a reference may be inserted at
// the caret; returns whether pointing is on.
bool BeginPointMode(View& view);
// Ends pointing: the sheet where it began becomes active again, scrolled as
// it was, and the editor gets the focus.
void EndPointMode(View& view);
