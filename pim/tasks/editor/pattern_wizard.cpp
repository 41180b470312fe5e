/*
 * Moves a dialog through an ordered list of page dialogs, each made from its template the first
 * time it is shown. Showing a page asks the current one through OnKillActive, hides it and
 * presents the new one. The m_current flag on each page is the only record of which page is
 * current. Because pages are wizard dialogs too, the pattern-type page holds the sub-pages and
 * swaps them with ShowSubPage. The host's Back and Next follow each page's GetPrevPage and
 * GetNextPage, commit the chosen sub-page when leaving the type page, and finish on the range
 * page.
 */
#include "pim/tasks/editor/pattern_wizard.h"

#include <algorithm>

#include "pim/tasks/editor/row_texts.h"
#include "pim/tasks/res/ids.h"
#include "pim/tasks/store/task_record.h"

namespace agendo {

namespace {

// Asks a wizard dialog to draw itself and its pages again.
constexpr UINT kMsgRepaintPages = WM_APP + 1;

// A page is drawn again with everything in it once the showing is over:
// the dialog under it repaints the area the hidden page leaves, and may do
// so after the new page's controls have drawn.
void InvalidateTree(HWND page) {
    ::InvalidateRect(page, nullptr, TRUE);
    ::EnumChildWindows(
        page,
        [](HWND child, LPARAM) -> BOOL {
            ::InvalidateRect(child, nullptr, TRUE);
            // Returning TRUE continues the enumeration, which reaches every descendant, so
            // controls of nested sub-pages are invalidated too.
            return TRUE;
        },
        0);
}

}  // namespace

BEGIN_MESSAGE_MAP(CPatternWizardDlg, CDialog)
    ON_WM_DESTROY()
    ON_MESSAGE(kMsgRepaintPages, OnRepaintPages)
END_MESSAGE_MAP()

LRESULT CPatternWizardDlg::OnRepaintPages(WPARAM, LPARAM) {
    // Runs when the message posted by Present leaves the queue, that is after the current switch
    // has finished.
    InvalidateTree(m_hWnd);
    return 0;
}

CPatternWizardDlg::~CPatternWizardDlg() {
    if (m_hWnd) DestroyWindow();
}

// The order of AddPage calls is the Back and Next order and fixes the first and last pages; the id
// is also the template MakePage creates the window from.
void CPatternWizardDlg::AddPage(CPatternPage* page, int pageId) {
    page->m_pageId = pageId;
    m_pages.push_back(page);
}

// Choices are 1-based positions in this list, so sub-pages must be added in PatternChoice order
// (daily, weekly, monthly, yearly) for ChoiceForType to pick the right one.
void CPatternWizardDlg::AddSubPage(CPatternPage* page, int subPageId) {
    page->m_subPageId = subPageId;
    m_subPages.push_back(page);
}

CPatternPage* CPatternWizardDlg::GetCurrentPage() const {
    for (CPatternPage* page : m_pages)
        if (page->m_current) return page;
    return nullptr;
}

int CPatternWizardDlg::GetCurrentIndex() const {
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i]->m_current) return int(i);
    return -1;
}

CPatternPage* CPatternWizardDlg::FindPage(int pageId) const {
    for (CPatternPage* page : m_pages)
        if (page->m_pageId == pageId) return page;
    return nullptr;
}

// kChoiceNone (0), or a choice past the end of the list, gives null, so OnNext then sends no
// commit.
CPatternPage* CPatternWizardDlg::ChosenSubPage() const {
    if (m_chosenSubPage < 1 || size_t(m_chosenSubPage) > m_subPages.size()) return nullptr;
    return m_subPages[size_t(m_chosenSubPage - 1)];
}

// The page window from its template, as a child of this dialog.
BOOL CPatternWizardDlg::MakePage(CPatternPage* page) {
    // m_created is set before OnCreatePage runs, so a later MakePage returns TRUE at once and
    // OnCreatePage runs only once per created window.
    if (page->m_created) return TRUE;
    const int id = page->m_pageId ? page->m_pageId : page->m_subPageId;
    if (!page->Create(UINT(id), this)) return FALSE;
    page->m_owner = this;
    page->m_created = 1;
    return page->OnCreatePage();
}

// The page enabled, shown and drawn at once, then told it is the current one.
void CPatternWizardDlg::Present(CPatternPage* page) {
    page->EnableWindow(TRUE);
    page->ShowWindow(SW_SHOW);
    page->UpdateWindow();
    // UpdateWindow paints the page now; the posted message repaints the whole tree once more after
    // the switch.
    PostMessage(kMsgRepaintPages);
    page->OnSetActive();
    page->m_current = 1;
}

