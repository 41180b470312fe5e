/*
 * Lays out, paints and hit-tests a strip of sheet tabs held in a vector in workbook order and
 * scrolled by a first-visible index. Every position is a sum of per-tab spans (name width plus
 * gap, zero for a hidden sheet) counted from firstVisible, so SheetTabBarTabOffset,
 * SheetTabBarTabAtX, SheetTabBarLastVisible and LastFirstVisible must agree on that sum. Taps go
 * through OnLButtonDown to SheetTabBarSelectTab and then to the host's callbacks. The scroller's
 * messages move firstVisible and shift the pixels already painted. Selection is kept both in each
 * tab and in its sheet's tabSelected flag, and SetSelectedFlag changes the two together.
 */
#include "sheetapp/window/tabbar.h"

#include <algorithm>

#include "engine/model/sheet.h"
#include "platform/base/text.h"
#include "platform/controls/commctrl.h"
#include "platform/user/control_defs.h"

namespace {

// The bar's fonts and brushes, made on first use and kept for the run.
struct TabBarResources {
    // Both fonts use the same 12-unit Tahoma face and differ only in weight; tab widths are
    // measured in the normal one.
    TabBarResources() {
        LOGFONTW lf{};
        lf.lfHeight = 12;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfPitchAndFamily = FF_SWISS;
        lstrcpynW(lf.lfFaceName, u"Tahoma", LF_FACESIZE);
        normal = CreateFontIndirectW(&lf);
        lf.lfWeight = FW_BOLD;
        bold = CreateFontIndirectW(&lf);
        faceColor = GetSysColor(COLOR_BTNFACE);
        windowColor = GetSysColor(COLOR_WINDOW);
        faceBrush = CreateSolidBrush(faceColor);
        windowBrush = CreateSolidBrush(windowColor);
    }
    // The only instance is a function-local static, so this runs at program exit; handles whose
    // creation failed are null and are skipped.
    ~TabBarResources() {
        for (HGDIOBJ object : {HGDIOBJ(normal), HGDIOBJ(bold), HGDIOBJ(faceBrush), HGDIOBJ(windowBrush)})
            if (object) DeleteObject(object);
    }
    TabBarResources(const TabBarResources&) = delete;
    TabBarResources& operator=(const TabBarResources&) = delete;

    HFONT normal = nullptr, bold = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF faceColor = 0, windowColor = 0;
    HBRUSH faceBrush = nullptr, windowBrush = nullptr;
};

// Built on the first call, so no font or brush exists until a tab is measured or painted.
const TabBarResources& Resources() {
    static const TabBarResources resources;
    return resources;
}

bool ValidTab(const SheetTabBar& bar, int index) { return index >= 0 && index < SheetTabBarCount(bar); }

// A hidden sheet keeps its tab, so that tabs and sheets share their indexes,
// but the tab takes no room and is neither drawn nor tapped.
bool Hidden(const SheetTabBar& bar, int index) {
    // A tab with no sheet counts as shown.
    const Worksheet* sheet = bar.tabs[size_t(index)].sheet;
    return sheet && sheet->visibility != kSheetVisible;
}

// A trapezoid's top is a gap wider than its span, so that extra gap lies over the right neighbour.
int Span(const SheetTabBar& bar, int index) { return Hidden(bar, index) ? 0 : bar.tabs[size_t(index)].width + bar.gap; }

// The largest first tab the scroller may reach: the last tab then shows
// whole, so the right arrow stops once the last tab is fully in view.
int LastFirstVisible(const SheetTabBar& bar) {
    const int width = bar.bounds.right - bar.bounds.left;
    // The total starts with one gap for the last tab's slanted right side. With width 100, gap 7
    // and three tabs of span 37, the sums 44 and 81 fit and 118 does not, so the result is 1. With
    // no tabs, or when even the last tab overflows, first keeps its start value.
    int total = bar.gap, first = std::max(SheetTabBarCount(bar) - 1, 0);
    for (int i = SheetTabBarCount(bar) - 1; i >= 0; --i) {
        total += Span(bar, i);
        if (total > width) break;
        first = i;
    }
    return first;
}

// A tab without a sheet changes only its own flag.
void SetSelectedFlag(SheetTab& tab, uint32_t on) {
    tab.selected = on;
    if (tab.sheet) tab.sheet->tabSelected = on;
}

void PaintTab(const SheetTabBar& bar, HDC dc, int index) {
    if (Hidden(bar, index)) return;
    const TabBarResources& res = Resources();
    const SheetTab& tab = bar.tabs[size_t(index)];
    const bool current = index == bar.current;
    const int x = bar.bounds.left + SheetTabBarTabOffset(bar, index);
    const int top = bar.bounds.top, g = bar.gap, w = tab.width, h = bar.tabHeight;
    // Top corners span w + 2g from x; bottom corners sit g in from each side, 2 pixels above the
    // foot. With x 10, g 7 and w 30, the top runs 10–54 and the bottom 17–47.
    const POINT corners[4] = {{x, top}, {x + w + 2 * g, top}, {x + g + w, top + h - 2}, {x + g, top + h - 2}};
    // Selected and current tabs are filled with the window colour, the others with the button
    // face.
    const bool white = tab.selected || current;
    HGDIOBJ oldBrush = SelectObject(dc, white ? res.windowBrush : res.faceBrush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Polygon(dc, corners, 4);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    if (current) {
        // The current tab joins the sheet above it: no line between them.
        RECT joint{x, top, x + w + 2 * g, top + 1};
        FillRect(dc, &joint, res.windowBrush);
    }
    SetTextColor(dc, res.textColor);
    SetBkColor(dc, tab.selected ? res.windowColor : res.faceColor);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, current ? res.bold : res.normal);
    SIZE letter{};
    // One letter's height sets the text's top: with h 12 and a 9-pixel letter it moves down (12 -
    // 9 - 1) / 2 = 1, and a letter taller than h - 1 leaves it at the top.
    GetTextExtentPoint32W(dc, u"t", 1, &letter);
    RECT text{x + g, top, x + g + w, top + h - 1};
    text.top += std::max(h - int(letter.cy) - 1, 0) / 2;
    DrawTextW(dc, tab.sheet ? tab.sheet->name : u"", -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, oldFont);
}

}  // namespace

