// msctls_updown32: a pair of arrows that step a position within a range,
// optionally shown in a buddy window's text. A press steps once, then again
// after 500 ms and every 100 ms while the pen stays on the arrow; the parent
// hears UDN_DELTAPOS (which may refuse the step), then WM_VSCROLL or
// WM_HSCROLL (UDS_HORZ) with SB_THUMBPOSITION and the new position, and
// SB_ENDSCROLL when the pen lifts.
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/base/text.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/control.h"
#include "platform/controls/standard.h"

namespace controls {
namespace {

// Implements the up-down control's window procedure in UpDown, which keeps the range, position and
// base, and reaches the parent only through WM_NOTIFY and scroll messages. A pen press on an arrow
// captures the pen, steps once and arms a repeat timer whose first period is longer than the later
// ones. Lifting the pen or losing capture ends the press with SB_ENDSCROLL. With UDS_SETBUDDYINT
// the buddy's text is read back before each step and rewritten after it, so numbers typed into the
// buddy are taken up. With UDS_ARROWKEYS the buddy is subclassed through BuddyProc, and a
// mutex-guarded map lets the buddy's Up and Down keys reach the owning up-down as a private
// message.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeatMs = 500;
constexpr UINT kRepeatMs = 100;
// The least width the arrows take when placed beside a buddy; a narrower window is widened to it.
constexpr int kDefaultWidth = 13;

class UpDown;

// Buddies with UDS_ARROWKEYS: their Up and Down keys step the control.
std::mutex g_buddyMutex;
// SetBuddy fills and empties this map, and BuddyProc also erases an entry itself on WM_NCDESTROY,
// so a destroyed buddy leaves no stale entry behind.
std::map<HWND, std::pair<WNDPROC, HWND>> g_buddies;  // buddy -> (its procedure, the up-down)

// Declared ahead because SetBuddy installs its address before it is defined.
LRESULT CALLBACK BuddyProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);

class UpDown : public ControlBase {
public:
    UpDown(HWND hwnd, const CREATESTRUCTW&) : hwnd_(hwnd) {}

    LRESULT Handle(UINT msg, WPARAM w, LPARAM l) {
        switch (msg) {
            case WM_CREATE: return Created();
            // Dropping the buddy puts back its own window procedure, so its keys no longer come to
            // this window.
            case WM_DESTROY: SetBuddy(nullptr); return 0;
            case WM_PAINT: return PaintWindow(hwnd_, [this](HDC dc) { Paint(dc); });
            case WM_ERASEBKGND: return 1;
            case WM_ENABLE: return Repaint(hwnd_, 0);
            case WM_LBUTTONDOWN:
            // A double click counts as another press, so quick taps each step.
            case WM_LBUTTONDBLCLK: PenDown(PenPoint(l)); return 0;
            case WM_MOUSEMOVE: return PenMove(PenPoint(l));
            case WM_LBUTTONUP: return PenUp();
            case WM_CAPTURECHANGED: return CaptureChanged(reinterpret_cast<HWND>(l));
            case WM_TIMER: return TimerFired(w);
            // The maximum is in the low word and the minimum in the high word, each a signed
            // 16-bit value: MAKELONG(0, 100) sets min_ 100 and max_ 0.
            case UDM_SETRANGE: return SetRange(int16_t(HIWORD(uintptr_t(l))), int16_t(LOWORD(uintptr_t(l))));
            case UDM_GETRANGE: return MAKELONG(WORD(max_), WORD(min_));
            case UDM_SETRANGE32: return SetRange(int(w), int(l));
            case UDM_GETRANGE32: return GetRange32(reinterpret_cast<int*>(w), reinterpret_cast<int*>(l));
            // Returns the old position cut to its low word.
            case UDM_SETPOS: return LRESULT(WORD(SetPos(int16_t(LOWORD(uintptr_t(l))))));
            case UDM_SETPOS32: return SetPos(int(l));
            case UDM_GETPOS: return GetPos();
            case UDM_GETPOS32: return GetPos32(reinterpret_cast<BOOL*>(l));
            case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddyMessage(reinterpret_cast<HWND>(w)));
            case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(buddy_);
            case UDM_SETBASE: return SetBase(w);
            case UDM_GETBASE: return base_;
            case UDM_SETACCEL:
            case UDM_GETACCEL: return 0;
            // Sent only by BuddyProc, with the buddy's virtual key in wParam.
            case kMsgBuddyKey: return BuddyKey(w);
            default: return DefWindowProcW(hwnd_, msg, w, l);
        }
    }

