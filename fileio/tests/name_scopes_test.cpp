// Names of one sheet and built-in names through the file formats: a name's
// scope (the workbook or one sheet) and a sheet's print area survive .xls,
// .xlsx and the native format, other readers (xlrd, openpyxl) see the same
// scopes in our files, and the corpus files that hold sheet names read the
// scopes their peers read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/formula/namedefs.h"
#include "engine/formula/recalc.h"
#include "engine/model/apperror.h"
#include "engine/model/names.h"
#include "engine/model/session.h"
#include "engine/model/workbook.h"
#include "fileio/fileformats.h"
#include "fileio/tests/corpus.h"
#include "fileio/tests/excel_book.h"
#include "fileio/tests/fileio_fixture.h"
#include "fileio/tests/xlsx_package.h"
#include "fileio/workbook_file.h"
#include "fileio/xls/xlsread.h"
#include "fileio/xlsx/xlsxread.h"
#include "platform/base/text.h"
#include "platform/kernel/testing_child.h"

namespace {

namespace fs = std::filesystem;

class NameScopesTest : public FileTest {
protected:
    // Two sheets, each with its own "Tax", a workbook "Total" and a
    // workbook "tax" that only the sheets without a Tax of their own see;
    // B1 of each sheet is =Tax*10, C1 =Total; the second sheet prints B2:C5.
    WorkbookDoc* ScopedBook() {
        WorkbookDoc* doc = NewBook(3);
        const char16_t* const kSheets[] = {u"Sheet1", u"Sheet2", u"Sheet3"};
        for (int i = 0; i < 3; ++i) WorkbookRenameSheet(*doc, i, kSheets[i]);
        NameArray& names = *doc->names;
        EXPECT_GE(DefineName(names, u"Tax", u"=Sheet1!$A$1", 0), 0);
        EXPECT_GE(DefineName(names, u"Total", u"=Sheet2!$A$1+Sheet3!$A$1"), 0);
        EXPECT_GE(DefineName(names, u"TAX", u"=Sheet2!$A$1", 1), 0);
        EXPECT_GE(DefineName(names, u"tax", u"=100"), 0);
        const char16_t* const kRates[] = {u"2", u"3", u"4"};
        for (int i = 0; i < 3; ++i) {
            Worksheet& s = *doc->sheets[i];
            excelbook::Put(s, 0, 0, kRates[i]);
            excelbook::Put(s, 1, 0, u"=Tax*10");
            excelbook::Put(s, 2, 0, u"=Total");
        }
        doc->sheets[1]->print.printAreaSet = 1;
        doc->sheets[1]->print.printArea = CellRange{1, 1, 4, 2};
        RecalcAll(CurrentSession());
        return doc;
    }

    static double Number(const WorkbookDoc& doc, int sheet, int col, int row) {
        CellValue v;
        SheetCellResult(*doc.sheets[sheet], col, row, v);
        return v.Type() == kValueNumber ? v.Number() : -1;
    }

    // (lower-case text, scope) of every name with a program.
    static std::set<std::pair<std::u16string, int32_t>> Scopes(const WorkbookDoc& doc) {
        std::set<std::pair<std::u16string, int32_t>> out;
        for (int32_t i = 0; i < doc.names->size; ++i) {
            const DefinedName& n = (*doc.names)[i];
            if (n.name && n.program) out.insert({ToLower(n.name), n.sheet});
        }
        return out;
    }

    std::string Host(const char* file) const { return (device_.dir() / file).string(); }
};

class MemorySource : public XlsByteSource {
public:
    explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}
    uint32_t Read(void* buffer, uint32_t count) override {
        const uint32_t n = uint32_t(std::min<size_t>(count, bytes_.size() - at_));
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    const std::string& bytes_;
    size_t at_ = 0;
};

bool PythonHas(const char* module) {
    return device::RunChild({"/usr/bin/python3", "-c", std::string("import ") + module}, "", std::chrono::seconds(60))
               .status == 0;
}

std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    std::sort(out.begin(), out.end());
    return out;
}

