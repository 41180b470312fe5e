// Copy, Cut and Paste through the clipboard: tiling, moved references and
// their undo, text to and from other programs, and the failures.
#include <gtest/gtest.h>

#include "engine/model/apperror.h"
#include "engine/model/heap.h"
#include "engine/edit/undo.h"
#include "lumo_fixture.h"
#include "platform/kernel/memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/control_defs.h"
#include "sheetapp/grid/clipboard.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/grid/cell_edit.h"
#include "engine/model/session.h"

namespace {

class ClipboardTest : public LumoTest {
protected:
    void Command(UINT id) {
        SendMessageW(app->hwndMain, WM_COMMAND, id, 0);
        harness.PumpUntilIdle();
    }
    // A cell's formula as the formula bar shows it ("=Sum(C1:C3)").
    std::u16string Formula(int column, int row) { return CellText(column, row); }
    bool SelectionIs(int col1, int row1, int col2, int row2) {
        const CellRange& r = Sheet().selection.range;
        return r.col1 == col1 && r.row1 == row1 && r.col2 == col2 && r.row2 == row2;
    }
    // The clipboard's text as another program asks for it (promised text is
    // rendered then); empty when there is none.
    std::u16string ClipboardText() {
        std::u16string text;
        if (!OpenClipboard(nullptr)) return text;
        if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
            const auto* p = static_cast<const char16_t*>(LocalLock(block));
            for (size_t i = 0; p && i < LocalSize(block) / 2 && p[i]; ++i) text.push_back(p[i]);
            LocalUnlock(block);
        }
        CloseClipboard();
        return text;
    }
};

TEST_F(ClipboardTest, APasteGoesToTheTargetOrRepeatsOverASelectionItTiles) {
    Enter(0, 0, u"1");
    Enter(1, 0, u"2");
    Enter(0, 1, u"x");
    Select(0, 0, 1, 1);
    Command(ID_EDIT_COPY);
    Select(3, 4, 3, 4);  // D5
    Command(ID_EDIT_PASTE);
    EXPECT_TRUE(SelectionIs(3, 4, 4, 5));
    EXPECT_EQ(CellText(4, 4), u"2");
    EXPECT_EQ(CellText(3, 5), u"x");

    Select(2, 0, 5, 3);  // C1:F4: the 2 x 2 block four times
    Command(ID_EDIT_PASTE);
    EXPECT_TRUE(SelectionIs(2, 0, 5, 3));
    for (int c = 2; c <= 5; c += 2)
        for (int r = 0; r <= 3; r += 2) {
            EXPECT_EQ(CellText(c, r), u"1");
            EXPECT_EQ(CellText(c + 1, r), u"2");
            EXPECT_EQ(CellText(c, r + 1), u"x");
            EXPECT_EQ(CellText(c + 1, r + 1), u"");
        }
    // Undo takes the whole repeated paste back; Redo makes it again without
    // the clipboard.
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(CellText(4, 2), u"");
    user::clipboard::PutText(u"other");
    Command(ID_EDIT_REDO);
    EXPECT_EQ(CellText(4, 2), u"1");
    EXPECT_EQ(CellText(5, 3), u"");
}

TEST_F(ClipboardTest, CutAndPasteMovesTheReferencesAndUndoRestoresBoth) {
    Enter(0, 0, u"1");
    Enter(0, 1, u"2");
    Enter(0, 2, u"=$A$1+A2");
    Enter(1, 0, u"=Sum(A1:A3)");
    Select(0, 0, 0, 2);
    Command(ID_EDIT_CUT);
    EXPECT_EQ(CellText(0, 0), u"");                  // cleared at once
    EXPECT_EQ(ClipboardText(), u"1\r\n2\r\n3\r\n");  // the cells as they showed

    Select(2, 0, 2, 0);
    Command(ID_EDIT_PASTE);
    EXPECT_EQ(Formula(1, 0), u"=Sum(C1:C3)");
    EXPECT_EQ(Formula(2, 2), u"=$C$1+C2");
    EXPECT_DOUBLE_EQ(Value(1, 0)->Number(), 6);
    EXPECT_TRUE(SelectionIs(2, 0, 2, 2));

    // A second paste of the same cut leaves the moved references alone.
    Select(4, 0, 4, 0);
    Command(ID_EDIT_PASTE);
    EXPECT_EQ(Formula(1, 0), u"=Sum(C1:C3)");
    Command(ID_EDIT_UNDO);

    Command(ID_EDIT_UNDO);  // the paste at C1
    EXPECT_EQ(Formula(1, 0), u"=Sum(A1:A3)");
    EXPECT_EQ(CellText(2, 0), u"");
    EXPECT_EQ(CellText(2, 2), u"");
    Command(ID_EDIT_UNDO);  // the cut
    EXPECT_EQ(Formula(0, 2), u"=$A$1+A2");
    EXPECT_DOUBLE_EQ(Value(1, 0)->Number(), 6);

    Command(ID_EDIT_REDO);
    Command(ID_EDIT_REDO);
    EXPECT_EQ(Formula(1, 0), u"=Sum(C1:C3)");
    EXPECT_EQ(Formula(2, 2), u"=$C$1+C2");
}

