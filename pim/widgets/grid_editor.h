// What every in-place editor of the field grid shares: its row, its
// cancelled flag (set by Escape), the grid's editor-done message, and a
// lifetime that lets the grid delete it from inside that very message.
//
// The grid answers an editor's done message by reading the value and
// discarding the editor, while the editor's own handler (a focus loss, a
// picked day, a closed list) is still on the stack. Discard destroys the
// window at once but deletes the object only when the last of its handlers
// has returned; a discarded editor reports nothing more.
#pragma once
#include "pim/widgets/pim_build.h"
#include "platform/classlib/wnd.h"

template <class Base>
class CGridEditor : public Base {
public:
    CGridEditor(PimBuild build, UINT id) : m_done(ParamsOf(build).editorDone), m_id(id) {}
    CGridEditor(const CGridEditor&) = delete;
    CGridEditor& operator=(const CGridEditor&) = delete;

    int Row() const { return m_row; }
    UINT EditorId() const { return m_id; }
    BOOL IsCancelled() const { return m_cancelled; }
    BOOL IsDiscarded() const { return m_discarded; }

    // The grid's only way to delete an editor.
    void Discard() {
        Hold hold(this);
        m_discarded = TRUE;
        if (this->m_hWnd) this->DestroyWindow();
    }

    // Enter or Escape hands the focus to the grid, which ends the edit;
    // Escape marks it cancelled first, so the grid leaves the value alone.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
            Hold hold(this);
            if (msg->wParam == VK_ESCAPE) m_cancelled = TRUE;
            if (HWND parent = ::GetParent(this->m_hWnd)) ::SetFocus(parent);
            return TRUE;
        }
        return Base::PreTranslateMessage(msg);
    }

protected:
    // The control as a child of the grid over `rect`, with the editor's id,
    // focused at once; FALSE when it could not be made.
    BOOL CreateEditor(DWORD style, const RECT& rect, CWnd* grid, int row) {
        m_row = row;
        if (!Base::Create(style, rect, grid, m_id)) return FALSE;
        this->SetFocus();
        return TRUE;
    }

    // Keeps the object alive while one of its handlers runs.
    class Hold {
    public:
        explicit Hold(CGridEditor* editor) : m_editor(editor) { ++editor->m_depth; }
        ~Hold() {
            if (--m_editor->m_depth == 0 && m_editor->m_discarded) delete m_editor;
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        CGridEditor* m_editor;
    };

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        Hold hold(this);
        return Base::WindowProc(message, wParam, lParam);
    }
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        Hold hold(this);
        return Base::OnChildNotify(message, wParam, lParam, result);
    }

    // Tells the grid (the parent) that the edit is over; nothing once discarded.
    void SendDone() {
        if (m_discarded || !this->m_hWnd) return;
        ::SendMessageW(::GetParent(this->m_hWnd), m_done, WPARAM(m_id), LPARAM(m_row));
    }

    UINT m_done;
    UINT m_id;
    int m_row = 0;
    BOOL m_cancelled = 0;

private:
    int m_depth = 0;
    BOOL m_discarded = 0;
};