int SheetTabBarCount(const SheetTabBar& bar) { return int(bar.tabs.size()); }

void SheetTabBarResetMetrics(SheetTabBar& bar) {
    bar.current = 0;
    bar.gap = kTabGap;
    // The horizontal scroll bar beside the tabs is made this high.
    const int scrollBar = kScrollBarSize;
    // A 15-pixel bar gives 12; a bar of 12 or less is used as it is.
    bar.tabHeight = scrollBar > 12 ? scrollBar - 3 : scrollBar;
    bar.firstVisible = 0;
    bar.tabs.clear();
    bar.repaintRequest = 0;
}

void SheetTabBarInvalidate(const SheetTabBar& bar) {
    if (bar.owner) InvalidateRect(bar.owner, &bar.bounds, FALSE);
}

void SheetTabBarAddTab(SheetTabBar& bar, bool insert, Worksheet* sheet, int width) {
    // When inserting, the new tab goes before the current one: with current 2 of 4, at is 2 and
    // the old tab 2 moves to 3.
    const int at = !insert || !ValidTab(bar, bar.current) ? SheetTabBarCount(bar) : bar.current;
    bar.tabs.insert(bar.tabs.begin() + at, SheetTab{sheet, std::max(width, 0), 0});
    bar.current = at;
    // Measured after the insertion, because MeasureTab finds the tab by its index.
    if (width < 0) SheetTabBarMeasureTab(bar, at);
    SheetTabBarInvalidate(bar);
}

void SheetTabBarRemoveTab(SheetTabBar& bar, int index) {
    if (!ValidTab(bar, index)) return;
    bar.tabs.erase(bar.tabs.begin() + index);
    // Indexes past the removed tab shift down, so no tab is current until one is selected again.
    bar.current = -1;
    // firstVisible is held to the last remaining index, or 0 when none remain.
    bar.firstVisible = std::min(bar.firstVisible, std::max(SheetTabBarCount(bar) - 1, 0));
    SheetTabBarInvalidate(bar);
}

// Only the tabs are removed; current, firstVisible and the sheets' flags stay as they were.
void SheetTabBarClear(SheetTabBar& bar) { bar.tabs.clear(); }

SheetTab* SheetTabBarGetTab(SheetTabBar& bar, int index) {
    return ValidTab(bar, index) ? &bar.tabs[size_t(index)] : nullptr;
}

