// A record's byte image: every kind of value comes back as written in the
// compact form records are written in; the classic form earlier stores hold
// is read as before; damaged images of either form are refused; a record's
// size is its classic image's whichever form holds it, so the limits and
// what callers are told stay as they were.
#include <sqlite3.h>

#include <filesystem>

#include "platform/stores/record.h"
#include "platform/stores/tests/support.h"

namespace stores_test {
namespace {

using stores::PropValue;
using stores::Record;

// Integer-like kinds, including bool and filetime, all go through the num field; the type is
// packed into the id by PROPID, so the same number can be tried under several value types.
PropValue Num(WORD id, WORD type, int64_t v) { return PropValue{.id = PROPID(id, type), .num = v}; }
PropValue Str(WORD id, std::u16string v) { return PropValue{.id = PROPID(id, CEVT_LPWSTR), .text = std::move(v)}; }
PropValue Bytes(WORD id, std::string v) { return PropValue{.id = PROPID(id, CEVT_BLOB), .bytes = std::move(v)}; }

// A record paired with a name, which SCOPED_TRACE shows when that record fails.
struct Case {
    const char* name;
    Record record;
};

// One record per family of values: the empty record, one number of each numeric type, narrow and
// wide texts, texts of 200 and 20000 characters, blobs, and a mix with ids other than 1 to 3.
std::vector<Case> Cases() {
    // The double is set on its own because it fills the real field, which Num cannot reach.
    PropValue real{.id = PROPID(6, CEVT_R8), .real = -0.25};
    return {
        {"empty", {}},
        {"numbers",
         {Num(1, CEVT_I2, -1), Num(2, CEVT_UI2, 65535), Num(3, CEVT_I4, -2000000000), Num(4, CEVT_UI4, 4000000000),
          Num(5, CEVT_BOOL, 1), real, Num(7, CEVT_FILETIME, 133485732000000000)}},
        {"narrow texts", {Str(1, u"Anna"), Str(2, u""), Str(3, u"caf\u00e9 \u00ff")}},
        {"wide texts", {Str(1, u"\u0410\u043d\u043d\u0430"), Str(2, u"a\u0100"), Str(3, u"\xd83d\xde00 \xdc00")}},
        {"long text", {Str(1, std::u16string(200, u'x')), Str(2, std::u16string(20000, u'\u044f'))}},
        {"blobs", {Bytes(1, ""), Bytes(2, std::string("\0\1\2", 3)), Bytes(3, std::string(300, '\x80'))}},
        {"mixed", {Str(0x65, u"Anna"), Bytes(0x7, std::string(105, 'k')), Num(0x6, CEVT_FILETIME, 42)}},
    };
}

// Each record is encoded both ways and each image must decode back to the same record.
TEST(RecordImage, EveryValueRoundTripsInBothFormsAtTheClassicSize) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        size_t size = 0;
        const std::optional<std::string> compact = stores::Encode(c.record, &size);
        const std::optional<std::string> classic = stores::EncodeClassic(c.record);
        ASSERT_TRUE(compact && classic);
        // The size Encode reports through its second argument is the classic image's length, not
        // the compact one's.
        EXPECT_EQ(size, classic->size());
        EXPECT_LE(compact->size(), classic->size() + 2);  // the count's varint at most
        for (const std::string* image : {&*compact, &*classic}) {
            const std::optional<Record> back = stores::Decode(image->data(), image->size());
            ASSERT_TRUE(back);
            EXPECT_EQ(*back, c.record);
        }
    }
}

// The classic form as earlier stores hold it, byte for byte: a text, a
// number and a blob.
TEST(RecordImage, AClassicImageOfAnEarlierStoreReads) {
    const unsigned char image[] = {3,    0,                                                        // count
                                   0x1f, 0, 0x65, 0, 2,    0,    0,    0,    'A', 0,  0x10, 0x04,  // LPWSTR "AА"
                                   0x03, 0, 0x0d, 0, 0xfe, 0xff, 0xff, 0xff,                       // I4 -2
                                   0x41, 0, 0x07, 0, 2,    0,    0,    0,    'x', 'y'};            // BLOB "xy"
    // The bytes must decode to exactly these three values, in this order.
    const std::optional<Record> rec = stores::Decode(image, sizeof image);
    ASSERT_TRUE(rec);
    EXPECT_EQ(*rec, (Record{Str(0x65, u"A\u0410"), Num(0x0d, CEVT_I4, -2), Bytes(0x07, "xy")}));
}

