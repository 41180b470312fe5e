/*
 * Runs Contrast's two dialogs on one shared base. The base binds the slider, gives it the 0..63
 * range and the stored position, and watches display and setting changes, ending the dialog with
 * kTurned once the screen's orientation no longer matches the one it was built for. The horizontal
 * dialog moves a progress bar along with its slider on WM_HSCROLL, and the rotated one reacts to
 * WM_VSCROLL. Each scroll message stores the slider position and hands it to the panel.
 */
#include "utilities/contrast/contrast_dlg.h"

#include "platform/classlib/app.h"
#include "platform/classlib/ddx.h"
#include "platform/shell/rotation.h"
#include "utilities/contrast/contrast_ids.h"
#include "utilities/contrast/contrast_setting.h"

void CContrastDlgBase::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, IDC_SLIDER, m_slider); }

BOOL CContrastDlgBase::OnInitDialog() {
    CDialog::OnInitDialog();
    HICON icon = AfxGetApp()->LoadIcon(IDI_CONTRAST);
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    m_slider.SetTicFreq(1);
    m_slider.SetRange(contrast::kMinPosition, contrast::kMaxPosition);
    // The slider starts from the store (31 when nothing is stored), so a dialog opened after a
    // turn starts where the last move left the other one.
    m_slider.SetPos(contrast::LoadPosition());
    return TRUE;
}

void CContrastDlgBase::ApplySliderPosition() { contrast::ApplyPosition(m_slider.GetPos()); }

BEGIN_MESSAGE_MAP(CContrastDlgBase, CDialog)
    ON_MESSAGE(WM_DISPLAYCHANGE, OnScreenChange)
    ON_MESSAGE(WM_SETTINGCHANGE, OnScreenChange)
END_MESSAGE_MAP()

// The position is stored at every move, so the other dialog starts where
// this one was left.
LRESULT CContrastDlgBase::OnScreenChange(WPARAM, LPARAM) {
    // Example: a portrait dialog (m_rotated false) that sees ReadIsRotate become nonzero ends with
    // kTurned, and InitInstance's loop then opens the rotated dialog.
    if ((ReadIsRotate() != 0) != m_rotated) EndDialog(int(kTurned));
    return Default();
}

BEGIN_MESSAGE_MAP(CContrastDlg, CContrastDlgBase)
    ON_MESSAGE(WM_HSCROLL, OnHScrollMessage)
END_MESSAGE_MAP()

CContrastDlg::CContrastDlg(CWnd* pParent) : CContrastDlgBase(IDD_CONTRAST, pParent, false) {}

void CContrastDlg::DoDataExchange(CDataExchange* pDX) {
    CContrastDlgBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
}

BOOL CContrastDlg::OnInitDialog() {
    CContrastDlgBase::OnInitDialog();
    // The range is the same as the slider's, so the slider position is used as the bar position
    // unchanged.
    m_progress.SetRange(contrast::kMinPosition, contrast::kMaxPosition);
    m_progress.SetStep(1);
    m_progress.SetPos(m_slider.GetPos());
    return TRUE;
}

LRESULT CContrastDlg::OnHScrollMessage(WPARAM, LPARAM lParam) {
    // Only the slider's own notice moves the bar, but every horizontal scroll message applies the
    // position.
    if (reinterpret_cast<HWND>(lParam) == m_slider.m_hWnd) m_progress.SetPos(m_slider.GetPos());
    ApplySliderPosition();
    return Default();
}

BEGIN_MESSAGE_MAP(CContrastRotDlg, CContrastDlgBase)
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

CContrastRotDlg::CContrastRotDlg(CWnd* pParent) : CContrastDlgBase(IDD_CONTRAST_ROTATED, pParent, true) {}

void CContrastRotDlg::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    // nSBCode is not looked at, so each vertical scroll notice stores and sends the position.
    ApplySliderPosition();
    CContrastDlgBase::OnVScroll(nSBCode, nPos, pScrollBar);
}
