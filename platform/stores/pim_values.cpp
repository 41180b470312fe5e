/*
 * Moves contacts, tasks and appointments between store items and plain value structs, compares two
 * sets of values into a bitmask of the fields that differ, and converts times between DATE, civil
 * time and Unix seconds. The Get functions read each field in turn through GetText and the
 * kContactTexts table, stopping at the first failure. The Put functions write the fields back in
 * an order some of them need: an appointment's end is cleared before its start, and a task's
 * completion goes last. Differences takes a text cut at its field's limit as its whole, and times
 * a second apart as one, so values read back after a save can match those written. ToCivil refuses
 * NoDate and years from 4501 on, which TaskDate uses to fold the store's "none" into NoDate.
 */
#include "platform/stores/pim_values.h"

#include <algorithm>
#include <cmath>

#include "platform/kernel/clock.h"

namespace pim {
namespace {

// Reads a text through an item's getter into a UTF-16 string.
template <class I>
HRESULT GetText(I* item, HRESULT (I::*get)(BSTR*), std::u16string* out) {
    // s starts null so that a getter that fails before writing leaves nothing to free;
    // SysFreeString of a null string does nothing.
    BSTR s = nullptr;
    HRESULT hr = (item->*get)(&s);
    if (FAILED(hr)) return hr;
    // A null BSTR reads as the empty text. The length comes from SysStringLen, so a text with
    // embedded nulls is kept whole.
    out->assign(s ? s : u"", s ? SysStringLen(s) : 0);
    SysFreeString(s);
    return S_OK;
}

// Hands the value to the setter as a BSTR and frees that copy after the call, whatever the setter
// returns.
template <class I>
HRESULT PutText(I* item, HRESULT (I::*put)(BSTR), const std::u16string& value) {
    // An empty text goes as the null string, which is empty: most of a
    // contact's texts are, and each would cost an allocation.
    BSTR s = value.empty() ? nullptr : SysAllocStringLen(value.data(), UINT(value.size()));
    // Only a non-empty text that could not be allocated is a failure; a null for an empty text is
    // the intended value.
    if (!value.empty() && !s) return E_OUTOFMEMORY;
    HRESULT hr = (item->*put)(s);
    SysFreeString(s);
    return hr;
}

// A getter and setter pair for one contact text. A pair's place in kContactTexts, in the order
// POOM_CONTACT_TEXTS lists them, is its index into ContactValues::texts.
struct ContactTextAccess {
    HRESULT (IContact::*get)(BSTR*);
    HRESULT (IContact::*put)(BSTR);
};
constexpr ContactTextAccess kContactTexts[] = {
#define PIM_CONTACT_ACCESS(Name, id) {&IContact::get_##Name, &IContact::put_##Name},
    POOM_CONTACT_TEXTS(PIM_CONTACT_ACCESS)
#undef PIM_CONTACT_ACCESS
};
// GetContact and PutContact index both the table and texts with one counter, so their sizes must
// agree.
static_assert(std::size(kContactTexts) == kContactTextCount);

template <class I>
HRESULT PutUid(I* item, const std::u16string& uid) {
    // An empty uid is not written, and the item keeps the uid it has.
    return uid.empty() ? S_OK : PutText(item, &I::put_Uid, uid);
}

}  // namespace

// A uid must be non-empty, at most kMaxUid code units, and free of control characters (below 0x20,
// and 0x7F). For example, a uid ending in a line feed is refused.
bool UsableUid(std::u16string_view uid) {
    if (uid.empty() || uid.size() > kMaxUid) return false;
    return std::none_of(uid.begin(), uid.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

// Every date starts as NoDate, the value for "none", so default values carry no date.
ContactValues::ContactValues() : birthday(poom::NoDate()), anniversary(poom::NoDate()) {}
TaskValues::TaskValues() : startDate(poom::NoDate()), dueDate(poom::NoDate()), reminderTime(poom::NoDate()) {}
AppointmentValues::AppointmentValues() : start(poom::NoDate()), end(poom::NoDate()) {}

namespace {

// Dates read from different forms of one time (a relative alarm, a zoned
// time) differ in their last bits: a second apart is the same time.
bool SameTime(DATE a, DATE b) { return std::llround(a * 86400.0) == std::llround(b * 86400.0); }

// A text cut to what a field holds is the same as the whole it was cut from.
bool SameText(const std::u16string& a, const std::u16string& b) {
    // Only a shorter text exactly kMaxText long can be a cut. With kMaxText of 4, "abcd" matches
    // "abcdef", but "abc" does not match "abcdef".
    if (a == b) return true;
    const std::u16string& shorter = a.size() < b.size() ? a : b;
    const std::u16string& longer = a.size() < b.size() ? b : a;
    return shorter.size() == kMaxText && longer.starts_with(shorter);
}

bool SameRecurrence(const std::optional<RecurrenceValues>& a, const std::optional<RecurrenceValues>& b) {
    // Two absent patterns are the same; one absent and one present differ.
    if (!a || !b) return !a && !b;
    RecurrenceValues x = *a;
    // The end dates are compared apart with SameTime, so x takes b's end date and operator== then
    // checks every other field exactly.
    x.patternEndDate = b->patternEndDate;
    return x == *b && SameTime(a->patternEndDate, b->patternEndDate);
}

bool SameException(const poom::AppointmentException& a, const poom::AppointmentException& b) {
    // The original time and the cancelled flag must always match.
    if (!SameTime(a.original, b.original) || a.cancelled != b.cancelled) return false;
    // A subject cut to what an exception holds is the same as the whole.
    const std::u16string& shorter = a.subject.size() < b.subject.size() ? a.subject : b.subject;
    const std::u16string& longer = a.subject.size() < b.subject.size() ? b.subject : a.subject;
    // The subject follows the same cut rule as SameText, with kMaxExceptionSubject as the limit.
    const bool sameSubject =
        shorter == longer || (shorter.size() == poom::kMaxExceptionSubject && longer.starts_with(shorter));
    // For a cancelled occurrence, a matching original time is enough; its start, end and subject
    // are not compared.
    return a.cancelled || (SameTime(a.start, b.start) && SameTime(a.end, b.end) && sameSubject);
}

// The same occurrences changed alike, in any order.
bool SameExceptions(const std::vector<poom::AppointmentException>& a,
                    const std::vector<poom::AppointmentException>& b) {
    // The sizes must agree first. Then each change in a must have a like one somewhere in b, found
    // by a linear search of b.
    if (a.size() != b.size()) return false;
    for (const poom::AppointmentException& x : a)
        if (std::none_of(b.begin(), b.end(), [&](const poom::AppointmentException& y) { return SameException(x, y); }))
            return false;
    return true;
}

}  // namespace

// Bit i stands for contact text i, and the named bits for the rest; 0 means the values match.
// Values differing only in birthday give Bit(kBirthdayBit).
uint64_t Differences(const ContactValues& a, const ContactValues& b) {
    uint64_t d = 0;
    for (size_t i = 0; i < kContactTextCount; ++i)
        if (!SameText(a.texts[i], b.texts[i])) d |= Bit(int(i));
    if (!SameText(a.body, b.body)) d |= Bit(kBodyBit);
    if (!SameTime(a.birthday, b.birthday)) d |= Bit(kBirthdayBit);
    if (!SameTime(a.anniversary, b.anniversary)) d |= Bit(kAnniversaryBit);
    // The uid is compared exactly, with no cut rule.
    if (a.uid != b.uid) d |= Bit(kContactUidBit);
    return d;
}

uint64_t Differences(const TaskValues& a, const TaskValues& b) {
    uint64_t d = 0;
    auto differ = [&](bool yes, int bit) {
        if (yes) d |= Bit(bit);
    };
    differ(a.uid != b.uid, kUidBit);
    differ(!SameText(a.subject, b.subject), kSubjectBit);
    differ(!SameText(a.body, b.body), kNotesBit);
    differ(!SameText(a.categories, b.categories), kCategoriesBit);
    differ(!SameTime(a.startDate, b.startDate), kStartBit);
    differ(!SameTime(a.dueDate, b.dueDate), kDueBit);
    // A reminder time counts only while the reminder is set, so two unset reminders with different
    // times are the same.
    differ(a.reminderSet != b.reminderSet || (a.reminderSet && !SameTime(a.reminderTime, b.reminderTime)),
           kReminderBit);
    differ(a.importance != b.importance, kImportanceBit);
    differ(a.sensitivity != b.sensitivity, kSensitivityBit);
    differ(a.complete != b.complete, kCompleteBit);
    differ(!SameRecurrence(a.recurrence, b.recurrence), kRecurrenceBit);
    return d;
}

uint64_t Differences(const AppointmentValues& a, const AppointmentValues& b) {
    uint64_t d = 0;
    auto differ = [&](bool yes, int bit) {
        if (yes) d |= Bit(bit);
    };
    differ(a.uid != b.uid, kUidBit);
    differ(!SameText(a.subject, b.subject), kSubjectBit);
    differ(!SameText(a.location, b.location), kLocationBit);
    differ(!SameText(a.body, b.body), kNotesBit);
    differ(!SameText(a.categories, b.categories), kCategoriesBit);
    differ(!SameTime(a.start, b.start), kStartBit);
    // An appointment's end shares kDueBit with a task's due date.
    differ(!SameTime(a.end, b.end), kDueBit);
    differ(a.allDay != b.allDay, kAllDayBit);
    // As with tasks, the minutes count only while a reminder is set.
    differ(a.reminderSet != b.reminderSet || (a.reminderSet && a.reminderMinutes != b.reminderMinutes), kReminderBit);
    differ(!SameRecurrence(a.recurrence, b.recurrence), kRecurrenceBit);
    differ(!SameExceptions(a.exceptions, b.exceptions), kExceptionsBit);
    return d;
}

// Reads the uid, each text, the body and then the dates. It stops at the first failure and returns
// it, leaving later fields as they were.
HRESULT GetContact(IContact* item, ContactValues* out) {
    HRESULT hr = GetText(item, &IContact::get_Uid, &out->uid);
    for (size_t i = 0; i < kContactTextCount && SUCCEEDED(hr); ++i)
        hr = GetText(item, kContactTexts[i].get, &out->texts[i]);
    if (SUCCEEDED(hr)) hr = GetText(item, &IContact::get_Body, &out->body);
    if (SUCCEEDED(hr)) hr = item->get_Birthday(&out->birthday);
    if (SUCCEEDED(hr)) hr = item->get_Anniversary(&out->anniversary);
    return hr;
}

HRESULT PutContact(const ContactValues& v, IContact* item) {
    // Writes in the same order as GetContact; an empty uid is passed over by PutUid.
    HRESULT hr = PutUid(item, v.uid);
    for (size_t i = 0; i < kContactTextCount && SUCCEEDED(hr); ++i)
        hr = PutText(item, kContactTexts[i].put, v.texts[i]);
    if (SUCCEEDED(hr)) hr = PutText(item, &IContact::put_Body, v.body);
    if (SUCCEEDED(hr)) hr = item->put_Birthday(v.birthday);
    if (SUCCEEDED(hr)) hr = item->put_Anniversary(v.anniversary);
    return hr;
}

// Reads the pattern's fields in turn. With no end, the end date becomes NoDate, so two endless
// patterns compare equal whatever date the store holds.
static HRESULT GetPattern(IRecurrencePattern* p, RecurrenceValues* r) {
    VARIANT_BOOL noEnd = 0;
    HRESULT hr = p->get_RecurrenceType(&r->type);
    if (SUCCEEDED(hr)) hr = p->get_Interval(&r->interval);
    if (SUCCEEDED(hr)) hr = p->get_DayOfWeekMask(&r->dayOfWeekMask);
    if (SUCCEEDED(hr)) hr = p->get_DayOfMonth(&r->dayOfMonth);
    if (SUCCEEDED(hr)) hr = p->get_Instance(&r->instance);
    if (SUCCEEDED(hr)) hr = p->get_MonthOfYear(&r->monthOfYear);
    if (SUCCEEDED(hr)) hr = p->get_NoEndDate(&noEnd);
    if (SUCCEEDED(hr)) hr = p->get_PatternEndDate(&r->patternEndDate);
    // These lines run even after a failed read; noEnd then stays 0 unless get_NoEndDate wrote it.
    r->noEndDate = noEnd != 0;
    if (r->noEndDate) r->patternEndDate = poom::NoDate();
    return hr;
}

// All but the pattern's start, which is its item's.
static HRESULT PutPattern(const RecurrenceValues& r, IRecurrencePattern* p) {
    HRESULT hr = p->put_RecurrenceType(r.type);
    if (SUCCEEDED(hr)) hr = p->put_Interval(r.interval);
    if (SUCCEEDED(hr)) hr = p->put_DayOfWeekMask(r.dayOfWeekMask);
    if (SUCCEEDED(hr)) hr = p->put_DayOfMonth(r.dayOfMonth);
    if (SUCCEEDED(hr)) hr = p->put_Instance(r.instance);
    if (SUCCEEDED(hr)) hr = p->put_MonthOfYear(r.monthOfYear);
    // VARIANT_BOOL true is -1, false 0.
    if (SUCCEEDED(hr)) hr = p->put_NoEndDate(r.noEndDate ? -1 : 0);
    // The end date is written only for a pattern that ends.
    if (SUCCEEDED(hr) && !r.noEndDate) hr = p->put_PatternEndDate(r.patternEndDate);
    return hr;
}

// A task's date as the values know it: the store holds "none" as any instant
// from 4501 on (the tasks program saves noon of its first day), the values
// as NoDate alone, which every writer of a file passes over.
static DATE TaskDate(DATE d) {
    CivilTime c;
    // ToCivil is false for NoDate, a non-finite value or any year from 4501 on, and all of these
    // become NoDate.
    return ToCivil(d, &c) ? d : poom::NoDate();
}

HRESULT GetTask(ITask* item, TaskValues* out) {
    HRESULT hr = GetText(item, &ITask::get_Uid, &out->uid);
    if (SUCCEEDED(hr)) hr = GetText(item, &ITask::get_Subject, &out->subject);
    if (SUCCEEDED(hr)) hr = GetText(item, &ITask::get_Categories, &out->categories);
    if (SUCCEEDED(hr)) hr = GetText(item, &ITask::get_Body, &out->body);
    if (SUCCEEDED(hr)) hr = item->get_StartDate(&out->startDate);
    if (SUCCEEDED(hr)) hr = item->get_DueDate(&out->dueDate);
    if (SUCCEEDED(hr)) hr = item->get_ReminderTime(&out->reminderTime);
    // The dates are folded even when a read failed, and hr still carries the failure.
    for (DATE* d : {&out->startDate, &out->dueDate, &out->reminderTime}) *d = TaskDate(*d);
    if (SUCCEEDED(hr)) hr = item->get_Importance(&out->importance);
    if (SUCCEEDED(hr)) hr = item->get_Sensitivity(&out->sensitivity);
    VARIANT_BOOL flag = 0;
    if (SUCCEEDED(hr)) hr = item->get_Complete(&flag);
    out->complete = flag != 0;
    if (SUCCEEDED(hr)) hr = item->get_ReminderSet(&flag);
    out->reminderSet = flag != 0;
    if (SUCCEEDED(hr)) hr = item->get_IsRecurring(&flag);
    // The pattern is reset before the flag is looked at, so a non-recurring item leaves no earlier
    // pattern in out.
    out->recurrence.reset();
    if (SUCCEEDED(hr) && flag) {
        IRecurrencePattern* p = nullptr;
        hr = item->GetRecurrencePattern(&p);
        if (FAILED(hr)) return hr;
        RecurrenceValues r;
        hr = GetPattern(p, &r);
        // The pattern is released before r is kept. r is kept even when GetPattern failed partway,
        // and the failure returns in hr.
        p->Release();
        out->recurrence = r;
    }
    return hr;
}

HRESULT PutTask(const TaskValues& v, ITask* item) {
    HRESULT hr = PutUid(item, v.uid);
    if (SUCCEEDED(hr)) hr = PutText(item, &ITask::put_Subject, v.subject);
    if (SUCCEEDED(hr)) hr = PutText(item, &ITask::put_Categories, v.categories);
    if (SUCCEEDED(hr)) hr = PutText(item, &ITask::put_Body, v.body);
    if (SUCCEEDED(hr)) hr = item->put_StartDate(v.startDate);
    if (SUCCEEDED(hr)) hr = item->put_DueDate(v.dueDate);
    if (SUCCEEDED(hr)) hr = item->put_ReminderTime(v.reminderTime);
    if (SUCCEEDED(hr)) hr = item->put_Importance(v.importance);
    if (SUCCEEDED(hr)) hr = item->put_Sensitivity(v.sensitivity);
    if (SUCCEEDED(hr)) hr = item->put_ReminderSet(v.reminderSet ? -1 : 0);
    if (SUCCEEDED(hr) && v.recurrence) {
        const RecurrenceValues& r = *v.recurrence;
        IRecurrencePattern* p = nullptr;
        hr = item->GetRecurrencePattern(&p);
        if (FAILED(hr)) return hr;
        // The pattern starts on the task's start date, or on its due date when there is no start.
        hr = p->put_PatternStartDate(v.startDate != poom::NoDate() ? v.startDate : v.dueDate);
        if (SUCCEEDED(hr)) hr = PutPattern(r, p);
        p->Release();
    } else if (SUCCEEDED(hr)) {
        // Values with no recurrence clear any pattern the item had.
        hr = item->ClearRecurrencePattern();
    }
    // Complete last: completing a recurring task moves it on at its save.
    if (SUCCEEDED(hr)) hr = item->put_Complete(v.complete ? -1 : 0);
    return hr;
}

HRESULT GetAppointment(IAppointment* item, AppointmentValues* out) {
    HRESULT hr = GetText(item, &IAppointment::get_Uid, &out->uid);
    if (SUCCEEDED(hr)) hr = GetText(item, &IAppointment::get_Subject, &out->subject);
    if (SUCCEEDED(hr)) hr = GetText(item, &IAppointment::get_Location, &out->location);
    if (SUCCEEDED(hr)) hr = GetText(item, &IAppointment::get_Body, &out->body);
    if (SUCCEEDED(hr)) hr = GetText(item, &IAppointment::get_Categories, &out->categories);
    if (SUCCEEDED(hr)) hr = item->get_Start(&out->start);
    if (SUCCEEDED(hr)) hr = item->get_End(&out->end);
    VARIANT_BOOL flag = 0;
    if (SUCCEEDED(hr)) hr = item->get_AllDayEvent(&flag);
    out->allDay = flag != 0;
    if (SUCCEEDED(hr)) hr = item->get_ReminderSet(&flag);
    out->reminderSet = flag != 0;
    if (SUCCEEDED(hr)) hr = item->get_ReminderMinutesBeforeStart(&out->reminderMinutes);
    if (SUCCEEDED(hr)) hr = item->get_IsRecurring(&flag);
    out->recurrence.reset();
    if (SUCCEEDED(hr) && flag) {
        IRecurrencePattern* p = nullptr;
        hr = item->GetRecurrencePattern(&p);
        if (FAILED(hr)) return hr;
        RecurrenceValues r;
        hr = GetPattern(p, &r);
        p->Release();
        out->recurrence = r;
    }
    out->exceptions.clear();
    // Exceptions are read only for a recurring appointment; otherwise the list stays cleared.
    if (SUCCEEDED(hr) && out->recurrence) hr = item->GetExceptions(&out->exceptions);
    return hr;
}

HRESULT PutAppointment(const AppointmentValues& v, IAppointment* item) {
    HRESULT hr = PutUid(item, v.uid);
    if (SUCCEEDED(hr)) hr = PutText(item, &IAppointment::put_Subject, v.subject);
    if (SUCCEEDED(hr)) hr = PutText(item, &IAppointment::put_Location, v.location);
    if (SUCCEEDED(hr)) hr = PutText(item, &IAppointment::put_Body, v.body);
    if (SUCCEEDED(hr)) hr = PutText(item, &IAppointment::put_Categories, v.categories);
    // The end first goes, so that a start past the old end is taken and the
    // new end is not moved by it.
    if (SUCCEEDED(hr)) hr = item->put_End(poom::NoDate());
    if (SUCCEEDED(hr)) hr = item->put_Start(v.start);
    if (SUCCEEDED(hr)) hr = item->put_End(v.end);
    if (SUCCEEDED(hr)) hr = item->put_AllDayEvent(v.allDay ? -1 : 0);
    if (SUCCEEDED(hr)) hr = item->put_ReminderSet(v.reminderSet ? -1 : 0);
    if (SUCCEEDED(hr)) hr = item->put_ReminderMinutesBeforeStart(v.reminderMinutes);
    if (SUCCEEDED(hr) && v.recurrence) {
        IRecurrencePattern* p = nullptr;
        hr = item->GetRecurrencePattern(&p);
        if (FAILED(hr)) return hr;
        hr = PutPattern(*v.recurrence, p);
        p->Release();
        // Exceptions are put only after the pattern they belong to has been written.
        if (SUCCEEDED(hr)) hr = item->PutExceptions(v.exceptions);
    } else if (SUCCEEDED(hr)) {
        hr = item->ClearRecurrencePattern();
    }
    return hr;
}

bool ToCivil(DATE date, CivilTime* out) {
    SYSTEMTIME st{};
    // Non-finite values and NoDate are refused before the conversion is asked.
    if (!std::isfinite(date) || date == poom::NoDate() || !::VariantTimeToSystemTime(date, &st)) return false;
    *out = {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
    // out is filled even when false is returned for a year of 4501 or later.
    return out->year < 4501;
}

// Takes c as local time and counts its seconds since 1601. devclock::ToUtc converts that count,
// given in 100-ns ticks, and the Unix epoch's seconds are then taken off. When ToUtc takes local
// time to UTC, midnight of 1970-01-01 in a zone 3 hours ahead gives -10800.
int64_t LocalCivilToUnix(const CivilTime& c) {
    const int64_t days = timeconv::DaysFrom1601(c.year, c.month, c.day);
    const int64_t seconds = days * 86400 + int64_t(c.hour) * 3600 + int64_t(c.minute) * 60 + c.second;
    constexpr int64_t kTicksPerSecond = 10'000'000;
    constexpr int64_t kEpochSeconds = int64_t(timeconv::kUnixEpoch / kTicksPerSecond);
    // A time before 1601 has no zone to ask, so it is shifted to the Unix epoch as it stands.
    if (seconds < 0) return seconds - kEpochSeconds;  // before 1601: no zone to ask
    const uint64_t utc = devclock::ToUtc(uint64_t(seconds) * kTicksPerSecond);
    return int64_t(utc / kTicksPerSecond) - kEpochSeconds;
}

bool UnixToLocalCivil(int64_t utc, CivilTime* out) {
    constexpr int64_t kTicksPerSecond = 10'000'000;
    constexpr int64_t kEpochSeconds = int64_t(timeconv::kUnixEpoch / kTicksPerSecond);
    const int64_t since1601 = utc + kEpochSeconds;
    // Times before 1601, or past the largest FILETIME, are refused.
    if (since1601 < 0 || since1601 > int64_t(timeconv::kMaxFileTime / kTicksPerSecond)) return false;
    const int64_t local = int64_t(devclock::ToLocal(uint64_t(since1601) * kTicksPerSecond) / kTicksPerSecond);
    int y = 0, m = 0, d = 0;
    timeconv::DateOfDay(local / 86400, &y, &m, &d);
    // s is the second of the day: 3725 gives 1:02:05.
    const int64_t s = local % 86400;
    *out = {y, m, d, int(s / 3600), int(s / 60 % 60), int(s % 60)};
    return true;
}

bool FromCivil(const CivilTime& c, DATE* out) {
    // Years are limited to 100 through 4500, matching ToCivil's bound of under 4501. A second of
    // 60 is accepted here and cut to 59 when the time is made.
    if (c.year < 100 || c.year > 4500 || c.month < 1 || c.month > 12 || c.day < 1 ||
        c.day > timeconv::DaysInMonth(c.year, c.month) || c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 ||
        c.second < 0 || c.second > 60)
        return false;
    SYSTEMTIME st = timeconv::MakeSystemTime(c.year, c.month, c.day, c.hour, c.minute, std::min(c.second, 59));
    // SystemTimeToVariantTime returns nonzero on success.
    return ::SystemTimeToVariantTime(&st, out) != 0;
}

}  // namespace pim
