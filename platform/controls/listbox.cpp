// LISTBOX: a column of items, each a text and a data value, with single,
// multiple (each tap toggles) or extended (Shift and Ctrl ranges) selection,
// kept sorted on request, drawn by the list or by its owner (fixed or
// per-item heights), scrolled by its bar, the pen and the keys.
//
// Notifications go to the parent as WM_COMMAND, with LBS_NOTIFY: LBN_SELCHANGE
// (the user changed the selection; a program's own LB_SETCURSEL says
// nothing), LBN_DBLCLK, LBN_SETFOCUS and LBN_KILLFOCUS; and always
// LBN_ERRSPACE when an item cannot be added. A combo box's list reports to
// the combo instead (listbox_internal.h).
#include "platform/controls/standard.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/base/text.h"
#include "platform/controls/control.h"
#include "platform/controls/listbox_internal.h"
#include "platform/user/scroll.h"

namespace controls {
namespace {

constexpr int kTextInset = 2;  // between an item's left edge and its text
constexpr int kMaxItemHeight = 255;

class ListBox : public ControlBase {
public:
    ListBox(HWND hwnd, const CREATESTRUCTW& cs) : hwnd_(hwnd), madeHeight_(cs.cy) {
        auto* combo = static_cast<const ComboList*>(cs.lpCreateParams);
        if (combo && combo->magic == kComboListMagic) {
            combo_ = combo->combo;
            dropDown_ = combo->dropDown;
        }
    }

    LRESULT Handle(UINT msg, WPARAM w, LPARAM l) {
        if (msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT) return ListMessage(msg, w, l);
        switch (msg) {
            case WM_CREATE: return Created();
            case WM_DESTROY: return Destroying();
            case WM_PAINT: return PaintWindow(hwnd_, [this](HDC dc) { Paint(dc); });
            case WM_ERASEBKGND: return 1;
            case WM_SIZE: return Resized();
            case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
            case WM_SETFONT: return SetFont(reinterpret_cast<HFONT>(w), l != 0);
            case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
            case WM_ENABLE: Invalidate(); return 0;
            case WM_SETFOCUS: return FocusChanged(true);
            case WM_KILLFOCUS: return FocusChanged(false);
            case WM_LBUTTONDOWN: PenDown(PenPoint(l), w, false); return 0;
            case WM_LBUTTONDBLCLK: PenDown(PenPoint(l), w, true); return 0;
            case WM_MOUSEMOVE: PenMove(PenPoint(l)); return 0;
            case WM_LBUTTONUP: PenUp(PenPoint(l)); return 0;
            case WM_CAPTURECHANGED: return CaptureChanged(reinterpret_cast<HWND>(l));
            case WM_KEYDOWN: KeyDown(int(w)); return 0;
            case WM_CHAR: Char(char16_t(w)); return 0;
            case WM_VSCROLL: Scrolled(LOWORD(w), int(HIWORD(w))); return 0;
            default: return DefWindowProcW(hwnd_, msg, w, l);
        }
    }

private:
    struct Item {
        std::u16string text;
        ULONG_PTR data = 0;
        int height = 0;  // variable-height lists only
        bool selected = false;
    };

