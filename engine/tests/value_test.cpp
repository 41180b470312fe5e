/*
 * Tests the 12-byte cell value and the reference helpers around it. CellValue is written to and
 * read from its byte image for every type. Text values share string-pool entries through reference
 * counts. Formula values own FormulaRec records, which sit on the session's recalculation chain
 * and hold program references in the formula pool. The rest checks how relative references wrap
 * against a base cell, how references and sheet prefixes become text, and the rectangle arithmetic
 * on CellRange, including tiling a copied block over a paste selection.
 */
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/bytecode.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine/model/reference.h"
#include "engine/model/value.h"
#include "engine/text/reftext.h"
#include "engine_fixture.h"
#include "engine/model/session.h"

using ValueTest = EngineTest;

namespace {

// Writes the value into a bare 12-byte image and reads it into a fresh value, so anything not
// carried in those bytes is lost.
CellValue RoundTrip(const CellValue& v) {
    uint8_t image[12];
    v.Write(image);
    CellValue back;
    back.Read(image);
    return back;
}

// Runs one of the reference formatters into a kRefTextMax buffer and returns the text, ignoring
// the count it reports.
std::u16string Text(int (*fn)(const CellRange&, WCHAR*, bool), const CellRange& r, bool absolute) {
    WCHAR out[kRefTextMax];
    fn(r, out, absolute);
    return out;
}

}  // namespace

TEST_F(ValueTest, TheImageRoundTripsForEveryType) {
    CellValue v;
    // A default-constructed value is empty.
    EXPECT_EQ(RoundTrip(v).Type(), kValueEmpty);
    v.SetBool(true);
    EXPECT_TRUE(RoundTrip(v).Bool());
    v.SetError(kValueErrNA);
    EXPECT_EQ(RoundTrip(v).ErrorCode(), 42u);
    v.SetTextId(-1);
    EXPECT_EQ(RoundTrip(v).TextId(), -1);
    v.SetNumber(-1.25e300);
    EXPECT_EQ(RoundTrip(v).Number(), -1.25e300);
    v.SetDate(36526.5);
    EXPECT_EQ(RoundTrip(v).Type(), kValueDate);
    EXPECT_EQ(RoundTrip(v).Number(), 36526.5);
    v.SetInteger(-7);
    EXPECT_EQ(RoundTrip(v).Integer(), -7);
    // The relative-row flag lives in the column word, so it must survive the round trip along with
    // the column.
    v.SetCell(PackedCell{5, uint16_t(3 | kRowRelative)});
    EXPECT_EQ(RoundTrip(v).Cell().row, 5);
    EXPECT_EQ(RoundTrip(v).Cell().col, 3 | kRowRelative);
    v.SetRange(CellRange{1, 2, 300, 255});
    EXPECT_TRUE(RangesEqual(RoundTrip(v).Range(), CellRange{1, 2, 300, 255}));

    // A full 64-bit pointer and instruction pointer survive.
    auto* fake = reinterpret_cast<FormulaRec*>(uintptr_t(0x7FEDCBA987654320ull));
    v.SetFormula(fake);
    EXPECT_EQ(RoundTrip(v).Formula(), fake);
    v.SetSavedIp(0xFEDCBA9876543210ull);
    EXPECT_EQ(RoundTrip(v).SavedIp(), 0xFEDCBA9876543210ull);

    // Types 8 and 9: the SheetRange overlays the value from its type byte on.
    SheetRange s;
    s.firstSheet = 2;
    s.lastSheet = 4;
    s.range = CellRange{0, 1, 9, 3};
    v.SetSheets(kValueAreaRef3D, s);
    // Byte 0 holds the type, and bytes 2 and 3 hold the first and last sheet.
    EXPECT_EQ(v.bytes[0], 9);
    EXPECT_EQ(v.bytes[2], 2);
    EXPECT_EQ(v.bytes[3], 4);
    SheetRange back = RoundTrip(v).Sheets();
    EXPECT_EQ(back.type, 9);
    EXPECT_EQ(back.firstSheet, 2);
    EXPECT_EQ(back.lastSheet, 4);
    EXPECT_TRUE(RangesEqual(back.range, s.range));
    // The payload is little-endian from byte 4.
    v.SetNumber(1.0);
    EXPECT_EQ(v.bytes[11], 0x3F);
    EXPECT_EQ(v.bytes[10], 0xF0);
}

