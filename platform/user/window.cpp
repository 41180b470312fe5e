// Window classes, the window tree, geometry and window longs.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/sync.h"
#include "platform/user/clipboard.h"
#include "platform/user/internal.h"
#include "platform/user/remote.h"

namespace user::detail {

State& S() {
    static State* state = new State;  // lives to the very end: threads may still post at exit
    return *state;
}

// A class owns its background brush, except system colours and stock brushes.
void DeleteClassBrush(HBRUSH brush) {
    // Values of 64 or less are left alone. Only larger handles are treated as brushes the class
    // owns.
    if (reinterpret_cast<uintptr_t>(brush) > 64) DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
}

// Class names ignore case across the BMP; the key folds them as EqualNoCase does.
static std::u16string ClassKey(LPCWSTR name) { return ToLower(name); }

// Looks a handle up in the table that owns every window. It takes no lock of its own; every call
// here is made while s.mutex is held.
Window* Find(HWND hwnd) {
    auto& s = S();
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == s.windows.end()) return nullptr;
    return it->second.get();
}

// Same as Find, but a missing window also sets ERROR_INVALID_WINDOW_HANDLE for the caller.
Window* FindOrFail(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

namespace {
// This process's id, asked of the kernel once (every message asks whether its
// window is this process's) and again in a forked child.
std::atomic<uintptr_t> g_selfPid{0};
// After the first call the cached id is returned without a system call. The function-local static
// registers the fork handler once.
uintptr_t SelfPid() {
    uintptr_t pid = g_selfPid.load(std::memory_order_relaxed);
    if (pid) return pid;
    // The child-side handler resets the cache to zero, so the first call in a forked child asks
    // getpid again. If registration failed, nothing is ever cached, so a stale id is never kept.
    static const bool forkWatched =
        pthread_atfork(nullptr, nullptr, [] { g_selfPid.store(0, std::memory_order_relaxed); }) == 0;
    pid = uintptr_t(getpid());
    if (forkWatched) g_selfPid.store(pid, std::memory_order_relaxed);
    return pid;
}
}  // namespace

// The upper 32 bits of a handle carry the id of the creating process, as CreateWindowExW builds
// it. Handles with zero upper bits, null included, count as local.
bool IsRemote(HWND hwnd) {
    uintptr_t h = reinterpret_cast<uintptr_t>(hwnd);
    uintptr_t pid = h >> 32;
    return pid != 0 && pid != SelfPid();
}

// Returns the width in pixels of the edge inside the window rect on each side. For example,
// WS_BORDER with WS_EX_CLIENTEDGE gives 1 + 2 = 3.
int ClientBorder(DWORD style, DWORD exStyle) {
    int b = 0;
    if (style & (WS_BORDER | WS_DLGFRAME)) b += 1;
    if (exStyle & WS_EX_DLGMODALFRAME) b += 1;  // a modal frame is a double line
    if (exStyle & WS_EX_CLIENTEDGE) b += 2;
    if (exStyle & WS_EX_STATICEDGE) b += 1;
    return b;
}

// Only pop-ups and children show a caption bar; top-level windows leave their
// title to the taskbar, as on the handheld.
int CaptionHeight(DWORD style) {
    // Both caption bits must be set, since WS_CAPTION is two bits. The window must also be a
    // pop-up or child.
    if ((style & WS_CAPTION) == WS_CAPTION && (style & (WS_POPUP | WS_CHILD))) return GetSystemMetrics(SM_CYCAPTION);
    return 0;
}

// Gives the client area relative to the window's own top-left corner. For example, a 100x80 window
// with border 1 and a vertical scroll bar gives {1, 1, 99 - SM_CXVSCROLL, 79}.
static RECT ClientInWindow(const Window* w) {
    int b = ClientBorder(w->style, w->exStyle);
    RECT r{b, b + CaptionHeight(w->style), w->rect.right - w->rect.left - b, w->rect.bottom - w->rect.top - b};
    if (w->style & WS_VSCROLL) r.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (w->style & WS_HSCROLL) r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // When the edges and bars are wider than the window, the client area collapses to zero size
    // instead of inverting.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// A child's rect is stored in its parent's client coordinates, so the screen origin adds up the
// offsets recursively up to the top-level window, whose rect is already in screen coordinates.
POINT ClientOrigin(const Window* w) {
    RECT c = ClientInWindow(w);
    POINT p{w->rect.left + c.left, w->rect.top + c.top};
    if (w->parent) {
        POINT o = ClientOrigin(w->parent);
        p.x += o.x;
        p.y += o.y;
    }
    return p;
}

// The client rect always starts at 0,0. Only its size carries information.
RECT ClientRectOf(const Window* w) {
    RECT c = ClientInWindow(w);
    return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

// Converts the stored rect to screen coordinates by adding the parent's client origin. Top-level
// rects are returned as stored.
RECT ScreenRectOf(const Window* w) {
    RECT r = w->rect;
    if (w->parent) {
        POINT o = ClientOrigin(w->parent);
        OffsetRect(&r, o.x, o.y);
    }
    return r;
}

bool VisibleTree(const Window* w) {
    for (; w; w = w->parent)
        if (!w->visible()) return false;
    return true;
}

// Returns w itself when it has no parent, and null for null.
Window* TopOf(Window* w) {
    while (w && w->parent) w = w->parent;
    return w;
}

}  // namespace user::detail

using namespace user::detail;

// ---- Classes ------------------------------------------------------------------

ATOM RegisterClassW(const WNDCLASSW* wc) {
    // Class name, procedure and a non-empty name are all required. Failure returns atom 0.
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& s = S();
    std::lock_guard lock(s.mutex);
    std::u16string key = ClassKey(wc->lpszClassName);
    // Because the key is case-folded, two names that differ only in case count as the same class.
    if (s.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->wc = *wc;
    cls->name = wc->lpszClassName;
    cls->wc.lpszClassName = nullptr;  // the caller's text may go away
    cls->wc.lpszMenuName = nullptr;
    s.classes[key] = cls;
    // The atom is derived from the table size after the insert. For example, the first class
    // registered gets 0xC001.
    return ATOM(0xC000 + s.classes.size());
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    if (!className) return FALSE;
    auto& s = S();
    std::lock_guard lock(s.mutex);
    std::u16string key = ClassKey(className);
    auto it = s.classes.find(key);
    if (it == s.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Windows still being destroyed are still in the table, so they also block unregistering. This
    // refusal sets no error code.
    for (auto& [h, w] : s.windows)
        if (w->cls == it->second) return FALSE;  // still in use
    DeleteClassBrush(it->second->wc.hbrBackground);
    s.classes.erase(it);
    return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, LPWNDCLASSW out) {
    if (!className || !out) return FALSE;
    auto& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.classes.find(ClassKey(className));
    if (it == s.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *out = it->second->wc;
    // The stored copy has no name pointer, so the caller's own string is put back. lpszMenuName
    // stays null.
    out->lpszClassName = className;
    return TRUE;
}

// Copies at most cchMax - 1 characters and always terminates the copy. It returns the number
// copied, excluding the terminator. For example, "hello" into a 3-character buffer gives "he" and
// returns 2.
static int CopyOut(const std::u16string& text, LPWSTR buf, int cchMax) {
    if (!buf || cchMax <= 0) return 0;
    int n = std::min<int>(int(text.size()), cchMax - 1);
    std::copy_n(text.data(), n, buf);
    buf[n] = 0;
    return n;
}

// A remote window's class name comes from the remote description. A local one comes from the class
// record.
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

// ---- Creation and destruction ------------------------------------------------------

namespace {
// The hook is per thread, so it only sees windows created on the thread that set it.
thread_local user::CreateHook t_createHook = nullptr;
thread_local void* t_createContext = nullptr;
}  // namespace

// Passing null turns the hook off for this thread.
void user::SetCreateHook(CreateHook hook, void* context) {
    t_createHook = hook;
    t_createContext = context;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    auto& s = S();
    HWND hwnd;
    bool child = (style & WS_CHILD) != 0;
    {
        std::lock_guard lock(s.mutex);
        // Class lookup uses the same folded key as registration.
        auto it = className ? s.classes.find(ClassKey(className)) : s.classes.end();
        if (it == s.classes.end()) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        Window* parentWindow = parent ? Find(parent) : nullptr;
        // A child needs a live local parent. A top-level window whose parent is missing is simply
        // created unowned.
        if (child && !parentWindow) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        auto w = std::make_unique<Window>();
        // The handle packs the process id into the upper 32 bits and a counter shifted left by two
        // into the lower bits. IsRemote reads the upper bits back out.
        w->handle = (uintptr_t(getpid()) << 32) | (s.nextWindow++ << 2);
        w->cls = it->second;
        w->proc = it->second->wc.lpfnWndProc;
        // The window starts hidden, and WS_VISIBLE is applied by ShowWindow only after WM_CREATE
        // has succeeded.
        w->style = style & ~WS_VISIBLE;
        w->exStyle = exStyle;
        w->instance = instance;
        w->thread = GetCurrentThreadId();
        if (windowName) w->text = windowName;
        if (child) {
            w->parent = parentWindow;
            w->id = LONG_PTR(reinterpret_cast<intptr_t>(menuOrId));
        } else if (parentWindow) {
            // A non-child given a parent is owned by that parent's top-level window, not by the
            // parent itself.
            w->owner = TopOf(parentWindow)->hwnd();
        }
        // Default places: a top-level window fills the work area.
        const RECT work = screen::kWorkArea;
        // CW_USEDEFAULT in x also decides y, and in width also decides height. Children default to
        // 0 and top-level windows to the work area.
        if (x == CW_USEDEFAULT) {
            x = child ? 0 : work.left;
            y = child ? 0 : work.top;
        }
        if (width == CW_USEDEFAULT) {
            width = child ? 0 : work.right - work.left;
            height = child ? 0 : work.bottom - work.top;
        }
        // A negative width or height is stored as zero size.
        w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        int extra = std::max(0, it->second->wc.cbWndExtra);
        // Creates zeroed slots at offsets 0, 4, 8 and so on, while a full 4 bytes fits. For
        // example, cbWndExtra 10 gives slots at offsets 0 and 4 only. Window longs at any other
        // non-negative offset fail.
        for (int off = 0; off + 4 <= extra; off += 4) w->extra[off] = 0;
        hwnd = w->hwnd();
        Window* raw = w.get();
        s.windows.emplace(w->handle, std::move(w));
        if (child)
            parentWindow->children.push_back(raw);  // new children go to the bottom: creation order is tab order
        else {
            // New top-level windows come to the front, under any topmost ones.
            size_t pos = 0;
            if (!(exStyle & WS_EX_TOPMOST))
                while (pos < s.tops.size() && (s.tops[pos]->exStyle & WS_EX_TOPMOST)) ++pos;
            s.tops.insert(s.tops.begin() + long(pos), raw);
        }
        MyQueue();
    }
    // The lock is released before any procedure runs, so procedures may call back into the window
    // manager. The rect is read again under a new lock.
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
    // The hook sees the same CREATESTRUCTW that the procedure will receive, before WM_NCCREATE.
    if (t_createHook) t_createHook(hwnd, &cs, t_createContext);
    // WM_NCCREATE returning zero, or WM_CREATE returning -1, destroys the window and fails
    // creation.
    if (!CallProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!IsWindow(hwnd)) return nullptr;  // destroyed itself while being created
    RECT client;
    GetClientRect(hwnd, &client);
    // The client size is truncated to 16 bits per half. MAKELONG puts the width in the low word.
    CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELONG(WORD(client.right), WORD(client.bottom)));
    POINT origin{0, 0};
    // WM_MOVE carries the client origin relative to the parent's client area for children, and
    // relative to the screen otherwise.
    MapWindowPoints(hwnd, child ? parent : nullptr, &origin, 1);
    CallProc(hwnd, WM_MOVE, 0, MAKELONG(WORD(origin.x), WORD(origin.y)));
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    if (!child) user::remote::PublishChanged();
    return hwnd;
}

// Lists the window and then each child's subtree, depth first, in sibling order.
static void CollectSubtree(Window* w, std::vector<HWND>& out) {
    out.push_back(w->hwnd());
    for (Window* c : w->children) CollectSubtree(c, out);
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
        // A second call during destruction, for example from a handler, succeeds at once without
        // doing anything.
        if (w->destroying) return TRUE;
        // Only the thread that created the window may destroy it.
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
    // Owned top-level windows are destroyed first and outside the lock, since each call takes the
    // lock itself.
    for (HWND o : owned) DestroyWindow(o);
    if (wasVisible) {
        std::lock_guard lock(s.mutex);
        if (Window* w = Find(hwnd)) w->style &= ~WS_VISIBLE;
        // The window is hidden before the area is exposed, so the exposed pixels are repainted
        // without it.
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
        // Focus moves to the parent only when the parent is not itself being destroyed. Otherwise
        // SetFocus gets null.
        if (w && w->parent && !w->parent->destroying) focusTo = w->parent->hwnd();
    }
    if (focusInside) SetFocus(focusTo);
    {
        std::lock_guard lock(s.mutex);
        std::vector<HWND> subtree;
        CollectSubtree(Find(hwnd), subtree);
        auto inside = [&](HWND h) { return h && std::find(subtree.begin(), subtree.end(), h) != subtree.end(); };
        // The subtree is collected again because SetFocus ran handlers that may have changed the
        // tree. Focus, capture and activation are then cleared without any messages.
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
    // Children are destroyed after the parent's WM_DESTROY and before its WM_NCDESTROY.
    for (HWND c : children) DestroyWindow(c);
    CallProc(hwnd, WM_NCDESTROY, 0, 0);
    {
        std::lock_guard lock(s.mutex);
        Window* w = Find(hwnd);
        // A handler may already have removed the window from the table, in which case nothing is
        // left to unlink.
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
        // Timers and hot keys that name this window are dropped with it. A change in the hot key
        // count decides whether the new set is published.
        s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                       s.timers.end());
        size_t keys = s.hotkeys.size();
        s.hotkeys.erase(std::remove_if(s.hotkeys.begin(), s.hotkeys.end(), [&](const HotKey& k) { return k.hwnd == hwnd; }),
                        s.hotkeys.end());
        hadHotKeys = keys != s.hotkeys.size();
        for (auto& [tid, q] : s.queues)
            for (auto& m : q->posted)
                if (m.hwnd == hwnd) m.message = WM_NULL;  // dropped, not delivered to a reused handle
        // Erasing the table entry frees the Window, so no pointer to it may be kept past this
        // point.
        s.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
    }
    if (topLevel) user::remote::PublishChanged();
    if (hadHotKeys) user::remote::PublishHotKeys();
    if (wasActive) {
        // The next visible top-level window of this thread becomes active.
        HWND next = nullptr;
        {
            std::lock_guard lock(s.mutex);
            for (Window* t : s.tops)
                if (t->visible() && t->thread == GetCurrentThreadId() && !(t->style & WS_DISABLED)) {
                    next = t->hwnd();
                    break;
                }
        }
        if (next) SetActiveWindow(next);
    }
    return TRUE;
}

// ---- Window procedure calls ---------------------------------------------------------

namespace user::detail {
namespace {
// The origin mark travels from the caller to exactly the procedure call it
// names: whatever that procedure sends on is its own, not the other process's.
thread_local bool t_nextFromOther = false;
thread_local bool t_fromOther = false;
}  // namespace

// Sets the mark for the very next CallProc only. CallProc consumes it.
LRESULT CallProcFromOtherProcess(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    t_nextFromOther = true;
    return CallProc(hwnd, msg, wParam, lParam);
}

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The mark is read and cleared first, so a message sent later from this thread does not
    // inherit it.
    bool fromOther = std::exchange(t_nextFromOther, false);
    WNDPROC proc;
    DWORD thread;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        Window* w = Find(hwnd);
        if (!w) return 0;
        // The procedure and thread are copied under the lock. The procedure then runs unlocked, so
        // it can call back in freely.
        proc = w->proc;
        thread = w->thread;
    }
    // A window's procedure always runs on the thread that owns it.
    if (thread != GetCurrentThreadId())
        return RunOnThread(thread, [=] {
            // The mark is set again on the owning thread, because thread-local state does not
            // cross threads.
            t_nextFromOther = fromOther;
            return CallProc(hwnd, msg, wParam, lParam);
        });
    if (!proc) return 0;
    // The previous value is saved and restored, so nested procedure calls see their own origin and
    // the outer call gets its own back afterwards.
    bool outer = std::exchange(t_fromOther, fromOther);
    LRESULT r = proc(hwnd, msg, wParam, lParam);
    t_fromOther = outer;
    return r;
}
}  // namespace user::detail

// Only meaningful inside a window procedure. It reports the origin of the message currently being
// handled on this thread.
bool user::FromOtherProcess() { return user::detail::t_fromOther; }

// Calls the procedure directly on the current thread, with no thread switch and no origin mark.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// ---- Visibility and geometry ------------------------------------------------------------

BOOL ShowWindow(HWND hwnd, int cmd) {
    auto& s = S();
    // SW_MINIMIZE counts as hiding. Every other command shows.
    bool wasVisible, show = cmd != SW_HIDE && cmd != SW_MINIMIZE, topLevel;
    RECT area;
    {
        std::lock_guard lock(s.mutex);
        Window* w = FindOrFail(hwnd);
        if (!w) return FALSE;
        wasVisible = w->visible();
        topLevel = w->parent == nullptr;
        if (wasVisible == show) {
            // When the state is already right, the call returns unless it is a top-level show that
            // should also activate.
            if (!show || cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || !topLevel) return wasVisible;
        } else {
            if (show)
                w->style |= WS_VISIBLE;
            else
                w->style &= ~WS_VISIBLE;
            // The exposed area is the window's own rect, covering both showing and hiding.
            area = ScreenRectOf(w);
            ExposeScreenArea(area);
        }
    }
    if (wasVisible != show) CallProc(hwnd, WM_SHOWWINDOW, show, 0);
    if (topLevel) {
        if (show && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE)
            SetActiveWindow(hwnd);
        else if (!show && GetActiveWindow() == hwnd) {
            HWND next = nullptr;
            {
                std::lock_guard lock(s.mutex);
                for (Window* t : s.tops)
                    if (t->visible() && t->hwnd() != hwnd && t->thread == GetCurrentThreadId()) {
                        next = t->hwnd();
                        break;
                    }
            }
            SetActiveWindow(next);
        }
        user::remote::PublishChanged();
    }
    // Returns the visibility from before the call, not whether anything changed.
    return wasVisible;
}

// Must be called with s.mutex held. The list runs front first, so insert position 0 means top.
static void ZOrder(Window* w, HWND after) {
    auto& s = S();
    std::vector<Window*>& list = w->parent ? w->parent->children : s.tops;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    // HWND_TOPMOST and HWND_NOTOPMOST change the flag and then act as HWND_TOP.
    if (after == HWND_TOPMOST) {
        w->exStyle |= WS_EX_TOPMOST;
        after = HWND_TOP;
    } else if (after == HWND_NOTOPMOST) {
        w->exStyle &= ~WS_EX_TOPMOST;
        after = HWND_TOP;
    }
    size_t pos = 0;
    if (after == HWND_TOP) {
        // Above everything but topmost windows (unless topmost itself).
        if (!w->parent && !(w->exStyle & WS_EX_TOPMOST))
            while (pos < list.size() && (list[pos]->exStyle & WS_EX_TOPMOST)) ++pos;
    } else if (after == HWND_BOTTOM) {
        pos = list.size();
        // A topmost window sent to the bottom stays inside its band. For example, with two topmost
        // windows it lands at position 2, just above the first ordinary one.
        if (!w->parent && (w->exStyle & WS_EX_TOPMOST))
            for (pos = 0; pos < list.size() && (list[pos]->exStyle & WS_EX_TOPMOST);) ++pos;
    } else {
        Window* a = Find(after);
        auto it = std::find(list.begin(), list.end(), a);
        // The window goes just below the named one. An unknown or null handle puts it at the
        // front.
        pos = it == list.end() ? 0 : size_t(it - list.begin()) + 1;
    }
    list.insert(list.begin() + std::min(pos, list.size()), w);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    auto& s = S();
    bool moved = false, sized = false, topLevel = false;
    RECT oldArea{}, newArea{}, place{};
    bool visible;
    {
        std::lock_guard lock(s.mutex);
        Window* w = FindOrFail(hwnd);
        if (!w) return FALSE;
        topLevel = !w->parent;
        bool wasVisible = VisibleTree(w);
        oldArea = ScreenRectOf(w);
        RECT r = w->rect;
        // x and y are in the parent's client coordinates, or screen coordinates for a top-level
        // window. Moving keeps the size.
        if (!(flags & SWP_NOMOVE)) {
            moved = x != r.left || y != r.top;
            OffsetRect(&r, x - r.left, y - r.top);
        }
        if (!(flags & SWP_NOSIZE)) {
            cx = std::max(cx, 0);
            cy = std::max(cy, 0);
            // A negative size is clamped to zero before it is compared with the old size.
            sized = cx != r.right - r.left || cy != r.bottom - r.top;
            r.right = r.left + cx;
            r.bottom = r.top + cy;
        }
        w->rect = r;
        place = r;
        if (!(flags & SWP_NOZORDER)) ZOrder(w, insertAfter);
        if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
        if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
        visible = VisibleTree(w);
        newArea = ScreenRectOf(w);
        // Both the old and the new area are repainted, so a move leaves no stale pixels behind.
        if (!(flags & SWP_NOREDRAW) && (wasVisible || visible)) {
            if (wasVisible) ExposeScreenArea(oldArea);
            if (visible) ExposeScreenArea(newArea);
        }
    }
    // Position and size that did not change are reported as SWP_NOMOVE and SWP_NOSIZE, even when
    // the caller asked for them. For example, a same-size resize arrives with SWP_NOSIZE.
    WINDOWPOS pos{hwnd, insertAfter, int(place.left), int(place.top), int(place.right - place.left),
                  int(place.bottom - place.top), flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE)};
    CallProc(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    // Only a visible top-level window whose z-order actually changed is activated, and sending it
    // to the bottom never activates it.
    if (topLevel && !(flags & SWP_NOACTIVATE) && !(flags & SWP_NOZORDER) && visible &&
        insertAfter != HWND_BOTTOM)
        SetActiveWindow(hwnd);
    if (topLevel) user::remote::PublishChanged();
    return TRUE;
}

// Never touches z-order or activation. When repaint is false, nothing is exposed.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

namespace {

// Stores rectOf(the window) in *rect; a bad handle or no rect is a failure.
BOOL StoreRect(HWND hwnd, LPRECT rect, RECT (*rectOf)(const Window*)) {
    // A null output pointer also reports ERROR_INVALID_WINDOW_HANDLE.
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = rectOf(w);
    return TRUE;
}

// Moves *pt by the window's client origin times `sign`: +1 client to screen,
// -1 back.
BOOL ShiftByClientOrigin(HWND hwnd, LPPOINT pt, int sign) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    if (!w || !pt) return FALSE;
    POINT o = ClientOrigin(w);
    // Worked example: with the client origin at (10,20), client point (5,5) maps to screen point
    // (15,25). The same point with sign -1 maps back.
    pt->x += sign * o.x;
    pt->y += sign * o.y;
    return TRUE;
}

}  // namespace

BOOL GetClientRect(HWND hwnd, LPRECT rect) { return StoreRect(hwnd, rect, ClientRectOf); }

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    if (IsRemote(hwnd)) {
        user::remote::WindowInfo info;
        if (!rect || !user::remote::Describe(hwnd, &info)) return FALSE;
        *rect = info.rect;
        return TRUE;
    }
    return StoreRect(hwnd, rect, ScreenRectOf);
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) { return ShiftByClientOrigin(hwnd, pt, 1); }

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) { return ShiftByClientOrigin(hwnd, pt, -1); }

