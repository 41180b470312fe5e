/*
 * Exercises RangeIter walks over a sheet's cells in row or column order, with ranges clamped to
 * the grid and three-dimensional walks across sheets. It also covers seeking forward and back from
 * rows that have no records, data-edge jumps, current regions, locking and hiding by style, and
 * tiled copies with their pool reference counts and recalc chain. The steppers differ in what they
 * visit: plain steps and values skip style-only cells, and used-cell steps include them.
 */
#include <string>
#include <utility>
#include <vector>

#include "engine/model/rangeiter.h"
#include "engine/model/reference.h"
#include "sheet_fixture.h"
#include "engine/model/session.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;  // (column, row)

// Walk records the iterator's column and row after each step, and the limit stops a walk that
// never ends.
class RangeIterTest : public SheetTest {
protected:
    // Walks with `step` and lists the cells met by their value (column * 100 + row).
    template <class Step>
    Cells Walk(RangeIter& it, Step step, int limit = 1000) {
        Cells out;
        CellRecord cell;
        while (limit-- > 0 && step(it, cell)) out.push_back({it.column, it.row});
        return out;
    }
};

// These wrappers give the three stepping functions one signature, so Walk can take any of them.
bool Next(RangeIter& it, CellRecord& c) { return RangeIterNext(it, c); }
bool NextUsed(RangeIter& it, CellRecord& c) { return RangeIterNextUsed(it, c); }
bool PrevUsed(RangeIter& it, CellRecord& c) { return RangeIterPrevUsed(it, c); }

}  // namespace

TEST_F(RangeIterTest, RowAndColumnOrder) {
    PutNumber(1, 1, 1);  // B2
    PutNumber(0, 2, 2);  // A3
    PutNumber(5, 2, 3);  // outside
    PutNumber(1, 7, 4);  // outside
    RangeIter it;
    // CellRange takes the first row and column, then the last row and column. With false the walk
    // goes row by row; with true it goes column by column, so A3 comes before B2.
    RangeIterInit(it, sheet, CellRange{0, 0, 2, 2}, false);
    EXPECT_EQ(Walk(it, Next), (Cells{{1, 1}, {0, 2}}));
    RangeIterInit(it, sheet, CellRange{0, 0, 2, 2}, true);
    EXPECT_EQ(Walk(it, Next), (Cells{{0, 2}, {1, 1}}));
    EXPECT_FALSE(Next(it, *std::make_unique<CellRecord>()));  // stays exhausted
}

TEST_F(RangeIterTest, RangesReachingPastTheGridWalkOnlyTheGrid) {
    // References read from files can carry row words beyond the last row.
    PutNumber(1, 16383, 1);  // B16384, the last row
    PutNumber(2, 0, 2);      // C1
    // Rows clamp to 0 through 16383 and columns to 0 through 255, and negative starts clamp to 0.
    for (const CellRange& r : {CellRange{0, 0, 24672, 300}, CellRange{-5, -2, 0x7FFF, 255}}) {
        RangeIter it;
        RangeIterInit(it, sheet, r, false);
        EXPECT_EQ(Walk(it, Next), (Cells{{2, 0}, {1, 16383}}));
        RangeIterInit(it, sheet, r, true);
        EXPECT_EQ(Walk(it, Next), (Cells{{1, 16383}, {2, 0}}));
        RangeIterInit(it, sheet, r, false);
        EXPECT_EQ(Walk(it, NextUsed), (Cells{{2, 0}, {1, 16383}}));
    }
    RangeIter beyond;
    // A first row beyond the grid leaves nothing to walk.
    RangeIterInit(beyond, sheet, CellRange{20000, 0, 24672, 5}, false);
    EXPECT_EQ(Walk(beyond, Next), Cells{});
}

TEST_F(RangeIterTest, ValuesOfFormulasAreTheirResults) {
    PutFormula(*sheet, 0, 0, 42);
    RangeIter it;
    RangeIterInit(it, sheet, CellRange{0, 0, 5, 5}, false);
    CellValue v;
    // A formula cell yields its result as a number, not the formula.
    ASSERT_TRUE(RangeIterNextValue(it, v));
    EXPECT_EQ(v.Type(), kValueNumber);
    EXPECT_EQ(v.Number(), 42);
    EXPECT_FALSE(RangeIterNextValue(it, v));
}