    static constexpr UINT kMsgBuddyKey = WM_USER + 0x390;

private:
    // ---- The messages ------------------------------------------------------------------

    LRESULT Created() {
        // The buddy becomes the sibling just before this window in z-order.
        if (Style() & UDS_AUTOBUDDY) SetBuddy(GetWindow(hwnd_, GW_HWNDPREV));
        return 0;
    }

    // A held arrow shows pressed while the pen stays over it.
    LRESULT PenMove(POINT pt) {
        // Only a press in progress matters. Dragging onto the other arrow or off the control shows
        // the held arrow released, without changing which arrow is held.
        if (!held_) return 0;
        bool over = ArrowAt(pt) == held_;
        if (over != showHeld_) {
            showHeld_ = over;
            InvalidateRect(hwnd_, nullptr, FALSE);
        }
        return 0;
    }

    LRESULT PenUp() {
        if (held_) EndPress();
        return 0;
    }

    LRESULT CaptureChanged(HWND taker) {
        // Losing capture to another window ends the press as a pen lift does, SB_ENDSCROLL
        // included; a change back to this window is ignored.
        if (held_ && taker != hwnd_) EndPress();
        return 0;
    }

    // A held arrow steps again while the pen stays on it.
    LRESULT TimerFired(WPARAM timer) {
        if (timer == kRepeatTimer && held_) {
            // Re-arming with kRepeatMs turns the first 500 ms delay into 100 ms repeats. While the
            // pen is off the arrow the timer keeps running but steps nothing, so coming back onto
            // the arrow resumes the repeats.
            SetTimer(hwnd_, kRepeatTimer, kRepeatMs, nullptr);
            if (showHeld_) Step(held_);
        }
        return 0;
    }

    LRESULT SetRange(int low, int high) {
        min_ = low;
        max_ = high;
        // The range may come in either order. The position is pulled into it at once, without
        // telling the buddy or the parent.
        pos_ = Clamp(pos_);
        return 0;
    }

    LRESULT GetRange32(int* low, int* high) const {
        if (low) *low = min_;
        if (high) *high = max_;
        return 0;
    }

    // The old position.
    int SetPos(int pos) {
        // Clamped to the range and shown in the buddy; the parent is not notified.
        int old = pos_;
        pos_ = Clamp(pos);
        ShowInBuddy();
        return old;
    }

    // UDM_GETPOS: the position read from the buddy, the high word set when it held none.
    LRESULT GetPos() {
        bool ok = ReadBuddy();
        // For example, buddy text "abc" leaves pos_ unchanged and returns MAKELONG(pos_, 1).
        return MAKELONG(WORD(pos_), WORD(ok ? 0 : 1));
    }

    LRESULT GetPos32(BOOL* failed) {
        bool ok = ReadBuddy();
        // *failed is TRUE when the buddy's text is not a number; the last good position is still
        // returned.
        if (failed) *failed = ok ? FALSE : TRUE;
        return pos_;
    }

    HWND SetBuddyMessage(HWND buddy) {
        HWND old = buddy_;
        SetBuddy(buddy);
        return old;
    }

    // Decimal or hexadecimal; the old base, or 0 for any other.
    LRESULT SetBase(WPARAM base) {
        int old = base_;
        // A refused base leaves both the base and the buddy's text unchanged.
        if (base != 10 && base != 16) return 0;
        base_ = int(base);
        ShowInBuddy();
        return old;
    }

    // An arrow key in the buddy steps as the arrows do.
    LRESULT BuddyKey(WPARAM vk) {
        // Any key other than VK_UP counts as down. Each keypress ends its own scroll sequence with
        // SB_ENDSCROLL, unlike a held arrow, which ends its sequence only on release.
        Step(vk == VK_UP ? 1 : -1);
        SendScroll(SB_ENDSCROLL);
        return 0;
    }

    DWORD Style() const { return DWORD(GetWindowLongW(hwnd_, GWL_STYLE)); }
    bool Horizontal() const { return Style() & UDS_HORZ; }

    // Works whichever of min_ and max_ is larger, which matters because the default range runs
    // from 100 to 0.
    int Clamp(int v) const { return std::clamp(v, std::min(min_, max_), std::max(min_, max_)); }

