// The recurrence wizard's machinery. CPatternWizardDlg is a dialog that
// holds an ordered list of page dialogs and moves between them; CPatternPage
// is the base of every page (itself such a dialog, so that the pattern-type
// page can hold the four pattern sub-pages); CEditPatternDlg is the host
// with Back, Next and Cancel that tells the task editor how it ended.
#pragma once
#include <vector>

#include "platform/classlib/dialog.h"

namespace agendo {

// Templates of the host and its pages.
constexpr UINT IDD_EDIT_PATTERN = 138;
constexpr UINT IDD_PAGE_DATES = 159, IDD_PAGE_TYPE = 160, IDD_PAGE_RANGE = 162;
constexpr UINT IDD_PAGE_DAILY = 151, IDD_PAGE_WEEKLY = 152, IDD_PAGE_MONTHLY = 155, IDD_PAGE_YEARLY = 154;
// The host's buttons.
constexpr UINT IDC_WIZARD_BACK = 1021, IDC_WIZARD_NEXT = 1022;
// The result a finished wizard ends with.
constexpr int kWizardFinished = 12325;

// Messages to the task editor: the wizard was cancelled; it finished
// (wParam 1) or removed the recurrence (wParam 0).
constexpr UINT kMsgWizardCancelled = WM_USER + 19;
constexpr UINT kMsgWizardDone = WM_USER + 20;
// Asks the chosen pattern sub-page to write its choices into the task.
constexpr UINT kMsgCommitPattern = WM_USER + 21;

// Sub-page choices of the pattern-type page.
enum PatternChoice { kChoiceNone, kChoiceDaily, kChoiceWeekly, kChoiceMonthly, kChoiceYearly };

class CPatternPage;

class CPatternWizardDlg : public CDialog {
public:
    CPatternWizardDlg() = default;
    ~CPatternWizardDlg() override;
    CPatternWizardDlg(const CPatternWizardDlg&) = delete;
    CPatternWizardDlg& operator=(const CPatternWizardDlg&) = delete;

    void AddPage(CPatternPage* page, int pageId);
    void AddSubPage(CPatternPage* page, int subPageId);
    // False when the page could not be made or the current page stays.
    BOOL ShowPage(CPatternPage* page);
    BOOL ShowPageById(int pageId);
    BOOL ShowPageAt(int index);
    // Shows sub-page `choice` (1..4) of this dialog's sub-page list.
    BOOL ShowSubPage(int choice);
    // After sub-page `choice` was shown.
    virtual BOOL OnSubPageShown(int) { return TRUE; }
    // Destroys a created page; false when its OnKillActive keeps it.
    BOOL DestroyPage(CPatternPage* page);

    CPatternPage* GetCurrentPage() const;
    CPatternPage* GetFirstPage() const { return m_pages.empty() ? nullptr : m_pages.front(); }
    CPatternPage* GetLastPage() const { return m_pages.empty() ? nullptr : m_pages.back(); }
    int GetPageCount() const { return int(m_pages.size()); }
    int GetCurrentIndex() const;
    CPatternPage* FindPage(int pageId) const;
    CPatternPage* ChosenSubPage() const;

    void EnableBack(BOOL enable);
    void SetFinishText(BOOL finish);
    void EnableNext(BOOL enable);

    // Every created page agrees: the dialog ends and its parent is told.
    BOOL Finish();
    void OnCancel() override;
    BOOL OnInitDialog() override;

    int m_placeholderId = 0;
    int m_firstVisit = 1;
    int m_chosenSubPage = kChoiceNone;

protected:
    BOOL MakePage(CPatternPage* page);
    void Present(CPatternPage* page);
    void OnDestroy();
    LRESULT OnRepaintPages(WPARAM, LPARAM);

    std::vector<CPatternPage*> m_pages;
    std::vector<CPatternPage*> m_subPages;

    DECLARE_MESSAGE_MAP()
};

class CPatternPage : public CPatternWizardDlg {
public:
    CPatternPage() = default;

    virtual BOOL OnCreatePage() { return TRUE; }
    virtual void OnDestroyPage() {}
    virtual BOOL OnKillActive() { return TRUE; }
    virtual void OnSetActive() {}
    virtual BOOL OnQueryCancel() { return TRUE; }
    // 0: the neighbouring page; -1: stay; else the id of the page to show.
    virtual int GetPrevPage() { return 0; }
    virtual int GetNextPage() { return 0; }
    virtual BOOL OnWizardFinish() { return TRUE; }
    // The last page of the list is shown again after it was created.
    virtual void OnShowAgain() {}
    // A page is no dialog of its own: Enter and Escape end nothing.
    void OnOK() override {}
    void OnCancel() override {}

    // The page draws a line along its top edge.
    bool m_topLine = false;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

public:
    CPatternWizardDlg* m_owner = nullptr;
    int m_created = 0;
    int m_current = 0;
    int m_pageId = 0;
    int m_subPageId = 0;
};

class CEditPatternDlg : public CPatternWizardDlg {
public:
    CEditPatternDlg() = default;
    void OnBack();
    void OnNext();

protected:
    DECLARE_MESSAGE_MAP()
};

}  // namespace agendo
