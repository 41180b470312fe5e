// Ovira, the picture gallery: start to the first painted screen as a whole
// headless process with 1,000 pictures in 50 folders and the last picture
// opened at start (goal: under 150 ms); the next picture with its sidecars
// saved and loaded, decoded and painted (under 20 ms); a 2048 x 1536 JPEG
// decoded through the 1024-byte callback (under 40 ms); a quarter turn of
// 640 x 480 (under 10 ms). The thumbnails: a page of nine 640 x 480 JPEGs
// painted (under 80 ms) and a page of one 2048 x 1536 JPEG (under 50 ms); the
// slide show: a step with effect 0 (sidecars, decoding, fitting, painting;
// under 25 ms) and one transition frame composed off screen and copied (under
// 4 ms); a 1,000-picture show with effect 0, its memory after the first 10
// pictures and at the end (flat). Beside ImageMagick's convert, as whole
// processes run in turn, pair by pair (the counter is the median of convert's
// time over Ovira's): Ovira opening a 2048 x 1536 JPEG fitted to its screen
// against convert decoding and scaling it to that size (goal: at least 1.5
// times as fast), and Ovira showing a page of nine such pictures as
// thumbnails against convert scaling the nine to a cell (at least twice as
// fast); and the same nine beside libvips' vipsthumbnail (at least as fast).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "bench/start_bench.h"
#include "gallery/program/main_frame.h"
#include "gallery/program/ovira_app.h"
#include "gallery/program/ovira_doc.h"
#include "gallery/program/ovira_view.h"
#include "gallery/pictures/offscreen_dc.h"
#include "gallery/pictures/picture.h"
#include "gallery/res/ids.h"
#include "gallery/dialogs/preview_dlg.h"
#include "platform/classlib/resource_handle.h"
#include "platform/display/harness.h"
#include "platform/imaging/tests/encoders.h"
#include "platform/kernel/device.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"

HINSTANCE oviraResourceModule();

