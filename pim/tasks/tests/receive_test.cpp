// Receive Beamed Items: a beam past a thousand items is asked about first,
// its progress is shown over the list while it is taken, and the report
// says what each file gave, a refused one among them; "No" takes nothing.
// Pictures of the progress in both languages go beside the build's binaries
// (screens/receive) for a person to look at; the scripted test takes the
// question and the report as the program shows them.
#include <filesystem>
#include <fstream>

#include "pim/tasks/res/ids.h"
#include "pim/tasks/tests/frame_support.h"
#include "platform/base/text.h"
#include "platform/kernel/testing_child.h"
#include "platform/stores/poom.h"

namespace agendo_test {
namespace {

namespace fs = std::filesystem;

class ReceiveTest : public FrameTest, public ::testing::WithParamInterface<DWORD> {
protected:
    fs::path Inbox() { return dev.dir() / "My Documents" / "Beamed"; }
    // A beam as a phone leaves it: many contacts, a calendar, a broken file.
    void Beam(int contacts) {
        fs::create_directories(Inbox());
        std::ofstream cards(Inbox() / "contacts.vcf", std::ios::binary);
        for (int i = 0; i < contacts; ++i)
            cards << "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Person;" << i << "\r\nTEL;CELL:+1 555 " << i
                  << "\r\nEND:VCARD\r\n";
        cards.close();
        std::ofstream(Inbox() / "plans.ics", std::ios::binary)
            << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:t\r\nSUMMARY:Beamed task\r\nEND:VTODO\r\n"
               "BEGIN:VEVENT\r\nUID:e\r\nSUMMARY:Beamed event\r\nDTSTART:20250301T090000\r\nEND:VEVENT\r\n"
               "END:VCALENDAR\r\n";
        std::ofstream(Inbox() / "broken.vcs", std::ios::binary) << "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VTODO\r\n";
    }
    int Count(int folder) {
        IPOutlookApp* app = frame()->m_store->App();
        IFolder* f = nullptr;
        IPOutlookItemCollection* items = nullptr;
        int n = -1;
        if (SUCCEEDED(app->GetDefaultFolder(folder, &f)) && SUCCEEDED(f->get_Items(&items))) items->get_Count(&n);
        if (items) items->Release();
        if (f) f->Release();
        return n;
    }
    fs::path Keep() {
        const fs::path keep = fs::path(device::SuiteBinDir()) / ".." / "pim/tasks/screens/receive";
        fs::create_directories(keep);
        return keep;
    }
    std::string Lang() { return GetParam() == 1049 ? "ru" : "en"; }
};

TEST_P(ReceiveTest, ABigBeamIsAskedAboutShownAndReportedFileByFile) {
    interfaceLanguage = GetParam();
    Beam(1200);
    Start("task Subject=Here\n");
    bool shown = false;
    frame()->m_import.progress().shown = [&] {
        if (shown) return;
        shown = true;
        t.PumpUntilIdle();
        t.Screenshot((Keep() / ("progress-" + Lang() + ".png")).string());
    };
    t.Answer("messagebox", IDYES);
    frame()->SendMessage(WM_COMMAND, ID_RECEIVE_INFRARED);
    t.PumpUntilIdle();
    EXPECT_TRUE(shown);
    const std::vector<std::u16string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find(u"1202"), std::u16string::npos) << Utf16ToUtf8(boxes[0]);
    const std::u16string& report = boxes[1];
    for (const char16_t* said : {u"contacts.vcf: ", u"plans.ics: ", u"broken.vcs: ", u"1200"})
        EXPECT_NE(report.find(said), std::u16string::npos) << Utf16ToUtf8(said) << "\n" << Utf16ToUtf8(report);
    if (GetParam() == 1033) {
        EXPECT_NE(report.find(u"Added: 1200 contact(s), 1 task(s), 1 appointment(s)."), std::u16string::npos)
            << Utf16ToUtf8(report);
        EXPECT_NE(report.find(u"broken.vcs: refused: "), std::u16string::npos) << Utf16ToUtf8(report);
        EXPECT_NE(report.find(u"Files refused: 1."), std::u16string::npos) << Utf16ToUtf8(report);
    }
    EXPECT_EQ(Count(olFolderContacts), 1200);
    EXPECT_EQ(Count(olFolderTasks), 2);
    EXPECT_EQ(Count(olFolderCalendar), 1);
    EXPECT_EQ(frame()->m_import.progress().bar(), nullptr);  // gone with the work
    EXPECT_FALSE(fs::exists(Inbox() / "contacts.vcf"));
    EXPECT_TRUE(fs::exists(Inbox() / "Received" / "broken.vcs.refused"));
}

// The progress as it stands halfway, for a person to look at.
TEST_P(ReceiveTest, TheProgressShowsOverTheFootOfTheList) {
    interfaceLanguage = GetParam();
    Start("task Subject=Here\n");
    frame()->ShowReceiveProgress(601, 1202);
    t.PumpUntilIdle();
    ASSERT_NE(frame()->m_import.progress().bar(), nullptr);
    EXPECT_EQ(frame()->m_import.progress().bar()->GetPos(), 50);
    t.Screenshot((Keep() / ("halfway-" + Lang() + ".png")).string());
    frame()->EndReceiveProgress();
    t.PumpUntilIdle();
}

// A window of the program's that counts the messages it is given.
int g_served = 0;
LRESULT CALLBACK Counting(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_USER + 1) ++g_served;
    return DefWindowProcW(hwnd, message, w, l);
}

