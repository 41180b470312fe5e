/*
 * Tests for the database calls over the object store and over mounted volumes. They cover naming
 * rules, round-trips of every property type, size limits, sort orders and seeks, and injected
 * failures. They also check file modes, refusal of foreign, damaged or linked volume files, and
 * the upgrade of an earlier index layout. Each test builds its databases with the support helpers
 * (MakeDb, Prop, Text, I4, ReadAll) through the fixture's objectStore and dev. fault::Arm makes a
 * named step fail until fault::Clear. Walk and RawNumber read a store back through the API and
 * through SQLite directly.
 */
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/kernel/clock.h"
#include "platform/kernel/paths.h"
#include "platform/stores/access.h"
#include "platform/stores/tests/support.h"

namespace {

using namespace stores_test;

// Adds nothing to StoresTest; it groups the object-store tests under one name.
class Databases : public StoresTest {};

// Database names must be unique regardless of case, must not be empty, and must fit the name
// field; the sort orders asked for are also checked.
TEST_F(Databases, NamesAreUniqueIgnoringCaseAndLimited) {
    EXPECT_NE(MakeDb(&objectStore, u"База дел"), 0u);
    // Differs from the first name only in letter case, Cyrillic included, so the create is refused
    // as a duplicate.
    EXPECT_EQ(MakeDb(&objectStore, u"БАЗА ДЕЛ"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Accepted, so a name of 32 units fits; the 33-unit name below is one unit over.
    EXPECT_NE(MakeDb(&objectStore, u"abcdefghijklmnopqrstuvwxyz012345"), 0u);  // 32 characters
    CEDBASEINFO info{};
    info.dwFlags = CEDB_VALIDCREATE;
    for (int i = 0; i < 33; ++i) info.szDbaseName[i] = u'x';  // no terminator within 33
    // Refused with ERROR_INVALID_PARAMETER, checked next.
    EXPECT_EQ(CeCreateDatabaseEx(&objectStore, &info), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MakeDb(&objectStore, u""), 0u);
    std::vector<SORTORDERSPEC> five(5, SORTORDERSPEC{PROPID(1, CEVT_I4), 0});
    CEDBASEINFO many{};
    many.dwFlags = CEDB_VALIDCREATE;
    many.szDbaseName[0] = u'm';
    // Asks for five sort orders; the create is refused.
    many.wNumSortOrder = 5;
    EXPECT_EQ(CeCreateDatabaseEx(&objectStore, &many), 0u);
    // A sort order keyed on a blob property is refused.
    EXPECT_EQ(MakeDb(&objectStore, u"blobsort", 0, {{PROPID(1, CEVT_BLOB), 0}}), 0u);
}

TEST_F(Databases, EveryPropertyTypeRoundTripsAndOidsAreNeverReused) {
    // The third argument is the database type, as dwDbaseType reads back in the sort-order test.
    CEOID dbOid = MakeDb(&objectStore, u"types", 7);
    ASSERT_NE(dbOid, 0u);
    CEOID oid = dbOid;
    HANDLE db = CeOpenDatabaseEx(&objectStore, &oid, nullptr, 0, 0, nullptr);
    ASSERT_NE(db, INVALID_HANDLE_VALUE);
    BYTE blob[] = {0, 1, 2, 0xFF};
    // Property ids run 1 to 11 and sit at index id-1, so props[i] and r.props[i] pair up below.
    // Property 10 is an empty text and property 11 a blob whose count reads back 0.
    std::vector<CEPROPVAL> props = {Prop(1, CEVT_I2),       Prop(2, CEVT_UI2),         Prop(3, CEVT_I4),
                                    Prop(4, CEVT_UI4),      Prop(5, CEVT_BOOL),        Prop(6, CEVT_R8),
                                    Prop(7, CEVT_FILETIME), Text(8, u"Ünïcode текст"), Prop(9, CEVT_BLOB),
                                    Text(10, u""),          Prop(11, CEVT_BLOB)};
    props[0].val.iVal = -12345;
    props[1].val.uiVal = 65535;
    props[2].val.lVal = -2000000000;
    props[3].val.ulVal = 4000000000u;
    props[4].val.boolVal = 1;
    props[5].val.dblVal = 45383.5;
    props[6].val.filetime = FILETIME{0x89ABCDEF, 0x01234567};
    props[8].val.blob = CEBLOB{4, blob};
    // Record oid 0 asks for a new record; the returned oid names it.
    CEOID rec = CeWriteRecordProps(db, 0, WORD(props.size()), props.data());
    ASSERT_NE(rec, 0u);
    // Positions the handle on the new record, which ReadAll then reads.
    ASSERT_EQ(CeSeekDatabase(db, CEDB_SEEK_CEOID, rec, nullptr), rec);
    ReadResult r;
    ReadAll(db, &r);
    ASSERT_EQ(r.oid, rec);
    // Every property comes back, in the order written, so indexes compare one to one.
    ASSERT_EQ(r.props.size(), props.size());
    EXPECT_EQ(r.props[0].val.iVal, -12345);
    EXPECT_EQ(r.props[1].val.uiVal, 65535);
    EXPECT_EQ(r.props[2].val.lVal, -2000000000);
    EXPECT_EQ(r.props[3].val.ulVal, 4000000000u);
    EXPECT_EQ(r.props[4].val.boolVal, 1);
    EXPECT_EQ(r.props[5].val.dblVal, 45383.5);
    // Each half of the FILETIME is checked on its own so a swap of the two words shows.
    EXPECT_EQ(r.props[6].val.filetime.dwHighDateTime, 0x01234567u);
    EXPECT_EQ(r.props[6].val.filetime.dwLowDateTime, 0x89ABCDEFu);
    EXPECT_EQ(std::u16string(r.props[7].val.lpwstr), u"Ünïcode текст");
    ASSERT_EQ(r.props[8].val.blob.dwCount, 4u);
    EXPECT_EQ(r.props[8].val.blob.lpb[3], 0xFF);
    EXPECT_EQ(std::u16string(r.props[9].val.lpwstr), u"");
    // The empty text and the empty blob are kept as properties, not dropped; the size check above
    // counts them.
    EXPECT_EQ(r.props[10].val.blob.dwCount, 0u);

    // Asked-for properties in the asked order; a missing one is flagged.
    CEPROPID ids[] = {PROPID(3, CEVT_I4), PROPID(99, CEVT_I4)};
    // Two ids are asked for; count carries the number of values back.
    WORD count = 2;
    // No buffer and size 0: the first call returns 0 with ERROR_INSUFFICIENT_BUFFER and leaves the
    // needed byte count in size.
    LPBYTE buf = nullptr;
    DWORD size = 0;
    // Re-seeks to the record, because ReadAll above read from the handle's current position.
    CeSeekDatabase(db, CEDB_SEEK_CEOID, rec, nullptr);
    EXPECT_EQ(CeReadRecordPropsEx(db, 0, &count, ids, &buf, &size, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // A caller-owned buffer of the reported size. The flags are 0, without CEDB_ALLOWREALLOC, so
    // the second call fills it in place.
    std::vector<BYTE> own(size);
    buf = own.data();
    ASSERT_EQ(CeReadRecordPropsEx(db, 0, &count, ids, &buf, &size, nullptr), rec);
    // The buffer begins with one CEPROPVAL per asked id, in the order asked.
    auto* vals = reinterpret_cast<CEPROPVAL*>(buf);
    EXPECT_EQ(vals[0].val.lVal, -2000000000);
    // Property 99 is not in the record; it is flagged CEDB_PROPNOTFOUND rather than failing the
    // read.
    EXPECT_EQ(vals[1].wFlags, CEDB_PROPNOTFOUND);

    // Changing, deleting a property, deleting the record: oids stay unique.
    CEPROPVAL change[] = {I4(3, 5), Prop(8, CEVT_LPWSTR)};
    // Property 8 is removed by the CEDB_PROPDELETE flag, and property 3 is set to 5 in the same
    // write.
    change[1].wFlags = CEDB_PROPDELETE;
    EXPECT_EQ(CeWriteRecordProps(db, rec, 2, change), rec);
    CeSeekDatabase(db, CEDB_SEEK_CEOID, rec, nullptr);
    ReadResult again;
    ReadAll(db, &again);
    // One property fewer: 11 written, 10 read back after the deletion.
    EXPECT_EQ(again.props.size(), props.size() - 1);
    EXPECT_TRUE(CeDeleteRecord(db, rec));
    // A second delete of the same record fails.
    EXPECT_FALSE(CeDeleteRecord(db, rec));
    CEPROPVAL one = I4(1, 1);
    CEOID next = CeWriteRecordProps(db, 0, 1, &one);
    // The new record gets an oid above the deleted one, so oids are not handed out again.
    EXPECT_GT(next, rec);
    // Writing to the deleted oid fails instead of creating a record under it.
    EXPECT_EQ(CeWriteRecordProps(db, rec, 1, &one), 0u);  // gone
    CloseHandle(db);
}

// Writes over the size limits, with a property id repeated, or with an unknown type are refused.
TEST_F(Databases, LimitsAreRefused) {
    CEOID oid = MakeDb(&objectStore, u"limits");
    HANDLE db = CeOpenDatabaseEx(&objectStore, &oid, nullptr, 0, 0, nullptr);
    // One byte more than CEDB_MAXPROPDATASIZE.
    std::vector<BYTE> big(CEDB_MAXPROPDATASIZE + 1);
    CEPROPVAL blob = Prop(1, CEVT_BLOB);
    blob.val.blob = CEBLOB{DWORD(big.size()), big.data()};
    EXPECT_EQ(CeWriteRecordProps(db, 0, 1, &blob), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Three blobs within the property limit overrun the record limit.
    std::vector<CEPROPVAL> three(3, Prop(1, CEVT_BLOB));
    // Each blob gets its own id so only the record size, not a duplicate id, can make the write
    // fail.
    for (WORD i = 0; i < 3; ++i) {
        three[i].propid = PROPID(WORD(i + 1), CEVT_BLOB);
        three[i].val.blob = CEBLOB{CEDB_MAXPROPDATASIZE, big.data()};
    }
    EXPECT_EQ(CeWriteRecordProps(db, 0, 3, three.data()), 0u);
    // The record limit reports ERROR_DISK_FULL, unlike the property limit's
    // ERROR_INVALID_PARAMETER.
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    CEPROPVAL twice[] = {I4(1, 1), I4(1, 2)};
    // Property 1 given twice in one write is refused.
    EXPECT_EQ(CeWriteRecordProps(db, 0, 2, twice), 0u);
    CEPROPVAL odd = Prop(1, 77);
    // A property whose type field is 77 is refused.
    EXPECT_EQ(CeWriteRecordProps(db, 0, 1, &odd), 0u);
    CloseHandle(db);
}

// Seeks and walks in two sort orders, value seeks, enumeration by database type, and object info
// for databases and records.
TEST_F(Databases, SortOrdersSeekAndEnumerate) {
    // Type 42 with two sort orders: the text of property 1 ignoring case, then property 2
    // descending.
    CEOID dbOid =
        MakeDb(&objectStore, u"people", 42,
               {{PROPID(1, CEVT_LPWSTR), CEDB_SORT_CASEINSENSITIVE}, {PROPID(2, CEVT_I4), CEDB_SORT_DESCENDING}});
    CEOID oid = dbOid;
    // Opened on the name order, so positions below follow it: Ann(1), Ann(3), bob(2), carl(0),
    // then the record with no name.
    HANDLE db = CeOpenDatabaseEx(&objectStore, &oid, nullptr, PROPID(1, CEVT_LPWSTR), 0, nullptr);
    ASSERT_NE(db, INVALID_HANDLE_VALUE);
    const char16_t* names[] = {u"carl", u"Ann", u"bob", u"Ann"};
    CEOID oids[4];
    for (int i = 0; i < 4; ++i) {
        CEPROPVAL p[] = {Text(1, names[i]), I4(2, i)};
        oids[i] = CeWriteRecordProps(db, 0, 2, p);
    }
    CEPROPVAL noName = I4(2, 9);
    CEOID unnamed = CeWriteRecordProps(db, 0, 1, &noName);
    // 99 is overwritten with the position seeked to, so a stale value would show.
    DWORD index = 99;
    EXPECT_EQ(CeSeekDatabase(db, CEDB_SEEK_BEGINNING, 0, &index), oids[1]);
    EXPECT_EQ(index, 0u);
    // The two Anns have equal keys; they come in creation order, Ann(1) then Ann(3).
    EXPECT_EQ(CeSeekDatabase(db, CEDB_SEEK_CURRENT, 1, &index), oids[3]);
    EXPECT_EQ(CeSeekDatabase(db, CEDB_SEEK_CURRENT, 1, nullptr), oids[2]);
    // DWORD(-2) moves back two, from position 2 (bob) to position 0 (Ann(1)).
    EXPECT_EQ(CeSeekDatabase(db, CEDB_SEEK_CURRENT, DWORD(-2), nullptr), oids[1]);
    // Without CEDB_SORT_UNKNOWNFIRST, a record missing the key sorts after every keyed one.
    EXPECT_EQ(CeSeekDatabase(db, CEDB_SEEK_END, 0, &index), unnamed);  // unknown last
    EXPECT_EQ(index, 4u);
    // Stepping past the last record returns 0.
    EXPECT_EQ(CeSeekDatabase(db, CEDB_SEEK_CURRENT, 1, nullptr), 0u);
    // Offset 1 from the end lands one before the last record, on carl.
    EXPECT_EQ(CeSeekDatabase(db, CEDB_SEEK_END, 1, nullptr), oids[0]);  // stays when a seek fails
    CEPROPVAL bob = Text(1, u"BOB");
    // The sought value is passed as a CEPROPVAL pointer cast to DWORD_PTR; "BOB" finds bob because
    // the order ignores case.
    EXPECT_EQ(CeSeekDatabase(db, CEDB_SEEK_VALUEFIRSTEQUAL, DWORD_PTR(&bob), nullptr), oids[2]);
    CEPROPVAL ann = Text(1, u"ann");
    EXPECT_EQ(CeSeekDatabase(db, CEDB_SEEK_VALUEFIRSTEQUAL, DWORD_PTR(&ann), nullptr), oids[1]);
    // From Ann(1), the next record with an equal key is Ann(3).
    EXPECT_EQ(CeSeekDatabase(db, CEDB_SEEK_VALUENEXTEQUAL, DWORD_PTR(&ann), nullptr), oids[3]);
    CEPROPVAL b = Text(1, u"b");
    // The first key above "b" is bob.
    EXPECT_EQ(CeSeekDatabase(db, CEDB_SEEK_VALUEGREATER, DWORD_PTR(&b), nullptr), oids[2]);
    // The nearest key below "b" is the later Ann, oids[3].
    EXPECT_EQ(CeSeekDatabase(db, CEDB_SEEK_VALUESMALLER, DWORD_PTR(&b), nullptr), oids[3]);
    CloseHandle(db);
    // The descending order on the number.
    oid = dbOid;
    // CEDB_AUTOINCREMENT moves the handle one record on after each read, so the loop below walks
    // the whole order.
    db = CeOpenDatabaseEx(&objectStore, &oid, nullptr, PROPID(2, CEVT_I4), CEDB_AUTOINCREMENT, nullptr);
    std::vector<CEOID> walk;
    for (;;) {
        ReadResult r;
        ReadAll(db, &r);
        if (!r.oid) break;
        walk.push_back(r.oid);
    }
    // Descending on property 2: the unnamed record's 9 comes first, then 3, 2, 1 and 0.
    EXPECT_EQ(walk, (std::vector<CEOID>{unnamed, oids[3], oids[2], oids[1], oids[0]}));
    // The walk ends with ERROR_NO_MORE_ITEMS.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    CloseHandle(db);

    // Enumeration in creation order, by type; counts in 32 bits.
    MakeDb(&objectStore, u"other", 43);
    // Type 42 filters out "other", type 43, so only "people" is found.
    HANDLE e = CeFindFirstDatabaseEx(&objectStore, 42);
    EXPECT_EQ(CeFindNextDatabaseEx(e, nullptr), dbOid);
    EXPECT_EQ(CeFindNextDatabaseEx(e, nullptr), 0u);
    CloseHandle(e);
    CEOIDINFO info;
    ASSERT_TRUE(CeOidGetInfoEx(&objectStore, dbOid, &info));
    EXPECT_EQ(info.wObjType, OBJTYPE_DATABASE);
    // Four named records and the unnamed one.
    EXPECT_EQ(info.infDatabase.wNumRecords, 5u);
    EXPECT_EQ(info.infDatabase.dwDbaseType, 42u);
    EXPECT_EQ(std::u16string(info.infDatabase.szDbaseName), u"people");
    ASSERT_TRUE(CeOidGetInfoEx(&objectStore, oids[0], &info));
    EXPECT_EQ(info.wObjType, OBJTYPE_RECORD);
    EXPECT_EQ(info.infRecord.oidParent, dbOid);
    // Deleting the database takes its records with it, so the record's info is then not found.
    EXPECT_TRUE(CeDeleteDatabaseEx(&objectStore, dbOid));
    EXPECT_FALSE(CeOidGetInfoEx(&objectStore, oids[0], &info));
    oid = 0;
    // Opening by name with oid 0. The lookup ignores case, so "PEOPLE" would name the deleted
    // database; it reports ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(CeOpenDatabaseEx(&objectStore, &oid, u"PEOPLE", 0, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Each armed failure point makes its call fail and leaves the store as it was.
TEST_F(Databases, InjectedFailuresChangeNothing) {
    fault::Arm("db-create");
    EXPECT_EQ(MakeDb(&objectStore, u"x"), 0u);
    fault::Clear();
    // The same name is free after the failed create, so that create left no database behind.
    CEOID oid = MakeDb(&objectStore, u"x");
    fault::Arm("db-open");
    EXPECT_EQ(CeOpenDatabaseEx(&objectStore, &oid, nullptr, 0, 0, nullptr), INVALID_HANDLE_VALUE);
    fault::Clear();
    HANDLE db = CeOpenDatabaseEx(&objectStore, &oid, nullptr, 0, 0, nullptr);
    // Armed with 2: the first write passes and the second fails, as the next two checks expect.
    fault::Arm("write", 2);
    CEPROPVAL p = I4(1, 1);
    EXPECT_NE(CeWriteRecordProps(db, 0, 1, &p), 0u);
    EXPECT_EQ(CeWriteRecordProps(db, 0, 1, &p), 0u);
    EXPECT_EQ(GetLastError(), ERROR_CANTWRITE);
    CEOIDINFO info;
    CeOidGetInfoEx(&objectStore, oid, &info);
    // Only the first record counts; the failed write added nothing.
    EXPECT_EQ(info.infDatabase.wNumRecords, 1u);
    CloseHandle(db);
}

// A walk to the next record that fails is not the end of the records: the
// read after it says why, until a seek lands again; only the end says
// ERROR_NO_MORE_ITEMS.
TEST_F(Databases, AFailedWalkIsToldApartFromTheEnd) {
    // Three records with values 1 to 3, walked with CEDB_AUTOINCREMENT.
    CEOID oid = MakeDb(&objectStore, u"walk");
    HANDLE db = CeOpenDatabaseEx(&objectStore, &oid, nullptr, 0, CEDB_AUTOINCREMENT, nullptr);
    ASSERT_NE(db, INVALID_HANDLE_VALUE);
    for (int i = 1; i <= 3; ++i) {
        CEPROPVAL p = I4(1, i);
        ASSERT_NE(CeWriteRecordProps(db, 0, 1, &p), 0u);
    }
    // Reads the current record and returns its first property's value, or 0 with the read's error
    // in *error.
    const auto readNext = [&](DWORD* error) {
        ReadResult r;
        ReadAll(db, &r);
        *error = r.oid ? ERROR_SUCCESS : GetLastError();
        // ReadAll's buffer begins with the record's CEPROPVAL array.
        return r.oid ? reinterpret_cast<CEPROPVAL*>(r.buffer)->val.lVal : 0;
    };
    DWORD error = 0;
    ASSERT_NE(CeSeekDatabase(db, CEDB_SEEK_BEGINNING, 0, nullptr), 0u);
    // The read itself still returns record 1; only the move on from it fails.
    fault::Arm("seek", 1);  // the step after the first read
    EXPECT_EQ(readNext(&error), 1);
    fault::Clear();
    // After the failure is cleared, the read still fails with ERROR_CANTREAD, not
    // ERROR_NO_MORE_ITEMS.
    EXPECT_EQ(readNext(&error), 0);
    EXPECT_EQ(error, DWORD(ERROR_CANTREAD));
    // The failure holds until a seek lands.
    EXPECT_EQ(readNext(&error), 0);
    EXPECT_EQ(error, DWORD(ERROR_CANTREAD));
    // A seek to the beginning puts the walk back on record 1.
    ASSERT_NE(CeSeekDatabase(db, CEDB_SEEK_BEGINNING, 0, nullptr), 0u);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(readNext(&error), i);
    EXPECT_EQ(readNext(&error), 0);
    // Only a walk that runs off the last record reports ERROR_NO_MORE_ITEMS.
    EXPECT_EQ(error, DWORD(ERROR_NO_MORE_ITEMS));
    CloseHandle(db);
    // The same for the first record of a handle just opened.
    fault::Arm("seek", 1);
    // The open's own positioning on the first record is armed to fail, yet a handle is returned.
    db = CeOpenDatabaseEx(&objectStore, &oid, nullptr, 0, CEDB_AUTOINCREMENT, nullptr);
    fault::Clear();
    ASSERT_NE(db, INVALID_HANDLE_VALUE);
    EXPECT_EQ(readNext(&error), 0);
    EXPECT_EQ(error, DWORD(ERROR_CANTREAD));
    CloseHandle(db);
}

// Files written for the object store and for a mounted volume carry no permission bits for group
// or others.
TEST_F(Databases, StoreFilesAreOwnerOnly) {
    MakeDb(&objectStore, u"x");
    CEGUID vol;
    ASSERT_TRUE(CeMountDBVol(&vol, u"\\My Documents\\v.qvs", CREATE_ALWAYS));
    MakeDb(&vol, u"y");
    // The -wal file must exist for stat to succeed, so the object store's file has a write-ahead
    // log beside it.
    for (auto p : {dev.dir() / ".system" / "objectstore.sqlite3", dev.dir() / ".system" / "objectstore.sqlite3-wal",
                   dev.dir() / "My Documents" / "v.qvs"}) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
        // 077 keeps the group and other bits; all of them must be clear.
        EXPECT_EQ(st.st_mode & 077, 0u) << p;
    }
    EXPECT_TRUE(CeUnmountDBVol(&vol));
}

// Volumes.
class Volumes : public StoresTest {};

// Every property type survives unmount and remount of a volume on a card. The volume's databases
// stay apart from the object store's.
TEST_F(Volumes, EveryPropertyTypeRemountsEqual) {
    // The card's folder must exist before a volume can be mounted on it.
    ASSERT_TRUE(device::AddCard(u"Storage Card"));
    CEGUID vol;
    ASSERT_TRUE(CeMountDBVol(&vol, u"\\Storage Card\\BackupStorage.qvs", CREATE_ALWAYS));
    // A mounted volume gets a guid other than the system guid.
    EXPECT_FALSE(CHECK_SYSTEMGUID(&vol));
    CEOID dbOid = MakeDb(&vol, u"Tasks copy", 9030);
    ASSERT_NE(dbOid, 0u);
    CEOID oid = dbOid;
    HANDLE db = CeOpenDatabaseEx(&vol, &oid, nullptr, 0, 0, nullptr);
    BYTE blob[] = {9, 8, 7};
    std::vector<CEPROPVAL> props = {Prop(1, CEVT_I2),   Prop(2, CEVT_UI2), Prop(3, CEVT_I4),       Prop(4, CEVT_UI4),
                                    Prop(5, CEVT_BOOL), Prop(6, CEVT_R8),  Prop(7, CEVT_FILETIME), Text(8, u"text"),
                                    Prop(9, CEVT_BLOB), Text(10, u""),     Prop(11, CEVT_BLOB)};
    props[0].val.iVal = -1;
    props[5].val.dblVal = -0.25;
    props[8].val.blob = CEBLOB{3, blob};
    CEOID rec = CeWriteRecordProps(db, 0, WORD(props.size()), props.data());
    ASSERT_NE(rec, 0u);
    CloseHandle(db);
    ASSERT_TRUE(CeUnmountDBVol(&vol));
    ASSERT_TRUE(CeMountDBVol(&vol, u"\\Storage Card\\BackupStorage.qvs", OPEN_EXISTING));
    // Type 0 enumerates every database on the volume.
    HANDLE e = CeFindFirstDatabaseEx(&vol, 0);
    EXPECT_EQ(CeFindNextDatabaseEx(e, nullptr), dbOid);
    CloseHandle(e);
    CEOIDINFO info;
    ASSERT_TRUE(CeOidGetInfoEx(&vol, dbOid, &info));
    EXPECT_EQ(info.infDatabase.dwDbaseType, 9030u);
    EXPECT_EQ(info.infDatabase.wNumRecords, 1u);
    oid = 0;
    // Opened by name with oid 0; the name matches regardless of case.
    db = CeOpenDatabaseEx(&vol, &oid, u"tasks COPY", 0, CEDB_AUTOINCREMENT, nullptr);
    ASSERT_NE(db, INVALID_HANDLE_VALUE);
    ReadResult r;
    ReadAll(db, &r);
    ASSERT_EQ(r.oid, rec);
    ASSERT_EQ(r.props.size(), props.size());
    // Property ids come back in the order written.
    for (size_t i = 0; i < props.size(); ++i) EXPECT_EQ(r.props[i].propid, props[i].propid);
    EXPECT_EQ(r.props[0].val.iVal, -1);
    EXPECT_EQ(r.props[5].val.dblVal, -0.25);
    EXPECT_EQ(r.props[8].val.blob.lpb[2], 7);
    EXPECT_EQ(std::u16string(r.props[9].val.lpwstr), u"");
    EXPECT_EQ(r.props[10].val.blob.dwCount, 0u);
    CloseHandle(db);
    EXPECT_TRUE(CeUnmountDBVol(&vol));
    // The object store does not see the volume's databases.
    HANDLE own = CeFindFirstDatabaseEx(&objectStore, 0);
    // The object store enumerates nothing here; the volume's database is not among its databases.
    EXPECT_EQ(CeFindNextDatabaseEx(own, nullptr), 0u);
    CloseHandle(own);
}

// Mounts of a missing file, a non-volume file, a path above the root, an altered volume and
// another program's SQLite file are refused, and a mount failing mid-create leaves no file.
TEST_F(Volumes, ForeignFilesAreRefused) {
    ASSERT_TRUE(device::AddCard(u"Storage Card"));
    // Starts non-system so the failed mount's reset of vol to the system guid can be seen.
    CEGUID vol{1, 2, 3, 4};
    EXPECT_FALSE(CeMountDBVol(&vol, u"\\Storage Card\\missing.qvs", OPEN_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(CHECK_SYSTEMGUID(&vol));
    std::filesystem::create_directories(dev.dir() / "Storage Card");
    std::ofstream(dev.dir() / "Storage Card" / "text.qvs") << "just some text, not a volume\n";
    // A text file with a volume's extension is refused as ERROR_BAD_FORMAT.
    EXPECT_FALSE(CeMountDBVol(&vol, u"\\Storage Card\\text.qvs", OPEN_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
    // A path climbing above the device root is refused, even with OPEN_ALWAYS.
    EXPECT_FALSE(CeMountDBVol(&vol, u"\\..\\outside.qvs", OPEN_ALWAYS));
    // A volume of ours that has gained a trigger.
    ASSERT_TRUE(CeMountDBVol(&vol, u"\\Storage Card\\trap.qvs", CREATE_NEW));
    // The database gives the volume's recs and dbs tables content before the trigger is added.
    MakeDb(&vol, u"d");
    ASSERT_TRUE(CeUnmountDBVol(&vol));
    const auto trap = dev.dir() / "Storage Card" / "trap.qvs";
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(trap.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TRIGGER t AFTER INSERT ON recs BEGIN DELETE FROM dbs; END", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    // The extra trigger on recs makes the file unacceptable, though it was made by the stores.
    EXPECT_FALSE(CeMountDBVol(&vol, u"\\Storage Card\\trap.qvs", OPEN_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
    // Another application's SQLite file.
    const auto other = dev.dir() / "Storage Card" / "other.qvs";
    // A SQLite file whose only table is x.
    ASSERT_EQ(sqlite3_open(other.c_str(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "CREATE TABLE x(a)", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    // OPEN_ALWAYS does not take a foreign SQLite file as a new volume.
    EXPECT_FALSE(CeMountDBVol(&vol, u"\\Storage Card\\other.qvs", OPEN_ALWAYS));
    EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
    fault::Arm("mount");
    EXPECT_FALSE(CeMountDBVol(&vol, u"\\Storage Card\\new.qvs", CREATE_NEW));
    // The failed create removed the file it had started.
    EXPECT_FALSE(std::filesystem::exists(dev.dir() / "Storage Card" / "new.qvs"));
}

// A volume's pages are read in full when it is mounted unless its files are
// as our own last commit or unmount left them. Damage behind the stores'
// back, the size kept, refuses the volume at its next mount: done while it
// was unmounted, or while it was mounted, even inside a transaction of ours
// (whose commit must not take the damage for its own).
TEST_F(Volumes, AVolumeDamagedBehindItsBackIsRefusedAtItsNextMount) {
    // Three cases damage a page of a sound volume: while unmounted, while mounted, and while
    // mounted with a write pending. Each case expects the next mount to fail with
    // ERROR_BAD_FORMAT.
    ASSERT_TRUE(device::AddCard(u"Storage Card"));
    const auto file = dev.dir() / "Storage Card" / "v.qvs";
    // 90 units of filler make each record long, so 300 of them spread over many pages.
    const std::u16string filler(90, u'f');
    // Zeroes the page that holds the text, an early leaf of the records that
    // a new record (appended at the end) does not touch.
    auto damage = [&](std::u16string_view text) {
        // The whole file is read so the first copy of the text can be found.
        std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(io), {});
        // A text of none but Latin-1 units is stored a byte a unit.
        std::string narrow;
        // Each unit keeps its low byte; the texts used here are plain ASCII.
        for (char16_t c : text) narrow += char(c & 0xFF);
        // The first match is used; "record F" recurs every 26 records, at n = 5, 31, 57 and so on.
        const size_t at = bytes.find(narrow);
        ASSERT_NE(at, std::string::npos);
        const size_t page = 4096;
        // Rounds down to the page start. A match at byte 10000 zeroes bytes 8192 to 12287, keeping
        // the file size.
        io.seekp(std::streamoff(at / page * page));
        io.write(std::string(page, '\0').data(), std::streamsize(page));
    };
    // Opens database "d" by name and appends one record whose text carries the letter of n % 26; n
    // = 1000 gives 'M'.
    auto write = [&](CEGUID* vol, int n) {
        CEOID oid = 0;
        HANDLE db = CeOpenDatabaseEx(vol, &oid, u"d", 0, 0, nullptr);
        ASSERT_NE(db, INVALID_HANDLE_VALUE);
        const std::u16string text = u"record " + std::u16string(1, char16_t(u'A' + n % 26)) + filler;
        CEPROPVAL v = Text(1, text.c_str());
        EXPECT_NE(CeWriteRecordProps(db, 0, 1, &v), 0u);
        CloseHandle(db);
    };
    struct Case {
        const char* what;
        bool damageMounted;  // else between an unmount and the mount
        bool writing;        // inside a transaction of ours, flushed after the damage
    } cases[] = {
        {"damaged while unmounted", false, false},
        {"damaged while mounted, then unmounted", true, false},
        {"damaged while a write of ours was open, then flushed", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        std::filesystem::remove(file, ec);
        CEGUID vol;
        ASSERT_TRUE(CeMountDBVol(&vol, u"\\Storage Card\\v.qvs", CREATE_NEW));
        ASSERT_NE(MakeDb(&vol, u"d"), 0u);
        // 300 records, enough that the damaged early page is not one a later append rewrites.
        for (int i = 0; i < 300; ++i) write(&vol, i);
        ASSERT_TRUE(CeUnmountDBVol(&vol));
        // Mounted and unmounted as they were: still sound.
        ASSERT_TRUE(CeMountDBVol(&vol, u"\\Storage Card\\v.qvs", OPEN_EXISTING));
        if (c.damageMounted) {
            // Leaves a write of ours pending, so the flush below commits over the damage.
            if (c.writing) write(&vol, 1000);
            damage(u"record F" + filler);
            if (c.writing) {
                EXPECT_TRUE(CeFlushDBVol(&vol));
            }
            EXPECT_TRUE(CeUnmountDBVol(&vol));
        } else {
            ASSERT_TRUE(CeUnmountDBVol(&vol));
            damage(u"record F" + filler);
        }
        // Each case refuses the volume at the next mount.
        EXPECT_FALSE(CeMountDBVol(&vol, u"\\Storage Card\\v.qvs", OPEN_EXISTING));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_FORMAT));
    }
}

// The records of a database in one of its orders, read with a walking handle.
std::vector<CEOID> Walk(CEGUID* store, CEOID dbOid, CEPROPID order) {
    // Opens the database on the given order with CEDB_AUTOINCREMENT and reads until the read
    // returns no oid. An open that fails gives an empty list.
    CEOID oid = dbOid;
    HANDLE db = CeOpenDatabaseEx(store, &oid, nullptr, order, CEDB_AUTOINCREMENT, nullptr);
    std::vector<CEOID> walk;
    if (db == INVALID_HANDLE_VALUE) return walk;
    for (;;) {
        ReadResult r;
        ReadAll(db, &r);
        if (!r.oid) break;
        walk.push_back(r.oid);
    }
    CloseHandle(db);
    return walk;
}

// Opens the file directly with SQLite and returns the first column of the first row of sql as a
// number, or -1 if the open, prepare or step fails.
int64_t RawNumber(const std::filesystem::path& file, const char* sql) {
    sqlite3* raw = nullptr;
    int64_t n = -1;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open(file.c_str(), &raw) == SQLITE_OK && sqlite3_prepare_v2(raw, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return n;
}

// A sort order's index holds only the records with a key under it: none of a
// database without sort orders. A store laid out by the version before,
// whose indexes held every record, is taken up at its next open and walks
// as it did; a store of a later version is refused.
TEST_F(Volumes, KeyIndexesHoldOnlyKeyedRecordsAndAnEarlierStoreIsTakenUp) {
    // A database with two sort orders and one without. The test checks the partial indexes, a
    // store rewritten to the version-1 layout and upgraded at mount, and refusal of version 3.
    ASSERT_TRUE(device::AddCard(u"Storage Card"));
    const auto file = dev.dir() / "Storage Card" / "v.qvs";
    CEGUID vol;
    ASSERT_TRUE(CeMountDBVol(&vol, u"\\Storage Card\\v.qvs", CREATE_NEW));
    const CEPROPID name = PROPID(1, CEVT_LPWSTR), number = PROPID(2, CEVT_I4);
    const CEOID people =
        MakeDb(&vol, u"people", 0,
               {{name, CEDB_SORT_CASEINSENSITIVE}, {number, CEDB_SORT_DESCENDING | CEDB_SORT_UNKNOWNFIRST}});
    const CEOID plain = MakeDb(&vol, u"plain");
    ASSERT_NE(people, 0u);
    ASSERT_NE(plain, 0u);
    auto add = [&](CEOID dbOid, std::vector<CEPROPVAL> props) {
        CEOID oid = dbOid;
        HANDLE db = CeOpenDatabaseEx(&vol, &oid, nullptr, 0, 0, nullptr);
        const CEOID rec = CeWriteRecordProps(db, 0, WORD(props.size()), props.data());
        CloseHandle(db);
        return rec;
    };
    const CEOID carl = add(people, {Text(1, u"carl"), I4(2, 1)});
    const CEOID ann = add(people, {Text(1, u"Ann"), I4(2, 5)});
    // Has a number but no name.
    const CEOID nameless = add(people, {I4(2, 3)});
    // Has a name but no number.
    const CEOID bob = add(people, {Text(1, u"bob")});
    for (int i = 0; i < 3; ++i) add(plain, {Text(1, u"x"), I4(2, i)});
    // By name, the nameless record sorts last. By number, bob sorts first because he has none,
    // then 5, 3 and 1.
    const std::vector<CEOID> byName{ann, bob, carl, nameless}, byNumber{bob, ann, nameless, carl};
    EXPECT_EQ(Walk(&vol, people, name), byName);
    EXPECT_EQ(Walk(&vol, people, number), byNumber);
    ASSERT_TRUE(CeUnmountDBVol(&vol));
    // Counts the indexes on recs that are partial; four are expected.
    const char* kPartial = "SELECT count(*) FROM pragma_index_list('recs') WHERE partial";
    const char* kKeyed = "SELECT count(*) FROM recs INDEXED BY recs_k1 WHERE k1 IS NOT NULL";
    EXPECT_EQ(RawNumber(file, kPartial), 4);
    // Four rows come from the people database and none of the three plain records.
    EXPECT_EQ(RawNumber(file, kKeyed), 4);  // the people, none of the plain records

    // The same store as the earlier version laid it out: the same records,
    // every one of them in each key index.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    // Replaces the partial indexes with full ones over every record and marks the layout as
    // version 1.
    ASSERT_EQ(sqlite3_exec(raw,
                           "DROP INDEX recs_k0; DROP INDEX recs_k1; DROP INDEX recs_k2; DROP INDEX recs_k3;"
                           " CREATE INDEX recs_k0 ON recs(db, k0, oid); CREATE INDEX recs_k1 ON recs(db, k1, oid);"
                           " CREATE INDEX recs_k2 ON recs(db, k2, oid); CREATE INDEX recs_k3 ON recs(db, k3, oid);"
                           " PRAGMA user_version=1",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    EXPECT_EQ(RawNumber(file, kPartial), 0);
    // The full index now holds all 7 records, 4 people and 3 plain.
    EXPECT_EQ(RawNumber(file, "SELECT count(*) FROM recs INDEXED BY recs_k1"), 7);

    // Mounting takes the version-1 store up to the current layout.
    ASSERT_TRUE(CeMountDBVol(&vol, u"\\Storage Card\\v.qvs", OPEN_EXISTING));
    EXPECT_EQ(Walk(&vol, people, name), byName);
    EXPECT_EQ(Walk(&vol, people, number), byNumber);
    const CEOID dora = add(people, {Text(1, u"Dora"), I4(2, 4)});
    // Dora falls after carl because case is ignored, and before the nameless record.
    EXPECT_EQ(Walk(&vol, people, name), (std::vector<CEOID>{ann, bob, carl, dora, nameless}));
    // Her 4 lies between ann's 5 and the nameless record's 3.
    EXPECT_EQ(Walk(&vol, people, number), (std::vector<CEOID>{bob, ann, dora, nameless, carl}));
    EXPECT_EQ(Walk(&vol, plain, 0).size(), 3u);
    ASSERT_TRUE(CeUnmountDBVol(&vol));
    // The mount wrote version 2 and rebuilt the 4 partial indexes.
    EXPECT_EQ(RawNumber(file, "SELECT user_version FROM pragma_user_version"), 2);
    EXPECT_EQ(RawNumber(file, kPartial), 4);
    // Five keyed rows now: the four people and Dora.
    EXPECT_EQ(RawNumber(file, kKeyed), 5);

    // A later version's store is not ours to read.
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    // A version number above the one this code writes.
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA user_version=3", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    EXPECT_FALSE(CeMountDBVol(&vol, u"\\Storage Card\\v.qvs", OPEN_EXISTING));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_FORMAT));
}

// A volume's writes share one transaction until its flush, and a run of
// writes to a database looks the database up once: a database deleted
// meanwhile takes no more records, through any handle.
TEST_F(Volumes, ADatabaseDeletedAmidWritesTakesNoMore) {
    // A database deleted between writes of one volume transaction refuses further writes, through
    // the record API and through stores::WriteWholeRecord alike.
    ASSERT_TRUE(device::AddCard(u"Storage Card"));
    CEGUID vol;
    ASSERT_TRUE(CeMountDBVol(&vol, u"\\Storage Card\\v.qvs", CREATE_NEW));
    CEOID dbOid = MakeDb(&vol, u"d");
    CEOID oid = dbOid;
    HANDLE db = CeOpenDatabaseEx(&vol, &oid, nullptr, 0, 0, nullptr);
    ASSERT_NE(db, INVALID_HANDLE_VALUE);
    CEPROPVAL p = I4(1, 7);
    ASSERT_NE(CeWriteRecordProps(db, 0, 1, &p), 0u);
    ASSERT_NE(CeWriteRecordProps(db, 0, 1, &p), 0u);
    // The two writes above are still uncommitted when the database is deleted.
    ASSERT_TRUE(CeDeleteDatabaseEx(&vol, dbOid));
    EXPECT_EQ(CeWriteRecordProps(db, 0, 1, &p), 0u);
    // The handle's database is gone, so the write fails with ERROR_INVALID_HANDLE.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    DWORD error = 0;
    // An empty property list is enough; the error comes back through the out parameter.
    EXPECT_EQ(stores::WriteWholeRecord(db, 0, {}, &error), 0u);
    EXPECT_EQ(error, DWORD(ERROR_INVALID_HANDLE));
    CloseHandle(db);
    ASSERT_TRUE(CeFlushDBVol(&vol));
    // After the flush the recs table is empty: the deletion took the two records and nothing was
    // added after it.
    EXPECT_EQ(RawNumber(dev.dir() / "Storage Card" / "v.qvs", "SELECT count(*) FROM recs"), 0);
    EXPECT_TRUE(CeUnmountDBVol(&vol));
}

// SQLite opens the files beside a volume by their names: a link planted
// there (symbolic, or hard to a file anywhere on the file system) refuses the
// volume, and the file it leads to stays as it was.
TEST_F(Volumes, LinksBesideAVolumeRefuseIt) {
    // For each SQLite companion name, as a symbolic and as a hard link, the mount must fail with
    // ERROR_ACCESS_DENIED and the linked file must keep its bytes.
    ASSERT_TRUE(device::AddCard(u"Storage Card"));
    const auto card = dev.dir() / "Storage Card";
    std::filesystem::create_directories(dev.dir() / "My Documents");
    // A file outside the card that the links point at.
    const auto victim = dev.dir() / "My Documents" / "book.lu";
    CEGUID vol;
    ASSERT_TRUE(CeMountDBVol(&vol, u"\\Storage Card\\v.qvs", CREATE_NEW));
    MakeDb(&vol, u"d");
    ASSERT_TRUE(CeUnmountDBVol(&vol));
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        for (const bool hard : {false, true}) {
            SCOPED_TRACE(std::string(suffix) + (hard ? " hard link" : " symbolic link"));
            // Refilled each round with 40000 'p' bytes so any write through a link shows in the
            // check below.
            std::ofstream(victim, std::ios::binary) << std::string(40000, 'p');
            const auto companion = card / (std::string("v.qvs") + suffix);
            std::error_code ec;
            // Clears the previous round's link before planting the next.
            std::filesystem::remove(companion, ec);
            if (hard) std::filesystem::create_hard_link(victim, companion);
            else std::filesystem::create_symlink(victim, companion);
            const bool mounted = CeMountDBVol(&vol, u"\\Storage Card\\v.qvs", OPEN_EXISTING);
            EXPECT_FALSE(mounted);
            if (mounted) {  // let SQLite use its files as it would
                MakeDb(&vol, u"e");
                CeUnmountDBVol(&vol);
            } else {
                EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
            }
            // The linked file must be byte for byte as written, whether or not the mount was
            // refused.
            EXPECT_EQ(read(victim), std::string(40000, 'p'));
            std::filesystem::remove(companion, ec);
        }
    }
    // Its own files are the volume's to use.
    ASSERT_TRUE(CeMountDBVol(&vol, u"\\Storage Card\\v.qvs", OPEN_EXISTING));
    // With no links beside it, the same volume mounts and takes a new database.
    MakeDb(&vol, u"f");
    EXPECT_TRUE(CeUnmountDBVol(&vol));
}

}  // namespace
