// CCategoryBar: the category picker's entry line with Add and Delete buttons,
// a modeless child dialog made from the program's own template. Add sends the
// parent kCategoryBarMsg with wParam 1 and lParam the typed name (valid only
// during the call); Delete sends it with wParam 0 and lParam 0.
#pragma once
#include "pim/widgets/pim_build.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"

constexpr UINT kCategoryBarMsg = WM_USER + 17;

class CCategoryBar : public CDialog {
public:
    explicit CCategoryBar(PimBuild build);
    ~CCategoryBar() override;

    // The bar's template made a child of `parent`.
    BOOL Create(CWnd* parent);

    CString m_name;  // the entered name, exchanged with the edit

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Enter and Escape stay in the bar; the picker is left by its owner.
    void OnOK() override {}
    void OnCancel() override {}

protected:
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    void OnAdd();
    void OnDelete();

    PimBuild m_build;
    CEdit m_edit;
    HBRUSH m_white = nullptr;  // contacts build: the bar paints on white
};
