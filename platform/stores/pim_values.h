// Items of the object model as plain values, the form the file codecs
// (vcard.h, icalendar.h) read and write: every field a contact or a task
// holds, taken from and put into an item through its interface.
//
// Does not save: PutContact and PutTask fill an item; its Save is the
// caller's, so an import can refuse a whole file before anything is stored.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stores/poom.h"

namespace pim {

// The contact texts, in the order of POOM_CONTACT_TEXTS.
enum ContactText : int {
#define PIM_CONTACT_TEXT(Name, id) k##Name,
    POOM_CONTACT_TEXTS(PIM_CONTACT_TEXT)
#undef PIM_CONTACT_TEXT
        kContactTextCount
};

// Each kind's values hold the item's uid: empty for none (a file without
// one), and a put leaves an item's own uid alone then.
struct ContactValues {
    std::u16string uid;
    std::array<std::u16string, kContactTextCount> texts;
    std::u16string body;
    DATE birthday = 0;  // poom::NoDate() for none (set by the constructor)
    DATE anniversary = 0;
    ContactValues();
    std::u16string& operator[](ContactText t) { return texts[size_t(t)]; }
    const std::u16string& operator[](ContactText t) const { return texts[size_t(t)]; }
    bool operator==(const ContactValues&) const = default;
};

// The longest text a field holds (a text property's room, with its end).
constexpr size_t kMaxText = CEDB_MAXPROPDATASIZE / 2 - 1;

// Bits naming a contact's fields: the texts by their ContactText, then these.
enum ContactFieldBit : int { kBodyBit = kContactTextCount, kBirthdayBit, kAnniversaryBit, kContactUidBit };
constexpr uint64_t Bit(int b) { return uint64_t(1) << b; }
// The fields in which two contacts differ.
uint64_t Differences(const ContactValues& a, const ContactValues& b);

// Whether a uid from a file can be an item's: 1 to kMaxUid printable
// characters (put_Uid refuses others).
bool UsableUid(std::u16string_view uid);

HRESULT GetContact(IContact* item, ContactValues* out);
HRESULT PutContact(const ContactValues& values, IContact* item);

// A task's recurrence, as its pattern holds it.
struct RecurrenceValues {
    long type = olRecursDaily;
    long interval = 1;
    long dayOfWeekMask = 0;
    long dayOfMonth = 1;
    long instance = 1;
    long monthOfYear = 1;
    bool noEndDate = true;
    DATE patternEndDate = 0;  // the last day an occurrence may fall on, with noEndDate false
    bool operator==(const RecurrenceValues&) const = default;
};

struct TaskValues {
    std::u16string uid;
    std::u16string subject, body, categories;
    DATE startDate = 0, dueDate = 0, reminderTime = 0;  // NoDate for none
    long importance = 1;                                // 0 low, 1 normal, 2 high
    long sensitivity = 0;                               // 0 normal, 1 personal, 2 private, 3 confidential
    bool complete = false;
    bool reminderSet = false;
    std::optional<RecurrenceValues> recurrence;
    TaskValues();
    bool operator==(const TaskValues&) const = default;
};

// Bits naming a task's or an appointment's fields.
enum ItemFieldBit : int {
    kUidBit,
    kSubjectBit,
    kNotesBit,
    kCategoriesBit,
    kStartBit,
    kDueBit,
    kReminderBit,
    kImportanceBit,
    kSensitivityBit,
    kCompleteBit,
    kRecurrenceBit,
    kLocationBit,
    kAllDayBit,
    kExceptionsBit,
};
uint64_t Differences(const TaskValues& a, const TaskValues& b);

HRESULT GetTask(ITask* item, TaskValues* out);
// Without a recurrence in `values` the item's pattern is cleared.
HRESULT PutTask(const TaskValues& values, ITask* item);

// An appointment: no end (NoDate) is a moment; an all-day one runs from
// its first day's midnight to the midnight after its last.
struct AppointmentValues {
    std::u16string uid;
    std::u16string subject, location, body, categories;
    DATE start = 0, end = 0;  // NoDate for none
    bool allDay = false;
    bool reminderSet = false;
    long reminderMinutes = 15;  // before the start
    std::optional<RecurrenceValues> recurrence;
    // Moved and cancelled occurrences of a recurring one, by original start.
    std::vector<poom::AppointmentException> exceptions;
    AppointmentValues();
    bool operator==(const AppointmentValues&) const = default;
};

// The end is told by kDueBit.
uint64_t Differences(const AppointmentValues& a, const AppointmentValues& b);

HRESULT GetAppointment(IAppointment* item, AppointmentValues* out);
HRESULT PutAppointment(const AppointmentValues& values, IAppointment* item);

// A date as calendar fields and back; false for NoDate or one out of range.
struct CivilTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
bool ToCivil(DATE date, CivilTime* out);
bool FromCivil(const CivilTime& c, DATE* out);

// The device's local civil time (its clock's zone, devclock, never the
// host's) as UTC seconds since 1970, and back. A local time that a zone's
// change skips or repeats is taken as the clock takes it.
int64_t LocalCivilToUnix(const CivilTime& local);
bool UnixToLocalCivil(int64_t utc, CivilTime* out);

}  // namespace pim
