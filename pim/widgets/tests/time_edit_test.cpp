/*
 * Drives CTimeEdit with typed keys through the test harness: each test opens an edit on a CHost
 * with a starting time, types or presses keys, and reads the window text, the caret, focus and the
 * host's message log. Every edit is made with new and ended with Discard before the next one
 * opens.
 */
#include "pim/widgets/time_edit.h"

#include <gtest/gtest.h>

#include "pim/widgets/tests/widget_host.h"
#include "platform/base/text.h"
#include "platform/kernel/testing.h"

namespace {

using widgets_test::CHost;

class TimeEditTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.Make()); }
    // A time edit showing `text` ("" for none), caret at the start.
    CTimeEdit* Open(int hour, int minute) {
        // The time is set before Create so the first text shown already holds it.
        auto* edit = new CTimeEdit;
        COleDateTime time;
        time.SetTime(hour, minute, 0);
        edit->SetTime(time);
        EXPECT_TRUE(edit->Create(WS_BORDER, CRect(120, 40, 200, 60), &host, 7, kGridTimeEditId));
        edit->SetSel(0, 0);
        t.PumpUntilIdle();
        return edit;
    }
    CString Text(CTimeEdit* edit) {
        CString text;
        edit->GetWindowText(text);
        return text;
    }
    int Caret(CTimeEdit* edit) {
        int start = 0, end = 0;
        edit->GetSel(start, end);
        return start;
    }
    device::ScopedTempDevice device;  // a device of its own: the input panel's state is kept in it
    display::TestHarness t;
    CHost host;
};

TEST_F(TimeEditTest, TypingOverwritesAndStepsOverTheColon) {
    CTimeEdit* edit = Open(9, 30);
    // 9:30 is shown with a two-digit hour and minute.
    EXPECT_EQ(Text(edit), u"09:30");
    t.Type(u"1245");
    // The caret skips the colon at index 2, so four digits fill both fields.
    EXPECT_EQ(Text(edit), u"12:45");
    EXPECT_EQ(edit->MirrorText(), u"12:45");
    edit->Discard();
}

TEST_F(TimeEditTest, DigitsKeepToTheHighestHourAndMinute) {
    struct Case {
        const char16_t* typed;
        int caret;
        const char16_t* shown;
    };
    const Case cases[] = {
        {u"5", 0, u"09:30"},   // above 4
        {u"48", 0, u"49:30"},  // with 4 first, above 7
        {u"39", 0, u"39:30"},  // 39 hours pass the mask
        {u"6", 3, u"09:30"},   // a first minute digit above 5
        {u"5", 3, u"09:50"},  {u"x", 0, u"09:30"},
    };
    for (const Case& c : cases) {
        CTimeEdit* edit = Open(9, 30);
        // Index 3 is the first minute digit, just past the colon.
        edit->SetSel(c.caret, c.caret);
        t.Type(c.typed);
        // A refused key leaves the text as it was; in "48" the 4 lands on the first hour digit and
        // the 8 is dropped, so the 9 remains.
        EXPECT_EQ(Text(edit), c.shown) << Utf16ToUtf8(c.typed);
        edit->Discard();
        t.PumpUntilIdle();
    }
}

TEST_F(TimeEditTest, BackspacePutsBackThePromptAndDeleteDoesNothing) {
    CTimeEdit* edit = Open(9, 30);
    t.Type(u"124");
    ASSERT_EQ(Text(edit), u"12:40");
    t.Key("Back");
    // After "124" the caret is at 4; Back blanks the digit before it and moves the caret to 3.
    EXPECT_EQ(Text(edit), u"12:_0");
    EXPECT_EQ(Caret(edit), 3);
    t.Key("Delete");
    EXPECT_EQ(Text(edit), u"12:_0");
    edit->Discard();
}

TEST_F(TimeEditTest, EscapeEndsWithTheCancelFlagAndEnterWithout) {
    for (const char* key : {"Escape", "Enter"}) {
        // The log is cleared each pass so the count covers one key only.
        host.heard.clear();
        CTimeEdit* edit = Open(9, 30);
        ASSERT_EQ(CWnd::GetFocus()->m_hWnd, edit->m_hWnd);
        t.Key(key);
        EXPECT_EQ(CWnd::GetFocus()->m_hWnd, host.m_hWnd);
        EXPECT_EQ(edit->IsCancelled() != 0, std::string(key) == "Escape");
        // The host logs messages in its WM_USER range with code 0, hence the 0 here.
        ASSERT_EQ(host.Count(ParamsOf(PimBuild::Tasks).editorDone, 0), 1) << key;
        EXPECT_EQ(host.heard.back().wParam, kGridTimeEditId);
        edit->Discard();
        t.PumpUntilIdle();
    }
}

TEST_F(TimeEditTest, AZeroValueShowsNothing) {
    auto* edit = new CTimeEdit;
    // A DATE of 0 is treated as no time.
    edit->SetTime(COleDateTime(DATE(0)));
    ASSERT_TRUE(edit->Create(WS_BORDER, CRect(120, 40, 200, 60), &host, 7, kGridTimeEditId));
    EXPECT_EQ(Text(edit), u"");
    edit->Discard();
}

}  // namespace
