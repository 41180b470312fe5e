// The functions added for today's workbooks through the files: .xlsx names
// them as Excel does (with "_xlfn." for those added since 2007), and we,
// openpyxl and Gnumeric read the formulas back; the native file keeps them
// (its older readers get the values); .xls names those BIFF has a number
// for and keeps the value of the others.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/formula/recalc.h"
#include "engine/model/apperror.h"
#include "engine/model/session.h"
#include "engine/model/workbook.h"
#include "engine/text/cellinput.h"
#include "engine/text/valuetext.h"
#include "fileio/fileformats.h"
#include "fileio/native/native_format.h"
#include "fileio/pxl/pxl.h"
#include "fileio/tests/fileio_fixture.h"
#include "fileio/tests/records_fixture.h"
#include "fileio/workbook_file.h"
#include "fileio/xls/biffwrite.h"
#include "fileio/xls/xlswrite.h"
#include "platform/base/text.h"
#include "platform/kernel/testing_child.h"

namespace {

// Inputs in A1:D6, one formula a row in column F, and the name .xlsx gives
// each formula.
struct FileCase {
    const char16_t* formula;
    const char* xlsx;
};
const FileCase kFormulas[] = {
    {u"=IfError(1/0,\"e\")", "IFERROR(1/0,\"e\")"},
    {u"=IfNA(NA(),1)", "_xlfn.IFNA(NA(),1)"},
    {u"=Ifs(A1>1,\"a\",TRUE,\"b\")", "_xlfn.IFS(A1>1,\"a\",TRUE,\"b\")"},
    {u"=Switch(A2,2,\"two\",\"other\")", "_xlfn.SWITCH(A2,2,\"two\",\"other\")"},
    {u"=Xor(TRUE,FALSE)", "_xlfn.XOR(TRUE,FALSE)"},
    {u"=Error.Type(1/0)", "ERROR.TYPE(1/0)"},
    {u"=Type(A1)", "TYPE(A1)"},
    {u"=Sumifs(B1:B6,C1:C6,\"x*\")", "SUMIFS(B1:B6,C1:C6,\"x*\")"},
    {u"=Countifs(C1:C6,\"x\",B1:B6,\">1\")", "COUNTIFS(C1:C6,\"x\",B1:B6,\">1\")"},
    {u"=Averageif(C1:C6,\"x\",B1:B6)", "AVERAGEIF(C1:C6,\"x\",B1:B6)"},
    {u"=Averageifs(B1:B6,C1:C6,\"x\")", "AVERAGEIFS(B1:B6,C1:C6,\"x\")"},
    {u"=Maxifs(B1:B6,C1:C6,\"x\")", "_xlfn.MAXIFS(B1:B6,C1:C6,\"x\")"},
    {u"=Minifs(B1:B6,C1:C6,\"x\")", "_xlfn.MINIFS(B1:B6,C1:C6,\"x\")"},
    {u"=SumProduct(A1:A3,B1:B3)", "SUMPRODUCT(A1:A3,B1:B3)"},
    {u"=SumSq(A1:A3)", "SUMSQ(A1:A3)"},
    {u"=Subtotal(9,B1:B6)", "SUBTOTAL(9,B1:B6)"},
    {u"=Text(D1,\"yyyy-mm-dd\")", "TEXT(D1,\"yyyy-mm-dd\")"},
    {u"=Concatenate(C1,A1)", "CONCATENATE(C1,A1)"},
    {u"=Concat(C1:C3)", "_xlfn.CONCAT(C1:C3)"},
    {u"=TextJoin(\"-\",TRUE,C1:C3)", "_xlfn.TEXTJOIN(\"-\",TRUE,C1:C3)"},
    {u"=Trim(\" a  b \")", "TRIM(\" a  b \")"},
    {u"=NumberValue(\"1,5\",\",\")", "_xlfn.NUMBERVALUE(\"1,5\",\",\")"},
    {u"=EDate(D1,1)", "EDATE(D1,1)"},
    {u"=EoMonth(D1,1)", "EOMONTH(D1,1)"},
    {u"=Workday(D1,3)", "WORKDAY(D1,3)"},
    {u"=NetworkDays(D1,D2)", "NETWORKDAYS(D1,D2)"},
    {u"=DateDif(D1,D2,\"d\")", "DATEDIF(D1,D2,\"d\")"},
    {u"=WeekNum(D1)", "WEEKNUM(D1)"},
    {u"=IsoWeekNum(D1)", "_xlfn.ISOWEEKNUM(D1)"},
    {u"=YearFrac(D1,D2)", "YEARFRAC(D1,D2)"},
    {u"=Median(B1:B6)", "MEDIAN(B1:B6)"},
    {u"=Mode(A1:A6)", "MODE(A1:A6)"},
    {u"=Large(B1:B6,2)", "LARGE(B1:B6,2)"},
    {u"=Small(B1:B6,2)", "SMALL(B1:B6,2)"},
    {u"=Rank(20,B1:B6)", "RANK(20,B1:B6)"},
    {u"=Rank.Eq(20,B1:B6)", "_xlfn.RANK.EQ(20,B1:B6)"},
    {u"=Percentile(B1:B6,0.5)", "PERCENTILE(B1:B6,0.5)"},
    {u"=Quartile(B1:B6,1)", "QUARTILE(B1:B6,1)"},
    {u"=MRound(A3,2)", "MROUND(A3,2)"},
    {u"=Indirect(\"B2\")", "INDIRECT(\"B2\")"},
    {u"=Sum(Offset(B1,1,0,2,1))", "SUM(OFFSET(B1,1,0,2,1))"},
    {u"=Address(2,3)", "ADDRESS(2,3)"},
    {u"=XLookup(30,B1:B6,C1:C6)", "_xlfn.XLOOKUP(30,B1:B6,C1:C6)"},
    {u"=Slope(B1:B3,A1:A3)", "SLOPE(B1:B3,A1:A3)"},
    {u"=Index(B1:B6,2)", "INDEX(B1:B6,2)"},
};
constexpr int kColumn = 5;  // F

class FunctionFilesTest : public FileTest {
protected:
    WorkbookDoc* Book() {
        WorkbookDoc* doc = NewBook(1);
        const char16_t* inputs[][2] = {
            {u"A1", u"1"},  {u"A2", u"2"},  {u"A3", u"3"},         {u"A4", u"2"},        {u"B1", u"10"},
            {u"B2", u"20"}, {u"B3", u"30"}, {u"B4", u"40"},        {u"B5", u"50"},       {u"B6", u"60"},
            {u"C1", u"x"},  {u"C2", u"y"},  {u"C3", u"xylophone"}, {u"D1", u"6/9/2013"}, {u"D2", u"9/1/2013"},
        };
        for (const auto& in : inputs) Put(in[0][0] - u'A', in[0][1] - u'1', in[1]);
        int row = 0;
        for (const FileCase& c : kFormulas) Put(kColumn, row++, c.formula);
        RecalcAll(CurrentSession());
        return doc;
    }
    void Put(int column, int row, const char16_t* text) {
        Worksheet& s = *CurrentSession().document->sheets[0];
        CellRecord cell;
        cell.style = 0;
        ParseCellInput(cell.value, text, CellPos{int16_t(row), int16_t(column), int16_t(s.index)}, nullptr, false);
        ASSERT_EQ(AppErrorPending(), 0) << Utf16ToUtf8(text);
        SheetStoreCell(s, column, row, cell);
    }
    // The formula (as the formula bar shows it) and the value of each case.
    static std::vector<std::pair<std::u16string, std::string>> Cells() {
        std::vector<std::pair<std::u16string, std::string>> out;
        const Worksheet& s = *CurrentSession().document->sheets[0];
        for (int row = 0; row < int(std::size(kFormulas)); ++row) {
            CellRecord cell;
            SheetCopyCell(s, kColumn, row, cell);  // borrowed
            const CellValue* v = SheetCellResultPtr(s, kColumn, row);
            // Numbers and dates alike: a file keeps the serial, not always
            // that it is a date.
            std::string value;
            if (v && (v->Type() == kValueNumber || v->Type() == kValueDate)) {
                char buf[40];
                std::snprintf(buf, sizeof buf, "%.15g", v->Number());
                value = buf;
            } else if (v) {
                value = Utf16ToUtf8(ValueToText(*v));
            }
            out.emplace_back(ValueToEditText(cell.value), value);
        }
        return out;
    }
    std::string Host(const char* name) { return (device_.dir() / name).string(); }
};

TEST_F(FunctionFilesTest, XlsxNamesThemAsExcelDoes) {
    Book();
    const auto before = Cells();
    ASSERT_TRUE(WorkbookSave(*CurrentSession().document, u"\\f.xlsx", kFileXlsx));
    ASSERT_TRUE(WorkbookOpen(u"\\f.xlsx"));
    RecalcAll(CurrentSession());
    EXPECT_EQ(Cells(), before);

    if (device::RunChild({"/usr/bin/python3", "-c", "import openpyxl"}, "", std::chrono::seconds(60)).status != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    device::ChildResult peer =
        device::RunChild({"/usr/bin/python3", "-c",
                          "import openpyxl, sys\n"
                          "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                          "for r in range(1, int(sys.argv[2]) + 1): print(ws.cell(r, 6).value)\n",
                          Host("f.xlsx"), std::to_string(std::size(kFormulas))},
                         "", std::chrono::seconds(60));
    ASSERT_EQ(peer.status, 0) << peer.out;
    std::string want;
    for (const FileCase& c : kFormulas) want += std::string("=") + c.xlsx + "\n";
    EXPECT_EQ(peer.out, want);

    // Gnumeric reads the file and writes every formula back, under the same
    // names but where its writer has names of its own: "_xlfngnumeric." for
    // those it thinks Excel lacks, and Excel 2010's names of the old
    // statistics.
    if (!std::filesystem::exists("/usr/bin/ssconvert")) GTEST_SKIP() << "Gnumeric's ssconvert is not installed";
    device::ChildResult gn = device::RunChild({"/usr/bin/ssconvert", Host("f.xlsx"), Host("gnumeric.xlsx")}, "",
                                              std::chrono::seconds(120), device::ChildStderr::Discard);
    ASSERT_EQ(gn.status, 0) << gn.out;
    device::ChildResult theirs =
        device::RunChild({"/usr/bin/python3", "-c",
                          "import openpyxl, sys, warnings\n"
                          "warnings.simplefilter('ignore')\n"
                          "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                          "for r in range(1, int(sys.argv[2]) + 1): print(ws.cell(r, 6).value)\n",
                          Host("gnumeric.xlsx"), std::to_string(std::size(kFormulas))},
                         "", std::chrono::seconds(60));
    ASSERT_EQ(theirs.status, 0) << theirs.out;
    auto plain = [](std::string f) {
        for (const char* prefix : {"_xlfngnumeric.", "_xlfn."})
            for (size_t at; (at = f.find(prefix)) != std::string::npos;) f.erase(at, std::strlen(prefix));
        for (const auto& [theirs, ours] : {std::pair<const char*, const char*>{"MODE.SNGL(", "MODE("},
                                           {"PERCENTILE.INC(", "PERCENTILE("},
                                           {"QUARTILE.INC(", "QUARTILE("},
                                           {"RANK.EQ(", "RANK("}})
            if (size_t at = f.find(theirs); at != std::string::npos) f.replace(at, std::strlen(theirs), ours);
        return f;
    };
    std::istringstream lines(theirs.out);
    for (const FileCase& c : kFormulas) {
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(plain(line), plain(std::string("=") + c.xlsx));
    }
}

TEST_F(FunctionFilesTest, NativeFilesKeepThemAndGiveOlderReadersTheirValues) {
    Book();
    const auto before = Cells();
    ASSERT_TRUE(WorkbookSave(*CurrentSession().document, u"\\f.lu", kFileNative));
    const std::vector<FileRecord> records = SplitRecords(ReadBytes(u"\\f.lu"));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].data.substr(2, 2), U16Bytes(native::kWriterVersion));
    EXPECT_GT(CountRecords(records, native::kRecAddedFunctionCells), 0);
    ASSERT_TRUE(WorkbookOpen(u"\\f.lu"));
    RecalcAll(CurrentSession());
    EXPECT_EQ(Cells(), before);
}

