// The .xlsx reader on small packages made here: values of every kind, dates
// of both systems, formulas (shared ones, ones we cannot translate, 3-D
// references and names), what lies beyond the grid, formats and the sheet's
// layout.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/formula/formulatext.h"
#include "engine/formula/recalc.h"
#include "engine/model/apperror.h"
#include "engine/model/names.h"
#include "engine/model/pool.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "fileio/xls/biff.h"
#include "fileio/tests/fileio_fixture.h"
#include "fileio/tests/xlsx_package.h"
#include "fileio/xlsx/xlsxread.h"
#include "fileio/xlsx/xmlgate.h"
#include "platform/base/text.h"

namespace {

// Each test builds an XlsxBook, loads it into a new workbook through Load, and then looks up cells
// by A1-style names. notes gathers what the reader reports about things it dropped or kept.
class XlsxReadTest : public FileTest {
protected:
    // If zipping fails, the test is marked failed but the empty bytes are still handed to the
    // reader. The workbook is set up empty before the load.
    WorkbookDoc* Load(const XlsxBook& book) {
        std::vector<uint8_t> bytes = book.Zip();
        EXPECT_FALSE(bytes.empty());
        WorkbookDoc* doc = NewWorkbookDoc();
        WorkbookNew(*doc, 0);
        LoadXlsxBytes(*doc, bytes.data(), bytes.size(), &notes);
        return doc;
    }
    // Only single-letter columns work here: the column is name[0] minus 'A', and the rest is a
    // 1-based row. For example, "C12" gives column 2, row 11, both 0-based.
    static const CellRecord* Cell(const WorkbookDoc& doc, int sheet, const char* name) {
        const int col = name[0] - 'A';
        const int row = std::stoi(name + 1) - 1;
        return SheetGetCell(*doc.sheets[sheet], col, row);
    }
    // The cell's value, a formula's result in its place.
    static const CellValue& Value(const WorkbookDoc& doc, int sheet, const char* name) {
        // A missing cell reads as this default value, and the function returns a reference to it,
        // so callers can check Type() on it as they would on a real cell.
        static CellValue empty;
        const CellRecord* c = Cell(doc, sheet, name);
        if (!c) return empty;
        // A formula cell holds the formula, so its computed or stored result is taken instead.
        // This lets tests compare numbers whatever the cell holds.
        return c->value.Type() == kValueFormula ? c->value.Formula()->result : c->value;
    }
    // Values that are not text give an empty string, so a wrong type shows up as a failed
    // comparison instead of a null.
    static std::u16string Text(const CellValue& v) {
        const WCHAR* t = v.Type() == kValueText ? ValueText(v) : nullptr;
        return t ? t : u"";
    }
    // The function returns empty for a missing cell or any cell that is not a formula.
    static std::u16string FormulaText(const WorkbookDoc& doc, int sheet, const char* name) {
        const CellRecord* c = Cell(doc, sheet, name);
        if (!c || c->value.Type() != kValueFormula) return u"";
        return FormulaRecText(c->value.Formula());
    }
    XlsReadNotes notes;
};

TEST_F(XlsxReadTest, ValuesOfEveryKind) {
    XlsxBook book;
    // The first string has two runs, one with rich formatting, and a phonetic rPh run that must be
    // left out. The second string carries the _x000D_ escape.
    book.strings = {"<r><t>Hel</t></r><r><rPr><b/></rPr><t>lo</t></r><rPh sb=\"0\" eb=\"1\"><t>HA</t></rPh>",
                    "<t>A_x000D_B</t>"};
    // Row 2 and its cells have no r attribute, so they are placed after the ones before them,
    // giving A2 and B2.
    book.sheets = {{"Data",
                    "<sheetData><row r=\"1\"><c r=\"A1\"><v>1.5</v></c><c r=\"B1\" t=\"s\"><v>0</v></c>"
                    "<c r=\"C1\" t=\"inlineStr\"><is><t>in</t><r><t>line</t></r></is></c>"
                    "<c r=\"D1\" t=\"b\"><v>1</v></c><c r=\"E1\" t=\"e\"><v>#DIV/0!</v></c>"
                    "<c r=\"F1\" t=\"d\"><v>2000-01-01T12:00:00</v></c><c r=\"G1\" t=\"s\"><v>1</v></c>"
                    "<c r=\"H1\"><v>1E+3</v></c></row>"
                    "<row><c><v>7</v></c><c t=\"str\"><v>x</v></c></row></sheetData>"}};
    WorkbookDoc* doc = Load(book);
    ASSERT_EQ(AppErrorPending(), 0);
    ASSERT_EQ(doc->sheets.size, 1);
    EXPECT_EQ(std::u16string(doc->sheets[0]->name), u"Data");
    EXPECT_EQ(Value(*doc, 0, "A1").Number(), 1.5);
    EXPECT_EQ(Text(Value(*doc, 0, "B1")), u"Hello");  // runs joined, the phonetic run left out
    EXPECT_EQ(Text(Value(*doc, 0, "C1")), u"inline");
    EXPECT_EQ(Value(*doc, 0, "D1").Type(), kValueBool);
    EXPECT_TRUE(Value(*doc, 0, "D1").Bool());
    EXPECT_EQ(Value(*doc, 0, "E1").Type(), kValueError);
    EXPECT_EQ(Value(*doc, 0, "E1").ErrorCode(), uint32_t(kValueErrDiv0));
    EXPECT_EQ(Value(*doc, 0, "F1").Type(), kValueDate);
    // 2000-01-01 is serial 36526 in the 1900 system, and noon adds 0.5.
    EXPECT_EQ(Value(*doc, 0, "F1").Number(), 36526.5);
    // The escape _x000D_ reads as a carriage return.
    EXPECT_EQ(Text(Value(*doc, 0, "G1")), u"A\rB");
    // An exponent written with a capital E and a sign reads as 1000.
    EXPECT_EQ(Value(*doc, 0, "H1").Number(), 1000.0);
    // Cells and rows without references follow the ones before them.
    EXPECT_EQ(Value(*doc, 0, "A2").Number(), 7.0);
    EXPECT_EQ(Text(Value(*doc, 0, "B2")), u"x");
}

TEST_F(XlsxReadTest, DatesOfThe1904SystemReadAsThe1900Ones) {
    XlsxBook book;
    // The workbook declares the 1904 system. The date1904 of 0 inside the styles' extLst must not
    // override it.
    book.workbookExtra = "<workbookPr date1904=\"1\"/>";
    // xf 1 uses the built-in number format 14, which makes A1, with s="1", a date.
    book.styles =
        "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>"
        "<extLst><ext><workbookPr date1904=\"0\"/></ext></extLst>";
    book.sheets = {{"S",
                    "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c><c r=\"B1\"><v>1</v></c>"
                    "</row></sheetData>"}};
    WorkbookDoc* doc = Load(book);
    ASSERT_EQ(AppErrorPending(), 0);
    EXPECT_EQ(Value(*doc, 0, "A1").Type(), kValueDate);
    // Serial 1 in the 1904 system becomes 1 + 1462 = 1463 in the 1900 system.
    EXPECT_EQ(Value(*doc, 0, "A1").Number(), 1463.0);  // 2 January 1904
    EXPECT_EQ(Value(*doc, 0, "B1").Type(), kValueNumber);
    // B1 has no date format, so it stays the plain number 1, unshifted.
    EXPECT_EQ(Value(*doc, 0, "B1").Number(), 1.0);
}

TEST_F(XlsxReadTest, FormulasTranslateAndRecalculate) {
    XlsxBook book;
    // Rate is a workbook-wide name. The print area is local to sheet 0, and the reader sends it to
    // that sheet.
    book.namesXml =
        "<definedNames><definedName name=\"Rate\">Data!$A$1</definedName>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Data!$A$1:$B$2</definedName>"
        "</definedNames>";
    // Shared formula 0 is anchored in B1, and B2 and B3 refer to it. Shared formula 1 is used in
    // C1 before its text appears in C2, so the reader must resolve it after seeing the later cell.
    book.sheets = {
        {"Data",
         "<sheetData>"
         "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" "
         "si=\"0\">A1*10</f><v>20</v></c>"
         "<c r=\"C1\"><f t=\"shared\" si=\"1\"/><v>0</v></c>"
         "<c r=\"D1\"><f>_xlfn.STDEV.S(A1:A2)</f><v>0.7</v></c>"
         "<c r=\"E1\"><f>'Other sheet'!A1+1</f><v>8</v></c></row>"
         "<row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>30</v></c>"
         "<c r=\"C2\"><f t=\"shared\" ref=\"C1:C2\" si=\"1\">A2 + 1</f><v>0</v></c>"
         "<c r=\"D2\"><f t=\"array\" ref=\"D2\">SUM(A1:A2*2)</f><v>10</v></c>"
         "<c r=\"E2\"><f>Rate*2</f><v>4</v></c></row>"
         "<row r=\"3\"><c r=\"A3\"><f>SUM(A1:A2)*2</f><v>10</v></c><c r=\"B3\"><f t=\"shared\" si=\"0\"/></c>"
         "<c r=\"C3\" t=\"str\"><f>IF(A1&gt;1,\"big\",\"small\")</f><v>big</v></c>"
         "<c r=\"D3\"><f>-2^2+IF(A1=2,1)+ROUND(50%,0)</f><v>0</v></c>"
         "<c r=\"E3\"><f>SUM($A:$A)-SUM(1:1)</f><v>0</v></c></row>"
         "</sheetData>"},
        {"Other sheet", "<sheetData><row r=\"1\"><c r=\"A1\"><v>7</v></c></row></sheetData>"}};
    WorkbookDoc* doc = Load(book);
    ASSERT_EQ(AppErrorPending(), 0);
    // The function we lack and the array formula keep their texts, shown
    // without the file's prefix for newer functions, and the stored values.
    EXPECT_EQ(notes.formulasAsValues, 0);
    EXPECT_EQ(notes.formulasKept, 2);
    // Both kept formulas have a stored <v>, so none lacks a value.
    EXPECT_EQ(notes.formulasKeptWithoutValue, 0);
    EXPECT_EQ(Value(*doc, 0, "D1").Type(), kValueNumber);
    EXPECT_EQ(Cell(*doc, 0, "D1")->value.Type(), kValueFormula);
    EXPECT_EQ(Value(*doc, 0, "D1").Number(), 0.7);
    // The _xlfn. prefix is dropped from the text that is shown.
    EXPECT_EQ(FormulaText(*doc, 0, "D1"), u"=STDEV.S(A1:A2)");
    EXPECT_EQ(FormulaText(*doc, 0, "D2"), u"{=SUM(A1:A2*2)}");
    EXPECT_EQ(Value(*doc, 0, "D2").Number(), 10.0);
    // Known functions are written in this program's own casing, with SUM becoming Sum and IF
    // becoming If.
    EXPECT_EQ(FormulaText(*doc, 0, "A3"), u"=Sum(A1:A2)*2");
    // B3 is shared formula 0 from B1 (A1*10) moved down two rows. It has no <v>, so its value
    // comes only from the recalculation below.
    EXPECT_EQ(FormulaText(*doc, 0, "B3"), u"=A3*10");
    // C1 is shared formula 1 from C2 (A2 + 1) moved up one row, with the blanks dropped.
    EXPECT_EQ(FormulaText(*doc, 0, "C1"), u"=A1+1");
    // The &gt; in the file's XML reads back as >.
    EXPECT_EQ(FormulaText(*doc, 0, "C3"), u"=If(A1>1,\"big\",\"small\")");
    EXPECT_EQ(FormulaText(*doc, 0, "E1"), u"='Other sheet'!A1+1");
    // Until this recalculation, values are the stored <v> ones. Afterwards they are computed from
    // each cell's program.
    RecalcAll(CurrentSession());
    // A3 is SUM(2, 3) * 2 = 10.
    EXPECT_EQ(Value(*doc, 0, "A3").Number(), 10.0);
    EXPECT_EQ(Value(*doc, 0, "B2").Number(), 30.0);
    // B3 is A3 * 10 = 100.
    EXPECT_EQ(Value(*doc, 0, "B3").Number(), 100.0);
    // A1 is 2, so C1 = A1 + 1 = 3.
    EXPECT_EQ(Value(*doc, 0, "C1").Number(), 3.0);  // defined after it, in the cell below
    EXPECT_EQ(Value(*doc, 0, "C2").Number(), 4.0);
    EXPECT_EQ(Text(Value(*doc, 0, "C3")), u"big");
    // IF(A1=2,1) gives 1 and ROUND(0.5,0) gives 1.
    EXPECT_EQ(Value(*doc, 0, "D3").Number(), 4.0 + 1.0 + 1.0);  // -2^2 is 4, as in Excel
    EXPECT_EQ(Value(*doc, 0, "E1").Number(), 8.0);
    EXPECT_EQ(Value(*doc, 0, "E2").Number(), 4.0);
    // SUM($A:$A) is 2 + 3 + 10 = 15, and row 1 sums to 2 + 20 + 3 + 0.7 + 8 = 33.7, with D1
    // keeping its stored 0.7. The result is -18.7, compared with EXPECT_NEAR because 0.7 does not
    // add exactly.
    EXPECT_NEAR(Value(*doc, 0, "E3").Number(), (2 + 3 + 10) - (2 + 20 + 3 + 0.7 + 8), 1e-9);
    // The print area is the sheet's; its name keeps its place as the
    // built-in name, without a program.
    ASSERT_EQ(doc->names->size, 2);
    EXPECT_EQ(std::u16string((*doc->names)[1].name), std::u16string(1, kPrintAreaCode));
    EXPECT_EQ((*doc->names)[1].program, nullptr);
    ASSERT_EQ(doc->sheets[0]->print.printAreaSet, 1u);
    // The area A1:B2 ends at 0-based row 1 and column 1.
    EXPECT_EQ(doc->sheets[0]->print.printArea.row2, 1);
    EXPECT_EQ(doc->sheets[0]->print.printArea.col2, 1);
}

// A formula text below another of its column is read as it reads alone,
// whether or not it is the one above moved to its cell.
TEST_F(XlsxReadTest, FormulasBelowOthersReadAsTheyReadAlone) {
    // clang-format off
    const struct {
        // The column holding this case's formulas.
        const char* column;
        // The row of the formula placed above; it is written only when building the filled sheet.
        int firstRow;
        const char* first;
        // The row of the cell under test, whose text is compared between the two loads.
        int row;
        const char* text;
    } cases[] = {
        {"B", 1, "A1*2+1", 2, "A2*2+1"},                  // filled down
        {"C", 1, "SUM(A$3:A1)", 5, "SUM(A$3:A5)"},        // the ends' order turns
        {"D", 1, "A16384+1", 2, "A16385+1"},              // moved past our grid
        {"E", 1, "Other!A1+$A$1", 3, "Other!A3+$A$1"},
        {"F", 1, "a1+1", 2, "a2+1"},
        {"G", 1, "\"x\"&amp;A1", 2, "\"x\"&amp;A2"},
        {"H", 2, "SUM(A1:A2)", 3, "SUM(A2:A3)"},
        {"I", 1, "A1+B$1", 2, "A2+B$1"},
        {"J", 1, "A1+1", 2, "A1+1"},                      // not moved
    };
    // clang-format on
    auto sheet = [&](bool withFirst) {
        // The sheet has five rows, with column A holding row * 10 so references have values. Each
        // case adds its cell in the same row loop.
        std::string x = "<sheetData>";
        for (int row = 1; row <= 5; ++row) {
            x += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\"><v>" +
                 std::to_string(row * 10) + "</v></c>";
            for (const auto& c : cases) {
                // A case's own row always takes its text. The formula above is written only when
                // withFirst is set.
                const char* text = row == c.row ? c.text : withFirst && row == c.firstRow ? c.first : nullptr;
                if (text)
                    x += std::string("<c r=\"") + c.column + std::to_string(row) + "\"><f>" + text + "</f><v>1</v></c>";
            }
            x += "</row>";
        }
        return x + "</sheetData>";
    };
    // filled has each case's formula above it and alone does not. Reading alone gives the expected
    // texts, so the test checks that the two readings agree, not that they match fixed strings.
    XlsxBook filled, alone;
    filled.sheets = {{"Data", sheet(true)}, {"Other", "<sheetData/>"}};
    alone.sheets = {{"Data", sheet(false)}, {"Other", "<sheetData/>"}};
    WorkbookDoc* a = Load(alone);
    ASSERT_EQ(AppErrorPending(), 0);
    std::vector<std::u16string> expected;
    for (const auto& c : cases) expected.push_back(FormulaText(*a, 0, (c.column + std::to_string(c.row)).c_str()));
    EXPECT_EQ(expected[2], u"=A16385+1");  // beyond our grid: kept as it came, with the stored value
    // The first case's A$3:A1 moved to row 5 keeps its ends in the order written.
    EXPECT_EQ(expected[1], u"=Sum(A$3:A5)");
    WorkbookDoc* f = Load(filled);
    ASSERT_EQ(AppErrorPending(), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = cases[i].column + std::to_string(cases[i].row);
        // The texts are compared as UTF-8, so a failure prints readable formulas.
        EXPECT_EQ(Utf16ToUtf8(FormulaText(*f, 0, name.c_str())), Utf16ToUtf8(expected[i])) << name;
    }
}

// A formula text to the right of another that is that one moved to its cell
// runs the same program, as a fill down does; any other reads alone.
TEST_F(XlsxReadTest, FormulasFilledAcrossShareTheirProgram) {
    XlsxBook book;
    // C1 and D1 are each the formula on their left moved one column right. E1 repeats C1's text
    // instead of D1's moved text. C2 and D2 are B1's formula moved right and down, and G1 and G2
    // are F1's mixed references moved.
    book.sheets = {{"S",
                    "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>A1*2+1</f></c>"
                    "<c r=\"C1\"><f>B1*2+1</f></c><c r=\"D1\"><f>C1*2+1</f></c><c r=\"E1\"><f>C1*2+1</f></c>"
                    "<c r=\"F1\"><f>$A1+E$1</f></c><c r=\"G1\"><f>$A1+F$1</f></c></row>"
                    "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"C2\"><f>B2*2+1</f></c>"
                    "<c r=\"D2\"><f>C2*2+1</f></c><c r=\"G2\"><f>$A2+F$1</f></c></row></sheetData>"}};
    WorkbookDoc* doc = Load(book);
    ASSERT_EQ(AppErrorPending(), 0);
    // The program's pointer is taken as a number, so shared programs compare equal. A cell that is
    // not a formula gives -1.
    auto program = [&](const char* name) {
        const CellRecord* c = Cell(*doc, 0, name);
        return c && c->value.Type() == kValueFormula ? int64_t(c->value.Formula()->program) : int64_t(-1);
    };
    ASSERT_GE(program("B1"), 0);
    // B1 moved one right and one down gives B2*2+1, C2's text.
    for (const char* name : {"C1", "D1", "C2", "D2"}) EXPECT_EQ(program(name), program("B1")) << name;
    EXPECT_NE(program("E1"), program("B1"));  // C1 again: not D1 moved
    EXPECT_EQ(program("G1"), program("F1"));
    // F1 moved one right and one down gives $A2+F$1, because the row of F$1 is absolute.
    EXPECT_EQ(program("G2"), program("F1"));
    const struct {
        const char* cell;
        const char16_t* text;
        double value;
    } expected[] = {{"B1", u"=A1*2+1", 3},  {"C1", u"=B1*2+1", 7},   {"D1", u"=C1*2+1", 15},
                    {"E1", u"=C1*2+1", 15}, {"F1", u"=$A1+E$1", 16}, {"G1", u"=$A1+F$1", 17},
                    {"C2", u"=B2*2+1", 1},  {"D2", u"=C2*2+1", 3},   {"G2", u"=$A2+F$1", 18}};
    RecalcAll(CurrentSession());
    for (const auto& e : expected) {
        EXPECT_EQ(Utf16ToUtf8(FormulaText(*doc, 0, e.cell)), Utf16ToUtf8(e.text)) << e.cell;
        EXPECT_EQ(Value(*doc, 0, e.cell).Number(), e.value) << e.cell;
    }
}

// Numbers as writers write them: blanks around, a sign, an exponent with
// or without its sign.
TEST(XlsxValues, NumbersAreReadAsWritten) {
    // ok tells whether xlsx::Double must accept the text, and value is checked only when it does.
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"42", true, 42},
        {" 42\n", true, 42},
        {"+7", true, 7},
        {"-0.5", true, -0.5},
        {"1.5E+20", true, 1.5e20},
        {"1.157920892373162e+77", true, 1.157920892373162e+77},
        {"2.5e-3", true, 2.5e-3},
        {"1E2", true, 100},
        {"1e+", false, 0},
        {"1+e5", false, 0},
        {"e+5", false, 0},
        {"", false, 0},
        {"1e+400", false, 0},
        {"0.00000000000000000000000000000000000000000000000000000000000000000001e+2", true, 1e-66},
    };
    for (const auto& c : cases) {
        double value = 0;
        EXPECT_EQ(xlsx::Double(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST_F(XlsxReadTest, CellsBeyondTheGridAreLeftOutAndTold) {
    XlsxBook book;
    book.sheets = {{"S",
                    "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"IW1\"><v>2</v></c></row>"
                    "<row r=\"20000\"><c r=\"A20000\"><v>3</v></c></row></sheetData>"}};
    WorkbookDoc* doc = Load(book);
    ASSERT_EQ(AppErrorPending(), 0);
    EXPECT_TRUE(notes.cellsBeyondGrid);
    EXPECT_EQ(SheetLastValueColumn(*doc->sheets[0]), 0);
    EXPECT_EQ(SheetLastValueRow(*doc->sheets[0], -1), 0);
}

TEST_F(XlsxReadTest, FormatsWidthsHeightsAndPanes) {
    XlsxBook book;
    // Custom format 164 has three decimals with thousands grouping. Font 1 is bold, italic,
    // underlined 14-point red Arial. Fill 2 is solid with foreground colour 13, and border 1 is a
    // thin left edge with a double bottom. The sheet's A1 uses all of them through xf 1.
    book.styles =
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.000\"/></numFmts>"
        "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
        "<font><b/><i/><u/><sz val=\"14\"/><color rgb=\"FFFF0000\"/><name val=\"Arial\"/></font></fonts>"
        "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
        "patternType=\"gray125\"/>"
        "</fill><fill><patternFill patternType=\"solid\"><fgColor indexed=\"13\"/><bgColor indexed=\"64\"/>"
        "</patternFill></fill></fills>"
        "<borders count=\"2\"><border/><border><left style=\"thin\"><color indexed=\"10\"/></left>"
        "<bottom style=\"double\"/></border></borders>"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\" fontId=\"1\" fillId=\"2\" borderId=\"1\">"
        "<alignment horizontal=\"center\" vertical=\"top\" wrapText=\"1\"/><protection locked=\"0\" hidden=\"1\"/>"
        "</xf></cellXfs>"
        "<dxfs><dxf><font><b/></font></dxf></dxfs>";
    book.sheets = {{"S",
                    "<sheetViews><sheetView showGridLines=\"0\" zoomScale=\"150\" workbookViewId=\"0\">"
                    "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
                    "<selection pane=\"bottomLeft\" activeCell=\"B3\" sqref=\"B3:C4\"/></sheetView></sheetViews>"
                    "<cols><col min=\"2\" max=\"3\" width=\"20\" customWidth=\"1\"/>"
                    "<col min=\"4\" max=\"4\" width=\"5\" hidden=\"1\"/></cols>"
                    "<sheetData><row r=\"1\" ht=\"30\" customHeight=\"1\"><c r=\"A1\" s=\"1\"><v>1234.5</v></c></row>"
                    "<row r=\"2\" hidden=\"1\"><c r=\"A2\"><v>1</v></c></row></sheetData>"
                    "<sheetProtection sheet=\"1\"/>"}};
    WorkbookDoc* doc = Load(book);
    ASSERT_EQ(AppErrorPending(), 0);
    const Worksheet& sheet = *doc->sheets[0];
    const CellStyle& s = doc->styles[Cell(*doc, 0, "A1")->style];
    const NumberFormatRec& f = doc->numberFormats[StyleNumberFormat(s)];
    EXPECT_EQ(f.decimals, 3);
    EXPECT_TRUE(f.thousands);
    const FontRec& font = doc->fonts[StyleFont(s)];
    // Bold reads as weight 700.
    EXPECT_EQ(font.weight, 700);
    EXPECT_TRUE(font.attributes & kFontItalic);
    EXPECT_EQ(font.underline, 1);
    // 14 points is 280 in twentieths of a point.
    EXPECT_EQ(font.height, 280);
    EXPECT_EQ(font.color, 10);  // the palette's red
    EXPECT_EQ(std::u16string(font.face), u"Arial");
    // A solid fill reads as pattern 1, and its fgColor of indexed 13 is kept as colour 13.
    EXPECT_EQ(StylePattern(s), 1);
    EXPECT_EQ(StylePatternColor(s), 13);
    EXPECT_EQ(StyleLeftBorder(s), 1);
    EXPECT_EQ(StyleLeftBorderColor(s), 10);
    EXPECT_EQ(StyleBottomBorder(s), 6);
    // The border has no right edge, so it reads as 0.
    EXPECT_EQ(StyleRightBorder(s), 0);
    EXPECT_EQ(StyleHAlign(s), kAlignCenter);
    EXPECT_EQ(StyleVAlign(s), 0);
    EXPECT_TRUE(StyleWrap(s));
    EXPECT_FALSE(StyleLocked(s));
    EXPECT_TRUE(StyleHidden(s));
    // Columns 2 and 3 (1-based min and max) are indices 1 and 2. Their width of 20 characters is
    // stored in 256ths, and the hidden column 4 is index 3.
    EXPECT_EQ(ColumnWidth(sheet.columns, 1), 20 * 256);
    EXPECT_EQ(ColumnWidth(sheet.columns, 2), 20 * 256);
    EXPECT_TRUE(IsColumnHidden(sheet.columns, 3));
    // A height of 30 points is 600 in twentieths.
    EXPECT_EQ(SheetRowHeight(sheet, 0), 600);
    EXPECT_TRUE(SheetRowHasCustomHeight(sheet, 0));
    // The hidden row 2 is index 1.
    EXPECT_TRUE(SheetIsRowHidden(sheet, 1));
    EXPECT_EQ(sheet.showGridlines, 0);
    EXPECT_EQ(sheet.zoom, 150);
    // ySplit 1 in a frozen pane freezes one row, row 0.
    EXPECT_EQ(sheet.rowsFrozen, 1);
    EXPECT_EQ(sheet.firstFrozenRow, 0);
    EXPECT_EQ(sheet.lastFrozenRow, 0);
    EXPECT_EQ(sheet.columnsFrozen, 0);
    // The active cell B3 is row 2. The selection B3:C4 ends at 0-based row 3 and column 2.
    EXPECT_EQ(sheet.selection.active.row, 2);
    EXPECT_EQ(sheet.selection.range.row2, 3);
    EXPECT_EQ(sheet.selection.range.col2, 2);
    EXPECT_EQ(sheet.protectedFlag, 1u);
}

// Theme colours come from the workbook's theme, tints lighten or darken any
// colour, and each lands on the nearest colour of the palette.
TEST_F(XlsxReadTest, ThemeColoursAndTintsMeetThePalette) {
    XlsxBook book;
    // The themes are listed as dk1, lt1, dk2, lt2, then the accents. As the expectations below
    // show, theme 1 reads as dk1's black, theme 3 as dk2's 000080, and theme 4 as accent 1.
    book.themeColors =
        "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
        "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"
        "<a:dk2><a:srgbClr val=\"000080\"/></a:dk2><a:lt2><a:srgbClr val=\"C0C0C0\"/></a:lt2>"
        "<a:accent1><a:srgbClr val=\"FF0000\"/></a:accent1>"
        "<a:accent2><a:srgbClr val=\"008000\"><a:lumMod val=\"75000\"/></a:srgbClr></a:accent2>";
    // Tints act on each channel: -0.5 halves it, so FF becomes 80, and a positive tint moves it
    // that far toward FF. For example, 0 + 255 * 0.6 = 153, which is 0x99 and gives 9999FF from
    // blue.
    book.styles =
        "<fonts count=\"4\"><font><sz val=\"11\"/></font><font><color theme=\"4\"/></font>"
        "<font><color theme=\"1\" tint=\"0.49998\"/></font><font><color theme=\"3\"/></font></fonts>"
        "<fills count=\"4\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
        "patternType=\"gray125\"/>"
        "</fill><fill><patternFill patternType=\"solid\"><fgColor theme=\"4\" tint=\"-0.5\"/></patternFill></fill>"
        "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF0000FF\" tint=\"0.6\"/></patternFill></fill></fills>"
        "<borders count=\"2\"><border/><border><left style=\"thin\"><color indexed=\"12\" tint=\"-0.5\"/></left>"
        "<right style=\"thin\"><color theme=\"5\"/></right></border></borders>"
        "<cellXfs count=\"4\"><xf/><xf fontId=\"1\" fillId=\"2\" borderId=\"1\"/><xf fontId=\"2\" fillId=\"3\"/>"
        "<xf fontId=\"3\"/></cellXfs>";
    book.sheets = {{"S",
                    "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"/><c r=\"B1\" s=\"2\"/><c r=\"C1\" s=\"3\"/>"
                    "</row></sheetData>"}};
    WorkbookDoc* doc = Load(book);
    ASSERT_EQ(AppErrorPending(), 0);
    const CellStyle& a = doc->styles[Cell(*doc, 0, "A1")->style];
    const CellStyle& b = doc->styles[Cell(*doc, 0, "B1")->style];
    const CellStyle& c = doc->styles[Cell(*doc, 0, "C1")->style];
    EXPECT_EQ(doc->fonts[StyleFont(a)].color, 10);  // accent 1: red
    EXPECT_EQ(StylePatternColor(a), 16);            // red darkened by half: 800000
    EXPECT_EQ(StyleLeftBorderColor(a), 18);         // blue darkened by half: 000080
    EXPECT_EQ(StyleRightBorderColor(a), 17);        // accent 2: 008000
    EXPECT_EQ(doc->fonts[StyleFont(b)].color, 23);  // black lightened by half: 808080
    EXPECT_EQ(StylePatternColor(b), 24);            // blue lightened: 9999FF
    EXPECT_EQ(doc->fonts[StyleFont(c)].color, 18);  // dark 2: 000080
}

// What the workbook has no place for is told: merged ranges (their cells
// read one by one) and hyperlinks (their texts kept); names of one sheet
// keep their sheet, and print areas go to their sheets: nothing to tell.
TEST_F(XlsxReadTest, MergedRangesHyperlinksAndSheetNamesAreTold) {
    XlsxBook book;
    // The print areas are local to sheets 0 and 1. rate, local to sheet 1, and the workbook-wide
    // Rate differ only in case. Alone is local to sheet 0.
    book.namesXml =
        "<definedNames>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">One!$A$1:$B$2</definedName>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">Two!$A$1:$C$3</definedName>"
        "<definedName name=\"rate\" localSheetId=\"1\">Two!$A$1</definedName>"
        "<definedName name=\"Rate\">One!$A$1</definedName>"
        "<definedName name=\"Alone\" localSheetId=\"0\">One!$B$1</definedName></definedNames>";
    // The merged ranges are two on One and one on Two, so mergedRanges is 3. The hyperlink's rId9
    // has no relationship in the package, and only its count and B1's text are checked.
    book.sheets = {{"One",
                    "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>site</t>"
                    "</is></c><c r=\"C1\"><f>Rate*2</f><v>0</v></c></row></sheetData>"
                    "<mergeCells count=\"2\"><mergeCell ref=\"A1:A2\"/><mergeCell ref=\"C3:D4\"/></mergeCells>"
                    "<hyperlinks><hyperlink ref=\"B1\" r:id=\"rId9\"/></hyperlinks>"},
                   {"Two",
                    "<sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></c><c r=\"B1\"><f>rate*2</f><v>0</v></c>"
                    "</row></sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>"}};
    WorkbookDoc* doc = Load(book);
    ASSERT_EQ(AppErrorPending(), 0);
    EXPECT_EQ(notes.mergedRanges, 3);
    EXPECT_EQ(notes.hyperlinks, 1);
    EXPECT_EQ(Text(Value(*doc, 0, "B1")), u"site");
    // Each sheet's formulas still use the name they meant.
    RecalcAll(CurrentSession());
    // One's C1 uses the workbook-wide Rate, which is One!A1 = 2, giving 4.
    EXPECT_EQ(Value(*doc, 0, "C1").Number(), 4.0);
    // Two's B1 uses its own rate, which is Two!A1 = 5, giving 10 instead of 4.
    EXPECT_EQ(Value(*doc, 1, "B1").Number(), 10.0);
}

// Elements read by their local names whatever their prefix, and a namespace
// declaration is never taken for the attribute of its local name.
TEST_F(XlsxReadTest, PrefixesAndNamespaceDeclarationsReadAlike) {
    XlsxBook book;
    // The elements carry an x: prefix, and c declares xmlns:r and xmlns:t next to its real r and
    // t. If a declaration were read as r, the cell would fall to A1, which is why A1 must come out
    // empty.
    book.sheets = {{"S",
                    "<x:sheetData xmlns:x=\"urn:main\"><x:row r=\"1\"><x:c xmlns:r=\"urn:other\" r=\"B1\" "
                    "xmlns:t=\"urn:t\" t=\"b\"><x:v>1</x:v></x:c></x:row></x:sheetData>"}};
    WorkbookDoc* doc = Load(book);
    ASSERT_EQ(AppErrorPending(), 0);
    EXPECT_EQ(Value(*doc, 0, "B1").Type(), kValueBool);
    EXPECT_EQ(Value(*doc, 0, "A1").Type(), kValueEmpty);
}

// Our scanner reads UTF-8 worksheets; one declared in another encoding, or
// in UTF-16, goes to expat whole and reads the same.
TEST_F(XlsxReadTest, ASheetInAnotherEncodingReadsAlike) {
    XlsxBook book;
    book.sheets = {{"S",
                    "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>caf\xC3\xA9</t></is></c><c "
                    "r=\"B1\"><v>2</v></c></row></sheetData>"}};
    // The parts are built once. Each form then rewrites only sheet1.xml, leaving the workbook and
    // the other parts in UTF-8.
    const XlsxParts utf8 = book.Parts();
    auto with = [&](const std::function<std::string(const std::string&)>& encode) {
        XlsxParts parts = utf8;
        for (auto& [name, data] : parts)
            if (name == "xl/worksheets/sheet1.xml") data = encode(data);
        return ZipParts(parts);
    };
    auto latin1 = [](const std::string& xml) {
        std::string out = xml;
        // Everything before the first "?>", the XML declaration's end, is replaced by a
        // declaration that names ISO-8859-1.
        out.replace(0, out.find("?>"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"");
        // The é's two UTF-8 bytes become the single Latin-1 byte E9, so the declared encoding
        // matches the bytes.
        out.replace(out.find("\xC3\xA9"), 2, "\xE9");
        return out;
    };
    auto utf16 = [](const std::string& xml) {
        // The bytes FF FE mark UTF-16 little-endian, and each unit is then written low byte first.
        // The text's own declaration names no encoding, so the byte order mark alone tells it.
        std::string out = "\xFF\xFE";
        for (char16_t c : Utf8ToUtf16(xml)) out += {char(c & 0xFF), char(c >> 8)};
        return out;
    };
    const std::pair<const char*, std::vector<uint8_t>> kForms[] = {
        {"UTF-8", ZipParts(utf8)},
        {"ISO-8859-1", with(latin1)},
        {"UTF-16", with(utf16)},
    };
    for (const auto& [form, bytes] : kForms) {
        SCOPED_TRACE(form);
        // Each form loads into its own new workbook, which is deleted at the end of its loop.
        WorkbookDoc* doc = NewWorkbookDoc();
        WorkbookNew(*doc, 0);
        LoadXlsxBytes(*doc, bytes.data(), bytes.size(), &notes);
        ASSERT_EQ(AppErrorPending(), 0);
        EXPECT_EQ(Text(Value(*doc, 0, "A1")), u"caf\u00E9");
        EXPECT_EQ(Value(*doc, 0, "B1").Number(), 2);
        DeleteWorkbookDoc(doc);
    }
}

}  // namespace
