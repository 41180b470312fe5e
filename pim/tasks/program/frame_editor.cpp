// Opening the task editor over the list: for a new task ("Новое де") or on
// the task the card shows.
#include "pim/tasks/editor/entry_prop_view.h"
#include "pim/tasks/program/main_frame.h"

namespace agendo {

BOOL CMainFrame::OpenEditor(bool existing, bool notesPage) {
    CRect client;
    GetClientRect(&client);
    CRect place(client.left, client.top + kViewBandHeight, client.right, PanelBottom());
    auto* editor = new CEntryPropView(existing, m_options);
    // Known before it is made: a new task's subject editor brings the input
    // panel up while the view is being created, and the frame fits the view to it.
    m_editorView = editor;
    if (!editor->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, place, this, kEditorViewId)) {
        m_editorView = nullptr;
        delete editor;
        return FALSE;
    }
    // From now on the view goes with its window.
    editor->m_bAutoDelete = true;
    ::SetWindowPos(editor->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (notesPage) editor->ShowNotesPage();
    return TRUE;
}

void CMainFrame::OnNewTask() {
    if (m_editorView && m_editorView->m_hWnd) m_editorView->DestroyWindow();
    m_editorView = nullptr;
    SetCommandBar(kEditMode);
    ResetCurrentTask();
    OpenEditor(false, false);
}

// The card asks for the editor on its task, with 1 on the notes page.
LRESULT CMainFrame::OnOpenEditor(WPARAM notesPage, LPARAM) {
    CopyTaskRecord(&m_openRecord, CurrentTask());
    if (!OpenEditor(true, notesPage == 1)) return 0;
    m_editingExisting = true;
    if (m_cardView) {
        m_cardView->ShowWindow(SW_HIDE);
        if (m_cardView->m_hWnd) m_cardView->DestroyWindow();
        m_cardView = nullptr;
    }
    return 0;
}

}  // namespace agendo
