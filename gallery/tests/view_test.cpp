// The gallery's view: loading and centring, fit, zoom steps and their
// buttons, strokes in picture pixels, panning, full screen, rotation, next
// and previous, annotations hidden, and the start action.
#include <gtest/gtest.h>

#include "gallery/res/ids.h"
#include "gallery/tests/gallery_fixture.h"
#include "platform/base/text.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/registry.h"

namespace gallery_test {
namespace {

// A bar button's state as the frame keeps it.
bool ButtonEnabled(CControlBar& bar, UINT id) { return bar.SendMessage(TB_ISBUTTONENABLED, id) != 0; }
// Any nonzero reply to TB_ISBUTTONCHECKED counts as checked, the same way ButtonEnabled above
// reads TB_ISBUTTONENABLED.
bool ButtonChecked(CControlBar& bar, UINT id) { return bar.SendMessage(TB_ISBUTTONCHECKED, id) != 0; }

// The pen driver `t` takes screen positions, so every helper here starts from the view's client
// coordinates and converts them, which keeps the tests independent of where the frame sits.
class ViewTest : public GalleryTest {
protected:
    // Client coordinates of the view to screen coordinates for the pen.
    CPoint Screen(int x, int y) {
        POINT p{x, y};
        // ClientToScreen rewrites p in place, so it is copied into a CPoint only after the call.
        ClientToScreen(View()->m_hWnd, &p);
        return CPoint(p.x, p.y);
    }
    void Tap(int x, int y) {
        CPoint p = Screen(x, y);
        t.Tap(p.x, p.y);
    }
    // Both ends are converted before the drag, so the pen moves by exactly the client-space
    // distance, such as 15 pixels for (50, 50) to (65, 50).
    void Drag(int x1, int y1, int x2, int y2) {
        CPoint a = Screen(x1, y1), b = Screen(x2, y2);
        t.Drag(a.x, a.y, b.x, b.y);
    }
    // The view's client area made exactly w x h (the frame sized around it).
    void SizeClient(int w, int h) {
        CRect client;
        View()->GetClientRect(&client);
        CRect frame;
        Frame()->GetWindowRect(&frame);
        // The frame is resized by the difference between the wanted and the present client size,
        // because the borders and bars lie outside the client. For example, a client of 240 x 250
        // asked to become 240 x 268 makes the frame 18 pixels taller.
        Frame()->MoveWindow(frame.left, frame.top, frame.Width() + w - client.Width(),
                            frame.Height() + h - client.Height());
        t.PumpUntilIdle();
        View()->GetClientRect(&client);
        // The layout is applied by the pump above, so the size is checked only after it and must
        // come out exact.
        ASSERT_EQ(client.Size(), CSize(w, h));
    }
};

TEST_F(ViewTest, ATallPictureLoadsCentredAtOneAndFitsToItsWindow) {
    PutFile(u"\\tall.jpg", JpegOf(480, 640));
    Start();
    // The window is 240 x 268 while the picture is 480 x 640, so at zoom 1 the picture overflows
    // both ways.
    SizeClient(240, 268);
    t.PumpUntilIdle();
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\tall.jpg"));
    t.PumpUntilIdle();
    EXPECT_EQ(View()->m_zoom, 1.0f);
    // At zoom 1 the picture is centred even when it is larger than the window: (240 - 480) / 2 =
    // -120 and (268 - 640) / 2 = -186.
    EXPECT_EQ(View()->m_origin, CPoint(-120, -186));
    Frame()->SendMessage(WM_COMMAND, ID_FIT);
    t.PumpUntilIdle();
    // Fit scales by the limiting side, 268 / 640 = 0.41875, giving a width of 480 * 0.41875 = 201.
    // The picture is then centred across at (240 - 201) / 2 = 19 by integer division.
    EXPECT_EQ(View()->m_fittedSize, CSize(201, 268));
    EXPECT_EQ(View()->m_origin, CPoint(19, 0));
    EXPECT_EQ(View()->m_zoom, 0.41875f);
    EXPECT_TRUE(ButtonChecked(Frame()->m_commandBar, ID_FIT));
    registry::CloseForTesting();
    EXPECT_EQ(registry::ReadString(HKEY_CURRENT_USER, SettingsKey(u"FILE"), u"LASTFILE"), u"\\tall.jpg");
}

TEST_F(ViewTest, ZoomStopsAtItsEndsAndItsButtonsSaySo) {
    PutFile(u"\\a.png", PngOf(20, 20));
    Start();
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\a.png"));
    // Twenty presses are more than there are steps, so the zoom must stop at its top step, 13,
    // which is zoom 10, and disable only the zoom-in button.
    for (int i = 0; i < 20; ++i) Frame()->SendMessage(WM_COMMAND, ID_ZOOM_IN);
    t.PumpUntilIdle();
    EXPECT_EQ(View()->m_zoomStep, 13);
    EXPECT_EQ(View()->m_zoom, 10.0f);
    EXPECT_FALSE(ButtonEnabled(Frame()->m_commandBar, ID_ZOOM_IN));
    EXPECT_TRUE(ButtonEnabled(Frame()->m_commandBar, ID_ZOOM_OUT));
    // The Down key steps the zoom out in the same way until step 0, where zoom out is disabled.
    for (int i = 0; i < 20; ++i) t.Key("Down");
    t.PumpUntilIdle();
    EXPECT_EQ(View()->m_zoomStep, 0);
    EXPECT_FALSE(ButtonEnabled(Frame()->m_commandBar, ID_ZOOM_OUT));
    // A direct step command jumps to that step. Step 4 is zoom 2, so the 20-pixel picture becomes
    // 40 wide and is centred across.
    Frame()->SendMessage(WM_COMMAND, ID_ZOOM_STEP0 + 4);
    EXPECT_EQ(View()->m_zoom, 2.0f);
    CRect client;
    View()->GetClientRect(&client);
    EXPECT_EQ(View()->m_origin.x, (client.Width() - 40) / 2);
}

TEST_F(ViewTest, StrokesAreKeptInPicturePixels) {
    PutFile(u"\\a.png", PngOf(100, 100));
    Start();
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\a.png"));
    // Zoom and origin are set directly, so the client-to-picture mapping is known exactly: picture
    // = (client - origin) / zoom.
    View()->m_zoom = 2.0f;
    View()->m_origin = CPoint(10, 20);
    // In draw mode a tap makes a stroke instead of panning.
    Frame()->SendMessage(WM_COMMAND, ID_PEN_DRAW);
    Tap(30, 40);
    ASSERT_EQ(Doc()->m_strokes.GetCount(), 1);
    auto* stroke = static_cast<CStroke*>(Doc()->m_strokes.GetHead());
    ASSERT_EQ(stroke->m_points.GetSize(), 2);
    // The tap at (30, 40) maps to ((30 - 10) / 2, (40 - 20) / 2) = (10, 10). A tap adds that point
    // twice.
    EXPECT_EQ(stroke->m_points[0], CPoint(10, 10));
    EXPECT_EQ(stroke->m_points[1], CPoint(10, 10));
    // The expected bounds spread two pixels each way around (10, 10), in the order CRect(8, 12,
    // 12, 8).
    EXPECT_EQ(stroke->m_bounds, CRect(8, 12, 12, 8));
}

TEST_F(ViewTest, PanningMovesTheOriginByThePensWay) {
    PutFile(u"\\a.png", PngOf(100, 100));
    Start();
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\a.png"));
    const CPoint before = View()->m_origin;
    Drag(50, 50, 65, 50);
    // Panning moves the origin by the same amount as the pen, 15 across and 0 down, and panning
    // ends with the pen up.
    EXPECT_EQ(View()->m_origin, before + CPoint(15, 0));
    EXPECT_FALSE(View()->m_panning);
}

TEST_F(ViewTest, FullScreenHidesTheBarsAndATapLeavesItAndPans) {
    PutFile(u"\\a.png", PngOf(100, 100));
    Start();
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\a.png"));
    CRect normal;
    View()->GetClientRect(&normal);
    Frame()->SendMessage(WM_COMMAND, ID_VIEW_FULLSCREEN);
    t.PumpUntilIdle();
    EXPECT_TRUE(View()->m_fullScreen);
    // Full screen hides the command bar, so the client area grows taller than in the normal
    // layout.
    EXPECT_FALSE(Frame()->m_commandBar.GetStyle() & WS_VISIBLE);
    CRect full;
    View()->GetClientRect(&full);
    EXPECT_GT(full.Height(), normal.Height());
    CPoint p = Screen(40, 40);
    // A single pen-down both leaves full screen and starts a pan, so this touch is not spent only
    // on leaving.
    t.PenDown(p.x, p.y);
    EXPECT_FALSE(View()->m_fullScreen);
    EXPECT_TRUE(View()->m_panning);
    t.PenUp(p.x, p.y);
    EXPECT_TRUE(Frame()->m_commandBar.GetStyle() & WS_VISIBLE);
    // Enter returns to full screen from the normal view.
    t.Key("Enter");
    EXPECT_TRUE(View()->m_fullScreen);
}

TEST_F(ViewTest, FullScreenFillsTheWholeWidthOfTheScreen) {
    PutFile(u"\\wide.png", PngOf(480, 120));
    Start();
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\wide.png"));
    Frame()->SendMessage(WM_COMMAND, ID_FIT);
    Frame()->SendMessage(WM_COMMAND, ID_VIEW_FULLSCREEN);
    t.PumpUntilIdle();
    CRect client;
    View()->GetClientRect(&client);
    EXPECT_EQ(client.Width(), 240);
    // Columns 0 and 239 are the first and last of the 240-pixel client, and the left one must sit
    // at screen x 0, so the fitted wide picture is checked at both edges of the screen.
    const CPoint left = Screen(0, client.Height() / 2), right = Screen(239, client.Height() / 2);
    EXPECT_EQ(left.x, 0);
    // The gradient's red rises from left to right; its blue is never 0.
    EXPECT_NE(t.Pixel(left.x, left.y), RGB(0, 0, 0));
    EXPECT_NE(t.Pixel(right.x, right.y), RGB(0, 0, 0));
}

TEST_F(ViewTest, RotationSwapsTheSizeAndLeavesTheFileAlone) {
    PutFile(u"\\wide.jpg", JpegOf(640, 480));
    Start();
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\wide.jpg"));
    const Bytes before = FileBytes(u"\\wide.jpg");
    // Rotating changes only what is held in memory: the size swaps, the bitmap becomes 480 wide,
    // and the file's bytes stay as they were.
    Frame()->SendMessage(WM_COMMAND, ID_ROTATE);
    EXPECT_EQ(View()->m_pictureSize, CSize(480, 640));
    EXPECT_EQ(View()->m_picture->GetWidth(), 480);
    EXPECT_EQ(FileBytes(u"\\wide.jpg"), before);
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\wide.jpg"));
    // Reopening reads the file again, which was left untouched, so the picture comes back in its
    // original 640 x 480 orientation.
    EXPECT_EQ(View()->m_pictureSize, CSize(640, 480));
}

TEST_F(ViewTest, HiddenAnnotationsAreNotDrawnAndCannotBeChanged) {
    PutFile(u"\\a.png", PngOf(100, 100));
    Start();
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\a.png"));
    Frame()->SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR);
    auto* stroke = Doc()->NewStroke();
    stroke->m_width = 6;
    stroke->m_colour = RGB(255, 0, 255);
    // A 6-pixel magenta line across row 50 of the 100 x 100 picture, added straight to the
    // document, so the view must be invalidated for it to be painted.
    stroke->m_points.Add(CPoint(0, 50));
    stroke->m_points.Add(CPoint(99, 50));
    View()->Invalidate();
    t.PumpUntilIdle();
    // Origin plus 50 lands on picture pixel (50, 50) when the zoom is 1, as it is after a load,
    // and that pixel is on the line.
    CPoint mid = Screen(View()->m_origin.x + 50, View()->m_origin.y + 50);
    EXPECT_EQ(t.Pixel(mid.x, mid.y), RGB(255, 0, 255));
    EXPECT_TRUE(ButtonEnabled(Frame()->m_bottomBar, ID_PEN_DRAW));
    Frame()->SendMessage(WM_COMMAND, ID_SHOW_ANNOTATIONS);
    t.PumpUntilIdle();
    EXPECT_NE(t.Pixel(mid.x, mid.y), RGB(255, 0, 255));
    EXPECT_FALSE(ButtonEnabled(Frame()->m_bottomBar, ID_PEN_DRAW));
    EXPECT_FALSE(ButtonEnabled(Frame()->m_bottomBar, ID_PEN_ERASE));
    // Hiding stops the line from being drawn and disables both pen buttons, but the stroke is
    // still in the document.
    EXPECT_EQ(Doc()->m_strokes.GetCount(), 1);
}

TEST_F(ViewTest, NextAndPreviousStepFromThePictureOnScreenAndWrap) {
    PutFile(u"\\a.png", PngOf(10, 10));
    PutFile(u"\\b.png", PngOf(20, 10));
    PutFile(u"\\c.png", PngOf(30, 10));
    Start();
    // The three widths 10, 20 and 30 tell a, b and c apart.
    auto shown = [&] { return View()->m_pictureSize.cx; };
    // With no picture shown yet, F6 opens a, the first picture in the list.
    t.Key("F6");
    EXPECT_EQ(shown(), 10);
    t.Key("Right");
    EXPECT_EQ(shown(), 20);
    Frame()->SendMessage(WM_COMMAND, ID_NEXT_PICTURE);
    EXPECT_EQ(shown(), 30);
    EXPECT_EQ(View()->m_listPosition, 0);
    t.Key("Shift+F6");  // the one before the picture on screen
    EXPECT_EQ(shown(), 20);
    EXPECT_EQ(View()->m_listPosition, 0);
    t.Key("Left");
    EXPECT_EQ(shown(), 10);
    // Left from the first picture wraps around to the last, c.
    t.Key("Left");
    EXPECT_EQ(shown(), 30);
    // Every picture left got its sidecar.
    for (const char16_t* sidecar : {u"\\a.ovx", u"\\b.ovx", u"\\c.ovx"}) EXPECT_TRUE(FileExists(sidecar));
}

// "Show file name" writes the path of the picture on screen, however it
// came there: the command line, F6, a thumbnail pick.
TEST_F(ViewTest, TheNameShownIsThePicturesOnScreen) {
    PutFile(u"\\a.png", PngOf(10, 10));
    PutFile(u"\\b.png", PngOf(20, 10));
    // Written before Start, so the setting is read when the program starts.
    registry::WriteDword(HKEY_CURRENT_USER, SettingsKey(u"VIEW"), u"SHOWNAME", 1);
    Start();
    auto shown = [&] {
        gdi::testing::ScopedRecorder recorder;
        View()->Invalidate();
        View()->UpdateWindow();
        std::u16string name;
        // Only text drawn into a device context counts, and each match replaces the last, so the
        // name is the last such text painted.
        for (const auto& r : recorder.Take())
            if (r.kind == gdi::testing::DrawKind::Text && r.hdc) name = r.text;
        return name;
    };
    EXPECT_EQ(shown(), u"");
    t.Key("F6");
    const std::u16string first = shown();
    // Either of the two pictures is accepted as the first one F6 shows.
    EXPECT_TRUE(first == u"\\a.png" || first == u"\\b.png") << Utf16ToUtf8(first);
    ASSERT_NE(app->OpenDocumentFile(u"\\a.png"), nullptr);  // as from the command line
    EXPECT_EQ(shown(), u"\\a.png");
    // With the list position set to 1 by hand, F6 is expected to show the frame's image entry 1.
    View()->m_listPosition = 1;
    t.Key("F6");
    EXPECT_EQ(shown(), std::u16string(Frame()->m_images[1].Path().View()));
}

// A picture opened by its path (the command line, File Open), or picked
// among the thumbnails, is where next and previous step from.
TEST_F(ViewTest, NextAfterAnOpenByPathIsThePictureAfterIt) {
    PutFile(u"\\a.png", PngOf(10, 10));
    PutFile(u"\\b.png", PngOf(20, 10));
    PutFile(u"\\c.png", PngOf(30, 10));
    PutFile(u"\\d.png", PngOf(40, 10));
    Start();
    auto shown = [&] { return View()->m_pictureSize.cx; };
    // The upper-case path still matches b.png in the list, because the next F6 steps on to c,
    // which is 30 wide.
    ASSERT_NE(app->OpenDocumentFile(u"\\B.PNG"), nullptr);  // as from the command line
    EXPECT_EQ(shown(), 20);
    t.Key("F6");
    EXPECT_EQ(shown(), 30);
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\c.png"));  // as from File Open
    t.Key("Shift+F6");
    EXPECT_EQ(shown(), 20);
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\d.png"));
    t.Key("Right");
    // Right from d, the last picture, wraps around to a.
    EXPECT_EQ(shown(), 10);  // wrapping
    // A picture outside the list: next starts at the list position.
    PutFile(u"\\My Documents\\e.jpeg", PngOf(50, 10));
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\My Documents\\e.jpeg"));
    EXPECT_EQ(shown(), 50);
    t.Key("F6");
    // The last list picture shown was a, so next from e, which is outside the list, gives b, 20
    // wide.
    EXPECT_EQ(shown(), 20);
}

// A file that cannot be shown says why, in the interface's language, where
// the screen would otherwise stay black; a JPEG cut short shows its top as
// far as it came, and says it is incomplete.
TEST_F(ViewTest, WhatCannotBeShownSaysWhy) {
    using namespace imaging::testing;
    // Red above, blue below, with a grain that makes the rows' data the most
    // of the file; its last bytes lost.
    const Bytes photo =
        EncodeJpeg(Paint(64, 64,
                         [](int x, int y) -> uint32_t {
                             // The grain stays between 0 and 24. For example, x 1 and y 0 give (7
                             // % 5) * 6 = 12, so green and blue are 12 in a red pixel.
                             const uint32_t grain = uint32_t((x * 7 + y * 13) % 5) * 6;
                             return y < 32 ? 0xFFE00000 | grain << 8 | grain : 0xFF0000E0 | grain << 16 | grain << 8;
                         }),
                   false, false);
    // Dropping the last 40 bytes cuts the encoded rows short, which leaves the JPEG incomplete.
    PutFile(u"\\cut.jpg", Bytes(photo.begin(), photo.end() - 40));
    // Plain text in a file whose name ends in .jpg.
    PutFile(u"\\notes.jpg", Bytes{'Q', '3', ' ', 'f', 'i', 'g', 'u', 'r', 'e', 's', '\n'});
    // Starts with an ftyp box naming the heic brand and is padded with zeros to 400 bytes, while
    // its name still ends in .jpg.
    Bytes heic = {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0};
    heic.resize(400, 0);
    PutFile(u"\\phone.jpg", heic);
    // Each text drawn into a device context is joined with "|" after it, so one search can look
    // for a phrase in any of them.
    auto texts = [&] {
        gdi::testing::ScopedRecorder recorder;
        View()->Invalidate();
        View()->UpdateWindow();
        std::u16string all;
        for (const auto& r : recorder.Take())
            if (r.kind == gdi::testing::DrawKind::Text && r.hdc) all += r.text + u"|";
        return all;
    };
    // The Russian interface first, then 1033, English, matching the pairs of expected phrases
    // below.
    for (const DWORD language : {1049u, 1033u}) {
        SCOPED_TRACE(language);
        // Written before Start, so this round's program starts in that language.
        registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", language);
        Start();
        const bool english = language == 1033;
        ASSERT_TRUE(Doc()->OnOpenDocument(u"\\cut.jpg"));
        // The full 64 x 64 size is reported even though the data stops early.
        EXPECT_EQ(View()->m_pictureSize, CSize(64, 64));
        EXPECT_EQ(View()->m_picture->GetRefusal(), CPicture::Refusal::kIncomplete);
        std::u16string shown = texts();
        EXPECT_NE(shown.find(english ? u"incomplete" : u"неполное"), std::u16string::npos) << Utf16ToUtf8(shown);
        // The top of the picture is there, red.
        CPoint top(View()->m_origin.x + 32, View()->m_origin.y + 24);  // below the note
        View()->ClientToScreen(&top);
        EXPECT_GT(GetRValue(t.Pixel(top.x, top.y)), 160);
        EXPECT_LT(GetBValue(t.Pixel(top.x, top.y)), 80);

        ASSERT_TRUE(Doc()->OnOpenDocument(u"\\notes.jpg"));
        shown = texts();
        EXPECT_NE(shown.find(english ? u"not a picture" : u"не изображение"), std::u16string::npos)
            << Utf16ToUtf8(shown);

        ASSERT_TRUE(Doc()->OnOpenDocument(u"\\phone.jpg"));
        shown = texts();
        EXPECT_NE(shown.find(u"HEIC"), std::u16string::npos) << Utf16ToUtf8(shown);
        EXPECT_NE(shown.find(english ? u"format" : u"формате"), std::u16string::npos) << Utf16ToUtf8(shown);

        // Ends this program instance so that the next round's Start begins afresh and reads the
        // new language.
        TearDown();
    }
}

TEST_F(ViewTest, NextWithNoPicturesDoesNothing) {
    Start();
    t.Key("F6");
    // With an empty list, F6 loads nothing and the view keeps no picture.
    EXPECT_EQ(View()->m_picture, nullptr);
}

TEST_F(ViewTest, TheStartActionOpensTheLastFileAndAFailedLoadIsStillRemembered) {
    PutFile(u"\\My Documents\\last.png", PngOf(12, 7));
    // STARTVIEW 1 together with a stored LASTFILE makes the start action reopen that file, which
    // the 12 x 7 size confirms.
    registry::WriteDword(HKEY_CURRENT_USER, SettingsKey(u"VIEW"), u"STARTVIEW", 1);
    registry::WriteString(HKEY_CURRENT_USER, SettingsKey(u"FILE"), u"LASTFILE", u"\\My Documents\\last.png");
    Start();
    EXPECT_TRUE(Frame()->m_startActionDone);
    EXPECT_EQ(View()->m_pictureSize, CSize(12, 7));

    // Only a JPEG start marker and a stray byte: the open call still succeeds but gives a 0 x 0
    // picture, and LASTFILE is updated to the broken path anyway.
    PutFile(u"\\broken.jpg", {0xFF, 0xD8, 0xFF, 0x00});
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\broken.jpg"));
    EXPECT_EQ(View()->m_pictureSize, CSize(0, 0));
    registry::CloseForTesting();
    EXPECT_EQ(registry::ReadString(HKEY_CURRENT_USER, SettingsKey(u"FILE"), u"LASTFILE"), u"\\broken.jpg");
}

}  // namespace
}  // namespace gallery_test
