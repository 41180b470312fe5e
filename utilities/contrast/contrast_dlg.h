// Contrast's two dialogs: the horizontal slider with a progress bar under it
// (portrait screen) and the vertical slider (landscape screen). Both start at
// the stored position and apply every move at once.
#pragma once
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"

// What the two dialogs share: the icons, the slider's range and ticks, the
// stored position, and a move applied.
class CContrastDlgBase : public CDialog {
public:
    CContrastDlgBase(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent) {}
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CSliderCtrl m_slider;

protected:
    // Stores the slider's position and hands it to the panel.
    void ApplySliderPosition();
};

class CContrastDlg : public CContrastDlgBase {
public:
    explicit CContrastDlg(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Taken raw: the cracked handler names only scroll bars, and the
    // progress bar follows the slider alone.
    LRESULT OnHScrollMessage(WPARAM wParam, LPARAM lParam);

    CProgressCtrl m_progress;

    DECLARE_MESSAGE_MAP()
};

class CContrastRotDlg : public CContrastDlgBase {
public:
    explicit CContrastRotDlg(CWnd* pParent = nullptr);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);

    DECLARE_MESSAGE_MAP()
};
