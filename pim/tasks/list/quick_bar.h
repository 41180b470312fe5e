// CQuickBar: the quick-entry bar under the header bar. A subject typed into
// its edit becomes a new task when the edit loses the focus (kMsgQuickCreate
// to the frame, with the importance the high or low button chose).
#pragma once
#include "pim/widgets/icon_button.h"
#include "platform/classlib/controls.h"

namespace agendo {

constexpr UINT kQuickBarId = 133;
constexpr UINT kQuickHighId = 1002;
constexpr UINT kQuickLowId = 1003;
constexpr UINT kQuickEditId = 1004;
constexpr int kQuickBarHeight = 22;

class CQuickBar : public CWnd {
public:
    BOOL Create(CWnd* parent, const RECT& rect, UINT id = kQuickBarId);

    int m_importance = 1;
    CEdit& Edit() { return m_edit; }
    CIconButton& HighButton() { return m_high; }
    CIconButton& LowButton() { return m_low; }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    void Mark(int importance, CIconButton& button);
    void OnEditFocus();
    void OnEditLeft();

    CIconButton m_high{PimBuild::Tasks};
    CIconButton m_low{PimBuild::Tasks};
    CEdit m_edit;
};

}  // namespace agendo
