// Import and export through the store: all or nothing, and what a fresh
// device gets back equals what was written.
#include "platform/stores/pim_files.h"
#include "platform/kernel/registry.h"
#include "platform/stores/tests/poom_support.h"

namespace stores_test {
namespace {

class PimFiles : public PoomTest {
protected:
    int Count(int folder) {
        Ptr<IPOutlookItemCollection> items;
        Items(folder, &items);
        int n = -1;
        items->get_Count(&n);
        return n;
    }
};

TEST_F(PimFiles, ContactsAndTasksRoundTripThroughFiles) {
    pimfiles::ImportReport r;
    ASSERT_EQ(
        pimfiles::ImportText(app.get(), pimfiles::FileKind::Contacts,
                             "BEGIN:VCARD\nVERSION:3.0\nN:Пак;Ён Хи\nTEL;TYPE=CELL:1\nPHOTO;ENCODING=b:AA\nEND:VCARD\n"
                             "BEGIN:VCARD\nVERSION:2.1\nN:Doe;Jo\nEND:VCARD\n",
                             &r),
        S_OK);
    EXPECT_EQ(r.contacts, 2);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(Count(olFolderContacts), 2);
    std::string vcf;
    int n = 0;
    ASSERT_EQ(pimfiles::ExportContacts(app.get(), nullptr, vcard::Version::V30, &vcf, &n), S_OK);
    EXPECT_EQ(n, 2);
    // Each goes out as it came, with the uid the device gave it; the photo too.
    EXPECT_NE(vcf.find("N:Пак;Ён Хи\n"), std::string::npos) << vcf;
    EXPECT_NE(vcf.find("PHOTO;ENCODING=b:AA\n"), std::string::npos) << vcf;
    ASSERT_EQ(pimfiles::WriteDeviceFile(u"\\My Documents\\all.vcf", vcf), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(pimfiles::ImportFile(app.get(), u"\\My Documents\\all.vcf", &r), S_OK);
    // The export named each contact by its uid: read back, they are the same two.
    EXPECT_EQ(Count(olFolderContacts), 2);
    EXPECT_EQ(r.contacts, 0);
    EXPECT_EQ(r.updated, 2);
    EXPECT_EQ(r.skipped, 1);

    ASSERT_EQ(pimfiles::ImportText(
                  app.get(), pimfiles::FileKind::Calendar,
                  "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTODO\nSUMMARY:Задача\nEND:VTODO\nEND:VCALENDAR\n", &r),
              S_OK);
    EXPECT_EQ(r.tasks, 1);
    std::string ics;
    ASSERT_EQ(pimfiles::ExportTasks(app.get(), nullptr, icalendar::Format::ICalendar, &ics, &n), S_OK);
    EXPECT_EQ(n, 1);
    EXPECT_NE(ics.find("SUMMARY:Задача"), std::string::npos);
    EXPECT_NE(pimfiles::DescribeImport(r).find(u"1"), std::u16string::npos);
}

// A refused file is told by the line of the item that broke it, and in the
// interface's language.
TEST_F(PimFiles, ARefusalNamesItsLineInTheInterfacesLanguage) {
    const std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nSUMMARY:fine\r\nEND:VTODO\r\n"
        "BEGIN:VTODO\r\nSUMMARY:broken\r\nDUE:tomorrow\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    pimfiles::ImportReport r;
    EXPECT_TRUE(FAILED(pimfiles::ImportText(app.get(), pimfiles::FileKind::Calendar, text, &r)));
    EXPECT_EQ(r.error, "line 6: an item whose DUE cannot be read");
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 0x419), ERROR_SUCCESS);
    EXPECT_EQ(pimfiles::DescribeImport(r),
              u"Файл не принят, ничего не добавлено: строка 6: запись, в которой не читается DUE");
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 0x409), ERROR_SUCCESS);
    EXPECT_EQ(pimfiles::DescribeImport(r),
              u"The file was refused and nothing was added: line 6: an item whose DUE cannot be read");
}

