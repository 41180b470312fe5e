// The list view's painting: the background, the column headers, each item
// that the dirty rectangle touches (its check box or state image, picture,
// label and sub-items, or the parent's drawing of an owner-drawn row) and
// the grid lines. It draws where the layout puts things and changes nothing.
#include <algorithm>

#include "platform/controls/imagelist_use.h"
#include "platform/controls/listview_internal.h"

namespace controls::listview {

namespace {

// The colour of the hot item's label and its underline.
constexpr COLORREF kHotColour = RGB(0, 0, 255);

void FillColour(HDC dc, const RECT& r, COLORREF colour) {
    // A brush is made and deleted on each call.
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// A column's LVCFMT_ justification as DrawText alignment; left for anything else.
UINT Align(int fmt) {
    switch (fmt & LVCFMT_JUSTIFYMASK) {
        case LVCFMT_RIGHT: return DT_RIGHT;
        case LVCFMT_CENTER: return DT_CENTER;
        default: return DT_LEFT;
    }
}

void PaintCheckBox(HDC dc, const RECT& area, bool checked) {
    // The kBox square is centred in the area; the tick is drawn only when checked.
    int x = area.left + (area.right - area.left - kBox) / 2, y = area.top + (area.bottom - area.top - kBox) / 2;
    RECT box{x, y, x + kBox, y + kBox};
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (checked) DrawTick(dc, box, GetSysColor(COLOR_WINDOWTEXT), 3);
}

}  // namespace

LRESULT ListView::EraseBackground(HDC dc) {
    // kNone means the system window colour; returning 1 reports the background as erased.
    FillColour(dc, Client(), bk_ == kNone ? GetSysColor(COLOR_WINDOW) : bk_);
    return 1;
}

void ListView::Paint(HDC dc, const RECT& dirty) {
    RECT c = Client();
    FillColour(dc, dirty, bk_ == kNone ? GetSysColor(COLOR_WINDOW) : bk_);
    HGDIOBJ oldFont = SelectObject(dc, Font());
    SetBkMode(dc, TRANSPARENT);

    int header = HeaderHeight();
    // The header is drawn before clipping; items are then clipped below it so a scrolled row
    // cannot cover it.
    if (header) PaintHeader(dc, header);
    HRGN clip = CreateRectRgn(0, header, c.right, c.bottom);
    SelectClipRgn(dc, clip);
    auto [first, last] = VisibleRange();
    // Owner-data parents learn the visible range before any text is asked for.
    if (items_.OwnerData() && last >= first) {
        NMLVCACHEHINT hint{};
        hint.iFrom = first;
        hint.iTo = last;
        NotifyParentOf(hwnd_, LVN_ODCACHEHINT, &hint.hdr);
    }
    for (int i = first; i <= last; ++i) {
        RECT bounds = ItemRect(i, LVIR_BOUNDS);
        // Paint uses the same widened report band that RedrawItem invalidates, so rows outside the
        // dirty rectangle are skipped.
        if (Mode() == View::Report) bounds.right = std::max(bounds.right, c.right);
        RECT overlap;
        if (!IntersectRect(&overlap, &bounds, &dirty)) continue;
        if (OwnerDraw()) PaintOwnerRow(dc, i);
        else PaintItem(dc, i);
    }
    if ((exStyle_ & LVS_EX_GRIDLINES) && Mode() == View::Report) PaintGrid(dc, first, last);
    // Clip, region and font are put back in the reverse order of setting.
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    SelectObject(dc, oldFont);
}

void ListView::PaintHeader(HDC dc, int header) {
    RECT c = Client();
    RECT strip{0, 0, c.right, header};
    FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (int k = 0; k < int(columns_.size()); ++k) {
        RECT r = ColumnRect(k, 0, header);
        if (r.right <= 0 || r.left >= c.right) continue;
        RECT edge = r;
        // The pressed column draws sunken.
        DrawEdge(dc, &edge, pressedColumn_ == k ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        RECT text{r.left + 4, r.top, r.right - 4, r.bottom};
        const std::u16string& s = columns_[size_t(k)].text;
        DrawTextW(dc, s.c_str(), int(s.size()), &text,
                  Align(columns_[size_t(k)].fmt) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    int right = -scrollX_ + TotalWidth();
    // Past the last column the empty strip gets a raised edge, from 0 when every column is
    // scrolled away.
    if (right < c.right) {
        RECT rest{std::max(0, right), 0, c.right, header};
        DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
    }
}

void ListView::PaintOwnerRow(HDC dc, int i) {
    UINT state = items_.ShownState(i);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTVIEW;
    dis.CtlID = UINT(GetDlgCtrlID(hwnd_));
    dis.itemID = UINT(i);
    dis.itemAction = ODA_DRAWENTIRE;
    if (state & LVIS_SELECTED) dis.itemState |= ODS_SELECTED;
    // Focus is shown only while the control has the keyboard focus.
    if ((state & LVIS_FOCUSED) && focused_) dis.itemState |= ODS_FOCUS;
    if (!IsWindowEnabled(hwnd_)) dis.itemState |= ODS_DISABLED;
    dis.hwndItem = hwnd_;
    dis.hDC = dc;
    dis.rcItem = ItemRect(i, LVIR_BOUNDS);
    dis.itemData = ULONG_PTR(items_.Param(i));
    // The saved state undoes whatever the parent changed in the DC before the next row.
    int saved = SaveDC(dc);
    SendMessageW(Parent(), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    RestoreDC(dc, saved);
}

void ListView::PaintItem(HDC dc, int i) {
    UINT state = items_.ShownState(i);
    // Selection shows when focused, with LVS_SHOWSELALWAYS, or for a drop target; active chooses
    // highlight or button-face colours.
    bool selected = (state & (LVIS_SELECTED | LVIS_DROPHILITED)) &&
                    (focused_ || (Style() & LVS_SHOWSELALWAYS) || (state & LVIS_DROPHILITED));
    bool active = focused_ || (state & LVIS_DROPHILITED);
    RECT bounds = ItemRect(i, LVIR_BOUNDS);
    RECT label = ItemRect(i, LVIR_LABEL);
    RECT icon = ItemRect(i, LVIR_ICON);
    RECT box = ItemRect(i, kStateRect);
    if (StateWidth()) PaintStateImage(dc, box, state);
    PaintPicture(dc, icon, i, selected);

    // The label, on the selection colour when selected.
    RECT sel = Mode() == View::Report ? ItemRect(i, LVIR_SELECTBOUNDS) : label;
    // Without full-row selection the band starts at the label, leaving the picture unshaded.
    if (Mode() == View::Report && !FullRow()) sel.left = label.left;
    COLORREF fore = text_;
    if (selected) {
        FillRect(dc, &sel, GetSysColorBrush(active ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        fore = GetSysColor(active ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    } else if (textBk_ != kDefault && textBk_ != kNone) {
        FillColour(dc, label, textBk_);
    }
    if (!IsWindowEnabled(hwnd_)) fore = GetSysColor(COLOR_GRAYTEXT);
    // Hot styling needs LVS_EX_TRACKSELECT and applies only to an unselected item.
    bool hot = hot_ == i && (exStyle_ & LVS_EX_TRACKSELECT) && !selected;
    if (hot) fore = kHotColour;
    PaintLabel(dc, i, label, fore, hot);
    if (Mode() == View::Report) PaintSubItems(dc, i, bounds, fore, selected);
    if ((state & LVIS_FOCUSED) && focused_) DrawFocusRect(dc, &sel);
}

// The check box, or the state image list's picture, in the state column.
void ListView::PaintStateImage(HDC dc, const RECT& box, UINT state) {
    // Bits 12 and up hold the state image; 0 is none, and image k draws entry k-1.
    UINT image = (state & LVIS_STATEIMAGEMASK) >> 12;
    if (images_[LVSIL_STATE]) {
        int cx, cy;
        ImageSize(images_[LVSIL_STATE], &cx, &cy);
        if (image > 0)
            DrawImageAt(images_[LVSIL_STATE], int(image) - 1, dc, box.left, box.top + (box.bottom - box.top - cy) / 2);
    } else if (image > 0) {
        // Without a state list, index 2 draws a ticked box and any other nonzero index an empty
        // one.
        PaintCheckBox(dc, box, image == 2);
    }
}

// Item i's picture from the view's image list, centred in `icon`; an icon
// view without images frames the place.
void ListView::PaintPicture(HDC dc, const RECT& icon, int i, bool selected) {
    // The icon view uses the normal list, every other view the small one.
    HIMAGELIST images = Mode() == View::Icon ? images_[LVSIL_NORMAL] : images_[LVSIL_SMALL];
    int image = images ? items_.Image(i) : -1;
    if (image >= 0) {
        int cx, cy;
        ImageSize(images, &cx, &cy);
        DrawImageAt(images, image, dc, icon.left + (icon.right - icon.left - cx) / 2,
                    icon.top + (icon.bottom - icon.top - cy) / 2);
    } else if (Mode() == View::Icon && !images) {
        FrameRect(dc, &icon, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    if (selected && Mode() == View::Icon && image >= 0) {
        // A selected picture is shaded by the selection colour.
        RECT top{icon.left, icon.top, icon.right, icon.top + 1};
        FillColour(dc, top, GetSysColor(COLOR_HIGHLIGHT));
    }
}

// Item i's text in `label` (none while it is being edited), underlined when hot.
void ListView::PaintLabel(HDC dc, int i, const RECT& label, COLORREF fore, bool hot) {
    SetTextColor(dc, fore);
    std::u16string text = editItem_ == i && edit_ ? std::u16string() : items_.Text(i, 0);
    RECT textRect{label.left + kLabelPad, label.top, label.right - kLabelPad, label.bottom};
    UINT fmt = DT_NOPREFIX | DT_END_ELLIPSIS;
    if (Mode() == View::Icon) {
        // Icon-view labels are centred and wrap unless LVS_NOLABELWRAP.
        fmt |= DT_CENTER | ((Style() & LVS_NOLABELWRAP) ? DT_SINGLELINE : DT_WORDBREAK);
    } else {
        fmt |= DT_SINGLELINE | DT_VCENTER;
        if (Mode() == View::Report && !columns_.empty()) fmt |= Align(columns_[0].fmt);
    }
    DrawTextW(dc, text.c_str(), int(text.size()), &textRect, fmt);
    if (!hot) return;
    // The underline sits two pixels above the bottom and is no longer than the text or the box.
    RECT line{textRect.left, textRect.bottom - 2,
              textRect.left + std::min<int>(TextWidth(text), textRect.right - textRect.left), textRect.bottom - 1};
    FillColour(dc, line, kHotColour);
}

// A report row's other columns.
void ListView::PaintSubItems(HDC dc, int i, const RECT& bounds, COLORREF fore, bool selected) {
    for (int k = 1; k < int(columns_.size()); ++k) {
        RECT col = ColumnRect(k, bounds.top, bounds.bottom);
        if (col.right <= 0 || col.left >= Client().right) continue;
        // The column's subItem field chooses the text.
        std::u16string s = items_.Text(i, columns_[size_t(k)].subItem);
        // Sub-items take the selection colour only with full-row selection; otherwise normal text,
        // or grey when disabled.
        SetTextColor(dc, selected && FullRow() ? fore : (IsWindowEnabled(hwnd_) ? text_ : GetSysColor(COLOR_GRAYTEXT)));
        RECT r{col.left + 6, col.top, col.right - 6, col.bottom};
        DrawTextW(dc, s.c_str(), int(s.size()), &r,
                  Align(columns_[size_t(k)].fmt) | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
}

void ListView::PaintGrid(HDC dc, int first, int last) {
    HBRUSH line = GetSysColorBrush(COLOR_BTNFACE);
    RECT c = Client();
    // Column lines run to the last visible row's bottom, or only to the header when no item shows.
    int bottom = last >= first ? int(ItemRect(last, LVIR_BOUNDS).bottom) : HeaderHeight();
    for (int i = first; i <= last; ++i) {
        RECT b = ItemRect(i, LVIR_BOUNDS);
        // A one-pixel line on each row's bottom, up to the client edge.
        RECT r{b.left, b.bottom - 1, std::min<LONG>(b.right, c.right), b.bottom};
        FillRect(dc, &r, line);
    }
    for (int k = 0; k < int(columns_.size()); ++k) {
        RECT col = ColumnRect(k, HeaderHeight(), bottom);
        RECT r{col.right - 1, col.top, col.right, col.bottom};
        FillRect(dc, &r, line);
    }
}

// ---- The messages that change only what is painted ---------------------------------------------------------

LRESULT ListView::SetColour(COLORREF& which, COLORREF colour) {
    // Any colour field, chosen by reference; the whole client repaints.
    which = colour;
    Redraw();
    return TRUE;
}

LRESULT ListView::SetHotItem(int i) {
    // The previous hot index is returned; the new one is not checked.
    LRESULT old = hot_;
    hot_ = i;
    Redraw();
    return old;
}

}  // namespace controls::listview
