// The personal-information object model: an in-process component of
// "pimstore.dll" (class CLSID_Application) over the object store.
//
// Tasks are records of the object-store database "База дел", contacts of
// "Contacts Database" and appointments of "Appointments Database". An item's
// Oid is its record's oid, and every field, the recurrence pattern's too, is a
// property of that record (ids in poom_fields.h), so a database copied record
// by record holds the same items.
//
// Conventions: every call returns an HRESULT, negative on failure (a put out
// of range fails with E_INVALIDARG and keeps the value). Dates are automation
// dates; 4501-01-01 means no date, and new items hold it in every date.
// Flags read as automation booleans (-1 true) and any non-zero puts true.
// Every item has a Uid, its identity beyond the device: a new item gets one at
// its first save unless one was put; edits and backups keep it, Copy does not.
// A put Uid holds 1 to kMaxUid printable characters.
// Texts are returned as new system strings the caller frees (SysFreeString).
// Collections are 1-based in save order (oid order).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/com.h"
#include "platform/kernel/timeconv.h"
#include "platform/stores/dbapi.h"

constexpr CLSID CLSID_Application{0x05058F22, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
constexpr IID IID_IPOutlookApp{0x05058F23, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
// The other interfaces' ids are this layer's own.
constexpr IID IID_IFolder{0x6A3B1001, 0x51D0, 0x4C1E, {0x9B, 0x10, 0x31, 0x7F, 0x52, 0x0A, 0x11, 0x01}};
constexpr IID IID_IPOutlookItemCollection{0x6A3B1002, 0x51D0, 0x4C1E, {0x9B, 0x10, 0x31, 0x7F, 0x52, 0x0A, 0x11, 0x02}};
constexpr IID IID_ITask{0x6A3B1003, 0x51D0, 0x4C1E, {0x9B, 0x10, 0x31, 0x7F, 0x52, 0x0A, 0x11, 0x03}};
constexpr IID IID_IContact{0x6A3B1004, 0x51D0, 0x4C1E, {0x9B, 0x10, 0x31, 0x7F, 0x52, 0x0A, 0x11, 0x04}};
constexpr IID IID_IAppointment{0x6A3B1005, 0x51D0, 0x4C1E, {0x9B, 0x10, 0x31, 0x7F, 0x52, 0x0A, 0x11, 0x05}};
constexpr IID IID_IRecurrencePattern{0x6A3B1006, 0x51D0, 0x4C1E, {0x9B, 0x10, 0x31, 0x7F, 0x52, 0x0A, 0x11, 0x06}};

constexpr int olFolderCalendar = 9;
constexpr int olFolderContacts = 10;
constexpr int olFolderTasks = 13;
constexpr int olFolderInfrared = 102;

constexpr int olAppointmentItem = 1;
constexpr int olContactItem = 2;
constexpr int olTaskItem = 3;

constexpr long olRecursDaily = 0;
constexpr long olRecursWeekly = 1;
constexpr long olRecursMonthly = 2;
constexpr long olRecursMonthNth = 3;
constexpr long olRecursYearly = 5;
constexpr long olRecursYearNth = 6;

constexpr size_t kMaxUid = 255;
// The earliest an appointment's reminder goes off: four weeks before its start.
constexpr long kMaxReminderMinutes = 4 * 7 * 24 * 60;

namespace poom {
// The longest kept text an item takes (GetKeptText); its deflated form must
// also fit the item's record.
constexpr size_t kMaxKeptText = 4u << 20;

// An occurrence of a recurring appointment that is not as its pattern gives
// it: cancelled, or moved to its own start and end (NoDate for none),
// perhaps under a subject of its own (empty: the series').
struct AppointmentException {
    DATE original = 0;  // the occurrence's start as the pattern gives it
    bool cancelled = false;
    DATE start = 0, end = 0;
    std::u16string subject;
    bool operator==(const AppointmentException&) const = default;
};
// The most exceptions an appointment holds, and the longest subject of one.
constexpr size_t kMaxExceptions = 256;
constexpr size_t kMaxExceptionSubject = 100;
}  // namespace poom

struct IRecurrencePattern : IDispatch {
    virtual HRESULT get_RecurrenceType(long* v) = 0;
    virtual HRESULT put_RecurrenceType(long v) = 0;  // 0, 1, 2, 3, 5, 6
    virtual HRESULT get_PatternStartDate(DATE* v) = 0;
    virtual HRESULT put_PatternStartDate(DATE v) = 0;
    virtual HRESULT get_PatternEndDate(DATE* v) = 0;
    virtual HRESULT put_PatternEndDate(DATE v) = 0;
    virtual HRESULT get_NoEndDate(VARIANT_BOOL* v) = 0;
    virtual HRESULT put_NoEndDate(VARIANT_BOOL v) = 0;
    virtual HRESULT get_Interval(long* v) = 0;
    virtual HRESULT put_Interval(long v) = 0;  // 0..999
    virtual HRESULT get_DayOfWeekMask(long* v) = 0;
    virtual HRESULT put_DayOfWeekMask(long v) = 0;  // 0..127, bit 0 Sunday
    virtual HRESULT get_DayOfMonth(long* v) = 0;
    virtual HRESULT put_DayOfMonth(long v) = 0;  // 1..31
    virtual HRESULT get_Instance(long* v) = 0;
    virtual HRESULT put_Instance(long v) = 0;  // 1..5, 5 the last
    virtual HRESULT get_MonthOfYear(long* v) = 0;
    virtual HRESULT put_MonthOfYear(long v) = 0;  // 1..12
    // The first occurrence (StartDate's time), its end (the start-to-due span
    // after it), the start-to-due span in minutes, and the occurrences from
    // the first to PatternEndDate (0 without an end).
    virtual HRESULT get_StartTime(DATE* v) = 0;
    virtual HRESULT get_EndTime(DATE* v) = 0;
    virtual HRESULT get_Duration(long* v) = 0;
    virtual HRESULT get_Occurrences(long* v) = 0;

protected:
    ~IRecurrencePattern() = default;
};

// Declares a get and put pair.
#define POOM_TEXT_PROPERTY(Name)                 \
    virtual HRESULT get_##Name(BSTR* value) = 0; \
    virtual HRESULT put_##Name(BSTR value) = 0;
#define POOM_DATE_PROPERTY(Name)                 \
    virtual HRESULT get_##Name(DATE* value) = 0; \
    virtual HRESULT put_##Name(DATE value) = 0;

struct ITask : IDispatch {
    POOM_TEXT_PROPERTY(Uid)
    POOM_TEXT_PROPERTY(Subject)
    POOM_TEXT_PROPERTY(Categories)
    POOM_DATE_PROPERTY(StartDate)
    POOM_DATE_PROPERTY(DueDate)
    POOM_DATE_PROPERTY(ReminderTime)
    virtual HRESULT get_Importance(long* v) = 0;
    virtual HRESULT put_Importance(long v) = 0;  // 0..2
    virtual HRESULT get_Sensitivity(long* v) = 0;
    virtual HRESULT put_Sensitivity(long v) = 0;  // 0..3
    virtual HRESULT get_Complete(VARIANT_BOOL* v) = 0;
    virtual HRESULT put_Complete(VARIANT_BOOL v) = 0;
    virtual HRESULT get_ReminderSet(VARIANT_BOOL* v) = 0;
    virtual HRESULT put_ReminderSet(VARIANT_BOOL v) = 0;
    virtual HRESULT get_IsRecurring(VARIANT_BOOL* v) = 0;
    virtual HRESULT get_TeamTask(VARIANT_BOOL* v) = 0;
    virtual HRESULT get_Oid(long* v) = 0;
    POOM_TEXT_PROPERTY(Body)
    POOM_TEXT_PROPERTY(ReminderSoundFile)
    virtual HRESULT get_ReminderOptions(long* v) = 0;
    virtual HRESULT put_ReminderOptions(long v) = 0;
    // The ink body's bytes, or the body text in the device code page with a
    // terminating zero byte (not counted). The bytes stay the item's until
    // its next get_BodyInk or its release.
    virtual HRESULT get_BodyInk(CEBLOB* ink) = 0;
    virtual HRESULT ClearRecurrencePattern() = 0;
    // The item becomes recurring.
    virtual HRESULT GetRecurrencePattern(IRecurrencePattern** pattern) = 0;
    // The text the item last came in or went out as (one vCard, or one
    // calendar object), kept with its record so that what goes out again
    // keeps what the fields do not hold; empty for an item made here. A put
    // is written by the next Save; a text too large for the record with the
    // fields is not kept (KeptTextDropped says so after that Save).
    virtual HRESULT GetKeptText(std::string* text) = 0;
    virtual HRESULT PutKeptText(std::string_view text) = 0;
    virtual bool KeptTextDropped() = 0;
    // Writes the item; with a pattern, first moves StartDate (DueDate and
    // ReminderTime with it) to the first occurrence.
    virtual HRESULT Save() = 0;
    virtual HRESULT Delete() = 0;
    virtual HRESULT Copy(ITask** copy) = 0;  // a new unsaved item

protected:
    ~ITask() = default;
};

// The contact's texts (Body goes apart), in the order of the contact
// editor, each with its property id in the stored records. The id is the
// field's for good: never change or reuse one; a new text takes the next
// free id wherever it stands in the list.
// clang-format off
#define POOM_CONTACT_TEXTS(X)                                                                              \
    X(Title, 100) X(FirstName, 101) X(MiddleName, 102) X(LastName, 103) X(Suffix, 104) X(JobTitle, 105)    \
    X(Department, 106) X(Company, 107) X(WorkTel1, 108) X(WorkTel2, 109) X(HomeTel1, 110) X(HomeTel2, 111) \
    X(MobileTel, 112) X(PagerTel, 113) X(CarTel, 114) X(WorkFax, 115) X(HomeFax, 116) X(AssistantTel, 117) \
    X(RadioTel, 118) X(Email1, 119) X(Email2, 120) X(Email3, 121) X(WebPage, 122) X(WorkStreet, 123)       \
    X(WorkCity, 124) X(WorkState, 125) X(WorkZip, 126) X(WorkCountry, 127) X(OfficeLocation, 128)          \
    X(HomeStreet, 129) X(HomeCity, 130) X(HomeState, 131) X(HomeZip, 132) X(HomeCountry, 133)              \
    X(OtherStreet, 134) X(OtherCity, 135) X(OtherState, 136) X(OtherZip, 137) X(OtherCountry, 138)         \
    X(Categories, 139) X(Assistant, 140) X(Spouse, 141) X(Children, 142)
// clang-format on

struct IContact : IDispatch {
    POOM_TEXT_PROPERTY(Uid)
#define POOM_CONTACT_PROPERTY(Name, id) POOM_TEXT_PROPERTY(Name)
    POOM_CONTACT_TEXTS(POOM_CONTACT_PROPERTY)
#undef POOM_CONTACT_PROPERTY
    POOM_DATE_PROPERTY(Birthday)
    POOM_DATE_PROPERTY(Anniversary)
    POOM_TEXT_PROPERTY(Body)
    virtual HRESULT get_BodyInk(CEBLOB* ink) = 0;  // as ITask's
    virtual HRESULT get_Oid(long* v) = 0;
    // As ITask's.
    virtual HRESULT GetKeptText(std::string* text) = 0;
    virtual HRESULT PutKeptText(std::string_view text) = 0;
    virtual bool KeptTextDropped() = 0;
    virtual HRESULT Save() = 0;
    virtual HRESULT Delete() = 0;
    virtual HRESULT Copy(IContact** copy) = 0;

protected:
    ~IContact() = default;
};

// An appointment: its start, and its end (none for a moment in time, never
// before the start); a put Start moves a set End with it, keeping the
// length, as the length is what the user set. An all-day one starts at
// midnight and ends at the midnight after its last day. Its reminder goes
// off ReminderMinutesBeforeStart (0..kMaxReminderMinutes, 15 for a new one)
// before the start. A recurring one repeats from its start by its pattern
// (the pattern's StartTime and EndTime are the first occurrence's).
struct IAppointment : IDispatch {
    POOM_TEXT_PROPERTY(Uid)
    POOM_TEXT_PROPERTY(Subject)
    POOM_TEXT_PROPERTY(Location)
    POOM_TEXT_PROPERTY(Categories)
    POOM_TEXT_PROPERTY(Body)
    POOM_DATE_PROPERTY(Start)
    POOM_DATE_PROPERTY(End)  // E_INVALIDARG before Start
    virtual HRESULT get_AllDayEvent(VARIANT_BOOL* v) = 0;
    virtual HRESULT put_AllDayEvent(VARIANT_BOOL v) = 0;
    virtual HRESULT get_ReminderSet(VARIANT_BOOL* v) = 0;
    virtual HRESULT put_ReminderSet(VARIANT_BOOL v) = 0;
    virtual HRESULT get_ReminderMinutesBeforeStart(long* v) = 0;
    virtual HRESULT put_ReminderMinutesBeforeStart(long v) = 0;
    virtual HRESULT get_IsRecurring(VARIANT_BOOL* v) = 0;
    virtual HRESULT ClearRecurrencePattern() = 0;
    // The item becomes recurring; the pattern starts with the appointment.
    // Clearing the pattern clears the exceptions too.
    virtual HRESULT GetRecurrencePattern(IRecurrencePattern** pattern) = 0;
    // The occurrences moved or cancelled, by their original start. A put
    // takes at most kMaxExceptions, each with a date as its original, a
    // moved one with a start (and an end, if any, not before it) and a
    // subject of at most kMaxExceptionSubject characters; else E_INVALIDARG
    // and the exceptions stay as they were. Written by the next Save.
    virtual HRESULT GetExceptions(std::vector<poom::AppointmentException>* out) = 0;
    virtual HRESULT PutExceptions(const std::vector<poom::AppointmentException>& exceptions) = 0;
    virtual HRESULT get_Oid(long* v) = 0;
    // As ITask's.
    virtual HRESULT GetKeptText(std::string* text) = 0;
    virtual HRESULT PutKeptText(std::string_view text) = 0;
    virtual bool KeptTextDropped() = 0;
    virtual HRESULT Save() = 0;
    virtual HRESULT Delete() = 0;

protected:
    ~IAppointment() = default;
};

struct IPOutlookItemCollection : IDispatch {
    virtual HRESULT get_Count(int* count) = 0;
    // Index 1..count; E_INVALIDARG past the end. Walking 1, 2, 3, ... costs
    // one step each.
    virtual HRESULT Item(int index, IDispatch** item) = 0;
    // Only "[Oid] = <decimal>": the item, or S_OK with none; any other text
    // fails with E_INVALIDARG.
    virtual HRESULT Find(BSTR restriction, IDispatch** item) = 0;

protected:
    ~IPOutlookItemCollection() = default;
};

struct IFolder : IDispatch {
    virtual HRESULT get_Items(IPOutlookItemCollection** items) = 0;
    // The infrared folder sends what it is given through the beam sender
    // (poom_infrared.h); a send with none set fails.
    virtual HRESULT AddItemToInfraredFolder(int folder, IDispatch* item) = 0;
    virtual HRESULT SendToInfrared() = 0;

protected:
    ~IFolder() = default;
};

struct IPOutlookApp : IDispatch {
    virtual HRESULT Logon(HWND hwnd) = 0;
    virtual HRESULT Logoff() = 0;
    virtual HRESULT GetDefaultFolder(int folder, IFolder** out) = 0;
    virtual HRESULT CreateItem(int type, IDispatch** item) = 0;
    virtual HRESULT ReceiveFromInfrared() = 0;
    virtual HRESULT SysFreeString(BSTR s) = 0;
    virtual HRESULT VariantTimeToSystemTime(DATE date, SYSTEMTIME* st) = 0;
    virtual HRESULT SystemTimeToVariantTime(SYSTEMTIME* st, DATE* date) = 0;

protected:
    ~IPOutlookApp() = default;
};

namespace poom {

// The no-date value, 4501-01-01.
DATE NoDate();

// A fresh uid as a first save gives one (a random UUID).
std::u16string NewUid();

// Items the infrared folder was given since the last call (tests).
std::vector<CEOID> TakeInfraredLog();

// The names of the object-model databases.
extern const char16_t kTaskDatabase[];
extern const char16_t kContactDatabase[];
extern const char16_t kAppointmentDatabase[];

}  // namespace poom
