// SysListView32, the list view (see listview.h): its geometry in the four
// views, painting (owner-drawn rows included), the pen and the keys, the
// scroll bars, and the label editor. The items themselves live in
// listview_items.h.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/control.h"
#include "platform/controls/imagelist_use.h"
#include "platform/controls/listview.h"
#include "platform/controls/listview_items.h"
#include "platform/kernel/clock.h"
#include "platform/user/scroll.h"

namespace controls {
namespace {

using listview::Column;
using listview::Item;

// Width reserved for the state column when check boxes are on and no state image list is set; a
// state image list's own width always takes precedence in StateWidth.
constexpr int kStateWidth = 16;    // the check box column
// Side of the drawn check box: PaintCheckBox centres a box this size in the state column, and
// RowHeight keeps rows at least kBox + 2 = 15 pixels tall whenever a state column shows.
constexpr int kBox = 13;           // a check box
// Added on both sides of a label's measured text width when its rectangle is sized, and the text
// is then drawn inset by the same amount, so the selection colour shows a margin around it.
constexpr int kLabelPad = 2;       // around a label's text
// Used by ItemRect for the picture square when no normal image list supplies a size; PaintItem
// then frames that empty square in the shadow colour.
constexpr int kIconSize = 32;      // an icon view's picture without an image list
// The default icon-view cell; LVM_SETICONSPACING replaces it while iconSpacing_ holds a positive
// width.
constexpr int kIconCellWidth = 72, kIconCellHeight = 64;
// PenMove sends LVN_BEGINDRAG once the pen is more than this far from downPoint_ in x or in y, so
// a move of 6 pixels starts a drag and a move of 5 does not.
constexpr int kDragStart = 5;      // pixels the pen moves before a drag begins
// The delay is the double-click time, so a second press inside it reaches PenDown, which kills
// this timer before it can start the editor.
constexpr UINT_PTR kEditTimer = 1; // a second tap on a focused label starts editing after this
// Each typed letter restarts this timer; when it finally fires the collected prefix in typed_ is
// cleared.
constexpr UINT_PTR kTypeTimer = 2; // typed letters search together until this
constexpr UINT kTypeAheadMs = 1000;
constexpr COLORREF kNone = 0xFFFFFFFFu;     // CLR_NONE
constexpr COLORREF kDefault = 0xFF000000u;  // CLR_DEFAULT
// Text and underline colour of the hot item when LVS_EX_TRACKSELECT is on and the item is not
// selected.
constexpr COLORREF kHotColour = RGB(0, 0, 255);
// Size of the buffer TextOf lends the parent; answers longer than this are cut to 260 characters.
constexpr int kMaxText = 260;  // what a display-information request can hold

// Mode maps LVS_TYPEMASK onto these; any value it does not name becomes Icon.
enum class View { Icon, Report, SmallIcon, List };

// The control's state and behaviour: Handle receives every window message, items_ holds the rows
// and columns_ the report columns, and each view keeps its own scroll position (top_ and scrollX_
// for report, firstColumn_ for list, scrollY_ for the two icon views). Many methods notify the
// parent and then test IsWindow on a saved handle, because the parent may destroy the control
// while handling a notification; after that no member may be touched.
class ListView : public ControlBase {
public:
    // Owner data is decided once from the creation style; later style changes do not switch items_
    // between stored and owner-supplied items. Colours start from the system window colours.
    ListView(HWND hwnd, const CREATESTRUCTW& cs) : hwnd_(hwnd) {
        items_.SetOwnerData(cs.style & LVS_OWNERDATA);
        bk_ = GetSysColor(COLOR_WINDOW);
        text_ = GetSysColor(COLOR_WINDOWTEXT);
    }

    // An editor still open at destruction is destroyed directly, without the LVN_ENDLABELEDITW
    // that EndEdit would send.
    ~ListView() override {
        if (edit_ && IsWindow(edit_)) DestroyWindow(edit_);
    }

    // Dispatches window messages; everything in the LVM_ range goes to Message, and anything
    // unhandled to DefWindowProcW.
    LRESULT Handle(UINT msg, WPARAM w, LPARAM l) {
        // Items inserted one after another leave the bars to the next other
        // message (the first paint at the latest): a bar painted per row
        // would make filling a long list slow.
        if (barsStale_ && msg != LVM_INSERTITEMW && msg != LVM_SETITEMTEXTW && msg != LVM_SETITEMW) {
            barsStale_ = false;
            UpdateScrollBars();
        }
        switch (msg) {
            // Bars are set once at creation so LVS_NOSCROLL and an empty list start from a settled
            // state.
            case WM_CREATE:
                UpdateScrollBars();
                return 0;
            case WM_DESTROY:
                // An editor open at destruction is cancelled, so the parent hears
                // LVN_ENDLABELEDITW with no text.
                EndEdit(false);
                return 0;
            case WM_PAINT:
                // Paint receives the device context and the rectangle that needs repainting.
                return PaintWindow(hwnd_, [this](HDC dc, const RECT& dirty) { Paint(dc, dirty); });
            // The whole client is filled, with the window colour standing in for CLR_NONE;
            // returning 1 reports the background as erased.
            case WM_ERASEBKGND: {
                RECT c = Client();
                HBRUSH b = CreateSolidBrush(bk_ == kNone ? GetSysColor(COLOR_WINDOW) : bk_);
                FillRect(reinterpret_cast<HDC>(w), &c, b);
                DeleteObject(b);
                return 1;
            }
            case WM_SIZE:
                // ShowScrollBar inside UpdateScrollBars changes the client size and so sends
                // WM_SIZE back here; inScrollUpdate_ stops that nested WM_SIZE from starting
                // another update, since the running one clamps and loops again itself.
                if (!inScrollUpdate_) {
                    ClampScroll();
                    UpdateScrollBars();
                }
                Redraw();
                return 0;
            case WM_SETFONT:
                // The font handle is only borrowed: nothing here ever deletes it. measured_ is
                // cleared so an owner-drawn list asks its parent for a row height again.
                font_ = reinterpret_cast<HFONT>(w);
                measured_ = false;
                UpdateScrollBars();
                // lParam nonzero asks for an immediate repaint, as with other controls.
                if (l) Redraw();
                return 0;
            case WM_GETFONT:
                return reinterpret_cast<LRESULT>(font_);
            case WM_SETREDRAW:
                // While redraw is off, Redraw, RedrawItem and UpdateScrollBars do nothing; turning
                // it back on catches up with one clamp, bar update and full repaint.
                redraw_ = w != 0;
                if (redraw_) {
                    ClampScroll();
                    UpdateScrollBars();
                    Redraw();
                }
                return 0;
            case WM_GETDLGCODE:
                // Arrows and characters stay with the list inside a dialog; Tab and Return remain
                // the dialog's.
                return DLGC_WANTARROWS | DLGC_WANTCHARS;
            case WM_SETFOCUS:
            case WM_KILLFOCUS: {
                // Selected rows are drawn in the highlight colour only while focused (or with
                // LVS_SHOWSELALWAYS), so both focus changes repaint everything.
                focused_ = msg == WM_SETFOCUS;
                Redraw();
                NMHDR note{};
                NotifyParentOf(hwnd_, focused_ ? NM_SETFOCUS : NM_KILLFOCUS, &note);
                return 0;
            }
            case WM_LBUTTONDOWN:
                // wParam carries the MK_ flags that PenDown reads for Ctrl and Shift selection.
                PenDown(POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}, w, false);
                return 0;
            case WM_LBUTTONDBLCLK:
                PenDown(POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}, w, true);
                return 0;
            case WM_MOUSEMOVE:
                PenMove(POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
                return 0;
            case WM_LBUTTONUP:
                PenUp(POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
                return 0;
            case WM_CAPTURECHANGED:
                // When another window takes the capture mid-press, the press is marked used up:
                // PenMove no longer starts a drag, and PenUp reports NM_CLICK on no item.
                if (reinterpret_cast<HWND>(l) != hwnd_) pressed_ = -2;
                return 0;
            case WM_TIMER:
                // The timer fires only when no second press came within the double-click time; the
                // item is checked again because it may have been deleted meanwhile.
                if (w == kEditTimer) {
                    KillTimer(hwnd_, kEditTimer);
                    if (editPending_ >= 0 && items_.Valid(editPending_)) EditLabel(editPending_);
                    editPending_ = -1;
                } else if (w == kTypeTimer) {
                    // The pause between letters ended, so the next letter starts a new search.
                    KillTimer(hwnd_, kTypeTimer);
                    typed_.clear();
                }
                return 0;
            case WM_KEYDOWN:
                Key(int(w));
                return 0;
            case WM_CHAR:
                // Only the low 16 bits of the character are used.
                TypeAhead(char16_t(w));
                return 0;
            case WM_VSCROLL:
            case WM_HSCROLL:
                // LOWORD is the scroll code; HIWORD is the 16-bit thumb position, which
                // ScrollBarMoved replaces with nTrackPos for large ranges.
                ScrollBarMoved(msg == WM_VSCROLL, LOWORD(w), HIWORD(w));
                return 0;
            case WM_COMMAND:
                // The label editor is a child and reports to this window; its notifications are
                // swallowed.
                return 0;  // the label editor's notifications
            default:
                // LVM_FIRST through LVM_FIRST + 0xFF go to Message, which itself falls back to
                // DefWindowProcW for codes it does not know.
                if (msg >= LVM_FIRST && msg < LVM_FIRST + 0x100) return Message(msg, w, l);
                return DefWindowProcW(hwnd_, msg, w, l);
        }
    }

private:
    // ---- Styles and small facts -------------------------------------------------------------
    DWORD Style() const { return DWORD(GetWindowLongW(hwnd_, GWL_STYLE)); }
    // The view is read from the window style at every call, so a style change takes effect at the
    // next layout or paint without any cached copy to update.
    View Mode() const {
        switch (Style() & LVS_TYPEMASK) {
            case LVS_REPORT: return View::Report;
            case LVS_SMALLICON: return View::SmallIcon;
            case LVS_LIST: return View::List;
            default: return View::Icon;
        }
    }
    bool Single() const { return Style() & LVS_SINGLESEL; }
    bool Checkboxes() const { return exStyle_ & LVS_EX_CHECKBOXES; }
    // Full-row selection and owner drawing both apply only in report view, whatever the style bits
    // say in the other views.
    bool FullRow() const { return Mode() == View::Report && (exStyle_ & LVS_EX_FULLROWSELECT); }
    bool OwnerDraw() const { return Mode() == View::Report && (Style() & LVS_OWNERDRAWFIXED); }
    HFONT Font() const { return font_ ? font_ : DefaultFont(); }
    HWND Parent() const { return GetParent(hwnd_); }
    RECT Client() const {
        RECT c;
        GetClientRect(hwnd_, &c);
        return c;
    }
    // Invalidates the whole client with erasing, unless WM_SETREDRAW turned redraw off.
    void Redraw() {
        if (redraw_) InvalidateRect(hwnd_, nullptr, TRUE);
    }
    // Report rows are widened to the client's right edge exactly as Paint widens them before
    // testing against the dirty rectangle, so an invalidated row is always repainted in full.
    void RedrawItem(int i) {
        if (!redraw_ || !items_.Valid(i)) return;
        RECT r = ItemRect(i, LVIR_BOUNDS);
        if (Mode() == View::Report) r.right = std::max(r.right, Client().right);
        InvalidateRect(hwnd_, &r, TRUE);
    }

    // ---- Text and images, asking the parent when they are its -------------------------------
    std::u16string TextOf(int i, int sub) {
        if (!items_.Valid(i)) return {};
        bool ask = items_.OwnerData();
        if (!ask) {
            const Item& it = items_.At(i);
            if (sub == 0) {
                if (!it.textCallback) return it.text;
            } else if (size_t(sub) >= it.subTexts.size() || !it.subCallback[size_t(sub)]) {
                return size_t(sub) < it.subTexts.size() ? it.subTexts[size_t(sub)] : std::u16string();
            }
        }
        // The buffer is zeroed so a parent that answers nothing yields an empty string.
        WCHAR buf[kMaxText] = {};
        NMLVDISPINFOW info{};
        info.item.mask = LVIF_TEXT;
        info.item.iItem = i;
        info.item.iSubItem = sub;
        info.item.pszText = buf;
        info.item.cchTextMax = kMaxText;
        info.item.lParam = items_.OwnerData() ? 0 : items_.At(i).param;
        // The handle is saved because the parent may destroy the control during the request; then
        // nothing is read from the answer or stored.
        HWND self = hwnd_;
        NotifyParentOf(hwnd_, LVN_GETDISPINFOW, &info.hdr);
        // A parent that answers with the callback marker, or with no pointer, gives an empty
        // string.
        if (!IsWindow(self) || !info.item.pszText || info.item.pszText == LPSTR_TEXTCALLBACKW) return {};
        std::u16string text;
        // Copies up to the first null or at most kMaxText characters, so an unterminated answer is
        // cut at 260.
        for (int k = 0; k < kMaxText && info.item.pszText[k]; ++k) text.push_back(info.item.pszText[k]);
        // The index is checked again because the parent may have deleted items while answering.
        if ((info.item.mask & LVIF_DI_SETITEM) && items_.Valid(i) && !items_.OwnerData()) {
            Item& it = items_.At(i);
            if (sub == 0) {
                it.text = text;
                it.textCallback = false;
            } else if (size_t(sub) < it.subTexts.size()) {
                it.subTexts[size_t(sub)] = text;
                it.subCallback[size_t(sub)] = false;
            }
        }
        return text;
    }

