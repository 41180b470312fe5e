/*
 * Tests a Win32-style registry kept in an SQLite file under each device root. Values must come
 * back with their exact bytes and type, names compare without case but keep their first spelling,
 * enumeration follows creation order, and deleting a key takes its subtree and turns open handles
 * on it into ERROR_KEY_DELETED. Later tests damage, replace, lock or relink the file and write
 * from threads and forked processes; Spawn, Reap and WaitByte let children be started together
 * over pipes and their exit codes collected with a time limit.
 */
#include "platform/kernel/registry.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/kernel/testing.h"

namespace {

using Bytes = std::vector<BYTE>;

// UTF-16LE with an optional two-byte terminator; "Flash Disk" becomes 10 * 2 + 2 = 22 bytes.
Bytes Utf16Bytes(std::u16string_view s, bool terminator) {
    Bytes b(s.size() * 2 + (terminator ? 2 : 0), 0);
    for (size_t i = 0; i < s.size(); ++i) le::WriteU16(&b[i * 2], s[i]);
    return b;
}

std::string FileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a fresh device and leaves no connection behind, so forked
// children never inherit one.
class Registry : public ::testing::Test {
protected:
    void TearDown() override {
        // Restores the default wait, since some tests shorten it to make a locked write fail fast.
        registry::SetBusyTimeout(std::chrono::seconds(10));
        registry::CloseForTesting();
    }
    // Caller closes the handle; on failure the test records it and goes on with nullptr.
    HKEY Create(HKEY root, const char16_t* path) {
        HKEY h = nullptr;
        EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), ERROR_SUCCESS);
        return h;
    }
    device::ScopedTempDevice dev_;
};

// Runs fn in a child process; returns its exit code (fn's result), or -1 when
// it crashed or did not end within the limit (then it is killed).
pid_t Spawn(const std::function<int()>& fn) {
    pid_t pid = ::fork();
    // _exit skips static destructors and atexit handlers, so the child does not run the test
    // framework's shutdown or flush buffers copied from the parent. A failed fork returns -1,
    // which Reap maps to -1.
    if (pid == 0) ::_exit(fn());
    return pid;
}

// Exit codes above 255 do not survive, so fn's results are kept small.
int Reap(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
    if (pid < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        // A child ended by a signal counts as a crash, -1.
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0) return -1;
        // On timeout the child is killed and then waited for, so no zombie remains.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        // Polls every 5 ms with WNOHANG because waitpid itself has no timeout.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Waits for one byte on fd, at most a few seconds.
bool WaitByte(int fd) {
    pollfd p{fd, POLLIN, 0};
    char c;
    // Waits up to 20 seconds; false on timeout, poll error, or end of file when every write end
    // has closed.
    return ::poll(&p, 1, 20000) == 1 && ::read(fd, &c, 1) == 1;
}

TEST_F(Registry, ValuesRoundTripByteForByte) {
    // 3 MiB with a pattern that also changes every 2048 bytes, so a misplaced chunk would differ.
    Bytes big(3 << 20);
    for (size_t i = 0; i < big.size(); ++i) big[i] = BYTE(i * 7 + (i >> 11));
    struct Case {
        const char16_t* name;
        DWORD type;
        Bytes bytes;
    } cases[] = {
        {u"Dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        {u"Text", REG_SZ, Utf16Bytes(u"\\My Documents", true)},
        {u"Expand", REG_EXPAND_SZ, Utf16Bytes(u"%x%", true)},
        {u"Binary", REG_BINARY, {0, 1, 2, 0, 0xFF, 0x80}},
        {u"Multi", REG_MULTI_SZ, Utf16Bytes(u"Деловые, Личные", false)},  // no terminator
        {u"OddBytes", REG_MULTI_SZ, {0x41, 0x00, 0x42}},
        {u"Empty", REG_BINARY, {}},
        {u"TextAsBinaryBlock", REG_SZ, {0x02, 0x00, 0x00, 0x00, 0x00, 0xD8}},
        {u"Unknown type", 0x1234, {9}},
        {u"Big", REG_BINARY, big},
    };
    // The cases include data that does not fit its type: odd byte counts, a REG_SZ without text, a
    // MULTI_SZ without terminator, and an unnamed type number.
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Orvane\\Lumo");
    for (const auto& c : cases)
        ASSERT_EQ(RegSetValueExW(key, c.name, 0, c.type, c.bytes.data(), DWORD(c.bytes.size())), ERROR_SUCCESS)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    RegCloseKey(key);
    // Dropping the connection makes the reads below come from the file, not from state held in
    // this process.
    registry::CloseForTesting();  // read back from the file, not from this process's state

    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Orvane\\Lumo", 0, KEY_READ, &key), ERROR_SUCCESS);
    for (const auto& c : cases) {
        // 99 is a sentinel; the first query passes no buffer to learn the type and size only.
        DWORD type = 99, size = 0;
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        ASSERT_EQ(size, c.bytes.size());
        // The buffer is 8 bytes larger than needed, and room must come back as the value's exact
        // size, not the buffer's.
        Bytes got(size + 8, 0xEE);
        DWORD room = DWORD(got.size());
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, got.data(), &room), ERROR_SUCCESS);
        EXPECT_EQ(room, c.bytes.size());
        got.resize(room);
        EXPECT_TRUE(got == c.bytes);
    }
    RegCloseKey(key);
}

