// The modal loop that message boxes and modal dialogs share: the owner's
// top-level window takes no pen or keys while the modal window runs, and
// when it ends the owner is active again with the focus where it was.
#pragma once
#include <functional>

#include "platform/user/queue/messages.h"

namespace user::detail {

class ModalRun {
public:
    // Remembers the focus; call before the modal window is created, as
    // creating it may move the focus.
    explicit ModalRun(HWND owner);
    ~ModalRun();
    ModalRun(const ModalRun&) = delete;
    ModalRun& operator=(const ModalRun&) = delete;

    // The owner's top-level window (null when none).
    HWND Owner() const { return owner_; }
    // Disables the owner and runs the loop for `window` until done() says so,
    // the window is gone or WM_QUIT arrives; `handle` takes each message.
    void Loop(HWND window, const std::function<bool()>& done, const std::function<void(MSG&)>& handle);
    // True when WM_QUIT ended the loop.
    bool Quit() const { return quit_; }
    // Enables the owner, destroys the window, activates the owner and gives
    // the focus back; WM_QUIT is posted again when it ended the loop.
    void Finish();

private:
    HWND owner_ = nullptr;
    HWND focus_ = nullptr;
    HWND window_ = nullptr;
    bool disabled_ = false;
    bool quit_ = false;
    int quitCode_ = 0;
    bool finished_ = false;
};

// A loop that follows the pen with the capture on `window` (pen messages
// then carry its client points, wherever the pen is): `step` sees each
// message first and says whether it took it, wants it dispatched as usual,
// or ends the loop. The loop also ends when the capture goes elsewhere; the
// capture is released at the end, and a WM_QUIT that arrived is posted again.
enum class Step { Took, Dispatch, Stop };
void CaptureLoop(HWND window, const std::function<Step(MSG&)>& step);

}  // namespace user::detail