TEST_F(RangeIterTest, ThreeDimensionalWalks) {
    for (int s = 0; s < 3; ++s) PutNumber(*doc->sheets[s], 0, 0, s);
    SheetRange ref;
    // A first sheet after the last is walked in ascending order, here 0, 1, 2.
    ref.firstSheet = 2;
    ref.lastSheet = 0;
    ref.range = CellRange{0, 0, 9, 9};
    RangeIter it;
    RangeIterInitSheetArea(it, CurrentSession().document, ref);
    std::vector<double> seen;
    CellValue v;
    while (RangeIterNextValue(it, v) && seen.size() < 10) seen.push_back(v.Number());
    EXPECT_EQ(seen, (std::vector<double>{0, 1, 2}));

    // Sheet indexes beyond the workbook are walked as empty sheets.
    ref.firstSheet = 1;
    ref.lastSheet = 200;
    RangeIterInitSheetCell(it, CurrentSession().document, ref);
    seen.clear();
    while (RangeIterNextValue(it, v) && seen.size() < 10) seen.push_back(v.Number());
    EXPECT_EQ(seen, (std::vector<double>{1, 2}));
    // Neither sheet index exists, so the walk finds nothing.
    ref.firstSheet = 255;
    ref.lastSheet = 245;
    RangeIterInitSheetArea(it, CurrentSession().document, ref);
    EXPECT_FALSE(RangeIterNextValue(it, v));
}

TEST_F(RangeIterTest, StyledEmptyCellsAreUsedButHoldNoValue) {
    PutStyle(1, 0, 2);
    PutNumber(2, 0, 1);
    RangeIter it;
    RangeIterInit(it, sheet, CellRange{0, 0, 3, 3}, false);
    // The style-only cell at B1 is skipped by plain steps but visited by used-cell steps in either
    // order.
    EXPECT_EQ(Walk(it, Next), (Cells{{2, 0}}));
    RangeIterInit(it, sheet, CellRange{0, 0, 3, 3}, false);
    EXPECT_EQ(Walk(it, NextUsed), (Cells{{1, 0}, {2, 0}}));
    RangeIterInit(it, sheet, CellRange{0, 0, 3, 3}, true);
    EXPECT_EQ(Walk(it, NextUsed), (Cells{{1, 0}, {2, 0}}));
}

TEST_F(RangeIterTest, SeekingIntoRowsWithoutRecords) {
    PutNumber(1, 2, 1);
    PutNumber(3, 2, 2);
    PutNumber(0, 6, 3);
    PutNumber(2, 6, 4);
    CellRange range{0, 0, 9, 9};
    RangeIter it;
    RangeIterInit(it, sheet, range, false);
    // Arguments are column, then row. Row 4 has no record, so the walk resumes at the first cell
    // of row 6, even one left of column 3.
    RangeIterSeek(it, 3, 4);  // row 4 is not stored: the first cell of row 6
    EXPECT_EQ(Walk(it, Next), (Cells{{0, 6}, {2, 6}}));
    // Within a stored row, the walk starts at the column, so B3 is passed over.
    RangeIterSeek(it, 2, 2);  // within a stored row
    EXPECT_EQ(Walk(it, Next), (Cells{{3, 2}, {0, 6}, {2, 6}}));

    // Row 4 has no record, so the backward walk starts at the last used cell of the row before it.
    RangeIterSeekBack(it, 1, 4);  // the last used cell of row 2
    EXPECT_EQ(Walk(it, PrevUsed), (Cells{{3, 2}, {1, 2}}));
    // In a stored row, the backward walk starts at the last cell at or before the column, here A7.
    RangeIterSeekBack(it, 1, 6);
    EXPECT_EQ(Walk(it, PrevUsed), (Cells{{0, 6}, {3, 2}, {1, 2}}));
    RangeIterSeekBack(it, 9, 9);
    EXPECT_EQ(Walk(it, PrevUsed).size(), 4u);
}