TEST_F(Registry, QueryReportsSizeAndShortBuffers) {
    HKEY key = Create(HKEY_CURRENT_USER, u"ControlPanel");
    const Bytes text = Utf16Bytes(u"Flash Disk", true);  // 22 bytes
    ASSERT_EQ(RegSetValueExW(key, u"Folder", 0, REG_SZ, text.data(), DWORD(text.size())), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Folder", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 22u);

    // 10 bytes is too small for the 22-byte value.
    Bytes small(10, 0xAB);
    size = DWORD(small.size());
    EXPECT_EQ(RegQueryValueExW(key, u"Folder", nullptr, &type, small.data(), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 22u);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(small, Bytes(10, 0xAB));  // nothing written past or into a short buffer

    Bytes exact(22);
    size = 22;
    EXPECT_EQ(RegQueryValueExW(key, u"Folder", nullptr, nullptr, exact.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(exact, text);

    // The size must be set again because the last query changed it.
    size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, exact.data(), &size), ERROR_FILE_NOT_FOUND);
    // A data buffer with no size pointer is refused.
    EXPECT_EQ(RegQueryValueExW(key, u"Folder", nullptr, &type, exact.data(), nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteValueW(key, u"Missing"), ERROR_FILE_NOT_FOUND);
    // Deletion finds the value without regard to case.
    EXPECT_EQ(RegDeleteValueW(key, u"FOLDER"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, u"Folder", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(Registry, NamesIgnoreCaseAndKeepTheirSpelling) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Quorvant\\ORVO\\ДЕЛОВЫЕ");
    DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key, u"Имя", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    RegCloseKey(key);

    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\quorvant\\orvo\\деловые", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD two = 2, size = 4, got = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"иМЯ", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
    EXPECT_EQ(got, 1u);
    // Rewriting under another spelling replaces the value, keeping its name.
    ASSERT_EQ(RegSetValueExW(key, u"ИМЯ", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), ERROR_SUCCESS);
    // The rewrite under ИМЯ keeps the spelling first stored, so only Имя is listed.
    EXPECT_EQ(registry::ValueNames(key), std::vector<std::u16string>{u"Имя"});
    RegCloseKey(key);

    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\QUORVANT\\Orvo", 0, KEY_READ, &parent), ERROR_SUCCESS);
    EXPECT_EQ(registry::SubkeyNames(parent), std::vector<std::u16string>{u"ДЕЛОВЫЕ"});
    DWORD disposition = 0;
    HKEY again = nullptr;
    // A zero access mask still opens an existing key, and disposition reports that nothing was
    // created.
    ASSERT_EQ(RegCreateKeyExW(parent, u"Деловые", 0, nullptr, 0, 0, nullptr, &again, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(registry::ReadDword(HKEY_LOCAL_MACHINE, u"Software\\Quorvant\\ORVO\\деловые", u"имя"), 2u);
    RegCloseKey(again);
    RegCloseKey(parent);
}

TEST_F(Registry, CreateMakesIntermediateKeysAndTellsWhetherNew) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Quillon\\Purgo\\queue", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    // Leading and trailing backslashes are ignored, so this names the key just created.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\Software\\Quillon\\Purgo\\queue\\", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);

    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Quillon", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // Non-null sentinel shows that a failed open sets the output to nullptr.
    key = reinterpret_cast<HKEY>(uintptr_t(1));
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Quillon\\Missing", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    // The roots are separate trees.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Quillon", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// The KEY_READ mask does not stop writes through the handle.
TEST_F(Registry, KeyOpenedForReadingCanBeWritten) {
    RegCloseKey(Create(HKEY_CURRENT_USER, u"MUI"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"MUI", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD lang = 1049;
    EXPECT_EQ(RegSetValueExW(key, u"CurLang", 0, REG_DWORD, reinterpret_cast<BYTE*>(&lang), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, u"MUI", u"CurLang"), 1049u);
}

TEST_F(Registry, DefaultValueIsTheEmptyName) {
    HKEY key = Create(HKEY_CLASSES_ROOT, u".html");
    const Bytes cls = Utf16Bytes(u"htmlfile", true);
    // A null value name stores the default value, read back below under the empty name.
    ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, cls.data(), DWORD(cls.size())), ERROR_SUCCESS);
    Bytes got(64);
    DWORD size = DWORD(got.size());
    EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, nullptr, got.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, cls.size());
    RegCloseKey(key);
    EXPECT_EQ(registry::ReadString(HKEY_CLASSES_ROOT, u".HTML", u""), u"htmlfile");
}

// Neither subkeys nor values are sorted: both come back in the order they were made.
TEST_F(Registry, EnumerationFollowsCreationOrder) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Init");
    for (const char16_t* sub : {u"b", u"C", u"a"}) RegCloseKey(Create(key, sub));
    for (const char16_t* name : {u"Launch2", u"launch10", u"Launch1"})
        ASSERT_EQ(RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>("x"), 1), ERROR_SUCCESS);
    // Rewriting a value keeps its place.
    ASSERT_EQ(RegSetValueExW(key, u"LAUNCH2", 0, REG_DWORD, reinterpret_cast<const BYTE*>("abcd"), 4), ERROR_SUCCESS);

    std::vector<std::u16string> keys, values;
    std::vector<DWORD> types;
    for (DWORD i = 0;; ++i) {
        WCHAR name[16];
        DWORD cch = 16;
        LONG r = RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(r, ERROR_SUCCESS);
        // On success cch is the name's length without its terminator.
        EXPECT_EQ(cch, std::char_traits<char16_t>::length(name));
        keys.push_back(name);
        ASSERT_LT(i, 10u);
    }
    for (DWORD i = 0;; ++i) {
        WCHAR name[16];
        DWORD cch = 16, type = 0, size = 8;
        BYTE data[8];
        LONG r = RegEnumValueW(key, i, name, &cch, nullptr, &type, data, &size);
        if (r == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(r, ERROR_SUCCESS);
        values.push_back(name);
        types.push_back(type);
        ASSERT_LT(i, 10u);
    }
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"b", u"C", u"a"}));
    EXPECT_EQ(values, (std::vector<std::u16string>{u"Launch2", u"launch10", u"Launch1"}));
    EXPECT_EQ(types, (std::vector<DWORD>{REG_DWORD, REG_BINARY, REG_BINARY}));

    // Short buffers: the name's length (without terminator) or the data's size.
    WCHAR name[8];
    // launch10 has 8 characters; with room for 5 the call fails and cch reports 8, the length
    // without terminator.
    DWORD cch = 5;
    EXPECT_EQ(RegEnumValueW(key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(cch, 8u);
    cch = 8;
    // Launch2 now holds 4 bytes, so a 2-byte buffer fails and size reports 4.
    DWORD size = 2;
    BYTE data[2];
    EXPECT_EQ(RegEnumValueW(key, 0, name, &cch, nullptr, nullptr, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    // Room for one character cannot hold "b" plus its terminator.
    cch = 1;
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    // A change between steps is seen: index 1 after deleting index 0.
    cch = 8;
    // Deleting "B" removes "b" regardless of case, so the list becomes C, a and index 1 now finds
    // "a".
    ASSERT_EQ(RegEnumKeyExW(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyW(key, u"B"), ERROR_SUCCESS);
    cch = 8;
    ASSERT_EQ(RegEnumKeyExW(key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"a");
    RegCloseKey(key);
}

TEST_F(Registry, DeleteKeyTakesItsSubtree) {
    HKEY queue = Create(HKEY_LOCAL_MACHINE, u"Software\\Quillon\\Purgo\\queue");
    // Creates three levels at once below an open handle.
    HKEY entry = Create(queue, u"0\\deep\\deeper");
    ASSERT_EQ(RegSetValueExW(entry, u"Operation", 0, REG_DWORD, reinterpret_cast<const BYTE*>("\1\0\0\0"), 4),
              ERROR_SUCCESS);
    RegCloseKey(Create(queue, u"1"));

    // Deletes 0 with its subtree even though keys and a value lie beneath it.
    EXPECT_EQ(RegDeleteKeyW(queue, u"0"), ERROR_SUCCESS);
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExW(queue, u"0\\deep", 0, 0, &h), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry::SubkeyNames(queue), std::vector<std::u16string>{u"1"});
    EXPECT_EQ(RegDeleteKeyW(queue, u"0"), ERROR_FILE_NOT_FOUND);

    // A handle still open on a deleted key fails cleanly.
    DWORD size = 4;
    BYTE buf[4];
    WCHAR name[8];
    DWORD cch = 8;
    // The handle on 0\deep\deeper outlived its key; each call through it reports
    // ERROR_KEY_DELETED.
    EXPECT_EQ(RegQueryValueExW(entry, u"Operation", nullptr, nullptr, buf, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueExW(entry, u"Flags", 0, REG_DWORD, buf, 4), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteValueW(entry, u"Operation"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumValueW(entry, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegOpenKeyExW(entry, u"", 0, 0, &h), ERROR_KEY_DELETED);
    EXPECT_EQ(RegOpenKeyExW(entry, u"x", 0, 0, &h), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCreateKeyExW(entry, u"x", 0, nullptr, 0, 0, nullptr, &h, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegFlushKey(entry), ERROR_KEY_DELETED);
    // Closing such a handle still succeeds and frees it.
    EXPECT_EQ(RegCloseKey(entry), ERROR_SUCCESS);

    // A new key of the same name is a new key; the roots stay.
    RegCloseKey(Create(queue, u"0"));
    // The new 0 is placed after 1, as the newest key, not where the deleted one stood.
    EXPECT_EQ(registry::SubkeyNames(queue), (std::vector<std::u16string>{u"1", u"0"}));
    // An empty subkey name on a root would delete the root itself and is refused.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);
    RegCloseKey(queue);
}

TEST_F(Registry, BadHandlesAndArguments) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software");
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle is invalid afterwards; closing it again is an error.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExW(nullptr, u"x", 0, REG_DWORD, nullptr, 0), ERROR_INVALID_HANDLE);
    // Null data with a nonzero size is refused.
    EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"x", 0, REG_DWORD, nullptr, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, 0, nullptr), ERROR_INVALID_PARAMETER);
    // Closing a predefined root succeeds and leaves it usable, as the flush after shows.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(Registry, Conveniences) {
    EXPECT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"ControlPanel", u"Contrast", 31), ERROR_SUCCESS);
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, u"controlpanel", u"CONTRAST"), 31u);
    EXPECT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, u"Software\\Quorvant\\Numora", u"RegResult", u"3,5"),
              ERROR_SUCCESS);
    auto raw = registry::ReadValue(HKEY_LOCAL_MACHINE, u"Software\\Quorvant\\Numora", u"RegResult");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, REG_SZ);
    EXPECT_EQ(raw->bytes, Utf16Bytes(u"3,5", true));
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, u"Software\\Quorvant\\Numora", u"RegResult"), u"3,5");
    // A string value is no DWORD; a read does not create the key.
    EXPECT_FALSE(registry::ReadDword(HKEY_LOCAL_MACHINE, u"Software\\Quorvant\\Numora", u"RegResult"));
    LONG error = 0;
    // The optional error output reports why nothing was read.
    EXPECT_FALSE(registry::ReadValue(HKEY_LOCAL_MACHINE, u"Software\\Nobody", u"x", &error));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    registry::Key key;
    EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, u"Software\\Nobody"), ERROR_FILE_NOT_FOUND);
    // A Key that failed to open tests false.
    EXPECT_FALSE(key);
}

