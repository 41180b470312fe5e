/*
 * Tests that typed text becomes the right value type, number and number format, that formulas
 * compute and follow their precedents, and that Undo and Redo restore cells, formulas, sheet and
 * selection. TypingTest adds helpers to the LumoTest fixture. SetFormat and Format write and read
 * a cell's number format through the document's style table. Enter moves the active cell and
 * passes the text to EnterCellText, which returns 1 when the entry is stored. UndoCommandTest
 * sends commands to the main window and reads menu and button state from ComputeCommandUi.
 */
#include <gtest/gtest.h>

#include "engine/formula/functable.h"
#include "engine/model/locale.h"
#include "lumo_fixture.h"
#include "engine/edit/undo.h"
#include "platform/user/remote.h"
#include "sheetapp/grid/formulabar_control.h"
#include "sheetapp/program/commandui.h"
#include "sheetapp/program/mainwnd.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/grid/cell_edit.h"
#include "engine/model/session.h"

namespace {

class TypingTest : public LumoTest {
protected:
    // Copies the cell's style, puts the format into w[1] and stores the InternStyle result back
    // for the cell, so the style that was read is left unchanged.
    void SetFormat(int column, int row, int format) {
        CellStyle s = StyleAt(app->doc->styles, SheetCellStyle(Sheet(), column, row));
        s.w[1] = uint16_t(format);
        SheetSetCellStyle(Sheet(), column, row, InternStyle(app->doc->styles, s));
    }
    int Format(int column, int row) {
        return StyleNumberFormat(StyleAt(app->doc->styles, SheetCellStyle(Sheet(), column, row)));
    }
    // PackedCell takes the row first, so the arguments are swapped here. Only the active cell
    // moves, not the selection range. The result is 1 when the text was stored and 0 when it was
    // refused.
    int Enter(int column, int row, const std::u16string& text) {
        Sheet().selection.active = PackedCell{uint16_t(row), uint16_t(column)};
        return EnterCellText(*app, text);
    }
};

TEST_F(TypingTest, TypedTextsBecomeValuesAndFormats) {
    struct Case {
        std::u16string text;
        ValueType type;
        double number;
        int format;
    } cases[] = {
        {u"12%", kValueNumber, 0.12, kFmtPercent},  {u"42", kValueNumber, 42, kFmtGeneral},
        {u"-1.5", kValueNumber, -1.5, kFmtGeneral}, {u"TRUE", kValueBool, 1, kFmtGeneral},
        {u"hello", kValueText, 0, kFmtGeneral},     {u"3/4/2024", kValueDate, 45355, kFmtShortDate},
    };
    int row = 0;
    for (const Case& c : cases) {
        // The failure message narrows each UTF-16 unit to a char, which keeps these ASCII texts
        // readable.
        ASSERT_EQ(Enter(0, row, c.text), 1) << std::string(c.text.begin(), c.text.end());
        const CellValue* v = Value(0, row);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Type(), c.type) << row;
        // Only numbers and dates compare the number, so the 1 and 0 given for the bool and text
        // cases are not checked.
        if (c.type == kValueNumber || c.type == kValueDate) {
            EXPECT_DOUBLE_EQ(v->Number(), c.number) << row;
        }
        EXPECT_EQ(Format(0, row), c.format) << row;
        ++row;
    }
    // Six entries leave modified at 1, so an entry sets it rather than adding to it.
    EXPECT_EQ(app->doc->modified, 1u);
}

TEST_F(TypingTest, ADateKeepsTheCellsDateFormat) {
    // A cell that already has a date format keeps it, instead of getting the short date format
    // that a date in a General cell gets.
    SetFormat(1, 1, kFmtDayMonthYear);
    ASSERT_EQ(Enter(1, 1, u"3/4/2024"), 1);
    EXPECT_EQ(Value(1, 1)->Type(), kValueDate);
    EXPECT_EQ(Format(1, 1), kFmtDayMonthYear);
}

