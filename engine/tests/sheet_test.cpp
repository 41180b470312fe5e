/*
 * Drives the worksheet model through the SheetTest fixture, one behavior per test: cells stored
 * into row records, style resolution across cell, row and column, formula records joining and
 * leaving the current session's recalculation chain, row heights and the column table, extents and
 * navigation, selection walks, shown text, format application and the auto-filter record. Each
 * test writes through the fixture helpers or the sheet functions and reads back through getters on
 * the same sheet. The allocation tests pair FailNthAllocation with ClearAllocationFaults and check
 * the pending application error, which later stores respect until it is cleared.
 */
#include <string>

#include "engine/model/reference.h"
#include "engine/text/valuetext.h"
#include "sheet_fixture.h"
#include "engine/model/session.h"

// A default record stored into a row that does not exist succeeds without making the row; once the
// style is 0 the record counts as used, row 7 is created starting at column 3, and the cell still
// holds no value.
TEST_F(SheetTest, StoringEmptyCellsIntoMissingRows) {
    CellRecord empty;
    EXPECT_TRUE(SheetStoreCell(*sheet, 3, 7, empty));
    EXPECT_FALSE(HasRowRecord(*sheet, 7));
    empty.style = 0;
    SheetStoreCell(*sheet, 3, 7, empty);
    ASSERT_TRUE(HasRowRecord(*sheet, 7));
    const CellRecord* cell = SheetGetCell(*sheet, 3, 7);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->style, 0);
    EXPECT_EQ(SheetRowFirstColumn(*sheet, 7), 3);
    EXPECT_TRUE(SheetCellIsUsed(*sheet, 3, 7));
    EXPECT_FALSE(SheetCellHasValue(*sheet, 3, 7));
}

TEST_F(SheetTest, FirstStoredColumnMovesLeft) {
    PutNumber(20, 0, 1);
    PutNumber(22, 0, 2);
    // Read while the row still starts at column 20, before column 10 extends it leftward.
    EXPECT_EQ(SheetGetCell(*sheet, 19, 0), nullptr);
    PutNumber(10, 0, 3);
    EXPECT_EQ(SheetRowFirstColumn(*sheet, 0), 10);
    for (int c = 11; c < 20; ++c) {
        const CellRecord* cell = SheetGetCell(*sheet, c, 0);
        ASSERT_NE(cell, nullptr) << c;
        EXPECT_TRUE(cell->value.IsEmpty());
        EXPECT_EQ(cell->style, -1);
    }
    EXPECT_EQ(NumberAt(10, 0), 3);
    EXPECT_EQ(NumberAt(22, 0), 2);
    EXPECT_EQ(SheetGetCell(*sheet, 23, 0), nullptr);  // beyond the cell array
    EXPECT_EQ(SheetGetCell(*sheet, 10, 1), nullptr);  // no such row
    EXPECT_EQ(SheetGetCell(*sheet, 10, -1), nullptr);
    EXPECT_EQ(SheetRowLastValueColumn(*sheet, 0), 22);
    // The count is 23, one past the last column 22, not the 13 slots from column 10 to 22.
    EXPECT_EQ(SheetRowCellCount(*sheet, 0), 23);
}

TEST_F(SheetTest, ACellArrayOfFiveHasNoColumnFive) {
    for (int c = 0; c < 5; ++c) PutNumber(c, 2, c);
    EXPECT_EQ(SheetRowCellCount(*sheet, 2), 5);
    EXPECT_NE(SheetGetCell(*sheet, 4, 2), nullptr);
    // Columns 0 to 4 fill the array, so column 5 is one past its end and reads as null.
    EXPECT_EQ(SheetGetCell(*sheet, 5, 2), nullptr);
}

