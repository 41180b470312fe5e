// COMBOBOX: a selection field over a list of items. A simple combo shows an
// edit with its list always below it; a drop-down combo an edit and a button
// that drops the list down; a drop-down list combo a field that shows the
// chosen item and drops the list on a tap. The list is a LISTBOX of this
// library (sorted, owner-drawn and with item data as the combo's style
// says); the edit is an EDIT, subclassed so that the arrows, F4, Enter and
// Escape work the combo.
//
// Notifications go to the parent as WM_COMMAND: CBN_SELCHANGE (the user
// changed the selection; the field already shows it), CBN_DROPDOWN (the list
// is about to show), CBN_SELENDOK and CBN_SELENDCANCEL (the list closes
// with or without a choice), CBN_CLOSEUP (the list is gone), CBN_EDITUPDATE
// and CBN_EDITCHANGE (the user typed), CBN_DBLCLK (simple combos),
// CBN_SETFOCUS, CBN_KILLFOCUS and CBN_ERRSPACE.
#include "platform/controls/standard.h"

#include <algorithm>

#include "platform/controls/control.h"
#include "platform/controls/listbox_internal.h"
#include "platform/controls/notify.h"

namespace controls {
namespace {

constexpr int kListId = 1000;
constexpr int kEditId = 1001;
constexpr int kFieldPadding = 6;  // the field's height beyond its text: frame and room

// The combo's messages that are its list's, passed on as the list's own with
// the arguments that message takes.
struct ListMessage {
    UINT combo, list;
    bool passW, passL;
};
constexpr ListMessage kListMessages[] = {
    {CB_ADDSTRING, LB_ADDSTRING, true, true},
    {CB_INSERTSTRING, LB_INSERTSTRING, true, true},
    {CB_GETCOUNT, LB_GETCOUNT, false, false},
    {CB_GETCURSEL, LB_GETCURSEL, false, false},
    {CB_GETLBTEXT, LB_GETTEXT, true, true},
    {CB_GETLBTEXTLEN, LB_GETTEXTLEN, true, true},
    {CB_FINDSTRING, LB_FINDSTRING, true, true},
    {CB_FINDSTRINGEXACT, LB_FINDSTRINGEXACT, true, true},
    {CB_GETITEMDATA, LB_GETITEMDATA, true, true},
    {CB_SETITEMDATA, LB_SETITEMDATA, true, true},
    {CB_GETTOPINDEX, LB_GETTOPINDEX, false, false},
    {CB_SETTOPINDEX, LB_SETTOPINDEX, true, false},
    {CB_INITSTORAGE, LB_INITSTORAGE, true, true},
    {CB_SETLOCALE, LB_SETLOCALE, true, false},
    {CB_GETLOCALE, LB_GETLOCALE, false, false},
    {CB_GETHORIZONTALEXTENT, LB_GETHORIZONTALEXTENT, false, false},
    {CB_SETHORIZONTALEXTENT, LB_SETHORIZONTALEXTENT, true, false},
};

class ComboBox : public ControlBase {
public:
    // The scroll bar styles are the list's: the combo's own window has none.
    ComboBox(HWND hwnd, const CREATESTRUCTW& cs)
        : hwnd_(hwnd), instance_(cs.hInstance), listScrolls_(cs.style & WS_VSCROLL) {
        SetWindowLongW(hwnd, GWL_STYLE, LONG_PTR(LONG(cs.style & ~(WS_VSCROLL | WS_HSCROLL))));
    }