TEST_F(RangeIterTest, DataEdgesDownAndUp) {
    for (int r = 2; r <= 5; ++r) PutNumber(1, r, r);
    PutNumber(1, 9, 9);
    // Row 12 has a record but no cell in column 1, so edges moving through it must not stop there.
    PutNumber(4, 12, 1);  // another column: a stored row without data in column 1
    struct Case {
        int (*edge)(const Worksheet&, int, int);
        int row, expected;
    } cases[] = {
        {SheetDataEdgeDown, 2, 5},      // top of a block to its end
        {SheetDataEdgeDown, 5, 9},      // end of a block to the next filled cell
        {SheetDataEdgeDown, 0, 2},      // from an empty cell
        {SheetDataEdgeDown, 9, 16383},  // nothing below
        {SheetDataEdgeDown, 16383, 16383}, {SheetDataEdgeUp, 5, 2},     {SheetDataEdgeUp, 9, 5},
        {SheetDataEdgeUp, 2, 0},           {SheetDataEdgeUp, 16000, 9}, {SheetDataEdgeUp, 0, 0},
    };
    // Moving down goes to the end of a filled block, to the next filled cell, or to the last row
    // 16383 when nothing lies below. Moving up ends at row 0 in the same way.
    for (const Case& c : cases) EXPECT_EQ(c.edge(*sheet, 1, c.row), c.expected) << c.row;
}

TEST_F(RangeIterTest, DataEdgesRightAndLeft) {
    for (int c = 2; c <= 4; ++c) PutNumber(c, 0, c);
    PutNumber(8, 0, 8);
    struct Case {
        int (*edge)(const Worksheet&, int, int);
        int column, row, expected;
    } cases[] = {
        {SheetDataEdgeRight, 2, 0, 4},   {SheetDataEdgeRight, 4, 0, 8},
        {SheetDataEdgeRight, 8, 0, 255}, {SheetDataEdgeRight, 0, 5, 255},  // an unstored row
        {SheetDataEdgeLeft, 4, 0, 2},    {SheetDataEdgeLeft, 8, 0, 4},
        {SheetDataEdgeLeft, 2, 0, 0},    {SheetDataEdgeLeft, 7, 5, 0},
    };
    // Moving right with nothing ahead ends at column 255, even in a row with no record; moving
    // left ends at column 0.
    for (const Case& c : cases) EXPECT_EQ(c.edge(*sheet, c.column, c.row), c.expected) << c.column;
}

TEST_F(RangeIterTest, CurrentRegionIsTheBandOfRows) {
    for (int r = 0; r <= 2; ++r)
        for (int c = 0; c <= 1; ++c) PutNumber(c, r, 1);  // A1:B3
    for (int r = 1; r <= 4; ++r)
        for (int c = 3; c <= 4; ++c) PutNumber(c, r, 1);  // D2:E5
    PutNumber(9, 7, 1);
    CellRange out;
    // Arguments are column, then row. Rows 0 through 4 each hold data, so the region spans that
    // band of rows and columns 0 through 4, from A1 to E5, although the two blocks do not touch.
    ASSERT_TRUE(SheetCurrentRegion(*sheet, 0, 0, out));
    EXPECT_TRUE(RangesEqual(out, CellRange{0, 0, 4, 4}));
    ASSERT_TRUE(SheetCurrentRegion(*sheet, 9, 7, out));
    EXPECT_TRUE(RangesEqual(out, CellRange{7, 9, 7, 9}));
    // Row 6 is empty, so no region is found there.
    EXPECT_FALSE(SheetCurrentRegion(*sheet, 0, 6, out));
}