// An item whose uid the store holds updates it (every field, a recurrence
// taken away too); one without a uid, or with a uid of another kind, is new.
TEST_F(PimFiles, AKnownUidUpdatesItsItem) {
    auto import = [&](pimfiles::FileKind kind, const std::string& text) {
        pimfiles::ImportReport r;
        EXPECT_EQ(pimfiles::ImportText(app.get(), kind, text, &r), S_OK) << text << r.error;
        return r;
    };
    const auto cal = pimfiles::FileKind::Calendar;
    pimfiles::ImportReport r =
        import(cal,
               "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTODO\nUID:t-1\nSUMMARY:first\nDTSTART;VALUE=DATE:20240105\n"
               "RRULE:FREQ=WEEKLY;BYDAY=FR\nEND:VTODO\nEND:VCALENDAR\n");
    EXPECT_EQ(r.tasks, 1);
    r = import(cal,
               "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTODO\nUID:t-1\nSUMMARY:second\nEND:VTODO\n"
               "BEGIN:VTODO\nSUMMARY:no uid\nEND:VTODO\nEND:VCALENDAR\n");
    EXPECT_EQ(r.tasks, 1);
    EXPECT_EQ(r.updated, 1);
    EXPECT_NE(pimfiles::DescribeImport(r).find(u"Updated: 1"), std::u16string::npos);
    ASSERT_EQ(Count(olFolderTasks), 2);
    Ptr<IPOutlookItemCollection> tasks;
    Items(olFolderTasks, &tasks);
    Ptr<IDispatch> d;
    ASSERT_EQ(tasks->Item(1, d.out()), S_OK);
    Ptr<ITask> t;
    ASSERT_EQ(As(d.get(), IID_ITask, &t), S_OK);
    pim::TaskValues v;
    ASSERT_EQ(pim::GetTask(t.get(), &v), S_OK);
    EXPECT_EQ(v.uid, u"t-1");
    EXPECT_EQ(v.subject, u"second");
    EXPECT_FALSE(v.recurrence.has_value());
    EXPECT_EQ(v.startDate, poom::NoDate());
    // Two cards of one uid in one file: the second updates the first.
    r = import(pimfiles::FileKind::Contacts,
               "BEGIN:VCARD\nVERSION:3.0\nUID:t-1\nN:A;B\nEND:VCARD\n"
               "BEGIN:VCARD\nVERSION:3.0\nUID:t-1\nN:C;D\nEND:VCARD\n");
    EXPECT_EQ(r.contacts, 1);
    EXPECT_EQ(r.updated, 1);
    EXPECT_EQ(Count(olFolderContacts), 1);
    EXPECT_EQ(Count(olFolderTasks), 2);
}

// A damaged file adds nothing, even where its first items were good.
TEST_F(PimFiles, ADamagedFileAddsNothing) {
    const struct {
        pimfiles::FileKind kind;
        const char* text;
    } bad[] = {
        {pimfiles::FileKind::Contacts,
         "BEGIN:VCARD\nVERSION:3.0\nN:a\nEND:VCARD\nBEGIN:VCARD\nVERSION:2.1\nN;QUOTED-PRINTABLE:=G1\nEND:VCARD\n"},
        {pimfiles::FileKind::Contacts, "BEGIN:VCARD\nVERSION:3.0\nN:a\nEND:VCARD\nBEGIN:VCARD\n"},
        {pimfiles::FileKind::Calendar, "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTODO\nSUMMARY:a\nEND:VTODO\n"},
        {pimfiles::FileKind::Unknown, "anything"},
    };
    for (const auto& b : bad) {
        pimfiles::ImportReport r;
        EXPECT_TRUE(FAILED(pimfiles::ImportText(app.get(), b.kind, b.text, &r))) << b.text;
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(r.contacts + r.tasks, 0);
    }
    EXPECT_EQ(Count(olFolderContacts), 0);
    EXPECT_EQ(Count(olFolderTasks), 0);
    pimfiles::ImportReport r;
    EXPECT_TRUE(FAILED(pimfiles::ImportFile(app.get(), u"\\no such.vcf", &r)));
    EXPECT_FALSE(r.error.empty());
}

}  // namespace
}  // namespace stores_test
