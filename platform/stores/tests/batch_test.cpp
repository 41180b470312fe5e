// A batch of the object store's writes: kept whole when committed, not at
// all when dropped; without it every write commits on its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/stores/batch.h"
#include "platform/stores/store_file.h"
#include "platform/stores/tests/support.h"

namespace {

using stores_test::I4;
using stores_test::MakeDb;
using stores_test::Prop;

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

// A batch hands out its oids from memory and keeps the counter once, at its
// commit: the writes after it, in the store and on a volume, get new oids.
TEST(ObjectStoreBatch, OidsOfABatchAreNeverHandedOutAgain) {
    device::ScopedTempDevice dev;
    CEGUID store{};
    CEOID dbOid = MakeDb(&store, u"Batched");
    HANDLE db = CeOpenDatabaseEx(&store, &dbOid, nullptr, 0, 0, nullptr);
    ASSERT_NE(db, INVALID_HANDLE_VALUE);
    CEPROPVAL v = I4(1, 1);
    std::vector<CEOID> oids;
    {
        stores::ObjectStoreBatch batch;
        ASSERT_TRUE(batch.ok());
        for (int i = 0; i < 3; ++i) oids.push_back(CeWriteRecordProps(db, 0, 1, &v));
        ASSERT_TRUE(batch.Commit());
    }
    for (size_t i = 1; i < oids.size(); ++i) EXPECT_GT(oids[i], oids[i - 1]);
    ASSERT_TRUE(CeDeleteRecord(db, oids.back()));
    EXPECT_GT(CeWriteRecordProps(db, 0, 1, &v), oids.back());
    CloseHandle(db);

    CEGUID vol;
    ASSERT_TRUE(CeMountDBVol(&vol, u"\\My Documents\\v.qvs", CREATE_ALWAYS));
    CEOID volDb = MakeDb(&vol, u"On the volume");
    HANDLE vdb = CeOpenDatabaseEx(&vol, &volDb, nullptr, 0, 0, nullptr);
    ASSERT_NE(vdb, INVALID_HANDLE_VALUE);
    const CEOID first = CeWriteRecordProps(vdb, 0, 1, &v);
    const CEOID second = CeWriteRecordProps(vdb, 0, 1, &v);
    EXPECT_GT(second, first);
    ASSERT_TRUE(CeFlushDBVol(&vol));
    EXPECT_GT(CeWriteRecordProps(vdb, 0, 1, &v), second);
    CloseHandle(vdb);
    ASSERT_TRUE(CeUnmountDBVol(&vol));
    ASSERT_TRUE(CeMountDBVol(&vol, u"\\My Documents\\v.qvs", OPEN_EXISTING));
    vdb = CeOpenDatabaseEx(&vol, &volDb, nullptr, 0, 0, nullptr);
    ASSERT_NE(vdb, INVALID_HANDLE_VALUE);
    EXPECT_GT(CeWriteRecordProps(vdb, 0, 1, &v), second + 1);
    CloseHandle(vdb);
    EXPECT_TRUE(CeUnmountDBVol(&vol));
}

// A batch that leaves a large log behind copies it into the store and cuts
// it to nothing: an import does not leave the store twice its size on disk.
TEST(ObjectStoreBatch, ALargeBatchLeavesNoLog) {
    device::ScopedTempDevice dev;
    CEGUID store{};
    CEOID dbOid = MakeDb(&store, u"Batched");
    HANDLE db = CeOpenDatabaseEx(&store, &dbOid, nullptr, 0, 0, nullptr);
    ASSERT_NE(db, INVALID_HANDLE_VALUE);
    std::vector<BYTE> bytes(4000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = BYTE(i * 7);
    CEPROPVAL blob = Prop(2, CEVT_BLOB);
    blob.val.blob = CEBLOB{DWORD(bytes.size()), bytes.data()};
    const size_t records = (stores::StoreFile::kLogKeptBytes / bytes.size()) * 3 / 2;
    {
        stores::ObjectStoreBatch batch;
        ASSERT_TRUE(batch.ok());
        for (size_t i = 0; i < records; ++i) ASSERT_NE(CeWriteRecordProps(db, 0, 1, &blob), CEOID(0));
        ASSERT_TRUE(batch.Commit());
    }
    std::error_code ec;
    const auto log = std::filesystem::file_size(dev.dir() / ".system" / "objectstore.sqlite3-wal", ec);
    EXPECT_TRUE(ec || log == 0) << log;
    EXPECT_EQ(RecordsOf(dbOid), records);
    CloseHandle(db);
}

}  // namespace
