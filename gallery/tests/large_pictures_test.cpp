// Pictures larger than a bitmap may be: a 48-megapixel photo and a
// 20000-pixel-wide panorama are shown (fitted, and as thumbnails) from a copy
// the decoder reduced while reading them; a picture too large to read even
// so says so on the screen and in its thumbnail, instead of staying black.
// The pictures are one colour on each half, so they cost little to make.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "gallery/dialogs/preview_dlg.h"
#include "gallery/res/ids.h"
#include "gallery/tests/gallery_fixture.h"
#include "platform/kernel/testing_program.h"

namespace gallery_test {
namespace {

using namespace imaging::testing;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Red on the left half, blue on the right.
Picture Halves(int width, int height) {
    return Procedural(width, height, [width](int, uint32_t* row) {
        std::fill(row, row + width / 2, 0xFFFF0000u);
        std::fill(row + width / 2, row + width, 0xFF0000FFu);
    });
}

// Close enough to a colour for a JPEG shown through a 5-6-5 screen.
bool Near(COLORREF c, COLORREF want) {
    auto channel = [](COLORREF v, int shift) { return int((v >> shift) & 0xFF); };
    for (int shift : {0, 8, 16})
        if (std::abs(channel(c, shift) - channel(want, shift)) > 48) return false;
    return true;
}

// Where a screenshot goes for a person to look at: <build>/gallery-screens.
std::string Shot(const char* name) {
    const std::filesystem::path dir = std::filesystem::path(device::SuiteBinDir()) / ".." / "gallery-screens";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

CPreviewDlg* Preview() { return dynamic_cast<CPreviewDlg*>(CWnd::FromHandlePermanent(GetActiveWindow())); }

class LargePictures : public GalleryTest {
protected:
    void SetUp() override {
        // Written once for the tests of this file.
        static const Bytes photo = EncodeJpeg(Halves(8000, 6000), false, false);
        static const Bytes panorama = EncodePng(Halves(20000, 400), false, false);
        // A side beyond what the decoder reads at all.
        static const Bytes strip = EncodePng(Halves(70000, 2), false, false);
        PutFile(u"\\My Documents\\photo.jpg", photo);
        PutFile(u"\\My Documents\\panorama.png", panorama);
        PutFile(u"\\My Documents\\strip.png", strip);
        Start();
    }
    // Screen coordinates of a point of a window's client area.
    static CPoint OnScreen(CWnd* wnd, int x, int y) {
        POINT p{x, y};
        ClientToScreen(wnd->m_hWnd, &p);
        return CPoint(p.x, p.y);
    }
    COLORREF ViewPixel(int x, int y) const {
        const CPoint p = OnScreen(View(), x, y);
        return t.Pixel(p.x, p.y);
    }
    // Whether any pixel of the rectangle (client coordinates of wnd) is
    // other than `background`.
    bool AnythingIn(CWnd* wnd, const CRect& r, COLORREF background) const {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const CPoint p = OnScreen(wnd, x, y);
                if (t.Pixel(p.x, p.y) != background) return true;
            }
        return false;
    }
    // Whether some pixel of the rectangle (client coordinates of wnd) is
    // near `colour`.
    bool Holds(CWnd* wnd, const CRect& r, COLORREF colour) const {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const CPoint p = OnScreen(wnd, x, y);
                if (Near(t.Pixel(p.x, p.y), colour)) return true;
            }
        return false;
    }
    void Open(const char16_t* path) {
        Doc()->OnOpenDocument(path);
        t.PumpUntilIdle();
    }
};

TEST_F(LargePictures, ABigPhotoAndAPanoramaShowFittedAndATooLargeOneSaysSo) {
    Frame()->SendMessage(WM_COMMAND, ID_FIT);
    CRect client;
    View()->GetClientRect(&client);
    const int middle = client.Height() / 2;

    // 8000 x 6000 is 48 million pixels: read at half its size.
    Open(u"\\My Documents\\photo.jpg");
    EXPECT_EQ(View()->m_pictureSize, CSize(4000, 3000));
    EXPECT_TRUE(Near(ViewPixel(client.Width() / 4, middle), kRed));
    EXPECT_TRUE(Near(ViewPixel(client.Width() * 3 / 4, middle), kBlue));
    EXPECT_TRUE(t.Screenshot(Shot("large-photo-fitted.png")));

    // 20000 wide: the view asks for at most 10000 a side.
    Open(u"\\My Documents\\panorama.png");
    EXPECT_EQ(View()->m_pictureSize, CSize(10000, 200));
    EXPECT_TRUE(Near(ViewPixel(client.Width() / 4, middle), kRed));
    EXPECT_TRUE(Near(ViewPixel(client.Width() * 3 / 4, middle), kBlue));
    EXPECT_TRUE(t.Screenshot(Shot("large-panorama-fitted.png")));

    // 70000 wide is not read at all, and the screen says so in white.
    Open(u"\\My Documents\\strip.png");
    ASSERT_NE(View()->m_picture, nullptr);
    EXPECT_TRUE(View()->m_picture->IsTooLarge());
    EXPECT_EQ(View()->m_pictureSize, CSize(0, 0));
    EXPECT_TRUE(AnythingIn(View(), CRect(0, middle - 20, client.Width(), middle + 20), RGB(0, 0, 0)));
    EXPECT_TRUE(t.Screenshot(Shot("large-refused.png")));
    EXPECT_TRUE(CallsOf("messagebox").empty());  // said on the screen, not in a box
}

TEST_F(LargePictures, TheirThumbnailsShowThemAndTheRefusedOneSaysSo) {
    std::vector<std::u16string> names;
    std::vector<bool> shown, refusalSaid;
    t.WhenIdle([] { Preview()->SendMessage(WM_COMMAND, ID_PREVIEW_NINE); });
    t.WhenIdle([&] {
        CPreviewDlg* dlg = Preview();
        for (int k = 0; k < CPreviewDlg::kPerPage && dlg->PositionAt(k) >= 0; ++k) {
            names.push_back(std::u16string(dlg->m_images[size_t(dlg->PositionAt(k))].name.View()));
            const CRect cell = dlg->CellRect(k);
            CRect inside = cell;
            inside.DeflateRect(2, 2);
            const int middle = inside.CenterPoint().x;
            shown.push_back(Holds(dlg, CRect(inside.left, inside.top, middle, inside.bottom), kRed) &&
                            Holds(dlg, CRect(middle, inside.top, inside.right, inside.bottom), kBlue));
            refusalSaid.push_back(AnythingIn(dlg, inside, RGB(255, 255, 255)));
        }
        t.Screenshot(Shot("large-thumbnails.png"));
        dlg->SendMessage(WM_COMMAND, IDCANCEL);
    });
    Frame()->SendMessage(WM_COMMAND, ID_VIEW_THUMBNAILS);
    t.PumpUntilIdle();
    ASSERT_EQ(names.size(), 3u);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(std::string(names[i].begin(), names[i].end()));
        // A picture, or the words in an otherwise empty cell.
        EXPECT_EQ(shown[i], names[i] != u"strip.png");
        EXPECT_TRUE(refusalSaid[i]);
    }
}

}  // namespace
}  // namespace gallery_test
