// BUTTON: push buttons (default and owner-drawn among them), check boxes
// (two- and three-state, plain and automatic), radio buttons and group
// boxes. A tap (pen down and up inside) or Space clicks; automatic kinds
// change their own check state before BN_CLICKED goes to the parent.
#include "platform/controls/standard.h"

#include <algorithm>
#include <vector>

#include "platform/controls/control.h"
#include "platform/user/dialog.h"

namespace controls {
namespace {

// The square, in pixels, that holds a check box or a radio circle.
constexpr int kBoxSize = 13;  // check box and radio circle
constexpr int kTextGap = 4;   // between the box and the text

// The state kept per window beside its style: the check state, whether it is pushed, focused or
// tracking the pen, and an image. The kind is read from GWL_STYLE each time, so a BM_SETSTYLE
// takes effect at once.
class Button : public ControlBase {
public:
    Button(HWND hwnd, const CREATESTRUCTW&) : hwnd_(hwnd) {}

    LRESULT Handle(UINT msg, WPARAM w, LPARAM l) {
        switch (msg) {
            case WM_CREATE: return Created();
            case WM_PAINT: return PaintWindow(hwnd_, [this](HDC dc) { Paint(dc, ODA_DRAWENTIRE); });
            case WM_ERASEBKGND: return 1;  // WM_PAINT covers every pixel
            case WM_GETDLGCODE: return DlgCode();
            case WM_SETFONT: return KeepFont(hwnd_, font_, w, l);
            case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
            // The default procedure stores the text first, then the button repaints with the new
            // label.
            case WM_SETTEXT: return Repaint(hwnd_, DefWindowProcW(hwnd_, msg, w, l));
            case WM_ENABLE: return Repaint(hwnd_, 0);
            case WM_LBUTTONDBLCLK: return DoubleTap();
            case WM_LBUTTONDOWN: return PenDown();
            case WM_MOUSEMOVE: return PenMove(l);
            case WM_LBUTTONUP: return PenUp(l);
            case WM_CAPTURECHANGED: return CaptureChanged(reinterpret_cast<HWND>(l));
            case WM_KEYDOWN: return KeyDown(w);
            case WM_KEYUP: return KeyUp(w);
            case WM_CHAR: return 0;
            case WM_SETFOCUS: return FocusChanged(true);
            case WM_KILLFOCUS: return FocusChanged(false);
            // Kinds that cannot be checked always report unchecked.
            case BM_GETCHECK: return IsCheckable() ? check_ : BST_UNCHECKED;
            case BM_SETCHECK: return SetCheck(UINT(w));
            case BM_GETSTATE:
                // Combines the check state (0 to 2) with the pushed and focus flags.
                return LRESULT((IsCheckable() ? check_ : 0) | (pushed_ ? BST_PUSHED : 0) | (focused_ ? BST_FOCUS : 0));
            case BM_SETSTATE: SetPushed(w != 0); return 0;
            case BM_SETSTYLE: return SetType(DWORD(w), l != 0);
            case BM_CLICK: return ClickMessage();
            case BM_SETIMAGE: return reinterpret_cast<LRESULT>(SetImage(UINT(w), reinterpret_cast<HANDLE>(l)));
            // The image is returned only when the type asked for matches the type it was set with.
            case BM_GETIMAGE: return UINT(w) == imageType_ ? reinterpret_cast<LRESULT>(image_) : 0;
            default: return DefWindowProcW(hwnd_, msg, w, l);
        }
    }

private:
    // ---- The messages ------------------------------------------------------------

