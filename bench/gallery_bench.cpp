// Ovira, the picture gallery. First, as whole processes run pair by pair
// beside the fastest peers (which of the two goes first alternating; the
// counters give Ovira's median, the median of the pairs' ratios peer / Ovira,
// each side's peak memory and page faults, and the machine's load):
// - a 2048 x 1536 picture opened and fitted to the screen, beside
//   ImageMagick's convert decoding it and scaling it to that size (goal: at
//   least 1.5 times as fast), for every picture of the table below: the
//   synthetic one (smooth ramps, which JPEG codes in few bytes) and one with
//   a photograph's detail in each format the gallery reads;
// - a page of nine such pictures as thumbnails, beside convert scaling the
//   nine to a cell (at least twice as fast) and beside libvips'
//   vipsthumbnail, which shrinks a JPEG while decoding it, making the nine
//   (at least as fast).
// Then in this process: start to the first painted screen with 1,000
// pictures in 50 folders and the last picture opened at start (goal: under
// 150 ms); the next picture with its sidecars saved and loaded, decoded and
// painted (under 20 ms); a 2048 x 1536 JPEG decoded through the 1024-byte
// callback (under 40 ms); a quarter turn of 640 x 480 (under 10 ms). The
// thumbnails: a page of nine 640 x 480 JPEGs painted (under 80 ms) and a page
// of one 2048 x 1536 JPEG (under 50 ms); the slide show: a step with effect 0
// (sidecars, decoding, fitting, painting; under 25 ms) and one transition
// frame composed off screen and copied (under 4 ms); a 1,000-picture show
// with effect 0, its memory after the first 10 pictures and at the end
// (flat).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "bench/start_bench.h"
#include "bench/whole_process.h"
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

// ---- Whole processes beside the peers (registered first: a child's peak
// counts from what this process holds when it starts the child) ----

constexpr int kPairs = 11;

// A photograph's detail: broad bands of colour with grain over them, which
// no coder squeezes much.
uint32_t PhotoPixel(int x, int y) {
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    auto channel = [&](double wave, int shift) {
        const int grain = int((h >> shift) & 0x3F) - 32;
        return uint32_t(std::clamp(int(128 + 100 * wave) + grain, 0, 255));
    };
    return 0xFF000000u | channel(std::sin(x / 97.0 + y / 53.0), 0) << 16 |
           channel(std::sin(x / 41.0 - y / 89.0), 8) << 8 | channel(std::cos((x + y) / 131.0), 16);
}

imaging::testing::Picture Photo() {
    return imaging::testing::Procedural(2048, 1536, [](int y, uint32_t* row) {
        for (int x = 0; x < 2048; ++x) row[x] = PhotoPixel(x, y);
    });
}

// The photograph in 256 colours (6 x 6 x 6 levels and greys), for GIF.
Bytes PhotoGif() {
    imaging::testing::GifPicture gif;
    gif.width = 2048;
    gif.height = 1536;
    for (int i = 0; i < 256; ++i) {
        const uint32_t level = i < 216 ? 0 : uint32_t((i - 216) * 255 / 39);
        gif.palette.push_back(i < 216
                                  ? uint32_t(i / 36 * 51) << 16 | uint32_t(i / 6 % 6 * 51) << 8 | uint32_t(i % 6 * 51)
                                  : level << 16 | level << 8 | level);
    }
    gif.indexes.resize(size_t(gif.width) * size_t(gif.height));
    for (int y = 0; y < gif.height; ++y)
        for (int x = 0; x < gif.width; ++x) {
            const uint32_t p = PhotoPixel(x, y);
            auto level = [](uint32_t c) { return (c + 25) / 51; };
            gif.indexes[size_t(y) * size_t(gif.width) + size_t(x)] =
                uint8_t(level(p >> 16 & 0xFF) * 36 + level(p >> 8 & 0xFF) * 6 + level(p & 0xFF));
        }
    return imaging::testing::EncodeGif(gif);
}

// The 2048 x 1536 pictures opened fitted to the screen.
struct LargePicture {
    const char* name;
    const char16_t* file;
    std::function<Bytes()> make;
};
const LargePicture kLargePictures[] = {
    {"synthetic_jpeg", u"\\large.jpg", [] { return Jpeg(2048, 1536); }},
    {"photo_jpeg", u"\\photo.jpg", [] { return imaging::testing::EncodeJpeg(Photo(), false, false); }},
    {"photo_progressive_jpeg", u"\\photo.jpg", [] { return imaging::testing::EncodeJpeg(Photo(), true, false); }},
    {"photo_png", u"\\photo.png", [] { return imaging::testing::EncodePng(Photo(), false, false); }},
    {"photo_bmp", u"\\photo.bmp", [] { return imaging::testing::EncodeBmp(Photo(), 24, false); }},
    {"photo_gif", u"\\photo.gif", PhotoGif},
};

