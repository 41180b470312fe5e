// Damaged native files: every single-byte change and every truncation of a
// small workbook, and random mutations of a larger one, load or are refused
// (12; 34 or 45 where the header or the password record was hit), and a
// refused file leaves the open workbook exactly as it was.
#include <random>
#include <set>
#include <string>

#include "book_snapshot.h"
#include "engine/model/apperror.h"
#include "engine/model/fileutil.h"
#include "engine/model/password.h"
#include "engine/model/heap.h"
#include "fileio/native/native_format.h"
#include "fileio/streams/password.h"
#include "fileio/workbook_file.h"
#include "fileio_fixture.h"
#include "random_book.h"
#include "engine/model/session.h"

namespace {

class HostileTest : public FileTest {
protected:
    // A saved random workbook's bytes; the workbook stays open.
    std::string SavedBook(int seed, const randombook::Options& o) {
        std::mt19937 rng(seed);
        WorkbookDoc* doc = NewWorkbookDoc();
        randombook::Build(rng, *doc, o);
        ClearAppError();
        WorkbookSave(*doc, u"\\good.lu", kFileNative);
        EXPECT_EQ(AppErrorPending(), 0);
        return ReadBytes(u"\\good.lu");
    }

    // Opens the bytes; a refusal must be one of `allowed` and leave the open
    // workbook as it was, with nothing left behind on the private heap.
    void Try(const std::string& bytes, const std::set<int32_t>& allowed, const std::string& what) {
        // A new file each time: truncating one in place makes the file system
        // flush it first, which costs more than the load.
        DeleteFileW(u"\\bad.lu");
        WriteBytes(u"\\bad.lu", bytes);
        if (password_) host.passwords = {u"pa55 wörd"};
        WorkbookDoc* open = CurrentSession().document;
        if (open != snapshotOf_) {
            snapshot_ = snapshot::Join(snapshot::Book(*open));
            snapshotOf_ = open;
        }
        const size_t blocks = AppHeapBlockCount();
        ClearAppError();
        if (WorkbookOpen(u"\\bad.lu")) {
            ++opened_;
            return;
        }
        ++refused_;
        int32_t code = AppErrorPending();
        ClearAppError();
        ASSERT_TRUE(allowed.count(code)) << what << ": error " << code;
        ASSERT_EQ(CurrentSession().document, open) << what;
        ASSERT_EQ(AppHeapBlockCount(), blocks) << what;
        // Comparing the whole workbook every time would cost more than the
        // loads: every 64th refusal is checked in full.
        if (refused_ % 64 == 0) {
            ASSERT_EQ(snapshot::Join(snapshot::Book(*open)), snapshot_) << what;
        }
    }

    bool password_ = false;
    const WorkbookDoc* snapshotOf_ = nullptr;
    std::string snapshot_;
    int opened_ = 0, refused_ = 0;
};

randombook::Options Small() {
    randombook::Options o;
    o.cellsPerSheet = 6;
    o.maxRows = 6;
    o.maxColumns = 4;
    return o;
}

TEST_F(HostileTest, EverySingleByteChangeAndTruncationOfASmallBook) {
    const std::string good = SavedBook(7, Small());
    ASSERT_LT(good.size(), 6000u);
    for (size_t i = 0; i < good.size(); ++i) {
        for (uint8_t change : {uint8_t(0xFF), uint8_t(0x01), uint8_t(0x80)}) {
            std::string bad = good;
            bad[i] = char(uint8_t(bad[i]) ^ change);
            // The header's versions may say "newer" (34).
            std::set<int32_t> allowed = {kErrNotLumoFile};
            if (i < 12) allowed.insert(kErrNewerFile);
            Try(bad, allowed, "byte " + std::to_string(i) + " ^ " + std::to_string(change));
            if (HasFatalFailure()) return;
        }
    }
    for (size_t n = 0; n < good.size(); ++n) {
        Try(good.substr(0, n), {kErrNotLumoFile}, "cut at " + std::to_string(n));
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(refused_, int(good.size()));
}

TEST_F(HostileTest, EverySingleByteChangeOfAnEncipheredBook) {
    randombook::Options o = Small();
    o.password = true;
    password_ = true;
    const std::string good = SavedBook(8, o);
    for (size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        bad[i] = char(uint8_t(bad[i]) ^ 0x24);
        // A changed password record turns the right password into a wrong
        // one (45); everything after it fails the MAC (12).
        std::set<int32_t> allowed = {kErrNotLumoFile, kErrWrongPassword};
        if (i < 12) allowed.insert(kErrNewerFile);
        Try(bad, allowed, "byte " + std::to_string(i));
        if (HasFatalFailure()) return;
    }
    for (size_t n = 0; n < good.size(); n += 7) {
        Try(good.substr(0, n), {kErrNotLumoFile}, "cut at " + std::to_string(n));
        if (HasFatalFailure()) return;
    }
    // Past the password record, no change is ever accepted.
    EXPECT_LE(opened_, 16 + int(native::kHeaderSize + kPasswordRecordSize));
}

TEST_F(HostileTest, RandomMutationsOfALargerBook) {
    randombook::Options o;
    o.cellsPerSheet = 150;
    const std::string good = SavedBook(9, o);
    std::mt19937 rng(99);
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
    for (int round = 0; round < 3000; ++round) {
        std::string bad = good;
        int changes = 1 + int(pick(4));
        for (int k = 0; k < changes && !bad.empty(); ++k) {
            size_t at = pick(bad.size());
            switch (pick(5)) {
                case 0: bad[at] = char(pick(256)); break;
                case 1: bad.erase(at, 1 + pick(16)); break;
                case 2: bad.insert(at, bad.substr(pick(bad.size()), 1 + pick(64))); break;
                case 3:
                    bad[at] = char(0xFF);
                    if (at + 1 < bad.size()) bad[at + 1] = char(0xFF);
                    break;
                default: bad.insert(at, 1, char(pick(256))); break;
            }
        }
        Try(bad, {kErrNotLumoFile, kErrNewerFile}, "round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(refused_, 2000);
}

}  // namespace
