// The task editor opened in Agendo's frame, and its rows' commits driven as
// the grid hands them over.
#pragma once
#include "pim/tasks/editor/entry_prop_view.h"
#include "pim/tasks/res/ids.h"
#include "pim/tasks/tests/frame_support.h"

namespace agendo_test {

class EditorTest : public FrameTest {
protected:
    agendo::CEntryPropView* editor() { return static_cast<agendo::CEntryPropView*>(frame()->m_editorView); }
    CFieldGrid& grid() { return editor()->Grid(); }
    agendo::CTaskRows& rows() { return editor()->Rows(); }
    CString Row(int row) { return grid().GetItemText(row, 1); }

    // "Новое де".
    agendo::CEntryPropView* NewTask() {
        frame()->SendMessage(WM_COMMAND, ID_NEWTASK);
        t.PumpUntilIdle();
        return editor();
    }
    // The stored task in list row `row`, opened in the editor as a person
    // does it: its card first, then a tap on the card.
    agendo::CEntryPropView* EditRow(int row) {
        frame()->SendMessage(agendo::kMsgOpenCard, WPARAM(row));
        t.PumpUntilIdle();
        frame()->SendMessage(agendo::kMsgOpenEditor, 0);
        t.PumpUntilIdle();
        return editor();
    }
    // What the grid does when an editor reports its value: the row shows it,
    // then the rules act on it.
    void Commit(int row, const CString& text, int entry = -1, UINT editorId = kGridChoiceComboId,
                COleDateTime date = COleDateTime()) {
        CGridCommit c;
        c.editorId = editorId;
        c.row = row;
        c.text = text;
        c.entry = entry;
        c.savedText = Row(row);
        c.date = date;
        grid().SetItemText(row, 1, text);
        rows().CommitRow(grid(), c);
        t.PumpUntilIdle();
    }
    void CommitDate(int row, const COleDateTime& date) {
        Commit(row, date.Format(VAR_DATEVALUEONLY), -1, kGridTasksDateId, date);
    }
    // Typed into the open subject editor, which then reports it.
    void TypeSubject(const CString& text) {
        CGridTextCombo* combo = grid().TextCombo();
        ASSERT_NE(combo, nullptr);
        combo->SetWindowText(text);
        grid().SendMessage(ParamsOf(PimBuild::Tasks).editorDone, kGridTextComboId, agendo::kRowSubject);
        t.PumpUntilIdle();
    }
    // A tap in a row's value cell.
    void TapRow(int row, int dx = 20) {
        RECT cell = grid().GetCellRect(row, 1);
        POINT p{cell.left + dx, (cell.top + cell.bottom) / 2};
        ClientToScreen(grid().m_hWnd, &p);
        t.Tap(p.x, p.y);
    }
    int Beeps() {
        int n = 0;
        for (const auto& call : t.Calls()) n += call.kind == "beep";
        return n;
    }
    // Closes the editor as the close button does.
    void CloseEditor() {
        frame()->CloseTopView(FALSE);
        t.PumpUntilIdle();
    }
    static COleDateTime Day(int y, int m, int d, int h = 0, int min = 0) { return COleDateTime(y, m, d, h, min, 0); }
    static COleDateTime Ole(const SYSTEMTIME& st) { return COleDateTime(st); }
    static SYSTEMTIME Sys(const COleDateTime& d) { return agendo::ToSystem(d); }
};

}  // namespace agendo_test
