// The list view's layout: where each item and column stands in the four
// views, what a point hits, the scroll position with its bars, and which part
// of the window is redrawn. It changes no item; it asks the parent nothing
// but an owner-drawn row's height and (through the store) the texts it
// measures.
#include <algorithm>

#include "platform/controls/imagelist_use.h"
#include "platform/controls/listview_internal.h"
#include "platform/user/scroll.h"

namespace controls::listview {

namespace {
constexpr int kIconSize = 32;  // an icon view's picture without an image list
constexpr int kIconCellWidth = 72, kIconCellHeight = 64;
constexpr int kMeasuredItems = 2000;  // long lists: the first ones stand for all when widths are measured
}  // namespace

// ---- Redrawing --------------------------------------------------------------------------------

void ListView::Redraw() {
    if (redraw_) InvalidateRect(hwnd_, nullptr, TRUE);
}

void ListView::RedrawItem(int i) {
    if (!redraw_ || !items_.Valid(i)) return;
    RECT r = ItemRect(i, LVIR_BOUNDS);
    // A report row's bounds end at the last column; widening to the client edge matches the band
    // Paint tests against the dirty rectangle, so the part past the columns is repainted too.
    if (Mode() == View::Report) r.right = std::max(r.right, Client().right);
    InvalidateRect(hwnd_, &r, TRUE);
}

LRESULT ListView::RedrawItems(int first, int last) {
    // Both ends are clamped to existing items, so a reversed or wholly out-of-range pair
    // invalidates nothing; the result is TRUE in every case.
    for (int i = std::max(0, first); i <= std::min(last, items_.Count() - 1); ++i) RedrawItem(i);
    return TRUE;
}

// ---- Sizes --------------------------------------------------------------------------------------

int ListView::FontHeightPx() const { return FontHeight(Font()); }

int ListView::HeaderHeight() const {
    // Font height plus six pixels only in report view with headers; every other case gives zero,
    // so Offset and hit testing can subtract it without checking the view.
    return Mode() == View::Report && !(Style() & LVS_NOCOLUMNHEADER) ? FontHeightPx() + 6 : 0;
}

int ListView::SmallIconWidth() const {
    int cx, cy;
    return ImageSize(images_[LVSIL_SMALL], &cx, &cy) ? cx : 0;
}

int ListView::StateWidth() const {
    int cx, cy;
    // A state image list's width comes first; without one, check boxes reserve kStateWidth, and
    // otherwise there is no state column at all.
    if (ImageSize(images_[LVSIL_STATE], &cx, &cy)) return cx;
    return Checkboxes() ? kStateWidth : 0;
}

// Owner-drawn rows ask the parent once, offering font height plus two as the default, and keep the
// answer until measured_ is cleared (SetFont does this). Other rows take the tallest of text plus
// two, small image plus one and check box plus two.
int ListView::RowHeight() {
    if (OwnerDraw()) {
        if (!measured_) {
            measured_ = true;
            MEASUREITEMSTRUCT mis{};
            mis.CtlType = ODT_LISTVIEW;
            mis.CtlID = UINT(GetDlgCtrlID(hwnd_));
            mis.itemHeight = UINT(FontHeightPx() + 2);
            SendMessageW(Parent(), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
            // Kept within 1..1000 so the many divisions by RowHeight never divide by zero; a reply
            // of 0 becomes 1.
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

int ListView::TotalWidth() const {
    int w = 0;
    // Every column counts, including those scrolled out of sight.
    for (const Column& c : columns_) w += c.width;
    return w;
}

// Rows a report shows whole.
int ListView::RowsPerPage() {
    // The header comes off the client height and a partial last row is dropped: 200 pixels high, a
    // 22-pixel header and 18-pixel rows give 178 / 18 = 9. A window shorter than one row still
    // reports one.
    int area = Client().bottom - HeaderHeight();
    return std::max(1, area / RowHeight());
}

int ListView::TextWidth(const std::u16string& s) const { return int(TextExtent(hwnd_, Font(), s).cx); }

// A list or small-icon cell: wide enough for the widest label.
int ListView::ListCellWidth() {
    // A width stored in listColumnWidth_ replaces measuring.
    if (listColumnWidth_ > 0) return listColumnWidth_;
    // Text room starts at 40 pixels, so an empty list or empty labels still get a usable cell.
    int widest = 40;
    int n = std::min(items_.Count(), kMeasuredItems);
    for (int i = 0; i < n; ++i) widest = std::max(widest, TextWidth(items_.Text(i, 0)));
    // State column, small icon, widest label, padding on both sides and four more pixels, but
    // never wider than the client area.
    return std::min(int(Client().right), StateWidth() + SmallIconWidth() + widest + 2 * kLabelPad + 4);
}

SIZE ListView::IconCell() const {
    // Spacing counts as set only when its width is positive; SetIconSpacing(-1) stores zero and
    // brings back the default cell.
    if (iconSpacing_.cx > 0) return iconSpacing_;
    return SIZE{kIconCellWidth, kIconCellHeight};
}

// Icon and small-icon views: cells per row.
int ListView::PerRow(int cellWidth) const { return std::max(1, int(Client().right) / std::max(1, cellWidth)); }
// Rows in list view are the client height in whole rows, at least one.
int ListView::ListRows() { return std::max(1, int(Client().bottom) / RowHeight()); }

// ---- Where items stand ----------------------------------------------------------------------------

// The cell of item i in the view (before scrolling).
RECT ListView::Cell(int i) {
    switch (Mode()) {
        case View::Report: {
            int rh = RowHeight();
            // Row i covers i*rh to (i+1)*rh, e.g. row 3 with 18-pixel rows spans 54..72; with no
            // columns the row is as wide as the client.
            return RECT{0, i * rh, std::max(TotalWidth(), columns_.empty() ? int(Client().right) : 0), (i + 1) * rh};
        }
        case View::List: {
            int rows = ListRows(), w = ListCellWidth(), rh = RowHeight();
            // List view fills columns top to bottom: with 10 rows, item 23 stands in column 2, row
            // 3.
            int col = i / rows, row = i % rows;
            return RECT{col * w, row * rh, (col + 1) * w, (row + 1) * rh};
        }
        case View::SmallIcon: return GridCell(i, SIZE{ListCellWidth(), RowHeight()});
        case View::Icon:
        default: return GridCell(i, IconCell());
    }
}

// Icon and small-icon views: where the program placed item i, or its place
// in rows of cells.
RECT ListView::GridCell(int i, SIZE cell) {
    // An item placed with SetItemPosition keeps its spot; owner-data lists keep no items, so they
    // take the grid order.
    if (!items_.OwnerData() && items_.At(i).placed) {
        POINT p = items_.At(i).position;
        return RECT{p.x, p.y, p.x + cell.cx, p.y + cell.cy};
    }
    int per = PerRow(cell.cx);
    // Rows fill left to right: with 4 cells per row of 72x64, item 9 is column 1, row 2, at
    // (72,128)-(144,192).
    return RECT{(i % per) * cell.cx, (i / per) * cell.cy, (i % per + 1) * cell.cx, (i / per + 1) * cell.cy};
}

// View to client: the scroll position and the header.
POINT ListView::Offset() {
    switch (Mode()) {
        // With top_ 5, 18-pixel rows and a 22-pixel header, row 0 starts at y = 22 - 90 = -68.
        case View::Report: return POINT{-scrollX_, HeaderHeight() - top_ * RowHeight()};
        // List view scrolls by whole columns and never vertically.
        case View::List: return POINT{-firstColumn_ * ListCellWidth(), 0};
        default: return POINT{0, -scrollY_};
    }
}

// The size of everything the view holds.
SIZE ListView::Content() {
    int n = items_.Count();
    if (n == 0) return SIZE{0, 0};
    switch (Mode()) {
        case View::Report: return SIZE{TotalWidth(), n * RowHeight()};
        case View::List: {
            int rows = ListRows();
            // Width is the columns needed times the cell width, height the full client rows: 25
            // items in 10 rows need 3 columns.
            return SIZE{((n + rows - 1) / rows) * ListCellWidth(), rows * RowHeight()};
        }
        default: return IconContent();
    }
}

SIZE ListView::IconContent() {
    int n = items_.Count();
    SIZE out{0, 0};
    int last = n - 1;
    // Placed items may lie anywhere: look at them all when some are.
    bool anyPlaced = false;
    if (!items_.OwnerData())
        for (int i = 0; i < n && !anyPlaced; ++i) anyPlaced = items_.At(i).placed;
    // Without placed items the last cell is the lowest, so it alone is measured; with any placed
    // item every cell is.
    for (int i = anyPlaced ? 0 : last; i <= last; ++i) {
        RECT c = Cell(i);
        out.cx = std::max<LONG>(out.cx, c.right);
        out.cy = std::max<LONG>(out.cy, c.bottom);
    }
    // The width comes from the end of the first row, full or not: 10 items, 4 per row, 72 wide:
    // item 9 ends at 144 but item 3 at 288.
    if (!anyPlaced) out.cx = std::max<LONG>(out.cx, Cell(std::min(last, PerRow(Cell(0).right) - 1)).right);
    return out;
}

// One part of item i, in client points: LVIR_BOUNDS, LVIR_ICON, LVIR_LABEL,
// LVIR_SELECTBOUNDS or kStateRect.
RECT ListView::ItemRect(int i, int code) {
    RECT cell = Cell(i);
    POINT o = Offset();
    OffsetRect(&cell, o.x, o.y);
    if (Mode() == View::Icon) return IconViewRect(i, cell, code);
    // Indent is counted in small-icon widths, so with no small image list every indent is zero;
    // owner-data items have none.
    int indent = items_.OwnerData() ? 0 : items_.At(i).indent * SmallIconWidth();
    int x = cell.left + indent;
    // Left to right: state column, small icon, label; any of them may be zero wide.
    RECT state{x, cell.top, x + StateWidth(), cell.bottom};
    RECT icon{state.right, cell.top, state.right + SmallIconWidth(), cell.bottom};
    int labelRight;
    if (Mode() == View::Report) {
        // In a report the label runs to the end of column 0, or to the client edge with no
        // columns, whatever the text length.
        labelRight = cell.left + (columns_.empty() ? int(Client().right) : columns_[0].width);
    } else {
        labelRight = std::min<int>(cell.right, icon.right + TextWidth(items_.Text(i, 0)) + 2 * kLabelPad);
    }
    // The label never ends left of where it starts, even when indent pushes the icon past column
    // 0's end.
    RECT label{icon.right, cell.top, std::max<int>(icon.right, labelRight), cell.bottom};
    switch (code) {
        case LVIR_ICON: return icon;
        case LVIR_LABEL: return label;
        case LVIR_SELECTBOUNDS:
            // Both selection shapes start at the icon and leave the state column out; full-row
            // selection runs to the end of the row.
            if (FullRow()) return RECT{icon.left, cell.top, cell.right, cell.bottom};
            return RECT{icon.left, cell.top, label.right, cell.bottom};
        case kStateRect: return state;
        default:
            if (Mode() == View::Report) return cell;
            return RECT{cell.left, cell.top, label.right, cell.bottom};
    }
}

// The icon view's parts: the picture centred at the top of the cell, the
// label under it (two lines when it wraps), the state image to its left.
RECT ListView::IconViewRect(int i, const RECT& cell, int code) {
    SIZE s{kIconSize, kIconSize};
    int cx, cy;
    if (ImageSize(images_[LVSIL_NORMAL], &cx, &cy)) s = SIZE{cx, cy};
    // Centred across the cell: a 72-wide cell at 0 and a 32-wide picture give x = 20.
    int x = (cell.left + cell.right - s.cx) / 2;
    RECT icon{x, cell.top + 2, x + s.cx, cell.top + 2 + s.cy};
    int tw = std::min(int(cell.right - cell.left) - 4, TextWidth(items_.Text(i, 0)) + 2 * kLabelPad);
    // Two lines only when the text was cut to the cell width and wrapping is allowed.
    int lines = tw >= int(cell.right - cell.left) - 4 && !(Style() & LVS_NOLABELWRAP) ? 2 : 1;
    RECT label{(cell.left + cell.right - tw) / 2, icon.bottom + 2, (cell.left + cell.right + tw) / 2,
               icon.bottom + 2 + lines * FontHeightPx() + 2};
    RECT state{icon.left - StateWidth(), icon.top, icon.left, icon.bottom};
    switch (code) {
        case LVIR_ICON: return icon;
        case LVIR_LABEL: return label;
        case kStateRect: return state;
        default: {
            RECT u;
            UnionRect(&u, &icon, &label);
            // Bounds add the state image only when there is a state column; LVIR_SELECTBOUNDS and
            // other codes give picture and label alone.
            if (code == LVIR_BOUNDS && StateWidth()) UnionRect(&u, &u, &state);
            return u;
        }
    }
}

// Column c's span in client points (report view).
RECT ListView::ColumnRect(int c, int top, int bottom) const {
    int x = -scrollX_;
    // Widths of the earlier columns added from -scrollX_; c must be a valid column index.
    for (int k = 0; k < c; ++k) x += columns_[size_t(k)].width;
    return RECT{x, top, x + columns_[size_t(c)].width, bottom};
}

// The first column whose span holds pt.x, or -1 left of the first or right of the last; y is not
// looked at.
int ListView::ColumnAt(POINT pt) const {
    for (int k = 0; k < int(columns_.size()); ++k) {
        RECT r = ColumnRect(k, 0, 1);
        if (pt.x >= r.left && pt.x < r.right) return k;
    }
    return -1;
}

// The items that may show in the client area.
std::pair<int, int> ListView::VisibleRange() {
    int n = items_.Count();
    if (n == 0) return {0, -1};
    if (Mode() == View::Report) {
        int rh = RowHeight();
        // Rows that fit, rounded up, plus one for a partly scrolled row: 178 pixels of 18-pixel
        // rows give 10 + 1, so top_ 5 shows 5..16.
        int rows = (Client().bottom - HeaderHeight() + rh - 1) / rh + 1;
        return {std::min(top_, n - 1), std::min(n - 1, top_ + rows)};
    }
    if (Mode() == View::List) {
        int rows = ListRows(), w = ListCellWidth();
        // Whole columns that fit plus two for partial ones; the range runs from the first row of
        // firstColumn_ to the last row of the final column, clamped to the last item.
        int cols = Client().right / std::max(1, w) + 2;
        return {std::min(n - 1, firstColumn_ * rows), std::min(n - 1, (firstColumn_ + cols) * rows - 1)};
    }
    // Icon views, whose items may be placed anywhere, return every item.
    return {0, n - 1};
}

// ---- What a point hits --------------------------------------------------------------------------

UINT ListView::HitTest(POINT pt, int* item, int* sub) {
    *item = -1;
    if (sub) *sub = 0;
    RECT c = Client();
    UINT outside = 0;
    // A point outside the client returns only side flags, combined at corners, with item -1.
    if (pt.y < 0) outside |= LVHT_ABOVE;
    if (pt.y >= c.bottom) outside |= LVHT_BELOW;
    if (pt.x < 0) outside |= LVHT_TOLEFT;
    if (pt.x >= c.right) outside |= LVHT_TORIGHT;
    if (outside) return outside;
    if (Mode() == View::Report) return ReportHitTest(pt, item, sub);
    auto [first, last] = VisibleRange();
    for (int i = first; i <= last; ++i) {
        RECT state = ItemRect(i, kStateRect), icon = ItemRect(i, LVIR_ICON), label = ItemRect(i, LVIR_LABEL);
        // Items are tried in index order; state beats icon beats label, and the state rectangle
        // counts only when a state column exists.
        UINT flags = PtInRect(&state, pt) && StateWidth() ? LVHT_ONITEMSTATEICON
                     : PtInRect(&icon, pt)                ? LVHT_ONITEMICON
                     : PtInRect(&label, pt)               ? LVHT_ONITEMLABEL
                                                          : 0;
        if (flags) {
            *item = i;
            return flags;
        }
    }
    return LVHT_NOWHERE;
}

// A report's rows lie one under another: the row comes from the height, the
// sub-item from the columns.
UINT ListView::ReportHitTest(POINT pt, int* item, int* sub) {
    // The header strip and an empty list hit nothing.
    if (pt.y < HeaderHeight() || items_.Count() == 0) return LVHT_NOWHERE;
    // y 60, a 22-pixel header, 18-pixel rows and top_ 5 give row 5 + 38 / 18 = 7.
    int i = top_ + (pt.y - HeaderHeight()) / RowHeight();
    if (i >= items_.Count()) return LVHT_NOWHERE;
    RECT bounds = ItemRect(i, LVIR_BOUNDS);
    // Right of the last column (or of the client width when there are none) is nowhere.
    if (pt.x >= bounds.right) return LVHT_NOWHERE;
    *item = i;
    if (sub)
        for (int k = 0; k < int(columns_.size()); ++k) {
            RECT cr = ColumnRect(k, bounds.top, bounds.bottom);
            // Sub-item stays 0 when no column holds x.
            if (pt.x >= cr.left && pt.x < cr.right) *sub = k;
        }
    RECT state = ItemRect(i, kStateRect), icon = ItemRect(i, LVIR_ICON), label = ItemRect(i, LVIR_LABEL);
    if (PtInRect(&state, pt)) return LVHT_ONITEMSTATEICON;
    if (PtInRect(&icon, pt)) return LVHT_ONITEMICON;
    // Full-row selection and owner-drawn rows count the whole row as label; otherwise blank space
    // beside the label is nowhere and the item goes back to -1.
    if (PtInRect(&label, pt) || FullRow() || OwnerDraw()) return LVHT_ONITEMLABEL;
    *item = -1;
    return LVHT_NOWHERE;
}

// The item an arrow or paging key moves to from item i.
int ListView::Neighbour(int i, int vk) {
    int n = items_.Count();
    if (n == 0) return -1;
    // An invalid start moves to item 0.
    if (!items_.Valid(i)) return 0;
    View mode = Mode();
    int step = 1, page = 1;
    if (mode == View::Report) {
        // A report page is one row less than the rows shown, at least one: 9 rows give a step of
        // 8.
        page = std::max(1, RowsPerPage() - 1);
    } else if (mode == View::List) {
        page = ListRows();
    } else {
        step = PerRow(int(Cell(0).right - Cell(0).left));
        // Grid views take the cell size from item 0: step is cells per row, page is the client's
        // whole rows times step.
        page = std::max(1, int(Client().bottom) / std::max(1, int(Cell(0).bottom - Cell(0).top))) * step;
    }
    bool grid = mode == View::Icon || mode == View::SmallIcon;
    switch (vk) {
        // Up and down move by a whole row in grids, by one item in report and list.
        case VK_UP: return std::max(0, i - (grid ? step : 1));
        case VK_DOWN: return std::min(n - 1, i + (grid ? step : 1));
        case VK_LEFT:
            if (mode == View::Report) return i;
            // Left and right move a whole column in list view, one cell in grids.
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

// ---- Scrolling ------------------------------------------------------------------------------------

void ListView::ClampScroll() {
    int n = items_.Count();
    switch (Mode()) {
        case View::Report: {
            // top_ goes no further than n minus a page: 50 items, 9 rows per page give 41.
            top_ = std::clamp(top_, 0, std::max(0, n - RowsPerPage()));
            scrollX_ = std::clamp(scrollX_, 0, std::max(0, TotalWidth() - int(Client().right)));
            break;
        }
        case View::List: {
            int rows = ListRows(), w = std::max(1, ListCellWidth());
            int cols = (n + rows - 1) / rows, visible = std::max(1, int(Client().right) / w);
            // firstColumn_ goes no further than the columns needed less those that fit.
            firstColumn_ = std::clamp(firstColumn_, 0, std::max(0, cols - visible));
            break;
        }
        default: scrollY_ = std::clamp(scrollY_, 0, std::max(0, int(Content().cy) - int(Client().bottom)));
    }
}

void ListView::UpdateScrollBars() {
    // The flag blocks re-entry, for example through Resized, which checks it too when a bar's
    // change of the client size arrives.
    if (!redraw_ || inScrollUpdate_) return;
    inScrollUpdate_ = true;
    // Showing one bar narrows the room for the other: twice settles it.
    for (int pass = 0; pass < 2; ++pass) {
        ClampScroll();
        SetScrollBars();
    }
    inScrollUpdate_ = false;
}

// Shows the bars the view needs and sets their ranges and positions.
void ListView::SetScrollBars() {
    SCROLLINFO v{sizeof v, SIF_ALL | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
    SCROLLINFO h = v;
    bool wantV = false, wantH = false;
    int n = items_.Count();
    switch (Mode()) {
        case View::Report:
            // The report's vertical bar counts rows, not pixels; the horizontal bar counts pixels.
            v.nMax = std::max(0, n - 1);
            v.nPage = UINT(RowsPerPage());
            v.nPos = top_;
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
    // LVS_NOSCROLL hides both bars; ShowScrollBar is called only when the window's WS_ bit differs
    // from what is wanted.
    bool allowed = !(Style() & LVS_NOSCROLL);
    wantV = wantV && allowed;
    wantH = wantH && allowed;
    if (bool(Style() & WS_VSCROLL) != wantV) ShowScrollBar(hwnd_, SB_VERT, wantV);
    if (bool(Style() & WS_HSCROLL) != wantH) ShowScrollBar(hwnd_, SB_HORZ, wantH);
    // Info goes only to a shown bar.
    if (wantV) SetScrollInfo(hwnd_, SB_VERT, &v, TRUE);
    if (wantH) SetScrollInfo(hwnd_, SB_HORZ, &h, TRUE);
}

void ListView::ScrollChanged() {
    ClampScroll();
    UpdateScrollBars();
    Redraw();
}

bool ListView::EnsureVisible(int i, bool partialOk) {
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
            int col = i / rows, visible = std::max(1, int(c.right) / w);
            if (col < firstColumn_) firstColumn_ = col;
            else if (col >= firstColumn_ + visible) firstColumn_ = col - visible + 1;
            break;
        }
        default: {
            RECT cell = Cell(i);
            if (cell.top < scrollY_) scrollY_ = cell.top;
            else if (cell.bottom > scrollY_ + c.bottom) scrollY_ = cell.bottom - c.bottom;
        }
    }
    // Clamps, updates the bars and repaints in every case, even when nothing moved.
    ScrollChanged();
    return true;
}

// ---- The messages that change or ask the layout ----------------------------------------------------

void ListView::Resized() {
    // A resize during the bar update needs only a repaint, since that update is already clamping.
    if (!inScrollUpdate_) {
        ClampScroll();
        UpdateScrollBars();
    }
    Redraw();
}

void ListView::SetFont(HFONT font, bool redraw) {
    font_ = font;
    // Row height follows the font, so an owner-drawn row is measured anew on the next RowHeight.
    measured_ = false;
    UpdateScrollBars();
    if (redraw) Redraw();
}

void ListView::SetRedraw(bool on) {
    redraw_ = on;
    // Catches up on the bars and the paint that were skipped while redrawing was off.
    if (redraw_) {
        ClampScroll();
        UpdateScrollBars();
        Redraw();
    }
}

// The image lists by LVSIL_ index; any other index, however wide, has none.
HIMAGELIST ListView::ImageList(WPARAM which) const { return which <= LVSIL_STATE ? images_[which] : nullptr; }

HIMAGELIST ListView::SetImageList(WPARAM which, HIMAGELIST list) {
    if (which > LVSIL_STATE) return nullptr;
    // The old list is handed back, not destroyed here; an index past LVSIL_STATE changes nothing.
    HIMAGELIST old = images_[which];
    images_[which] = list;
    UpdateScrollBars();
    Redraw();
    return old;
}

LRESULT ListView::GetItemRect(int i, RECT* r) {
    if (!r || !items_.Valid(i)) return FALSE;
    // On entry the rectangle's left holds the LVIR_ code; kStateRect and anything outside
    // LVIR_BOUNDS..LVIR_SELECTBOUNDS fail.
    int code = r->left;
    if (code < LVIR_BOUNDS || code > LVIR_SELECTBOUNDS) return FALSE;
    *r = ItemRect(i, code);
    return TRUE;
}

LRESULT ListView::GetSubItemRect(int i, RECT* r) {
    if (!r || !items_.Valid(i) || Mode() != View::Report) return FALSE;
    // top holds the sub-item and left the code; a report with no columns still has sub-item 0.
    int sub = r->top, code = r->left;
    if (sub < 0 || sub >= std::max(1, int(columns_.size()))) return FALSE;
    if (sub == 0) {
        *r = ItemRect(i, code == LVIR_LABEL || code == LVIR_ICON ? code : LVIR_BOUNDS);
        // Sub-item 0 uses the item's parts, but its bounds stop at column 0's edge;
        // LVIR_SELECTBOUNDS becomes bounds.
        if (code == LVIR_BOUNDS && !columns_.empty()) r->right = r->left + columns_[0].width;
        return TRUE;
    }
    RECT b = ItemRect(i, LVIR_BOUNDS);
    *r = ColumnRect(sub, b.top, b.bottom);
    return TRUE;
}

LRESULT ListView::HitTestMessage(LVHITTESTINFO* info, bool subItems) {
    if (!info) return -1;
    int i, sub = 0;
    info->flags = HitTest(info->pt, &i, subItems ? &sub : nullptr);
    info->iItem = i;
    if (subItems) info->iSubItem = sub;
    return i;
}

LRESULT ListView::NextItem(int start, UINT flags) {
    int n = items_.Count();
    // The LVNI_ flags become the LVIS_ states an item must have, all of them.
    UINT stateMask = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    UINT want = (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0) | (flags & LVNI_SELECTED ? LVIS_SELECTED : 0) |
                (flags & LVNI_CUT ? LVIS_CUT : 0) | (flags & LVNI_DROPHILITED ? LVIS_DROPHILITED : 0);
    UINT direction = flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT);
    if (!direction) {
        // Focus alone answers focus_ when it lies after start, else -1.
        if (want == LVIS_FOCUSED) return items_.Valid(focus_) && focus_ > start ? focus_ : -1;
        // Other states are searched forward in the store; no state asked gives the next index, or
        // -1 past the end.
        return stateMask ? items_.NextWithState(start, want) : (start + 1 < n ? start + 1 : -1);
    }
    int vk = (direction & LVNI_ABOVE)    ? VK_UP
             : (direction & LVNI_BELOW)  ? VK_DOWN
             : (direction & LVNI_TOLEFT) ? VK_LEFT
                                         : VK_RIGHT;
    // Walks by arrow-key steps until an item has every wanted state; a step that does not move (an
    // edge, or left or right in a report) ends with -1.
    for (int i = start;;) {
        int next = Neighbour(i, vk);
        if (next == i || next < 0) return -1;
        i = next;
        if ((items_.State(i) & want) == want) return i;
    }
}

LRESULT ListView::Arrange() {
    if (!items_.OwnerData())
        for (int i = 0; i < items_.Count(); ++i) items_.At(i).placed = false;
    UpdateScrollBars();
    Redraw();
    return TRUE;
}

LRESULT ListView::ColumnWidth(WPARAM i) {
    // List view has one cell width, whatever index is asked.
    if (Mode() == View::List) return ListCellWidth();
    return i < columns_.size() ? columns_[i].width : 0;
}

LRESULT ListView::GetViewRect(RECT* r) {
    if (!r) return FALSE;
    SIZE s = Content();
    POINT o = Offset();
    *r = RECT{o.x, o.y, o.x + s.cx, o.y + s.cy};
    return TRUE;
}

LRESULT ListView::GetOrigin(POINT* p) {
    if (!p) return FALSE;
    POINT o = Offset();
    *p = POINT{-o.x, Mode() == View::Report ? 0 : -o.y};
    return Mode() == View::Icon || Mode() == View::SmallIcon;
}

LRESULT ListView::TopIndex() {
    if (Mode() == View::Report) return top_;
    // The first item of the first visible column.
    if (Mode() == View::List) return LRESULT(firstColumn_) * ListRows();
    return 0;
}

LRESULT ListView::CountPerPage() {
    if (Mode() == View::Report) return RowsPerPage();
    if (Mode() == View::List)
        return LRESULT(ListRows()) * std::max(1, int(Client().right) / std::max(1, ListCellWidth()));
    // Icon views count every item as on the page.
    return items_.Count();
}

LRESULT ListView::StringWidth(LPCWSTR s) const { return s ? TextWidth(s) : 0; }

LRESULT ListView::ItemSpacing(bool small) {
    // Width in the low word, height in the high, each cut to 16 bits.
    if (small) return MAKELONG(WORD(ListCellWidth()), WORD(RowHeight()));
    SIZE c = IconCell();
    return MAKELONG(WORD(c.cx), WORD(c.cy));
}

LRESULT ListView::SetIconSpacing(LPARAM spacing) {
    SIZE old = IconCell();
    // -1 brings back the default 72x64; otherwise low word is width, high word height. The
    // previous effective spacing is returned.
    iconSpacing_ = spacing == -1 ? SIZE{0, 0} : SIZE{LOWORD(spacing), HIWORD(spacing)};
    UpdateScrollBars();
    Redraw();
    return MAKELONG(WORD(old.cx), WORD(old.cy));
}

LRESULT ListView::SetItemPosition(int i, POINT at) {
    if (!items_.Valid(i) || items_.OwnerData()) return FALSE;
    Item& it = items_.At(i);
    // Stored in view coordinates; GridCell uses it in the icon and small-icon views.
    it.placed = true;
    it.position = at;
    UpdateScrollBars();
    Redraw();
    return TRUE;
}

LRESULT ListView::GetItemPosition(int i, POINT* p) {
    if (!p || !items_.Valid(i)) return FALSE;
    // The client top-left of the bounds, after scrolling.
    RECT r = ItemRect(i, LVIR_BOUNDS);
    *p = POINT{r.left, r.top};
    return TRUE;
}

LRESULT ListView::ApproximateViewRect(int count) {
    int n = count == -1 ? items_.Count() : count;
    if (Mode() == View::Report) return MAKELONG(WORD(TotalWidth()), WORD(HeaderHeight() + n * RowHeight()));
    SIZE c = Mode() == View::Icon ? IconCell() : SIZE{ListCellWidth(), RowHeight()};
    int per = PerRow(c.cx);
    // Cells per row that fit now, rows rounded up: 10 items, 4 per row, 64 high give 288x192.
    return MAKELONG(WORD(per * c.cx), WORD(((n + per - 1) / per) * c.cy));
}

}  // namespace controls::listview