// Excel 5.0/95 files: a function BIFF numbers (Text, Median, Subtotal, ...)
// stays a formula; one it does not (Sumifs, XLookup, ...) is written as its
// value, which a recalculation after reading keeps, and the count of those
// is known before the save.
TEST_F(FunctionFilesTest, XlsKeepsWhatBiffNames) {
    Book();
    const auto before = Cells();
    const int32_t asValues = XlsFormulasAsValues(*CurrentSession().document);
    EXPECT_GT(asValues, 0);
    ASSERT_TRUE(WorkbookSave(*CurrentSession().document, u"\\f.xls", kFileXls));
    ASSERT_TRUE(WorkbookOpen(u"\\f.xls"));
    RecalcAll(CurrentSession());
    const auto back = Cells();
    int32_t becameValues = 0;
    const std::map<std::u16string, bool> named = {
        {u"=Error.Type(1/0)", true},
        {u"=Type(A1)", true},
        {u"=SumProduct(A1:A3,B1:B3)", true},
        {u"=Text(D1,\"yyyy-mm-dd\")", true},
        {u"=Median(B1:B6)", true},
        {u"=Indirect(\"B2\")", true},
        {u"=Address(2,3)", true},
        {u"=Index(B1:B6,2)", true},
        {u"=Sumifs(B1:B6,C1:C6,\"x*\")", false},
        {u"=XLookup(30,B1:B6,C1:C6)", false},
    };
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(back[i].second, before[i].second) << Utf16ToUtf8(before[i].first);
        const auto it = named.find(before[i].first);
        if (it != named.end() && it->second) {
            EXPECT_EQ(back[i].first, before[i].first);
        }
        if (it != named.end() && !it->second) {
            EXPECT_NE(back[i].first, before[i].first);
        }
        becameValues += back[i].first != before[i].first;
    }
    EXPECT_EQ(becameValues, asValues);
}