TEST_F(ValueTest, TextValuesHoldPoolReferences) {
    CellValue a, b;
    SetTextValue(a, u"hello");
    EXPECT_EQ(std::u16string(ValueText(a)), u"hello");
    // Copying a text value shares its pool entry and raises the count to 2 rather than adding a
    // second string.
    CopyValue(a, b);
    EXPECT_EQ(PoolRefCount(CurrentSession().stringPool, a.TextId()), 2u);
    // Releasing drops one reference and leaves the value empty, while the other copy still reads
    // the text.
    ReleaseValue(a, true);
    EXPECT_EQ(a.Type(), kValueEmpty);
    EXPECT_EQ(std::u16string(ValueText(b)), u"hello");
    const int32_t id = b.TextId();
    ReleaseValue(b, true);
    // The last release frees the pool entry, so its id is no longer valid.
    EXPECT_FALSE(PoolIdValid(CurrentSession().stringPool, id));

    CellValue empty;
    // Text id -1 reads as empty text. Releasing it, or releasing a value that is already empty,
    // just leaves the value empty.
    empty.SetTextId(-1);
    EXPECT_EQ(std::u16string(ValueText(empty)), u"");
    ReleaseValue(empty, true);
    EXPECT_EQ(empty.Type(), kValueEmpty);
    ReleaseValue(empty, true);
    EXPECT_EQ(empty.Type(), kValueEmpty);
}

// A value made whole is, byte for byte, an empty value set to the same type
// and payload, on every type with an eight-byte payload.
TEST_F(ValueTest, AValueMadeWholeIsTheValueItsSetterMakes) {
    // A real record, so the formula case stores a live address; the record is freed after the
    // loop.
    auto* rec = EngineNew<FormulaRec>();
    struct Case {
        uint8_t type;
        uint64_t payload;
        void (*set)(CellValue&, uint64_t);
    };
    const Case cases[] = {
        {kValueNumber, std::bit_cast<uint64_t>(-1234.5),
         [](CellValue& v, uint64_t p) { v.SetNumber(std::bit_cast<double>(p)); }},
        {kValueDate, std::bit_cast<uint64_t>(45000.25),
         [](CellValue& v, uint64_t p) { v.SetDate(std::bit_cast<double>(p)); }},
        {kValueFormula, uint64_t(reinterpret_cast<uintptr_t>(rec)),
         [](CellValue& v, uint64_t p) { v.SetFormula(reinterpret_cast<FormulaRec*>(uintptr_t(p))); }},
        {kValueSavedIp, 0x0123456789ABCDEFull, [](CellValue& v, uint64_t p) { v.SetSavedIp(p); }},
    };
    for (const Case& c : cases) {
        // Starting from CellValue::Empty means any bytes the setter leaves alone match Whole's, so
        // memcmp can compare whole images.
        CellValue set = CellValue::Empty();
        c.set(set, c.payload);
        const CellValue whole = CellValue::Whole(c.type, c.payload);
        // The type is printed on failure to tell the cases apart.
        EXPECT_EQ(std::memcmp(whole.bytes, set.bytes, sizeof set.bytes), 0) << int(c.type);
    }
    EngineDelete(rec);
}