TEST_F(RangeIterTest, LockedAndHiddenFollowTheEffectiveStyle) {
    CellStyle open = doc->styles[0];
    SetStyleLocked(open, false);
    SetStyleHidden(open, true);
    // InternStyle returns an index for the style, which a cell then refers to. The empty A1 reads
    // the default style, which is locked and not hidden.
    int index = InternStyle(doc->styles, open);
    PutStyle(2, 2, index);
    EXPECT_TRUE(SheetCellLocked(*sheet, 0, 0));
    EXPECT_FALSE(SheetCellFormulaHidden(*sheet, 0, 0));
    EXPECT_FALSE(SheetCellLocked(*sheet, 2, 2));
    EXPECT_TRUE(SheetCellFormulaHidden(*sheet, 2, 2));
}

TEST_F(RangeIterTest, TiledCopyRepeatsTheBlock) {
    PutNumber(0, 0, 1);
    PutText(1, 0, u"b");
    PutFormula(*sheet, 1, 1, 9);  // overwritten by the copy
    // The one-row source A1:B1 is repeated over A1:D2 as four copies, and the copy overwrites the
    // formula at B2.
    CopyRangeTiled(CellRange{0, 0, 0, 1}, CellRange{0, 0, 1, 3});
    for (int r = 0; r <= 1; ++r) {
        EXPECT_EQ(NumberAt(0, r), 1);
        EXPECT_EQ(NumberAt(2, r), 1);
        for (int c : {1, 3}) {
            CellValue v;
            SheetCellResult(*sheet, c, r, v);
            EXPECT_EQ(std::u16string(ValueText(v)), u"b") << c << "," << r;
        }
    }
    CellValue v;
    SheetCellResult(*sheet, 1, 0, v);
    // Copied text shares one pool id, so its count is 4, one for each cell.
    EXPECT_EQ(PoolRefCount(CurrentSession().stringPool, v.TextId()), 4u);
    // The overwritten formula's record leaves the chain, and no copy adds one.
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), 0);
}

TEST_F(RangeIterTest, TiledCopyGivesFormulasTheirOwnRecords) {
    FormulaRec* source = PutFormula(*sheet, 0, 0, 3);
    CopyRangeTiled(CellRange{0, 0, 0, 0}, CellRange{0, 0, 2, 0});
    // Each copy gets its own record with its own origin and joins the chain, and the program is
    // shared, with 3 references.
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), 3);
    const CellRecord* copy = SheetGetCell(*sheet, 0, 2);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->value.Type(), kValueFormula);
    EXPECT_NE(copy->value.Formula(), source);
    EXPECT_EQ(copy->value.Formula()->origin.row, 2);
    EXPECT_EQ(PoolRefCount(CurrentSession().formulaPool, int32_t(source->program)), 3u);
}

TEST_F(RangeIterTest, RecalcRemoveToleratesRecordsOutsideTheChain) {
    RecalcChain& chain = CurrentSession().chain;
    // Records come from their arena: the chain's links are their indexes there.
    FormulaRec* loose = EngineNew<FormulaRec>();
    // Removing a record that is in no chain changes nothing.
    RecalcRemove(chain, loose);
    EXPECT_EQ(RecalcChainLength(chain), 0);
    FormulaRec* a = EngineNew<FormulaRec>();
    FormulaRec* b = EngineNew<FormulaRec>();
    FormulaRec* c = EngineNew<FormulaRec>();
    RecalcAppend(chain, a);
    RecalcAppend(chain, b);
    RecalcAppend(chain, c);
    RecalcRemove(chain, c);
    EXPECT_EQ(chain.tail, b);
    // A second removal of c leaves the chain as it was.
    RecalcRemove(chain, c);
    RecalcRemove(chain, a);
    // Removing the first record links the anchor to b, whose back link then holds the anchor's
    // index in its index bits.
    EXPECT_EQ(chain.anchor.Next(), b);
    EXPECT_EQ(b->prevLink & FormulaRec::kIndexBits, FormulaRec::kAnchorIndex);
    RecalcAppend(chain, a);
    EXPECT_EQ(chain.tail, a);
    EXPECT_EQ(RecalcChainLength(chain), 2);
    // Appending a record after removals sets orderDirty.
    EXPECT_EQ(chain.orderDirty, 1u);
    // The chain is reset before its records are deleted.
    RecalcChainInit(chain);
    for (FormulaRec* r : {loose, a, b, c}) EngineDelete(r);
}
