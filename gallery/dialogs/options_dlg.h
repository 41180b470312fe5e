// Options: start-up and display (page 0), the slide show (page 1) and the
// hardware buttons (page 2), over one tab strip along the bottom edge. The
// frame fills the fields and, after OK, stores them.
#pragma once
#include <array>

#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"

class COptionsDlg : public CDialog {
public:
    static constexpr int kMinSlideDelay = 1500;
    static constexpr int kMaxSlideDelay = 20000;

    explicit COptionsDlg(CWnd* pParent = nullptr);

    CTabCtrl m_tabs;
    CString m_openFile;
    int m_showName = 0;
    int m_slideEffect = 0;
    int m_startView = -1;
    int m_slideDelay = 0;
    int m_autoFit = 0;
    std::array<int, 4> m_hotkey{};
    int m_useHotkey = 0;
    CRect m_client;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    // Shows the controls of page `page` and hides the others'.
    void ShowPage(int page);

    void OnBrowse();
    void OnTabChange(NMHDR* pNMHDR, LRESULT* pResult);
    void OnEditFocus();
    void OnEditLeave();
    DECLARE_MESSAGE_MAP()
};
