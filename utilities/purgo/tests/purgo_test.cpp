// Purgo's queue, its file operations, its bounds and its launch entry, on a
// throw-away device.
#include "utilities/purgo/purgo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <type_traits>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/launch_list.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"

namespace {

namespace fs = std::filesystem;
using purgo::kFlagKeepDestination;
using purgo::kFlagNoDestination;

using Entry = purgo::QueueEntry;

// The registry path of queue entry n, e.g. 3 gives the queue key followed by "\\3".
std::u16string QueueItem(unsigned n) {
    return std::u16string(purgo::kQueueKey) + u"\\" + Utf8ToUtf16(std::to_string(n));
}

// A path value as raw bytes: the text, its terminator, then zeros up to `bytes`.
std::string PathBytes(std::u16string_view text, size_t bytes = 0) {
    // Each UTF-16 unit is written low byte first, so "\\a.txt" gives 12 bytes, and 14 with the
    // terminator.
    std::string out;
    for (char16_t c : text) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    out.append(2, '\0');
    // Padding with zeros lets a test set the value's exact size, e.g. 1040 or 1042 bytes, while
    // the text itself stays short.
    if (out.size() < bytes) out.append(bytes - out.size(), '\0');
    return out;
}

void PutEntry(unsigned n, const Entry& e) {
    const std::u16string key = QueueItem(n);
    registry::Key k;
    // The subkey is made first, so an entry exists even when every value is empty.
    ASSERT_EQ(k.Create(HKEY_LOCAL_MACHINE, key), ERROR_SUCCESS);
    const auto put = [&](std::u16string_view name, const auto& value) {
        // An empty optional writes no value, which is how a test models a value that cannot be
        // read.
        if (!value) return;
        LONG err;
        // DWORD fields go through WriteDword and path fields through WriteString, chosen at
        // compile time from the optional's type.
        if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, DWORD>)
            err = registry::WriteDword(HKEY_LOCAL_MACHINE, key, name, *value);
        else err = registry::WriteString(HKEY_LOCAL_MACHINE, key, name, *value);
        EXPECT_EQ(err, ERROR_SUCCESS);
    };
    put(purgo::kOperationValue, e.operation);
    put(purgo::kFlagsValue, e.flags);
    put(purgo::kSourceValue, e.source);
    put(purgo::kDestinationValue, e.destination);
}

// True while entry n's subkey still exists, i.e. the queue has not consumed it.
bool QueueHas(unsigned n) {
    registry::Key k;
    return k.Open(HKEY_LOCAL_MACHINE, QueueItem(n)) == ERROR_SUCCESS;
}

class Purgo : public ::testing::Test {
protected:
    // The write hook is cleared here too, so one failing test cannot leave it set for the next.
    void TearDown() override { files::SetWriteHook(nullptr); }

