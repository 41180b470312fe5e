// Photos upright as their EXIF orientation says, checked against
// ImageMagick's own reading (convert -auto-orient) for all eight
// orientations: in the view, among the thumbnails and in a slide show; and
// strokes drawn on the upright picture are where they were drawn when it is
// opened again. Skipped without ImageMagick.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "gallery/dialogs/preview_dlg.h"
#include "gallery/res/ids.h"
#include "gallery/tests/gallery_fixture.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing_child.h"

namespace gallery_test {
namespace {

namespace fs = std::filesystem;
using namespace imaging::testing;

constexpr char kConvert[] = "/usr/bin/convert";

bool HaveImageMagick() {
    if (!fs::exists(kConvert)) return false;
    const device::ChildResult r = device::RunChild({kConvert, "-version"});
    return r.status == 0 && r.out.find("ImageMagick") != std::string::npos;
}

// A picture as convert leaves it: its size and its pixels 0x00RRGGBB.
struct Upright {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Upright ConvertAutoOriented(const fs::path& file) {
    const device::ChildResult r = device::RunChild({kConvert, file.string(), "-auto-orient", "-depth", "8", "ppm:-"});
    Upright u;
    if (r.status != 0) return u;
    int maxValue = 0, read = 0;
    if (std::sscanf(r.out.c_str(), "P6 %d %d %d%n", &u.width, &u.height, &maxValue, &read) != 3 || maxValue != 255)
        return {};
    const size_t start = size_t(read) + 1;
    if (r.out.size() < start + size_t(u.width) * size_t(u.height) * 3) return {};
    for (size_t i = 0; i < size_t(u.width) * size_t(u.height); ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(r.out.data()) + start + 3 * i;
        u.pixels.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
    return u;
}

int Difference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

uint32_t Rgb(COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); }

// The pixel of a holder's bitmap.
uint32_t BitmapPixel(HBITMAP bitmap, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return Rgb(c);
}

// Four colours in quarters of a landscape picture, a sideways portrait once
// turned: each orientation puts them elsewhere.
Bytes Photo(int orientation) {
    const Picture p = Paint(48, 32, [](int x, int y) -> uint32_t {
        const bool right = x >= 24, bottom = y >= 16;
        return bottom ? (right ? 0xFFFFFF00 : 0xFF0000FF) : (right ? 0xFF00FF00 : 0xFFFF0000);
    });
    return WithExifOrientation(EncodeJpeg(p, false, false), orientation);
}

// The centres of the four quarters of a w x h area, as fractions.
constexpr std::pair<double, double> kQuarterCentres[] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
// JPEG and its reduction blur the quarters' edges, not their centres.
constexpr int kTolerance = 24;

class OrientationTest : public GalleryTest {
protected:
    void SetUp() override {
        if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
        for (int o = 1; o <= 8; ++o) {
            const std::u16string path = Path(o);
            PutFile(path, Photo(o));
            want[o] = ConvertAutoOriented(device::HostPath(path));
            ASSERT_GT(want[o].width, 0) << o;
        }
    }
    static std::u16string Path(int o) { return u"\\Photos\\o" + std::u16string(1, char16_t(u'0' + o)) + u".jpg"; }
    // The list position of orientation o's photo.
    int PositionOf(int o) const {
        const std::u16string name = u"o" + std::u16string(1, char16_t(u'0' + o)) + u".jpg";
        for (size_t i = 0; i < Frame()->m_images.size(); ++i)
            if (Frame()->m_images[i].name == name.c_str()) return int(i);
        return -1;
    }
    // The holder's picture is convert's, pixel for pixel at the quarters' centres.
    void ExpectAsConvert(int o, const CPicture& picture) {
        const Upright& u = want[o];
        ASSERT_EQ(picture.GetWidth(), u.width) << o;
        ASSERT_EQ(picture.GetHeight(), u.height) << o;
        for (const auto& [fx, fy] : kQuarterCentres) {
            const int x = int(fx * u.width), y = int(fy * u.height);
            EXPECT_LE(Difference(BitmapPixel(picture.GetBitmap(), x, y), u.At(x, y)), kTolerance)
                << "orientation " << o << " at " << x << "," << y;
        }
    }
    Upright want[9];
};

TEST_F(OrientationTest, TheViewShowsEachPhotoAsConvertTurnsIt) {
    Start();
    for (int o = 1; o <= 8; ++o) {
        ASSERT_TRUE(Doc()->OnOpenDocument(Path(o).c_str()));
        EXPECT_EQ(View()->m_pictureSize, CSize(want[o].width, want[o].height)) << o;
        ExpectAsConvert(o, *View()->m_picture);
    }
}

TEST_F(OrientationTest, TheThumbnailsShowEachPhotoUpright) {
    Start();
    std::vector<std::function<void()>> checks;
    t.WhenIdle([&] {
        auto* dlg = dynamic_cast<CPreviewDlg*>(CWnd::FromHandlePermanent(GetActiveWindow()));
        ASSERT_NE(dlg, nullptr);
        dlg->SendMessage(WM_COMMAND, ID_PREVIEW_NINE);
        dlg->UpdateWindow();
        for (int o = 1; o <= 8; ++o) {
            const int k = PositionOf(o);
            ASSERT_GE(k, 0);
            ASSERT_LT(k, CPreviewDlg::kPerPage);
            // Where the thumbnail is, fitted in its cell as the upright photo.
            const CRect cell = dlg->CellRect(k);
            const Upright& u = want[o];
            const float s = std::min(float(cell.Width()) / float(u.width), float(cell.Height()) / float(u.height));
            const int w = int(float(u.width) * s), h = int(float(u.height) * s);
            const int left = cell.left + (cell.Width() - w) / 2, top = cell.top + (cell.Height() - h) / 2;
            for (const auto& [fx, fy] : kQuarterCentres) {
                POINT p{left + int(fx * w), top + int(fy * h)};
                dlg->ClientToScreen(&p);
                EXPECT_LE(Difference(Rgb(t.Pixel(p.x, p.y)), u.At(int(fx * u.width), int(fy * u.height))), kTolerance)
                    << "orientation " << o << " at " << fx << "," << fy;
            }
        }
        dlg->SendMessage(WM_COMMAND, IDCANCEL);
    });
    Frame()->SendMessage(WM_COMMAND, ID_VIEW_THUMBNAILS);
    t.PumpUntilIdle();
    EXPECT_EQ(t.IdleStepsLeft(), 0u);
}

// A slide pushed in by a transition is read by the show itself.
TEST_F(OrientationTest, ASlideShowPushesEachPhotoInUpright) {
    registry::WriteDword(HKEY_CURRENT_USER, SettingsKey(u"VIEW"), u"SLIDEDELAY", 1500);
    registry::WriteDword(HKEY_CURRENT_USER, SettingsKey(u"VIEW"), u"SLIDEEFFECT", 3);
    Start();
    Frame()->SendMessage(WM_COMMAND, ID_SLIDE_SHOW);
    std::vector<bool> seen(9, false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int slide = 0; slide < 8 && std::chrono::steady_clock::now() < deadline;) {
        t.PumpUntilIdle();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE);
        int o = 0;
        for (int i = 1; i <= 8; ++i)
            if (Doc()->m_picturePath.CompareNoCase(Path(i).c_str()) == 0) o = i;
        if (o == 0 || seen[size_t(o)]) continue;
        // The worker handed the slide over and pauses: the picture is settled.
        EXPECT_EQ(View()->LockedPictureSize(), CSize(want[o].width, want[o].height)) << o;
        ExpectAsConvert(o, *View()->m_picture);
        seen[size_t(o)] = true;
        ++slide;
        t.Advance(1500);
    }
    for (int o = 1; o <= 8; ++o) EXPECT_TRUE(seen[size_t(o)]) << o;
    View()->StopSlideShow();
    View()->WaitForSlideShowEnd();
}

// A stroke is kept in the upright picture's pixels: opened again, the photo
// and the stroke are where they were.
TEST_F(OrientationTest, StrokesStayWhereTheyWereDrawnOnTheUprightPhoto) {
    Start();
    ASSERT_TRUE(Doc()->OnOpenDocument(Path(6).c_str()));
    CStroke* stroke = Doc()->NewStroke();
    stroke->m_points.Add(CPoint(4, 40));  // low on the portrait: beyond the height it is stored at
    stroke->m_points.Add(CPoint(20, 44));
    stroke->FinishStroke();
    Doc()->MarkAnnotationsChanged();
    ASSERT_TRUE(Doc()->OnOpenDocument(Path(1).c_str()));
    ASSERT_TRUE(Doc()->OnOpenDocument(Path(6).c_str()));
    ASSERT_EQ(Doc()->m_strokes.GetCount(), 1);
    const auto* back = static_cast<CStroke*>(Doc()->m_strokes.GetHead());
    EXPECT_EQ(back->m_points[0], CPoint(4, 40));
    EXPECT_EQ(View()->m_pictureSize, CSize(32, 48));
    ExpectAsConvert(6, *View()->m_picture);
}

}  // namespace
}  // namespace gallery_test