TEST_F(ClipboardTest, ACutPastedOnAnotherSheetMovesNoReferences) {
    Enter(0, 0, u"5");
    Enter(1, 0, u"=A1");
    Select(0, 0, 0, 0);
    Command(ID_EDIT_CUT);
    ActivateSheet(*app->doc, 1);
    Select(0, 0, 0, 0);
    Command(ID_EDIT_PASTE);
    EXPECT_EQ(CellText(0, 0), u"5");
    ActivateSheet(*app->doc, 0);
    EXPECT_EQ(Formula(1, 0), u"=A1");
}

TEST_F(ClipboardTest, ACutWhoseSheetIsGoneIsNotPasted) {
    ActivateSheet(*app->doc, 1);
    Enter(0, 0, u"5");
    Select(0, 0, 0, 0);
    Command(ID_EDIT_CUT);
    WorkbookDeleteSheet(*app->doc, 1);
    Select(3, 3, 3, 3);
    Command(ID_EDIT_PASTE);
    EXPECT_EQ(CellText(3, 3), u"");
    ASSERT_FALSE(harness.Calls().empty());
    EXPECT_EQ(harness.Calls().back().text, LoadAppString(IDS_CUT_SOURCE_GONE));
    EXPECT_EQ(UndoDescription(UndoHistoryOf(CurrentSession())), std::u16string(u"Cut"));
}

TEST_F(ClipboardTest, TheCopiedTextIsRenderedOnlyWhileItsSheetIsThere) {
    Enter(0, 0, u"1");
    Enter(1, 0, u"2");
    Enter(0, 1, u"x");
    Select(0, 0, 1, 1);
    Command(ID_EDIT_COPY);
    EXPECT_EQ(ClipboardText(), u"1\t2\r\nx\t\r\n");
    Command(ID_EDIT_COPY);
    WorkbookDeleteSheet(*app->doc, 0);
    EXPECT_EQ(ClipboardText(), u"");  // promised, but its cells are gone
    // A workbook that is replaced renders what it promised first.
    Enter(0, 0, u"9");
    Select(0, 0, 0, 0);
    Command(ID_EDIT_COPY);
    app->doc->modified = 0;
    Command(ID_FILE_NEW);
    EXPECT_EQ(ClipboardText(), u"9\r\n");
}

// The desktop's clipboard takes text from both Copy (text promised) and Cut
// (text given at once), through the bridge's plain-text read.
TEST_F(ClipboardTest, CopyAndCutBothReachTheDesktopBridge) {
    Enter(0, 0, u"1");
    Enter(1, 0, u"Копия");
    Select(0, 0, 1, 0);
    for (UINT command : {ID_EDIT_COPY, ID_EDIT_CUT}) {  // Cut last: it clears the cells
        user::clipboard::PutText(u"desktop");
        Command(command);
        std::u16string text;
        ASSERT_TRUE(user::clipboard::GetText(&text)) << command;
        EXPECT_EQ(text, u"1\tКопия\r\n") << command;
    }
}

TEST_F(ClipboardTest, TextFromAnotherProgramIsParsedWithFieldsOfAtMostAThousandCharacters) {
    user::clipboard::PutText(u"3\t=A1*2\r\n" + std::u16string(1500, u'w') + u"\r\n");
    Select(0, 0, 0, 0);
    Command(ID_EDIT_PASTE);
    EXPECT_DOUBLE_EQ(Value(1, 0)->Number(), 6);
    EXPECT_EQ(CellText(0, 1), std::u16string(1000, u'w'));
    EXPECT_TRUE(SelectionIs(0, 0, 1, 1));
}

TEST_F(ClipboardTest, CellTasksPastedFromElsewhereRunWithTheUsersConsent) {
    const std::u16string task = u"Go#Task:Set(A9, 1)";
    // Copied and pasted within the workbook the user typed: still their own.
    Enter(0, 0, task);
    Select(0, 0, 0, 0);
    Command(ID_EDIT_COPY);
    Select(1, 0, 1, 0);
    Command(ID_EDIT_PASTE);
    ASSERT_EQ(CellText(1, 0), task);
    EXPECT_FALSE(app->doc->cellsFromFile);
    // Plain cells from another program change nothing either.
    user::clipboard::PutText(u"plain\r\n");
    Command(ID_EDIT_PASTE);
    EXPECT_FALSE(app->doc->cellsFromFile);
    // A task from another program, or from a workbook no longer open, runs as
    // an opened file's does.
    user::clipboard::PutText(task + u"\r\n");
    Command(ID_EDIT_PASTE);
    EXPECT_TRUE(app->doc->cellsFromFile);
    Select(0, 0, 0, 0);
    Command(ID_EDIT_COPY);
    app->doc->modified = 0;
    Command(ID_FILE_NEW);
    ASSERT_FALSE(app->doc->cellsFromFile);
    Command(ID_EDIT_PASTE);
    EXPECT_EQ(CellText(0, 0), task);
    EXPECT_TRUE(app->doc->cellsFromFile);
}