    DWORD Style() const { return DWORD(GetWindowLongW(hwnd_, GWL_STYLE)); }
    bool OwnerDrawn() const { return Style() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
    bool Variable() const { return Style() & LBS_OWNERDRAWVARIABLE; }
    // An owner-drawn list without LBS_HASSTRINGS keeps only the data the
    // program gives in place of a text.
    bool HasStrings() const { return !OwnerDrawn() || (Style() & LBS_HASSTRINGS); }
    bool Multi() const { return Style() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
    bool Extended() const { return Style() & LBS_EXTENDEDSEL; }
    bool NoSel() const { return Style() & LBS_NOSEL; }
    bool Valid(int i) const { return i >= 0 && i < int(items_.size()); }
    Item& At(int i) { return *items_[size_t(i)]; }
    const Item& At(int i) const { return *items_[size_t(i)]; }
    int Count() const { return int(items_.size()); }

    // ---- The list's messages ---------------------------------------------------------------

    LRESULT ListMessage(UINT msg, WPARAM w, LPARAM l) {
        switch (msg) {
            case LB_ADDSTRING: return Add(l);
            case LB_INSERTSTRING: return Insert(int(w), l);
            case LB_DELETESTRING: return Delete(int(w));
            case LB_RESETCONTENT: Reset(); return LB_OKAY;
            case LB_GETCOUNT: return LRESULT(items_.size());
            case LB_GETTEXT: return GetText(int(w), reinterpret_cast<LPWSTR>(l));
            case LB_GETTEXTLEN: return GetTextLength(int(w));
            case LB_GETITEMDATA: return Valid(int(w)) ? LRESULT(At(int(w)).data) : LB_ERR;
            case LB_SETITEMDATA: return SetItemData(int(w), ULONG_PTR(l));
            case LB_SETCURSEL: return SetCurSel(int(w));
            case LB_GETCURSEL: return Multi() ? caret_ : cur_;
            case LB_SETSEL: return SetSel(w != 0, int(l));
            case LB_GETSEL: return Valid(int(w)) ? LRESULT(At(int(w)).selected ? 1 : 0) : LB_ERR;
            case LB_GETSELCOUNT: return SelectedCount();
            case LB_GETSELITEMS: return SelectedItems(reinterpret_cast<int*>(l), int(w));
            case LB_SELITEMRANGE: return SelectRange(w != 0, int(LOWORD(l)), int(HIWORD(l)));
            case LB_SELITEMRANGEEX: return SelectRangeEx(int(w), int(l));
            case LB_SELECTSTRING: return SelectString(int(w), l);
            case LB_FINDSTRING: return Find(int(w), l, false);
            case LB_FINDSTRINGEXACT: return Find(int(w), l, true);
            case LB_GETTOPINDEX: return top_;
            case LB_SETTOPINDEX: return SetTopIndex(w);
            case LB_GETITEMRECT: return GetItemRect(w, reinterpret_cast<RECT*>(l));
            case LB_ITEMFROMPOINT: return ItemFromPoint(PenPoint(l));
            case LB_SETITEMHEIGHT: return SetItemHeight(int(w), int(LOWORD(l)));
            case LB_GETITEMHEIGHT: return GetItemHeight(int(w));
            case LB_SETANCHORINDEX: return SetAnchorIndex(int(w));
            case LB_GETANCHORINDEX: return anchor_;
            case LB_SETCARETINDEX: return SetCaretIndex(int(w));
            case LB_GETCARETINDEX: return caret_ >= 0 ? caret_ : 0;
            case LB_INITSTORAGE: return InitStorage(size_t(w));
            case LB_SETTABSTOPS: return TRUE;  // the text is drawn with tabs expanded every eight characters
            case LB_SETHORIZONTALEXTENT: horizontalExtent_ = int(w); return 0;
            case LB_GETHORIZONTALEXTENT: return horizontalExtent_;
            case LB_SETCOLUMNWIDTH: return 0;
            case LB_SETLOCALE: return std::exchange(locale_, LCID(w));
            case LB_GETLOCALE: return locale_;
            // No list of this platform is without its data or lists files.
            case LB_SETCOUNT:
            case LB_DIR:
            case LB_ADDFILE: return LB_ERR;
            default: return DefWindowProcW(hwnd_, msg, w, l);
        }
    }

    LRESULT Created() {
        itemHeight_ = FontHeight(font_);
        if (OwnerDrawn() && !Variable()) MeasureFixed();
        FitHeight();
        UpdateScrollBar();
        return 0;
    }

    LRESULT Destroying() {
        for (int i = int(items_.size()) - 1; i >= 0; --i) SendDeleteItem(i);
        items_.clear();
        return 0;
    }

    LRESULT Resized() {
        top_ = ClampTop(top_);
        UpdateScrollBar();
        return 0;
    }

    LRESULT SetFont(HFONT font, bool redraw) {
        font_ = font;
        if (!OwnerDrawn()) {
            itemHeight_ = FontHeight(font_);
            FitHeight();
            UpdateScrollBar();
        }
        if (redraw) Invalidate();
        return 0;
    }

    LRESULT FocusChanged(bool focused) {
        focused_ = focused;
        if (focused && caret_ < 0 && !items_.empty()) caret_ = top_;  // the focus shows on an item
        InvalidateItem(caret_);
        Notify(focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    }

    // The capture taken away ends a press; a dropped-down combo list closes without a choice.
    LRESULT CaptureChanged(HWND taker) {
        if (taker == hwnd_) return 0;
        tracking_ = false;
        if (dropDown_ && IsWindowVisible(hwnd_)) PostMessageW(combo_, kMsgListClose, FALSE, 0);
        return 0;
    }

    // Without strings, an item's "text" is its data value.
    LRESULT GetTextLength(int i) const {
        if (!Valid(i)) return LB_ERR;
        return HasStrings() ? LRESULT(At(i).text.size()) : LRESULT(sizeof(ULONG_PTR) / 2);
    }

    LRESULT SetItemData(int i, ULONG_PTR data) {
        if (!Valid(i)) return LB_ERR;
        At(i).data = data;
        if (OwnerDrawn()) InvalidateItem(i);
        return TRUE;
    }

    LRESULT SelectedCount() const {
        if (!Multi()) return LB_ERR;
        return LRESULT(
            std::count_if(items_.begin(), items_.end(), [](const std::unique_ptr<Item>& i) { return i->selected; }));
    }

    // LB_GETSELITEMS: up to `room` selected indexes into `out`; how many.
    LRESULT SelectedItems(int* out, int room) const {
        if (!Multi()) return LB_ERR;
        int n = 0;
        for (size_t i = 0; out && i < items_.size() && n < room; ++i)
            if (At(int(i)).selected) out[n++] = int(i);
        return n;
    }

    // LB_SELITEMRANGEEX: first to last selects, last to first deselects.
    LRESULT SelectRangeEx(int first, int last) {
        return first <= last ? SelectRange(true, first, last) : SelectRange(false, last, first);
    }

    LRESULT SelectString(int start, LPARAM text) {
        if (Multi()) return LB_ERR;
        int at = Find(start, text, false);
        if (at >= 0) SetCurSel(at);
        return at;
    }

    // An index names an item, or is 0 in an empty list.
    bool ValidOrFirst(WPARAM i) const { return Valid(int(i)) || (i == 0 && items_.empty()); }

    LRESULT SetTopIndex(WPARAM i) {
        if (!ValidOrFirst(i)) return LB_ERR;
        ScrollTo(int(i));
        return LB_OKAY;
    }

    LRESULT GetItemRect(WPARAM i, RECT* r) {
        if (!r || !ValidOrFirst(i)) return LB_ERR;
        *r = ItemRect(int(i));
        return 1;
    }

    LRESULT GetItemHeight(int i) const {
        if (Variable()) return Valid(i) ? At(i).height : LB_ERR;
        return itemHeight_;
    }

    LRESULT SetAnchorIndex(int i) {
        if (!Valid(i)) return LB_ERR;
        anchor_ = i;
        return LB_OKAY;
    }

    LRESULT SetCaretIndex(int i) {
        if (!Valid(i)) return LB_ERR;
        MoveCaret(i);
        return LB_OKAY;
    }

    // LB_INITSTORAGE: room for `more` items beyond those held, within the most a list holds.
    LRESULT InitStorage(size_t more) {
        size_t want = items_.size() + more;
        if (want > size_t(kMaxListItems)) return LB_ERRSPACE;
        try {
            items_.reserve(want);
        } catch (const std::bad_alloc&) {
            return LB_ERRSPACE;
        }
        return LRESULT(items_.capacity());
    }

    // ---- Talking to the owner ----------------------------------------------------------

    // Who hears the notifications and draws the items: the parent, or the combo box.
    HWND Owner() const { return combo_ ? GetParent(combo_) : GetParent(hwnd_); }
    HWND ItemWindow() const { return combo_ ? combo_ : hwnd_; }
    UINT CtlType() const { return combo_ ? ODT_COMBOBOX : ODT_LISTBOX; }
    UINT CtlId() const { return UINT(GetDlgCtrlID(ItemWindow())); }

    void Notify(WORD code) {
        if (combo_) {
            SendMessageW(combo_, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(hwnd_)), code),
                         reinterpret_cast<LPARAM>(hwnd_));
            return;
        }
        if ((Style() & LBS_NOTIFY) || code == LBN_ERRSPACE) NotifyParent(hwnd_, code);
    }

    void MeasureFixed() {
        MEASUREITEMSTRUCT mis{CtlType(), CtlId(), 0, 0, UINT(itemHeight_), 0};
        SendMessageW(Owner(), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
        itemHeight_ = std::clamp(int(mis.itemHeight), 1, kMaxItemHeight);
    }

    int MeasureItem(int index, ULONG_PTR data) {
        MEASUREITEMSTRUCT mis{CtlType(), CtlId(), UINT(index), 0, UINT(itemHeight_), data};
        SendMessageW(Owner(), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
        return std::clamp(int(mis.itemHeight), 1, kMaxItemHeight);
    }

    void SendDeleteItem(int index) {
        const Item& item = At(index);
        if (!OwnerDrawn() && !item.data) return;
        DELETEITEMSTRUCT dis{CtlType(), CtlId(), UINT(index), ItemWindow(), item.data};
        SendMessageW(Owner(), WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }

    // Where a sorted list puts a new item: after every item that sorts
    // before or equal to it, so equal texts keep their order of adding.
    int SortedPlace(const std::u16string& text, ULONG_PTR data) {
        bool strings = HasStrings();
        auto before = [&](int i) {  // true when the new item sorts before item i
            if (strings) return CompareNoCase(text, At(i).text) < 0;
            COMPAREITEMSTRUCT cis{CtlType(), CtlId(), ItemWindow(), UINT(-1), data, UINT(i), At(i).data, locale_};
            return int(SendMessageW(Owner(), WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis))) < 0;
        };
        int lo = 0, hi = Count();
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (before(mid)) hi = mid;
            else lo = mid + 1;
        }
        return lo;
    }

    // ---- Changing the items --------------------------------------------------------------

    LRESULT Add(LPARAM l) {
        std::u16string text = TextOf(l);
        int at = (Style() & LBS_SORT) ? SortedPlace(text, ULONG_PTR(l)) : Count();
        return InsertAt(at, std::move(text), l);
    }

    LRESULT Insert(int index, LPARAM l) {
        if (index == -1) index = Count();
        if (index < 0 || index > Count()) return LB_ERR;
        return InsertAt(index, TextOf(l), l);
    }

    std::u16string TextOf(LPARAM l) const {
        if (!HasStrings()) return {};
        auto text = reinterpret_cast<LPCWSTR>(l);
        return text ? std::u16string(text) : std::u16string();
    }

    LRESULT InsertAt(int at, std::u16string text, LPARAM l) {
        if (Count() >= kMaxListItems) return NoSpace();
        try {
            auto item = std::make_unique<Item>();
            if (!HasStrings()) item->data = ULONG_PTR(l);
            item->text = std::move(text);
            items_.insert(items_.begin() + at, std::move(item));
        } catch (const std::bad_alloc&) {
            return NoSpace();
        }
        if (Variable()) At(at).height = MeasureItem(at, At(at).data);
        // Indexes at or after the new item move down one.
        for (int* index : {&cur_, &caret_, &anchor_})
            if (*index >= at) ++*index;
        if (top_ > at) ++top_;
        Changed();
        return at;
    }

    LRESULT NoSpace() {
        Notify(LBN_ERRSPACE);
        return LB_ERRSPACE;
    }

    LRESULT Delete(int index) {
        if (!Valid(index)) return LB_ERR;
        SendDeleteItem(index);
        if (!Valid(index)) return LB_ERR;  // the owner changed the list meanwhile
        items_.erase(items_.begin() + index);
        for (int* i : {&cur_, &caret_, &anchor_}) {
            if (*i == index) *i = -1;
            else if (*i > index) --*i;
        }
        if (caret_ < 0 && !items_.empty()) caret_ = std::min(index, Count() - 1);
        if (top_ > index) --top_;
        top_ = ClampTop(top_);
        Changed();
        return Count();
    }

    void Reset() {
        for (int i = Count() - 1; i >= 0; --i) SendDeleteItem(i);
        items_.clear();
        cur_ = caret_ = anchor_ = -1;
        top_ = 0;
        Changed();
    }

    LRESULT GetText(int index, LPWSTR buf) const {
        if (!Valid(index) || !buf) return LB_ERR;
        const Item& item = At(index);
        if (!HasStrings()) {
            std::memcpy(buf, &item.data, sizeof item.data);
            return LRESULT(sizeof item.data / 2);
        }
        std::copy(item.text.begin(), item.text.end(), buf);
        buf[item.text.size()] = 0;
        return LRESULT(item.text.size());
    }

    LRESULT SetItemHeight(int index, int height) {
        if (height <= 0 || height > kMaxItemHeight) return LB_ERR;
        if (Variable()) {
            if (!Valid(index)) return LB_ERR;
            At(index).height = height;
        } else {
            itemHeight_ = height;
        }
        top_ = ClampTop(top_);
        Changed();
        return LB_OKAY;
    }

    // The first item at or after `start` + 1 (wrapping round) whose text
    // starts with (or, exact, equals) the given one, ignoring case; an
    // owner-drawn list without texts compares the item data.
    int Find(int start, LPARAM l, bool exact) const {
        int n = Count();
        if (n == 0) return LB_ERR;
        if (start < -1 || start >= n) start = -1;
        std::u16string_view want;
        if (HasStrings()) {
            auto text = reinterpret_cast<LPCWSTR>(l);
            if (!text) return LB_ERR;
            want = text;
        }
        for (int k = 1; k <= n; ++k) {
            int i = (start + k) % n;
            const Item& item = At(i);
            bool match;
            if (!HasStrings()) match = item.data == ULONG_PTR(l);
            else if (exact) match = EqualNoCase(item.text, want);
            else
                match = item.text.size() >= want.size() &&
                        EqualNoCase(std::u16string_view(item.text).substr(0, want.size()), want);
            if (match) return i;
        }
        return LB_ERR;
    }

    // ---- Selection ------------------------------------------------------------------------

    LRESULT SetCurSel(int index) {
        if (Multi()) return LB_ERR;
        if (!Valid(index)) {
            SelectOnly(-1);
            return LB_ERR;
        }
        SelectOnly(index);
        MoveCaret(index);
        return index;
    }

    LRESULT SetSel(bool select, int index) {
        if (!Multi()) return LB_ERR;
        if (index == -1) {
            for (int i = 0; i < Count(); ++i) SetSelected(i, select);
            return LB_OKAY;
        }
        if (!Valid(index)) return LB_ERR;
        SetSelected(index, select);
        anchor_ = index;
        MoveCaret(index);
        return LB_OKAY;
    }

    LRESULT SelectRange(bool select, int first, int last) {
        if (!Multi()) return LB_ERR;
        first = std::max(first, 0);
        last = std::min(last, Count() - 1);
        for (int i = first; i <= last; ++i) SetSelected(i, select);
        return LB_OKAY;
    }

    void SetSelected(int index, bool select) {
        if (NoSel() || !Valid(index) || At(index).selected == select) return;
        At(index).selected = select;
        InvalidateItem(index);
    }

    // Single selection (and the plain tap of an extended list): just this item.
    void SelectOnly(int index) {
        for (int i = 0; i < Count(); ++i)
            if (i != index) SetSelected(i, false);
        if (Valid(index)) SetSelected(index, true);
        if (!Multi()) cur_ = Valid(index) && !NoSel() ? index : -1;
    }

    // An extended list's Shift selection: the anchor's run to `index`.
    void SelectFromAnchor(int index) {
        int a = Valid(anchor_) ? anchor_ : index;
        int lo = std::min(a, index), hi = std::max(a, index);
        for (int i = 0; i < Count(); ++i) SetSelected(i, i >= lo && i <= hi);
    }

    void MoveCaret(int index) {
        if (index == caret_) {
            EnsureVisible(index);
            return;
        }
        int old = caret_;
        caret_ = index;
        InvalidateItem(old);
        InvalidateItem(index);
        EnsureVisible(index);
    }

    // The user picked `index` (a tap, a key): the selection changes as the
    // list's kind says; LBN_SELCHANGE when it did.
    void Choose(int index, bool shift, bool ctrl, bool toggle) {
        if (!Valid(index)) return;
        std::vector<bool> before = Selection();
        if (Style() & LBS_MULTIPLESEL) {
            if (toggle) SetSelected(index, !At(index).selected);
            anchor_ = index;
        } else if (Extended()) {
            if (shift) {
                SelectFromAnchor(index);
            } else if (ctrl) {
                if (toggle) SetSelected(index, !At(index).selected);
                anchor_ = index;
            } else {
                SelectOnly(index);
                anchor_ = index;
            }
        } else {
            SelectOnly(index);
        }
        MoveCaret(index);
        if (Selection() != before) Notify(LBN_SELCHANGE);
    }

    std::vector<bool> Selection() const {
        std::vector<bool> s(items_.size());
        for (size_t i = 0; i < items_.size(); ++i) s[i] = At(int(i)).selected;
        return s;
    }

    // ---- Geometry --------------------------------------------------------------------------

    int HeightOf(int index) const { return Variable() && Valid(index) ? At(index).height : itemHeight_; }

    int ClientHeight() const {
        RECT c;
        GetClientRect(hwnd_, &c);
        return c.bottom - c.top;
    }

    // Items wholly shown from `top` down (at least one).
    int VisibleFrom(int top) const {
        if (!Variable()) return std::max(1, ClientHeight() / std::max(1, itemHeight_));
        int h = ClientHeight(), n = 0;
        for (int i = top; i < Count(); ++i) {
            h -= HeightOf(i);
            if (h < 0) break;
            ++n;
        }
        return std::max(1, n);
    }

    // The highest top index that still fills the list.
    int MaxTop() const {
        if (!Variable()) return std::max(0, Count() - VisibleFrom(0));
        int h = ClientHeight(), i = Count();
        while (i > 0 && h - HeightOf(i - 1) >= 0) h -= HeightOf(--i);
        return std::min(i, std::max(0, Count() - 1));
    }

    int ClampTop(int top) const { return std::clamp(top, 0, MaxTop()); }

    RECT ItemRect(int index) const {
        RECT c;
        GetClientRect(hwnd_, &c);
        int y = 0;
        if (index >= top_)
            for (int i = top_; i < index; ++i) y += HeightOf(i);
        else
            for (int i = index; i < top_; ++i) y -= HeightOf(i);
        return RECT{c.left, y, c.right, y + HeightOf(index)};
    }

    // The item under a point (client coordinates): its index in the low
    // word, 1 in the high word when the point lies outside the items.
    LRESULT ItemFromPoint(POINT pt) const {
        if (items_.empty()) return MAKELONG(0, 1);
        RECT c;
        GetClientRect(hwnd_, &c);
        bool outside = !PtInRect(&c, pt);
        if (pt.y < 0) return MAKELONG(WORD(top_), 1);
        int y = 0;
        for (int i = top_; i < Count(); ++i) {
            int h = HeightOf(i);
            if (pt.y < y + h) return MAKELONG(WORD(i), outside);
            y += h;
        }
        return MAKELONG(WORD(Count() - 1), 1);
    }

    // The item under the pen, or -1 below the last item.
    int ItemAt(POINT pt) const {
        LRESULT r = ItemFromPoint(pt);
        if (items_.empty()) return -1;
        RECT last = ItemRect(Count() - 1);
        if (pt.y >= last.bottom) return -1;
        return int(LOWORD(r));
    }

    void EnsureVisible(int index) {
        if (!Valid(index)) return;
        if (index < top_) {
            ScrollTo(index);
            return;
        }
        // Scroll down until the item's bottom is inside.
        int top = top_;
        while (top < index) {
            int y = 0;
            for (int i = top; i <= index; ++i) y += HeightOf(i);
            if (y <= ClientHeight()) break;
            ++top;
        }
        if (top != top_) ScrollTo(top);
    }

    void ScrollTo(int top) {
        top = ClampTop(top);
        if (top == top_) return;
        top_ = top;
        UpdateScrollBar();
        Invalidate();
    }

    // A list that is not LBS_NOINTEGRALHEIGHT shows whole items only: its
    // height is cut down to a whole number of them.
    // Measured from the height the list was made with, so that a new font
    // fits as many items as that height holds.
    void FitHeight() {
        if ((Style() & LBS_NOINTEGRALHEIGHT) || Variable() || combo_) return;
        RECT w, c;
        GetWindowRect(hwnd_, &w);
        GetClientRect(hwnd_, &c);
        int frame = int(w.bottom - w.top) - int(c.bottom);
        int room = std::max(0, madeHeight_ - frame);
        int rows = std::max(1, room / itemHeight_);
        int height = frame + rows * itemHeight_;
        if (height == w.bottom - w.top) return;
        SetWindowPos(hwnd_, nullptr, 0, 0, w.right - w.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void UpdateScrollBar() {
        scrollStale_ = false;
        if (!(Style() & WS_VSCROLL)) return;
        // clang-format off
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, Count() - 1),
                      UINT(items_.empty() ? 1 : VisibleFrom(top_)), top_, 0};
        // clang-format on
        if (Style() & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
        SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
    }

    void Scrolled(WORD code, int pos) {
        int page = VisibleFrom(top_);
        switch (code) {
            case SB_LINEUP: ScrollTo(top_ - 1); break;
            case SB_LINEDOWN: ScrollTo(top_ + 1); break;
            case SB_PAGEUP: ScrollTo(top_ - std::max(1, page - 1)); break;
            case SB_PAGEDOWN: ScrollTo(top_ + std::max(1, page - 1)); break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION: ScrollTo(pos); break;
            case SB_TOP: ScrollTo(0); break;
            case SB_BOTTOM: ScrollTo(MaxTop()); break;
            default: break;
        }
    }

    // Something about the items changed: the picture follows, and the bar
    // with it when the list paints (so that filling a list item by item
    // does not draw the bar each time).
    void Changed() {
        scrollStale_ = true;
        Invalidate();
    }

    void Invalidate() { InvalidateRect(hwnd_, nullptr, FALSE); }

    void InvalidateItem(int index) {
        if (!Valid(index)) return;
        RECT r = ItemRect(index);
        if (r.bottom <= 0 || r.top >= ClientHeight()) return;
        InvalidateRect(hwnd_, &r, FALSE);
    }

    // ---- Pen and keys ----------------------------------------------------------------------

    void PenDown(POINT pt, WPARAM keys, bool doubleTap) {
        if (dropDown_) {
            RECT c;
            GetClientRect(hwnd_, &c);
            if (!PtInRect(&c, pt)) {
                SendMessageW(combo_, kMsgListClose, FALSE, 0);
                return;
            }
        }
        HWND self = hwnd_;
        // A simple combo's list leaves the focus with the combo's edit.
        HWND takesFocus = combo_ ? combo_ : hwnd_;
        HWND focus = GetFocus();
        if (!dropDown_ && focus != takesFocus && !IsChild(takesFocus, focus)) {
            SetFocus(takesFocus);
            if (!IsWindow(self)) return;
        }
        int index = ItemAt(pt);
        if (index >= 0) Choose(index, keys & MK_SHIFT, keys & MK_CONTROL, true);
        if (!IsWindow(self)) return;
        tracking_ = true;
        if (GetCapture() != hwnd_) SetCapture(hwnd_);
        if (doubleTap && index >= 0) Notify(LBN_DBLCLK);
    }

    // Single and extended lists follow the pen while it is held down; above
    // or below the list they scroll one item a move.
    void PenMove(POINT pt) {
        if (!tracking_ || (Style() & LBS_MULTIPLESEL)) return;
        if (items_.empty()) return;
        int index;
        if (pt.y < 0) index = std::max(0, top_ - 1);
        else if (pt.y >= ClientHeight()) index = std::min(Count() - 1, top_ + VisibleFrom(top_));
        else index = ItemAt(pt);
        if (index < 0 || index == caret_) return;
        Choose(index, Extended(), false, false);
    }

    void PenUp(POINT pt) {
        if (!tracking_) return;
        tracking_ = false;
        if (dropDown_) {
            RECT c;
            GetClientRect(hwnd_, &c);
            if (PtInRect(&c, pt) && ItemAt(pt) >= 0) SendMessageW(combo_, kMsgListClose, TRUE, 0);
            return;  // the list keeps the capture until it closes
        }
        if (GetCapture() == hwnd_) ReleaseCapture();
    }

    void KeyDown(int vk) {
        if (Style() & LBS_WANTKEYBOARDINPUT) {
            LRESULT r = SendMessageW(Owner(), WM_VKEYTOITEM, MAKEWPARAM(WORD(vk), WORD(caret_)),
                                     reinterpret_cast<LPARAM>(ItemWindow()));
            if (r == -2) return;
            if (r >= 0) {
                Choose(int(r), false, false, false);
                return;
            }
        }
        if (items_.empty()) return;
        int from = Valid(caret_) ? caret_ : 0;
        int page = std::max(1, VisibleFrom(top_) - 1);
        int to;
        switch (vk) {
            // A single list with nothing selected selects the focus item first.
            case VK_UP: to = Valid(caret_) && (Multi() || cur_ >= 0) ? from - 1 : from; break;
            case VK_DOWN: to = Valid(caret_) && (Multi() || cur_ >= 0) ? from + 1 : from; break;
            case VK_PRIOR: to = from - page; break;
            case VK_NEXT: to = from + page; break;
            case VK_HOME: to = 0; break;
            case VK_END: to = Count() - 1; break;
            case VK_SPACE:
                if (Style() & LBS_MULTIPLESEL) Choose(from, false, false, true);
                if (Extended() && (GetKeyState(VK_CONTROL) & 0x8000)) Choose(from, false, true, true);
                return;
            default: return;
        }
        to = std::clamp(to, 0, Count() - 1);
        bool shift = GetKeyState(VK_SHIFT) & 0x8000;
        if (Style() & LBS_MULTIPLESEL) MoveCaret(to);
        else Choose(to, shift && Extended(), false, false);
    }

    // A typed character goes to the next item that starts with it.
    void Char(char16_t ch) {
        if (ch < u' ') return;
        if (!HasStrings() || items_.empty()) return;
        char16_t text[2] = {ch, 0};
        int at = Find(caret_, reinterpret_cast<LPARAM>(text), false);
        if (at < 0) return;
        if (Style() & LBS_MULTIPLESEL) MoveCaret(at);
        else Choose(at, false, false, false);
    }

    // ---- Painting -------------------------------------------------------------------------------

    void Paint(HDC dc) {
        if (scrollStale_) UpdateScrollBar();
        RECT c;
        GetClientRect(hwnd_, &c);
        HBRUSH bg = ParentColours(hwnd_, dc, WM_CTLCOLORLISTBOX);
        COLORREF text = GetTextColor(dc);
        HGDIOBJ oldFont = SelectObject(dc, font_ ? font_ : DefaultFont());
        int y = 0;
        for (int i = top_; i < Count() && y < c.bottom; ++i) {
            RECT r{c.left, y, c.right, y + HeightOf(i)};
            PaintItem(dc, i, r, bg, text);
            y = r.bottom;
        }
        if (y < c.bottom) {
            RECT rest{c.left, y, c.right, c.bottom};
            FillRect(dc, &rest, bg);
        }
        // An empty list that has the focus still shows where it is.
        if (items_.empty() && focused_ && !combo_) {
            RECT f{c.left, 0, c.right, itemHeight_};
            DrawFocusRect(dc, &f);
        }
        SelectObject(dc, oldFont);
    }

    void PaintItem(HDC dc, int i, const RECT& r, HBRUSH bg, COLORREF textColour) {
        const Item& item = At(i);
        bool enabled = IsWindowEnabled(hwnd_);
        bool hasFocus = i == caret_ && (focused_ || dropDown_);
        if (OwnerDrawn()) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = CtlType();
            dis.CtlID = CtlId();
            dis.itemID = UINT(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState =
                (item.selected ? ODS_SELECTED : 0) | (hasFocus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
            dis.hwndItem = ItemWindow();
            dis.hDC = dc;
            dis.rcItem = r;
            dis.itemData = item.data;
            FillRect(dc, &r, bg);
            SendMessageW(Owner(), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            return;
        }
        bool selected = item.selected;
        FillRect(dc, &r, selected ? GetSysColorBrush(COLOR_HIGHLIGHT) : bg);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, !enabled   ? GetSysColor(COLOR_GRAYTEXT)
                         : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                    : textColour);
        RECT t{r.left + kTextInset, r.top, r.right - 1, r.bottom};
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS | DT_LEFT;
        DrawTextW(dc, item.text.c_str(), int(item.text.size()), &t, format);
        if (hasFocus && (Multi() || !selected)) DrawFocusRect(dc, &r);
    }

    HWND hwnd_;
    int madeHeight_;        // the window's height as it was created
    HWND combo_ = nullptr;  // the combo box this list belongs to
    bool dropDown_ = false;
    HFONT font_ = nullptr;
    // Each item on its own, so that inserting into a long list moves
    // pointers, not texts.
    std::vector<std::unique_ptr<Item>> items_;
    int itemHeight_ = 13;
    int top_ = 0;      // the first item shown
    int cur_ = -1;     // the selected item of a single-selection list
    int caret_ = -1;   // the item with the focus
    int anchor_ = -1;  // where an extended selection's Shift range starts
    int horizontalExtent_ = 0;
    LCID locale_ = 0x0409;
    bool focused_ = false;
    bool tracking_ = false;
    bool scrollStale_ = false;  // the bar does not show the items yet
};

}  // namespace

bool RegisterListBoxClass() { return RegisterControlClass(u"LISTBOX", ControlProc<ListBox>, CS_DBLCLKS); }

}  // namespace controls
