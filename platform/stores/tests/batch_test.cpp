// A batch of the object store's writes: kept whole when committed, not at
// all when dropped; without it every write commits on its own.
#include <gtest/gtest.h>

#include "platform/stores/batch.h"
#include "platform/stores/tests/support.h"

namespace {

using stores_test::I4;
using stores_test::MakeDb;

DWORD RecordsOf(CEOID db) {
    CEGUID store{};
    CEOIDINFO info{};
    return CeOidGetInfoEx(&store, db, &info) ? info.infDatabase.wNumRecords : DWORD(-1);
}

TEST(ObjectStoreBatch, KeepsEveryWriteWhenCommittedAndNoneWhenDropped) {
    struct Case {
        const char* what;
        bool commit;
        DWORD kept;
    } cases[] = {{"committed", true, 5}, {"dropped", false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device::ScopedTempDevice dev;
        CEGUID store{};
        CEOID oid = MakeDb(&store, u"Batched");
        HANDLE db = CeOpenDatabaseEx(&store, &oid, nullptr, 0, 0, nullptr);
        ASSERT_NE(db, INVALID_HANDLE_VALUE);
        for (int i = 0; i < 2; ++i) {
            CEPROPVAL v = I4(1, i);
            ASSERT_NE(CeWriteRecordProps(db, 0, 1, &v), CEOID(0));
        }
        {
            stores::ObjectStoreBatch batch;
            ASSERT_TRUE(batch.ok());
            EXPECT_FALSE(stores::ObjectStoreBatch().ok());  // one at a time
            const CEOID first = CeSeekDatabase(db, CEDB_SEEK_BEGINNING, 0, nullptr);
            ASSERT_TRUE(CeDeleteRecord(db, first));
            for (int i = 0; i < 4; ++i) {
                CEPROPVAL v = I4(1, 10 + i);
                ASSERT_NE(CeWriteRecordProps(db, 0, 1, &v), CEOID(0));
            }
            EXPECT_EQ(RecordsOf(oid), 5u);  // seen inside the batch
            if (c.commit) {
                EXPECT_TRUE(batch.Commit());
            }
        }
        EXPECT_EQ(RecordsOf(oid), c.kept);
        CloseHandle(db);
    }
}

// A write that fails inside the batch (here a delete of a record that is not
// there) spoils it: later writes fail and the commit keeps none of them.
TEST(ObjectStoreBatch, AFailedWriteSpoilsTheBatch) {
    device::ScopedTempDevice dev;
    CEGUID store{};
    CEOID oid = MakeDb(&store, u"Batched");
    HANDLE db = CeOpenDatabaseEx(&store, &oid, nullptr, 0, 0, nullptr);
    ASSERT_NE(db, INVALID_HANDLE_VALUE);
    CEPROPVAL v = I4(1, 1);
    const CEOID kept = CeWriteRecordProps(db, 0, 1, &v);
    ASSERT_NE(kept, CEOID(0));
    {
        stores::ObjectStoreBatch batch;
        ASSERT_TRUE(batch.ok());
        ASSERT_TRUE(CeDeleteRecord(db, kept));
        EXPECT_FALSE(CeDeleteRecord(db, kept + 1000));
        EXPECT_EQ(CeWriteRecordProps(db, 0, 1, &v), CEOID(0));
        EXPECT_FALSE(batch.Commit());
    }
    EXPECT_EQ(RecordsOf(oid), 1u);
    EXPECT_EQ(CeSeekDatabase(db, CEDB_SEEK_BEGINNING, 0, nullptr), kept);
    // The next batch starts sound.
    stores::ObjectStoreBatch next;
    ASSERT_TRUE(next.ok());
    EXPECT_NE(CeWriteRecordProps(db, 0, 1, &v), CEOID(0));
    EXPECT_TRUE(next.Commit());
    EXPECT_EQ(RecordsOf(oid), 2u);
    CloseHandle(db);
}

}  // namespace