void SheetTabBarMeasureTab(SheetTabBar& bar, int index) {
    SheetTab* tab = SheetTabBarGetTab(bar, index);
    if (!tab || !tab->sheet) return;
    HDC dc = GetDC(bar.owner);
    // Without a device context the width stays as it was, which is 0 for a tab added with a
    // negative width.
    if (!dc) return;
    HGDIOBJ old = SelectObject(dc, Resources().normal);
    SIZE size{};
    GetTextExtentPoint32W(dc, tab->sheet->name, lstrlenW(tab->sheet->name), &size);
    SelectObject(dc, old);
    ReleaseDC(bar.owner, dc);
    tab->width = bar.gap + int(size.cx);
    SheetTabBarInvalidate(bar);
}

void SheetTabBarSelectTab(SheetTabBar& bar, int index, bool deselectOthers) {
    if (!ValidTab(bar, index)) return;
    bar.current = index;
    // Every tab's flag and its sheet's are cleared, the new current one's included; its sheet's
    // flag is then set again, but the tab's own selected stays 0.
    if (deselectOthers)
        for (SheetTab& tab : bar.tabs) SetSelectedFlag(tab, 0);
    if (Worksheet* sheet = bar.tabs[size_t(index)].sheet) sheet->tabSelected = 1;
    SheetTabBarEnsureVisible(bar, index);
}

void SheetTabBarEnsureVisible(SheetTabBar& bar, int index) {
    if (!ValidTab(bar, index)) return;
    // Scrolling left jumps straight to the tab. Scrolling right advances one tab at a time until
    // the tab is within SheetTabBarLastVisible, and stops at the tab itself even when it is wider
    // than the bar.
    if (index < bar.firstVisible) bar.firstVisible = index;
    else
        while (index > SheetTabBarLastVisible(bar) && bar.firstVisible < index) ++bar.firstVisible;
    SheetTabBarInvalidate(bar);
}

void SheetTabBarSetBounds(SheetTabBar& bar, const RECT& bounds) {
    // Only a change of width re-fits the tabs; a move or a height change just stores the
    // rectangle.
    const bool resized = bounds.right - bounds.left != bar.bounds.right - bar.bounds.left;
    bar.bounds = bounds;
    if (!resized) return;
    const int first = std::min(bar.firstVisible, LastFirstVisible(bar));
    if (first != bar.firstVisible) {
        bar.firstVisible = first;
        SheetTabBarInvalidate(bar);
    }
    if (ValidTab(bar, bar.current) && bar.current > SheetTabBarLastVisible(bar))
        SheetTabBarEnsureVisible(bar, bar.current);
}

int SheetTabBarLastVisible(const SheetTabBar& bar) {
    int edge = bar.bounds.left, last = bar.firstVisible;
    for (int i = bar.firstVisible; i < SheetTabBarCount(bar); ++i) {
        // The first tab shown adds another gap for its slanted left side. With left 0, right 100,
        // gap 7 and spans of 37, the tabs end at 44, 81 and 118, so the second is the last
        // visible. The first tab shown counts as visible even when it overflows.
        edge += Span(bar, i) + (i == bar.firstVisible ? bar.gap : 0);
        if (edge > bar.bounds.right) break;
        last = i;
    }
    return last;
}

int SheetTabBarTabOffset(const SheetTabBar& bar, int index) {
    int offset = 0;
    for (int i = bar.firstVisible; i < index; ++i) offset += Span(bar, i);
    // Tabs before firstVisible get a negative offset: with firstVisible 2 and spans of 37, index 0
    // gives -74.
    for (int i = index; i < bar.firstVisible; ++i) offset -= Span(bar, i);
    return offset;
}

int SheetTabBarTabAtX(const SheetTabBar& bar, int x) {
    int edge = bar.bounds.left, i = bar.firstVisible;
    const int count = SheetTabBarCount(bar);
    while (i < count && edge < x) edge += Span(bar, i++);
    if (i >= count && edge <= x) return -1;
    return i - 1;
}

