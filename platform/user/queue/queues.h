// The queues' share of the window manager's state, guarded by the tree's
// mutex (S().mutex), and the calls the rooms above make on this process's
// queues and windows.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/user/queue/messages.h"
#include "platform/user/tree/state.h"

namespace user::detail {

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

struct Queues {
    std::map<DWORD, std::shared_ptr<Queue>> queues;
    std::vector<Timer> timers;
    uint64_t timerOrder = 0;
    IdleSource idle = nullptr;
    void* idleContext = nullptr;
    DWORD idleThread = 0;
    bool idleOutside = false;
};

// With the lock held.
Queues& Q();
Queue& QueueOf(DWORD thread);
// The calling thread's queue; made on first use, and ended (releasing any
// sender waiting on it) when the thread ends.
Queue& MyQueue();
std::shared_ptr<Queue> QueueIfAny(DWORD thread);
void PostLocked(Queue& q, const MSG& msg);
// Runs one message another thread sent to q's thread, if there is one; the
// lock is let go while it runs.
bool RunOneSent(std::unique_lock<std::mutex>& lock, Queue& q);
// A window is gone: its timers stop, and what was posted to it is dropped.
void ForgetWindowLocked(HWND hwnd);
// Empties every queue, releasing their senders, and stops every timer
// (tests start from nothing).
void ResetQueuesLocked();
// The layer clock's milliseconds, as messages carry them.
DWORD Now();
// When the thread's next timer is due on the layer clock; ~0 when it has none.
ULONGLONG NextTimerDue(DWORD thread);
// The thread's key state follows the key messages it takes.
void NoteKey(const MSG& m);

// Without the lock.
// Takes the calling thread's next message within the filter, as PeekMessageW
// does (removing it with `remove`); false when there is none.
bool TakeMessage(MSG* out, HWND filter, UINT lo, UINT hi, bool remove);
// Waits for the calling thread's next message within the filter and removes
// it, as GetMessageW does.
void AwaitMessage(MSG* out, HWND filter, UINT lo, UINT hi);
// Puts a message taken from the calling thread's queue back at its front.
void PutBackMessage(const MSG& msg);
// Runs task on the thread (as a sent message would run) and returns its
// result; runs it at once when that is the calling thread. 0 when the thread
// has no queue or ends first.
LRESULT RunOnThread(DWORD thread, std::function<LRESULT()> task);
// Handles messages other threads sent to the calling thread.
void RunSentMessages();
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// PostMessageW, SendMessageW and SendNotifyMessageW for a window of this
// process.
BOOL PostToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SendNotifyToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Carries a message another process posted or sent, marked as such
// (FromOtherProcess) for the window procedure that handles it.
BOOL PostFromOtherProcess(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallProcFromOtherProcess(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Forgets the keys the thread's messages pressed (tests).
void ResetKeys();

}  // namespace user::detail