// The cells of the formulas that become values are known before the save, in
// sheet, row and column order, so that the question can name them: the first
// few, and how many more; a sheet name that needs them gets quotes.
TEST_F(FunctionFilesTest, TheFormulasThatBecomeValuesAreNamedByTheirCells) {
    Book();
    std::vector<CellPos> first;
    const int32_t asValues = XlsFormulasAsValues(*CurrentSession().document, &first);
    ASSERT_GT(asValues, int32_t(kNamedFormulaCells) + 1);
    ASSERT_EQ(first.size(), kNamedFormulaCells + 1);
    // They are the first cells whose formulas the saved file lacks.
    const auto before = Cells();
    ASSERT_TRUE(WorkbookSave(*CurrentSession().document, u"\\f.xls", kFileXls));
    ASSERT_TRUE(WorkbookOpen(u"\\f.xls"));
    const auto back = Cells();
    std::vector<int16_t> lost;
    for (size_t i = 0; i < before.size() && lost.size() < first.size(); ++i)
        if (back[i].first != before[i].first) lost.push_back(int16_t(i));
    ASSERT_EQ(lost.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].sheet, 0);
        EXPECT_EQ(first[i].col, kColumn);
        EXPECT_EQ(first[i].row, lost[i]);
    }
    WorkbookDoc& doc = *Book();
    struct Case {
        const char16_t* sheetName;
        int32_t count;  // as if the save gave that many
        size_t gathered;
        std::u16string named;
        int32_t more;
    };
    const auto at = [&](const char16_t* sheet, size_t i) {
        return std::u16string(sheet) + u"!F" + Utf8ToUtf16(std::to_string(first[i].row + 1));
    };
    const std::u16string f0 = at(u"Sheet1", 0), f1 = at(u"Sheet1", 1), f2 = at(u"Sheet1", 2), f3 = at(u"Sheet1", 3);
    const Case cases[] = {
        {u"Sheet1", asValues, first.size(), f0 + u", " + f1 + u", " + f2, asValues - 3},
        {u"Sheet1", 4, 4, f0 + u", " + f1 + u", " + f2 + u", " + f3, 0},  // the fourth is named, not counted
        {u"Sheet1", 2, 2, f0 + u", " + f1, 0},
        {u"Sheet1", 1, 1, f0, 0},
        {u"Q1 sales", 2, 2, at(u"'Q1 sales'", 0) + u", " + at(u"'Q1 sales'", 1), 0},
    };
    for (const Case& c : cases) {
        std::u16string(c.sheetName).copy(doc.sheets[0]->name, std::char_traits<char16_t>::length(c.sheetName));
        doc.sheets[0]->name[std::char_traits<char16_t>::length(c.sheetName)] = 0;
        const std::vector<CellPos> gathered(first.begin(), first.begin() + ptrdiff_t(c.gathered));
        int32_t more = -1;
        EXPECT_EQ(NamedFormulaCells(doc, gathered, c.count, &more), c.named) << c.count;
        EXPECT_EQ(more, c.more) << c.count;
    }
    // Pocket Excel names its own, from the same cells on.
    std::vector<CellPos> pxl;
    EXPECT_EQ(PxlFormulasAsValues(doc, &pxl), PxlFormulasAsValues(doc));
    EXPECT_FALSE(pxl.empty());
}

// Pocket Excel files: as .xls, a function it has no number for is written as
// its value, and a recalculation after reading keeps it.
TEST_F(FunctionFilesTest, PxlKeepsTheValuesOfWhatItCannotName) {
    Book();
    const auto before = Cells();
    const int32_t asValues = PxlFormulasAsValues(*CurrentSession().document);
    EXPECT_GT(asValues, 0);
    ASSERT_TRUE(WorkbookSave(*CurrentSession().document, u"\\f.pxl", kFilePxl));
    ASSERT_TRUE(WorkbookOpen(u"\\f.pxl"));
    RecalcAll(CurrentSession());
    const auto back = Cells();
    int32_t becameValues = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(back[i].second, before[i].second) << Utf16ToUtf8(before[i].first);
        becameValues += back[i].first != before[i].first;
    }
    EXPECT_EQ(becameValues, asValues);
}

}  // namespace