    // +1: the arrow that moves toward the range's maximum (up, or right); -1 the other.
    int ArrowAt(POINT p) const {
        RECT r;
        GetClientRect(hwnd_, &r);
        if (!PtInRect(&r, p)) return 0;
        // Horizontally the right half is +1; vertically the top half is. For example, with a
        // client 20 high, y 9 gives +1 and y 10 gives -1.
        if (Horizontal()) return p.x >= (r.left + r.right) / 2 ? 1 : -1;
        return p.y < (r.top + r.bottom) / 2 ? 1 : -1;
    }

    void PenDown(POINT p) {
        int arrow = ArrowAt(p);
        // A press outside the arrows, or while the control is disabled, is ignored: no capture or
        // timer starts.
        if (!arrow || !IsWindowEnabled(hwnd_)) return;
        if (buddy_ && GetFocus() != buddy_) SetFocus(buddy_);
        held_ = arrow;
        showHeld_ = true;
        // Capture lets PenMove see the pen leave the control, and lets PenUp arrive even when the
        // pen lifts outside it.
        SetCapture(hwnd_);
        InvalidateRect(hwnd_, nullptr, FALSE);
        Step(arrow);
        // Armed after the first Step, so that step happens at once and the repeats start
        // kFirstRepeatMs later.
        SetTimer(hwnd_, kRepeatTimer, kFirstRepeatMs, nullptr);
    }

    void EndPress() {
        held_ = 0;
        showHeld_ = false;
        KillTimer(hwnd_, kRepeatTimer);
        // Only this window's own capture is released; when CaptureChanged called this, the capture
        // already belongs elsewhere.
        if (GetCapture() == hwnd_) ReleaseCapture();
        InvalidateRect(hwnd_, nullptr, FALSE);
        SendScroll(SB_ENDSCROLL);
    }

