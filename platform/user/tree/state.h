// The window tree's state, which the window manager's rooms share. One mutex
// guards it, and the state the rooms above keep beside it (the queues, the
// desktop); window procedures are never called with it held, so they may
// call back in and other threads may send to them.
#pragma once
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/user/tree/tree.h"

typedef struct _cairo_region cairo_region_t;

namespace user::detail {

// A window's update area: any set of client pixels, not just one rectangle,
// so validating part of it takes exactly that part away.
class UpdateArea {
public:
    UpdateArea() = default;
    ~UpdateArea();
    UpdateArea(const UpdateArea&) = delete;
    UpdateArea& operator=(const UpdateArea&) = delete;
    bool Empty() const;
    RECT Bounds() const;  // empty rectangle when empty
    std::vector<RECT> Rects() const;
    void Add(const RECT& r);
    void Remove(const RECT& r);
    void Clear();

private:
    cairo_region_t* region_ = nullptr;
};

constexpr DWORD kErrorInvalidIndex = 1413;

struct WindowClass {
    WNDCLASSW wc{};
    std::u16string name;
};

// The values a window's own thread reads without the lock (see OwnWindow)
// are atomic: another thread may set them, under the lock, meanwhile.
struct Window {
    uintptr_t handle = 0;
    std::shared_ptr<WindowClass> cls;
    std::atomic<WNDPROC> proc = nullptr;
    std::atomic<DWORD> style = 0;
    std::atomic<DWORD> exStyle = 0;
    Window* parent = nullptr;       // child windows only
    HWND owner = nullptr;           // owned pop-ups
    std::vector<Window*> children;  // front to back
    RECT rect{};                    // in the parent's client pixels; screen pixels for top-level windows
    std::u16string text;
    std::atomic<LONG_PTR> userData = 0;
    std::atomic<LONG_PTR> id = 0;
    HINSTANCE instance = nullptr;
    std::map<int, std::atomic<LONG_PTR>> extra;  // its slots are made with the window, never added after
    DWORD thread = 0;                            // set at creation, never changed
    UpdateArea update;                           // client pixels; empty when valid
    bool erase = false;
    bool destroying = false;
    bool paintBegun = false;
    bool noRedraw = false;

    HWND hwnd() const { return reinterpret_cast<HWND>(handle); }
    bool visible() const { return style & WS_VISIBLE; }
    // A transparent child (WS_EX_TRANSPARENT, as a group box) hides nothing
    // beneath it and lets taps through to the siblings below.
    bool transparent() const { return parent && (exStyle & WS_EX_TRANSPARENT); }
};

struct HotKey {
    HWND hwnd;
    int id;
    UINT modifiers;
    UINT vk;
};

struct State {
    std::mutex mutex;
    std::condition_variable wake;  // a queue may have something new: a message, a paint, a timer
    std::map<std::u16string, std::shared_ptr<WindowClass>> classes;  // key: ClassKey of the name
    std::map<uintptr_t, std::unique_ptr<Window>> windows;
    std::vector<Window*> tops;  // front to back
    std::vector<HotKey> hotkeys;
    uintptr_t nextWindow = 1;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;
    POINT penPos{};
    bool penDown = false;
    // Where the pen went down: its moves and its lifting go there too, until
    // it lifts (on the frame when it went down on the frame).
    HWND penTarget = nullptr;
    bool penTargetFrame = false;
    // The input panel shows over the windows (the desktop sets it as it
    // draws the panel): the pen cannot reach what lies beneath, and windows
    // there do not draw over it.
    bool panelShown = false;
};

State& S();

// With the lock held. Inline: every call on a window begins here.
inline Window* Find(HWND hwnd) {
    auto& windows = S().windows;
    auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == windows.end() ? nullptr : it->second.get();
}
// This thread's own windows, found again without the lock. A window is
// freed only on its own thread (DestroyWindow refuses another's), so one that
// this thread found stays until this thread destroys it: DestroyWindow
// forgets it here. ResetForTests, which drops every window at once, moves
// the generation on, and every thread's entries lapse with it.
struct OwnWindows {
    static constexpr size_t kSlots = 8;
    uintptr_t handle[kSlots];
    Window* window[kSlots];
    uint64_t generation;
};
extern thread_local constinit OwnWindows t_ownWindows;
extern std::atomic<uint64_t> g_windowsGeneration;
inline size_t OwnSlot(uintptr_t handle) { return (handle >> 2) % OwnWindows::kSlots; }
// Without the lock: the window, when this thread found it before and owns
// it; null otherwise (take the lock and Find it).
inline Window* OwnWindow(HWND hwnd) {
    uintptr_t h = reinterpret_cast<uintptr_t>(hwnd);
    OwnWindows& own = t_ownWindows;
    size_t slot = OwnSlot(h);
    if (own.handle[slot] != h || h == 0 || own.generation != g_windowsGeneration.load(std::memory_order_acquire))
        return nullptr;
    return own.window[slot];
}
// With the lock: keeps w for OwnWindow when this thread owns it.
void RememberOwnLocked(Window* w);
// A window of this thread going away.
void ForgetOwn(HWND hwnd);

// Find, setting ERROR_INVALID_WINDOW_HANDLE when there is no such window.
inline Window* FindOrFail(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}
// The window and its descendants, parents before children.
void CollectSubtree(Window* w, std::vector<HWND>& out);
POINT ClientOrigin(const Window* w);  // screen pixels
RECT ClientRectOf(const Window* w);   // client pixels (0, 0, width, height)
RECT ScreenRectOf(const Window* w);   // the whole window, screen pixels
bool VisibleTree(const Window* w);
Window* TopOf(Window* w);
// The innermost visible, non-transparent window under a screen point, from
// w down; children are hit only inside their parent's client area.
Window* DeepestAtLocked(Window* w, POINT screenPt);
// The visible top-level window the pen reaches at a screen point: null on
// the desktop and where the input panel lies over the windows.
Window* TopLevelAtLocked(POINT pt);
// The input panel's place when it is shown over the top-level window `top`
// (not a topmost one); null otherwise.
const RECT* PanelOverLocked(const Window* top);
std::vector<RECT> VisibleRects(const Window* w, bool clientOnly);
// Takes `cut` out of the area `rects` cover, splitting rectangles as needed.
void SubtractAll(std::vector<RECT>& rects, const RECT& cut);
void InvalidateLocked(Window* w, const RECT* clientRect, bool erase);

// Without the lock.
// Stores rectOf(the window) in *rect; a bad handle or no rect is a failure.
BOOL StoreRect(HWND hwnd, LPRECT rect, RECT (*rectOf)(const Window*));
// For an HWND of another process: true when it names one.
bool IsRemote(HWND hwnd);
// A window of this process that is not being destroyed.
bool IsOurWindow(HWND hwnd);
// Class names ignore case across the BMP; the key folds them as EqualNoCase does.
std::u16string ClassKey(LPCWSTR name);
void DeleteClassBrush(HBRUSH brush);
int ClientBorder(DWORD style, DWORD exStyle);
int CaptionHeight(DWORD style);

}  // namespace user::detail