TEST(RecordImage, ThePackedFormSavesTheTextsSecondBytes) {
    const Record rec = {Str(1, u"Person1000"), Str(2, u"+1 555 001000"), Str(3, u"p1000@example.org")};
    const std::optional<std::string> compact = stores::Encode(rec);
    const std::optional<std::string> classic = stores::EncodeClassic(rec);
    ASSERT_TRUE(compact && classic);
    // 2 + 1 + 15 + 40 = 58 bytes compact against 2 + 24 + 80 = 106 classic: each of the 40
    // characters costs one byte here and two there.
    EXPECT_EQ(compact->size(), 2u + 1 + 3 * (4 + 1) + 10 + 13 + 17);
    EXPECT_EQ(classic->size(), 2u + 3 * (4 + 4) + 2 * (10 + 13 + 17));
}

TEST(RecordImage, DamagedImagesAreRefused) {
    // Two texts, a blob and a number, so the cuts below fall inside every kind of value in turn.
    const Record rec = {Str(1, u"Anna"), Str(2, u"\u0410"), Bytes(3, "xyz"), Num(4, CEVT_I4, 7)};
    for (const std::optional<std::string>& image : {stores::Encode(rec), stores::EncodeClassic(rec)}) {
        ASSERT_TRUE(image);
        // Every cut short, and one byte too many.
        for (size_t n = 0; n < image->size(); ++n)
            EXPECT_FALSE(stores::Decode(image->data(), n)) << n << " of " << image->size();
        // Appending one zero byte leaves a trailing byte that no property accounts for.
        EXPECT_FALSE(stores::Decode((*image + '\0').data(), image->size() + 1));
    }
    // Every hand-built image below begins with these two bytes, so only what follows them differs
    // between entries.
    const std::string mark = "\xc1\xff";
    struct Bad {
        const char* name;
        std::string image;
    };
    const Bad bad[] = {
        {"a count past the limit", mark + "\x81\x08"},
        {"a count past the bytes", mark + "\x05" + std::string(8, '\0')},
        {"a varint that does not end", mark + "\xff\xff\xff\xff\xff\xff"},
        {"a text with a zero", mark + "\x01" + std::string("\x1f\0\1\0", 4) + "\x04" + std::string("a\0", 2)},
        {"a text past the limit", mark + "\x01" + std::string("\x1f\0\1\0", 4) + "\x80\x80\x04"},
        {"the same id twice", mark + "\x02" + std::string("\x03\0\1\0", 4) + std::string(4, '\0') +
                                  std::string("\x03\0\1\0", 4) + std::string(4, '\0')},
        {"an unknown type", mark + "\x01" + std::string("\x07\0\1\0", 4)},
        {"a count written long", mark + "\x80\x00"},
        {"a narrow text written wide", mark + "\x01" + std::string("\x1f\0\1\0", 4) + "\x03" + std::string("a\0", 2)},
    };
    // Each entry must be refused; its name is printed when one is taken.
    for (const Bad& b : bad) EXPECT_FALSE(stores::Decode(b.image.data(), b.image.size())) << b.name;
}

