// Contrast's two dialogs: the horizontal slider with a progress bar under it
// (portrait screen) and the vertical slider (landscape screen). Both start at
// the stored position and apply every move at once; when the screen turns
// while one is up, it ends with kTurned, for the other to take its place.
#pragma once
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"

// What the two dialogs share: the icons, the slider's range and ticks, the
// stored position, and a move applied.
class CContrastDlgBase : public CDialog {
public:
    // What a dialog ends with when the screen turned under it.
    static constexpr INT_PTR kTurned = 1000;

    // `rotated`: the dialog made for the landscape screen.
    CContrastDlgBase(UINT nIDTemplate, CWnd* pParent, bool rotated)
        : CDialog(nIDTemplate, pParent), m_rotated(rotated) {}
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // The screen's change notices: a screen that turned ends the dialog.
    LRESULT OnScreenChange(WPARAM wParam, LPARAM lParam);

    CSliderCtrl m_slider;

protected:
    // Stores the slider's position and hands it to the panel.
    void ApplySliderPosition();

    DECLARE_MESSAGE_MAP()

private:
    bool m_rotated;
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