// A null handle stands for the screen, whose origin is 0,0. Each point moves by the difference
// between the two client origins.
int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    POINT a{0, 0}, b{0, 0};
    if (from) {
        Window* w = Find(from);
        if (!w) return 0;
        a = ClientOrigin(w);
    }
    if (to) {
        Window* w = Find(to);
        if (!w) return 0;
        b = ClientOrigin(w);
    }
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        pts[i].x += dx;
        pts[i].y += dy;
    }
    // Returns the offset packed as two signed 16-bit halves, x low. For example, from origin
    // (100,50) to (30,10) gives dx 70 and dy 40.
    return MAKELONG(WORD(int16_t(dx)), WORD(int16_t(dy)));
}

// ---- The tree ---------------------------------------------------------------------

HWND GetParent(HWND hwnd) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    // For a top-level window the owner is returned, so GetParent covers both kinds of relation.
    return w->parent ? w->parent->hwnd() : w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
    auto& s = S();
    HWND old;
    {
        std::lock_guard lock(s.mutex);
        Window* w = Find(child);
        Window* p = newParent ? Find(newParent) : nullptr;
        if (!w || (newParent && !p)) return nullptr;
        // Walking up from the new parent also rejects making a window its own parent.
        for (Window* a = p; a; a = a->parent)
            if (a == w) return nullptr;  // no cycles
        // The area is exposed at the old place before the move and at the new place after it. The
        // stored rect is kept as is and now counts as relative to the new parent's client area.
        if (VisibleTree(w)) ExposeScreenArea(ScreenRectOf(w));
        old = w->parent ? w->parent->hwnd() : nullptr;
        std::vector<Window*>& from = w->parent ? w->parent->children : s.tops;
        from.erase(std::remove(from.begin(), from.end(), w), from.end());
        w->parent = p;
        if (p) {
            w->style |= WS_CHILD;
            // A moved window goes to the front of its new list, whereas CreateWindowExW appends
            // children at the back.
            p->children.insert(p->children.begin(), w);
        } else {
            w->style &= ~WS_CHILD;
            s.tops.insert(s.tops.begin(), w);
        }
        if (VisibleTree(w)) ExposeScreenArea(ScreenRectOf(w));
    }
    user::remote::PublishChanged();
    return old;
}

