// The thumbnail preview run from its command: pages of one or nine, the
// paging buttons' states, picking by a tap (and the taps that pick nothing),
// labels, undecodable pictures, and what the view does with a pick or a
// cancel.
#include <gtest/gtest.h>

#include <functional>

#include <sys/resource.h>

#include "gallery/dialogs/preview_dlg.h"
#include "gallery/res/ids.h"
#include "gallery/tests/gallery_fixture.h"
#include "platform/controls/commctrl.h"
#include "platform/gdi/testing.h"

namespace gallery_test {
namespace {

CPreviewDlg* Preview() { return dynamic_cast<CPreviewDlg*>(CWnd::FromHandlePermanent(GetActiveWindow())); }
bool Enabled(UINT id) { return Preview()->m_commandBar.SendMessage(TB_ISBUTTONENABLED, id) != 0; }
bool Checked(UINT id) { return Preview()->m_commandBar.SendMessage(TB_ISBUTTONCHECKED, id) != 0; }
void Command(UINT id) { Preview()->SendMessage(WM_COMMAND, id); }
// A tap at a point of the page (below the dialog's bar).
void TapPage(int x, int y) {
    const CRect page = Preview()->PageRect();
    Preview()->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(x, y + page.top));
}

class PreviewTest : public GalleryTest {
protected:
    void Pictures(int n) {
        for (int i = 0; i < n; ++i) {
            std::u16string name = u"\\Pics\\p";
            name += char16_t(u'a' + i / 10);
            name += char16_t(u'0' + i % 10);
            PutFile(name + u".png", PngOf(30 + i, 20));
        }
    }
    // The pages of nine; then paging and taps in both modes, and a cancel.
    int PagesInNine() {
        int pages = -1;
        Run({[&] {
            Command(ID_PREVIEW_NINE);
            pages = Preview()->m_pageCount;
            Command(ID_PREVIEW_NEXT_PAGE);
            TapPage(5, 5);  // outside every cell
            Command(ID_PREVIEW_ONE);
            if (Preview()->m_pageCount == 0) TapPage(100, 100);
            if (Preview()) Preview()->SendMessage(WM_COMMAND, IDCANCEL);
        }});
        return pages;
    }
    void Run(std::initializer_list<std::function<void()>> steps) {
        for (const auto& step : steps) t.WhenIdle(step);
        Frame()->SendMessage(WM_COMMAND, ID_VIEW_THUMBNAILS);
        t.PumpUntilIdle();
        EXPECT_EQ(t.IdleStepsLeft(), 0u);
    }
};

TEST_F(PreviewTest, NinePerPageMakesPagesAndThePagingButtonsFollow) {
    Pictures(20);
    Start();
    int pages = -1, shownOnLast = 0;
    bool prevOnFirst = true, nextOnFirst = false, nextOnLast = true, prevOnLast = false;
    bool oneChecked = false, nineChecked = true, backToOne = false, onlyOne = false;
    Run({[&] {
        oneChecked = Checked(ID_PREVIEW_ONE);
        nineChecked = Checked(ID_PREVIEW_NINE);
        Command(ID_PREVIEW_NINE);
        pages = Preview()->m_pageCount;
        prevOnFirst = Enabled(ID_PREVIEW_PREV_PAGE);
        nextOnFirst = Enabled(ID_PREVIEW_NEXT_PAGE);
        Command(ID_PREVIEW_NEXT_PAGE);
        Command(ID_PREVIEW_NEXT_PAGE);
        Command(ID_PREVIEW_NEXT_PAGE);
        for (int k = 0; k < CPreviewDlg::kPerPage; ++k) shownOnLast += Preview()->PositionAt(k) >= 0;
        nextOnLast = Enabled(ID_PREVIEW_NEXT_PAGE);
        prevOnLast = Enabled(ID_PREVIEW_PREV_PAGE);
        Command(ID_PREVIEW_ONE);
        backToOne = Preview()->m_page == 0 && Preview()->m_pageCount == 20;
        onlyOne = Checked(ID_PREVIEW_ONE) && !Checked(ID_PREVIEW_NINE);
        Preview()->SendMessage(WM_COMMAND, IDCANCEL);
    }});
    EXPECT_TRUE(oneChecked);
    EXPECT_FALSE(nineChecked);
    EXPECT_EQ(pages, 3);
    EXPECT_FALSE(prevOnFirst);
    EXPECT_TRUE(nextOnFirst);
    EXPECT_EQ(shownOnLast, 2);
    EXPECT_FALSE(nextOnLast);
    EXPECT_TRUE(prevOnLast);
    EXPECT_TRUE(backToOne);
    EXPECT_TRUE(onlyOne);
}

TEST_F(PreviewTest, NinePicturesAreOnePage) {
    Pictures(9);
    Start();
    EXPECT_EQ(PagesInNine(), 1);
}

TEST_F(PreviewTest, NoPicturesAreNoPageAndTapsAndPagingDoNothing) {
    Start();
    EXPECT_EQ(PagesInNine(), 0);
    EXPECT_EQ(View()->m_picture, nullptr);
}

TEST_F(PreviewTest, ATapOnACellPicksItsPictureAndOpensIt) {
    Pictures(20);
    Start();
    std::vector<int> missed;
    Run({[&] {
        Command(ID_PREVIEW_NINE);
        Command(ID_PREVIEW_NEXT_PAGE);
        // A label, between two cells, and below the last row.
        for (auto [x, y] : {std::pair{100, 85}, {80, 30}, {120, 270}}) {
            TapPage(x, y);
            missed.push_back(Preview() ? Preview()->m_pickedPosition : 99);
        }
        TapPage(120, 40);  // the middle cell of the top row
    }});
    EXPECT_EQ(missed, (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(View()->m_listPosition, 10);
    EXPECT_EQ(View()->m_pictureSize, CSize(40, 20));
    EXPECT_EQ(Doc()->m_sidecarPath, u"\\pics\\pb0.ovx");
}

TEST_F(PreviewTest, ClosingChangesNothingAndOnePerPagePicksThePage) {
    Pictures(3);
    Start();
    Run({[] { Preview()->SendMessage(WM_COMMAND, IDCANCEL); }});
    EXPECT_EQ(View()->m_picture, nullptr);
    EXPECT_EQ(View()->m_listPosition, 0);
    Run({[] {
        Command(ID_PREVIEW_NEXT_PAGE);
        Command(ID_PREVIEW_NEXT_PAGE);
        TapPage(5, 5);
    }});
    EXPECT_EQ(View()->m_listPosition, 2);
    EXPECT_EQ(View()->m_pictureSize, CSize(32, 20));
}

TEST_F(PreviewTest, LabelsCutTheLastFourCharactersAndAnUndecodablePictureKeepsItsFrame) {
    PutFile(u"\\Pics\\a.png", PngOf(30, 20));
    PutFile(u"\\Pics\\broken.jpg", {0xFF, 0xD8, 0xFF, 0x00});
    PutFile(u"\\Pics\\sunset.jpeg", JpegOf(40, 30));
    Start();
    // The scan does not take ".jpeg"; the list may hold one all the same.
    Frame()->m_images.push_back(ImageEntry{u"sunset.jpeg", u"\\pics\\", 0});
    std::vector<gdi::testing::DrawRecord> drawn;
    Run({[&] {
        gdi::testing::ScopedRecorder recorder;
        Command(ID_PREVIEW_NINE);
        Preview()->UpdateWindow();
        drawn = recorder.Take();
        Preview()->SendMessage(WM_COMMAND, IDCANCEL);
    }});
    std::vector<std::u16string> texts;
    int frames = 0;
    for (const auto& r : drawn) {
        if (r.kind == gdi::testing::DrawKind::Text) texts.push_back(r.text);
        if (r.kind == gdi::testing::DrawKind::Fill && r.colour == RGB(0, 0, 255)) ++frames;
    }
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Загрузка...", u"a", u"broken", u"sunset."}));
    EXPECT_EQ(frames, 3 * 4);  // each cell's frame, four edges, the broken one's too
}

long MinorFaults() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_minflt;
}

// A page of nine large photos is read at the size of its cells: painting it
// again and again faults in next to no memory, where nine bitmaps of the
// photos' own size (with their copies, 24 MB each here) were made and let go
// at every paint.
TEST_F(PreviewTest, APageOfLargePhotosIsReadAtTheSizeOfItsCells) {
    const Bytes photo = JpegOf(2048, 1536);
    for (int i = 0; i < 9; ++i) PutFile(u"\\Photos\\p" + std::u16string(1, char16_t(u'1' + i)) + u".jpg", photo);
    Start();
    long faults = -1;
    Run({[&] {
        Command(ID_PREVIEW_NINE);
        Preview()->UpdateWindow();  // the first paint settles what every paint reuses
        const long before = MinorFaults();
        for (int i = 0; i < 3; ++i) {
            Preview()->Invalidate();
            Preview()->UpdateWindow();
        }
        faults = MinorFaults() - before;
        Preview()->SendMessage(WM_COMMAND, IDCANCEL);
    }});
    EXPECT_LT(faults, 20000);  // about 230,000 when each paint made them whole
}

}  // namespace
}  // namespace gallery_test
