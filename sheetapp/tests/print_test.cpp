// Printing: header and footer codes, breaking a sheet into pages (order,
// scaling, fitting, titles), and whole prints into the PDF printer read back
// with pdftotext.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/edit/autofilter.h"
#include "engine/text/datetime.h"
#include "platform/base/text.h"
#include "platform/controls/propsheet.h"
#include "platform/user/control_defs.h"
#include "platform/user/screen.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/testing_child.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/printing/print.h"
#include "sheetapp/program/commands.h"
#include "sheetapp/tests/lumo_fixture.h"
#include "engine/model/session.h"

namespace {

std::u16string Expand(int section, const std::u16string& text, int page = 2, int count = 5, const WCHAR* path = u"",
                      const WCHAR* sheet = u"Sheet1") {
    WCHAR out[kHeaderFooterMax + 1];
    const size_t n = ExpandHeaderFooter(section, text.c_str(), page, count, path, sheet, out, std::size(out));
    EXPECT_EQ(std::u16string(out).size(), n);
    return std::u16string(out, n);
}

// Today as &D shows it.
std::u16string Today() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    double serial = 0;
    DateToSerial(now.wYear, now.wMonth, now.wDay, 0, 0, 0, serial, false);
    CellValue v;
    v.SetDate(serial);
    return ValueToText(v);
}

// The text of a PDF's pages first..last as pdftotext lays it out.
std::string PdfText(const std::filesystem::path& pdf, int first = 0, int last = 0) {
    std::vector<std::string> argv{"pdftotext", "-layout"};
    if (first > 0) argv.insert(argv.end(), {"-f", std::to_string(first), "-l", std::to_string(last)});
    argv.insert(argv.end(), {pdf.string(), "-"});
    const device::ChildResult run = device::RunChild(argv);
    EXPECT_EQ(run.status, 0) << "pdftotext (poppler-utils) could not read " << pdf;
    return run.out;
}

// Page `page` of a PDF as poppler draws it: a grey PGM's bytes.
std::string PdfPagePixels(const std::filesystem::path& pdf, int page) {
    const std::string n = std::to_string(page);
    const device::ChildResult run =
        device::RunChild({"pdftoppm", "-r", "100", "-gray", "-f", n, "-l", n, pdf.string()});
    EXPECT_EQ(run.status, 0) << "pdftoppm (poppler-utils) could not draw " << pdf;
    return run.out;
}

int PdfPageCount(const std::filesystem::path& pdf) {
    const device::ChildResult run = device::RunChild({"pdfinfo", pdf.string()});
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
    return -1;
}

}  // namespace

// ---- Header and footer codes --------------------------------------------------------------------

