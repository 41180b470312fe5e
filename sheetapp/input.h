// Keys and pen on the grid: the main window's key handler moves the
// selection (or the pointing selection while a formula is typed); taps and
// drags on the cells, the headers and the corner box select.
#pragma once
#include <cstdint>

#include "platform/user/user.h"

struct App;

// Timer of the auto-scroll while the pen drags beyond the grid.
constexpr UINT_PTR kAutoScrollTimer = 8193;
constexpr UINT kAutoScrollMs = 200;

void OnKeyDown(App& app, int key);
void OnLButtonDown(App& app, uint32_t flags, int x, int y);
void OnMouseMove(App& app, uint32_t flags, int x, int y);
void OnLButtonUp(App& app, uint32_t flags, int x, int y);
void OnLButtonDblClk(App& app, uint32_t flags, int x, int y);
