// The view commands that change how the workbook is shown, not what it
// holds: zoom and Freeze Titles. Neither is undoable; both mark the
// workbook modified, as they are saved with it.
#pragma once
#include <cstdint>

#include "platform/user/user.h"

struct View;

// Every sheet of the workbook takes the zoom (percent).
void SetZoom(View& view, int32_t zoom);
// The Zoom dialog: a percentage from kMinZoom to kMaxZoom for SetZoom;
// anything else is refused with a message and the dialog stays open. True
// when a zoom was set (OK).
constexpr int32_t kMinZoom = 25;
constexpr int32_t kMaxZoom = 200;
bool ZoomCommand(View& view);
// The percentage the Zoom dialog shows and stores; the Zoom Chart Picture
// dialog runs the same procedure on it.
int32_t& ZoomDialogPercent();
BOOL ZoomDlgProc(HWND dialog, UINT msg, WPARAM w, LPARAM l);

enum class FreezeWanted { Toggle, Freeze, Unfreeze };
// Freeze keeps the columns left of the active cell and the rows above it
// (those shown from the view's left column and top row) in place; unfreeze
// scrolls back to the frozen panes' first column and row. Toggle freezes
// when nothing is frozen.
void ToggleFreezeTitles(View& view, FreezeWanted wanted = FreezeWanted::Toggle);
