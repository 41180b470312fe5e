// What the device knows of each reminder that fell due: shown (and by which
// process), snoozed until when, or dismissed. Every process of the device
// reads and changes it, so it lives in the registry, one value per task under
// HKEY_LOCAL_MACHINE "System\Reminders", and every change that depends on
// what is there is made in one registry transaction: of several processes
// that find a reminder due at once, exactly one fires it.
//
// Byte image of a record (little-endian, REG_BINARY, named by the task's oid
// in decimal):
//   u64 time   the reminder time it is about (local FILETIME); a record of
//              another time is about an earlier reminder of the task
//   u32 state  1 shown, 2 snoozed, 3 dismissed
//   u64 until  snoozed: when it shows again (local FILETIME); otherwise 0
//   u64 owner  shown: the service window that shows it (its process's id in
//              the high half); otherwise 0
// 28 bytes. A value of another size or state is damaged and counts as no
// record: the reminder fires (again) and the value is rewritten.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/registry.h"
#include "platform/stores/dbapi.h"

namespace reminders {

enum class State : uint32_t { Shown = 1, Snoozed = 2, Dismissed = 3 };

struct Record {
    uint64_t time = 0;
    State state = State::Shown;
    uint64_t until = 0;
    uint64_t owner = 0;
    bool operator==(const Record&) const = default;
};

constexpr size_t kRecordSize = 28;
extern const char16_t kRecordKey[];  // "System\Reminders" under HKEY_LOCAL_MACHINE

std::vector<BYTE> Encode(const Record& record);
std::optional<Record> Decode(const std::vector<BYTE>& bytes);

// What a process does with a reminder that is due (its time reached).
enum class Act {
    None,      // shown by another live process, snoozed, dismissed or ours already
    Fire,      // first time at this time, or back from a snooze: show it, tell the desktop
    TakeOver,  // shown by a process that is gone: show it here, quietly
};

// The rule, over what the registry holds: `ownerAlive` says whether the
// record's owner is still there (OwnerAlive). Sets *next to what to write for Fire
// and TakeOver.
Act Decide(const std::optional<Record>& held, uint64_t time, uint64_t now, uint64_t me, bool ownerAlive, Record* next);

// Reads the task's record, decides and writes, in one transaction. *held
// (optional) gets the record as it stands afterwards.
Act Claim(CEOID oid, uint64_t time, uint64_t now, uint64_t me, Record* held = nullptr);

// Claim for many reminders at once, a few hundred to a transaction: each
// gets what Claim would give it.
struct Due {
    CEOID oid;
    uint64_t time;
};
struct Claimed {
    Act act = Act::None;
    std::optional<Record> held;  // the record as it stands afterwards
};
std::vector<Claimed> ClaimAll(const std::vector<Due>& due, uint64_t now, uint64_t me);

// Snoozes or dismisses the reminder of that time (a record about another
// time is left alone); false when nothing changed.
bool Snooze(CEOID oid, uint64_t time, uint64_t until);
bool Dismiss(CEOID oid, uint64_t time);
// Lets another process take the reminders this window shows (it is going).
void Release(uint64_t me);

// The record of a task; nullopt when there is none (or it is damaged).
std::optional<Record> Read(CEOID oid);
// Every task's record (damaged ones left out).
std::map<CEOID, Record> ReadAllRecords();
// Forgets a task's record about the reminder of that time (the reminder was
// cleared, moved, completed or deleted), so the same time set again fires
// again; a record about another time stays.
void Forget(CEOID oid, uint64_t time);
// The oids that have a record.
std::vector<CEOID> Recorded();

// A window handle as a record holds it, and back.
uint64_t OwnerOf(HWND window);
HWND WindowOf(uint64_t owner);
// Whether the owner of a shown reminder is still there: in this process its
// window, in another a live program of this device (a service's window is
// its process's own, never published to the others).
bool OwnerAlive(uint64_t owner);

}  // namespace reminders