// Every name a peer reads: "name<TAB>text<TAB>scope" (-1 for the workbook),
// and "area<TAB>sheet<TAB>range" for a print area.
constexpr const char* kXlrdNames =
    "import sys, os, xlrd\n"
    "b = xlrd.open_workbook(sys.argv[1], logfile=open(os.devnull, 'w'))\n"
    "for n in b.name_obj_list:\n"
    "    try:\n"
    "        assert n.builtin and n.name == 'Print_Area'\n"
    "        a = n.area2d(clipped=False)\n"
    "        print('area\\t%d\\t%d:%d:%d:%d' % (n.scope, a[1], a[2], a[3], a[4]))\n"
    "    except Exception:\n"
    "        print('name\\t%s\\t%d' % (n.name.lower(), n.scope))\n";
constexpr const char* kOpenpyxlNames =
    "import sys, warnings, openpyxl\n"
    "warnings.simplefilter('ignore')\n"
    "b = openpyxl.load_workbook(sys.argv[1])\n"
    "for n in b.defined_names.definedName:\n"
    "    print('name\\t%s\\t%d' % (n.name.lower(), -1 if n.localSheetId is None else n.localSheetId))\n"
    "for i, s in enumerate(b.worksheets):\n"
    "    a = s.print_area\n"
    "    if a: print('area\\t%d\\t%s' % (i, (a if isinstance(a, str) else ','.join(a)).split('!')[-1]))\n";

std::vector<std::string> PeerNames(const char* script, const std::string& path) {
    device::ChildResult r = device::RunChild({"/usr/bin/python3", "-c", script, path}, "", std::chrono::seconds(60));
    EXPECT_EQ(r.status, 0) << r.out;
    return SortedLines(r.out);
}

// Two sheets with a Tax each and a workbook Tax, through each format and
// back: each sheet's formulas still read their own Tax (and the third
// sheet the workbook's), a formula typed afterwards finds the same names,
// and the print area is still the second sheet's.
TEST_F(NameScopesTest, SheetNamesAndThePrintAreaGoThroughEveryFormat) {
    struct Case {
        const char16_t* path;
        int kind;
    } const kCases[] = {{u"\\scopes.xlsx", kFileXlsx}, {u"\\scopes.xls", kFileXls}, {u"\\scopes.lu", kFileNative}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(Utf16ToUtf8(c.path));
        WorkbookDoc* doc = ScopedBook();
        const auto scopes = Scopes(*doc);
        ASSERT_EQ(scopes.size(), 4u);
        WorkbookSave(*doc, c.path, c.kind);
        ASSERT_EQ(AppErrorPending(), 0);
        ASSERT_TRUE(WorkbookOpen(c.path)) << AppErrorPending();
        WorkbookDoc& back = *CurrentSession().document;
        EXPECT_EQ(Scopes(back), scopes);
        RecalcAll(CurrentSession());
        const double rates[] = {20, 30, 1000};
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(Number(back, s, 1, 0), rates[s]) << s;
            EXPECT_EQ(Number(back, s, 2, 0), 7) << s;
            // The native format keeps no print area.
            const uint32_t printed = c.kind != kFileNative && s == 1 ? 1u : 0u;
            EXPECT_EQ(back.sheets[s]->print.printAreaSet, printed) << s;
            // Typed again on each sheet, the formula means the same name.
            excelbook::Put(*back.sheets[s], 3, 0, u"=TAX+1");
        }
        RecalcAll(CurrentSession());
        for (int s = 0; s < 3; ++s) EXPECT_EQ(Number(back, s, 3, 0), rates[s] / 10 + 1) << s;
        const CellRange area = back.sheets[1]->print.printArea;
        if (c.kind != kFileNative) {
            EXPECT_EQ(std::tie(area.row1, area.col1, area.row2, area.col2), std::make_tuple(1, 1, 4, 2));
        }
        // The print area is the sheet's, not a name anyone sees.
        for (int s = 0; s < 3; ++s) EXPECT_EQ(FindDefinedName(*back.names, u"Print_Area", s), -1);
    }
}

