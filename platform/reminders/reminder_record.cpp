/*
 * Keeps one record per task in registry values under HKLM kRecordKey, each named by the task's
 * decimal oid and holding an encoded Record: the reminder's time, its state, a snooze end and an
 * owner. Claims, snoozes, dismissals and releases all go through ChangeAll, which reads, decides
 * and writes the chosen values in one registry::Update call. Decide is the rule itself and touches
 * no registry, and ClaimAll applies it in batches, reporting for each task what to do and the
 * record that resulted. Reading, listing and deleting records go straight to the key, without a
 * transaction.
 */
#include "platform/reminders/reminder_record.h"

#include <algorithm>

#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/kernel/process.h"
#include "platform/user/user.h"

namespace reminders {

const char16_t kRecordKey[] = u"System\\Reminders";

namespace {

// Task 4711 is stored as value "4711"; Recorded parses such names back.
std::u16string NameOf(CEOID oid) { return Utf8ToUtf16(std::to_string(oid)); }

// Decode rejects a state number outside Shown through Dismissed, and the record is then treated as
// absent.
bool Known(uint32_t state) { return state >= uint32_t(State::Shown) && state <= uint32_t(State::Dismissed); }

// Runs `change(i, held)` on the record of each task oids[i], all in one
// transaction; it returns the record to write, or nullopt to leave the
// record as it is. True when it wrote and the registry kept the writes.
template <class Fn>
bool ChangeAll(const std::vector<CEOID>& oids, Fn change) {
    registry::Key key;
    // Create opens the key, making it when it is missing.
    if (key.Create(HKEY_LOCAL_MACHINE, kRecordKey) != ERROR_SUCCESS) return false;
    std::vector<std::u16string> names;
    names.reserve(oids.size());
    for (CEOID oid : oids) names.push_back(NameOf(oid));
    bool wrote = false;
    const LONG err = registry::Update(key.get(), names, [&](std::vector<std::optional<registry::Value>>& values) {
        for (size_t i = 0; i < values.size(); ++i) {
            // An absent or undecodable value reaches `change` as nullopt.
            std::optional<Record> held = values[i] ? Decode(values[i]->bytes) : std::nullopt;
            std::optional<Record> next = change(i, held);
            if (next) {
                values[i] = registry::Value{REG_BINARY, Encode(*next)};
                wrote = true;
            } else {
                values[i].reset();  // left as it is
            }
        }
        return wrote;
    });
    // False both when no record needed writing and when the registry failed, so a snooze that
    // matched nothing also reports false.
    return wrote && err == ERROR_SUCCESS;
}

template <class Fn>
bool Change(CEOID oid, Fn change) {
    // A one-task ChangeAll.
    return ChangeAll({oid}, [&](size_t, const std::optional<Record>& held) { return change(held); });
}

// Reminders claimed in one transaction: a durable commit costs far more than
// a record, and many fall due at once when a program starts after a long
// pause; a transaction holds off other processes only briefly.
constexpr size_t kClaimBatch = 512;

}  // namespace

// Little-endian layout: time at byte 0, state in 4 bytes at 8, until at 12 and owner at 20; any
// further bytes of kRecordSize stay zero.
std::vector<BYTE> Encode(const Record& r) {
    std::vector<BYTE> out(kRecordSize);
    le::WriteU64(&out[0], r.time);
    le::WriteU32(&out[8], uint32_t(r.state));
    le::WriteU64(&out[12], r.until);
    le::WriteU64(&out[20], r.owner);
    return out;
}

std::optional<Record> Decode(const std::vector<BYTE>& bytes) {
    // A wrong size or an unknown state yields nullopt.
    if (bytes.size() != kRecordSize || !Known(le::ReadU32(&bytes[8]))) return std::nullopt;
    return Record{le::ReadU64(&bytes[0]), State(le::ReadU32(&bytes[8])), le::ReadU64(&bytes[12]),
                  le::ReadU64(&bytes[20])};
}

// A missing record, or one for another time such as a rescheduled task, fires anew as Shown by
// `me`. A Shown record is taken over only when its owner is someone else and dead. A snooze until
// 1000 stays quiet at now 999 and fires at now 1000. `next` is written only when the result is not
// None.
Act Decide(const std::optional<Record>& held, uint64_t time, uint64_t now, uint64_t me, bool ownerAlive, Record* next) {
    const Record shownHere{time, State::Shown, 0, me};
    if (!held || held->time != time) {
        *next = shownHere;
        return Act::Fire;
    }
    switch (held->state) {
        case State::Shown:
            if (held->owner == me || ownerAlive) return Act::None;
            *next = shownHere;
            return Act::TakeOver;
        case State::Snoozed:
            if (held->until > now) return Act::None;
            *next = shownHere;
            return Act::Fire;
        case State::Dismissed: return Act::None;
    }
    return Act::None;
}

std::vector<Claimed> ClaimAll(const std::vector<Due>& due, uint64_t now, uint64_t me) {
    std::vector<Claimed> out(due.size());
    // Each batch is its own transaction: 1300 due tasks take 512, 512 and 276, and a failure in
    // one batch leaves the others' results standing.
    for (size_t from = 0; from < due.size(); from += kClaimBatch) {
        const size_t n = std::min(kClaimBatch, due.size() - from);
        std::vector<CEOID> oids(n);
        for (size_t i = 0; i < n; ++i) oids[i] = due[from + i].oid;
        std::vector<std::optional<Record>> found(n), next(n);
        std::vector<Act> acts(n, Act::None);
        const bool wrote = ChangeAll(oids, [&](size_t i, const std::optional<Record>& record) -> std::optional<Record> {
            found[i] = record;
            // Records that are missing or held by `me` skip the process check.
            const bool alive = record && record->owner != me && OwnerAlive(record->owner);
            Record r;
            acts[i] = Decide(record, due[from + i].time, now, me, alive, &r);
            // next[i] stays nullopt for None, which ChangeAll leaves unwritten.
            if (acts[i] != Act::None) next[i] = r;
            return next[i];
        });
        for (size_t i = 0; i < n; ++i) {
            // A claim the registry did not keep is no claim: firing it would
            // fire it again at every look.
            const bool kept = wrote && next[i];
            // When the write was not kept, held reports the record as it was found.
            out[from + i] = Claimed{kept ? acts[i] : Act::None, kept ? next[i] : found[i]};
        }
    }
    return out;
}

Act Claim(CEOID oid, uint64_t time, uint64_t now, uint64_t me, Record* held) {
    // `held` is written only when there is a record to report.
    const Claimed c = ClaimAll({Due{oid, time}}, now, me).front();
    if (held && c.held) *held = *c.held;
    return c.act;
}

bool Snooze(CEOID oid, uint64_t time, uint64_t until) {
    return Change(oid, [&](const std::optional<Record>& found) -> std::optional<Record> {
        // A missing record, one for another time, or a dismissed one is not snoozed; the snoozed
        // record has no owner.
        if (!found || found->time != time || found->state == State::Dismissed) return std::nullopt;
        return Record{time, State::Snoozed, until, 0};
    });
}

bool Dismiss(CEOID oid, uint64_t time) {
    return Change(oid, [&](const std::optional<Record>& found) -> std::optional<Record> {
        // A missing record is still written as dismissed; only a record for another time is left
        // as it is.
        if (found && found->time != time) return std::nullopt;
        return Record{time, State::Dismissed, 0, 0};
    });
}

// Each Shown record owned by `me` loses its owner in its own transaction; OwnerAlive reports owner
// 0 as not alive, so Decide lets another owner take it over.
void Release(uint64_t me) {
    for (CEOID oid : Recorded())
        Change(oid, [&](const std::optional<Record>& found) -> std::optional<Record> {
            if (!found || found->state != State::Shown || found->owner != me) return std::nullopt;
            Record r = *found;
            r.owner = 0;
            return r;
        });
}

// A missing or undecodable record gives nullopt.
std::optional<Record> Read(CEOID oid) {
    std::optional<registry::Value> v = registry::ReadValue(HKEY_LOCAL_MACHINE, kRecordKey, NameOf(oid));
    return v ? Decode(v->bytes) : std::nullopt;
}

// Records that do not decode are left out of the map.
std::map<CEOID, Record> ReadAllRecords() {
    std::map<CEOID, Record> out;
    registry::Key key;
    if (key.Open(HKEY_LOCAL_MACHINE, kRecordKey) != ERROR_SUCCESS) return out;
    for (CEOID oid : Recorded())
        if (std::optional<registry::Value> v = registry::Read(key.get(), NameOf(oid)))
            if (std::optional<Record> r = Decode(v->bytes)) out[oid] = *r;
    return out;
}

void Forget(CEOID oid, uint64_t time) {
    registry::Key key;
    if (key.Open(HKEY_LOCAL_MACHINE, kRecordKey) != ERROR_SUCCESS) return;
    std::optional<registry::Value> v = registry::Read(key.get(), NameOf(oid));
    std::optional<Record> held = v ? Decode(v->bytes) : std::nullopt;
    // The value is deleted when its time matches or it does not decode, so a record written for a
    // newer time survives.
    if (v && (!held || held->time == time)) RegDeleteValueW(key.get(), NameOf(oid).c_str());
}

std::vector<CEOID> Recorded() {
    registry::Key key;
    if (key.Open(HKEY_LOCAL_MACHINE, kRecordKey) != ERROR_SUCCESS) return {};
    std::vector<CEOID> out;
    for (const std::u16string& name : registry::ValueNames(key.get())) {
        // Names come from the registry: only plain decimal oids count.
        if (name.empty() || name.size() > 10) continue;
        uint64_t v = 0;
        bool digits = true;
        for (char16_t c : name) {
            digits = digits && c >= u'0' && c <= u'9';
            // v also takes non-digits, but `digits` then discards the name.
            v = v * 10 + uint64_t(c - u'0');
        }
        // Zero and values above 4294967295 are dropped.
        if (digits && v > 0 && v <= 0xFFFFFFFFu) out.push_back(CEOID(v));
    }
    return out;
}

bool OwnerAlive(uint64_t owner) {
    if (!owner) return false;
    // The process id is read from the owner value's upper 32 bits.
    const DWORD pid = DWORD(owner >> 32);
    // In this process, the owner lives only as long as its window exists.
    if (pid == GetCurrentProcessId()) return IsWindow(WindowOf(owner));
    // Another process counts as alive while it can be opened.
    HANDLE process = OpenProcess(0, FALSE, pid);
    if (!process) return false;
    CloseHandle(process);
    return true;
}

// OwnerOf and WindowOf convert between a window handle and an owner value, and each undoes the
// other.
uint64_t OwnerOf(HWND window) { return uint64_t(reinterpret_cast<uintptr_t>(window)); }
HWND WindowOf(uint64_t owner) { return reinterpret_cast<HWND>(uintptr_t(owner)); }

}  // namespace reminders
