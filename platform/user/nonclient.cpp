// The caption bar's buttons, hit-testing the frame, and DefWindowProcW's
// share of the frame, context menus and help requests.
#include "platform/user/nonclient.h"

#include <mutex>
#include <vector>

#include "platform/user/menu_internal.h"
#include "platform/user/windows/modal.h"

namespace user::detail {

namespace {

// The caption button held down, so painting shows it pressed.
std::mutex g_pressedMutex;
HWND g_pressedWindow = nullptr;
// HTNOWHERE together with a null window means no caption button is held.
int g_pressedHit = HTNOWHERE;

// Looks the window up under the shared state's lock and answers HTNOWHERE for a handle it no
// longer knows, so a window that is gone while the pen is down reads as outside every button.
int NonClientHit(HWND hwnd, POINT screen) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    return w ? NonClientHitLocked(w, screen) : HTNOWHERE;
}

// Draws the caption strip straight into the window DC, outside any paint message, so a change in
// the pressed look shows at once. Windows without a caption, or not visible, are skipped.
void RepaintCaption(HWND hwnd) {
    DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE)), exStyle = DWORD(GetWindowLongW(hwnd, GWL_EXSTYLE));
    if (!CaptionHeight(style) || !IsWindowVisible(hwnd)) return;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    HDC dc = GetWindowDC(hwnd);
    PaintCaption(hwnd, dc, CaptionRect(style, exStyle, wr));
    ReleaseDC(hwnd, dc);
}

// Works like a push button: the button looks pressed while the pen is over it, takes the plain
// look when the pen leaves, and acts only if the pen is lifted over it. For example, press on
// HTCLOSE, drag off and release: the loop ends with inside false, and no WM_CLOSE is sent.
void PressCaptionButton(HWND hwnd, int hit, POINT screen) {
    // The lock is dropped before repainting because PaintCaption takes the same non-recursive
    // mutex.
    auto show = [&](bool pressed) {
        {
            std::lock_guard lock(g_pressedMutex);
            g_pressedWindow = pressed ? hwnd : nullptr;
            g_pressedHit = pressed ? hit : HTNOWHERE;
        }
        RepaintCaption(hwnd);
    };
    show(true);
    bool inside = true;
    CaptureLoop(hwnd, [&](MSG& m) {
        // Messages for other windows, and messages other than a move or a release, are dispatched
        // as usual while the pen is held.
        if (m.hwnd != hwnd || (m.message != WM_MOUSEMOVE && m.message != WM_LBUTTONUP)) return Step::Dispatch;
        POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
        // The coordinates arrive relative to the client area, but the hit test works in screen
        // points.
        ClientToScreen(hwnd, &p);
        bool now = NonClientHit(hwnd, p) == hit;
        if (now != inside) {
            inside = now;
            show(inside);
        }
        return m.message == WM_LBUTTONUP ? Step::Stop : Step::Took;
    });
    // Clears the pressed look however the loop ended.
    show(false);
    // The window may have been destroyed by messages dispatched during the loop.
    if (!inside || !IsWindow(hwnd)) return;
    switch (hit) {
        case HTCLOSE:
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
            break;
        case HTOKBUTTON:
            SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
            break;
        case HTHELP: {
            HWND focus = GetFocus();
            // WM_HELP names the focused child when the focus lies inside this window, and the
            // window itself otherwise. Its point is where the pen went down.
            HWND item = focus && IsChild(hwnd, focus) ? focus : hwnd;
            HELPINFO info{sizeof info, HELPINFO_WINDOW, GetDlgCtrlID(item), item, 0, screen};
            SendMessageW(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            break;
        }
        default:
            break;
    }
}

}  // namespace