// An origin stored whole reads back as its fields and as its reading place,
// at the grid's corners and over whatever the record held before.
TEST_F(ValueTest, AnOriginStoredWholeReadsBackAsItsCell) {
    // The cases include the grid's last row and column and sheet 255, to show that no field is
    // truncated.
    const CellPos cells[] = {{0, 0, 0}, {kLastRow, kLastColumn, 255}, {1, 2, 3}, {16000, 200, 7}};
    for (const CellPos& cell : cells) {
        FormulaOrigin origin;
        origin = CellPos{kLastRow, kLastColumn, 255};  // every field's bits set first
        // Assigning over that record must clear every old bit, or the fields would read back with
        // the earlier value mixed in.
        origin = cell;
        EXPECT_EQ(int(origin.row), cell.row);
        EXPECT_EQ(int(origin.col), cell.col);
        EXPECT_EQ(int(origin.sheet), cell.sheet);
        // Place() must equal the number ReadingPlace computes from sheet, row and column.
        EXPECT_EQ(origin.Place(),
                  FormulaOrigin::ReadingPlace(uint32_t(cell.sheet), uint32_t(cell.row), uint32_t(cell.col)));
        // Converting back to CellPos returns the original cell.
        const CellPos back = origin;
        EXPECT_EQ(back.row, cell.row);
        EXPECT_EQ(back.col, cell.col);
        EXPECT_EQ(back.sheet, cell.sheet);
    }
}

// A walk that keeps each record's index in the arena meets the records the
// links name, in their order, whether a link names the record's neighbour
// or one elsewhere in the arena, and ends where the chain does.
TEST_F(ValueTest, AWalkKeepingTheIndexFollowsTheLinks) {
    // This is the session's live chain, so every record appended here is removed before the test
    // ends.
    RecalcChain& chain = CurrentSession().chain;
    FormulaRec* recs[5];
    for (FormulaRec*& r : recs) r = EngineNew<FormulaRec>();
    // In the arena's order (mostly side by side; freed records are reused
    // first), then chained 0, 1, 3, 2, 4: neighbours, a jump forward, one
    // back, one on.
    std::sort(std::begin(recs), std::end(recs));
    // Appending in the order 0, 1, 3, 2, 4 makes the chain's links differ from the arena order.
    for (int i : {0, 1, 3, 2, 4}) RecalcAppend(chain, recs[i]);
    std::vector<const FormulaRec*> linked, walked;
    // The reference walk follows plain Next links.
    for (const FormulaRec* r = chain.anchor.Next(); r; r = r->Next()) linked.push_back(r);
    const FormulaRec* first = chain.anchor.Next();
    uint32_t index = FormulaRec::IndexOf(first);
    // Next(index) moves to the following record and updates index to that record's arena index.
    // The check inside proves the two stay in step at every step.
    for (const FormulaRec* r = first; r; r = r->Next(index)) {
        EXPECT_EQ(index, FormulaRec::IndexOf(r));
        walked.push_back(r);
    }
    EXPECT_EQ(walked, linked);
    EXPECT_EQ(walked, (std::vector<const FormulaRec*>{recs[0], recs[1], recs[3], recs[2], recs[4]}));
    // Each record is unlinked before it is freed, so the chain never names a deleted record.
    for (FormulaRec* r : recs) {
        RecalcRemove(chain, r);
        EngineDelete(r);
    }
}

