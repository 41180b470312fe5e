/*
 * Tests for the "pdf" printer DC, which checks device caps, document and page order, abort
 * handling, where each PDF is written and what each drawing call puts on the page. Each test
 * creates a DC with CreateDCW, wraps pages in StartDocW/StartPage/EndPage/EndDoc, and then
 * inspects the files on disk. Page content is read back through pdf_text.py run by python3, and
 * tests that need it skip when python3 cannot run. Two pieces of process-wide state are shared
 * across tests: the printer output path set by gdi::SetPrinterOutputPath, and the folder mapping
 * from device::MapFolder. Tests that change either one put it back before they end.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "canvas.h"
#include "platform/base/text.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"

namespace fs = std::filesystem;

namespace {

// Runs the small PDF reader beside the tests; its output lines, none when
// python3 is not there.
std::vector<std::string> RunPdfReader(const std::vector<std::string>& args) {
    // The script lives in the tests source folder given by GDI_TESTS_DIR, and the caller's
    // arguments follow its path.
    std::vector<std::string> argv{"python3", std::string(GDI_TESTS_DIR) + "/pdf_text.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    // The child gets 60 seconds. Whatever it writes to stdout is split into lines below, so a
    // missing python3 or a script error shows up as few or unexpected lines rather than a crash.
    device::ChildResult r = device::RunChild(argv, "", std::chrono::seconds(60), device::ChildStderr::Output);
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        // Strips a trailing CR so lines match whether the script wrote LF or CRLF endings.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The page count, then one line of text per page.
std::vector<std::string> ReadPdf(const std::string& path) { return RunPdfReader({path}); }

// What each page of the PDF paints (see pdf_text.py --paint), after the page count.
std::vector<std::string> ReadPdfPaint(const std::string& path) { return RunPdfReader({"--paint", path}); }

// A trivial python3 program exits with status 0 only when the interpreter can be started.
bool HavePython() { return device::RunChild({"python3", "-c", "pass"}).status == 0; }

}  // namespace

TEST(Printer, PageSizeAndResolution) {
    // With no DEVMODE the device is A4 at 300 dpi: 210 mm / 25.4 × 300 ≈ 2480 px wide, and 297 mm
    // gives ≈ 3508 px high.
    HDC a4 = CreateDCW(u"pdf", u"PDF Printer", nullptr, nullptr);
    ASSERT_TRUE(a4);
    EXPECT_EQ(GetDeviceCaps(a4, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(a4, LOGPIXELSY), 300);
    EXPECT_EQ(GetDeviceCaps(a4, HORZRES), 2480);
    EXPECT_EQ(GetDeviceCaps(a4, VERTRES), 3508);
    EXPECT_EQ(GetDeviceCaps(a4, HORZSIZE), 210);
    EXPECT_EQ(GetDeviceCaps(a4, VERTSIZE), 297);
    EXPECT_EQ(GetDeviceCaps(a4, TECHNOLOGY), DT_RASPRINTER);
    DeleteDC(a4);
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    // dmFields names the DEVMODE members the driver should honour. The paper, orientation and
    // quality set below are all listed.
    dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY;
    dm.dmPaperSize = DMPAPER_LETTER;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmPrintQuality = 300;
    HDC letter = CreateDCW(u"pdf", u"PDF Printer", nullptr, &dm);
    // Letter is 8.5 × 11 in, so 300 dpi gives 2550 × 3300.
    EXPECT_EQ(GetDeviceCaps(letter, HORZRES), 2550);
    EXPECT_EQ(GetDeviceCaps(letter, VERTRES), 3300);
    DeleteDC(letter);
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    dm.dmPrintQuality = 150;
    HDC land = CreateDCW(u"pdf", u"PDF Printer", nullptr, &dm);
    // Landscape swaps the sides, and 150 dpi halves them: 11 × 150 = 1650 wide, 8.5 × 150 = 1275
    // high.
    EXPECT_EQ(GetDeviceCaps(land, HORZRES), 1650);
    EXPECT_EQ(GetDeviceCaps(land, VERTRES), 1275);
    DeleteDC(land);
}

TEST(Printer, TwoPagesMakeAValidPdfWithText) {
    device::ScopedTempDevice dev;
    std::string path = (dev.dir() / "report.pdf").string();
    HDC dc = CreateDCW(u"pdf", u"PDF Printer", nullptr, nullptr);
    ASSERT_TRUE(dc);
    std::u16string out = Utf8ToUtf16(path);
    // The fields are cbSize, lpszDocName, lpszOutput, lpszDatatype and fwType. The output here is
    // a host path to the PDF.
    DOCINFOW di{sizeof(DOCINFOW), u"Sheet1", out.c_str(), nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    LOGFONTW lf{};
    // A 10 pt character height at 300 dpi: -(300 × 10) / 72 = -41 after integer division. The
    // negative sign asks for character height rather than cell height.
    lf.lfHeight = -(300 * 10) / 72;
    lf.lfWeight = FW_NORMAL;
    std::u16string tahoma = u"Tahoma";
    std::copy(tahoma.begin(), tahoma.end(), lf.lfFaceName);
    HFONT f = CreateFontIndirectW(&lf);
    SelectObject(dc, f);
    // The second page carries non-Latin text, so the check below proves it survives into the PDF
    // text.
    const char16_t* texts[] = {u"First page 123", u"Second page Привет"};
    for (const char16_t* t : texts) {
        ASSERT_GT(StartPage(dc), 0);
        RECT r{300, 300, 2000, 500};
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        MoveToEx(dc, 300, 600, nullptr);
        LineTo(dc, 2000, 600);
        Ellipse(dc, 300, 700, 600, 900);
        DrawTextW(dc, t, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ASSERT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
    // The stock font is selected back before f is deleted, so the DC no longer holds f when it is
    // freed.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
    DeleteDC(dc);
    ASSERT_TRUE(fs::exists(path));
    // After a finished document no leftover file with the ".part" suffix may remain beside the
    // output.
    EXPECT_FALSE(fs::exists(path + ".part"));
    std::error_code ec;
    // Keeps a copy in the test temp folder for manual inspection. A failed copy only sets ec and
    // does not fail the test.
    fs::copy_file(path, ::testing::TempDir() + "gdi_two_pages.pdf", fs::copy_options::overwrite_existing, ec);
    std::ifstream in(path, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
    auto lines = ReadPdf(path);
    // On a size mismatch the first line is printed, which carries any script error.
    ASSERT_EQ(lines.size(), 3u) << (lines.empty() ? "" : lines[0]);
    EXPECT_EQ(lines[0], "2");
    EXPECT_EQ(lines[1], "First page 123");
    EXPECT_EQ(lines[2], "Second page Привет");
}

TEST(Printer, OutputGoesWhereTheDocumentOrTheSettingSays) {
    device::ScopedTempDevice dev;
    HDC dc = CreateDCW(u"pdf", u"PDF Printer", nullptr, nullptr);
    // A device path: "\My Documents\out.pdf" must land under the temp device's folder.
    DOCINFOW di{sizeof(DOCINFOW), u"Doc", u"\\My Documents\\out.pdf", nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    StartPage(dc);
    EndPage(dc);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(fs::exists(dev.dir() / "My Documents" / "out.pdf"));
    // A name that climbs out of the device is refused.
    DOCINFOW bad{sizeof(DOCINFOW), u"Doc", u"\\..\\escape.pdf", nullptr, 0};
    // The setting is applied before StartDocW, so the refused name below falls back to this file.
    std::string setting = (dev.dir() / "setting.pdf").string();
    gdi::SetPrinterOutputPath(setting);
    // StartDocW still succeeds with the refused name. Only the file it writes changes.
    ASSERT_GT(StartDocW(dc, &bad), 0);
    StartPage(dc);
    EXPECT_GT(EndDoc(dc), 0);  // ends the open page too
    EXPECT_TRUE(fs::exists(setting));
    // escape.pdf would sit in the device folder's parent if the ".." had been followed.
    EXPECT_FALSE(fs::exists(dev.dir().parent_path() / "escape.pdf"));
    // The output setting is process-wide, so it is reset before the test ends.
    gdi::SetPrinterOutputPath("");
    DeleteDC(dc);
}

namespace {
int abortCalls = 0;
// Returns TRUE for calls 1 and 2 and FALSE from call 3 on. Pre-increment makes the third call
// compare 3 < 3.
BOOL StopAtSecondPage(HDC, int) { return ++abortCalls < 3; }
}  // namespace

TEST(Printer, AbortProcStopsBetweenPagesAndKeepsTheOldFile) {
    device::ScopedTempDevice dev;
    std::string path = (dev.dir() / "keep.pdf").string();
    // The old content must survive an aborted print, which shows the target is not overwritten
    // before the document completes.
    std::ofstream(path) << "old";
    HDC dc = CreateDCW(u"pdf", u"PDF Printer", nullptr, nullptr);
    std::u16string out = Utf8ToUtf16(path);
    DOCINFOW di{sizeof(DOCINFOW), u"Doc", out.c_str(), nullptr, 0};
    // The counter is global, so it is reset before the abort proc can be called.
    abortCalls = 0;
    EXPECT_EQ(SetAbortProc(dc, StopAtSecondPage), 1);
    ASSERT_GT(StartDocW(dc, &di), 0);
    EXPECT_GT(StartPage(dc), 0);            // call 1
    EXPECT_GT(EndPage(dc), 0);              // call 2
    EXPECT_EQ(StartPage(dc), SP_APPABORT);  // call 3 says stop
    // After the abort the document cannot finish, and the file still reads "old".
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    std::ifstream in(path);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "old");
    EXPECT_FALSE(fs::exists(path + ".part"));
    // AbortDoc throws the document away too.
    SetAbortProc(dc, nullptr);
    ASSERT_GT(StartDocW(dc, &di), 0);
    StartPage(dc);
    EXPECT_EQ(AbortDoc(dc), 1);
    EXPECT_FALSE(fs::exists(path + ".part"));
    DeleteDC(dc);
    // Calls out of order fail.
    HDC fresh = CreateDCW(u"pdf", u"PDF Printer", nullptr, nullptr);
    // A DC with no open document rejects both page and document calls.
    EXPECT_EQ(StartPage(fresh), SP_ERROR);
    EXPECT_EQ(EndDoc(fresh), SP_ERROR);
    DeleteDC(fresh);
}

// Each primitive reaches the page in its own colours; R2_NOP leaves it alone.
TEST(Printer, EachPrimitivePaintsThePage) {
    // The whole test depends on the reader, so it skips before creating any objects.
    if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
    device::ScopedTempDevice dev;
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
    HBRUSH greenBrush = CreateSolidBrush(green);
    HPEN redPen = CreatePen(PS_SOLID, 3, red);
    HDC memory = CreateCompatibleDC(nullptr);
    // An 8×8 source that StretchBlt scales to 80×80. The page is expected to record it as an
    // image.
    HBITMAP bits = CreateCompatibleBitmap(memory, 8, 8);
    SelectObject(memory, bits);
    HICON icon = LoadIconW(nullptr, IDI_HAND);
    const POINT triangle[] = {{100, 100}, {400, 100}, {250, 300}};
    // name labels a failure, draw paints one page, and painted is the exact line pdf_text.py
    // --paint must print for that page. An empty line means nothing was painted.
    struct Case {
        const char* name;
        std::function<void(HDC)> draw;
        const char* painted;
    } cases[] = {
        {"LineTo",
         [&](HDC dc) {
             SelectObject(dc, redPen);
             MoveToEx(dc, 10, 10, nullptr);
             LineTo(dc, 500, 10);
         },
         "stroke:ff0000"},
        {"Rectangle",
         [&](HDC dc) {
             SelectObject(dc, redPen);
             SelectObject(dc, greenBrush);
             Rectangle(dc, 10, 10, 300, 200);
         },
         "fill:00ff00 fill:ff0000"},
        {"Ellipse with R2_NOP",
         [&](HDC dc) {
             // R2_NOP turns the ellipse into no drawing, so this page's paint line is expected to
             // be empty.
             SetROP2(dc, R2_NOP);
             Ellipse(dc, 10, 10, 300, 200);
         },
         ""},
        {"Polygon",
         [&](HDC dc) {
             // NULL_PEN leaves only the brush fill, so no outline entry is expected.
             SelectObject(dc, GetStockObject(NULL_PEN));
             SelectObject(dc, greenBrush);
             Polygon(dc, triangle, 3);
         },
         "fill:00ff00"},
        {"Polygon with R2_NOP",
         [&](HDC dc) {
             SetROP2(dc, R2_NOP);
             SelectObject(dc, greenBrush);
             Polygon(dc, triangle, 3);
         },
         ""},
        {"FillRect",
         [&](HDC dc) {
             RECT r{10, 10, 90, 90};
             FillRect(dc, &r, greenBrush);
         },
         "fill:00ff00"},
        {"PatBlt",
         [&](HDC dc) {
             SelectObject(dc, greenBrush);
             PatBlt(dc, 10, 10, 80, 80, PATCOPY);
         },
         "fill:00ff00"},
        {"BitBlt without a source",
         [&](HDC dc) {
             SelectObject(dc, greenBrush);
             // With no source DC, PATCOPY still paints the selected brush.
             BitBlt(dc, 10, 10, 80, 80, nullptr, 0, 0, PATCOPY);
         },
         "fill:00ff00"},
        {"BitBlt BLACKNESS", [&](HDC dc) { BitBlt(dc, 10, 10, 80, 80, nullptr, 0, 0, BLACKNESS); }, "fill:000000"},
        {"StretchBlt from memory", [&](HDC dc) { StretchBlt(dc, 10, 10, 80, 80, memory, 0, 0, 8, 8, SRCCOPY); },
         "image"},
        {"DrawIconEx", [&](HDC dc) { DrawIconEx(dc, 10, 10, icon, 64, 64, 0, nullptr, DI_NORMAL); }, "image"},
        {"SetPixel", [&](HDC dc) { SetPixel(dc, 5, 5, blue); }, "fill:0000ff"},
        {"ExtTextOutW",
         [&](HDC dc) {
             SetTextColor(dc, blue);
             SetBkColor(dc, green);
             RECT r{10, 10, 400, 100};
             // ETO_OPAQUE fills the rectangle with the background colour. The expected line lists
             // the blue text before the green background.
             ExtTextOutW(dc, 10, 10, ETO_OPAQUE, &r, u"x", 1, nullptr);
         },
         "fill:0000ff fill:00ff00"},
    };
    std::string path = (dev.dir() / "shapes.pdf").string();
    std::u16string out = Utf8ToUtf16(path);
    HDC dc = CreateDCW(u"pdf", u"PDF Printer", nullptr, nullptr);
    ASSERT_TRUE(dc);
    DOCINFOW di{sizeof(DOCINFOW), u"Shapes", out.c_str(), nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    for (const Case& c : cases) {
        ASSERT_GT(StartPage(dc), 0);
        // SaveDC/RestoreDC undo the pen, brush and ROP2 each case selects, so one page's state
        // never leaks into the next.
        int saved = SaveDC(dc);
        c.draw(dc);
        RestoreDC(dc, saved);
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    // The memory DC is deleted before the bitmap it holds, and the output DC before the pen and
    // brush it may still hold.
    DeleteDC(memory);
    DeleteObject(bits);
    DeleteObject(greenBrush);
    DeleteObject(redPen);
    std::vector<std::string> pages = ReadPdfPaint(path);
    ASSERT_EQ(pages.size(), std::size(cases) + 1);
    EXPECT_EQ(pages[0], std::to_string(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(pages[i + 1], cases[i].painted) << cases[i].name;
}

// A document that names no file never overwrites an earlier printout: each
// takes the next free name, a failed one leaves none behind, and the DC says
// where the pages went.
TEST(Printer, EachDocumentWithoutANameTakesAFreshPrintout) {
    device::ScopedTempDevice dev;
    const fs::path folder = dev.dir() / "My Documents";
    HDC dc = CreateDCW(u"pdf", u"PDF Printer", nullptr, nullptr);
    // A null lpszOutput makes the printer pick a name in \My Documents.
    DOCINFOW di{sizeof(DOCINFOW), u"Doc", nullptr, nullptr, 0};
    const char16_t* expected[] = {u"\\My Documents\\Printout.pdf", u"\\My Documents\\Printout 2.pdf",
                                  u"\\My Documents\\Printout 3.pdf"};
    for (const char16_t* path : expected) {
        ASSERT_GT(StartDocW(dc, &di), 0);
        // The printed path is only reported once EndDoc has completed.
        EXPECT_EQ(gdi::PrintedDocumentPath(dc), u"");  // not while it is open
        StartPage(dc);
        EXPECT_GT(EndDoc(dc), 0);
        EXPECT_EQ(gdi::PrintedDocumentPath(dc), path);
    }
    // The earlier Printout.pdf is still there, and the second document took the next number
    // instead of overwriting it.
    EXPECT_TRUE(fs::exists(folder / "Printout 2.pdf"));
    // An aborted document gives back the name it took.
    ASSERT_GT(StartDocW(dc, &di), 0);
    // The name is taken as soon as the document starts: Printout 4.pdf exists before any page.
    EXPECT_TRUE(fs::exists(folder / "Printout 4.pdf"));
    AbortDoc(dc);
    EXPECT_FALSE(fs::exists(folder / "Printout 4.pdf"));
    // After an abort the DC reports no printed path.
    EXPECT_EQ(gdi::PrintedDocumentPath(dc), u"");
    DeleteDC(dc);
}

// The document's file goes through the device's path checks as every other
// write: a name that leads out of the device, or into its own state, is not
// written (the printer's setting takes the pages), and nothing planted at the
// document's names (a link to another file, a hard link to it) is written
// through. "\My Documents" mapped to a folder of the user's takes the
// printer's own file.
TEST(Printer, ADocumentWritesNoFileButItsOwn) {
    device::ScopedTempDevice dev;
    const fs::path docs = dev.dir() / "My Documents";
    fs::create_directories(docs);
    // A sibling of the device folder, outside it, holding the file nothing may write through.
    const fs::path outside = dev.dir().parent_path() / (dev.dir().filename().string() + "-outside");
    fs::create_directories(outside);
    const fs::path victim = outside / "victim.lu";
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    HDC dc = CreateDCW(u"pdf", u"PDF Printer", nullptr, nullptr);
    auto print = [&](const std::u16string& output) {
        // An empty output string becomes nullptr, so print(u"") asks for an automatic name.
        DOCINFOW di{sizeof(DOCINFOW), u"Doc", output.empty() ? nullptr : output.c_str(), nullptr, 0};
        if (StartDocW(dc, &di) <= 0) return false;
        StartPage(dc);
        return EndDoc(dc) > 0;
    };
    // rfind with position 0 is a prefix test. A symlink never counts, so a link left at the name
    // fails even if its target looks like a PDF.
    auto isPdf = [&](const fs::path& p) { return !fs::is_symlink(p) && read(p).rfind("%PDF-", 0) == 0; };

    struct Planted {
        const char* document;  // in "\My Documents"
        const char* name;      // what is planted beside it
        bool hard;
    };
    // Two rows plant a link at the ".part" name beside the document, and two plant it at the
    // document's own name. Each pair has one symbolic and one hard link.
    const Planted planted[] = {
        {"sym.pdf", "sym.pdf.part", false},
        {"hard.pdf", "hard.pdf.part", true},
        {"named.pdf", "named.pdf", false},
        {"namedhard.pdf", "namedhard.pdf", true},
    };
    for (const Planted& p : planted) {
        // Rewritten every pass, so each case starts with the victim holding "precious".
        std::ofstream(victim, std::ios::binary) << "precious";
        if (p.hard) fs::create_hard_link(victim, docs / p.name);
        else fs::create_symlink(victim, docs / p.name);
        EXPECT_TRUE(print(u"\\My Documents\\" + Utf8ToUtf16(p.document))) << p.name;
        EXPECT_EQ(read(victim), "precious") << p.name;
        EXPECT_TRUE(isPdf(docs / p.document)) << p.name;
        // symlink_status counts a dangling link as existing, so a link left at the ".part" name
        // fails this check.
        EXPECT_FALSE(fs::exists(fs::symlink_status(docs / (std::string(p.document) + ".part")))) << p.name;
    }

    const fs::path setting = dev.dir() / "setting.pdf";
    gdi::SetPrinterOutputPath(setting.string());
    fs::create_directories(dev.dir() / "Storage Card");
    fs::create_directory_symlink(outside, dev.dir() / "Storage Card" / "out");
    // In order: a host path outside the device, a device path through a directory link that leads
    // outside, the device's .system folder, and a host path into that same folder.
    const std::u16string refused[] = {
        Utf8ToUtf16((outside / "host.pdf").string()),
        u"\\Storage Card\\out\\card.pdf",
        u"\\.system\\state.pdf",
        Utf8ToUtf16((dev.dir() / ".system" / "host-state.pdf").string()),
    };
    for (const std::u16string& name : refused) {
        // Removing the setting file first proves that each refused name wrote it anew.
        fs::remove(setting);
        EXPECT_TRUE(print(name)) << Utf16ToUtf8(name);
        EXPECT_TRUE(isPdf(setting)) << Utf16ToUtf8(name);
    }
    // After all the cases, outside holds only the victim, so nothing was created there.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(outside), {}), std::vector<fs::path>{victim});
    EXPECT_FALSE(fs::exists(dev.dir() / ".system" / "state.pdf"));
    EXPECT_FALSE(fs::exists(dev.dir() / ".system" / "host-state.pdf"));
    gdi::SetPrinterOutputPath("");

    const fs::path mapped = outside / "Handheld";
    fs::create_directories(mapped);
    std::string error;
    // Maps "My Documents" to a host folder outside the device, which the printer's own file may
    // still go into.
    ASSERT_TRUE(device::MapFolder(u"My Documents", mapped, &error)) << error;
    EXPECT_TRUE(print(u""));
    EXPECT_EQ(gdi::PrintedDocumentPath(dc), u"\\My Documents\\Printout.pdf");
    EXPECT_TRUE(isPdf(mapped / "Printout.pdf"));
    // A bare name with no folder is expected to land in the mapped folder too.
    EXPECT_TRUE(print(u"mine.pdf"));
    EXPECT_TRUE(isPdf(mapped / "mine.pdf"));
    // The mapping is dropped before outside, which holds the mapped folder, is removed.
    device::MapFolder(u"My Documents", {}, nullptr);
    DeleteDC(dc);
    fs::remove_all(outside);
}
