// The About box: the program's name and version with its two pictures.
#pragma once
#include "platform/classlib/dialog.h"

class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CWnd* parent = nullptr);
};