    // One step toward the maximum (+1) or the minimum (-1), wrapping with
    // UDS_WRAP; the parent may refuse it.
    void Step(int direction) {
        ReadBuddy();
        // With min_ above max_, as in the default 100..0 range, the sign flips. For example, pos_
        // 5 with direction +1 gives delta -1 and next 4, moving toward max_.
        int delta = min_ <= max_ ? direction : -direction;
        int lo = std::min(min_, max_), hi = std::max(min_, max_);
        int next = pos_ + delta;
        // Past an end, UDS_WRAP jumps to the opposite end; otherwise the position sticks at the
        // end. For example, in range 0..9 at 9, a +1 step gives next 10, which becomes 0 with wrap
        // and 9 without.
        if (next > hi) next = (Style() & UDS_WRAP) ? lo : hi;
        if (next < lo) next = (Style() & UDS_WRAP) ? hi : lo;
        // The notice carries the current position and the signed delta, not the clamped or wrapped
        // result.
        NMUPDOWN note{{hwnd_, UINT_PTR(GetDlgCtrlID(hwnd_)), UDN_DELTAPOS}, pos_, delta};
        HWND self = hwnd_;
        // A nonzero reply refuses the step: nothing changes and no scroll message is sent.
        if (SendMessageW(GetParent(hwnd_), WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note))) return;
        // The parent may destroy this control while handling the notice. self keeps the handle on
        // the stack because this object may then be gone.
        if (!IsWindow(self)) return;
        // At an end without wrap the parent was still notified, but no SB_THUMBPOSITION follows.
        if (next == pos_) return;
        pos_ = next;
        ShowInBuddy();
        SendScroll(SB_THUMBPOSITION);
    }

    void SendScroll(WORD code) {
        // The position rides in the high word of wParam, cut to 16 bits, and lParam is this
        // control's handle.
        SendMessageW(GetParent(hwnd_), Horizontal() ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, WORD(pos_)),
                     reinterpret_cast<LPARAM>(hwnd_));
    }

    void ShowInBuddy() {
        if (!buddy_ || !(Style() & UDS_SETBUDDYINT)) return;
        // Hex is printed unsigned, so a negative position shows in two's-complement form: -1 shows
        // as 0xFFFFFFFF.
        std::u16string text = base_ == 16 ? FormatW(u"0x%X", unsigned(pos_)) : FormatW(u"%d", pos_);
        if (base_ == 10 && !(Style() & UDS_NOTHOUSANDS) && std::abs(pos_) >= 1000) {
            // Thousands marked as the user's locale does: with a comma.
            std::u16string digits = FormatW(u"%d", std::abs(pos_));
            std::u16string grouped;
            for (size_t i = 0; i < digits.size(); ++i) {
                // A comma goes before each digit that starts a group of three counted from the
                // right, so 1234567 becomes 1,234,567.
                if (i && (digits.size() - i) % 3 == 0) grouped += u',';
                grouped += digits[i];
            }
            text = (pos_ < 0 ? u"-" : u"") + grouped;
        }
        SetWindowTextW(buddy_, text.c_str());
    }

    // Takes the position from the buddy's text when it holds a number.
    bool ReadBuddy() {
        // Without a numeric buddy there is nothing to read, and the stored position counts as
        // valid.
        if (!buddy_ || !(Style() & UDS_SETBUDDYINT)) return true;
        std::u16string text = WindowText(buddy_);
        std::u16string digits;
        for (char16_t c : text)
            if (c != u',' && c != u' ') digits += c;
        if (digits.empty()) return false;
        char16_t* end = nullptr;
        std::string narrow = Utf16ToUtf8(digits);
        char* e = nullptr;
        // strtol in base 16 accepts an optional 0x prefix, so ShowInBuddy's hex text parses back.
        long v = std::strtol(narrow.c_str(), &e, base_ == 16 ? 16 : 10);
        (void)end;
        // Any character after the number rejects the whole text and leaves pos_ unchanged.
        if (!e || *e) return false;
        // The value is limited to the int range before the cast, so a larger long cannot wrap; it
        // is then clamped to the control's range.
        pos_ = Clamp(int(std::clamp<long>(v, -0x7FFFFFFF, 0x7FFFFFFF)));
        return true;
    }

    void SetBuddy(HWND buddy) {
        // The previous buddy's own procedure is put back and its entry erased before a new buddy
        // is taken. If that window is already destroyed, only the entry is dropped.
        if (buddy_) {
            std::lock_guard lock(g_buddyMutex);
            auto it = g_buddies.find(buddy_);
            if (it != g_buddies.end()) {
                if (IsWindow(buddy_)) SetWindowLongW(buddy_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.first));
                g_buddies.erase(it);
            }
        }
        // A null or destroyed handle leaves the control with no buddy.
        buddy_ = buddy && IsWindow(buddy) ? buddy : nullptr;
        if (!buddy_) return;
        DWORD style = Style();
        if (style & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT)) {
            // The arrows go beside the buddy, which gives up the room.
            RECT b;
            GetWindowRect(buddy_, &b);
            HWND parent = GetParent(hwnd_);
            // Converts screen coordinates to the parent's client coordinates, which MoveWindow
            // expects for a child window.
            MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
            RECT me;
            GetWindowRect(hwnd_, &me);
            // The arrows keep their own width, at least kDefaultWidth, and take the buddy's full
            // height, while the buddy shrinks by that width. For example, a buddy spanning 0..100
            // with w 13 and UDS_ALIGNRIGHT becomes 0..87, with the arrows at 87..100.
            int w = std::max<int>(me.right - me.left, kDefaultWidth);
            if (style & UDS_ALIGNRIGHT) {
                MoveWindow(buddy_, b.left, b.top, b.right - b.left - w, b.bottom - b.top, TRUE);
                MoveWindow(hwnd_, b.right - w, b.top, w, b.bottom - b.top, TRUE);
            } else {
                MoveWindow(buddy_, b.left + w, b.top, b.right - b.left - w, b.bottom - b.top, TRUE);
                MoveWindow(hwnd_, b.left, b.top, w, b.bottom - b.top, TRUE);
            }
        }
        if (style & UDS_ARROWKEYS) {
            std::lock_guard lock(g_buddyMutex);
            auto old =
                reinterpret_cast<WNDPROC>(SetWindowLongW(buddy_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&BuddyProc)));
            g_buddies[buddy_] = {old, hwnd_};
        }
        // The current position is written into the new buddy at once.
        ShowInBuddy();
    }

    void Paint(HDC dc) {
        RECT r;
        GetClientRect(hwnd_, &r);
        bool enabled = IsWindowEnabled(hwnd_);
        // The halves are split at the same midpoint ArrowAt uses, so the drawn arrows match the
        // hit test.
        RECT halves[2] = {r, r};  // [0] toward the maximum, [1] toward the minimum
        if (Horizontal()) {
            halves[1].right = halves[0].left = (r.left + r.right) / 2;
        } else {
            halves[0].bottom = halves[1].top = (r.top + r.bottom) / 2;
        }
        for (int k = 0; k < 2; ++k) {
            RECT h = halves[k];
            // Only the held arrow is drawn pressed, and only while the pen is over it.
            bool down = showHeld_ && held_ == (k == 0 ? 1 : -1);
            FillRect(dc, &h, GetSysColorBrush(down ? COLOR_BTNSHADOW : COLOR_BTNFACE));
            FrameRect(dc, &h, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            int cx = (h.left + h.right) / 2, cy = (h.top + h.bottom) / 2;
            // The triangle's half-size is a quarter of the half's shorter side, at least 1 pixel:
            // a 13 x 10 half gives 2.
            int s = std::max<int>(1, std::min<int>(h.right - h.left, h.bottom - h.top) / 4);
            POINT tri[3];
            if (Horizontal()) {
                // The tip points right for the +1 half and left for the other.
                int dir = k == 0 ? 1 : -1;
                tri[0] = POINT{cx + dir * s, cy};
                tri[1] = POINT{cx - dir * s, cy - s};
                tri[2] = POINT{cx - dir * s, cy + s};
            } else {
                // The tip points up (smaller y) for the +1 half and down for the other.
                int dir = k == 0 ? -1 : 1;
                tri[0] = POINT{cx, cy + dir * s};
                tri[1] = POINT{cx - s, cy - dir * s};
                tri[2] = POINT{cx + s, cy - dir * s};
            }
            user::FillTriangle(dc, tri, enabled ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT));
        }
    }

    HWND hwnd_;
    HWND buddy_ = nullptr;
    int min_ = 100;  // a new up-down runs from 100 down to 0, as on the device
    int max_ = 0;
    int pos_ = 0;
    int base_ = 10;
    // held_ is the arrow being pressed, +1 or -1, or 0 when none; showHeld_ records whether the
    // pen is still over it.
    int held_ = 0;
    bool showHeld_ = false;
};

