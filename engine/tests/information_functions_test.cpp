// Information functions typed as formulas: the Is family tests the type of
// its argument and never fails.
#include "engine/text/valuetext.h"
#include "formula_fixture.h"

namespace {

using InformationTest = FormulaEvalTest;

TEST_F(InformationTest, TypeTests) {
    Enter("A1", u"1/1/2000");  // a date
    Enter("A2", u"'");         // the empty text
    Enter("A3", u"5");
    Enter("A4", u"=1/0");
    const struct {
        const char16_t* formula;
        int want;
    } cases[] = {
        {u"=IsNumber(A1)", 0}, {u"=IsNumber(A3)", 1},  {u"=IsNumber(\"5\")", 0}, {u"=IsBlank(A2)", 0},
        {u"=IsBlank(A9)", 1},  {u"=IsText(A2)", 1},    {u"=IsError(A1:A2)", 1},  {u"=IsError(A4)", 1},
        {u"=IsErr(A4)", 1},    {u"=IsErr(NA())", 0},   {u"=IsNA(NA())", 1},      {u"=IsNA(A4)", 0},
        {u"=IsRef(A1)", 1},    {u"=IsRef(A1:B2)", 1},  {u"=IsRef(5)", 0},        {u"=IsLogical(TRUE)", 1},
        {u"=IsLogical(1)", 0}, {u"=IsNonText(A3)", 1}, {u"=IsNonText(A2)", 0},   {u"=IsText(1/0)", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Bool(c.formula), c.want) << Utf16ToUtf8(c.formula);
    EXPECT_EQ(Err(u"=NA()"), kValueErrNA);
}

}  // namespace

namespace {

TEST_F(InformationTest, ErrorTypeAndType) {
    Enter("A1", u"=1/0");
    Enter("A2", u"=Sqrt(-1)");  // stored as #NUM!
    Enter("A3", u"=Value(\"x\")");
    Enter("A4", u"1/1/2000");
    Enter("A5", u"TRUE");
    Enter("A6", u"text");
    const NumberCase numbers[] = {
        {u"=Error.Type(A1)", 2}, {u"=Error.Type(A2)", 6}, {u"=Error.Type(A3)", 3}, {u"=Error.Type(NA())", 7},
        {u"=ERROR.TYPE(A1)", 2},  // typed in capitals, read as the dotted name
        {u"=Type(A4)", 1},       {u"=Type(A5)", 4},       {u"=Type(A6)", 2},       {u"=Type(A1)", 16},
        {u"=Type(A9)", 1},       {u"=Type(A4:A5)", 64},   {u"=Type(\"x\")", 2},
    };
    for (const auto& c : numbers) EXPECT_EQ(Num(c.formula), c.want) << Utf16ToUtf8(c.formula);
    EXPECT_EQ(Err(u"=Error.Type(1)"), kValueErrNA);
    EXPECT_EQ(Err(u"=Error.Type(A6)"), kValueErrNA);
    // Printed back with the dot.
    Enter("B1", u"=error.type(A1)");
    CellRecord cell;
    SheetCopyCell(*sheet, 1, 0, cell);
    EXPECT_EQ(ValueToEditText(cell.value), u"=Error.Type(A1)");
}

}  // namespace
