// The Chart window: shown by the menu command over the whole main window,
// Chart Options writing the chart into a cell as a cell task, a typed target
// that is no single cell refused, and the clipboard copy at a zoomed size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/model/apperror.h"
#include "lumo_fixture.h"
#include "platform/base/text.h"
#include "platform/kernel/memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/grid/celltask.h"
#include "sheetapp/charts/chart.h"
#include "sheetapp/charts/chartdlg.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/viewcommands.h"

namespace {

class ChartDialogTest : public LumoTest {
protected:
    void SetUp() override {
        LumoTest::SetUp();
        ChartInit(TheChart());
    }
    void TearDown() override {
        ChartInit(TheChart());
        ZoomDialogPercent() = 100;
        LumoTest::TearDown();
    }
    // Two quarters of three regions at A1:C4 (A1 empty), selected.
    void EnterSales() {
        Enter(1, 0, u"Q1");
        Enter(2, 0, u"Q2");
        const char16_t* regions[] = {u"North", u"South", u"East"};
        const char16_t* q1[] = {u"10", u"7", u"3"};
        const char16_t* q2[] = {u"14", u"12", u"9"};
        for (int i = 0; i < 3; ++i) {
            Enter(0, i + 1, regions[i]);
            Enter(1, i + 1, q1[i]);
            Enter(2, i + 1, q2[i]);
        }
        Select(0, 0, 2, 3);
    }
    // Chart Options: the title typed and the chart saved into `target`.
    static void SaveTo(HWND options, const char16_t* title, const char16_t* target) {
        SetDlgItemTextW(options, IDC_CHART_TITLE, title);
        CheckDlgButton(options, IDC_CHART_SAVE, BST_CHECKED);
        Click(options, IDC_CHART_SAVE);
        SetDlgItemTextW(options, IDC_CHART_TARGET, target);
        Click(options, IDOK);
    }
    size_t MessageBoxes() {
        size_t n = 0;
        for (const auto& call : harness.Calls()) n += call.kind == "messagebox";
        return n;
    }
};

TEST_F(ChartDialogTest, TheCommandShowsTheChartOverTheWholeMainWindow) {
    EnterSales();
    TheChart().type = kChartPie;
    RECT main{};
    GetWindowRect(app->hwndMain, &main);
    Run(ID_INSERT_CHART, {[&](HWND dialog) {
                              WCHAR caption[32] = {};
                              GetWindowTextW(dialog, caption, 32);
                              EXPECT_EQ(std::u16string(caption), u"Chart");
                              RECT own{}, picture{};
                              GetWindowRect(dialog, &own);
                              EXPECT_EQ(own.left, main.left);
                              EXPECT_EQ(own.top, main.top);
                              EXPECT_EQ(own.right, main.right);
                              EXPECT_EQ(own.bottom, main.bottom);
                              // The picture takes the room the window has beyond the template.
                              GetWindowRect(GetDlgItem(dialog, IDC_CHART_PICTURE), &picture);
                              EXPECT_GT(picture.right - picture.left, (main.right - main.left) * 9 / 10);
                              EXPECT_GT(picture.bottom, main.bottom - 12);
                              HWND types = GetDlgItem(dialog, IDC_CHART_TYPE);
                              EXPECT_EQ(SendMessageW(types, CB_GETCOUNT, 0, 0), kChartTypeCount);
                              EXPECT_EQ(SendMessageW(types, CB_GETCURSEL, 0, 0), LRESULT(kChartPie));
                              // Choosing a type charts with it at the next painting.
                              SendMessageW(types, CB_SETCURSEL, kChartBar, 0);
                              SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_CHART_TYPE, CBN_SELCHANGE),
                                           LPARAM(types));
                          },
                          [](HWND dialog) { Click(dialog, IDCANCEL); }});
    EXPECT_EQ(TheChart().type, kChartBar);
    EXPECT_EQ(TheChart().wholeRange.row2, 3);
    EXPECT_EQ(TheChart().wholeRange.col2, 2);
    EXPECT_TRUE(TheChart().series.empty());  // built for one painting only
    EXPECT_EQ(CellText(4, 0), u"");          // nothing asked to be saved
}

TEST_F(ChartDialogTest, ASingleCellOutsideTheLastChartIsRefused) {
    Select(5, 5, 5, 5);
    const size_t before = MessageBoxes();
    Run(ID_INSERT_CHART);
    EXPECT_EQ(MessageBoxes(), before + 1);
    EXPECT_EQ(harness.Calls().back().text, AppErrorText(37));
}

