// SysTabControl32 (see tabctrl.h).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/common_controls.h"
#include "platform/controls/control.h"
#include "platform/controls/imagelist_use.h"
#include "platform/controls/tabctrl.h"

namespace controls {
namespace {

// Each of the two scroll arrows takes this many pixels at the right end of the row, so 28 pixels
// in all are lost to tabs while the row scrolls.
constexpr int kArrowWidth = 14;  // each of the two scroll arrows
// RowHeight adds this to the row, ItemRect takes it off every tab on its outer side, and PaintTab
// and TabAt give it back to the selected tab only.
constexpr int kLift = 2;         // how far the selected tab stands out

// One tab's data; an image of -1 means no picture (TabWidth and PaintTab skip negative indexes),
// and param is handed back as itemData when tabs are owner-drawn.
struct Tab {
    std::u16string text;
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
};

// Holds no cached layout: every rectangle is worked out again from tabs_, first_, the style bits
// and the client rectangle on each call, so a change to any of them only needs a repaint.
class TabCtrl : public ControlBase {
public:
    // The create data is ignored; font, sizes and padding start from the field defaults below.
    TabCtrl(HWND hwnd, const CREATESTRUCTW&) : hwnd_(hwnd) {}

    // Messages not listed go to DefWindowProcW; TCM_DESELECTALL does nothing and TCM_GETROWCOUNT
    // always answers a single row, or none when there are no tabs.
    LRESULT Handle(UINT msg, WPARAM w, LPARAM l) {
        switch (msg) {
            case WM_PAINT: return PaintWindow(hwnd_, [this](HDC dc) { Paint(dc); });
            // Paint fills the whole client area with the button face itself, so erasing is
            // reported as already done.
            case WM_ERASEBKGND: return 1;
            // A new width can start or stop scrolling, so first_ is checked again before the
            // repaint.
            case WM_SIZE: ClampScroll(); return Repaint(hwnd_, 0);
            case WM_SETFONT: return KeepFont(hwnd_, font_, w, l);
            case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
            // Asks the dialog to hand the arrow keys to this control, where Key turns Left and
            // Right into tab changes.
            case WM_GETDLGCODE: return DLGC_WANTARROWS;
            case WM_SETFOCUS: focused_ = true; return Repaint(hwnd_, 0);
            case WM_KILLFOCUS: focused_ = false; return Repaint(hwnd_, 0);
            case WM_LBUTTONDOWN:
            // A double click is taken as a second press, so quick taps still select and scroll.
            case WM_LBUTTONDBLCLK: PenDown(PenPoint(l)); return 0;
            case WM_LBUTTONUP: return PenUp();
            case WM_KEYDOWN: Key(int(w)); return 0;
            case TCM_GETITEMCOUNT: return LRESULT(tabs_.size());
            case TCM_INSERTITEMW: return Insert(int(w), reinterpret_cast<const TCITEMW*>(l));
            case TCM_SETITEMW: return SetItem(int(w), reinterpret_cast<const TCITEMW*>(l));
            case TCM_GETITEMW: return GetItem(int(w), reinterpret_cast<TCITEMW*>(l));
            case TCM_DELETEITEM: return Delete(int(w));
            case TCM_DELETEALLITEMS: return DeleteAll();
            case TCM_GETITEMRECT: return GetItemRect(w, reinterpret_cast<RECT*>(l));
            case TCM_GETCURSEL: return cur_;
            case TCM_SETCURSEL: return SetCurSel(w);
            case TCM_GETCURFOCUS: return focus_;
            case TCM_SETCURFOCUS: return SetCurFocus(w);
            case TCM_HITTEST: return HitTestMessage(reinterpret_cast<TCHITTESTINFO*>(l));
            case TCM_ADJUSTRECT: return AdjustRect(w != 0, reinterpret_cast<RECT*>(l));
            // The new size arrives packed, width in the low word and height in the high word.
            case TCM_SETITEMSIZE: return SetItemSize(SIZE{LOWORD(l), HIWORD(l)});
            case TCM_SETPADDING: return SetPadding(int(LOWORD(l)), int(HIWORD(l)));
            // The old minimum is the answer; a value of -1 makes TabWidth use its own default.
            case TCM_SETMINTABWIDTH: return Repaint(hwnd_, std::exchange(minWidth_, int(l)));
            case TCM_GETROWCOUNT: return tabs_.empty() ? 0 : 1;
            // Each tab keeps just one LPARAM, so only extra data that fits in it is accepted.
            case TCM_SETITEMEXTRA: return w <= sizeof(LPARAM) ? TRUE : FALSE;
            case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(images_);
            // The previous list is handed back to the caller; nothing here destroys it.
            case TCM_SETIMAGELIST: return reinterpret_cast<LRESULT>(SetImageList(reinterpret_cast<HIMAGELIST>(l)));
            case TCM_REMOVEIMAGE: return RemoveImage(int(w));
            case TCM_DESELECTALL: return 0;
            default: return DefWindowProcW(hwnd_, msg, w, l);
        }
    }

private:
    // ---- The messages ------------------------------------------------------------------