    LRESULT Handle(UINT msg, WPARAM w, LPARAM l) {
        if (msg >= CB_GETEDITSEL && msg <= CB_INITSTORAGE) return ComboMessage(msg, w, l);
        switch (msg) {
            case WM_CREATE: return Create(*reinterpret_cast<const CREATESTRUCTW*>(l)) ? 0 : -1;
            case WM_DESTROY: return Destroying();
            case WM_PAINT: return PaintWindow(hwnd_, [this](HDC dc) { Paint(dc); });
            case WM_ERASEBKGND: return 1;
            case WM_SIZE: return Resized(HIWORD(l));
            case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (dropped_ ? DLGC_WANTALLKEYS : 0);
            case WM_SETFONT: return SetFont(reinterpret_cast<HFONT>(w), l != 0);
            case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
            case WM_ENABLE: return Enable(w != 0);
            case WM_SETTEXT: return SetText(reinterpret_cast<LPCWSTR>(l));
            case WM_GETTEXT: return GetText(reinterpret_cast<LPWSTR>(l), w);
            case WM_GETTEXTLENGTH: return edit_ ? SendMessageW(edit_, msg, w, l) : LRESULT(SelectedText().size());
            // clang-format off
            case WM_CUT: case WM_COPY: case WM_PASTE: case WM_CLEAR: case WM_UNDO: return ToEdit(msg, w, l);
            // clang-format on
            case WM_SETFOCUS: return TakeFocus();
            case WM_KILLFOCUS: LoseFocus(reinterpret_cast<HWND>(w)); return 0;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK: PenDown(PenPoint(l)); return 0;
            case WM_LBUTTONUP: return PenUp();
            case WM_KEYDOWN: KeyDown(int(w)); return 0;
            case WM_SYSKEYDOWN: return SysKeyDown(w, l);
            case WM_CHAR: return TypedChar(w, l);
            case WM_COMMAND: FromChild(HIWORD(w), reinterpret_cast<HWND>(l)); return 0;
            case kMsgListClose: return ListClosing(w != 0);
            // The edit's and the simple list's colours, and owner drawing, are the parent's.
            // clang-format off
            case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX:
            case WM_MEASUREITEM: case WM_DRAWITEM: case WM_COMPAREITEM: case WM_DELETEITEM: return ToParent(msg, w, l);
            // clang-format on
            default: return DefWindowProcW(hwnd_, msg, w, l);
        }
    }

private:
    DWORD Style() const { return DWORD(GetWindowLongW(hwnd_, GWL_STYLE)); }
    DWORD Kind() const {
        DWORD k = Style() & 3;
        return k == 0 ? CBS_SIMPLE : k;
    }
    bool OwnerDrawn() const { return Style() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE); }
    bool HasStrings() const { return !OwnerDrawn() || (Style() & CBS_HASSTRINGS); }
    // The drop button: a scroll bar's width beside a field of the handheld's
    // text height, wider in proportion beside larger text (a program laid
    // out larger), so its arrow grows with the field.
    int ButtonWidth() const {
        if (Kind() == CBS_SIMPLE) return 0;
        const int thickness = GetSystemMetrics(SM_CXVSCROLL);
        return std::max(thickness, (fieldHeight_ - kFieldPadding) * thickness / (kHandheldFieldHeight - kFieldPadding));
    }
    int DroppedWidth() const {
        RECT r;
        GetWindowRect(hwnd_, &r);
        return std::max(droppedWidth_, int(r.right - r.left));
    }

    LRESULT ToList(UINT msg, WPARAM w, LPARAM l) {
        if (!list_) return CB_ERR;
        return SendMessageW(list_, msg, w, l);
    }

    // The combo's own messages: those that are its list's go on to it.
    LRESULT ComboMessage(UINT msg, WPARAM w, LPARAM l) {
        for (const ListMessage& m : kListMessages)
            if (m.combo == msg) return ToList(m.list, m.passW ? w : 0, m.passL ? l : 0);
        switch (msg) {
            case CB_DELETESTRING: return ShowingSelection(ToList(LB_DELETESTRING, w, l));
            case CB_RESETCONTENT: return ResetContent();
            case CB_SETCURSEL: return SetCurSel(w);
            case CB_SELECTSTRING: return ShowingSelection(ToList(LB_SELECTSTRING, w, l));
            case CB_SETITEMHEIGHT: return SetItemHeight(w, l);
            case CB_GETITEMHEIGHT: return int(w) == -1 ? fieldHeight_ - kFieldPadding : ToList(LB_GETITEMHEIGHT, w, 0);
            case CB_SHOWDROPDOWN: return ShowDropDown(w != 0);
            case CB_GETDROPPEDSTATE: return dropped_ ? TRUE : FALSE;
            case CB_GETDROPPEDCONTROLRECT: return DroppedControlRect(reinterpret_cast<RECT*>(l));
            case CB_SETDROPPEDWIDTH: droppedWidth_ = int(w); return DroppedWidth();
            case CB_GETDROPPEDWIDTH: return DroppedWidth();
            case CB_SETEXTENDEDUI: extendedUi_ = w != 0; return CB_OKAY;
            case CB_GETEXTENDEDUI: return extendedUi_ ? TRUE : FALSE;
            case CB_LIMITTEXT: return LimitText(w);
            case CB_GETEDITSEL: return GetEditSel(reinterpret_cast<DWORD*>(w), reinterpret_cast<DWORD*>(l));
            case CB_SETEDITSEL: return SetEditSel(int16_t(LOWORD(l)), int16_t(HIWORD(l)));
            case CB_DIR: return CB_ERR;
            default: return DefWindowProcW(hwnd_, msg, w, l);
        }
    }

