// The undo history and the editing commands recorded in it.
#include <string>

#include "command_fixture.h"
#include "engine/edit/clearing.h"
#include "engine/formula/functable.h"
#include "engine/model/strings.h"
#include "engine/model/session.h"

namespace {

class UndoTest : public CommandTest {
protected:
    // A null description, meaning nothing to undo or redo, becomes "(none)" so that it can be
    // compared as text.
    std::u16string UndoText() {
        const WCHAR* d = UndoDescription(History());
        return d ? d : u"(none)";
    }
    std::u16string RedoText() {
        const WCHAR* d = RedoDescription(History());
        return d ? d : u"(none)";
    }
};

TEST_F(UndoTest, KeepsTenEntries) {
    // i runs from 1 to 11, so the texts typed are "vb" through "vl". That is one more command than
    // the history keeps.
    for (int i = 1; i <= 11; ++i) Type("A1", std::u16string(u"v" + std::u16string(1, char16_t(u'a' + i))).c_str());
    EXPECT_EQ(History().entries.size, kUndoLimit);
    // position equal to size means every kept entry can be undone and none redone.
    EXPECT_EQ(History().position, kUndoLimit);
    // Eleven undos against ten entries, so the last one finds nothing and position stays at 0.
    for (int i = 0; i < 11; ++i) UndoRun(History());
    EXPECT_EQ(History().position, 0);
    // The first entry is gone: A1 holds what the first command typed.
    EXPECT_EQ(std::u16string(ValueText(ValueAt("A1"))), u"vb");
    EXPECT_EQ(UndoText(), u"(none)");
}

TEST_F(UndoTest, NewCommandDropsTheRedoTail) {
    Type("A1", u"1");
    Type("A2", u"2");
    Type("A3", u"3");
    // After two undos, position sits just after A1's entry: undo offers A1 and redo offers A2.
    UndoRun(History());
    UndoRun(History());
    EXPECT_EQ(RedoText(), u"Typing in A2");
    EXPECT_EQ(UndoText(), u"Typing in A1");
    // A new command cuts off the entries for A2 and A3, leaving those for A1 and B1.
    Type("B1", u"4");
    EXPECT_EQ(RedoText(), u"(none)");
    EXPECT_EQ(History().entries.size, 2);
    RedoRun(History());  // nothing to redo
    EXPECT_EQ(ValueAt("A2").Type(), kValueEmpty);
}

TEST_F(UndoTest, ClearEmptiesTheHistory) {
    Type("A1", u"1");
    // With every entry gone, the undo and redo runs that follow change nothing, and A1 keeps 1.
    UndoClear(History());
    EXPECT_EQ(UndoDescription(History()), nullptr);
    EXPECT_EQ(RedoDescription(History()), nullptr);
    UndoRun(History());
    RedoRun(History());
    EXPECT_EQ(NumberIn("A1"), 1);
}

TEST_F(UndoTest, TypingUndoRedo) {
    Type("B1", u"=A1*2");
    Type("A1", u"21");
    EXPECT_EQ(NumberIn("B1"), 42);
    EXPECT_EQ(doc->modified, 1u);
    EXPECT_EQ(doc->changed, 1u);
    const std::string before = Picture();
    Type("B1", u"=A1+1");
    EXPECT_EQ(NumberIn("B1"), 22);
    UndoRun(History());
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(FormulaAt("B1"), u"=A1*2");
    // The former formula came back with a record of its own in the chain.
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), 1);
    RedoRun(History());
    EXPECT_EQ(FormulaAt("B1"), u"=A1+1");
    // Two more undos remove the typing in A1. The check passes if the cell record is gone or if it
    // has style −1.
    UndoRun(History());
    UndoRun(History());
    EXPECT_EQ(ValueAt("A1").Type(), kValueEmpty);
    EXPECT_EQ(SheetGetCell(*sheet, 0, 0) ? SheetGetCell(*sheet, 0, 0)->style : -1, -1);
}