// While a long receive works the program's queue is served between its
// slices (so the window paints and the desktop hears from it): a message
// posted then is taken before the work ends, and a part of the list made
// invalid is painted. A command given then comes after the report.
TEST_P(ReceiveTest, TheQueueIsServedWhileALongReceiveWorks) {
    interfaceLanguage = GetParam();
    Beam(1200);
    Start("task Subject=Here\n");
    WNDCLASSW wc{};
    wc.lpfnWndProc = Counting;
    wc.lpszClassName = u"ReceiveWatch";
    RegisterClassW(&wc);
    const HWND watch = CreateWindowExW(0, u"ReceiveWatch", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(watch, nullptr);
    g_served = 0;
    int shown = 0, servedDuring = 0;
    bool repainted = false, created = false;
    const HWND list = frame()->m_list.m_hWnd;
    frame()->m_import.progress().shown = [&] {
        if (shown++ == 0) {
            InvalidateRect(list, nullptr, TRUE);
            PostMessageW(watch, WM_USER + 1, 0, 0);
            frame()->PostMessage(WM_COMMAND, ID_NEWTASK);
            return;
        }
        RECT r;
        repainted = repainted || !GetUpdateRect(list, &r, FALSE);
        servedDuring = g_served;
        created = created || frame()->m_editorView != nullptr;
    };
    t.Answer("messagebox", IDYES);
    frame()->SendMessage(WM_COMMAND, ID_RECEIVE_INFRARED);
    EXPECT_GE(shown, 2);
    EXPECT_EQ(servedDuring, 1);
    EXPECT_TRUE(repainted);
    EXPECT_FALSE(created);  // the command waited for the report
    EXPECT_TRUE(frame()->IsWindowEnabled());
    EXPECT_EQ(Count(olFolderContacts), 1200);
    t.PumpUntilIdle();
    EXPECT_NE(frame()->m_editorView, nullptr);  // then it came
    DestroyWindow(watch);
}

TEST_P(ReceiveTest, NoTakesNothingAndLeavesTheFiles) {
    interfaceLanguage = GetParam();
    Beam(1001);
    Start();
    t.Answer("messagebox", IDNO);
    frame()->SendMessage(WM_COMMAND, ID_RECEIVE_INFRARED);
    t.PumpUntilIdle();
    EXPECT_EQ(Count(olFolderContacts), 0);
    EXPECT_TRUE(fs::exists(Inbox() / "contacts.vcf"));
    EXPECT_TRUE(fs::exists(Inbox() / "broken.vcs"));
    const std::vector<std::u16string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    if (GetParam() == 1033) {
        EXPECT_EQ(boxes[1], u"Nothing was taken: the files stay in the inbox for a later receive.");
    }
}

// A beam of a few items is taken without a question.
TEST_P(ReceiveTest, ASmallBeamIsTakenWithoutAQuestion) {
    interfaceLanguage = GetParam();
    Beam(3);
    Start();
    frame()->SendMessage(WM_COMMAND, ID_RECEIVE_INFRARED);
    t.PumpUntilIdle();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Count(olFolderContacts), 3);
}

INSTANTIATE_TEST_SUITE_P(Languages, ReceiveTest, ::testing::Values(DWORD(1033), DWORD(1049)),
                         [](const auto& info) { return info.param == 1049 ? "Russian" : "English"; });

}  // namespace
}  // namespace agendo_test