// xlrd reads our .xls and openpyxl our .xlsx with the same scopes, and the
// print area as the second sheet's built-in name.
TEST_F(NameScopesTest, PeersReadTheScopesOfOurFiles) {
    const std::vector<std::string> expected = {"area\t1\t$B$2:$C$5", "name\ttax\t-1", "name\ttax\t0", "name\ttax\t1",
                                               "name\ttotal\t-1"};
    if (PythonHas("xlrd")) {
        WorkbookDoc* doc = ScopedBook();
        WorkbookSave(*doc, u"\\peer.xls", kFileXls);
        ASSERT_EQ(AppErrorPending(), 0);
        std::vector<std::string> want = expected;
        want[0] = "area\t1\t1:5:1:3";  // xlrd's rows and columns, the ends past the area
        EXPECT_EQ(PeerNames(kXlrdNames, Host("peer.xls")), want);
    }
    if (PythonHas("openpyxl")) {
        WorkbookDoc* doc = ScopedBook();
        WorkbookSave(*doc, u"\\peer.xlsx", kFileXlsx);
        ASSERT_EQ(AppErrorPending(), 0);
        std::vector<std::string> got = PeerNames(kOpenpyxlNames, Host("peer.xlsx"));
        std::vector<std::string> want = expected;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

// Built-in names read as their codes: a sheet's Print_Area becomes the
// sheet's print area, the others stay built-in names of their sheet and are
// written back as such; one with no code is left out, not made an ordinary
// name.
TEST_F(NameScopesTest, BuiltInNamesReadAsBuiltInNames) {
    XlsxBook book;
    book.namesXml =
        "<definedNames>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">Two!$A$1:$B$3</definedName>"
        "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" hidden=\"1\">One!$A$1:$A$4</definedName>"
        "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">One!$1:$1</definedName>"
        "<definedName name=\"_xlnm.Unknown_Thing\">One!$A$1</definedName>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Two!$A$1:$B$2</definedName>"
        "</definedNames>";
    book.sheets = {{"One", "<sheetData/>"}, {"Two", "<sheetData/>"}};
    const std::vector<uint8_t> bytes = book.Zip();
    WorkbookDoc* doc = NewBook(0);
    LoadXlsxBytes(*doc, bytes.data(), bytes.size());
    ASSERT_EQ(AppErrorPending(), 0);
    const std::u16string titles(1, u'\x07'), area(1, kPrintAreaCode);
    // A range of another sheet is no print area of this one: kept as the
    // built-in name. _FilterDatabase has no place: left out.
    const std::set<std::pair<std::u16string, int32_t>> expected = {{titles, 0}, {area, 0}};
    EXPECT_EQ(Scopes(*doc), expected);
    EXPECT_EQ(FindDefinedName(*doc->names, u"Unknown_Thing", 0), -1);
    EXPECT_EQ(FindDefinedName(*doc->names, u"_FilterDatabase", 0), -1);
    EXPECT_EQ(doc->sheets[0]->print.printAreaSet, 0u);
    ASSERT_EQ(doc->sheets[1]->print.printAreaSet, 1u);
    const CellRange two = doc->sheets[1]->print.printArea;
    EXPECT_EQ(std::tie(two.row1, two.col1, two.row2, two.col2), std::make_tuple(0, 0, 2, 1));

    for (const char16_t* path : {u"\\builtin.xls", u"\\builtin.xlsx"}) {
        SCOPED_TRACE(Utf16ToUtf8(path));
        WorkbookSave(*CurrentSession().document, path, std::u16string(path).ends_with(u"x") ? kFileXlsx : kFileXls);
        ASSERT_EQ(AppErrorPending(), 0);
        ASSERT_TRUE(WorkbookOpen(path)) << AppErrorPending();
        EXPECT_EQ(Scopes(*CurrentSession().document), expected);
        EXPECT_EQ(CurrentSession().document->sheets[1]->print.printAreaSet, 1u);
    }
    const std::string workbook = UnzipPart(ReadBytes(u"\\builtin.xlsx"), "xl/workbook.xml");
    EXPECT_NE(workbook.find("<definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">Two!$A$1:$B$3<"),
              std::string::npos)
        << workbook;
    EXPECT_NE(workbook.find("<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">"), std::string::npos)
        << workbook;
    EXPECT_EQ(workbook.find("Unknown_Thing"), std::string::npos) << workbook;
}

// A deleted sheet takes its names along: the names of the sheets after it
// follow their sheets, and what the files then hold is what the workbook
// shows.
TEST_F(NameScopesTest, ASheetsNamesGoWithTheSheet) {
    WorkbookDoc* doc = ScopedBook();
    WorkbookDeleteSheet(*doc, 0);
    RecalcAll(CurrentSession());
    const std::set<std::pair<std::u16string, int32_t>> expected = {{u"tax", 0}, {u"tax", -1}, {u"total", -1}};
    EXPECT_EQ(Scopes(*doc), expected);
    EXPECT_EQ(Number(*doc, 0, 1, 0), 30);    // the old Sheet2
    EXPECT_EQ(Number(*doc, 1, 1, 0), 1000);  // the old Sheet3
    EXPECT_EQ(doc->sheets[0]->print.printAreaSet, 1u);
    for (const char16_t* path : {u"\\deleted.xls", u"\\deleted.xlsx", u"\\deleted.lu"}) {
        SCOPED_TRACE(Utf16ToUtf8(path));
        const std::u16string p = path;
        const int kind = p.ends_with(u"x") ? kFileXlsx : p.ends_with(u"s") ? kFileXls : kFileNative;
        WorkbookSave(*CurrentSession().document, path, kind);
        ASSERT_EQ(AppErrorPending(), 0);
        ASSERT_TRUE(WorkbookOpen(path)) << AppErrorPending();
        EXPECT_EQ(Scopes(*CurrentSession().document), expected);
        RecalcAll(CurrentSession());
        EXPECT_EQ(Number(*CurrentSession().document, 0, 1, 0), 30);
        EXPECT_EQ(Number(*CurrentSession().document, 1, 1, 0), 1000);
    }
}

// The corpus files that hold names of single sheets: we read each name in
// the scope its peer reads (xlrd for .xls, openpyxl for .xlsx), print areas
// as the sheets' print areas.
TEST_F(NameScopesTest, CorpusSheetNamesReadInThePeersScopes) {
    struct Case {
        const char* file;
        bool xlsx;
    } const kCases[] = {
        {"xls/xlrd/namesdemo.xls", false},
        {"xls/poi/57231_MixedGasReport.xls", false},
        {"xlsx/sheetjs/defined_names_simple.xlsx", true},
        {"xlsx/sheetjs/internal_link.xlsx", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        const fs::path root = corpus::Dir("XLS_CORPUS", "xls").parent_path();
        const fs::path path = root / c.file;
        if (!fs::exists(path)) GTEST_SKIP() << "corpus not found: " << path;
        if (!PythonHas(c.xlsx ? "openpyxl" : "xlrd") || !PythonHas("olefile")) GTEST_SKIP() << "peer not installed";
        std::vector<std::string> theirs = PeerNames(c.xlsx ? kOpenpyxlNames : kXlrdNames, path.string());
        WorkbookDoc* doc0 = NewBook(0);
        if (c.xlsx) {
            std::ifstream in(path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            LoadXlsxBytes(*doc0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        } else {
            // The workbook stream, taken from its container by olefile.
            device::ChildResult stream = device::RunChild(
                {"/usr/bin/python3", "-c",
                 "import sys, olefile; sys.stdout.buffer.write(olefile.OleFileIO(sys.argv[1]).openstream('Workbook')"
                 ".read())",
                 path.string()},
                "", std::chrono::seconds(60));
            ASSERT_EQ(stream.status, 0);
            MemorySource source(stream.out);
            LoadXlsStream(*doc0, source, 97);
        }
        ASSERT_EQ(AppErrorPending(), 0);
        const WorkbookDoc& doc = *CurrentSession().document;
        // Every name, those we could not translate too, but the print areas
        // the sheets now hold.
        std::vector<std::string> ours;
        for (int32_t i = 0; i < doc.names->size; ++i) {
            const DefinedName& n = (*doc.names)[i];
            const Worksheet* sheet = WorkbookSheet(doc, n.sheet);
            if (n.name && !(sheet && sheet->print.printAreaSet && IsBuiltInName(n, kPrintAreaCode)))
                ours.push_back(
                    "name\t" +
                    Utf16ToUtf8(ToLower(std::u16string(n.name[0] < 0x20 ? BuiltInNameText(n.name[0]) : n.name))) +
                    "\t" + std::to_string(n.sheet));
        }
        int areas = 0;
        for (int32_t s = 0; s < doc.sheets.size; ++s) areas += int(doc.sheets[s]->print.printAreaSet);
        const size_t all = theirs.size();
        std::erase_if(theirs, [](const std::string& line) { return line.rfind("area\t", 0) == 0; });
        const size_t areasTheirs = all - theirs.size();
        // The built-in names the table has no place for are left out.
        std::erase_if(theirs, [](const std::string& line) {
            return line.rfind("name\t_filterdatabase\t", 0) == 0 || line.rfind("name\tconsolidate_area\t", 0) == 0;
        });
        std::sort(ours.begin(), ours.end());
        EXPECT_EQ(ours, theirs);
        EXPECT_EQ(size_t(areas), areasTheirs);
    }
}

}  // namespace