TEST_F(ChartDialogTest, ALineChartSavedIntoACellCarriesItsTask) {
    EnterSales();
    Run(ID_INSERT_CHART, {[](HWND dialog) {
                              SendDlgItemMessageW(dialog, IDC_CHART_TYPE, CB_SETCURSEL, kChartLine, 0);
                              Click(dialog, IDC_CHART_OPTIONS);
                          },
                          [](HWND options) {
                              EXPECT_EQ(Text(options, IDC_CHART_TARGET), u"");  // no target cell yet
                              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(options, IDC_CHART_TARGET)));
                              SaveTo(options, u"Sales", u"E1");
                          },
                          [](HWND dialog) { Click(dialog, IDCANCEL); }});
    const std::u16string text = CellText(4, 0);
    EXPECT_EQ(text, MakeCellTaskText(u"Sales", ChartTaskText(TheChart(), u"$A$1:$C$4"), 5));
    EXPECT_EQ(CellTaskDisplayText(text), u"Sales");
    EXPECT_EQ(CellTaskIcon(text), 5);
    const std::u16string task = CellTaskProgram(text);
    EXPECT_EQ(task.rfind(u"Sel($A$1:$C$4)\r\nChart(", 0), 0u) << Utf16ToUtf8(task);
    EXPECT_NE(task.find(u"Title:Sales"), std::u16string::npos);
    EXPECT_NE(task.find(u"Line"), std::u16string::npos);
    // Chart Options made the typed cell the target.
    EXPECT_EQ(TaskCellPos().col, 4);
    EXPECT_EQ(TaskCellPos().row, 0);
}

TEST_F(ChartDialogTest, ATargetThatIsNoSingleCellKeepsOptionsOpen) {
    EnterSales();
    const size_t before = MessageBoxes();
    for (const char16_t* target : {u"", u"A1:B2", u"not a cell"}) {
        Run(ID_INSERT_CHART, {[](HWND dialog) { Click(dialog, IDC_CHART_OPTIONS); },
                              [target](HWND options) {
                                  SaveTo(options, u"Kept", target);
                                  // Refused: still open, nothing to save.
                                  EXPECT_TRUE(IsWindow(options));
                                  EXPECT_EQ(SaveChartToCell(), 0u);
                                  Click(options, IDCANCEL);
                              },
                              [](HWND dialog) { Click(dialog, IDCANCEL); }});
        EXPECT_EQ(TheChart().title, u"Kept");  // the options read before the target stay
    }
    EXPECT_EQ(MessageBoxes(), before + 3);
    EXPECT_EQ(harness.Calls().back().text, AppErrorText(41));
    EXPECT_EQ(CellText(4, 0), u"");
}

TEST_F(ChartDialogTest, ACellOfAnotherSheetGetsTheChartWithItsSheetName) {
    WorkbookAddSheet(*app->doc, nullptr);
    EnterSales();
    Run(ID_INSERT_CHART,
        {[](HWND dialog) { Click(dialog, IDC_CHART_OPTIONS); },
         [](HWND options) { SaveTo(options, u"Sales", u"Sheet2!B2"); }, [](HWND dialog) { Click(dialog, IDCANCEL); }});
    ASSERT_EQ(Sheet().index, 1);  // the target sheet is active now
    const std::u16string task = CellTaskProgram(CellText(1, 1));
    EXPECT_EQ(task.rfind(u"Sel(Sheet1!$A$1:$C$4)\r\n", 0), 0u) << Utf16ToUtf8(task);
}

// Half of a 200 x 100 picture: a 100 x 50 picture of 16 colours.
TEST_F(ChartDialogTest, TheClipboardCopyIsZoomedSixteenColours) {
    EnterSales();
    Chart& chart = TheChart();
    ChartBuildSeries(chart, Sheet().selection.range);
    ZoomDialogPercent() = 50;
    CopyChartToClipboard(*app, nullptr, RECT{0, 0, 200, 100});
    ChartEndDrawing(chart);
    EXPECT_EQ(AppErrorPending(), 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE block = GetClipboardData(CF_DIB);
    ASSERT_NE(block, nullptr);
    const auto* bytes = static_cast<const BYTE*>(LocalLock(block));
    BITMAPINFOHEADER header;
    std::memcpy(&header, bytes, sizeof header);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 100);
    EXPECT_EQ(header.biHeight, 50);
    EXPECT_EQ(header.biBitCount, 4);
    EXPECT_EQ(header.biXPelsPerMeter, 3780);
    const DWORD rowBytes = (100 * 4 + 31) / 32 * 4;
    EXPECT_EQ(header.biSizeImage, rowBytes * 50);
    EXPECT_EQ(LocalSize(block), 104 + rowBytes * 50);
    // The last palette entry is white; the picture is not all black.
    EXPECT_EQ(bytes[40 + 15 * 4], 255);
    bool drawn = false;
    for (DWORD i = 0; i < rowBytes * 50; ++i) drawn |= bytes[104 + i] != 0;
    EXPECT_TRUE(drawn);
    LocalUnlock(block);
    CloseClipboard();
}

