// The field grid's in-place editors besides the time edit: a text edit
// (contacts), a date picker (both builds), a drop-down choice list and an
// editable subject combo with suggestions (tasks). Each is laid over a
// row's value cell, focused at once, and tells the grid when it is done
// (see grid_editor.h).
#pragma once
#include "pim/widgets/grid_editor.h"
#include "platform/classlib/controls.h"

// The contacts program's close request waiting for the text editor's commit.
bool& GridClosePending();

class CGridEdit : public CGridEditor<CEdit> {
public:
    CGridEdit() : CGridEditor<CEdit>(PimBuild::Contacts, kGridEditId) {}
    BOOL Create(CWnd* grid, const RECT& rect, int row);
    // What losing the focus does: the done message, then a waiting close.
    void RunFocusLossStep();

protected:
    void OnKillFocus(CWnd* newWnd);
    void OnSetFocus(CWnd* oldWnd);
    void OnSelectAll();
    void OnCut() { Cut(); }
    void OnCopy() { Copy(); }
    void OnPaste() { Paste(); }
    void OnDelete();
    void OnUndo() { SendMessage(EM_UNDO); }
    void OnRedo() {}
    DECLARE_MESSAGE_MAP()
};

// Reports done when a day is picked in its calendar, on Enter, and when it
// loses the focus after the person changed the date (typed, stepped or
// picked): the date shown is what the grid takes. A focus loss with the date
// as it opened reports nothing, so a row without a date keeps none.
class CGridDate : public CGridEditor<CDateTimeCtrl> {
public:
    explicit CGridDate(PimBuild build) : CGridEditor<CDateTimeCtrl>(build, ParamsOf(build).dateEditorId) {}
    BOOL Create(CWnd* grid, const RECT& rect, int row);
    // The person changed the date since the picker opened.
    bool Changed() const { return m_changed; }
    // Reports done when the date was changed (the edit is ending some other
    // way: the editor is closing); true when it did.
    bool ReportIfChanged();
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    // The calendar's notifications come to the picker itself.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCloseUp(NMHDR*, LRESULT* result);
    void OnDateChange(NMHDR*, LRESULT* result);
    void OnKillFocus(CWnd* newWnd);
    DECLARE_MESSAGE_MAP()

private:
    bool m_changed = false;
    bool m_entered = false;  // Enter ended the edit
};

class CGridChoiceCombo : public CGridEditor<CComboBox> {
public:
    CGridChoiceCombo() : CGridEditor<CComboBox>(PimBuild::Tasks, kGridChoiceComboId) {}
    BOOL Create(CWnd* grid, const RECT& rect, int row);
    // The row's text when the combo opened.
    CString m_savedText;

protected:
    void OnEnded() { SendDone(); }
    BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};

class CGridTextCombo : public CGridEditor<CComboBox> {
public:
    CGridTextCombo() : CGridEditor<CComboBox>(PimBuild::Tasks, kGridTextComboId) {}
    BOOL Create(CWnd* grid, const RECT& rect, int row);

protected:
    void OnEnded() { SendDone(); }
    void OnCopy() { SendMessage(WM_COPY); }
    void OnPaste() { SendMessage(WM_PASTE); }
    DECLARE_MESSAGE_MAP()
};
