// A window's relations (parent, children, owner, the controls of a dialog by
// id, its thread) and the values it keeps (its longs).
#include <unistd.h>

#include "platform/base/error.h"
#include "platform/user/tree/state.h"

using namespace user::detail;

HWND GetParent(HWND hwnd) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    // A child reports its parent; a top-level window reports its owner, which is null when it has
    // none.
    return w->parent ? w->parent->hwnd() : w->owner;
}

// The desktop is named by null, the same handle MapWindowPoints reads as the screen.
HWND GetDesktopWindow() { return nullptr; }

HWND user::TopLevelOf(HWND hwnd) {
    while (hwnd && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) hwnd = GetParent(hwnd);
    return hwnd;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
    // Handles are gathered under the lock, and proc runs after the lock is released, so it may
    // call back into the tree.
    std::vector<HWND> list;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        Window* w = Find(parent);
        if (!w) return FALSE;
        for (Window* c : w->children) CollectSubtree(c, list);
    }
    for (HWND h : list)
        if (IsOurWindow(h) && !proc(h, param)) return FALSE;
    return TRUE;
}

BOOL IsChild(HWND parent, HWND hwnd) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    // Only proper ancestors count: a window is not its own child, and an owner is not a parent.
    for (Window* a = w ? w->parent : nullptr; a; a = a->parent)
        if (a->hwnd() == parent) return TRUE;
    return FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    // Lock-free for a window this thread found before; otherwise it is found under the lock and
    // remembered for next time.
    if (Window* w = OwnWindow(hwnd)) return !(w->style & WS_DISABLED);
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    if (w) RememberOwnLocked(w);
    return w && !(w->style & WS_DISABLED);
}

HWND GetDlgItem(HWND dialog, int id) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(dialog);
    if (!w) return nullptr;
    // Only direct children are searched, front to back, and the first match wins.
    for (Window* c : w->children)
        if (c->id == id) return c->hwnd();
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    // A top-level window reports 0 whatever GWL_ID holds.
    return w && w->parent ? int(w->id) : 0;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    if (IsRemote(hwnd)) {
        // Another process's handle carries that process's id in its upper 32 bits; no thread id is
        // returned for it.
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

int user::TopLevelWindows(HWND* out, int max) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    int n = 0;
    for (Window* t : s.tops) {
        // The count goes on past max, so a call with max 0 gives the size needed: with 5 windows
        // and max 3, three are filled and 5 is returned.
        if (n < max && out) out[n] = t->hwnd();
        ++n;
    }
    return n;
}

// ---- Window longs ------------------------------------------------------------------------

namespace {

// The window longs a window's own thread reads without the lock: atomic
// ones, and the extra slots, which are all made with the window.
bool AtomicLong(const Window* w, int index, LONG_PTR* value) {
    switch (index) {
        case GWL_WNDPROC: *value = reinterpret_cast<LONG_PTR>(w->proc.load()); return true;
        // The cast to LONG sign-extends, so WS_POPUP (0x80000000) reads back as a negative value.
        case GWL_STYLE: *value = LONG_PTR(LONG(w->style)); return true;
        case GWL_EXSTYLE: *value = LONG_PTR(LONG(w->exStyle)); return true;
        case GWL_ID: *value = w->id; return true;
        case GWL_USERDATA: *value = w->userData; return true;
        default: {
            // Negative indexes that are not named above are never extra slots. The map's keys
            // never change after creation, so this lookup needs no lock.
            auto it = index >= 0 ? w->extra.find(index) : w->extra.end();
            if (it == w->extra.end()) return false;
            *value = it->second;
            return true;
        }
    }
}

}  // namespace

LONG_PTR GetWindowLongW(HWND hwnd, int index) {
    LONG_PTR value = 0;
    if (Window* own = OwnWindow(hwnd); own && AtomicLong(own, index, &value)) return value;
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    // Remembering the window lets this thread's later reads skip the lock.
    RememberOwnLocked(w);
    if (AtomicLong(w, index, &value)) return value;
    switch (index) {
        case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent->hwnd() : w->owner);
        default: break;
    }
    // A caller can tell this 0 from a stored 0 only through GetLastError.
    SetLastError(kErrorInvalidIndex);
    return 0;
}

LONG_PTR SetWindowLongW(HWND hwnd, int index, LONG_PTR value) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    LONG_PTR old = 0;
    switch (index) {
        case GWL_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc.load());
            // A zero value keeps the current procedure but still returns it.
            if (value) w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWL_STYLE: {
            old = LONG_PTR(LONG(w->style));
            // Visibility changes go through ShowWindow; the bit itself is kept.
            DWORD keep = w->style & WS_VISIBLE;
            // A new style that sets WS_VISIBLE on a hidden window leaves it hidden, and clearing
            // the bit leaves a shown window shown.
            w->style = (DWORD(value) & ~WS_VISIBLE) | keep;
            return old;
        }
        case GWL_EXSTYLE:
            old = LONG_PTR(LONG(w->exStyle));
            // The whole value is replaced, WS_EX_TRANSPARENT and WS_EX_TOPMOST included, and hit
            // testing and the input panel read both.
            w->exStyle = DWORD(value);
            return old;
        // clang-format off
        case GWL_ID: old = w->id; w->id = value; return old;
        case GWL_USERDATA: old = w->userData; w->userData = value; return old;
        // clang-format on
        default: {
            auto it = w->extra.find(index);
            // Slots are never created here; only slots that exist can be set.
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

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return GetWindowLongW(hwnd, index); }

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) { return SetWindowLongW(hwnd, index, value); }
