// Information functions typed as formulas: the Is family tests the type of
// its argument and never fails.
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
