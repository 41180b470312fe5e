// A parent window for the common controls' tests: it records every
// WM_NOTIFY, WM_COMMAND and scroll message its children send, and answers
// chosen notifications with chosen values.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/controls/notify.h"
#include "platform/user/user.h"

namespace controls::testing {

// A shown top-level window of a class of its own (procedure `proc`, the
// window colour behind it), filling the work area: the parent or owner the
// controls' tests make their controls in.
HWND TopLevelWindow(const char16_t* className, WNDPROC proc, const char16_t* title = u"", void* param = nullptr);

struct Heard {
    UINT msg;   // WM_NOTIFY, WM_COMMAND, WM_HSCROLL, WM_VSCROLL, WM_DRAWITEM, WM_MEASUREITEM
    UINT code;  // the notification code, the scroll code or the command's notification
    int id;     // the sender's control id
    HWND from;
};

class ParentProbe {
public:
    // A visible top-level window filling the work area.
    ParentProbe();
    ~ParentProbe();
    ParentProbe(const ParentProbe&) = delete;
    ParentProbe& operator=(const ParentProbe&) = delete;

    HWND hwnd() const { return hwnd_; }
    std::vector<Heard> heard;
    // Notification codes heard, in order (WM_NOTIFY only).
    std::vector<UINT> Codes() const;
    // Called for every WM_NOTIFY before it is recorded; its result is the
    // answer (0 when unset).
    std::function<LRESULT(NMHDR*)> onNotify;
    // Called for WM_DRAWITEM and WM_MEASUREITEM.
    std::function<void(UINT msg, LPARAM l)> onItem;

private:
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
    HWND hwnd_ = nullptr;
};

}  // namespace controls::testing