TEST_F(ValueTest, CopyFormulaCellMakesItsOwnRecord) {
    // A five-byte program blob with one reference; the copy must raise that count.
    int32_t program = PoolAdd(CurrentSession().formulaPool, "\x01\x00\x00\x00\x00", 5, 1);
    auto* rec = EngineNew<FormulaRec>();
    rec->program = uint32_t(program);
    rec->result.SetNumber(4);
    CellRecord from, to;
    from.value.SetFormula(rec);
    from.style = 3;
    // The source's record is on the chain, so after the copy the chain holds two.
    RecalcAppend(CurrentSession().chain, rec);

    // The arguments after the target are sheet 1, column 5 and row 7, as the origin checks below
    // show. The copy gets a new record rather than sharing the source's.
    CopyFormulaCell(from, to, 1, 5, 7, true);
    FormulaRec* copy = to.value.Formula();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, rec);
    EXPECT_EQ(to.style, 3);
    EXPECT_EQ(copy->origin.row, 7);
    EXPECT_EQ(copy->origin.col, 5);
    EXPECT_EQ(copy->origin.sheet, 1);
    EXPECT_EQ(copy->program, uint32_t(program));
    EXPECT_EQ(copy->result.Number(), 4);
    EXPECT_EQ(PoolRefCount(CurrentSession().formulaPool, program), 2u);
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), 2);

    // Releasing the copy takes its record off the chain and drops its program reference.
    ReleaseValue(to.value, true);
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), 1);
    EXPECT_EQ(PoolRefCount(CurrentSession().formulaPool, program), 1u);

    // Without memory the target holds nothing rather than the source's record.
    CellRecord failed;
    // The first allocation fails, so no record can be made. The target stays empty, out-of-memory
    // is pending, and neither the pool count nor the chain changes.
    FailNthAllocation(1);
    CopyFormulaCell(from, failed, 0, 0, 0, true);
    EXPECT_EQ(failed.value.Type(), kValueEmpty);
    EXPECT_EQ(AppErrorPending(), kErrOutOfMemory);
    EXPECT_EQ(PoolRefCount(CurrentSession().formulaPool, program), 1u);
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), 1);
    // Clearing the fault lets later allocations succeed.
    ClearAllocationFaults();

    // The source held the last program reference, so releasing it frees the program too.
    ReleaseValue(from.value, true);
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), 0);
    EXPECT_FALSE(PoolIdValid(CurrentSession().formulaPool, program));
}

TEST_F(ValueTest, AFreedProgramGivesBackItsTexts) {
    // The third argument of PoolAdd is the size in bytes, including the terminator (four UTF-16
    // units here). The fourth is the starting reference count.
    int32_t text = PoolAdd(CurrentSession().stringPool, u"lit", 8, 1);
    // A four-byte length of 6, then a text opcode whose four-byte operand is filled in with the
    // string id, then the end.
    uint8_t blob[4 + 6] = {6, 0, 0, 0, kOpText, 0, 0, 0, 0, kOpEnd};
    le::WriteU32(blob + 5, uint32_t(text));
    // Two references, one for each record made in the loop.
    int32_t program = PoolAdd(CurrentSession().formulaPool, blob, sizeof blob, 2);
    for (int i = 0; i < 2; ++i) {
        auto* rec = EngineNew<FormulaRec>();
        rec->program = uint32_t(program);
        CellValue v;
        v.SetFormula(rec);
        // Releasing a formula value frees its record and drops one program reference. Only the
        // second release frees the program, and the text with it.
        ReleaseValue(v, true);
        // The program's literal lives exactly as long as the program.
        EXPECT_EQ(PoolIdValid(CurrentSession().stringPool, text), i == 0);
    }
    EXPECT_FALSE(PoolIdValid(CurrentSession().formulaPool, program));
}