// Runs `make` in a child process of its own and waits for it: a child's
// peak memory counts from what this process holds when it starts the child,
// and making a large picture would leave this one holding more.
void MadeApart(const std::function<void()>& make) {
    const pid_t pid = fork();
    if (pid == 0) {
        make();
        _exit(0);
    }
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
}

// Ovira on `device` running `script`, with `picture` (a device path) on its
// command line when one is given.
std::vector<std::string> OviraCommand(const fs::path& device, const std::string& script,
                                      const std::u16string& picture) {
    std::vector<std::string> args;
    if (!picture.empty()) args.push_back(std::string(picture.begin(), picture.end()));
    return device::ProgramCommand({.program = bench::SuiteProgram("Ovira").string(),
                                   .device = device,
                                   .script = script,
                                   .shots = device.parent_path(),
                                   .args = args});
}

// Opened, then the fit command (the fit button), then the end of the run;
// convert decodes the same file and scales it to the client area.
void OpenLargePictureBesideConvert(benchmark::State& state, const LargePicture* picture) {
    device::ScopedTempDevice device;
    // A first run makes the device, off the clock.
    device::RunChild(OviraCommand(device.dir(), "quit\n", u""));
    MadeApart([&] { Put(picture->file, picture->make()); });
    const std::string script = "command " + std::to_string(ID_FIT) + "\nquit\n";
    bench::TimePaired(state, OviraCommand(device.dir(), script, picture->file),
                      {"/usr/bin/convert", device::HostPath(picture->file).string(), "-resize", "240x268", "null:"});
}

// Nine 2048 x 1536 JPEGs in \Photos, their host paths.
std::vector<std::string> PutNinePhotos() {
    std::vector<std::u16string> paths;
    for (int i = 1; i <= 9; ++i) paths.push_back(Numbered(u"\\Photos\\p", i) + u".jpg");
    MadeApart([&] {
        const Bytes picture = Jpeg(2048, 1536);
        for (const std::u16string& path : paths) Put(path, picture);
    });
    std::vector<std::string> hosts;
    for (const std::u16string& path : paths) hosts.push_back(device::HostPath(path).string());
    return hosts;
}

// The menu, its thumbnails, nine per page; then the end of the run.
const char kNineThumbnails[] = "tap 14 13\ntap 60 57\ntap 72 13\nquit\n";

void BM_NineThumbnailsBesideConvert(benchmark::State& state) {
    device::ScopedTempDevice device;
    device::RunChild(OviraCommand(device.dir(), "quit\n", u""));
    std::vector<std::string> convert = {"/usr/bin/convert"};
    for (const std::string& host : PutNinePhotos()) convert.push_back(host);
    convert.insert(convert.end(), {"-resize", "60x70", "null:"});
    bench::TimePaired(state, OviraCommand(device.dir(), kNineThumbnails, u""), convert);
}
BENCHMARK(BM_NineThumbnailsBesideConvert)->UseManualTime()->Iterations(kPairs)->Unit(benchmark::kMillisecond);

// The nine thumbnails of the same size written as files, vipsthumbnail's
// only output.
void BM_NineThumbnailsBesideVipsthumbnail(benchmark::State& state) {
    device::ScopedTempDevice device;
    device::RunChild(OviraCommand(device.dir(), "quit\n", u""));
    std::vector<std::string> vips = {"/usr/bin/vipsthumbnail"};
    for (const std::string& host : PutNinePhotos()) vips.push_back(host);
    const fs::path out = device.dir() / "thumbnails";
    fs::create_directories(out);
    vips.insert(vips.end(), {"--size", "60x70", "-o", (out / "%s.jpg").string()});
    bench::TimePaired(state, OviraCommand(device.dir(), kNineThumbnails, u""), vips);
}
BENCHMARK(BM_NineThumbnailsBesideVipsthumbnail)->UseManualTime()->Iterations(kPairs)->Unit(benchmark::kMillisecond);

const bool registered = [] {
    for (const LargePicture& picture : kLargePictures)
        benchmark::RegisterBenchmark((std::string("BM_OpenLargePictureBesideConvert/") + picture.name).c_str(),
                                     OpenLargePictureBesideConvert, &picture)
            ->UseManualTime()
            ->Iterations(kPairs)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

// ---- In this process ----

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

}  // namespace
BENCHMARK_MAIN();
