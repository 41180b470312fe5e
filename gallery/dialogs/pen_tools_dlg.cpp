/*
 * Moves the chosen colour and width list indices between the two combo boxes and m_colour and
 * m_width.
 */
#include "gallery/dialogs/pen_tools_dlg.h"

#include "gallery/res/ids.h"
#include "platform/classlib/ddx.h"

CPenToolsDlg::CPenToolsDlg(CWnd* pParent) : CDialog(IDD_PEN_TOOLS, pParent) {}

void CPenToolsDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_CBIndex(pDX, IDC_PEN_COLOUR, m_colour);
    DDX_CBIndex(pDX, IDC_PEN_WIDTH, m_width);
}
