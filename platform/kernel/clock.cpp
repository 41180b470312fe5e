/*
 * Supplies the emulated wall time in FILETIME units, millisecond ticks and the zone offset. Each
 * comes either from the host clocks, shifted by offsets, or from values a test sets by hand. All
 * state lives in one mutex-guarded singleton. Each change that moves time notifies `advanced` so
 * WaitForTick rechecks, and WaitForWaiters lets a test wait until threads block on the manual
 * clock before advancing it. The Win32-style functions at the end read through Now, Ticks, ToLocal
 * and ToUtc.
 */
#include "platform/kernel/clock.h"

#include <condition_variable>
#include <ctime>
#include <mutex>

#include "platform/base/error.h"

namespace devclock {
namespace {

struct State {
    std::mutex mutex;
    std::condition_variable advanced;
    int manualWaiters = 0;  // threads in WaitForTick on the manual clock
    std::condition_variable waitersChanged;
    bool manual = false;
    uint64_t manualNow = 0;    // FILETIME units
    uint64_t manualTicks = 0;  // ms
    int64_t skewMs = 0;        // real clock: added to both time and ticks
    int64_t nowShift = 0;      // real clock: added to the time only (SetNow)
    std::optional<int> zone;   // minutes east of UTC; host zone when empty
};

State& S() {
    static State s;
    return s;
}

uint64_t HostNow() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const int64_t units = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    return uint64_t(int64_t(timeconv::kUnixEpoch) + units);
}

uint64_t HostTicks() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// Adds a signed delta, saturating at 0 and kMaxFileTime; v = 5 with delta = -10 gives 0.
uint64_t ClampShift(uint64_t v, int64_t delta) {
    if (delta < 0) return uint64_t(-delta) > v ? 0 : v - uint64_t(-delta);
    return timeconv::kMaxFileTime - v < uint64_t(delta) ? timeconv::kMaxFileTime : v + uint64_t(delta);
}

uint64_t NowLocked(State& s) {
    if (s.manual) return s.manualNow;
    // skewMs is in milliseconds and is scaled to FILETIME units, while nowShift already is in
    // those units.
    return ClampShift(HostNow(), s.skewMs * int64_t(timeconv::kTicksPerMs) + s.nowShift);
}

uint64_t TicksLocked(State& s) {
    if (s.manual) return s.manualTicks;
    // skewMs only grows through Advance and is reset to 0 by UseReal, so the cast adds a
    // nonnegative amount.
    return HostTicks() + uint64_t(s.skewMs);
}

int HostZoneOffset(uint64_t utc) {
    // time_t covers every FILETIME; localtime_r knows the host's rules.
    const int64_t secs = (int64_t(utc) - int64_t(timeconv::kUnixEpoch)) / 10'000'000;
    const std::time_t t = std::time_t(secs);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return 0;
    constexpr long kDayMinutes = 24L * 60;
    const long off = tm.tm_gmtoff / 60;
    // An offset beyond a full day is treated as no offset.
    return off < -kDayMinutes || off > kDayMinutes ? 0 : int(off);
}

}  // namespace

uint64_t Now() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return NowLocked(s);
}

uint64_t Ticks() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return TicksLocked(s);
}

void UseManual(uint64_t utc, std::optional<uint64_t> ticks) {
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        // Without given ticks, the manual counter continues from the current reading, real or
        // manual, so ticks do not jump.
        s.manualTicks = ticks ? *ticks : TicksLocked(s);
        s.manualNow = utc > timeconv::kMaxFileTime ? timeconv::kMaxFileTime : utc;
        s.manual = true;
    }
    s.advanced.notify_all();
}

void UseManual(const SYSTEMTIME& utc, std::optional<uint64_t> ticks) {
    FILETIME ft{};
    // A SYSTEMTIME that cannot be converted sets the manual clock to time 0.
    if (!SystemTimeToFileTime(&utc, &ft)) ft = timeconv::FromU64(0);
    UseManual(timeconv::ToU64(ft), ticks);
}

void UseReal() {
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        s.manual = false;
        s.skewMs = 0;
        s.nowShift = 0;
    }
    s.advanced.notify_all();
}

void UseFixedStart() {
    UseManual(kFixedStart, kFixedStartTicks);
    SetZoneOffset(0);
}

bool IsManual() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return s.manual;
}

void Advance(int64_t ms) {
    if (ms <= 0) return;
    // About 3000 years: far beyond any test, and no overflow in FILETIME units.
    constexpr int64_t kMaxStep = 100'000'000'000'000;
    if (ms > kMaxStep) ms = kMaxStep;
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        if (s.manual) {
            s.manualNow = ClampShift(s.manualNow, ms * int64_t(timeconv::kTicksPerMs));
            s.manualTicks += uint64_t(ms);
        } else {
            // On the real clock, time moves by growing the skew, which saturates at kMaxStep.
            s.skewMs = s.skewMs > kMaxStep - ms ? kMaxStep : s.skewMs + ms;
        }
    }
    s.advanced.notify_all();
}

