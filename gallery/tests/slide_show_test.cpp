// The slide show in the running program: the worker's steps served by the
// window thread while the test drives the layer clock through the pauses;
// effect 0 opening each picture as the document, a push transition, stops by
// a tap and by closing, a show over an empty list, and many starts and stops
// at odd moments with a watchdog instead of a hang.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>

#include "gallery/res/ids.h"
#include "gallery/tests/gallery_fixture.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/registry.h"

namespace gallery_test {
namespace {

class SlideShowTest : public GalleryTest {
protected:
    void SetUp() override { registry::WriteDword(HKEY_CURRENT_USER, SettingsKey(u"VIEW"), u"SLIDEDELAY", 1500); }
    void Effect(int effect) {
        registry::WriteDword(HKEY_CURRENT_USER, SettingsKey(u"VIEW"), u"SLIDEEFFECT", DWORD(effect));
    }
    // Serves the window thread (what the worker sends, paints, input) until
    // `done` holds; false when it does not within the watchdog's time.
    bool ServeUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            t.PumpUntilIdle();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE);
        }
    }
    void StartShow() { Frame()->SendMessage(WM_COMMAND, ID_SLIDE_SHOW); }
    void TapView(int x, int y) {
        POINT p{x, y};
        ClientToScreen(View()->m_hWnd, &p);
        t.Tap(p.x, p.y);
    }
    bool WorkerGone() {
        return ServeUntil([&] {
            if (!View()->SlideShowWorkerAlive()) return true;
            // Ended workers are collected by the next wait, which serves too.
            View()->WaitForSlideShowEnd();
            return !View()->SlideShowWorkerAlive();
        });
    }
};

TEST_F(SlideShowTest, EffectZeroOpensEachPictureAsTheDocumentInListOrderThenAgain) {
    Effect(0);
    PutFile(u"\\s\\a.png", PngOf(40, 30));
    PutFile(u"\\s\\b.png", PngOf(30, 40));
    PutFile(u"\\s\\c.png", PngOf(50, 50));
    Start();
    // b's sidecar asks for its sound.
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\s\\b.png"));
    Doc()->m_playSound = 1;
    Doc()->m_soundFile = u"\\bell.wav";
    Doc()->MarkAnnotationsChanged();
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\s\\c.png"));  // another picture on screen
    const size_t soundsBefore = CallsOf("sound").size();

    StartShow();
    EXPECT_TRUE(View()->m_slideShowRunning);
    EXPECT_TRUE(View()->m_fullScreen);
    std::vector<std::u16string> shown;
    for (const char16_t* next : {u"\\s\\a.ovx", u"\\s\\b.ovx", u"\\s\\c.ovx", u"\\s\\a.ovx"}) {
        ASSERT_TRUE(ServeUntil([&] { return Doc()->m_sidecarPath == next; }));
        shown.emplace_back(Doc()->m_sidecarPath.View());
        View()->UpdateWindow();
        EXPECT_TRUE(View()->m_fittedSize.cx == View()->m_client.Width() ||
                    View()->m_fittedSize.cy == View()->m_client.Height());
        registry::CloseForTesting();
        EXPECT_EQ(registry::ReadString(HKEY_CURRENT_USER, SettingsKey(u"FILE"), u"LASTFILE"),
                  std::u16string(Doc()->m_sidecarPath.Left(Doc()->m_sidecarPath.GetLength() - 4).View()) + u".png");
        t.Advance(1500);
    }
    EXPECT_EQ(CallsOf("sound").size(), soundsBefore + 1);
    EXPECT_EQ(View()->m_listPosition, 1);

    TapView(60, 60);
    EXPECT_FALSE(View()->m_slideShowRunning);
    EXPECT_FALSE(View()->m_fullScreen);
    EXPECT_FALSE(View()->m_panning);  // the tap did nothing else
    EXPECT_EQ(View()->m_zoom, 1.0f);
    EXPECT_TRUE(Frame()->m_commandBar.GetStyle() & WS_VISIBLE);
    CRect client;
    View()->GetClientRect(&client);
    EXPECT_EQ(View()->m_origin.x, (client.Width() - View()->m_pictureSize.cx) / 2);
    EXPECT_TRUE(WorkerGone());
}

TEST_F(SlideShowTest, APushTransitionMovesTheNewPictureInByATenthPerFrame) {
    Effect(1);
    PutFile(u"\\s\\a.png", PngOf(100, 50));
    Start();
    Frame()->ShowBars(TRUE);
    {
        CRect client, frame;
        View()->GetClientRect(&client);
        Frame()->GetWindowRect(&frame);
        Frame()->MoveWindow(frame.left, frame.top, frame.Width() + 240 - client.Width(),
                            frame.Height() + 270 - client.Height());
        t.PumpUntilIdle();
    }
    Frame()->ShowBars(FALSE);
    Doc()->m_note = u"kept";
    std::vector<int> newTops;
    {
        gdi::testing::ScopedRecorder recorder;
        StartShow();
        // The worker sets the picture, then hands the slide to the document.
        ASSERT_TRUE(ServeUntil(
            [&] { return View()->LockedPictureSize() == CSize(100, 50) && Doc()->m_picturePath == u"\\s\\a.png"; }));
        for (const auto& r : recorder.Take()) {
            if (r.kind == gdi::testing::DrawKind::Blit && r.rect.right - r.rect.left == 240 &&
                r.rect.bottom - r.rect.top == 120)
                newTops.push_back(r.rect.top);
        }
    }
    ASSERT_EQ(View()->m_client.Size(), CSize(240, 270));
    // Fitted 240 x 120 at y 75; dy 27: from 243 below, 27 up per frame.
    std::vector<int> expected;
    for (int frame = 0; frame < 10; ++frame) expected.push_back(75 + 243 - 27 * frame);
    EXPECT_EQ(newTops, expected);
    EXPECT_EQ(View()->m_origin, CPoint(0, 75));
    EXPECT_EQ(View()->m_fittedSize, CSize(240, 120));
    // The document follows the picture pushed in.
    EXPECT_EQ(Doc()->m_picturePath, u"\\s\\a.png");
    EXPECT_EQ(Doc()->m_sidecarPath, u"\\s\\a.ovx");
    EXPECT_TRUE(Doc()->m_note.IsEmpty());
    registry::CloseForTesting();
    EXPECT_EQ(registry::ReadString(HKEY_CURRENT_USER, SettingsKey(u"FILE"), u"LASTFILE"), u"\\s\\a.png");
    StartShow();  // the command again stops it
    EXPECT_FALSE(View()->m_slideShowRunning);
    EXPECT_TRUE(WorkerGone());
}

