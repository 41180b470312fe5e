// Dayfold in this process on a throw-away device: the owner's fields, the
// counters, and what the frame's taps and buttons start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pim/companions/dayfold/counters.h"
#include "pim/companions/dayfold/dayfold_ids.h"
#include "pim/companions/dayfold/main_frame.h"
#include "pim/companions/dayfold/owner_info.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/classlib/app.h"
#include "platform/classlib/resource_handle.h"
#include "platform/display/harness.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/fault.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/user/screen.h"
#include "platform/user/testhooks.h"
#include "platform/user/user.h"
#include "tools/store-seed/seed.h"

// Supplies the module that holds Dayfold's resources; SetUp makes it the resource handle so that
// LoadFrame finds IDR_MAINFRAME and the frame's texts come from it.
HINSTANCE dayfoldResourceModule();

namespace {

using dayfold::OwnerFields;
using dayfold::OwnerRead;

// An owner value of `bytes` bytes with each field's text at its place.
std::vector<BYTE> OwnerValue(const std::array<std::u16string, 4>& fields, size_t bytes = 556) {
    // The places of ReadOwner's four fields, in characters; the default 556 bytes are 278
    // characters, which is where the fourth field (252 plus 26) ends.
    constexpr size_t kOffsets[4] = {0, 33, 211, 252};
    std::vector<BYTE> out(bytes, 0);
    // A character is written only if both its bytes fit, so text past the value's end is dropped:
    // with 80 bytes the last character written is the 40th, at bytes 78 and 79.
    for (size_t f = 0; f < 4; ++f)
        for (size_t i = 0; i < fields[f].size() && (kOffsets[f] + i) * 2 + 1 < bytes; ++i)
            le::WriteU16(&out[(kOffsets[f] + i) * 2], fields[f][i]);
    return out;
}

// Stores the value as REG_BINARY under the key and name ReadOwner opens; a failed write fails the
// test.
void WriteOwner(const std::vector<BYTE>& value) {
    ASSERT_EQ(registry::WriteValue(HKEY_CURRENT_USER, dayfold::kOwnerKey, dayfold::kOwnerValue, REG_BINARY,
                                   value.data(), DWORD(value.size())),
              ERROR_SUCCESS);
}

TEST(DayfoldOwner, FieldsAreTakenByPositionWithinWhatWasRead) {
    device::ScopedTempDevice dev;
    OwnerFields fields;
    // Before any value is written the key is missing, and the fields stay empty.
    EXPECT_EQ(dayfold::ReadOwner(&fields), OwnerRead::kNoKey);
    EXPECT_EQ(fields, (OwnerFields{}));
    // Each field within its length; the fourth skips its 1s.
    WriteOwner(OwnerValue({u"Ann Smith", std::u16string(40, u'C'), u"+7 900",
                           u"a"
                           u"\x0001"
                           u"b@c"}));
    // The second field's 40 Cs are cut to its 33, and the fourth field's lowest character is 2, so
    // the 1 between a and b is left out.
    EXPECT_EQ(dayfold::ReadOwner(&fields), OwnerRead::kRead);
    EXPECT_EQ(fields, (OwnerFields{u"Ann Smith", std::u16string(33, u'C'), u"+7 900", u"ab@c"}));
    // A shorter value later: nothing of the longer one stays.
    WriteOwner(OwnerValue({std::u16string(40, u'x')}, 80));
    EXPECT_EQ(dayfold::ReadOwner(&fields), OwnerRead::kRead);
    // The 40 x's run past the first field's 33 characters into the second's place; 80 bytes are 40
    // characters, so the second gets characters 33 to 39, seven of them, and the last two fields
    // lie wholly beyond what was read.
    EXPECT_EQ(fields, (OwnerFields{std::u16string(33, u'x'), std::u16string(7, u'x'), u"", u""}));
    // An odd last byte is left out; a value over 1024 bytes cannot be read.
    WriteOwner({'A', 0, 'B'});
    // Three bytes give one whole character; the lone B byte is dropped.
    EXPECT_EQ(dayfold::ReadOwner(&fields), OwnerRead::kRead);
    EXPECT_EQ(fields[0], u"A");
    WriteOwner(std::vector<BYTE>(1100, 'a'));
    EXPECT_EQ(dayfold::ReadOwner(&fields), OwnerRead::kUnreadable);
    // The fields were emptied before the read failed, so the A read before is gone too.
    EXPECT_EQ(fields, (OwnerFields{}));
}

class DayfoldFrame : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetResourceHandle(dayfoldResourceModule());
        // The tests read the English texts, whatever language a fresh device has.
        registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1033);
        // The device clock is set by hand to 09:41:30 on 14 March 2026, the day the counting test
        // treats as today.
        SYSTEMTIME at{2026, 3, 0, 14, 9, 41, 30, 0};
        devclock::UseManual(at);
    }
    void TearDown() override {
        // A test that ends the frame itself sets frame to null, so only a frame whose window still
        // exists is destroyed here.
        if (frame && frame->m_hWnd) frame->DestroyWindow();
        devclock::UseReal();
    }
    void Seed(const std::string& fixture) {
        std::string error;
        // A fixture the seeder rejects fails the test with the seeder's own error text.
        ASSERT_TRUE(seed::ApplyFixture(fixture, &error)) << error;
    }
    void Open() {
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_VISIBLE));
        // Lets creation, the first counts and the first paint finish before the test reads the
        // frame's members.
        t.PumpUntilIdle();
    }
    std::vector<std::pair<std::u16string, std::u16string>> Launches() {
        std::vector<std::pair<std::u16string, std::u16string>> out;
        // Of every call the harness recorded, only launches are kept, each as its program and its
        // arguments.
        for (const auto& c : t.Calls())
            if (c.kind == "launch") out.emplace_back(c.text, c.detail);
        return out;
    }
    std::vector<std::u16string> Messages() { return user::testhooks::CallTexts("messagebox"); }

    device::ScopedTempDevice dev;
    display::TestHarness t;
    CMainFrame* frame = nullptr;  // deletes itself when destroyed
};

