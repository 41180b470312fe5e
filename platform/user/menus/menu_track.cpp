// Showing menus: the pop-up windows, their layout and painting, and the
// loop that follows the pen and the keys through pop-ups and a menu bar.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/text.h"
#include "platform/user/menus/menu_internal.h"
#include "platform/user/menus/menu_track.h"
#include "platform/user/painting/dc.h"
#include "platform/user/painting/defproc.h"
#include "platform/user/painting/menu_keys.h"
#include "platform/user/painting/paint.h"
#include "platform/user/painting/pictures.h"
#include "platform/user/painting/update.h"
#include "platform/user/queue/control_defs.h"
#include "platform/user/remote/device_windows.h"
#include "platform/user/screen/screen.h"
#include "platform/user/windows/windows.h"
#include "platform/user/windows/modal.h"

using namespace user::detail;

namespace {

// The window classes of each shown pop-up and of the invisible capture window; RegisterClasses
// registers both.
constexpr char16_t kPopupClass[] = u"#Menu";
constexpr char16_t kTrackerClass[] = u"#MenuTracker";
// Also the height offered to owner-drawn items in WM_MEASUREITEM; the owner may keep it or change
// it.
constexpr int kItemHeight = 19;
constexpr int kSeparatorHeight = 7;
constexpr int kCheckWidth = 14;  // the check mark's column
constexpr int kArrowWidth = 12;  // a pop-up item's arrow
constexpr int kAccelGap = 12;    // between the text and its shortcut
constexpr int kPad = 2;          // inside the frame, top and bottom
constexpr int kTapSlop = 2;      // the pen may wander this far and still tap

// A stock font, so it is selected and restored but never deleted.
HFONT MenuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Either the gray bit or the disabled bit makes an item unusable, both for choosing and for
// opening its pop-up.
bool Enabled(const MenuItemData& item) { return !(item.state & (MF_GRAYED | MF_DISABLED)); }
bool Separator(const MenuItemData& item) { return item.type & MF_SEPARATOR; }

// The text before the tab (shown at the left) and after it (the shortcut,
// right-aligned).
std::u16string Label(const MenuItemData& item) { return item.text.substr(0, item.text.find(u'\t')); }
// For example, "Open\tCtrl+O" shows "Open" at the left and "Ctrl+O" at the right. Text without a
// tab has no shortcut.
std::u16string Shortcut(const MenuItemData& item) {
    size_t tab = item.text.find(u'\t');
    return tab == std::u16string::npos ? std::u16string() : item.text.substr(tab + 1);
}

RECT WorkArea() { return screen::WorkArea(); }

// One open pop-up.
struct Level {
    // A Level lives behind a unique_ptr in levels_, so the address kept in the window's
    // GWL_USERDATA does not move while the level is open.
    HMENU menu = nullptr;
    HWND window = nullptr;
    HWND owner = nullptr;
    // A copy taken after WM_INITMENUPOPUP; rects and selected index into it.
    std::vector<MenuItemData> items;
    std::vector<RECT> rects;  // client points
    SIZE size{};
    // -1 when no item is highlighted.
    int selected = -1;
    int shortcutX = 0;  // where shortcuts end, per column: kept simple as the column's right - arrow
};

// DT_CALCRECT measures the single line in the selected font without drawing it.
int TextWidth(HDC dc, const std::u16string& text) {
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
    return r.right - r.left;
}

// Lays the items out in columns (a break item, or running out of height,
// starts a new one).
void LayOut(Level& level) {
    // The first pass measures items and splits them into columns; the second pass places them.
    // Text is measured in the screen DC with the menu font selected.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, MenuFont());
    // A column may be as tall as the work area minus the 1-pixel border on each side and the
    // padding. For example, a work area 294 high allows 288, so fifteen 19-pixel items fit (285)
    // and the sixteenth starts a new column.
    int maxHeight = WorkArea().bottom - WorkArea().top - 2 - 2 * kPad;
    struct Column {
        size_t first, end;
        int width;
    };
    std::vector<Column> columns;
    std::vector<int> heights(level.items.size());
    int labelWidth = 0, shortcutWidth = 0, y = 0;
    size_t start = 0;
    auto close = [&](size_t end) {
        // For example, widest label 60 and widest shortcut 40 give 14 + 60 + 12 + 40 + 12 = 138.
        // Without shortcuts the gap is left out as well.
        int width = kCheckWidth + labelWidth + (shortcutWidth ? kAccelGap + shortcutWidth : 0) + kArrowWidth;
        columns.push_back(Column{start, end, width});
        start = end;
        labelWidth = shortcutWidth = y = 0;
    };
    for (size_t i = 0; i < level.items.size(); ++i) {
        const MenuItemData& item = level.items[i];
        int h = Separator(item) ? kSeparatorHeight : kItemHeight;
        int w = 0;
        if (item.type & MF_OWNERDRAW) {
            // The owner is offered the default height and a width of 0, and whatever it writes
            // back is used.
            MEASUREITEMSTRUCT mis{ODT_MENU, 0, item.id, 0, UINT(kItemHeight), item.data};
            SendMessageW(level.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            h = int(mis.itemHeight);
            w = int(mis.itemWidth);
        } else if (item.type & MF_BITMAP) {
            BITMAP bm{};
            // A bitmap that cannot be read keeps width 0 and the plain item height.
            if (GetObjectW(reinterpret_cast<HGDIOBJ>(item.data), sizeof bm, &bm)) {
                w = bm.bmWidth;
                h = std::max<int>(h, bm.bmHeight + 2);
            }
        } else if (!Separator(item)) {
            w = TextWidth(dc, Label(item));
            shortcutWidth = std::max(shortcutWidth, TextWidth(dc, Shortcut(item)));
        }
        // The i > start test keeps at least one item in each column, so an item taller than the
        // limit still gets a column to itself.
        if (i > start && ((item.type & (MF_MENUBREAK | MF_MENUBARBREAK)) || y + h > maxHeight)) close(i);
        labelWidth = std::max(labelWidth, w);
        heights[i] = h;
        y += h;
    }
    close(level.items.size());
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    level.rects.assign(level.items.size(), RECT{});
    int x = 0, tallest = 0;
    for (const Column& c : columns) {
        // Each column starts kPad below the top, and columns sit side by side from x = 0.
        int yy = kPad;
        for (size_t i = c.first; i < c.end; ++i) {
            level.rects[i] = RECT{x, yy, x + c.width, yy + heights[i]};
            yy += heights[i];
        }
        tallest = std::max(tallest, yy + kPad);
        x += c.width;
    }
    // Two pixels are added in each direction for the border, with a floor of 40 wide and 8 high.
    // For example, one 138-wide column of three items gives a height of 2 + 57 + 2 = 61, so the
    // size is 140 by 63.
    level.size = SIZE{std::max(x, 40) + 2, std::max(tallest, 2 * kPad + 4) + 2};
}

// Paints from the level's copy of the items. The whole client area is filled first, which is why
// WM_ERASEBKGND is skipped.
void PaintLevel(HWND hwnd, Level& level) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < level.items.size(); ++i) {
        const MenuItemData& item = level.items[i];
        RECT r = level.rects[i];
        bool selected = int(i) == level.selected;
        if (Separator(item)) {
            // A separator is a 1-pixel line across its row's middle, inset by 2 on each side.
            RECT line{r.left + 2, (r.top + r.bottom) / 2, r.right - 2, (r.top + r.bottom) / 2 + 1};
            FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
            continue;
        }
        if (item.type & MF_OWNERDRAW) {
            // The owner draws the item itself. The HMENU is passed in the window field, and no
            // further painting is done for that item.
            DRAWITEMSTRUCT dis{ODT_MENU,
                               0,
                               item.id,
                               ODA_DRAWENTIRE,
                               UINT((selected ? ODS_SELECTED : 0) | (item.state & MF_CHECKED ? ODS_CHECKED : 0) |
                                    (Enabled(item) ? 0 : ODS_GRAYED)),
                               reinterpret_cast<HWND>(level.menu),
                               dc,
                               r,
                               item.data};
            SendMessageW(level.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
            continue;
        }
        if (selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        COLORREF ink = !Enabled(item) ? GetSysColor(COLOR_GRAYTEXT)
                       : selected     ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                      : GetSysColor(COLOR_MENUTEXT);
        SetTextColor(dc, ink);
        if (item.state & MF_CHECKED) {
            // The pen and brush take the text's colour, so a grayed or highlighted item's mark
            // matches its text. Both are restored in the DC before they are deleted.
            HPEN pen = CreatePen(PS_SOLID, 1, ink);
            HBRUSH brush = CreateSolidBrush(ink);
            HGDIOBJ oldPen = SelectObject(dc, pen);
            HGDIOBJ oldBrush = SelectObject(dc, brush);
            int cx = r.left + kCheckWidth / 2, cy = (r.top + r.bottom) / 2;
            if (item.type & MFT_RADIOCHECK) {
                Ellipse(dc, cx - 3, cy - 3, cx + 3, cy + 3);
            } else {
                // Two strokes one pixel apart make a check mark two pixels thick.
                for (int d = 0; d < 2; ++d) {
                    MoveToEx(dc, cx - 4, cy - 1 + d, nullptr);
                    LineTo(dc, cx - 2, cy + 1 + d);
                    LineTo(dc, cx + 3, cy - 4 + d);
                }
            }
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(brush);
            DeleteObject(pen);
        }
        // The text lies between the check-mark column and the arrow column. The label is
        // left-aligned and the shortcut right-aligned in the same rectangle.
        RECT text{r.left + kCheckWidth, r.top, r.right - kArrowWidth, r.bottom};
        if (item.type & MF_BITMAP) {
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ oldBm = SelectObject(mem, reinterpret_cast<HGDIOBJ>(item.data));
            BITMAP bm{};
            GetObjectW(reinterpret_cast<HGDIOBJ>(item.data), sizeof bm, &bm);
            BitBlt(dc, text.left, (r.top + r.bottom - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
            SelectObject(mem, oldBm);
            DeleteDC(mem);
        } else {
            std::u16string label = Label(item), shortcut = Shortcut(item);
            // The label is drawn without DT_NOPREFIX, so its '&' underlines the mnemonic. The
            // shortcut uses DT_NOPREFIX and shows a '&' as is.
            DrawTextW(dc, label.c_str(), int(label.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            if (!shortcut.empty())
                DrawTextW(dc, shortcut.c_str(), int(shortcut.size()), &text,
                          DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        if (item.sub) {
            // A small arrow: the item opens a menu.
            int cx = r.right - kArrowWidth / 2, cy = (r.top + r.bottom) / 2;
            POINT tri[3] = {{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}};
            user::FillTriangle(dc, tri, ink);
        }
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    // The level is 0 before OpenAt stores it and after CloseFrom clears it, so a paint then falls
    // through to DefWindowProcW.
    auto* level = reinterpret_cast<Level*>(GetWindowLongW(hwnd, GWL_USERDATA));
    switch (msg) {
        case WM_PAINT:
            if (!level) break;
            PaintLevel(hwnd, *level);
            return 0;
        case WM_ERASEBKGND: return 1;
        case WM_ACTIVATE: return 0;  // a menu never takes the focus
        default: break;
    }
    return DefWindowProcW(hwnd, msg, w, l);
}

bool RegisterClasses() {
    // Registration runs once per process, and the result is kept, so a first failure stays a
    // failure. A class that is already registered is accepted through GetClassInfoW.
    static const bool ok = [] {
        WNDCLASSW wc{};
        wc.style = CS_GLOBALCLASS;
        wc.lpfnWndProc = PopupProc;
        wc.lpszClassName = kPopupClass;
        bool a = RegisterClassW(&wc) != 0 || GetClassInfoW(nullptr, kPopupClass, &wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = kTrackerClass;
        bool b = RegisterClassW(&wc) != 0 || GetClassInfoW(nullptr, kTrackerClass, &wc);
        return a && b;
    }();
    return ok;
}

// Follows the pen and the keys through a chain of pop-ups, optionally
// opened from a menu bar.
class Tracker {
public:
    // topOwner_ is the first ancestor without WS_CHILD. It owns the tracker window and every
    // pop-up.
    Tracker(HWND owner, user::menu::BarHost* bar) : owner_(owner), bar_(bar) {
        HWND top = owner;
        while (top && (GetWindowLongW(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
        topOwner_ = top;
        // An invisible window at the screen's corner holds the capture: its
        // client points are screen points.
        tracker_ = CreateWindowExW(WS_EX_TOPMOST, kTrackerClass, u"", WS_POPUP, 0, 0, 0, 0, topOwner_, nullptr, nullptr,
                                   nullptr);
    }
    // The pop-ups are closed before the tracker window goes, and any bar highlight is cleared.
    ~Tracker() {
        CloseFrom(0);
        if (bar_) bar_->Highlight(-1);
        if (tracker_) DestroyWindow(tracker_);
    }

    // Opens a pop-up at a point (placed by the TPM_ flags) or, with `below`,
    // under (or over) a rectangle.
    bool OpenAt(HMENU menu, UINT flags, POINT at, const RECT* exclude, int indexInParent) {
        // WM_INITMENUPOPUP is sent before the items are copied, so changes the owner makes in
        // response are shown. An empty menu opens no window.
        auto level = std::make_unique<Level>();
        level->menu = menu;
        level->owner = owner_;
        SendMessageW(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(WORD(indexInParent), 0));
        level->items = MenuItems(menu);
        if (level->items.empty()) return false;
        LayOut(*level);
        RECT work = WorkArea();
        int w = level->size.cx, h = level->size.cy;
        int x = at.x, y = at.y;
        // For example, a point at x = 100 with a width of 140 and TPM_RIGHTALIGN gives x = -40,
        // which the clamp below raises to the work area's left edge.
        if (flags & TPM_CENTERALIGN) x -= w / 2;
        else if (flags & TPM_RIGHTALIGN) x -= w;
        if (flags & TPM_VCENTERALIGN) y -= h / 2;
        else if (flags & TPM_BOTTOMALIGN) y -= h;
        if (exclude) {
            // Below the opener when it fits, else above it.
            if (y + h > work.bottom && exclude->top - h >= work.top) y = exclude->top - h;
        }
        // The max keeps the clamp's upper bound at or above the lower one. A pop-up wider or
        // taller than the work area is therefore pinned to its left or top edge.
        x = std::clamp<int>(x, work.left, std::max<int>(work.left, work.right - w));
        y = std::clamp<int>(y, work.top, std::max<int>(work.top, work.bottom - h));
        level->window = CreateWindowExW(WS_EX_TOPMOST, kPopupClass, u"", WS_POPUP | WS_BORDER, x, y, w, h, topOwner_,
                                        nullptr, nullptr, nullptr);
        if (!level->window) return false;
        SetWindowLongW(level->window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(level.get()));
        // SW_SHOWNA shows the pop-up without activating it, so the owner keeps activation.
        ShowWindow(level->window, SW_SHOWNA);
        levels_.push_back(std::move(level));
        return true;
    }

    bool OpenFromBar(int index, bool selectFirst) {
        // The bar item is highlighted and remembered even when it has no pop-up. The keys can then
        // still move to the neighbouring bar menus.
        CloseFrom(0);
        HMENU barMenu = bar_->Menu();
        HMENU sub = GetSubMenu(barMenu, index);
        barIndex_ = index;
        bar_->Highlight(index);
        if (!sub) return false;
        RECT item = bar_->ItemRect(index);
        // The bar item's rectangle is the excluded area, so a pop-up that does not fit below the
        // bar opens above it.
        bool ok = OpenAt(sub, TPM_LEFTALIGN | TPM_TOPALIGN, POINT{item.left, item.bottom}, &item, index);
        if (ok && selectFirst) SelectNext(*levels_.back(), 1);
        return ok;
    }

    UINT Run() {
        // Nothing to follow means 0, the same answer as a dismissal.
        if (!tracker_ || (levels_.empty() && !bar_)) return 0;
        // Pen and key messages are handled here and kept from their windows. Other messages are
        // dispatched as usual, and the loop stops once done_ is set.
        CaptureLoop(tracker_, [&](MSG& m) {
            switch (m.message) {
                case WM_LBUTTONDOWN:
                case WM_LBUTTONDBLCLK:
                case WM_MOUSEMOVE:
                case WM_LBUTTONUP: Pen(m.message, ScreenPoint(m, false)); break;
                case WM_NCLBUTTONDOWN:
                case WM_NCMOUSEMOVE:
                case WM_NCLBUTTONUP:
                    // Non-client pen messages carry screen points already; they are handled like
                    // their client twins.
                    Pen(m.message == WM_NCLBUTTONDOWN ? WM_LBUTTONDOWN
                        : m.message == WM_NCLBUTTONUP ? WM_LBUTTONUP
                                                      : WM_MOUSEMOVE,
                        ScreenPoint(m, true));
                    break;
                case WM_KEYDOWN:
                case WM_SYSKEYDOWN:
                    TranslateMessage(&m);  // letters come back as characters: mnemonics
                    Key(int(m.wParam));
                    break;
                case WM_CHAR:
                case WM_SYSCHAR: Mnemonic(char16_t(m.wParam)); break;
                case WM_KEYUP:
                case WM_SYSKEYUP: break;
                default: return Step::Dispatch;
            }
            return done_ ? Step::Stop : Step::Took;
        });
        // Still 0 when the menus were dismissed without a choice.
        return chosen_;
    }

private:
    // Client-area points are converted through the message's window. A message without a window
    // keeps its point.
    static POINT ScreenPoint(const MSG& m, bool screen) {
        POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
        if (!screen && m.hwnd) ClientToScreen(m.hwnd, &p);
        return p;
    }

    void CloseFrom(size_t level) {
        while (levels_.size() > level) {
            HWND w = levels_.back()->window;
            // The level pointer is cleared before the window is destroyed, so no paint during
            // destruction reaches a Level that is about to be freed.
            SetWindowLongW(w, GWL_USERDATA, 0);
            DestroyWindow(w);
            levels_.pop_back();
        }
    }

    void Select(size_t li, int index) {
        Level& level = *levels_[li];
        // Re-selecting the same item does not repaint it.
        if (level.selected == index) return;
        level.selected = index;
        InvalidateRect(level.window, nullptr, FALSE);
    }

    // Wraps around and skips separators. With nothing selected, a forward step starts at the first
    // item and a backward step at the last. For example, with four items, a separator at 1 and
    // item 0 selected, a step of 1 lands on 2. At most n tries are made, so a menu of separators
    // ends the loop.
    void SelectNext(Level& level, int step) {
        int n = int(level.items.size());
        int i = level.selected;
        for (int k = 0; k < n; ++k) {
            i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
            if (!Separator(level.items[size_t(i)])) break;
        }
        level.selected = i;
        InvalidateRect(level.window, nullptr, FALSE);
    }

    // Opens the pop-up of the selected item of level li.
    void OpenSub(size_t li, bool selectFirst) {
        Level& level = *levels_[li];
        if (level.selected < 0) return;
        const MenuItemData& item = level.items[size_t(level.selected)];
        if (!item.sub || !Enabled(item)) return;
        // The pop-up already open for this item is kept, so moving the pen within the item does
        // not reopen it.
        if (levels_.size() > li + 1 && levels_[li + 1]->menu == item.sub) return;
        CloseFrom(li + 1);
        RECT r = level.rects[size_t(level.selected)];
        MapWindowPoints(level.window, nullptr, reinterpret_cast<POINT*>(&r), 2);
        auto sub = std::make_unique<Level>();
        // The pop-up first tries the item's right, overlapping it by 2 pixels and raised by the
        // padding and border so that its first row lines up with the item.
        if (!OpenAt(item.sub, TPM_LEFTALIGN, POINT{r.right - 2, r.top - kPad - 1}, nullptr, level.selected)) return;
        // No room on the right: the pop-up goes to the left of its item (over at most the item's check-mark
        // column), or, with no room there either, below or above it, so that it leaves the item that opened it
        // in view and under the pen.
        Level& opened = *levels_.back();
        RECT placed;
        GetWindowRect(opened.window, &placed);
        // OpenAt's clamp moved it left of the item. For example, in a work area 240 wide, an item
        // at 100..230 and a pop-up 80 wide: x 228 becomes 160, leftX = 22, and 22 + 80 = 102 ≤
        // 114, so the pop-up goes to x = 22.
        if (placed.left < r.right - 2) {
            RECT work = WorkArea();
            POINT to{placed.left, placed.top};
            const int leftX = std::max<int>(work.left, r.left - opened.size.cx + 2);
            if (leftX + opened.size.cx <= r.left + kCheckWidth) to.x = leftX;
            else if (r.bottom + opened.size.cy <= work.bottom) to.y = r.bottom;
            else if (r.top - opened.size.cy >= work.top) to.y = r.top - opened.size.cy;
            SetWindowPos(opened.window, nullptr, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (selectFirst) SelectNext(opened, 1);
    }

    void Choose(const MenuItemData& item) {
        // Disabled items, separators and pop-up items end nothing; only a usable command stops the
        // loop.
        if (!Enabled(item) || Separator(item)) return;
        if (item.sub) return;
        chosen_ = item.id;
        done_ = true;
    }

    // The level and item under a screen point; false when none.
    bool Hit(POINT pt, size_t* li, int* index) {
        // The deepest level is tested first, since later pop-ups lie above earlier ones. A point
        // in a pop-up's border, padding or on a separator returns true with index -1.
        for (size_t k = levels_.size(); k-- > 0;) {
            RECT wr;
            GetWindowRect(levels_[k]->window, &wr);
            if (!PtInRect(&wr, pt)) continue;
            *li = k;
            *index = -1;
            POINT local = pt;
            ScreenToClient(levels_[k]->window, &local);
            for (size_t i = 0; i < levels_[k]->rects.size(); ++i)
                if (PtInRect(&levels_[k]->rects[i], local) && !Separator(levels_[k]->items[i])) *index = int(i);
            return true;
        }
        return false;
    }

    int BarItemAt(POINT pt) {
        if (!bar_) return -1;
        int n = GetMenuItemCount(bar_->Menu());
        for (int i = 0; i < n; ++i) {
            // Bar rectangles are compared with screen points, the same points OpenFromBar places
            // pop-ups by.
            RECT r = bar_->ItemRect(i);
            if (PtInRect(&r, pt)) return i;
        }
        return -1;
    }

    // The pen chooses an item by a tap on it, or by going down in the menus and being dragged to it; a lift that
    // ends the gesture which opened the menus, or a tap whose item opened a pop-up under the pen, chooses nothing.
    void Pen(UINT msg, POINT pt) {
        bool down = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK;
        if (msg == WM_MOUSEMOVE) {
            // Moves count only after a press made while the menus showed. The lift that ends the
            // gesture which opened the menus therefore leaves penDown_ false and chooses nothing.
            if (!penDown_) return;
            // For example, a press at (50, 60) and a move to (53, 60) exceed the 2-pixel slop, so
            // the press becomes a drag.
            if (std::abs(pt.x - press_.at.x) > kTapSlop || std::abs(pt.y - press_.at.y) > kTapSlop)
                press_.dragged = true;
        }
        size_t li = 0;
        int index = -1;
        bool inMenu = Hit(pt, &li, &index);
        int barItem = inMenu ? -1 : BarItemAt(pt);
        if (down) {
            penDown_ = true;
            // The press records which pop-up item it began on. A lift on that same item counts as
            // a tap.
            press_ = Press{inMenu ? levels_[li]->menu : nullptr, inMenu ? index : -1, pt, false};
            if (!inMenu && barItem < 0) {
                done_ = true;  // a tap outside dismisses the menus
                return;
            }
            if (barItem >= 0) {
                if (barItem == barIndex_ && !levels_.empty()) {
                    done_ = true;  // the open menu's own bar item closes it
                    return;
                }
                OpenFromBar(barItem, false);
                return;
            }
        }
        bool lift = msg == WM_LBUTTONUP && penDown_;
        if (msg == WM_LBUTTONUP) penDown_ = false;
        // Dragging the pen across another bar item switches to that item's menu.
        if (barItem >= 0 && barItem != barIndex_ && msg == WM_MOUSEMOVE) {
            OpenFromBar(barItem, false);
            return;
        }
        if (!inMenu) return;
        // The pen over a level closes every deeper level, except the one reopened by OpenSub for a
        // pop-up item under the pen.
        CloseFrom(li + 1);
        Select(li, index);
        if (index < 0) return;
        const MenuItemData& item = levels_[li]->items[size_t(index)];
        if (item.sub) {
            OpenSub(li, false);
            return;
        }
        bool tapped = press_.menu == levels_[li]->menu && press_.index == index;
        // A drag chooses whatever command the pen is lifted on. A tap chooses only when the pen is
        // lifted on the item it went down on.
        if (lift && (press_.dragged || tapped)) Choose(item);
    }

    void Key(int vk) {
        // A bar item without a pop-up leaves no level, and then only Escape, Alt or F10 end the
        // tracking.
        if (levels_.empty()) {
            if (vk == VK_ESCAPE || vk == VK_MENU || vk == VK_F10) done_ = true;
            return;
        }
        size_t li = levels_.size() - 1;
        Level& level = *levels_[li];
        switch (vk) {
            case VK_UP: SelectNext(level, -1); return;
            case VK_DOWN: SelectNext(level, 1); return;
            case VK_RIGHT:
                if (level.selected >= 0 && level.items[size_t(level.selected)].sub) {
                    OpenSub(li, true);
                } else if (bar_) {
                    int n = GetMenuItemCount(bar_->Menu());
                    // Wraps. For example, with 4 bar menus and barIndex_ 3, Right opens menu 0.
                    if (n > 0) OpenFromBar((barIndex_ + 1) % n, true);
                }
                return;
            case VK_LEFT:
                if (li > 0) {
                    CloseFrom(li);
                } else if (bar_) {
                    int n = GetMenuItemCount(bar_->Menu());
                    // With barIndex_ 0 and 4 bar menus, (0 - 1 + 4) % 4 = 3, the last menu.
                    if (n > 0) OpenFromBar((barIndex_ - 1 + n) % n, true);
                }
                return;
            case VK_RETURN:
                if (level.selected < 0) return;
                if (level.items[size_t(level.selected)].sub) OpenSub(li, true);
                else Choose(level.items[size_t(level.selected)]);
                return;
            case VK_ESCAPE:
                if (li > 0) CloseFrom(li);
                else done_ = true;
                return;
            case VK_MENU:
            case VK_F10: done_ = true; return;
            default: return;
        }
    }

    void Mnemonic(char16_t c) {
        // Control characters and space never act as mnemonics.
        if (levels_.empty() || c <= u' ') return;
        size_t li = levels_.size() - 1;
        Level& level = *levels_[li];
        char16_t key = ToUpper16(c);
        std::vector<int> matches;
        for (size_t i = 0; i < level.items.size(); ++i)
            if (!Separator(level.items[i]) && user::menu::MnemonicOf(level.items[i].text) == key)
                matches.push_back(int(i));
        if (matches.empty()) return;
        if (matches.size() > 1) {
            // Several share the letter: each press moves to the next of them.
            auto next = std::upper_bound(matches.begin(), matches.end(), level.selected);
            Select(li, next == matches.end() ? matches.front() : *next);
            return;
        }
        // A single match acts at once. On a disabled item, only the selection moves.
        Select(li, matches.front());
        const MenuItemData& item = level.items[size_t(matches.front())];
        if (item.sub) OpenSub(li, true);
        else Choose(item);
    }

    HWND owner_;
    HWND topOwner_ = nullptr;
    HWND tracker_ = nullptr;
    user::menu::BarHost* bar_;
    // The bar item whose menu is open, or -1 outside a bar.
    int barIndex_ = -1;
    std::vector<std::unique_ptr<Level>> levels_;
    UINT chosen_ = 0;
    bool done_ = false;
    // Where the pen went down while the menus showed, and whether it was dragged from there.
    struct Press {
        HMENU menu = nullptr;  // the pop-up, and its item, under the pen (none: outside the pop-ups)
        int index = -1;
        POINT at{};
        bool dragged = false;
    };
    bool penDown_ = false;  // the pen went down while the menus showed and is still down
    Press press_;
};

}  // namespace

// The tracker lives in its own scope, so every pop-up window is gone before the command is posted
// or returned.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params) {
    if (!IsMenu(menu) || !IsWindow(owner) || !RegisterClasses()) return FALSE;
    UINT chosen = 0;
    {
        Tracker tracker(owner, nullptr);
        if (!tracker.OpenAt(menu, flags, POINT{x, y}, params ? &params->rcExclude : nullptr, 0)) return FALSE;
        chosen = tracker.Run();
    }
    // With TPM_RETURNCMD the command itself is returned, 0 for none, and nothing is posted.
    if (flags & TPM_RETURNCMD) return BOOL(chosen);
    if (chosen && !(flags & TPM_NONOTIFY)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(WORD(chosen), 0), 0);
    return chosen != 0;
}

// The reserved int and rectangle are ignored; no exclusion rectangle is passed on.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL DrawMenuBar(HWND hwnd) {
    // The bar belongs to the top-level window. A window without one gives FALSE, and the bar
    // redraws in response to the message.
    HWND bar = user::menu::BarWindow(user::TopLevelOf(hwnd));
    if (!bar) return FALSE;
    SendMessageW(bar, user::menu::kMsgBarRedraw, 0, 0);
    return TRUE;
}

// Opens the bar item's menu; from the keyboard its first item is selected. The chosen command, or
// 0, is returned and not posted.
UINT user::menu::TrackBar(BarHost& host, HWND owner, int index, bool keyboard) {
    if (!IsMenu(host.Menu()) || !IsWindow(owner) || !RegisterClasses()) return 0;
    Tracker tracker(owner, &host);
    tracker.OpenFromBar(index, keyboard);
    return tracker.Run();
}
