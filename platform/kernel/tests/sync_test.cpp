/*
 * Tests the kernel's waitable objects: auto- and manual-reset events, waits on one or several
 * handles, thread handles that signal when their thread ends, suspended threads, critical sections
 * and the interlocked calls. Named events are shared with forked children and vanish once nobody
 * holds them. Timeouts, Sleep and the tick count run on a device clock that a test may switch to
 * manual, move by hand and switch back to real before it ends; the fixture gives each test a
 * temporary device and a real clock to start from.
 */
#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/base/error.h"
#include "platform/kernel/process.h"
#include "platform/kernel/testing.h"

namespace {

class SyncTest : public ::testing::Test {
protected:
    // The clock choice outlives a test; resetting it here keeps a test that stopped before its own
    // UseReal from leaving the next one on a manual clock.
    void SetUp() override { devclock::UseReal(); }
    device::ScopedTempDevice device_;
};

TEST_F(SyncTest, AutoAndManualEvents) {
    HANDLE autoEvent = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);  // reset by the wait
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays set
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 10), WAIT_TIMEOUT);
    HANDLE both[2] = {autoEvent, manual};
    SetEvent(manual);
    // An any-of wait reports the lowest signalled index: only the manual event is set, so the
    // result is WAIT_OBJECT_0 + 1.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    SetEvent(autoEvent);
    // With both set, the wait-all succeeds and consumes the auto event, which the next wait shows,
    // while the manual one stays set.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
    // A value no call created fails the wait, and a handle closes only once.
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x12345), 0), WAIT_FAILED);
    EXPECT_TRUE(CloseHandle(autoEvent));
    EXPECT_FALSE(CloseHandle(autoEvent));
    CloseHandle(manual);
}

TEST_F(SyncTest, TimeoutsRunOnTheManualClock) {
    // The later check of at least 7000 ticks is this 5000 start plus the 2000 ms timeout.
    devclock::UseManual(devclock::Now(), 5000);
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Without this thread nothing moves the manual clock, and the 2000 ms wait on e could not time
    // out.
    HANDLE mover = CreateThread(
        nullptr, 0,
        [](LPVOID done) -> DWORD {
            // Far faster than real time, until the waiter has seen its timeout.
            while (WaitForSingleObject(done, 0) == WAIT_TIMEOUT) {
                devclock::Advance(10);
                std::this_thread::yield();
            }
            return 0;
        },
        done, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 2000), WAIT_TIMEOUT);
    EXPECT_GE(GetTickCount(), 7000u);
    SetEvent(done);
    WaitForSingleObject(mover, INFINITE);
    const DWORD before = GetTickCount();
    // On a manual clock Sleep advances the clock by exactly its argument, so the tick count reads
    // before + 250.
    Sleep(250);  // moves a manual clock instead of sleeping
    EXPECT_EQ(GetTickCount(), before + 250);
    CloseHandle(mover);
    CloseHandle(done);
    CloseHandle(e);
    devclock::UseReal();
}

TEST_F(SyncTest, ThreadsSignalWhenTheyEnd) {
    // Static so that the captureless thread lambdas can reach them.
    static LONG counter = 0;
    static CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    HANDLE threads[4];
    for (auto& t : threads)
        t = CreateThread(
            nullptr, 0,
            [](LPVOID) -> DWORD {
                for (int i = 0; i < 1000; ++i) {
                    InterlockedIncrement(&counter);
                    EnterCriticalSection(&cs);
                    EnterCriticalSection(&cs);  // re-entrant
                    LeaveCriticalSection(&cs);
                    LeaveCriticalSection(&cs);
                }
                return 7;
            },
            nullptr, 0, nullptr);
    // Wait-all succeeds only after all four threads ended; 4 threads times 1000 increments gives
    // 4000.
    EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(counter, 4000);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(threads[0], &code));
    EXPECT_EQ(code, 7u);
    for (auto t : threads) CloseHandle(t);
    DeleteCriticalSection(&cs);
    LONG v = 5;
    // The exchange happens because v held 5, and the old value comes back; then add returns 9
    // leaving 11, exchange returns 11 leaving 1, and decrement returns the new value 0.
    EXPECT_EQ(InterlockedCompareExchange(&v, 9, 5), 5);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 2), 9);
    EXPECT_EQ(InterlockedExchange(&v, 1), 11);
    EXPECT_EQ(InterlockedDecrement(&v), 0);
}

