// The painted keypad: its layout tables, pressing and releasing with the
// pen, and what the keys insert.
#include "calculator/tests/numora_fixture.h"
#include "calculator/view/modes/mode_table.h"
#include "platform/user/clipboard.h"
#include "platform/kernel/memory.h"

namespace numora_test {
namespace {

using keypad::kPageCalculator;
using keypad::kPageEngineering;  // CH1; CH2 and CH3 follow it
using keypad::kPageExchange;
using keypad::kPageGraph;
using keypad::kPageNotation;
using keypad::kPageProgramming;
using keypad::kPageUnits;

TEST(KeypadLayout, RectanglesLabelsAndActions) {
    // In the layout without thirty-five keys, key 0 has its corner at (10,235) and key 24 sits
    // higher with top 115; in the thirty-five-key layout key 34 has top 113 and right edge 230.
    EXPECT_EQ(keypad::KeyRect(false, 0).left, 10);
    EXPECT_EQ(keypad::KeyRect(false, 0).top, 235);
    EXPECT_EQ(keypad::KeyRect(false, 24).top, 115);
    EXPECT_EQ(keypad::KeyRect(true, 34).top, 113);
    EXPECT_EQ(keypad::KeyRect(true, 34).right, 230);
    // Key 3 of the thirty-five-key layout is wider than one cell: it runs from 145 to 230. The
    // Enter test below taps its right part.
    const RECT enter = keypad::KeyRect(true, 3);
    EXPECT_EQ(enter.left, 145);
    EXPECT_EQ(enter.right, 230);
    EXPECT_EQ(enter.bottom, 265);
    // In the other layout index 4 gets a zero-width rectangle, so there is no key there.
    const RECT none = keypad::KeyRect(false, 4);
    EXPECT_EQ(none.right - none.left, 0);
    // Each row gives a page, a key index and the label expected there. The three CH pages of the
    // engineering mode are consecutive page numbers, so they are reached as kPageEngineering plus
    // 0, 1 and 2.
    struct {
        int page, index;
        const char* label;
    } labels[] = {{kPageCalculator, 20, "OFF"},
                  {kPageCalculator, 24, "CL"},
                  {kPageEngineering, 30, "OFF"},
                  {kPageEngineering, 25, "CH1"},
                  {kPageEngineering + 1, 21, "x^3"},  // CH2
                  {kPageEngineering + 2, 29, "exp"},  // CH3
                  {kPageProgramming, 27, "load1"},
                  {kPageNotation, 20, "F"},
                  {kPageGraph, 24, "x"},
                  {kPageGraph + 2, 21, "sqrt"},
                  {kPageUnits, 3, "Enter"},
                  {kPageExchange, 2, "(-)"},
                  {2, 0, ""}};  // no page
    // The page and index streamed after the check name the row that failed.
    for (const auto& c : labels) EXPECT_EQ(U8(keypad::Label(c.page, c.index)), c.label) << c.page << "/" << c.index;
    // ActionOf gives both a code and an action kind. Index 29 yields different codes on CH1 and
    // CH2, so every page has its own action table.
    EXPECT_EQ(keypad::ActionOf(kPageGraph, 24).code, keypad::kCodeGraphX);
    EXPECT_EQ(keypad::ActionOf(kPageEngineering + 1, 29).code, 5043);
    EXPECT_EQ(keypad::ActionOf(kPageEngineering, 29).code, 5044);
    EXPECT_EQ(keypad::ActionOf(kPageCalculator, 17).code, 9);
    // Index 4 of the calculator page carries no action at all.
    EXPECT_EQ(keypad::ActionOf(kPageCalculator, 4).action, keypad::Action::None);
    EXPECT_EQ(keypad::ActionOf(kPageEngineering, 25).action, keypad::Action::CycleCh);
    EXPECT_EQ(keypad::ActionOf(kPageProgramming, 26).action, keypad::Action::Store1);
    // ClassOf is keyed by the layout flag and the index, like KeyRect, not by a page.
    EXPECT_EQ(keypad::ClassOf(true, 25), keypad::KeyClass::Operator);
    EXPECT_EQ(keypad::ClassOf(false, 20), keypad::KeyClass::TopRow);
    EXPECT_EQ(keypad::ClassOf(false, 17), keypad::KeyClass::Digit);
    // CodeText is the text a code inserts, so the root key inserts "^0.5". CodeHint is the status
    // text for a code; plus has none, so the hint is null.
    EXPECT_EQ(U8(keypad::CodeText(keypad::kCodeRoot)), "^0.5");
    EXPECT_EQ(U8(keypad::CodeHint(keypad::kCodeReciprocal)), "1/(value)");
    EXPECT_EQ(keypad::CodeHint(keypad::kCodePlus), nullptr);
}

using KeypadTest = NumoraTest;

// Enter covers two cells, and a tap on either one evaluates. The point tapped is (195,245) in
// client coordinates: 5 right and 10 down from the corner of key 4's cell, so outside key 3's own
// cell.
TEST_F(KeypadTest, EnterReactsOverBothOfItsCells) {
    Start();
    TypeEntry(u"2+3");
    const RECT fourth{190, 235, 230, 265};  // the cell of key 4
    const POINT o = Origin();
    // Origin converts the view's client coordinates to screen coordinates, which the harness taps
    // in.
    t.Tap(o.x + fourth.left + 5, o.y + fourth.top + 10);
    EXPECT_EQ(History().size(), 2u);
}

TEST_F(KeypadTest, DraggingOffAndBackShowsTheKeyReleasedThenPressed) {
    Start();
    const POINT seven = KeyPoint(15);
    const POINT o = Origin();
    const RECT r = keypad::KeyRect(false, 15);
    // The sample point is 4 right and 12 down from the key's corner. It is measured from KeyRect
    // without the view's Geometry mapping, while the pen uses KeyPoint.
    const int px = o.x + r.left + 4, py = o.y + r.top + 12;  // on the face, clear of the label
    const COLORREF released = t.Pixel(px, py);
    t.PenDown(seven.x, seven.y);
    t.PumpUntilIdle();
    const COLORREF pressed = t.Pixel(px, py);
    // Pen down alone redraws the key as pressed, before any pen up.
    EXPECT_NE(pressed, released);
    // A point 40 pixels up is off the key. With the pen still down, the key is drawn released
    // again.
    t.PenMove(seven.x, seven.y - 40);
    t.PumpUntilIdle();
    EXPECT_EQ(t.Pixel(px, py), released);
    // The press is tracked until pen up, so coming back onto the key draws it pressed once more.
    t.PenMove(seven.x, seven.y);
    t.PumpUntilIdle();
    EXPECT_EQ(t.Pixel(px, py), pressed);
    t.PenMove(seven.x, seven.y - 40);
    // The pen is lifted off the key, so nothing is inserted.
    t.PenUp(seven.x, seven.y - 40);
    t.PumpUntilIdle();
    EXPECT_EQ(Entry(), "");  // lifted off the key: nothing
    EXPECT_EQ(t.Pixel(px, py), released);
}

// A press that starts in a gap between keys has no key. Lifting the pen over 7 then does not
// insert, even though 7 was the last key tapped.
TEST_F(KeypadTest, PenDownBetweenKeysForgetsTheKeyPressedBefore) {
    Start();
    TapKey(15);
    EXPECT_EQ(Entry(), "7");
    const POINT o = Origin();
    const POINT seven = KeyPoint(15);
    t.PenDown(o.x + 52, o.y + 200);  // the gap between two columns
    t.PenUp(seven.x, seven.y);
    t.PumpUntilIdle();
    EXPECT_EQ(Entry(), "7");
    // After the pen up no key is pressed, so the rectangle of the pressed key is empty.
    EXPECT_TRUE(::IsRectEmpty(&view->PressedKeyRect()));
}

// After 2+3 and Enter the answer reads 5.000. Operators continue from it; a digit, (-) or "("
// starts a new entry. "(" inserts a pair of brackets.
TEST_F(KeypadTest, KeysAfterAnAnswerContinueOrStartAnew) {
    struct {
        const char16_t* key;
        const char* entry;
    } cases[] = {{u"+", "5.000+"}, {u"7", "7"}, {u"(-)", "-"}, {u"*", "5.000*"}, {u"(", "()"}};
    for (const auto& c : cases) {
        // TearDown destroys the frame and closes the registry, and SetUp resets the resource
        // handle. The temporary device and the harness are fixture members, so the same ones serve
        // every iteration.
        TearDown();
        SetUp();
        Start();
        TypeEntry(u"2+3");
        TapLabel(u"Enter");
        TapLabel(c.key);
        EXPECT_EQ(Entry(), c.entry) << U8(c.key);
    }
}

// On a first start nothing has been saved as an answer, so + continues from 0.
TEST_F(KeypadTest, FirstPlusContinuesFromTheSavedAnswer) {
    Start();
    TapLabel(u"+");
    EXPECT_EQ(Entry(), "0+");
}

// The bracket keys exist only on the engineering pages, so the test switches mode first.
TEST_F(KeypadTest, BracketKeysWrapTheSelection) {
    Start();
    Command(ID_MODE_ENGINEERING);
    TypeEntry(u"2+3");
    view->m_entry.SetSel(0, -1);
    TapLabel(u"1/(..)");
    // The key wraps the whole selection: "1/(" + "2+3" + ")". The caret then stands at 7, the end
    // of the seven characters.
    EXPECT_EQ(Entry(), "1/(2+3)");
    int start = 0, end = 0;
    view->m_entry.GetSel(start, end);
    EXPECT_EQ(end, 7);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The clipboard is left holding the wrapped text. If the data cannot be locked, the pointer is
    // null and the comparison uses an empty string.
    const auto* text = static_cast<const char16_t*>(LocalLock(GetClipboardData(CF_UNICODETEXT)));
    EXPECT_EQ(U8(text ? text : u""), "2+3");
    CloseClipboard();
    // The status line shows the key's hint, the same text CodeHint gives.
    EXPECT_EQ(TextOf(view->m_status), "1/(value)");

    // With no selection the key inserts an empty pair, and the caret stops at 4, between "sin("
    // and ")".
    view->m_entry.SetWindowText(u"");
    TapLabel(u"sin");
    EXPECT_EQ(Entry(), "sin()");
    view->m_entry.GetSel(start, end);
    EXPECT_EQ(end, 4);
}

TEST_F(KeypadTest, ChCyclesThreePagesAndModesStartOnTheFirst) {
    Start();
    Command(ID_MODE_ENGINEERING);
    // The CH key, index 25 on each CH page, goes CH1→CH2→CH3 and wraps back to CH1.
    for (int page : {kPageEngineering + 1, kPageEngineering + 2, kPageEngineering, kPageEngineering + 1}) {
        TapKey(25);
        EXPECT_EQ(view->CurrentPage(), page);
    }
    // Leaving the mode and entering it again resets the page to CH1, whatever page was shown
    // before.
    Command(ID_MODE_CALCULATOR);
    Command(ID_MODE_ENGINEERING);
    EXPECT_EQ(view->CurrentPage(), kPageEngineering);
    TapKey(21);  // x^2 continues from the last answer
    EXPECT_EQ(Entry(), "0^2");
}

// The graph page's x key inserts capital X into whichever edit has the focus, here the value edit
// and then the second limit.
TEST_F(KeypadTest, GraphXKeyInsertsCapitalX) {
    Start();
    Command(ID_MODE_GRAPH);
    view->m_value.SetFocus();
    t.PumpUntilIdle();
    TapKey(24);
    EXPECT_EQ(TextOf(view->m_value), "X");
    view->m_limits[1].SetFocus();
    t.PumpUntilIdle();
    TapKey(24);
    EXPECT_EQ(TextOf(view->m_limits[1]), "X");
}

TEST_F(KeypadTest, ClearDeleteAndBackspace) {
    Start();
    TypeEntry(u"12345");
    // With the caret at 0, DEL removes the character after it; BS at the end removes the one
    // before it.
    view->m_entry.SetSel(0, 0);
    TapLabel(u"DEL");
    EXPECT_EQ(Entry(), "2345");
    CaretToEnd(view->m_entry);
    TapLabel(u"BS");
    EXPECT_EQ(Entry(), "234");
    TapLabel(u"CL");
    EXPECT_EQ(Entry(), "");
    // CL empties the entry and also makes the view Fresh again.
    EXPECT_TRUE(view->Fresh());
}

// The keypad's BS goes to the focused window: the edit the user types into
// has the focus from the start and after every mode change, with no tap in
// it first.
TEST_F(KeypadTest, BackspaceWorksFromTheStartInEveryMode) {
    // Each mode starts afresh, the digits 1, 2, 3 are tapped and then BS, with no tap on the edit
    // first. In Notation the typed number carries its base suffix, so BS removes the 3 before
    // "[10]".
    struct {
        UINT command;  // 0: the mode of a fresh start
        const char* typed;
        const char* answer;  // the last answer after Enter (null: none)
    } cases[] = {
        {0, "12", "12.000"},
        {ID_MODE_ENGINEERING, "12", "12.000"},
        {ID_MODE_PROGRAMMING, "12", nullptr},
        {ID_MODE_UNITS, "12", "0.012"},
        {ID_MODE_EXCHANGE, "12", "11.009"},
        {ID_MODE_NOTATION, "12[10]", "12"},
        {ID_MODE_GRAPH, "12", nullptr},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        Start();
        if (c.command) Command(c.command);
        TapKeys(u"123");
        TapLabel(u"BS");
        t.PumpUntilIdle();
        // The focused window is read back from the system. If the keypad taps moved the focus, the
        // text would be checked on the wrong window.
        CWnd* focused = CWnd::FromHandle(::GetFocus());
        ASSERT_NE(focused, nullptr) << c.command;
        EXPECT_EQ(TextOf(*focused), c.typed) << c.command;
        // In modes with no answer listed, the Enter step is skipped.
        if (!c.answer) continue;
        TapLabel(u"Enter");
        EXPECT_EQ(U8(view->LastAnswer()), c.answer) << c.command;
    }
}

// A tap on a radio button or a list leaves the focus there; the keypad's BS
// and DEL, and a keyboard's Backspace and Delete, still edit the edit the
// user types into.
TEST_F(KeypadTest, BackspaceAndDeleteEditTheEntryWhateverWasTappedLast) {
    enum class Tapped { History, SubFunctions, Category, From, To, Hex, Oct, Bin };
    struct {
        UINT command;  // 0: the mode of a fresh start
        Tapped tapped;
        const char* key;  // a keypad label, or a keyboard key
        bool keyboard;
        // A pointer to a member selects which edit of the view to read, because units and exchange
        // type into other edits than m_entry.
        CEdit CCalcView::*edit;  // the edit the user types into
        const char* text;        // its text afterwards
    } cases[] = {
        {0, Tapped::History, "BS", false, &CCalcView::m_entry, "1"},
        {ID_MODE_ENGINEERING, Tapped::History, "Backspace", true, &CCalcView::m_entry, "1"},
        {ID_MODE_PROGRAMMING, Tapped::SubFunctions, "BS", false, &CCalcView::m_entry, "1"},
        {ID_MODE_UNITS, Tapped::Category, "Backspace", true, &CCalcView::m_value, "1"},
        {ID_MODE_UNITS, Tapped::From, "BS", false, &CCalcView::m_value, "1"},
        {ID_MODE_EXCHANGE, Tapped::To, "BS", false, &CCalcView::m_amount, "1"},
        // The caret stands before the base's suffix.
        {ID_MODE_NOTATION, Tapped::Hex, "DEL", false, &CCalcView::m_entry, "1216]"},
        {ID_MODE_NOTATION, Tapped::Bin, "BS", false, &CCalcView::m_entry, "1[2]"},
        {ID_MODE_NOTATION, Tapped::Oct, "Delete", true, &CCalcView::m_entry, "128]"},
        {ID_MODE_NOTATION, Tapped::Hex, "Backspace", true, &CCalcView::m_entry, "1[16]"},
    };
    // A worked case: in Hex, 1 2 gives "12[16]" with the caret before the suffix, so DEL removes
    // "[" and leaves "1216]".
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + c.key);
        TearDown();
        SetUp();
        Start();
        if (c.command) Command(c.command);
        CWnd* tapped = nullptr;
        switch (c.tapped) {
            case Tapped::History: tapped = &view->m_history; break;
            case Tapped::SubFunctions:
            // In Programming mode the subfunction list is the same combo box that Units uses for
            // categories.
            case Tapped::Category: tapped = &view->m_categoryCombo; break;
            case Tapped::From: tapped = &view->m_fromCombo; break;
            case Tapped::To: tapped = &view->m_toCombo; break;
            case Tapped::Hex: tapped = &view->m_radios[0]; break;
            case Tapped::Oct: tapped = &view->m_radios[2]; break;
            case Tapped::Bin: tapped = &view->m_radios[3]; break;
        }
        RECT r;
        tapped->GetWindowRect(&r);
        const bool list = c.tapped < Tapped::Hex;
        t.Tap(r.left + 8, (r.top + r.bottom) / 2);
        // A list opens on the first tap; the second tap closes it, so that later taps reach the
        // keypad.
        if (list) t.Tap(r.left + 8, (r.top + r.bottom) / 2);  // open, then close the list
        t.PumpUntilIdle();
        // The case is only meaningful if the tapped control has taken the focus, so the test stops
        // here when it has not.
        ASSERT_EQ(::GetFocus(), tapped->m_hWnd);
        // Binary accepts only 0 and 1, so it gets "10" instead of "12".
        TapKeys(c.tapped == Tapped::Bin ? u"10" : u"12");
        if (c.keyboard) t.Key(c.key);
        else TapLabel(Utf8ToUtf16(c.key).c_str());
        t.PumpUntilIdle();
        EXPECT_EQ(TextOf(view->*c.edit), c.text);
    }
}

// Tapping Hex and typing 4 5 6 BS gives 45 in hex.
TEST_F(KeypadTest, BackspaceAfterABaseRadioKeepsTheRightNumber) {
    // A worked case: Hex, then 4 5 6, gives "456[16]"; BS makes it "45[16]", and hex 45 is 69 in
    // decimal.
    Start();
    Command(ID_MODE_NOTATION);
    RECT r;
    view->m_radios[0].GetWindowRect(&r);
    t.Tap(r.left + 8, (r.top + r.bottom) / 2);
    TapKeys(u"456");
    TapLabel(u"BS");
    TapLabel(u"Enter");
    EXPECT_EQ(U8(view->LastAnswer()), "69");
}

// The metal skin is chosen first, so the stored skin setting shows that OFF wrote the settings
// before quitting.
TEST_F(KeypadTest, OffSavesTheSettingsAndQuitsWith18) {
    Start();
    Command(ID_SKIN_METAL);
    TapLabel(u"OFF");
    EXPECT_TRUE(t.Quit());
    EXPECT_EQ(t.ExitCode(), 18);
    EXPECT_EQ(U8(Setting(u"RegSkin").value_or(u"")), "701");
}

}  // namespace
}  // namespace numora_test
