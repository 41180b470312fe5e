// Other programs' workbooks through ours and back: what we save stays inside
// the format's schema, and what we read but cannot show or compute goes back
// out as it came.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/edit/context.h"
#include "engine/formula/formulatext.h"
#include "engine/formula/keptformula.h"
#include "engine/model/apperror.h"
#include "engine/model/pool.h"
#include "engine/model/session.h"
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "engine/model/workbook.h"
#include "fileio/fileformats.h"
#include "fileio/tests/corpus.h"
#include "fileio/tests/fileio_fixture.h"
#include "fileio/tests/xlsx_package.h"
#include "fileio/workbook_file.h"
#include "fileio/xlsx/xlsxformula.h"
#include "fileio/xlsx/xlsxread.h"
#include "fileio/xlsx/xlsxwrite.h"
#include "platform/base/text.h"

namespace {

class XlsxIntactTest : public FileTest {
protected:
    // Zips the book, starts a fresh workbook with WorkbookNew and reads the bytes into it. Read
    // notes go into the fixture's single `notes` member, so every load in one test adds to the
    // same record.
    WorkbookDoc* Load(const XlsxBook& book) {
        std::vector<uint8_t> bytes = book.Zip();
        EXPECT_FALSE(bytes.empty());
        WorkbookDoc* doc = NewWorkbookDoc();
        WorkbookNew(*doc, 0);
        LoadXlsxBytes(*doc, bytes.data(), bytes.size(), &notes);
        return doc;
    }
    // The part of the package doc saves as.
    static std::string SavedPart(WorkbookDoc& doc, const char* part) {
        std::vector<uint8_t> bytes;
        // EXPECT_TRUE does not stop the test, so a failed save still goes on to unzip whatever
        // bytes were produced, and the part lookup then fails visibly.
        EXPECT_TRUE(SaveXlsxBytes(doc, bytes));
        return UnzipPart(std::string(bytes.begin(), bytes.end()), part);
    }
    // Returns capture group 1 of each non-overlapping match, in text order. The lazy pattern
    // "<font>(.*?)</font>" yields each font's inner XML separately instead of one span from the
    // first <font> to the last </font>.
    static std::vector<std::string> All(const std::string& text, const char* pattern) {
        std::vector<std::string> found;
        const std::regex re(pattern);
        for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) found.push_back((*it)[1]);
        return found;
    }
    // Filled by every LoadXlsxBytes call in the fixture's tests; it is never reset between loads
    // within a test.
    XlsReadNotes notes;
};

// A font's family is 0-14 in the format; fonts read without a family or a
// name are written without them, not with our pitch-and-family byte or a
// face of our own.
TEST_F(XlsxIntactTest, FontsAreSavedWithinTheSchema) {
    // Four fonts: one with name and family 2, one with neither, one with family 3, and one with
    // family 34, which lies outside the schema's 0-14. Styles 1-3 point at fonts 1-3, which the
    // sheet's cells then use.
    XlsxBook book;
    book.styles =
        "<fonts count=\"4\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
        "<font><b/><sz val=\"11\"/></font><font><i/><sz val=\"10\"/><name val=\"Courier New\"/>"
        "<family val=\"3\"/></font><font><sz val=\"9\"/><name val=\"Old\"/><family val=\"34\"/></font></fonts>"
        "<cellXfs count=\"4\"><xf fontId=\"0\"/><xf fontId=\"1\"/><xf fontId=\"2\"/><xf fontId=\"3\"/></cellXfs>";
    book.sheets = {{"S",
                    "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c><c r=\"B1\" s=\"2\"><v>2</v></c>"
                    "<c r=\"C1\" s=\"3\"><v>3</v></c></row></sheetData>"}};
    WorkbookDoc* doc = Load(book);
    ASSERT_EQ(AppErrorPending(), 0);
    const std::string styles = SavedPart(*doc, "xl/styles.xml");
    // ASSERT_GE rather than an exact count, because the writer may add fonts after the four read
    // ones. The indexes below assume the read order is kept.
    const std::vector<std::string> fonts = All(styles, "<font>(.*?)</font>");
    ASSERT_GE(fonts.size(), 4u) << styles;
    // Checks every family element in the saved styles, not only those of the four fonts.
    for (const std::string& family : All(styles, "<family val=\"(\\d+)\"/>")) EXPECT_LE(std::stoi(family), 14);
    EXPECT_NE(fonts[0].find("<name val=\"Calibri\"/><family val=\"2\"/>"), std::string::npos) << fonts[0];
    EXPECT_EQ(fonts[1].find("<name"), std::string::npos) << fonts[1];
    EXPECT_EQ(fonts[1].find("<family"), std::string::npos) << fonts[1];
    EXPECT_NE(fonts[2].find("<family val=\"3\"/>"), std::string::npos) << fonts[2];
    // The out-of-range 34 must come back as 2 instead of being copied through.
    EXPECT_NE(fonts[3].find("<family val=\"2\"/>"), std::string::npos) << fonts[3];  // 0x22 as once written
}

