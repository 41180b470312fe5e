/*
 * Exercises the compound-file layer end to end on a scratch device: streams are written through
 * StgCreateDocfile, CreateStream, Write and Commit, then reopened with StgOpenStorage and read
 * back. Two helpers wrap the create-write-commit-release sequence and the open-read-release
 * sequence, so each test states only its streams and its expectations. The tests cover
 * case-insensitive stream lookup, seeking and writing past the end, the failure codes for missing
 * and non-compound files, sharing refusal between openers, and an external Python olefile reader
 * that must see the same stream name, length and hash.
 */
#include "platform/storage/storage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"

namespace {

// Seek takes its move as a LARGE_INTEGER; this wraps a signed 64-bit value, so At(-9) gives a
// negative move.
LARGE_INTEGER At(int64_t v) {
    LARGE_INTEGER l;
    l.QuadPart = v;
    return l;
}

// Writes raw bytes with no compound structure, replacing any existing file; it returns void
// because gtest's ASSERT macros compile only in functions returning void.
void PutFile(LPCWSTR path, const std::string& bytes) {
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr));
    CloseHandle(h);
}

// Writes a storage holding the named streams with their bytes.
HRESULT WriteStorageFile(LPCWSTR path, const std::vector<std::pair<std::u16string, std::string>>& streams) {
    IStorage* stg = nullptr;
    HRESULT hr =
        StgCreateDocfile(path, STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_DENY_WRITE | STGM_READWRITE, 0, &stg);
    if (FAILED(hr)) return hr;
    // Stops at the first failing create or write and then skips Commit, so the transacted storage
    // is released with nothing written.
    for (const auto& [name, bytes] : streams) {
        IStream* s = nullptr;
        hr = stg->CreateStream(name.c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &s);
        if (FAILED(hr)) break;
        ULONG written = 0;
        hr = s->Write(bytes.data(), ULONG(bytes.size()), &written);
        s->Release();
        if (FAILED(hr)) break;
    }
    // Commit flags change nothing, so STGC_ONLYIFCURRENT acts as the default.
    if (SUCCEEDED(hr)) hr = stg->Commit(STGC_ONLYIFCURRENT);
    stg->Release();
    return hr;
}

std::string ReadStream(IStorage* stg, LPCWSTR name, HRESULT* result = nullptr) {
    IStream* s = nullptr;
    HRESULT hr = stg->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
    if (result) *result = hr;
    if (FAILED(hr)) return "<none>";
    std::string out;
    char buf[1000];
    ULONG got = 0;
    while (SUCCEEDED(s->Read(buf, sizeof buf, &got)) && got) out.append(buf, got);
    s->Release();
    return out;
}

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    // Bytes vary with position so that a misplaced block shows: i=1 gives 7, and i=251 gives
    // 1757+1=1758, which an 8-bit char keeps as 1758 mod 256 = 222.
    for (size_t i = 0; i < n; ++i) s[i] = char(i * 7 + i / 251);
    return s;
}

}  // namespace

TEST(Storage, WrittenStreamsReadBack) {
    device::ScopedTempDevice dev;
    // A small stream lives in the mini stream, a large one in big blocks.
    const std::string small = "BIFF record bytes";
    const std::string large = Pattern(100000);
    ASSERT_EQ(WriteStorageFile(u"\\book.xls", {{u"Book", large}, {u"Small", small}}), S_OK);

    IStorage* stg = nullptr;
    ASSERT_EQ(StgOpenStorage(u"\\book.xls", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &stg), S_OK);
    EXPECT_EQ(ReadStream(stg, u"Book"), large);
    EXPECT_EQ(ReadStream(stg, u"Small"), small);
    HRESULT hr = S_OK;
    // An absent name is reported through result as STG_E_FILENOTFOUND, not as an empty string.
    ReadStream(stg, u"Workbook", &hr);
    EXPECT_EQ(hr, STG_E_FILENOTFOUND);
    stg->Release();
}