TEST_F(SheetTest, EffectiveStyles) {
    struct Case {
        int cellStyle, rowStyle, columnStyle, effective;
    } cases[] = {
        {-1, 0, 3, 3}, {-1, 2, 3, 2}, {0, 2, 3, 0}, {5, 2, 3, 5}, {-1, 0, 0, 0},
    };
    // Each case uses its own row at column 4. A cell style other than -1 wins, as {5,2,3,5} and
    // {0,2,3,0} show; with -1 the row style applies, {-1,2,3,2} giving 2, unless it is 0, when the
    // column's shows, {-1,0,3,3} giving 3.
    int row = 0;
    for (const Case& c : cases) {
        CellRecord cell;
        cell.value.SetNumber(1);
        cell.style = int16_t(c.cellStyle);
        SheetStoreCell(*sheet, 4, row, cell);
        SheetGetRow(*sheet, row)->style = int16_t(c.rowStyle);
        SetColumnsStyle(sheet->columns, 4, 4, c.columnStyle);
        EXPECT_EQ(SheetCellStyle(*sheet, 4, row), c.effective) << row;
        ++row;
    }
    // A cell that is not stored takes the row's, else the column's style.
    SetColumnsStyle(sheet->columns, 9, 9, 6);
    // Row 1 still has row style 2 from the second case, so the unstored cell takes 2 over the
    // column's 6; row 100 has no record, so it falls to the column's 6.
    EXPECT_EQ(SheetCellStyle(*sheet, 9, 1), 2);
    EXPECT_EQ(SheetCellStyle(*sheet, 9, 100), 6);
    CellRecord copy;
    SheetCopyCellWithStyle(*sheet, 9, 100, copy);
    EXPECT_EQ(copy.style, 6);
    EXPECT_TRUE(copy.value.IsEmpty());
}

TEST_F(SheetTest, SetCellStyleKeepsTheValue) {
    PutText(1, 1, u"abc");
    SheetSetCellStyle(*sheet, 1, 1, 4);
    EXPECT_EQ(SheetCellStyle(*sheet, 1, 1), 4);
    CellValue v;
    SheetCellResult(*sheet, 1, 1, v);
    EXPECT_EQ(std::u16string(ValueText(v)), u"abc");
    // After the style change and a read of the result the pool still reports one reference to the
    // text.
    EXPECT_EQ(PoolRefCount(CurrentSession().stringPool, v.TextId()), 1u);
    SheetSetCellStyle(*sheet, 2, 1, 0);  // column style 0: nothing to do
    EXPECT_EQ(SheetGetCell(*sheet, 2, 1), nullptr);
}

TEST_F(SheetTest, EnsureCellMakesAnEmptySlot) {
    CellRecord* cell = SheetEnsureCell(*sheet, 8, 40);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->value.IsEmpty());
    EXPECT_EQ(cell->style, -1);
    // A second call returns the same slot, so an existing cell is never replaced.
    EXPECT_EQ(SheetEnsureCell(*sheet, 8, 40), cell);
}

TEST_F(SheetTest, FormulasJoinAndLeaveTheChain) {
    // Formulas are linked in the order they are stored: the first one stored follows the anchor.
    RecalcChain& chain = CurrentSession().chain;
    FormulaRec* a = PutFormula(*sheet, 0, 0, 1);
    PutFormula(*sheet, 1, 0, 2);
    EXPECT_EQ(RecalcChainLength(chain), 2);
    EXPECT_EQ(chain.anchor.Next(), a);
    PutNumber(0, 0, 5);  // replaces and unlinks the formula
    EXPECT_EQ(RecalcChainLength(chain), 1);
    EXPECT_EQ(NumberAt(1, 0), 2);  // a formula cell reads as its cached result
    EXPECT_EQ(SheetCellResultType(*sheet, 1, 0), kValueNumber);

    // A style-only put moves the same value without re-linking it.
    CellRecord cell;
    SheetCopyCell(*sheet, 1, 0, cell);
    cell.style = 2;
    SheetPutCell(*sheet, 1, 0, cell, false);
    // The put with a false last argument keeps the chain at one formula, so the moved formula is
    // not linked twice.
    EXPECT_EQ(RecalcChainLength(chain), 1);
    EXPECT_EQ(CurrentSession().settings.tracking, 1u);
}

