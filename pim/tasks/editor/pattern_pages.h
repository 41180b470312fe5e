// The recurrence wizard's pages: the first occurrence's dates (159), the
// pattern type (160) holding the daily, weekly, monthly and yearly sub-pages
// (151, 152, 155, 154), and the range (162). The pattern pages write
// straight into the current task; the first occurrence's dates stay in the
// wizard's two working dates until the editor takes them.
#pragma once
#include "pim/tasks/editor/pattern_wizard.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/datetime.h"

namespace agendo {

// Control ids.
constexpr UINT IDC_FIRST_START = 1044, IDC_FIRST_DUE = 1045, IDC_DURATION = 1062, IDC_REMOVE_RECURRENCE = 1046;
constexpr UINT IDC_TYPE_DAILY = 1015, IDC_TYPE_WEEKLY = 1011, IDC_TYPE_MONTHLY = 1017, IDC_TYPE_YEARLY = 1016;
constexpr UINT IDC_SUBPAGE_PLACE = 1080;
constexpr UINT IDC_DAILY_EVERY = 1064, IDC_DAILY_INTERVAL = 1063, IDC_DAILY_WEEKDAYS = 1065;
constexpr UINT IDC_WEEKLY_INTERVAL = 1066, IDC_WEEKLY_SUNDAY = 1200, IDC_WEEKLY_SATURDAY = 1206;
constexpr UINT IDC_MONTHLY_DAY = 1067, IDC_MONTHLY_DAYBOX = 1069, IDC_MONTHLY_INTERVAL = 1070;
constexpr UINT IDC_MONTHLY_THE = 1068, IDC_MONTHLY_ORDINAL = 1071, IDC_MONTHLY_WEEKDAY = 1073,
               IDC_MONTHLY_NTH_INTERVAL = 1072;
constexpr UINT IDC_YEARLY_EVERY = 1040, IDC_YEARLY_MONTH = 1074, IDC_YEARLY_DAYBOX = 1026;
constexpr UINT IDC_YEARLY_THE = 1041, IDC_YEARLY_ORDINAL = 1027, IDC_YEARLY_WEEKDAY = 1028, IDC_YEARLY_NTH_MONTH = 1029;
constexpr UINT IDC_RANGE_START = 1075, IDC_RANGE_NO_END = 1076, IDC_RANGE_ENDS_ON = 1077, IDC_RANGE_END = 1078,
               IDC_RANGE_END_AFTER = 1042, IDC_RANGE_COUNT = 1025;

constexpr char16_t kFirstDateFormat[] = u"ddd/MMM/dd/yyyy";

// The wizard's working start and due dates of the first occurrence.
COleDateTime& WizardStart();
COleDateTime& WizardDue();

// ---- Values in the pages' boxes ----
// The box's text as a decimal number; 0 when it is none.
int BoxNumber(CWnd* box);
// Selects the entry that reads as `n`; a number no entry has is written in
// the box's edit part.
void ShowBoxNumber(CWnd* box, int n);
// Selects an entry, or none when `entry` lies outside the list.
void SelectEntry(CWnd* box, int entry);
int SelectedEntry(CWnd* box);
CString EntryText(CWnd* box, int entry);
// A picker's date (now when it has none), and a date shown in it.
COleDateTime PickerDate(CWnd* picker);
void SetPickerDate(CWnd* picker, const COleDateTime& date);
// The weekday list's entries and day masks: any day, weekday, weekend day,
// then Sunday .. Saturday.
int MaskOfWeekdayEntry(int entry);
int WeekdayEntryOfMask(int mask);  // -1 when no entry names it
// "%d недел" for a non-zero whole number of weeks, else "%d дней".
CString DurationText(int days);
// The span of n occurrences of the task's pattern, in days (0 for a type without one).
int OccurrenceSpanDays(int n);

class CDatesPage : public CPatternPage {
public:
    BOOL OnCreatePage() override;
    void OnStartChanged(NMHDR* hdr, LRESULT* result);
    void OnDueChanged(NMHDR* hdr, LRESULT* result);
    void OnDurationChosen();
    void OnRemoveRecurrence();

protected:
    void ShowSpan(bool weeksOnSameWeekday);
    void TakeWorkingDates();
    DECLARE_MESSAGE_MAP()
};

class CTypePage : public CPatternPage {
public:
    BOOL OnCreatePage() override;
    BOOL OnSubPageShown(int choice) override;
    void OnDaily() { ShowSubPage(kChoiceDaily); }
    void OnWeekly() { ShowSubPage(kChoiceWeekly); }
    void OnMonthly() { ShowSubPage(kChoiceMonthly); }
    void OnYearly() { ShowSubPage(kChoiceYearly); }

protected:
    DECLARE_MESSAGE_MAP()
};

class CDailyPage : public CPatternPage {
public:
    BOOL OnCreatePage() override;
    void OnEvery();
    void OnEveryWeekday();
    LRESULT OnCommit(WPARAM, LPARAM);

protected:
    DECLARE_MESSAGE_MAP()
};

class CWeeklyPage : public CPatternPage {
public:
    BOOL OnCreatePage() override;
    void OnDay(UINT id);
    LRESULT OnCommit(WPARAM, LPARAM);
    int Mask() const { return m_mask; }

protected:
    void LayOutDays();
    void OnDrawItem(int id, LPDRAWITEMSTRUCT dis);
    DECLARE_MESSAGE_MAP()

private:
    int m_mask = 0;
    int m_shortHeight = 0;
};

class CMonthlyPage : public CPatternPage {
public:
    BOOL OnCreatePage() override;
    void OnDay() { CheckRadioButton(IDC_MONTHLY_DAY, IDC_MONTHLY_THE, IDC_MONTHLY_DAY); }
    void OnThe() { CheckRadioButton(IDC_MONTHLY_DAY, IDC_MONTHLY_THE, IDC_MONTHLY_THE); }
    LRESULT OnCommit(WPARAM, LPARAM);

protected:
    DECLARE_MESSAGE_MAP()
};

class CYearlyPage : public CPatternPage {
public:
    BOOL OnCreatePage() override;
    void OnEvery() { CheckRadioButton(IDC_YEARLY_EVERY, IDC_YEARLY_THE, IDC_YEARLY_EVERY); }
    void OnThe() { CheckRadioButton(IDC_YEARLY_EVERY, IDC_YEARLY_THE, IDC_YEARLY_THE); }
    LRESULT OnCommit(WPARAM, LPARAM);

protected:
    DECLARE_MESSAGE_MAP()
};

class CRangePage : public CPatternPage {
public:
    BOOL OnCreatePage() override;
    void OnShowAgain() override;
    BOOL OnWizardFinish() override;
    void OnNoEnd() { Choose(IDC_RANGE_NO_END); }
    void OnEndsOn() { Choose(IDC_RANGE_ENDS_ON); }
    void OnEndAfter() { Choose(IDC_RANGE_END_AFTER); }
    void OnStartClosed(NMHDR* hdr, LRESULT* result);
    void OnEndClosed(NMHDR* hdr, LRESULT* result);
    void OnCountChanged();
    void OnCountPicked();

protected:
    void Choose(UINT radio);
    void ShowEndFor(int count);
    DECLARE_MESSAGE_MAP()
};

}  // namespace agendo