BOOL CPatternWizardDlg::ShowPage(CPatternPage* page) {
    if (!page) return FALSE;
    // Only the last page gets OnShowAgain, and only on later showings; a first showing runs
    // OnCreatePage instead.
    if (!page->m_created) {
        if (!MakePage(page)) return FALSE;
    } else if (page == GetLastPage()) {
        page->OnShowAgain();
    }
    if (CPatternPage* current = GetCurrentPage(); current && current != page) {
        // A refusing page stays shown and current; the new page may already have been created by
        // then, but it is not shown.
        if (!current->OnKillActive()) return FALSE;
        current->ShowWindow(SW_HIDE);
        current->m_current = 0;
    }
    Present(page);
    return TRUE;
}

BOOL CPatternWizardDlg::ShowPageById(int pageId) { return ShowPage(FindPage(pageId)); }

BOOL CPatternWizardDlg::ShowPageAt(int index) {
    if (index < 0 || size_t(index) >= m_pages.size()) return FALSE;
    return ShowPage(m_pages[size_t(index)]);
}

BOOL CPatternWizardDlg::ShowSubPage(int choice) {
    if (choice < 1 || size_t(choice) > m_subPages.size()) return FALSE;
    m_chosenSubPage = choice;
    CPatternPage* page = m_subPages[size_t(choice - 1)];
    if (!MakePage(page)) return FALSE;
    for (CPatternPage* other : m_subPages) {
        // Sub-pages are switched without asking OnKillActive, so a sub-page cannot keep itself
        // shown.
        if (other->m_created && other->m_hWnd) other->ShowWindow(SW_HIDE);
        other->m_current = 0;
    }
    CPoint at(0, 0);
    if (CWnd* place = m_placeholderId ? GetDlgItem(m_placeholderId) : nullptr) {
        CRect r;
        place->GetWindowRect(&r);
        ScreenToClient(&r);
        at = r.TopLeft();
    }
    // The page goes to the placeholder's top-left in this dialog's client coordinates, or to 0,0
    // when m_placeholderId is 0 or names no control.
    page->SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Present(page);
    return OnSubPageShown(choice);
}

BOOL CPatternWizardDlg::DestroyPage(CPatternPage* page) {
    if (!page || !page->m_created) return TRUE;
    // A page that refuses stays created and shown; a page never created counts as destroyed.
    if (!page->OnKillActive()) return FALSE;
    page->OnDestroyPage();
    if (page->m_hWnd) page->DestroyWindow();
    page->m_created = 0;
    page->m_current = 0;
    return TRUE;
}

void CPatternWizardDlg::EnableBack(BOOL enable) {
    if (CWnd* back = GetDlgItem(IDC_WIZARD_BACK)) back->EnableWindow(enable);
}

void CPatternWizardDlg::SetFinishText(BOOL finish) {
    if (CWnd* next = GetDlgItem(IDC_WIZARD_NEXT))
        next->SetWindowText(LoadText(finish ? IDS_WIZARD_FINISH : IDS_WIZARD_NEXT));
}

void CPatternWizardDlg::EnableNext(BOOL enable) {
    // Only TRUE acts, putting the Next caption back; FALSE leaves the button as it is.
    if (!enable) return;
    if (CWnd* next = GetDlgItem(IDC_WIZARD_NEXT)) next->SetWindowText(LoadText(IDS_WIZARD_NEXT));
}

BOOL CPatternWizardDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (CPatternPage* page : m_pages)
        if (page->m_hWnd) page->ShowWindow(SW_HIDE);
    EnableBack(FALSE);
    // With fewer than two pages the first page is also the last, so the button reads Finish from
    // the start.
    SetFinishText(m_pages.size() < 2);
    if (!m_pages.empty()) ShowPage(m_pages.front());
    return TRUE;
}

// The parent may destroy this dialog while it handles the message: nothing
// of the wizard is touched after it.
BOOL CPatternWizardDlg::Finish() {
    // The current page is asked first, then each created page in list order; the first refusal
    // keeps the wizard open.
    if (CPatternPage* current = GetCurrentPage(); current && !current->OnKillActive()) return FALSE;
    for (CPatternPage* page : m_pages)
        if (page->m_created && !page->OnWizardFinish()) return FALSE;
    // The dialog ends before the message is sent, so it has ended by the time the parent reacts.
    EndDialog(kWizardFinished);
    if (CWnd* parent = GetParent()) parent->SendMessage(kMsgWizardDone, 1, 0);
    return TRUE;
}