// Top-level windows are ordered across the device; children within their parent.
static HWND DesktopNeighbour(HWND hwnd, UINT cmd) {
    // Device-wide order comes from the remote side. Any step off either end, or from a handle not
    // in the list, gives null.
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

HWND GetWindow(HWND hwnd, UINT cmd) {
    bool topLevelWalk = cmd == GW_HWNDFIRST || cmd == GW_HWNDLAST || cmd == GW_HWNDNEXT || cmd == GW_HWNDPREV;
    // A remote window answers only sibling walks and GW_OWNER. GW_CHILD and other commands give
    // null.
    if (IsRemote(hwnd)) {
        if (topLevelWalk) return DesktopNeighbour(hwnd, cmd);
        user::remote::WindowInfo info;
        return cmd == GW_OWNER && user::remote::Describe(hwnd, &info) ? info.owner : nullptr;
    }
    bool topLevel;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        Window* w = Find(hwnd);
        if (!w) return nullptr;
        topLevel = !w->parent;
    }
    // The lock is released before this call, because DesktopNeighbour asks the remote side.
    if (topLevelWalk && topLevel) return DesktopNeighbour(hwnd, cmd);
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    // The first child is the front-most child.
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->hwnd();
    if (cmd == GW_OWNER) return w->owner;
    const std::vector<Window*>& list = w->parent ? w->parent->children : s.tops;
    auto it = std::find(list.begin(), list.end(), w);
    switch (cmd) {
        case GW_HWNDFIRST: return list.front()->hwnd();
        case GW_HWNDLAST: return list.back()->hwnd();
        case GW_HWNDNEXT: return it + 1 == list.end() ? nullptr : (*(it + 1))->hwnd();
        case GW_HWNDPREV: return it == list.begin() ? nullptr : (*(it - 1))->hwnd();
        default: return nullptr;
    }
}