    LRESULT ToEdit(UINT msg, WPARAM w, LPARAM l) { return edit_ ? SendMessageW(edit_, msg, w, l) : 0; }
    LRESULT ToParent(UINT msg, WPARAM w, LPARAM l) { return SendMessageW(GetParent(hwnd_), msg, w, l); }

    // ---- The window's messages ---------------------------------------------------------------

    LRESULT Destroying() {
        if (list_ && Kind() != CBS_SIMPLE) DestroyWindow(list_);
        list_ = nullptr;
        return 0;
    }

    // A drop-down combo moved to a new height takes it as the height its
    // list drops to and stays a field (a zero height collapses it).
    LRESULT Resized(WORD height) {
        if (Kind() != CBS_SIMPLE && height != 0) {
            RECT r;
            GetWindowRect(hwnd_, &r);  // the window's height, its border included
            if (r.bottom - r.top != fieldHeight_) {
                dropHeight_ = int(r.bottom - r.top);
                ResizeToField();
                return 0;
            }
        }
        Layout();
        return 0;
    }

    LRESULT SetFont(HFONT font, bool redraw) {
        font_ = font;
        if (edit_) SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (list_) SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        FitField();
        if (redraw) InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    }

    LRESULT Enable(bool on) {
        if (edit_) EnableWindow(edit_, on);
        if (list_ && Kind() == CBS_SIMPLE) EnableWindow(list_, on);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    }

    LRESULT GetText(LPWSTR buf, WPARAM size) {
        if (edit_) return SendMessageW(edit_, WM_GETTEXT, size, reinterpret_cast<LPARAM>(buf));
        return CopyOut(SelectedText(), buf, int(size));
    }

    LRESULT TakeFocus() {
        if (!edit_) {
            GainFocus();
            return 0;
        }
        SetFocus(edit_);  // the edit tells us (EN_SETFOCUS) and the combo notifies then
        SendMessageW(edit_, EM_SETSEL, 0, -1);
        return 0;
    }

    LRESULT PenUp() {
        if (buttonDown_) {
            buttonDown_ = false;
            InvalidateRect(hwnd_, nullptr, FALSE);
        }
        return 0;
    }

    // Alt with an arrow drops the list down or closes it.
    LRESULT SysKeyDown(WPARAM vk, LPARAM l) {
        if (vk != VK_DOWN && vk != VK_UP) return DefWindowProcW(hwnd_, WM_SYSKEYDOWN, vk, l);
        KeyDown(VK_F4);
        return 0;
    }

    // A letter on a drop-down list goes to the next item with that letter.
    LRESULT TypedChar(WPARAM ch, LPARAM l) {
        if (!edit_ && list_ && ch >= u' ') SendMessageW(list_, WM_CHAR, ch, l);
        return 0;
    }

    LRESULT ListClosing(bool chosen) {
        if (dropped_) CloseUp(chosen);
        return 0;
    }

    // ---- The combo's messages --------------------------------------------------------------

    // A list message's answer, the field showing the selection after one that worked.
    LRESULT ShowingSelection(LRESULT r) {
        if (r >= 0) ShowSelection();
        return r;
    }

    LRESULT ResetContent() {
        ToList(LB_RESETCONTENT, 0, 0);
        SetFieldText(u"");
        InvalidateRect(hwnd_, nullptr, FALSE);
        return CB_OKAY;
    }

