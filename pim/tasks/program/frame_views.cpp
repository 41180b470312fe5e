// Opening the views that lie over the list (the card, the options, the
// category picker) and showing or hiding the quick-entry bar. Closing them
// is CloseTopView's.
#include "pim/tasks/program/main_frame.h"
#include "pim/tasks/store/task_settings.h"
#include "pim/tasks/views/option_view.h"
#include "pim/tasks/views/task_card_view.h"
#include "pim/widgets/category_picker.h"
#include "platform/classlib/app.h"

namespace agendo {
namespace {

constexpr UINT kCategoryPickerId = 0;

// The tasks build of the picker on the current task; the frame keeps only
// a pointer, so the window takes its object with it.
class CTaskCategoryPicker : public CCategoryPicker {
public:
    CTaskCategoryPicker()
        : CCategoryPicker(PimBuild::Tasks,
                          CategoryLinks{[] { return ReadCategoryList(); },
                                        [](const std::vector<std::u16string>& names) { WriteCategoryList(names); },
                                        [] { return CurrentTask().Categories; },
                                        [](const std::u16string& text) { CurrentTask().Categories = text; }}) {}
    void PostNcDestroy() override { delete this; }
};

void BringToTop(CWnd* view) {
    ::SetWindowPos(view->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace

CRect CMainFrame::ViewRect() const {
    CRect client;
    GetClientRect(&client);
    client.top += kViewBandHeight;
    return client;
}

LRESULT CMainFrame::OnOpenCard(WPARAM row, LPARAM) {
    if (!ValidRow(int(row)) || !m_store || m_cardView) return 0;
    const CEOID oid = m_visible[row]->oid;
    // A task another program took away meanwhile: the list shows the store.
    if (!m_store->LoadTask(oid)) {
        ReloadInPlace();
        return 0;
    }
    m_openIndex = int(row);
    m_openOid = oid;
    SetCommandBar(kEditMode);
    auto* card = new CTaskCardView(CurrentTask());
    if (!card->Create(this, ViewRect())) {
        delete card;
        SetCommandBar(kListMode);
        return 0;
    }
    m_cardView = card;
    BringToTop(card);
    return 0;
}

LRESULT CMainFrame::OnPickCategories(WPARAM, LPARAM) {
    if (m_categoryPicker) return 0;
    auto* picker = new CTaskCategoryPicker;
    CRect place = ViewRect();
    place.bottom = PanelBottom();  // the panel may be up already
    if (!picker->Create(this, place, kCategoryPickerId)) {
        delete picker;
        return 0;
    }
    m_categoryPicker = picker;
    BringToTop(picker);
    return 0;
}

void CMainFrame::OnOptions() {
    if (m_optionView) return;
    SetCommandBar(kEditMode);
    auto* options = new COptionView(&m_options);
    if (!options->Create(this, ViewRect())) {
        delete options;
        SetCommandBar(kListMode);
        return;
    }
    m_optionView = options;
    BringToTop(options);
}

void CMainFrame::ToggleQuickBar() {
    if (m_quickBarShown) {
        m_listRect.top -= kQuickBarHeight;
        if (m_quickBar.m_hWnd) m_quickBar.DestroyWindow();
        m_headerBar.m_quickBar = 0;
        m_quickBarShown = false;
    } else {
        if (!m_quickBar.Create(this, m_quickBarRect, kQuickBarId)) return;
        m_quickBar.MoveWindow(0, m_headerRect.bottom - 1, m_headerRect.Width(), kQuickBarHeight);
        BringToTop(&m_quickBar);
        m_listRect.top += kQuickBarHeight;
        m_headerBar.m_quickBar = 1;
        m_quickBarShown = true;
    }
    LayoutList();
}

void CMainFrame::OnUpdateQuickBar(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_quickBarShown); }

}  // namespace agendo