void CPatternWizardDlg::OnCancel() {
    for (CPatternPage* page : m_pages)
        if (page->m_created && !page->OnQueryCancel()) return;
    // The parent is taken while the dialog is still open; it is told only after the dialog has
    // ended.
    CWnd* parent = GetParent();
    CDialog::OnCancel();
    if (parent) parent->SendMessage(kMsgWizardCancelled, 0, 0);
}

void CPatternWizardDlg::OnDestroy() {
    // Each wizard dialog tears down its own lists, sub-pages before pages.
    for (CPatternPage* page : m_subPages) DestroyPage(page);
    for (CPatternPage* page : m_pages) DestroyPage(page);
    CDialog::OnDestroy();
}

// ---- Pages ------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPatternPage, CPatternWizardDlg)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CPatternPage::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    // Pages without the top line still begin and end painting, which validates the area; the line
    // runs 240 pixels along y 0.
    if (m_topLine) {
        HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
        ::MoveToEx(dc, 0, 0, nullptr);
        ::LineTo(dc, 240, 0);
        ::SelectObject(dc, old);
    }
    ::EndPaint(m_hWnd, &ps);
}

// ---- The host ----------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CEditPatternDlg, CPatternWizardDlg)
    ON_BN_CLICKED(IDC_WIZARD_BACK, OnBack)
    ON_BN_CLICKED(IDC_WIZARD_NEXT, OnNext)
END_MESSAGE_MAP()

namespace {

// The pattern sub-page that fits the task's recurrence type.
int ChoiceForType(int type) {
    // Types 1 and 4 and any unlisted value open the weekly sub-page; for example, type 3 gives
    // kChoiceMonthly.
    switch (type) {
        case 0: return kChoiceDaily;
        case 2:
        case 3: return kChoiceMonthly;
        case 5:
        case 6: return kChoiceYearly;
        default: return kChoiceWeekly;
    }
}

}  // namespace

void CEditPatternDlg::OnBack() {
    CPatternPage* current = GetCurrentPage();
    if (!current) return;
    const int step = current->GetPrevPage();
    if (step == -1) return;
    CPatternPage* target = nullptr;
    if (step == 0) {
        const int index = GetCurrentIndex();
        if (index > 0) target = m_pages[size_t(index - 1)];
    } else {
        target = FindPage(step);
    }
    // When there is no target or the current page refuses to go, the buttons keep their state;
    // reaching the first page turns Back off and the caption back to Next.
    if (!target || !ShowPage(target)) return;
    if (target == GetFirstPage()) {
        EnableBack(FALSE);
        SetFinishText(FALSE);
    }
    EnableNext(TRUE);
}

void CEditPatternDlg::OnNext() {
    CPatternPage* current = GetCurrentPage();
    if (!current) return;
    // Before leaving the pattern-type page, the sub-page it has chosen writes its choices into the
    // task; a sub-page whose window does not exist commits nothing.
    if (current->m_pageId == int(IDD_PAGE_TYPE))
        if (CPatternPage* chosen = current->ChosenSubPage(); chosen && chosen->m_hWnd)
            chosen->SendMessage(kMsgCommitPattern, 0, 0);
    // On the range page Next is Finish, whatever GetNextPage returns.
    if (current->m_pageId == int(IDD_PAGE_RANGE)) {
        Finish();
        return;
    }
    const int step = current->GetNextPage();
    if (step == -1) return;
    CPatternPage* target = nullptr;
    if (step == 0) {
        const int index = GetCurrentIndex();
        if (index >= 0 && size_t(index) + 1 < m_pages.size()) target = m_pages[size_t(index) + 1];
    } else {
        target = FindPage(step);
    }
    if (!target || !ShowPage(target)) return;
    if (target == GetLastPage()) SetFinishText(TRUE);
    EnableBack(TRUE);
    // Only the first arrival at the type page picks a sub-page from the task's type; later
    // arrivals keep whichever sub-page is showing. ShowSubPage runs on the type page, which owns
    // the sub-page list.
    if (target->m_pageId == int(IDD_PAGE_TYPE) && m_firstVisit) {
        target->ShowSubPage(ChoiceForType(CurrentTask().RecurrenceType));
        m_firstVisit = 0;
    }
}

}  // namespace agendo
