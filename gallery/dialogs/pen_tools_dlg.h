// Pen Tools: the annotation pen's colour (an index of PenColors) and width
// (the index is the width less one).
#pragma once
#include "platform/classlib/dialog.h"

class CPenToolsDlg : public CDialog {
public:
    explicit CPenToolsDlg(CWnd* pParent = nullptr);
    int m_colour = -1;
    int m_width = -1;
    void DoDataExchange(CDataExchange* pDX) override;
};
