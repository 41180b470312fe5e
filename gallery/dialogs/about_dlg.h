// The About box, centred over its owner; OK is in its caption, and Enter and
// Escape close it.
#pragma once
#include "platform/classlib/dialog.h"

class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
};
