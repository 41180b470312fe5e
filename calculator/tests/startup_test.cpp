// Start-up, the settings kept in the registry, the status line and the
// single-instance rule.

#include "calculator/tests/numora_fixture.h"
#include "calculator/view/modes/mode_table.h"
#include "platform/user/menu.h"

namespace numora_test {
namespace {

// What an update handler said about a command.
class ProbeCmdUI : public CCmdUI {
public:
    // Setting m_nID lets handlers that read ui->m_nID see the probed command.
    explicit ProbeCmdUI(UINT id) { m_nID = id; }
    // The flags start as enabled and unchecked, so a handler that never calls Enable or SetCheck
    // reads as enabled and unchecked.
    void Enable(BOOL on) override {
        CCmdUI::Enable(on);
        enabled = on;
    }
    void SetCheck(int check) override {
        CCmdUI::SetCheck(check);
        checked = check != 0;
    }
    bool enabled = true;
    bool checked = false;
};

using StartupTest = NumoraTest;

TEST_F(StartupTest, FirstStartTakesTheDefaultsAndExitWritesAllSix) {
    Start();
    EXPECT_EQ(view->Mode(), ModeId::Calculator);
    EXPECT_EQ(view->Figures(), 3);
    EXPECT_EQ(view->Settings().base, 10);
    EXPECT_EQ(view->Skin(), SkinId::Rubber);
    ProbeCmdUI degrees(ID_INPUT_DEGREES);
    // The update is routed through the frame, as a menu would route it, so the view's update
    // handler is reached.
    Frame()->OnCmdMsg(ID_INPUT_DEGREES, CN_UPDATE_COMMAND_UI, &degrees, nullptr);
    EXPECT_TRUE(degrees.checked);
    view->m_entry.SetFocus();
    t.PumpUntilIdle();
    // With the entry focused and no answer yet, ANS types the saved answer, which is "0" on a
    // first start.
    TapLabel(u"ANS");
    EXPECT_EQ(Entry(), "0");

    // Exit destroys the view, whose OnDestroy saves the settings.
    Command(ID_APP_EXIT);
    const std::pair<const char16_t*, const char16_t*> expected[] = {{u"RegFramNum", u"1101"}, {u"RegPoint", u"3"},
                                                                    {u"RegJinbup", u"10"},    {u"RegSkin", u"704"},
                                                                    {u"RegInput", u"32919"},  {u"RegResult", u"0"}};
    for (const auto& [name, value] : expected) {
        DWORD type = 0;
        EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, kSettingsKey, name).value_or(u"<none>"), value) << U8(name);
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
        // Besides the text, each value's registry type must be REG_SZ, not a number type.
        RegQueryValueExW(key, name, nullptr, &type, nullptr, nullptr);
        RegCloseKey(key);
        EXPECT_EQ(type, REG_SZ) << U8(name);
    }
}

TEST_F(StartupTest, SavedModeChoosesTheMenuBarFromTheStart) {
    PutSetting(u"RegFramNum", u"1104");
    Start();
    EXPECT_EQ(view->Mode(), ModeId::Units);
    HMENU bar = Frame()->m_commandBar.GetMenu();
    ASSERT_NE(bar, nullptr);
    // GetMenuState returns (UINT)-1 for an item the menu does not hold, so the Units bar holds the
    // unit config item and lacks the constants item.
    EXPECT_NE(GetMenuState(bar, ID_UNIT_CONFIG, MF_BYCOMMAND), UINT(-1));
    EXPECT_EQ(GetMenuState(bar, ID_CONSTANTS, MF_BYCOMMAND), UINT(-1));
}