// The editor shows a date's year with four digits: F2 then Enter changes
// nothing (not even the undo history), and mending the month keeps the century.
TEST_F(TypingTest, EditingADateKeepsItsCentury) {
    struct Case {
        const char16_t* typed;
        const char16_t* edited;
        const char16_t* month;  // the first character replaced by this
        double result;
    } cases[] = {{u"1/1/1920", u"1/1/1920", u"2", 7337},
                 {u"5/31/1999", u"5/31/1999", u"7", 36372},
                 {u"3/4/2024", u"3/4/2024", u"5", 45416}};
    for (const Case& c : cases) {
        ASSERT_EQ(Enter(0, 0, c.typed), 1);
        const double before = Value(0, 0)->Number();
        // Clearing first means an empty description afterwards proves that F2 then Enter added no
        // entry.
        UndoClear(UndoHistoryOf(CurrentSession()));
        // Puts the selection back on A1 so F2 opens the editor on that cell. The second edit
        // reselects it the same way.
        SetSelection(*app, 0, 0, Sheet().selection, 0, false);
        ASSERT_TRUE(harness.Key("F2"));
        EXPECT_EQ(FormulaBarText(app->formulaBar), c.edited);
        harness.Key("Enter");
        EXPECT_DOUBLE_EQ(Value(0, 0)->Number(), before);
        EXPECT_EQ(UndoDescription(UndoHistoryOf(CurrentSession())), nullptr);
        SetSelection(*app, 0, 0, Sheet().selection, 0, false);
        harness.Key("F2");
        // Home then Delete removes the first character. In every case that is the whole one-digit
        // month, so the typed month replaces it.
        harness.Key("Home");
        harness.Key("Delete");
        harness.Type(c.month);
        harness.Key("Enter");
        EXPECT_EQ(Value(0, 0)->Type(), kValueDate);
        EXPECT_DOUBLE_EQ(Value(0, 0)->Number(), c.result);
    }
}

TEST_F(TypingTest, TheTextFormatKeepsFormulasAndNumbersAsTexts) {
    // Under the text format, even a formula source and a number with leading zeros are stored as
    // the text typed.
    SetFormat(0, 0, kFmtText);
    SetFormat(0, 1, kFmtText);
    ASSERT_EQ(Enter(0, 0, u"=A1"), 1);
    ASSERT_EQ(Enter(0, 1, u"007"), 1);
    EXPECT_EQ(Value(0, 0)->Type(), kValueText);
    EXPECT_EQ(CellText(0, 0), u"=A1");
    EXPECT_EQ(CellText(0, 1), u"007");
}

TEST_F(TypingTest, FormulasAreComputedAndFollowTheirPrecedents) {
    ASSERT_EQ(Enter(0, 0, u"4"), 1);
    // 4*2+1 gives 9. After A1 becomes 10 it gives 21, and the cell still shows its source.
    ASSERT_EQ(Enter(1, 0, u"=A1*2+1"), 1);
    EXPECT_DOUBLE_EQ(Value(1, 0)->Number(), 9);
    ASSERT_EQ(Enter(0, 0, u"10"), 1);
    EXPECT_DOUBLE_EQ(Value(1, 0)->Number(), 21);
    EXPECT_EQ(CellText(1, 0), u"=A1*2+1");
}

TEST_F(TypingTest, AFormulaThatDoesNotCompileChangesNothing) {
    ASSERT_EQ(Enter(0, 0, u"7"), 1);
    app->doc->modified = 0;
    // The refused formula leaves the value 7, modified at 0, and only the entry for 7 in the
    // history.
    EXPECT_EQ(Enter(0, 0, u"=1+"), 0);
    EXPECT_NE(AppErrorPending(), 0);
    ClearAppError();
    EXPECT_DOUBLE_EQ(Value(0, 0)->Number(), 7);
    EXPECT_EQ(app->doc->modified, 0u);
    EXPECT_EQ(UndoHistoryOf(CurrentSession()).entries.size, 1);
}

// Undo and Redo as the menu and toolbar offer them.
class UndoCommandTest : public TypingTest {
protected:
    // SendMessageW runs the command synchronously, so its effects can be checked as soon as it
    // returns.
    void Command(UINT id) { SendMessageW(app->hwndMain, WM_COMMAND, id, 0); }
    CommandUi Ui() { return ComputeCommandUi(*app); }
};

