// The .xlsx writer: a workbook covering what the model keeps goes through
// .xlsx and back equal; openpyxl reads our file to the same values; formula
// texts go through the tokens and back as they were.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/formula/recalc.h"
#include "engine/model/apperror.h"
#include "engine/model/heap.h"
#include "engine/model/pool.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "fileio/fileformats.h"
#include "fileio/tests/excel_book.h"
#include "fileio/tests/fileio_fixture.h"
#include "fileio/tests/xlsx_package.h"
#include "fileio/workbook_file.h"
#include "fileio/xls/biff.h"
#include "fileio/xlsx/xlsxformula.h"
#include "fileio/xlsx/xlsxread.h"
#include "fileio/xlsx/xlsxwrite.h"
#include "platform/base/text.h"
#include "platform/kernel/testing_child.h"

namespace {

class XlsxWriteTest : public FileTest {};

TEST_F(XlsxWriteTest, RoundTripKeepsValuesFormulasStylesLayoutTasksAndProtection) {
    WorkbookDoc* doc = NewBook(0);
    excelbook::Build(*doc);
    const std::vector<std::string> before = excelbook::View(*doc);
    ASSERT_EQ(AppErrorPending(), 0);
    // The count of ten formula lines keeps the comparison honest: a book that lost its formulas
    // before saving would still compare equal to itself after the round trip.
    ASSERT_EQ(excelbook::Count(before, "formula "), 10);
    // A failed save shows only through AppErrorPending, not through a return value, so the check
    // on the next line is what catches it.
    WorkbookSave(*doc, u"\\book.xlsx", kFileXlsx);
    ASSERT_EQ(AppErrorPending(), 0);
    ASSERT_TRUE(WorkbookOpen(u"\\book.xlsx")) << AppErrorPending();
    // After WorkbookOpen the reopened book is reached through CurrentSession().document, not
    // through doc. Both views are joined into one text so that a mismatch prints both sides whole.
    EXPECT_EQ(snapshot::Join(excelbook::View(*CurrentSession().document)), snapshot::Join(before));
    // Every task read back must be marked as coming from the file. If the task list is empty, this
    // loop passes without checking anything.
    for (int32_t i = 0; i < CurrentSession().document->tasks->size; ++i)
        EXPECT_EQ((*CurrentSession().document->tasks)[i].origin, kTaskFromFile);
}

// Texts the format cannot hold as they are (controls, a carriage return, a
// run that looks like its own escape) come back as they were.
// The archive: each part deflated behind a local header, then the central
// directory and its end record, as zip readers expect them; libzip reads
// every part back with its CRC checked.
TEST_F(XlsxWriteTest, TheArchiveHoldsEachPartDeflatedWithItsCrc) {
    WorkbookDoc* doc = NewBook(1);
    CellValue v;
    v.SetNumber(42);
    // A whole number stored in the first cell; the last check below finds it in the sheet part as
    // <v>42</v>.
    SheetStoreValue(*doc->sheets[0], 0, 0, v);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(SaveXlsxBytes(*doc, bytes));
    // The first local header: signature, version 2.0 needed, no flags,
    // deflated; then the time and date, CRC and sizes; then the name's length.
    ASSERT_GT(bytes.size(), 30u);
    // The first ten bytes hold the signature PK\3\4, then version needed 20 (2.0), flags 0 and
    // method 8 (deflate), each as a little-endian 16-bit field.
    const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 10);
    EXPECT_EQ(head, (std::vector<uint8_t>{'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0}));
    // Offset 26 is the low byte of the name's length. sizeof counts the literal's terminating NUL,
    // hence the minus one, giving 19.
    EXPECT_EQ(bytes[26], sizeof "[Content_Types].xml" - 1);
    // The name follows the 30-byte fixed header, so bytes 30 to 48 hold its 19 characters.
    EXPECT_EQ(std::string(bytes.begin() + 30, bytes.begin() + 49), "[Content_Types].xml");
    // The end record: no disk but the first, seven entries.
    const size_t end = bytes.size() - 22;
    // Its first twelve bytes are the signature PK\5\6, two disk numbers of 0, then 7 entries on
    // this disk and 7 in all, one for each part listed below.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(end), bytes.begin() + long(end) + 12),
              (std::vector<uint8_t>{'P', 'K', 5, 6, 0, 0, 0, 0, 7, 0, 7, 0}));
    const std::string package(bytes.begin(), bytes.end());
    for (const char* part : {"[Content_Types].xml", "_rels/.rels", "xl/worksheets/sheet1.xml", "xl/workbook.xml",
                             "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/sharedStrings.xml"})
        EXPECT_FALSE(UnzipPart(package, part).empty()) << part;
    // A whole number is written without any fraction part.
    EXPECT_NE(UnzipPart(package, "xl/worksheets/sheet1.xml").find("<v>42</v>"), std::string::npos);
}

TEST_F(XlsxWriteTest, TextsWithCharactersXmlCannotHoldComeBack) {
    WorkbookDoc* doc = NewBook(1);
    // One case per text: CR, LF and tab; a literal run in the _xHHHH_ escape form, which must
    // itself be escaped to survive; XML's five special characters; control characters that XML 1.0
    // cannot carry; leading and trailing spaces; and non-ASCII letters and a symbol.
    const std::u16string texts[] = {u"a\rb\nc\td", u"x_x0041_y", u"<&>\"'", u"\x01\x1F", u"  padded  ", u"Ünïcødé ☃"};
    for (int i = 0; i < int(std::size(texts)); ++i) {
        CellValue v;
        SetTextValue(v, texts[i].c_str());
        // Each text goes into its own cell, at index i, so a failure below reports the index of
        // the text that broke.
        SheetStoreValue(*doc->sheets[0], 0, i, v);
    }
    WorkbookSave(*doc, u"\\texts.xlsx", kFileXlsx);
    ASSERT_EQ(AppErrorPending(), 0);
    ASSERT_TRUE(WorkbookOpen(u"\\texts.xlsx")) << AppErrorPending();
    for (int i = 0; i < int(std::size(texts)); ++i) {
        CellValue v;
        SheetCellResult(*CurrentSession().document->sheets[0], 0, i, v);
        // The type is checked before the text, so a text that came back as a number or an error
        // fails with its index.
        ASSERT_EQ(v.Type(), kValueText) << i;
        EXPECT_EQ(std::u16string(ValueText(v)), texts[i]) << i;
    }
}

// Numbers are written as the library writes them, whole ones straight.
TEST(XlsxNumbers, AreWrittenAsTheLibraryWritesThem) {
    // The cases cover signed zero, whole numbers around the switch between fixed and exponent
    // forms, the largest 15-digit values, 2^53+1 (which as a double rounds to 2^53), the extremes
    // of the range, both infinities and NaN.
    const double kNumbers[] = {0.0,
                               -0.0,
                               1,
                               -1,
                               7,
                               10,
                               9990,
                               -9990,
                               10000,
                               -10000,
                               12345,
                               100000,
                               1000000,
                               123456789012345,
                               -123456789012345,
                               999999999999999,
                               999999999999990,
                               1e15,
                               9007199254740993.0,
                               1e300,
                               0.1,
                               -2.5,
                               1e-7,
                               65535,
                               4294967295.0,
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    for (const double v : kNumbers) {
        char expected[64], got[64];
        // Without a format, std::to_chars gives the shortest text that reads back to the same
        // double, preferring fixed notation on a tie. For example, 1e15 becomes "1e+15" (5
        // characters against 16), while 10000 stays "10000".
        const char* expectedEnd = std::to_chars(expected, expected + sizeof expected, v).ptr;
        // XlsxWriteNumber is given no size, so got must be long enough. The longest result here,
        // for the largest double, is 23 characters.
        const char* gotEnd = XlsxWriteNumber(got, v);
        EXPECT_EQ(std::string_view(got, size_t(gotEnd - got)),
                  std::string_view(expected, size_t(expectedEnd - expected)))
            << v;
    }
}

// A cell's formula and result are written in place, escaped where XML needs
// it; the cell comes back as it was.
TEST_F(XlsxWriteTest, FormulaCellsAreWrittenEscapedAndComeBack) {
    WorkbookDoc* doc = NewBook(1);
    Worksheet& sheet = *doc->sheets[0];
    const char16_t* const kEntries[] = {u"=\"a<b&\"\"c\"\"\"", u"=1/0",   u"=1=1", u"=2^60",
                                        u"=A1&\"_x0041_\"",    u"=-0.5*3"};
    // Put takes a column and then a row, so the six entries land in A1 to F1, as the expected XML
    // shows.
    for (int i = 0; i < int(std::size(kEntries)); ++i) excelbook::Put(sheet, i, 0, kEntries[i]);
    // Recalculation gives each cell the result that is written in <v> after its formula.
    RecalcAll(CurrentSession());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(SaveXlsxBytes(*doc, bytes));
    const std::string xml = UnzipPart(std::string(bytes.begin(), bytes.end()), "xl/worksheets/sheet1.xml");
    // The t attribute follows the result: "str" for text, "e" for an error, "b" for a boolean
    // written as 1, and none for a number. The leading = is dropped. 2^60 is exact as a double and
    // is written whole. In E1, the literal _x0041_ is written as _x005F_x0041_ so that a reader
    // does not decode it as an escape.
    for (
        const char* cell :
        {R"(<c r="A1" t="str"><f>&quot;a&lt;b&amp;&quot;&quot;c&quot;&quot;&quot;</f><v>a&lt;b&amp;&quot;c&quot;</v></c>)",
         R"(<c r="B1" t="e"><f>1/0</f><v>#DIV/0!</v></c>)", R"(<c r="C1" t="b"><f>1=1</f><v>1</v></c>)",
         R"(<c r="D1"><f>2^60</f><v>1152921504606846976</v></c>)",
         R"(<c r="E1" t="str"><f>A1&amp;&quot;_x005F_x0041_&quot;</f><v>a&lt;b&amp;&quot;c&quot;_x005F_x0041_</v></c>)",
         R"(<c r="F1"><f>-0.5*3</f><v>-1.5</v></c>)"})
        EXPECT_NE(xml.find(cell), std::string::npos) << cell << "\n" << xml;
    // The view is taken from doc before the second save, then compared with the view of the book
    // reopened from that file.
    const std::vector<std::string> before = excelbook::View(*doc);
    WorkbookSave(*doc, u"\\formulas.xlsx", kFileXlsx);
    ASSERT_EQ(AppErrorPending(), 0);
    ASSERT_TRUE(WorkbookOpen(u"\\formulas.xlsx")) << AppErrorPending();
    EXPECT_EQ(snapshot::Join(excelbook::View(*CurrentSession().document)), snapshot::Join(before));
}

// Names of single sheets that share a text are written one to a scope, so
// that the file is valid and each sheet's formulas find their own name
// again.
TEST_F(XlsxWriteTest, NamesOfOneTextGoToScopesOfTheirOwn) {
    XlsxBook book;
    // The source has Rate in sheets 0 and 1, a print area in each of those, and RATE in sheet 2.
    // Names compare without case, so RATE and Rate share one text across three scopes.
    book.namesXml =
        "<definedNames><definedName name=\"Rate\" localSheetId=\"0\">One!$A$1</definedName>"
        "<definedName name=\"Rate\" localSheetId=\"1\">Two!$A$1</definedName>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">One!$A$1:$B$2</definedName>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">Two!$A$1:$B$2</definedName>"
        "<definedName name=\"RATE\" localSheetId=\"2\">Three!$A$1</definedName></definedNames>";
    // Each sheet holds a number in A1 and, in B1, the formula Rate*10. With each sheet's Rate
    // pointing at its own A1, the B1 cells give 20, 30 and 40.
    auto sheet = [](const char* a1) {
        return std::string("<sheetData><row r=\"1\"><c r=\"A1\"><v>") + a1 +
               "</v></c><c r=\"B1\"><f>Rate*10</f></c></row></sheetData>";
    };
    book.sheets = {{"One", sheet("2")}, {"Two", sheet("3")}, {"Three", sheet("4")}};
    const std::vector<uint8_t> bytes = book.Zip();
    WorkbookDoc* doc = NewBook(0);
    // The package built by Zip is loaded straight from memory; only the save goes through a file.
    LoadXlsxBytes(*doc, bytes.data(), bytes.size());
    ASSERT_EQ(AppErrorPending(), 0);
    WorkbookSave(*doc, u"\\names.xlsx", kFileXlsx);
    ASSERT_EQ(AppErrorPending(), 0);

    // One name of a text in each scope: the workbook or a sheet.
    const std::string workbook = UnzipPart(ReadBytes(u"\\names.xlsx"), "xl/workbook.xml");
    std::set<std::pair<std::string, std::string>> scopes;
    // Group 3 is the sheet index. It is empty for a workbook-scope name, which therefore counts as
    // a scope of its own.
    const std::regex definedName("<definedName name=\"([^\"]*)\"( localSheetId=\"([0-9]+)\")?>");
    int count = 0;
    for (std::sregex_iterator it(workbook.begin(), workbook.end(), definedName), end; it != end; ++it, ++count) {
        std::string name = (*it)[1];
        // Names are lowercased because they compare without case: RATE and Rate must not end up in
        // the same scope.
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        EXPECT_TRUE(scopes.insert({name, (*it)[3]}).second) << workbook;
    }
    // All five names must be written, none dropped or merged into another.
    EXPECT_EQ(count, 5) << workbook;
    EXPECT_EQ(scopes.count({"_xlnm.print_area", "1"}), 1u) << workbook;  // the sheet it names

    ASSERT_TRUE(WorkbookOpen(u"\\names.xlsx")) << AppErrorPending();
    // Recalculation makes each B1 look up Rate through the names as they were read back from the
    // file.
    RecalcAll(CurrentSession());
    const double expected[] = {20, 30, 40};
    for (int i = 0; i < 3; ++i) {
        CellValue v;
        SheetCellResult(*CurrentSession().document->sheets[i], 1, 0, v);
        EXPECT_EQ(v.Number(), expected[i]) << i;
    }
}

TEST_F(XlsxWriteTest, FormulaTextsGoThroughTheTokensAndBack) {
    WorkbookDoc* doc = NewBook(0);
    // Three sheets: one whose name holds a space and so needs quotes, and a span Sheet1 to Last
    // for the 3D references below.
    WorkbookAddSheet(*doc, u"Sheet1");
    WorkbookAddSheet(*doc, u"My Sheet");
    WorkbookAddSheet(*doc, u"Last");
    const char16_t* const kTexts[] = {
        u"SUM(A1:B2)*2",
        u"IF(A1>1,\"big \"\"one\"\"\",-A2%)",
        u"IF(A1,1)",
        u"'My Sheet'!$A$1+Sheet1!B$2",
        u"SUM(Sheet1:Last!A1:C3)",
        u"'My Sheet:Last'!C3",
        u"-2^2&\"x\"",
        u"(1+2)*3<>4",
        u"ROUND(PI(),2)>=3.14",
        u"TRUE=FALSE",
        u"#DIV/0!",
        u"1E+20+0.5",
        u"VLOOKUP($A1,$C$1:$D$16384,2,FALSE)",
    };
    // names lists the sheet names by position for reading and writing text. refs maps each sheet
    // to its own index, so both sides of the conversion agree on sheet numbers.
    XlsxFormulaNames names;
    BiffSheetRefs refs;
    for (int i = 0; i < doc->sheets.size; ++i) {
        names.sheets.push_back(doc->sheets[i]->name);
        refs.sheetIndex.push_back(i);
    }
    // names keeps only a pointer to refs, which must stay alive for every conversion below.
    names.refs = &refs;
    // Each text goes from text to tokens, then to a program placed at row 4, column 4 (E5), then
    // back to tokens and back to text. It must come out unchanged, with relative references
    // passing through that position both ways.
    for (const char16_t* text : kTexts) {
        SCOPED_TRACE(Utf16ToUtf8(text));
        std::vector<uint8_t> tokens;
        ASSERT_TRUE(XlsxFormulaToPtgs(text, names, tokens));
        uint8_t* program =
            PtgsToCode(CurrentSession(), CellPos{4, 4, 0}, tokens.data(), tokens.size(), kBiff8, doc->codePage, &refs);
        ASSERT_NE(program, nullptr);
        std::vector<uint8_t> back;
        ASSERT_TRUE(CodeToPtgs(*doc->session, 4, 4, program, back, false, false, doc->codePage));
        FreeCodeBlob(program);
        std::u16string out;
        ASSERT_TRUE(PtgsToXlsxFormula(back.data(), back.size(), *doc, out));
        EXPECT_EQ(Utf16ToUtf8(out), Utf16ToUtf8(text));
    }
    // What the tokens cannot say.
    for (const char16_t* text : {u"SUM(A1:A2 B1:B2)", u"SUM((A1,B1))", u"{1,2}", u"[1]Sheet1!A1", u"Table1[Col]",
                                 u"_xlfn.STDEV.S(A1:A3)", u"Nowhere!A1", u"SUM(A1", u"A1:INDEX(B1:B2,1)", u"\"x"}) {
        std::vector<uint8_t> tokens;
        EXPECT_FALSE(XlsxFormulaToPtgs(text, names, tokens)) << Utf16ToUtf8(text);
    }
}

// Cells sharing a program, as a fill leaves them (the grid's edges, where
// relative references wrap, among them), each get the text of their own
// tokens, whichever cell's text they follow.
TEST_F(XlsxWriteTest, FilledFormulasAreWrittenAsTheirOwnCellsRead) {
    WorkbookDoc* doc = NewBook(1);
    Worksheet& sheet = *doc->sheets[0];
    const struct {
        int column, row;
        const char16_t* text;
    } origins[] = {
        {1, 1, u"=A1*2+$A$1-A$1+$A1+SUM(A1:B2)"},
        {3, 3, u"=C3+1"},  // another program, met between the cells of the first
    };
    // The columns include both sides of each origin and the grid's last two columns. owner[c] says
    // which origin's program column c runs, so the two programs alternate along each row.
    const int columns[] = {0, 1, 2, 3, 4, 5, kLastColumn - 1, kLastColumn};
    const size_t owner[] = {0, 0, 0, 1, 1, 0, 1, 0};  // the origin whose program each column's cells run
    const int rows[] = {0, 1, 2, 3, kLastRow - 1, kLastRow};
    std::vector<std::pair<int, int>> cells;
    for (size_t i = 0; i < std::size(origins); ++i) {
        excelbook::Put(sheet, origins[i].column, origins[i].row, origins[i].text);
        const FormulaRec* origin = SheetGetCell(sheet, origins[i].column, origins[i].row)->value.Formula();
        ASSERT_NE(origin, nullptr);
        for (int row : rows)
            for (size_t c = 0; c < std::size(columns); ++c) {
                const int column = columns[c];
                const CellRecord* taken = SheetGetCell(sheet, column, row);
                // A cell is skipped if it belongs to the other origin or already holds a value.
                // The only such cells are the two origins, which Put has already stored, for
                // example column 1, row 1 for the first origin.
                if (owner[c] != i || (taken && taken->value.Type() != kValueEmpty)) continue;
                FormulaRec* rec = EngineNew<FormulaRec>();
                ASSERT_NE(rec, nullptr);
                // The record's origin is the cell's own position, given row first. The program is
                // shared rather than copied, so the pool's count is raised once for each extra
                // cell.
                rec->origin = CellPos{int16_t(row), int16_t(column), int16_t(sheet.index)};
                rec->program = origin->program;
                PoolAddRef(CurrentSession().formulaPool, int32_t(origin->program));
                CellRecord cell;
                cell.value.SetFormula(rec);
                SheetPutCell(sheet, column, row, cell, true);
            }
    }
    RecalcAll(CurrentSession());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(SaveXlsxBytes(*doc, bytes));
    const std::string xml = UnzipPart(std::string(bytes.begin(), bytes.end()), "xl/worksheets/sheet1.xml");
    // Every cell that has an <f> element is matched. Its column letters and row number identify
    // the model cell to compare against.
    const std::regex formula("<c r=\"([A-Z]+)([0-9]+)\"[^>]*><f>([^<]*)</f>");
    int count = 0;
    for (std::sregex_iterator it(xml.begin(), xml.end(), formula), end; it != end; ++it, ++count) {
        const std::string letters = (*it)[1];
        // Only one or two letters are read; for example, "AB" gives (0+1)*26+1 = 27.
        const int column = letters.size() == 1 ? letters[0] - 'A' : (letters[0] - 'A' + 1) * 26 + letters[1] - 'A';
        const int row = std::stoi((*it)[2]) - 1;
        const CellRecord* cell = SheetGetCell(sheet, column, row);
        ASSERT_TRUE(cell && cell->value.Type() == kValueFormula) << letters << row + 1;
        const auto* program = static_cast<const uint8_t*>(
            PoolItem(CurrentSession().formulaPool, int32_t(cell->value.Formula()->program)));
        std::vector<uint8_t> tokens;
        // Tokens are produced at this cell's own column and row, so relative references read as
        // this cell sees them.
        ASSERT_TRUE(CodeToPtgs(*doc->session, uint16_t(column), uint16_t(row), program, tokens, false, false,
                               doc->codePage, true));
        std::u16string own;
        ASSERT_TRUE(PtgsToXlsxFormula(tokens.data(), tokens.size(), *doc, own));
        EXPECT_EQ(std::string((*it)[3]), Utf16ToUtf8(own)) << letters << row + 1;
    }
    // 8 columns by 6 rows make 48 cells, and each must carry its own <f> text.
    EXPECT_EQ(count, int(std::size(columns) * std::size(rows)));
}

// The text is split on newlines. A last line without a newline is still kept, and a trailing
// newline adds no empty entry.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// openpyxl reads the values (formulas' cached ones) we read ourselves.
TEST_F(XlsxWriteTest, OpenpyxlReadsTheSameValues) {
    // A nonzero status from importing openpyxl means the library is missing, and the test is
    // skipped rather than failed.
    if (device::RunChild({"/usr/bin/python3", "-c", "import openpyxl"}, "", std::chrono::seconds(60)).status != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    WorkbookDoc* doc = NewBook(0);
    excelbook::Build(*doc);
    WorkbookSave(*doc, u"\\peer.xlsx", kFileXlsx);
    ASSERT_EQ(AppErrorPending(), 0);
    // Both child programs need a host path, so the file is found in the fixture's directory rather
    // than through the app path.
    const std::string host = (device_.dir() / "peer.xlsx").string();
    device::ChildResult ours =
        device::RunChild({device::SuiteBinDir() + "/xls-dump", host}, "", std::chrono::seconds(60));
    device::ChildResult theirs = device::RunChild(
        {"/usr/bin/python3", SUITE_SOURCE_DIR "/fileio/tests/openpyxl_dump.py", host}, "", std::chrono::seconds(60));
    ASSERT_EQ(ours.status, 0);
    ASSERT_EQ(theirs.status, 0) << theirs.out;
    std::vector<std::string> expected;
    // Only sheet lines and non-blank cell lines from our dump are kept. The script's whole output
    // is compared against this list, so it must print exactly those lines in the same form.
    for (const std::string& line : Lines(ours.out))
        if (line.rfind("sheet\t", 0) == 0 ||
            (line.rfind("cell\t", 0) == 0 && line.find("\tblank\t") == std::string::npos))
            expected.push_back(line);
    std::vector<std::string> got = Lines(theirs.out);
    // Requiring more than ten lines keeps a near-empty dump from passing by matching an equally
    // empty one.
    ASSERT_GT(expected.size(), 10u);
    EXPECT_EQ(snapshot::Join(got), snapshot::Join(expected));
}

}  // namespace
