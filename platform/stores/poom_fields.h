// Property ids of the object model's fields in their records. The numbers
// are part of the stored records: never change or reuse one.
#pragma once
#include "platform/stores/dbapi.h"
#include "platform/stores/poom.h"

namespace poom {

enum Field : WORD {
    // Shared by the kinds.
    kSubject = 1,
    kCategories = 2,
    kBody = 3,
    kBodyInk = 4,
    // Every item's stable identity (a UUID text unless one came from a file),
    // made at its first save, kept by its edits and by a copy of its record
    // (a backup), never by Copy; and the time of its last save (UTC seconds
    // since 1970), which decides between two changes of one item.
    kUid = 5,
    kModified = 6,
    // The text the item last came in or went out as, deflated (a u32 of its
    // length, then the zlib stream), in up to two pieces: a property holds at
    // most CEDB_MAXPROPDATASIZE bytes.
    kKeptText = 7,
    kKeptTextMore = 8,
    // Tasks.
    kStartDate = 10,
    kDueDate = 11,
    kReminderTime = 12,
    kImportance = 13,
    kSensitivity = 14,
    kComplete = 15,
    kReminderSet = 16,
    kIsRecurring = 17,
    kTeamTask = 18,
    kReminderSoundFile = 19,
    kReminderOptions = 20,
    // The recurrence pattern.
    kRecurrenceType = 30,
    kPatternStartDate = 31,
    kPatternEndDate = 32,
    kNoEndDate = 33,
    kInterval = 34,
    kDayOfWeekMask = 35,
    kDayOfMonth = 36,
    kInstance = 37,
    kMonthOfYear = 38,
    // Appointments (with the shared texts, the reminder flag and the pattern).
    kStart = 50,
    kEnd = 51,
    kAllDayEvent = 52,
    kLocation = 53,
    kReminderMinutes = 54,
    // The moved and cancelled occurrences: a u32 count, then each as its
    // original start, a cancelled byte, its start and end (f64 dates), and
    // its subject (a u16 count of UTF-16 units, then them), little-endian.
    kExceptions = 55,
    // Contacts: dates; their texts stand in ContactTextId.
    kBirthday = 60,
    kAnniversary = 61,
};

// The contact texts' ids, from POOM_CONTACT_TEXTS: kContactTitle = 100, ...
enum ContactTextId : WORD {
#define POOM_CONTACT_ID(Name, id) kContact##Name = id,
    POOM_CONTACT_TEXTS(POOM_CONTACT_ID)
#undef POOM_CONTACT_ID
};

enum class FieldType { Text, Date, Long, Flag, Blob };

// The field's stored type and, for numbers, the range a put accepts and the
// value a new item holds. Inline, as every get and put of a field asks it.
struct FieldInfo {
    FieldType type;
    long low, high, initial;
};
constexpr FieldInfo InfoOf(WORD id) {
    switch (id) {
        case kSubject:
        case kCategories:
        case kBody:
        case kReminderSoundFile:
        case kLocation:
        case kUid: return {FieldType::Text, 0, 0, 0};
        case kBodyInk:
        case kKeptText:
        case kKeptTextMore:
        case kExceptions: return {FieldType::Blob, 0, 0, 0};
        case kStartDate:
        case kDueDate:
        case kReminderTime:
        case kPatternStartDate:
        case kPatternEndDate:
        case kStart:
        case kEnd:
        case kBirthday:
        case kAnniversary:
        case kModified: return {FieldType::Date, 0, 0, 0};
        case kComplete:
        case kReminderSet:
        case kIsRecurring:
        case kTeamTask:
        case kAllDayEvent:
        case kNoEndDate: return {FieldType::Flag, 0, 0, 0};
        case kImportance: return {FieldType::Long, 0, 2, 1};
        case kSensitivity: return {FieldType::Long, 0, 3, 0};
        case kReminderOptions: return {FieldType::Long, 0, 0x7FFFFFFF, 0};
        case kReminderMinutes: return {FieldType::Long, 0, kMaxReminderMinutes, 15};
        case kRecurrenceType: return {FieldType::Long, 0, 6, 0};
        case kInterval: return {FieldType::Long, 0, 999, 1};
        case kDayOfWeekMask: return {FieldType::Long, 0, 127, 0};
        case kDayOfMonth: return {FieldType::Long, 1, 31, 1};
        case kInstance: return {FieldType::Long, 1, 5, 1};
        case kMonthOfYear: return {FieldType::Long, 1, 12, 1};
        default: return {FieldType::Text, 0, 0, 0};  // the contact texts
    }
}

inline CEPROPID PropOf(WORD id) {
    switch (InfoOf(id).type) {
        case FieldType::Text: return PROPID(id, CEVT_LPWSTR);
        case FieldType::Date: return PROPID(id, CEVT_R8);
        case FieldType::Long: return PROPID(id, CEVT_I4);
        case FieldType::Flag: return PROPID(id, CEVT_BOOL);
        case FieldType::Blob: return PROPID(id, CEVT_BLOB);
    }
    return 0;
}

}  // namespace poom
