// Confinement under a race: while the calls below run, another thread keeps
// exchanging a subfolder of a mapped host folder (or of the card) with a
// symbolic link to a folder outside it, so that any check made by name
// before a use by name is outrun now and then. Nothing may be written,
// read, listed or made outside.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "platform/base/error.h"
#include "platform/kernel/beneath.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/save_file.h"
#include "platform/kernel/testing.h"

namespace {

namespace fs = std::filesystem;

fs::path MakeHostFolder(const char* stem) {
    std::string made = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!::mkdtemp(made.data())) return {};
    return fs::canonical(made);
}

std::string ReadHost(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> Entries(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.insert(e.path().filename().string());
    return names;
}

// Rounds of each kind; CONFINEMENT_RACE_SAVES and CONFINEMENT_RACE_READS ask
// for more by hand (the defaults were chosen so that the unguarded resolver
// fails every run).
int Rounds(const char* variable, int fallback) {
    const char* env = std::getenv(variable);
    return env && std::atoi(env) > 0 ? std::atoi(env) : fallback;
}

// Exchanges `a` and `b` (a folder and a link) until stopped.
class Swapper {
public:
    Swapper(fs::path a, fs::path b) : a_(std::move(a)), b_(std::move(b)) {
        thread_ = std::thread([this] {
            while (!stop_.load()) ::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE);
        });
    }
    ~Swapper() {
        stop_ = true;
        thread_.join();
        // Left as found: the folder under its own name.
        if (fs::is_symlink(a_)) ::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE);
    }

private:
    fs::path a_, b_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Tally {
    int saved = 0, read = 0, readOutside = 0, listedOutside = 0, seenOutside = 0;
};

// A save as the programs make it: an empty temporary made new, filled by a
// second open, put in place over the target; and the layer's own save.
void Save(const std::u16string& folder, int round, Tally* tally) {
    const std::u16string target = folder + u"\\book.lu", temporary = folder + u"\\book.lu.~1";
    const std::string content = "book " + std::to_string(round);
    bool ok = false;
    if (round % 2) {
        ok = files::WriteFileReplacing(target, {reinterpret_cast<const BYTE*>(content.data()), content.size()}) ==
             ERROR_SUCCESS;
    } else if (HANDLE h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
               h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD written = 0;
        ok = h != INVALID_HANDLE_VALUE && WriteFile(h, content.data(), DWORD(content.size()), &written, nullptr);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        ok = ok && MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
        if (!ok) DeleteFileW(temporary.c_str());
    }
    tally->saved += ok;
}

void Read(const std::u16string& folder, Tally* tally) {
    const std::u16string note = folder + u"\\note.txt";
    if (HANDLE h = CreateFileW(note.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        h != INVALID_HANDLE_VALUE) {
        char buf[64];
        DWORD got = 0;
        if (ReadFile(h, buf, sizeof buf, &got, nullptr)) {
            ++tally->read;
            tally->readOutside += std::string(buf, got) == "outside";
        }
        CloseHandle(h);
    }
    const std::u16string only = folder + u"\\only-outside.txt";
    tally->seenOutside += GetFileAttributesW(only.c_str()) != INVALID_FILE_ATTRIBUTES;
    WIN32_FIND_DATAW found;
    if (HANDLE find = FindFirstFileW((folder + u"\\*").c_str(), &found); find != INVALID_HANDLE_VALUE) {
        do tally->listedOutside += std::u16string(found.cFileName) == u"only-outside.txt";
        while (FindNextFileW(find, &found));
        FindClose(find);
    }
}

// A mapped host folder, the card, or a host folder holding the device
// folder (the user's home, mapped as the file dialogs offer it or as a
// typed host path maps it), whose link leads into the device's own files.
enum class Where { kHostFolder, kCard, kHomeHoldingTheDevice };

void Race(Where where, int saves, int reads) {
    device::ScopedTempDevice dev;
    const fs::path shared = MakeHostFolder("shared");
    fs::path outside = MakeHostFolder("outside");
    ASSERT_FALSE(shared.empty());
    ASSERT_FALSE(outside.empty());
    if (where == Where::kHomeHoldingTheDevice) {
        device::SetRoot(shared / "device");
        fs::remove_all(outside);
        outside = shared / "device" / "My Documents";
    }
    fs::create_directories(shared / "sub");
    std::ofstream(shared / "sub" / "note.txt") << "inside";
    std::ofstream(outside / "note.txt") << "outside";
    std::ofstream(outside / "only-outside.txt") << "outside";
    fs::create_symlink(outside, shared / "swap");
    std::string error;
    std::u16string top;
    const std::set<std::string> expected = [&] {
        std::set<std::string> names = Entries(outside);
        names.insert({"note.txt", "only-outside.txt"});
        return names;
    }();
    if (where == Where::kCard) {
        ASSERT_TRUE(device::MapCard(shared, &error)) << error;
        top = u"\\Storage Card";
    } else {
        top = device::MapHostFolder(shared, &error);
        ASSERT_FALSE(top.empty()) << error;
    }
    const std::u16string folder = top + u"\\sub";
    Tally tally;
    {
        Swapper swapper(shared / "sub", shared / "swap");
        // On a loaded machine a round may lose every race: the rounds go on
        // (to a bound) until at least one call of each kind went through.
        for (int i = 0; i < saves || (tally.saved == 0 && i < 20 * saves); ++i) Save(folder, i, &tally);
        for (int i = 0; i < reads || (tally.read == 0 && i < 20 * reads); ++i) Read(folder, &tally);
    }
    EXPECT_EQ(Entries(outside), expected) << "written outside the mapped folder";
    EXPECT_EQ(ReadHost(outside / "note.txt"), "outside");
    EXPECT_EQ(tally.readOutside, 0) << "of " << tally.read << " reads";
    EXPECT_EQ(tally.seenOutside, 0);
    EXPECT_EQ(tally.listedOutside, 0);
    // The race slows the calls down, it does not stop them.
    EXPECT_GT(tally.saved, 0);
    EXPECT_GT(tally.read, 0);
    std::printf("%d of %d saves and %d of %d reads went through\n", tally.saved, saves, tally.read, reads);
    if (where == Where::kCard) device::MapCard({}, &error);
    if (where != Where::kCard) device::MapFolder(top.substr(1), {}, &error);
    if (where == Where::kHomeHoldingTheDevice) device::SetRoot(dev.dir());
    fs::remove_all(shared);
    fs::remove_all(outside);
}

class ConfinementRace : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { device::testing::UseOpenatOnly(GetParam()); }
    void TearDown() override { device::testing::UseOpenatOnly(false); }
};

TEST_P(ConfinementRace, NothingOutsideAMappedFolderIsWrittenOrRead) {
    Race(Where::kHostFolder, Rounds("CONFINEMENT_RACE_SAVES", 1000), Rounds("CONFINEMENT_RACE_READS", 600));
}

TEST_P(ConfinementRace, NothingOutsideTheCardIsWrittenOrRead) {
    Race(Where::kCard, Rounds("CONFINEMENT_RACE_SAVES", 1000), Rounds("CONFINEMENT_RACE_READS", 600));
}

TEST_P(ConfinementRace, NothingOfTheDeviceFolderIsWrittenOrReadThroughAHomeHoldingIt) {
    Race(Where::kHomeHoldingTheDevice, Rounds("CONFINEMENT_RACE_SAVES", 1000), Rounds("CONFINEMENT_RACE_READS", 600));
}

INSTANTIATE_TEST_SUITE_P(Openat2AndOpenat, ConfinementRace, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OpenatOnly" : "Openat2";
                         });

}  // namespace