TEST_F(UndoTest, TypingSuggestsFormatsAndRefusesBadFormulas) {
    // Typing "12%" stores 0.12 and gives the cell a percent number format.
    Type("A1", u"12%");
    EXPECT_DOUBLE_EQ(NumberIn("A1"), 0.12);
    EXPECT_EQ(StyleNumberFormat(DocumentStyle(SheetCellStyle(*sheet, 0, 0))), kFmtPercent);
    const int32_t entries = History().entries.size;
    // The error state is cleared first, so the pending check sees only the error from this entry.
    ClearAppError();
    // The unparsable formula is refused: it returns false, adds no entry and leaves B1 empty.
    EXPECT_FALSE(RecordCellEntry(History(), 1, 0, u"=1+", DocumentStyle(0)));
    EXPECT_NE(AppErrorPending(), 0);
    ClearAppError();
    EXPECT_EQ(History().entries.size, entries);
    EXPECT_EQ(ValueAt("B1").Type(), kValueEmpty);
}

TEST_F(UndoTest, UndoRestoresTheSelectionAndSheet) {
    Select("C3", "D4");
    Type("C3", u"1");
    Select("A1");
    // Selection and active sheet change after the command. Undo must restore the zero-based block
    // for C3:D4 and Sheet1.
    ActivateSheet(*doc, 1);
    UndoRun(History());
    EXPECT_EQ(ActiveSheet(), doc->sheets[0]);
    EXPECT_TRUE(RangesEqual(sheet->selection.range, CellRange{2, 2, 3, 3}));
}

TEST_F(UndoTest, InsertUndoRestoresReferencesAndPushedOffRows) {
    Put("B1", u"=A5");
    Put("A5", u"5");
    // Inserting two rows pushes the bottom cell off the sheet, and undo must bring it back.
    Put("C16384", u"bottom");
    Recalc();
    const std::string before = Picture();
    // Two rows above A5 are inserted, so B1's reference moves from A5 to A7 and still reads 5.
    SelectRows(3, 4);
    RecordInsertCells(History(), false);
    EXPECT_EQ(FormulaAt("B1"), u"=A7");
    EXPECT_EQ(NumberIn("B1"), 5);
    EXPECT_EQ(ValueAt("C16384").Type(), kValueEmpty);
    EXPECT_EQ(UndoText(), u"Insert");
    UndoRun(History());
    EXPECT_EQ(Picture(), before);
    RedoRun(History());
    EXPECT_EQ(FormulaAt("B1"), u"=A7");
}

TEST_F(UndoTest, DeleteUndoRestoresCellsAndReferences) {
    Put("A5", u"5");
    Put("B1", u"=A5");
    Put("B10", u"=A12+A5");
    Put("A12", u"12");
    Worksheet* other = doc->sheets[1];
    Put("A1", u"=Sheet1!A5", other);
    Recalc();
    const std::string before = Picture();
    // Three rows that include row 5 are deleted. References into them, including the one from the
    // other sheet, become !!Ref. B10 moves up three rows to B7, and its A12 becomes A9.
    SelectRows(4, 6);
    RecordDeleteCells(History(), false);
    EXPECT_EQ(FormulaAt("B1"), u"=!!Ref");
    EXPECT_EQ(FormulaAt("B7"), u"=A9+!!Ref");
    EXPECT_EQ(FormulaAt("A1", other), u"=!!Ref");
    UndoRun(History());
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(ActiveSheet(), sheet);
    RedoRun(History());
    EXPECT_EQ(FormulaAt("B1"), u"=!!Ref");
}

TEST_F(UndoTest, ClearKindsAndTheirUndo) {
    Put("A1", u"=B1+1");
    Put("B1", u"1");
    // A style with wrap set, given to both cells, so each clear kind can be told apart by style as
    // well as content.
    CellStyle bold = DocumentStyle(0);
    SetStyleWrap(bold, true);
    const int styled = InternStyle(doc->styles, bold);
    SheetSetCellStyle(*sheet, 0, 0, styled);
    SheetSetCellStyle(*sheet, 1, 0, styled);
    Recalc();
    const std::string before = Picture();
    Select("A1", "B1");

    // Clearing formats resets the style index to 0 and keeps the formula.
    RecordClear(History(), kClearFormats);
    EXPECT_EQ(FormulaAt("A1"), u"=B1+1");
    EXPECT_EQ(SheetCellStyle(*sheet, 0, 0), 0);
    UndoRun(History());
    EXPECT_EQ(Picture(), before);

    // Clearing contents keeps the style and leaves the recalculation chain with no formula record.
    RecordClear(History(), kClearContents);
    EXPECT_EQ(ValueAt("A1").Type(), kValueEmpty);
    EXPECT_EQ(SheetCellStyle(*sheet, 0, 0), styled);
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), 0);
    UndoRun(History());
    EXPECT_EQ(Picture(), before);

    RecordClear(History(), kClearAll);
    EXPECT_FALSE(SheetCellIsUsed(*sheet, 0, 0));
    EXPECT_FALSE(SheetCellIsUsed(*sheet, 1, 0));
    UndoRun(History());
    EXPECT_EQ(Picture(), before);
    // After the last undo, A1 evaluates =B1+1 with B1 = 1.
    EXPECT_EQ(NumberIn("A1"), 2);
}

