// Tasks, and the recurrence patterns of tasks and appointments.
#include <algorithm>
#include <cmath>

#include "platform/stores/batch.h"
#include "platform/stores/poom_fields.h"
#include "platform/stores/poom_item.h"
#include "platform/stores/recurrence.h"

namespace poom {
namespace {

// A date split into its day (from 1601) and its time of day.
struct DayTime {
    int64_t day = 0;
    SYSTEMTIME st{};
};

bool Split(DATE d, DayTime* out) {
    if (!std::isfinite(d) || !::VariantTimeToSystemTime(d, &out->st)) return false;
    out->day = timeconv::DaysFrom1601(out->st.wYear, out->st.wMonth, out->st.wDay);
    return true;
}

// A real date: converts and is not the no-date value.
bool IsDate(DATE d, DayTime* out) {
    DayTime nodate;
    Split(NoDate(), &nodate);
    return Split(d, out) && out->day != nodate.day;
}

DATE Compose(int64_t day, const SYSTEMTIME& time) {
    int y, m, dd;
    timeconv::DateOfDay(day, &y, &m, &dd);
    SYSTEMTIME st = timeconv::MakeSystemTime(y, m, dd, time.wHour, time.wMinute, time.wSecond);
    double out = 0;
    ::SystemTimeToVariantTime(&st, &out);
    return out;
}

// The dates a pattern runs from: a task's start and due, an appointment's
// start and end.
struct DateFields {
    WORD start, end;
};
constexpr DateFields kTaskDates{kStartDate, kDueDate};
constexpr DateFields kEventDates{kStart, kEnd};

recurrence::Pattern PatternOf(const ItemData& t) {
    recurrence::Pattern p;
    p.type = t.Long(kRecurrenceType);
    p.interval = t.Long(kInterval);
    p.dayOfWeekMask = t.Long(kDayOfWeekMask);
    p.dayOfMonth = t.Long(kDayOfMonth);
    p.instance = t.Long(kInstance);
    p.monthOfYear = t.Long(kMonthOfYear);
    return p;
}

// The day of the task's first occurrence on or after `from` (the pattern's
// start at the earliest), unless there is none or it lies past a set end.
std::optional<int64_t> OccurrenceFrom(const ItemData& t, std::optional<int64_t> from, DateFields f = kTaskDates) {
    DayTime anchor, start, end;
    if (!IsDate(t.Date(kPatternStartDate), &anchor)) return std::nullopt;
    const bool hasStart = IsDate(t.Date(f.start), &start);
    const int weekday = timeconv::DayOfWeek(hasStart ? start.day : anchor.day);
    auto day = recurrence::FirstOn(PatternOf(t), anchor.day, weekday, std::max(from.value_or(anchor.day), anchor.day));
    if (!day) return std::nullopt;
    if (!t.Flag(kNoEndDate) && IsDate(t.Date(kPatternEndDate), &end) && *day > end.day) return std::nullopt;
    return day;
}

std::optional<int64_t> FirstOccurrence(const ItemData& t, DateFields f = kTaskDates) {
    return OccurrenceFrom(t, std::nullopt, f);
}

// The pattern's own fields, which a task without recurrence does not keep.
constexpr WORD kPatternFields[] = {kRecurrenceType, kPatternStartDate, kPatternEndDate, kNoEndDate,  kInterval,
                                   kDayOfWeekMask,  kDayOfMonth,       kInstance,       kMonthOfYear};

void ClearPattern(ItemData* t) {
    for (WORD f : kPatternFields) t->Remove(f);
    t->SetFlag(kIsRecurring, false);
}

// Moves a date by whole days, keeping its time; no date stays no date.
void Shift(ItemData* t, WORD field, int64_t days) {
    DayTime d;
    if (IsDate(t->Date(field), &d)) t->SetDate(field, Compose(d.day + days, d.st));
}

// Moves a recurring task's dates to its pattern's first occurrence.
void ApplyFirstOccurrence(ItemData* t) {
    auto first = FirstOccurrence(*t);
    if (!first) return;  // no day, or past the end: the dates stay
    DayTime start, due;
    int64_t moved = 0;
    if (IsDate(t->Date(kStartDate), &start)) {
        moved = *first - start.day;
        t->SetDate(kStartDate, Compose(*first, start.st));
        Shift(t, kDueDate, moved);
    } else if (IsDate(t->Date(kDueDate), &due)) {
        moved = *first - due.day;
        t->SetDate(kDueDate, Compose(*first, due.st));
    } else {
        t->SetDate(kDueDate, Compose(*first, SYSTEMTIME{}));
        return;
    }
    Shift(t, kReminderTime, moved);
}

// As the handheld's object model did: the completed occurrence stays as a
// copy of the task without the pattern (and without a reminder, as it is
// done), and the task's start and due dates, with its reminder, move to the
// next occurrence, not completed. The copy and the moved task are kept
// together or not at all. With no occurrence left, the task itself is the
// completed one.
HRESULT SaveCompletedOccurrence(ItemData* t) {
    const std::optional<int64_t> current = FirstOccurrence(*t);
    const std::optional<int64_t> next = current ? OccurrenceFrom(*t, *current + 1) : std::nullopt;
    if (!next) return t->Write();
    stores::ObjectStoreBatch batch;
    ItemData done = t->CopyUnsaved();
    ClearPattern(&done);
    done.SetFlag(kReminderSet, false);
    if (HRESULT hr = done.Write(); FAILED(hr)) return hr;
    DayTime anchor;
    IsDate(t->Date(kPatternStartDate), &anchor);
    t->SetDate(kPatternStartDate, Compose(*next, anchor.st));
    t->SetFlag(kComplete, false);
    ApplyFirstOccurrence(t);
    if (HRESULT hr = t->Write(); FAILED(hr)) return hr;
    return batch.Commit() ? S_OK : E_FAIL;
}

// A task's write on Save: a recurring one's dates move to its pattern's
// first occurrence first, and a recurring one being completed moves on
// (SaveCompletedOccurrence).
HRESULT WriteTask(ItemData* t, bool completing) {
    if (!t->Flag(kIsRecurring)) return t->Write();
    ApplyFirstOccurrence(t);
    return completing ? SaveCompletedOccurrence(t) : t->Write();
}

class Pattern final : public Unknown<IRecurrencePattern, IID_IRecurrencePattern> {
public:
    Pattern(IUnknown* owner, ItemData* item, DateFields f) : owner_(owner), t_(item), f_(f) { owner_->AddRef(); }
    ~Pattern() override { owner_->Release(); }

#define PATTERN_LONG(Name)                 \
    HRESULT get_##Name(long* v) override { \
        POOM_ENTER();                      \
        return t_->GetLong(k##Name, v);    \
    }                                      \
    HRESULT put_##Name(long v) override {  \
        POOM_ENTER();                      \
        return t_->PutLong(k##Name, v);    \
    }
    PATTERN_LONG(RecurrenceType)
    PATTERN_LONG(Interval)
    PATTERN_LONG(DayOfWeekMask)
    PATTERN_LONG(DayOfMonth)
    PATTERN_LONG(Instance)
    PATTERN_LONG(MonthOfYear)
#undef PATTERN_LONG
    HRESULT get_PatternStartDate(DATE* v) override {
        POOM_ENTER();
        return t_->GetDate(kPatternStartDate, v);
    }
    HRESULT put_PatternStartDate(DATE v) override {
        POOM_ENTER();
        return t_->PutDate(kPatternStartDate, v);
    }
    HRESULT get_PatternEndDate(DATE* v) override {
        POOM_ENTER();
        return t_->GetDate(kPatternEndDate, v);
    }
    HRESULT put_PatternEndDate(DATE v) override {
        POOM_ENTER();
        return t_->PutDate(kPatternEndDate, v);
    }
    HRESULT get_NoEndDate(VARIANT_BOOL* v) override {
        POOM_ENTER();
        return t_->GetFlag(kNoEndDate, v);
    }
    HRESULT put_NoEndDate(VARIANT_BOOL v) override {
        POOM_ENTER();
        return t_->PutFlag(kNoEndDate, v);
    }
    HRESULT get_StartTime(DATE* v) override {
        POOM_ENTER();
        if (!v) return E_POINTER;
        DayTime start;
        auto first = FirstOccurrence(*t_, f_);
        const bool hasStart = IsDate(t_->Date(f_.start), &start);
        *v = first ? Compose(*first, hasStart ? start.st : SYSTEMTIME{}) : t_->Date(f_.start);
        return S_OK;
    }
    HRESULT get_EndTime(DATE* v) override {
        POOM_ENTER();
        if (!v) return E_POINTER;
        DATE start = 0;
        get_StartTime(&start);
        DayTime s, d;
        const bool span = IsDate(t_->Date(f_.start), &s) && IsDate(t_->Date(f_.end), &d);
        *v = span ? start + (t_->Date(f_.end) - t_->Date(f_.start)) : t_->Date(f_.end);
        return S_OK;
    }
    HRESULT get_Duration(long* v) override {
        POOM_ENTER();
        if (!v) return E_POINTER;
        DayTime s, d;
        const bool span = IsDate(t_->Date(f_.start), &s) && IsDate(t_->Date(f_.end), &d);
        *v = span ? long(std::lround((t_->Date(f_.end) - t_->Date(f_.start)) * 1440.0)) : 0;
        return S_OK;
    }
    HRESULT get_Occurrences(long* v) override {
        POOM_ENTER();
        if (!v) return E_POINTER;
        *v = 0;
        DayTime anchor, start, end;
        auto first = FirstOccurrence(*t_, f_);
        if (!first || t_->Flag(kNoEndDate) || !IsDate(t_->Date(kPatternEndDate), &end)) return S_OK;
        IsDate(t_->Date(kPatternStartDate), &anchor);
        const int weekday = timeconv::DayOfWeek(IsDate(t_->Date(f_.start), &start) ? start.day : anchor.day);
        *v = recurrence::CountBetween(PatternOf(*t_), anchor.day, weekday, *first, end.day);
        return S_OK;
    }

private:
    IUnknown* owner_;  // keeps the item, and so *t_, alive
    ItemData* t_;
    DateFields f_;
};

class Task final : public ItemObject<ITask, IID_ITask> {
public:
    explicit Task(ItemData data) : ItemObject(std::move(data)) {}
    HRESULT Save() override {
        POOM_ENTER();
        return d_.Save(&WriteTask);
    }

#define TASK_TEXT(Name)                    \
    HRESULT get_##Name(BSTR* v) override { \
        POOM_ENTER();                      \
        return d_.GetText(k##Name, v);     \
    }                                      \
    HRESULT put_##Name(BSTR v) override {  \
        POOM_ENTER();                      \
        return d_.PutText(k##Name, v);     \
    }
#define TASK_DATE(Name)                    \
    HRESULT get_##Name(DATE* v) override { \
        POOM_ENTER();                      \
        return d_.GetDate(k##Name, v);     \
    }                                      \
    HRESULT put_##Name(DATE v) override {  \
        POOM_ENTER();                      \
        return d_.PutDate(k##Name, v);     \
    }
#define TASK_LONG(Name)                    \
    HRESULT get_##Name(long* v) override { \
        POOM_ENTER();                      \
        return d_.GetLong(k##Name, v);     \
    }                                      \
    HRESULT put_##Name(long v) override {  \
        POOM_ENTER();                      \
        return d_.PutLong(k##Name, v);     \
    }
#define TASK_FLAG(Name)                            \
    HRESULT get_##Name(VARIANT_BOOL* v) override { \
        POOM_ENTER();                              \
        return d_.GetFlag(k##Name, v);             \
    }                                              \
    HRESULT put_##Name(VARIANT_BOOL v) override {  \
        POOM_ENTER();                              \
        return d_.PutFlag(k##Name, v);             \
    }
    TASK_TEXT(Subject)
    TASK_TEXT(Categories)
    TASK_TEXT(Body)
    TASK_TEXT(ReminderSoundFile)
    TASK_DATE(StartDate)
    TASK_DATE(DueDate)
    TASK_DATE(ReminderTime)
    TASK_LONG(Importance)
    TASK_LONG(Sensitivity)
    TASK_LONG(ReminderOptions)
    TASK_FLAG(Complete)
    TASK_FLAG(ReminderSet)
#undef TASK_TEXT
#undef TASK_DATE
#undef TASK_LONG
#undef TASK_FLAG
    HRESULT get_IsRecurring(VARIANT_BOOL* v) override {
        POOM_ENTER();
        return d_.GetFlag(kIsRecurring, v);
    }
    HRESULT get_TeamTask(VARIANT_BOOL* v) override {
        POOM_ENTER();
        return d_.GetFlag(kTeamTask, v);
    }
    HRESULT get_BodyInk(CEBLOB* ink) override {
        POOM_ENTER();
        return d_.GetBodyInk(ink);
    }
    HRESULT ClearRecurrencePattern() override {
        POOM_ENTER();
        ClearPattern(&d_);
        return S_OK;
    }
    HRESULT GetRecurrencePattern(IRecurrencePattern** out) override {
        POOM_ENTER();
        if (!out) return E_POINTER;
        d_.SetFlag(kIsRecurring, true);
        *out = new Pattern(this, &d_, kTaskDates);
        return S_OK;
    }
    HRESULT Copy(ITask** out) override {
        POOM_ENTER();
        if (!out) return E_POINTER;
        *out = new Task(d_.CopyUnsaved());
        return S_OK;
    }
};

}  // namespace

IDispatch* MakeTask(ItemData data) { return new Task(std::move(data)); }

IRecurrencePattern* NewEventPattern(IUnknown* owner, ItemData* item) {
    item->SetFlag(kIsRecurring, true);
    // The pattern starts with the appointment (its first occurrence is the start).
    item->SetDate(kPatternStartDate, item->Date(kStart));
    return new Pattern(owner, item, kEventDates);
}

void ClearRecurrence(ItemData* item) { ClearPattern(item); }

}  // namespace poom