    LRESULT SetCurSel(WPARAM index) {
        LRESULT r = ToList(LB_SETCURSEL, index, 0);
        if (int(index) == -1) SetFieldText(u"");  // no selection: an empty field
        ShowSelection();
        return r;
    }

    // CB_SETITEMHEIGHT: -1 sets the field's height, else the list's items'.
    LRESULT SetItemHeight(WPARAM index, LPARAM height) {
        if (int(index) != -1) return ToList(LB_SETITEMHEIGHT, index, height);
        if (height <= 0 || height > 255) return CB_ERR;
        fieldHeight_ = int(height) + kFieldPadding;
        ResizeToField();
        return CB_OKAY;
    }

    LRESULT ShowDropDown(bool show) {
        if (show && !dropped_) DropDown();
        if (!show && dropped_) CloseUp(false);
        return TRUE;
    }

    LRESULT DroppedControlRect(RECT* r) {
        if (!r) return CB_ERR;
        GetWindowRect(hwnd_, r);
        r->bottom = r->top + dropHeight_;
        return CB_OKAY;
    }

    LRESULT LimitText(WPARAM limit) {
        if (!edit_) return FALSE;
        SendMessageW(edit_, EM_LIMITTEXT, limit, 0);
        return TRUE;
    }

    LRESULT GetEditSel(DWORD* startOut, DWORD* endOut) {
        if (!edit_) return CB_ERR;
        DWORD start = 0, end = 0;
        SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        if (startOut) *startOut = start;
        if (endOut) *endOut = end;
        return MAKELONG(WORD(start), WORD(end));
    }

    LRESULT SetEditSel(int start, int end) {
        if (!edit_) return CB_ERR;
        SendMessageW(edit_, EM_SETSEL, WPARAM(start), LPARAM(end));
        return TRUE;
    }

    // ---- Making the parts ------------------------------------------------------------------