TEST(HeaderFooter, SectionsAndCodes) {
    struct Case {
        int section;
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        {0, u"&LLeft&CPage &P of &N&R&D", u"Left"},
        {1, u"&LLeft&CPage &P of &N&R&D", u"Page 2 of 5"},
        {2, u"&LLeft&CPage &P of &N&R&D", Today()},
        {1, u"before any code", u"before any code"},
        {0, u"before any code", u""},
        {1, u"&\"Arial\"&12Big &Xtext", u"Big text"},  // font and size codes leave no trace
        {1, u"a&&b", u"ab"},                           // the pair is consumed
        {1, u"&p/&n &a", u"2/5 Sheet1"},               // codes in either case
        {1, u"trailing &", u"trailing "},
        {1, u"&\"unclosed", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(Expand(c.section, c.text), c.expected) << Utf16ToUtf8(c.text);
}

TEST(HeaderFooter, FileNameOrBook1) {
    device::ScopedTempDevice device;
    EXPECT_EQ(Expand(1, u"&F", 1, 1, u""), u"Book1");
    EXPECT_EQ(Expand(1, u"&F", 1, 1, nullptr), u"Book1");
    EXPECT_EQ(Expand(1, u"&F", 1, 1, u"\\My Documents\\budget.lu"), u"budget.lu");
}

// Many long file names would overrun the section's buffer: the text is cut.
TEST(HeaderFooter, CutAtTheBuffersEnd) {
    std::u16string path = u"\\My Documents\\" + std::u16string(200, u'n');
    std::u16string text;
    for (int i = 0; i < 20; ++i) text += u"&F";
    WCHAR out[kHeaderFooterMax + 1 + 8];
    std::fill(std::begin(out), std::end(out), u'#');
    const size_t n = ExpandHeaderFooter(1, text.c_str(), 1, 1, path.c_str(), u"S", out, kHeaderFooterMax + 1);
    EXPECT_EQ(n, kHeaderFooterMax);
    EXPECT_EQ(out[kHeaderFooterMax], 0);
    for (size_t i = kHeaderFooterMax + 1; i < std::size(out); ++i) EXPECT_EQ(out[i], u'#');
    WCHAR tiny[4];
    EXPECT_EQ(ExpandHeaderFooter(1, u"Page &P of &N", 12, 345, nullptr, u"S", tiny, 4), 3u);
    EXPECT_EQ(std::u16string(tiny), u"Pag");
}

// ---- Pages ---------------------------------------------------------------------------------------

class PrintTest : public LumoTest {
protected:
    // What printing works on: this App's parts.
    Printing& Print() {
        if (!printing_) printing_.emplace(PrintingOf(*app));
        return *printing_;
    }
    // An A4 page at 300 dots per inch with half-inch margins, columns at the
    // platform's first ratio (230 pixels for the default width), rows 53.
    void PageAt300() {
        PrintState& st = app->print;
        st.dpiX = st.dpiY = 300;
        st.pageWidth = 2480;
        st.pageHeight = 3508;
        st.printBodyRect = RECT{150, 150, 2480 - 150, 3508 - 150};
        CurrentSession().settings.printerPixelRatio = 10.0;
    }
    void Fill(int columns, int rows) {
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r) {
                CellRecord cell;
                cell.value.SetNumber(c * 1000 + r);
                SheetStoreCell(Sheet(), c, r, cell);
            }
    }
    // The latest printout: each print takes the next of "Printout.pdf",
    // "Printout 2.pdf", ...
    std::filesystem::path Pdf() {
        const std::filesystem::path folder = device.dir() / "My Documents";
        std::filesystem::path latest = folder / "Printout.pdf";
        for (int n = 2; std::filesystem::exists(folder / ("Printout " + std::to_string(n) + ".pdf")); ++n)
            latest = folder / ("Printout " + std::to_string(n) + ".pdf");
        return latest;
    }
    // Prints through the Print command, the page setup dialog answered OK.
    void PrintCommand() {
        harness.Answer("pagesetup", 1);
        Run(ID_FILE_PRINT);
    }
    PAGESETUPDLGW Defaults() {
        PAGESETUPDLGW psd{};
        psd.lStructSize = sizeof psd;
        psd.Flags = PSD_RETURNDEFAULT;
        EXPECT_TRUE(PageSetupDlgW(&psd));
        return psd;
    }
    static void Free(PAGESETUPDLGW& psd) {
        if (psd.hDevMode) LocalFree(psd.hDevMode);
        if (psd.hDevNames) LocalFree(psd.hDevNames);
    }

private:
    std::optional<Printing> printing_;
};

TEST_F(PrintTest, PageOrder) {
    Fill(26, 200);
    PageAt300();
    CountPages(Print());
    PrintState& st = app->print;
    EXPECT_EQ(st.pagesAcross, 3);  // 9 columns of 230 in 2180 pixels
    EXPECT_EQ(st.pagesDown, 4);    // 60 rows of 53 in 3208
    EXPECT_EQ(st.pageCount, 12);
    EXPECT_EQ(PageLastColumn(Print(), 0), 8);
    EXPECT_EQ(PageLastRow(Print(), 0), 59);

    st.pageOrder = 1;  // down, then over
    MoveToPage(Print(), 1);
    EXPECT_EQ(st.pageFirstColumn, 0);
    EXPECT_EQ(st.pageFirstRow, 60);
    MoveToPage(Print(), 4);
    EXPECT_EQ(st.pageFirstColumn, 9);
    EXPECT_EQ(st.pageFirstRow, 0);

    st.pageOrder = 0;  // over, then down
    MoveToPage(Print(), 1);
    EXPECT_EQ(st.pageFirstColumn, 9);
    EXPECT_EQ(st.pageFirstRow, 0);
    MoveToPage(Print(), 3);
    EXPECT_EQ(st.pageFirstColumn, 0);
    EXPECT_EQ(st.pageFirstRow, 60);
}

TEST_F(PrintTest, ScalingAndFit) {
    Fill(26, 400);
    PageAt300();
    SheetPrintSettings& p = Sheet().print;
    p.scalingPercent = 50;
    CountPages(Print());
    EXPECT_EQ(p.horizontalScale, 50u);
    EXPECT_EQ(app->print.pagesAcross, 2);  // 18 columns of 115

    p.fitToPages = 1;
    p.pagesWide = p.pagesTall = 1;
    CountPages(Print());
    // Lowered in steps of 2 from 100 until 26 columns of 230 fit 2180 pixels.
    EXPECT_EQ(p.horizontalScale, 36u);
    EXPECT_EQ(app->print.pagesAcross, 1);
    // 400 rows never fit one page: the scale stops at 30, and the count is
    // the one at 30.
    EXPECT_EQ(p.verticalScale, 30u);
    EXPECT_EQ(app->print.pagesDown, 2);
    EXPECT_EQ(PageColumnWidth(Print(), 0), 230 * 36 / 100);
}

TEST_F(PrintTest, TitleRowsRepeat) {
    Fill(3, 200);
    PageAt300();
    Sheet().rowsFrozen = 1;
    Sheet().firstFrozenRow = 0;
    Sheet().lastFrozenRow = 1;
    Sheet().print.printTitles = 1;
    CountPages(Print());
    MoveToPage(Print(), 0);
    EXPECT_EQ(app->print.pageFirstRow, 2);
    EXPECT_EQ(PageLastRow(Print(), 2), 59);  // two title rows, then 58 of the body
    MoveToPage(Print(), 1);
    EXPECT_EQ(app->print.pageFirstRow, 60);
}

// Whatever the scaling, each page in either order starts just after the page
// before it along its axis ends, and the last one reaches the last printed cell.
TEST_F(PrintTest, PagesFollowOnWithoutGapsOrOverlaps) {
    Fill(26, 400);
    PageAt300();
    Sheet().rowsFrozen = 1;
    Sheet().firstFrozenRow = 0;
    Sheet().lastFrozenRow = 2;
    Sheet().print.printTitles = 1;
    struct Case {
        uint32_t fit, scale, wide, tall, order;
    };
    const Case cases[] = {{0, 100, 1, 1, 1}, {0, 50, 1, 1, 0}, {1, 100, 2, 3, 1}, {1, 100, 1, 1, 0}};
    for (const Case& c : cases) {
        SheetPrintSettings& p = Sheet().print;
        p.fitToPages = c.fit;
        p.scalingPercent = c.scale;
        p.pagesWide = c.wide;
        p.pagesTall = c.tall;
        PrintState& st = app->print;
        st.pageOrder = c.order;
        CountPages(Print());
        int nextColumn = 0, nextRow = 3;
        for (int across = 0; across < st.pagesAcross; ++across) {
            MoveToPage(Print(), c.order == 1 ? across * st.pagesDown : across);
            EXPECT_EQ(st.pageFirstColumn, nextColumn) << c.scale << " across " << across;
            nextColumn = PageLastColumn(Print(), st.pageFirstColumn) + 1;
        }
        EXPECT_GE(nextColumn, 26) << c.scale;
        for (int down = 0; down < st.pagesDown; ++down) {
            MoveToPage(Print(), c.order == 1 ? down : down * st.pagesAcross);
            EXPECT_EQ(st.pageFirstRow, nextRow) << c.scale << " down " << down;
            nextRow = PageLastRow(Print(), st.pageFirstRow) + 1;
        }
        EXPECT_GE(nextRow, 400) << c.scale;
    }
}

// At a fine resolution the measured digits are wider than the default column
// width: the ratio stays a fraction and widths never divide by zero.
TEST_F(PrintTest, ColumnRatioKeptAsAFraction) {
    SetDefaultColumnWidth(Sheet().columns, 0);  // the narrowest default
    gdi::testing::UseTestFont(false);           // the real digits, about 800 pixels wide
    HDC dc = CreateDCW(u"pdf", u"PDF Printer", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    MeasurePrinterColumnRatio(Print(), dc, 1200);
    DeleteDC(dc);
    gdi::testing::UseTestFont(true);
    EXPECT_GT(CurrentSession().settings.printerPixelRatio, 0.0);
    EXPECT_LT(CurrentSession().settings.printerPixelRatio, 1.0);
    EXPECT_GT(SheetColumnPrintPixels(Sheet(), 0), Sheet().columns.defaultWidth);
}

// ---- Whole prints ---------------------------------------------------------------------------------

TEST_F(PrintTest, HeaderOnPageTwoOfFive) {
    Enter(0, 0, u"first");
    SetPrintHeaderFooter(u"&LLeft&CPage &P of &N&R&D", u"&F");
    // Learn the rows a page holds at the dialog's margins, then fill five pages.
    PrintCommand();
    ASSERT_TRUE(std::filesystem::exists(Pdf()));
    const int rows = PageLastRow(Print(), 0) + 1;
    ASSERT_GT(rows, 10);
    Fill(1, rows * 4 + 1);
    PrintCommand();
    EXPECT_EQ(app->print.pageCount, 5);
    EXPECT_EQ(PdfPageCount(Pdf()), 5);
    const std::string page2 = PdfText(Pdf(), 2, 2);
    EXPECT_NE(page2.find("Left"), std::string::npos) << page2;
    EXPECT_NE(page2.find("Page 2 of 5"), std::string::npos) << page2;
    EXPECT_NE(page2.find(Utf16ToUtf8(Today())), std::string::npos) << page2;
    EXPECT_NE(page2.find("Book1"), std::string::npos) << page2;  // never saved
    EXPECT_EQ(page2.find("Page 1 of 5"), std::string::npos);
    // The second page holds the rows after the first page's.
    EXPECT_NE(page2.find(std::to_string(rows)), std::string::npos);
}

// No print overwrites another: each goes to a new name, and the program
// says which.
TEST_F(PrintTest, EachPrintGoesToANewFileAndSaysWhere) {
    Enter(0, 0, u"first");
    const std::filesystem::path folder = device.dir() / "My Documents";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Printout 2.pdf") << "someone else's";
    const char16_t* said[] = {u"The pages were printed to Printout.pdf in \\My Documents.",
                              u"The pages were printed to Printout 3.pdf in \\My Documents.",
                              u"The pages were printed to Printout 4.pdf in \\My Documents."};
    for (const char16_t* text : said) {
        PrintCommand();
        const auto calls = harness.Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().kind, "messagebox");
        EXPECT_EQ(calls.back().text, text);
    }
    EXPECT_EQ(std::filesystem::file_size(folder / "Printout 2.pdf"), 14u);
    EXPECT_EQ(PdfPageCount(folder / "Printout.pdf"), 1);
    EXPECT_EQ(PdfPageCount(folder / "Printout 4.pdf"), 1);
}

TEST_F(PrintTest, HeaderAndFooterOutliveNew) {
    SetPrintHeaderFooter(u"Page &P", u"&A");
    Run(ID_FILE_NEW);
    EXPECT_EQ(PrintHeaderText(), u"Page &P");
    EXPECT_EQ(PrintFooterText(), u"&A");
    SetPrintHeaderFooter(u"", u"");
    EXPECT_EQ(PrintHeaderText(), u"");
}

TEST_F(PrintTest, SelectionPrintsOnceAndKeepsThePrintArea) {
    Enter(0, 0, u"outside");
    Enter(1, 1, u"inside");
    Enter(2, 2, u"also");
    Select(0, 0, 0, 0);
    SetPrintArea(*app);
    Select(1, 1, 2, 2);
    PAGESETUPDLGW psd = Defaults();
    psd.Flags |= PSD_SELECTION;
    EXPECT_TRUE(PrintWithSetup(Print(), psd));
    Free(psd);
    EXPECT_EQ(PdfPageCount(Pdf()), 1);
    const std::string text = PdfText(Pdf());
    EXPECT_NE(text.find("inside"), std::string::npos) << text;
    EXPECT_NE(text.find("also"), std::string::npos) << text;
    EXPECT_EQ(text.find("outside"), std::string::npos) << text;
    const SheetPrintSettings& p = Sheet().print;
    EXPECT_EQ(p.printAreaSet, 1u);
    EXPECT_EQ(p.printArea.col1, 0);
    EXPECT_EQ(p.printArea.col2, 0);
    EXPECT_EQ(p.printArea.row2, 0);
}

// A filtered sheet prints only the rows the filter shows: nothing of a
// hidden row is in the PDF's text, and no part of its glyphs is on the page
// (drawn, the page is the same as with those rows emptied).
TEST_F(PrintTest, FilteredOutRowsLeaveNoTrace) {
    const char16_t* names[] = {u"Anna", u"Hidden Gregory", u"Vera", u"Hidden Peggy", u"Hidden Jacquelyn", u"Egor"};
    const char16_t* salaries[] = {u"5000", u"91234", u"4000", u"87654", u"76543", u"3000"};
    Enter(0, 0, u"Name");
    Enter(1, 0, u"Salary");
    Enter(2, 0, u"Note");
    for (int r = 1; r <= 6; ++r) {
        Enter(0, r, names[r - 1]);
        Enter(1, r, salaries[r - 1]);
        Enter(2, r, std::u16string(names[r - 1]) + u" note");
    }
    // Centred top to bottom: a text centred in a row of no height stood
    // across the row line above it.
    CellStyle middle = StyleAt(app->doc->styles, 0);
    SetStyleVAlign(middle, 1);
    StyleMask vertical;
    vertical.flags[kMaskVAlign] = 1;
    SheetApplyFormat(Sheet(), app->doc->styles, app->doc->fonts, CellRange{0, 0, 6, 2}, middle, vertical, FontRec{},
                     FontMask{});
    // Shown: the three smallest salaries.
    AutoFilterOn(Sheet().filter, CellRange{0, 0, 6, 2});
    FilterCriteria bottom;
    bottom.kind = 1;
    bottom.count = 3;
    bottom.top = 0;
    AutoFilterSetCriteria(Sheet().filter, 1, bottom);
    AutoFilterApply(Sheet());
    for (int r : {2, 4, 5}) ASSERT_TRUE(SheetIsRowHidden(Sheet(), r)) << r;

    PrintCommand();
    const std::filesystem::path filtered = Pdf();
    const std::string text = PdfText(filtered);
    for (const char* shown : {"Anna", "Vera", "Egor", "5000", "Egor note"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << " in\n" << text;
    for (const char* hidden : {"Hidden", "Gregory", "Peggy", "Jacquelyn", "91234", "87654", "76543"})
        EXPECT_EQ(text.find(hidden), std::string::npos) << hidden << " in\n" << text;

    for (int r : {2, 4, 5})
        for (int c = 0; c < 3; ++c) SheetStoreCell(Sheet(), c, r, CellRecord{});
    PrintCommand();
    ASSERT_NE(Pdf(), filtered);
    const std::string drawn = PdfPagePixels(filtered, 1);
    ASSERT_FALSE(drawn.empty());
    EXPECT_TRUE(drawn == PdfPagePixels(Pdf(), 1)) << "a hidden row shows on the page";
}

TEST_F(PrintTest, PrintAreaLimitsAndClears) {
    Enter(0, 0, u"corner");
    Enter(2, 3, u"middle");
    Select(1, 1, 3, 9);
    app->doc->modified = 0;
    Run(ID_FILE_SETPRINTAREA);
    PrintCommand();
    std::string text = PdfText(Pdf());
    EXPECT_NE(text.find("middle"), std::string::npos);
    EXPECT_EQ(text.find("corner"), std::string::npos);
    Run(ID_FILE_CLEARPRINTAREA);
    PrintCommand();
    text = PdfText(Pdf());
    EXPECT_NE(text.find("corner"), std::string::npos);
    EXPECT_EQ(app->doc->modified, 0u);
}

TEST_F(PrintTest, NoPrinterContext) {
    Enter(0, 0, u"x");
    PAGESETUPDLGW psd = Defaults();
    LocalFree(psd.hDevNames);
    psd.hDevNames = nullptr;
    EXPECT_FALSE(PrintWithSetup(Print(), psd));
    Free(psd);
    const auto calls = harness.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, "messagebox");
    EXPECT_EQ(calls.back().text, u"Could not create printer context");
    EXPECT_EQ(calls.back().detail, u"Lumo");
    EXPECT_FALSE(std::filesystem::exists(Pdf()));
}

TEST_F(PrintTest, EmptySheetOrCancelPrintsNothing) {
    PrintCommand();
    EXPECT_FALSE(std::filesystem::exists(Pdf()));
    Enter(0, 0, u"x");
    harness.Answer("pagesetup", 0);
    Run(ID_FILE_PRINT);
    EXPECT_FALSE(std::filesystem::exists(Pdf()));
}

// A page as a picture: titles, gridlines, a bold heading, the header and the
// footer, compared with the reference (LUMO_UPDATE_REFERENCES=1 rewrites it;
// look at it before committing).
TEST_F(PrintTest, PageLooksAsTheReference) {
    namespace fs = std::filesystem;
    const char* heads[] = {"Item", "Count", "Price"};
    for (int c = 0; c < 3; ++c) Enter(c, 0, Utf8ToUtf16(heads[c]));
    for (int r = 1; r < 120; ++r) {
        Enter(0, r, u"Thing " + Utf8ToUtf16(std::to_string(r)));
        Enter(1, r, Utf8ToUtf16(std::to_string(r * 3)));
        Enter(2, r, Utf8ToUtf16(std::to_string(r) + ".50"));
    }
    Sheet().rowsFrozen = 1;
    Sheet().firstFrozenRow = Sheet().lastFrozenRow = 0;
    Sheet().print.printTitles = 1;
    app->print.printGridlines = true;
    SetPrintHeaderFooter(u"&LLeft&CPage &P of &N&RRight", u"&A");
    const fs::path out = device.dir() / "page2.png";
    ASSERT_TRUE(WritePagePng(Print(), 1, 100, out.string()));
    const fs::path reference = fs::path(SUITE_SOURCE_DIR) / "sheetapp/tests/reference/print_page2.png";
    if (std::getenv("LUMO_UPDATE_REFERENCES")) fs::copy_file(out, reference, fs::copy_options::overwrite_existing);
    auto decode = [](const fs::path& path, gdi::Image* image) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return gdi::DecodePng(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), image);
    };
    gdi::Image got, want;
    ASSERT_TRUE(decode(out, &got));
    ASSERT_TRUE(decode(reference, &want)) << reference;
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int differing = 0;
    for (size_t i = 0; i < got.argb.size(); ++i)
        if (got.argb[i] != want.argb[i]) ++differing;
    EXPECT_LE(differing, 40);
    EXPECT_FALSE(WritePagePng(Print(), 99, 100, out.string()));  // no such page
}

