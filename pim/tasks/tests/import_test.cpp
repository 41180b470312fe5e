// Tools > Import Tasks and Appointments... on a file of many tasks: its
// progress shows over the foot of the list while the frame's timer takes the
// tasks, and at the end the list shows them all and the report says how
// many; Tools > Export Tasks and Appointments... says how many of each it wrote.
#include <filesystem>
#include <fstream>

#include "pim/tasks/res/ids.h"
#include "pim/tasks/tests/frame_support.h"
#include "platform/base/text.h"

namespace agendo_test {
namespace {

namespace fs = std::filesystem;

TEST_F(FrameTest, ALargeTaskFileShowsItsProgressAndEndsWithEveryTask) {
    fs::create_directories(dev.dir() / "My Documents");
    {
        std::ofstream ics(dev.dir() / "My Documents" / "many.ics", std::ios::binary);
        ics << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
        for (int i = 0; i < 600; ++i)
            ics << "BEGIN:VTODO\r\nUID:t" << i << "\r\nSUMMARY:Imported " << i << "\r\nEND:VTODO\r\n";
        ics << "END:VCALENDAR\r\n";
    }
    Start();
    frame()->m_import.stepTime = std::chrono::milliseconds(0);  // a few tasks a step
    t.Answer("filedialog", 1, u"\\My Documents\\many.ics");
    frame()->SendMessage(WM_COMMAND, ID_IMPORT_TASKS);
    t.PumpUntilIdle();
    ASSERT_TRUE(frame()->m_import.running());
    ASSERT_NE(frame()->m_import.progress().bar(), nullptr);
    EXPECT_FALSE(frame()->IsWindowEnabled());
    EXPECT_TRUE(Boxes().empty());
    t.Answer("messagebox", IDOK);
    for (int i = 0; i < 100 && frame()->m_import.running(); ++i) t.Advance(10);
    t.PumpUntilIdle();
    EXPECT_FALSE(frame()->m_import.running());
    EXPECT_EQ(frame()->m_import.progress().bar(), nullptr);
    EXPECT_TRUE(frame()->IsWindowEnabled());
    const std::vector<std::u16string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(u"600"), std::u16string::npos) << Utf16ToUtf8(boxes[0]);
    EXPECT_EQ(frame()->m_visible.size(), 600u);
}

// The export writes the tasks and the appointments, and its report counts
// each kind, in both languages.
class ExportTest : public FrameTest, public ::testing::WithParamInterface<DWORD> {};

TEST_P(ExportTest, TheReportCountsTasksAndAppointmentsApart) {
    interfaceLanguage = GetParam();
    Start("task Subject=One\ntask Subject=Two\nappointment Subject=Meet Start=2025-03-01T09:00\n");
    t.Answer("filedialog", 1, u"\\My Documents\\all.ics");
    t.Answer("messagebox", IDOK);
    frame()->SendMessage(WM_COMMAND, ID_EXPORT_TASKS);
    t.PumpUntilIdle();
    const std::vector<std::u16string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], GetParam() == 1033 ? u"Written: 2 task(s), 1 appointment(s)." : u"Записано дел: 2, встреч: 1.");
    std::ifstream in(dev.dir() / "My Documents" / "all.ics", std::ios::binary);
    const std::string ics((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(ics.find("SUMMARY:Meet"), std::string::npos) << ics;
}

INSTANTIATE_TEST_SUITE_P(Languages, ExportTest, ::testing::Values(DWORD(1033), DWORD(1049)));

}  // namespace
}  // namespace agendo_test
