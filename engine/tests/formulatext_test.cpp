#include <string>

#include "compiler_fixture.h"
#include "engine/model/bytecode.h"
#include "engine/formula/formulatext.h"
#include "engine/formula/namedefs.h"
#include "engine/model/names.h"
#include "platform/base/endian.h"

namespace {

class FormulaTextTest : public CompilerTest {
protected:
    // The text of text compiled at `at` and shown from `from`.
    std::u16string RoundTrip(const std::u16string& text, CellPos at = {}, CellPos from = {}) {
        Result r = Compile(text, false, at);
        EXPECT_EQ(r.error, 0) << Utf16ToUtf8(text);
        return Show(r.code, from);
    }
    std::u16string Show(const std::vector<uint8_t>& code, CellPos from = {}) {
        std::vector<uint8_t> blob(4 + code.size());
        le::WriteU32(blob.data(), uint32_t(code.size()));
        std::copy(code.begin(), code.end(), blob.begin() + 4);
        FormulaTextState state;
        WCHAR out[kFormulaTextUnits];
        FormulaToText(state, blob.data(), from, out);
        overflow = state.overflow;
        return out;
    }
    bool overflow = false;  // the last Show met kErrTooComplex
};

}  // namespace

TEST_F(FormulaTextTest, TextsComeBackAsTyped) {
    const char16_t* same[] = {
        // clang-format off
        u"=1+2*3",           u"=(1+2)*3",          u"=2^3^2",          u"=-2^2",
        u"=5%",              u"=-A1%",             u"=A1<>B1",         u"=A1>=1&\"x\"",
        u"=Sum(A1:B2,C3)",   u"=$A1+A$1+$B$2",     u"=If(A1,1,2)",     u"=If(A1,1)",
        u"=Pi()",            u"=\"a\"\"b\"",       u"=true",           u"=!!NA",
        u"=Sheet2!A1",       u"=Sheet1:Sheet3!A1:B2", u"=If(If(A1,1,2)>1,Sum(1,If(B2,3)),-1)+5",
        // clang-format on
        u"=1.5",
    };
    for (const char16_t* t : same) EXPECT_EQ(RoundTrip(t), t);
    EXPECT_EQ(RoundTrip(u"= 1 +  2"), u"=1+2");
    EXPECT_EQ(RoundTrip(u"=sum(a1)"), u"=Sum(A1)");
    EXPECT_EQ(RoundTrip(u"=If(A1, 1, 2)"), u"=If(A1,1,2)");
}

TEST_F(FormulaTextTest, QuotedSheetNames) {
    WorkbookRenameSheet(*doc, 0, u"My sheet");
    EXPECT_EQ(RoundTrip(u"='My sheet'!A1"), u"='My sheet'!A1");
    EXPECT_EQ(RoundTrip(u"='My sheet:Sheet3'!A1"), u"='My sheet:Sheet3'!A1");
}

// A sheet named like a function, a reference, a truth value or a keyword is
// shown quoted, so the text compiles back to the same sheet.
TEST_F(FormulaTextTest, SheetsNamedLikeOtherTokensAreQuoted) {
    const char16_t* names[] = {u"Second", u"AB12", u"A1x", u"True", u"While"};
    for (const char16_t* name : names) {
        WorkbookRenameSheet(*doc, 1, name);
        std::u16string quoted = u"='" + std::u16string(name) + u"'!B2";
        EXPECT_EQ(RoundTrip(quoted.c_str()), quoted) << Utf16ToUtf8(name);
    }
    WorkbookRenameSheet(*doc, 1, u"Data7");
    EXPECT_EQ(RoundTrip(u"='Data7'!B2"), u"=Data7!B2");
}

TEST_F(FormulaTextTest, RelativeReferencesShownFromAnotherCell) {
    CellPos b2{1, 1, 0}, c3{2, 2, 0};
    EXPECT_EQ(RoundTrip(u"=A1", b2, b2), u"=A1");
    EXPECT_EQ(RoundTrip(u"=A1", b2, c3), u"=B2");
    EXPECT_EQ(RoundTrip(u"=$A1+A$1", b2, c3), u"=$A2+B$1");
}

TEST_F(FormulaTextTest, TheLocaleListSeparatorStandsBetweenArguments) {
    TheLocale().listSeparator = u';';
    TheLocale().decimalSeparator = u',';
    EXPECT_EQ(RoundTrip(u"=If(A1;1,5;2)"), u"=If(A1;1,5;2)");
}

TEST_F(FormulaTextTest, DeletedReferencesShowRef) {
    Result r = Compile(u"=Sheet2!A1+Sheet2!A1:B2+1");
    ASSERT_EQ(r.error, 0);
    r.code[0] = kOpDeletedCell3D;
    r.code[13] = kOpDeletedRange3D;
    EXPECT_EQ(Show(r.code), u"=!!Ref+!!Ref+1");
}

TEST_F(FormulaTextTest, NamesShowTheirText) {
    ASSERT_EQ(DefineName(*doc->names, u"Tax", u"=0.05"), 0);
    EXPECT_EQ(RoundTrip(u"=Tax*2"), u"=Tax*2");
}