TEST_F(UndoTest, FormatBoldSortFillUndo) {
    Put("A1", u"3");
    Put("A2", u"1");
    Put("A3", u"2");
    Put("B1", u"=A1*10");
    Put("B2", u"=A2*10");
    Put("B3", u"=A3*10");
    Recalc();
    const std::string before = Picture();

    Select("A1", "B3");
    // The second toggle removes the bold that the first one added, and two undos return to the
    // start.
    RecordFontToggle(History(), FontToggle::Bold);
    EXPECT_TRUE(SelectionIsBold(*sheet));
    RecordFontToggle(History(), FontToggle::Bold);
    EXPECT_FALSE(SelectionIsBold(*sheet));
    UndoRun(History());
    EXPECT_TRUE(SelectionIsBold(*sheet));
    UndoRun(History());
    EXPECT_EQ(Picture(), before);

    // The key is column offset 0 of A1:B3. After the sort the 1 comes first, and B1 still reads
    // =A1*10 and gives 10, because each formula moved with its row.
    InitSortOptions(CurrentSession().settings.sort);
    CurrentSession().settings.sort.keys[0] = 0;
    RecordSort(History());
    EXPECT_EQ(NumberIn("A1"), 1);
    EXPECT_EQ(NumberIn("B1"), 10);
    EXPECT_EQ(FormulaAt("B1"), u"=A1*10");
    UndoRun(History());
    EXPECT_EQ(Picture(), before);

    Select("A1", "B3");
    // Fill down copies row 1 (3 and =A1*10) into rows 2 and 3, with row-relative references, so B3
    // becomes =A3*10 and, after redo, B2 gives 30.
    RecordFill(History(), true, false);
    EXPECT_EQ(NumberIn("A3"), 3);
    EXPECT_EQ(FormulaAt("B3"), u"=A3*10");
    EXPECT_EQ(UndoText(), u"Fill Down");
    UndoRun(History());
    EXPECT_EQ(Picture(), before);
    RedoRun(History());
    EXPECT_EQ(NumberIn("B2"), 30);
}

TEST_F(UndoTest, MissingProgramAddsNothing) {
    CommandStream s;
    WriteFunctionCall(s, kCmdRecalcAll);
    // The undo program is null, so UndoAdd records nothing and leaves doc->modified at 0.
    UndoAdd(History(), FinishCommandStream(s), nullptr, u"x", true);
    EXPECT_EQ(History().entries.size, 0);
    EXPECT_EQ(doc->modified, 0u);
}

TEST_F(UndoTest, ProgramsThatFailTheValidatorDoNotRun) {
    Put("A1", u"1");
    // Undo: a call of an internal command with one value too few.
    CommandStream undo, redo;
    WriteOpU16(undo, kOpSmallInt, 0);
    WriteOpU16(undo, kOpSmallInt, 0);
    WriteOpU16(undo, kOpSmallInt, 0);
    WriteFunctionCall(undo, kCmdSetCell);
    WriteFunctionCall(redo, kCmdRecalcAll);
    // The redo program is well formed, but the undo program has too few values for kCmdSetCell.
    // Running undo must leave A1 at 1 and the evaluator's depth back at 0.
    UndoAdd(History(), FinishCommandStream(redo), FinishCommandStream(undo), u"bad", true);
    UndoRun(History());
    EXPECT_EQ(NumberIn("A1"), 1);
    EXPECT_EQ(EvalDepth(), 0);
}

}  // namespace