    // Taps go through a group box to the controls it frames.
    LRESULT Created() {
        if (Type() == BS_GROUPBOX)
            SetWindowLongW(hwnd_, GWL_EXSTYLE, GetWindowLongW(hwnd_, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
        return 0;
    }

    // A second tap: radio, owner-drawn and notifying buttons tell the
    // parent; the others take it as another press.
    LRESULT DoubleTap() {
        if (Type() == BS_RADIOBUTTON || Type() == BS_AUTORADIOBUTTON || Type() == BS_OWNERDRAW ||
            (Style() & BS_NOTIFY)) {
            NotifyParent(hwnd_, BN_DOUBLECLICKED);
            return 0;
        }
        return PenDown();
    }

    // Capture keeps pen moves and the pen-up coming here even after the pen leaves the button.
    LRESULT PenDown() {
        if (Type() == BS_GROUPBOX) return 0;
        SetFocus(hwnd_);
        SetCapture(hwnd_);
        tracking_ = true;
        SetPushed(true);
        return 0;
    }

    LRESULT PenMove(LPARAM at) {
        // The pushed look follows the pen: dragging off releases it and dragging back pushes it
        // again.
        if (tracking_) SetPushed(Inside(at));
        return 0;
    }

    // Lifted over the button, the pen clicks it.
    LRESULT PenUp(LPARAM at) {
        if (!tracking_) return 0;
        // tracking_ is cleared before ReleaseCapture, so the WM_CAPTURECHANGED it causes finds
        // nothing to undo. The click comes only after capture is released.
        tracking_ = false;
        bool click = Inside(at);
        SetPushed(false);
        ReleaseCapture();
        if (click) Click();
        return 0;
    }

    LRESULT CaptureChanged(HWND taker) {
        // Another window took the capture in the middle of a press, so the press ends with no
        // click.
        if (tracking_ && taker != hwnd_) {
            tracking_ = false;
            SetPushed(false);
        }
        return 0;
    }

    // Space pushes the button; let go, it clicks.
    LRESULT KeyDown(WPARAM vk) {
        // Repeated key-downs change nothing, because SetPushed returns when the state is
        // unchanged.
        if (vk == VK_SPACE && Type() != BS_GROUPBOX) SetPushed(true);
        return 0;
    }

    LRESULT KeyUp(WPARAM vk) {
        // It clicks only if still pushed. Losing focus between key-down and key-up unpushes the
        // button and so cancels the click.
        if (vk == VK_SPACE && pushed_) {
            SetPushed(false);
            Click();
        }
        return 0;
    }

    LRESULT FocusChanged(bool focused) {
        focused_ = focused;
        // During a pen press the pushed look stays through a focus change; PenUp or CaptureChanged
        // ends it.
        if (!focused && pushed_ && !tracking_) SetPushed(false);
        if (IsPush()) user::NoteDialogButtonFocus(hwnd_, focused);
        if (Style() & BS_NOTIFY) NotifyParent(hwnd_, focused ? BN_SETFOCUS : BN_KILLFOCUS);
        Redraw(ODA_FOCUS);
        return 0;
    }

    // BM_SETCHECK: indeterminate only for a three-state box (else checked);
    // an unknown state unchecks.
    LRESULT SetCheck(UINT state) {
        if (!IsCheckable()) return 0;
        // Only the low two bits count. Example: 6 & 3 = 2 is indeterminate, which becomes checked
        // on a two-state box, while 3 is out of range and unchecks.
        UINT c = state & 3;
        if (c == BST_INDETERMINATE && !IsThreeState()) c = BST_CHECKED;
        if (c > BST_INDETERMINATE) c = BST_UNCHECKED;
        if (c != check_) {
            check_ = c;
            Redraw(ODA_SELECT);
        }
        return 0;
    }

    // BM_SETSTYLE: only the type changes: alignment and the other style bits
    // stay, as an owner-drawn button made from a styled one reads them.
    LRESULT SetType(DWORD type, bool redraw) {
        // Example: a BS_DEFPUSHBUTTON with BS_CENTER given BS_PUSHBUTTON keeps BS_CENTER and
        // changes only its type bits.
        DWORD style = (Style() & ~DWORD(BS_TYPEMASK)) | (type & BS_TYPEMASK);
        SetWindowLongW(hwnd_, GWL_STYLE, LONG_PTR(LONG(style)));
        // A button no longer three-state cannot stay indeterminate, so it becomes checked.
        if (!IsThreeState() && check_ == BST_INDETERMINATE) check_ = BST_CHECKED;
        if (redraw) InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    }

    LRESULT ClickMessage() {
        // A disabled button ignores BM_CLICK.
        if (IsWindowEnabled(hwnd_)) Click();
        return 0;
    }

    // Returns the previous image. The button only refers to images and deletes none of them.
    HANDLE SetImage(UINT type, HANDLE image) {
        HANDLE old = image_;
        image_ = image;
        imageType_ = type;
        InvalidateRect(hwnd_, nullptr, FALSE);
        return old;
    }

    // ---- Kinds and state ------------------------------------------------------------

    DWORD Style() const { return DWORD(GetWindowLongW(hwnd_, GWL_STYLE)); }
    DWORD Type() const { return Style() & BS_TYPEMASK; }
    bool IsPush() const {
        DWORD t = Type();
        return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_PUSHBOX || t == BS_OWNERDRAW ||
               t == BS_USERBUTTON;
    }
    bool IsRadio() const { return Type() == BS_RADIOBUTTON || Type() == BS_AUTORADIOBUTTON; }
    bool IsThreeState() const { return Type() == BS_3STATE || Type() == BS_AUTO3STATE; }
    bool IsCheckable() const {
        DWORD t = Type();
        return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || IsThreeState() || IsRadio();
    }

    LRESULT DlgCode() const {
        switch (Type()) {
            case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            case BS_PUSHBUTTON:
            case BS_PUSHBOX:
            case BS_USERBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            // Its owner draws it: the dialog's default frame, which would
            // make it a plain push button, never moves to it.
            case BS_OWNERDRAW: return DLGC_BUTTON;
            case BS_RADIOBUTTON:
            case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
            case BS_GROUPBOX: return DLGC_STATIC;
            default: return DLGC_BUTTON;
        }
    }

    // The pen position is in client coordinates. PtInRect leaves out the right and bottom edges.
    bool Inside(LPARAM l) const {
        RECT r;
        GetClientRect(hwnd_, &r);
        POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        return PtInRect(&r, p);
    }

    void SetPushed(bool pushed) {
        // The early return keeps repeated moves from notifying and redrawing again.
        if (pushed == pushed_) return;
        pushed_ = pushed;
        if (Style() & BS_NOTIFY) NotifyParent(hwnd_, pushed ? BN_HILITE : BN_UNHILITE);
        Redraw(ODA_SELECT);
    }

    void Click() {
        HWND self = hwnd_;
        switch (Type()) {
            case BS_AUTOCHECKBOX:
                // The check goes through BM_SETCHECK so that its range rule and redraw apply.
                // BN_CLICKED follows the change of state.
                SendMessageW(self, BM_SETCHECK, check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
                break;
            // Cycles unchecked (0) to checked (1) to indeterminate (2) and back to 0.
            case BS_AUTO3STATE: SendMessageW(self, BM_SETCHECK, (check_ + 1) % 3, 0); break;
            case BS_AUTORADIOBUTTON: CheckInGroup(); break;
            default: break;
        }
        NotifyParent(self, BN_CLICKED);
    }

    // An automatic radio button checks itself and unchecks the other radio
    // buttons of its group (the siblings between WS_GROUP marks).
    void CheckInGroup() {
        HWND parent = GetParent(hwnd_);
        std::vector<HWND> siblings;
        // All siblings in z-order, because a group is a run of siblings.
        for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) siblings.push_back(c);
        auto at = std::find(siblings.begin(), siblings.end(), hwnd_);
        if (at == siblings.end()) return;
        auto first = at;
        while (first != siblings.begin() && !(GetWindowLongW(*first, GWL_STYLE) & WS_GROUP)) --first;
        auto end = at + 1;
        while (end != siblings.end() && !(GetWindowLongW(*end, GWL_STYLE) & WS_GROUP)) ++end;
        for (auto it = first; it != end; ++it) {
            if (*it == hwnd_) continue;
            // Siblings are tested by their dialog code, so check boxes in the run are left alone.
            if (SendMessageW(*it, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
                SendMessageW(*it, BM_SETCHECK, BST_UNCHECKED, 0);
        }
        SendMessageW(hwnd_, BM_SETCHECK, BST_CHECKED, 0);
    }

    // Paints at once through a window DC instead of invalidating, and skips the painting while
    // hidden.
    void Redraw(UINT action) {
        if (!IsWindowVisible(hwnd_)) return;
        HDC dc = GetDC(hwnd_);
        Paint(dc, action);
        ReleaseDC(hwnd_, dc);
    }

    HFONT Font() const { return font_ ? font_ : DefaultFont(); }

    void Paint(HDC dc, UINT action) {
        // An owner-drawn button's parent gets the context with the button's font in it.
        HGDIOBJ oldFont = SelectObject(dc, Font());
        if (Type() == BS_OWNERDRAW) PaintOwnerDrawn(dc, action);
        else if (IsPush() || (Style() & BS_PUSHLIKE)) PaintPush(dc);
        else if (Type() == BS_GROUPBOX) PaintGroupBox(dc);
        else PaintCheck(dc);
        SelectObject(dc, oldFont);
    }

    void PaintOwnerDrawn(HDC dc, UINT action) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = UINT(GetDlgCtrlID(hwnd_));
        dis.itemAction = action;
        dis.itemState =
            (pushed_ ? ODS_SELECTED : 0) | (focused_ ? ODS_FOCUS : 0) | (IsWindowEnabled(hwnd_) ? 0 : ODS_DISABLED);
        dis.hwndItem = hwnd_;
        dis.hDC = dc;
        GetClientRect(hwnd_, &dis.rcItem);
        SendMessageW(GetParent(hwnd_), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }

    // With no alignment bits, push-like buttons centre their text and the others keep it left.
    // Vertical placement is added only for single-line text, because DrawText honours DT_VCENTER
    // and DT_BOTTOM only with DT_SINGLELINE.
    UINT TextFormat() const {
        DWORD s = Style();
        UINT f = (s & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
        switch (s & BS_CENTER) {
            case BS_LEFT: f |= DT_LEFT; break;
            case BS_RIGHT: f |= DT_RIGHT; break;
            case BS_CENTER: f |= DT_CENTER; break;
            default: f |= (IsPush() || (s & BS_PUSHLIKE)) ? DT_CENTER : DT_LEFT; break;
        }
        if (!(s & BS_MULTILINE)) {
            switch (s & BS_VCENTER) {
                case BS_TOP: break;
                case BS_BOTTOM: f |= DT_BOTTOM; break;
                default: f |= DT_VCENTER; break;
            }
        }
        return f;
    }

    // The image (BS_BITMAP / BS_ICON) centred in r; true when there was one.
    bool PaintImage(HDC dc, const RECT& r) {
        if (!image_) return false;
        if (imageType_ == IMAGE_ICON) {
            // Icons are drawn at 16 by 16, centred: for r from 0 to 75 wide, x = (0 + 75 - 16) / 2
            // = 29.
            DrawIconEx(dc, (r.left + r.right - 16) / 2, (r.top + r.bottom - 16) / 2, static_cast<HICON>(image_), 16, 16,
                       0, nullptr, DI_NORMAL);
            return true;
        }
        BITMAP bm{};
        // A handle that is not a bitmap returns false, so the text is drawn instead.
        if (!GetObjectW(image_, sizeof bm, &bm)) return false;
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, image_);
        BitBlt(dc, (r.left + r.right - bm.bmWidth) / 2, (r.top + r.bottom - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight,
               mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        return true;
    }

    void PaintPush(HDC dc) {
        RECT r;
        GetClientRect(hwnd_, &r);
        ParentColours(hwnd_, dc, WM_CTLCOLORBTN);
        // A push-like check box that is checked is drawn as pressed.
        bool down = pushed_ || ((Style() & BS_PUSHLIKE) && check_ == BST_CHECKED);
        FrameBlack(dc, r);
        InflateRect(&r, -1, -1);
        if (Type() == BS_DEFPUSHBUTTON) {
            FrameBlack(dc, r);  // the default button's frame is thicker
            InflateRect(&r, -1, -1);
        }
        FillRect(dc, &r, GetSysColorBrush(down ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        SetBkMode(dc, TRANSPARENT);
        bool enabled = IsWindowEnabled(hwnd_);
        // The image replaces the text only when the style asks for one and an image was actually
        // drawn.
        if (!(((Style() & (BS_BITMAP | BS_ICON)) != 0) && PaintImage(dc, r))) {
            SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : down ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
            std::u16string text = WindowText(hwnd_);
            RECT t = r;
            InflateRect(&t, -2, 0);
            DrawTextW(dc, text.c_str(), int(text.size()), &t, TextFormat());
        }
        if (focused_) {
            RECT f = r;
            InflateRect(&f, -1, -1);
            DrawFocusRect(dc, &f);
        }
    }

    void PaintCheck(HDC dc) {
        RECT r;
        GetClientRect(hwnd_, &r);
        HBRUSH bg = ParentColours(hwnd_, dc, WM_CTLCOLORSTATIC);
        FillRect(dc, &r, bg);
        bool enabled = IsWindowEnabled(hwnd_);
        bool leftText = Style() & BS_LEFTTEXT;
        // Single-line text centres the box: a client height of 20 gives (0 + 20 - 13) / 2 = 3.
        // Multiline text puts it one pixel below the top.
        int top = (Style() & BS_MULTILINE) ? r.top + 1 : (r.top + r.bottom - kBoxSize) / 2;
        // BS_LEFTTEXT puts the box against the right edge and the text to its left.
        int left = leftText ? r.right - kBoxSize : r.left;
        RECT box{left, top, left + kBoxSize, top + kBoxSize};
        HBRUSH face = GetSysColorBrush(pushed_ || !enabled ? COLOR_BTNFACE : COLOR_WINDOW);
        COLORREF ink = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        if (IsRadio()) {
            HPEN pen = CreatePen(PS_SOLID, 1, ink);
            HGDIOBJ oldPen = SelectObject(dc, pen);
            HGDIOBJ oldBrush = SelectObject(dc, face);
            Ellipse(dc, box.left, box.top, box.right - 1, box.bottom - 1);
            if (check_ == BST_CHECKED) {
                HBRUSH dot = CreateSolidBrush(ink);
                SelectObject(dc, dot);
                // The dot is inset 3 pixels from the circle on every side.
                Ellipse(dc, box.left + 3, box.top + 3, box.right - 4, box.bottom - 4);
                SelectObject(dc, face);
                DeleteObject(dot);
            }
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        } else {
            bool indeterminate = check_ == BST_INDETERMINATE;
            // The indeterminate state shows a grey tick on the button face.
            FillRect(dc, &box, indeterminate ? GetSysColorBrush(COLOR_BTNFACE) : face);
            HBRUSH frame = CreateSolidBrush(ink);
            FrameRect(dc, &box, frame);
            DeleteObject(frame);
            if (check_ != BST_UNCHECKED) DrawTick(dc, box, indeterminate ? GetSysColor(COLOR_GRAYTEXT) : ink, 2);
        }
        RECT text = r;
        if (leftText) text.right = box.left - kTextGap;
        else text.left = box.right + kTextGap;
        std::u16string label = WindowText(hwnd_);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT));
        // Alignment is forced to the left, so the text sits right next to the box.
        UINT format = TextFormat() & ~(DT_CENTER | DT_RIGHT);
        DrawTextW(dc, label.c_str(), int(label.size()), &text, format);
        if (focused_ && !label.empty()) {
            RECT f = text;
            // DT_CALCRECT sizes the focus rectangle to the text at the top of the area.
            // Single-line text is then moved down by half the spare height: an area 20 high with
            // text 14 high moves it by 3.
            DrawTextW(dc, label.c_str(), int(label.size()), &f, format | DT_CALCRECT);
            if (!(format & DT_WORDBREAK)) OffsetRect(&f, 0, ((text.bottom - text.top) - (f.bottom - f.top)) / 2);
            InflateRect(&f, 1, 0);
            f.right = std::min(f.right, r.right);
            f.bottom = std::min(f.bottom, r.bottom);
            DrawFocusRect(dc, &f);
        }
    }

    void PaintGroupBox(HDC dc) {
        RECT r;
        GetClientRect(hwnd_, &r);
        HBRUSH bg = ParentColours(hwnd_, dc, WM_CTLCOLORSTATIC);
        std::u16string label = WindowText(hwnd_);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        // Half the text height, so the frame line runs through the middle of the label.
        int half = int(tm.tmHeight) / 2;
        // Only the frame and the label are painted: the controls inside show through.
        RECT frame{r.left, r.top + half, r.right, r.bottom};
        RECT inner = frame;
        inner.left += 1;
        inner.top += 1;
        // A highlight frame shifted one pixel down and right, under a shadow frame one pixel
        // smaller, gives the etched line.
        FrameRect(dc, &inner, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        frame.right -= 1;
        frame.bottom -= 1;
        FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
        if (label.empty()) return;
        // The label starts 6 pixels in. Its background is filled 2 pixels wider on each side to
        // cut the frame line behind it, stopping 4 pixels before the right edge.
        RECT t{r.left + 6, r.top, r.right - 6, r.top + int(tm.tmHeight)};
        DrawTextW(dc, label.c_str(), int(label.size()), &t, DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
        t.right = std::min<LONG>(t.right + 2, r.right - 4);
        t.left -= 2;
        FillRect(dc, &t, bg);
        t.left += 2;
        SetBkMode(dc, TRANSPARENT);
        if (!IsWindowEnabled(hwnd_)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, label.c_str(), int(label.size()), &t, DT_SINGLELINE | DT_LEFT);
    }

    HWND hwnd_;
    // Null until WM_SETFONT sets a font. Font() then falls back to DefaultFont().
    HFONT font_ = nullptr;
    UINT check_ = BST_UNCHECKED;
    bool pushed_ = false;
    bool focused_ = false;
    bool tracking_ = false;
    HANDLE image_ = nullptr;
    UINT imageType_ = IMAGE_BITMAP;
};

}  // namespace

// CS_DBLCLKS makes a quick second tap arrive as WM_LBUTTONDBLCLK, which DoubleTap handles.
bool RegisterButtonClass() { return RegisterControlClass(u"BUTTON", ControlProc<Button>, CS_DBLCLKS); }

}  // namespace controls