TEST_F(Registry, EachDeviceRootHasItsOwnRegistry) {
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, u"Software", u"Here", 1), ERROR_SUCCESS);
    // The registry file is made under .system in the device directory on first write.
    EXPECT_TRUE(std::filesystem::is_regular_file(dev_.dir() / ".system" / "registry.sqlite3"));
    HKEY old = Create(HKEY_LOCAL_MACHINE, u"Software");
    {
        device::ScopedTempDevice other;
        // A new device root has its own empty registry.
        EXPECT_FALSE(registry::ReadDword(HKEY_LOCAL_MACHINE, u"Software", u"Here"));
        DWORD size = 0;
        // Handles opened under another device root become invalid once the root changes.
        EXPECT_EQ(RegQueryValueExW(old, u"Here", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
        // Closes the inner device's connection before that device is destroyed.
        registry::CloseForTesting();
    }
    // Going back to the first root reaches its file again, with the value intact.
    device::SetRoot(dev_.dir());
    EXPECT_EQ(registry::ReadDword(HKEY_LOCAL_MACHINE, u"Software", u"Here"), 1u);
}

TEST_F(Registry, DamagedFileIsReportedAndKept) {
    const auto file = dev_.dir() / ".system" / "registry.sqlite3";
    std::filesystem::create_directories(file.parent_path());
    // 8 KiB of bytes that are not a database, written where the registry file belongs.
    std::string garbage(8192, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char(i * 131 + 17);
    std::ofstream(file, std::ios::binary) << garbage;

    HKEY key = reinterpret_cast<HKEY>(uintptr_t(1));
    DWORD size = 4, disposition = 0;
    BYTE buf[4] = {};
    WCHAR name[8];
    DWORD cch = 8;
    // Every call fails with ERROR_BADDB, and an open sets its output handle to nullptr.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, 0, &key), ERROR_BADDB);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, nullptr, 0, 0, nullptr, &key, &disposition),
              ERROR_BADDB);
    EXPECT_EQ(RegQueryValueExW(HKEY_LOCAL_MACHINE, u"x", nullptr, nullptr, buf, &size), ERROR_BADDB);
    EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"x", 0, REG_BINARY, buf, 4), ERROR_BADDB);
    EXPECT_EQ(RegDeleteValueW(HKEY_LOCAL_MACHINE, u"x"), ERROR_BADDB);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"x"), ERROR_BADDB);
    EXPECT_EQ(RegEnumKeyExW(HKEY_LOCAL_MACHINE, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_BADDB);
    EXPECT_EQ(RegEnumValueW(HKEY_LOCAL_MACHINE, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_BADDB);
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_BADDB);
    EXPECT_FALSE(registry::ReadDword(HKEY_LOCAL_MACHINE, u"Software", u"x"));
    // The damaged file is neither replaced nor repaired.
    EXPECT_EQ(FileBytes(file), garbage);
}

