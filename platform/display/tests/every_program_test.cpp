// Every program with a window, run as a person runs it on a fresh device in
// English and in Russian, its screen turned to a tall portrait and then a
// wide landscape size and back: at each size what it draws spans the screen
// or stands centred in the work area (a frame follows the screen, a dialog
// stays in the middle), and back on the handheld's own screen it shows
// exactly what it showed before. The screenshots are kept beside the build's
// binaries (screens/every-program) for a person to look at.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"

namespace {

namespace fs = std::filesystem;

// The programs a user starts that have a window (Lexshift and Purgo, the
// other two, have none).
const char* const kPrograms[] = {"Lumo",    "Agendo",  "Addrix",   "Dayfold",  "Vaultra",   "Numora",  "Ovira",
                                 "Beamery", "Buttons", "Contrast", "jobwatch", "Chorelist", "hivekeep"};

struct Language {
    const char* name;
    const char* locale;
};
const Language kLanguages[] = {{"en", "C.UTF-8"}, {"ru", "ru_RU.UTF-8"}};

constexpr int kTaskbarHeight = 26;
constexpr uint32_t kDesktop = 0xFFFFFF;

struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Shot Load(const fs::path& file) {
    Shot shot;
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        shot.width = cairo_image_surface_get_width(s);
        shot.height = cairo_image_surface_get_height(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                shot.pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
    }
    cairo_surface_destroy(s);
    return shot;
}

// What the program drew over the desktop's white in the work area: the box
// of the pixels that are not the desktop's.
struct Box {
    int left, top, right, bottom;
};
Box Drawn(const Shot& shot) {
    Box box{shot.width, shot.height, 0, 0};
    for (int y = 0; y < shot.height - kTaskbarHeight; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.At(x, y) != kDesktop) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

class EveryProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryProgram, LaysOutToATallAndAWideScreenInBothLanguagesAndComesBackAsItWas) {
    const std::string program = GetParam();
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(program + " in " + language.name);
        device::ScopedTempDevice dev;
        const fs::path shots = dev.dir() / "shots";
        fs::create_directories(shots);
        const std::string prefix = program + "-" + language.name + "-";
        const std::string names[] = {prefix + "handheld.png", prefix + "portrait.png", prefix + "landscape.png",
                                     prefix + "back.png"};
        const std::string script = "screenshot " + names[0] + "\nscreen 480x800\nscreenshot " + names[1] +
                                   "\nscreen 1280x720\nscreenshot " + names[2] + "\nscreen 240x320\nscreenshot " +
                                   names[3] + "\n";
        // A device the program lays out afresh speaks the desktop's language.
        const device::ChildResult run = device::RunProgram({.program = program,
                                                            .device = dev.dir() / "device",
                                                            .script = script,
                                                            .shots = shots,
                                                            .env = {{"LC_ALL", language.locale},
                                                                    {"LC_MESSAGES", language.locale},
                                                                    {"LANG", language.locale},
                                                                    {"DISPLAY", std::nullopt},
                                                                    {"WAYLAND_DISPLAY", std::nullopt}}});
        EXPECT_EQ(run.status, 0) << run.out;
        device::KeepScreenshots(shots, "screens/every-program");
        const Shot handheld = Load(shots / names[0]), back = Load(shots / names[3]);
        ASSERT_EQ(handheld.width, 240);
        ASSERT_EQ(handheld.height, 320);
        EXPECT_TRUE(back.pixels == handheld.pixels) << "back on 240 x 320 the screen differs: " << names[3];
        struct Size {
            const std::string& name;
            int width, height;
        } sizes[] = {{names[1], 480, 800}, {names[2], 1280, 720}};
        for (const Size& size : sizes) {
            const Shot shot = Load(shots / size.name);
            ASSERT_EQ(shot.width, size.width) << size.name;
            ASSERT_EQ(shot.height, size.height) << size.name;
            const Box box = Drawn(shot);
            const int workHeight = size.height - kTaskbarHeight;
            ASSERT_LT(box.left, box.right) << size.name << ": nothing drawn";
            // Across: from edge to edge, or centred.
            const bool spans = box.left == 0 && box.right == size.width;
            EXPECT_TRUE(spans || std::abs(box.left + box.right - size.width) <= 2)
                << size.name << ": drawn from x " << box.left << " to " << box.right << " of " << size.width;
            // Down: from the top (a frame under its command bar), or centred.
            EXPECT_TRUE(box.top == 0 || std::abs(box.top + box.bottom - workHeight) <= 2)
                << size.name << ": drawn from y " << box.top << " to " << box.bottom << " of " << workHeight;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, EveryProgram, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