TEST_F(ValueTest, RelativeReferencesWrap) {
    struct Case {
        PackedCell cell;
        CellPos base;
        int row, col;
    } cases[] = {
        {{0, uint16_t(0xFF | kColumnRelative)}, {0, 0, 0}, 0, 255},  // column -1 from 0
        {{0x3FFF, uint16_t(kRowRelative)}, {0, 0, 0}, 16383, 0},     // row -1 from 0
        {{2, uint16_t(3 | kRowRelative | kColumnRelative)}, {10, 20, 0}, 12, 23},
        {{2, 3}, {10, 20, 0}, 2, 3},                               // absolute
        {{1, uint16_t(10 | kColumnRelative)}, {0, 250, 0}, 1, 4},  // column wraps past IV
    };
    // CellPosBase packs the base cell, and relative parts are added to it modulo the grid of 16384
    // rows and 256 columns. For example, column 250 plus 10 gives 260, which wraps to 4.
    for (const Case& c : cases) {
        uint32_t base = CellPosBase(c.base);
        EXPECT_EQ(RefRow(c.cell, base), c.row);
        EXPECT_EQ(RefColumn(c.cell, base), c.col);
        PackedCell abs = c.cell;
        // MakeRefAbsolute resolves the same cell and clears the relative flags, so the words hold
        // the bare row and column.
        MakeRefAbsolute(abs, base);
        EXPECT_EQ(abs.row, c.row);
        EXPECT_EQ(abs.col, c.col);  // flags dropped
    }
    // An absolute row word is left untouched.
    PackedCell wide{0xFFFF, 0};
    // Without the relative-row flag, the full 16-bit row word is kept, even above the last row.
    MakeRefAbsolute(wide, 0);
    EXPECT_EQ(wide.row, 0xFFFF);

    // Row 16383 and column 255, both relative to base row 1 and column 1, wrap to 0 and 0. The
    // second corner has no flags and stays 3, 4.
    CellRange r{uint16_t(0x3FFF), int16_t(0xFF | kColumnRelative | kRowRelative), 3, 4};
    MakeRangeAbsolute(r, CellPosBase(CellPos{1, 1, 0}));
    EXPECT_TRUE(RangesEqual(r, CellRange{0, 0, 3, 4}));

    PackedCell s{5, uint16_t(255 | kColumnRelative)};
    // ShiftRef moves 2 columns and -1 row: column 255 plus 2 wraps to 1 with its flag kept, and
    // row 5 minus 1 is 4.
    ShiftRef(s, 2, -1);
    EXPECT_EQ(s.col, 1 | kColumnRelative);
    EXPECT_EQ(s.row, 4);
}

TEST_F(ValueTest, ReferenceTexts) {
    struct Case {
        int column;
        const char16_t* letters;
    } letters[] = {{0, u"A"}, {25, u"Z"}, {26, u"AA"}, {51, u"AZ"}, {52, u"BA"}, {255, u"IV"}};
    // Columns are named by letters counting in base 26: 26 is AA, 52 is BA, and 255, the last
    // column, is IV.
    for (const Case& c : letters) {
        WCHAR out[4];
        ColumnToLetters(c.column, out);
        EXPECT_EQ(std::u16string(out), c.letters);
    }
    // Indexes are zero-based in the range and one-based in the text, so row 4, column 2 is C5. A
    // single cell prints without a colon.
    EXPECT_EQ(Text(RangeToText, CellRange{4, 2, 4, 2}, true), u"$C$5");
    EXPECT_EQ(Text(RangeToText, CellRange{0, 0, 1, 1}, false), u"A1:B2");
    // The whole sheet prints as its two corner cells.
    EXPECT_EQ(Text(RangeToText, CellRange{0, 0, 16383, 255}, true), u"$A$1:$IV$16384");

    struct Prefix {
        const char16_t *first, *last;
        bool two;
        const char16_t* text;
    } prefixes[] = {
        {u"Sheet1", u"Sheet1", false, u"Sheet1!"},
        {u"Sheet1", u"Sheet3", true, u"Sheet1:Sheet3!"},
        {u"Data 1", u"Data 1", false, u"'Data 1'!"},
        {u"2001", u"2002", true, u"'2001:2002'!"},
        {u"_x9", u"_x9", false, u"_x9!"},
        {u"Лист", u"Лист", false, u"Лист!"},
        {u"a", u"b-c", true, u"'a:b-c'!"},
    };
    // Names with a space, names made of digits and names with a hyphen are quoted. With two
    // sheets, the quotes enclose both names and the colon. Cyrillic letters and a leading
    // underscore need no quotes.
    for (const Prefix& p : prefixes) {
        WCHAR out[kRefTextMax];
        SheetPrefixToText(p.first, p.last, p.two, out);
        EXPECT_EQ(std::u16string(out), p.text);
    }
}