    // A stored image index is returned as is; I_IMAGECALLBACK or owner data asks the parent.
    // iImage starts at -1 so a parent that leaves it untouched makes PaintItem draw no picture.
    int ImageOf(int i) {
        if (!items_.Valid(i)) return -1;
        if (!items_.OwnerData() && items_.At(i).image != I_IMAGECALLBACK) return items_.At(i).image;
        NMLVDISPINFOW info{};
        info.item.mask = LVIF_IMAGE;
        info.item.iItem = i;
        info.item.iImage = -1;
        info.item.lParam = items_.OwnerData() ? 0 : items_.At(i).param;
        NotifyParentOf(hwnd_, LVN_GETDISPINFOW, &info.hdr);
        return info.item.iImage;
    }

    // Bits in callbackMask_ are asked of the parent each time and merged over the stored ones;
    // only painting uses this. Example: stored LVIS_FOCUSED | LVIS_SELECTED, mask LVIS_SELECTED,
    // parent answers 0, result LVIS_FOCUSED alone.
    UINT StateOf(int i) {
        UINT state = items_.State(i);
        if (callbackMask_ && items_.Valid(i)) {
            NMLVDISPINFOW info{};
            info.item.mask = LVIF_STATE;
            info.item.iItem = i;
            info.item.stateMask = callbackMask_;
            NotifyParentOf(hwnd_, LVN_GETDISPINFOW, &info.hdr);
            state = (state & ~callbackMask_) | (info.item.state & callbackMask_);
        }
        return state;
    }

    // The icon view draws from the normal list; report, list and small-icon views from the small
    // list.
    HIMAGELIST ViewImages() const { return Mode() == View::Icon ? images_[LVSIL_NORMAL] : images_[LVSIL_SMALL]; }

    // ---- Geometry ------------------------------------------------------------------------------
    int FontHeightPx() const { return FontHeight(Font()); }

    // The header strip is the font height plus 6 pixels in report view, so a 16-pixel font gives
    // 22; it is painted by PaintHeader itself, not by a separate window.
    int HeaderHeight() const {
        return Mode() == View::Report && !(Style() & LVS_NOCOLUMNHEADER) ? FontHeightPx() + 6 : 0;
    }

    // Zero without a small image list, so rows then reserve no room for pictures.
    int SmallIconWidth() const {
        int cx, cy;
        return ImageSize(images_[LVSIL_SMALL], &cx, &cy) ? cx : 0;
    }

    int StateWidth() const {
        int cx, cy;
        if (ImageSize(images_[LVSIL_STATE], &cx, &cy)) return cx;
        return Checkboxes() ? kStateWidth : 0;
    }