TEST_F(SheetTest, AValueThatCannotBeStoredIsNotLeftInTheChain) {
    PutNumber(0, 0, 1);
    auto* rec = EngineNew<FormulaRec>();
    rec->program = uint32_t(PoolAdd(CurrentSession().formulaPool, "\x01\x00\x00\x00\x00", 5, 1));
    CellRecord cell;
    cell.value.SetFormula(rec);
    // Sticky failure makes every allocation fail until ClearAllocationFaults; column 200 lies far
    // past the row's array, which holds only column 0.
    FailNthAllocation(1, /*sticky=*/true);
    EXPECT_FALSE(SheetStoreCell(*sheet, 200, 0, cell));  // the cell array cannot grow
    ClearAllocationFaults();
    EXPECT_EQ(AppErrorPending(), kErrOutOfMemory);
    // The failed store leaves the formula out of the chain and no cell at column 200.
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), 0);
    EXPECT_EQ(SheetGetCell(*sheet, 200, 0), nullptr);
    // While the error is pending nothing is stored.
    PutNumber(0, 0, 9);
    // Still 1, because PutNumber ran with kErrOutOfMemory pending and stored nothing.
    EXPECT_EQ(NumberAt(0, 0), 1);
}

TEST_F(SheetTest, RowHeights) {
    // Height 255 on a missing row creates no record, so it is treated as the default, while 300
    // creates one flagged as custom.
    SheetSetRowHeight(*sheet, 5, 255, true);
    EXPECT_FALSE(HasRowRecord(*sheet, 5));
    SheetSetRowHeight(*sheet, 5, 300, true);
    ASSERT_TRUE(HasRowRecord(*sheet, 5));
    EXPECT_EQ(SheetRowHeight(*sheet, 5), 300);
    EXPECT_TRUE(SheetRowHasCustomHeight(*sheet, 5));
    SheetSetRowHeight(*sheet, 5, 255, false);
    EXPECT_FALSE(SheetRowHasCustomHeight(*sheet, 5));
    // The high bit is masked off when reading: 0x8000 | 300 reads back as 300.
    SheetGetRow(*sheet, 6)->height = 0x8000 | 300;  // bit 15 is not part of the height
    EXPECT_EQ(SheetRowHeight(*sheet, 6), 300);

    EXPECT_EQ(SheetRowPixels(*sheet, 100), 17);  // 255 twips
    SheetSetRowHidden(*sheet, 7, true);
    EXPECT_TRUE(SheetIsRowHidden(*sheet, 7));
    EXPECT_EQ(SheetVisibleRowPixels(*sheet, 7), 0);
    // Hiding changes only the visible height: the stored height still gives 17 pixels.
    EXPECT_EQ(SheetRowPixels(*sheet, 7), 17);
    // 255 twips are 12.75 points; at 300 per inch the integer steps give 76500 / 20 = 3825, then /
    // 72 = 53.
    EXPECT_EQ(SheetRowPrintPixels(*sheet, 8, 300), 255 * 300 / 20 / 72);
}

TEST_F(SheetTest, ColumnWidths) {
    ColumnTable& t = sheet->columns;
    EXPECT_EQ(SheetColumnPixels(*sheet, 0), 63);  // 2300 / 36.5
    // The print width comes out as a tenth of the 2300 default.
    EXPECT_EQ(SheetColumnPrintPixels(*sheet, 0), 230);
    SetDefaultColumnWidth(t, 100);
    EXPECT_EQ(t.defaultWidth, 438);
    // Restored to 2300, which every later default-width expectation in this test relies on.
    SetDefaultColumnWidth(t, 2300);

    SetColumnsStyle(t, 2, 2, 4);
    SetColumnsWidth(t, 2, 5, 3000);
    ColumnInfo info;
    for (int c = 2; c <= 5; ++c) {
        info = ColumnInfo{};
        GetColumnInfo(t, c, info);
        EXPECT_EQ(info.width, 3000) << c;
        // Setting widths over 2..5 leaves the style set on column 2 and adds none to the others.
        EXPECT_EQ(info.style, c == 2 ? 4 : 0) << c;
    }
    SetColumnsWidth(t, 3, 3, 0);  // hides, keeps the width
    EXPECT_TRUE(IsColumnHidden(t, 3));
    EXPECT_EQ(ColumnWidth(t, 3), 3000);
    EXPECT_EQ(VisibleColumnWidth(t, 3), 0);
    SetColumnsWidth(t, 3, 3, 2000);  // shows again
    EXPECT_FALSE(IsColumnHidden(t, 3));
    SetColumnsWidth(t, 4, 4, 2300);  // the default width on a plain record: back to default
    info = ColumnInfo{};
    GetColumnInfo(t, 4, info);
    // A width of -1 in ColumnInfo means the column carries no explicit width.
    EXPECT_EQ(info.width, -1);
    SetColumnsWidth(t, 2, 2, 2300);  // styled: keeps a record with the width
    GetColumnInfo(t, 2, info);
    EXPECT_EQ(info.width, 2300);
    EXPECT_EQ(info.style, 4);

    SetColumnsWidth(t, 9, 8, 5000);  // first > last: nothing
    EXPECT_EQ(ColumnWidth(t, 8), 2300);
    // Column 2's style falls back to 0 after the reset.
    ResetColumnsInfo(t, 2, 300);
    EXPECT_EQ(ColumnStyleIndex(t, 2), 0);
}

