/*
 * Answers the window queries and sends the messages for any handle on the device, splitting each
 * call on IsRemote. Another process's handle is answered from what that process published
 * (user::remote::Describe) or reached through user::remote::Post and Send. A local handle is
 * looked up in the tree under S().mutex or passed to the local queue functions. Walks over
 * top-level siblings use DesktopOrder, which merges this process's tops with the others' published
 * windows, while children are walked within their parent's list.
 */
#include "platform/user/remote/device_windows.h"

#include <algorithm>

#include "platform/user/queue/queues.h"
#include "platform/user/remote/folder.h"

using namespace user::detail;

namespace {

// Copies at most cchMax - 1 units and always writes the terminator, returning the count without
// it: a 10-unit name with cchMax 4 writes 3 units plus 0 and returns 3. A null buffer or a size of
// zero or less writes nothing and returns 0.
int CopyOut(const std::u16string& text, LPWSTR buf, int cchMax) {
    if (!buf || cchMax <= 0) return 0;
    int n = std::min<int>(int(text.size()), cchMax - 1);
    std::copy_n(text.data(), n, buf);
    buf[n] = 0;
    return n;
}

// Top-level windows are ordered across the device; children within their parent.
HWND DesktopNeighbour(HWND hwnd, UINT cmd) {
    // The order is rebuilt on each call. First and last ignore hwnd, and a handle absent from the
    // order gets null for next and previous.
    std::vector<HWND> order = user::remote::DesktopOrder();
    if (order.empty()) return nullptr;
    if (cmd == GW_HWNDFIRST) return order.front();
    if (cmd == GW_HWNDLAST) return order.back();
    auto it = std::find(order.begin(), order.end(), hwnd);
    if (it == order.end()) return nullptr;
    if (cmd == GW_HWNDNEXT) return it + 1 == order.end() ? nullptr : *(it + 1);
    if (cmd == GW_HWNDPREV) return it == order.begin() ? nullptr : *(it - 1);
    return nullptr;
}

}  // namespace

BOOL IsWindow(HWND hwnd) {
    // A remote handle is a window while a live process still lists it in its published table.
    if (IsRemote(hwnd)) return user::remote::Describe(hwnd, nullptr);
    return IsOurWindow(hwnd);
}

BOOL IsWindowVisible(HWND hwnd) {
    if (IsRemote(hwnd)) {
        user::remote::WindowInfo info;
        // A remote window's visibility is only the flag its process published.
        return user::remote::Describe(hwnd, &info) && info.visible;
    }
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    return w && VisibleTree(w);
}

int GetClassNameW(HWND hwnd, LPWSTR buf, int cchMax) {
    if (IsRemote(hwnd)) {
        user::remote::WindowInfo info;
        if (!user::remote::Describe(hwnd, &info)) return 0;
        return CopyOut(info.className, buf, cchMax);
    }
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    return CopyOut(w->cls->name, buf, cchMax);
}

int GetWindowTextW(HWND hwnd, LPWSTR buf, int cchMax) {
    if (IsRemote(hwnd)) {
        user::remote::WindowInfo info;
        if (!user::remote::Describe(hwnd, &info)) return 0;
        return CopyOut(info.title, buf, cchMax);
    }
    // Locally the text comes from the window's own WM_GETTEXT handling, and the buffer is emptied
    // first so a handler that writes nothing still leaves a valid string.
    if (!buf || cchMax <= 0) return 0;
    buf[0] = 0;
    return int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(cchMax), reinterpret_cast<LPARAM>(buf)));
}

// SendMessageW routes a remote handle through user::remote::Send, so both kinds ask the window
// itself.
int GetWindowTextLengthW(HWND hwnd) { return int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    if (IsRemote(hwnd)) {
        user::remote::WindowInfo info;
        if (!rect || !user::remote::Describe(hwnd, &info)) return FALSE;
        *rect = info.rect;
        return TRUE;
    }
    return StoreRect(hwnd, rect, ScreenRectOf);
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    bool topLevelWalk = cmd == GW_HWNDFIRST || cmd == GW_HWNDLAST || cmd == GW_HWNDNEXT || cmd == GW_HWNDPREV;
    if (IsRemote(hwnd)) {
        if (topLevelWalk) return DesktopNeighbour(hwnd, cmd);
        user::remote::WindowInfo info;
        // Remote windows publish no children, so only GW_OWNER has an answer there, and GW_CHILD
        // gives null.
        return cmd == GW_OWNER && user::remote::Describe(hwnd, &info) ? info.owner : nullptr;
    }
    // The lock is released before DesktopNeighbour because DesktopOrder takes S().mutex itself.
    bool topLevel;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        Window* w = Find(hwnd);
        if (!w) return nullptr;
        topLevel = !w->parent;
    }
    if (topLevelWalk && topLevel) return DesktopNeighbour(hwnd, cmd);
    // The window is looked up again after relocking, since it may have been destroyed while the
    // lock was free.
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->hwnd();
    if (cmd == GW_OWNER) return w->owner;
    const std::vector<Window*>& list = w->parent ? w->parent->children : s.tops;
    auto it = std::find(list.begin(), list.end(), w);
    switch (cmd) {
        // The list holds w itself, so front and back never meet an empty list.
        case GW_HWNDFIRST: return list.front()->hwnd();
        case GW_HWNDLAST: return list.back()->hwnd();
        case GW_HWNDNEXT: return it + 1 == list.end() ? nullptr : (*(it + 1))->hwnd();
        case GW_HWNDPREV: return it == list.begin() ? nullptr : (*(it - 1))->hwnd();
        default: return nullptr;
    }
}

HWND user::remote::ForegroundAnywhere() {
    // The published foreground may name a window that is gone; IsWindow turns that into null.
    auto hwnd = ReadForeground(Folder());
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
    std::vector<HWND> list = user::remote::DesktopOrder();
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, param)) return FALSE;
    return TRUE;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        // This process's tops are searched first, skipping windows being destroyed. Classes
        // compare through ClassKey, titles exactly, and a null argument matches anything.
        for (Window* t : s.tops) {
            if (t->destroying) continue;
            if (className && ClassKey(className) != ClassKey(t->cls->name.c_str())) continue;
            if (windowName && t->text != windowName) continue;
            return t->hwnd();
        }
    }
    return user::remote::Find(className, windowName);
}

// ---- Messages ------------------------------------------------------------------------------

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        HWND list[64];
        // A broadcast reaches at most 64 top-level windows, and min caps a count larger than the
        // array. The result is TRUE whatever each post returns.
        int n = std::min(user::TopLevelWindows(list, 64), 64);
        for (int i = 0; i < n; ++i) PostMessageW(list[i], msg, wParam, lParam);
        return TRUE;
    }
    if (IsRemote(hwnd)) return user::remote::Post(hwnd, msg, wParam, lParam);
    return PostToWindow(hwnd, msg, wParam, lParam);
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        HWND list[64];
        int n = std::min(user::TopLevelWindows(list, 64), 64);
        for (int i = 0; i < n; ++i) SendMessageW(list[i], msg, wParam, lParam);
        return 0;
    }
    if (IsRemote(hwnd)) return user::remote::Send(hwnd, msg, wParam, lParam);
    return SendToWindow(hwnd, msg, wParam, lParam);
}

BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A notify to another process is posted, so the caller never waits for that process.
    if (IsRemote(hwnd)) return user::remote::Post(hwnd, msg, wParam, lParam);
    return SendNotifyToWindow(hwnd, msg, wParam, lParam);
}
