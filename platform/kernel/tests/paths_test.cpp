#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/device.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/testing.h"

namespace {

void MakeFile(LPCWSTR path, const char* text) {
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, text, DWORD(strlen(text)), &written, nullptr));
    CloseHandle(h);
}

}  // namespace

TEST(HandheldPaths, NamesMatchIgnoringCase) {
    device::ScopedTempDevice dev;
    MakeFile(u"\\My Documents\\book.lu", "data");
    HANDLE h =
        CreateFileW(u"\\MY DOCUMENTS\\BOOK.LU", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[8] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &read, nullptr));
    EXPECT_EQ(std::string(buf, read), "data");
    CloseHandle(h);
    // Forward slashes and a missing leading separator name the same file.
    EXPECT_EQ(device::HostPath(u"my documents/Book.lu"), dev.dir() / "My Documents" / "book.lu");
    // A new entry keeps the spelling it was given, inside the existing folder.
    EXPECT_EQ(device::HostPath(u"\\my documents\\New.TXT"), dev.dir() / "My Documents" / "New.TXT");
    EXPECT_EQ(device::HandheldPath(dev.dir() / "My Documents" / "book.lu"), u"\\My Documents\\book.lu");
    EXPECT_EQ(device::HandheldPath(dev.dir()), u"\\");
    EXPECT_EQ(device::HandheldPath("/etc/passwd"), u"");
}