TEST_F(SheetTest, ColumnInfoRuns) {
    ColumnTable& t = sheet->columns;
    // Columns 5 and 6 get no record, so the walk skips from the run ending at 4 to the one
    // starting at 7.
    SetColumnsWidth(t, 1, 3, 3000);
    SetColumnsStyle(t, 4, 4, 2);
    SetColumnsHidden(t, 7, 8, true);
    struct Run {
        int start, last, width, style, flags;
    } expected[] = {{1, 3, 3000, 0, 0}, {4, 4, 2300, 2, 0}, {7, 8, 2300, 0, 1}};
    int start = 0;
    for (const Run& run : expected) {
        int last = -1;
        ColumnInfo info;
        // NextColumnInfoRun moves start to the next column with a record and sets last to the end
        // of the run sharing width, style and flags; hidden columns 7 and 8 carry flags 1 with the
        // default width 2300.
        ASSERT_TRUE(NextColumnInfoRun(t, start, last, info));
        EXPECT_EQ(start, run.start);
        EXPECT_EQ(last, run.last);
        EXPECT_EQ(info.width, run.width);
        EXPECT_EQ(info.style, run.style);
        EXPECT_EQ(info.flags, run.flags);
        start = last + 1;
    }
    int last;
    ColumnInfo info;
    // Past column 8 no record remains, so the walk ends with false.
    EXPECT_FALSE(NextColumnInfoRun(t, start, last, info));
}

TEST_F(SheetTest, Extents) {
    EXPECT_TRUE(SheetIsEmpty(*sheet));
    EXPECT_EQ(SheetLastRowIndex(*sheet), 0);
    // 16384 comes back when there is no next row.
    EXPECT_EQ(SheetNextRow(*sheet, -1), 16384);
    PutNumber(3, 2, 1);
    PutNumber(7, 9, 1);
    PutStyle(12, 9, 3);
    SheetSetRowHeight(*sheet, 20, 400, true);
    EXPECT_FALSE(SheetIsEmpty(*sheet));
    // Row 20 holds only a height record, yet it counts as the last row and is reached by the next-
    // and previous-row walks.
    EXPECT_EQ(SheetLastRowIndex(*sheet), 20);
    EXPECT_EQ(SheetNextRow(*sheet, 2), 9);
    EXPECT_EQ(SheetNextRow(*sheet, 20), 16384);
    EXPECT_EQ(SheetPrevRow(*sheet, 9), 2);
    EXPECT_EQ(SheetPrevRow(*sheet, 2), -1);
    EXPECT_EQ(SheetPrevRow(*sheet, 16000), 20);
    // Column 3 has a value only in row 2; -1 searches every column and finds row 9; column 5 has
    // none, which gives a negative result.
    EXPECT_EQ(SheetLastValueRow(*sheet, 3), 2);
    EXPECT_EQ(SheetLastValueRow(*sheet, -1), 9);
    EXPECT_LT(SheetLastValueRow(*sheet, 5), 0);
    EXPECT_EQ(SheetLastValueColumn(*sheet), 7);
    EXPECT_EQ(SheetRowLastValueColumn(*sheet, 9), 7);
    // The styled but valueless cell at column 12 counts as used and not as a value, so the last
    // value column stays 7.
    EXPECT_EQ(SheetRowLastUsedColumn(*sheet, 9), 12);
    EXPECT_EQ(SheetRowLastUsedColumn(*sheet, 20), -1);
    const RowRecord* row = SheetRowRecord(*sheet, 9);
    // 256 marks no further value column, the same answer as for a null row.
    EXPECT_EQ(RowNextValueColumn(row, 7), 256);
    EXPECT_EQ(RowNextUsedColumn(row, 7), 12);
    EXPECT_EQ(RowPrevValueColumn(row, 12), 7);
    EXPECT_EQ(RowPrevValueColumn(row, 7), -1);
    EXPECT_EQ(RowNextValueColumn(nullptr, 0), 256);
}

