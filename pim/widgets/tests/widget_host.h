// A parent window for the widget tests: it records the notifications its
// children send (commands, WM_NOTIFY with its wParam, the grid's picker
// requests) and hands every other message on.
#pragma once
#include <vector>

#include "platform/classlib/app.h"
#include "platform/classlib/wnd.h"
#include "platform/display/harness.h"

HINSTANCE widgetstestResourceModule();

namespace widgets_test {

struct Heard {
    UINT message;
    WPARAM wParam;
    UINT code;  // WM_NOTIFY's code, WM_COMMAND's notification
};

class CHost : public CWnd {
public:
    std::vector<Heard> heard;
    // A colour for the left and the right half of the client area.
    COLORREF left = RGB(255, 255, 255), right = RGB(255, 255, 255);

    BOOL Make(int x = 0, int y = 0, int w = 240, int h = 294) {
        return CreateEx(0, AfxWndClass(), u"host", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) heard.push_back({message, wParam, UINT(HIWORD(wParam))});
        if (message == WM_NOTIFY) heard.push_back({message, wParam, reinterpret_cast<NMHDR*>(lParam)->code});
        if (message >= WM_USER && message < WM_USER + 100) heard.push_back({message, wParam, 0});
        if (message == WM_CLOSE) {  // heard, and the host stays
            heard.push_back({message, wParam, 0});
            return 0;
        }
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(m_hWnd, &ps);
            RECT c;
            GetClientRect(&c);
            RECT l{0, 0, c.right / 2, c.bottom}, r{c.right / 2, 0, c.right, c.bottom};
            HBRUSH a = CreateSolidBrush(left), b = CreateSolidBrush(right);
            FillRect(dc, &l, a);
            FillRect(dc, &r, b);
            DeleteObject(a);
            DeleteObject(b);
            EndPaint(m_hWnd, &ps);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int Count(UINT message, UINT code) const {
        int n = 0;
        for (const Heard& h : heard) n += h.message == message && h.code == code;
        return n;
    }
};

}  // namespace widgets_test
