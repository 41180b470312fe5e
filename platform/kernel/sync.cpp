/*
 * Provides threads, events, waits, critical sections and interlocked operations on top of standard
 * threads and POSIX calls. Objects live in the kernel handle table as Waitable subclasses. Waits
 * check them under g_waitMutex and sleep on g_waitCv, which NotifyWaiters wakes after every local
 * change. Events named across processes live in small mapped files and are checked at a shorter
 * interval. Time in waits and in Sleep follows the device clock, which a test may drive by hand.
 */
#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/error.h"
#include "platform/kernel/device.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/process.h"

// ---- Waking waiters -----------------------------------------------------------------

namespace {
// One mutex and condition variable serve every wait: changes notify under the mutex, and waiters
// check their objects under it, so a change made before a waiter sleeps is not missed.
std::mutex g_waitMutex;
std::condition_variable g_waitCv;
}  // namespace

void kernel::NotifyWaiters() {
    std::lock_guard lock(g_waitMutex);
    g_waitCv.notify_all();
}

// ---- Objects --------------------------------------------------------------------

namespace {

// A thread's object becomes signalled when the start routine returns and stays so; waiting on it
// consumes nothing.
class ThreadObject : public kernel::Waitable {
public:
    ThreadObject() : Waitable(kernel::ObjectKind::Thread) {}
    bool TryAcquire() override { return done.load(); }
    bool IsSignalled() override { return done.load(); }
    void Consume() override {}

