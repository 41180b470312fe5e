// CEntryPropView: the task editor. It edits the current task in place on
// two pages chosen by an icon tab strip at its bottom: a field grid with one
// row per task property, and the task's notes. While the person edits the
// recurrence pattern it hosts the recurrence wizard in place of both.
#pragma once
#include <memory>
#include <vector>

#include "pim/tasks/editor/pattern_pages.h"
#include "pim/tasks/editor/task_rows.h"
#include "pim/widgets/field_grid.h"
#include "pim/widgets/icon_tab_ctrl.h"
#include "platform/classlib/view.h"

namespace agendo {

constexpr UINT kEditorViewId = 6541;
constexpr UINT kEditorGridId = 135, kEditorTabsId = 100, kEditorNotesId = 7865;
constexpr UINT IDI_TAB_GRID = 185, IDI_TAB_NOTES = 188;
constexpr int kEditorTabHeight = 17;

class CEntryPropView : public CView {
public:
    // `existing`: a stored task (else a new one); `options`: TASK_OPTIONS.
    CEntryPropView(bool existing, DWORD options);
    ~CEntryPropView() override;

    // The notes page, its edit focused and the input panel up.
    void ShowNotesPage();
    void ShowGridPage();
    bool OnNotesPage() const { return m_tabs.GetCurSel() == 1; }

    // Before the view closes: the subject editor's text is committed; an
    // open wizard is closed instead (true: the view stays).
    bool CloseWizardOrCommit();
    bool WizardOpen() const { return m_wizard != nullptr; }
    CString NotesText() const;
    int RecurrenceEdited() const { return m_grid.m_recurring; }
    int RemoveRecurrence() const { return m_removeRecurrence; }

    CFieldGrid& Grid() { return m_grid; }
    CTaskRows& Rows() { return m_rows; }
    CEdit& Notes() { return m_notes; }
    CIconTabCtrl& Tabs() { return m_tabs; }
    CEditPatternDlg* Wizard() { return m_wizard.get(); }
    CPatternPage* WizardPage(UINT templateId) const;

protected:
    int OnCreate(LPCREATESTRUCTW cs);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    void OnTabChanged(NMHDR* hdr, LRESULT* result);
    LRESULT OnOpenWizard(WPARAM, LPARAM);
    LRESULT OnWizardCancelled(WPARAM, LPARAM);
    LRESULT OnWizardDone(WPARAM finished, LPARAM);
    LRESULT OnIgnored(WPARAM, LPARAM) { return 0; }
    void OnEditCommand(UINT id);
    void OnUpdateEditCommand(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    void AddRows();
    void DestroyWizard();
    void PlaceWizard();

    bool m_existing;
    int m_removeRecurrence = 0;
    CTaskRows m_rows;
    CFieldGrid m_grid{PimBuild::Tasks};
    CEdit m_notes;
    CIconTabCtrl m_tabs;
    // The pages outlive the host, which destroys their windows with its own;
    // a closed wizard's objects are kept until the next one opens, since it
    // closes from inside its own handlers.
    std::vector<std::unique_ptr<CPatternPage>> m_pages;
    std::unique_ptr<CEditPatternDlg> m_wizard;
    std::vector<std::unique_ptr<CPatternPage>> m_retiredPages;
    std::unique_ptr<CEditPatternDlg> m_retiredWizard;
    std::vector<std::vector<CString>> m_choices;
};

}  // namespace agendo