    bool Create(const CREATESTRUCTW& cs) {
        dropHeight_ = cs.cy;
        fieldHeight_ = FontHeight(font_) + kFieldPadding;
        DWORD style = Style();
        DWORD listStyle = (listScrolls_ ? WS_VSCROLL : 0) | LBS_NOTIFY | LBS_COMBOBOX;
        if (style & CBS_SORT) listStyle |= LBS_SORT;
        if (style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
        if (style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
        if (style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
        if (style & CBS_DISABLENOSCROLL) listStyle |= LBS_DISABLENOSCROLL;
        listStyle |= LBS_NOINTEGRALHEIGHT;
        ComboList params{kComboListMagic, hwnd_, Kind() != CBS_SIMPLE};
        if (Kind() == CBS_SIMPLE) {
            list_ = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | listStyle, 0, 0, 10, 10,
                                    hwnd_, reinterpret_cast<HMENU>(intptr_t(kListId)), instance_, &params);
        } else {
            list_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"LISTBOX", u"", WS_POPUP | WS_BORDER | listStyle,
                                    0, 0, 10, 10, hwnd_, nullptr, instance_, &params);
        }
        if (!list_) return false;
        if (Kind() != CBS_DROPDOWNLIST) {
            DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_COMBOBOX;
            if (style & CBS_AUTOHSCROLL) editStyle |= ES_AUTOHSCROLL;
            if (style & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
            if (style & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
            edit_ = CreateWindowExW(0, u"EDIT", cs.lpszName ? cs.lpszName : u"", editStyle, 0, 0, 10, 10, hwnd_,
                                    reinterpret_cast<HMENU>(intptr_t(kEditId)), instance_, nullptr);
            if (!edit_) return false;
            editProc_ = reinterpret_cast<WNDPROC>(
                SetWindowLongW(edit_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboBox::EditProc)));
        }
        ResizeToField();
        return true;
    }

    // A drop-down combo's window is its field; the height it was made with
    // is the height its list may drop to.
    void ResizeToField() {
        if (Kind() == CBS_SIMPLE) {
            Layout();
            return;
        }
        RECT r;
        GetWindowRect(hwnd_, &r);
        if (r.bottom - r.top != fieldHeight_)
            SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, fieldHeight_,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Layout();
        InvalidateRect(hwnd_, nullptr, FALSE);
    }

    void FitField() {
        int h = FontHeight(font_) + kFieldPadding;
        if (OwnerDrawn()) h = std::max(h, int(ToList(LB_GETITEMHEIGHT, 0, 0)) + kFieldPadding);
        fieldHeight_ = h;
        ResizeToField();
    }

    void Layout() {
        RECT c;
        GetClientRect(hwnd_, &c);
        if (edit_) {
            int right = c.right - ButtonWidth() - (Kind() == CBS_SIMPLE ? 1 : 0);
            MoveWindow(edit_, 2, 2, std::max(0, right - 3), std::max(0, fieldHeight_ - 4), TRUE);
        }
        if (list_ && Kind() == CBS_SIMPLE)
            MoveWindow(list_, 0, fieldHeight_, c.right, std::max(0, int(c.bottom) - fieldHeight_), TRUE);
    }

    RECT ButtonRect() const {
        RECT c;
        GetClientRect(hwnd_, &c);
        return RECT{c.right - ButtonWidth(), 0, c.right, std::min<LONG>(c.bottom, fieldHeight_)};
    }

    // ---- The selection and the field's text ---------------------------------------------------

    int Selected() const { return list_ ? int(SendMessageW(list_, LB_GETCURSEL, 0, 0)) : -1; }

    std::u16string ItemText(int index) const {
        if (!list_ || index < 0 || !HasStrings()) return {};
        LRESULT n = SendMessageW(list_, LB_GETTEXTLEN, WPARAM(index), 0);
        if (n < 0) return {};
        std::u16string text(size_t(n) + 1, u'\0');
        SendMessageW(list_, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
        text.resize(size_t(n));
        return text;
    }

    std::u16string SelectedText() const { return ItemText(Selected()); }

    static LRESULT CopyOut(const std::u16string& text, LPWSTR buf, int size) {
        if (!buf || size <= 0) return 0;
        size_t n = std::min(text.size(), size_t(size - 1));
        std::copy_n(text.begin(), n, buf);
        buf[n] = 0;
        return LRESULT(n);
    }

    // The edit's text set by the combo itself, not typed: no CBN_EDITCHANGE.
    void SetFieldText(const std::u16string& text) {
        if (!edit_) return;
        settingText_ = true;
        SetWindowTextW(edit_, text.c_str());
        settingText_ = false;
        if (GetFocus() == edit_) SendMessageW(edit_, EM_SETSEL, 0, -1);
    }

    // The field shows the list's selection.
    void ShowSelection() {
        if (edit_) {
            int sel = Selected();
            if (sel >= 0) SetFieldText(ItemText(sel));
        }
        InvalidateRect(hwnd_, nullptr, FALSE);
    }

    LRESULT SetText(LPCWSTR text) {
        if (edit_) {
            settingText_ = true;
            LRESULT r = SendMessageW(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
            settingText_ = false;
            return r;
        }
        // A drop-down list can only show one of its items.
        int at = text ? int(ToList(LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text))) : -1;
        if (at < 0) return CB_ERR;
        ToList(LB_SETCURSEL, WPARAM(at), 0);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return TRUE;
    }

    void Notify(WORD code) { NotifyParent(hwnd_, code); }

    // The list's selection changed by the user: the field follows, the parent hears.
    void Commit(bool notify) {
        ShowSelection();
        if (notify) Notify(CBN_SELCHANGE);
    }

    // ---- The drop-down list ---------------------------------------------------------------------

    void DropDown() {
        if (dropped_ || Kind() == CBS_SIMPLE || !list_) return;
        HWND self = hwnd_;
        Notify(CBN_DROPDOWN);
        if (!IsWindow(self) || dropped_) return;
        if (edit_) {
            // The list opens at the item the typed text names, if any.
            std::u16string text = WindowText(edit_);
            int at =
                text.empty() ? -1 : int(ToList(LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str())));
            if (at >= 0) ToList(LB_SETCURSEL, WPARAM(at), 0);
        }
        selectionAtDrop_ = Selected();
        PlaceList();
        dropped_ = true;
        ShowWindow(list_, SW_SHOWNA);
        SetCapture(list_);
        InvalidateRect(hwnd_, nullptr, FALSE);
    }

    // Below the field, as high as the combo was made (less when fewer items
    // fill it, at least one item high), above the field when the screen has
    // no room below.
    void PlaceList() {
        RECT field;
        GetWindowRect(hwnd_, &field);
        int count = int(ToList(LB_GETCOUNT, 0, 0));
        int items = 0;
        for (int i = 0; i < count; ++i) {
            int h = int(ToList(LB_GETITEMHEIGHT, WPARAM(i), 0));
            if (items + h > std::max(0, dropHeight_ - fieldHeight_ - 2) && i > 0) break;
            items += h;
        }
        if (count == 0) items = int(ToList(LB_GETITEMHEIGHT, 0, 0));
        int height = items + 2;  // the border
        int width = DroppedWidth();
        int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        int x = std::max(0, std::min(int(field.left), sw - width));
        int y = field.bottom;
        if (y + height > sh && field.top - height >= 0) y = field.top - height;
        SetWindowPos(list_, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE);
        int sel = Selected();
        if (sel >= 0) ToList(LB_SETCARETINDEX, WPARAM(sel), 0);
    }

    // Closes the list: with a choice the selection stays (CBN_SELENDOK),
    // without one the selection it had when it dropped comes back
    // (CBN_SELENDCANCEL); CBN_CLOSEUP once it is gone.
    void CloseUp(bool chosen) {
        if (!dropped_) return;
        dropped_ = false;
        buttonDown_ = false;
        HWND self = hwnd_;
        HWND list = list_;
        if (GetCapture() == list) ReleaseCapture();
        if (!IsWindow(self)) return;
        ShowWindow(list, SW_HIDE);
        InvalidateRect(hwnd_, nullptr, FALSE);
        if (chosen) {
            ShowSelection();
            Notify(CBN_SELENDOK);
        } else {
            if (Selected() != selectionAtDrop_) {
                ToList(LB_SETCURSEL, WPARAM(selectionAtDrop_), 0);
                Commit(true);
                if (!IsWindow(self)) return;
            }
            Notify(CBN_SELENDCANCEL);
        }
        if (!IsWindow(self)) return;
        Notify(CBN_CLOSEUP);
    }

    // ---- Focus, pen and keys --------------------------------------------------------------------

    void GainFocus() {
        if (focused_) return;
        focused_ = true;
        InvalidateRect(hwnd_, nullptr, FALSE);
        Notify(CBN_SETFOCUS);
    }

    // The focus went to `to`: unless that is a part of this combo, the list
    // closes and the parent hears CBN_KILLFOCUS.
    void LoseFocus(HWND to) {
        if (to && (to == hwnd_ || to == edit_ || to == list_)) return;
        HWND self = hwnd_;
        if (dropped_) CloseUp(false);
        if (!IsWindow(self) || !focused_) return;
        focused_ = false;
        InvalidateRect(hwnd_, nullptr, FALSE);
        Notify(CBN_KILLFOCUS);
    }

    void PenDown(POINT pt) {
        HWND self = hwnd_;
        if (Kind() == CBS_SIMPLE) {
            if (edit_) SetFocus(edit_);
            return;
        }
        RECT button = ButtonRect();
        bool onButton = PtInRect(&button, pt);
        if (Kind() == CBS_DROPDOWN && !onButton) return;  // the edit takes its own taps
        if (dropped_) {
            CloseUp(false);
            return;
        }
        if (GetFocus() != hwnd_ && GetFocus() != edit_) {
            SetFocus(edit_ ? edit_ : hwnd_);
            if (!IsWindow(self) || dropped_) return;
        }
        if (onButton) {
            buttonDown_ = true;
            InvalidateRect(hwnd_, nullptr, FALSE);
        }
        DropDown();
        if (IsWindow(self) && buttonDown_ && !dropped_) {
            buttonDown_ = false;
            InvalidateRect(hwnd_, nullptr, FALSE);
        }
    }

    // Keys reach this from the combo itself (a drop-down list) or from its
    // edit. True when the combo used the key.
    bool KeyDown(int vk) {
        bool alt = GetKeyState(VK_MENU) & 0x8000;
        if (vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
            if (Kind() == CBS_SIMPLE) return true;
            dropped_ ? CloseUp(true) : DropDown();
            return true;
        }
        if (dropped_) {
            switch (vk) {
                case VK_RETURN: CloseUp(true); return true;
                case VK_ESCAPE: CloseUp(false); return true;
                case VK_UP:
                case VK_DOWN:
                case VK_PRIOR:
                case VK_NEXT: SendMessageW(list_, WM_KEYDOWN, WPARAM(vk), 0); return true;
                case VK_HOME:
                case VK_END:
                    if (edit_) return false;
                    SendMessageW(list_, WM_KEYDOWN, WPARAM(vk), 0);
                    return true;
                default: return false;
            }
        }
        switch (vk) {
            case VK_DOWN:
                if (extendedUi_ && Kind() != CBS_SIMPLE) {
                    DropDown();
                    return true;
                }
                [[fallthrough]];
            case VK_UP:
            case VK_PRIOR:
            case VK_NEXT: break;
            case VK_HOME:
            case VK_END:
                if (edit_) return false;
                break;
            default: return false;
        }
        // Closed: the keys step through the items, the field following.
        int before = Selected();
        int count = int(ToList(LB_GETCOUNT, 0, 0));
        if (count == 0) return true;
        int to = before;
        switch (vk) {
            case VK_UP: to = before < 0 ? 0 : before - 1; break;
            case VK_DOWN: to = before < 0 ? 0 : before + 1; break;
            case VK_PRIOR: to = before - 4; break;
            case VK_NEXT: to = before + 4; break;
            case VK_HOME: to = 0; break;
            case VK_END: to = count - 1; break;
            default: break;
        }
        to = std::clamp(to, 0, count - 1);
        if (to == before) return true;
        ToList(LB_SETCURSEL, WPARAM(to), 0);
        Commit(true);
        return true;
    }

    void FromChild(WORD code, HWND from) {
        if (from && from == list_) {
            switch (code) {
                case LBN_SELCHANGE: Commit(true); break;
                case LBN_DBLCLK: Notify(CBN_DBLCLK); break;
                case LBN_ERRSPACE: Notify(CBN_ERRSPACE); break;
                default: break;
            }
            return;
        }
        if (from && from == edit_) {
            switch (code) {
                case EN_SETFOCUS: GainFocus(); break;
                case EN_UPDATE:
                    if (!settingText_) Notify(CBN_EDITUPDATE);
                    break;
                case EN_CHANGE:
                    if (settingText_) break;
                    if (dropped_) {
                        // The open list follows what is typed.
                        std::u16string text = WindowText(edit_);
                        int at = int(ToList(LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str())));
                        if (at >= 0) ToList(LB_SETCARETINDEX, WPARAM(at), 0);
                    }
                    Notify(CBN_EDITCHANGE);
                    break;
                case EN_ERRSPACE: Notify(CBN_ERRSPACE); break;
                default: break;
            }
        }
    }

    // The edit's procedure in front of its own: the combo's keys first.
    static LRESULT EditProc(HWND edit, UINT msg, WPARAM w, LPARAM l) {
        HWND combo = GetParent(edit);
        auto* self = reinterpret_cast<ComboBox*>(GetWindowLongW(combo, kObjectSlot));
        if (!self || !self->editProc_) {
            // The combo is gone before its edit: the edit's own class procedure still frees it.
            WNDCLASSW wc{};
            if (GetClassInfoW(nullptr, u"EDIT", &wc) && wc.lpfnWndProc != &ComboBox::EditProc)
                return CallWindowProcW(wc.lpfnWndProc, edit, msg, w, l);
            return DefWindowProcW(edit, msg, w, l);
        }
        WNDPROC next = self->editProc_;
        switch (msg) {
            case WM_GETDLGCODE: {
                LRESULT code = CallWindowProcW(next, edit, msg, w, l);
                return code | DLGC_WANTARROWS | (self->dropped_ ? DLGC_WANTALLKEYS : 0);
            }
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN: {
                int vk = int(w);
                bool comboKey = vk == VK_F4 || vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT ||
                                (self->dropped_ && (vk == VK_RETURN || vk == VK_ESCAPE));
                if (comboKey && self->KeyDown(vk)) return 0;
                break;
            }
            case WM_CHAR:
                if (self->dropped_ && (w == u'\r' || w == 0x1B)) return 0;
                break;
            case WM_KILLFOCUS: {
                LRESULT r = CallWindowProcW(next, edit, msg, w, l);
                if (IsWindow(combo)) self->LoseFocus(reinterpret_cast<HWND>(w));
                return r;
            }
            case WM_NCDESTROY:
                SetWindowLongW(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(next));
                self->editProc_ = nullptr;
                return CallWindowProcW(next, edit, msg, w, l);
            default: break;
        }
        return CallWindowProcW(next, edit, msg, w, l);
    }

    // ---- Painting ------------------------------------------------------------------------------------

    void Paint(HDC dc) {
        RECT c;
        GetClientRect(hwnd_, &c);
        // A disabled drop-down list shows its field greyed, as a disabled edit does.
        const UINT colours = !IsWindowEnabled(hwnd_)      ? WM_CTLCOLORSTATIC
                             : Kind() == CBS_DROPDOWNLIST ? WM_CTLCOLORLISTBOX
                                                          : WM_CTLCOLOREDIT;
        HBRUSH bg = ParentColours(hwnd_, dc, colours);
        if (Kind() == CBS_SIMPLE) {
            RECT field{c.left, c.top, c.right, std::min<LONG>(c.bottom, fieldHeight_)};
            FillRect(dc, &field, bg);
            FrameBlack(dc, field);
            return;
        }
        RECT field{c.left, c.top, c.right - ButtonWidth(), c.bottom};
        FillRect(dc, &field, bg);
        RECT frame = c;
        FrameBlack(dc, frame);
        if (Kind() == CBS_DROPDOWNLIST) PaintSelection(dc, field);
        PaintButton(dc);
    }

    void PaintSelection(HDC dc, RECT field) {
        InflateRect(&field, -2, -2);
        int sel = Selected();
        bool enabled = IsWindowEnabled(hwnd_);
        bool highlight = focused_ && !dropped_ && enabled;
        if (OwnerDrawn()) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_COMBOBOX;
            dis.CtlID = UINT(GetDlgCtrlID(hwnd_));
            dis.itemID = UINT(sel);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState =
                ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
            dis.hwndItem = hwnd_;
            dis.hDC = dc;
            dis.rcItem = field;
            dis.itemData = sel >= 0 ? ULONG_PTR(ToList(LB_GETITEMDATA, WPARAM(sel), 0)) : 0;
            SendMessageW(GetParent(hwnd_), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            return;
        }
        if (highlight) FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
        std::u16string text = SelectedText();
        HGDIOBJ oldFont = SelectObject(dc, font_ ? font_ : DefaultFont());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, !enabled    ? GetSysColor(COLOR_GRAYTEXT)
                         : highlight ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                     : GetTextColor(dc));
        RECT t{field.left + 1, field.top, field.right - 1, field.bottom};
        DrawTextW(dc, text.c_str(), int(text.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
        SelectObject(dc, oldFont);
        if (highlight) DrawFocusRect(dc, &field);
    }

    void PaintButton(HDC dc) {
        RECT b = ButtonRect();
        bool pressed = buttonDown_ || dropped_;
        FillRect(dc, &b, GetSysColorBrush(pressed ? COLOR_BTNSHADOW : COLOR_BTNFACE));
        FrameBlack(dc, b);
        bool enabled = IsWindowEnabled(hwnd_);
        DrawArrow(dc, b, Arrow::Down, enabled ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT));
    }

    HWND hwnd_;
    HINSTANCE instance_;
    HWND list_ = nullptr;
    HWND edit_ = nullptr;
    WNDPROC editProc_ = nullptr;
    HFONT font_ = nullptr;
    static constexpr int kHandheldFieldHeight = 19;
    int fieldHeight_ = kHandheldFieldHeight;
    int dropHeight_ = 100;
    int droppedWidth_ = 0;
    int selectionAtDrop_ = -1;
    bool dropped_ = false;
    bool focused_ = false;
    bool buttonDown_ = false;
    bool extendedUi_ = false;
    bool settingText_ = false;
    bool listScrolls_;
};

}  // namespace

bool RegisterComboBoxClass() { return RegisterControlClass(u"COMBOBOX", ControlProc<ComboBox>, CS_DBLCLKS); }

}  // namespace controls
