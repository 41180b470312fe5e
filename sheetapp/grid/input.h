// Keys and pen on the grid: the main window's key handler moves the
// selection (or the pointing selection while a formula is typed); taps and
// drags on the cells, the headers and the corner box select; drags on a
// header boundary resize, on the fill handle fill, on the split box divide
// the bottom strip; taps below the grid go to the sheet tabs. The keys work
// on the view alone; the pen also on the pen's state (window/pen.h), which
// remembers what a tap began for the drag that follows.
#pragma once
#include <cstdint>

#include "platform/user/user.h"

struct PenState;
struct View;

// Timer of the auto-scroll while the pen drags beyond the grid.
constexpr UINT_PTR kAutoScrollTimer = 8193;
constexpr UINT kAutoScrollMs = 200;

// WM_KEYDOWN of the main window: the keys that move (keys.h), and F2, which
// edits the active cell's text.
void OnKeyDown(View& view, int key);
// WM_CHAR of the main window: a character begins an edit or reaches the
// open editor; Enter commits while pointing, or moves as after an entry.
void OnChar(View& view, WCHAR ch);
void OnLButtonDown(View& view, PenState& pen, uint32_t flags, int x, int y);
void OnMouseMove(View& view, PenState& pen, uint32_t flags, int x, int y);
void OnLButtonUp(View& view, PenState& pen, uint32_t flags, int x, int y);
void OnLButtonDblClk(View& view, PenState& pen, uint32_t flags, int x, int y);
// The point lies on the task icon of the cell under it.
bool HitCellTaskIcon(const View& view, POINT point);