HWND GetDesktopWindow() { return nullptr; }

// Windows are listed device-wide. Handles that no longer resolve are skipped, and a FALSE from the
// callback stops the walk and returns FALSE.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
    std::vector<HWND> list = user::remote::DesktopOrder();
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, param)) return FALSE;
    return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
    std::vector<HWND> list;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        Window* w = Find(parent);
        if (!w) return FALSE;
        // Every descendant is collected under the lock. Callbacks then run unlocked, which is why
        // each handle is checked again with IsWindow.
        for (Window* c : w->children) CollectSubtree(c, list);
    }
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, param)) return FALSE;
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    if (IsRemote(hwnd)) return user::remote::Describe(hwnd, nullptr);
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    // A window in the middle of destruction already counts as gone.
    return w && !w->destroying;
}

BOOL IsWindowVisible(HWND hwnd) {
    if (IsRemote(hwnd)) {
        user::remote::WindowInfo info;
        return user::remote::Describe(hwnd, &info) && info.visible;
    }
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    // Visibility here requires every ancestor to be visible too, not just the window's own bit.
    return w && VisibleTree(w);
}

BOOL IsChild(HWND parent, HWND hwnd) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    // Ancestors only: a window is never its own child, and a missing window gives FALSE.
    for (Window* a = w ? w->parent : nullptr; a; a = a->parent)
        if (a->hwnd() == parent) return TRUE;
    return FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    auto& s = S();
    bool wasDisabled;
    {
        std::lock_guard lock(s.mutex);
        Window* w = Find(hwnd);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // Returns the earlier disabled state. When nothing changes, no WM_ENABLE is sent.
        if (wasDisabled == !enable) return wasDisabled;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
        // Disabling the focused window clears the focus directly, without moving it elsewhere.
        if (!enable && s.focus == hwnd) s.focus = nullptr;
    }
    CallProc(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    return w && !(w->style & WS_DISABLED);
}