// Hidden and very hidden sheets stay so, read from .xlsx and through every
// format that can say it; a hidden active sheet gives way to a visible one.
TEST_F(XlsxIntactTest, HiddenSheetsStayHidden) {
    XlsxBook book;
    // activeTab 1 names the second sheet, which is made hidden below.
    book.workbookExtra = "<bookViews><workbookView activeTab=\"1\"/></bookViews>";
    book.sheets = {{"Shown", "<sheetData/>"}, {"Hidden", "<sheetData/>"}, {"Deep", "<sheetData/>"}};
    // The generated workbook.xml is edited in place: a state attribute is added after the second
    // and third sheet names before zipping.
    XlsxParts parts = book.Parts();
    for (auto& [name, data] : parts)
        if (name == "xl/workbook.xml") {
            data = std::regex_replace(data, std::regex("name=\"Hidden\""), "name=\"Hidden\" state=\"hidden\"");
            data = std::regex_replace(data, std::regex("name=\"Deep\""), "name=\"Deep\" state=\"veryHidden\"");
        }
    std::vector<uint8_t> bytes = ZipParts(parts);
    WorkbookDoc* doc = NewWorkbookDoc();
    WorkbookNew(*doc, 0);
    LoadXlsxBytes(*doc, bytes.data(), bytes.size(), &notes);
    ASSERT_EQ(AppErrorPending(), 0);
    ASSERT_EQ(doc->sheets.size, 3);
    const uint8_t expected[] = {kSheetVisible, kSheetHidden, kSheetVeryHidden};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(doc->sheets[i]->visibility, expected[i]) << i;
    // Because the file's active tab is hidden, the loader must fall back to sheet 0, the visible
    // one.
    EXPECT_EQ(doc->activeSheet, doc->sheets[0]);  // the file's active sheet is hidden
    // Each pass saves the current session's document and reopens it from the path. Later passes
    // therefore save what the previous format read back, so visibility must survive xlsx, then
    // xls, then the native format in a chain.
    for (const char16_t* path : {u"\\states.xlsx", u"\\states.xls", u"\\states.lu"}) {
        SCOPED_TRACE(Utf16ToUtf8(path));
        WorkbookDoc& saved = *CurrentSession().document;
        ASSERT_TRUE(WorkbookSave(saved, path, FileKindOfPath(path)));
        ASSERT_TRUE(WorkbookOpen(path)) << AppErrorPending();
        const WorkbookDoc& back = *CurrentSession().document;
        ASSERT_EQ(back.sheets.size, 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(back.sheets[i]->visibility, expected[i]) << i;
        EXPECT_EQ(back.activeSheet, back.sheets[0]);
    }
}

// A sheet entry that leads to no part is left out and told; the rest opens.
TEST_F(XlsxIntactTest, ASheetEntryLeadingNowhereIsLeftOut) {
    XlsxBook book;
    book.sheets = {{"One", "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"},
                   {"Two", "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row></sheetData>"}};
    XlsxParts parts = book.Parts();
    for (auto& [name, data] : parts)
        if (name == "xl/workbook.xml") data = std::regex_replace(data, std::regex("r:id=\"rId1\""), "r:id=\"\"");
    std::vector<uint8_t> bytes = ZipParts(parts);
    WorkbookDoc* doc = NewWorkbookDoc();
    WorkbookNew(*doc, 0);
    LoadXlsxBytes(*doc, bytes.data(), bytes.size(), &notes);
    ASSERT_EQ(AppErrorPending(), 0);
    ASSERT_EQ(doc->sheets.size, 1);
    EXPECT_EQ(std::u16string(doc->sheets[0]->name), u"Two");
    // The dropped entry is counted in the notes and raises no pending error (checked above).
    EXPECT_EQ(notes.sheetsLeftOut, 1);
    // Column and row are zero-based, so (0, 0) is A1. A value of 2 shows the data came from the
    // second sheet's part.
    const CellRecord* cell = SheetGetCell(*doc->sheets[0], 0, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->value.Number(), 2.0);
}

// Escapes the four characters <, >, & and ". Example: `">1"` becomes `&quot;&gt;1&quot;`. The same
// function builds both the input XML and the expected saved text, so checks pass only if the
// writer escapes exactly these characters this way.
std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// Looks only at the first sheet, with zero-based column and row, so (3, 0) is D1. Returns null
// when there is no cell or the cell holds no formula.
const FormulaRec* FormulaAt(const WorkbookDoc& doc, int col, int row) {
    const CellRecord* c = SheetGetCell(*doc.sheets[0], col, row);
    return c && c->value.Type() == kValueFormula ? c->value.Formula() : nullptr;
}

const uint8_t* ProgramOf(const FormulaRec* f) {
    // Reads from the current session's formula pool. It is only meaningful for documents of the
    // current session, which is why the other-session test does its own pool lookup.
    return f ? static_cast<const uint8_t*>(PoolItem(CurrentSession().formulaPool, int32_t(f->program))) : nullptr;
}

// Formulas of other programs, in a file without stored values as openpyxl
// writes them: a formula this engine cannot compute keeps its text, shows
// #NAME? (or the value the file stored) and goes back out as it came; shared
// ones give each cell the definition's text moved to it; the note counts them.
TEST_F(XlsxIntactTest, FormulasWeCannotComputeKeepTheirText) {
    // One formula per row in column D (D1 to D13), each written without a stored value. Some are
    // translated and computed; the rest must be kept.
    const std::vector<std::string> texts = {
        "GCD(A1/B1,0)",
        "SUMIFS(A1:A3,B1:B3,\">1\")",
        "COUNTIFS(A1:A3,\">1\",B1:B3,\"<5\")",
        "AVERAGEIF(A1:A3,\">1\")",
        "SUMPRODUCT(A1:A3,B1:B3)",
        "TEXT(A1,\"0.0\")",
        "INDEX(A1:B3,MATCH(2,A1:A3,0),2)",
        "DATEDIF(A1,B1,\"d\")",
        "OFFSET(A1,1,1)",
        "INDIRECT(\"A1\")",
        "SUM(A1:B2 B1:C2)",
        "SUM((A1,B2))",
        "SUM(Table1[Amount])",
    };
    std::string rows;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string r = std::to_string(i + 1);
        rows += "<row r=\"" + r + "\">";
        // Only rows 1-3 get data: A is the row number, B is the row number plus 2, C is 1. For
        // example row 2 gets A2=2, B2=4, C2=1.
        if (i < 3)
            rows += "<c r=\"A" + r + "\"><v>" + r + "</v></c><c r=\"B" + r + "\"><v>" + std::to_string(i + 3) +
                    "</v></c><c r=\"C" + r + "\"><v>1</v></c>";
        rows += "<c r=\"D" + r + "\"><f>" + XmlEscaped(texts[i]) + "</f></c>";
        // Row 1 adds: E1, an array formula over E1:E3 with no value; F1, an uncomputed GCD with
        // stored 7; G1, the definition of shared formula 0 over G1:G3; and H1, a user of shared
        // formula 1, whose definition only appears later in H2.
        if (i == 0)
            rows +=
                "<c r=\"E1\"><f t=\"array\" ref=\"E1:E3\">A1:A3*B1:B3</f></c>"
                "<c r=\"F1\"><f>GCD(A1,0)</f><v>7</v></c>"
                "<c r=\"G1\"><f t=\"shared\" ref=\"G1:G3\" si=\"0\">GCD($A1,B$1)</f><v>1</v></c>"
                "<c r=\"H1\"><f t=\"shared\" si=\"1\"/><v>5</v></c>";
        // G2 uses shared formula 0 with stored value 2. H2 is the definition of shared formula 1
        // (ref H1:H2) and has no value.
        if (i == 1)
            rows +=
                "<c r=\"G2\"><f t=\"shared\" si=\"0\"/><v>2</v></c>"
                "<c r=\"H2\"><f t=\"shared\" ref=\"H1:H2\" si=\"1\">GCD(A2,0)</f></c>";
        // G3 uses shared formula 0 with no stored value, so it must show #NAME?.
        if (i == 2) rows += "<c r=\"G3\"><f t=\"shared\" si=\"0\"/></c>";
        rows += "</row>";
    }
    XlsxBook book;
    book.sheets = {{"S", "<sheetData>" + rows + "</sheetData>"}};
    const std::vector<uint8_t> zipped = book.Zip();
    WriteBytes(u"\\kept.xlsx", std::string(zipped.begin(), zipped.end()));
    OpenNotes opened;
    // Opened through WorkbookOpen with OpenNotes, unlike Load, so the counts are read from
    // opened.excel instead of the fixture's notes.
    ASSERT_TRUE(WorkbookOpen(u"\\kept.xlsx", &opened)) << AppErrorPending();
    const WorkbookDoc& doc = *CurrentSession().document;

    int kept = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        const FormulaRec* f = FormulaAt(doc, 3, int(i));
        ASSERT_NE(f, nullptr);
        // Formulas the engine translates are skipped. Each kept one must keep its text with an "="
        // in front and show #NAME?, since none was stored.
        if (!IsKeptFormula(ProgramOf(f))) continue;  // one we translate and compute
        ++kept;
        EXPECT_EQ(FormulaRecText(f), u"=" + Utf8ToUtf16(texts[i]));
        EXPECT_EQ(f->result.Type(), kValueError);
        EXPECT_EQ(f->result.ErrorCode(), uint32_t(kValueErrName));
    }
    // Pins at least two kept formulas, so the count checks below cannot pass with none kept.
    EXPECT_TRUE(IsKeptFormula(ProgramOf(FormulaAt(doc, 3, 0))));   // GCD: a function we lack
    EXPECT_TRUE(IsKeptFormula(ProgramOf(FormulaAt(doc, 3, 12))));  // a table reference
    EXPECT_EQ(FormulaRecText(FormulaAt(doc, 4, 0)), u"{=A1:A3*B1:B3}");
    EXPECT_EQ(FormulaAt(doc, 5, 0)->result.Number(), 7.0);
    // The definition moves down one row per cell: $A1 has a relative row and becomes $A2 and $A3,
    // while B$1 has a fixed row and stays.
    const std::pair<int, const char16_t*> shared[] = {
        {0, u"=GCD($A1,B$1)"}, {1, u"=GCD($A2,B$1)"}, {2, u"=GCD($A3,B$1)"}};
    for (const auto& [row, text] : shared) EXPECT_EQ(FormulaRecText(FormulaAt(doc, 6, row)), text) << row;
    EXPECT_EQ(FormulaAt(doc, 6, 1)->result.Number(), 2.0);
    EXPECT_EQ(FormulaAt(doc, 6, 2)->result.ErrorCode(), uint32_t(kValueErrName));
    // H1 comes before its definition in H2. The H2 text GCD(A2,0) moved up one row gives
    // GCD(A1,0), and H1 keeps its stored 5.
    EXPECT_EQ(FormulaRecText(FormulaAt(doc, 7, 0)), u"=GCD(A1,0)");  // met before its definition
    EXPECT_EQ(FormulaAt(doc, 7, 0)->result.Number(), 5.0);
    // The kept D cells plus E1, F1, G1, G2, G3, H1 and H2 make kept + 7. Of those, the D cells and
    // E1, G3 and H2 have no value, giving kept + 3.
    EXPECT_EQ(opened.excel.formulasKept, kept + 7);
    EXPECT_EQ(opened.excel.formulasKeptWithoutValue, kept + 3);  // E1, G3, H2
    EXPECT_EQ(opened.excel.formulasAsValues, 0);

    // Saved, each text goes back as it came; one stored without a value is
    // written without one.
    WorkbookDoc& open = *CurrentSession().document;
    const std::string sheet = SavedPart(open, "xl/worksheets/sheet1.xml");
    for (const std::string& text : texts)
        EXPECT_NE(sheet.find("<f>" + XmlEscaped(text) + "</f>"), std::string::npos) << text;
    // D1 is written with no <v> at all, since it was read without one.
    EXPECT_NE(sheet.find("<c r=\"D1\"><f>GCD(A1/B1,0)</f></c>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<f t=\"array\" ref=\"E1:E3\">A1:A3*B1:B3</f>"), std::string::npos);
    EXPECT_NE(sheet.find("<f>GCD(A1,0)</f><v>7</v>"), std::string::npos);
    // G2 is written with its own moved text and its stored 2, not as a shared reference.
    EXPECT_NE(sheet.find("<f>GCD($A2,B$1)</f><v>2</v>"), std::string::npos);

    // The native format keeps them too; .xls keeps their values.
    ASSERT_TRUE(WorkbookSave(open, u"\\kept.lu", kFileNative));
    ASSERT_TRUE(WorkbookSave(open, u"\\kept.xls", kFileXls));
    ASSERT_TRUE(WorkbookOpen(u"\\kept.lu")) << AppErrorPending();
    EXPECT_EQ(FormulaRecText(FormulaAt(*CurrentSession().document, 3, 0)), u"=GCD(A1/B1,0)");
    EXPECT_EQ(FormulaRecText(FormulaAt(*CurrentSession().document, 6, 1)), u"=GCD($A2,B$1)");
    ASSERT_TRUE(WorkbookOpen(u"\\kept.xls")) << AppErrorPending();
    // In .xls the uncomputed F1 comes back as a plain number holding its stored value, not as a
    // formula.
    const CellRecord* asValue = SheetGetCell(*CurrentSession().document->sheets[0], 5, 0);
    ASSERT_NE(asValue, nullptr);
    EXPECT_EQ(asValue->value.Type(), kValueNumber);
    EXPECT_EQ(asValue->value.Number(), 7.0);
    // Reopens the .xlsx so the next save starts from the file as read, not from the document read
    // back from .xls.
    ASSERT_TRUE(WorkbookOpen(u"\\kept.xlsx")) << AppErrorPending();

    // And read back, the same texts.
    ASSERT_TRUE(WorkbookSave(*CurrentSession().document, u"\\kept2.xlsx", kFileXlsx));
    ASSERT_TRUE(WorkbookOpen(u"\\kept2.xlsx")) << AppErrorPending();
    const WorkbookDoc& back = *CurrentSession().document;
    // Both sides are uppercased because formulas the engine computes come back with its own
    // function-name case.
    for (size_t i = 0; i < texts.size(); ++i)  // ours shown in our own names' case
        EXPECT_EQ(ToUpper(FormulaRecText(FormulaAt(back, 3, int(i)))), ToUpper(u"=" + Utf8ToUtf16(texts[i])))
            << texts[i];
}