TEST_F(UndoCommandTest, TheEditMenuNamesTheEntryAndUndoEmptiesTheCellAgain) {
    EXPECT_FALSE(Ui().menuEnabled[ID_EDIT_UNDO]);
    EXPECT_FALSE(Ui().buttonEnabled[ID_EDIT_UNDO]);
    ASSERT_EQ(Enter(1, 6, u"5"), 1);
    CommandUi ui = Ui();
    // Column 1, row 6 is shown as B7, one-based and with the column as a letter.
    EXPECT_EQ(ui.menuText[ID_EDIT_UNDO], u"&Undo Typing in B7");
    EXPECT_EQ(ui.menuText[ID_EDIT_REDO], u"&Redo");
    EXPECT_TRUE(ui.menuEnabled[ID_EDIT_UNDO]);
    EXPECT_FALSE(ui.menuEnabled[ID_EDIT_REDO]);
    EXPECT_FALSE(ui.buttonEnabled[ID_EDIT_REDO]);

    Command(ID_EDIT_UNDO);
    EXPECT_EQ(Value(1, 6)->Type(), kValueEmpty);
    // After the undo, the cell's style equals that of the cell above it, so the entry left no
    // style behind.
    EXPECT_EQ(SheetCellStyle(Sheet(), 1, 6), SheetCellStyle(Sheet(), 1, 5));
    ui = Ui();
    EXPECT_EQ(ui.menuText[ID_EDIT_UNDO], u"&Undo");
    EXPECT_EQ(ui.menuText[ID_EDIT_REDO], u"&Redo Typing in B7");
    EXPECT_FALSE(ui.menuEnabled[ID_EDIT_UNDO]);
    EXPECT_TRUE(ui.buttonEnabled[ID_EDIT_REDO]);
    Command(ID_EDIT_UNDO);  // nothing more to undo
    // position counts the applied entries: 0 after undoing the only one, and 1 after redoing it.
    EXPECT_EQ(UndoHistoryOf(CurrentSession()).position, 0);

    Command(ID_EDIT_REDO);
    EXPECT_DOUBLE_EQ(Value(1, 6)->Number(), 5);
    Command(ID_EDIT_REDO);  // nothing more to redo
    EXPECT_EQ(UndoHistoryOf(CurrentSession()).position, 1);
}

TEST_F(UndoCommandTest, UndoBringsAFormerFormulaBackAlive) {
    ASSERT_EQ(Enter(0, 0, u"2"), 1);
    ASSERT_EQ(Enter(1, 0, u"=A1*3"), 1);
    ASSERT_EQ(Enter(1, 0, u"=A1+100"), 1);
    Command(ID_EDIT_UNDO);
    // The undo restores the source =A1*3 together with its link to A1: 2*3 is 6, and after A1
    // becomes 4 the result is 12.
    EXPECT_EQ(CellText(1, 0), u"=A1*3");
    EXPECT_DOUBLE_EQ(Value(1, 0)->Number(), 6);
    // The restored formula follows its precedent again.
    ASSERT_EQ(Enter(0, 0, u"4"), 1);
    EXPECT_DOUBLE_EQ(Value(1, 0)->Number(), 12);
}

TEST_F(UndoCommandTest, UndoGoesBackToTheSheetAndSelectionOfTheEntry) {
    // The fields are row1, col1, row2, col2, so this selects C4:C5. The entry goes into C4.
    Sheet().selection.range = CellRange{3, 2, 4, 2};
    ASSERT_EQ(Enter(2, 3, u"x"), 1);
    Worksheet& first = Sheet();
    ActivateSheet(*app->doc, 1);
    Sheet().selection.active = PackedCell{9, 5};
    Sheet().selection.range = CellRange{9, 5, 9, 5};
    // Undo switches back to the sheet where the entry was made and restores its selection,
    // replacing the one set on sheet 1.
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(&Sheet(), &first);
    EXPECT_EQ(Sheet().selection.range.row1, 3);
    EXPECT_EQ(Sheet().selection.range.row2, 4);
    EXPECT_EQ(Sheet().selection.range.col1, 2);
    EXPECT_EQ(Value(2, 3)->Type(), kValueEmpty);
}

TEST_F(UndoCommandTest, AnEditOpenTurnsUndoToTheEditorAndTheClearMessageEmptiesTheHistory) {
    ASSERT_EQ(Enter(0, 0, u"1"), 1);
    // A typed character opens the formula bar editor. While it is open, Redo is disabled and Undo
    // goes to the editor.
    SendMessageW(app->hwndMain, WM_CHAR, u'7', 0);
    ASSERT_TRUE(app->formulaBar.editing);
    CommandUi ui = Ui();
    EXPECT_FALSE(ui.menuEnabled[ID_EDIT_REDO]);
    EXPECT_FALSE(ui.buttonEnabled[ID_EDIT_REDO]);
    Command(ID_EDIT_UNDO);  // the editor's own undo: the cell keeps its entry
    EXPECT_DOUBLE_EQ(Value(0, 0)->Number(), 1);
    EXPECT_EQ(UndoHistoryOf(CurrentSession()).position, 1);
    // Escape closes the editor before the history is cleared.
    SendMessageW(app->formulaBar.edit, WM_KEYDOWN, VK_ESCAPE, 0);

    // Other programs may send it: the main window takes it from outside.
    EXPECT_TRUE(user::remote::AcceptsFromOutside(app->hwndMain, kClearUndoMessage));
    SendMessageW(app->hwndMain, kClearUndoMessage, 0, 0);
    EXPECT_EQ(UndoHistoryOf(CurrentSession()).entries.size, 0);
    EXPECT_FALSE(Ui().menuEnabled[ID_EDIT_UNDO]);
}

}  // namespace