void PaintCaption(HWND hwnd, HDC dc, const RECT& caption) {
    DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE)), exStyle = DWORD(GetWindowLongW(hwnd, GWL_EXSTYLE));
    FillRect(dc, &caption, GetSysColorBrush(COLOR_ACTIVECAPTION));
    std::vector<CaptionButton> buttons = CaptionButtons(style, exStyle, caption);
    HWND pressedWindow;
    int pressedHit;
    {
        std::lock_guard lock(g_pressedMutex);
        pressedWindow = g_pressedWindow;
        pressedHit = g_pressedHit;
    }
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    for (const CaptionButton& b : buttons) user::PaintCaptionButton(dc, b.rect, b.hit, pressedWindow == hwnd && pressedHit == b.hit);
    int titleLength = GetWindowTextLengthW(hwnd);
    if (titleLength > 0) {
        // The buffer has one extra slot for the terminator. The string is then cut to the count
        // GetWindowTextW reports, and a negative count becomes an empty string.
        std::u16string title(size_t(titleLength) + 1, u'\0');
        title.resize(size_t(std::max(0, GetWindowTextW(hwnd, title.data(), titleLength + 1))));
        RECT t = caption;
        t.left += 4;
        // Keeps the title clear of the last button in CaptionButtons' list.
        if (!buttons.empty()) t.right = buttons.back().rect.left - 2;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        DrawTextW(dc, title.c_str(), int(title.size()), &t,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SelectObject(dc, oldFont);
}

// Sets handled to true first. Only WM_NCDESTROY clears it here, and other messages leave the
// decision to DefWindowProcMenu.
LRESULT DefWindowProcFrame(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = true;
    switch (msg) {
        case WM_NCLBUTTONDOWN: {
            POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            int hit = int(wParam);
            if (hit == HTVSCROLL || hit == HTHSCROLL) {
                POINT client = screen;
                ScreenToClient(hwnd, &client);
                TrackScrollBar(hwnd, hit == HTVSCROLL ? SB_VERT : SB_HORZ, client);
            } else if (hit == HTCLOSE || hit == HTHELP || hit == HTOKBUTTON) {
                PressCaptionButton(hwnd, hit, screen);
            }
            return 0;
        }
        case WM_NCMOUSEMOVE:
        case WM_NCLBUTTONUP:
            return 0;
        case WM_CONTEXTMENU:
        case WM_HELP: {
            // A child passes these on to its parent.
            HWND parent = (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
            // WM_CONTEXTMENU keeps its wParam, while WM_HELP goes on with wParam 0. A top-level
            // window answers 0.
            return parent ? SendMessageW(parent, msg, msg == WM_CONTEXTMENU ? wParam : 0, lParam) : 0;
        }
        case WM_NCDESTROY:
            ForgetScrollBars(hwnd);
            *handled = false;
            return 0;
        default:
            return DefWindowProcMenu(hwnd, msg, wParam, lParam, handled);
    }
}

}  // namespace user::detail

void user::PaintCaptionButton(HDC dc, const RECT& rect, int hit, bool pressed) {
    RECT r = rect;
    FillRect(dc, &r, GetSysColorBrush(pressed ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    COLORREF ink = pressed ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0);
    if (hit == HTCLOSE) {
        // A cross of two-pixel strokes.
        HPEN pen = CreatePen(PS_SOLID, 1, ink);
        HGDIOBJ old = SelectObject(dc, pen);
        // For example, a 16-pixel-wide button gives an inset of 5. With d = 0 and 1, each diagonal
        // is drawn twice, one pixel apart, and the second diagonal is shifted left by one to match
        // the first.
        int inset = (r.right - r.left) / 4 + 1;
        for (int d = 0; d < 2; ++d) {
            MoveToEx(dc, r.left + inset + d, r.top + inset, nullptr);
            LineTo(dc, r.right - inset + d, r.bottom - inset);
            MoveToEx(dc, r.right - inset - 1 + d, r.top + inset, nullptr);
            LineTo(dc, r.left + inset - 1 + d, r.bottom - inset);
        }
        SelectObject(dc, old);
        DeleteObject(pen);
        return;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ink);
    // Any hit other than HTCLOSE or HTOKBUTTON shows "?".
    DrawTextW(dc, hit == HTOKBUTTON ? u"ok" : u"?", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