    // Lifted after a press on a tab, the pen clicks.
    LRESULT PenUp() {
        // NM_CLICK is sent only when the press landed on a tab (PenDown set pressed_), even if the
        // parent refused the change.
        NMHDR note{};
        if (pressed_) NotifyParentOf(hwnd_, NM_CLICK, &note);
        pressed_ = false;
        return 0;
    }

    // Drops every tab with no notification; selection, focus and scrolling all go back to none.
    LRESULT DeleteAll() {
        tabs_.clear();
        cur_ = focus_ = -1;
        first_ = 0;
        return Repaint(hwnd_, TRUE);
    }

    LRESULT GetItemRect(WPARAM i, RECT* r) {
        // The int cast turns a WPARAM that wraps around from -1 into a negative value, so it is
        // refused instead of read past the end.
        if (!r || int(i) < 0 || i >= tabs_.size()) return FALSE;
        *r = ItemRect(int(i));
        return TRUE;
    }

    // TCM_SETCURSEL: selects without telling the parent; the old selection.
    LRESULT SetCurSel(WPARAM i) {
        // Out-of-range indexes leave everything as it was and answer -1.
        if (int(i) < 0 || i >= tabs_.size()) return -1;
        LRESULT old = cur_;
        // Moves the focus tab along with the selection, as every setter in this class but Delete
        // does.
        cur_ = focus_ = int(i);
        ScrollIntoView(cur_);
        return Repaint(hwnd_, old);
    }

    LRESULT SetCurFocus(WPARAM i) {
        // Goes through Choose, so unlike TCM_SETCURSEL the parent is asked first and told
        // afterwards; the answer is 0 even when the parent refuses.
        if (int(i) >= 0 && i < tabs_.size()) Choose(int(i));
        return 0;
    }

    LRESULT HitTestMessage(TCHITTESTINFO* info) {
        if (!info) return -1;
        // TCHT_ONITEM sets both the icon and label bits, since the hit test does not tell the
        // picture from the text.
        int hit = TabAt(info->pt);
        info->flags = hit < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
        return hit;
    }

    LRESULT AdjustRect(bool larger, RECT* r) {
        if (r) Adjust(larger, r);
        return 0;
    }

    LRESULT SetItemSize(SIZE size) {
        // The old size is packed back the same way, each side cut to 16 bits.
        LRESULT old = MAKELONG(WORD(itemSize_.cx), WORD(itemSize_.cy));
        itemSize_ = size;
        return Repaint(hwnd_, old);
    }

    LRESULT SetPadding(int x, int y) {
        // Negative padding is taken as zero.
        padX_ = std::max(0, x);
        padY_ = std::max(0, y);
        return Repaint(hwnd_, 0);
    }

    HIMAGELIST SetImageList(HIMAGELIST list) {
        HIMAGELIST old = std::exchange(images_, list);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return old;
    }

    // The tabs' pictures after a removed one move down one.
    LRESULT RemoveImage(int image) {
        // For example, removing image 2 clears tabs that showed 2, turns 3 into 2, and leaves 0
        // and 1 alone.
        for (Tab& t : tabs_) {
            if (t.image == image) t.image = -1;
            else if (t.image > image) --t.image;
        }
        return Repaint(hwnd_, 0);
    }

