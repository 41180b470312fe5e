/*
 * Exercises CFile and SaveFileBeside against a temporary device whose files lie in a host folder,
 * so the fixture can read and write them with standard streams. The tests cover reading, writing
 * and seeking, the causes that open failures carry, share modes, truncation, and a save that
 * replaces the file only when complete. That save is tested against a writer that throws, a write
 * hook that makes every write fail with a full disk, links that already hold the temporary's name,
 * and a missing folder.
 */
#include "platform/classlib/file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/base/error.h"
#include "platform/classlib/safe_save.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/testing.h"

namespace {

class FileTest : public ::testing::Test {
protected:
    std::string ReadHost(const char* name) {
        // Names are taken relative to the device folder, and a missing file reads as an empty
        // string.
        std::ifstream in(device_.dir() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteHost(const char* name, const std::string& bytes) {
        std::ofstream(device_.dir() / name, std::ios::binary) << bytes;
    }
    device::ScopedTempDevice device_;
};

TEST_F(FileTest, WritesSeeksAndReads) {
    CFile out(u"\\a.bin", CFile::modeCreate | CFile::modeReadWrite);
    out.Write("hello world", 11);
    EXPECT_EQ(out.GetLength(), 11u);
    // Seek returns the new position from the start, and Read returns the count read, here the 5
    // bytes from 6 to the end.
    EXPECT_EQ(out.Seek(6, CFile::begin), 6u);
    char buf[16] = {};
    EXPECT_EQ(out.Read(buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(out.Read(buf, sizeof buf), 0u);  // at the end
    // Seeking 5 back from the end of 11 bytes gives 6.
    EXPECT_EQ(out.Seek(-5, CFile::end), 6u);
    // Cutting to 5 bytes is what the host sees after Close.
    out.SetLength(5);
    EXPECT_EQ(out.GetLength(), 5u);
    EXPECT_EQ(out.GetFileName(), u"a.bin");
    out.Close();
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(ReadHost("a.bin"), "hello");
}

TEST_F(FileTest, OpenFailuresCarryTheCause) {
    struct Case {
        const char16_t* path;
        UINT flags;
        int cause;
    } cases[] = {
        {u"\\missing.bin", CFile::modeRead, CFileException::fileNotFound},
        {u"\\no folder\\x.bin", CFile::modeCreate | CFile::modeWrite, CFileException::badPath},
    };
    for (const Case& c : cases) {
        CFile f;
        CFileException error;
        // With an exception object given, Open returns false and fills in the cause and the path,
        // while the constructor throws instead.
        EXPECT_FALSE(f.Open(c.path, c.flags, &error));
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_EQ(error.m_strFileName, c.path);
        EXPECT_THROW(CFile(c.path, c.flags), CFileException);
    }
}

TEST_F(FileTest, PathsStayInsideTheDevice) {
    WriteHost("inside.txt", "x");
    CFile f;
    CFileException error;
    // A path that climbs above the device root with .. is refused; only a cause other than none is
    // checked.
    EXPECT_FALSE(f.Open(u"\\..\\..\\etc\\passwd", CFile::modeRead, &error));
    EXPECT_NE(error.m_cause, CFileException::none);
}

TEST_F(FileTest, DenyWriteKeepsWritersOut) {
    WriteHost("shared.ovx", "abc");
    // A reader that denies writing makes a writer fail with sharingViolation, while a second
    // reader with the same mode still opens.
    CFile reader(u"\\shared.ovx", CFile::modeRead | CFile::shareDenyWrite);
    CFile writer, second;
    CFileException error;
    EXPECT_FALSE(writer.Open(u"\\shared.ovx", CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    EXPECT_TRUE(second.Open(u"\\shared.ovx", CFile::modeRead | CFile::shareDenyWrite));
}

TEST_F(FileTest, ExclusiveCreateReplacesAndKeepsOthersOut) {
    WriteHost("side.ovx", "old contents");
    // modeCreate without modeNoTruncate empties the old contents, and shareExclusive keeps out
    // even readers until Abort closes the file.
    CFile made(u"\\side.ovx", CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive);
    EXPECT_EQ(made.GetLength(), 0u);
    CFile other;
    CFileException error;
    EXPECT_FALSE(other.Open(u"\\side.ovx", CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    made.Abort();
    EXPECT_TRUE(other.Open(u"\\side.ovx", CFile::modeRead));
}

TEST_F(FileTest, NoTruncateKeepsContents) {
    WriteHost("keep.bin", "kept");
    CFile f(u"\\keep.bin", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
    EXPECT_EQ(f.GetLength(), 4u);
}

TEST_F(FileTest, SaveBesideReplacesOnlyWhenComplete) {
    WriteHost("doc.lu", "previous");
    // The writer callback gets a CFile to fill, and after the replace no file remains under
    // SaveBesideTempName's name.
    SaveFileBeside(u"\\doc.lu", [](CFile& f) { f.Write("new", 3); });
    EXPECT_EQ(ReadHost("doc.lu"), "new");
    EXPECT_EQ(GetFileAttributesW(SaveBesideTempName(u"\\doc.lu")), INVALID_FILE_ATTRIBUTES);

    // A writer that fails half way leaves the previous file and no temporary one.
    EXPECT_THROW(SaveFileBeside(u"\\doc.lu",
                                [](CFile& f) {
                                    f.Write("partial", 7);
                                    throw CFileException(CFileException::diskFull);
                                }),
                 CFileException);
    EXPECT_EQ(ReadHost("doc.lu"), "new");
    EXPECT_EQ(GetFileAttributesW(SaveBesideTempName(u"\\doc.lu")), INVALID_FILE_ATTRIBUTES);

    // A disk that fills up during the write: the same.
    files::SetWriteHook([](HANDLE, DWORD) -> DWORD { return ERROR_DISK_FULL; });
    try {
        SaveFileBeside(u"\\doc.lu", [](CFile& f) { f.Write("x", 1); });
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
    }
    files::SetWriteHook({});
    EXPECT_EQ(ReadHost("doc.lu"), "new");
}

// A card may hold the temporary's name already, as a link of either kind to
// a file of the device: the save removes it and writes a file of its own.
TEST_F(FileTest, SaveBesideNeverWritesThroughWhatHoldsTheTemporarysName) {
    ASSERT_TRUE(device::AddCard(u"Storage Card"));
    WriteHost("My Documents/book.lu", "book");
    const std::filesystem::path card = device_.dir() / "Storage Card",
                                book = device_.dir() / "My Documents" / "book.lu";
    // The first run puts a symbolic link at the temporary's name and the second a hard link, both
    // to the book; the save must replace the link rather than write into the book.
    for (int hard = 0; hard < 2; ++hard) {
        // Clears the link left by the previous run before the next one is made.
        std::filesystem::remove(card / "pic.ovx.~sav");
        if (hard) std::filesystem::create_hard_link(book, card / "pic.ovx.~sav");
        else std::filesystem::create_symlink(book, card / "pic.ovx.~sav");
        SaveFileBeside(u"\\Storage Card\\pic.ovx", [](CFile& f) { f.Write("strokes", 7); });
        EXPECT_EQ(ReadHost("Storage Card/pic.ovx"), "strokes") << hard;
        EXPECT_EQ(ReadHost("My Documents/book.lu"), "book") << hard;
        // symlink_status also reports a link whose target is gone, so even a dangling link at the
        // temporary's name fails this check.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(card / "pic.ovx.~sav"))) << hard;
    }
}

TEST_F(FileTest, SaveBesideIntoAMissingFolderFails) {
    try {
        SaveFileBeside(u"\\nowhere\\doc.lu", [](CFile&) {});
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        // The exception names the path that was asked for, not the temporary's.
        EXPECT_EQ(e.m_cause, CFileException::badPath);
        EXPECT_EQ(e.m_strFileName, u"\\nowhere\\doc.lu");
    }
}

}  // namespace