TEST_F(SyncTest, SuspendedThreadWaitsForResume) {
    static std::atomic<int> ran{0};
    // clang-format off
    HANDLE t = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { ran = 1; return 0; }, nullptr, CREATE_SUSPENDED, nullptr);
    // clang-format on
    EXPECT_EQ(WaitForSingleObject(t, 20), WAIT_TIMEOUT);
    // The 20 ms wait timing out with ran still 0 shows a suspended thread has not started its
    // function.
    EXPECT_EQ(ran.load(), 0);
    ResumeThread(t);
    EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(ran.load(), 1);
    CloseHandle(t);
}

TEST_F(SyncTest, NamedEventWakesOneWaiterInAnotherProcess) {
    // Auto-reset, so one SetEvent releases a single waiter; ERROR_SUCCESS means the name was
    // created fresh here.
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, u"SendFromInboxtoBeamery");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Each child says when it has the event open and is about to wait on it.
    const char16_t* readyNames[2] = {u"ChildReady0", u"ChildReady1"};
    HANDLE ready[2];
    for (int i = 0; i < 2; ++i) ready[i] = CreateEventW(nullptr, FALSE, FALSE, readyNames[i]);
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = fork();
        if (children[i] == 0) {
            // Exit code 3 means the child made a new event instead of opening the parent's, 0 that
            // it was woken, and 1 that its 1500 ms wait timed out.
            HANDLE mine = CreateEventW(nullptr, FALSE, FALSE, u"SendFromInboxtoBeamery");
            bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
            SetEvent(OpenEventW(EVENT_ALL_ACCESS, FALSE, readyNames[i]));
            DWORD r = WaitForSingleObject(mine, 1500);
            _exit(!existed ? 3 : r == WAIT_OBJECT_0 ? 0 : 1);
        }
    }
    // Both children must be ready before the event is set, or the single wake could fall before
    // either waits.
    EXPECT_EQ(WaitForMultipleObjects(2, ready, TRUE, 30000), WAIT_OBJECT_0);
    SetEvent(e);
    int woke = 0, timedOut = 0;
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        int code = WEXITSTATUS(status);
        ASSERT_NE(code, 3);
        (code == 0 ? woke : timedOut)++;
    }
    EXPECT_EQ(woke, 1);
    EXPECT_EQ(timedOut, 1);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);  // taken by the one woken
    for (HANDLE r : ready) CloseHandle(r);
    CloseHandle(e);
}

TEST_F(SyncTest, NamedEventStartsAfreshWhenNobodyHoldsIt) {
    HANDLE e = CreateEventW(nullptr, TRUE, TRUE, u"Fresh");
    HANDLE again = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Fresh");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);
    CloseHandle(again);
    CloseHandle(e);
    // Once the last handle closes, the name no longer opens, and creating it again starts from the
    // given unset state rather than the old set one.
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Fresh"), nullptr);  // its file is a leftover now
    HANDLE fresh = CreateEventW(nullptr, TRUE, FALSE, u"Fresh");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_TIMEOUT);
    CloseHandle(fresh);
}

}  // namespace

namespace {
TEST_F(SyncTest, RunningProcessHandleIsNotSignalled) {
    // A process handle signals only when the process ends, so its own process never does here.
    HANDLE self = OpenProcess(SYNCHRONIZE, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(WaitForSingleObject(self, 0), WAIT_TIMEOUT);
    CloseHandle(self);
}
}  // namespace

namespace {
TEST_F(SyncTest, WorkerSleepWaitsForTheManualClock) {
    devclock::UseManual(devclock::Now(), 1000);
    static std::atomic<int> woke;
    woke = 0;
    HANDLE worker = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            Sleep(5000);  // five seconds on the test clock
            woke = 1;
            return 0;
        },
        nullptr, 0, nullptr);
    // Advancing before the worker's Sleep has begun could leave that Sleep waiting for time that
    // is never added; this waits until the clock reports one waiter.
    ASSERT_TRUE(devclock::WaitForWaiters(1, std::chrono::seconds(30)));  // the worker is asleep
    EXPECT_EQ(woke.load(), 0);
    devclock::Advance(5000);
    EXPECT_EQ(WaitForSingleObject(worker, 2000), WAIT_OBJECT_0);
    EXPECT_EQ(woke.load(), 1);
    CloseHandle(worker);
    devclock::UseReal();
}
}  // namespace
