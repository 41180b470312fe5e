// Tasks for the reminders' tests, written straight into the task database as
// the tasks program's store would hold them, with reminder times to the
// second (the seeding tool's fixtures stop at minutes).
#pragma once
#include <optional>
#include <string>

#include "platform/kernel/clock.h"
#include "platform/stores/access.h"
#include "platform/stores/poom.h"
#include "platform/stores/poom_fields.h"

namespace reminders::testing {

// The automation date of a local instant `seconds` after `from`.
inline DATE After(uint64_t from, int seconds) {
    FILETIME ft = timeconv::FromU64(uint64_t(int64_t(from) + int64_t(seconds) * 10'000'000));
    SYSTEMTIME st{};
    FileTimeToSystemTime(&ft, &st);
    DATE d = 0;
    SystemTimeToVariantTime(&st, &d);
    return d;
}

// `seconds` after the fixed start of headless runs and the test harness
// (2024-01-01 9:00, local time at UTC), and after the clock's local now.
inline DATE FromStart(int seconds) {
    FILETIME ft{};
    SystemTimeToFileTime(&devclock::kFixedStart, &ft);
    return After(timeconv::ToU64(ft), seconds);
}
inline DATE FromNow(int seconds) { return After(devclock::ToLocal(devclock::Now()), seconds); }

inline DATE Day(int year, int month, int day) {
    SYSTEMTIME st = timeconv::MakeSystemTime(year, month, day);
    DATE d = 0;
    SystemTimeToVariantTime(&st, &d);
    return d;
}

// The device's tasks database (made when missing) through a handle of the test's own.
class Tasks {
public:
    Tasks() {
        CEGUID store{};
        CEDBASEINFO info{};
        info.dwFlags = CEDB_VALIDCREATE;
        std::u16string_view name = poom::kTaskDatabase;
        std::copy(name.begin(), name.end(), info.szDbaseName);
        CeCreateDatabaseEx(&store, &info);  // or it is there already
        CEOID oid = 0;
        db_ = CeOpenDatabaseEx(&store, &oid, poom::kTaskDatabase, 0, 0, nullptr);
    }
    ~Tasks() {
        if (db_ != INVALID_HANDLE_VALUE) CloseHandle(db_);
    }
    Tasks(const Tasks&) = delete;
    Tasks& operator=(const Tasks&) = delete;

    // A task with a reminder at `reminder` (nullopt: none set).
    CEOID Add(const std::u16string& subject, std::optional<DATE> reminder, std::optional<DATE> due = std::nullopt) {
        std::vector<std::pair<stores::PropValue, bool>> w = {
            {Text(poom::kSubject, subject), false},
            {Flag(poom::kReminderSet, reminder.has_value()), false},
            {Flag(poom::kComplete, false), false},
            {Date(poom::kDueDate, due.value_or(poom::NoDate())), false}};
        if (reminder) w.push_back({Date(poom::kReminderTime, *reminder), false});
        DWORD error = 0;
        return stores::WriteRecord(db_, 0, w, false, &error);
    }
    void Set(CEOID oid, const stores::PropValue& value) {
        DWORD error = 0;
        stores::WriteRecord(db_, oid, {{value, false}}, false, &error);
    }
    void Delete(CEOID oid) { CeDeleteRecord(db_, oid); }

    static stores::PropValue Text(WORD id, const std::u16string& text) {
        stores::PropValue v;
        v.id = poom::PropOf(id);
        v.text = text;
        return v;
    }
    static stores::PropValue Flag(WORD id, bool on) {
        stores::PropValue v;
        v.id = poom::PropOf(id);
        v.num = on ? 1 : 0;
        return v;
    }
    static stores::PropValue Date(WORD id, DATE d) {
        stores::PropValue v;
        v.id = poom::PropOf(id);
        v.real = d;
        return v;
    }
    static stores::PropValue Long(WORD id, long n) {
        stores::PropValue v;
        v.id = poom::PropOf(id);
        v.num = n;
        return v;
    }

private:
    HANDLE db_ = INVALID_HANDLE_VALUE;
};

}  // namespace reminders::testing
