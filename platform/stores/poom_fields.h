// Property ids of the object model's fields in their records. The numbers
// are part of the stored records: never change or reuse one.
#pragma once
#include "platform/stores/dbapi.h"

namespace poom {

enum Field : WORD {
    // Shared by the kinds.
    kSubject = 1,
    kCategories = 2,
    kBody = 3,
    kBodyInk = 4,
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
    // Appointments.
    kStart = 50,
    // Contacts: dates, then the texts from kContactText on in the order of
    // POOM_CONTACT_TEXTS.
    kBirthday = 60,
    kAnniversary = 61,
    kContactText = 100,
};

enum class FieldType { Text, Date, Long, Flag, Blob };

// The field's stored type and, for numbers, the range a put accepts and the
// value a new item holds.
struct FieldInfo {
    FieldType type;
    long low, high, initial;
};
FieldInfo InfoOf(WORD id);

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