void SetNow(uint64_t utc) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (utc > timeconv::kMaxFileTime) utc = timeconv::kMaxFileTime;
    if (s.manual) {
        s.manualNow = utc;
    } else {
        // nowShift is cleared first so NowLocked yields the skewed host time alone. For example,
        // if that is 1000 and utc is 1500, nowShift becomes 500 and later readings track from
        // 1500. Ticks are left unchanged.
        s.nowShift = 0;
        s.nowShift = int64_t(utc) - int64_t(NowLocked(s));
    }
}

void SetZoneOffset(std::optional<int> minutesEast) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // An offset outside one day falls back to the host zone.
    if (minutesEast && (*minutesEast < -24 * 60 || *minutesEast > 24 * 60)) minutesEast.reset();
    s.zone = minutesEast;
}

int ZoneOffsetAt(uint64_t utc) {
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        // The mutex is released before asking the host zone, so localtime_r runs unlocked.
        if (s.zone) return *s.zone;
    }
    return HostZoneOffset(utc);
}

uint64_t ToLocal(uint64_t utc) { return ClampShift(utc, int64_t(ZoneOffsetAt(utc)) * 60 * 10'000'000); }

uint64_t ToUtc(uint64_t local) {
    // The offset belongs to the UTC instant, which is not known yet: guess with
    // the offset at `local` read as UTC, then correct once (daylight saving edges).
    constexpr int64_t unit = int64_t{60} * 10'000'000;
    int first = ZoneOffsetAt(local);
    uint64_t utc = ClampShift(local, -first * unit);
    int second = ZoneOffsetAt(utc);
    // If the first guess crosses a daylight-saving edge, the offset at the guessed UTC differs and
    // is used instead.
    return second == first ? utc : ClampShift(local, -second * unit);
}

bool WaitForTick(uint64_t tick, std::chrono::milliseconds limit) {
    State& s = S();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(s.mutex);
    while (TicksLocked(s) < tick) {
        // On the manual clock only Advance, UseManual or UseReal can move ticks, so the thread
        // counts itself as a waiter and sleeps until notified or the deadline passes.
        if (s.manual) {
            ++s.manualWaiters;
            s.waitersChanged.notify_all();
            const bool timedOut = s.advanced.wait_until(lock, deadline) == std::cv_status::timeout;
            --s.manualWaiters;
            // After a timeout, the result still reports whether a last change reached the tick.
            if (timedOut) return TicksLocked(s) >= tick;
        } else {
            // This is positive because the loop condition holds. The thread sleeps until the tick
            // should arrive or the deadline, whichever comes first, then rechecks, since Advance
            // may wake it early.
            const auto need = std::chrono::milliseconds(tick - TicksLocked(s));
            const auto until = std::min(deadline, std::chrono::steady_clock::now() + need);
            s.advanced.wait_until(lock, until);
            if (std::chrono::steady_clock::now() >= deadline) return TicksLocked(s) >= tick;
        }
    }
    return true;
}

bool WaitForWaiters(int n, std::chrono::milliseconds limit) {
    State& s = S();
    std::unique_lock lock(s.mutex);
    return s.waitersChanged.wait_for(lock, limit, [&] { return s.manualWaiters >= n; });
}

}  // namespace devclock

// Only the low 32 bits are kept, so the value wraps around.
DWORD GetTickCount() { return DWORD(devclock::Ticks() & 0xFFFF'FFFFu); }

void GetSystemTime(LPSYSTEMTIME st) {
    if (!st) return;
    const FILETIME ft = timeconv::FromU64(devclock::Now());
    FileTimeToSystemTime(&ft, st);
}

void GetLocalTime(LPSYSTEMTIME st) {
    if (!st) return;
    const FILETIME ft = timeconv::FromU64(devclock::ToLocal(devclock::Now()));
    FileTimeToSystemTime(&ft, st);
}

namespace {

BOOL InvalidParameter() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

}  // namespace

BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local) {
    if (!utc || !local) return InvalidParameter();
    const uint64_t v = timeconv::ToU64(*utc);
    // Values above kMaxFileTime fail with ERROR_INVALID_PARAMETER instead of being clamped.
    if (v > timeconv::kMaxFileTime) return InvalidParameter();
    *local = timeconv::FromU64(devclock::ToLocal(v));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc) {
    if (!local || !utc) return InvalidParameter();
    const uint64_t v = timeconv::ToU64(*local);
    if (v > timeconv::kMaxFileTime) return InvalidParameter();
    *utc = timeconv::FromU64(devclock::ToUtc(v));
    return TRUE;
}
