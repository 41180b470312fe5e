/*
 * Holds a picture's note settings: the play-sound check box, the sound file path and the note
 * text, moved between controls and members by DoDataExchange. Browse and Test Sound read the
 * controls first, so they act on what is typed. The soft input panel is shown while either edit
 * box has the focus, and hidden when it leaves or when the dialog closes.
 */
#include "gallery/dialogs/note_info_dlg.h"

#include "gallery/res/ids.h"
#include "platform/classlib/ddx.h"
#include "platform/classlib/filedlg.h"
#include "platform/user/sip.h"
#include "platform/user/sound.h"
#include "gallery/pictures/texts.h"

BEGIN_MESSAGE_MAP(CNoteInfoDlg, CDialog)
    ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_TEST_SOUND, OnTestSound)
    ON_EN_SETFOCUS(IDC_NOTE, OnEditFocus)
    ON_EN_SETFOCUS(IDC_SOUND_FILE, OnEditFocus)
    ON_EN_KILLFOCUS(IDC_NOTE, OnEditLeave)
    ON_EN_KILLFOCUS(IDC_SOUND_FILE, OnEditLeave)
END_MESSAGE_MAP()

namespace {}  // namespace

CNoteInfoDlg::CNoteInfoDlg(CWnd* pParent) : CDialog(IDD_NOTE_INFO, pParent) {}

void CNoteInfoDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Check(pDX, IDC_PLAY_SOUND, m_playSound);
    DDX_Text(pDX, IDC_SOUND_FILE, m_soundFile);
    DDX_Text(pDX, IDC_NOTE, m_note);
}

void CNoteInfoDlg::OnBrowse() {
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, OviraText(IDS_SOUND_FILTER), this);
    if (dlg.DoModal() != IDOK) return;
    // Controls are read before the path is set, because UpdateData(FALSE) rewrites every control
    // and would otherwise drop an unsaved note or check box.
    UpdateData(TRUE);
    m_soundFile = dlg.GetPathName();
    UpdateData(FALSE);
}

// The sound goes to the layer's sound output only, never to another program.
void CNoteInfoDlg::OnTestSound() {
    // The path is read from the control, so a typed but unconfirmed file is the one played; an
    // empty path plays nothing.
    UpdateData(TRUE);
    if (!m_soundFile.IsEmpty()) PlaySoundW(m_soundFile, nullptr, SND_ASYNC | SND_FILENAME);
}

void CNoteInfoDlg::OnEditFocus() { SipShowIM(SIPF_ON); }

void CNoteInfoDlg::OnEditLeave() { SipShowIM(SIPF_OFF); }

void CNoteInfoDlg::OnOK() {
    // The panel is hidden here too, since closing may not send a kill-focus to the edit box.
    SipShowIM(SIPF_OFF);
    CDialog::OnOK();
}

void CNoteInfoDlg::OnCancel() {
    SipShowIM(SIPF_OFF);
    CDialog::OnCancel();
}