    // ---- Styles ----------------------------------------------------------------------------

    DWORD Style() const { return DWORD(GetWindowLongW(hwnd_, GWL_STYLE)); }
    // The style is read afresh on each call, so a change made with SetWindowLong shows at the next
    // paint.
    bool Bottom() const { return Style() & TCS_BOTTOM; }
    bool Buttons() const { return Style() & TCS_BUTTONS; }

    // ---- Items ---------------------------------------------------------------------------------
    LRESULT Insert(int at, const TCITEMW* item) {
        // An index past the end appends; a negative one is refused with -1.
        if (!item || at < 0) return -1;
        at = std::min<int>(at, int(tabs_.size()));
        Tab t;
        Fill(t, *item);
        // Selection and focus at or after the insertion point move up one, e.g. with cur_ 2,
        // inserting at 1 makes it 3, inserting at 3 leaves it 2.
        tabs_.insert(tabs_.begin() + at, t);
        if (cur_ >= at) ++cur_;
        if (focus_ >= at) ++focus_;
        // When nothing was selected, index 0 becomes selected and focused without notifying the
        // parent, even if the new tab went elsewhere.
        if (cur_ < 0) cur_ = focus_ = 0;
        InvalidateRect(hwnd_, nullptr, FALSE);
        return at;
    }

    void Fill(Tab& t, const TCITEMW& item) {
        // The text is replaced only when a pointer is given, so a null pszText keeps the old text.
        if ((item.mask & TCIF_TEXT) && item.pszText) t.text = item.pszText;
        if (item.mask & TCIF_IMAGE) t.image = item.iImage;
        if (item.mask & TCIF_PARAM) t.param = item.lParam;
        // Only the masked state bits change: state 0b11 with mask 0b01 and dwState 0 becomes 0b10.
        if (item.mask & TCIF_STATE) t.state = (t.state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
    }

    LRESULT SetItem(int i, const TCITEMW* item) {
        // Fails with FALSE for a null item or an index outside the tabs.
        if (!item || i < 0 || i >= int(tabs_.size())) return FALSE;
        Fill(tabs_[size_t(i)], *item);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return TRUE;
    }

    LRESULT GetItem(int i, TCITEMW* item) const {
        if (!item || i < 0 || i >= int(tabs_.size())) return FALSE;
        const Tab& t = tabs_[size_t(i)];
        if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
            // At most cchTextMax - 1 characters are copied and then terminated, so "Settings" into
            // a buffer of 4 comes out as "Set".
            size_t n = std::min<size_t>(t.text.size(), size_t(item->cchTextMax - 1));
            std::copy_n(t.text.begin(), n, item->pszText);
            item->pszText[n] = 0;
        }
        if (item->mask & TCIF_IMAGE) item->iImage = t.image;
        if (item->mask & TCIF_PARAM) item->lParam = t.param;
        // Only the bits the caller asks for in dwStateMask are reported.
        if (item->mask & TCIF_STATE) item->dwState = t.state & item->dwStateMask;
        return TRUE;
    }

    LRESULT Delete(int i) {
        if (i < 0 || i >= int(tabs_.size())) return FALSE;
        // Focus after i moves down one; focus on i moves to the tab now at i, or to the last tab
        // when i was the end, e.g. with 3 tabs and focus 2, deleting 2 leaves focus 1.
        tabs_.erase(tabs_.begin() + i);
        auto fix = [&](int& v) {
            if (v > i) --v;
            else if (v == i) v = tabs_.empty() ? -1 : std::min(i, int(tabs_.size()) - 1);
        };
        // Deleting the current tab leaves no tab chosen, as the parent decides what shows.
        if (cur_ == i) cur_ = -1;
        else if (cur_ > i) --cur_;
        fix(focus_);
        // With fewer tabs the row may fit again, or first_ may now be past the end.
        ClampScroll();
        InvalidateRect(hwnd_, nullptr, FALSE);
        return TRUE;
    }

