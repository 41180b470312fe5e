// CContactBar: the strip under the command bar with the layout button
// (its menu switches the list's six layouts; its caption names the one in
// use), the reset button (all contacts again) and the search edit, whose
// every change filters the list by the typed beginning.
#pragma once
#include "pim/contacts/res/ids.h"
#include "pim/widgets/icon_button.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dc.h"

namespace addrix {

constexpr UINT IDC_SEARCH_EDIT = 7883;
constexpr UINT IDC_LAYOUT_BUTTON = 7884;
constexpr UINT IDC_RESET_BUTTON = 7882;
// The search edit tells the bar that its text changed.
constexpr UINT WM_SEARCH_CHANGED = WM_USER + 101;

class CSearchEdit : public CEdit {
protected:
    void OnSetFocus(CWnd* oldWnd);
    void OnChange();
    DECLARE_MESSAGE_MAP()
};

class CContactBar : public CWnd {
public:
    CContactBar();
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    // The layout the bar shows on its button.
    void SetLayout(int layout);
    int Layout() const { return m_layout; }
    CString LayoutCaption() const;

    CSearchEdit& SearchEdit() { return m_search; }
    CIconButton& LayoutButton() { return m_layoutButton; }
    CIconButton& ResetButton() { return m_resetButton; }
    // A layout chosen as from the layout menu.
    void ChooseLayout(UINT command);

protected:
    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    void OnLayoutButton();
    void OnResetButton();
    LRESULT OnSearchChanged(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    CRect m_layoutRect{0, 4, 100, 21};
    CRect m_resetRect{3, 3, 19, 19};
    CSearchEdit m_search;
    CIconButton m_layoutButton{PimBuild::Contacts};
    CIconButton m_resetButton{PimBuild::Contacts};
    int m_layout = 0;
    CFont m_captionFont;
};

}  // namespace addrix
