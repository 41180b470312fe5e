// The picture pop-up and ShowPicture: a cell task shows a picture and waits
// until the picture is tapped, its time is up or the main window comes
// back; keys do not close it; what cannot be read shows an empty grey
// pop-up; the workbook stays while the task waits, and a quit is passed on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lumo_fixture.h"
#include "platform/display/script.h"
#include "platform/imaging/tests/encoders.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/files.h"
#include "sheetapp/program/mainwnd.h"
#include "sheetapp/tasks/picture.h"
#include "sheetapp/res/ids.h"

namespace {

using namespace imaging::testing;

constexpr COLORREF kGrey = RGB(192, 192, 192);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

Picture Solid(int width, int height, uint32_t colour) {
    return Paint(width, height, [=](int, int) { return 0xFF000000 | colour; });
}

class PictureTest : public LumoTest {
protected:
    // Writes "\My Documents\<name>" and returns its path.
    std::u16string Write(const std::string& name, const Bytes& bytes) {
        const auto folder = device.dir() / "My Documents";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return u"\\My Documents\\" + std::u16string(name.begin(), name.end());
    }
    // A1 holds a cell task running `program`; a tap on it runs the task.
    void TapTask(const std::u16string& program) {
        Enter(0, 0, u"Go#Task:" + program);
        Select(1, 1, 1, 1);
        harness.Tap(ColumnLeftX(*app, 0, false) + 10, RowTopY(*app, 0, false) + 8);
    }
    static PictureWindow& Picture() { return *CurrentPicture(); }
    static bool Shown() { return Picture().window && IsWindowVisible(Picture().window); }
    // The point at the middle of the pop-up's client area, on the screen.
    static POINT Middle() {
        RECT r{};
        GetClientRect(Picture().window, &r);
        POINT p{r.right / 2, r.bottom / 2};
        ClientToScreen(Picture().window, &p);
        return p;
    }
    static void TapNow(int x, int y) {
        user::InjectPenDown(x, y);
        user::InjectPenUp(x, y);
    }
};

TEST_F(PictureTest, TheTaskWaitsUntilThePictureIsTappedAndKeysDoNotCloseIt) {
    const std::u16string red = Write("red.bmp", EncodeBmp(Solid(40, 30, 0xFF0000), 24, false));
    const std::u16string blue =
        Write("blue.gif", EncodeGif(GifPicture{4, 4, std::vector<uint8_t>(16, 1), {0, 0x0000FF}}));
    int step = 0;
    harness.WhenIdle([&] {
        ++step;
        ASSERT_TRUE(Shown());
        EXPECT_NE(GetActiveWindow(), app->hwndMain);
        const POINT m = Middle();
        // The 40 x 30 picture is centred on grey.
        EXPECT_EQ(harness.Pixel(m.x, m.y), kRed);
        EXPECT_EQ(harness.Pixel(m.x - 20, m.y - 15), kRed);
        EXPECT_EQ(harness.Pixel(m.x - 21, m.y), kGrey);
        EXPECT_EQ(harness.Pixel(m.x + 20, m.y), kGrey);
        EXPECT_EQ(harness.Pixel(m.x, m.y + 15), kGrey);
        EXPECT_EQ(harness.Pixel(1, 1), kGrey);
        display::PressKey("Escape");
        display::PressKey("a");
        display::PressKey("Enter");
    });
    harness.WhenIdle([&] {
        ++step;
        ASSERT_TRUE(Shown());  // the keys left it open
        EXPECT_EQ(harness.Pixel(Middle().x, Middle().y), kRed);
        TapNow(5, 5);  // anywhere on it
    });
    harness.WhenIdle([&] {
        ++step;
        // The task went on to its next picture.
        ASSERT_TRUE(Shown());
        EXPECT_EQ(harness.Pixel(Middle().x, Middle().y), kBlue);
        TapNow(200, 250);
    });
    TapTask(u"ShowPicture(\"" + red + u"\") ShowPicture(\"" + blue + u"\")");
    EXPECT_EQ(step, 3);
    EXPECT_FALSE(Picture().window);
    EXPECT_EQ(Picture().bitmap, nullptr);
    EXPECT_EQ(Picture().memoryDC, nullptr);
    EXPECT_EQ(GetActiveWindow(), app->hwndMain);
    EXPECT_EQ(CellText(0, 0), u"Go#Task:ShowPicture(\"" + red + u"\") ShowPicture(\"" + blue + u"\")");
}

TEST_F(PictureTest, ATimeOfTwoSecondsClosesThePictureAfter2000Milliseconds) {
    const std::u16string path = Write("p.png", EncodePng(Solid(8, 8, 0x00FF00), false, false));
    uint64_t opened = 0;
    harness.WhenIdle([&] {
        ASSERT_TRUE(Shown());
        opened = devclock::Ticks();
        devclock::Advance(1999);
    });
    harness.WhenIdle([&] {
        EXPECT_TRUE(Shown());
        devclock::Advance(1);
    });
    TapTask(u"ShowPicture(\"" + path + u"\", 2)");
    EXPECT_FALSE(Picture().window);
    EXPECT_EQ(harness.IdleStepsLeft(), 0u);
    EXPECT_EQ(devclock::Ticks() - opened, 2000u);
}

TEST_F(PictureTest, TheMainWindowsActivationClosesThePicture) {
    const std::u16string path = Write("p.jpg", EncodeJpeg(Solid(16, 16, 0x808080), false, false));
    harness.WhenIdle([&] {
        ASSERT_TRUE(Shown());
        SetActiveWindow(app->hwndMain);
    });
    TapTask(u"ShowPicture(\"" + path + u"\")");
    EXPECT_FALSE(Picture().window);
    EXPECT_EQ(harness.IdleStepsLeft(), 0u);
}

TEST_F(PictureTest, WhatCannotBeReadShowsAnEmptyGreyPopupThatATapCloses) {
    Bytes truncatedPng = EncodePng(Solid(30, 30, 0xFF0000), false, false);
    truncatedPng.resize(truncatedPng.size() / 2);
    Bytes damagedBmp = EncodeBmp(Solid(30, 30, 0xFF0000), 24, false);
    damagedBmp[28] = 7;  // bits per pixel
    Bytes truncatedJpeg = EncodeJpeg(Solid(30, 30, 0xFF0000), true, false);
    truncatedJpeg.resize(truncatedJpeg.size() - 40);
    Bytes damagedGif = EncodeGif(GifPicture{4, 4, std::vector<uint8_t>(16, 1), {0, 0xFF0000}});
    damagedGif.resize(damagedGif.size() - 6);
    const std::u16string paths[] = {
        u"\\My Documents\\missing.bmp",
        Write("bad.png", truncatedPng),
        Write("bad.bmp", damagedBmp),
        Write("bad.jpg", truncatedJpeg),
        Write("bad.gif", damagedGif),
        Write("bad.xbm", Bytes{'#', 'd', 'e', 'f'}),
        Write("text.jpg", Bytes{'h', 'e', 'l', 'l', 'o'}),
    };
    for (const std::u16string& path : paths) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        bool checked = false;
        harness.WhenIdle([&] {
            ASSERT_TRUE(Shown());
            EXPECT_EQ(Picture().bitmap, nullptr);
            EXPECT_EQ(harness.Pixel(Middle().x, Middle().y), kGrey);
            checked = true;
            TapNow(Middle().x, Middle().y);
        });
        TapTask(u"ShowPicture(\"" + path + u"\")");
        EXPECT_TRUE(checked);
        EXPECT_FALSE(Picture().window);
    }
}