    // ---- Geometry ---------------------------------------------------------------------------------
    HFONT Font() const { return font_ ? font_ : DefaultFont(); }

    int RowHeight() const {
        // A height set with TCM_SETITEMSIZE wins outright; otherwise it is the taller of font and
        // picture plus padding and lift, e.g. font 13, image 16, padY_ 3 gives 16 + 6 + 2 = 24.
        if (itemSize_.cy > 0) return itemSize_.cy;
        int h = FontHeight(Font());
        int cx, cy;
        if (images_ && ImageSize(images_, &cx, &cy)) h = std::max(h, cy);
        return h + 2 * padY_ + kLift;
    }

    int TabWidth(int i) const {
        // A fixed width needs both a width from TCM_SETITEMSIZE and the TCS_FIXEDWIDTH style.
        if (itemSize_.cx > 0 && (Style() & TCS_FIXEDWIDTH)) return itemSize_.cx;
        const Tab& t = tabs_[size_t(i)];
        // For example, text 40 pixels wide with padX_ 6 gives 52; a 16-pixel picture adds 16 plus
        // a gap of 3 to make 71, and the default minimum is 2 * 6 + 12 = 24.
        int w = int(TextExtent(hwnd_, Font(), t.text).cx) + 2 * padX_;
        int cx, cy;
        if (t.image >= 0 && images_ && ImageSize(images_, &cx, &cy)) w += cx + (t.text.empty() ? 0 : 3);
        int minimum = minWidth_ >= 0 ? minWidth_ : 2 * padX_ + 12;
        return std::max(w, minimum);
    }

    // Measures every tab's text each time, and Scrolls, Visible and TabAt call it again on each
    // use.
    int TotalWidth() const {
        int total = 0;
        for (int i = 0; i < int(tabs_.size()); ++i) total += TabWidth(i);
        return total;
    }

    RECT Client() const {
        RECT c;
        GetClientRect(hwnd_, &c);
        return c;
    }
    // The client rectangle starts at 0, so its right edge is its width.
    bool Scrolls() const { return TotalWidth() > Client().right; }
    // While scrolling, the arrows' width is kept out of the area tabs may use.
    int Visible() const { return Scrolls() ? int(Client().right) - 2 * kArrowWidth : int(Client().right); }
    RECT RowRect() const {
        RECT c = Client();
        int h = RowHeight();
        return Bottom() ? RECT{0, c.bottom - h, c.right, c.bottom} : RECT{0, 0, c.right, h};
    }

    // A tab's rectangle before the current one stands out of the row.
    RECT ItemRect(int i) const {
        // Positions count from first_, so tabs scrolled off to the left get negative x, e.g. with
        // first_ 2 and tabs 50 wide, tab 0 starts at -100.
        RECT row = RowRect();
        int x = 0;
        for (int k = first_; k < i; ++k) x += TabWidth(k);
        for (int k = i; k < first_; ++k) x -= TabWidth(k);
        RECT r{x, row.top, x + TabWidth(i), row.bottom};
        // Takes the lift off the side away from the page, so unselected tabs sit lower than the
        // selected one.
        if (Bottom()) r.bottom -= kLift;
        else r.top += kLift;
        return r;
    }

    // The next arrow takes the rightmost kArrowWidth pixels and the previous arrow sits just left
    // of it.
    RECT ArrowRect(bool next) const {
        RECT row = RowRect();
        int right = Client().right;
        return next ? RECT{right - kArrowWidth, row.top, right, row.bottom}
                    : RECT{right - 2 * kArrowWidth, row.top, right - kArrowWidth, row.bottom};
    }

    int TabAt(POINT pt) const {
        // Points over the arrows never hit a tab.
        if (Scrolls() && pt.x >= Visible()) return -1;
        // Starts at first_, so tabs scrolled off the left cannot be hit even where their negative
        // rectangles would reach.
        for (int i = first_; i < int(tabs_.size()); ++i) {
            RECT r = ItemRect(i);
            // The selected tab is grown by kLift at top and bottom so that its raised part also
            // counts.
            if (i == cur_) InflateRect(&r, 0, kLift);
            if (PtInRect(&r, pt)) return i;
        }
        return -1;
    }