TEST_F(SheetTest, SelectionWalk) {
    SheetSelection& sel = sheet->selection;
    // Ranges list top row, left column, bottom row, right column.
    EXPECT_TRUE(RangesEqual(sel.range, CellRange{0, 0, 0, 0}));
    sel.anchor = PackedCell{5, 3};
    sel.moving = PackedCell{2, 4};
    // Anchor row 5, column 3 and moving row 2, column 4 are ordered into rows 2 to 5 and columns 3
    // to 4.
    NormalizeSelection(sel);
    EXPECT_TRUE(RangesEqual(sel.range, CellRange{2, 3, 5, 4}));
    EXPECT_EQ(SelectionFirstColumn(sel), 3);
    EXPECT_EQ(SelectionNextColumn(sel), 4);
    EXPECT_EQ(SelectionNextColumn(sel), -1);
    EXPECT_EQ(SelectionFirstRow(sel), 2);
    int rows = 1;
    while (SelectionNextRow(sel) != -1) ++rows;
    EXPECT_EQ(rows, 4);
    SetWholeSheetRange(sel.range);
    EXPECT_TRUE(SelectionIsWholeSheet(sel));
    EXPECT_TRUE(SelectionSpansAllColumns(sel));
}

TEST_F(SheetTest, DisplayTextStopsBeforeTheTask) {
    struct Case {
        const char16_t* stored;
        const char16_t* shown;
    } cases[] = {
        {u"Total#Task:Beep()", u"Total"},
        {u"Go#Icon:3#Task:Run()", u"Go"},
        {u"Plain #Icon: only", u"Plain #Icon: only"},
    };
    int row = 0;
    // A text holding #Task: is cut at its first marker, even an #Icon: before the task; text with
    // only an #Icon: marker is shown whole.
    for (const Case& c : cases) {
        PutText(0, row, c.stored);
        WCHAR out[kCellTextMax];
        SheetCellText(*sheet, 0, row, out);
        EXPECT_EQ(std::u16string(out), c.shown);
        ++row;
    }
}

