// The sheet tabs along the bottom strip: one tab per sheet in workbook
// order, scrolled by the up-down control beside them. The current tab is
// the active sheet's; Ctrl and Shift taps mark further tabs selected, and
// each sheet's tabSelected flag follows its tab.
//
// Geometry: tab i starts at bounds.left + SheetTabBarTabOffset(i); a tab is
// a trapezoid hanging from the bar's top edge, width + 2 × gap wide at the
// top and width wide at the bottom, so neighbours overlap by the gap.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "sheetapp/window/uielement.h"

struct Worksheet;

constexpr int kTabGap = 7;

struct SheetTab {
    Worksheet* sheet = nullptr;
    // The name's width in the normal font plus the gap.
    int32_t width = 0;
    uint32_t selected = 0;
};

// What the bar's taps do to the view it lies on, handed to it when it is
// made: the active sheet changes with the tab, and a double tap on a tab
// opens the Sheets dialog.
struct SheetTabBarHost {
    // Whether the tabs show the sheets of an open workbook; without one the
    // bar takes no tap.
    std::function<bool()> hasWorkbook;
    // The tapped tab, now current, shows its sheet.
    std::function<void(Worksheet* sheet)> activate;
    std::function<void()> doubleTapped;
};

class SheetTabBar : public UiElement {
public:
    explicit SheetTabBar(SheetTabBarHost host) : host(std::move(host)) {}
    void Paint(HDC dc, const RECT& paint) override;
    void OnLButtonDblClk(uint32_t flags, int x, int y) override;
    void OnLButtonDown(uint32_t flags, int x, int y) override;

    SheetTabBarHost host;
    // The window the bar is painted on, and the up-down control that
    // scrolls it.
    HWND owner = nullptr;
    HWND scroller = nullptr;
    int32_t gap = kTabGap;
    std::vector<SheetTab> tabs;
    // The active sheet's tab; -1 none.
    int32_t current = 0;
    int32_t firstVisible = 0;
    int32_t tabHeight = 0;
    // Set when the tabs scrolled: the next paint repaints the strip alone.
    uint32_t repaintRequest = 0;
};

int SheetTabBarCount(const SheetTabBar& bar);
void SheetTabBarResetMetrics(SheetTabBar& bar);
// Appends (insert false, or no current tab) or inserts at the current tab;
// a negative width is measured. The new tab becomes current.
void SheetTabBarAddTab(SheetTabBar& bar, bool insert, Worksheet* sheet, int width);
void SheetTabBarRemoveTab(SheetTabBar& bar, int index);
void SheetTabBarClear(SheetTabBar& bar);
SheetTab* SheetTabBarGetTab(SheetTabBar& bar, int index);
void SheetTabBarMeasureTab(SheetTabBar& bar, int index);
// Makes the tab current (and its sheet's flag set), optionally clearing
// every other tab's and sheet's selected flag, and scrolls it into view.
void SheetTabBarSelectTab(SheetTabBar& bar, int index, bool deselectOthers);
void SheetTabBarEnsureVisible(SheetTabBar& bar, int index);
// Places the bar. Where its width changed and the tabs from an earlier one on
// all fit, they show from there, so a widened bar hides no tab at its left
// while room is left right of the last one; a narrowed one keeps the current
// tab in view. At the same width the tabs stay as the user scrolled them.
void SheetTabBarSetBounds(SheetTabBar& bar, const RECT& bounds);
int SheetTabBarLastVisible(const SheetTabBar& bar);
int SheetTabBarTabOffset(const SheetTabBar& bar, int index);
// The tab under x, -1 right of the last one.
int SheetTabBarTabAtX(const SheetTabBar& bar, int x);
// WM_HSCROLL of the tab scroller.
void SheetTabBarScroll(SheetTabBar& bar, int code, int position);
void SheetTabBarInvalidate(const SheetTabBar& bar);
