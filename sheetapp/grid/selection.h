// The selection of the active sheet and the scroll position: putting cells
// into a selection, scrolling them into view, the scroll bars, and
// reference pointing while a formula is typed (keys and taps then move a
// selection of the App's own, whose reference the editor shows).
#pragma once
#include <cstdint>

#include "engine/model/sheet.h"

struct App;

// Selection flags.
constexpr uint16_t kSelectExtend = 1;
constexpr uint16_t kSelectRows = 2;
constexpr uint16_t kSelectColumns = 4;
constexpr uint16_t kSelectSheet = kSelectRows | kSelectColumns;

// The pointing selection while pointing, else the active sheet's own.
SheetSelection& CurrentSelection(App& app);
// Puts a cell into a selection by the flags (clamped to the grid) and
// scrolls; margin keeps one more cell in view.
void SetSelection(App& app, int column, int row, SheetSelection& sel, uint16_t flags, bool margin);
void SelectRange(App& app, PackedCell anchor, PackedCell moving, SheetSelection& sel, uint16_t flags, bool margin);
// SetSelection on CurrentSelection, never before the frozen pane's first
// column or row.
void MoveActiveCell(App& app, int column, int row, uint16_t flags, bool margin);
// The single active cell of the selection, without scrolling.
void CollapseSelection(App& app, SheetSelection& sel);
void ScrollIntoView(App& app, int column, int row, bool margin);
// The active cell wholly in view again after the grid's room or scale
// changed (the input panel, a zoom, full screen); nothing without a sheet.
void ScrollActiveCellIntoView(App& app);
void SetTopLeft(App& app, int column, int row);

// Starts pointing when an edit is open and a reference may be inserted at
// the caret; returns whether pointing is on.
bool BeginPointMode(App& app);
// Ends pointing: the sheet where it began becomes active again, scrolled as
// it was, and the editor gets the focus.
void EndPointMode(App& app);