TEST_F(SheetTest, ApplyFormatMergesEachCellsStyle) {
    PutNumber(1, 1, 1);
    PutStyle(2, 2, 0);
    CellStyle change;
    SetStyleHAlign(change, 3);
    StyleMask mask;
    mask.flags[kMaskHAlign] = 1;
    FontRec font;
    FontMask fontMask;
    CellRange range{1, 1, 2, 2};
    // The mask selects only the horizontal alignment, so each cell's own style changes in that
    // field alone: the number cell, the style-0 cell and both unstored cells in rows 1 and 2,
    // columns 1 and 2, all get alignment 3 and keep their values.
    SheetApplyFormat(*sheet, doc->styles, doc->fonts, range, change, mask, font, fontMask);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c) EXPECT_EQ(StyleHAlign(DocumentStyle(SheetCellStyle(*sheet, c, r))), 3);
    EXPECT_EQ(SheetCellStyle(*sheet, 3, 1), 0);
    EXPECT_EQ(doc->styles.size, 2);  // merged once, interned once
    EXPECT_EQ(NumberAt(1, 1), 1);

    // Bold through the font change: the font is merged and interned too.
    StyleMask fontOnly;
    fontOnly.flags[kMaskFont] = 1;
    FontRec bold;
    bold.weight = 700;
    FontMask boldMask;
    boldMask.flags[kFontMaskBold] = 1;
    sheet->selection.range = CellRange{1, 1, 1, 2};
    sheet->selection.active = PackedCell{1, 1};
    // The selection now covers only row 1, columns 1 and 2, and the font mask changes boldness
    // alone, so row 2 keeps weight 400.
    SheetFormatSelection(*sheet, CellStyle{}, fontOnly, bold, boldMask);
    EXPECT_TRUE(SelectionIsBold(*sheet));
    EXPECT_TRUE(SelectionHasAlignment(*sheet, 3));
    EXPECT_FALSE(SelectionIsItalic(*sheet));
    EXPECT_EQ(DocumentFont(StyleFont(DocumentStyle(SheetCellStyle(*sheet, 2, 2)))).weight, 400);
    sheet->selection.range = CellRange{1, 1, 2, 2};
    EXPECT_FALSE(SelectionIsBold(*sheet));  // row 2 is not bold
    EXPECT_TRUE(SelectionHasAlignment(*sheet, 3));
}

TEST_F(SheetTest, ApplyFormatOutlinesTheRange) {
    CellStyle none;
    StyleMask mask;
    mask.flags[kMaskOutline] = 1;
    // The outline draws each edge cell's outer sides only: the top-left corner gets top and left
    // but no right border, the bottom-right corner gets bottom and right.
    SheetApplyFormat(*sheet, doc->styles, doc->fonts, CellRange{0, 0, 2, 2}, none, mask, FontRec{}, FontMask{});
    const CellStyle& corner = DocumentStyle(SheetCellStyle(*sheet, 0, 0));
    EXPECT_EQ(StyleTopBorder(corner), 1);
    EXPECT_EQ(StyleLeftBorder(corner), 1);
    EXPECT_EQ(StyleRightBorder(corner), 0);
    EXPECT_EQ(StyleTopBorderColor(corner), 64);
    const CellStyle& bottomRight = DocumentStyle(SheetCellStyle(*sheet, 2, 2));
    EXPECT_EQ(StyleBottomBorder(bottomRight), 1);
    EXPECT_EQ(StyleRightBorder(bottomRight), 1);
    EXPECT_EQ(SheetCellStyle(*sheet, 1, 1), 0);  // the middle has no border
}

TEST_F(SheetTest, ApplyFormatToWholeColumnsAndRows) {
    PutNumber(1, 3, 1);
    CellStyle change;
    // The number format is written through change.w[1], which StyleNumberFormat reads back as 9.
    change.w[1] = 9;
    StyleMask mask;
    mask.flags[kMaskNumberFormat] = 1;
    // Rows 0 to kLastRow of column 1 form the whole column: the change goes to the column style
    // and to the stored cell at row 3, while row 9000 takes it through the column without getting
    // a row record.
    SheetApplyFormat(*sheet, doc->styles, doc->fonts, CellRange{0, 1, kLastRow, 1}, change, mask, FontRec{},
                     FontMask{});
    int columnStyle = ColumnStyleIndex(sheet->columns, 1);
    EXPECT_EQ(StyleNumberFormat(DocumentStyle(columnStyle)), 9);
    EXPECT_EQ(SheetCellStyle(*sheet, 1, 3), columnStyle);
    EXPECT_EQ(SheetCellStyle(*sheet, 1, 9000), columnStyle);
    EXPECT_FALSE(HasRowRecord(*sheet, 9000));

    change.w[1] = 11;
    // A whole row gets a row record whose style carries the change, and within the row it beats
    // column 1's style.
    SheetApplyFormat(*sheet, doc->styles, doc->fonts, CellRange{5, 0, 5, kLastColumn}, change, mask, FontRec{},
                     FontMask{});
    ASSERT_TRUE(HasRowRecord(*sheet, 5));
    EXPECT_EQ(StyleNumberFormat(DocumentStyle(SheetRowRecord(*sheet, 5)->style)), 11);
    EXPECT_EQ(StyleNumberFormat(DocumentStyle(SheetCellStyle(*sheet, 1, 5))), 11);  // over the column style
    EXPECT_EQ(StyleNumberFormat(DocumentStyle(SheetCellStyle(*sheet, 200, 5))), 11);

    // The whole sheet: cells with a style of their own get the change too.
    PutStyle(7, 8, 0);
    change.w[1] = 12;
    SheetApplyFormat(*sheet, doc->styles, doc->fonts, CellRange{0, 0, kLastRow, kLastColumn}, change, mask, FontRec{},
                     FontMask{});
    // After the whole-sheet change, the cell with its own style, the column-styled and row-styled
    // cells and cells never stored all resolve to format 12.
    for (auto [c, r] : {std::pair{7, 8}, {1, 3}, {1, 5}, {100, 12000}, {4, 4}})
        EXPECT_EQ(StyleNumberFormat(DocumentStyle(SheetCellStyle(*sheet, c, r))), 12) << c << "," << r;
}