// The value a file stored for a formula we cannot compute stays with it
// whatever its kind, read into a session that is not current, recalculated
// there and saved: a text result (CELL's address, INFO's release) is not
// emptied.
TEST_F(XlsxIntactTest, KeptFormulasKeepEveryKindOfStoredValue) {
    // One cell per row in column B, each carrying a formula and a stored value of a different
    // kind.
    struct Case {
        const char* cell;  // in column B, row by row
        const char* type;  // the cell's t attribute, empty for a number
        const char* formula;
        const char* stored;
    };
    // Text, number, boolean and error results are all covered. The stored strings are exactly what
    // the result must turn back into below.
    const Case cases[] = {
        {"B1", "str", "CELL(C1,D1)", "$D$1"}, {"B2", "str", "INFO(C2)", "14.3"}, {"B3", "str", "BIN2HEX(10)", "2"},
        {"B4", "", "GCD(12,8)", "4"},         {"B5", "b", "ISEVEN(7)", "0"},     {"B6", "e", "GCD(-1)", "#NUM!"},
    };
    std::string rows;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The t attribute is left out when the type is empty, so the cell reads as a number.
        rows += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"" + c.cell + "\"" +
                (*c.type ? std::string(" t=\"") + c.type + "\"" : std::string()) + "><f ca=\"1\">" +
                XmlEscaped(c.formula) + "</f><v>" + XmlEscaped(c.stored) + "</v></c></row>";
    }
    XlsxBook book;
    book.sheets = {{"S", "<sheetData>" + rows + "</sheetData>"}};
    const std::vector<uint8_t> zipped = book.Zip();
    WriteBytes(u"\\stored.xlsx", std::string(zipped.begin(), zipped.end()));
    Session& current = CurrentSession();
    Session* other = NewSession();
    // The file is opened into a session other than the current one and recalculated there. The
    // assert then checks that this did not make the other session current.
    ASSERT_TRUE(WorkbookOpen(*other, u"\\stored.xlsx")) << AppErrorPending();
    RecalcSession(*other);
    ASSERT_EQ(&CurrentSession(), &current);
    WorkbookDoc& doc = *other->document;
    const std::string sheet = SavedPart(doc, "xl/worksheets/sheet1.xml");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.formula);
        const FormulaRec* f = FormulaAt(doc, 1, int(i));
        ASSERT_NE(f, nullptr);
        // Uses the other session's pool; ProgramOf would look in the current session.
        const auto* program = static_cast<const uint8_t*>(PoolItem(other->formulaPool, int32_t(f->program)));
        EXPECT_TRUE(IsKeptFormula(program));
        EXPECT_TRUE(KeptFormulaHasValue(program));
        std::string shown;
        // Converts the result to the stored string's form. Example: ISEVEN(7) stored 0 with t="b"
        // reads as false and becomes "0"; GCD(12,8) stored 4 becomes "4".
        switch (f->result.Type()) {
            case kValueText: shown = Utf16ToUtf8(ValueText(*other, f->result)); break;
            case kValueNumber: shown = std::to_string(int(f->result.Number())); break;
            case kValueBool: shown = f->result.Bool() ? "1" : "0"; break;
            case kValueError: shown = f->result.ErrorCode() == uint32_t(kValueErrNum) ? "#NUM!" : "other error"; break;
            default: shown = "type " + std::to_string(int(f->result.Type()));
        }
        EXPECT_EQ(shown, c.stored);
        // The expected text is a plain "<f>", so the formula must be written back without the ca
        // attribute and with the same stored value right after it.
        EXPECT_NE(sheet.find("<f>" + XmlEscaped(c.formula) + "</f><v>" + XmlEscaped(c.stored) + "</v>"),
                  std::string::npos)
            << sheet;
    }
    DeleteSession(other);
}

