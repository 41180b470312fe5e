// CDetailView: the contact editor. A field page (the field grid, a row for
// each editor row) and a notes page, switched by a two-tab strip along the
// bottom. It reads the frame's contact when it is made and writes the edited
// rows back into the live fields when it goes; saving is the frame's
// business.
#pragma once
#include <memory>

#include "pim/contacts/record/contact_fields.h"
#include "pim/contacts/res/ids.h"
#include "pim/widgets/field_grid.h"
#include "pim/widgets/icon_tab_ctrl.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/view.h"

namespace addrix {

constexpr UINT IDC_EDITOR_GRID = 1203;
constexpr UINT IDC_NOTES = 7865;
constexpr UINT IDC_PAGE_TABS = 100;

class CDetailView : public CView {
    DECLARE_DYNCREATE(CDetailView)
public:
    CDetailView();
    ~CDetailView() override;

    CFieldGrid& Grid() { return m_grid; }
    CEdit& Notes() { return m_notes; }
    CIconTabCtrl* Tabs() const { return m_pTabs.get(); }
    int Page() const { return m_page; }
    // What the editor shows now: its rows and the notes page.
    EditorValues Values() const;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnDraw(CDC* pDC) override;

protected:
    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    void OnEditCopy();
    void OnEditCut();
    void OnEditClear();
    void OnEditPaste();
    void OnEditSelectAll();
    void OnEditUndo();
    DECLARE_MESSAGE_MAP()

private:
    void AddRows();
    void WriteBack();

    CEdit m_notes;
    CFieldGrid m_grid{PimBuild::Contacts};
    int m_page = 0;
    std::unique_ptr<CIconTabCtrl> m_pTabs;
    bool m_written = false;
};

}  // namespace addrix
