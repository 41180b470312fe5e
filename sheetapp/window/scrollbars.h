// The main window's two scroll bars and the tab scroller: their ranges grow
// with the position (the vertical one also with the sheet's last row,
// keeping at most 100 rows of slack), and their messages scroll the view.
#pragma once
#include "platform/user/user.h"

constexpr int kScrollBarRowSlack = 100;
// The ranges the bars start with.
constexpr int kInitialColumnRange = 20;
constexpr int kInitialRowRange = 100;

// 0 for a missing bar.
int ScrollBarMaximum(HWND bar);
// The range 0 .. maximum, redrawn.
void SetScrollBarRange(HWND bar, int maximum);
void SetScrollBarPosition(HWND bar, int position);

struct View;
// The bars at the active sheet's first scrolling column and row (a frozen
// pane's scrolling part starts at the bar's 0).
void SetHorzScrollPos(View& view, int column);
void SetVertScrollPos(View& view, int row);

// WM_HSCROLL and WM_VSCROLL from the scroll bars and the tab scroller.
void OnHScroll(View& view, int code, int position, HWND control);
void OnVScroll(View& view, int code, int position, HWND control);
// Sets both scroll bars from the sheet's left column and top row.
void SyncScrollBars(View& view);