TEST_F(DayfoldFrame, CountsTodaysAppointmentsActiveTasksAndTwoFoldersOfMessages) {
    // Both ends of 14 March count as today and the evening before does not; the completed task
    // counts only among all tasks; folder 254 is the inbox, 253 the outbox, and the message in 252
    // is in neither.
    Seed(
        "appointment Subject=Early Start=2026-03-14T00:00\n"
        "appointment Subject=Late Start=2026-03-14T23:59\n"
        "appointment Subject=Yesterday Start=2026-03-13T23:59\n"
        "task Subject=Open\n"
        "task Subject=Done Complete=1\n"
        "message Folder=254 Subject=In1\n"
        "message Folder=254 Subject=In2\n"
        "message Folder=253 Subject=Out\n"
        "message Folder=252 Subject=Sent\n");
    Open();
    EXPECT_EQ(frame->m_appointments, 3);
    EXPECT_EQ(frame->m_todayAppointments, 2);
    EXPECT_EQ(frame->m_tasks, 2);
    EXPECT_EQ(frame->m_activeTasks, 1);
    EXPECT_EQ(frame->m_inbox, 2);
    EXPECT_EQ(frame->m_outbox, 1);
    // A task completed elsewhere is counted at the next 4-second round.
    Seed("task Subject=Third\n");
    t.Advance(4000);
    EXPECT_EQ(frame->m_tasks, 3);
    EXPECT_EQ(frame->m_activeTasks, 2);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(DayfoldFrame, TapsAndButtonsStartTheirPrograms) {
    Open();
    // Points on the default screen: one in the header, one in each box with owner and inbox on the
    // left and calendar and tasks on the right, and one between the upper boxes that starts
    // nothing.
    struct Tap {
        int x, y;
        const char16_t* program;  // null: nothing starts
        const char16_t* arguments;
    } taps[] = {
        {100, 30, u"\\Windows\\ctlpnl.exe", u"cplmain.cpl,13,0"},
        {10, 100, u"\\Windows\\ctlpnl.exe", u"cplmain.cpl,4,0"},
        {200, 100, u"\\Windows\\Calendar.exe", u""},
        {200, 200, u"\\Windows\\Tasks.exe", u""},
        {10, 200, u"\\Windows\\Inbox.exe", u""},
        {120, 100, nullptr, nullptr},
    };
    for (const Tap& tap : taps) {
        // Cleared before each tap so that the launches read belong to that tap alone.
        user::testhooks::ClearCalls();
        t.Tap(tap.x, tap.y);
        const auto launched = Launches();
        if (!tap.program) {
            EXPECT_TRUE(launched.empty()) << tap.x << "," << tap.y;
            continue;
        }
        ASSERT_EQ(launched.size(), 1u) << tap.x << "," << tap.y;
        EXPECT_EQ(launched[0].first, tap.program);
        EXPECT_EQ(launched[0].second, tap.arguments);
    }
    // For the command bar's buttons only the program is compared, not its arguments.
    const std::pair<int, const char16_t*> buttons[] = {
        {ID_SETTINGS, u"\\Windows\\ctlpnl.exe"},   {ID_CALENDAR, u"\\Windows\\Calendar.exe"},
        {ID_INBOX, u"\\Windows\\Inbox.exe"},       {ID_TASKS, u"\\Windows\\Tasks.exe"},
        {ID_CONTACTS, u"\\Windows\\Contacts.exe"}, {ID_NOTES, u"\\Windows\\Notes.exe"},
    };
    for (const auto& [id, program] : buttons) {
        user::testhooks::ClearCalls();
        frame->SendMessage(WM_COMMAND, WPARAM(id));
        t.PumpUntilIdle();
        const auto launched = Launches();
        ASSERT_EQ(launched.size(), 1u) << id;
        EXPECT_EQ(launched[0].first, program);
    }
    // Exit destroys the frame, so no window of the today class remains.
    frame->SendMessage(WM_COMMAND, WPARAM(ID_APP_EXIT));
    t.PumpUntilIdle();
    EXPECT_EQ(FindWindowW(u"WCE_YORVO_TODAY", nullptr), nullptr);
    // The frame deleted itself with its window; TearDown must not touch it.
    frame = nullptr;
}

TEST_F(DayfoldFrame, AnUnreadableOwnerIsSaidOnceThenAsksForInput) {
    WriteOwner(std::vector<BYTE>(1100, 'a'));
    Open();
    // The unreadable owner value is reported by exactly one message box at start.
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"Owner Info is Unavailable"}));
    // Shown cut to its first ten characters, as every longer field is.
    EXPECT_EQ(frame->m_owner[0], u"Input Owne...");
    // Eight more seconds of timer rounds raise no second message.
    t.Advance(8000);
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"Owner Info is Unavailable"}));
}

