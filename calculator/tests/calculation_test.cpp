// Enter in Calculator and Engineering: answers, the history and errors.
#include "calculator/tests/numora_fixture.h"

namespace numora_test {
namespace {

using CalculationTest = NumoraTest;

// Enter puts an answer line under the expression and appends one EQT line and one ANS line to the
// history.
TEST_F(CalculationTest, AnswersInTheEntryAndTheHistory) {
    Start();
    TypeEntry(u"2+3");
    t.Key("Enter");
    t.PumpUntilIdle();
    EXPECT_EQ(Entry(), "2+3\r\nAnswer:" + std::string(21, ' ') + "5.000\r\n");
    EXPECT_EQ(History(), (std::vector<std::string>{"EQT 1 : 2+3", "ANS 1 : 5.000"}));
    EXPECT_EQ(U8(view->LastAnswer()), "5.000");
    t.Key("Enter");  // a second Enter changes nothing
    t.PumpUntilIdle();
    EXPECT_EQ(History().size(), 2u);
    // With focus back in the entry, the ANS key replaces the text that holds an answer instead of
    // adding to it.
    view->m_entry.SetFocus();
    TapLabel(u"ANS");
    EXPECT_EQ(Entry(), "5.000");
}

// "1e20" is a syntax error because exponents are typed with "^". sin(90) in radians gives 0.894.
// In the error cases the status line shows the message, the entry keeps its text, and the history
// and last answer stay unchanged. The entry is also not marked fresh.
TEST_F(CalculationTest, FormsAnglesAndErrors) {
    struct {
        int angle;
        const char16_t* entry;
        const char* answer;  // null: the error text shown instead
        const char* error;
    } cases[] = {
        {ID_INPUT_DEGREES, u"10^20", "1.000e+20", nullptr},
        {ID_INPUT_DEGREES, u"1e20", nullptr, "Syntax error"},
        {ID_INPUT_DEGREES, u"0", "0.000", nullptr},
        {ID_INPUT_DEGREES, u"0-999999999999999", "-999999999999999.000", nullptr},
        {ID_INPUT_DEGREES, u"sin(90)", "1.000", nullptr},
        {ID_INPUT_RADIANS, u"sin(90)", "0.894", nullptr},
        {ID_INPUT_GRADS, u"sin(100)", "1.000", nullptr},
        {ID_INPUT_DEGREES, u"1/0", nullptr, "Can't divide with Zero"},
        {ID_INPUT_DEGREES, u"(2", nullptr, "Unbalanced Parenthese"},
    };
    Start();
    for (const auto& c : cases) {
        // Each case picks its angle unit first. It records the history size and last answer so it
        // can check what changed.
        Command(UINT(c.angle));
        const size_t lines = History().size();
        const std::u16string before = view->LastAnswer();
        view->m_entry.SetWindowText(u"");
        TypeEntry(c.entry);
        t.Key("Enter");
        t.PumpUntilIdle();
        if (c.answer) {
            EXPECT_EQ(U8(view->LastAnswer()), c.answer) << U8(c.entry);
            EXPECT_EQ(History().size(), lines + 2);
        } else {
            EXPECT_EQ(TextOf(view->m_status), c.error) << U8(c.entry);
            EXPECT_EQ(Entry(), U8(c.entry));
            EXPECT_EQ(History().size(), lines);
            EXPECT_EQ(view->LastAnswer(), before);
            EXPECT_FALSE(view->Fresh());
        }
    }
}

// Emptying a typed entry and pressing Enter only marks the entry fresh; no history line is added.
TEST_F(CalculationTest, EmptyEntryOnlySetsTheFreshFlag) {
    Start();
    TypeEntry(u"1");
    view->m_entry.SetWindowText(u"");
    t.Key("Enter");
    t.PumpUntilIdle();
    EXPECT_TRUE(view->Fresh());
    EXPECT_TRUE(History().empty());
}

// 21 calculations keep 19 pairs, which is 38 lines, so the first two pairs are dropped and the
// oldest line is from calculation 3.
TEST_F(CalculationTest, HistoryKeepsTheNewestNineteenPairs) {
    Start();
    for (int i = 1; i <= 21; ++i) {
        view->m_entry.SetWindowText(u"");
        TypeEntry(Utf8ToUtf16(std::to_string(i) + "*1"));
        t.Key("Enter");
        t.PumpUntilIdle();
    }
    const std::vector<std::string> lines = History();
    ASSERT_EQ(lines.size(), 38u);
    EXPECT_EQ(lines[0], "EQT 3 : 3*1");
    EXPECT_EQ(lines.back(), "ANS 21 : 21.000");
}

TEST_F(CalculationTest, ChoosingAHistoryLineInsertsItsValue) {
    Start();
    for (const char16_t* e : {u"1+1", u"2+2", u"3+3", u"5*2.5"}) {
        view->m_entry.SetWindowText(u"");
        TypeEntry(e);
        t.Key("Enter");
        t.PumpUntilIdle();
    }
    // Setting the selection sends no notification by itself, so CBN_SELCHANGE is sent as a user's
    // pick would send it.
    auto choose = [&](int index) {
        view->m_history.SetCurSel(index);
        view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_HISTORY, CBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(view->m_history.m_hWnd));
        t.PumpUntilIdle();
    };
    // The lines come in pairs, EQT at 2k and ANS at 2k+1 for calculation k+1, so index 6 is
    // calculation 4's expression.
    choose(6);  // EQT 4 : 5*2.5, into a fresh entry
    EXPECT_EQ(Entry(), "5*2.5");
    TapLabel(u"+");
    choose(7);  // ANS 4 : 12.500
    EXPECT_EQ(Entry(), "5*2.5+12.500");
    // Opening the drop-down keeps the last chosen line selected.
    view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_HISTORY, CBN_DROPDOWN),
                      reinterpret_cast<LPARAM>(view->m_history.m_hWnd));
    EXPECT_EQ(view->m_history.GetCurSel(), 7);
}

TEST_F(CalculationTest, FiguresChangeTheNextAnswer) {
    Start();
    // At 9 figures, 1/3 carries nine decimals in both the answer and the history.
    Command(ID_FIGURES_9);
    TypeEntry(u"1/3");
    t.Key("Enter");
    t.PumpUntilIdle();
    EXPECT_EQ(U8(view->LastAnswer()), "0.333333333");
    EXPECT_EQ(History()[1], "ANS 1 : 0.333333333");
}

// At Figures 9 the longest fixed answers stay whole on one line of the entry.
TEST_F(CalculationTest, LongAnswersAreNotBrokenInsideTheNumber) {
    Start();
    Command(ID_FIGURES_9);
    for (const char16_t* entry : {u"0-999999999999999", u"999999999999999", u"0-123456789012345.6"}) {
        view->m_entry.SetWindowText(u"");
        TypeEntry(entry);
        t.Key("Enter");
        t.PumpUntilIdle();
        const std::u16string text = Utf8ToUtf16(Entry()), answer = view->LastAnswer();
        // The answer is searched from the end so the match is the answer line, not digits inside
        // the typed expression.
        const size_t at = text.rfind(answer);
        ASSERT_NE(at, std::u16string::npos) << U8(entry);
        // The first and last characters of the answer must fall on the same wrapped line of the
        // entry.
        const LRESULT first = view->m_entry.SendMessage(EM_LINEFROMCHAR, at);
        const LRESULT last = view->m_entry.SendMessage(EM_LINEFROMCHAR, at + answer.size() - 1);
        EXPECT_EQ(first, last) << U8(entry);
    }
}

}  // namespace
}  // namespace numora_test
