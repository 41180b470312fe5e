// The internal commands as undo and redo programs call them, and the fills
// behind three of them.
#include <string>
#include <vector>

#include "command_fixture.h"
#include "engine/text/datetime.h"
#include "engine/edit/fill.h"
#include "engine/formula/functable.h"
#include "engine/model/session.h"

namespace {

// Runs command programs the way undo and redo do, building their bytecode by hand.
class CommandsTest : public CommandTest {
protected:
    // Runs a command program made of small-integer literals and a call.
    void Run(std::initializer_list<int> literals, int32_t id) {
        Program p;
        for (int v : literals) p.U16(kOpSmallInt, uint16_t(v));
        // The call is given the function table's minimum argument count for the command.
        p.Call(id, FunctionTable[id].minArgs);
        RunProgram(p);
    }
    void RunProgram(Program& p) {
        uint8_t* blob = p.Blob();
        RunBytecode(blob, false, nullptr);
        FreeCodeBlob(blob);
        // Every program must leave the evaluation depth back at zero, including when a command
        // ignores its arguments.
        EXPECT_EQ(EvalDepth(), 0);
    }
    double DateSerial(int y, int m, int d) {
        double s = 0;
        DateToSerial(y, m, d, 0, 0, 0, s, true);
        return s;
    }
};

TEST_F(CommandsTest, RowAndColumnRecords) {
    Run({4, 300, 0, 0}, kCmdRowRecord);  // no record for row 5: nothing made
    EXPECT_FALSE(HasRowRecord(*sheet, 4));
    // Put gives row 5 a record, so the same call now sets height 300 and hides the row.
    Put("A5", u"x");
    Run({4, 300, kRowHidden, 0}, kCmdRowRecord);
    EXPECT_EQ(SheetRowHeight(*sheet, 4), 300);
    EXPECT_TRUE(SheetIsRowHidden(*sheet, 4));

    Program beyond;
    // Column 3 lies past the column table, so the record is dropped and the table stays empty; the
    // width 5000 goes as an Int literal rather than a small integer.
    beyond.U16(kOpSmallInt, 3).Int(5000).U16(kOpSmallInt, 0).U16(kOpSmallInt, 0).Call(kCmdColumnRecord, 4);
    RunProgram(beyond);
    EXPECT_EQ(sheet->columns.columns.size, 0);
    SetColumnsWidth(sheet->columns, 0, 5, 3000);
    Program inside;
    // Once columns 0..5 are in the table, the same record sets column 3's width and hidden flag.
    inside.U16(kOpSmallInt, 3).Int(5000).U16(kOpSmallInt, 0).U16(kOpSmallInt, kColumnHidden).Call(kCmdColumnRecord, 4);
    RunProgram(inside);
    EXPECT_EQ(ColumnWidth(sheet->columns, 3), 5000);
    EXPECT_TRUE(IsColumnHidden(sheet->columns, 3));

    // A third argument of 1 marks the height as custom.
    Run({2, 400, 1, 0}, kCmdRowHeight);
    EXPECT_EQ(SheetRowHeight(*sheet, 2), 400);
    EXPECT_TRUE(SheetRowHasCustomHeight(*sheet, 2));
    Run({2, 1}, kCmdRowHidden);
    EXPECT_TRUE(SheetIsRowHidden(*sheet, 2));
    // The flag argument lands in bit 0 of defaultRowFlags.
    Run({300, 1}, kCmdDefaultRowHeight);
    EXPECT_EQ(sheet->defaultRowHeight, 300);
    EXPECT_EQ(sheet->defaultRowFlags & 1, 1);
    Run({7, 1}, kCmdColumnHidden);
    EXPECT_TRUE(IsColumnHidden(sheet->columns, 7));
    Run({7, 4000}, kCmdColumnWidth);  // a width shows the column again
    EXPECT_EQ(ColumnWidth(sheet->columns, 7), 4000);
    EXPECT_FALSE(IsColumnHidden(sheet->columns, 7));
}

TEST_F(CommandsTest, SelectAndClearModes) {
    Put("B2", u"1");
    Run({3, 1, 9, 9}, kCmdSelectRange);  // columns 1..3, rows 9..9 given in reverse
    // The range comes out normalised to row 9 and columns 1..3.
    EXPECT_TRUE(RangesEqual(sheet->selection.range, CellRange{9, 1, 9, 3}));
    // Column 1 over every row is a whole column, which the host sees as selection flag 4; a whole
    // row below gives flag 2.
    Run({1, 1, 0, kLastRow}, kCmdSelectRange);
    EXPECT_EQ(host.lastSelectionFlags, 4u);
    Run({0, kLastColumn, 1, 1}, kCmdSelectRange);
    EXPECT_EQ(host.lastSelectionFlags, 2u);
    EXPECT_EQ(sheet->selection.active.row, 1);
    Run({3}, kCmdClear);  // an unknown mode changes nothing
    EXPECT_EQ(NumberIn("B2"), 1);
    // The selection is now the whole of row 2, so mode 1 empties B2.
    Run({1}, kCmdClear);
    EXPECT_EQ(ValueAt("B2").Type(), kValueEmpty);
}

TEST_F(CommandsTest, DamagedArgumentsDoNothing) {
    Put("A1", u"1");
    Program p;
    // The arguments run column, row, style, value; here the style is an error literal, so the call
    // leaves A1 as it was.
    p.U16(kOpSmallInt, 0).U16(kOpSmallInt, 0).Err(7).Num(5).Call(kCmdSetCell, 4);
    RunProgram(p);
    EXPECT_EQ(NumberIn("A1"), 1);
    Program outside;
    // A column of 300 is refused without leaving an error pending in the evaluation state.
    outside.U16(kOpSmallInt, 300).U16(kOpSmallInt, 0).U16(kOpSmallInt, 0).Num(5).Call(kCmdSetCell, 4);
    RunProgram(outside);
    EXPECT_EQ(TheEvalState().pendingError, kNoPendingError);
}

TEST_F(CommandsTest, StoredFormulaGetsItsOwnRecord) {
    Put("A1", u"2");
    Put("B1", u"=A1*3");
    CellRecord copy;
    // A copy of B1's formula; the program stores it at column 2, row 0 with style -1 and then
    // recalculates everything.
    CopyFormulaCell(*SheetGetCell(*sheet, 1, 0), copy, 0, 1, 0, false);
    CommandStream s;
    WriteOpU16(s, kOpSmallInt, 2);
    WriteOpU16(s, kOpSmallInt, 0);
    WriteOpU16(s, kOpSmallInt, 0xFFFF);  // style -1
    WriteValueRecord(s, copy.value);
    WriteFunctionCall(s, kCmdSetCell);
    WriteFunctionCall(s, kCmdRecalcAll);
    uint8_t* blob = FinishCommandStream(s);
    RunBytecode(blob, false, nullptr);
    // Each run stores a record of its own in C1, so B1 and C1 stay the only two links in the
    // recalc chain.
    RunBytecode(blob, false, nullptr);     // runs again, as a redo does
    EXPECT_EQ(FormulaAt("C1"), u"=B1*3");  // re-based: the program's origin is B1
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), 2);
    // C1 = B1*3 = (A1*3)*3 = 2*3*3 = 18.
    EXPECT_EQ(NumberIn("C1"), 18);
    // The cell holds its own formula record, not the one the program carries.
    EXPECT_NE(SheetGetCell(*sheet, 2, 0)->value.Formula(), copy.value.Formula());
    FreeCodeBlob(blob);
}