TEST(Storage, StreamNamesIgnoreCaseAndExactSpellingWins) {
    device::ScopedTempDevice dev;
    ASSERT_EQ(WriteStorageFile(u"\\a.xls", {{u"BOOK", "upper"}}), S_OK);
    IStorage* stg = nullptr;
    ASSERT_EQ(StgOpenStorage(u"\\a.xls", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &stg), S_OK);
    // Stored as BOOK, found as Book, because names compare without regard to case.
    EXPECT_EQ(ReadStream(stg, u"Book"), "upper");
    stg->Release();

    ASSERT_EQ(WriteStorageFile(u"\\b.xls", {{u"Book", "exact"}, {u"book2", "x"}}), S_OK);
    ASSERT_EQ(StgOpenStorage(u"\\b.xls", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &stg), S_OK);
    EXPECT_EQ(ReadStream(stg, u"Book"), "exact");
    stg->Release();
}

TEST(Storage, SeekWithinAStreamAndBackPatch) {
    device::ScopedTempDevice dev;
    IStorage* stg = nullptr;
    ASSERT_EQ(
        StgCreateDocfile(u"\\p.xls", STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_DENY_WRITE | STGM_READWRITE, 0, &stg),
        S_OK);
    IStream* s = nullptr;
    ASSERT_EQ(stg->CreateStream(u"Book", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &s), S_OK);
    ASSERT_EQ(s->Write("abcdefgh", 8, nullptr), S_OK);
    ULARGE_INTEGER pos{};
    ASSERT_EQ(s->Seek(At(2), STREAM_SEEK_SET, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 2u);
    ASSERT_EQ(s->Write("XY", 2, nullptr), S_OK);
    // The end is still at 8 after writing XY at 2, because XY replaced bytes rather than extending
    // the stream.
    ASSERT_EQ(s->Seek(At(0), STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 8u);
    // The position is 8, so -9 would land at -1, before the start, and is refused.
    EXPECT_EQ(s->Seek(At(-9), STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION);
    // A write past the end leaves zeros in the gap.
    ASSERT_EQ(s->Seek(At(10), STREAM_SEEK_SET, &pos), S_OK);
    ASSERT_EQ(s->Write("Z", 1, nullptr), S_OK);
    s->Release();
    ASSERT_EQ(stg->Commit(STGC_DEFAULT), S_OK);
    // A storage commits once; a second Commit reports STG_E_REVERTED.
    EXPECT_EQ(stg->Commit(STGC_DEFAULT), STG_E_REVERTED);
    stg->Release();

    ASSERT_EQ(StgOpenStorage(u"\\p.xls", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &stg), S_OK);
    ASSERT_EQ(stg->OpenStream(u"Book", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s), S_OK);
    // From offset 5 of abXYefgh the three-byte read gives fgh.
    ASSERT_EQ(s->Seek(At(5), STREAM_SEEK_SET, &pos), S_OK);
    char buf[3] = {};
    ULONG got = 0;
    ASSERT_EQ(s->Read(buf, sizeof buf, &got), S_OK);
    EXPECT_EQ(std::string(buf, got), "fgh");
    ULARGE_INTEGER size{};
    ASSERT_EQ(s->GetSize(&size), S_OK);
    // Eleven bytes: the original 8, two zero gap bytes at 8 and 9, and Z at 10.
    EXPECT_EQ(size.QuadPart, 11u);
    s->Release();
    EXPECT_EQ(ReadStream(stg, u"Book"), std::string("abXYefgh\0\0Z", 11));
    stg->Release();
}

TEST(Storage, OpeningFailures) {
    device::ScopedTempDevice dev;
    IStorage* stg = nullptr;
    const DWORD mode = STGM_READ | STGM_SHARE_EXCLUSIVE;
    EXPECT_EQ(StgOpenStorage(u"\\missing.xls", nullptr, mode, nullptr, 0, &stg), STG_E_FILENOTFOUND);
    EXPECT_EQ(StgOpenStorage(u"\\no folder\\a.xls", nullptr, mode, nullptr, 0, &stg), STG_E_PATHNOTFOUND);
    PutFile(u"\\text.xls", "just some text, not a compound file");
    // A file that is not a compound file gets STG_E_FILEALREADYEXISTS, for plain text and for an
    // empty file alike.
    EXPECT_EQ(StgOpenStorage(u"\\text.xls", nullptr, mode, nullptr, 0, &stg), STG_E_FILEALREADYEXISTS);
    PutFile(u"\\empty.xls", "");
    EXPECT_EQ(StgOpenStorage(u"\\empty.xls", nullptr, mode, nullptr, 0, &stg), STG_E_FILEALREADYEXISTS);
    // A compound header with nothing behind it.
    std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // Padding to 512 bytes gives a whole header with nothing behind it, which opening must reject
    // too.
    header.resize(512, '\0');
    PutFile(u"\\cut.xls", header);
    EXPECT_EQ(StgOpenStorage(u"\\cut.xls", nullptr, mode, nullptr, 0, &stg), STG_E_FILEALREADYEXISTS);
    // The failed opens leave the out pointer null.
    EXPECT_EQ(stg, nullptr);
}

TEST(Storage, ExclusiveOpenRefusesASecondOpener) {
    device::ScopedTempDevice dev;
    ASSERT_EQ(WriteStorageFile(u"\\x.xls", {{u"Book", "data"}}), S_OK);
    IStorage* first = nullptr;
    ASSERT_EQ(StgOpenStorage(u"\\x.xls", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &first), S_OK);
    IStorage* second = nullptr;
    // The first opener's handle keeps its exclusive sharing until its storage is released.
    EXPECT_EQ(StgOpenStorage(u"\\x.xls", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &second),
              STG_E_SHAREVIOLATION);
    // Saving over it while it is open is refused as well.
    EXPECT_EQ(StgCreateDocfile(u"\\x.xls", STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_DENY_WRITE | STGM_READWRITE, 0,
                               &second),
              STG_E_SHAREVIOLATION);
    first->Release();
    // Releasing the last reference closes the handle, so the same open now succeeds.
    ASSERT_EQ(StgOpenStorage(u"\\x.xls", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &second), S_OK);
    second->Release();
}

TEST(Storage, CreateWithoutReplaceKeepsAnExistingFile) {
    device::ScopedTempDevice dev;
    PutFile(u"\\keep.xls", "old");
    IStorage* stg = nullptr;
    // Without STGM_CREATE an existing file is refused.
    EXPECT_EQ(StgCreateDocfile(u"\\keep.xls", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg), STG_E_FILEALREADYEXISTS);
    // The file still holds its plain text, so the refused create did not replace it, and opening
    // it fails as a non-compound file.
    EXPECT_EQ(StgOpenStorage(u"\\keep.xls", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &stg),
              STG_E_FILEALREADYEXISTS);
}

TEST(Storage, ACommonReaderReadsWhatWeWrite) {
    device::ScopedTempDevice dev;
    const std::string large = Pattern(70000);
    ASSERT_EQ(WriteStorageFile(u"\\peer.xls", {{u"Book", large}}), S_OK);
    std::string script =
        "import olefile,sys,hashlib\n"
        "o=olefile.OleFileIO(sys.argv[1])\n"
        "d=o.openstream('Book').read()\n"
        "print(o.listdir(), len(d), hashlib.sha1(d).hexdigest())\n";
    std::string host = device::HostPath(u"\\peer.xls").string();
    // Runs an independent reader on the host path of the written file; a nonzero exit prints that
    // reader's output.
    device::ChildResult r = device::RunChild({"/usr/bin/python3", "-c", script, host});
    ASSERT_EQ(r.status, 0) << r.out;
    // sha1 of the pattern, computed the same way.
    device::ChildResult expected = device::RunChild(
        {"/usr/bin/python3", "-c",
         "import hashlib\nb=bytes(((i*7+i//251)&255) for i in range(70000))\nprint(hashlib.sha1(b).hexdigest())"});
    ASSERT_EQ(expected.status, 0);
    // listdir gives Book as a one-element path; both outputs end with print's newline, so the
    // concatenation compares whole lines.
    EXPECT_EQ(r.out, "[['Book']] 70000 " + expected.out);
}