TEST_F(ValueTest, RectangleArithmetic) {
    CellRange r;
    MakeRange(r, 2, 3, 4, 5);
    EXPECT_TRUE(RangesEqual(r, CellRange{3, 2, 7, 5}));
    // RangeContains takes column, then row: column 5, row 7 is the far corner, and column 6 lies
    // outside.
    EXPECT_TRUE(RangeContains(r, 5, 7));
    EXPECT_FALSE(RangeContains(r, 6, 7));
    EXPECT_TRUE(RangeContainsCell(r, PackedCell{3, 2}));

    // a and b share rows 3 to 5 and columns 4 to 5, while c starts at row 6, below a.
    CellRange a{0, 0, 5, 5}, b{3, 4, 9, 9}, c{6, 0, 7, 1};
    EXPECT_TRUE(RangesIntersect(a, b));
    EXPECT_FALSE(RangesIntersect(a, c));
    CellRange i = a;
    EXPECT_TRUE(IntersectRange(i, b));
    EXPECT_TRUE(RangesEqual(i, CellRange{3, 4, 5, 5}));
    i = a;
    EXPECT_FALSE(IntersectRange(i, c));

    CellRange whole;
    SetWholeSheetRange(whole);
    EXPECT_TRUE(IsWholeSheet(whole));
    // rows covers columns 0 to 255 but only rows 2 to 4; cols covers every row of column 3.
    CellRange rows{2, 0, 4, 255}, cols{0, 3, 16383, 3};
    EXPECT_TRUE(SpansAllColumns(rows));
    EXPECT_FALSE(IsWholeColumns(rows));
    EXPECT_TRUE(RangeHasWholeRow(rows, 4));
    EXPECT_FALSE(RangeHasWholeRow(rows, 5));
    EXPECT_TRUE(RangeHasWholeColumn(cols, 3));
    EXPECT_FALSE(RangeHasWholeColumn(rows, 3));
    EXPECT_TRUE(IsSingleCell(CellRange{1, 1, 1, 1}));
    EXPECT_TRUE(IsMultiCell(CellRange{1, 1, 2, 1}));
    EXPECT_TRUE(RangeOnEdge(a, 0, 3));
    EXPECT_FALSE(RangeOnEdge(a, 2, 3));
}

TEST_F(ValueTest, TilePasteRange) {
    struct Case {
        CellRange block, selection;
        int result;
        CellRange out;
    } cases[] = {
        {{0, 0, 0, 1}, {0, 0, 2, 3}, 1, {0, 0, 2, 3}},  // 1x2 block over 3x4
        {{0, 0, 1, 1}, {0, 0, 2, 3}, 0, {0, 0, 2, 3}},  // 2x2 block over 3x4
        {{0, 0, 2, 1}, {0, 5, 5, 5}, 1, {0, 5, 5, 6}},  // 3x2 over one column of 6 rows
        {{0, 0, 1, 1}, {4, 4, 4, 4}, 0, {9, 9, 9, 9}},  // one cell: out untouched
        {{0, 0, 1, 1}, {0, 0, 1, 1}, 0, {9, 9, 9, 9}},  // equal: out untouched
    };
    // The result is 1 when the selection's rows and columns are multiples of the block's, as with
    // a 1 by 2 block over 3 by 4. A 2 by 2 block over 3 rows returns 0 yet still writes the
    // selection. A single column of six rows is widened to the block's two columns. A single-cell
    // selection, or one equal to the block, returns 0 and leaves out alone.
    for (const Case& c : cases) {
        CellRange out{9, 9, 9, 9};
        EXPECT_EQ(TilePasteRange(c.block, c.selection, out), c.result);
        // Prints the corners on failure.
        EXPECT_TRUE(RangesEqual(out, c.out)) << out.row1 << "," << out.col1 << ":" << out.row2 << "," << out.col2;
    }
}
