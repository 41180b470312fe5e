// A database copied record by record into a volume and back, as the backup
// tool does, holds the same items.
#include "platform/kernel/paths.h"
#include "platform/stores/pim_files.h"
#include "platform/stores/tests/poom_support.h"

namespace {

using namespace stores_test;

// Runs on the PoomTest fixture, so `app` and `objectStore` are ready in each test below.
class Backup : public PoomTest {};

// Copies every record of `from` into a new database `name` of `to` (type 9030).
void CopyDatabase(CEGUID* from, CEGUID* to, const char16_t* name) {
    CEOID src = 0;
    // CEDB_AUTOINCREMENT makes each read below step to the next record, so the loop walks the
    // source without seeking between records.
    HANDLE in = CeOpenDatabaseEx(from, &src, name, 0, CEDB_AUTOINCREMENT, nullptr);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    CEOIDINFO info;
    // The record count is taken once, before copying, and bounds the loop at 251.
    ASSERT_TRUE(CeOidGetInfoEx(from, src, &info));
    CEOID existing = 0;
    // A database of this name already in the target is deleted first, so MakeDb at 244 can create
    // it fresh. When copying back into the object store, this replaces the store's own database
    // with the copy.
    HANDLE old = CeOpenDatabaseEx(to, &existing, name, 0, 0, nullptr);
    if (old != INVALID_HANDLE_VALUE) {
        CloseHandle(old);
        ASSERT_TRUE(CeDeleteDatabaseEx(to, existing));
    }
    // The copy gets type 9030 whatever the source's type was. The second test reads it back at
    // 331.
    ASSERT_NE(MakeDb(to, name, 9030), 0u);
    CEOID dst = 0;
    HANDLE out = CeOpenDatabaseEx(to, &dst, name, 0, CEDB_AUTOINCREMENT, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    // Starts the reads at the first record, whatever the handle's position after opening.
    CeSeekDatabase(in, CEDB_SEEK_BEGINNING, 0, nullptr);
    LPBYTE buf = nullptr;
    DWORD size = 0;
    // The loop stops at the counted number of records, or earlier at the first read that fails.
    for (DWORD i = 0; i < info.infDatabase.wNumRecords; ++i) {
        WORD count = 0;
        // CEDB_ALLOWREALLOC lets the read grow `buf` when a record does not fit. `buf` and `size`
        // carry over from one record to the next, so the buffer is freed once, after the loop.
        if (!CeReadRecordPropsEx(in, CEDB_ALLOWREALLOC, &count, nullptr, &buf, &size, nullptr)) break;
        // The read leaves an array of `count` property values at the start of the buffer, which is
        // what the write takes.
        EXPECT_NE(CeWriteRecordProps(out, 0, count, reinterpret_cast<CEPROPVAL*>(buf)), 0u);
    }
    if (buf) LocalFree(buf);
    CloseHandle(in);
    CloseHandle(out);
}

// The text a contact came in as is a part of its record: a backup copies it
// with the contact, and what the restored contact sends out still holds
// what the device could not.
TEST_F(Backup, AContactsKeptTextTravelsWithItThroughABackup) {
    ASSERT_TRUE(device::AddCard(u"Storage Card"));
    // The 3000-character PHOTO line is text that the record keeps as it came in. The final
    // comparison at 292 shows that it survived the round trip byte for byte.
    const std::string card =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c-1\r\nN:Lee;Ann;;;\r\nNICKNAME:Annie\r\n"
        "PHOTO;ENCODING=b:" +
        std::string(3000, 'Q') + "\r\nEND:VCARD\r\n";
    pimfiles::ImportReport report;
    ASSERT_EQ(pimfiles::ImportText(app.get(), pimfiles::FileKind::Contacts, card, &report), S_OK);
    CEGUID vol;
    // CREATE_ALWAYS starts from an empty volume even if an earlier run left one on the card.
    ASSERT_TRUE(CeMountDBVol(&vol, u"\\Storage Card\\BackupStorage.qvs", CREATE_ALWAYS));
    CopyDatabase(&objectStore, &vol, poom::kContactDatabase);
    // Unmounting commits the volume's open transaction, so the copy is on the card before the
    // store's contact is deleted.
    ASSERT_TRUE(CeUnmountDBVol(&vol));
    {
        Ptr<IPOutlookItemCollection> items;
        Items(olFolderContacts, &items);
        Ptr<IDispatch> item;
        // The only contact is item 1.
        ASSERT_EQ(items->Item(1, item.out()), S_OK);
        Ptr<IContact> c;
        As(item.get(), IID_IContact, &c);
        ASSERT_EQ(c->Delete(), S_OK);
    }
    ASSERT_TRUE(CeMountDBVol(&vol, u"\\Storage Card\\BackupStorage.qvs", OPEN_EXISTING));
    // This deletes the store's contact database and makes it again from the volume's records.
    CopyDatabase(&vol, &objectStore, poom::kContactDatabase);
    ASSERT_TRUE(CeUnmountDBVol(&vol));
    std::string out;
    int count = 0;
    ASSERT_EQ(pimfiles::ExportContacts(app.get(), nullptr, vcard::Version::V30, &out, &count), S_OK);
    EXPECT_EQ(count, 1);
    // The export must equal the imported text exactly, not merely hold the same fields.
    EXPECT_EQ(out, card);
}

TEST_F(Backup, ATaskDatabaseCopiedRecordByRecordHoldsTheSameItems) {
    ASSERT_TRUE(device::AddCard(u"Storage Card"));
    {
        Ptr<ITask> t;
        NewTask(&t);
        t->put_Subject(Bstr(u"Weekly report"));
        // The non-ASCII body checks that UTF-16 text crosses the volume and back unchanged.
        t->put_Body(Bstr(u"Тело задачи"));
        t->put_StartDate(Date(2024, 3, 13, 9));
        Ptr<IRecurrencePattern> p;
        t->GetRecurrencePattern(p.out());
        p->put_RecurrenceType(olRecursWeekly);
        p->put_DayOfWeekMask(2);
        p->put_PatternStartDate(Date(2024, 3, 13));
        ASSERT_EQ(t->Save(), S_OK);
    }
    CEGUID vol;
    ASSERT_TRUE(CeMountDBVol(&vol, u"\\Storage Card\\BackupStorage.qvs", CREATE_ALWAYS));
    CopyDatabase(&objectStore, &vol, poom::kTaskDatabase);
    ASSERT_TRUE(CeUnmountDBVol(&vol));
    // Emptied, then restored from the volume.
    {
        Ptr<IPOutlookItemCollection> items;
        Items(olFolderTasks, &items);
        Ptr<IDispatch> item;
        ASSERT_EQ(items->Item(1, item.out()), S_OK);
        Ptr<ITask> t;
        As(item.get(), IID_ITask, &t);
        ASSERT_EQ(t->Delete(), S_OK);
    }
    ASSERT_TRUE(CeMountDBVol(&vol, u"\\Storage Card\\BackupStorage.qvs", OPEN_EXISTING));
    CEOID backupOid = 0;
    HANDLE copy = CeOpenDatabaseEx(&vol, &backupOid, poom::kTaskDatabase, 0, 0, nullptr);
    ASSERT_NE(copy, INVALID_HANDLE_VALUE);
    CloseHandle(copy);
    CEOIDINFO info;
    ASSERT_TRUE(CeOidGetInfoEx(&vol, backupOid, &info));
    // The backup carries the type that CopyDatabase gave it.
    EXPECT_EQ(info.infDatabase.dwDbaseType, 9030u);
    // Restoring writes into the existing object-store database.
    CEOID src = 0, dst = 0;
    HANDLE in = CeOpenDatabaseEx(&vol, &src, poom::kTaskDatabase, 0, CEDB_AUTOINCREMENT, nullptr);
    HANDLE out = CeOpenDatabaseEx(&objectStore, &dst, poom::kTaskDatabase, 0, 0, nullptr);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    LPBYTE buf = nullptr;
    DWORD size = 0;
    WORD count = 0;
    // With no count to bound it, the loop ends at the first read that fails, past the last record.
    while (CeReadRecordPropsEx(in, CEDB_ALLOWREALLOC, &count, nullptr, &buf, &size, nullptr))
        ASSERT_NE(CeWriteRecordProps(out, 0, count, reinterpret_cast<CEPROPVAL*>(buf)), 0u);
    LocalFree(buf);
    CloseHandle(in);
    CloseHandle(out);
    ASSERT_TRUE(CeUnmountDBVol(&vol));

    Ptr<IPOutlookItemCollection> items;
    Items(olFolderTasks, &items);
    int n = 0;
    items->get_Count(&n);
    // Exactly one task: the saved task came back once, and the deleted one did not reappear beside
    // it.
    ASSERT_EQ(n, 1);
    Ptr<IDispatch> item;
    ASSERT_EQ(items->Item(1, item.out()), S_OK);
    Ptr<ITask> t;
    As(item.get(), IID_ITask, &t);
    Bstr subject, body;
    t->get_Subject(subject.out());
    t->get_Body(body.out());
    EXPECT_EQ(subject.str(), u"Weekly report");
    EXPECT_EQ(body.str(), u"Тело задачи");
    DATE start = 0;
    t->get_StartDate(&start);
    // The start saved as the 13th is expected back as the 18th, the date the saved record holds
    // once the weekly pattern was set. The restore copies that record unchanged.
    EXPECT_EQ(start, Date(2024, 3, 18, 9));
    VARIANT_BOOL recurring = 0;
    t->get_IsRecurring(&recurring);
    EXPECT_EQ(recurring, VARIANT_TRUE);
    Ptr<IRecurrencePattern> p;
    t->GetRecurrencePattern(p.out());
    long mask = 0;
    p->get_DayOfWeekMask(&mask);
    EXPECT_EQ(mask, 2);
}

}  // namespace
