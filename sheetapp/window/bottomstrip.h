// The bottom strip's painted parts made for a view: the sheet-tab bar and the
// split box (tabbar.h, uielement.h) know nothing of the view they lie on, so
// each is handed here what its taps or its drag do to it.
#pragma once
#include <memory>

class SheetTabBar;
class SplitBox;
struct View;

// A tap on a tab makes its sheet active with the scroll bars set from it
// and the whole view repainted; a double tap on a tab opens the Sheets
// dialog (the view's calls), unless an edit is open.
std::unique_ptr<SheetTabBar> MakeSheetTabBar(View& view);
// The view laid out anew as the box is dragged.
std::unique_ptr<SplitBox> MakeSplitBox(View& view);
