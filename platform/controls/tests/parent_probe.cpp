/*
 * Builds the test parent window and records what its children send it. TopLevelWindow registers a
 * class and makes a visible window covering the work area. ParentProbe uses that window with Proc
 * as its procedure and stores itself in the window's user data so the static Proc can find the
 * object. Proc appends a Heard record for each notification, command, scroll and owner-draw
 * message, after letting onNotify or onItem act on it. The destructor clears the user data before
 * destroying the window, so messages sent during destruction go to the default procedure.
 */
#include "platform/controls/tests/parent_probe.h"

#include "platform/user/control_defs.h"

namespace controls::testing {

namespace {
constexpr char16_t kClass[] = u"ParentProbe";
}

HWND TopLevelWindow(const char16_t* className, WNDPROC proc, const char16_t* title, void* param) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = className;
    // The registration's result is not checked; creation below goes ahead either way.
    RegisterClassW(&wc);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return CreateWindowExW(0, className, title, WS_VISIBLE, work.left, work.top, work.right - work.left,
                           work.bottom - work.top, nullptr, nullptr, nullptr, param);
}

ParentProbe::ParentProbe() {
    hwnd_ = TopLevelWindow(kClass, &ParentProbe::Proc, u"Probe", this);
    // The pointer also goes in as the creation parameter, but Proc reads only the user data, so
    // messages arriving inside CreateWindowExW take the default path.
    SetWindowLongW(hwnd_, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ParentProbe::~ParentProbe() {
    if (IsWindow(hwnd_)) {
        SetWindowLongW(hwnd_, GWL_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

std::vector<UINT> ParentProbe::Codes() const {
    std::vector<UINT> out;
    for (const Heard& h : heard)
        if (h.msg == WM_NOTIFY) out.push_back(h.code);
    return out;
}

LRESULT ParentProbe::Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    // Null before the constructor stores the pointer and after the destructor clears it.
    auto* self = reinterpret_cast<ParentProbe*>(GetWindowLongW(hwnd, GWL_USERDATA));
    if (!self) return DefWindowProcW(hwnd, msg, w, l);
    switch (msg) {
        case WM_NOTIFY: {
            auto* hdr = reinterpret_cast<NMHDR*>(l);
            LRESULT answer = self->onNotify ? self->onNotify(hdr) : 0;
            // Recorded after onNotify runs, so a callback that reads heard sees only earlier
            // messages.
            self->heard.push_back(Heard{msg, hdr->code, int(hdr->idFrom), hdr->hwndFrom});
            return answer;
        }
        case WM_COMMAND: self->heard.push_back(Heard{msg, HIWORD(w), LOWORD(w), reinterpret_cast<HWND>(l)}); return 0;
        case WM_HSCROLL:
        case WM_VSCROLL: {
            HWND from = reinterpret_cast<HWND>(l);
            // A scroll message with no sending window is recorded with id 0.
            self->heard.push_back(Heard{msg, LOWORD(w), from ? GetDlgCtrlID(from) : 0, from});
            return 0;
        }
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
            if (self->onItem) self->onItem(msg, l);
            self->heard.push_back(Heard{msg, 0, int(w), nullptr});
            return TRUE;
        default: return DefWindowProcW(hwnd, msg, w, l);
    }
}

}  // namespace controls::testing