TEST_F(CommandsTest, FillDownAndRight) {
    Put("A1", u"5");
    Put("B1", u"=C1");
    Select("A1", "B4");
    // A second argument of true fills down, false fills right; each cell copies the first row or
    // column, shifting relative references, so =C1 becomes =C2 in B2.
    FillSelection(*ActiveSheet(), true, false);
    for (const char* cell : {"A2", "A3", "A4"}) EXPECT_EQ(NumberIn(cell), 5) << cell;
    EXPECT_EQ(FormulaAt("B2"), u"=C2");
    EXPECT_EQ(FormulaAt("B4"), u"=C4");
    Put("D1", u"x");
    Select("D1", "F1");
    FillSelection(*ActiveSheet(), false, false);
    EXPECT_EQ(std::u16string(ValueText(ValueAt("F1"))), u"x");
}

TEST_F(CommandsTest, FillContinuesCustomLists) {
    // Lists are comma-separated strings, and an item counts only when a comma follows it.
    host.customLists = {u"Mon,Tue,Wed,", u"a,b"};
    int list = -1, position = -1;
    EXPECT_TRUE(FindCustomListItem(u"tue", list, position));
    EXPECT_EQ(list, 0);
    // The position is the item's character offset in its list string: "Mon," takes 0..3, so "Tue"
    // starts at 4; the match ignores case.
    EXPECT_EQ(position, 4);
    EXPECT_FALSE(FindCustomListItem(u"b", list, position));  // after the last ","
    Put("A1", u"Tue");
    Select("A1", "E1");
    FillSelection(*ActiveSheet(), false, false);
    EXPECT_EQ(std::u16string(ValueText(ValueAt("B1"))), u"Tue");
    // A third argument of true continues the list instead of copying, wrapping from Wed back to
    // Mon.
    FillSelection(*ActiveSheet(), false, true);
    std::vector<std::u16string> row;
    for (const char* cell : {"B1", "C1", "D1", "E1"}) row.push_back(ValueText(ValueAt(cell)));
    EXPECT_EQ(row, (std::vector<std::u16string>{u"Wed", u"Mon", u"Tue", u"Wed"}));
}

