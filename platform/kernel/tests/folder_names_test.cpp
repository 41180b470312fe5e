// Case-insensitive lookups remember a folder's names between calls; whatever
// changes in the folder afterwards, by this process or another, is seen by
// the next lookup.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/kernel/folder_names.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/testing.h"

namespace {

namespace fs = std::filesystem;

// Writes one byte. The stream is a temporary closed at the end of the statement, so the file is
// complete before the next lookup.
void Touch(const fs::path& file) { std::ofstream(file) << "x"; }

// The spelling a lookup of "copy.bin" in \My Documents settles on ("" when none).
std::string Spelling() {
    const fs::path host = device::HostPath(u"\\my documents\\copy.bin");
    // If the lookup matched nothing, the host name stays the asked "copy.bin" and no such file
    // exists, so "" is returned. With "Copy.BIN" on disk, "Copy.BIN" comes back.
    return host.filename() == "copy.bin" && !fs::exists(host) ? "" : host.filename().string();
}

}  // namespace

TEST(FolderNames, ChangesAfterALookupAreSeen) {
    device::ScopedTempDevice dev;
    const fs::path docs = dev.dir() / "My Documents";
    // Each change goes through the host filesystem, not the lookup. With "Copy.BIN" and "COPY.bin"
    // both present, "COPY.bin" is expected because it is the byte-wise lower name ('O' precedes
    // 'o'). Removing it brings back "Copy.BIN".
    struct Step {
        const char* what;
        void (*change)(const fs::path& docs);
        const char* expected;
    } steps[] = {
        {"created", [](const fs::path& d) { Touch(d / "Copy.BIN"); }, "Copy.BIN"},
        {"a lower spelling added", [](const fs::path& d) { Touch(d / "COPY.bin"); }, "COPY.bin"},
        {"the lower one removed", [](const fs::path& d) { fs::remove(d / "COPY.bin"); }, "Copy.BIN"},
        {"renamed away", [](const fs::path& d) { fs::rename(d / "Copy.BIN", d / "other.bin"); }, ""},
        {"renamed in", [](const fs::path& d) { fs::rename(d / "other.bin", d / "cOPY.bin"); }, "cOPY.bin"},
        {"moved out of the folder", [](const fs::path& d) { fs::rename(d / "cOPY.bin", d.parent_path() / "x.bin"); },
         ""},
        {"the folder replaced",
         [](const fs::path& d) {
             fs::remove_all(d);
             fs::create_directories(d);
             Touch(d / "COPY.BIN");
         },
         "COPY.BIN"},
        {"the folder renamed and another put in its place",
         [](const fs::path& d) {
             // The path stays the same but now names a new, empty folder, so names kept for the
             // old folder must not be used.
             fs::rename(d, d.parent_path() / "Old");
             fs::create_directories(d);
         },
         ""},
    };
    // The folder's names are read, and kept from the second read on.
    EXPECT_EQ(Spelling(), "");
    // Without this repeat, the first step could pass with nothing kept.
    EXPECT_EQ(Spelling(), "");
    for (const Step& step : steps) {
        step.change(docs);
        EXPECT_EQ(Spelling(), step.expected) << step.what;
    }
}

TEST(FolderNames, AnotherProcessesChangeIsSeen) {
    device::ScopedTempDevice dev;
    const fs::path docs = dev.dir() / "My Documents";
    EXPECT_EQ(Spelling(), "");
    EXPECT_EQ(Spelling(), "");
    const pid_t child = fork();
    if (child == 0) {
        // The child has lookups of its own, then makes the change.
        const bool missing = Spelling().empty() && Spelling().empty();
        Touch(docs / "COPY.Bin");
        // _exit skips unwinding, so the child never runs the ScopedTempDevice destructor for the
        // device the parent still uses. The exit code carries the child's verdict.
        _exit(missing && Spelling() == "COPY.Bin" ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent kept the names from before the fork and must still see the child's file.
    EXPECT_EQ(Spelling(), "COPY.Bin");
}

TEST(FolderNames, TheLayersFolderIsNeverMatchedAtTheRoot) {
    device::ScopedTempDevice dev;
    fs::create_directories(dev.dir() / ".System");
    std::string found;
    // A ".System" folder exists at the root, yet this lookup reports kMissing.
    EXPECT_EQ(device::folder_names::Find(dev.dir(), u".SYSTEM", true, &found), device::folder_names::Match::kMissing);
    EXPECT_EQ(device::folder_names::Find(dev.dir() / "My Documents", u"x", false, &found),
              device::folder_names::Match::kMissing);
    // A folder that exists but holds no match gives kMissing, and one that does not exist gives
    // kUnread.
    EXPECT_EQ(device::folder_names::Find(dev.dir() / "missing", u"x", false, &found),
              device::folder_names::Match::kUnread);
}