TEST_F(PictureTest, TheDecoderIsAskedForNoMoreThanTheWindow) {
    const std::u16string wide = Write("wide.bmp", EncodeBmp(Solid(960, 60, 0x0000FF), 24, true));
    PictureWindow& picture = ThePictureWindow();
    ASSERT_EQ(OpenPictureWindow(picture, wide.c_str(), kNoTimedClose), 1);
    harness.PumpUntilIdle();
    RECT client{};
    GetClientRect(picture.window, &client);
    EXPECT_EQ(picture.width, client.right);
    EXPECT_EQ(picture.height, 60 * client.right / 960);
    BITMAP bm{};
    ASSERT_TRUE(GetObjectW(picture.bitmap, sizeof bm, &bm));
    EXPECT_EQ(bm.bmBitsPixel, 16);  // the screen's depth
    // A second opening replaces the first; closing twice is harmless.
    const HWND first = picture.window;
    ASSERT_EQ(OpenPictureWindow(picture, wide.c_str(), kNoTimedClose), 1);
    EXPECT_FALSE(IsWindow(first));
    ClosePicture(picture);
    ClosePicture(picture);
    EXPECT_EQ(picture.window, nullptr);
    EXPECT_EQ(picture.bitmap, nullptr);
    EXPECT_EQ(ReadPictureData(nullptr, 10, reinterpret_cast<LPARAM>(INVALID_HANDLE_VALUE)), 0u);
    EXPECT_EQ(DecodeProgress(42, FALSE, 0), 42u);
}

