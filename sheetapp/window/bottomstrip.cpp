/*
 * Builds the sheet-tab bar and split box with callbacks bound to a view. A tapped tab becomes the
 * active sheet, and a moved split box lays the strip out again. The lambdas capture the view by
 * reference, so the view must outlive both parts.
 */
#include "sheetapp/window/bottomstrip.h"

#include "engine/model/workbook.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/scrollbars.h"
#include "sheetapp/window/tabbar.h"
#include "sheetapp/window/uielement.h"
#include "sheetapp/window/view.h"

namespace {

// After the split box moved: the bottom strip laid out anew around it, and
// the horizontal scroll bar moved beside it.
void SplitBoxMoved(View& view) {
    // Layout runs first so bottomStripRect and hScrollRect hold the new positions used below.
    ComputeLayout(view, view.layout.clientRect, true);
    InvalidateRect(view.hwndMain, &view.layout.bottomStripRect, FALSE);
    if (view.hwndHScroll) {
        const RECT& r = view.layout.hScrollRect;
        MoveWindow(view.hwndHScroll, r.left, r.top, r.right - r.left, kScrollBarSize, TRUE);
    }
}

void ShowTappedSheet(View& view, Worksheet* sheet) {
    WorkbookSetActiveSheet(*view.doc, sheet);
    SyncScrollBars(view);
    InvalidateView(view, kRedrawAll);
}

}  // namespace

std::unique_ptr<SheetTabBar> MakeSheetTabBar(View& view) {
    SheetTabBarHost host;
    host.hasWorkbook = [&view] { return view.doc != nullptr; };
    host.activate = [&view](Worksheet* sheet) { ShowTappedSheet(view, sheet); };
    host.doubleTapped = [&view] {
        // A double tap is ignored while the formula bar is editing.
        if (!view.formulaBar.editing) view.calls.sheetsCommand();
    };
    return std::make_unique<SheetTabBar>(std::move(host));
}

std::unique_ptr<SplitBox> MakeSplitBox(View& view) {
    return std::make_unique<SplitBox>([&view] { SplitBoxMoved(view); });
}