// The same text pasted into the cell editor: the entry's task did not come
// from the user's typing, so it too runs only with consent.
TEST_F(ClipboardTest, ACellTaskPastedIntoTheEditorRunsWithTheUsersConsent) {
    // Typed into the editor, the clipboard's text replacing what was typed.
    auto pasteIntoEditor = [&](int row, const std::u16string& text) {
        user::clipboard::PutText(text);
        Select(0, row, 0, row);
        SendMessageW(app->hwndMain, WM_CHAR, u'x', 0);
        ASSERT_TRUE(app->formulaBar.editing);
        SendMessageW(app->formulaBar.edit, EM_SETSEL, 0, -1);
        SendMessageW(app->hwndMain, WM_COMMAND, ID_EDIT_PASTE, 0);
        SendMessageW(app->hwndMain, WM_COMMAND, IDC_FMLBAR_ACCEPT, 0);
        harness.PumpUntilIdle();
    };
    pasteIntoEditor(0, u"plain");
    ASSERT_EQ(CellText(0, 0), u"plain");
    EXPECT_FALSE(app->doc->cellsFromFile);
    const std::u16string task = u"Go#Task:Set(A9, 42)";
    pasteIntoEditor(1, task);
    ASSERT_EQ(CellText(0, 1), task);
    EXPECT_TRUE(app->doc->cellsFromFile);
}

// At the program's end a copy from a workbook with a password is taken off
// the clipboard; any other copy stays for the programs that come after.
TEST_F(ClipboardTest, ACopyFromAPasswordWorkbookIsNotLeftBehind) {
    Enter(0, 0, u"plain");
    Select(0, 0, 0, 0);
    Command(ID_EDIT_COPY);
    ForgetPasswordCopy(*app);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    std::u16string(u"secret").copy(app->doc->password, 6);
    app->doc->password[6] = 0;
    Command(ID_EDIT_COPY);
    ForgetPasswordCopy(*app);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(CountClipboardFormats(), 0);
}

TEST_F(ClipboardTest, PasteWhileAnotherProgramHoldsTheClipboardIsAClipboardError) {
    Enter(0, 0, u"1");
    Select(0, 0, 0, 0);
    Command(ID_EDIT_COPY);
    ASSERT_TRUE(OpenClipboard(nullptr));
    Select(2, 2, 2, 2);
    Command(ID_EDIT_PASTE);
    CloseClipboard();
    EXPECT_EQ(CellText(2, 2), u"");
    ASSERT_FALSE(harness.Calls().empty());
    EXPECT_EQ(harness.Calls().back().text, u"Clipboard error");
    EXPECT_EQ(UndoDescription(UndoHistoryOf(CurrentSession())), std::u16string(u"Typing in A1"));
}

TEST_F(ClipboardTest, APasteTheLoaderGivesUpOnPutsTheTargetBack) {
    for (int r = 0; r < 40; ++r) Enter(0, r, u"=ROW()*10");
    Select(0, 0, 0, 39);
    Command(ID_EDIT_COPY);
    int64_t allocations = 0;
    {
        ScopedAllocationFaults faults;
        FailNthAllocation(int64_t(1) << 40);  // counts only
        Select(1, 0, 1, 0);
        PasteFromClipboard(*app);
        allocations = AllocationCount();
    }
    ASSERT_GT(allocations, 40);
    // Memory runs out once, at allocation n of the paste, in a fresh column
    // each time: the target is either pasted whole or left as it was.
    int failed = 0;
    const int64_t step = 1 + allocations / 60;
    for (int64_t n = 1, column = 2; n < allocations && column <= kLastColumn; n += step, ++column) {
        Enter(int(column), 5, u"old");
        const std::u16string undoBefore = UndoDescription(UndoHistoryOf(CurrentSession()));
        Select(int(column), 0, int(column), 0);
        {
            ScopedAllocationFaults faults;
            FailNthAllocation(n);
            PasteFromClipboard(*app);
        }
        if (!AppErrorPending()) continue;
        ClearAppError();
        ++failed;
        if (CellText(int(column), 0) == u"=Row()*10") continue;  // failed after the loader
        EXPECT_EQ(CellText(int(column), 5), u"old") << "failing allocation " << n;
        EXPECT_EQ(CellText(int(column), 0), u"") << "failing allocation " << n;
        EXPECT_EQ(UndoDescription(UndoHistoryOf(CurrentSession())), undoBefore) << "failing allocation " << n;
    }
    EXPECT_GT(failed, 0);
}

}  // namespace
