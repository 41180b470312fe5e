// Tools > Import Contacts... on a file of many contacts: the import runs a
// step at a time from the frame's timer, its progress over the foot of the
// list, the frame taking no input meanwhile; at the end the progress goes,
// the list shows every contact and the report says how many. A picture of
// the progress goes beside the build's binaries (screens/import) for a
// person to look at.
#include <filesystem>
#include <fstream>

#include "pim/contacts/tests/addrix_fixture.h"
#include "platform/kernel/testing_child.h"

namespace addrix::testing {
namespace {

namespace fs = std::filesystem;

class ImportTest : public AddrixTest {
protected:
    void WriteCards(int count) {
        fs::create_directories(dev.dir() / "My Documents");
        std::ofstream cards(dev.dir() / "My Documents" / "many.vcf", std::ios::binary);
        for (int i = 0; i < count; ++i)
            cards << "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Person" << i << ";Anna\r\nTEL;CELL:+1 555 " << i
                  << "\r\nEND:VCARD\r\n";
    }
    void Import() {
        t.Answer("filedialog", 1, u"\\My Documents\\many.vcf");
        frame->SendMessage(WM_COMMAND, ID_IMPORT_CONTACTS);
    }
    fs::path Keep() {
        const fs::path keep = fs::path(device::SuiteBinDir()) / ".." / "pim/contacts/screens/import";
        fs::create_directories(keep);
        return keep;
    }
};

TEST_F(ImportTest, ALargeFileShowsItsProgressAndEndsWithEveryContact) {
    WriteCards(1200);
    Start();
    frame->m_import.stepTime = std::chrono::milliseconds(0);  // a few contacts a step
    Import();
    t.PumpUntilIdle();
    // Under way: the progress shows, the frame waits, nothing is counted yet.
    ASSERT_TRUE(frame->m_import.running());
    ASSERT_NE(frame->m_import.progress().bar(), nullptr);
    EXPECT_LT(frame->m_import.progress().bar()->GetPos(), 10);
    EXPECT_FALSE(frame->IsWindowEnabled());
    EXPECT_TRUE(Boxes().empty());
    t.Screenshot((Keep() / "progress.png").string());
    // A second import waits for the first.
    frame->SendMessage(WM_COMMAND, ID_IMPORT_CONTACTS);
    t.Answer("messagebox", IDOK);
    for (int i = 0; i < 100 && frame->m_import.running(); ++i) t.Advance(10);
    t.PumpUntilIdle();
    EXPECT_FALSE(frame->m_import.running());
    EXPECT_EQ(frame->m_import.progress().bar(), nullptr);
    EXPECT_TRUE(frame->IsWindowEnabled());
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"1200"), std::u16string::npos) << Utf16ToUtf8(boxes[0].text);
    EXPECT_EQ(StoredCount(), 1200);
    EXPECT_EQ(List().GetItemCount(), 1200);
    // The list has its foot back.
    CRect list, client;
    List().GetWindowRect(&list);
    frame->ScreenToClient(&list);
    frame->GetClientRect(&client);
    EXPECT_EQ(list.bottom, client.bottom);
}

// Closed while it runs, the frame keeps what the file holds.
TEST_F(ImportTest, AFrameClosedMidImportKeepsTheFile) {
    WriteCards(800);
    Start();
    frame->m_import.stepTime = std::chrono::milliseconds(0);
    Import();
    t.PumpUntilIdle();
    ASSERT_TRUE(frame->m_import.running());
    frame->DestroyWindow();
    t.PumpUntilIdle();
    frame = nullptr;
    Start();
    EXPECT_EQ(StoredCount(), 800);
}

}  // namespace
}  // namespace addrix::testing