int GetWindowTextW(HWND hwnd, LPWSTR buf, int cchMax) {
    if (IsRemote(hwnd)) {
        user::remote::WindowInfo info;
        if (!user::remote::Describe(hwnd, &info)) return 0;
        return CopyOut(info.title, buf, cchMax);
    }
    if (!buf || cchMax <= 0) return 0;
    // The buffer is emptied first, so it holds an empty string if the procedure writes nothing.
    buf[0] = 0;
    // Local text comes from the window procedure through WM_GETTEXT, so subclassed controls can
    // supply their own text.
    return int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(cchMax), reinterpret_cast<LPARAM>(buf)));
}

int GetWindowTextLengthW(HWND hwnd) { return int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    // A null text is sent as an empty string.
    BOOL ok = BOOL(SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")));
    bool top;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        Window* w = Find(hwnd);
        top = w && !w->parent;
    }
    // Only top-level titles are shared, since only those appear across the device.
    if (top) {
        user::remote::PublishChanged();
        user::RefreshShell();
    }
    return ok;
}

HWND GetDlgItem(HWND dialog, int id) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(dialog);
    if (!w) return nullptr;
    // Only direct children are searched, and the first match in z-order wins.
    for (Window* c : w->children)
        if (c->id == id) return c->hwnd();
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    // A top-level window's stored id is not returned; it always reads as 0.
    return w && w->parent ? int(w->id) : 0;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    if (IsRemote(hwnd)) {
        // A remote process id is read from the handle's upper bits, and the thread id is reported
        // as 0.
        if (processId) *processId = DWORD(reinterpret_cast<uintptr_t>(hwnd) >> 32);
        return 0;
    }
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    if (!w) return 0;
    if (processId) *processId = DWORD(getpid());
    return w->thread;
}

