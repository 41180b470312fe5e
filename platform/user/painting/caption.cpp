// The caption bar's title and buttons, and pressing them.
#include "platform/user/painting/caption.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/sync.h"
#include "platform/user/painting/dc.h"
#include "platform/user/painting/pictures.h"
#include "platform/user/queue/control_defs.h"
#include "platform/user/remote/device_windows.h"
#include "platform/user/windows/focus.h"
#include "platform/user/windows/frame_parts.h"
#include "platform/user/windows/modal.h"

namespace user::detail {

namespace {

// The caption button held down, so painting shows it pressed.
std::mutex g_pressedMutex;
// Only one pressed button is recorded across all windows. Both fields change together under
// g_pressedMutex, and PaintCaption reads them together.
HWND g_pressedWindow = nullptr;
int g_pressedHit = HTNOWHERE;

int NonClientHit(HWND hwnd, POINT screen) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    // A window that no longer exists hits HTNOWHERE, which matches no caption button.
    return w ? NonClientHitLocked(w, screen) : HTNOWHERE;
}

void RepaintCaption(HWND hwnd) {
    DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE)), exStyle = DWORD(GetWindowLongW(hwnd, GWL_EXSTYLE));
    // Nothing is drawn when the window has no caption or is hidden. Only the caption strip is
    // redrawn, not the rest of the frame.
    if (!CaptionHeight(style) || !IsWindowVisible(hwnd)) return;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    HDC dc = GetWindowDC(hwnd);
    PaintCaption(hwnd, dc, CaptionRect(style, exStyle, wr));
    ReleaseDC(hwnd, dc);
}

}  // namespace

void PressCaptionButton(HWND hwnd, int hit, POINT screen) {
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
        // Other windows' messages, and any message other than mouse move or button up, are
        // dispatched as usual while the button is held.
        if (m.hwnd != hwnd || (m.message != WM_MOUSEMOVE && m.message != WM_LBUTTONUP)) return Step::Dispatch;
        POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
        // These messages carry client points, which are turned into screen points for the frame
        // hit test.
        ClientToScreen(hwnd, &p);
        bool now = NonClientHit(hwnd, p) == hit;
        // The caption is repainted only when the pen crosses the button's edge, not on every move.
        if (now != inside) {
            inside = now;
            show(inside);
        }
        return m.message == WM_LBUTTONUP ? Step::Stop : Step::Took;
    });
    show(false);
    // The button acts only if the pen was lifted over it and the window still exists.
    if (!inside || !IsWindow(hwnd)) return;
    switch (hit) {
        case HTCLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
        case HTOKBUTTON: SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0); break;
        case HTHELP: {
            HWND focus = GetFocus();
            // The help request names the focused control when it is a child of this window, and
            // the window itself otherwise.
            HWND item = focus && IsChild(hwnd, focus) ? focus : hwnd;
            // MousePos is the point where the button was first pressed.
            HELPINFO info{sizeof info, HELPINFO_WINDOW, GetDlgCtrlID(item), item, 0, screen};
            SendMessageW(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            break;
        }
        default: break;
    }
}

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
    for (const CaptionButton& b : buttons)
        user::PaintCaptionButton(dc, b.rect, b.hit, pressedWindow == hwnd && pressedHit == b.hit);
    int titleLength = GetWindowTextLengthW(hwnd);
    if (titleLength > 0) {
        // The buffer has room for the terminator. It is then cut to the length GetWindowTextW
        // returned, which is clamped at zero.
        std::u16string title(size_t(titleLength) + 1, u'\0');
        title.resize(size_t(std::max(0, GetWindowTextW(hwnd, title.data(), titleLength + 1))));
        RECT t = caption;
        t.left += 4;
        // The title ends 2 pixels before the left edge of the last button in the list, and is cut
        // with an ellipsis when it runs long.
        if (!buttons.empty()) t.right = buttons.back().rect.left - 2;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        DrawTextW(dc, title.c_str(), int(title.size()), &t,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SelectObject(dc, oldFont);
}

}  // namespace user::detail