// A public workbook, read where it lies: CELL and INFO, which this engine
// does not compute (the information type comes from a cell, the release is
// the producer's), show and save the values their producer stored, and no
// formula changes between calculated and kept through a save.
TEST_F(XlsxIntactTest, AWorkbooksKeptFormulasStayKeptWithTheirValuesThroughASave) {
    // The test is skipped when corpus::Dir gives an empty path; otherwise the file is read whole,
    // in binary.
    const std::filesystem::path dir = corpus::Dir("XLSX_CORPUS", "xlsx");
    if (dir.empty()) GTEST_SKIP() << "the .xlsx corpus is not beside the checkout";
    std::ifstream in(dir / "sheetjs/formula_stress_test.xlsx", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Which cells hold a kept formula, and the counts the notes give.
    auto classes = [](Session& session) {
        std::set<std::string> kept;
        const WorkbookDoc& doc = *session.document;
        for (int32_t s = 0; s < doc.sheets.size; ++s) {
            const Worksheet& sheet = *doc.sheets[s];
            for (int32_t r = 0; r < sheet.rows.size; ++r) {
                const RowRecord* row = sheet.rows[r];
                for (int32_t c = row ? std::max<int32_t>(row->firstColumn, 0) : 0; row && c < row->cells.size; ++c) {
                    const CellValue& v = row->cells[c].value;
                    if (v.Type() != kValueFormula || !v.Formula()) continue;
                    if (IsKeptFormula(
                            static_cast<const uint8_t*>(PoolItem(session.formulaPool, int32_t(v.Formula()->program)))))
                        kept.insert(Utf16ToUtf8(sheet.name) + "!" + std::to_string(c) + "," + std::to_string(r));
                }
            }
        }
        return kept;
    };
    // Each call makes its own session and document, loads with the given notes and recalculates.
    // The caller owns the returned session and deletes it.
    auto load = [](const std::string& bytes, XlsReadNotes& read) {
        Session* session = NewSession();
        WorkbookDoc* doc = NewWorkbookDoc(*session);
        EXPECT_NE(doc, nullptr);
        WorkbookNew(*doc, 0);
        LoadXlsxBytes(*doc, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &read);
        EXPECT_EQ(AppErrorPending(), 0);
        RecalcSession(*session);
        return session;
    };
    XlsReadNotes first, second;
    Session* opened = load(file, first);
    int information = -1;
    for (int32_t s = 0; s < opened->document->sheets.size; ++s)
        if (std::u16string(opened->document->sheets[s]->name) == u"Information") information = s;
    ASSERT_GE(information, 0);
    // Rows 0 and 2 of column B, that is B1 and B3, must show the text their producer stored.
    const std::pair<int, const char*> expected[] = {{0, "$D$1"}, {2, "14.3"}};
    for (const auto& [row, value] : expected) {
        const CellRecord* cell = SheetGetCell(*opened->document->sheets[information], 1, row);
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(cell->value.Type(), kValueFormula);
        const FormulaRec* f = cell->value.Formula();
        EXPECT_TRUE(IsKeptFormula(static_cast<const uint8_t*>(PoolItem(opened->formulaPool, int32_t(f->program)))));
        ASSERT_EQ(f->result.Type(), kValueText) << row;
        EXPECT_EQ(Utf16ToUtf8(ValueText(*opened, f->result)), value);
    }
    std::vector<uint8_t> saved;
    ASSERT_TRUE(SaveXlsxBytes(*opened->document, saved));
    // The part name is derived from the sheet's position: index 2 gives sheet3.xml. This relies on
    // saved parts being numbered in sheet order.
    const std::string sheet = UnzipPart(std::string(saved.begin(), saved.end()),
                                        ("xl/worksheets/sheet" + std::to_string(information + 1) + ".xml").c_str());
    EXPECT_NE(sheet.find("<f>CELL(C1,D1)</f><v>$D$1</v>"), std::string::npos);
    EXPECT_NE(sheet.find("<f>INFO(C3)</f><v>14.3</v>"), std::string::npos);

    // A second load of the saved bytes must give the same kept counts and the same set of kept
    // cells. This means no formula moved between calculated and kept.
    Session* reopened = load(std::string(saved.begin(), saved.end()), second);
    EXPECT_GT(first.formulasKept, 0);
    EXPECT_EQ(second.formulasKept, first.formulasKept);
    EXPECT_EQ(second.formulasKeptWithoutValue, first.formulasKeptWithoutValue);
    EXPECT_EQ(classes(*reopened), classes(*opened));
    DeleteSession(reopened);
    DeleteSession(opened);
}

// Moving a formula's text as the cells of a shared formula do.
TEST_F(XlsxIntactTest, FormulaTextsMoveAsSharedFormulasDo) {
    struct Case {
        const char16_t* text;
        int rows, columns;
        // The moved text is compared only when success is expected; on failure only the return
        // value is checked.
        const char16_t* moved;  // null: it leaves the grid
    };
    // In case two, moving by 2 rows and 3 columns: $A$1 stays, A$1 becomes D$1, $A1 becomes $A3
    // and A1 becomes D3. Sheet-qualified references move, while the quoted sheet name, the string
    // literal, names such as LOG10, Tax and A1B, and the structured reference do not.
    const Case cases[] = {
        {u"GCD(A1/B1,0)", 1, 0, u"GCD(A2/B2,0)"},
        {u"$A$1+A$1+$A1+A1", 2, 3, u"$A$1+D$1+$A3+D3"},
        {u"SUM(A:B)+SUM(1:2)+SUM($C:C)", 1, 1, u"SUM(B:C)+SUM(2:3)+SUM($C:D)"},
        {u"Sheet1!A1+'My A1'!B2+\"A1\"", 1, 0, u"Sheet1!A2+'My A1'!B3+\"A1\""},
        {u"LOG10(A1)+Tax+A1B+_xlfn.STDEV.S(A1:A9)", 1, 0, u"LOG10(A2)+Tax+A1B+_xlfn.STDEV.S(A2:A10)"},
        {u"SUM(Table1[[#This Row],[A1]])+1.5E+3", 5, 5, u"SUM(Table1[[#This Row],[A1]])+1.5E+3"},
        {u"XFD1048576", 0, 0, u"XFD1048576"},
        {u"A1", -1, 0, nullptr},
        {u"XFD1", 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        std::u16string out;
        const bool ok = XlsxMovedFormulaText(c.text, c.rows, c.columns, out);
        EXPECT_EQ(ok, c.moved != nullptr);
        if (c.moved) {
            EXPECT_EQ(out, c.moved);
        }
    }
}

// What a workbook holds that the model has no place for is told by kind:
// from the sheet's elements, its relationships, and what its drawing holds.
TEST_F(XlsxIntactTest, WhatIsLeftOutIsToldByKind) {
    XlsxBook book;
    // Conditional formatting, data validation, a header/footer, a drawing and table parts sit
    // beside the sheet data.
    book.sheets = {{"S",
                    "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
                    "<conditionalFormatting sqref=\"A1\"><cfRule type=\"cellIs\" priority=\"1\"/>"
                    "</conditionalFormatting><dataValidations count=\"1\"><dataValidation sqref=\"A1\"/>"
                    "</dataValidations><headerFooter/><drawing r:id=\"rId1\"/><tableParts count=\"1\">"
                    "<tablePart r:id=\"rId2\"/></tableParts>"}};
    XlsxParts parts = book.Parts();
    // Relationship template whose three %s markers are replaced in order by id, type and target.
    // The type is appended to kXlsxRelNs.
    const std::string rel = std::string("<Relationship Id=\"%s\" Type=\"") + kXlsxRelNs + "/%s\" Target=\"%s\"/>";
    auto relation = [&](const char* id, const char* type, const char* target) {
        std::string r = rel;
        for (const char* v : {id, type, target}) r.replace(r.find("%s"), 2, v);
        return r;
    };
    const std::string head =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
        "relationships\">";
    // The sheet's relationships give a drawing, a table and comments. Comments appear only as a
    // relationship, with no element in the sheet XML.
    parts.push_back({"xl/worksheets/_rels/sheet1.xml.rels",
                     head + relation("rId1", "drawing", "../drawings/drawing1.xml") +
                         relation("rId2", "table", "../tables/table1.xml") +
                         relation("rId3", "comments", "../comments1.xml") + "</Relationships>"});
    parts.push_back({"xl/drawings/drawing1.xml", "<xdr:wsDr xmlns:xdr=\"x\"/>"});
    // The drawing's relationships name a chart and an image, which should be reported as charts
    // and pictures.
    parts.push_back({"xl/drawings/_rels/drawing1.xml.rels", head + relation("rId1", "chart", "../charts/chart1.xml") +
                                                                relation("rId2", "image", "../media/image1.png") +
                                                                "</Relationships>"});
    for (auto& [name, data] : parts)
        if (name == "xl/_rels/workbook.xml.rels")
            data.insert(data.rfind("</Relationships>"), relation("rIdV", "vbaProject", "vbaProject.bin"));
    std::vector<uint8_t> bytes = ZipParts(parts);
    WorkbookDoc* doc = NewWorkbookDoc();
    WorkbookNew(*doc, 0);
    LoadXlsxBytes(*doc, bytes.data(), bytes.size(), &notes);
    ASSERT_EQ(AppErrorPending(), 0);
    // Exact equality: exactly these seven kinds must be set, and the header/footer contributes no
    // flag of its own.
    EXPECT_EQ(notes.dropped, uint32_t(kDroppedConditionalFormats | kDroppedValidation | kDroppedCharts |
                                      kDroppedPictures | kDroppedTables | kDroppedComments | kDroppedMacros));
}

}  // namespace