// ---- Window longs ------------------------------------------------------------------------

LONG_PTR GetWindowLongW(HWND hwnd, int index) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    switch (index) {
        case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        // The style is narrowed to LONG and then widened, so high bits such as WS_POPUP come back
        // sign-extended as a negative value.
        case GWL_STYLE: return LONG_PTR(LONG(w->style));
        case GWL_EXSTYLE: return LONG_PTR(LONG(w->exStyle));
        case GWL_ID: return w->id;
        case GWL_USERDATA: return w->userData;
        case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent->hwnd() : w->owner);
        default: break;
    }
    auto it = w->extra.find(index);
    // Indexes that are not named here must be non-negative offsets created at window creation.
    // Anything else fails with kErrorInvalidIndex.
    if (index < 0 || it == w->extra.end()) {
        SetLastError(kErrorInvalidIndex);
        return 0;
    }
    return it->second;
}

LONG_PTR SetWindowLongW(HWND hwnd, int index, LONG_PTR value) {
    auto& s = S();
    LONG_PTR old = 0;
    bool styleChanged = false;
    {
        std::lock_guard lock(s.mutex);
        Window* w = FindOrFail(hwnd);
        if (!w) return 0;
        switch (index) {
            case GWL_WNDPROC:
                old = reinterpret_cast<LONG_PTR>(w->proc);
                // A zero value leaves the procedure in place but still returns the current one.
                if (value) w->proc = reinterpret_cast<WNDPROC>(value);
                return old;
            case GWL_STYLE: {
                old = LONG_PTR(LONG(w->style));
                // Visibility changes go through ShowWindow; the bit itself is kept.
                DWORD keep = w->style & WS_VISIBLE;
                // The caller's WS_VISIBLE bit is ignored, and the window keeps its current
                // visibility.
                w->style = (DWORD(value) & ~WS_VISIBLE) | keep;
                styleChanged = true;
                break;
            }
            case GWL_EXSTYLE:
                old = LONG_PTR(LONG(w->exStyle));
                w->exStyle = DWORD(value);
                styleChanged = true;
                break;
            case GWL_ID: old = w->id; w->id = value; return old;
            case GWL_USERDATA: old = w->userData; w->userData = value; return old;
            default: {
                // Negative indexes not named in this switch, including the instance and parent
                // indexes, land here and fail.
                auto it = w->extra.find(index);
                if (index < 0 || it == w->extra.end()) {
                    SetLastError(kErrorInvalidIndex);
                    return 0;
                }
                old = it->second;
                it->second = value;
                return old;
            }
        }
    }
    (void)styleChanged;
    return old;
}