TEST(HandheldPaths, NothingLeavesTheRoot) {
    device::ScopedTempDevice dev;
    std::filesystem::create_symlink("/etc", dev.dir() / "My Documents" / "out");
    std::filesystem::create_symlink("/etc/passwd", dev.dir() / "My Documents" / "pw");
    std::filesystem::create_symlink("../Windows", dev.dir() / "My Documents" / "win");
    std::filesystem::create_directories(dev.dir() / ".system");
    struct Case {
        const char16_t* path;
        DWORD error;  // 0: allowed
    } cases[] = {
        {u"\\..\\..\\etc\\passwd", ERROR_ACCESS_DENIED},
        {u"\\My Documents\\..\\..\\etc\\passwd", ERROR_ACCESS_DENIED},
        {u"\\My Documents\\out\\passwd", ERROR_ACCESS_DENIED},
        {u"\\My Documents\\pw", ERROR_ACCESS_DENIED},
        {u"\\.system\\registry.db", ERROR_ACCESS_DENIED},
        {u"\\.SYSTEM", ERROR_ACCESS_DENIED},
        {u"\\My Documents\\a*b", ERROR_INVALID_NAME},
        {u"\\My Documents\\..\\Windows", 0},
        {u"\\My Documents\\win", 0},  // a link that stays inside
    };
    for (const Case& c : cases) {
        SetLastError(0);
        DWORD attrs = GetFileAttributesW(c.path);
        if (c.error) {
            EXPECT_EQ(attrs, INVALID_FILE_ATTRIBUTES) << Utf16ToUtf8(c.path);
            EXPECT_EQ(GetLastError(), c.error) << Utf16ToUtf8(c.path);
            EXPECT_EQ(CreateFileW(c.path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
        } else {
            EXPECT_EQ(attrs, DWORD(FILE_ATTRIBUTE_DIRECTORY)) << Utf16ToUtf8(c.path);
        }
    }
    // A link back to the root does not reach the layer's own folder behind it,
    // however deep the link sits or however the folder's name is spelt.
    std::ofstream(dev.dir() / ".system" / "registry.sqlite3") << "db";
    std::filesystem::create_symlink(dev.dir(), dev.dir() / "Windows" / "root");
    std::filesystem::create_symlink("..", dev.dir() / "Windows" / "up");
    for (const char16_t* path :
         {u"\\Windows\\root\\.system\\registry.sqlite3", u"\\Windows\\up\\.System",
          u"\\Windows\\up\\Windows\\root\\.SYSTEM\\registry.sqlite3", u"\\Windows\\root\\.system\\new.txt"}) {
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES) << Utf16ToUtf8(path);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << Utf16ToUtf8(path);
        EXPECT_EQ(CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
        EXPECT_FALSE(DeleteFileW(path)) << Utf16ToUtf8(path);
        EXPECT_FALSE(CopyFileW(path, u"\\My Documents\\copy", FALSE)) << Utf16ToUtf8(path);
    }
    EXPECT_TRUE(std::filesystem::exists(dev.dir() / ".system" / "registry.sqlite3"));
    EXPECT_FALSE(std::filesystem::exists(dev.dir() / ".system" / "new.txt"));
    EXPECT_EQ(GetFileAttributesW(u"\\Windows\\up\\My Documents"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    // Links out are not listed, nor links to folders, which could lead a walk in circles.
    MakeFile(u"\\My Documents\\real.txt", "");
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(u"\\My Documents\\*", &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(fd.cFileName), u"real.txt");
    EXPECT_FALSE(FindNextFileW(find, &fd));
    FindClose(find);
    // The link out cannot be written through either.
    EXPECT_EQ(CreateFileW(u"\\My Documents\\out\\x", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// A path that goes on below a folder that is not there names a place under
// that folder however long it is; what lies before it is checked as ever.
TEST(HandheldPaths, ALongPathBelowAMissingFolderStaysUnderIt) {
    device::ScopedTempDevice dev;
    std::filesystem::create_symlink("/etc", dev.dir() / "My Documents" / "out");
    std::u16string tail;
    std::string hostTail;
    for (int i = 0; i < 2000; ++i) {
        tail += u"\\a";
        hostTail += "/a";
    }
    device::ResolvedPath r;
    ASSERT_TRUE(device::ResolvePath(u"\\My Documents\\missing" + tail, &r));
    EXPECT_FALSE(r.exists);
    EXPECT_FALSE(r.parentExists);
    EXPECT_EQ(r.host, std::filesystem::path((dev.dir() / "My Documents" / "missing").string() + hostTail));
    for (const std::u16string& path : {u"\\My Documents\\out" + tail, u"\\.system\\missing" + tail})
        EXPECT_FALSE(device::ResolvePath(path, &r)) << Utf16ToUtf8(path.substr(0, 40));
}

TEST(HandheldPaths, StorageCardsAreTemporaryFolders) {
    device::ScopedTempDevice dev;
    ASSERT_TRUE(CreateDirectoryW(u"\\Storage Card", nullptr));
    ASSERT_TRUE(device::AddCard(u"SD Card"));
    ASSERT_TRUE(CreateDirectoryW(u"\\Storage Card\\Sub", nullptr));
    const DWORD card = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY;
    EXPECT_EQ(GetFileAttributesW(u"\\storage card"), card);
    EXPECT_EQ(GetFileAttributesW(u"\\SD Card"), card);
    EXPECT_EQ(GetFileAttributesW(u"\\Storage Card\\Sub"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesW(u"\\My Documents"), DWORD(FILE_ATTRIBUTE_DIRECTORY));

    // The root listing shows the cards with their attributes and never the layer's own folder.
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(u"\\*.*", &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::vector<std::u16string> cards, all;
    do {
        all.push_back(fd.cFileName);
        if ((fd.dwFileAttributes & card) == card) cards.push_back(fd.cFileName);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    EXPECT_EQ(cards, (std::vector<std::u16string>{u"SD Card", u"Storage Card"}));
    EXPECT_TRUE(std::filesystem::exists(dev.dir() / ".system"));
    for (const auto& name : all) EXPECT_NE(name, u".system");
}

// --card: the card stands for a host folder outside the device folder, in
// this process and (DEVICE_CARD) in those it starts; nothing through it
// leaves that folder, and a folder overlapping the device's is refused.
TEST(HandheldPaths, TheCardCanStandForAHostFolder) {
    device::ScopedTempDevice dev;
    std::string made = (std::filesystem::temp_directory_path() / "card-XXXXXX").string();
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    const std::filesystem::path drive = std::filesystem::canonical(made);
    std::string error;
    ASSERT_TRUE(device::MapCard(drive, &error)) << error;
    EXPECT_EQ(device::CardFolder(), drive);
    EXPECT_STREQ(std::getenv("DEVICE_CARD"), drive.c_str());

    MakeFile(u"\\storage card\\backup.qvs", "data");
    EXPECT_TRUE(std::filesystem::exists(drive / "backup.qvs"));
    EXPECT_FALSE(std::filesystem::exists(dev.dir() / "Storage Card" / "backup.qvs"));
    EXPECT_EQ(device::HandheldPath(drive / "backup.qvs"), u"\\Storage Card\\backup.qvs");
    const DWORD card = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY;
    EXPECT_EQ(GetFileAttributesW(u"\\Storage Card"), card);
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(u"\\*.*", &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    bool listed = false;
    do listed = listed || (std::u16string(fd.cFileName) == u"Storage Card" && fd.dwFileAttributes == card);
    while (FindNextFileW(find, &fd));
    FindClose(find);
    EXPECT_TRUE(listed);
    // Nothing climbs out of the card's folder, by name or by a link.
    std::filesystem::create_symlink(drive.parent_path(), drive / "up");
    EXPECT_EQ(GetFileAttributesW(u"\\Storage Card\\up"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(GetFileAttributesW(u"\\Storage Card\\..\\.system"), INVALID_FILE_ATTRIBUTES);

    for (const std::filesystem::path& refused :
         {drive / "backup.qvs", drive / "missing", dev.dir() / "My Documents", dev.dir().parent_path()}) {
        EXPECT_FALSE(device::MapCard(refused, &error)) << refused;
        EXPECT_EQ(device::CardFolder(), drive) << refused;
    }
    ASSERT_TRUE(device::MapCard({}, &error));
    EXPECT_EQ(std::getenv("DEVICE_CARD"), nullptr);
    EXPECT_EQ(device::HostPath(u"\\Storage Card"), dev.dir() / "Storage Card");
    std::filesystem::remove_all(drive);
}

namespace {

std::filesystem::path MakeHostFolder(const char* stem) {
    std::string made = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!::mkdtemp(made.data())) return {};
    return std::filesystem::canonical(made);
}

std::string ReadHost(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// A card, or any folder mapped from the host, comes from elsewhere: its links
// lead nowhere outside it, not into the device, and the device's links lead
// into no mapped folder. What such a link names is refused to every call, so
// nothing reads, writes, copies or lists through it.
TEST(HandheldPaths, LinksKeepToTheFolderThatHoldsThem) {
    device::ScopedTempDevice dev;
    const std::filesystem::path root = device::Root();
    MakeFile(u"\\My Documents\\book.lu", "book");
    const std::filesystem::path docs = MakeHostFolder("docs"), card = MakeHostFolder("card");
    ASSERT_FALSE(docs.empty());
    ASSERT_FALSE(card.empty());
    ASSERT_TRUE(device::AddCard(u"SD Card"));

    // Plants the same links in a folder: three out, one that stays inside.
    auto plant = [&](const std::filesystem::path& host) {
        std::filesystem::create_directories(host / "sub");
        std::ofstream(host / "sub" / "in.txt") << "in";
        std::filesystem::create_symlink(root / "My Documents" / "book.lu", host / "pic.ovx.~sav");
        std::filesystem::create_symlink(root / "My Documents", host / "device");
        std::filesystem::create_symlink(root, host / "root");
        std::filesystem::create_symlink("sub/in.txt", host / "in");
    };
    auto check = [&](const std::u16string& folder) {
        const std::string where = Utf16ToUtf8(folder);
        for (const char16_t* name : {u"\\pic.ovx.~sav", u"\\device\\book.lu", u"\\root\\My Documents\\book.lu",
                                     u"\\device\\new.lu", u"\\device"}) {
            const std::u16string path = folder + name;
            SetLastError(0);
            EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << where << Utf16ToUtf8(name);
            EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << where << Utf16ToUtf8(name);
            EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
                      INVALID_HANDLE_VALUE)
                << where << Utf16ToUtf8(name);
            EXPECT_FALSE(CopyFileW((folder + u"\\in").c_str(), path.c_str(), FALSE)) << where << Utf16ToUtf8(name);
            EXPECT_FALSE(CopyFileW(path.c_str(), (folder + u"\\copy").c_str(), FALSE)) << where << Utf16ToUtf8(name);
        }
        EXPECT_EQ(GetFileAttributesW((folder + u"\\in").c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE)) << where;
        // Listed: the folder and the link that stays inside, nothing of the device.
        std::vector<std::u16string> listed;
        WIN32_FIND_DATAW fd;
        HANDLE find = FindFirstFileW((folder + u"\\*").c_str(), &fd);
        ASSERT_NE(find, INVALID_HANDLE_VALUE) << where;
        do listed.push_back(fd.cFileName);
        while (FindNextFileW(find, &fd));
        FindClose(find);
        EXPECT_EQ(listed, (std::vector<std::u16string>{u"in", u"sub"})) << where;
    };

    plant(root / "Storage Card");
    plant(root / "SD Card");
    check(u"\\Storage Card");
    check(u"\\sd card");
    // Where a link lies counts, not the way to it: a link of the device into
    // the card leads to the card's links, which still keep to the card.
    std::filesystem::create_symlink("../SD Card", root / "My Documents" / "to-sd");
    check(u"\\My Documents\\to-sd");
    std::string error;
    ASSERT_TRUE(device::MapCard(card, &error)) << error;
    ASSERT_TRUE(device::MapFolder(u"Docs", docs, &error)) << error;
    plant(card);
    plant(docs);
    check(u"\\Storage Card");
    check(u"\\Docs");
    EXPECT_EQ(device::HandheldPath(docs / "sub" / "in.txt"), u"\\Docs\\sub\\in.txt");
    EXPECT_EQ(device::HostPath(u"\\docs\\in"), docs / "sub" / "in.txt");
    EXPECT_EQ(GetFileAttributesW(u"\\Docs"), DWORD(FILE_ATTRIBUTE_DIRECTORY));  // mapped, but no card

    // The device's own links lead into no mapped folder, and stay usable inside.
    std::filesystem::create_symlink(card / "sub" / "in.txt", root / "My Documents" / "to-card");
    std::filesystem::create_symlink(docs, root / "My Documents" / "to-docs");
    std::filesystem::create_symlink("book.lu", root / "My Documents" / "same.lu");
    for (const char16_t* path : {u"\\My Documents\\to-card", u"\\My Documents\\to-docs\\sub\\in.txt"}) {
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES) << Utf16ToUtf8(path);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << Utf16ToUtf8(path);
    }
    EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\same.lu"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(ReadHost(root / "My Documents" / "book.lu"), "book");

    ASSERT_TRUE(device::MapFolder(u"Docs", {}, &error));
    ASSERT_TRUE(device::MapCard({}, &error));
    EXPECT_TRUE(device::MappedFolder(u"Docs").empty());
    EXPECT_FALSE(device::MapFolder(u"a\\b", docs, &error));
    EXPECT_FALSE(device::MapFolder(u".system", docs, &error));
    std::filesystem::remove_all(docs);
    std::filesystem::remove_all(card);
}

TEST(HandheldPaths, WildcardsFollowThePlatformRules) {
    struct Case {
        const char16_t* pattern;
        const char16_t* name;
        bool match;
    } cases[] = {
        // clang-format off
        {u"*.*", u"README", true},      {u"*.*", u"a.b.c", true},     {u"*", u"x", true},
        {u"*.txt", u"Data.TXT", true},  {u"*.txt", u"data.txt.bak", false},
        {u"a?c", u"ABC", true},         {u"a?c", u"ac", false},       {u"*.", u"noext", true},
        {u"*.", u"has.ext", false},     {u"book.*", u"book", true},   {u"деловые*", u"ДЕЛОВЫЕ.lu", true},
        {u"*a*b", u"xaxxb", true},      {u"*a*b", u"xaxxbc", false},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(device::MatchWildcard(c.pattern, c.name), c.match)
            << Utf16ToUtf8(c.pattern) << " " << Utf16ToUtf8(c.name);
}
