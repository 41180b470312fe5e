// State shared by the window manager's source files. One mutex guards it all;
// window procedures are never called with it held, so they may call back in
// and other threads may send to them.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/user/screen/screen.h"
#include "platform/user/user.h"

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

struct Window {
    uintptr_t handle = 0;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    Window* parent = nullptr;  // child windows only
    HWND owner = nullptr;      // owned pop-ups
    std::vector<Window*> children;  // front to back
    RECT rect{};                    // in the parent's client pixels; screen pixels for top-level windows
    std::u16string text;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::map<int, LONG_PTR> extra;
    DWORD thread = 0;
    UpdateArea update;  // client pixels; empty when valid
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

struct SentMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
    bool wantsReply = true;
    std::function<LRESULT()> task;  // set: run this instead of the window procedure
};

struct Queue {
    DWORD thread = 0;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quit = false;
    int quitCode = 0;
    int inSend = 0;
    MSG last{};
    // The last pen down, for double taps.
    HWND lastDownWindow = nullptr;
    ULONGLONG lastDownTime = 0;
    POINT lastDownPoint{};
    bool lastWasDouble = false;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT interval;
    ULONGLONG due;
    TIMERPROC proc;
    DWORD thread;
    uint64_t order;
};

struct HotKey {
    HWND hwnd;
    int id;
    UINT modifiers;
    UINT vk;
};

struct State {
    std::mutex mutex;
    std::condition_variable wake;  // any queue changed
    std::map<std::u16string, std::shared_ptr<WindowClass>> classes;  // key: upper-cased name
    std::map<uintptr_t, std::unique_ptr<Window>> windows;
    std::vector<Window*> tops;  // front to back
    std::map<DWORD, std::shared_ptr<Queue>> queues;
    std::vector<Timer> timers;
    std::vector<HotKey> hotkeys;
    uint64_t timerOrder = 0;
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
    IdleSource idle = nullptr;
    void* idleContext = nullptr;
    DWORD idleThread = 0;
};

State& S();

// With the lock held.
Window* Find(HWND hwnd);
// Find, setting ERROR_INVALID_WINDOW_HANDLE when there is no such window.
Window* FindOrFail(HWND hwnd);
Queue& QueueOf(DWORD thread);
// The calling thread's queue; made on first use, and ended (releasing any
// sender waiting on it) when the thread ends.
Queue& MyQueue();
std::shared_ptr<Queue> QueueIfAny(DWORD thread);
POINT ClientOrigin(const Window* w);  // screen pixels
// The innermost visible, non-transparent window under a screen point, from
// w down; children are hit only inside their parent's client area.
Window* DeepestAtLocked(Window* w, POINT screenPt);
// The visible top-level window the pen reaches at a screen point: null on
// the desktop and where the input panel lies over the windows.
Window* TopLevelAtLocked(POINT pt);
RECT ClientRectOf(const Window* w);   // client pixels (0, 0, width, height)
RECT ScreenRectOf(const Window* w);   // the whole window, screen pixels
bool VisibleTree(const Window* w);
Window* TopOf(Window* w);
std::vector<RECT> VisibleRects(const Window* w, bool clientOnly);
// Takes `cut` out of the area `rects` cover, splitting rectangles as needed.
void SubtractAll(std::vector<RECT>& rects, const RECT& cut);
void InvalidateLocked(Window* w, const RECT* clientRect, bool erase);
void ExposeScreenArea(const RECT& screenArea);
// Paints the desktop (white, the taskbar) where no window covers the given
// screen area, and the input panel when shown, over every window but the
// topmost ones (menus, drop-downs, tips), as the handheld's panel lies over
// a program that has not made room for it.
void PaintDesktopLocked(const RECT& screenArea);
// The input panel's place when it is shown over the top-level window `top`
// (not a topmost one); null otherwise.
const RECT* PanelOverLocked(const Window* top);
// The character of the input panel's key at a screen point, when the panel
// shows there; 0 elsewhere.
WCHAR PanelKeyAtLocked(POINT pt);
// True when the taskbar's input panel button shows at a screen point.
bool PanelButtonAtLocked(POINT pt);
// The notification-area icon shown at a screen point: its window, id and
// callback message; false when none shows there.
bool TrayIconAtLocked(POINT pt, HWND* hwnd, UINT* id, UINT* message);
// Forgets what the taskbar showed (tests start from nothing).
void ForgetShellLocked();
void PostLocked(Queue& q, const MSG& msg);
// Puts a message taken from the calling thread's queue back at its front.
void PutBackMessage(const MSG& msg);

// Without the lock.
// Runs task on the thread (as a sent message would run) and returns its
// result; runs it at once when that is the calling thread. 0 when the thread
// has no queue or ends first.
LRESULT RunOnThread(DWORD thread, std::function<LRESULT()> task);
// Handles messages other threads sent to the calling thread.
void RunSentMessages();
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void ActivateOnClick(HWND hwnd);
int ClientBorder(DWORD style, DWORD exStyle);
int CaptionHeight(DWORD style);
void DeleteClassBrush(HBRUSH brush);
void ResetKeys();
// Carries a message another process posted or sent, marked as such
// (FromOtherProcess) for the window procedure that handles it.
BOOL PostFromOtherProcess(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallProcFromOtherProcess(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// For an HWND of another process: true when it names one.
bool IsRemote(HWND hwnd);
// The room top-level dialogs and message boxes keep to (sip.cpp): the work
// area, ending where the input panel begins while it is up.
RECT RoomAboveInputPanel();
// The device shell's buttons (buttons.cpp): the program of action 1..10
// (button n pressed: n; held: n + 5) is started; false when none is set or
// it could not start.
constexpr int kButtonCount = 5;
bool StartButtonAction(int action);

}  // namespace user::detail
