/*
 * Turns task records, read through the stores' record access, into reminder times and into the
 * text a reminder shows. ReminderOf applies the rule: set, not complete, and a reminder date in
 * years 1900 to 3000, made a local FILETIME instant through DateOf and InstantOf. ReadAll and
 * ReadOne feed the service's schedule and ReadShown its box and notes, all on the handle
 * OpenTaskDatabase gives.
 */
#include "platform/reminders/task_reminders.h"

#include <cmath>
#include <filesystem>

#include "platform/kernel/clock.h"
#include "platform/kernel/paths.h"
#include "platform/stores/poom.h"
#include "platform/stores/poom_fields.h"

namespace reminders {
namespace {

// The reminder options' bit that asks for the sound.
constexpr int64_t kOptionSound = 8;

// Maps the tasks program's field id to the store's property and looks it up; null when the record
// lacks that field.
const stores::PropValue* Field(const stores::Record& task, WORD id) { return stores::Find(task, poom::PropOf(id)); }

// A missing field counts as false, as does a zero number.
bool Flag(const stores::Record& task, WORD id) {
    const stores::PropValue* p = Field(task, id);
    return p && p->num != 0;
}

std::optional<SYSTEMTIME> DateOf(const stores::Record& task, WORD id) {
    const stores::PropValue* p = Field(task, id);
    // The field holds an automation date (a double); NaN or infinity is refused before conversion.
    SYSTEMTIME st{};
    // Records come from any writer: only a real date counts.
    if (!p || !std::isfinite(p->real) || !VariantTimeToSystemTime(p->real, &st) || st.wYear < 1900 || st.wYear > 3000)
        return std::nullopt;
    return st;
}

}  // namespace

std::optional<uint64_t> InstantOf(const SYSTEMTIME& local) {
    FILETIME ft{};
    // The year bounds are checked before converting, so an out-of-range calendar date gives
    // nullopt, not a far instant.
    if (local.wYear < 1900 || local.wYear > 3000 || !SystemTimeToFileTime(&local, &ft)) return std::nullopt;
    return timeconv::ToU64(ft);
}

SYSTEMTIME CalendarOf(uint64_t local) {
    FILETIME ft = timeconv::FromU64(local);
    SYSTEMTIME st{};
    FileTimeToSystemTime(&ft, &st);
    return st;
}

uint64_t LocalNow() { return devclock::ToLocal(devclock::Now()); }

std::optional<uint64_t> ReminderOf(const stores::Record& task) {
    // A completed task has no reminder even while ReminderSet stays true.
    if (!Flag(task, poom::kReminderSet) || Flag(task, poom::kComplete)) return std::nullopt;
    std::optional<SYSTEMTIME> time = DateOf(task, poom::kReminderTime);
    return time ? InstantOf(*time) : std::nullopt;
}

HANDLE OpenTaskDatabase(CENOTIFYREQUEST* request) {
    // The object store is made by its first user; a device without one has
    // no tasks, and looking must not make it.
    std::error_code ec;
    // Checked before any opening, so a device without the file is left without one.
    if (!std::filesystem::exists(device::SystemDir() / "objectstore.sqlite3", ec)) return nullptr;
    CEGUID objectStore{};
    CREATE_SYSTEMGUID(&objectStore);
    CEOID oid = 0;
    HANDLE db = CeOpenDatabaseEx(&objectStore, &oid, poom::kTaskDatabase, 0, 0, request);
    // INVALID_HANDLE_VALUE becomes null, so callers test only for null.
    return db == INVALID_HANDLE_VALUE ? nullptr : db;
}

bool ReadAll(HANDLE db, std::vector<TaskReminder>* out) {
    std::vector<stores::StoredRecord> records;
    uint64_t stamp = 0;
    DWORD error = 0;
    // Cleared first: when reading fails the caller holds an empty list.
    out->clear();
    if (!stores::ReadAllInOidOrder(db, &records, &stamp, &error)) return false;
    // A stored record that could not be parsed (null) is skipped, not a failure.
    for (const stores::StoredRecord& r : records)
        if (r.record)
            if (std::optional<uint64_t> time = ReminderOf(*r.record)) out->push_back({r.oid, *time});
    return true;
}

std::optional<uint64_t> ReadOne(HANDLE db, CEOID oid) {
    stores::Record task;
    DWORD error = 0;
    // A record that cannot be read, as after its deletion, gives nullopt, the same as a task with
    // no reminder.
    if (!stores::ReadRecord(db, oid, &task, &error)) return std::nullopt;
    return ReminderOf(task);
}

std::optional<Shown> ReadShown(HANDLE db, CEOID oid) {
    stores::Record task;
    DWORD error = 0;
    if (!stores::ReadRecord(db, oid, &task, &error)) return std::nullopt;
    Shown shown;
    if (const stores::PropValue* p = Field(task, poom::kSubject)) shown.subject = p->text;
    shown.due = DateOf(task, poom::kDueDate);
    const stores::PropValue* options = Field(task, poom::kReminderOptions);
    const stores::PropValue* sound = Field(task, poom::kReminderSoundFile);
    // Sound needs bit 8 of the options and a sound file field: options 12 has the bit, options 4
    // does not.
    if (options && (options->num & kOptionSound) && sound) shown.sound = sound->text;
    return shown;
}

}  // namespace reminders
