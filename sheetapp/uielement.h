// Painted window parts of the main window's bottom strip: the sheet-tab bar
// and the split box between it and the horizontal scroll bar. They are not
// windows: the main window paints them and hands them the pen.
#pragma once
#include <cstdint>

#include "platform/user/user.h"

class UiElement {
public:
    virtual ~UiElement() = default;
    virtual void Paint(HDC dc, const RECT& paint) {}
    virtual void OnLButtonDblClk(uint32_t flags, int x, int y) {}
    virtual void OnLButtonDown(uint32_t flags, int x, int y) {}
    virtual void OnMouseMove(uint32_t flags, int x, int y) {}

    // In the main window's client coordinates.
    RECT bounds{-30000, -30000, 30000, 30000};
};

// Paints the element when its rectangle meets the paint rectangle.
bool UiElementPaint(UiElement& element, HDC dc, const RECT& paint);

// The box that divides the bottom strip; ComputeLayout places it.
class SplitBox : public UiElement {
public:
    void Paint(HDC dc, const RECT& paint) override;
};

class SheetTabBar : public UiElement {
public:
    HWND owner = nullptr;
    // Set when the tabs scrolled: the next paint repaints the strip alone.
    uint32_t repaintRequest = 0;
};