void SheetTabBarScroll(SheetTabBar& bar, int code, int position) {
    if (code != SB_THUMBPOSITION) return;
    // The up-down control serves as two arrows: its middle position is
    // put back after every step.
    if (bar.scroller) SendMessageW(bar.scroller, UDM_SETPOS, 0, MAKELPARAM(1, 0));
    int first = bar.firstVisible;
    // The control reports 0 for the left arrow and more than 1 for the right one; 1, its resting
    // middle, moves nothing.
    if (position > 1) ++first;
    if (position == 0) --first;
    // The left arrow stops at the first tab, and the right one once the last tab shows whole.
    first = std::clamp(first, 0, LastFirstVisible(bar));
    if (first == bar.firstVisible) return;
    int distance = 0;
    // distance is the width of the tabs passing into or out of view; one tab of span 37 shifts the
    // painted tabs by 37 pixels.
    for (int i = std::min(first, bar.firstVisible); i < std::max(first, bar.firstVisible); ++i)
        distance += Span(bar, i);
    const bool back = first < bar.firstVisible;
    if (bar.owner) {
        // The column at bounds.left stays in place, and SW_INVALIDATE marks the area the move
        // uncovers for repainting.
        RECT area{bar.bounds.left + 1, bar.bounds.top, bar.bounds.right, bar.bounds.bottom};
        ScrollWindowEx(bar.owner, back ? distance : -distance, 0, &area, &area, nullptr, nullptr, SW_INVALIDATE);
        if (back) {
            // The tab coming in overlaps the one that moved right.
            RECT strip{bar.bounds.left, bar.bounds.top, bar.bounds.left + 1 + distance + bar.gap, bar.bounds.bottom};
            InvalidateRect(bar.owner, &strip, FALSE);
        }
    }
    bar.repaintRequest = 1;
    bar.firstVisible = first;
}

void SheetTabBar::Paint(HDC dc, const RECT& paint) {
    const TabBarResources& res = Resources();
    // Saving the state confines both the cleared clip region and the clip to the bounds to this
    // paint.
    const int saved = SaveDC(dc);
    SelectClipRgn(dc, nullptr);
    IntersectClipRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
    HGDIOBJ oldFont = SelectObject(dc, res.normal);
    // A one-pixel black line runs along the top; PaintTab paints over it above the current tab.
    RECT line{bounds.left, bounds.top, bounds.right, bounds.top + 1};
    FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT clip;
    if (!tabs.empty() && IntersectRect(&clip, &paint, &bounds)) {
        // Tabs overlap their neighbours by the gap, so the range widens by one tab on the left and
        // by a gap on the right. A -1 at the right means past the last tab, so every tab up to the
        // last one is painted.
        const int first = std::max(SheetTabBarTabAtX(*this, clip.left) - 1, 0);
        int last = SheetTabBarTabAtX(*this, gap + clip.right);
        if (last < 0) last = SheetTabBarCount(*this) - 1;
        // Right to left, the current tab last: each lies over its right
        // neighbour and the current one over both of its.
        for (int i = last; i >= first; --i)
            if (i != current) PaintTab(*this, dc, i);
        if (current >= first && current <= last) PaintTab(*this, dc, current);
    }
    SelectObject(dc, oldFont);
    RestoreDC(dc, saved);
}

void SheetTabBar::OnLButtonDown(uint32_t flags, int x, int) {
    // Without a workbook or any tab, taps are ignored.
    if (!host.hasWorkbook() || tabs.empty()) return;
    if (!(flags & (MK_CONTROL | MK_SHIFT))) {
        // The gap at the bar's left edge reaches the tab before the first
        // one shown.
        int index = x < bounds.left + gap ? std::max(firstVisible - 1, 0) : SheetTabBarTabAtX(*this, x);
        while (x < bounds.left + gap && index > 0 && Hidden(*this, index)) --index;
        if (!ValidTab(*this, index) || Hidden(*this, index)) return;
        SheetTabBarSelectTab(*this, index, true);
        SheetTabBarInvalidate(*this);
        // The host shows the sheet only after its tab is current and scrolled into view.
        host.activate(tabs[size_t(index)].sheet);
        return;
    }
    const int index = SheetTabBarTabAtX(*this, x);
    if (!ValidTab(*this, index) || Hidden(*this, index)) return;
    // Ctrl takes precedence when Shift is held too, and toggles just the tapped tab and its sheet.
    if (flags & MK_CONTROL) {
        SetSelectedFlag(tabs[size_t(index)], tabs[size_t(index)].selected ? 0 : 1);
    } else if (ValidTab(*this, current)) {
        for (SheetTab& tab : tabs) SetSelectedFlag(tab, 0);
        const int step = index < current ? 1 : -1;
        for (int i = index; i != current; i += step)
            if (!Hidden(*this, i)) SetSelectedFlag(tabs[size_t(i)], 1);
        if (Worksheet* sheet = tabs[size_t(current)].sheet) sheet->tabSelected = 1;
    }
    SheetTabBarInvalidate(*this);
}

void SheetTabBar::OnLButtonDblClk(uint32_t, int x, int) {
    // Any tab reaches the host, but a point right of the last tab does not; unlike a single tap,
    // no workbook check is made here.
    if (ValidTab(*this, SheetTabBarTabAtX(*this, x))) host.doubleTapped();
}
