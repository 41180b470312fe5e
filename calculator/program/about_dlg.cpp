/*
 * Builds the About box from the IDD_ABOUTBOX dialog template.
 */
#include "calculator/program/about_dlg.h"

#include "calculator/res/ids.h"

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(IDD_ABOUTBOX, parent) {}
