// The screen part of the view: where the main window's parts lie, the scroll
// bars, the tab bar and split box painted in the bottom strip, and the repaint
// batch. It is what the grid's drawing and the refresh read; a room handed the
// view that works on these alone asks the view for them (ScreenOf) and takes
// this header instead of view.h.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/user/user.h"

class SheetTabBar;
class SplitBox;
struct View;

// Where the main window's parts lie; ComputeLayout sets them.
struct AppLayout {
    RECT viewRect{}, clientRect{}, hScrollRect{}, vScrollRect{}, tabScrollRect{}, bottomStripRect{}, gridRect{},
        colHeaderRect{}, rowHeaderRect{}, cornerRect{}, selFrameRect{};
};

struct ViewScreen {
    HWND hwndVScroll = nullptr, hwndHScroll = nullptr;
    HWND hwndTabScroll = nullptr;
    AppLayout layout;
    std::unique_ptr<SheetTabBar> tabBar;
    std::unique_ptr<SplitBox> splitBox;
    // Open repaint batches (BeginViewUpdate, refresh.h).
    int32_t updateBatch = 0;
};

ViewScreen& ScreenOf(View& view);
const ViewScreen& ScreenOf(const View& view);
