/*
 * Runs the modal and capture loops that share one thread's message pump. A ModalRun is made before
 * its window exists, so it keeps the focus as the user left it. Loop disables the owner and hands
 * each message to the caller once the thread's filter has passed on it. Finish runs once, whether
 * called directly or from the destructor, and undoes all of that in a fixed order. CaptureLoop
 * holds the pen capture on one window and lets a step function decide each message's fate.
 */
#include "platform/user/windows/modal.h"

#include "platform/user/queue/control_defs.h"
#include "platform/user/remote/device_windows.h"
#include "platform/user/windows/create.h"
#include "platform/user/windows/focus.h"
#include "platform/user/windows/loop.h"
#include "platform/user/windows/place.h"

namespace user::detail {

ModalRun::ModalRun(HWND owner) : owner_(user::TopLevelOf(owner)), focus_(GetFocus()) {
    if (owner_ && !IsWindow(owner_)) owner_ = nullptr;
}

ModalRun::~ModalRun() {
    if (!finished_) Finish();
}

void ModalRun::Loop(HWND window, const std::function<bool()>& done, const std::function<void(MSG&)>& handle) {
    window_ = window;
    // Only an owner that was enabled is disabled here, and only that one is enabled again by
    // Finish, so an owner already disabled by an outer modal run stays disabled.
    disabled_ = owner_ && IsWindowEnabled(owner_);
    if (disabled_) EnableWindow(owner_, FALSE);
    MSG m;
    while (!done() && IsWindow(window)) {
        // GetMessageW returns false for WM_QUIT; its code is kept so Finish can post it again for
        // the outer loop.
        if (!GetMessageW(&m, nullptr, 0, 0)) {
            quit_ = true;
            quitCode_ = int(m.wParam);
            break;
        }
        if (user::FilterMessage(&m)) continue;
        handle(m);
    }
}

void ModalRun::Finish() {
    if (finished_) return;
    finished_ = true;
    // The owner comes back before the window goes, so the activation lands on it.
    if (disabled_ && IsWindow(owner_)) EnableWindow(owner_, TRUE);
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    if (owner_ && IsWindow(owner_)) SetActiveWindow(owner_);
    if (focus_ && IsWindow(focus_) && IsWindowEnabled(focus_)) SetFocus(focus_);  // back where the user left it
    if (quit_) PostQuitMessage(quitCode_);
}

void CaptureLoop(HWND window, const std::function<Step(MSG&)>& step) {
    SetCapture(window);
    MSG m;
    while (GetCapture() == window) {
        if (!GetMessageW(&m, nullptr, 0, 0)) {
            if (GetCapture() == window) ReleaseCapture();
            PostQuitMessage(int(m.wParam));
            return;
        }
        // Pen input queued before the capture was taken may still name the
        // frame: it is the same pen, in client points like the rest.
        if (m.hwnd == window && (m.message == WM_NCMOUSEMOVE || m.message == WM_NCLBUTTONUP)) {
            POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
            ScreenToClient(window, &p);
            m.message = m.message == WM_NCLBUTTONUP ? WM_LBUTTONUP : WM_MOUSEMOVE;
            m.wParam = 0;
            m.lParam = MAKELPARAM(WORD(int16_t(p.x)), WORD(int16_t(p.y)));
        }
        Step s = step(m);
        if (s == Step::Stop) break;
        if (s == Step::Dispatch) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    if (GetCapture() == window) ReleaseCapture();
}

}  // namespace user::detail