// Strokes drawn before a pushed show stay with their picture; after a stop
// the document, the view and the sidecar are the picture's on screen.
TEST_F(SlideShowTest, APushedSlideTakesTheAnnotationsWithIt) {
    Effect(1);
    PutFile(u"\\s\\a.png", PngOf(40, 30));
    PutFile(u"\\s\\b.png", PngOf(30, 40));
    Start();
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\s\\a.png"));
    CStroke* stroke = Doc()->NewStroke();
    stroke->m_points.Add(CPoint(3, 4));
    stroke->FinishStroke();
    Doc()->MarkAnnotationsChanged();
    StartShow();
    ASSERT_TRUE(ServeUntil([&] {
        if (View()->LockedPictureSize() != CSize(30, 40) || Doc()->m_picturePath != u"\\s\\b.png") {
            t.Advance(1500);
            return false;
        }
        return true;
    }));
    TapView(60, 60);
    EXPECT_FALSE(View()->m_slideShowRunning);
    EXPECT_EQ(View()->m_pictureSize, CSize(30, 40));
    EXPECT_EQ(Doc()->m_picturePath, u"\\s\\b.png");
    EXPECT_EQ(Doc()->m_strokes.GetCount(), 0);
    EXPECT_GT(FileBytes(u"\\s\\a.ovx").size(), 14u);  // a's stroke, in a's sidecar
    // What is drawn now is b's.
    Doc()->NewStroke()->m_points.Add(CPoint(5, 5));
    Doc()->MarkAnnotationsChanged();
    ASSERT_TRUE(Doc()->SaveChangedAnnotations());
    EXPECT_GT(FileBytes(u"\\s\\b.ovx").size(), 14u);
    ASSERT_TRUE(Doc()->OnOpenDocument(u"\\s\\a.png"));
    EXPECT_EQ(Doc()->m_strokes.GetCount(), 1);
    EXPECT_TRUE(WorkerGone());
}

TEST_F(SlideShowTest, AShowOverNoPicturesEndsAtOnceAndTheNextTapIsNotEaten) {
    Start();
    StartShow();
    ASSERT_TRUE(ServeUntil([&] { return !View()->m_slideShowRunning; }));
    EXPECT_FALSE(View()->m_fullScreen);
    EXPECT_TRUE(Frame()->m_commandBar.GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(Frame()->m_commandBar.SendMessage(TB_ISBUTTONCHECKED, ID_SLIDE_SHOW));
    POINT p{50, 50};
    ClientToScreen(View()->m_hWnd, &p);
    t.PenDown(p.x, p.y);
    EXPECT_TRUE(View()->m_panning);
    t.PenUp(p.x, p.y);
    EXPECT_TRUE(WorkerGone());
}

TEST_F(SlideShowTest, ClosingTheWindowDuringATransitionEndsCleanly) {
    Effect(3);
    PutFile(u"\\s\\a.png", PngOf(100, 50));
    PutFile(u"\\s\\b.png", PngOf(50, 100));
    Start();
    StartShow();
    ASSERT_TRUE(ServeUntil([&] { return COviraView::LiveSlideShowWorkers() == 1; }));
    Frame()->SendMessage(WM_CLOSE);
    t.PumpUntilIdle();
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(COviraView::LiveSlideShowWorkers(), 0);
}

TEST_F(SlideShowTest, StartsAndStopsAtOddMomentsNeverMakeTwoWorkersOrHang) {
    PutFile(u"\\s\\a.png", PngOf(60, 40));
    PutFile(u"\\s\\b.png", PngOf(40, 60));
    PutFile(u"\\s\\c.jpg", JpegOf(80, 80));
    Start();
    std::mt19937 random(47);
    for (int cycle = 0; cycle < 200; ++cycle) {
        Frame()->m_settings.slideEffect = int(random() % 5);
        StartShow();
        const int moments = int(random() % 4);
        for (int i = 0; i < moments; ++i) {
            ASSERT_LE(COviraView::LiveSlideShowWorkers(), 1) << cycle;
            if (random() % 2) View()->Invalidate();
            t.PumpUntilIdle();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_SENDMESSAGE);
            t.Advance(random() % 2 ? 50 : 1500);
        }
        // Taps far apart, so that two in a row are not a double tap.
        if (random() % 2) TapView(cycle % 2 ? 30 : 150, cycle % 2 ? 30 : 150);
        else if (View()->m_slideShowRunning) StartShow();
        ASSERT_FALSE(View()->m_slideShowRunning) << "cycle " << cycle << " moments " << moments;
        ASSERT_LE(COviraView::LiveSlideShowWorkers(), 1) << cycle;
    }
    ASSERT_TRUE(WorkerGone());
    EXPECT_EQ(COviraView::LiveSlideShowWorkers(), 0);
}

}  // namespace
}  // namespace gallery_test
