// Note information: whether the picture's sound plays when it opens, the
// sound file, and the note. The document fills and reads the fields.
#pragma once
#include "platform/classlib/dialog.h"

class CNoteInfoDlg : public CDialog {
public:
    explicit CNoteInfoDlg(CWnd* pParent = nullptr);
    int m_playSound = 0;
    CString m_soundFile;
    CString m_note;

    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    void OnBrowse();
    void OnTestSound();
    void OnEditFocus();
    void OnEditLeave();
    DECLARE_MESSAGE_MAP()
};