    // The host path of a file the device sees as "\\name".
    fs::path Host(const std::string& name) const { return dev_.dir() / name; }
    void Put(const std::string& name, const std::string& text) const {
        std::ofstream(Host(name), std::ios::binary) << text;
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(Host(name), std::ios::binary);
        // "<missing>" stands for a file that could not be opened, and the expectations compare
        // against it.
        if (!in) return "<missing>";
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Each test gets its own device folder and registry, so entries and files from one test never
    // reach another.
    device::ScopedTempDevice dev_;
};

TEST_F(Purgo, EntriesRunUpToTheFirstMissingNumberAndAreDeleted) {
    Put("a.txt", "a");
    Put("b.txt", "b");
    Put("d.txt", "d");
    PutEntry(0, {purgo::kOpDelete, kFlagNoDestination, u"\\a.txt", {}});
    PutEntry(1, {purgo::kOpDelete, kFlagNoDestination, u"\\b.txt", {}});
    // Entry 2 is left out, so the walk stops after entry 1 and entry 3 is neither run nor deleted.
    PutEntry(3, {purgo::kOpDelete, kFlagNoDestination, u"\\d.txt", {}});
    EXPECT_TRUE(purgo::RunQueue());
    EXPECT_EQ(Get("a.txt"), "<missing>");
    EXPECT_EQ(Get("b.txt"), "<missing>");
    EXPECT_EQ(Get("d.txt"), "d");
    EXPECT_FALSE(QueueHas(0));
    EXPECT_FALSE(QueueHas(1));
    EXPECT_TRUE(QueueHas(3));  // for a later run
}

// One entry on a.txt ("A") and b.txt ("B"), and what the files hold afterwards.
struct OperationCase {
    const char* what;
    Entry entry;
    // When false, b.txt is absent, so a move or copy lands on a new name.
    bool hadB;  // b.txt exists before
    // The expected contents of a.txt and b.txt, "<missing>" when the file should be gone.
    const char* a;
    const char* b;
};

TEST_F(Purgo, OperationsAndTheirFlags) {
    const OperationCase cases[] = {
        // clang-format off
        {"delete with bit 0, no destination", {purgo::kOpDelete, kFlagNoDestination, u"\\a.txt", {}}, true, "<missing>", "B"},
        // clang-format on
        {"delete without bit 0 or destination", {purgo::kOpDelete, 0, u"\\a.txt", {}}, true, "A", "B"},
        {"delete with a destination", {purgo::kOpDelete, 0, u"\\a.txt", u"\\b.txt"}, true, "<missing>", "B"},
        {"move to a new name", {purgo::kOpMove, 0, u"\\a.txt", u"\\b.txt"}, false, "<missing>", "A"},
        {"move onto a file: copied over it, source kept", {purgo::kOpMove, 0, u"\\a.txt", u"\\b.txt"}, true, "A", "A"},
        {"move onto a file with bit 1", {purgo::kOpMove, kFlagKeepDestination, u"\\a.txt", u"\\b.txt"}, true, "A", "B"},
        {"copy over a file", {purgo::kOpCopy, 0, u"\\a.txt", u"\\b.txt"}, true, "A", "A"},
        // clang-format off
        {"copy onto a file with bit 1 fails", {purgo::kOpCopy, kFlagKeepDestination, u"\\a.txt", u"\\b.txt"}, true, "A", "B"},
        {"copy to a new name with bit 1", {purgo::kOpCopy, kFlagKeepDestination, u"\\a.txt", u"\\b.txt"}, false, "A", "A"},
        // clang-format on
        {"unknown operation", {7, kFlagNoDestination, u"\\a.txt", u"\\b.txt"}, true, "A", "B"},
        {"no operation", {{}, kFlagNoDestination, u"\\a.txt", {}}, true, "A", "B"},
        {"no flags", {purgo::kOpDelete, {}, u"\\a.txt", {}}, true, "A", "B"},
        {"no source", {purgo::kOpCopy, 0, {}, u"\\b.txt"}, true, "A", "B"},
    };
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.what);
        // b.txt is removed and a.txt rewritten before each case, since earlier cases move, copy or
        // delete them.
        fs::remove(Host("b.txt"));
        Put("a.txt", "A");
        if (c.hadB) Put("b.txt", "B");
        // Entry 0 can be reused for every case because each run deletes it.
        PutEntry(0, c.entry);
        EXPECT_TRUE(purgo::RunQueue());
        EXPECT_FALSE(QueueHas(0));  // consumed, whatever happened
        EXPECT_EQ(Get("a.txt"), c.a);
        EXPECT_EQ(Get("b.txt"), c.b);
    }
}

TEST_F(Purgo, AMoveWhoseCopyFailsKeepsTheDestination) {
    Put("a.txt", "A");
    Put("b.txt", "B");
    PutEntry(0, {purgo::kOpMove, 0, u"\\a.txt", u"\\b.txt"});
    // Every write fails with a full disk, so the move's fallback copy fails part way.
    files::SetWriteHook([](HANDLE, DWORD) -> DWORD { return ERROR_DISK_FULL; });
    EXPECT_TRUE(purgo::RunQueue());
    files::SetWriteHook(nullptr);
    EXPECT_FALSE(QueueHas(0));  // not retried
    EXPECT_EQ(Get("a.txt"), "A");
    // The destination keeps "B" and the source keeps "A": a failed copy changes neither.
    EXPECT_EQ(Get("b.txt"), "B");
}