TEST_F(SheetTest, AutoFilterRecord) {
    AutoFilter& f = sheet->filter;
    EXPECT_EQ(f.on, 0u);
    EXPECT_EQ(f.criteria.size, 0);
    EXPECT_EQ(sheet->print.pagesTall, 1u);
    EXPECT_EQ(sheet->print.scalingPercent, 100u);
    EXPECT_EQ(sheet->countryCodes[1], 42);
    // The range covers rows 2 to 9 and columns 1 to 3, so one criteria entry is made per column.
    AutoFilterOn(f, CellRange{2, 1, 9, 3});
    ASSERT_EQ(f.on, 1u);
    ASSERT_EQ(f.criteria.size, 3);
    EXPECT_EQ(f.criteria[0].count, 10u);
    EXPECT_EQ(f.criteria[0].top, 1u);
    EXPECT_EQ(f.criteria[0].comparison1, 1u);
    EXPECT_EQ(f.criteria[0].both, 1u);
    FilterCriteria c;
    c.kind = 4;
    c.text1 = StrDup(u"abc");
    // Column 2 lands in criteria[1], counted from the range's first column 1.
    AutoFilterSetCriteria(f, 2, c);
    EXPECT_EQ(f.criteria[1].kind, 4u);
    FilterCriteria outside;
    outside.text1 = StrDup(u"x");
    AutoFilterSetCriteria(f, 7, outside);  // no such column: its text is freed

    SheetSetRowHidden(*sheet, 2, true);  // the title row is not touched
    SheetSetRowHidden(*sheet, 4, true);
    SheetSetRowHidden(*sheet, 10, true);
    // Turning the filter off shows rows 3 to 9 again; title row 2 and row 10, below the range,
    // stay hidden.
    AutoFilterOff(*sheet);
    EXPECT_EQ(f.on, 0u);
    EXPECT_EQ(f.criteria.size, 0);
    EXPECT_TRUE(SheetIsRowHidden(*sheet, 2));
    EXPECT_FALSE(SheetIsRowHidden(*sheet, 4));
    EXPECT_TRUE(SheetIsRowHidden(*sheet, 10));
    // Failure to make the criteria leaves the filter off.
    FailNthAllocation(1);
    // The first allocation fails, so no criteria are made and the filter stays off with
    // kErrOutOfMemory pending.
    AutoFilterOn(f, CellRange{0, 0, 5, 5});
    EXPECT_EQ(f.on, 0u);
    EXPECT_EQ(AppErrorPending(), kErrOutOfMemory);
    // A sheet destroyed with its filter on frees it.
    ClearAppError();
    ClearAllocationFaults();
    AutoFilterOn(doc->sheets[1]->filter, CellRange{0, 0, 5, 5});
    // Sheet 1 keeps its filter on with a second text set, left for the workbook's teardown.
    doc->sheets[1]->filter.criteria[0].text2 = StrDup(u"y");
}