TEST_F(CommandsTest, WholeColumnFillDownFromAnEmptyTopTakesItsStyle) {
    CellStyle s = DocumentStyle(0);
    SetStyleWrap(s, true);
    const int styled = InternStyle(doc->styles, s);
    SheetSetCellStyle(*sheet, 0, 0, styled);
    Put("A3", u"3");
    SelectColumns(0, 0);
    // Filling the whole of column A down from an empty A1 gives the column A1's style, empties A3
    // and styles it, and makes no record for untouched rows such as row 101.
    FillSelection(*ActiveSheet(), true, false);
    EXPECT_EQ(ColumnStyleIndex(sheet->columns, 0), styled);
    EXPECT_EQ(ValueAt("A3").Type(), kValueEmpty);
    EXPECT_EQ(SheetCellStyle(*sheet, 0, 2), styled);
    EXPECT_FALSE(HasRowRecord(*sheet, 100));
}

TEST_F(CommandsTest, Series) {
    struct Case {
        const char* what;
        SeriesOptions options;
        double start;
        bool date;
        std::vector<double> expect;  // A2..A6; -1 = left as it was (empty)
    };
    SeriesOptions linear;
    linear.byColumns = true;
    linear.step = 2;
    linear.stopGiven = true;
    // Step 2 from 1 gives 3 and 5; 7 would pass the stop of 6, so A4..A6 stay empty.
    linear.stopValue = 6;
    SeriesOptions growth;
    growth.byColumns = true;
    // Growth multiplies by the step: 1, 2, 4, 8, 16, 32.
    growth.type = kSeriesGrowth;
    growth.step = 2;
    SeriesOptions weekday;
    weekday.byColumns = true;
    weekday.type = kSeriesDate;
    weekday.dateUnit = kUnitWeekday;
    SeriesOptions month = weekday;
    month.dateUnit = kUnitMonth;
    // 1 January 2021 is a Friday, so the next weekdays run from Monday at +3 to Friday at +7,
    // skipping the weekend.
    const double friday = DateSerial(2021, 1, 1);
    const double jan31 = DateSerial(2021, 1, 31);
    const Case cases[] = {
        {"linear with a stop", linear, 1, false, {3, 5, -1, -1, -1}},
        {"growth", growth, 1, false, {2, 4, 8, 16, 32}},
        {"weekdays", weekday, friday, true, {friday + 3, friday + 4, friday + 5, friday + 6, friday + 7}},
        {"months from the 31st", month, jan31, true, {jan31, jan31, jan31, jan31, jan31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears A1..A6 so each case starts from empty cells.
        for (int r = 0; r < 6; ++r) SheetStoreCell(*sheet, 0, r, CellRecord{});
        CellRecord start;
        if (c.date) start.value.SetDate(c.start);
        else start.value.SetNumber(c.start);
        SheetStoreCell(*sheet, 0, 0, start);
        Select("A1", "A6");
        FillSeries(*ActiveSheet(), c.options);
        for (int r = 1; r <= 5; ++r) {
            const CellValue* v = SheetCellResultPtr(*sheet, 0, r);
            // A missing cell and an empty value both count as left empty; -99 makes a missing cell
            // fail the number check.
            if (c.expect[size_t(r - 1)] < 0) EXPECT_TRUE(!v || v->IsEmpty()) << r;
            else EXPECT_EQ(v ? v->Number() : -99, c.expect[size_t(r - 1)]) << r;
        }
    }
}

TEST_F(CommandsTest, SeriesThroughItsCommand) {
    Put("A1", u"1");
    Put("B1", u"10");
    Select("A1", "B3");
    Program p;
    p.U16(kOpSmallInt, 0).Num(0).Num(5).U16(kOpSmallInt, 0).U16(kOpSmallInt, kSeriesLinear).U16(kOpSmallInt, 1);
    p.Call(kCmdFillSeries, 6);
    RunProgram(p);
    // Each column of A1:B3 counts on from its top with step 5: column A gives 1, 6, 11 and column
    // B gives 10, 15, 20.
    EXPECT_EQ(NumberIn("A3"), 11);
    EXPECT_EQ(NumberIn("B3"), 20);
}

TEST_F(CommandsTest, CopyTiledAlignmentAndSort) {
    Put("A1", u"1");
    Put("B1", u"2");
    Select("A1", "D2");
    Program p;
    // A1:B1 is tiled over A1:D2: C1 repeats A1, D2 repeats B1, and A2 gets A1's 1.
    p.Range(0, 0, 1, 0).Call(kCmdCopyTiled, 1);
    RunProgram(p);
    EXPECT_EQ(NumberIn("C1"), 1);
    EXPECT_EQ(NumberIn("D2"), 2);

    Run({0, 3}, kCmdAlignment);
    // A first argument of 0 with 3 sets horizontal alignment 3 on A1; a first argument of 1 with
    // the same value leaves it at 0.
    EXPECT_EQ(StyleHAlign(DocumentStyle(SheetCellStyle(*sheet, 0, 0))), 3);
    Run({1, 3}, kCmdAlignment);
    EXPECT_EQ(StyleHAlign(DocumentStyle(SheetCellStyle(*sheet, 0, 0))), 0);

    Put("A1", u"3");
    Select("A1", "A2");
    Program sort;
    for (int v : {0, 0, 1, 1, 1, 1}) sort.U16(kOpSmallInt, uint16_t(v));
    // A1 now holds 3 and A2 holds 1 from the tiling; the sort leaves them as 1 then 3.
    sort.Int(0).Int(-1).Int(-1).Call(kCmdSort, 8);
    RunProgram(sort);
    EXPECT_EQ(NumberIn("A1"), 1);
    EXPECT_EQ(NumberIn("A2"), 3);
}

}  // namespace
