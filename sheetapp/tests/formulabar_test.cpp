/*
 * Tests of editing cells through the formula bar, driven by keys, taps and commands through
 * LumoTest's harness and checked against the app's state and the sheet's cells. Typing opens an
 * edit. Enter, Tab, the accept button and arrows commit it and move the active cell, while Escape
 * and the cancel button drop it. After an operator, an open parenthesis or the list separator,
 * arrows and taps instead point at cells and insert their references. With the bar hidden, the
 * same edit happens in an editor drawn over the cell.
 */
#include <gtest/gtest.h>

#include "engine/model/locale.h"
#include "lumo_fixture.h"
#include "platform/user/control_defs.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/grid/formulabar_control.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/grid/cell_edit.h"

namespace {

// Widens each byte to one UTF-16 code unit, and ToU8 narrows each unit to one byte, so the pair
// round-trips only ASCII text, which is all these tests pass through them.
std::u16string ToU16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string ToU8(const std::u16string& s) { return std::string(s.begin(), s.end()); }

class FormulaBarTest : public LumoTest {
protected:
    PackedCell Active() { return Sheet().selection.active; }
    // Sets a single-cell selection with no flags and no extend, so the bar reloads the text of the
    // cell moved to.
    void Go(int column, int row) { SetSelection(*app, column, row, Sheet().selection, 0, false); }
    std::u16string EditorText() { return FormulaBarText(app->formulaBar); }
    // The 10 and 8 pixel offsets from the cell's top left corner keep a tap off the cell's left
    // and top boundaries.
    POINT Centre(int column, int row) {
        return POINT{ColumnLeftX(*app, column, false) + 10, RowTopY(*app, row, false) + 8};
    }
    // Destroys any open editor, clears shown and reruns the layout over the main window's client
    // area, so the grid takes the bar's room and typing opens the editor over the cell instead.
    void HideBar() {
        FormulaBarDestroyEditor(app->formulaBar);
        app->formulaBar.shown = 0;
        RECT client;
        GetClientRect(app->hwndMain, &client);
        ComputeLayout(*app, client, false);
    }
};

// "12%" is stored as 0.12. Enter ends the edit and moves from row 0 to row 1, where the second
// entry lands and evaluates to 12.
TEST_F(FormulaBarTest, TypingAndEnterMakeAnEntryAndMoveDown) {
    harness.Type(u"12%");
    EXPECT_TRUE(app->formulaBar.editing);
    EXPECT_EQ(EditorText(), u"12%");
    harness.Key("Enter");
    EXPECT_FALSE(app->formulaBar.editing);
    EXPECT_DOUBLE_EQ(Value(0, 0)->Number(), 0.12);
    EXPECT_EQ(Active().row, 1);
    harness.Type(u"=A1*100");
    harness.Key("Enter");
    EXPECT_DOUBLE_EQ(Value(0, 1)->Number(), 12);
    Go(0, 1);
    EXPECT_EQ(EditorText(), u"=A1*100");  // the bar shows the active cell
}

// A function typed in capitals, in lower case or as the table spells it
// shows as the table spells it, as Insert Function puts it in: one text
// for one formula.
TEST_F(FormulaBarTest, FunctionsShowAsTheTableSpellsThemHoweverTyped) {
    // Each case pairs the text typed with the text the bar shows once the entry is made and B1 is
    // selected again.
    struct Case {
        const char16_t* typed;
        const char16_t* shown;
    } cases[] = {
        {u"=SUMIF(A1:A2,\">1\")", u"=Sumif(A1:A2,\">1\")"},
        {u"=sumif(A1:A2,\">1\")", u"=Sumif(A1:A2,\">1\")"},
        {u"=Sumif(A1:A2,\">1\")", u"=Sumif(A1:A2,\">1\")"},
        {u"=VLOOKUP(1,A1:A2,1)+COUNTBLANK(A1:A2)", u"=VLookup(1,A1:A2,1)+Countblank(A1:A2)"},
    };
    // Every case reuses B1, so each entry replaces the last. The second Go is needed because Enter
    // has left the active cell one row lower.
    for (const Case& c : cases) {
        Go(1, 0);
        harness.Type(c.typed);
        harness.Key("Enter");
        Go(1, 0);
        EXPECT_EQ(EditorText(), c.shown) << ToU8(c.typed);
    }
}

// After "=A1+", Down from B1 starts pointing and inserts B2. A second Down replaces it with B3
// instead of appending, and Right moves the pointed cell to C3.
TEST_F(FormulaBarTest, ArrowKeysAfterAnOperatorPointAtCells) {
    Go(1, 0);
    harness.Type(u"=A1+");
    harness.Key("Down");
    EXPECT_TRUE(app->point.on);
    EXPECT_EQ(EditorText(), u"=A1+B2");
    harness.Key("Down");
    EXPECT_EQ(EditorText(), u"=A1+B3");
    harness.Key("Right");
    EXPECT_EQ(EditorText(), u"=A1+C3");
    harness.Key("Enter");
    EXPECT_FALSE(app->point.on);
    EXPECT_EQ(CellText(1, 0), u"=A1+C3");
    EXPECT_EQ(Active().col, 1);  // back on the sheet where the entry was made, moved down
    EXPECT_EQ(Active().row, 1);
}

// Pointing also starts after an open parenthesis and takes a tap, here on C4. Typing the closing
// parenthesis ends pointing, and the stored text has the function respelled.
TEST_F(FormulaBarTest, ATapAfterAParenthesisInsertsItsCell) {
    harness.Type(u"=SUM(");
    POINT c4 = Centre(2, 3);
    harness.Tap(c4.x, c4.y);
    EXPECT_EQ(EditorText(), u"=SUM(C4");
    harness.Type(u")");
    EXPECT_FALSE(app->point.on);
    harness.Key("Enter");
    EXPECT_EQ(CellText(0, 0), u"=Sum(C4)");
}

// "=B1" ends in a reference, not an operator, so Down makes the entry and moves down as Enter
// would.
TEST_F(FormulaBarTest, WithoutAnOperatorAnArrowCommitsInstead) {
    harness.Type(u"=B1");
    harness.Key("Down");
    EXPECT_FALSE(app->formulaBar.editing);
    EXPECT_EQ(CellText(0, 0), u"=B1");
    EXPECT_EQ(Active().row, 1);
}

// With ';' as the list separator, it starts pointing as an operator does: Down from A1 inserts A2.
// The separator is set back to ',' so the change does not outlive this test.
TEST_F(FormulaBarTest, TheListSeparatorAllowsPointing) {
    TheLocale().listSeparator = u';';
    harness.Type(u"=SUM(A5;");
    harness.Key("Down");
    EXPECT_EQ(EditorText(), u"=SUM(A5;A2");
    TheLocale().listSeparator = u',';
    harness.Key("Escape");
}

// Escape keeps the earlier 7 in A1 and, unlike Enter, leaves the active cell on row 0.
TEST_F(FormulaBarTest, EscapeLeavesTheCellAsItWas) {
    EnterCellText(*app, u"7");
    harness.Type(u"99");
    harness.Key("Escape");
    EXPECT_FALSE(app->formulaBar.editing);
    EXPECT_DOUBLE_EQ(Value(0, 0)->Number(), 7);
    EXPECT_EQ(Active().row, 0);
}

TEST_F(FormulaBarTest, TabCommitsAndMovesRightWhateverEnterDoes) {
    harness.Type(u"5");
    harness.Key("Tab");
    EXPECT_DOUBLE_EQ(Value(0, 0)->Number(), 5);
    EXPECT_EQ(Active().col, 1);
    EXPECT_EQ(Active().row, 0);
}

// A typed character ends in no operator, so Left commits 4 into C1 and moves to B1 rather than
// pointing.
TEST_F(FormulaBarTest, LeftAfterATypedCharacterLeavesTheEditor) {
    Go(2, 0);
    harness.Type(u"4");
    harness.Key("Left");
    EXPECT_DOUBLE_EQ(Value(2, 0)->Number(), 4);
    EXPECT_EQ(Active().col, 1);
}

// F2 opens the cell's existing text for editing. Enter without a change leaves modified at 0 but
// still moves down.
TEST_F(FormulaBarTest, EnterOnAnUnchangedTextOnlyMoves) {
    EnterCellText(*app, u"hello");
    app->doc->modified = 0;
    harness.Key("F2");
    ASSERT_TRUE(app->formulaBar.editing);
    harness.Key("Enter");
    EXPECT_EQ(app->doc->modified, 0u);
    EXPECT_EQ(Active().row, 1);
}

// Typing "x" opens an edit whose text is then replaced directly with 1030 characters. The stored
// text is 7 shorter.
TEST_F(FormulaBarTest, ALongTextIsCutTo1023Characters) {
    harness.Type(u"x");
    FormulaBarSetText(app->formulaBar, std::u16string(1030, u'a'));
    harness.Key("Enter");
    EXPECT_EQ(CellText(0, 0).size(), 1023u);
}

// A formula of hundreds of operands, longer than any typed text, is shown
// and edited whole: no "too complex" on selecting it.
TEST_F(FormulaBarTest, AFormulaOfManyOperandsIsShownAndEditedWhole) {
    // With 300 operands the formula reads "=A1+A2+…+A300" over 300 cells each holding 1, so it is
    // worth 300. Adding "+1" at the end makes it 301.
    for (int operands : {300}) {
        std::u16string formula = u"=A1";
        for (int i = 2; i <= operands; ++i) formula += u"+A" + ToU16(std::to_string(i));
        for (int i = 0; i < operands; ++i) Enter(0, i, u"1");
        Enter(1, 0, formula);
        ASSERT_EQ(Value(1, 0)->Type(), kValueNumber) << operands;
        EXPECT_DOUBLE_EQ(Value(1, 0)->Number(), operands);
        Go(1, 0);
        // Lets pending messages run before the bar's text is read.
        harness.PumpUntilIdle();
        EXPECT_EQ(EditorText(), formula);
        harness.Key("F2");
        harness.Key("End");
        harness.Type(u"+1");
        harness.Key("Enter");
        EXPECT_FALSE(app->formulaBar.editing);
        EXPECT_DOUBLE_EQ(Value(1, 0)->Number(), operands + 1);
        Go(1, 0);
        EXPECT_EQ(EditorText(), formula + u"+1");
        // Any message box recorded during the run fails the test, printing its text.
        for (const auto& call : harness.Calls()) EXPECT_NE(call.kind, "messagebox") << ToU8(call.text);
    }
}

// "=1+" does not compile. Enter keeps the edit open with its text intact, a message box is the
// last recorded call, and A1 stays empty.
TEST_F(FormulaBarTest, AFormulaThatDoesNotCompileKeepsTheEditOpen) {
    harness.Type(u"=1+");
    harness.Key("Enter");
    EXPECT_TRUE(app->formulaBar.editing);
    EXPECT_EQ(EditorText(), u"=1+");
    ASSERT_FALSE(harness.Calls().empty());
    EXPECT_EQ(harness.Calls().back().kind, "messagebox");
    EXPECT_EQ(Value(0, 0), nullptr);
}

// With the sheet protected, the first keystroke opens no edit and exactly one box is recorded.
TEST_F(FormulaBarTest, ALockedCellRefusesTyping) {
    Sheet().protectedFlag = 1;
    harness.Type(u"1");
    EXPECT_FALSE(app->formulaBar.editing);
    ASSERT_EQ(harness.Calls().size(), 1u);
    EXPECT_EQ(harness.Calls()[0].text, u"Locked cell");
    EXPECT_EQ(harness.Calls()[0].detail, u"Protection");
}

// The accept button starts disabled and is enabled once typing opens an edit. Accept commits 3
// into A1 and moves down, which is why the cancelled 4 is checked at A2.
TEST_F(FormulaBarTest, TheAcceptAndCancelButtonsWorkOnlyDuringAnEdit) {
    HWND accept = app->formulaBar.buttons[kAcceptButton].hwnd;
    ASSERT_NE(accept, nullptr);
    EXPECT_FALSE(IsWindowEnabled(accept));
    harness.Type(u"3");
    EXPECT_TRUE(IsWindowEnabled(accept));
    harness.Command(IDC_FMLBAR_ACCEPT);
    EXPECT_FALSE(app->formulaBar.editing);
    EXPECT_DOUBLE_EQ(Value(0, 0)->Number(), 3);
    harness.Type(u"4");
    harness.Command(IDC_FMLBAR_CANCEL);
    EXPECT_FALSE(app->formulaBar.editing);
    EXPECT_EQ(Value(0, 1), nullptr);
}

// With the bar hidden the editor sits over the cell. It spans from B2's left edge to the grid's
// right edge while typing, shrinks to B2's width once Down from B2 points at B3, and is gone after
// Enter.
TEST_F(FormulaBarTest, TheInCellEditorCoversTheCellToTheGridsEdge) {
    HideBar();
    Go(1, 1);
    harness.Type(u"=A1+");
    ASSERT_NE(app->formulaBar.edit, nullptr);
    RECT r;
    GetWindowRect(app->formulaBar.edit, &r);
    EXPECT_EQ(r.left, ColumnLeftX(*app, 1, false));
    EXPECT_EQ(r.right, app->layout.gridRect.right);
    harness.Key("Down");  // pointing: the editor shrinks to the cell
    GetWindowRect(app->formulaBar.edit, &r);
    EXPECT_EQ(r.right, ColumnLeftX(*app, 2, false));
    harness.Key("Enter");
    EXPECT_EQ(app->formulaBar.edit, nullptr);  // destroyed with the edit
    EXPECT_EQ(CellText(1, 1), u"=A1+B3");
}

// With the bar hidden, typing opens the in-cell editor, and its font handle is read back to check
// the height it was made at.
TEST_F(FormulaBarTest, TheInCellEditorsFontFollowsTheZoom) {
    HideBar();
    Sheet().zoom = 80;
    harness.Type(u"1");
    LOGFONTW lf{};
    ASSERT_NE(app->formulaBar.font, nullptr);
    GetObjectW(app->formulaBar.font, sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, 14 * 88 / 100);
    harness.Key("Escape");
}

}  // namespace
