// What the gallery's in-process tests share: pictures written by the test
// itself into a throw-away device, and the gallery started in this process
// on the test harness, with its frame, view and document at hand.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gallery/program/main_frame.h"
#include "gallery/program/ovira_app.h"
#include "gallery/program/ovira_doc.h"
#include "gallery/program/ovira_view.h"
#include "platform/display/harness.h"
#include "platform/imaging/tests/encoders.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"

namespace gallery_test {

using Bytes = std::vector<uint8_t>;

// Known pictures: colour(x, y) is what each pixel holds.
imaging::testing::Picture Gradient(int width, int height);
Bytes JpegOf(int width, int height);
Bytes PngOf(int width, int height);
Bytes BmpOf(int width, int height);
Bytes GifOf(int width, int height);

// Writes bytes to a handheld path of the current device, making its folders.
void PutFile(std::u16string_view path, const Bytes& bytes);
Bytes FileBytes(std::u16string_view path);
Bytes HostFileBytes(const std::filesystem::path& hostPath);
bool FileExists(std::u16string_view path);

// The registry key of a settings section.
std::u16string SettingsKey(std::u16string_view section);

class GalleryTest : public ::testing::Test {
protected:
    // The tests read the Russian texts, whatever language a fresh device has.
    GalleryTest() { registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1049); }
    void TearDown() override;
    // Starts the gallery as without a command line: a new document, the
    // frame with its image list, the view shown.
    void Start();
    CMainFrame* Frame() const;
    COviraView* View() const;
    COviraDoc* Doc() const;
    std::vector<user::testhooks::Call> CallsOf(const std::string& kind) const;

    device::ScopedTempDevice device;
    display::TestHarness t;
    std::unique_ptr<COviraApp> app;
};

}  // namespace gallery_test
