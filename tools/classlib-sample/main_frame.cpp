/*
 * Builds the sketch's main frame and runs its Properties command. Creating the frame makes the
 * command bar from the menu resource, then a toolbar along the bottom, and any failure cancels the
 * window's creation. Properties copies the active document's settings into the dialog and, only on
 * OK, copies them back, marks the document modified and redraws its views.
 */
#include "tools/classlib-sample/main_frame.h"

#include "platform/classlib/app.h"

#include "tools/classlib-sample/properties_dlg.h"
#include "tools/classlib-sample/res/ids.h"
#include "tools/classlib-sample/sketch_doc.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_EDIT_PROPERTIES, OnProperties)
END_MESSAGE_MAP()

// The frame's own class, which other processes find as "WCE_SKETCH".
BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& cs) {
    if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
    return AfxUseFrameClass(cs, u"SKETCH", IDR_MAINFRAME);
}

int CMainFrame::OnCreate(LPCREATESTRUCTW lpcs) {
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    // Returning -1 makes the frame's creation fail, so there is no window with a bar missing.
    if (!m_commandBar.Create(this) || !m_commandBar.InsertMenuBar(IDR_MAINFRAME) || !m_commandBar.AddAdornments()) {
        TRACE(u"Failed to create the command bar\n");
        return -1;
    }
    if (!m_toolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM) || !m_toolBar.LoadToolBar(IDR_MAINFRAME)) {
        TRACE(u"Failed to create the toolbar\n");
        return -1;
    }
    // Lays out again once both bars exist, so the view fits between them.
    RecalcLayout();
    return 0;
}

void CMainFrame::OnProperties() {
    auto* doc = static_cast<CSketchDoc*>(GetActiveDocument());
    if (!doc) return;
    CPropertiesDlg dlg(this);
    dlg.m_name = doc->m_name;
    dlg.m_size = doc->m_size;
    dlg.m_outline = doc->m_outline;
    dlg.m_shape = doc->m_shape;
    dlg.m_colour = doc->m_colour;
    // Cancel leaves the document unchanged and unmodified.
    if (dlg.DoModal() != IDOK) return;
    doc->m_name = dlg.m_name;
    doc->m_size = dlg.m_size;
    doc->m_outline = dlg.m_outline;
    doc->m_shape = dlg.m_shape;
    doc->m_colour = dlg.m_colour;
    doc->SetModifiedFlag();
    doc->UpdateAllViews(nullptr);
}