    // With larger false it shrinks a window rectangle to the page area below or above the tabs;
    // with larger true it grows a page rectangle back; e.g. top tabs, row height 24, frame 2:
    // {0,0,200,100} shrinks to {2,26,198,98}.
    void Adjust(bool larger, RECT* r) const {
        int h = RowHeight();
        // Button-style rows have no page frame around the display area.
        int frame = Buttons() ? 0 : 2;
        int sign = larger ? -1 : 1;
        r->left += sign * frame;
        r->right -= sign * frame;
        if (Bottom()) {
            r->top += sign * frame;
            r->bottom -= sign * (h + frame);
        } else {
            r->top += sign * (h + frame);
            r->bottom -= sign * frame;
        }
    }

    void ClampScroll() {
        // When everything fits, scrolling always goes back to the start.
        if (!Scrolls()) {
            first_ = 0;
            return;
        }
        // Keeps first_ within the tabs, 0 when there are none.
        first_ = std::clamp(first_, 0, std::max(0, int(tabs_.size()) - 1));
    }

    void ScrollIntoView(int i) {
        if (i < 0) return;
        // A tab left of the view becomes the first shown at once.
        if (i < first_) first_ = i;
        // A tab right of the view is reached one step at a time, until its right edge fits or it
        // is itself first.
        while (first_ < i) {
            RECT r = ItemRect(i);
            if (r.right <= Visible()) break;
            ++first_;
        }
        ClampScroll();
    }