namespace {

namespace fs = std::filesystem;
using imaging::testing::Bytes;

Bytes Jpeg(int width, int height) {
    return imaging::testing::EncodeJpeg(
        imaging::testing::Paint(
            width, height,
            [](int x, int y) { return 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | 0x80u; }),
        false, false);
}

void Put(std::u16string_view path, const Bytes& bytes) {
    const fs::path host = device::HostPath(path);
    fs::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::u16string Numbered(const char16_t* prefix, int n) {
    std::u16string s = prefix;
    for (char c : std::to_string(n)) s += char16_t(c);
    return s;
}

void BM_StartWithAThousandPictures(benchmark::State& state) {
    device::ScopedTempDevice device;
    const fs::path root = device.dir() / "root";
    fs::create_directories(root);
    device::SetRoot(root);
    const Bytes picture = Jpeg(640, 480);
    for (int folder = 0; folder < 50; ++folder)
        for (int i = 0; i < 20; ++i)
            Put(Numbered(u"\\My Documents\\Album", folder) + Numbered(u"\\photo", i) + u".jpg", picture);
    registry::WriteDword(HKEY_CURRENT_USER, u"Software\\TORVELINE\\Ovira\\VIEW", u"STARTVIEW", 1);
    registry::WriteString(HKEY_CURRENT_USER, u"Software\\TORVELINE\\Ovira\\FILE", u"LASTFILE",
                          u"\\My Documents\\Album7\\photo3.jpg");
    registry::CloseForTesting();
    bench::TimeStartToFirstScreen(state, "Ovira", root, true);
    device::SetRoot(device.dir());
}
BENCHMARK(BM_StartWithAThousandPictures)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_NextPicture(benchmark::State& state) {
    device::ScopedTempDevice device;
    const Bytes picture = Jpeg(640, 480);
    for (int i = 0; i < 8; ++i) Put(Numbered(u"\\My Documents\\p", i) + u".jpg", picture);
    {
        display::TestHarness t;
        AfxSetResourceHandle(oviraResourceModule());
        COviraApp app;
        app.InitInstance();
        t.PumpUntilIdle();
        auto* view = static_cast<CMainFrame*>(AfxGetMainWnd())->GetGalleryView();
        for (auto _ : state) {
            view->ShowNextImage();
            t.PumpUntilIdle();
        }
        AfxGetMainWnd()->DestroyWindow();
        t.PumpUntilIdle();
    }
    ReleaseSharedMemoryDC();
    registry::CloseForTesting();
}
BENCHMARK(BM_NextPicture)->Unit(benchmark::kMillisecond);

// The gallery started in this process on `pictures` copies of `picture`.
class InProcess {
public:
    InProcess(int pictures, const Bytes& picture) {
        for (int i = 0; i < pictures; ++i) Put(Numbered(u"\\My Documents\\p", 100 + i) + u".jpg", picture);
        AfxSetResourceHandle(oviraResourceModule());
        app_.InitInstance();
        t_.PumpUntilIdle();
    }
    ~InProcess() {
        AfxGetMainWnd()->DestroyWindow();
        t_.PumpUntilIdle();
        ReleaseSharedMemoryDC();
        registry::CloseForTesting();
    }
    CMainFrame* Frame() const { return static_cast<CMainFrame*>(AfxGetMainWnd()); }
    display::TestHarness& Harness() { return t_; }

private:
    display::TestHarness t_;
    COviraApp app_;
};

void PaintPreviewPages(benchmark::State& state, int pictures, const Bytes& picture, int mode) {
    device::ScopedTempDevice device;
    InProcess gallery(pictures, picture);
    CPreviewDlg dlg(gallery.Frame()->m_images);
    dlg.Create(IDD_PREVIEW, gallery.Frame());
    dlg.SetMode(mode);
    dlg.ShowWindow(SW_SHOW);
    for (auto _ : state) {
        dlg.Invalidate(FALSE);
        dlg.UpdateWindow();
    }
    dlg.DestroyWindow();
}

void BM_ThumbnailPageOfNine(benchmark::State& state) { PaintPreviewPages(state, 9, Jpeg(640, 480), 1); }
BENCHMARK(BM_ThumbnailPageOfNine)->Unit(benchmark::kMillisecond);

void BM_ThumbnailPageOfOneLarge(benchmark::State& state) { PaintPreviewPages(state, 1, Jpeg(2048, 1536), 0); }
BENCHMARK(BM_ThumbnailPageOfOneLarge)->Unit(benchmark::kMillisecond);

void BM_SlideStepEffectZero(benchmark::State& state) {
    device::ScopedTempDevice device;
    InProcess gallery(8, Jpeg(640, 480));
    COviraView* view = gallery.Frame()->GetGalleryView();
    view->m_slideShowRunning = true;  // painted fitted, as in a show
    view->OnSlideShowStep(COviraView::kSlideStart, 0);
    view->m_slideEffect = 0;
    for (auto _ : state) {
        view->OnSlideShowStep(COviraView::kSlidePath, 0);
        view->OnSlideShowStep(COviraView::kSlideAdvance, 0);
        view->UpdateWindow();
    }
    view->m_slideShowRunning = false;
}
BENCHMARK(BM_SlideStepEffectZero)->Unit(benchmark::kMillisecond);

// What one frame of a transition does: the client area composed off screen
// (black, the old picture and the new one stretched) and copied in one piece.
void BM_TransitionFrame(benchmark::State& state) {
    device::ScopedTempDevice device;
    InProcess gallery(2, Jpeg(640, 480));
    COviraView* view = gallery.Frame()->GetGalleryView();
    CClientDC dc(view);
    CRotatingPicture older, newer;
    older.LoadFromFile(&dc, u"\\My Documents\\p100.jpg");
    newer.LoadFromFile(&dc, u"\\My Documents\\p101.jpg");
    CRect client;
    view->GetClientRect(&client);
    int x = 0;
    for (auto _ : state) {
        COffscreenDC off(&dc);
        off.FillSolidRect(&client, RGB(0, 0, 0));
        older.CPicture::Draw(&off, x - 240, 40, 240, 180);
        newer.CPicture::Draw(&off, x, 40, 240, 180);
        off.Close();
        x = (x + 24) % 240;
    }
}
BENCHMARK(BM_TransitionFrame)->Unit(benchmark::kMicrosecond);

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_ThousandPictureShowMemory(benchmark::State& state) {
    device::ScopedTempDevice device;
    InProcess gallery(1000, Jpeg(640, 480));
    COviraView* view = gallery.Frame()->GetGalleryView();
    for (auto _ : state) {
        view->m_slideShowRunning = true;
        view->OnSlideShowStep(COviraView::kSlideStart, 0);
        view->m_slideEffect = 0;
        view->m_listPosition = 0;
        long afterTen = 0;
        for (int i = 0; i < 1000; ++i) {
            view->OnSlideShowStep(COviraView::kSlidePath, 0);
            view->OnSlideShowStep(COviraView::kSlideAdvance, 0);
            view->UpdateWindow();
            if (i == 9) afterTen = ResidentKiB();
        }
        state.counters["KiB_after_10"] = double(afterTen);
        state.counters["KiB_after_1000"] = double(ResidentKiB());
        view->m_slideShowRunning = false;
    }
}
BENCHMARK(BM_ThousandPictureShowMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DecodeLargeJpeg(benchmark::State& state) {
    device::ScopedTempDevice device;
    Put(u"\\large.jpg", Jpeg(2048, 1536));
    CDC dc;
    dc.Attach(::CreateCompatibleDC(nullptr));
    for (auto _ : state) {
        CPicture picture;
        if (!picture.LoadFromFile(&dc, u"\\large.jpg")) state.SkipWithError("did not decode");
    }
    dc.DeleteDC();
    ReleaseSharedMemoryDC();
}
BENCHMARK(BM_DecodeLargeJpeg)->Unit(benchmark::kMillisecond);

void BM_QuarterTurn(benchmark::State& state) {
    device::ScopedTempDevice device;
    Put(u"\\wide.jpg", Jpeg(640, 480));
    CDC dc;
    dc.Attach(::CreateCompatibleDC(nullptr));
    CRotatingPicture picture;
    picture.LoadFromFile(&dc, u"\\wide.jpg");
    for (auto _ : state) picture.Rotate(1.5707963267948966);
    dc.DeleteDC();
    ReleaseSharedMemoryDC();
}
BENCHMARK(BM_QuarterTurn)->Unit(benchmark::kMillisecond);

// ---- Whole processes beside ImageMagick's convert ----

double SecondsOf(const std::vector<std::string>& command, bool* ok) {
    const auto start = std::chrono::steady_clock::now();
    const device::ChildResult r = device::RunChild(command);
    *ok = *ok && r.status == 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs Ovira (with `script`, and `picture` on its command line when given)
// and then the peer's command, in turn at every iteration; Ovira's time is
// the iteration's, the median ratio peer / Ovira the counter `ratioName`.
void BesidePeer(benchmark::State& state, const fs::path& device, const std::string& script,
                const std::u16string& picture, const std::vector<std::string>& peer, const char* ratioName) {
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    if (!fs::exists(bin / "Ovira") || !fs::exists(peer[0])) {
        state.SkipWithError(("Ovira is not built, or " + peer[0] + " is not installed").c_str());
        return;
    }
    std::vector<std::string> ovira = device::ProgramCommand(
        {.program = (bin / "Ovira").string(), .device = device, .script = script, .shots = device.parent_path()});
    if (!picture.empty()) ovira.push_back(std::string(picture.begin(), picture.end()));
    bool ok = true;
    SecondsOf(ovira, &ok);  // warm-up of both, off the clock
    SecondsOf(peer, &ok);
    std::vector<double> ratios;
    for (auto _ : state) {
        const double ours = SecondsOf(ovira, &ok);
        const double theirs = SecondsOf(peer, &ok);
        if (!ok) {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(ours);
        ratios.push_back(theirs / ours);
    }
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty()) state.counters[ratioName] = ratios[ratios.size() / 2];
}

// ImageMagick's convert with `args`, as the peer.
void BesideConvert(benchmark::State& state, const fs::path& device, const std::string& script,
                   const std::u16string& picture, const std::vector<std::string>& args) {
    std::vector<std::string> convert = {"/usr/bin/convert"};
    convert.insert(convert.end(), args.begin(), args.end());
    BesidePeer(state, device, script, picture, convert, "convert_over_ovira");
}

void BM_OpenLargeJpegBesideConvert(benchmark::State& state) {
    device::ScopedTempDevice device;
    Put(u"\\large.jpg", Jpeg(2048, 1536));
    const std::string host = device::HostPath(u"\\large.jpg").string();
    // The fit button of the command bar, then the end of the run.
    BesideConvert(state, device.dir(), "tap 155 14\nquit\n", u"\\large.jpg", {host, "-resize", "240x268", "null:"});
}
BENCHMARK(BM_OpenLargeJpegBesideConvert)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_NineThumbnailsBesideConvert(benchmark::State& state) {
    device::ScopedTempDevice device;
    const Bytes picture = Jpeg(2048, 1536);
    std::vector<std::string> args;
    for (int i = 1; i <= 9; ++i) {
        const std::u16string path = Numbered(u"\\Photos\\p", i) + u".jpg";
        Put(path, picture);
        args.push_back(device::HostPath(path).string());
    }
    for (const char* a : {"-resize", "60x70", "null:"}) args.push_back(a);
    // The menu, its thumbnails, nine per page; then the end of the run.
    BesideConvert(state, device.dir(), "tap 14 13\ntap 60 57\ntap 72 13\nquit\n", u"", args);
}
BENCHMARK(BM_NineThumbnailsBesideConvert)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// The same nine beside libvips' vipsthumbnail, which shrinks a JPEG while
// decoding it, making the nine thumbnails of the same size (written as
// files, its only output). Goal: Ovira at least as fast.
void BM_NineThumbnailsBesideVipsthumbnail(benchmark::State& state) {
    device::ScopedTempDevice device;
    const Bytes picture = Jpeg(2048, 1536);
    std::vector<std::string> vips = {"/usr/bin/vipsthumbnail"};
    for (int i = 1; i <= 9; ++i) {
        const std::u16string path = Numbered(u"\\Photos\\p", i) + u".jpg";
        Put(path, picture);
        vips.push_back(device::HostPath(path).string());
    }
    const fs::path out = device.dir() / "thumbnails";
    fs::create_directories(out);
    vips.insert(vips.end(), {"--size", "60x70", "-o", (out / "%s.jpg").string()});
    BesidePeer(state, device.dir(), "tap 14 13\ntap 60 57\ntap 72 13\nquit\n", u"", vips, "vips_over_ovira");
}
BENCHMARK(BM_NineThumbnailsBesideVipsthumbnail)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