// Whatever compiled comes back whole as a string, past the fixed buffer's
// 500 tokens and 999 characters.
TEST_F(FormulaTextTest, TheWholeTextOfALongFormula) {
    for (int operands : {255, 256, 600}) {
        std::u16string text = u"=Sum(B1,B2)+A1";
        for (int i = 2; i <= operands; ++i) text += u"+A" + Utf8ToUtf16(std::to_string(i));
        for (int i = 0; i < 40; ++i) text += u"*(C" + Utf8ToUtf16(std::to_string(i + 1)) + u"-1)";
        Result r = Compile(text, false, CellPos{});
        ASSERT_EQ(r.error, 0);
        std::vector<uint8_t> blob(4 + r.code.size());
        le::WriteU32(blob.data(), uint32_t(r.code.size()));
        std::copy(r.code.begin(), r.code.end(), blob.begin() + 4);
        ClearAppError();
        EXPECT_EQ(FormulaToString(blob.data(), CellPos{}), text) << operands;
        EXPECT_EQ(AppErrorPending(), 0);
    }
}

// A program nested deeper than any text compiles to is refused, not followed
// down the stack.
TEST_F(FormulaTextTest, AnAbsurdlyNestedProgramIsTooComplex) {
    Result r = Compile(u"=A1", false, CellPos{});
    ASSERT_EQ(r.error, 0);
    // The negation repeated after the cell: each one nests the reading one
    // level deeper.
    std::vector<uint8_t> code(r.code.begin(), r.code.end());
    const size_t end = code.back() == kOpEnd ? code.size() - 1 : code.size();
    code.insert(code.begin() + std::ptrdiff_t(end), 5000, uint8_t(kOpNegate));
    std::vector<uint8_t> blob(4 + code.size());
    le::WriteU32(blob.data(), uint32_t(code.size()));
    std::copy(code.begin(), code.end(), blob.begin() + 4);
    ClearAppError();
    EXPECT_EQ(FormulaToString(blob.data(), CellPos{}), u"");
    EXPECT_EQ(AppErrorPending(), kErrTooComplex);
}

TEST_F(FormulaTextTest, LongTextsAreTooComplex) {
    std::u16string a(500, u'a'), b(497, u'b');
    std::u16string fits = u"=\"" + a + u"\"&\"" + b.substr(0, 493) + u"\"";  // 999 characters
    ASSERT_EQ(fits.size(), 999u);
    EXPECT_EQ(RoundTrip(fits), fits);
    ClearAppError();
    Result r = Compile(u"=\"" + a + u"\"&\"" + b.substr(0, 494) + u"\"");
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(Show(r.code), u"");
    EXPECT_TRUE(overflow);
    EXPECT_EQ(AppErrorPending(), kErrTooComplex);
    ClearAppError();
    std::u16string many = u"=1";
    for (int i = 0; i < 250; ++i) many += u"+1";  // 501 tokens
    r = Compile(many);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(Show(r.code), u"");
    EXPECT_TRUE(overflow) << "the state says so as for a text that does not fit";
    EXPECT_EQ(AppErrorPending(), kErrTooComplex);
    ClearAppError();
}

TEST_F(FormulaTextTest, AReferenceWithoutSheetsHasNoPrefix) {
    Result r = Compile(u"=Sheet2!A1");
    ASSERT_EQ(r.error, 0);
    r.code[3] = kNoFirstSheet;
    r.code[4] = kNoLastSheet;
    EXPECT_EQ(Show(r.code), u"=A1");
}

TEST_F(FormulaTextTest, StrangeProgramsDoNotOverrun) {
    // A call whose arguments are missing, and an opcode no formula holds.
    EXPECT_EQ(Show({kOpCall, 3, 0, 3, kOpEnd}), u"=Sum(!!Err,!!Err,!!Err)");
    EXPECT_EQ(Show({kOpSmallInt, 1, 0, kOpEnd}), u"=!!Err");
    EXPECT_EQ(Show({kOpEnd}), u"=!!Err");
}

// A foreign program may nest an operation as an operand without a
// parenthesis token; its text is parenthesised so that it compiles back to
// the same value (1 2 3 - - is 1-(2-3), not 2-3-!!Err).
TEST_F(FormulaTextTest, NestedOperationsWithoutParenthesisTokensAreParenthesised) {
    auto num = [](std::vector<uint8_t>& code, double v) {
        code.push_back(uint8_t(kOpNumber));
        uint8_t bytes[8];
        le::WriteF64(bytes, v);
        code.insert(code.end(), bytes, bytes + 8);
    };
    struct Case {
        std::vector<double> numbers;
        std::vector<uint8_t> ops;
        const char16_t* text;
    } cases[] = {
        {{1, 2, 3}, {kOpSubtract, kOpSubtract}, u"=1-(2-3)"},
        {{1, 2, 3}, {kOpAdd, kOpMultiply}, u"=1*(2+3)"},
        {{2, 3, 2}, {kOpPower, kOpPower}, u"=2^(3^2)"},
        {{1, 2, 3}, {kOpEqual, kOpConcat}, u"=1&(2=3)"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> code;
        for (double v : c.numbers) num(code, v);
        for (uint8_t op : c.ops) code.push_back(op);
        code.push_back(uint8_t(kOpEnd));
        EXPECT_EQ(Show(code), c.text);
    }
    // Left operands of a lower level, and negation and percent of an operation.
    std::vector<uint8_t> code;
    num(code, 1);
    num(code, 2);
    code.push_back(uint8_t(kOpAdd));
    code.push_back(uint8_t(kOpNegate));
    code.push_back(uint8_t(kOpPercent));
    num(code, 3);
    code.push_back(uint8_t(kOpMultiply));
    code.push_back(uint8_t(kOpEnd));
    EXPECT_EQ(Show(code), u"=-(1+2)%*3");
    // Each text compiles back to a program of the same value.
    EXPECT_EQ(RoundTrip(u"=1-(2-3)"), u"=1-(2-3)");
}