// ---- Hit testing -------------------------------------------------------------------------

Window* user::detail::DeepestAtLocked(Window* w, POINT screenPt) {
    // Children are clipped to the client area: over the window's own scroll
    // bar or frame, the window itself is hit, whatever child lies beneath.
    const POINT origin = ClientOrigin(w);
    RECT client = ClientRectOf(w);
    OffsetRect(&client, origin.x, origin.y);
    // Points outside the client area return w at once, so children are not tested.
    if (!PtInRect(&client, screenPt)) return w;
    // Children are tried front first, and the first one containing the point is searched further
    // down.
    for (Window* c : w->children) {
        if (!c->visible() || c->transparent()) continue;
        RECT r = ScreenRectOf(c);
        if (PtInRect(&r, screenPt)) return DeepestAtLocked(c, screenPt);
    }
    return w;
}

Window* user::detail::TopLevelAtLocked(POINT pt) {
    for (Window* t : S().tops) {
        // The input panel hides what lies below it from the pen.
        if (const RECT* panel = PanelOverLocked(t); panel && PtInRect(panel, pt)) return nullptr;
        if (!t->visible()) continue;
        RECT r = ScreenRectOf(t);
        if (PtInRect(&r, pt)) return t;
    }
    return nullptr;
}

HWND WindowFromPoint(POINT pt) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* t = TopLevelAtLocked(pt);
    // Finds the front-most top-level window at the point, then the deepest visible child under it.
    return t ? DeepestAtLocked(t, pt)->hwnd() : nullptr;
}

HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(parent);
    if (!w) return nullptr;
    RECT client = ClientRectOf(w);
    // pt is in the parent's client coordinates. Outside the client area the result is null.
    if (!PtInRect(&client, pt)) return nullptr;
    for (Window* c : w->children) {
        if ((flags & CWP_SKIPINVISIBLE) && !c->visible()) continue;
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
        // Only direct children are tested. Their rects are in the same client coordinates as pt,
        // and a point over no child gives the parent itself.
        if (PtInRect(&c->rect, pt)) return c->hwnd();
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }

int user::TopLevelWindows(HWND* out, int max) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    int n = 0;
    for (Window* t : s.tops) {
        // Stores at most max handles but counts them all. For example, five windows with max 3
        // fill three slots and return 5, so a first call with null out gives the size.
        if (n < max && out) out[n] = t->hwnd();
        ++n;
    }
    return n;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        for (Window* t : s.tops) {
            if (t->destroying) continue;
            // Class names compare case-insensitively and titles compare exactly. A null argument
            // matches any value.
            if (className && ClassKey(className) != ClassKey(t->cls->name.c_str())) continue;
            if (windowName && t->text != windowName) continue;
            return t->hwnd();
        }
    }
    // Only when no local top-level window matches is the search passed to the remote side.
    return user::remote::Find(className, windowName);
}