TEST_F(Registry, DamagedPagesNeverCrash) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Orvane\\Lumo");
    Bytes block(20000, 0x5A);
    for (int i = 0; i < 20; ++i) {
        RegCloseKey(Create(key, FormatW(u"k%d", i).c_str()));
        // Value sizes fall as 20000 / (i + 1), from 20000 bytes down to 1000, so the data spans
        // many pages.
        ASSERT_EQ(registry::Write(key, FormatW(u"v%d", i), REG_BINARY, block.data(), block.size() / (i + 1)),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
    registry::CloseForTesting();  // the last connection folds the log into the file
    // Only the database file is read and rewritten after the close.
    const auto file = registry::DatabasePath();
    std::string bytes = FileBytes(file);
    ASSERT_GT(bytes.size(), 8192u);
    // Keep the header page, scramble the rest.
    for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = char((i * 2654435761u) >> 13);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    // Each call may succeed or fail, but only with one of these codes.
    const std::vector<LONG> fine = {ERROR_SUCCESS, ERROR_BADDB, ERROR_FILE_NOT_FOUND, ERROR_NO_MORE_ITEMS,
                                    ERROR_KEY_DELETED};
    auto ok = [&](LONG r) { return std::find(fine.begin(), fine.end(), r) != fine.end(); };
    int bad = 0;
    HKEY h = nullptr;
    LONG r = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Orvane\\Lumo", 0, 0, &h);
    EXPECT_TRUE(ok(r)) << r;
    bad += r == ERROR_BADDB;
    // Falls back to the root when the open failed.
    HKEY on = h ? h : HKEY_LOCAL_MACHINE;
    for (int i = 0; i < 20; ++i) {
        Bytes out(block.size());
        DWORD size = DWORD(out.size());
        WCHAR name[16];
        DWORD cch = 16;
        const LONG results[] = {
            RegQueryValueExW(on, FormatW(u"v%d", i).c_str(), nullptr, nullptr, out.data(), &size),
            RegEnumValueW(on, DWORD(i), name, &cch, nullptr, nullptr, nullptr, nullptr),
            RegSetValueExW(on, FormatW(u"n%d", i).c_str(), 0, REG_BINARY, block.data(), 4000),
            RegDeleteKeyW(on, FormatW(u"k%d", i).c_str()),
        };
        for (LONG res : results) {
            EXPECT_TRUE(ok(res)) << res;
            bad += res == ERROR_BADDB;
        }
    }
    // At least one call must notice the damage.
    EXPECT_GT(bad, 0);
    if (h) RegCloseKey(h);
}

TEST_F(Registry, ForeignOrUnreachableFileIsReported) {
    const auto file = dev_.dir() / ".system" / "registry.sqlite3";
    std::filesystem::create_directories(file.parent_path());
    {
        // Another program's database, or a later format of ours.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // A user_version the registry does not know marks the file as not its own.
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); PRAGMA user_version=7", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // That file is reported as a bad database and not taken over.
    EXPECT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, u"Software", u"x", 1), ERROR_BADDB);
    registry::CloseForTesting();
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);  // a folder where the file belongs
    // A directory in the file's place cannot be opened.
    EXPECT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, u"Software", u"x", 1), ERROR_CANTOPEN);
    std::filesystem::remove(file);
    // A link to a file elsewhere is not followed.
    const auto elsewhere = dev_.dir() / "elsewhere.sqlite3";
    std::ofstream(elsewhere, std::ios::binary).flush();
    std::filesystem::create_symlink(elsewhere, file);
    // Open refuses a symbolic link at the file's path instead of writing through it.
    EXPECT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, u"Software", u"x", 1), ERROR_CANTOPEN);
    // The link's target stays empty.
    EXPECT_EQ(std::filesystem::file_size(elsewhere), 0u);
    std::filesystem::remove(file);
    // Once the obstacle is gone the registry works again.
    EXPECT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, u"Software", u"x", 1), ERROR_SUCCESS);
}

