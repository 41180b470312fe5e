// Notation mode: tagged numbers typed on the keypad, answers in the base of
// the radio buttons, and numbers written in a base.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "calculator/engine/base_expr_evaluator.h"
#include "calculator/tests/numora_fixture.h"
#include "calculator/view/modes/notation_mode.h"
#include "calculator/view/parts/notation_format.h"
#include "platform/kernel/testing_child.h"

namespace numora_test {
namespace {

// The whole part is truncated toward zero: 3.99 and 3.5 give 3, -3.5 gives -3, and -0.5 gives 0
// with no sign. Bases 0 and 3 give an empty text.
TEST(NotationFormat, WholePartsInEachBase) {
    struct {
        double value;
        int base;
        const char* text;
    } cases[] = {
        // clang-format off
        {255, 16, "ff"},  {8, 8, "10"},      {0, 16, "0"},   {0, 2, "0"},    {3.5, 16, "3"},  {3.5, 10, "3"},
        {2.5, 10, "2"},   {3.99, 8, "3"},    {3.99, 10, "3"}, {-3.5, 10, "-3"}, {-3.5, 2, "-11"}, {-0.5, 10, "0"},
        {255, 2, "11111111"}, {-255, 16, "-ff"}, {-255, 10, "-255"}, {5, 0, ""},
        {999999999999999.0, 16, "38d7ea4c67fff"}, {4294901760.0, 16, "ffff0000"}, {7, 3, ""},
        // clang-format on
    };
    for (const auto& c : cases) EXPECT_EQ(U8(FormatInBase(c.value, c.base)), c.text) << c.value << " in " << c.base;
    // As these cases show, the result is the leading digits: 123 from "123.5", and 0 from "-1",
    // whose first character is not a digit.
    EXPECT_EQ(ParseDigits("123.5"), 123);
    EXPECT_EQ(ParseDigits("-1"), 0);
}

// FormatInBase against Python's format(n, 'x'/'o'/'b'), and the base-n
// evaluator's '&' and '|' against Python's integers.
TEST(NotationFormat, AgreesWithPython) {
    device::ScopedTempDevice dev;
    // When python3 cannot be started, the test is skipped rather than failed.
    if (std::system("python3 -c 'pass' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is missing";
    const std::filesystem::path data = dev.dir() / "bases.txt";
    {
        std::ofstream out(data);
        // clang-format off
        std::vector<double> values{0, 1, 2, 7, 8, 15, 16, 255, 256, 4095, 65535, 1e6, 4294967295.0, 4294967296.0,
                                   123456789012345.0, 999999999999999.0};
        // clang-format on
        for (int i = 0; i < 300; ++i) values.push_back(double((i * 7919LL * 104729LL) % 999999999999LL));
        // Each value becomes one line, "f value base text", for bases 16, 8 and 2.
        for (double v : values)
            for (int base : {16, 8, 2})
                out << "f " << std::int64_t(v) << ' ' << base << ' ' << U8(FormatInBase(v, base)) << '\n';
        const std::int64_t operands[] = {
            0, 1, 3, 255, 65535, 4294901760LL, 4294967295LL, 123456789LL, 999999999999999LL};
        for (std::int64_t a : operands) {
            for (std::int64_t b : operands) {
                for (const char* op : {"&", "|"}) {
                    // Every pair of operands is tried with & and |, each with a new evaluator in
                    // base 10.
                    CBaseExprEvaluator ev;
                    const std::string text = std::to_string(a) + op + std::to_string(b);
                    double r = 0;
                    try {
                        r = ev.Evaluate(Utf8ToUtf16(text), 10);
                    } catch (const CBaseExprEvaluator::Error&) {
                        continue;  // a result beyond the evaluator's limit
                    }
                    // An operator line is "o a op b result", with the result truncated to a whole
                    // number.
                    out << "o " << a << ' ' << op << ' ' << b << ' ' << std::int64_t(r) << '\n';
                }
            }
        }
    }
    const std::filesystem::path script = dev.dir() / "peer.py";
    // The script recomputes each line with Python integers, counts the mismatches and prints the
    // first few. An empty formatted text leaves a line with three fields, which is read as ''.
    std::ofstream(script) << R"(import sys
bad = 0
for line in open(sys.argv[1]):
    w = line.split()
    if w[0] == 'f':
        n, base, ours = int(w[1]), int(w[2]), (w[3] if len(w) > 3 else '')
        want = format(n, {16: 'x', 8: 'o', 2: 'b'}[base])
    else:
        a, op, b, ours = int(w[1]), w[2], int(w[3]), w[4]
        want = str(a & b if op == '&' else a | b)
    if ours != want:
        bad += 1
        if bad < 10: print('mismatch', line.strip(), 'want', want)
print('bad', bad)
)";
    const device::ChildResult r = device::RunChild({"python3", script.string(), data.string()});
    // The run passes only when the script reports no mismatch.
    EXPECT_NE(r.out.find("bad 0\n"), std::string::npos) << r.out;
}

class NotationTest : public NumoraTest {
protected:
    // A radio tap takes the focus, so Enter gives it back to the entry before any key is tapped.
    void Enter(int base) {
        Start();
        Command(ID_MODE_NOTATION);
        Radio(base);
        view->m_entry.SetFocus();
        t.PumpUntilIdle();
    }
    void Radio(int base) {
        // Bases map to radios 16→0, 10→1, 8→2, and any other base to 3, the binary radio.
        const int index = base == 16 ? 0 : base == 10 ? 1 : base == 8 ? 2 : 3;
        RECT r;
        view->m_radios[index].GetWindowRect(&r);
        t.Tap(r.left + 8, (r.top + r.bottom) / 2);
    }
    // Gives the start of the selection, which is the caret when nothing is selected.
    int Caret() const {
        int start = 0, end = 0;
        view->m_entry.GetSel(start, end);
        return start;
    }
};

// Hex digits are inserted in lower case and tagged; the caret stays at 2, before "[16]". A worked
// case: 1f + 2 = 31 + 2 = 33, shown as 21[16], while the last answer is kept in decimal.
TEST_F(NotationTest, HexDigitsAreTaggedAndOperatorsStartANewNumber) {
    Enter(16);
    TapLabel(u"1");
    TapLabel(u"F");
    EXPECT_EQ(Entry(), "1f[16]");
    // + is placed after the suffix and closes the number, so the next digit gets its own tag.
    EXPECT_EQ(Caret(), 2);
    TapLabel(u"+");
    EXPECT_EQ(Entry(), "1f[16]+");
    TapLabel(u"2");
    EXPECT_EQ(Entry(), "1f[16]+2[16]");
    TapLabel(u"Enter");
    EXPECT_EQ(Entry(), "1f[16]+2[16]\r\nAnswer:" + std::string(23, ' ') + "21[16]\r\n");
    EXPECT_EQ(U8(view->LastAnswer()), "33");
}

// The answer is the whole part in every base: 7/2 is 3 in Dec as in Hex.
TEST_F(NotationTest, AnswersAreWholePartsInEveryBase) {
    // The answer is checked by its tail only, because the padding before it depends on the text.
    for (int base : {10, 16}) {
        TearDown();
        SetUp();
        Enter(base);
        TapKeys(u"7/2");
        TapLabel(u"Enter");
        const std::string answer = "3[" + std::to_string(base) + "]\r\n";
        EXPECT_EQ(Entry().substr(Entry().size() - answer.size()), answer) << base;
        EXPECT_EQ(U8(view->LastAnswer()), "3") << base;
    }
}

TEST_F(NotationTest, BinaryRefusesOtherDigits) {
    Enter(2);
    // None of these keys is a binary digit, so each tap is refused and the entry stays empty.
    for (const char16_t* key : {u"2", u"5", u"9", u"A", u"C", u"F", u"."}) TapLabel(key);
    EXPECT_EQ(Entry(), "");
    TapLabel(u"1");
    TapLabel(u"0");
    EXPECT_EQ(Entry(), "10[2]");
}

// With a single number in the entry, a radio tap evaluates it and writes the answer in the new
// base. It also stores the new base in the settings.
TEST_F(NotationTest, RadioConvertsASingleNumber) {
    Enter(10);
    TapKeys(u"255");
    Radio(16);
    EXPECT_EQ(Entry().substr(Entry().size() - 8), "ff[16]\r\n");
    EXPECT_EQ(U8(view->LastAnswer()), "255");
    EXPECT_EQ(view->Settings().base, 16);
}

// Fifteen nines in binary are too long for the answer line, so the digits begin on the line after
// "Answer:".
TEST_F(NotationTest, LongBinaryAnswerStartsItsOwnLine) {
    Enter(10);
    TapKeys(u"999999999999999");
    Radio(2);
    EXPECT_NE(Entry().find("Answer:\r\n11100011"), std::string::npos) << Entry();
}

// The result keeps the upper 32 bits, so values this large are not cut to a smaller width.
TEST_F(NotationTest, BitwiseAndKeepsTheTopBits) {
    Enter(16);
    view->m_entry.SetWindowText(u"FFFFFFFF[16]&FFFF0000[16]");
    TapLabel(u"+");  // typing clears the fresh flag; take the + back out
    view->m_entry.SetWindowText(u"FFFFFFFF[16]&FFFF0000[16]");
    // The keyboard's Enter evaluates here, unlike in Programming mode.
    t.Key("Enter");
    t.PumpUntilIdle();
    EXPECT_EQ(Entry().substr(Entry().size() - 14), "ffff0000[16]\r\n");
}

// Once a number has a full suffix, an operator goes after it. A lone "[" is not skipped, and the
// minus lands at the caret.
TEST_F(NotationTest, OperatorAfterTheCaretSkipsTheSuffixWithinTheText) {
    Enter(8);
    TapLabel(u"7");
    TapLabel(u"*");
    EXPECT_EQ(Entry(), "7[8]*");
    view->m_entry.SetWindowText(u"7[");
    view->m_entry.SetSel(1, 1);
    TapLabel(u"-");
    EXPECT_EQ(Entry(), "7-[");
}

// ANS inserts the stored answer tagged in decimal and switches the radios and the stored base to
// 10.
TEST_F(NotationTest, AnswerKeySwitchesToDecimal) {
    PutSetting(u"RegResult", u"42");
    Enter(16);
    TapLabel(u"ANS");
    EXPECT_EQ(Entry(), "42[10]");
    EXPECT_EQ(view->m_radios[1].GetCheck(), BST_CHECKED);
    EXPECT_EQ(view->m_radios[0].GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(view->Settings().base, 10);
}

// With an operator in the entry, a radio tap converts nothing; it only moves the caret to 12, the
// length of the text.
TEST_F(NotationTest, RadioWithAnOperatorOnlyMovesTheCaret) {
    Enter(10);
    TapKeys(u"12+3");
    view->m_entry.SetSel(0, 0);
    Radio(16);
    EXPECT_EQ(Entry(), "12[10]+3[10]");
    EXPECT_EQ(Caret(), 12);
}

// The chosen base is kept by the mode object across a switch to another mode and back.
TEST_F(NotationTest, OctalSurvivesLeavingAndReturning) {
    Enter(8);
    Command(ID_MODE_CALCULATOR);
    Command(ID_MODE_NOTATION);
    EXPECT_EQ(view->m_radios[2].GetCheck(), BST_CHECKED);
    ASSERT_NE(ModeAs<NotationMode>(), nullptr);
    EXPECT_EQ(ModeAs<NotationMode>()->GetBase(), 8);
}

// The sign is written before the hex digits, and the last answer stays -255.
TEST_F(NotationTest, NegativeAnswerInHex) {
    Enter(16);
    view->m_entry.SetWindowText(u"0-255[10]");
    TapLabel(u"+");
    view->m_entry.SetWindowText(u"0-255[10]");
    TapLabel(u"Enter");
    EXPECT_EQ(Entry().substr(Entry().size() - 9), "-ff[16]\r\n");
    EXPECT_EQ(U8(view->LastAnswer()), "-255");
}

}  // namespace
}  // namespace numora_test