TEST_F(PictureTest, AQuitWhileThePictureWaitsClosesItAndIsPostedAgain) {
    const std::u16string path = Write("p.bmp", EncodeBmp(Solid(8, 8, 0xFF0000), 24, false));
    harness.WhenIdle([&] {
        ASSERT_TRUE(Shown());
        PostQuitMessage(5);
    });
    TapTask(u"ShowPicture(\"" + path + u"\")");
    EXPECT_FALSE(Picture().window);
    EXPECT_TRUE(harness.Quit());
    EXPECT_EQ(harness.ExitCode(), 5);
}

// While the task waits, the main window still gets messages: nothing may
// replace or close the workbook under it. The close waits for the task's
// end. A shortcut key addressed to the main window still acts there; one
// pressed on the pop-up does nothing.
TEST_F(PictureTest, WhileThePictureWaitsTheWorkbookStaysAndShortcutsActOnTheirWindow) {
    const std::u16string path = Write("p.bmp", EncodeBmp(Solid(8, 8, 0xFF0000), 24, false));
    const std::u16string csv = Write("other.csv", Bytes{'4', '2', '\n'});
    WorkbookDoc* doc = app->doc;
    harness.WhenIdle([&] {
        ASSERT_TRUE(Shown());
        SendMessageW(app->hwndMain, WM_COMMAND, ID_FILE_NEW, 0);
        SendMessageW(app->hwndMain, WM_COMMAND, ID_FILE_CLOSE, 0);
        COPYDATASTRUCT data{kCopyDataOpen, DWORD((csv.size() + 1) * 2), const_cast<char16_t*>(csv.c_str())};
        EXPECT_EQ(SendMessageW(app->hwndMain, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), FALSE);
        SendMessageW(app->hwndMain, WM_CLOSE, 0, 0);
        EXPECT_EQ(app->doc, doc);
        EXPECT_TRUE(IsWindow(app->hwndMain));
        user::InjectKey(VK_CONTROL, true);
    });
    harness.WhenIdle([&] {
        // Ctrl+A on the pop-up: nothing.
        user::InjectKey('A', true);
        user::InjectKey('A', false);
    });
    harness.WhenIdle([&] {
        EXPECT_TRUE(Shown());
        EXPECT_TRUE(IsSingleCell(Sheet().selection.range));
        PostMessageW(app->hwndMain, WM_KEYDOWN, 'A', 0);
    });
    harness.WhenIdle([&] {
        EXPECT_TRUE(Shown());
        EXPECT_TRUE(IsWholeSheet(Sheet().selection.range));  // Select All on the main window
        user::InjectKey(VK_CONTROL, false);
        TapNow(5, 5);
    });
    // The close that waited is carried out once the task is over (the
    // changes are not saved).
    harness.Answer("messagebox", IDNO);
    TapTask(u"ShowPicture(\"" + path + u"\")");
    EXPECT_FALSE(Picture().window);
    EXPECT_EQ(harness.IdleStepsLeft(), 0u);
    EXPECT_FALSE(IsWindow(app->hwndMain));
}

TEST_F(PictureTest, AWrongTimeOpensNoPicture) {
    const std::u16string path = Write("p.bmp", EncodeBmp(Solid(8, 8, 0xFF0000), 24, false));
    bool opened = false;
    harness.WhenIdle([&] {
        opened = true;
        ClosePicture(Picture());
    });
    TapTask(u"ShowPicture(\"" + path + u"\", \"soon\")");
    EXPECT_FALSE(opened);
    EXPECT_FALSE(Picture().window);
}

}  // namespace
