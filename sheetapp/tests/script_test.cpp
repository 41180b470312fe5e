// Lumo driven as a person would, through --headless --script: each scenario
// is a script in tests/scripts whose screenshots are compared with the
// reference pictures in tests/reference. The taskbar is left out (its clock
// shows the time of the run). LUMO_UPDATE_REFERENCES=1 writes the pictures
// of the run over the references (look at them before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gdi/surface.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"
#include "platform/user/user.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(SUITE_SOURCE_DIR) / "sheetapp" / "tests";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Decode(const fs::path& path, gdi::Image* image) {
    const std::string bytes = ReadFile(path);
    return gdi::DecodePng(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), image);
}

// Pixels above the taskbar whose colour differs by more than a font's
// antialiasing would.
int DifferingPixels(const gdi::Image& a, const gdi::Image& b) {
    if (a.width != b.width || a.height != b.height) return a.width * a.height;
    const int rows = a.height - user::kTaskbarHeight;
    int differing = 0;
    for (int i = 0; i < a.width * rows; ++i) {
        const uint32_t p = a.argb[size_t(i)], q = b.argb[size_t(i)];
        for (int shift : {0, 8, 16}) {
            if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 96) {
                ++differing;
                break;
            }
        }
    }
    return differing;
}

class ScriptTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ScriptTest, ScreensMatchTheReferences) {
    device::ScopedTempDevice work;
    const fs::path out = work.dir() / "shots";
    fs::create_directories(out);
    std::string script = ReadFile(kSource / "scripts" / (std::string(GetParam()) + ".txt"));
    for (size_t at = script.find("{OUT}"); at != std::string::npos; at = script.find("{OUT}", at))
        script.replace(at, 5, out.string());
    const fs::path scriptPath = work.dir() / "script.txt";
    std::ofstream(scriptPath) << script;
    const fs::path root = work.dir() / "device";
    device::ChildResult run = device::RunChild({device::SuiteBinDir() + "/Lumo", "--headless", "--device",
                                                root.string(), "--script", scriptPath.string()});
    ASSERT_EQ(run.status, 0) << "the scripted run failed";

    const bool update = std::getenv("LUMO_UPDATE_REFERENCES") != nullptr;
    int compared = 0;
    for (const fs::directory_entry& shot : fs::directory_iterator(out)) {
        const fs::path reference = kSource / "reference" / (std::string(GetParam()) + "_" + shot.path().filename().string());
        if (update) fs::copy_file(shot.path(), reference, fs::copy_options::overwrite_existing);
        gdi::Image got, want;
        ASSERT_TRUE(Decode(shot.path(), &got)) << shot.path();
        ASSERT_TRUE(Decode(reference, &want)) << "no reference " << reference;
        EXPECT_LE(DifferingPixels(got, want), 40) << shot.path().filename() << " differs from " << reference;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Lumo, ScriptTest, ::testing::Values("move", "typing", "undo", "sheets", "pen"));

}  // namespace