// Copy to Clipboard through the window: the Zoom Chart Picture dialog starts
// at 100 and refuses what is outside 25 to 200.
TEST_F(ChartDialogTest, CopyToClipboardAsksForTheSize) {
    EnterSales();
    LONG pictureWidth = 0;
    const size_t before = MessageBoxes();
    Run(ID_INSERT_CHART, {[](HWND dialog) { Click(dialog, IDC_CHART_COPY); },
                          [](HWND zoom) {
                              EXPECT_EQ(Text(zoom, IDC_ZOOM_VALUE), u"100");
                              SetDlgItemTextW(zoom, IDC_ZOOM_VALUE, u"20");
                              Click(zoom, IDOK);
                              EXPECT_TRUE(IsWindow(zoom));
                              SetDlgItemTextW(zoom, IDC_ZOOM_VALUE, u"50");
                              Click(zoom, IDOK);
                          },
                          [&](HWND dialog) {
                              RECT r{};
                              GetClientRect(GetDlgItem(dialog, IDC_CHART_PICTURE), &r);
                              pictureWidth = r.right - r.left;
                              Click(dialog, IDCANCEL);
                          }});
    EXPECT_EQ(MessageBoxes(), before + 1);
    EXPECT_EQ(CopyChartRequested(), 0u);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE block = GetClipboardData(CF_DIB);
    ASSERT_NE(block, nullptr);
    BITMAPINFOHEADER header;
    std::memcpy(&header, LocalLock(block), sizeof header);
    EXPECT_EQ(header.biWidth, pictureWidth / 2);
    LocalUnlock(block);
    CloseClipboard();
}

// The pen held on the first bar names it in a box; lifting it redraws the
// chart without the box.
TEST_F(ChartDialogTest, ThePenOnABarShowsItsText) {
    EnterSales();
    LONG tipTop = kNoChartTip;
    Run(ID_INSERT_CHART, {[&](HWND) { harness.PenDown(52, 200); },
                          [&](HWND) {
                              tipTop = ChartTipRect().top;
                              harness.PenUp(52, 200);
                          },
                          [](HWND dialog) { Click(dialog, IDCANCEL); }});
    EXPECT_NE(tipTop, kNoChartTip);
    EXPECT_EQ(ChartTipRect().top, kNoChartTip);
}

// Protection guards the cells, so no chart can be saved into one.
TEST_F(ChartDialogTest, WhileProtectedNoCellCanBeChosen) {
    EnterSales();
    ToggleProtectSheet(*app);
    ASSERT_TRUE(IsProtected(*app));
    Run(ID_INSERT_CHART, {[](HWND dialog) { Click(dialog, IDC_CHART_OPTIONS); },
                          [](HWND options) {
                              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(options, IDC_CHART_SAVE)));
                              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(options, IDC_CHART_TARGET)));
                              Click(options, IDOK);
                          },
                          [](HWND dialog) { Click(dialog, IDCANCEL); }});
    EXPECT_EQ(SaveChartToCell(), 0u);
}

// Values all 0 or texts: nothing to chart, so nothing is drawn (no axes,
// no bars), and the window still opens and closes.
TEST_F(ChartDialogTest, NoValuesLeaveThePictureEmpty) {
    Enter(0, 0, u"a");
    Enter(1, 0, u"0");
    Enter(0, 1, u"b");
    Enter(1, 1, u"0");
    Select(0, 0, 1, 1);
    int dark = -1;
    Run(ID_INSERT_CHART, {[&](HWND dialog) {
            RECT r{};
            GetWindowRect(GetDlgItem(dialog, IDC_CHART_PICTURE), &r);
            dark = 0;
            for (int y = r.top + 4; y < r.bottom - 4; y += 3)
                for (int x = r.left + 4; x < r.right - 4; x += 3) dark += harness.Pixel(x, y) == RGB(0, 0, 0);
            Click(dialog, IDCANCEL);
        }});
    EXPECT_EQ(dark, 0);
    EXPECT_TRUE(TheChart().series.empty());
}

}  // namespace