TEST_F(Registry, LockedFileFailsWritesButStillReads) {
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, u"Software", u"x", 5), ERROR_SUCCESS);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(registry::DatabasePath().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE holds the write lock in a second connection until COMMIT.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // A short wait makes writes give up quickly.
    registry::SetBusyTimeout(std::chrono::milliseconds(200));
    EXPECT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, u"Software", u"x", 6), ERROR_CANTWRITE);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software"), ERROR_CANTWRITE);
    // Reads still succeed and see the value from before the lock.
    EXPECT_EQ(registry::ReadDword(HKEY_LOCAL_MACHINE, u"Software", u"x"), 5u);
    // Committing releases the lock, and the next write goes through.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, u"Software", u"x", 6), ERROR_SUCCESS);
}

// Four threads write 100 distinct names each; all 400 must be present.
TEST_F(Registry, ThreadsOfOneProcessShareTheConnection) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
                registry::WriteDword(HKEY_LOCAL_MACHINE, u"Software\\Threads", FormatW(u"t%d-%d", t, i), DWORD(i));
        });
    for (auto& t : threads) t.join();
    registry::Key key;
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, u"Software\\Threads"), ERROR_SUCCESS);
    EXPECT_EQ(registry::ValueNames(key.get()).size(), 400u);
}

