// The list view's items, columns and states as they change: every change the
// parent may refuse is asked of it first (LVN_ITEMCHANGING), made in the
// store, redrawn and told (LVN_ITEMCHANGED, LVN_INSERTITEM, LVN_DELETEITEM);
// the focus and the selection keep their rules (one focused item, one
// selected in a single-selection list); a label is edited in place. The
// parent may do anything while it is told, even destroy the window: every
// step after a notification first checks that the window is still there.
// Where items stand and what is redrawn is the layout's (listview_layout.cpp).
#include <algorithm>
#include <utility>

#include "platform/controls/listview_internal.h"

namespace controls::listview {

namespace {

constexpr int kMeasuredItems = 2000;  // long lists: the first ones stand for all when a column is sized

// Copies `s` into a program's buffer of `room` characters, cut to fit and
// ended with a zero; the characters copied.
size_t CopyText(const std::u16string& s, LPWSTR out, int room) {
    size_t n = std::min<size_t>(s.size(), size_t(room - 1));
    std::copy_n(s.begin(), n, out);
    out[n] = 0;
    return n;
}

}  // namespace

// ---- States, asked and told ---------------------------------------------------------------------------

NMLISTVIEW ListView::Note(int i, UINT newState, UINT oldState, UINT changed) {
    NMLISTVIEW note{};
    note.iItem = i;
    note.uNewState = newState;
    note.uOldState = oldState;
    note.uChanged = changed;
    note.ptAction = lastPen_;
    note.lParam = items_.Param(i);
    return note;
}

// Sets item i's state bits of `mask` to `state`; false when the parent
// refuses or the window went away meanwhile.
bool ListView::ChangeState(int i, UINT state, UINT mask) {
    if (!items_.Valid(i)) return false;
    UINT old = items_.State(i);
    UINT next = (old & ~mask) | (state & mask);
    if (next == old) return true;
    HWND self = hwnd_;
    NMLISTVIEW asking = Note(i, next, old, LVIF_STATE);
    if (NotifyParentOf(hwnd_, LVN_ITEMCHANGING, &asking.hdr)) return false;
    if (!IsWindow(self) || !items_.Valid(i)) return false;
    if (!MakeRoomForState(i, old, next)) return false;
    old = items_.State(i);
    next = (old & ~mask) | (state & mask);
    items_.SetState(i, next);
    if (next & LVIS_FOCUSED) focus_ = i;
    else if (focus_ == i) focus_ = -1;
    if ((next ^ old) & LVIS_SELECTED) selected_ += (next & LVIS_SELECTED) ? 1 : -1;
    RedrawItem(i);
    NMLISTVIEW told = Note(i, next, old, LVIF_STATE);
    NotifyParentOf(hwnd_, LVN_ITEMCHANGED, &told.hdr);
    return IsWindow(self);
}

// Only one item is focused; in a single-selection list only one is selected:
// before item i takes the focus or the selection, the others give it up.
// False when the window went away meanwhile.
bool ListView::MakeRoomForState(int i, UINT old, UINT next) {
    HWND self = hwnd_;
    if ((next & ~old & LVIS_FOCUSED) && focus_ != i && items_.Valid(focus_)) {
        int was = focus_;
        focus_ = -1;
        ChangeState(was, 0, LVIS_FOCUSED);
        if (!IsWindow(self)) return false;
    }
    if ((next & ~old & LVIS_SELECTED) && Single())
        for (int k = items_.NextWithState(-1, LVIS_SELECTED); k >= 0; k = items_.NextWithState(k, LVIS_SELECTED))
            if (k != i) {
                ChangeState(k, 0, LVIS_SELECTED);
                if (!IsWindow(self)) return false;
            }
    return true;
}

void ListView::DeselectAllBut(int keep) {
    HWND self = hwnd_;
    for (int k = items_.NextWithState(-1, LVIS_SELECTED); k >= 0; k = items_.NextWithState(k, LVIS_SELECTED))
        if (k != keep && (!ChangeState(k, 0, LVIS_SELECTED) || !IsWindow(self))) return;
}

// Focuses and selects item i alone (a tap, an arrow key).
void ListView::SelectOnly(int i) {
    HWND self = hwnd_;
    DeselectAllBut(i);
    if (!IsWindow(self)) return;
    ChangeState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    mark_ = i;
}

void ListView::SelectRange(int from, int to) {
    HWND self = hwnd_;
    int lo = std::min(from, to), hi = std::max(from, to);
    for (int k = items_.NextWithState(-1, LVIS_SELECTED); k >= 0; k = items_.NextWithState(k, LVIS_SELECTED))
        if ((k < lo || k > hi) && (!ChangeState(k, 0, LVIS_SELECTED) || !IsWindow(self))) return;
    for (int k = lo; k <= hi; ++k)
        if (!ChangeState(k, LVIS_SELECTED, LVIS_SELECTED) || !IsWindow(self)) return;
    ChangeState(to, LVIS_FOCUSED, LVIS_FOCUSED);
}

void ListView::ToggleCheck(int i) {
    UINT image = (items_.State(i) & LVIS_STATEIMAGEMASK) >> 12;
    ChangeState(i, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

LRESULT ListView::SetItemState(int i, const LVITEMW* item) {
    if (!item) return FALSE;
    HWND self = hwnd_;
    if (i == -1) {
        for (int k = 0; k < items_.Count() && IsWindow(self); ++k) ChangeState(k, item->state, item->stateMask);
        return TRUE;
    }
    if (!items_.Valid(i)) return FALSE;
    if ((item->stateMask & LVIS_SELECTED) && (item->state & LVIS_SELECTED)) mark_ = i;
    return ChangeState(i, item->state, item->stateMask);
}

LRESULT ListView::SetExtendedStyle(DWORD mask, DWORD style) {
    DWORD old = exStyle_;
    exStyle_ = (exStyle_ & ~mask) | (style & mask);
    // Check boxes come in unchecked.
    if ((exStyle_ & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (int i = 0; i < items_.Count(); ++i)
            if (!(items_.State(i) & LVIS_STATEIMAGEMASK))
                items_.SetState(i, items_.State(i) | INDEXTOSTATEIMAGEMASK(1));
    measured_ = false;
    UpdateScrollBars();
    Redraw();
    return old;
}

// ---- Items ----------------------------------------------------------------------------------------------

// Owner data: the number of items the parent holds.
LRESULT ListView::SetItemCount(int count) {
    if (!items_.OwnerData()) return TRUE;
    items_.SetCount(count);
    if (!items_.Valid(focus_)) focus_ = -1;
    selected_ = items_.CountWithState(LVIS_SELECTED);
    ClampScroll();
    UpdateScrollBars();
    Redraw();
    return TRUE;
}

LRESULT ListView::InsertItem(const LVITEMW* in) {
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
    if (Checkboxes() && !(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
    // Focus and selection arrive through the usual path below, after the item is in.
    UINT wanted = it.state & (LVIS_FOCUSED | LVIS_SELECTED);
    it.state &= ~(LVIS_FOCUSED | LVIS_SELECTED);
    int at = std::min(in->iItem, items_.Count());
    if (Sorted()) at = items_.SortedPlace(it.text, Style() & LVS_SORTDESCENDING);
    items_.Insert(at, std::move(it));
    if (focus_ >= at) ++focus_;
    if (mark_ >= at) ++mark_;
    if (hot_ >= at) ++hot_;
    InvalidateFrom(at);
    HWND self = hwnd_;
    NMLISTVIEW note = Note(at, 0, 0, 0);
    NotifyParentOf(hwnd_, LVN_INSERTITEM, &note.hdr);
    if (IsWindow(self) && wanted) ChangeState(at, wanted, wanted);
    return at;
}

// After an item went in at `at`: the bars wait for the next other message
// (rows inserted one after another would set them once each), and a report
// redraws only the rows from the new one on.
void ListView::InvalidateFrom(int at) {
    if (!redraw_) return;
    barsStale_ = true;
    if (Mode() != View::Report) {
        Redraw();
        return;
    }
    RECT r = ItemRect(at, LVIR_BOUNDS);
    RECT c = Client();
    if (r.top < c.bottom) {
        RECT dirty{0, std::max<LONG>(r.top, HeaderHeight()), c.right, c.bottom};
        InvalidateRect(hwnd_, &dirty, TRUE);
    }
}

LRESULT ListView::DeleteItem(int i) {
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

LRESULT ListView::DeleteAll() {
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

LRESULT ListView::GetItem(LVITEMW* out) {
    if (!out || !items_.Valid(out->iItem)) return FALSE;
    int i = out->iItem;
    if ((out->mask & LVIF_TEXT) && out->pszText && out->cchTextMax > 0)
        CopyText(items_.Text(i, out->iSubItem), out->pszText, out->cchTextMax);
    if (out->mask & LVIF_STATE) out->state = items_.State(i) & out->stateMask;
    if (items_.OwnerData()) return TRUE;
    const Item& it = items_.At(i);
    if (out->mask & LVIF_IMAGE) out->iImage = it.image;
    if (out->mask & LVIF_PARAM) out->lParam = it.param;
    if (out->mask & LVIF_INDENT) out->iIndent = it.indent;
    return TRUE;
}

LRESULT ListView::GetItemText(int i, LVITEMW* item) {
    if (!item || !item->pszText || item->cchTextMax <= 0 || !items_.Valid(i)) return 0;
    return LRESULT(CopyText(items_.Text(i, item->iSubItem), item->pszText, item->cchTextMax));
}

LRESULT ListView::SetItem(const LVITEMW* in) {
    if (!in || !items_.Valid(in->iItem) || items_.OwnerData()) return FALSE;
    int i = in->iItem;
    HWND self = hwnd_;
    UINT changed = in->mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT);
    if (changed && in->iSubItem > 0) {
        // A sub-item's text is no part of the item the parent is asked about
        // and told of (its state, image, value): set silently, as a list
        // filled column by column sets thousands of them.
        StoreItem(in);
        RedrawItem(i);
    } else if (changed) {
        NMLISTVIEW asking = Note(i, items_.State(i), items_.State(i), changed);
        if (NotifyParentOf(hwnd_, LVN_ITEMCHANGING, &asking.hdr)) return FALSE;
        if (!IsWindow(self) || !items_.Valid(i)) return FALSE;
        StoreItem(in);
        RedrawItem(i);
        NMLISTVIEW told = Note(i, items_.State(i), items_.State(i), changed);
        NotifyParentOf(hwnd_, LVN_ITEMCHANGED, &told.hdr);
        if (!IsWindow(self)) return FALSE;
    }
    if ((in->mask & LVIF_STATE) && in->iSubItem == 0) return ChangeState(i, in->state, in->stateMask);
    return TRUE;
}

// Stores what `in` gives of an item's (or sub-item's) text, image, value and indent.
void ListView::StoreItem(const LVITEMW* in) {
    Item& it = items_.At(in->iItem);
    if (in->mask & LVIF_TEXT) {
        bool callback = in->pszText == LPSTR_TEXTCALLBACKW;
        std::u16string text = callback || !in->pszText ? std::u16string() : std::u16string(in->pszText);
        if (in->iSubItem == 0) {
            it.text = std::move(text);
            it.textCallback = callback;
        } else if (in->iSubItem > 0) {
            size_t sub = size_t(in->iSubItem);
            if (it.subTexts.size() <= sub) {
                it.subTexts.resize(sub + 1);
                it.subCallback.resize(sub + 1, false);
            }
            it.subTexts[sub] = std::move(text);
            it.subCallback[sub] = callback;
        }
    }
    if (in->iSubItem == 0) {
        if (in->mask & LVIF_IMAGE) it.image = in->iImage;
        if (in->mask & LVIF_PARAM) it.param = in->lParam;
        if (in->mask & LVIF_INDENT) it.indent = in->iIndent;
    }
}

LRESULT ListView::SetItemText(int i, const LVITEMW* item) {
    if (!item) return FALSE;
    LVITEMW set = *item;
    set.mask = LVIF_TEXT;
    set.iItem = i;
    return SetItem(&set);
}

LRESULT ListView::SortItems(PFNLVCOMPARE compare, LPARAM data) {
    bool ok = items_.Sort(compare, data);
    focus_ = items_.NextWithState(-1, LVIS_FOCUSED);
    Redraw();
    return ok;
}

LRESULT ListView::FindItem(int start, const LVFINDINFOW* find) {
    if (!find) return -1;
    bool wrap = find->flags & LVFI_WRAP;
    if (find->flags & LVFI_PARAM) return items_.FindParam(start, find->lParam, wrap);
    if ((find->flags & (LVFI_STRING | LVFI_PARTIAL)) && find->psz)
        return items_.FindText(start, find->psz, !(find->flags & LVFI_PARTIAL), wrap);
    return -1;
}

// ---- Columns -------------------------------------------------------------------------------------------------

LRESULT ListView::InsertColumn(int at, const LVCOLUMNW* in) {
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

LRESULT ListView::SetColumn(int i, const LVCOLUMNW* in) {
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

LRESULT ListView::GetColumn(int i, LVCOLUMNW* out) const {
    if (!out || i < 0 || i >= int(columns_.size())) return FALSE;
    const Column& c = columns_[size_t(i)];
    if (out->mask & LVCF_FMT) out->fmt = c.fmt;
    if (out->mask & LVCF_WIDTH) out->cx = c.width;
    if ((out->mask & LVCF_TEXT) && out->pszText && out->cchTextMax > 0) CopyText(c.text, out->pszText, out->cchTextMax);
    if (out->mask & LVCF_SUBITEM) out->iSubItem = c.subItem;
    if (out->mask & LVCF_IMAGE) out->iImage = c.image;
    return TRUE;
}

LRESULT ListView::DeleteColumn(WPARAM i) {
    if (i >= columns_.size()) return FALSE;
    columns_.erase(columns_.begin() + ptrdiff_t(i));
    UpdateScrollBars();
    Redraw();
    return TRUE;
}

LRESULT ListView::SetColumnWidth(int i, int cx) {
    if (Mode() == View::List) {
        listColumnWidth_ = std::max(1, cx);
        UpdateScrollBars();
        Redraw();
        return TRUE;
    }
    if (i < 0 || i >= int(columns_.size())) return FALSE;
    bool automatic = cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER;
    columns_[size_t(i)].width = automatic ? AutoColumnWidth(i, cx == LVSCW_AUTOSIZE_USEHEADER) : std::max(0, cx);
    UpdateScrollBars();
    Redraw();
    return TRUE;
}

// Column i wide enough for its widest text (and, `useHeader`, its title;
// the last column then fills the window).
int ListView::AutoColumnWidth(int i, bool useHeader) {
    const Column& c = columns_[size_t(i)];
    int widest = 0;
    int n = std::min(items_.Count(), kMeasuredItems);
    for (int k = 0; k < n; ++k) widest = std::max(widest, TextWidth(items_.Text(k, c.subItem)));
    widest += i == 0 ? StateWidth() + SmallIconWidth() + 2 * kLabelPad + 2 : 12;
    if (useHeader) {
        widest = std::max(widest, TextWidth(c.text) + 12);
        if (i == int(columns_.size()) - 1) {
            int before = TotalWidth() - c.width;
            widest = std::max(widest, int(Client().right) - before);
        }
    }
    return widest;
}

// ---- Label editing ------------------------------------------------------------------------------------------

// The label editor's window procedure, over the edit control's own: Enter
// keeps the text, Escape drops it, and losing the focus keeps it.
LRESULT CALLBACK ListView::EditProc(HWND edit, UINT msg, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<ListView*>(GetWindowLongW(GetParent(edit), kObjectSlot));
    WNDPROC base = self ? self->editBase_ : nullptr;
    if (!self || !base) return DefWindowProcW(edit, msg, w, l);
    switch (msg) {
        case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CallWindowProcW(base, edit, msg, w, l);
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
            if (self->edit_ == edit) self->EndEdit(true);
            return r;
        }
        default: break;
    }
    return CallWindowProcW(base, edit, msg, w, l);
}

HWND ListView::EditLabel(int i) {
    HWND self = hwnd_;
    EndEdit(true);
    if (!IsWindow(self) || !items_.Valid(i) || !(Style() & LVS_EDITLABELS)) return nullptr;
    EnsureVisible(i, false);
    std::u16string text = items_.Text(i, 0);
    NMLVDISPINFOW note{};
    note.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    note.item.iItem = i;
    note.item.state = items_.State(i);
    note.item.pszText = text.data();
    note.item.cchTextMax = int(text.size()) + 1;
    note.item.lParam = items_.Param(i);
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
    editBase_ = reinterpret_cast<WNDPROC>(GetWindowLongW(edit_, GWL_WNDPROC));
    SetWindowLongW(edit_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&ListView::EditProc));
    SendMessageW(edit_, EM_SETSEL, 0, -1);
    SetFocus(edit_);
    RedrawItem(i);
    return edit_;
}

// LVM_EDITLABELW: a negative item ends an edit without keeping it.
HWND ListView::EditLabelMessage(int i) {
    if (i >= 0) return EditLabel(i);
    EndEdit(false);
    return nullptr;
}

// Ends a label edit: the parent hears the typed text (none when
// cancelled) and, answering TRUE, has it become the label.
void ListView::EndEdit(bool commit) {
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
    note.item.lParam = items_.Param(i);
    LRESULT accept = NotifyParentOf(hwnd_, LVN_ENDLABELEDITW, &note.hdr);
    if (IsWindow(edit)) DestroyWindow(edit);
    if (!IsWindow(self)) return;
    if (commit && accept && items_.Valid(i) && !items_.OwnerData() && !items_.At(i).textCallback) {
        items_.At(i).text = text;
        // Sorted lists keep their order when a label changes.
        if (Sorted()) {
            items_.Resort(Style() & LVS_SORTDESCENDING);
            focus_ = items_.NextWithState(-1, LVIS_FOCUSED);
        }
    }
    RedrawItem(i);
    Redraw();
}

}  // namespace controls::listview
