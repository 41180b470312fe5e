// Painted window parts of the main window's bottom strip: the sheet-tab bar
// (tabbar.h) and the split box between it and the horizontal scroll bar.
// They are not windows: the main window paints them and hands them the pen.
// They know nothing of the view: what a tap or a drag does to it is handed
// to them when they are made (bottomstrip.h).
#pragma once
#include <cstdint>
#include <functional>

#include "platform/user/user.h"

// The scroll bars' thickness, and so the height of the bottom strip, which
// these parts share with the horizontal scroll bar.
constexpr int kScrollBarSize = 15;

class UiElement {
public:
    UiElement() = default;
    UiElement(const UiElement&) = delete;
    UiElement& operator=(const UiElement&) = delete;
    // An element that goes stops being the element under the pen.
    virtual ~UiElement();
    virtual void Paint(HDC dc, const RECT& paint) {}
    virtual void OnLButtonDblClk(uint32_t flags, int x, int y) {}
    virtual void OnLButtonDown(uint32_t flags, int x, int y) {}
    virtual void OnMouseMove(uint32_t flags, int x, int y) {}

    // In the main window's client coordinates.
    RECT bounds{-30000, -30000, 30000, 30000};
};

// Paints the element when its rectangle meets the paint rectangle.
bool UiElementPaint(UiElement& element, HDC dc, const RECT& paint);
// When the point lies in the element: it becomes the element under the pen
// (which gets the moves of the drag) and takes the tap; true.
bool UiElementLButtonDown(UiElement& element, uint32_t flags, int x, int y);
// When the point lies in the element: it takes the double tap; true.
bool UiElementLButtonDblClk(UiElement& element, uint32_t flags, int x, int y);
// The element that took the last tap; null before the first.
UiElement* UiElementUnderPen();

// The box that divides the bottom strip between the tabs and the horizontal
// scroll bar; ComputeLayout places it, the pen drags it. As it moves, its
// left edge follows the pen and `moved` lays the view it lies on out anew.
class SplitBox : public UiElement {
public:
    explicit SplitBox(std::function<void()> moved) : moved_(std::move(moved)) {}
    void Paint(HDC dc, const RECT& paint) override;
    void OnMouseMove(uint32_t flags, int x, int y) override;

private:
    std::function<void()> moved_;
};