TEST_F(StartupTest, MissingOrUnreadableValuesTakeTheirDefaults) {
    PutSetting(u"RegFramNum", u"1102");
    PutSetting(u"RegSkin", u"700");
    // Ten characters do not fit the nine-character buffer.
    PutSetting(u"RegJinbup", u"1600000000");
    // A number value with no terminator inside its bytes.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    const char16_t unterminated[2] = {u'5', u'5'};
    // The size passed is 4 bytes, two characters with no terminating zero.
    RegSetValueExW(key, u"RegInput", 0, REG_SZ, reinterpret_cast<const BYTE*>(unterminated), sizeof unterminated);
    RegCloseKey(key);
    PutSetting(u"RegResult", std::u16string(1024, u'7').c_str());  // one past 1023
    Start();
    // The readable values are still used even though others in the same key are unreadable.
    EXPECT_EQ(view->Mode(), ModeId::Engineering);
    EXPECT_EQ(view->Skin(), SkinId::Army);
    EXPECT_EQ(view->Figures(), 3);  // "RegPoint" absent
    EXPECT_EQ(view->Settings().base, 10);
    EXPECT_EQ(view->Angle(), AngleUnit::Degrees);
    EXPECT_EQ(U8(view->LastAnswer()), "0");
}

TEST_F(StartupTest, LongestAnswerAndOutOfRangeModeAreTakenAsSaved) {
    // 1023 characters is the longest answer still taken whole; 1108 is not a mode number, so the
    // view falls back to Calculator.
    PutSetting(u"RegResult", std::u16string(1023, u'7').c_str());
    PutSetting(u"RegFramNum", u"1108");
    Start();
    EXPECT_EQ(view->LastAnswer().size(), 1023u);
    EXPECT_EQ(view->Mode(), ModeId::Calculator);
}

// Timeline: error at 0 ms, message at 1000 ms, still shown at 2500 ms with the message's text,
// gone at 3100 ms. The two seconds count from the last report (1000 + 2000 = 3000), not from the
// first.
TEST_F(StartupTest, StatusLineStaysTwoSecondsAfterTheLastReport) {
    Start();
    view->ShowStatusError(u"Syntax error");
    t.PumpUntilIdle();
    EXPECT_TRUE(StatusShown());
    t.Advance(1000);
    view->ShowStatusMessage(u"sin(value)");
    t.PumpUntilIdle();
    t.Advance(1500);
    EXPECT_TRUE(StatusShown());
    EXPECT_EQ(TextOf(view->m_status), "sin(value)");
    t.Advance(600);
    EXPECT_FALSE(StatusShown());
    EXPECT_EQ(TextOf(view->m_status), "");
}

// The pixels of the wide status line's place on the screen, from view
// column `left` on.
std::vector<COLORREF> StatusArea(display::TestHarness& t, POINT origin, int left = 10) {
    // Rows 89 to 108 and columns left to 229 in view coordinates, moved by origin: 20 × 220 pixels
    // with the default left of 10, or 20 × 140 from column 90.
    std::vector<COLORREF> pixels;
    for (int y = 89; y < 109; ++y)
        for (int x = left; x < 230; ++x) pixels.push_back(t.Pixel(origin.x + x, origin.y + y));
    return pixels;
}

// A report leaves no trace: 3 seconds after an error, and after a narrow
// hint took the place of a wide error, the screen under the line is as it
// was before.
TEST_F(StartupTest, ReportsLeaveNothingOnTheScreen) {
    Start();
    Command(ID_MODE_GRAPH);  // the line covers the Y Min label and edit here
    view->m_limits[3].SetWindowText(u"-2");
    t.PumpUntilIdle();
    // The right part, from column 90 on, is kept separately because the narrow hint covers only
    // the left part of the line.
    const std::vector<COLORREF> before = StatusArea(t, Origin()), beforeRight = StatusArea(t, Origin(), 90);
    view->m_value.SetWindowText(u"1/0");
    view->ShowStatusError(u"Can't divide with Zero");
    t.PumpUntilIdle();
    EXPECT_NE(StatusArea(t, Origin()), before);
    // Three seconds after the error, the pixels must be exactly the ones from before the report.
    t.Advance(3000);
    t.PumpUntilIdle();
    EXPECT_EQ(StatusArea(t, Origin()), before);

    view->ShowStatusError(u"Can't divide with Zero");
    t.PumpUntilIdle();
    TapLabel(u"sin");  // its hint in the narrow line
    view->m_value.SetWindowText(u"");
    t.PumpUntilIdle();
    // Right after the narrow hint replaces the wide error, the part the hint does not cover must
    // already be restored.
    EXPECT_EQ(StatusArea(t, Origin(), 90), beforeRight);
    t.Advance(3000);
    t.PumpUntilIdle();
    EXPECT_EQ(StatusArea(t, Origin()), before);
}