// Eight children wait on a pipe, then each creates the same key and writes 1000 values, p and i
// packed as two little-endian words. A child returns 10 if it created the key and 0 otherwise; 2,
// 3 and 4 mark the step that failed.
TEST_F(Registry, EightProcessesWritingAtOnceLoseNothing) {
    // The registry file does not exist yet: the children also race to make it
    // and the key, and exactly one of them creates the key.
    constexpr int kProcs = 8, kValues = 1000, kCreated = 10;
    registry::CloseForTesting();
    // go[0] is read by the children, go[1] written once by the parent to start them all.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> kids;
    for (int p = 0; p < kProcs; ++p)
        kids.push_back(Spawn([&, p] {
            ::close(go[1]);
            // Each child takes one byte, so eight bytes release all eight.
            if (!WaitByte(go[0])) return 2;
            HKEY key = nullptr;
            DWORD disposition = 0;
            if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                &disposition) != ERROR_SUCCESS)
                return 3;
            for (int i = 0; i < kValues; ++i) {
                BYTE v[8];
                le::WriteU32(v, DWORD(p));
                le::WriteU32(v + 4, DWORD(i));
                std::u16string name = FormatW(u"p%d-v%d", p, i);
                if (RegSetValueExW(key, name.c_str(), 0, REG_BINARY, v, 8) != ERROR_SUCCESS) return 4;
            }
            RegCloseKey(key);
            // Only the child that made the key returns 10.
            return disposition == REG_CREATED_NEW_KEY ? kCreated : 0;
        }));
    ::close(go[0]);
    // Start them together.
    ASSERT_EQ(::write(go[1], "gggggggg", kProcs), kProcs);
    ::close(go[1]);
    std::vector<int> results;
    // A child that crashed or timed out shows as -1 here.
    for (pid_t k : kids) results.push_back(Reap(k));
    std::sort(results.begin(), results.end());
    std::vector<int> expected(kProcs, 0);
    // After sorting: seven zeros and one 10, so exactly one child reported creating the key.
    expected.back() = kCreated;
    EXPECT_EQ(results, expected);

    registry::Key key;
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, u"Software\\Shared"), ERROR_SUCCESS);
    // 8 * 1000 = 8000 values, none lost.
    EXPECT_EQ(registry::ValueNames(key.get()).size(), size_t(kProcs * kValues));
    int wrong = 0;
    for (int p = 0; p < kProcs; ++p)
        for (int i = 0; i < kValues; ++i) {
            // Names are looked up in upper case, so this also checks case-insensitive lookup
            // across processes.
            auto v = registry::Read(key.get(), FormatW(u"P%d-V%d", p, i));
            if (!v || v->type != REG_BINARY || v->bytes.size() != 8 || le::ReadU32(v->bytes.data()) != DWORD(p) ||
                le::ReadU32(v->bytes.data() + 4) != DWORD(i))
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

// Child and parent each write a value and the other reads it, handing turns over two pipes.
TEST_F(Registry, AnotherProcessSeesAWriteAtOnce) {
    HKEY key = Create(HKEY_CURRENT_USER, u"ControlPanel");
    RegCloseKey(key);
    registry::CloseForTesting();
    int up[2], down[2];
    ASSERT_EQ(::pipe(up), 0);
    ASSERT_EQ(::pipe(down), 0);
    // Exit codes 2 to 5 mark the step where the child failed.
    pid_t kid = Spawn([&] {
        // Writes, tells the parent, waits, then checks the parent's answer.
        if (registry::WriteDword(HKEY_CURRENT_USER, u"ControlPanel", u"IsRotate", 1) != ERROR_SUCCESS) return 2;
        if (::write(up[1], "w", 1) != 1) return 3;
        if (!WaitByte(down[0])) return 4;
        return registry::ReadDword(HKEY_CURRENT_USER, u"ControlPanel", u"Contrast") == 40u ? 0 : 5;
    });
    // The parent keeps a handle open across the child's write.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel", 0, KEY_READ, &key), ERROR_SUCCESS);
    // After the child's byte, the parent's handle, opened before the write, sees IsRotate at once.
    ASSERT_TRUE(WaitByte(up[0]));
    DWORD v = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"IsRotate", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    // The parent's write must be what the child reads back once signalled.
    EXPECT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"ControlPanel", u"Contrast", 40), ERROR_SUCCESS);
    ASSERT_EQ(::write(down[1], "r", 1), 1);
    // 0 means the child's read found 40.
    EXPECT_EQ(Reap(kid), 0);
    RegCloseKey(key);
    for (int fd : {up[0], up[1], down[0], down[1]}) ::close(fd);
}

TEST_F(Registry, KeyDeletedByAnotherProcessWhileOpen) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Gone\\Sub");
    ASSERT_EQ(registry::Write(key, u"x", REG_DWORD, "\1\0\0\0", 4), ERROR_SUCCESS);
    // The open handle stays usable across this close; only the deletion changes its answer.
    registry::CloseForTesting();
    // The child deletes the parent key Gone, taking Sub with it.
    pid_t kid = Spawn([] { return RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Gone") == ERROR_SUCCESS ? 0 : 1; });
    ASSERT_EQ(Reap(kid), 0);
    DWORD size = 4;
    BYTE buf[4];
    // A deletion in another process reaches this process's handle as ERROR_KEY_DELETED.
    EXPECT_EQ(RegQueryValueExW(key, u"x", nullptr, nullptr, buf, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueExW(key, u"x", 0, REG_DWORD, buf, 4), ERROR_KEY_DELETED);
    // Closing the stale handle still succeeds.
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_FALSE(registry::ReadDword(HKEY_LOCAL_MACHINE, u"Software\\Gone\\Sub", u"x"));
}

}  // namespace