// ---- Page Setup ----------------------------------------------------------------------------------

TEST(PageSetupNumbers, ClampedToTheirRanges) {
    struct Case {
        const char16_t* text;
        uint32_t low, high, expected;
    } cases[] = {{u"80", 25, 300, 80}, {u"10", 25, 300, 25}, {u"301", 25, 300, 300},        {u"", 25, 300, 25},
                 {u"abc", 1, 999, 1},  {u"0", 1, 999, 1},    {u"99999999999", 1, 999, 999}, {u"7x", 1, 999, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(PrintSettingFromText(c.text, c.low, c.high), c.expected) << Utf16ToUtf8(c.text);
}

class PageSetupTest : public PrintTest {
protected:
    HWND PropertySheet() { return GetActiveWindow(); }
    HWND Page() { return PropSheet_GetCurrentPageHwnd(PropertySheet()); }
    void ShowPage(int index) { PropSheet_SetCurSel(PropertySheet(), nullptr, index); }
    void RunPageSetup(std::function<void()> steps) {
        harness.WhenIdle(std::move(steps));
        SendMessageW(app->hwndMain, WM_COMMAND, ID_FILE_PAGESETUP, 0);
        harness.PumpUntilIdle();
        EXPECT_EQ(harness.IdleStepsLeft(), 0u);
    }
    std::u16string ComboItem(int control, int index) {
        WCHAR text[256] = {};
        SendDlgItemMessageW(Page(), control, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
        return text;
    }
};

TEST_F(PageSetupTest, OkAppliesBothPagesAndReopensOnThePageLeft) {
    app->doc->modified = 0;
    SetPrintHeaderFooter(u"Page &P of &N", u"Custom &F");
    RunPageSetup([&] {
        // Without frozen panes there are no titles to print.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Page(), IDC_PS_TITLES)));
        EXPECT_EQ(IsDlgButtonChecked(Page(), IDC_PS_ORDER), UINT(BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(Page(), IDC_PS_ADJUST), UINT(BST_CHECKED));
        CheckRadioButton(Page(), IDC_PS_ADJUST, IDC_PS_FIT, IDC_PS_FIT);
        SetDlgItemTextW(Page(), IDC_PS_SCALE, u"1000");
        SetDlgItemTextW(Page(), IDC_PS_WIDE, u"2");
        SetDlgItemTextW(Page(), IDC_PS_TALL, u"x");
        CheckDlgButton(Page(), IDC_PS_GRIDLINES, BST_CHECKED);
        CheckDlgButton(Page(), IDC_PS_ORDER, BST_UNCHECKED);
        ShowPage(1);
        // The usual five, the header selected among them; the footer added.
        EXPECT_EQ(SendDlgItemMessageW(Page(), IDC_PS_HEADER, CB_GETCOUNT, 0, 0), 5);
        EXPECT_EQ(SendDlgItemMessageW(Page(), IDC_PS_HEADER, CB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(SendDlgItemMessageW(Page(), IDC_PS_FOOTER, CB_GETCOUNT, 0, 0), 6);
        EXPECT_EQ(ComboItem(IDC_PS_FOOTER, 5), u"Custom &F");
        EXPECT_EQ(ComboItem(IDC_PS_HEADER, 4), u"&D &T");
        SetDlgItemTextW(Page(), IDC_PS_HEADER, u"&A");
        SetDlgItemTextW(Page(), IDC_PS_FOOTER, u"");
        SendMessageW(PropertySheet(), WM_COMMAND, IDOK, 0);
    });
    const SheetPrintSettings& p = Sheet().print;
    EXPECT_EQ(p.fitToPages, 1u);
    EXPECT_EQ(p.scalingPercent, 300u);
    EXPECT_EQ(p.pagesWide, 2u);
    EXPECT_EQ(p.pagesTall, 1u);
    EXPECT_EQ(p.printTitles, 0u);
    EXPECT_TRUE(app->print.printGridlines);
    EXPECT_EQ(app->print.pageOrder, 0u);
    EXPECT_EQ(PrintHeaderText(), u"&A");
    EXPECT_EQ(PrintFooterText(), u"");
    EXPECT_EQ(app->print.pageSetupPage, 1u);
    EXPECT_EQ(app->doc->modified, 1u);

    // Reopened on Header/Footer; with frozen rows the titles can be chosen.
    Sheet().rowsFrozen = 1;
    RunPageSetup([&] {
        EXPECT_NE(GetDlgItem(Page(), IDC_PS_HEADER), nullptr);
        ShowPage(0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Page(), IDC_PS_TITLES)));
        CheckDlgButton(Page(), IDC_PS_TITLES, BST_CHECKED);
        SendMessageW(PropertySheet(), WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(Sheet().print.printTitles, 1u);
}

// The "Printing" dialog names what prints; its Cancel stops the print at the
// next page and gives the main window back.
TEST_F(PrintTest, CancelInThePrintingDialogStopsThePrint) {
    HWND dialog = StartPrintAbortDialog(Print());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(IsWindowEnabled(app->hwndMain));
    EXPECT_EQ(Text(dialog, IDC_PRINTING_NAME), std::u16string(Sheet().name));
    EXPECT_FALSE(PrintAbortRequested(app->print));
    if (const char* shot = std::getenv("LUMO_PRINTING_SHOT")) {
        UpdateWindow(dialog);
        screen::SavePng(shot);
    }
    Click(dialog, IDCANCEL);
    EXPECT_TRUE(PrintAbortRequested(app->print));
    EXPECT_TRUE(IsWindowEnabled(app->hwndMain));
    EXPECT_FALSE(IsWindow(dialog));

    // A document whose abort procedure says stop writes no page.
    HDC dc = CreateDCW(u"pdf", u"PDF Printer", nullptr, nullptr);
    static PrintState* printing = nullptr;
    printing = &app->print;
    SetAbortProc(dc, [](HDC, int) -> BOOL { return !PrintAbortRequested(*printing); });
    DOCINFOW info{};
    info.cbSize = sizeof info;
    ASSERT_GT(StartDocW(dc, &info), 0);
    EXPECT_LE(StartPage(dc), 0);
    DeleteDC(dc);
    EXPECT_FALSE(std::filesystem::exists(Pdf()));
}