    std::atomic<bool> done{false};
    std::atomic<DWORD> exitCode{STILL_ACTIVE};
    std::atomic<DWORD> tid{0};
    std::mutex startMutex;
    std::condition_variable startCv;
    // The start routine runs only once this is true; CREATE_SUSPENDED leaves it false until
    // ResumeThread.
    bool started = false;  // guarded by startMutex; false while suspended
};

class LocalEvent : public kernel::Waitable {
public:
    LocalEvent(bool manual, bool initial)
        : Waitable(kernel::ObjectKind::Event), manual_(manual), state_(initial ? 1 : 0) {}
    // An auto-reset event is taken by compare-and-swap from 1 to 0, so one Set releases exactly
    // one of the waiters racing for it; a manual event is only read.
    bool TryAcquire() override {
        if (manual_) return state_.load() != 0;
        int expected = 1;
        return state_.compare_exchange_strong(expected, 0);
    }
    bool IsSignalled() override { return state_.load() != 0; }
    // Called by a wait-all after it saw every object signalled; there it resets an auto-reset
    // event.
    void Consume() override {
        if (!manual_) state_.store(0);
    }
    void Set() { state_.store(1); }
    void Reset() { state_.store(0); }

protected:
    bool manual_;
    std::atomic<int> state_;
};

// The part of a named event that lives in the mapped file.
struct SharedEventState {
    uint32_t magic;
    // The signalled flag seen by every process that maps the file; it is lock-free, so its atomic
    // operations work across processes.
    std::atomic<int32_t> state;
    // Fixed by the opener that initialised the file; later openers' manual argument is ignored.
    int32_t manual;
};
static_assert(std::atomic<int32_t>::is_always_lock_free);
constexpr uint32_t kEventMagic = 0x45564E54;  // "EVNT"

// A named event: one small file per name in "events" of the run-time folder
// (device::RuntimeDir), mapped by every
// process that has it open. Each opener holds a shared lock on the file; the
// one that finds no other holder (re)initialises it, so state left behind by
// dead processes never leaks into a new generation.
class NamedEvent : public kernel::Waitable {
public:
    NamedEvent() : Waitable(kernel::ObjectKind::Event) {}
    // Also runs after a failed Open, undoing whatever OpenLocked had set up.
    ~NamedEvent() override {
        if (state_) munmap(state_, sizeof(SharedEventState));
        if (fd_ >= 0) close(fd_);
    }
    bool Open(const std::filesystem::path& file, const std::filesystem::path& guardFile, bool manual, bool initial,
              bool createIfMissing, bool* existed) {
        // Every opener of any event takes the guard file's exclusive lock, so the holder test and
        // initialisation in OpenLocked never overlap between processes.
        int guard = open(guardFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (guard < 0) return false;
        flock(guard, LOCK_EX);
        bool ok = OpenLocked(file, manual, initial, createIfMissing, existed);
        flock(guard, LOCK_UN);
        close(guard);
        return ok;
    }
    bool TryAcquire() override {
        if (state_->manual) return state_->state.load() != 0;
        int32_t expected = 1;
        return state_->state.compare_exchange_strong(expected, 0);
    }
    bool IsSignalled() override { return state_->state.load() != 0; }
    void Consume() override {
        if (!state_->manual) state_->state.store(0);
    }
    bool Shared() const override { return true; }
    void Set() { state_->state.store(1); }
    void Reset() { state_->state.store(0); }

private:
    bool OpenLocked(const std::filesystem::path& file, bool manual, bool initial, bool createIfMissing, bool* existed) {
        int flags = O_RDWR | O_CLOEXEC | (createIfMissing ? O_CREAT : 0);
        fd_ = open(file.c_str(), flags, 0600);
        if (fd_ < 0) return false;
        // The exclusive lock succeeds only when no other opener holds the file's shared lock, that
        // is when nobody has the event open.
        bool fresh = flock(fd_, LOCK_EX | LOCK_NB) == 0;
        // Opening by name only finds events somebody holds; a file nobody
        // holds is a leftover of processes that are gone.
        if (fresh && !createIfMissing) return false;
        // A fresh file is sized to one SharedEventState; a shorter file is refused below.
        if (fresh && ftruncate(fd_, sizeof(SharedEventState)) != 0) return false;
        struct stat st {};
        if (fstat(fd_, &st) != 0 || st.st_size < off_t(sizeof(SharedEventState))) return false;
        void* mem = mmap(nullptr, sizeof(SharedEventState), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (mem == MAP_FAILED) return false;
        state_ = static_cast<SharedEventState*>(mem);
        if (fresh) {
            state_->manual = manual ? 1 : 0;
            state_->state.store(initial ? 1 : 0);
            state_->magic = kEventMagic;
        } else if (state_->magic != kEventMagic) {
            return false;
        }
        // Converts the exclusive lock to shared, or takes a shared one beside other holders.
        flock(fd_, LOCK_SH);  // the guard keeps the conversion free of races
        *existed = !fresh;
        return true;
    }

    int fd_ = -1;
    SharedEventState* state_ = nullptr;
};

// File name for an event name: hex of the UTF-16 units (names are
// case-sensitive), shortened with a hash when long.
std::string EventFileName(LPCWSTR name) {
    // Each UTF-16 unit becomes four hex digits, up to 160 digits (40 units); every unit, including
    // those past the cap, goes into a 64-bit hash.
    std::string hex;
    uint64_t hash = 1469598103934665603ull;
    static const char* digits = "0123456789abcdef";
    for (const WCHAR* p = name; *p; ++p) {
        hash = (hash ^ *p) * 1099511628211ull;
        if (hex.size() < 160) {
            for (int s = 12; s >= 0; s -= 4) hex.push_back(digits[(*p >> s) & 0xF]);
        }
    }
    // Names of 40 units or more get the hash's 16 hex digits appended, so names sharing their
    // first 40 units are told apart by the hash: a 50-unit name gives 176 digits plus ".ev".
    if (hex.size() >= 160) {
        for (int s = 60; s >= 0; s -= 4) hex.push_back(digits[(hash >> s) & 0xF]);
    }
    return hex + ".ev";
}

std::filesystem::path EventsFolder() {
    std::filesystem::path dir = device::RuntimeDir() / "events";
    std::error_code ec;
    // Errors are ignored here; a missing folder shows as a failed open of the event file.
    std::filesystem::create_directories(dir, ec);
    return dir;
}

HANDLE OpenNamed(LPCWSTR name, bool manual, bool initial, bool create) {
    size_t len = 0;
    while (name[len]) ++len;
    // Names longer than MAX_PATH units are refused before any file is touched.
    if (len > MAX_PATH) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    std::filesystem::path dir = EventsFolder();
    auto event = std::make_shared<NamedEvent>();
    bool existed = false;
    if (!event->Open(dir / EventFileName(name), dir / ".guard", manual, initial, create, &existed)) {
        SetLastError(create ? ERROR_INVALID_HANDLE : ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    HANDLE h = kernel::InsertObject(std::move(event));
    // ERROR_ALREADY_EXISTS on success tells the caller that it joined an event someone else
    // already holds.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

}  // namespace

// ---- Threads -----------------------------------------------------------------------

DWORD GetCurrentThreadId() {
    // The kernel thread id, fetched once per thread and cached.
    thread_local DWORD tid = DWORD(syscall(SYS_gettid));
    return tid;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                    LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    // Set before the thread starts, so a suspended thread blocks at its start gate until
    // ResumeThread.
    object->started = (flags & CREATE_SUSPENDED) == 0;
    try {
        std::thread([object, start, param] {
            // The id is published before the start gate, so CreateThread can return it even for a
            // suspended thread.
            object->tid.store(GetCurrentThreadId());
            kernel::NotifyWaiters();
            {
                std::unique_lock lock(object->startMutex);
                object->startCv.wait(lock, [&] { return object->started; });
            }
            DWORD code = start(param);
            object->exitCode.store(code);
            // done is stored after exitCode, so anyone seeing the thread signalled reads its final
            // code.
            object->done.store(true);
            kernel::NotifyWaiters();
        }).detach();
    } catch (...) {
        // std::thread throws when no thread can be started; that is reported as out of memory.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The new thread reports its id at once; wait for it so callers can use it.
    {
        std::unique_lock lock(g_waitMutex);
        // The new thread stores its id and then calls NotifyWaiters, which wakes this wait on the
        // shared condition.
        g_waitCv.wait(lock, [&] { return object->tid.load() != 0; });
    }
    if (threadId) *threadId = object->tid.load();
    return kernel::InsertObject(object);
}

DWORD ResumeThread(HANDLE thread) {
    auto object = kernel::Lookup<ThreadObject>(thread, kernel::ObjectKind::Thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return DWORD(-1);
    }
    std::lock_guard lock(object->startMutex);
    // Returns the previous suspend count as 1 or 0; resuming a thread that already runs returns 0.
    DWORD previous = object->started ? 0 : 1;
    object->started = true;
    object->startCv.notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    auto object = kernel::Lookup<ThreadObject>(thread, kernel::ObjectKind::Thread);
    if (!object || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = object->exitCode.load();
    return TRUE;
}

void Sleep(DWORD ms) {
    if (devclock::IsManual()) {
        // The main thread drives the program, so its sleep moves a manual
        // clock on; a worker waits for whoever moves it (a test), but never
        // longer than a real sleep would take.
        if (GetCurrentThreadId() == DWORD(getpid())) {
            devclock::Advance(ms);
            std::this_thread::yield();
        } else {
            // Waits until the manual clock reaches ms ticks past now, or until ms of real time
            // have passed.
            devclock::WaitForTick(devclock::Ticks() + ms, std::chrono::milliseconds(ms));
        }
        return;
    }
    // Sleep(0) gives up the rest of the time slice.
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---- Events -----------------------------------------------------------------------

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    // A null or empty name makes an unnamed event private to this process.
    if (name && *name) return OpenNamed(name, manualReset != 0, initialState != 0, true);
    SetLastError(ERROR_SUCCESS);
    return kernel::InsertObject(std::make_shared<LocalEvent>(manualReset != 0, initialState != 0));
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // manual and initial matter only when the file is initialised, which opening without create
    // never does.
    return OpenNamed(name, false, false, false);
}

template <typename F>
static BOOL WithEvent(HANDLE h, F f) {
    // The generic lambda is instantiated for both event classes; any other object, or none, makes
    // the handle invalid.
    auto object = kernel::LookupObjectOfKind(h, kernel::ObjectKind::Event);
    if (auto* local = dynamic_cast<LocalEvent*>(object.get())) {
        f(local);
    } else if (auto* named = dynamic_cast<NamedEvent*>(object.get())) {
        f(named);
    } else {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Waiters in this process are woken at once; other processes see the change at their next
    // check.
    kernel::NotifyWaiters();
    return TRUE;
}

BOOL SetEvent(HANDLE event) {
    return WithEvent(event, [](auto* e) { e->Set(); });
}
BOOL ResetEvent(HANDLE event) {
    return WithEvent(event, [](auto* e) { e->Reset(); });
}
BOOL PulseEvent(HANDLE event) {
    // Wakes whoever is waiting right now: set, give the waiters a moment, reset.
    BOOL ok = WithEvent(event, [](auto* e) { e->Set(); });
    if (ok) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ResetEvent(event);
    }
    return ok;
}

// ---- Waits -------------------------------------------------------------------------

namespace {

// One object of a wait: a waitable kernel object, or a process, which is
// signalled once it has ended.
struct WaitEntry {
    std::shared_ptr<kernel::Waitable> waitable;
    HANDLE process = nullptr;

    // A process has no Waitable; its exit code leaving STILL_ACTIVE marks it signalled.
    bool IsSignalled() const {
        if (waitable) return waitable->IsSignalled();
        DWORD code = STILL_ACTIVE;
        return GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    }
    bool TryAcquire() const { return waitable ? waitable->TryAcquire() : IsSignalled(); }
    void Consume() const {
        if (waitable) waitable->Consume();
    }
    // Processes count as shared because their end is seen only by checking again.
    bool Shared() const { return !waitable || waitable->Shared(); }
};

}  // namespace

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<WaitEntry> objects;
    bool shared = false;
    for (DWORD i = 0; i < count; ++i) {
        std::shared_ptr<kernel::Object> object = kernel::LookupObject(handles[i]);
        WaitEntry entry;
        // Process handles are kept as handles and queried on each pass; any other object must be a
        // Waitable.
        if (object && object->kind() == kernel::ObjectKind::Process) entry.process = handles[i];
        else entry.waitable = std::dynamic_pointer_cast<kernel::Waitable>(object);
        if (!entry.waitable && !entry.process) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        shared = shared || entry.Shared();
        objects.push_back(std::move(entry));
    }
    // Elapsed time is measured both on the device clock, which a test may move by hand, and in
    // real time.
    const ULONGLONG start = devclock::Ticks();
    const auto realStart = std::chrono::steady_clock::now();
    std::unique_lock lock(g_waitMutex);
    for (;;) {
        // Wait-all takes nothing until every object is signalled, then consumes all of them;
        // wait-any returns the lowest index it can acquire.
        if (waitAll) {
            bool all = true;
            for (const WaitEntry& o : objects)
                if (!o.IsSignalled()) {
                    all = false;
                    break;
                }
            if (all) {
                for (const WaitEntry& o : objects) o.Consume();
                return WAIT_OBJECT_0;
            }
        } else {
            for (DWORD i = 0; i < count; ++i)
                if (objects[i].TryAcquire()) return WAIT_OBJECT_0 + i;
        }
        ULONGLONG elapsed = devclock::Ticks() - start;
        if (timeoutMs != INFINITE && elapsed >= timeoutMs) return WAIT_TIMEOUT;
        // A manual clock nobody moves cannot keep a wait forever: at the
        // latest it ends when its time has passed for real.
        if (timeoutMs != INFINITE &&
            std::chrono::steady_clock::now() - realStart >= std::chrono::milliseconds(timeoutMs))
            return WAIT_TIMEOUT;
        // Objects another process signals, and a manual clock that a test moves,
        // are looked at again every few milliseconds; local objects wake us.
        ULONGLONG slice = 50;
        if (shared) slice = 3;
        // With a 20 ms timeout and 5 ticks elapsed, the wait sleeps at most 15 ms, or 3 ms when a
        // named event or a process is among the objects.
        if (timeoutMs != INFINITE && !devclock::IsManual()) slice = std::min(slice, timeoutMs - elapsed);
        // NotifyWaiters ends the sleep early; a spurious wake just runs the loop again.
        g_waitCv.wait_for(lock, std::chrono::milliseconds(slice));
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs) {
    // A single wait is a wait-any over one handle, so it returns WAIT_OBJECT_0, WAIT_TIMEOUT or
    // WAIT_FAILED.
    return WaitForMultipleObjects(1, &handle, FALSE, timeoutMs);
}

// ---- Critical sections ------------------------------------------------------------

void InitializeCriticalSection(LPCRITICAL_SECTION cs) { cs->impl = new std::recursive_mutex; }
// The mutex is recursive, so the owning thread may enter again; each Enter needs its own Leave.
void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    delete static_cast<std::recursive_mutex*>(cs->impl);
    cs->impl = nullptr;
}
void EnterCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->impl)->lock(); }
// Also TRUE when the calling thread already owns the section.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    return static_cast<std::recursive_mutex*>(cs->impl)->try_lock() ? TRUE : FALSE;
}
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->impl)->unlock(); }

// ---- Interlocked ------------------------------------------------------------------

LONG InterlockedIncrement(LONG volatile* v) { return __atomic_add_fetch(v, 1, __ATOMIC_SEQ_CST); }
// Returns the new value, as InterlockedIncrement does.
LONG InterlockedDecrement(LONG volatile* v) { return __atomic_sub_fetch(v, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(LONG volatile* t, LONG v) { return __atomic_exchange_n(t, v, __ATOMIC_SEQ_CST); }
// Returns the value from before the addition, unlike Increment and Decrement.
LONG InterlockedExchangeAdd(LONG volatile* t, LONG v) { return __atomic_fetch_add(t, v, __ATOMIC_SEQ_CST); }
LONG InterlockedCompareExchange(LONG volatile* t, LONG exchange, LONG comparand) {
    // On failure the builtin writes the current value into comparand; on success comparand already
    // equals the old value, so either way the value from before the call is returned.
    __atomic_compare_exchange_n(t, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
PVOID InterlockedCompareExchangePointer(PVOID volatile* t, PVOID exchange, PVOID comparand) {
    __atomic_compare_exchange_n(t, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
PVOID InterlockedExchangePointer(PVOID volatile* t, PVOID v) { return __atomic_exchange_n(t, v, __ATOMIC_SEQ_CST); }
