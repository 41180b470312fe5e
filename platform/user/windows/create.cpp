// Windows come and go: creating one (WM_NCCREATE, WM_CREATE, its first
// WM_SIZE and WM_MOVE) and destroying one with its children and the pop-ups
// it owns (WM_DESTROY before its children, WM_NCDESTROY after).
#include <unistd.h>

#include <algorithm>

#include "platform/base/error.h"
#include "platform/kernel/sync.h"
#include "platform/user/queue/queues.h"
#include "platform/user/remote/device_windows.h"
#include "platform/user/remote/remote.h"
#include "platform/user/remote/server.h"
#include "platform/user/shell/clipboard.h"
#include "platform/user/shell/desktop.h"
#include "platform/user/windows/create.h"
#include "platform/user/windows/focus.h"
#include "platform/user/windows/place.h"

using namespace user::detail;

namespace {

thread_local user::CreateHook t_createHook = nullptr;
thread_local void* t_createContext = nullptr;

// A worker thread that ends takes its windows with it; the main thread's
// windows are left alone, as the program is ending anyway. Made with the
// thread's first window, after its queue, so the windows go before the
// queue ends.
struct WindowsOfThread {
    ~WindowsOfThread() {
        if (GetCurrentThreadId() == DWORD(getpid())) return;
        std::vector<HWND> mine;
        {
            auto& s = S();
            std::lock_guard lock(s.mutex);
            for (Window* t : s.tops)
                if (t->thread == GetCurrentThreadId()) mine.push_back(t->hwnd());
        }
        for (HWND h : mine) DestroyWindow(h);
    }
};

}  // namespace

