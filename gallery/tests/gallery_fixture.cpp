/*
 * Makes the tests' pictures from one known gradient in each format, reads and writes files of the
 * throw-away device through their host paths, and starts and stops the gallery in this process.
 * TearDown undoes Start in reverse: the window, its last messages, the app, the shared drawing
 * context, then the registry. Frame, View and Doc each reach the next through the one before, and
 * return null once any link is missing.
 */
#include "gallery/tests/gallery_fixture.h"

#include <fstream>
#include <sstream>

#include "gallery/pictures/picture.h"
#include "platform/classlib/resource_handle.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/registry.h"

HINSTANCE oviraResourceModule();

namespace gallery_test {

using namespace imaging::testing;

// Red climbs from 0 at the left edge to 255 at the right, green does the same from top to bottom,
// blue stays 0x40 and alpha is full. max(1, side - 1) keeps a one-pixel side from dividing by
// zero. For width 37, x = 18 gives 18 * 255 / 36 = 127.
Picture Gradient(int width, int height) {
    return Paint(width, height, [&](int x, int y) {
        return 0xFF000000u | uint32_t(x * 255 / std::max(1, width - 1)) << 16 |
               uint32_t(y * 255 / std::max(1, height - 1)) << 8 | 0x40u;
    });
}

Bytes JpegOf(int width, int height) { return EncodeJpeg(Gradient(width, height), false, false); }
Bytes PngOf(int width, int height) { return EncodePng(Gradient(width, height), false, false); }
Bytes BmpOf(int width, int height) { return EncodeBmp(Gradient(width, height), 24, false); }

// The palette index (x / 4 + y / 4) % 4 changes every four pixels along each axis. Row 0 is black
// for x 0 to 3, red for 4 to 7 and green for 8 to 11.
Bytes GifOf(int width, int height) {
    GifPicture g;
    g.width = width;
    g.height = height;
    g.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) g.indexes.push_back(uint8_t((x / 4 + y / 4) % 4));
    return EncodeGif(g);
}

// The stream is a temporary, so it is flushed and closed at the end of the statement, before the
// gallery can read the file. A file already there is overwritten.
void PutFile(std::u16string_view path, const Bytes& bytes) {
    const std::filesystem::path host = device::HostPath(path);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes FileBytes(std::u16string_view path) { return HostFileBytes(device::HostPath(path)); }

Bytes HostFileBytes(const std::filesystem::path& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    return Bytes(text.begin(), text.end());
}

bool FileExists(std::u16string_view path) { return std::filesystem::exists(device::HostPath(path)); }

std::u16string SettingsKey(std::u16string_view section) {
    return u"Software\\TORVELINE\\Ovira\\" + std::u16string(section);
}

void GalleryTest::Start() {
    // AfxSetResourceHandle decides where MFC loads resources from, so it is set before the app is
    // made and InitInstance runs.
    AfxSetResourceHandle(oviraResourceModule());
    app = std::make_unique<COviraApp>();
    ASSERT_TRUE(app->InitInstance());
    // Pumps messages so the frame made by InitInstance is running before Frame() is checked.
    t.PumpUntilIdle();
    ASSERT_NE(Frame(), nullptr);
}

void GalleryTest::TearDown() {
    if (AfxGetMainWnd()) AfxGetMainWnd()->DestroyWindow();
    t.PumpUntilIdle();
    app.reset();
    // The shared memory context outlives any single picture. Releasing it here keeps it from
    // passing to the next test.
    ReleaseSharedMemoryDC();
    registry::CloseForTesting();
}

CMainFrame* GalleryTest::Frame() const { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }
COviraView* GalleryTest::View() const { return Frame() ? Frame()->GetGalleryView() : nullptr; }
COviraDoc* GalleryTest::Doc() const { return View() ? View()->GetDocument() : nullptr; }

std::vector<user::testhooks::Call> GalleryTest::CallsOf(const std::string& kind) const {
    std::vector<user::testhooks::Call> out;
    for (const auto& c : t.Calls())
        if (c.kind == kind) out.push_back(c);
    return out;
}

}  // namespace gallery_test
