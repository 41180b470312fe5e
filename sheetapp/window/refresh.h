// Repaint batching and the view refresh: every change that affects what the
// grid shows marks the active sheet's redraw flags (4 selection, 8
// everything, 16 scrolled) and asks for a refresh, which scrolls the window
// by pixels or invalidates what changed and paints at once, unless a batch
// of changes is open.
#pragma once
#include <cstdint>

struct View;

void BeginViewUpdate(View& view);
// Closes one batch level; the last one refreshes the view.
void EndViewUpdate(View& view);
// Flags 8 replace the sheet's redraw flags, others are added; the view is
// refreshed unless a batch is open (InvalidateViewNow refreshes anyway).
void InvalidateView(View& view, uint16_t flags);
void InvalidateViewNow(View& view, uint16_t flags);
// Scrolls or invalidates by the redraw flags, paints now, then SyncEditor.
void RefreshView(View& view);