// The mutex is held only for the lookup and released before any call that may send messages.
// Holding it across them could deadlock against SetBuddy, which locks the same mutex.
LRESULT CALLBACK BuddyProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    WNDPROC old = nullptr;
    HWND updown = nullptr;
    {
        std::lock_guard lock(g_buddyMutex);
        auto it = g_buddies.find(hwnd);
        if (it != g_buddies.end()) {
            old = it->second.first;
            updown = it->second.second;
        }
    }
    // Up and Down keys become steps and never reach the buddy's own procedure.
    if (msg == WM_KEYDOWN && (w == VK_UP || w == VK_DOWN) && updown && IsWindow(updown)) {
        SendMessageW(updown, UpDown::kMsgBuddyKey, w, 0);
        return 0;
    }
    // Adding DLGC_WANTARROWS makes a dialog pass the arrow keys to the buddy instead of using them
    // to move focus.
    if (msg == WM_GETDLGCODE && old) return CallWindowProcW(old, hwnd, msg, w, l) | DLGC_WANTARROWS;
    // The entry is erased when the buddy is destroyed, but the message still goes on to the old
    // procedure below.
    if (msg == WM_NCDESTROY) {
        std::lock_guard lock(g_buddyMutex);
        g_buddies.erase(hwnd);
    }
    // Every other message goes to the buddy's own procedure, or to DefWindowProcW when there is no
    // entry.
    return old ? CallWindowProcW(old, hwnd, msg, w, l) : DefWindowProcW(hwnd, msg, w, l);
}

}  // namespace

bool RegisterUpDownClass() { return RegisterControlClass(UPDOWN_CLASSW, ControlProc<UpDown>); }

}  // namespace controls

// Sets the range, then the buddy, then the position: the position is clamped to the range and
// shown in the buddy. upper, lower and pos are each cut to 16 bits.
HWND CreateUpDownControl(DWORD style, int x, int y, int cx, int cy, HWND parent, int id, HINSTANCE instance, HWND buddy,
                         int upper, int lower, int pos) {
    HWND h = CreateWindowExW(0, UPDOWN_CLASSW, u"", style, x, y, cx, cy, parent, reinterpret_cast<HMENU>(intptr_t(id)),
                             instance, nullptr);
    if (!h) return nullptr;
    SendMessageW(h, UDM_SETRANGE, 0, MAKELPARAM(WORD(upper), WORD(lower)));
    if (buddy) SendMessageW(h, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
    SendMessageW(h, UDM_SETPOS, 0, MAKELPARAM(WORD(pos), 0));
    return h;
}
