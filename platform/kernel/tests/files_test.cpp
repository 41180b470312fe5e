/*
 * Tests the handheld file calls (open, read, write, seek, copy, move, delete, find, attributes and
 * free space) against a temporary device folder, each test starting a ScopedTempDevice so that
 * paths such as "\My Documents\a.lu" resolve inside it. The helpers Open, Put, Get and List wrap
 * the calls so that each test reads as a list of expected results and last-error codes. Sharing,
 * full-disk and permission cases fork a child, because a lock, a resource limit or dropped
 * capabilities must stay in one process. A child reports back only through its exit status or a
 * pipe byte, never through gtest assertions. Two tests use the global write hook to fail chosen
 * writes and always clear it before the test ends.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/save_file.h"
#include "platform/kernel/testing.h"

namespace {

// Passes no security attributes and no template, so a failure is read only from
// INVALID_HANDLE_VALUE and GetLastError.
HANDLE Open(LPCWSTR path, DWORD access, DWORD share, DWORD disposition) {
    return CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// CREATE_ALWAYS truncates any existing file, and share 0 keeps other opens out while it writes. A
// failing ASSERT here returns only from this helper, so the calling test goes on.
void Put(LPCWSTR path, const std::string& text) {
    HANDLE h = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr));
    ASSERT_EQ(written, text.size());
    ASSERT_TRUE(CloseHandle(h));
}

// Any failed open, not only a missing file, yields the "<missing>" sentinel that tests compare
// against. Reading stops when ReadFile fails or reports zero bytes, which is the end of the file.
std::string Get(LPCWSTR path) {
    HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string out;
    char buf[4096];
    DWORD read = 0;
    while (ReadFile(h, buf, sizeof buf, &read, nullptr) && read) out.append(buf, read);
    CloseHandle(h);
    return out;
}

// Returns names in the order the find calls yield them, and the tests compare whole vectors. The
// expected vectors, such as area(r).txt, b.TXT, c.txt.bak, Data, README, therefore require the
// entries to be ordered by name without regard to case.
std::vector<std::u16string> List(LPCWSTR pattern) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(pattern, &fd);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.push_back(fd.cFileName);
    while (FindNextFileW(find, &fd));
    // Tells a normal end of the listing apart from a failing FindNextFileW. An empty match returns
    // early and skips this check.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(find));
    return names;
}

}  // namespace

// Each disposition is tried against a missing file and an existing file holding "old". For
// example, TRUNCATE_EXISTING over "old" opens and leaves "", while OPEN_ALWAYS over it opens,
// keeps "old" and still sets ERROR_ALREADY_EXISTS although it succeeded.
TEST(Files, CreationDispositions) {
    device::ScopedTempDevice dev;
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD lastError;
        const char* contentAfter;  // what the file holds once the handle is closed
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    for (const Case& c : cases) {
        // Resets the file for each case. The call fails when the file is missing, which is
        // ignored, and leaves ERROR_FILE_NOT_FOUND behind.
        DeleteFileW(u"\\f.txt");
        if (c.exists) Put(u"\\f.txt", "old");
        // Put wrote "\f.txt" but this opens "\F.TXT", so every case also checks that names match
        // without regard to case.
        HANDLE h = Open(u"\\F.TXT", GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.exists);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        // A successful open must set ERROR_SUCCESS itself, or the error left over from the
        // DeleteFileW above would show here.
        EXPECT_EQ(GetLastError(), c.lastError);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        EXPECT_EQ(Get(u"\\f.txt"), c.contentAfter);
    }
    // A new file keeps the case it was created with.
    EXPECT_EQ(List(u"\\f.*"), std::vector<std::u16string>{u"f.txt"});
}

TEST(Files, ErrorCodes) {
    device::ScopedTempDevice dev;
    Put(u"\\My Documents\\a.lu", "x");
    // The read-only bit is what makes the write open and the delete of a.lu below fail with
    // ERROR_ACCESS_DENIED.
    ASSERT_TRUE(SetFileAttributesW(u"\\My Documents\\a.lu", FILE_ATTRIBUTE_READONLY));

    EXPECT_EQ(Open(u"\\My Documents\\none.lu", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Open(u"\\No Folder\\a.lu", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A file used as a folder in the middle of a path gives the same code as a missing folder.
    EXPECT_EQ(Open(u"\\My Documents\\a.lu\\x", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Open(u"\\My Documents\\a.lu", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Opening a folder as a file is refused with ERROR_ACCESS_DENIED rather than a not-found code.
    EXPECT_EQ(Open(u"\\My Documents", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(u"\\My Documents\\a.lu"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(u"\\My Documents\\none.lu"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(CreateDirectoryW(u"\\My Documents", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryW(u"\\No Folder\\Sub", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(u"\\No Folder\\a.lu"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // The archive bit is reported beside read-only. Setting FILE_ATTRIBUTE_NORMAL clears read-only
    // but leaves archive set.
    EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\a.lu"), DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributesW(u"\\My Documents\\a.lu", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\a.lu"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_FALSE(RemoveDirectoryW(u"\\My Documents"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(RemoveDirectoryW(u"\\My Documents\\a.lu"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    // Closing a value that no open in this test returned fails with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x12345)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // The host's full-disk errors become the platform's disk-full code.
    Put(u"\\full.bin", "");
    // The size limit and the ignored signal must stay inside the child. Its only result is the
    // exit status: 0 when the write failed as a full disk.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file-size limit makes the write run out of room as a full disk would.
        signal(SIGXFSZ, SIG_IGN);
        // With a 1024-byte limit, the 4096-byte write stores 1024 bytes and then fails. The child
        // passes only if WriteFile returns FALSE, the error is ERROR_DISK_FULL and the written
        // count still says 1024.
        struct rlimit limit = {1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        HANDLE h = Open(u"\\full.bin", GENERIC_WRITE, 0, OPEN_EXISTING);
        static char block[4096];
        DWORD written = 0;
        BOOL ok = WriteFile(h, block, sizeof block, &written, nullptr);
        _exit(!ok && GetLastError() == ERROR_DISK_FULL && written == 1024 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // EFBIG, which the child's write relied on, maps to the same code as the other two ways a host
    // runs out of room.
    EXPECT_EQ(device::ErrorFromErrno(ENOSPC), ERROR_DISK_FULL);
    EXPECT_EQ(device::ErrorFromErrno(EDQUOT), ERROR_DISK_FULL);
    EXPECT_EQ(device::ErrorFromErrno(EFBIG), ERROR_DISK_FULL);
}

TEST(Files, ReadWriteSeekAndSize) {
    device::ScopedTempDevice dev;
    HANDLE h = Open(u"\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    // Set to a nonzero value first, so the check proves that GetFileSize writes 0 into the high
    // part.
    DWORD high = 1;
    EXPECT_EQ(GetFileSize(h, &high), 10u);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, 3, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "456");
    // From the end of a 10-byte file, -2 lands at 8, so the next read gets "89" and the one after
    // reads nothing.
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 8u);
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "89");
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // the end reads as success with nothing
    EXPECT_EQ(n, 0u);
    // A move to before the start of the file fails and sets a nonzero last error.
    EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_NE(GetLastError(), NO_ERROR);

    // The high part: a position past 4 GiB, then truncated back.
    LONG hi = 1;
    // hi = 1 and low = 5 give the position 2^32 + 5. One more byte written there makes the size
    // 2^32 + 6, reported as low 6 and high 1.
    EXPECT_EQ(SetFilePointer(h, 5, &hi, FILE_BEGIN), 5u);
    EXPECT_EQ(hi, 1);
    ASSERT_TRUE(WriteFile(h, "!", 1, &n, nullptr));
    EXPECT_EQ(GetFileSize(h, &high), 6u);
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
    // Cuts the file at the current position of 3. The size then fits in 32 bits, so GetFileSize
    // may be given no high part.
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 3u);
    EXPECT_TRUE(FlushFileBuffers(h));

    FILETIME when{0xD53E8000u, 0x01A8E79Fu}, back{};  // 1994-ish
    // Only the last-write time is set; the null arguments leave the creation and access times as
    // they are. Both halves must read back unchanged.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &when));
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &back));
    EXPECT_EQ(back.dwLowDateTime, when.dwLowDateTime);
    EXPECT_EQ(back.dwHighDateTime, when.dwHighDateTime);
    BY_HANDLE_FILE_INFORMATION info;
    ASSERT_TRUE(GetFileInformationByHandle(h, &info));
    EXPECT_EQ(info.nFileSizeLow, 3u);
    EXPECT_TRUE(CloseHandle(h));
    // A second close of the same handle fails, so a closed handle is no longer valid.
    EXPECT_FALSE(CloseHandle(h));

    // Access is checked per handle.
    h = Open(u"\\data.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    // The file itself is writable, but a handle opened for reading only refuses writes.
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(h);
}

TEST(Files, SharingWithinOneProcess) {
    device::ScopedTempDevice dev;
    Put(u"\\s.txt", "s");
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
    // The first open uses access1/share1 and the second uses access2/share2, and second says
    // whether that second open succeeds. For {R, SR, W, SR|SW}, the first handle shares only
    // reading, so a writer is refused. For {W, SR, R, SR}, the second refuses to share writing
    // while the first already writes. Access 0 asks for attributes only.
    struct Case {
        DWORD access1, share1, access2, share2;
        bool second;
    } cases[] = {
        {R, SR, R, SR, true},  {R, SR, W, SR | SW, false},     {R, 0, R, SR, false},   {W, SR, R, SR | SW, true},
        {W, SR, R, SR, false}, {W, SR | SW, W, SR | SW, true}, {R | W, 0, 0, 0, true},  // attribute-only opens never
                                                                                        // conflict
    };
    for (const Case& c : cases) {
        HANDLE a = Open(u"\\s.txt", c.access1, c.share1, OPEN_EXISTING);
        ASSERT_NE(a, INVALID_HANDLE_VALUE);
        // The other spelling reaches the same file, so sharing is checked per file and not per
        // spelling.
        HANDLE b = Open(u"\\S.TXT", c.access2, c.share2, OPEN_EXISTING);
        EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.second)
            << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
        if (b == INVALID_HANDLE_VALUE) EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        else CloseHandle(b);
        CloseHandle(a);
    }
    // An open file can be neither deleted, renamed nor replaced; closed, it can.
    HANDLE a = Open(u"\\s.txt", R, SR | SW, OPEN_EXISTING);
    Put(u"\\t.txt", "t");
    // This handle shares reading and writing but not deletion. While it is open, delete, rename
    // and copying over the file are each refused with a sharing violation.
    EXPECT_FALSE(DeleteFileW(u"\\s.txt"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFileW(u"\\s.txt", u"\\u.txt"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(CopyFileW(u"\\t.txt", u"\\s.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // The refused copy left the file's contents as they were.
    EXPECT_EQ(Get(u"\\s.txt"), "s");
    CloseHandle(a);
    EXPECT_TRUE(DeleteFileW(u"\\s.txt"));
}

// The pipe ready carries the child's open result to the parent. The pipe done tells the child to
// exit, so its handle is held for the whole time the parent checks.
TEST(Files, SharingViolationBetweenProcesses) {
    device::ScopedTempDevice dev;
    Put(u"\\My Documents\\book.lu", "contents");
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child holds the book open for writing, sharing nothing, until told to stop.
        HANDLE h = Open(u"\\my documents\\BOOK.lu", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
        // The child reports by a pipe byte, 'y' or 'n', because its gtest assertions would not
        // reach the parent.
        char c = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    // This opener shares everything, but the child shares nothing, so even reading is refused.
    EXPECT_EQ(Open(u"\\My Documents\\book.lu", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Truncating is refused too, and destroys nothing.
    EXPECT_EQ(Open(u"\\My Documents\\book.lu", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(DeleteFileW(u"\\My Documents\\book.lu"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    // Once the child is reaped its handle is gone, so the file reads and deletes again.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
    // The child is gone and so are its locks.
    EXPECT_EQ(Get(u"\\My Documents\\book.lu"), "contents");
    EXPECT_TRUE(DeleteFileW(u"\\My Documents\\book.lu"));
}

TEST(Files, CopyMoveAndDelete) {
    device::ScopedTempDevice dev;
    // An empty "\Windows" (without a fresh device's shortcuts): the test lists and moves it whole.
    std::filesystem::remove_all(dev.dir() / "Windows");
    std::filesystem::create_directory(dev.dir() / "Windows");
    Put(u"\\a.txt", "alpha");
    Put(u"\\b.txt", "beta");
    // When fail-if-exists is TRUE, an existing target under another spelling fails with
    // ERROR_FILE_EXISTS and stays "beta". When it is FALSE, the target is overwritten.
    EXPECT_FALSE(CopyFileW(u"\\a.txt", u"\\B.TXT", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(Get(u"\\b.txt"), "beta");
    EXPECT_TRUE(CopyFileW(u"\\a.txt", u"\\B.TXT", FALSE));
    EXPECT_EQ(Get(u"\\b.txt"), "alpha");
    EXPECT_TRUE(CopyFileW(u"\\a.txt", u"\\My Documents\\c.txt", TRUE));
    EXPECT_EQ(Get(u"\\My Documents\\c.txt"), "alpha");
    EXPECT_FALSE(CopyFileW(u"\\none.txt", u"\\d.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(CopyFileW(u"\\a.txt", u"\\No Folder\\d.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // MoveFileW never replaces an existing target.
    EXPECT_FALSE(MoveFileW(u"\\a.txt", u"\\b.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileW(u"\\a.txt", u"\\Windows\\moved.txt"));
    EXPECT_EQ(Get(u"\\a.txt"), "<missing>");
    EXPECT_EQ(Get(u"\\windows\\MOVED.txt"), "alpha");
    // A rename that changes only case must succeed rather than count as a move onto an existing
    // file. The listing then shows the new spelling.
    EXPECT_TRUE(MoveFileW(u"\\windows\\moved.txt", u"\\Windows\\Moved.TXT"));  // a change of case only
    EXPECT_EQ(List(u"\\Windows\\*"), std::vector<std::u16string>{u"Moved.TXT"});
    // Moving a folder moves its contents; the old spelling "moved.txt" still finds Moved.TXT.
    EXPECT_TRUE(MoveFileW(u"\\Windows", u"\\Win2"));
    EXPECT_EQ(Get(u"\\Win2\\moved.txt"), "alpha");

    EXPECT_TRUE(DeleteFileW(u"\\B.txt"));
    EXPECT_EQ(GetFileAttributesW(u"\\b.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(DeleteFileW(u"\\Win2\\moved.txt"));
    // The folder is removed under a lower-case name once it is empty. After this, the root holds
    // only the three folders a fresh device makes.
    EXPECT_TRUE(RemoveDirectoryW(u"\\win2"));
    // No temporary copies are left behind.
    EXPECT_EQ(List(u"\\*.*"), (std::vector<std::u16string>{u"Flash Disk", u"My Documents", u"Program Files"}));
}

// A copy onto a name near the host's 255 bytes, new or over a file, of
// letters of each UTF-8 length: its temporary takes as much of the name as
// fits, and nothing of it is left.
TEST(Files, ACopyOntoANameAtTheLengthLimitIsMade) {
    device::ScopedTempDevice dev;
    Put(u"\\a.txt", "alpha");
    // The letters take 1, 2, 3 and 4 UTF-8 bytes. The last is a surrogate pair of two UTF-16
    // units, which is why the name's length is divided by letter.size() to count letters.
    for (const std::u16string letter : {u"a", u"\u0416", u"\u4E2D", u"\U0001F600"}) {
        const size_t bytes = Utf16ToUtf8(letter).size();
        // Letters are added while one more still fits beside the 4 bytes of ".txt" within 255
        // bytes. With 1-byte letters this stops at 251, a 255-byte name. With 3-byte letters it
        // stops at 83 letters, 249 + 4 = 253 bytes.
        std::u16string name;
        while ((name.size() / letter.size() + 1) * bytes + 4 <= 255) name += letter;
        name += u".txt";
        const std::u16string path = u"\\My Documents\\" + name;
        // The TRUE copy makes the file new, and the FALSE copy then goes over the file it just
        // made.
        EXPECT_TRUE(CopyFileW(u"\\a.txt", path.c_str(), TRUE)) << bytes << ": " << GetLastError();
        EXPECT_TRUE(CopyFileW(u"\\a.txt", path.c_str(), FALSE)) << bytes << ": " << GetLastError();
        EXPECT_EQ(Get(path.c_str()), "alpha");
        // Only the name itself is in the folder, so no temporary file is left.
        EXPECT_EQ(List(u"\\My Documents\\*"), std::vector<std::u16string>{name});
        EXPECT_TRUE(DeleteFileW(path.c_str()));
    }
}

TEST(Files, FindListsMatchingEntries) {
    device::ScopedTempDevice dev;
    ASSERT_TRUE(CreateDirectoryW(u"\\Program Files\\Numora", nullptr));
    for (const char16_t* name : {u"\\Program Files\\Numora\\area(r).txt", u"\\Program Files\\Numora\\README",
                                 u"\\Program Files\\Numora\\b.TXT", u"\\Program Files\\Numora\\c.txt.bak"})
        Put(name, "12345");
    ASSERT_TRUE(CreateDirectoryW(u"\\Program Files\\Numora\\Data", nullptr));

    // "*.*" also matches names without a dot, README and Data. The lower-case folder path still
    // resolves.
    EXPECT_EQ(List(u"\\program files\\numora\\*.*"),
              (std::vector<std::u16string>{u"area(r).txt", u"b.TXT", u"c.txt.bak", u"Data", u"README"}));
    // The pattern matches b.TXT without regard to case but not c.txt.bak, so a pattern must match
    // the whole name.
    EXPECT_EQ(List(u"\\Program Files\\Numora\\*.txt"), (std::vector<std::u16string>{u"area(r).txt", u"b.TXT"}));
    // Forward slashes are taken as separators, and "?" matches exactly one character, so only
    // b.TXT matches.
    EXPECT_EQ(List(u"/Program Files/Numora/?.txt"), std::vector<std::u16string>{u"b.TXT"});

    WIN32_FIND_DATAW fd;
    // A name without wildcards finds that entry, reported in its stored spelling "README".
    HANDLE find = FindFirstFileW(u"\\Program Files\\Numora\\readme", &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(fd.cFileName), u"README");
    EXPECT_EQ(fd.dwFileAttributes, DWORD(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(fd.nFileSizeLow, 5u);
    EXPECT_EQ(fd.nFileSizeHigh, 0u);
    // A nonzero high part shows that a real host time was filled in.
    EXPECT_NE(fd.ftLastWriteTime.dwHighDateTime, 0u);
    FindClose(find);
    find = FindFirstFileW(u"\\Program Files\\Numora\\Data", &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(fd.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_TRUE(FindClose(find));
    // A handle that is already closed cannot be closed again.
    EXPECT_FALSE(FindClose(find));

    // No match in an existing folder gives ERROR_FILE_NOT_FOUND, a missing folder gives
    // ERROR_PATH_NOT_FOUND, and climbing above the root with ".." gives ERROR_ACCESS_DENIED.
    EXPECT_EQ(FindFirstFileW(u"\\Program Files\\Numora\\*.lnk", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(u"\\Storage Card\\*.*", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(u"\\..\\*.*", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(Files, DiskFreeSpace) {
    device::ScopedTempDevice dev;
    ULARGE_INTEGER avail{}, total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(u"\\My Documents", &avail, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    // Checks the order available <= free <= total.
    EXPECT_LE(avail.QuadPart, free.QuadPart);
    EXPECT_LE(free.QuadPart, total.QuadPart);
    // For a missing folder, this call fails with ERROR_FILE_NOT_FOUND, not the
    // ERROR_PATH_NOT_FOUND that FindFirstFileW gives.
    EXPECT_FALSE(GetDiskFreeSpaceExW(u"\\Storage Card", &avail, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Files, MoveFileExReplacesInOneStep) {
    device::ScopedTempDevice dev;
    Put(u"\\new.txt", "new");
    Put(u"\\old.txt", "old");
    // Without the flag an existing target is refused as by MoveFileW.
    EXPECT_FALSE(MoveFileExW(u"\\new.txt", u"\\old.txt", 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileExW(u"\\new.txt", u"\\OLD.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Get(u"\\old.txt"), "new");
    EXPECT_EQ(Get(u"\\new.txt"), "<missing>");
    EXPECT_EQ(List(u"\\*.txt"), std::vector<std::u16string>{u"old.txt"});  // the target keeps its spelling

    // A target that is open, read-only or a folder stays as it was.
    Put(u"\\new.txt", "newer");
    // Even a reader that shares reading and writing blocks the replacement.
    HANDLE h = Open(u"\\old.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    EXPECT_FALSE(MoveFileExW(u"\\new.txt", u"\\old.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(h);
    ASSERT_TRUE(SetFileAttributesW(u"\\old.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(MoveFileExW(u"\\new.txt", u"\\old.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // A folder as the target is refused. The next two checks show that none of the three refusals
    // changed either file.
    EXPECT_FALSE(MoveFileExW(u"\\new.txt", u"\\Windows", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Get(u"\\old.txt"), "new");
    EXPECT_EQ(Get(u"\\new.txt"), "newer");
    // A missing target is a plain move.
    EXPECT_TRUE(MoveFileExW(u"\\new.txt", u"\\other.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Get(u"\\other.txt"), "newer");
}

// The hook sees each WriteFile's handle and byte count before it writes. A nonzero return fails
// that call with that code and writes nothing, so n is 0 and "defg" never reaches the file, which
// reads "abch".
TEST(Files, WriteHookFailsChosenWrites) {
    device::ScopedTempDevice dev;
    HANDLE h = Open(u"\\w.bin", GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<DWORD> seen;
    files::SetWriteHook([&](HANDLE, DWORD count) -> DWORD {
        seen.push_back(count);
        // Fails only the second call; calls 1 and 3 go through.
        return seen.size() == 2 ? ERROR_DISK_FULL : 0;
    });
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "abc", 3, &n, nullptr));
    EXPECT_FALSE(WriteFile(h, "defg", 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(WriteFile(h, "h", 1, &n, nullptr));
    files::SetWriteHook({});
    CloseHandle(h);
    EXPECT_EQ(seen, (std::vector<DWORD>{3, 4, 1}));
    EXPECT_EQ(Get(u"\\w.bin"), "abch");
}

TEST(Files, WriteHookFailsACopyAndTheTargetStays) {
    device::ScopedTempDevice dev;
    Put(u"\\from.txt", "new");
    Put(u"\\to.txt", "old");
    // This fails only calls whose handle is null. The expected failure below therefore relies on
    // the copy's writes reaching the hook with a null handle.
    files::SetWriteHook([](HANDLE file, DWORD) -> DWORD { return file ? 0 : ERROR_DISK_FULL; });
    EXPECT_FALSE(CopyFileW(u"\\from.txt", u"\\to.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    files::SetWriteHook({});
    EXPECT_EQ(Get(u"\\to.txt"), "old");
    // The pattern would also catch a name that holds "to.txt" inside it, such as a temporary made
    // beside the target.
    EXPECT_EQ(List(u"\\*to.txt*"), (std::vector<std::u16string>{u"to.txt"}));  // no half copy left beside it
}

// A pipe in the device folder: opening it for reading would wait for a writer
// for ever. Every call refuses it at once and leaves it where it is.
TEST(Files, APipeIsNeitherOpenedCopiedMovedNorDeleted) {
    device::ScopedTempDevice dev;
    const std::filesystem::path pipe = dev.dir() / "pipe";
    // The FIFO is made directly in the host folder, so the handheld calls meet it as an existing
    // entry named "\pipe".
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    Put(u"\\file.txt", "kept");
    struct Case {
        const char* what;
        std::function<BOOL()> call;
    };
    const Case cases[] = {
        {"open for reading",
         [] { return Open(u"\\pipe", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING) != INVALID_HANDLE_VALUE; }},
        {"open for writing", [] { return Open(u"\\pipe", GENERIC_WRITE, 0, OPEN_ALWAYS) != INVALID_HANDLE_VALUE; }},
        {"copy from it", [] { return CopyFileW(u"\\pipe", u"\\copy.txt", FALSE); }},
        {"copy over it", [] { return CopyFileW(u"\\file.txt", u"\\pipe", FALSE); }},
        {"move it", [] { return MoveFileW(u"\\pipe", u"\\moved"); }},
        {"move it over a file", [] { return MoveFileExW(u"\\pipe", u"\\file.txt", MOVEFILE_REPLACE_EXISTING); }},
        {"delete it", [] { return DeleteFileW(u"\\pipe"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each call runs on its own thread, so a call that blocks on the FIFO shows up as a
        // 30-second timeout instead of hanging the test.
        auto result = std::async(std::launch::async, [&] {
            const BOOL ok = c.call();
            return std::make_pair(ok, GetLastError());
        });
        if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "blocked on the pipe";
            // A reader and a writer at once: whatever waits on the pipe goes on.
            const int fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
            result.wait();
            ::close(fd);
        }
        const auto [ok, error] = result.get();
        EXPECT_FALSE(ok);
        // Every refusal uses ERROR_ACCESS_DENIED, and lstat confirms that the FIFO is still there
        // and still a FIFO.
        EXPECT_EQ(error, DWORD(ERROR_ACCESS_DENIED));
        struct stat st;
        ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    // Copying over the FIFO and moving it over the file both left file.txt intact, and no copy.txt
    // was made.
    EXPECT_EQ(Get(u"\\file.txt"), "kept");
    EXPECT_EQ(List(u"\\*.txt"), std::vector<std::u16string>{u"file.txt"});
}

namespace {

// Drops, from this process, the capabilities by which the superuser reads
// and writes every file, so that the file bits decide as for anyone else.
bool DropFileCapabilities() {
    // Version 3 uses two 32-bit data words, so capability n is bit n % 32 of word n / 32. A pid of
    // 0 means this process.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    // Clearing each capability from the permitted and inheritable sets as well as the effective
    // set keeps it from being raised again, here or in a child.
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
        data[cap / 32].inheritable &= ~(1u << (cap % 32));
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

// A file of another user's that only its owner may write is read-only to
// us, though the folder it lies in lets everyone write: it shows so, and it
// is neither written, replaced, copied over nor deleted. A file of ours with
// no write bit is read-only as ever. The other user's file is made as root;
// the calls run in a child that dropped root's right to write anything.
TEST(Files, AFileWeMayNotWriteIsReadOnly) {
    // Only root can chown a file to another user.
    if (::geteuid() != 0) GTEST_SKIP() << "making a file another user owns needs root";
    device::ScopedTempDevice dev;
    const std::filesystem::path docs = dev.dir() / "My Documents";
    ::chmod(docs.c_str(), 0777);
    Put(u"\\My Documents\\theirs.lu", "theirs");
    Put(u"\\My Documents\\mine.lu", "mine");
    Put(u"\\My Documents\\new.lu", "new");
    // Owner uid and gid 65534 are not ours, and mode 0644 leaves write to that owner only.
    ASSERT_EQ(::chown((docs / "theirs.lu").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod((docs / "theirs.lu").c_str(), 0644), 0);
    // This file is ours but has no write bit for anyone.
    ASSERT_EQ(::chmod((docs / "mine.lu").c_str(), 0444), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Starts at 100 when the capabilities could not be dropped, so the parent's failure count
        // shows that case apart.
        int failed = DropFileCapabilities() ? 0 : 100;
        for (const char16_t* file : {u"\\My Documents\\theirs.lu", u"\\My Documents\\mine.lu"}) {
            const std::string name = Utf16ToUtf8(file);
            auto check = [&](bool ok, const char* what) {
                if (!ok) std::fprintf(stderr, "%s: %s\n", name.c_str(), what);
                failed += !ok;
            };
            const DWORD attributes = GetFileAttributesW(file);
            check(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY), "not read-only");
            check(Open(file, GENERIC_WRITE, 0, OPEN_EXISTING) == INVALID_HANDLE_VALUE, "opened for writing");
            // Checked right after the refused open, before another call can change the last error.
            check(GetLastError() == ERROR_ACCESS_DENIED, "refused for another reason");
            check(!MoveFileExW(u"\\My Documents\\new.lu", file, MOVEFILE_REPLACE_EXISTING), "replaced");
            check(GetLastError() == ERROR_ACCESS_DENIED, "not replaced for another reason");
            // A save by replacement must also refuse. Because the folder is writable, a host
            // rename over the file would otherwise succeed whatever the file's own bits say.
            check(files::WriteFileReplacing(file, {reinterpret_cast<const BYTE*>("x"), 1}) == ERROR_ACCESS_DENIED,
                  "saved over");
            check(!CopyFileW(u"\\My Documents\\new.lu", file, FALSE), "copied over");
            check(!DeleteFileW(file), "deleted");
        }
        // _exit does not flush stdio streams, so the messages are flushed first.
        std::fflush(stderr);
        ::_exit(failed);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status is the number of failed checks in the child, plus 100 if dropping the
    // capabilities failed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed checks: " << WEXITSTATUS(status);
    struct stat st {};
    ASSERT_EQ(::stat((docs / "theirs.lu").c_str(), &st), 0);
    // If a refused call had recreated the file instead of leaving it, the owner would no longer be
    // 65534.
    EXPECT_EQ(st.st_uid, 65534u) << "the file changed hands";
    EXPECT_EQ(Get(u"\\My Documents\\theirs.lu"), "theirs");
    EXPECT_EQ(Get(u"\\My Documents\\mine.lu"), "mine");
    EXPECT_EQ(Get(u"\\My Documents\\new.lu"), "new");
    // Root itself may write the other user's file, as the kernel lets it.
    EXPECT_FALSE(GetFileAttributesW(u"\\My Documents\\theirs.lu") & FILE_ATTRIBUTE_READONLY);
}
