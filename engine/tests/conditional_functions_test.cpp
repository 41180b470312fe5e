// Excel's conditional aggregates (Sumifs, Countifs, Averageif, Averageifs,
// Maxifs, Minifs), their criteria, and SumProduct, SumSq and Subtotal, typed
// as formulas.
#include "engine/formula/functions/criteria.h"
#include "engine/model/sheet.h"
#include "formula_fixture.h"

namespace {

class ConditionalTest : public FormulaEvalTest {
protected:
    void SetUp() override {
        FormulaEvalTest::SetUp();
        // A: numbers, texts, an error, a truth value; B: amounts; C: texts.
        const char* a[] = {"1", "2", "3", "apple", "Banana", "=1/0", "TRUE"};
        const char* c[] = {"x", "y", "X", "Y", "xylophone", "z", "=\"\"", "x*"};
        for (int i = 0; i < 7; ++i) Enter(("A" + std::to_string(i + 1)).c_str(), Utf8ToUtf16(a[i]).c_str());
        for (int i = 0; i < 8; ++i) {
            Enter(("B" + std::to_string(i + 1)).c_str(), Utf8ToUtf16(std::to_string(10 * (i + 1))).c_str());
            Enter(("C" + std::to_string(i + 1)).c_str(), Utf8ToUtf16(c[i]).c_str());
        }
        Enter("D1", u"5");
        Enter("D2", u"'5");  // the text 5
        Enter("D3", u"1/1/2013");
    }
};

TEST_F(ConditionalTest, CriteriaAsExcelReadsThem) {
    const NumberCase cases[] = {
        {u"=Sumifs(B1:B8, C1:C8, \"x\")", 40},             // texts regardless of case
        {u"=Sumifs(B1:B8, C1:C8, \"x*\")", 40 + 50 + 80},  // * any run
        {u"=Sumifs(B1:B8, C1:C8, \"x~*\")", 80},           // ~ makes * plain
        {u"=Sumifs(B1:B8, C1:C8, \"?\")", 10 + 20 + 30 + 40 + 60},
        {u"=Sumifs(B1:B8, C1:C8, \"<>x\")", 360 - 40},  // all but x, the empty text too
        {u"=Sumifs(B1:B8, C1:C8, \"\")", 70},           // the empty text; empty cells too
        {u"=Sumifs(B1:B8, A1:A8, \"\")", 80},
        {u"=Sumifs(B1:B8, A1:A8, \"<>\")", 360 - 80},
        {u"=Sumifs(B1:B8, A1:A8, \">1\", A1:A8, \"<=3\")", 50},
        {u"=Sumifs(B1:B8, A1:A8, TRUE)", 70},                        // a truth value matches truth values only
        {u"=Sumifs(B1:B8, A1:A8, \"#DIV/0!\")", 60},                 // an error by its Excel name
        {u"=Sumifs(B1:B8, C1:C8, \">x\")", 20 + 40 + 50 + 60 + 80},  // texts in order, regardless of case
        {u"=Countifs(D1:D3, 5)", 1},                                 // a number matches numbers
        {u"=Countifs(D1:D3, \"5\")", 2},                             // a number written as text also its text
        {u"=Countifs(D1:D3, \">=1/1/2013\")", 1},                    // a date read as typed
        {u"=Countifs(A1:A10, \"<>\", B1:B10, \">20\")", 5},
        {u"=Countifs(C1:C8, \"*o*\")", 1},
        {u"=Averageif(A1:A8, \">1\", B1:B8)", 25},
        {u"=Averageif(C1:C8, \"x\", B1)", 20},  // the averaged cells from B1 on, as many as tested
        {u"=Averageif(B1:B8, \">25\")", 55},
        {u"=Averageifs(B1:B8, C1:C8, \"x\", B1:B8, \">15\")", 30},
        {u"=Maxifs(B1:B8, C1:C8, \"y\")", 40},
        {u"=Minifs(B1:B8, C1:C8, \"y\")", 20},
        {u"=Maxifs(B1:B8, C1:C8, \"none\")", 0},  // nothing matched
    };
    for (const auto& c : cases) EXPECT_EQ(Num(c.formula), c.want) << Utf16ToUtf8(c.formula);
    const ErrorCase errors[] = {
        {u"=Sumifs(B1:B3, A1:A4, \">0\")", kValueErrValue},    // ranges of different shapes
        {u"=Sumifs(A1:A8, B1:B8, \">0\")", kValueErrDiv0},     // an error among the added cells
        {u"=Countifs(A1:A8, \">0\", B1:B8)", kValueErrValue},  // a range without its criterion
        {u"=Countifs(5, 5)", kValueErrValue},                  // no range
        {u"=Averageif(C1:C8, \"none\", B1:B8)", kValueErrDiv0},
        {u"=Averageifs(B1:B8, C1:C8, \"none\")", kValueErrDiv0},
    };
    for (const auto& c : errors) EXPECT_EQ(Err(c.formula), c.want) << Utf16ToUtf8(c.formula);
    // The handheld's own Sumif keeps its rule: case-sensitive, no wildcards.
    EXPECT_EQ(Num(u"=Sumif(C1:C8, \"x*\", B1:B8)"), 80);
    EXPECT_EQ(Num(u"=Sumif(C1:C8, \"x\", B1:B8)"), 10);
}

TEST_F(ConditionalTest, WildcardMatching) {
    const struct {
        const char16_t* pattern;  // folded to upper case, as a criterion keeps it
        const char16_t* text;
        bool want;
    } cases[] = {
        {u"A*", u"apple", true},      {u"*E", u"apple", true}, {u"A?PLE", u"Apple", true}, {u"A?PLE", u"aple", false},
        {u"*P*L*", u"apple", true},   {u"~*", u"*", true},     {u"~*", u"a", false},       {u"~?", u"?", true},
        {u"~~", u"~", true},          {u"**", u"", true},      {u"?", u"", false},         {u"A*B*C", u"aXbYbZc", true},
        {u"A*B*C", u"aXbYbZ", false}, {u"~", u"~", true},
    };
    for (const auto& c : cases) EXPECT_EQ(WildcardMatches(c.pattern, c.text), c.want) << Utf16ToUtf8(c.pattern);
    // A pattern of many stars over a long text costs its length times the
    // pattern's, not more: this would take ages by trying every split.
    const std::u16string text(5000, u'a');
    EXPECT_FALSE(WildcardMatches(u"*A*A*A*A*A*A*A*A*B", text));
}

TEST_F(ConditionalTest, SumProductAndSumSq) {
    const NumberCase cases[] = {
        {u"=SumProduct(A1:A3, B1:B3)", 140},
        {u"=SumProduct(B1:B8)", 360},
        {u"=SumProduct(A1:A5, B1:B5)", 140},  // texts count 0
        {u"=SumProduct(A1:B3, B1:C3)", 140},  // two columns, the texts of C count 0
        {u"=SumSq(A1:A3)", 14},
        {u"=SumSq(A1:A5)", 14},
        {u"=SumSq(3, \"4\")", 25},  // given directly, texts read as numbers
    };
    for (const auto& c : cases) EXPECT_EQ(Num(c.formula), c.want) << Utf16ToUtf8(c.formula);
    EXPECT_EQ(Err(u"=SumProduct(A1:A3, B1:B4)"), kValueErrValue);
    EXPECT_EQ(Err(u"=SumProduct(A1:A6, B1:B6)"), kValueErrDiv0);
    EXPECT_EQ(Err(u"=SumSq(A1:A6)"), kValueErrDiv0);
}

TEST_F(ConditionalTest, SubtotalLeavesOutSubtotalsAndHiddenRows) {
    // E1:E6: 1, 2, a subtotal of them, 4, 8, a filter's hidden row of 16.
    Enter("E1", u"1");
    Enter("E2", u"2");
    Enter("E3", u"=Subtotal(9, E1:E2)");
    Enter("E4", u"4");
    Enter("E5", u"8");
    Enter("E6", u"16");
    SheetSetRowHidden(*sheet, 4, true);  // row 5, hidden by hand
    const NumberCase cases[] = {
        {u"=Subtotal(9, E1:E6)", 31},    // the subtotal left out
        {u"=Subtotal(109, E1:E6)", 23},  // and the hidden row
        {u"=Subtotal(2, E1:E6)", 5},     {u"=Subtotal(102, E1:E6)", 4},  {u"=Subtotal(4, E1:E6)", 16},
        {u"=Subtotal(5, E1:E6)", 1},     {u"=Subtotal(6, E1:E2)", 2},    {u"=Subtotal(1, E1:E2)", 1.5},
        {u"=Subtotal(3, E1:E6)", 5},     {u"=Subtotal(10, E1:E2)", 0.5}, {u"=Subtotal(11, E1:E2)", 0.25},
        {u"=Subtotal(9, E1:E2, E4)", 7},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Num(c.formula), c.want) << Utf16ToUtf8(c.formula);
    EXPECT_EQ(Err(u"=Subtotal(12, E1:E6)"), kValueErrValue);
    EXPECT_EQ(Err(u"=Subtotal(100, E1:E6)"), kValueErrValue);
    EXPECT_EQ(Err(u"=Subtotal(9, A1:A6)"), kValueErrDiv0);
    // A row the sheet's filter hid is left out by 1-11 as well.
    sheet->filter.on = 1;
    sheet->filter.range = CellRange{0, 4, 5, 4};
    SheetSetRowHidden(*sheet, 5, true);  // row 6, the filter's
    EXPECT_EQ(Num(u"=Subtotal(9, E1:E6)"), 7);
}

}  // namespace