// A pipe named by an entry would hold the copy open for a writer that never
// comes, at every power-on, and no later entry would ever run.
TEST_F(Purgo, EntriesOnAPipeDoNothingAndTheQueueGoesOn) {
    // A named pipe in the device folder, with no writer, is the source of three entries.
    ASSERT_EQ(::mkfifo(Host("pipe").c_str(), 0600), 0);
    Put("a.txt", "A");
    PutEntry(0, {purgo::kOpCopy, 0, u"\\pipe", u"\\copy.txt"});
    PutEntry(1, {purgo::kOpMove, 0, u"\\pipe", u"\\moved"});
    PutEntry(2, {purgo::kOpDelete, kFlagNoDestination, u"\\pipe", {}});
    PutEntry(3, {purgo::kOpCopy, 0, u"\\a.txt", u"\\b.txt"});
    // The queue runs on another thread so the test can notice a wait on the pipe instead of
    // hanging.
    auto run = std::async(std::launch::async, purgo::RunQueue);
    if (run.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the queue waits on the pipe";
        // Opening the pipe for reading and writing gives it a writer, so a copy stuck waiting can
        // finish and the test ends.
        const int fd = ::open(Host("pipe").c_str(), O_RDWR | O_NONBLOCK);  // lets the waiting copy go on
        run.wait();
        ::close(fd);
    }
    EXPECT_TRUE(run.get());
    struct stat st;
    // The pipe must still be a pipe: neither the move nor the delete took it away.
    ASSERT_EQ(::lstat(Host("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Get("copy.txt"), "<missing>");
    EXPECT_EQ(Get("moved"), "<missing>");
    // Entry 3 still ran, so the pipe entries did not stop the queue.
    EXPECT_EQ(Get("b.txt"), "A");
    for (unsigned n = 0; n < 4; ++n) EXPECT_FALSE(QueueHas(n)) << n;
}

TEST_F(Purgo, PathValuesOver1040BytesAreNotRead) {
    Put("a.txt", "A");
    Put("b.txt", "B");
    // Exactly 1040 bytes is within kMaxPathBytes and is read; 1042 bytes is over it, so that entry
    // has no source.
    const std::string at = PathBytes(u"\\a.txt", 1040), over = PathBytes(u"\\b.txt", 1042);
    // Each entry gets its operation and flags here, then its source is written below as raw bytes.
    PutEntry(0, {purgo::kOpDelete, kFlagNoDestination, {}, {}});
    PutEntry(1, {purgo::kOpDelete, kFlagNoDestination, {}, {}});
    ASSERT_EQ(registry::WriteValue(HKEY_LOCAL_MACHINE, QueueItem(0), purgo::kSourceValue, REG_SZ, at.data(), at.size()),
              ERROR_SUCCESS);
    ASSERT_EQ(
        registry::WriteValue(HKEY_LOCAL_MACHINE, QueueItem(1), purgo::kSourceValue, REG_SZ, over.data(), over.size()),
        ERROR_SUCCESS);
    // Without a terminator within the bytes, the text ends with them.
    const std::string unterminated = PathBytes(u"\\c.txt").substr(0, 12);
    Put("c.txt", "C");
    PutEntry(2, {purgo::kOpDelete, kFlagNoDestination, {}, {}});
    ASSERT_EQ(registry::WriteValue(HKEY_LOCAL_MACHINE, QueueItem(2), purgo::kSourceValue, REG_BINARY,
                                   unterminated.data(), unterminated.size()),
              ERROR_SUCCESS);
    EXPECT_TRUE(purgo::RunQueue());
    // a.txt is deleted: the path read stops at the first zero, ignoring the padding.
    EXPECT_EQ(Get("a.txt"), "<missing>");
    // b.txt survives: its entry had no readable source, so nothing ran.
    EXPECT_EQ(Get("b.txt"), "B");
    // c.txt is deleted: a value without a terminator still reads as the full "\\c.txt".
    EXPECT_EQ(Get("c.txt"), "<missing>");
    // The entry whose source was not read is consumed like the others.
    EXPECT_FALSE(QueueHas(1));
}

TEST_F(Purgo, NumbersOfAnotherSizeAreNotRead) {
    Put("a.txt", "A");
    PutEntry(0, {{}, kFlagNoDestination, u"\\a.txt", {}});
    // A two-byte Operation value instead of four, so ReadNumber reads nothing and the entry has no
    // operation.
    const BYTE shortOperation[2] = {purgo::kOpDelete, 0};
    ASSERT_EQ(registry::WriteValue(HKEY_LOCAL_MACHINE, QueueItem(0), purgo::kOperationValue, REG_BINARY, shortOperation,
                                   sizeof shortOperation),
              ERROR_SUCCESS);
    EXPECT_TRUE(purgo::RunQueue());
    // a.txt is kept because the entry with no operation does nothing, yet the entry is still
    // deleted.
    EXPECT_EQ(Get("a.txt"), "A");
    EXPECT_FALSE(QueueHas(0));
}

TEST_F(Purgo, PathsOutOfTheDeviceOrIntoItsOwnFolderAreRefused) {
    // A folder next to the device folder, outside it, holding a file the entries must not touch.
    const fs::path outside = dev_.dir().parent_path() / (dev_.dir().filename().string() + "-outside");
    fs::create_directories(outside);
    std::ofstream(outside / "victim.txt") << "V";
    // The "out" link inside the device folder points outside, so entries 0 and 1 reach out through
    // a symlink.
    fs::create_directory_symlink(outside, Host("out"));
    device::SystemDir();
    std::ofstream(device::SystemDir() / "held.txt") << "S";
    Put("a.txt", "A");
    PutEntry(0, {purgo::kOpDelete, kFlagNoDestination, u"\\out\\victim.txt", {}});
    PutEntry(1, {purgo::kOpCopy, 0, u"\\a.txt", u"\\out\\victim.txt"});
    // Entry 2 climbs out with "..", and entries 3 to 5 name the device's own ".system" folder.
    PutEntry(2,
             {purgo::kOpMove, 0, u"\\..\\" + Utf8ToUtf16(outside.filename().string()) + u"\\victim.txt", u"\\got.txt"});
    PutEntry(3, {purgo::kOpDelete, kFlagNoDestination, u"\\.system\\held.txt", {}});
    PutEntry(4, {purgo::kOpCopy, 0, u"\\a.txt", u"\\.system\\held.txt"});
    PutEntry(5, {purgo::kOpMove, 0, u"\\.system\\held.txt", u"\\got.txt"});
    EXPECT_TRUE(purgo::RunQueue());
    // Refused entries are consumed like any other.
    for (unsigned n = 0; n <= 5; ++n) EXPECT_FALSE(QueueHas(n)) << n;
    std::ifstream victim(outside / "victim.txt"), held(device::SystemDir() / "held.txt");
    std::string v, h;
    victim >> v;
    held >> h;
    EXPECT_EQ(v, "V");
    EXPECT_EQ(h, "S");
    // got.txt must not appear, since both moves that name it as the destination start from refused
    // paths.
    EXPECT_EQ(Get("got.txt"), "<missing>");
    // The outside folder is not under the device folder, so the test removes it itself.
    fs::remove_all(outside);
}

// Writes "Launch<n>" under the Init key with the given program path.
void PutLaunch(unsigned n, std::u16string_view program) {
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, device::kInitKey, u"Launch" + Utf8ToUtf16(std::to_string(n)),
                                    program),
              ERROR_SUCCESS);
}

bool HasLaunch(unsigned n) {
    return registry::ReadValue(HKEY_LOCAL_MACHINE, device::kInitKey, u"Launch" + Utf8ToUtf16(std::to_string(n)))
        .has_value();
}

TEST_F(Purgo, WithoutAQueueTheLaunchEntryStays) {
    PutLaunch(50, purgo::kOwnLaunchEntry);
    // With no queue key RunQueue returns false, so PurgoMain leaves Launch50 in place and still
    // returns 0.
    EXPECT_EQ(purgo::PurgoMain(), 0);
    EXPECT_TRUE(HasLaunch(50));
}

TEST_F(Purgo, ItsOwnLaunchEntryIsDeletedOthersKept) {
    // The only entry deletes a file that does not exist; it fails, but the queue existed, so the
    // launch entry is still removed.
    PutEntry(0, {purgo::kOpDelete, kFlagNoDestination, u"\\none.txt", {}});
    PutLaunch(20, u"\\Windows\\Dayfold.exe");
    // 600 units are 1202 bytes with the terminator, over kMaxPathBytes, so this value is passed
    // by, not matched.
    PutLaunch(30, std::u16string(600, u'x'));  // unreadable, skipped
    PutLaunch(50, purgo::kOwnLaunchEntry);
    PutLaunch(60, purgo::kOwnLaunchEntry);
    EXPECT_EQ(purgo::PurgoMain(), 0);
    EXPECT_TRUE(HasLaunch(20));
    EXPECT_TRUE(HasLaunch(30));
    EXPECT_FALSE(HasLaunch(50));
    // The search stops at Launch50, the first match, so Launch60 stays.
    EXPECT_TRUE(HasLaunch(60));  // only the first
    EXPECT_FALSE(QueueHas(0));
}

TEST_F(Purgo, TheSearchForItsOwnEntryEndsAt999) {
    // 999 is kLastLaunchNumber, the last number searched, so this entry is found and deleted.
    PutLaunch(999, purgo::kOwnLaunchEntry);
    EXPECT_TRUE(purgo::RemoveOwnLaunchEntry());
    // Launch1000 is beyond the search, so the second call finds nothing and leaves it.
    PutLaunch(1000, purgo::kOwnLaunchEntry);
    EXPECT_FALSE(purgo::RemoveOwnLaunchEntry());
    EXPECT_TRUE(HasLaunch(1000));
    EXPECT_FALSE(HasLaunch(999));
}

}  // namespace