void user::SetCreateHook(CreateHook hook, void* context) {
    t_createHook = hook;
    t_createContext = context;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    // Another process may ask a window of ours to come forward as soon as
    // one is published.
    static const bool comesForward = (user::remote::SetComeForward(ComeForward), true);
    (void)comesForward;
    auto& s = S();
    HWND hwnd;
    bool child = (style & WS_CHILD) != 0;
    {
        std::lock_guard lock(s.mutex);
        auto it = className ? s.classes.find(ClassKey(className)) : s.classes.end();
        if (it == s.classes.end()) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        Window* parentWindow = parent ? Find(parent) : nullptr;
        if (child && !parentWindow) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        auto w = std::make_unique<Window>();
        w->handle = (uintptr_t(getpid()) << 32) | (s.nextWindow++ << 2);
        w->cls = it->second;
        w->proc = it->second->wc.lpfnWndProc;
        w->style = style & ~WS_VISIBLE;
        w->exStyle = exStyle;
        w->instance = instance;
        w->thread = GetCurrentThreadId();
        if (windowName) w->text = windowName;
        if (child) {
            w->parent = parentWindow;
            w->id = LONG_PTR(reinterpret_cast<intptr_t>(menuOrId));
        } else if (parentWindow) {
            w->owner = TopOf(parentWindow)->hwnd();
        }
        // Default places: a top-level window fills the work area.
        const RECT work = screen::WorkArea();
        if (x == CW_USEDEFAULT) {
            x = child ? 0 : work.left;
            y = child ? 0 : work.top;
        }
        if (width == CW_USEDEFAULT) {
            width = child ? 0 : work.right - work.left;
            height = child ? 0 : work.bottom - work.top;
        }
        w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        int extra = std::max(0, it->second->wc.cbWndExtra);
        for (int off = 0; off + 4 <= extra; off += 4) w->extra[off] = 0;
        hwnd = w->hwnd();
        Window* raw = w.get();
        s.windows.emplace(w->handle, std::move(w));
        if (child) parentWindow->children.push_back(raw);  // new children go to the bottom: creation order is tab order
        else {
            // New top-level windows come to the front, under any topmost ones.
            size_t pos = 0;
            if (!(exStyle & WS_EX_TOPMOST))
                while (pos < s.tops.size() && (s.tops[pos]->exStyle & WS_EX_TOPMOST)) ++pos;
            s.tops.insert(s.tops.begin() + long(pos), raw);
        }
        MyQueue();
    }
    thread_local WindowsOfThread windowsOfThread;
    Window snapshot;
    {
        std::lock_guard lock(s.mutex);
        Window* w = Find(hwnd);
        snapshot.rect = w->rect;
    }
    CREATESTRUCTW cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.x = snapshot.rect.left;
    cs.y = snapshot.rect.top;
    cs.cx = snapshot.rect.right - snapshot.rect.left;
    cs.cy = snapshot.rect.bottom - snapshot.rect.top;
    cs.style = LONG(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    if (t_createHook) t_createHook(hwnd, &cs, t_createContext);
    if (!CallProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!IsWindow(hwnd)) return nullptr;  // destroyed itself while being created
    RECT client;
    GetClientRect(hwnd, &client);
    CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELONG(WORD(client.right), WORD(client.bottom)));
    POINT origin{0, 0};
    MapWindowPoints(hwnd, child ? parent : nullptr, &origin, 1);
    CallProc(hwnd, WM_MOVE, 0, MAKELONG(WORD(origin.x), WORD(origin.y)));
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    if (!child) user::remote::PublishChanged();
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    auto& s = S();
    std::vector<HWND> owned;
    bool wasVisible = false;
    bool wasActive = false;
    bool topLevel = false;
    bool hadHotKeys = false;
    RECT area{};
    {
        std::lock_guard lock(s.mutex);
        Window* w = FindOrFail(hwnd);
        if (!w) return FALSE;
        if (w->destroying) return TRUE;
        if (w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        w->destroying = true;
        topLevel = w->parent == nullptr;
        for (Window* t : s.tops)
            if (t->owner == hwnd) owned.push_back(t->hwnd());
        wasVisible = VisibleTree(w);
        area = ScreenRectOf(w);
        wasActive = s.active == hwnd;
    }
    for (HWND o : owned) DestroyWindow(o);
    if (wasVisible) {
        std::lock_guard lock(s.mutex);
        if (Window* w = Find(hwnd)) w->style &= ~WS_VISIBLE;
        ExposeScreenArea(area);
    }
    // The focus leaves for the parent first, so the window that had it hears
    // WM_KILLFOCUS while it still exists.
    HWND focusTo = nullptr;
    bool focusInside = false;
    {
        std::lock_guard lock(s.mutex);
        std::vector<HWND> subtree;
        CollectSubtree(Find(hwnd), subtree);
        focusInside = s.focus && std::find(subtree.begin(), subtree.end(), s.focus) != subtree.end();
        Window* w = Find(hwnd);
        if (w && w->parent && !w->parent->destroying) focusTo = w->parent->hwnd();
    }
    if (focusInside) SetFocus(focusTo);
    {
        std::lock_guard lock(s.mutex);
        std::vector<HWND> subtree;
        CollectSubtree(Find(hwnd), subtree);
        auto inside = [&](HWND h) { return h && std::find(subtree.begin(), subtree.end(), h) != subtree.end(); };
        if (inside(s.focus)) s.focus = nullptr;
        if (inside(s.capture)) s.capture = nullptr;
        if (inside(s.active)) s.active = nullptr;
    }
    user::clipboard::OwnerDestroyed(hwnd);
    // WM_DESTROY goes to the window before its children, so a parent can
    // still reach its children while it tears itself down.
    CallProc(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        std::lock_guard lock(s.mutex);
        if (Window* w = Find(hwnd))
            for (Window* c : w->children) children.push_back(c->hwnd());
    }
    for (HWND c : children) DestroyWindow(c);
    CallProc(hwnd, WM_NCDESTROY, 0, 0);
    {
        std::lock_guard lock(s.mutex);
        Window* w = Find(hwnd);
        if (!w) return TRUE;
        // A child still here is being destroyed further up the stack (its
        // focus-loss handler destroyed this ancestor): it finishes on its own,
        // detached, so it never reaches back into this freed window.
        for (Window* c : w->children) {
            c->parent = nullptr;
            c->style &= ~WS_VISIBLE;
        }
        if (w->parent) {
            auto& sib = w->parent->children;
            sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
        } else {
            s.tops.erase(std::remove(s.tops.begin(), s.tops.end(), w), s.tops.end());
        }
        ForgetWindowLocked(hwnd);
        size_t keys = s.hotkeys.size();
        s.hotkeys.erase(
            std::remove_if(s.hotkeys.begin(), s.hotkeys.end(), [&](const HotKey& k) { return k.hwnd == hwnd; }),
            s.hotkeys.end());
        hadHotKeys = keys != s.hotkeys.size();
        ForgetOwn(hwnd);
        s.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
    }
    if (topLevel) user::remote::PublishChanged();
    if (hadHotKeys) user::remote::PublishHotKeys();
    if (wasActive) {
        if (HWND next = NextToActivate(hwnd)) SetActiveWindow(next);
    }
    return TRUE;
}
