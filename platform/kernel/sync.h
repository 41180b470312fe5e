// Threads, events, critical sections, waits and interlocked operations.
// Events may be named; a named event is shared by every process of the same
// device root (its state lives in a small mapped file under .system/events).
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/base/types.h"
#include "platform/kernel/files.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/handles.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
constexpr DWORD CREATE_SUSPENDED = 0x00000004;

// ---- Threads ----------------------------------------------------------------
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID param,
                    DWORD flags, LPDWORD threadId);
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
DWORD GetCurrentThreadId();
// Sleeps on the layer clock. Under a manual test clock the main thread moves
// the clock on instead of waiting; other threads wait until the clock has been
// moved far enough, at most as long as the sleep in real time.
void Sleep(DWORD ms);

// ---- Events -----------------------------------------------------------------
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCWSTR name);
HANDLE OpenEventW(DWORD access, BOOL inherit, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
BOOL PulseEvent(HANDLE event);
constexpr DWORD EVENT_ALL_ACCESS = 0x1F0003;

// ---- Waits --------------------------------------------------------------------
// Timeouts run on the layer clock (platform/kernel/clock.h); under a manual
// test clock a timeout also ends once its time has passed in real time, so
// a wait nobody drives cannot hang.
DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs);

// ---- Critical sections ------------------------------------------------------
struct CRITICAL_SECTION {
    void* impl;  // a recursive mutex
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);

// ---- Interlocked --------------------------------------------------------------
LONG InterlockedIncrement(LONG volatile* value);
LONG InterlockedDecrement(LONG volatile* value);
LONG InterlockedExchange(LONG volatile* target, LONG value);
LONG InterlockedExchangeAdd(LONG volatile* target, LONG value);
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand);
PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange, PVOID comparand);
PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value);

// ---- Waitable kernel objects -----------------------------------------------------
// Threads and events (and any later kind that can be waited on) derive from
// Waitable; process handles are waited on through their exit code.
namespace kernel {

class Waitable : public Object {
public:
    using Object::Object;
    // Takes the object if it is signalled (an auto-reset event resets).
    virtual bool TryAcquire() = 0;
    // Looks without taking, and takes afterwards: for waits on all objects.
    virtual bool IsSignalled() = 0;
    virtual void Consume() {}
    // Whether another process can signal it, so a wait must look again now and then.
    virtual bool Shared() const { return false; }
};

// Wakes the waiters of this process after an object became signalled.
void NotifyWaiters();

}  // namespace kernel
