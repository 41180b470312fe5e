// The infrared folder's ends: what a send hands the beam sender, a failing
// sender's failure, and a receive that brings the inbox's files in.
#include "platform/stores/pim_files.h"
#include "platform/stores/poom_infrared.h"
#include "platform/stores/tests/poom_support.h"

namespace stores_test {
namespace {

// What the last send handed to the beam sender, replaced on each call of Capture.
std::vector<poom::BeamObject> g_sent;
// What Capture reports to the sender's caller. Tests set it to make a send fail.
HRESULT g_sendResult = S_OK;

// Stands in as the beam sender: it records the objects it was handed and answers with
// g_sendResult.
HRESULT Capture(const std::vector<poom::BeamObject>& objects) {
    g_sent = objects;
    return g_sendResult;
}

class Beam : public PoomTest {
protected:
    void TearDown() override {
        // Clears the sender so that Capture, and these globals, are not used by tests that follow.
        poom::SetBeamSender(nullptr);
        PoomTest::TearDown();
    }
    // Saves a new contact or task and puts it in the infrared folder under its own kind's folder.
    // Any type other than a contact is handled as a task.
    void Add(int type, const char16_t* subject) {
        Ptr<IDispatch> item;
        ASSERT_EQ(app->CreateItem(type, item.out()), S_OK);
        if (type == olContactItem) {
            Ptr<IContact> c;
            As(item.get(), IID_IContact, &c);
            c->put_FirstName(Bstr(subject));
            ASSERT_EQ(c->Save(), S_OK);
        } else {
            Ptr<ITask> t;
            As(item.get(), IID_ITask, &t);
            t->put_Subject(Bstr(subject));
            ASSERT_EQ(t->Save(), S_OK);
        }
        Ptr<IFolder> infrared;
        ASSERT_EQ(app->GetDefaultFolder(olFolderInfrared, infrared.out()), S_OK);
        ASSERT_EQ(
            infrared->AddItemToInfraredFolder(type == olContactItem ? olFolderContacts : olFolderTasks, item.get()),
            S_OK);
    }
    HRESULT Send() {
        Ptr<IFolder> infrared;
        app->GetDefaultFolder(olFolderInfrared, infrared.out());
        return infrared->SendToInfrared();
    }
};

TEST_F(Beam, EachItemGoesAsOneObjectAndAFailedSendIsAFailure) {
    poom::SetBeamSender(Capture);
    g_sendResult = S_OK;
    Add(olContactItem, u"Ён Хи");
    Add(olTaskItem, u"Купить: хлеб/молоко");
    EXPECT_EQ(Send(), S_OK);
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[0].name, u"Ён Хи.vcf");
    EXPECT_EQ(g_sent[0].mimeType, "text/x-vcard");
    EXPECT_NE(g_sent[0].body.find("VERSION:2.1"), std::string::npos);
    // The ':' and '/' of the subject come out as '_' in the file name. Tasks go as .vcs with
    // VERSION:1.0, while contacts go as .vcf with VERSION:2.1.
    EXPECT_EQ(g_sent[1].name, u"Купить_ хлеб_молоко.vcs");
    EXPECT_NE(g_sent[1].body.find("VERSION:1.0"), std::string::npos);
    // S_FALSE shows that the successful send emptied the infrared folder.
    EXPECT_EQ(Send(), S_FALSE);  // nothing left to send

    g_sendResult = HRESULT_FROM_WIN32(ERROR_CONNECTION_REFUSED);
    Add(olContactItem, u"Ann");
    // The sender's failure code comes back to the caller as it is.
    EXPECT_EQ(Send(), HRESULT_FROM_WIN32(ERROR_CONNECTION_REFUSED));
    poom::TakeInfraredLog();
}

TEST_F(Beam, ReceiveBringsTheInboxFilesInAndSetsThemAside) {
    // The inbox is \My Documents\Beamed, where the three files below are written.
    ASSERT_TRUE(CreateDirectoryW(poom::kBeamInbox, nullptr));
    ASSERT_EQ(pimfiles::WriteDeviceFile(u"\\My Documents\\Beamed\\a.vcf",
                                        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\nEND:VCARD\r\n"),
              DWORD(ERROR_SUCCESS));
    ASSERT_EQ(pimfiles::WriteDeviceFile(u"\\My Documents\\Beamed\\t.vcs",
                                        "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VTODO\r\nSUMMARY:x\r\nEND:VTODO\r\n"
                                        "END:VCALENDAR\r\n"),
              DWORD(ERROR_SUCCESS));
    // An unfinished calendar, so importing this file fails.
    ASSERT_EQ(pimfiles::WriteDeviceFile(u"\\My Documents\\Beamed\\bad.ics", "BEGIN:VCALENDAR\r\n"),
              DWORD(ERROR_SUCCESS));
    // The user's own files beside the inbox are theirs: a receive leaves them be.
    const std::string own = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Own;Card\r\nFN:Card Own\r\nEND:VCARD\r\n";
    ASSERT_EQ(pimfiles::WriteDeviceFile(u"\\My Documents\\mine.vcf", own), DWORD(ERROR_SUCCESS));
    // This .ics outside the inbox would be refused if it were read, so it also shows that the
    // receive does not touch it.
    ASSERT_EQ(pimfiles::WriteDeviceFile(u"\\My Documents\\plan.ics", "BEGIN:VCALENDAR\r\n"), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(app->ReceiveFromInfrared(), S_OK);
    const pimfiles::ImportReport r = poom::TakeReceived();
    EXPECT_EQ(r.contacts, 1);
    EXPECT_EQ(r.tasks, 1);
    // One file refused among others refuses only itself, said file by file.
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(pimfiles::DescribeImport(r).find(u"nothing"), std::u16string::npos);
    const std::vector<pimfiles::FileReport> files = poom::TakeReceivedFiles();
    // The test expects the three reports in the order a.vcf, bad.ics, t.vcs.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[1].name, u"bad.ics");
    EXPECT_NE(files[1].report.error, "");
    EXPECT_EQ(files[0].report.contacts, 1);
    EXPECT_EQ(files[2].report.tasks, 1);
    // Each imported file moves into Received under the inbox. A refused file also moves there,
    // with ".refused" added to its name.
    EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\Beamed\\a.vcf"), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(u"\\My Documents\\Beamed\\Received\\a.vcf"), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(u"\\My Documents\\Beamed\\Received\\bad.ics.refused"), INVALID_FILE_ATTRIBUTES);
    std::string kept;
    EXPECT_EQ(pimfiles::ReadDeviceFile(u"\\My Documents\\mine.vcf", &kept), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(kept, own);
    EXPECT_NE(GetFileAttributesW(u"\\My Documents\\plan.ics"), INVALID_FILE_ATTRIBUTES);
    // No Received folder appears beside the user's own files.
    EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\Received"), INVALID_FILE_ATTRIBUTES);
    // A second receive finds nothing new.
    ASSERT_EQ(app->ReceiveFromInfrared(), S_OK);
    // The inbox files were moved out, so there is nothing left to import.
    EXPECT_EQ(poom::TakeReceived().contacts, 0);
}

}  // namespace
}  // namespace stores_test