    // ---- Painting -------------------------------------------------------------------------------------
    void Paint(HDC dc) {
        RECT c = Client();
        FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
        HGDIOBJ oldFont = SelectObject(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        RECT row = RowRect();
        // Top tabs stand on the row's last line and bottom tabs hang from its first.
        int base = Bottom() ? row.top : row.bottom - 1;  // the line the tabs stand on
        if (!Buttons()) {
            RECT page = Bottom() ? RECT{0, 0, c.right, row.top + 1} : RECT{0, row.bottom - 1, c.right, c.bottom};
            // The page frame is drawn only when the area below or above the row is more than 2
            // pixels high.
            if (page.bottom - page.top > 2) {
                DrawEdge(dc, &page, EDGE_RAISED,
                         Bottom() ? (BF_LEFT | BF_TOP | BF_RIGHT) : (BF_LEFT | BF_BOTTOM | BF_RIGHT));
            }
            Line(dc, 0, base, c.right, Bottom() ? GetSysColor(COLOR_3DDKSHADOW) : GetSysColor(COLOR_BTNHIGHLIGHT));
        }
        // Clipping keeps tabs from drawing under the arrows; tabs before first_ are not painted at
        // all.
        HRGN clip = CreateRectRgn(0, 0, Visible(), c.bottom);
        SelectClipRgn(dc, clip);
        for (int i = first_; i < int(tabs_.size()); ++i)
            if (i != cur_) PaintTab(dc, i, false);
        // The selected tab is drawn last because its widened rectangle overlaps its neighbours,
        // and only when it is scrolled into view.
        if (cur_ >= first_ && cur_ < int(tabs_.size())) PaintTab(dc, cur_, true);
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
        if (Scrolls()) {
            for (bool next : {false, true}) {
                RECT a = ArrowRect(next);
                FillRect(dc, &a, GetSysColorBrush(COLOR_BTNFACE));
                DrawEdge(dc, &a, EDGE_RAISED, BF_RECT);
                // The same tests PenDown uses decide each arrow's colour: next while the last tab
                // still ends past the visible area, previous while first_ is above 0.
                bool can = next ? ItemRect(int(tabs_.size()) - 1).right > Visible() : first_ > 0;
                DrawArrow(dc, a, next ? Arrow::Right : Arrow::Left, GetSysColor(can ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            }
        }
        // Restores the font that was in the device context before Paint selected its own.
        SelectObject(dc, oldFont);
    }

    void PaintTab(HDC dc, int i, bool selected) {
        const Tab& t = tabs_[size_t(i)];
        RECT r = ItemRect(i);
        // Undoes the lift from ItemRect and widens the tab by kLift on each side so it covers its
        // neighbours' edges.
        if (selected && !Buttons()) {
            InflateRect(&r, kLift, 0);
            if (Bottom()) r.bottom += kLift;
            else r.top -= kLift;
        }
        // The parent gets the widened rectangle and the tab's param as itemData, and draws frame
        // and text itself.
        if (Style() & TCS_OWNERDRAWFIXED) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_TAB;
            dis.CtlID = UINT(GetDlgCtrlID(hwnd_));
            dis.itemID = UINT(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = selected ? ODS_SELECTED : 0;
            dis.hwndItem = hwnd_;
            dis.hDC = dc;
            dis.rcItem = r;
            dis.itemData = ULONG_PTR(t.param);
            SendMessageW(GetParent(hwnd_), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            return;
        }
        if (Buttons()) {
            RECT b{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            // Buttons are inset one pixel, shown sunken when selected and raised otherwise.
            DrawEdge(dc, &b, selected ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        } else {
            // Cover the base line under the selected tab, so it joins the page.
            RECT face{r.left + 1, Bottom() ? r.top : r.top + 1, r.right - 1, Bottom() ? r.bottom - 1 : r.bottom};
            // An unselected face stops one pixel short of the base line so that the line stays
            // visible under it.
            if (!selected) {
                if (Bottom()) face.top += 1;
                else face.bottom -= 1;
            }
            FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
            COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW),
                     shadow = GetSysColor(COLOR_BTNSHADOW);
            int top = Bottom() ? r.bottom - 1 : r.top;  // the tab's outer edge
            int inner = Bottom() ? (selected ? r.top : r.top + 1) : (selected ? r.bottom : r.bottom - 1);
            // The left edge is light, the outer edge light on top tabs and dark on bottom ones,
            // and the right edge dark with a shadow line inside it.
            VLine(dc, r.left, std::min(top, inner) + (Bottom() ? 0 : 1), std::max(top, inner) + (Bottom() ? 0 : 1),
                  light);
            Line(dc, r.left + 1, top, r.right - 1, Bottom() ? dark : light);
            VLine(dc, r.right - 1, std::min(top, inner) + (Bottom() ? 0 : 1), std::max(top, inner) + (Bottom() ? 0 : 1),
                  dark);
            VLine(dc, r.right - 2, std::min(top, inner) + 1, std::max(top, inner), shadow);
        }
        RECT text{r.left + padX_, r.top, r.right - padX_, r.bottom};
        int cx = 0, cy = 0;
        if (t.image >= 0 && images_ && ImageSize(images_, &cx, &cy)) {
            int total = cx + (t.text.empty() ? 0 : 3);
            SIZE s{};
            GetTextExtentPoint32W(dc, t.text.c_str(), int(t.text.size()), &s);
            // Picture and text are centred as a group, e.g. tab 80 wide, picture 16 plus gap 3,
            // text 30: (80 - 49) / 2 = 15, so the picture starts 15 in and the text at 34.
            int x = r.left + std::max(padX_, (r.right - r.left - total - int(s.cx)) / 2);
            DrawImageAt(images_, t.image, dc, x, r.top + (r.bottom - r.top - cy) / 2);
            text.left = x + total;
        }
        SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd_) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        // Text is left-aligned whenever the tab has a picture index and a list is set, starting
        // after the picture drawn above.
        UINT align = (t.image >= 0 && images_) ? DT_LEFT : DT_CENTER;
        DrawTextW(dc, t.text.c_str(), int(t.text.size()), &text, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The focus rectangle shows only on the selected tab and only while the control has the
        // keyboard focus.
        if (selected && focused_) {
            RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
            DrawFocusRect(dc, &f);
        }
    }

    // A one-pixel-high filled rectangle; x2 is exclusive, as VLine's y2 is.
    static void Line(HDC dc, int x1, int y, int x2, COLORREF c) {
        RECT r{x1, y, x2, y + 1};
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    static void VLine(HDC dc, int x, int y1, int y2, COLORREF c) {
        RECT r{x, y1, x + 1, y2};
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }

    // ---- Input ---------------------------------------------------------------------------------------------
    void PenDown(POINT pt) {
        // SetFocus can reach code that destroys this window, so the handle is kept locally and
        // checked before any member is touched.
        HWND self = hwnd_;
        // Taps right of the visible area step the row one tab at a time and never select; taps
        // there outside the row do nothing.
        if (Scrolls() && pt.x >= Visible()) {
            RECT row = RowRect();
            if (pt.y >= row.top && pt.y < row.bottom) {
                bool next = pt.x >= Client().right - kArrowWidth;
                if (next && ItemRect(int(tabs_.size()) - 1).right > Visible()) ++first_;
                if (!next && first_ > 0) --first_;
                InvalidateRect(hwnd_, nullptr, FALSE);
            }
            return;
        }
        int hit = TabAt(pt);
        if (hit < 0) return;
        // The control takes the focus on a press only with TCS_FOCUSONBUTTONDOWN and without
        // TCS_FOCUSNEVER.
        if ((Style() & TCS_FOCUSONBUTTONDOWN) && !(Style() & TCS_FOCUSNEVER) && GetFocus() != hwnd_) SetFocus(hwnd_);
        if (!IsWindow(self)) return;
        // Set before Choose, so the release reports a click even when the parent refuses the
        // change.
        pressed_ = true;
        Choose(hit);
    }

    // Makes tab i current, as the person asks: the parent may refuse.
    void Choose(int i) {
        // Choosing the current tab sends no notifications.
        if (i == cur_) return;
        HWND self = hwnd_;
        NMHDR note{};
        // A non-zero answer from the parent keeps the current tab.
        if (NotifyParentOf(hwnd_, TCN_SELCHANGING, &note)) return;
        // The parent may delete tabs or destroy the window while handling TCN_SELCHANGING, so both
        // are checked again.
        if (!IsWindow(self) || i >= int(tabs_.size())) return;
        cur_ = focus_ = i;
        ScrollIntoView(i);
        InvalidateRect(hwnd_, nullptr, FALSE);
        NMHDR done{};
        NotifyParentOf(hwnd_, TCN_SELCHANGE, &done);
    }

    void Key(int vk) {
        // Laid out as the parent expects for TCN_KEYDOWN; flags are left zero.
        struct NMTCKEYDOWN {
            NMHDR hdr;
            WORD wVKey;
            UINT flags;
        } note{};
        note.wVKey = WORD(vk);
        HWND self = hwnd_;
        // The parent hears of every key first, including keys the control itself ignores.
        NotifyParentOf(hwnd_, TCN_KEYDOWN, &note.hdr);
        if (!IsWindow(self) || tabs_.empty()) return;
        // Left and Right move one tab without wrapping and go through Choose, so the parent may
        // refuse; with nothing selected, Right chooses tab 0.
        if (vk == VK_LEFT && cur_ > 0) Choose(cur_ - 1);
        if (vk == VK_RIGHT && cur_ + 1 < int(tabs_.size())) Choose(cur_ + 1);
    }

    HWND hwnd_;
    std::vector<Tab> tabs_;
    // The selected tab, -1 for none.
    int cur_ = -1;
    int focus_ = -1;
    // The scroll position used by ItemRect, TabAt, PenDown and Paint.
    int first_ = 0;  // the first tab shown when they scroll
    // Null means DefaultFont is used.
    HFONT font_ = nullptr;
    HIMAGELIST images_ = nullptr;
    // Zero width or height means that side is measured from the text and picture.
    SIZE itemSize_{0, 0};
    int padX_ = 6, padY_ = 3;
    // -1 makes TabWidth use 2 * padX_ + 12.
    int minWidth_ = -1;
    bool focused_ = false;
    // Set by a press on a tab and cleared by the release, whether or not a click was sent.
    bool pressed_ = false;
};

}  // namespace

// CS_DBLCLKS makes a quick second tap arrive as WM_LBUTTONDBLCLK, which Handle treats as a press.
bool RegisterTabClass() { return RegisterControlClass(WC_TABCONTROLW, ControlProc<TabCtrl>, CS_DBLCLKS); }

}  // namespace controls