    // Owner-drawn rows ask the parent once with WM_MEASUREITEM, offering font height + 2, and keep
    // the answer until measured_ is cleared. Other rows are font height + 2, grown to fit a small
    // image plus 1 and a check box plus 2. Example: 13-pixel font and 16-pixel small images give
    // max(15, 17) = 17.
    int RowHeight() {
        if (OwnerDraw()) {
            if (!measured_) {
                measured_ = true;
                MEASUREITEMSTRUCT mis{};
                mis.CtlType = ODT_LISTVIEW;
                mis.CtlID = UINT(GetDlgCtrlID(hwnd_));
                mis.itemHeight = UINT(FontHeightPx() + 2);
                SendMessageW(Parent(), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
                // The clamp keeps the height at least 1, which the divisions in RowsPerPage,
                // ListRows and HitTest rely on.
                ownerRow_ = std::clamp(int(mis.itemHeight), 1, 1000);
            }
            return ownerRow_;
        }
        int h = FontHeightPx() + 2;
        int cx, cy;
        if (ImageSize(images_[LVSIL_SMALL], &cx, &cy)) h = std::max(h, cy + 1);
        if (StateWidth()) h = std::max(h, kBox + 2);
        return h;
    }

    // Column widths are never negative, because every setter clamps them at zero.
    int TotalWidth() const {
        int w = 0;
        for (const Column& c : columns_) w += c.width;
        return w;
    }

    // Rows a report shows whole.
    int RowsPerPage() {
        // Example: client height 200, header 22, rows 17 give 178 / 17 = 10 whole rows; the answer
        // is at least 1 even in a tiny window.
        int area = Client().bottom - HeaderHeight();
        return std::max(1, area / RowHeight());
    }

    // Each call takes a screen DC and selects the font, so layout over many items repeats this per
    // item.
    int TextWidth(const std::u16string& s) const {
        HDC dc = GetDC(hwnd_);
        HGDIOBJ old = SelectObject(dc, Font());
        SIZE size{};
        GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(hwnd_, dc);
        return int(size.cx);
    }

    // A list or small-icon cell: wide enough for the widest label.
    int ListCellWidth() {
        // A width set by LVM_SETCOLUMNWIDTH in list view overrides the measured one.
        if (listColumnWidth_ > 0) return listColumnWidth_;
        int widest = 40;
        // Only the first 2000 labels are measured.
        int n = std::min(items_.Count(), 2000);  // long lists: the first ones stand for all
        for (int i = 0; i < n; ++i) widest = std::max(widest, TextWidth(TextOf(i, 0)));
        // Example: no state column, 16-pixel small icons and a widest label of 80 give 0 + 16 + 80
        // + 4 + 4 = 104, capped at the client width. The result is not cached, so each Cell call
        // in list and small-icon views measures again.
        return std::min(int(Client().right), StateWidth() + SmallIconWidth() + widest + 2 * kLabelPad + 4);
    }

    // iconSpacing_ with a positive width wins; otherwise the 72 x 64 default.
    SIZE IconCell() const {
        if (iconSpacing_.cx > 0) return iconSpacing_;
        return SIZE{kIconCellWidth, kIconCellHeight};
    }

    // Icon and small-icon views: cells per row.
    int PerRow(int cellWidth) const { return std::max(1, int(Client().right) / std::max(1, cellWidth)); }
    // Rows that fit whole in the client height, at least 1; list view fills these top to bottom
    // before starting a new column.
    int ListRows() { return std::max(1, int(Client().bottom) / RowHeight()); }

    // The cell of item i in the view (before scrolling).
    RECT Cell(int i) {
        switch (Mode()) {
            case View::Report: {
                int rh = RowHeight();
                // Without columns a report row spans the client width; otherwise the total column
                // width.
                return RECT{0, i * rh, std::max(TotalWidth(), columns_.empty() ? int(Client().right) : 0), (i + 1) * rh};
            }
            case View::List: {
                int rows = ListRows(), w = ListCellWidth(), rh = RowHeight();
                int col = i / rows, row = i % rows;
                return RECT{col * w, row * rh, (col + 1) * w, (row + 1) * rh};
            }
            case View::SmallIcon: {
                int w = ListCellWidth(), rh = RowHeight();
                // Positions exist only for stored items; owner-data items always sit in the grid.
                if (!items_.OwnerData() && items_.At(i).placed) {
                    POINT p = items_.At(i).position;
                    return RECT{p.x, p.y, p.x + w, p.y + rh};
                }
                int per = PerRow(w);
                return RECT{(i % per) * w, (i / per) * rh, (i % per + 1) * w, (i / per + 1) * rh};
            }
            case View::Icon:
            default: {
                SIZE c = IconCell();
                if (!items_.OwnerData() && items_.At(i).placed) {
                    POINT p = items_.At(i).position;
                    return RECT{p.x, p.y, p.x + c.cx, p.y + c.cy};
                }
                int per = PerRow(c.cx);
                return RECT{(i % per) * c.cx, (i / per) * c.cy, (i % per + 1) * c.cx, (i / per + 1) * c.cy};
            }
        }
    }

    // View to client: the scroll position and the header.
    POINT Offset() {
        switch (Mode()) {
            case View::Report: return POINT{-scrollX_, HeaderHeight() - top_ * RowHeight()};
            case View::List: return POINT{-firstColumn_ * ListCellWidth(), 0};
            default: return POINT{0, -scrollY_};
        }
    }

    // The size of everything the view holds.
    SIZE Content() {
        int n = items_.Count();
        if (n == 0) return SIZE{0, 0};
        switch (Mode()) {
            case View::Report: return SIZE{TotalWidth(), n * RowHeight()};
            case View::List: {
                int rows = ListRows();
                return SIZE{((n + rows - 1) / rows) * ListCellWidth(), rows * RowHeight()};
            }
            default: {
                SIZE out{0, 0};
                // Without placed items the last grid cell sets the bottom, and the last cell of
                // the first row sets the width. Example: 10 items, 72-pixel cells, 300-pixel
                // client give 4 per row, so Cell(3).right = 288.
                int last = n - 1;
                // Placed items may lie anywhere: look at them all when some are.
                bool anyPlaced = false;
                if (!items_.OwnerData())
                    for (int i = 0; i < n && !anyPlaced; ++i) anyPlaced = items_.At(i).placed;
                for (int i = anyPlaced ? 0 : last; i <= last; ++i) {
                    RECT c = Cell(i);
                    out.cx = std::max<LONG>(out.cx, c.right);
                    out.cy = std::max<LONG>(out.cy, c.bottom);
                }
                if (!anyPlaced) out.cx = std::max<LONG>(out.cx, Cell(std::min(last, PerRow(Cell(0).right) - 1)).right);
                return out;
            }
        }
    }

    // One part of item i, in client points.
    RECT ItemRect(int i, int code) {
        RECT cell = Cell(i);
        POINT o = Offset();
        OffsetRect(&cell, o.x, o.y);
        int rh = cell.bottom - cell.top;
        if (Mode() == View::Icon) {
            SIZE s{kIconSize, kIconSize};
            int cx, cy;
            if (ImageSize(images_[LVSIL_NORMAL], &cx, &cy)) s = SIZE{cx, cy};
            int x = (cell.left + cell.right - s.cx) / 2;
            RECT icon{x, cell.top + 2, x + s.cx, cell.top + 2 + s.cy};
            // Example: in a 72-pixel cell a label is at most 68 wide; text 90 wide plus 4 padding
            // is cut to 68 and, with wrapping allowed, gets two lines.
            int tw = std::min(int(cell.right - cell.left) - 4, TextWidth(TextOf(i, 0)) + 2 * kLabelPad);
            int lines = tw >= int(cell.right - cell.left) - 4 && !(Style() & LVS_NOLABELWRAP) ? 2 : 1;
            RECT label{(cell.left + cell.right - tw) / 2, icon.bottom + 2, (cell.left + cell.right + tw) / 2,
                       icon.bottom + 2 + lines * FontHeightPx() + 2};
            RECT state{icon.left - StateWidth(), icon.top, icon.left, icon.bottom};
            switch (code) {
                case LVIR_ICON: return icon;
                case LVIR_LABEL: return label;
                case -1: return state;
                default: {
                    RECT u;
                    UnionRect(&u, &icon, &label);
                    // Bounds include the state box; LVIR_SELECTBOUNDS in icon view falls here too
                    // but without the state box.
                    if (code == LVIR_BOUNDS && StateWidth()) UnionRect(&u, &u, &state);
                    return u;
                }
            }
        }
        // Indent is counted in small-icon widths: indent 2 with 16-pixel icons moves the row 32
        // pixels right.
        int indent = items_.OwnerData() ? 0 : items_.At(i).indent * SmallIconWidth();
        int x = cell.left + indent;
        RECT state{x, cell.top, x + StateWidth(), cell.bottom};
        RECT icon{state.right, cell.top, state.right + SmallIconWidth(), cell.bottom};
        int labelRight;
        if (Mode() == View::Report) {
            // A report label always runs to the end of the first column, however short its text.
            labelRight = cell.left + (columns_.empty() ? int(Client().right) : columns_[0].width);
        } else {
            // Outside report view the label just fits its text, but never past the cell.
            labelRight = std::min<int>(cell.right, icon.right + TextWidth(TextOf(i, 0)) + 2 * kLabelPad);
        }
        // The max keeps the label from having negative width when the first column is narrower
        // than state box plus picture.
        RECT label{icon.right, cell.top, std::max<int>(icon.right, labelRight), cell.top + rh};
        switch (code) {
            case LVIR_ICON: return icon;
            case LVIR_LABEL: return label;
            case LVIR_SELECTBOUNDS:
                // Full-row selection runs from the picture to the row end; otherwise from the
                // picture to the label end.
                if (FullRow()) return RECT{icon.left, cell.top, cell.right, cell.bottom};
                return RECT{icon.left, cell.top, label.right, cell.bottom};
            case -1: return state;  // the check box column
            default:
                if (Mode() == View::Report) return cell;
                return RECT{cell.left, cell.top, label.right, cell.bottom};
        }
    }

    // Column c's span in client points (report view).
    RECT ColumnRect(int c, int top, int bottom) const {
        int x = -scrollX_;
        for (int k = 0; k < c; ++k) x += columns_[size_t(k)].width;
        return RECT{x, top, x + columns_[size_t(c)].width, bottom};
    }

    // The items that may show in the client area.
    std::pair<int, int> VisibleRange() {
        int n = items_.Count();
        if (n == 0) return {0, -1};
        if (Mode() == View::Report) {
            int rh = RowHeight();
            int rows = (Client().bottom - HeaderHeight() + rh - 1) / rh + 1;
            return {std::min(top_, n - 1), std::min(n - 1, top_ + rows)};
        }
        if (Mode() == View::List) {
            int rows = ListRows(), w = ListCellWidth();
            int cols = Client().right / std::max(1, w) + 2;
            return {std::min(n - 1, firstColumn_ * rows), std::min(n - 1, (firstColumn_ + cols) * rows - 1)};
        }
        return {0, n - 1};
    }

    // Points outside the client return only the LVHT_ABOVE/BELOW/TOLEFT/TORIGHT flags. Report view
    // finds the row by arithmetic; the other views test each item from VisibleRange in index
    // order, and the first whose state box, picture or label holds the point wins. item is -1 on
    // every miss.
    UINT HitTest(POINT pt, int* item, int* sub) {
        *item = -1;
        if (sub) *sub = 0;
        RECT c = Client();
        UINT outside = 0;
        if (pt.y < 0) outside |= LVHT_ABOVE;
        if (pt.y >= c.bottom) outside |= LVHT_BELOW;
        if (pt.x < 0) outside |= LVHT_TOLEFT;
        if (pt.x >= c.right) outside |= LVHT_TORIGHT;
        if (outside) return outside;
        if (Mode() == View::Report) {
            // The header strip and an empty list hit nothing.
            if (pt.y < HeaderHeight() || items_.Count() == 0) return LVHT_NOWHERE;
            int i = top_ + (pt.y - HeaderHeight()) / RowHeight();
            if (i >= items_.Count()) return LVHT_NOWHERE;
            RECT bounds = ItemRect(i, LVIR_BOUNDS);
            // Right of the last column (or the client width when there are no columns) is empty
            // space.
            if (pt.x >= bounds.right) return LVHT_NOWHERE;
            *item = i;
            if (sub)
                for (int k = 0; k < int(columns_.size()); ++k) {
                    RECT cr = ColumnRect(k, bounds.top, bounds.bottom);
                    if (pt.x >= cr.left && pt.x < cr.right) *sub = k;
                }
            RECT state = ItemRect(i, -1), icon = ItemRect(i, LVIR_ICON), label = ItemRect(i, LVIR_LABEL);
            if (PtInRect(&state, pt)) return LVHT_ONITEMSTATEICON;
            if (PtInRect(&icon, pt)) return LVHT_ONITEMICON;
            // With full-row selection or owner drawing the whole row up to the column end counts
            // as the label.
            if (PtInRect(&label, pt) || FullRow() || OwnerDraw()) return LVHT_ONITEMLABEL;
            *item = -1;
            return LVHT_NOWHERE;
        }
        auto [first, last] = VisibleRange();
        for (int i = first; i <= last; ++i) {
            RECT state = ItemRect(i, -1), icon = ItemRect(i, LVIR_ICON), label = ItemRect(i, LVIR_LABEL);
            // The state box counts only when a state column exists.
            UINT flags = PtInRect(&state, pt) && StateWidth() ? LVHT_ONITEMSTATEICON
                         : PtInRect(&icon, pt)                 ? LVHT_ONITEMICON
                         : PtInRect(&label, pt)                ? LVHT_ONITEMLABEL
                                                               : 0;
            if (flags) {
                *item = i;
                return flags;
            }
        }
        return LVHT_NOWHERE;
    }

    // ---- Scrolling ---------------------------------------------------------------------------------
    void ClampScroll() {
        int n = items_.Count();
        switch (Mode()) {
            case View::Report: {
                top_ = std::clamp(top_, 0, std::max(0, n - RowsPerPage()));
                scrollX_ = std::clamp(scrollX_, 0, std::max(0, TotalWidth() - int(Client().right)));
                break;
            }
            case View::List: {
                int rows = ListRows(), w = std::max(1, ListCellWidth());
                // Example: 23 items in 10 rows make 3 columns; with 2 visible, firstColumn_ may be
                // 0 or 1.
                int cols = (n + rows - 1) / rows, visible = std::max(1, int(Client().right) / w);
                firstColumn_ = std::clamp(firstColumn_, 0, std::max(0, cols - visible));
                break;
            }
            default:
                // The icon views may scroll down until the content's bottom meets the client's
                // bottom.
                scrollY_ = std::clamp(scrollY_, 0, std::max(0, int(Content().cy) - int(Client().bottom)));
        }
    }

    // Report sets a vertical bar in rows and a horizontal one in pixels, list view a horizontal
    // bar in columns, and the icon views a vertical bar in pixels. Nothing happens while redraw is
    // off or when called from the WM_SIZE that ShowScrollBar sends.
    void UpdateScrollBars() {
        if (!redraw_ || inScrollUpdate_) return;
        inScrollUpdate_ = true;
        // LVS_NOSCROLL keeps both bars hidden, though positions are still clamped.
        bool allowed = !(Style() & LVS_NOSCROLL);
        // Showing one bar narrows the room for the other: twice settles it.
        for (int pass = 0; pass < 2; ++pass) {
            ClampScroll();
            // SIF_DISABLENOSCROLL keeps a bar that is shown but not needed disabled rather than
            // removed.
            SCROLLINFO v{sizeof v, SIF_ALL | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
            SCROLLINFO h = v;
            bool wantV = false, wantH = false;
            int n = items_.Count();
            switch (Mode()) {
                case View::Report:
                    v.nMax = std::max(0, n - 1);
                    v.nPage = UINT(RowsPerPage());
                    v.nPos = top_;
                    // The vertical bar shows only when there are more rows than fit whole.
                    wantV = n > RowsPerPage();
                    h.nMax = std::max(0, TotalWidth() - 1);
                    h.nPage = UINT(Client().right);
                    h.nPos = scrollX_;
                    wantH = TotalWidth() > Client().right;
                    break;
                case View::List: {
                    int rows = ListRows(), w = std::max(1, ListCellWidth());
                    int cols = (n + rows - 1) / rows;
                    h.nMax = std::max(0, cols - 1);
                    h.nPage = UINT(std::max(1, int(Client().right) / w));
                    h.nPos = firstColumn_;
                    wantH = cols > int(h.nPage);
                    break;
                }
                default: {
                    SIZE content = Content();
                    v.nMax = std::max(0, int(content.cy) - 1);
                    v.nPage = UINT(Client().bottom);
                    v.nPos = scrollY_;
                    wantV = content.cy > Client().bottom;
                }
            }
            wantV = wantV && allowed;
            wantH = wantH && allowed;
            // The current state is read from the style bits so ShowScrollBar, and the resize it
            // causes, happens only when the bar really changes.
            if (bool(Style() & WS_VSCROLL) != wantV) ShowScrollBar(hwnd_, SB_VERT, wantV);
            if (bool(Style() & WS_HSCROLL) != wantH) ShowScrollBar(hwnd_, SB_HORZ, wantH);
            // Ranges are set only on bars that show.
            if (wantV) SetScrollInfo(hwnd_, SB_VERT, &v, TRUE);
            if (wantH) SetScrollInfo(hwnd_, SB_HORZ, &h, TRUE);
        }
        inScrollUpdate_ = false;
    }

    // A bar's code; thumb positions come in `thumb` (16 bits) and, beyond, from the bar.
    void ScrollBarMoved(bool vertical, WORD code, WORD thumb) {
        // An open editor is committed first, since it would otherwise stay where the label used to
        // be.
        EndEdit(true);
        SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(hwnd_, vertical ? SB_VERT : SB_HORZ, &si);
        View mode = Mode();
        int line, page, pos;
        if (mode == View::Report && vertical) {
            // Units per view: report vertical in rows with a page of whole rows, report horizontal
            // in pixels with 8-pixel lines and a client-width page, list in columns with the bar's
            // page, icon views in pixels with a row-height line and a client-height page.
            line = 1, page = RowsPerPage(), pos = top_;
        } else if (mode == View::Report) {
            line = 8, page = Client().right, pos = scrollX_;
        } else if (mode == View::List) {
            line = 1, page = std::max(1, int(si.nPage)), pos = firstColumn_;
        } else {
            line = RowHeight(), page = Client().bottom, pos = scrollY_;
        }
        switch (code) {
            case SB_LINEUP: pos -= line; break;
            case SB_LINEDOWN: pos += line; break;
            case SB_PAGEUP: pos -= page; break;
            case SB_PAGEDOWN: pos += page; break;
            case SB_THUMBTRACK:
            // The 16-bit thumb is enough up to 0xFFFF; beyond that the full position comes from
            // nTrackPos, so a bar over 100000 rows still tracks correctly.
            case SB_THUMBPOSITION: pos = si.nMax > 0xFFFF ? si.nTrackPos : thumb; break;
            case SB_TOP: pos = 0; break;
            // SB_BOTTOM jumps to the bar's maximum, which ClampScroll then pulls back to the last
            // full page.
            case SB_BOTTOM: pos = si.nMax; break;
            // SB_ENDSCROLL and any unknown code change nothing.
            default: return;
        }
        if (mode == View::Report && vertical) top_ = pos;
        else if (mode == View::Report) scrollX_ = pos;
        else if (mode == View::List) firstColumn_ = pos;
        else scrollY_ = pos;
        ScrollChanged();
    }

    // Clamping comes before the bar update so the bars show the corrected position.
    void ScrollChanged() {
        ClampScroll();
        UpdateScrollBars();
        Redraw();
    }

    // Report scrolls up so item i is the top row, or down so it is the last whole row. With
    // partialOk the row just under the last whole one is accepted while partly shown: area 178 and
    // rows of 17 give 10 whole rows and 8 pixels more, so top_ + 10 counts. List view moves whole
    // columns; the icon views only vertically.
    bool EnsureVisible(int i, bool partialOk) {
        if (!items_.Valid(i)) return false;
        RECT c = Client();
        switch (Mode()) {
            case View::Report: {
                int rows = RowsPerPage();
                if (i < top_) top_ = i;
                else if (i >= top_ + rows) {
                    bool partlyShown = i == top_ + rows && (c.bottom - HeaderHeight()) % RowHeight() > 0;
                    if (!(partialOk && partlyShown)) top_ = i - rows + 1;
                }
                break;
            }
            case View::List: {
                int rows = ListRows(), w = std::max(1, ListCellWidth());
                // List items are reached by column, so only firstColumn_ moves.
                int col = i / rows, visible = std::max(1, int(c.right) / w);
                if (col < firstColumn_) firstColumn_ = col;
                else if (col >= firstColumn_ + visible) firstColumn_ = col - visible + 1;
                break;
            }
            default: {
                RECT cell = Cell(i);
                // The icon views never scroll horizontally, so only the vertical position is
                // adjusted.
                if (cell.top < scrollY_) scrollY_ = cell.top;
                else if (cell.bottom > scrollY_ + c.bottom) scrollY_ = cell.bottom - c.bottom;
            }
        }
        // Returns true for any valid index, whether or not anything moved.
        ScrollChanged();
        return true;
    }

    // ---- State changes, asked and told ----------------------------------------------------------------
    NMLISTVIEW Note(int i, UINT newState, UINT oldState, UINT changed) {
        NMLISTVIEW note{};
        note.iItem = i;
        note.uNewState = newState;
        note.uOldState = oldState;
        note.uChanged = changed;
        note.ptAction = lastPen_;
        note.lParam = items_.OwnerData() || !items_.Valid(i) ? 0 : items_.At(i).param;
        return note;
    }

    // Sets item i's state bits of `mask` to `state`; false when the parent
    // refuses or the window went away meanwhile.
    bool ChangeState(int i, UINT state, UINT mask) {
        if (!items_.Valid(i)) return false;
        UINT old = items_.State(i);
        UINT next = (old & ~mask) | (state & mask);
        if (next == old) return true;
        HWND self = hwnd_;
        NMLISTVIEW asking = Note(i, next, old, LVIF_STATE);
        if (NotifyParentOf(hwnd_, LVN_ITEMCHANGING, &asking.hdr)) return false;
        if (!IsWindow(self) || !items_.Valid(i)) return false;
        // Only one item is focused; in a single-selection list only one is selected.
        if ((next & ~old & LVIS_FOCUSED) && focus_ != i && items_.Valid(focus_)) {
            int was = focus_;
            focus_ = -1;
            ChangeState(was, 0, LVIS_FOCUSED);
            if (!IsWindow(self)) return false;
        }
        // Each deselection goes through ChangeState with its own pair of notifications.
        if ((next & ~old & LVIS_SELECTED) && Single())
            for (int k = items_.NextWithState(-1, LVIS_SELECTED); k >= 0; k = items_.NextWithState(k, LVIS_SELECTED))
                if (k != i) {
                    ChangeState(k, 0, LVIS_SELECTED);
                    if (!IsWindow(self)) return false;
                }
        // Recomputed from the current state, because the parent may have changed item i during the
        // notifications sent above.
        old = items_.State(i);
        next = (old & ~mask) | (state & mask);
        items_.SetState(i, next);
        if (next & LVIS_FOCUSED) focus_ = i;
        else if (focus_ == i) focus_ = -1;
        // selected_ is a running count adjusted on each change: deselecting one of three selected
        // items leaves 2.
        if ((next ^ old) & LVIS_SELECTED) selected_ += (next & LVIS_SELECTED) ? 1 : -1;
        RedrawItem(i);
        NMLISTVIEW told = Note(i, next, old, LVIF_STATE);
        NotifyParentOf(hwnd_, LVN_ITEMCHANGED, &told.hdr);
        // False when the parent destroyed the control in LVN_ITEMCHANGED.
        return IsWindow(self);
    }

    // keep = -1 deselects everything; the loop stops at the first refused change.
    void DeselectAllBut(int keep) {
        HWND self = hwnd_;
        for (int k = items_.NextWithState(-1, LVIS_SELECTED); k >= 0; k = items_.NextWithState(k, LVIS_SELECTED))
            if (k != keep && (!ChangeState(k, 0, LVIS_SELECTED) || !IsWindow(self))) return;
    }

    // Focuses and selects item i alone (a tap, an arrow key).
    void SelectOnly(int i) {
        HWND self = hwnd_;
        DeselectAllBut(i);
        if (!IsWindow(self)) return;
        ChangeState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        mark_ = i;
    }

    // Selects exactly lo..hi and focuses `to`; mark_ is left alone, so Shift keeps extending from
    // the same anchor: mark 3 then a Shift tap on 7 selects 3..7, and then a Shift tap on 1
    // selects 1..3.
    void SelectRange(int from, int to) {
        HWND self = hwnd_;
        int lo = std::min(from, to), hi = std::max(from, to);
        for (int k = items_.NextWithState(-1, LVIS_SELECTED); k >= 0; k = items_.NextWithState(k, LVIS_SELECTED))
            if ((k < lo || k > hi) && (!ChangeState(k, 0, LVIS_SELECTED) || !IsWindow(self))) return;
        // A refusal inside the range stops the rest, and focus then stays where it was.
        for (int k = lo; k <= hi; ++k)
            if (!ChangeState(k, LVIS_SELECTED, LVIS_SELECTED) || !IsWindow(self)) return;
        ChangeState(to, LVIS_FOCUSED, LVIS_FOCUSED);
    }

    // State image 2 means checked; anything else becomes 2 and 2 becomes 1. Example: state 0x2000
    // (image 2) becomes 0x1000.
    void ToggleCheck(int i) {
        UINT image = (items_.State(i) & LVIS_STATEIMAGEMASK) >> 12;
        ChangeState(i, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
    }

    // ---- Painting ------------------------------------------------------------------------------------------
    void Paint(HDC dc, const RECT& dirty) {
        RECT c = Client();
        COLORREF back = bk_ == kNone ? GetSysColor(COLOR_WINDOW) : bk_;
        HBRUSH backBrush = CreateSolidBrush(back);
        FillRect(dc, &dirty, backBrush);
        HGDIOBJ oldFont = SelectObject(dc, Font());
        SetBkMode(dc, TRANSPARENT);

        int header = HeaderHeight();
        if (header) PaintHeader(dc, header);
        HRGN clip = CreateRectRgn(0, header, c.right, c.bottom);
        SelectClipRgn(dc, clip);
        auto [first, last] = VisibleRange();
        // The hint with the visible range goes out before any row asks the parent for text or
        // images.
        if (items_.OwnerData() && last >= first) {
            NMLVCACHEHINT hint{};
            hint.iFrom = first;
            hint.iTo = last;
            NotifyParentOf(hwnd_, LVN_ODCACHEHINT, &hint.hdr);
        }
        for (int i = first; i <= last; ++i) {
            RECT bounds = ItemRect(i, LVIR_BOUNDS);
            // Report rows count as reaching the client's right edge, matching what RedrawItem
            // invalidates.
            if (Mode() == View::Report) bounds.right = std::max(bounds.right, c.right);
            RECT overlap;
            if (!IntersectRect(&overlap, &bounds, &dirty)) continue;
            if (OwnerDraw()) PaintOwnerRow(dc, i);
            else PaintItem(dc, i, backBrush);
        }
        if ((exStyle_ & LVS_EX_GRIDLINES) && Mode() == View::Report) PaintGrid(dc, first, last);
        // The clip is removed before the region is deleted, and the font and brush are returned to
        // their previous state.
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
        SelectObject(dc, oldFont);
        DeleteObject(backBrush);
    }

    // The strip is drawn in button face; each column shows raised, or sunken while pressed, with
    // its text aligned as its format says; columns scrolled fully out of view are skipped, and any
    // room right of the last column is drawn as one raised blank.
    void PaintHeader(HDC dc, int header) {
        RECT c = Client();
        RECT strip{0, 0, c.right, header};
        FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        for (int k = 0; k < int(columns_.size()); ++k) {
            RECT r = ColumnRect(k, 0, header);
            if (r.right <= 0 || r.left >= c.right) continue;
            RECT edge = r;
            DrawEdge(dc, &edge, pressedColumn_ == k ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
            RECT text{r.left + 4, r.top, r.right - 4, r.bottom};
            UINT align = (columns_[size_t(k)].fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                         : (columns_[size_t(k)].fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                                           : DT_LEFT;
            const std::u16string& s = columns_[size_t(k)].text;
            DrawTextW(dc, s.c_str(), int(s.size()), &text, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        int right = -scrollX_ + TotalWidth();
        if (right < c.right) {
            RECT rest{std::max(0, right), 0, c.right, header};
            DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
        }
    }

    // The parent draws the row through WM_DRAWITEM as ODT_LISTVIEW, given the row's bounds and
    // state; focus is reported only while the window has focus. SaveDC and RestoreDC keep whatever
    // the parent selects or clips from reaching the next rows.
    void PaintOwnerRow(HDC dc, int i) {
        UINT state = StateOf(i);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTVIEW;
        dis.CtlID = UINT(GetDlgCtrlID(hwnd_));
        dis.itemID = UINT(i);
        dis.itemAction = ODA_DRAWENTIRE;
        if (state & LVIS_SELECTED) dis.itemState |= ODS_SELECTED;
        if ((state & LVIS_FOCUSED) && focused_) dis.itemState |= ODS_FOCUS;
        if (!IsWindowEnabled(hwnd_)) dis.itemState |= ODS_DISABLED;
        dis.hwndItem = hwnd_;
        dis.hDC = dc;
        dis.rcItem = ItemRect(i, LVIR_BOUNDS);
        dis.itemData = items_.OwnerData() ? 0 : ULONG_PTR(items_.At(i).param);
        int saved = SaveDC(dc);
        SendMessageW(Parent(), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        RestoreDC(dc, saved);
    }

    // Draws in order: state box or image, picture, label background, label text, hot underline,
    // sub-items, focus rectangle.
    void PaintItem(HDC dc, int i, HBRUSH backBrush) {
        UINT state = StateOf(i);
        // Drop-highlighted items always look selected; ordinary selection shows only while focused
        // or with LVS_SHOWSELALWAYS, and without focus it uses button face instead of the
        // highlight.
        bool selected = (state & (LVIS_SELECTED | LVIS_DROPHILITED)) && (focused_ || (Style() & LVS_SHOWSELALWAYS) ||
                                                                          (state & LVIS_DROPHILITED));
        bool active = focused_ || (state & LVIS_DROPHILITED);
        RECT bounds = ItemRect(i, LVIR_BOUNDS);
        RECT label = ItemRect(i, LVIR_LABEL);
        RECT icon = ItemRect(i, LVIR_ICON);
        RECT box = ItemRect(i, -1);
        COLORREF fore = text_;

        // Check box or state image.
        if (StateWidth()) {
            // The state image index sits in bits 12 to 15: 0 draws nothing and index k draws image
            // k - 1 from the state list.
            UINT image = (state & LVIS_STATEIMAGEMASK) >> 12;
            if (images_[LVSIL_STATE]) {
                int cx, cy;
                ImageSize(images_[LVSIL_STATE], &cx, &cy);
                if (image > 0) DrawImageAt(images_[LVSIL_STATE], int(image) - 1, dc, box.left, box.top + (box.bottom - box.top - cy) / 2);
            } else if (image > 0) {
                // Without a state list, image 2 draws a ticked box and any other nonzero index an
                // empty box.
                PaintCheckBox(dc, box, image == 2);
            }
        }
        // The picture.
        HIMAGELIST images = ViewImages();
        // The image index is asked for only when the view has an image list.
        int image = images ? ImageOf(i) : -1;
        if (image >= 0) {
            int cx, cy;
            ImageSize(images, &cx, &cy);
            DrawImageAt(images, image, dc, icon.left + (icon.right - icon.left - cx) / 2, icon.top + (icon.bottom - icon.top - cy) / 2);
        } else if (Mode() == View::Icon && !images) {
            FrameRect(dc, &icon, GetSysColorBrush(COLOR_BTNSHADOW));
        }
        if (selected && Mode() == View::Icon && image >= 0) {
            // A selected picture is shaded by the selection colour.
            HBRUSH hatch = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            RECT top{icon.left, icon.top, icon.right, icon.top + 1};
            FillRect(dc, &top, hatch);
            DeleteObject(hatch);
        }

        // The label, on the selection colour when selected.
        RECT sel = Mode() == View::Report ? ItemRect(i, LVIR_SELECTBOUNDS) : label;
        if (Mode() == View::Report && !FullRow()) sel.left = label.left;
        if (selected) {
            FillRect(dc, &sel, GetSysColorBrush(active ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            fore = GetSysColor(active ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        } else if (textBk_ != kDefault && textBk_ != kNone) {
            HBRUSH b = CreateSolidBrush(textBk_);
            FillRect(dc, &label, b);
            DeleteObject(b);
        }
        if (!IsWindowEnabled(hwnd_)) fore = GetSysColor(COLOR_GRAYTEXT);
        // Hot tracking never recolours a selected item.
        bool hot = hot_ == i && (exStyle_ & LVS_EX_TRACKSELECT) && !selected;
        if (hot) fore = kHotColour;
        SetTextColor(dc, fore);
        // While this item's label is being edited its text is left blank so the editor covers it
        // cleanly.
        std::u16string text = editItem_ == i && edit_ ? std::u16string() : TextOf(i, 0);
        RECT textRect{label.left + kLabelPad, label.top, label.right - kLabelPad, label.bottom};
        UINT fmt = DT_NOPREFIX | DT_END_ELLIPSIS;
        // The icon view centres its label and wraps it unless LVS_NOLABELWRAP; other views draw
        // one line, centred vertically, with report view using the first column's alignment.
        if (Mode() == View::Icon) {
            fmt |= DT_CENTER | ((Style() & LVS_NOLABELWRAP) ? DT_SINGLELINE : DT_WORDBREAK);
        } else {
            fmt |= DT_SINGLELINE | DT_VCENTER;
            if (Mode() == View::Report && !columns_.empty()) fmt |= Align(columns_[0].fmt);
        }
        DrawTextW(dc, text.c_str(), int(text.size()), &textRect, fmt);
        // The underline is one pixel high, as wide as the text but no wider than the label.
        if (hot) {
            RECT line{textRect.left, textRect.bottom - 2, textRect.left + std::min<int>(TextWidth(text), textRect.right - textRect.left),
                      textRect.bottom - 1};
            HBRUSH b = CreateSolidBrush(kHotColour);
            FillRect(dc, &line, b);
            DeleteObject(b);
        }

        // Sub-items.
        if (Mode() == View::Report) {
            // Column k shows the sub-item its subItem field names, which need not be k; text is
            // inset 6 pixels on each side.
            for (int k = 1; k < int(columns_.size()); ++k) {
                RECT col = ColumnRect(k, bounds.top, bounds.bottom);
                if (col.right <= 0 || col.left >= Client().right) continue;
                std::u16string s = TextOf(i, columns_[size_t(k)].subItem);
                // Sub-item text takes the selection colour only with full-row selection; otherwise
                // normal text colour, or grey when disabled.
                SetTextColor(dc, selected && FullRow() ? fore : (IsWindowEnabled(hwnd_) ? text_ : GetSysColor(COLOR_GRAYTEXT)));
                RECT r{col.left + 6, col.top, col.right - 6, col.bottom};
                DrawTextW(dc, s.c_str(), int(s.size()), &r,
                          Align(columns_[size_t(k)].fmt) | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
            }
        }
        // The focus rectangle surrounds the same area as the selection colour.
        if ((state & LVIS_FOCUSED) && focused_) DrawFocusRect(dc, &sel);
        (void)backBrush;
    }

    static UINT Align(int fmt) {
        switch (fmt & LVCFMT_JUSTIFYMASK) {
            case LVCFMT_RIGHT: return DT_RIGHT;
            case LVCFMT_CENTER: return DT_CENTER;
            default: return DT_LEFT;
        }
    }

    // A 13-pixel box is centred in the area, filled white and framed black; the tick is three
    // one-pixel strokes stacked vertically, making a line three pixels thick.
    static void PaintCheckBox(HDC dc, const RECT& area, bool checked) {
        int x = area.left + (area.right - area.left - kBox) / 2, y = area.top + (area.bottom - area.top - kBox) / 2;
        RECT box{x, y, x + kBox, y + kBox};
        FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
        FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        if (!checked) return;
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
        HGDIOBJ old = SelectObject(dc, pen);
        for (int k = 0; k < 3; ++k) {
            MoveToEx(dc, x + 3, y + 5 + k, nullptr);
            LineTo(dc, x + 5, y + 7 + k);
            LineTo(dc, x + 10, y + 2 + k);
        }
        SelectObject(dc, old);
        DeleteObject(pen);
    }

    // Lines are drawn in button face: one under each visible row and one at the right edge of each
    // column, running from the header down to the last visible row's bottom.
    void PaintGrid(HDC dc, int first, int last) {
        HBRUSH line = GetSysColorBrush(COLOR_BTNFACE);
        RECT c = Client();
        int bottom = last >= first ? int(ItemRect(last, LVIR_BOUNDS).bottom) : HeaderHeight();
        for (int i = first; i <= last; ++i) {
            RECT b = ItemRect(i, LVIR_BOUNDS);
            RECT r{b.left, b.bottom - 1, std::min<LONG>(b.right, c.right), b.bottom};
            FillRect(dc, &r, line);
        }
        for (int k = 0; k < int(columns_.size()); ++k) {
            RECT col = ColumnRect(k, HeaderHeight(), bottom);
            RECT r{col.right - 1, col.top, col.right, col.bottom};
            FillRect(dc, &r, line);
        }
    }

    // ---- The pen -------------------------------------------------------------------------------------------
    int ColumnAt(POINT pt) const {
        for (int k = 0; k < int(columns_.size()); ++k) {
            RECT r = ColumnRect(k, 0, 1);
            if (pt.x >= r.left && pt.x < r.right) return k;
        }
        return -1;
    }

    // Commits any open edit and kills a pending edit timer, so a double tap never starts editing.
    // A press in the header arms a column click. A press on a check box toggles it and nothing
    // more. Otherwise selection follows Ctrl and Shift, the capture is taken for drag detection,
    // and a double tap sends NM_DBLCLK then LVN_ITEMACTIVATE.
    void PenDown(POINT pt, WPARAM keys, bool dbl) {
        HWND self = hwnd_;
        EndEdit(true);
        if (!IsWindow(self)) return;
        KillTimer(hwnd_, kEditTimer);
        // Focus is read before SetFocus, so a tap that only gives the list focus can never start
        // an edit.
        bool wasFocused = GetFocus() == hwnd_;
        if (!wasFocused) SetFocus(hwnd_);
        if (!IsWindow(self)) return;
        lastPen_ = pt;
        downPoint_ = pt;
        dragSent_ = false;

        // Only report view has a header; its height is 0 elsewhere.
        if (pt.y < HeaderHeight()) {
            int col = ColumnAt(pt);
            if (col >= 0 && !(Style() & LVS_NOSORTHEADER)) {
                pressedColumn_ = col;
                SetCapture(hwnd_);
                Redraw();
            }
            return;
        }
        int sub = 0, i;
        UINT flags = HitTest(pt, &i, &sub);
        int focusBefore = focus_;
        bool wasSelected = i >= 0 && (items_.State(i) & LVIS_SELECTED);
        // No capture and no selection change; the press is marked used up so PenUp reports
        // NM_CLICK with no item.
        if (i >= 0 && (flags & LVHT_ONITEMSTATEICON) && Checkboxes()) {  // a double tap toggles twice
            ToggleCheck(i);
            pressed_ = -2;
            return;
        }
        pressed_ = i;
        SetCapture(hwnd_);
        // A press on empty space deselects everything; focus stays where it was.
        if (i < 0) {
            DeselectAllBut(-1);
        } else if ((keys & MK_CONTROL) && !Single()) {
            // Ctrl toggles item i's selection and focuses it either way; mark_ moves to i.
            ChangeState(i, (items_.State(i) & LVIS_SELECTED) ? LVIS_FOCUSED : LVIS_SELECTED | LVIS_FOCUSED,
                        LVIS_SELECTED | LVIS_FOCUSED);
            mark_ = i;
        } else if ((keys & MK_SHIFT) && !Single() && items_.Valid(mark_)) {
            SelectRange(mark_, i);
        } else {
            SelectOnly(i);
        }
        if (!IsWindow(self)) return;
        // The double tap is used up here: capture released and both notifications sent, the second
        // only if the first left the control alive.
        if (dbl && i >= 0) {
            pressed_ = -2;
            ReleaseCapture();
            Activate(NM_DBLCLK, i, sub, pt);
            if (IsWindow(self)) Activate(LVN_ITEMACTIVATE, i, sub, pt);
            return;
        }
        // A second tap on the focused, selected label edits it, unless a double tap follows.
        editCandidate_ = i >= 0 && wasFocused && wasSelected && focusBefore == i && (flags & LVHT_ONITEMLABEL) &&
                         (Style() & LVS_EDITLABELS) && !(keys & (MK_CONTROL | MK_SHIFT));
    }

    // With LVS_EX_TRACKSELECT the item under the pen becomes hot and the old and new hot items
    // repaint. A drag starts once per press, only while this press holds the capture.
    void PenMove(POINT pt) {
        lastPen_ = pt;
        if (exStyle_ & LVS_EX_TRACKSELECT) {
            int i;
            HitTest(pt, &i, nullptr);
            if (i != hot_) {
                int was = hot_;
                hot_ = i;
                RedrawItem(was);
                RedrawItem(i);
            }
        }
        if (pressed_ < 0 || dragSent_ || GetCapture() != hwnd_) return;
        // Example: down at (100, 50), pen at (106, 50): 6 > 5, so the drag begins and the edit
        // candidate is dropped.
        if (std::abs(pt.x - downPoint_.x) > kDragStart || std::abs(pt.y - downPoint_.y) > kDragStart) {
            dragSent_ = true;
            editCandidate_ = false;
            NMLISTVIEW note = Note(pressed_, 0, 0, 0);
            // The drag is reported from where the pen went down, not where it is now.
            note.ptAction = downPoint_;
            NotifyParentOf(hwnd_, LVN_BEGINDRAG, &note.hdr);
        }
    }

    // A header press sends LVN_COLUMNCLICK only when released over the same column inside the
    // header. A used-up press sends NM_CLICK with no item. Otherwise NM_CLICK names the item under
    // the release point, which may differ from the pressed one; only a release on the pressed item
    // can arm editing or one-click activation.
    void PenUp(POINT pt) {
        HWND self = hwnd_;
        lastPen_ = pt;
        if (pressedColumn_ >= 0) {
            int col = pressedColumn_;
            pressedColumn_ = -1;
            ReleaseCapture();
            Redraw();
            if (ColumnAt(pt) == col && pt.y >= 0 && pt.y < HeaderHeight()) {
                NMLISTVIEW note = Note(-1, 0, 0, 0);
                note.iSubItem = col;
                NotifyParentOf(hwnd_, LVN_COLUMNCLICK, &note.hdr);
            }
            return;
        }
        if (pressed_ == -2) {
            pressed_ = -1;
            Activate(NM_CLICK, -1, 0, pt);
            return;
        }
        int i = pressed_;
        pressed_ = -1;
        if (GetCapture() == hwnd_) ReleaseCapture();
        if (!IsWindow(self)) return;
        int sub = 0, hit;
        HitTest(pt, &hit, &sub);
        Activate(NM_CLICK, hit, sub, pt);
        if (!IsWindow(self)) return;
        // Editing waits for the double-click time after a release on the same item without a drag.
        if (editCandidate_ && hit == i && i >= 0 && !dragSent_) {
            editPending_ = i;
            SetTimer(hwnd_, kEditTimer, GetDoubleClickTime(), nullptr);
        }
        editCandidate_ = false;
        if ((exStyle_ & LVS_EX_ONECLICKACTIVATE) && hit >= 0 && hit == i) Activate(LVN_ITEMACTIVATE, hit, sub, pt);
    }

    // uNewState is the stored state of the item, and the key flags read the keyboard at the moment
    // of sending.
    void Activate(UINT code, int i, int sub, POINT pt) {
        NMITEMACTIVATE note{};
        note.iItem = i;
        note.iSubItem = sub;
        note.ptAction = pt;
        note.uNewState = items_.State(i);
        note.lParam = items_.OwnerData() || !items_.Valid(i) ? 0 : items_.At(i).param;
        if (GetKeyState(VK_SHIFT) & 0x8000) note.uKeyFlags |= 0x0004;  // LVKF_SHIFT
        if (GetKeyState(VK_CONTROL) & 0x8000) note.uKeyFlags |= 0x0002;  // LVKF_CONTROL
        NotifyParentOf(hwnd_, code, &note.hdr);
    }

    // ---- Keys ------------------------------------------------------------------------------------------------
    int Neighbour(int i, int vk) {
        int n = items_.Count();
        if (n == 0) return -1;
        if (!items_.Valid(i)) return 0;
        View mode = Mode();
        int step = 1, page = 1;
        if (mode == View::Report) {
            // One row less than a page, so 10 whole rows page by 9 and the old bottom row stays in
            // sight.
            page = std::max(1, RowsPerPage() - 1);
        } else if (mode == View::List) {
            page = ListRows();
        } else {
            // The first cell's size stands for every grid cell, including placed items.
            step = PerRow(int(Cell(0).right - Cell(0).left));
            page = std::max(1, int(Client().bottom) / std::max(1, int(Cell(0).bottom - Cell(0).top))) * step;
        }
        switch (vk) {
            case VK_UP: return std::max(0, i - (mode == View::Icon || mode == View::SmallIcon ? step : 1));
            case VK_DOWN: return std::min(n - 1, i + (mode == View::Icon || mode == View::SmallIcon ? step : 1));
            case VK_LEFT:
                if (mode == View::Report) return i;
                return std::max(0, i - (mode == View::List ? ListRows() : 1));
            case VK_RIGHT:
                if (mode == View::Report) return i;
                return std::min(n - 1, i + (mode == View::List ? ListRows() : 1));
            case VK_PRIOR: return std::max(0, i - page);
            case VK_NEXT: return std::min(n - 1, i + page);
            case VK_HOME: return 0;
            case VK_END: return n - 1;
            default: return i;
        }
    }

    // Every key is first reported as LVN_KEYDOWN. Navigation keys then move focus: Shift extends
    // from mark_, Ctrl moves only the focus, and plain keys select the target alone, which is then
    // scrolled into view.
    void Key(int vk) {
        HWND self = hwnd_;
        NMLVKEYDOWN note{};
        note.wVKey = WORD(vk);
        NotifyParentOf(hwnd_, LVN_KEYDOWN, &note.hdr);
        if (!IsWindow(self)) return;
        bool ctrl = GetKeyState(VK_CONTROL) & 0x8000, shift = GetKeyState(VK_SHIFT) & 0x8000;
        switch (vk) {
            case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT:
            case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END: {
                if (Mode() == View::Report && (vk == VK_LEFT || vk == VK_RIGHT)) {
                    // In report view Left and Right scroll 8 pixels sideways instead of moving
                    // focus.
                    scrollX_ += vk == VK_RIGHT ? 8 : -8;
                    ScrollChanged();
                    return;
                }
                int to = Neighbour(focus_, vk);
                // Only an empty list gives -1 here.
                if (to < 0) return;
                if (shift && !Single() && items_.Valid(mark_)) SelectRange(mark_, to);
                else if (ctrl && !Single()) ChangeState(to, LVIS_FOCUSED, LVIS_FOCUSED);
                else SelectOnly(to);
                if (IsWindow(self)) EnsureVisible(to, false);
                return;
            }
            // Space toggles the focused check box when there are check boxes, toggles its
            // selection with Ctrl in a multiple-selection list, and otherwise selects it alone.
            case VK_SPACE:
                if (!items_.Valid(focus_)) return;
                if (Checkboxes()) ToggleCheck(focus_);
                else if (ctrl && !Single())
                    ChangeState(focus_, items_.State(focus_) & LVIS_SELECTED ? 0 : LVIS_SELECTED, LVIS_SELECTED);
                else SelectOnly(focus_);
                return;
            // NM_RETURN goes out for every Return; LVN_ITEMACTIVATE follows only for a focused
            // item, with the last pen position as its point.
            case VK_RETURN: {
                NMHDR hdr{};
                NotifyParentOf(hwnd_, NM_RETURN, &hdr);
                if (IsWindow(self) && items_.Valid(focus_)) Activate(LVN_ITEMACTIVATE, focus_, 0, lastPen_);
                return;
            }
            case VK_F2:
                if ((Style() & LVS_EDITLABELS) && items_.Valid(focus_)) EditLabel(focus_);
                return;
            default:
                return;
        }
    }

    // Letters typed within a second of each other find the next item whose text starts with them.
    void TypeAhead(char16_t ch) {
        if (ch < u' ' || items_.OwnerData() || items_.Count() == 0) return;
        typed_.push_back(ch);
        // Restarted per letter, so a run continues while letters come within kTypeAheadMs of each
        // other.
        SetTimer(hwnd_, kTypeTimer, kTypeAheadMs, nullptr);
        int start = typed_.size() == 1 ? focus_ : focus_ - 1;
        int found = items_.FindText(start, typed_, false, true);
        if (found < 0) return;
        HWND self = hwnd_;
        SelectOnly(found);
        if (IsWindow(self)) EnsureVisible(found, false);
    }

    // ---- Label editing -------------------------------------------------------------------------------------------
    static LRESULT CALLBACK EditProc(HWND edit, UINT msg, WPARAM w, LPARAM l) {
        auto* self = reinterpret_cast<ListView*>(GetWindowLongW(GetParent(edit), kObjectSlot));
        WNDPROC base = self ? self->editBase_ : nullptr;
        if (!self || !base) return DefWindowProcW(edit, msg, w, l);
        switch (msg) {
            case WM_GETDLGCODE:
                return DLGC_WANTALLKEYS | CallWindowProcW(base, edit, msg, w, l);
            case WM_KEYDOWN:
                if (w == VK_RETURN || w == VK_ESCAPE) {
                    self->EndEdit(w == VK_RETURN);
                    return 0;
                }
                break;
            case WM_CHAR:
                if (w == u'\r' || w == 27) return 0;
                break;
            case WM_KILLFOCUS: {
                LRESULT r = CallWindowProcW(base, edit, msg, w, l);
                // EndEdit clears edit_ before moving the focus, so the focus loss it causes itself
                // does not end the edit a second time.
                if (self->edit_ == edit) self->EndEdit(true);
                return r;
            }
            default:
                break;
        }
        return CallWindowProcW(base, edit, msg, w, l);
    }

    // Any open edit is committed first, then the item is scrolled into view and
    // LVN_BEGINLABELEDITW sent; a nonzero answer cancels. The editor covers the label, at least 60
    // pixels wide (centred in icon view), cut at the client's right edge, at least font height + 4
    // tall. Returns the editor or null.
    HWND EditLabel(int i) {
        HWND self = hwnd_;
        EndEdit(true);
        if (!IsWindow(self) || !items_.Valid(i) || !(Style() & LVS_EDITLABELS)) return nullptr;
        EnsureVisible(i, false);
        std::u16string text = TextOf(i, 0);
        NMLVDISPINFOW note{};
        note.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
        note.item.iItem = i;
        note.item.state = items_.State(i);
        // The parent gets a pointer into a local copy of the label, valid only during the
        // notification.
        note.item.pszText = text.data();
        note.item.cchTextMax = int(text.size()) + 1;
        note.item.lParam = items_.OwnerData() ? 0 : items_.At(i).param;
        if (NotifyParentOf(hwnd_, LVN_BEGINLABELEDITW, &note.hdr) || !IsWindow(self) || !items_.Valid(i)) return nullptr;
        RECT label = ItemRect(i, LVIR_LABEL);
        RECT c = Client();
        int width = std::max<int>(label.right - label.left, 60);
        if (Mode() == View::Icon) label.left = (label.left + label.right - width) / 2;
        label.right = std::min<LONG>(c.right, label.left + width);
        int h = std::max(FontHeightPx() + 4, int(label.bottom - label.top));
        edit_ = CreateWindowExW(0, u"EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, label.left,
                                label.top, label.right - label.left, h, hwnd_, nullptr, nullptr, nullptr);
        if (!edit_) return nullptr;
        editItem_ = i;
        SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
        // The edit control's own procedure is kept so EditProc can pass every message on to it.
        editBase_ = reinterpret_cast<WNDPROC>(GetWindowLongW(edit_, GWL_WNDPROC));
        SetWindowLongW(edit_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&ListView::EditProc));
        SendMessageW(edit_, EM_SETSEL, 0, -1);
        SetFocus(edit_);
        RedrawItem(i);
        return edit_;
    }

    // Ends a label edit: the parent hears the typed text (none when
    // cancelled) and, answering TRUE, has it become the label.
    void EndEdit(bool commit) {
        if (!edit_) return;
        HWND edit = edit_;
        int i = editItem_;
        edit_ = nullptr;
        editItem_ = -1;
        std::u16string text = WindowText(edit);
        HWND self = hwnd_;
        if (GetFocus() == edit) SetFocus(hwnd_);
        if (!IsWindow(self)) return;
        NMLVDISPINFOW note{};
        note.item.mask = LVIF_TEXT | LVIF_PARAM;
        note.item.iItem = i;
        note.item.pszText = commit ? text.data() : nullptr;
        note.item.cchTextMax = commit ? int(text.size()) + 1 : 0;
        note.item.lParam = items_.OwnerData() || !items_.Valid(i) ? 0 : items_.At(i).param;
        LRESULT accept = NotifyParentOf(hwnd_, LVN_ENDLABELEDITW, &note.hdr);
        if (IsWindow(edit)) DestroyWindow(edit);
        if (!IsWindow(self)) return;
        // Only stored, non-callback labels take the new text; a callback or owner-data item must
        // change in the parent's own data.
        if (commit && accept && items_.Valid(i) && !items_.OwnerData() && !items_.At(i).textCallback) {
            items_.At(i).text = text;
            if (Style() & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) Resort();
        }
        RedrawItem(i);
        Redraw();
    }

    // Sorted lists keep their order when a label changes.
    void Resort() {
        bool down = Style() & LVS_SORTDESCENDING;
        // Stable insertion order by text: rebuild through SortedPlace.
        std::vector<Item> all;
        for (int i = 0; i < items_.Count(); ++i) all.push_back(items_.At(i));
        items_.Clear();
        for (Item& it : all) {
            int at = items_.SortedPlace(it.text, down);
            items_.Insert(at, std::move(it));
        }
        focus_ = items_.NextWithState(-1, LVIS_FOCUSED);
    }

    // ---- Messages ---------------------------------------------------------------------------------------------------
    LRESULT Message(UINT msg, WPARAM w, LPARAM l) {
        switch (msg) {
            case LVM_GETBKCOLOR: return LRESULT(bk_);
            // The colour setters always return TRUE; CLR_NONE as background is painted as the
            // window colour.
            case LVM_SETBKCOLOR: bk_ = COLORREF(l); Redraw(); return TRUE;
            case LVM_GETTEXTCOLOR: return LRESULT(text_);
            case LVM_SETTEXTCOLOR: text_ = COLORREF(l); Redraw(); return TRUE;
            case LVM_GETTEXTBKCOLOR: return LRESULT(textBk_);
            case LVM_SETTEXTBKCOLOR: textBk_ = COLORREF(l); Redraw(); return TRUE;
            // Image list slots 0 to 2 are LVSIL_NORMAL, LVSIL_SMALL and LVSIL_STATE; lists are
            // only referenced, and setting one returns the old handle to the caller.
            case LVM_GETIMAGELIST: return int(w) >= 0 && int(w) < 3 ? reinterpret_cast<LRESULT>(images_[w]) : 0;
            case LVM_SETIMAGELIST: {
                if (int(w) < 0 || int(w) > 2) return 0;
                HIMAGELIST old = images_[w];
                images_[w] = reinterpret_cast<HIMAGELIST>(l);
                UpdateScrollBars();
                Redraw();
                return reinterpret_cast<LRESULT>(old);
            }
            case LVM_GETITEMCOUNT: return items_.Count();
            // Only an owner-data list takes a count; for stored items this is a no-op that still
            // returns TRUE. The selection count is rebuilt from the state bits after resizing.
            case LVM_SETITEMCOUNT:
                if (items_.OwnerData()) {
                    items_.SetCount(int(w));
                    if (!items_.Valid(focus_)) focus_ = -1;
                    selected_ = items_.CountWithState(LVIS_SELECTED);
                    ClampScroll();
                    UpdateScrollBars();
                    Redraw();
                }
                return TRUE;
            case LVM_INSERTITEMW: return InsertItem(reinterpret_cast<const LVITEMW*>(l));
            case LVM_DELETEITEM: return DeleteItem(int(w));
            case LVM_DELETEALLITEMS: return DeleteAll();
            case LVM_GETITEMW: return GetItem(reinterpret_cast<LVITEMW*>(l));
            case LVM_SETITEMW: return SetItem(reinterpret_cast<const LVITEMW*>(l));
            case LVM_GETITEMTEXTW: {
                auto* item = reinterpret_cast<LVITEMW*>(l);
                if (!item || !item->pszText || item->cchTextMax <= 0 || !items_.Valid(int(w))) return 0;
                std::u16string s = TextOf(int(w), item->iSubItem);
                // Copies at most cchTextMax - 1 characters and a terminating null, returning the
                // number copied: a buffer of 5 gets 4 characters.
                size_t n = std::min<size_t>(s.size(), size_t(item->cchTextMax - 1));
                std::copy_n(s.begin(), n, item->pszText);
                item->pszText[n] = 0;
                return LRESULT(n);
            }
            case LVM_SETITEMTEXTW: {
                auto* item = reinterpret_cast<const LVITEMW*>(l);
                if (!item) return FALSE;
                // The caller's structure is copied so only the text is set, at the index from
                // wParam, through the usual LVN_ITEMCHANGING path.
                LVITEMW set = *item;
                set.mask = LVIF_TEXT;
                set.iItem = int(w);
                return SetItem(&set);
            }
            // lParam is the mask of bits the caller wants.
            case LVM_GETITEMSTATE: return items_.State(int(w)) & UINT(l);
            case LVM_SETITEMSTATE: {
                auto* item = reinterpret_cast<const LVITEMW*>(l);
                if (!item) return FALSE;
                HWND self = hwnd_;
                // wParam -1 applies the state to every item, each with its own notifications, and
                // returns TRUE even if some were refused.
                if (int(w) == -1) {
                    for (int i = 0; i < items_.Count() && IsWindow(self); ++i) ChangeState(i, item->state, item->stateMask);
                    return TRUE;
                }
                if (!items_.Valid(int(w))) return FALSE;
                // Selecting through this message moves the selection mark to the item.
                if ((item->stateMask & LVIS_SELECTED) && (item->state & LVIS_SELECTED)) mark_ = int(w);
                return ChangeState(int(w), item->state, item->stateMask);
            }
            case LVM_GETCALLBACKMASK: return callbackMask_;
            case LVM_SETCALLBACKMASK: callbackMask_ = UINT(w); return TRUE;
            case LVM_GETNEXTITEM: return NextItem(int(w), UINT(l));
            case LVM_GETSELECTEDCOUNT: return selected_;
            case LVM_GETSELECTIONMARK: return mark_;
            // The new mark is not checked against the item count.
            case LVM_SETSELECTIONMARK: {
                LRESULT old = mark_;
                mark_ = int(l);
                return old;
            }
            case LVM_GETITEMRECT: {
                auto* r = reinterpret_cast<RECT*>(l);
                if (!r || !items_.Valid(int(w))) return FALSE;
                // The rectangle's left member carries the code on input; only LVIR_BOUNDS through
                // LVIR_SELECTBOUNDS are accepted, so the private -1 code is unreachable here.
                int code = r->left;
                if (code < LVIR_BOUNDS || code > LVIR_SELECTBOUNDS) return FALSE;
                *r = ItemRect(int(w), code);
                return TRUE;
            }
            case LVM_GETSUBITEMRECT: {
                auto* r = reinterpret_cast<RECT*>(l);
                if (!r || !items_.Valid(int(w)) || Mode() != View::Report) return FALSE;
                // top carries the sub-item, left the code. Sub-item 0 uses the item's own
                // rectangles, with its bounds cut to the first column; other sub-items get their
                // whole column span.
                int sub = r->top, code = r->left;
                if (sub < 0 || sub >= std::max(1, int(columns_.size()))) return FALSE;
                if (sub == 0) {
                    *r = ItemRect(int(w), code == LVIR_LABEL || code == LVIR_ICON ? code : LVIR_BOUNDS);
                    if (code == LVIR_BOUNDS && !columns_.empty()) r->right = r->left + columns_[0].width;
                    return TRUE;
                }
                RECT b = ItemRect(int(w), LVIR_BOUNDS);
                *r = ColumnRect(sub, b.top, b.bottom);
                return TRUE;
            }
            case LVM_HITTEST:
            case LVM_SUBITEMHITTEST: {
                auto* info = reinterpret_cast<LVHITTESTINFO*>(l);
                if (!info) return -1;
                int i, sub = 0;
                // flags always filled; the return is the item index, -1 when no item is hit.
                info->flags = HitTest(info->pt, &i, msg == LVM_SUBITEMHITTEST ? &sub : nullptr);
                info->iItem = i;
                if (msg == LVM_SUBITEMHITTEST) info->iSubItem = sub;
                return i;
            }
            case LVM_ENSUREVISIBLE: return EnsureVisible(int(w), l != 0);
            case LVM_SCROLL: return Scroll(int(w), int(l));
            case LVM_REDRAWITEMS:
                // The range is clamped to existing items, so wParam 0 and lParam INT_MAX redraw
                // everything.
                for (int i = std::max(0, int(w)); i <= std::min(int(l), items_.Count() - 1); ++i) RedrawItem(i);
                return TRUE;
            case LVM_UPDATE:
                RedrawItem(int(w));
                return TRUE;
            case LVM_ARRANGE:
                // Forgets positions set by LVM_SETITEMPOSITION so every item returns to the grid.
                if (!items_.OwnerData())
                    for (int i = 0; i < items_.Count(); ++i) items_.At(i).placed = false;
                UpdateScrollBars();
                Redraw();
                return TRUE;
            case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(edit_);
            case LVM_EDITLABELW:
                // A negative index cancels an open edit.
                if (int(w) < 0) {
                    EndEdit(false);
                    return 0;
                }
                return reinterpret_cast<LRESULT>(EditLabel(int(w)));
            case LVM_INSERTCOLUMNW: return InsertColumn(int(w), reinterpret_cast<const LVCOLUMNW*>(l));
            case LVM_SETCOLUMNW: return SetColumn(int(w), reinterpret_cast<const LVCOLUMNW*>(l));
            case LVM_GETCOLUMNW: return GetColumn(int(w), reinterpret_cast<LVCOLUMNW*>(l));
            case LVM_DELETECOLUMN:
                if (int(w) < 0 || w >= columns_.size()) return FALSE;
                columns_.erase(columns_.begin() + int(w));
                UpdateScrollBars();
                Redraw();
                return TRUE;
            case LVM_GETCOLUMNWIDTH:
                if (Mode() == View::List) return ListCellWidth();
                return int(w) >= 0 && w < columns_.size() ? columns_[w].width : 0;
            // The width is read as a signed 16-bit value so LVSCW_AUTOSIZE and
            // LVSCW_AUTOSIZE_USEHEADER keep their negative values.
            case LVM_SETCOLUMNWIDTH: return SetColumnWidth(int(w), int(int16_t(LOWORD(l))));
            case LVM_GETHEADER: return 0;
            case LVM_GETVIEWRECT: {
                auto* r = reinterpret_cast<RECT*>(l);
                if (!r) return FALSE;
                // The content rectangle in client coordinates, after scrolling.
                SIZE s = Content();
                POINT o = Offset();
                *r = RECT{o.x, o.y, o.x + s.cx, o.y + s.cy};
                return TRUE;
            }
            case LVM_GETORIGIN: {
                auto* p = reinterpret_cast<POINT*>(l);
                if (!p) return FALSE;
                POINT o = Offset();
                *p = POINT{-o.x, Mode() == View::Report ? 0 : -o.y};
                return Mode() == View::Icon || Mode() == View::SmallIcon;
            }
            case LVM_GETTOPINDEX:
                if (Mode() == View::Report) return top_;
                // The first item of the first visible column: firstColumn_ 2 with 10 rows gives
                // 20.
                if (Mode() == View::List) return firstColumn_ * ListRows();
                return 0;
            case LVM_GETCOUNTPERPAGE:
                if (Mode() == View::Report) return RowsPerPage();
                if (Mode() == View::List) return ListRows() * std::max(1, int(Client().right) / std::max(1, ListCellWidth()));
                // The icon views count every item as on the page.
                return items_.Count();
            case LVM_SORTITEMS: {
                // focus_ is found again from the state bits, since sorting moves items.
                bool ok = items_.Sort(reinterpret_cast<PFNLVCOMPARE>(l), LPARAM(w));
                focus_ = items_.NextWithState(-1, LVIS_FOCUSED);
                Redraw();
                return ok;
            }
            case LVM_FINDITEMW: {
                auto* find = reinterpret_cast<const LVFINDINFOW*>(l);
                if (!find) return -1;
                // LVFI_PARAM wins over text searches; text matches exactly unless LVFI_PARTIAL,
                // starting from the index in wParam.
                bool wrap = find->flags & LVFI_WRAP;
                if (find->flags & LVFI_PARAM) return items_.FindParam(int(w), find->lParam, wrap);
                if ((find->flags & (LVFI_STRING | LVFI_PARTIAL)) && find->psz)
                    return items_.FindText(int(w), find->psz, !(find->flags & LVFI_PARTIAL), wrap);
                return -1;
            }
            case LVM_GETSTRINGWIDTHW: {
                auto* s = reinterpret_cast<LPCWSTR>(l);
                return s ? TextWidth(s) : 0;
            }
            case LVM_SETEXTENDEDLISTVIEWSTYLE: {
                DWORD old = exStyle_;
                // A zero mask changes every bit, so setting LVS_EX_CHECKBOXES with mask 0 clears
                // all other extended styles.
                DWORD mask = w ? DWORD(w) : 0xFFFFFFFFu;
                exStyle_ = (exStyle_ & ~mask) | (DWORD(l) & mask);
                // Turning check boxes on gives every item without a state image the unchecked
                // image, set directly without notifications.
                if ((exStyle_ & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
                    for (int i = 0; i < items_.Count(); ++i)
                        if (!(items_.State(i) & LVIS_STATEIMAGEMASK))
                            items_.SetState(i, items_.State(i) | INDEXTOSTATEIMAGEMASK(1));
                // Row height may depend on the check box column, so it is measured again.
                measured_ = false;
                UpdateScrollBars();
                Redraw();
                return old;
            }
            case LVM_GETEXTENDEDLISTVIEWSTYLE: return exStyle_;
            case LVM_GETHOTITEM: return hot_;
            case LVM_SETHOTITEM: {
                LRESULT old = hot_;
                hot_ = int(w);
                Redraw();
                return old;
            }
            case LVM_GETITEMSPACING: {
                // Nonzero wParam asks for small-icon spacing, the list cell width by row height;
                // zero for the icon cell. Width goes in the low word.
                if (w) return MAKELONG(WORD(ListCellWidth()), WORD(RowHeight()));
                SIZE c = IconCell();
                return MAKELONG(WORD(c.cx), WORD(c.cy));
            }
            case LVM_SETICONSPACING: {
                SIZE old = IconCell();
                // lParam -1 returns to the default 72 x 64 cell.
                iconSpacing_ = l == -1 ? SIZE{0, 0} : SIZE{LOWORD(l), HIWORD(l)};
                UpdateScrollBars();
                Redraw();
                return MAKELONG(WORD(old.cx), WORD(old.cy));
            }
            case LVM_SETITEMPOSITION: {
                if (!items_.Valid(int(w)) || items_.OwnerData()) return FALSE;
                Item& it = items_.At(int(w));
                it.placed = true;
                // Coordinates are signed 16-bit values, so negative positions survive.
                it.position = POINT{int(int16_t(LOWORD(l))), int(int16_t(HIWORD(l)))};
                UpdateScrollBars();
                Redraw();
                return TRUE;
            }
            case LVM_GETITEMPOSITION: {
                auto* p = reinterpret_cast<POINT*>(l);
                if (!p || !items_.Valid(int(w))) return FALSE;
                // The returned position is in client coordinates, after scrolling.
                RECT r = ItemRect(int(w), LVIR_BOUNDS);
                *p = POINT{r.left, r.top};
                return TRUE;
            }
            case LVM_APPROXIMATEVIEWRECT: {
                // wParam -1 means the current count. Report height includes the header; the other
                // views assume a grid as wide as the client allows.
                int n = int(w) == -1 ? items_.Count() : int(w);
                if (Mode() == View::Report) return MAKELONG(WORD(TotalWidth()), WORD(HeaderHeight() + n * RowHeight()));
                SIZE c = Mode() == View::Icon ? IconCell() : SIZE{ListCellWidth(), RowHeight()};
                int per = PerRow(c.cx);
                return MAKELONG(WORD(per * c.cx), WORD(((n + per - 1) / per) * c.cy));
            }
            default:
                return DefWindowProcW(hwnd_, msg, w, l);
        }
    }

    // Scroll amounts are pixels. Report converts dy to whole rows, rounding away from zero: dy 20
    // with rows of 17 scrolls 2 rows, dy -1 scrolls 1 row up. List view converts dx to whole
    // columns and ignores dy; the icon views take dy only.
    LRESULT Scroll(int dx, int dy) {
        switch (Mode()) {
            case View::Report: {
                int rh = RowHeight();
                top_ += dy >= 0 ? (dy + rh - 1) / rh : -((-dy + rh - 1) / rh);
                scrollX_ += dx;
                break;
            }
            case View::List: {
                int w = std::max(1, ListCellWidth());
                firstColumn_ += dx >= 0 ? (dx + w - 1) / w : -((-dx + w - 1) / w);
                break;
            }
            default:
                scrollY_ += dy;
        }
        // An open editor is committed before the new position is clamped and painted.
        EndEdit(true);
        ScrollChanged();
        return TRUE;
    }

    // Without a direction: asking only for focus gives focus_ when it lies after start; any state
    // bits search forward with NextWithState; no bits give start + 1. With a direction, the
    // key-press neighbour is followed step by step until an item has every wanted bit, or -1 when
    // a step no longer moves.
    int NextItem(int start, UINT flags) {
        int n = items_.Count();
        UINT stateMask = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
        UINT want = (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0) | (flags & LVNI_SELECTED ? LVIS_SELECTED : 0) |
                    (flags & LVNI_CUT ? LVIS_CUT : 0) | (flags & LVNI_DROPHILITED ? LVIS_DROPHILITED : 0);
        UINT direction = flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT);
        if (!direction) {
            if (want == LVIS_FOCUSED) return items_.Valid(focus_) && focus_ > start ? focus_ : -1;
            return stateMask ? items_.NextWithState(start, want) : (start + 1 < n ? start + 1 : -1);
        }
        int vk = (direction & LVNI_ABOVE) ? VK_UP : (direction & LVNI_BELOW) ? VK_DOWN
                 : (direction & LVNI_TOLEFT) ? VK_LEFT : VK_RIGHT;
        for (int i = start;;) {
            int next = Neighbour(i, vk);
            // Report view's Left and Right never move, so those directions return -1 there.
            if (next == i || next < 0) return -1;
            i = next;
            if ((items_.State(i) & want) == want) return i;
        }
    }

    // ---- Items and columns, from the messages ----------------------------------------------------------------------
    LRESULT InsertItem(const LVITEMW* in) {
        if (!in || in->iItem < 0 || in->iSubItem != 0 || items_.OwnerData()) return -1;
        Item it;
        if (in->mask & LVIF_TEXT) {
            if (in->pszText == LPSTR_TEXTCALLBACKW) it.textCallback = true;
            else if (in->pszText) it.text = in->pszText;
        }
        if (in->mask & LVIF_IMAGE) it.image = in->iImage;
        if (in->mask & LVIF_PARAM) it.param = in->lParam;
        if (in->mask & LVIF_INDENT) it.indent = in->iIndent;
        if (in->mask & LVIF_STATE) it.state = in->state & in->stateMask;
        // New items in a check box list start unchecked unless a state image was given.
        if (Checkboxes() && !(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
        // Focus and selection arrive through the usual path below, after the item is in.
        UINT wanted = it.state & (LVIS_FOCUSED | LVIS_SELECTED);
        it.state &= ~(LVIS_FOCUSED | LVIS_SELECTED);
        // An index past the end appends.
        int at = std::min(in->iItem, items_.Count());
        if (Style() & (LVS_SORTASCENDING | LVS_SORTDESCENDING))
            at = items_.SortedPlace(it.text, Style() & LVS_SORTDESCENDING);
        items_.Insert(at, std::move(it));
        // Indexes at or after the insertion move up one: focus 5 with an insert at 3 becomes 6.
        if (focus_ >= at) ++focus_;
        if (mark_ >= at) ++mark_;
        if (hot_ >= at) ++hot_;
        if (redraw_) {
            barsStale_ = true;
            // Only rows at or after the new one change.
            if (Mode() == View::Report) {
                RECT r = ItemRect(at, LVIR_BOUNDS);
                RECT c = Client();
                // Nothing needs repainting when the new row lies below the client area.
                if (r.top < c.bottom) {
                    RECT dirty{0, std::max<LONG>(r.top, HeaderHeight()), c.right, c.bottom};
                    InvalidateRect(hwnd_, &dirty, TRUE);
                }
            } else {
                Redraw();
            }
        }
        HWND self = hwnd_;
        NMLISTVIEW note = Note(at, 0, 0, 0);
        NotifyParentOf(hwnd_, LVN_INSERTITEM, &note.hdr);
        if (IsWindow(self) && wanted) ChangeState(at, wanted, wanted);
        return at;
    }

    // LVN_DELETEITEM goes out while the item can still be read; an edit on it is cancelled first.
    // Afterwards focus, mark and hot item on the deleted item become -1, and those after it move
    // down one.
    LRESULT DeleteItem(int i) {
        if (!items_.Valid(i)) return FALSE;
        HWND self = hwnd_;
        if (editItem_ == i) EndEdit(false);
        NMLISTVIEW note = Note(i, 0, 0, 0);
        NotifyParentOf(hwnd_, LVN_DELETEITEM, &note.hdr);
        if (!IsWindow(self) || !items_.Valid(i)) return FALSE;
        if (items_.State(i) & LVIS_SELECTED) --selected_;
        items_.Erase(i);
        auto shift = [&](int& v) {
            if (v == i) v = -1;
            else if (v > i) --v;
        };
        shift(focus_);
        shift(mark_);
        shift(hot_);
        if (editItem_ > i) --editItem_;
        ClampScroll();
        UpdateScrollBars();
        Redraw();
        return TRUE;
    }

    // A nonzero answer to LVN_DELETEALLITEMS suppresses the per-item notifications, which
    // otherwise run from the last item to the first; owner-data lists never get them. All indexes,
    // counts and scroll positions return to their starting values.
    LRESULT DeleteAll() {
        HWND self = hwnd_;
        EndEdit(false);
        NMLISTVIEW note = Note(-1, 0, 0, 0);
        bool quiet = NotifyParentOf(hwnd_, LVN_DELETEALLITEMS, &note.hdr) != 0;
        if (!IsWindow(self)) return FALSE;
        if (!quiet && !items_.OwnerData())
            for (int i = items_.Count() - 1; i >= 0 && IsWindow(self); --i) {
                NMLISTVIEW each = Note(i, 0, 0, 0);
                NotifyParentOf(hwnd_, LVN_DELETEITEM, &each.hdr);
            }
        if (!IsWindow(self)) return FALSE;
        items_.Clear();
        focus_ = mark_ = hot_ = -1;
        selected_ = 0;
        top_ = scrollX_ = scrollY_ = firstColumn_ = 0;
        UpdateScrollBars();
        Redraw();
        return TRUE;
    }

    // Text comes through TextOf, so callback text is asked of the parent; state gives stored bits
    // only, without the callback mask. Owner data returns after text and state.
    LRESULT GetItem(LVITEMW* out) {
        if (!out || !items_.Valid(out->iItem)) return FALSE;
        int i = out->iItem;
        if (out->mask & LVIF_TEXT) {
            if (out->pszText && out->cchTextMax > 0) {
                std::u16string s = TextOf(i, out->iSubItem);
                size_t n = std::min<size_t>(s.size(), size_t(out->cchTextMax - 1));
                std::copy_n(s.begin(), n, out->pszText);
                out->pszText[n] = 0;
            }
        }
        if (out->mask & LVIF_STATE) out->state = items_.State(i) & out->stateMask;
        if (items_.OwnerData()) return TRUE;
        const Item& it = items_.At(i);
        if (out->mask & LVIF_IMAGE) out->iImage = it.image;
        if (out->mask & LVIF_PARAM) out->lParam = it.param;
        if (out->mask & LVIF_INDENT) out->iIndent = it.indent;
        return TRUE;
    }

    // Text, image, parameter and indent changes are asked with one LVN_ITEMCHANGING naming them in
    // uChanged; state changes then go separately through ChangeState. Sub-items accept only text.
    LRESULT SetItem(const LVITEMW* in) {
        if (!in || !items_.Valid(in->iItem) || items_.OwnerData()) return FALSE;
        int i = in->iItem;
        HWND self = hwnd_;
        UINT changed = in->mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT);
        if (changed) {
            NMLISTVIEW asking = Note(i, items_.State(i), items_.State(i), changed);
            if (NotifyParentOf(hwnd_, LVN_ITEMCHANGING, &asking.hdr)) return FALSE;
            if (!IsWindow(self) || !items_.Valid(i)) return FALSE;
            Item& it = items_.At(i);
            if (in->mask & LVIF_TEXT) {
                bool callback = in->pszText == LPSTR_TEXTCALLBACKW;
                // A null text pointer stores empty text.
                std::u16string text = callback || !in->pszText ? std::u16string() : std::u16string(in->pszText);
                if (in->iSubItem == 0) {
                    it.text = text;
                    it.textCallback = callback;
                } else if (in->iSubItem > 0) {
                    size_t sub = size_t(in->iSubItem);
                    // Sub-item storage grows to hold the index, with the new slots empty and not
                    // callbacks.
                    if (it.subTexts.size() <= sub) {
                        it.subTexts.resize(sub + 1);
                        it.subCallback.resize(sub + 1, false);
                    }
                    it.subTexts[sub] = text;
                    it.subCallback[sub] = callback;
                }
            }
            if (in->iSubItem == 0) {
                if (in->mask & LVIF_IMAGE) it.image = in->iImage;
                if (in->mask & LVIF_PARAM) it.param = in->lParam;
                if (in->mask & LVIF_INDENT) it.indent = in->iIndent;
            }
            RedrawItem(i);
            NMLISTVIEW told = Note(i, items_.State(i), items_.State(i), changed);
            NotifyParentOf(hwnd_, LVN_ITEMCHANGED, &told.hdr);
            if (!IsWindow(self)) return FALSE;
        }
        if ((in->mask & LVIF_STATE) && in->iSubItem == 0) return ChangeState(i, in->state, in->stateMask);
        return TRUE;
    }

    // An index past the end appends; -1 for a negative index or no structure. Without LVCF_SUBITEM
    // the column shows the sub-item numbered by its position; a column inserted in front of others
    // is always set to show sub-item 0.
    LRESULT InsertColumn(int at, const LVCOLUMNW* in) {
        if (!in || at < 0) return -1;
        at = std::min(at, int(columns_.size()));
        Column c;
        if (in->mask & LVCF_FMT) c.fmt = in->fmt;
        if (in->mask & LVCF_WIDTH) c.width = std::max(0, in->cx);
        if ((in->mask & LVCF_TEXT) && in->pszText) c.text = in->pszText;
        c.subItem = (in->mask & LVCF_SUBITEM) ? in->iSubItem : at;
        if (in->mask & LVCF_IMAGE) c.image = in->iImage;
        columns_.insert(columns_.begin() + at, c);
        if (at == 0 && columns_.size() > 1) columns_[0].subItem = 0;
        UpdateScrollBars();
        Redraw();
        return at;
    }

    // Only fields named in the mask change; an out-of-range index returns FALSE.
    LRESULT SetColumn(int i, const LVCOLUMNW* in) {
        if (!in || i < 0 || i >= int(columns_.size())) return FALSE;
        Column& c = columns_[size_t(i)];
        if (in->mask & LVCF_FMT) c.fmt = in->fmt;
        if (in->mask & LVCF_WIDTH) c.width = std::max(0, in->cx);
        if ((in->mask & LVCF_TEXT) && in->pszText) c.text = in->pszText;
        if (in->mask & LVCF_SUBITEM) c.subItem = in->iSubItem;
        if (in->mask & LVCF_IMAGE) c.image = in->iImage;
        UpdateScrollBars();
        Redraw();
        return TRUE;
    }

    // Text is copied like item text, at most cchTextMax - 1 characters plus a null.
    LRESULT GetColumn(int i, LVCOLUMNW* out) const {
        if (!out || i < 0 || i >= int(columns_.size())) return FALSE;
        const Column& c = columns_[size_t(i)];
        if (out->mask & LVCF_FMT) out->fmt = c.fmt;
        if (out->mask & LVCF_WIDTH) out->cx = c.width;
        if ((out->mask & LVCF_TEXT) && out->pszText && out->cchTextMax > 0) {
            size_t n = std::min<size_t>(c.text.size(), size_t(out->cchTextMax - 1));
            std::copy_n(c.text.begin(), n, out->pszText);
            out->pszText[n] = 0;
        }
        if (out->mask & LVCF_SUBITEM) out->iSubItem = c.subItem;
        if (out->mask & LVCF_IMAGE) out->iImage = c.image;
        return TRUE;
    }

    // In list view any index sets the single cell width, at least 1. Autosize measures the first
    // 2000 texts of the column's sub-item and adds the column's own padding; with USEHEADER the
    // header text plus 12 counts too, and the last column also stretches to fill the client: a
    // 400-pixel client with 250 pixels of other columns gives at least 150.
    LRESULT SetColumnWidth(int i, int cx) {
        if (Mode() == View::List) {
            listColumnWidth_ = std::max(1, cx);
            UpdateScrollBars();
            Redraw();
            return TRUE;
        }
        if (i < 0 || i >= int(columns_.size())) return FALSE;
        Column& c = columns_[size_t(i)];
        if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
            int widest = 0;
            int n = std::min(items_.Count(), 2000);
            for (int k = 0; k < n; ++k) widest = std::max(widest, TextWidth(TextOf(k, c.subItem)));
            widest += i == 0 ? StateWidth() + SmallIconWidth() + 2 * kLabelPad + 2 : 12;
            if (cx == LVSCW_AUTOSIZE_USEHEADER) {
                widest = std::max(widest, TextWidth(c.text) + 12);
                if (i == int(columns_.size()) - 1) {
                    int before = TotalWidth() - c.width;
                    widest = std::max(widest, int(Client().right) - before);
                }
            }
            c.width = widest;
        } else {
            c.width = std::max(0, cx);
        }
        UpdateScrollBars();
        Redraw();
        return TRUE;
    }

    HWND hwnd_;
    // The rows, stored or owner data, with their state bits.
    listview::Items items_;
    std::vector<Column> columns_;
    // Indexed by LVSIL_NORMAL, LVSIL_SMALL and LVSIL_STATE.
    HIMAGELIST images_[3] = {nullptr, nullptr, nullptr};
    HFONT font_ = nullptr;
    DWORD exStyle_ = 0;
    // textBk_ at CLR_DEFAULT means no fill behind labels.
    COLORREF bk_, text_, textBk_ = kDefault;
    // State bits the parent supplies at paint time through StateOf.
    UINT callbackMask_ = 0;
    bool redraw_ = true;
    bool barsStale_ = false;  // rows were inserted since the bars were last set
    bool focused_ = false;
    // False until the parent has answered WM_MEASUREITEM for the current font and extended style.
    bool measured_ = false;
    // Owner-drawn row height from the parent, clamped to 1..1000.
    int ownerRow_ = 17;
    // True while UpdateScrollBars runs, so the WM_SIZE its ShowScrollBar calls cause does not nest
    // another update.
    bool inScrollUpdate_ = false;
    // top_ is in rows, scrollX_ and scrollY_ in pixels, firstColumn_ in list columns.
    int top_ = 0, scrollX_ = 0, scrollY_ = 0, firstColumn_ = 0;
    // Zero means measure the list cell from its labels.
    int listColumnWidth_ = 0;
    // A zero width means the default icon cell.
    SIZE iconSpacing_{0, 0};
    // -1 means no item; mark_ is the anchor for Shift selection.
    int focus_ = -1, mark_ = -1, hot_ = -1;
    // Count of selected items, kept in step by ChangeState, DeleteItem and the owner-data count.
    int selected_ = 0;
    int pressed_ = -1;  // the item the pen went down on; -2: the press is used up
    // The header column under a press, -1 when none.
    int pressedColumn_ = -1;
    // downPoint_ is where the press began, for drag distance; lastPen_ is the latest pen point,
    // used in notifications.
    POINT downPoint_{}, lastPen_{};
    // Set once a drag was reported, so each press reports at most one.
    bool dragSent_ = false;
    // Set at a press that may start editing on release.
    bool editCandidate_ = false;
    // The item whose edit waits for kEditTimer, -1 when none.
    int editPending_ = -1;
    HWND edit_ = nullptr;
    int editItem_ = -1;
    // The edit control's own procedure, which EditProc forwards to.
    WNDPROC editBase_ = nullptr;
    // Letters of the current type-ahead run.
    std::u16string typed_;
};

}  // namespace

// CS_DBLCLKS makes the system send WM_LBUTTONDBLCLK, which PenDown turns into NM_DBLCLK and
// LVN_ITEMACTIVATE.
bool RegisterListViewClass() { return RegisterControlClass(WC_LISTVIEWW, ControlProc<ListView>, CS_DBLCLKS); }

}  // namespace controls