// The limits count the classic size: a record the classic form just holds
// is still taken, one byte more is refused.
TEST(RecordImage, TheLimitIsTheClassicSize) {
    // The loop below adds texts of this many characters while each one's classic cost, 8 header
    // bytes plus two per character, still fits under CEDB_MAXRECORDSIZE, starting from 2 for the
    // count.
    const size_t text = (CEDB_MAXPROPDATASIZE - 2) / 2;
    Record rec;
    size_t size = 2;
    for (WORD id = 1; size + 8 + 2 * text <= CEDB_MAXRECORDSIZE; ++id, size += 8 + 2 * text)
        rec.push_back(Str(id, std::u16string(text, u'a')));
    // What the texts leave over; at least 9, so the blob below gets at least one byte after its
    // own 8 header bytes.
    const size_t room = CEDB_MAXRECORDSIZE - size;
    ASSERT_GE(room, 9u);
    rec.push_back(Bytes(0x7f, std::string(room - 8, 'b')));
    size_t got = 0;
    ASSERT_TRUE(stores::Encode(rec, &got));
    EXPECT_EQ(got, size_t(CEDB_MAXRECORDSIZE));
    // One byte over the limit in the classic count, so Encode must refuse the record.
    rec.back().bytes += 'b';
    EXPECT_FALSE(stores::Encode(rec));
}

// A volume written by an earlier build (its records in the classic form)
// mounts and reads, and its database's size is the same either way.
class RecordForms : public StoresTest {};

// Writes a record through the API, then overwrites its stored bytes with the classic image
// directly in the volume's file, and checks that the remounted volume reads the same values and
// reports the same size.
TEST_F(RecordForms, AVolumeOfClassicImagesReadsAsWritten) {
    ASSERT_TRUE(device::AddCard(u"Storage Card"));
    CEGUID vol;
    ASSERT_TRUE(CeMountDBVol(&vol, u"\\Storage Card\\old.qvs", CREATE_ALWAYS));
    CEOID dbOid = MakeDb(&vol, u"Contacts copy");
    CEOID oid = dbOid;
    HANDLE db = CeOpenDatabaseEx(&vol, &oid, nullptr, 0, 0, nullptr);
    std::vector<CEPROPVAL> props = {Text(1, u"Anna"), Text(2, u"\u0410\u043d\u043d\u0430"), I4(3, 7)};
    const CEOID rec = CeWriteRecordProps(db, 0, WORD(props.size()), props.data());
    ASSERT_NE(rec, 0u);
    CloseHandle(db);
    CEOIDINFO info;
    ASSERT_TRUE(CeOidGetInfoEx(&vol, dbOid, &info));
    const DWORD size = info.infDatabase.dwSize;
    ASSERT_TRUE(CeUnmountDBVol(&vol));

    const std::filesystem::path file = dev.dir() / "Storage Card" / "old.qvs";
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    const Record record = {Str(1, u"Anna"), Str(2, u"\u0410\u043d\u043d\u0430"), Num(3, CEVT_I4, 7)};
    const std::string classic = *stores::EncodeClassic(record);
    // The reported database size already equals the classic image's length, though the record was
    // written by the current encoder.
    EXPECT_EQ(size, classic.size());
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "UPDATE recs SET props=?1 WHERE oid=?2", -1, &st, nullptr), SQLITE_OK);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since classic is only read here.
    sqlite3_bind_blob(st, 1, classic.data(), int(classic.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, rec);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(raw);

    ASSERT_TRUE(CeMountDBVol(&vol, u"\\Storage Card\\old.qvs", OPEN_EXISTING));
    ASSERT_TRUE(CeOidGetInfoEx(&vol, dbOid, &info));
    // The size must not change once the stored bytes are in the classic form.
    EXPECT_EQ(info.infDatabase.dwSize, size);
    oid = dbOid;
    db = CeOpenDatabaseEx(&vol, &oid, nullptr, 0, 0, nullptr);
    ASSERT_NE(db, INVALID_HANDLE_VALUE);
    ReadResult r;
    ReadAll(db, &r);
    ASSERT_EQ(r.oid, rec);
    ASSERT_EQ(r.props.size(), 3u);
    // The properties come back in the order they were written.
    EXPECT_EQ(std::u16string(r.props[0].val.lpwstr), u"Anna");
    EXPECT_EQ(std::u16string(r.props[1].val.lpwstr), u"\u0410\u043d\u043d\u0430");
    EXPECT_EQ(r.props[2].val.lVal, 7);
    CloseHandle(db);
    EXPECT_TRUE(CeUnmountDBVol(&vol));
}

}  // namespace
}  // namespace stores_test
