// The list view's input: the pen (a tap selects, a tap on a check box
// toggles it, a double tap activates, a drag begins one, a second tap on a
// focused label edits it, a tap on a column header clicks the column), the
// keys and typed letters, the focus, and scrolling by the bars or the
// program. The changes themselves are the items' (listview_items.cpp).
#include <algorithm>
#include <cstdlib>

#include "platform/controls/listview_internal.h"
#include "platform/user/scroll.h"

namespace controls::listview {

namespace {
constexpr int kDragStart = 5;  // pixels the pen moves before a drag begins
constexpr UINT kTypeAheadMs = 1000;
}  // namespace

void ListView::FocusChanged(bool focused) {
    focused_ = focused;
    Redraw();
    NMHDR note{};
    NotifyParentOf(hwnd_, focused_ ? NM_SETFOCUS : NM_KILLFOCUS, &note);
}

// ---- The pen -------------------------------------------------------------------------------------------

void ListView::PenDown(POINT pt, WPARAM keys, bool dbl) {
    HWND self = hwnd_;
    EndEdit(true);
    if (!IsWindow(self)) return;
    KillTimer(hwnd_, kEditTimer);
    bool wasFocused = GetFocus() == hwnd_;
    if (!wasFocused) SetFocus(hwnd_);
    if (!IsWindow(self)) return;
    lastPen_ = pt;
    downPoint_ = pt;
    dragSent_ = false;
    if (PenDownOnHeader(pt)) return;
    int sub = 0, i;
    UINT flags = HitTest(pt, &i, &sub);
    int focusBefore = focus_;
    bool wasSelected = i >= 0 && (items_.State(i) & LVIS_SELECTED);
    if (i >= 0 && (flags & LVHT_ONITEMSTATEICON) && Checkboxes()) {  // a double tap toggles twice
        ToggleCheck(i);
        pressed_ = -2;
        return;
    }
    pressed_ = i;
    SetCapture(hwnd_);
    SelectByPen(i, keys);
    if (!IsWindow(self)) return;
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

// A press in the header strip: a column header is held down until the pen
// lifts. True when the press was the header's.
bool ListView::PenDownOnHeader(POINT pt) {
    if (pt.y >= HeaderHeight()) return false;
    int col = ColumnAt(pt);
    if (col >= 0 && !(Style() & LVS_NOSORTHEADER)) {
        pressedColumn_ = col;
        SetCapture(hwnd_);
        Redraw();
    }
    return true;
}

// The selection a tap on item i (none: -1) makes, with Control adding or
// taking away one item and Shift selecting from the mark.
void ListView::SelectByPen(int i, WPARAM keys) {
    if (i < 0) {
        DeselectAllBut(-1);
    } else if ((keys & MK_CONTROL) && !Single()) {
        ChangeState(i, (items_.State(i) & LVIS_SELECTED) ? LVIS_FOCUSED : LVIS_SELECTED | LVIS_FOCUSED,
                    LVIS_SELECTED | LVIS_FOCUSED);
        mark_ = i;
    } else if ((keys & MK_SHIFT) && !Single() && items_.Valid(mark_)) {
        SelectRange(mark_, i);
    } else {
        SelectOnly(i);
    }
}

void ListView::PenMove(POINT pt) {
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
    if (std::abs(pt.x - downPoint_.x) > kDragStart || std::abs(pt.y - downPoint_.y) > kDragStart) {
        dragSent_ = true;
        editCandidate_ = false;
        NMLISTVIEW note = Note(pressed_, 0, 0, 0);
        note.ptAction = downPoint_;
        NotifyParentOf(hwnd_, LVN_BEGINDRAG, &note.hdr);
    }
}

void ListView::PenUp(POINT pt) {
    HWND self = hwnd_;
    lastPen_ = pt;
    if (pressedColumn_ >= 0) {
        ColumnPenUp(pt);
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
    if (editCandidate_ && hit == i && i >= 0 && !dragSent_) {
        editPending_ = i;
        SetTimer(hwnd_, kEditTimer, GetDoubleClickTime(), nullptr);
    }
    editCandidate_ = false;
    if ((exStyle_ & LVS_EX_ONECLICKACTIVATE) && hit >= 0 && hit == i) Activate(LVN_ITEMACTIVATE, hit, sub, pt);
}

// The pen lifts from a held column header: a click when it is still on it.
void ListView::ColumnPenUp(POINT pt) {
    int col = pressedColumn_;
    pressedColumn_ = -1;
    ReleaseCapture();
    Redraw();
    if (ColumnAt(pt) == col && pt.y >= 0 && pt.y < HeaderHeight()) {
        NMLISTVIEW note = Note(-1, 0, 0, 0);
        note.iSubItem = col;
        NotifyParentOf(hwnd_, LVN_COLUMNCLICK, &note.hdr);
    }
}

void ListView::Activate(UINT code, int i, int sub, POINT pt) {
    NMITEMACTIVATE note{};
    note.iItem = i;
    note.iSubItem = sub;
    note.ptAction = pt;
    note.uNewState = items_.State(i);
    note.lParam = items_.Param(i);
    if (GetKeyState(VK_SHIFT) & 0x8000) note.uKeyFlags |= 0x0004;    // LVKF_SHIFT
    if (GetKeyState(VK_CONTROL) & 0x8000) note.uKeyFlags |= 0x0002;  // LVKF_CONTROL
    NotifyParentOf(hwnd_, code, &note.hdr);
}

void ListView::CaptureChanged(HWND taker) {
    if (taker != hwnd_) pressed_ = -2;
}

void ListView::TimerFired(UINT_PTR timer) {
    if (timer == kEditTimer) {
        KillTimer(hwnd_, kEditTimer);
        if (editPending_ >= 0 && items_.Valid(editPending_)) EditLabel(editPending_);
        editPending_ = -1;
    } else if (timer == kTypeTimer) {
        KillTimer(hwnd_, kTypeTimer);
        typed_.clear();
    }
}

// ---- Keys ------------------------------------------------------------------------------------------------

void ListView::Key(int vk) {
    HWND self = hwnd_;
    NMLVKEYDOWN note{};
    note.wVKey = WORD(vk);
    NotifyParentOf(hwnd_, LVN_KEYDOWN, &note.hdr);
    if (!IsWindow(self)) return;
    bool ctrl = GetKeyState(VK_CONTROL) & 0x8000, shift = GetKeyState(VK_SHIFT) & 0x8000;
    switch (vk) {
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END: MoveByKey(vk, ctrl, shift); return;
        case VK_SPACE: SpaceKey(ctrl); return;
        case VK_RETURN: {
            NMHDR hdr{};
            NotifyParentOf(hwnd_, NM_RETURN, &hdr);
            if (IsWindow(self) && items_.Valid(focus_)) Activate(LVN_ITEMACTIVATE, focus_, 0, lastPen_);
            return;
        }
        case VK_F2:
            if ((Style() & LVS_EDITLABELS) && items_.Valid(focus_)) EditLabel(focus_);
            return;
        default: return;
    }
}

// An arrow or paging key: a report scrolls sideways on Left and Right; else
// the focus moves, selecting from the mark with Shift, alone without Control.
void ListView::MoveByKey(int vk, bool ctrl, bool shift) {
    if (Mode() == View::Report && (vk == VK_LEFT || vk == VK_RIGHT)) {
        scrollX_ += vk == VK_RIGHT ? 8 : -8;
        ScrollChanged();
        return;
    }
    int to = Neighbour(focus_, vk);
    if (to < 0) return;
    HWND self = hwnd_;
    if (shift && !Single() && items_.Valid(mark_)) SelectRange(mark_, to);
    else if (ctrl && !Single()) ChangeState(to, LVIS_FOCUSED, LVIS_FOCUSED);
    else SelectOnly(to);
    if (IsWindow(self)) EnsureVisible(to, false);
}

// Space toggles the focused item's check box, or (with Control) its selection.
void ListView::SpaceKey(bool ctrl) {
    if (!items_.Valid(focus_)) return;
    if (Checkboxes()) ToggleCheck(focus_);
    else if (ctrl && !Single())
        ChangeState(focus_, items_.State(focus_) & LVIS_SELECTED ? 0 : LVIS_SELECTED, LVIS_SELECTED);
    else SelectOnly(focus_);
}

// Letters typed within a second of each other find the next item whose text starts with them.
void ListView::TypeAhead(char16_t ch) {
    if (ch < u' ' || items_.OwnerData() || items_.Count() == 0) return;
    typed_.push_back(ch);
    SetTimer(hwnd_, kTypeTimer, kTypeAheadMs, nullptr);
    // The first letter looks past the focused item, the next ones from it on (from the first with none focused).
    int start = typed_.size() == 1 ? focus_ : std::max(focus_, 0) - 1;
    int found = items_.FindText(start, typed_, false, true);
    if (found < 0) return;
    HWND self = hwnd_;
    SelectOnly(found);
    if (IsWindow(self)) EnsureVisible(found, false);
}

// ---- Scrolling by the bars and the program --------------------------------------------------------------------

// A bar's code; thumb positions come in `thumb` (16 bits) and, beyond, from the bar.
void ListView::ScrollBarMoved(bool vertical, WORD code, WORD thumb) {
    EndEdit(true);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd_, vertical ? SB_VERT : SB_HORZ, &si);
    View mode = Mode();
    int line, page, pos;
    if (mode == View::Report && vertical) {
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
        case SB_THUMBPOSITION: pos = si.nMax > 0xFFFF ? si.nTrackPos : thumb; break;
        case SB_TOP: pos = 0; break;
        case SB_BOTTOM: pos = si.nMax; break;
        default: return;
    }
    if (mode == View::Report && vertical) top_ = pos;
    else if (mode == View::Report) scrollX_ = pos;
    else if (mode == View::List) firstColumn_ = pos;
    else scrollY_ = pos;
    ScrollChanged();
}

// LVM_SCROLL: by pixels, rounded up to whole rows or list columns.
LRESULT ListView::Scroll(int dx, int dy) {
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
        default: scrollY_ += dy;
    }
    EndEdit(true);
    ScrollChanged();
    return TRUE;
}

}  // namespace controls::listview
