/*
 * Moves tasks between the program's CTaskRecord and the device's task items through the COM task
 * interfaces. Each public operation finds or creates one item through the session opened in the
 * constructor, reads or writes it, and releases it before returning. FillTask writes the current
 * task into an item and reads the StoreContext for the reminder sound and for what to do with the
 * recurrence. ReadFields does the reverse for every field except the notes, which LoadTask and
 * Notes read separately. ReloadCache fills the frame's cache with one entry per stored item, and
 * the pattern tables decide which pattern fields each recurrence type writes.
 */
#include "pim/tasks/store/task_store.h"

#include "pim/common/item_find.h"
#include "pim/common/notes_reader.h"
#include "platform/classlib/app.h"
#include "pim/tasks/store/texts.h"
#include "pim/tasks/res/ids.h"

namespace agendo {

namespace {

constexpr long kReminderOptions = 28;
const pim::FolderRequest kFolders[] = {{olFolderTasks, true, true}};

void Report(UINT text) { AfxMessageBox(Text(text).c_str(), MB_OK); }

// Callers write a date only when this returns true, so a date that fails to convert leaves the
// item's value unchanged.
bool ToDate(SYSTEMTIME st, DATE* date) { return SystemTimeToVariantTime(&st, date) != 0; }

// A DATE that cannot be converted reads as NoDate rather than as a zeroed time.
SYSTEMTIME FromDate(DATE date) {
    SYSTEMTIME st{};
    return VariantTimeToSystemTime(date, &st) ? st : NoDate();
}

// Any non-zero flag becomes VARIANT_TRUE, which matches the record's rule that any non-zero value
// is true.
VARIANT_BOOL Flag(int32_t v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }

// A text property as a program string; the store's string is freed.
template <class I>
std::u16string Text(I* item, HRESULT (I::*get)(BSTR*)) {
    BSTR s = nullptr;
    std::u16string out;
    // A failed call or a null BSTR leaves the text empty. SysFreeString accepts null, so the
    // string is freed unconditionally.
    if (SUCCEEDED((item->*get)(&s)) && s) out.assign(s, SysStringLen(s));
    SysFreeString(s);
    return out;
}

template <class I>
void PutText(I* item, HRESULT (I::*put)(BSTR), const std::u16string& text) {
    // The length is passed explicitly, so embedded zeros are kept and an empty text still gives a
    // BSTR.
    BSTR s = SysAllocStringLen(text.data(), UINT(text.size()));
    (item->*put)(s);
    SysFreeString(s);
}

template <class I, class T>
T Value(I* item, HRESULT (I::*get)(T*), T fallback) {
    // The getter may write to v even when it fails, so the fallback is returned on failure rather
    // than v.
    T v = fallback;
    return SUCCEEDED((item->*get)(&v)) ? v : fallback;
}

// Called only for recurring items. A missing pattern leaves the record's pattern fields as they
// were. Pattern dates go through the application object's own conversion and stay NoDate when
// there is no application or when a getter fails.
void ReadPattern(IPOutlookApp* app, ITask* item, CTaskRecord* r) {
    IRecurrencePattern* p = nullptr;
    if (FAILED(item->GetRecurrencePattern(&p)) || !p) return;
    auto date = [&](HRESULT (IRecurrencePattern::*get)(DATE*)) {
        DATE d = 0;
        SYSTEMTIME st = NoDate();
        if (SUCCEEDED((p->*get)(&d)) && app) app->VariantTimeToSystemTime(d, &st);
        return st;
    };
    r->DayOfMonth = Value(p, &IRecurrencePattern::get_DayOfMonth, 0L);
    r->DayOfWeekMask = Value(p, &IRecurrencePattern::get_DayOfWeekMask, 0L);
    r->Duration = Value(p, &IRecurrencePattern::get_Duration, 0L);
    r->EndTime = date(&IRecurrencePattern::get_EndTime);
    r->Instance = Value(p, &IRecurrencePattern::get_Instance, 0L);
    r->Interval = Value(p, &IRecurrencePattern::get_Interval, 0L);
    r->MonthOfYear = Value(p, &IRecurrencePattern::get_MonthOfYear, 0L);
    // A true NoEndDate arrives as -1, which is the record's form for a flag read from the store.
    r->NoEndDate = Value(p, &IRecurrencePattern::get_NoEndDate, VARIANT_BOOL(0));
    r->Occurrences = Value(p, &IRecurrencePattern::get_Occurrences, 0L);
    r->PatternEndDate = date(&IRecurrencePattern::get_PatternEndDate);
    r->PatternStartDate = date(&IRecurrencePattern::get_PatternStartDate);
    r->RecurrenceType = Value(p, &IRecurrencePattern::get_RecurrenceType, 0L);
    r->StartTime = date(&IRecurrencePattern::get_StartTime);
    p->Release();
}

// The pattern's own fields by its type, in the order each type writes them.
using PatternPut = HRESULT (IRecurrencePattern::*)(long);
// Pairs a pattern setter with the record field it takes its value from, so a table row can name
// its fields without separate code for each type.
struct PatternField {
    PatternPut put;
    int32_t CTaskRecord::*field;
};
constexpr PatternField kInterval{&IRecurrencePattern::put_Interval, &CTaskRecord::Interval};
constexpr PatternField kWeekdays{&IRecurrencePattern::put_DayOfWeekMask, &CTaskRecord::DayOfWeekMask};
constexpr PatternField kDay{&IRecurrencePattern::put_DayOfMonth, &CTaskRecord::DayOfMonth};
constexpr PatternField kMonth{&IRecurrencePattern::put_MonthOfYear, &CTaskRecord::MonthOfYear};
constexpr PatternField kInstance{&IRecurrencePattern::put_Instance, &CTaskRecord::Instance};

// A row with fewer than four fields leaves the rest value-initialised, with a null put that
// PutPattern skips.
struct PatternRow {
    long type;
    PatternField fields[4];  // in order; unused places are empty
};
// Saving a task's pattern.
constexpr PatternRow kSavePattern[] = {
    {olRecursDaily, {kInterval, kWeekdays}}, {olRecursWeekly, {kInterval, kWeekdays}},
    {olRecursMonthly, {kInterval, kDay}},    {olRecursMonthNth, {kInterval, kWeekdays, kInstance}},
    {olRecursYearly, {kDay, kMonth}},        {olRecursYearNth, {kWeekdays, kMonth, kInstance}},
};
// Working out the first occurrence on a copy.
constexpr PatternRow kProbePattern[] = {
    {olRecursDaily, {kWeekdays, kInterval}}, {olRecursWeekly, {kInterval, kWeekdays}},
    {olRecursMonthly, {kInterval, kDay}},    {olRecursMonthNth, {kInterval, kWeekdays, kInstance}},
    {olRecursYearly, {kDay, kMonth}},        {olRecursYearNth, {kInterval, kWeekdays, kMonth, kInstance}},
};

// Finds the row for the record's RecurrenceType, sets the type first and then each field in the
// row's order. A type with no row writes nothing, not even the type. For example, a weekly record
// with Interval 1 and mask 10 gives put_RecurrenceType(weekly), then put_Interval(1), then
// put_DayOfWeekMask(10).
template <size_t N>
void PutPattern(IRecurrencePattern* p, const PatternRow (&table)[N], const CTaskRecord& r) {
    for (const PatternRow& row : table) {
        if (row.type != r.RecurrenceType) continue;
        p->put_RecurrenceType(row.type);
        for (const PatternField& f : row.fields)
            if (f.put) (p->*f.put)(r.*f.field);
        return;
    }
}

}  // namespace

CTaskStore::CTaskStore(HWND owner, const StoreContext* context, TaskCache* cache, std::function<void()> afterReload)
    : context_(context), cache_(cache), afterReload_(std::move(afterReload)) {
    // The texts live in this array for the whole of Open, so the pointers handed over in
    // StoreTexts stay valid during the call.
    const std::u16string texts[] = {Text(IDS_STORE_REGISTER_FAILED), Text(IDS_STORE_COINIT_FAILED),
                                    Text(IDS_STORE_CREATE_FAILED), Text(IDS_STORE_APP_FAILED),
                                    Text(IDS_STORE_FOLDER_FAILED)};
    session_.Open(
        owner,
        pim::StoreTexts{texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str(), texts[4].c_str()},
        kFolders);
}

ITask* CTaskStore::Find(CEOID oid) { return pim::FindItemAs<ITask>(Items(), oid, IID_ITask); }

// Returns null when there is no application object, when the store is not open, or when the
// created item has no task interface; the caller releases the returned item.
ITask* CTaskStore::NewItem() {
    IPOutlookApp* app = session_.App();
    if (!app || !IsOpen()) return nullptr;
    IDispatch* item = nullptr;
    if (FAILED(app->CreateItem(olTaskItem, &item)) || !item) return nullptr;
    ITask* task = nullptr;
    if (FAILED(item->QueryInterface(IID_ITask, reinterpret_cast<void**>(&task)))) task = nullptr;
    // The dispatch reference is released in every case; the task interface, when obtained, holds
    // its own reference.
    item->Release();
    return task;
}

void CTaskStore::FillTask(ITask* item) {
    const CTaskRecord& r = CurrentTask();
    PutText(item, &ITask::put_Body, r.Body);
    PutText(item, &ITask::put_Categories, r.Categories);
    PutText(item, &ITask::put_Subject, r.Subject);
    item->put_Complete(Flag(r.Complete));
    DATE date = 0;
    if (ToDate(r.StartDate, &date)) item->put_StartDate(date);
    item->put_Importance(r.Importance);
    item->put_ReminderSet(Flag(r.ReminderSet));
    // Without a due date there is nothing for a reminder to hang on.
    if (ToDate(r.DueDate, &date)) {
        item->put_DueDate(date);
        if (r.ReminderSet) {
            if (ToDate(r.ReminderTime, &date)) item->put_ReminderTime(date);
            // The sound comes from the frame's context, and an empty text is written when there is
            // no context.
            PutText(item, &ITask::put_ReminderSoundFile, context_ ? context_->reminderSound : std::u16string());
            item->put_ReminderOptions(kReminderOptions);
        }
    }
    item->put_Sensitivity(r.Sensitivity);
    // A non-recurring record clears the pattern whatever the context says. removeRecurrence clears
    // it even for a recurring record. The record's pattern is written only when removeRecurrence
    // is not set and recurrenceEdited is.
    if (!r.IsRecurring) item->ClearRecurrencePattern();
    if (context_ && context_->removeRecurrence) {
        item->ClearRecurrencePattern();
    } else if (context_ && context_->recurrenceEdited) {
        IRecurrencePattern* p = nullptr;
        if (SUCCEEDED(item->GetRecurrencePattern(&p)) && p) {
            // NoEndDate is written before the dates, and the end date is written only when the
            // pattern has one; both dates are skipped when there is no application object.
            p->put_NoEndDate(Flag(r.NoEndDate));
            IPOutlookApp* app = session_.App();
            SYSTEMTIME st = r.PatternStartDate;
            if (app && SUCCEEDED(app->SystemTimeToVariantTime(&st, &date))) p->put_PatternStartDate(date);
            st = r.PatternEndDate;
            if (!r.NoEndDate && app && SUCCEEDED(app->SystemTimeToVariantTime(&st, &date))) p->put_PatternEndDate(date);
            PutPattern(p, kSavePattern, r);
            p->Release();
        }
    }
    item->Save();
}

// Overwrites only the fields it reads. Body, the reserved fields, SpareDate and, for a
// non-recurring item, the pattern fields keep their previous values in a reused record.
void CTaskStore::ReadFields(ITask* item, CTaskRecord* r) {
    auto date = [&](HRESULT (ITask::*get)(DATE*)) {
        DATE d = 0;
        // A date whose getter fails, or which cannot be converted, reads as NoDate.
        return SUCCEEDED((item->*get)(&d)) ? FromDate(d) : NoDate();
    };
    r->Categories = Text(item, &ITask::get_Categories);
    r->Complete = Value(item, &ITask::get_Complete, VARIANT_BOOL(0));
    r->DueDate = date(&ITask::get_DueDate);
    // Importance falls back to 1, the record's normal level.
    r->Importance = Value(item, &ITask::get_Importance, 1L);
    r->IsRecurring = Value(item, &ITask::get_IsRecurring, VARIANT_BOOL(0));
    r->ReminderSet = Value(item, &ITask::get_ReminderSet, VARIANT_BOOL(0));
    r->StartDate = date(&ITask::get_StartDate);
    r->ReminderTime = date(&ITask::get_ReminderTime);
    r->Sensitivity = Value(item, &ITask::get_Sensitivity, 0L);
    r->Subject = Text(item, &ITask::get_Subject);
    r->TeamTask = Value(item, &ITask::get_TeamTask, VARIANT_BOOL(0));
    // The pattern is read only after IsRecurring has been set above, and only for recurring items.
    if (r->IsRecurring) ReadPattern(session_.App(), item, r);
}

// Reports and returns FALSE on a failed create and on a failed save. Only a successful save
// reloads the cache and runs afterReload.
BOOL CTaskStore::CreateTask() {
    ITask* item = NewItem();
    if (!item) {
        Report(IDS_CREATE_FAILED);
        return FALSE;
    }
    FillTask(item);
    const bool saved = SUCCEEDED(item->Save());
    item->Release();
    if (!saved) {
        Report(IDS_CREATE_SAVE_FAILED);
        return FALSE;
    }
    ReloadAll();
    return TRUE;
}

// A missing task returns FALSE without a report; only a failed save is reported.
BOOL CTaskStore::SaveTask(CEOID oid) {
    ITask* item = Find(oid);
    if (!item) return FALSE;
    FillTask(item);
    const bool saved = SUCCEEDED(item->Save());
    item->Release();
    if (!saved) Report(IDS_SAVE_FAILED);
    return saved;
}

BOOL CTaskStore::DeleteTask(CEOID oid) {
    ITask* item = Find(oid);
    if (!item) return FALSE;
    const bool deleted = SUCCEEDED(item->Delete());
    item->Release();
    if (!deleted) Report(IDS_DELETE_FAILED);
    return deleted;
}

BOOL CTaskStore::CopyAsNewTask() {
    ITask* item = NewItem();
    if (!item) return TRUE;
    FillTask(item);
    item->Save();
    item->Release();
    return TRUE;
}

// Only checks that the task exists; the found item is released at once.
BOOL CTaskStore::FindTask(CEOID oid) {
    ITask* item = Find(oid);
    if (!item) return FALSE;
    item->Release();
    return TRUE;
}

// The notes are read first through the shared notes reader, then every other field. A missing task
// leaves the current task unchanged.
BOOL CTaskStore::LoadTask(CEOID oid) {
    ITask* item = Find(oid);
    if (!item) return FALSE;
    CTaskRecord& r = CurrentTask();
    r.Body = pim::ReadNotes(item);
    ReadFields(item, &r);
    item->Release();
    return TRUE;
}

std::u16string CTaskStore::Notes(CEOID oid) {
    ITask* item = Find(oid);
    if (!item) return {};
    std::u16string notes = pim::ReadNotes(item);
    item->Release();
    return notes;
}

BOOL CTaskStore::ReloadAll() {
    ReloadCache();
    if (afterReload_) afterReload_();
    return TRUE;
}

// Items are addressed from 1 to the count. When the store is not open the count stays 0 and the
// cache stays empty. Items that fail to load or have no task interface are skipped, so the cache
// can hold fewer entries than the store.
void CTaskStore::ReloadCache() {
    cache_->clear();
    int count = 0;
    if (IsOpen() && FAILED(Items()->get_Count(&count))) count = 0;
    for (int i = 1; i <= count; ++i) {
        IDispatch* dispatch = nullptr;
        if (FAILED(Items()->Item(i, &dispatch)) || !dispatch) continue;
        ITask* item = nullptr;
        if (FAILED(dispatch->QueryInterface(IID_ITask, reinterpret_cast<void**>(&item)))) item = nullptr;
        dispatch->Release();
        if (!item) continue;
        auto entry = std::make_unique<CTaskCacheItem>();
        long oid = 0;
        // A failed get_Oid leaves the entry's oid at 0.
        item->get_Oid(&oid);
        entry->oid = CEOID(oid);
        // Entries carry no notes, because ReadFields skips Body.
        ReadFields(item, &entry->record);
        item->Release();
        cache_->push_back(std::move(entry));
    }
}

bool CTaskStore::DiffersFrom(CEOID oid, const CTaskCacheItem* cached) {
    ITask* item = Find(oid);
    if (!item || !cached) {
        if (item) item->Release();
        // Both missing gives false and exactly one missing gives true: a found item with a null
        // cached entry is new, and a cached entry whose item is gone is deleted.
        return item || cached;
    }
    CTaskRecord stored;
    ReadFields(item, &stored);
    item->Release();
    // stored starts from the record defaults, so fields that ReadFields does not fill compare as
    // defaults; SameCachedFields decides which fields count.
    return !SameCachedFields(stored, cached->record);
}

// Works on a copy, so the stored task is not changed. It writes the current task's dates and
// pattern into the copy, then saves the copy so the store works out the dates. It reads the start,
// due and reminder values back into the current task, and finally clears the copy's pattern and
// deletes it. A missing task or a failed copy leaves the current task unchanged.
void CTaskStore::ComputeRecurrenceDates(CEOID oid) {
    ITask* found = Find(oid);
    if (!found) return;
    ITask* copy = nullptr;
    const bool copied = SUCCEEDED(found->Copy(&copy)) && copy;
    found->Release();
    if (!copied) return;
    CTaskRecord& r = CurrentTask();
    DATE date = 0;
    if (ToDate(r.StartDate, &date)) copy->put_StartDate(date);
    if (ToDate(r.DueDate, &date)) copy->put_DueDate(date);
    if (ToDate(r.ReminderTime, &date)) copy->put_ReminderTime(date);
    IRecurrencePattern* p = nullptr;
    if (SUCCEEDED(copy->GetRecurrencePattern(&p)) && p) {
        // The probe table differs from the save table in two rows: for daily it writes the weekday
        // mask before the interval, and for yearly nth it also writes the interval.
        PutPattern(p, kProbePattern, r);
        IPOutlookApp* app = session_.App();
        SYSTEMTIME st = r.PatternStartDate;
        if (app && SUCCEEDED(app->SystemTimeToVariantTime(&st, &date))) p->put_PatternStartDate(date);
        p->put_NoEndDate(Flag(r.NoEndDate));
        if (r.NoEndDate) {
            p->put_NoEndDate(VARIANT_TRUE);
        } else {
            st = r.PatternEndDate;
            if (app && SUCCEEDED(app->SystemTimeToVariantTime(&st, &date))) p->put_PatternEndDate(date);
        }
        p->Release();
    }
    // The values read below come from the copy after this save, not from the current task.
    copy->Save();
    if (SUCCEEDED(copy->get_StartDate(&date))) r.StartDate = FromDate(date);
    if (SUCCEEDED(copy->get_DueDate(&date))) {
        // Once more through a date-time value, as the due date is shown.
        DATE again = 0;
        SYSTEMTIME due = FromDate(date);
        r.DueDate = ToDate(due, &again) ? FromDate(again) : due;
    }
    // ReminderSet is replaced by the copy's value and falls back to false if it cannot be read.
    r.ReminderSet = Value(copy, &ITask::get_ReminderSet, VARIANT_BOOL(0));
    if (SUCCEEDED(copy->get_ReminderTime(&date))) r.ReminderTime = FromDate(date);
    copy->ClearRecurrencePattern();
    copy->Delete();
    copy->Release();
}

void CTaskStore::ReceiveFromInfrared() {
    // Does nothing when the store has no application object.
    if (IPOutlookApp* app = session_.App()) app->ReceiveFromInfrared();
}

}  // namespace agendo
