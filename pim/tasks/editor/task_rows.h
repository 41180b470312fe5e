// CTaskRows: the rules of the task editor's ten grid rows. Every value the
// person picks goes into the row and into the current task at once; some
// choices move other dates, switch the reminder on or fill in a recurrence
// pattern. The rules read a row's state from its text (row_texts.h).
#pragma once
#include "pim/tasks/editor/row_texts.h"
#include "pim/widgets/field_grid.h"

namespace agendo {

// A reminder may stand at most this many days before the start.
constexpr int kReminderLeadDays = 45;

// The grid asks its parent (the editor) for the recurrence wizard.
constexpr UINT kMsgOpenWizard = WM_USER + 9;

class CTaskRows : public CTaskGridRules {
public:
    // `options`: the TASK_OPTIONS bits (reminders for new tasks).
    explicit CTaskRows(DWORD options) : m_options(options) {}

    bool RefusesTap(CFieldGrid& grid, int row) override;
    bool IsRowGreyed(CFieldGrid& grid, int row) override;
    void CommitRow(CFieldGrid& grid, const CGridCommit& commit) override;
    CString CategoriesText() override;
    bool RowShowsNoDate(CFieldGrid& grid, int row) override;
    COleDateTime RowDate(int row) override;
    bool SplitsDateAndTime(int row) override { return row == kRowReminderTime; }
    std::vector<CString> ChoicesFor(CFieldGrid& grid, int row, const std::vector<CString>& own) override;
    void WriteSubject(const CString& subject) override;

    // The five Occurs entries for the task as the rows show it now.
    std::vector<CString> OccursChoices(CFieldGrid& grid);

private:
    static bool Recurs(CFieldGrid& grid);
    static bool NoDate(CFieldGrid& grid, int row);
    void CommitOccurs(CFieldGrid& grid, const CGridCommit& commit);
    void CommitReminderChoice(CFieldGrid& grid, int entry);
    void CommitStart(CFieldGrid& grid, const COleDateTime& picked);
    void CommitDue(CFieldGrid& grid, const COleDateTime& picked);
    void AutomaticReminder(CFieldGrid& grid);
    void CommitReminderDate(CFieldGrid& grid, const COleDateTime& picked);
    void CommitReminderTime(CFieldGrid& grid, const CString& text);
    void ShowReminder(CFieldGrid& grid);

    DWORD m_options;
};

}  // namespace agendo
