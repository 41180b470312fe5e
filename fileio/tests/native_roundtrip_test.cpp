/*
 * Checks that randomly built workbooks survive a save in the native format and a reopen, by
 * comparing text snapshots taken before and after. Every third seed adds a password, which the
 * fixture's host supplies when the file is opened. Workbooks without a password are also saved a
 * second time, to show that the writer produces identical bytes.
 */
#include <random>
#include <string>

#include "book_snapshot.h"
#include "engine/model/apperror.h"
#include "engine/model/fileutil.h"
#include "engine/model/heap.h"
#include "fileio/native/native.h"
#include "fileio/streams/stream.h"
#include "fileio/workbook_file.h"
#include "fileio_fixture.h"
#include "random_book.h"
#include "engine/model/session.h"

namespace {

using NativeRoundTrip = FileTest;

TEST_F(NativeRoundTrip, RandomWorkbooksComeBackAsTheyWere) {
    for (int seed = 1; seed <= 12; ++seed) {
        // Seeds 3, 6, 9 and 12 get a password.
        const bool password = seed % 3 == 0;
        SCOPED_TRACE("seed " + std::to_string(seed) + (password ? " with a password" : ""));
        // Seeding with the loop index lets a failure named in the trace be rebuilt exactly.
        std::mt19937 rng(seed);
        WorkbookDoc* doc = NewWorkbookDoc();
        randombook::Options o;
        o.password = password;
        randombook::Build(rng, *doc, o);
        const std::string before = snapshot::Join(snapshot::Book(*doc));

        ClearAppError();
        WorkbookSave(*doc, u"\\My Documents\\book.lu", kFileNative);
        ASSERT_EQ(AppErrorPending(), 0);
        // Queued after the save, so the password question asked by the open finds this answer.
        if (password) host.passwords.push_back(u"pa55 wörd");
        ASSERT_TRUE(WorkbookOpen(u"\\My Documents\\book.lu")) << AppErrorPending();
        WorkbookDoc* back = CurrentSession().document;
        // A separate document must come back, so the snapshot below compares what was read from
        // the file, not the object that was saved.
        ASSERT_NE(back, doc);
        EXPECT_EQ(std::u16string(back->path), u"\\My Documents\\book.lu");
        EXPECT_EQ(snapshot::Join(snapshot::Book(*back)), before);

        // Saved again, the file is the same bytes (without a password, whose
        // salt is new every time).
        if (!password) {
            std::string first = ReadBytes(u"\\My Documents\\book.lu");
            WorkbookSave(*back, u"\\My Documents\\again.lu", kFileNative);
            ASSERT_EQ(AppErrorPending(), 0);
            EXPECT_TRUE(ReadBytes(u"\\My Documents\\again.lu") == first);
        }
        // Each seed starts from a fresh session.
        FreshSession();
    }
}

}  // namespace
