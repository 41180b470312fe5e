#include "platform/kernel/save_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/testing.h"

namespace {

namespace fs = std::filesystem;

std::string ReadHost(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::span<const BYTE> Bytes(std::string_view text) { return {reinterpret_cast<const BYTE*>(text.data()), text.size()}; }

// What may stand at a temporary's name before a save: each is removed, and
// nothing it leads to is written. Planted on the card next to the saved file,
// as a card from elsewhere could hold them, and in the device.
TEST(SaveFile, NothingAtTheTemporarysNameIsWrittenThrough) {
    device::ScopedTempDevice dev;
    const fs::path root = device::Root();
    ASSERT_TRUE(device::AddCard(u"Storage Card"));
    const fs::path book = root / "My Documents" / "book.lu", other = root / "other.bin";
    struct Case {
        const char* name;
        std::function<void(const fs::path& temporary)> plant;
    } cases[] = {
        {"a link to a device file", [&](const fs::path& t) { fs::create_symlink(book, t); }},
        {"a link leading nowhere yet",
         [&](const fs::path& t) { fs::create_symlink(root / "My Documents" / "new.lu", t); }},
        {"a hard link to a device file", [&](const fs::path& t) { fs::create_hard_link(book, t); }},
        {"a hard link outside the device", [&](const fs::path& t) { fs::create_hard_link(other, t); }},
        {"a stale temporary", [&](const fs::path& t) { std::ofstream(t) << "stale"; }},
    };
    for (const char16_t* folder : {u"\\Storage Card", u"\\My Documents"}) {
        for (const Case& c : cases) {
            std::ofstream(book) << "book";
            std::ofstream(other) << "other";
            const std::u16string path = std::u16string(folder) + u"\\pic.ovx";
            const fs::path host = device::HostPath(path);
            fs::path temporary = host;
            temporary += ".tmp";
            c.plant(temporary);
            EXPECT_EQ(files::WriteFileReplacing(path, Bytes("sidecar")), DWORD(ERROR_SUCCESS)) << c.name;
            EXPECT_EQ(ReadHost(host), "sidecar") << c.name;
            EXPECT_EQ(ReadHost(book), "book") << c.name;
            EXPECT_EQ(ReadHost(other), "other") << c.name;
            EXPECT_FALSE(fs::exists(root / "My Documents" / "new.lu")) << c.name;
            EXPECT_FALSE(fs::exists(fs::symlink_status(temporary))) << c.name;
            fs::remove(host);
        }
    }
    fs::remove(other);
}

// The saved name itself may be a link: the save replaces the link, and
// whatever it led to, a hard link's other name included, stays as it was.
TEST(SaveFile, TheSaveReplacesALinkAtTheTargetsName) {
    device::ScopedTempDevice dev;
    const fs::path docs = device::Root() / "My Documents";
    std::ofstream(docs / "book.lu") << "book";
    fs::create_symlink("book.lu", docs / "soft.ovx");
    fs::create_hard_link(docs / "book.lu", docs / "hard.ovx");
    for (const char16_t* path : {u"\\My Documents\\soft.ovx", u"\\My Documents\\hard.ovx"}) {
        EXPECT_EQ(files::WriteFileReplacing(path, Bytes("sidecar")), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(ReadHost(device::HostPath(path)), "sidecar");
        EXPECT_EQ(ReadHost(docs / "book.lu"), "book");
    }
    EXPECT_FALSE(fs::is_symlink(docs / "soft.ovx"));
}

// A temporary's name taken by a folder, or by a file open elsewhere, fails
// the save; the file saved over stays.
TEST(SaveFile, ATemporaryThatCannotBeMadeFailsTheSave) {
    device::ScopedTempDevice dev;
    const fs::path docs = device::Root() / "My Documents";
    std::ofstream(docs / "a.lu") << "kept";
    fs::create_directory(docs / "a.lu.tmp");
    EXPECT_NE(files::WriteFileReplacing(u"\\My Documents\\a.lu", Bytes("new")), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(ReadHost(docs / "a.lu"), "kept");
    fs::remove(docs / "a.lu.tmp");
    std::ofstream(docs / "a.lu.tmp") << "busy";
    HANDLE busy = CreateFileW(u"\\My Documents\\a.lu.tmp", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    EXPECT_EQ(files::CreateSaveTemporary(u"\\My Documents\\a.lu.tmp", GENERIC_WRITE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    CloseHandle(busy);
    EXPECT_EQ(ReadHost(docs / "a.lu"), "kept");
}

// A temporary takes the permissions of the file it replaces, and a link at
// either name leads nowhere: neither its target nor anything else changes.
TEST(SaveFile, PermissionsGoToTheTemporaryAlone) {
    device::ScopedTempDevice dev;
    const fs::path docs = device::Root() / "My Documents", other = device::Root() / "other.bin";
    std::ofstream(docs / "book.lu") << "book";
    std::ofstream(docs / "book.lu.~1") << "";
    std::ofstream(other) << "other";
    fs::permissions(docs / "book.lu", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(other, fs::perms(0644));
    ASSERT_TRUE(files::CopyPermissions(u"\\My Documents\\book.lu", u"\\My Documents\\book.lu.~1"));
    EXPECT_EQ(fs::status(docs / "book.lu.~1").permissions(), fs::perms(0600));
    fs::create_symlink(other, docs / "link.~1");
    EXPECT_FALSE(files::CopyPermissions(u"\\My Documents\\book.lu", u"\\My Documents\\link.~1"));
    EXPECT_EQ(fs::status(other).permissions(), fs::perms(0644));
    EXPECT_FALSE(files::CopyPermissions(u"\\My Documents\\missing.lu", u"\\My Documents\\book.lu.~1"));
}

// A name near the host's limit of 255 bytes saves: its temporary is named
// after it as far as it fits, cut between characters, never inside one.
TEST(SaveFile, ANameAtTheLengthLimitSaves) {
    device::ScopedTempDevice dev;
    struct Case {
        std::u16string letter;
        size_t bytes;  // of UTF-8 a letter
    } cases[] = {{u"a", 1}, {u"\u0416", 2}, {u"\u4E2D", 3}, {u"\U0001F600", 4}};
    for (const Case& c : cases) {
        std::u16string name;
        while ((name.size() / c.letter.size() + 1) * c.bytes + 4 <= 255) name += c.letter;
        name += u".ovx";
        const std::u16string path = u"\\My Documents\\" + name;
        EXPECT_EQ(files::WriteFileReplacing(path, Bytes("sidecar")), DWORD(ERROR_SUCCESS)) << c.bytes;
        EXPECT_EQ(ReadHost(device::HostPath(path)), "sidecar");
        const std::u16string stem = files::TemporaryStem(path, 15);
        const std::string stemName = Utf16ToUtf8(stem.substr(stem.find_last_of(u'\\') + 1));
        EXPECT_LE(stemName.size() + 15, 255u) << c.bytes;
        EXPECT_GT(stemName.size() + 15, 255u - c.bytes) << c.bytes;
        EXPECT_EQ(Utf8ToUtf16(stemName), stem.substr(stem.find_last_of(u'\\') + 1)) << "cut inside a character";
        EXPECT_EQ(files::TemporaryStem(u"\\My Documents\\short.lu", 15), u"\\My Documents\\short.lu");
        ASSERT_TRUE(DeleteFileW(path.c_str()));
    }
    EXPECT_TRUE(fs::is_empty(device::Root() / "My Documents"));
}

// The layer's own state files: the same for host paths.
TEST(SaveFile, HostStateFilesAreNeverWrittenThroughALink) {
    device::ScopedTempDevice dev;
    const fs::path system = device::SystemDir(), other = device::Root() / "other.bin";
    std::ofstream(other) << "other";
    fs::create_symlink(other, system / "state.tmp");
    EXPECT_TRUE(files::WriteHostFileReplacing(system / "state", "new"));
    EXPECT_EQ(ReadHost(system / "state"), "new");
    fs::create_hard_link(other, system / "state.tmp");
    EXPECT_TRUE(files::WriteHostFileReplacing(system / "state", "newer"));
    EXPECT_EQ(ReadHost(system / "state"), "newer");
    EXPECT_EQ(ReadHost(other), "other");
    EXPECT_FALSE(fs::exists(fs::symlink_status(system / "state.tmp")));
}

}  // namespace