TEST_F(StartupTest, ChecksAndGreyedItemsFollowTheMode) {
    Start();
    // Returns the probe by value, holding what the update handler said.
    auto probe = [&](UINT id) {
        ProbeCmdUI ui(id);
        Frame()->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui;
    };
    EXPECT_TRUE(probe(ID_MODE_CALCULATOR).checked);
    EXPECT_FALSE(probe(ID_MODE_GRAPH).checked);
    EXPECT_TRUE(probe(ID_FIGURES_3).checked);
    EXPECT_TRUE(probe(ID_FIGURES_1).enabled);
    Command(ID_MODE_PROGRAMMING);
    EXPECT_TRUE(probe(ID_MODE_PROGRAMMING).checked);
    // Programming greys "Figures 1" but keeps "Figures 3" enabled.
    EXPECT_FALSE(probe(ID_FIGURES_1).enabled);
    EXPECT_TRUE(probe(ID_FIGURES_3).enabled);
    Command(ID_INPUT_GRADS);
    EXPECT_TRUE(probe(ID_INPUT_GRADS).checked);
    EXPECT_FALSE(probe(ID_INPUT_DEGREES).checked);
    Command(ID_FIGURES_7);
    EXPECT_TRUE(probe(ID_FIGURES_7).checked);
    // OnFiguresCommand computes the figures as 1 + 2 × the id's offset from ID_FIGURES_1.
    EXPECT_EQ(view->Figures(), 7);
}

TEST_F(StartupTest, ModeSwitchEmptiesTheEntriesAndKeepsTheHistory) {
    Start();
    TypeEntry(u"2+3");
    t.Key("Enter");
    t.PumpUntilIdle();
    TypeEntry(u"7");
    Command(ID_MODE_GRAPH);
    EXPECT_EQ(view->Mode(), ModeId::Graph);
    EXPECT_EQ(view->CurrentPage(), keypad::kPageGraph);
    Command(ID_MODE_CALCULATOR);
    EXPECT_EQ(Entry(), "");
    // Returning to Calculator empties the entry but keeps the history list's items.
    EXPECT_EQ(History().size(), 2u);
    RECT r;
    view->m_history.GetWindowRect(&r);
    // HideAllControls shrinks every child to zero size, so a width above zero shows the history
    // list was placed again for Calculator.
    EXPECT_GT(r.right - r.left, 0);
}

TEST_F(StartupTest, PasteIntoTheResultChangesNothing) {
    PutSetting(u"RegFramNum", u"1104");
    Start();
    view->m_result.SetWindowText(u"42");
    view->m_entry.SetWindowText(u"99");
    view->m_entry.SetSel(0, -1);
    view->m_entry.Copy();
    view->m_result.SetFocus();
    t.PumpUntilIdle();
    // Focusing the read-only result must set the focus index to -1.
    EXPECT_EQ(view->FocusIndex(), -1);
    Command(ID_EDIT_SELECT_ALL);
    // Select-all and paste go through OnEditCommand with the result focused; the result's text
    // must stay unchanged.
    Command(ID_EDIT_PASTE);
    EXPECT_EQ(TextOf(view->m_result), "42");
}

TEST_F(StartupTest, SecondStartBringsTheFirstForwardAndEnds) {
    Start();
    HWND first = Frame()->m_hWnd;
    CWnd other;
    other.CreateEx(0, nullptr, u"Other", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr);
    t.PumpUntilIdle();
    ASSERT_NE(GetForegroundWindow(), first);
    CWnd* main = app_.m_pMainWnd;
    // The first frame's class is found, so InitInstance fails and keeps the existing main window,
    // which comes back to the foreground.
    EXPECT_FALSE(app_.InitInstance());  // a second start finds the frame's class
    EXPECT_EQ(app_.m_pMainWnd, main);
    EXPECT_EQ(GetForegroundWindow(), first);
    other.DestroyWindow();
}

}  // namespace
}  // namespace numora_test