// A store that does not open is said once, not at every round; the boxes
// then count nothing.
TEST_F(DayfoldFrame, StoresThatDoNotOpenAreSaidOnceAndCountNothing) {
    Seed("task Subject=Open\nmessage Folder=254 Subject=In\n");
    // Both faults stay armed through the start and eight seconds of rounds, so every attempt in
    // that time to load the module or open the message store fails.
    fault::Arm("module-load");
    fault::Arm("msgstore-open");
    Open();
    t.Advance(8000);
    fault::Clear();
    // Each failure is reported once across start and rounds, in this order.
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"FALSE", u"Failure registering POOM dll", u"false"}));
    EXPECT_EQ(frame->m_tasks, 0);
    EXPECT_EQ(frame->m_inbox, 0);
}

// Counts of ten thousand fit their boxes: their lines are drawn smaller
// rather than cut at the box's edge.
TEST_F(DayfoldFrame, LargeCountsFitTheirBoxes) {
    Open();
    // Set by hand; no round runs before the repaint below, so nothing overwrites them.
    frame->m_appointments = 10000;
    frame->m_todayAppointments = 28;
    frame->m_tasks = 10000;
    frame->m_activeTasks = 7500;
    CRect window;
    frame->GetWindowRect(&window);
    gdi::testing::ScopedRecorder recorder;
    frame->Invalidate();
    frame->UpdateWindow();
    std::vector<std::u16string> counts;
    for (const gdi::testing::DrawRecord& r : recorder.Take()) {
        // Only drawn lines holding 10000 are checked; 28 and 7500 never contain it.
        if (r.kind != gdi::testing::DrawKind::Text || r.text.find(u"10000") == std::u16string::npos) continue;
        counts.push_back(r.text);
        EXPECT_LE(r.rect.right, window.Width() - 10) << Utf16ToUtf8(r.text);
    }
    // Both counts of 10000 appear whole, one line with lowercase items and one with Items.
    EXPECT_EQ(counts, (std::vector<std::u16string>{u"Entire 10000 items", u"Entire 10000 Items"}));
}

// On a screen of another size each box's panel stands where its counts are
// drawn, and a count that changes is repainted where its box stands: the
// screen after the change is the one a whole repaint gives.
TEST_F(DayfoldFrame, OnAnotherScreenThePanelsAndCountsStandTogether) {
    Open();
    ASSERT_TRUE(user::ChangeScreenSize(1280, 720));
    t.PumpUntilIdle();
    auto screenNow = [] {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < screen::Height(); ++y)
            for (int x = 0; x < screen::Width(); ++x) pixels.push_back(screen::Pixel(x, y));
        return pixels;
    };
    {
        gdi::testing::ScopedRecorder recorder;
        frame->Invalidate();
        frame->UpdateWindow();
        RECT tasks{};
        for (const gdi::testing::DrawRecord& r : recorder.Take())
            if (r.kind == gdi::testing::DrawKind::Text && r.text.find(u"Items") != std::u16string::npos) tasks = r.rect;
        ASSERT_GT(tasks.left, 640) << "the tasks' box is the right one of the lower two";
        POINT at{tasks.left, tasks.top + 5};
        ClientToScreen(frame->m_hWnd, &at);
        // Six pixels left of the text's start is the panel's border colour, five pixels left the
        // panel's fill.
        EXPECT_EQ(screen::Pixel(at.x - 6, at.y), RGB(150, 180, 170)) << "the panel's left edge";
        EXPECT_EQ(screen::Pixel(at.x - 5, at.y), RGB(250, 252, 248)) << "the panel";
    }
    // No tasks were seeded before, so this round takes the count from 0 to 1.
    Seed("task Subject=Third\n");
    t.Advance(4000);
    ASSERT_EQ(frame->m_tasks, 1);
    const std::vector<COLORREF> counted = screenNow();
    frame->Invalidate();
    frame->UpdateWindow();
    // The screen left by the round's own repaint must equal a full repaint's; a count drawn
    // anywhere else would leave them different.
    EXPECT_TRUE(counted == screenNow()) << "the new count is not where the tasks' box is";
    user::ChangeScreenSize(screen::kDefaultWidth, screen::kDefaultHeight);
}

}  // namespace
