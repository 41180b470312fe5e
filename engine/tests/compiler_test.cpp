/*
 * Compiles cell formulas and task texts through the fixture's Compile and checks the postfix
 * bytecode byte for byte, building expected programs with Num and Cat and running the program
 * validator through ValidAs. Failures are checked by the app error code and the stop position.
 * Some cases go beyond Compile: storing a formula in a cell value, failing allocations, and
 * entering a typed formula through the input hooks. Task assignments add entries to
 * doc->variables, and those entries stay there, so a case clears them before compiling another
 * task.
 */
#include <cstring>
#include <string>
#include <vector>

#include "compiler_fixture.h"
#include "engine/text/cellinput.h"
#include "engine/text/formulahooks.h"
#include "engine/text/valuetext.h"
#include "engine/formula/functable.h"
#include "engine/model/names.h"
#include "engine/formula/validate.h"
#include "platform/base/endian.h"
#include "engine/model/session.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Nine bytes: the opcode, then the double in little-endian order, which is how a number literal
// sits in the code.
Bytes Num(double d) {
    Bytes b(9);
    b[0] = kOpNumber;
    le::WriteF64(b.data() + 1, d);
    return b;
}

// Joins the parts in the order given, so an expected program can be written as its instructions in
// sequence.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Runs ValidateProgram on the whole byte vector as a program of the given kind, with nameCount set
// to 100.
bool ValidAs(const Bytes& code, ProgramKind kind) {
    ProgramLimits limits;
    limits.kind = kind;
    limits.nameCount = 100;
    return ValidateProgram(code.data(), uint32_t(code.size()), limits);
}

}  // namespace

TEST_F(CompilerTest, PostfixCodeInPrecedenceOrder) {
    Result r = Compile(u"=1+2*3");
    EXPECT_EQ(r.code, Cat({Num(1), Num(2), Num(3), {kOpMultiply, kOpAdd, kOpEnd}}));
    // Three numbers of 9 bytes and three one-byte ops make 30 bytes, and the 4-byte length field
    // brings it to 34.
    EXPECT_EQ(r.code.size() + 4, 34u);  // a blob of length 30 with its length field
    // Power groups to the left, so 2^3 is computed before the second ^2.
    EXPECT_EQ(Compile(u"2^3^2").code, Cat({Num(2), Num(3), {kOpPower}, Num(2), {kOpPower, kOpEnd}}));
    // Parentheses are kept in the code: a kOpParen follows the enclosed expression.
    EXPECT_EQ(Compile(u"=(1)").code, Cat({Num(1), {kOpParen, kOpEnd}}));
    // The unary level binds tightest: (-2)^2 and (-5)%.
    EXPECT_EQ(Compile(u"-2^2").code, Cat({Num(2), {kOpNegate}, Num(2), {kOpPower, kOpEnd}}));
    EXPECT_EQ(Compile(u"-5%").code, Cat({Num(5), {kOpNegate, kOpPercent, kOpEnd}}));
    // Two numbers at 9 bytes each, a text literal at 5 (its opcode and a 4-byte id), the not-equal
    // and concatenate ops at 1 each, and kOpEnd.
    EXPECT_EQ(Compile(u"1<>2&\"\"").code.size(), 9u + 9 + 5 + 2 + 1);
}

// Positions count from just after the leading "=". For example, "=Sum()" stops at 4, which is the
// ")" in "Sum()", and "=1+" stops at 2, the end of "1+".
TEST_F(CompilerTest, ErrorsAndTheirPositions) {
    struct Case {
        const char16_t* text;
        int error;
        int position;
    } cases[] = {
        {u"=1)", 4, 1},
        {u"=)", 28, 0},
        {u"=$A$0", 9, 0},
        {u"=$IW1", 6, 0},
        {u"=A0", 29, 0},
        {u"=IW1", 29, 0},
        {u"=1+", 1, 2},
        {u"=Sum()", 17, 4},
        {u"=Pi(1)", 18, 4},
        {u"=If(A1)", 17, 5},
        {u"=Sum(1", 20, 5},
        {u"=Sum 1", 19, 4},
        {u"=\"abc", 24, 0},
        {u"=1 + \"abc", 24, 4},
        {u"=Chart()", 29, 0},
        {u"=Sheet9!A1", 29, 0},
        {u"='Sheet 9'!A1", 25, 0},
        {u"=Sheet2 A1", 26, 7},
        {u"=Sheet2!1", 27, 7},
        {u"=(1", 20, 2},
        {u"=1 2", 4, 2},
        {u"=#", 2, 0},
    };
    for (const Case& c : cases) {
        Result r = Compile(c.text);
        // Each UTF-16 unit is narrowed to a char to print the failing text, which is enough for
        // these ASCII texts.
        EXPECT_EQ(r.error, c.error) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        EXPECT_EQ(r.position, c.position) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
}

TEST_F(CompilerTest, ArgumentCountsAreChecked) {
    std::u16string many = u"=Sum(1";
    for (int i = 0; i < 30; ++i) many += u",1";
    // One plus thirty more arguments makes 31, which is refused with the same code as "=Pi(1)".
    EXPECT_EQ(Compile(many + u")").error, 18);
    std::u16string thirty = u"=Sum(1";
    for (int i = 0; i < 29; ++i) thirty += u",1";
    Result r = Compile(thirty + u")");
    ASSERT_EQ(r.error, 0);
    // Thirty arguments are accepted, and the byte just before kOpEnd holds that count.
    EXPECT_EQ(r.code[r.code.size() - 2], 30);
    Result lower = Compile(u"=sum(1)");
    // A lower-case name resolves to the same call: function 3 in two bytes, then one argument.
    EXPECT_EQ(Bytes(lower.code.end() - 5, lower.code.end()), (Bytes{kOpCall, 3, 0, 1, kOpEnd}));
}

TEST_F(CompilerTest, IfCompilesInItsJumpForm) {
    // A1 from A1: relative offsets 0 with both relative bits.
    const Bytes a1 = {kOpCell, 0, 0, 0, 0xC0};
    Result two = Compile(u"=If(A1,1)");
    EXPECT_EQ(two.code, Cat({a1, {kOpJumpIfFalse, 12, 0}, Num(1), {kOpJump, 3, 0}, {kOpCall, 37, 0, 12, kOpEnd}}));
    Result three = Compile(u"=If(A1,1,2)");
    // clang-format off
    EXPECT_EQ(three.code, Cat({a1, {kOpJumpIfFalse, 12, 0}, Num(1), {kOpJump, 15, 0}, Num(2), {kOpJump, 3, 0},
                               {kOpCall, 37, 0, 13, kOpEnd}}));
    // clang-format on
    EXPECT_TRUE(ValidAs(two.code, ProgramKind::Cell));
    EXPECT_TRUE(ValidAs(three.code, ProgramKind::Cell));
    // Nested Ifs, including one inside Sum's arguments, must still give a program the validator
    // accepts.
    EXPECT_TRUE(ValidAs(Compile(u"=If(If(A1,1,2)>1,Sum(1,If(B2,3)),-1)+5").code, ProgramKind::Cell));
}

TEST_F(CompilerTest, ATooLongBranchIsTooComplex) {
    std::u16string branch = u"1";
    // Each "+1" adds a 9-byte number and a 1-byte add, so 3300 of them make over 33000 bytes for
    // one branch.
    for (int i = 0; i < 3300; ++i) branch += u"+1";  // 10 bytes each: beyond an i16 offset
    EXPECT_EQ(Compile(u"=If(A1," + branch + u",2)").error, 22);
    // Cutting the branch to 2999 characters leaves 1500 numbers and 1499 adds, 14999 bytes, which
    // compiles.
    Result fits = Compile(u"=If(A1," + branch.substr(0, 2999) + u",2)");
    EXPECT_EQ(fits.error, 0);
    EXPECT_TRUE(ValidAs(fits.code, ProgramKind::Cell));
    // The same oversized body inside a task's while loop fails with the same error.
    EXPECT_EQ(Compile(u"x = 0 while x < 1 do x = " + branch + u" end", true).error, 22);
}

TEST_F(CompilerTest, DeepNestingIsTooComplexNotACrash) {
    std::u16string deep(5000, u'(');
    // 5000 unclosed parentheses report error 22 instead of the missing-parenthesis error 20.
    EXPECT_EQ(Compile(u"=" + deep + u"1").error, 22);
    EXPECT_EQ(Compile(u"=" + std::u16string(5000, u'-') + u"1").error, 22);
    // Fifty balanced levels are well within the limit.
    EXPECT_EQ(Compile(u"=" + std::u16string(50, u'(') + u"1" + std::u16string(50, u')')).error, 0);
}

TEST_F(CompilerTest, DateAndTimeLiteralsFollowTheLocale) {
    // Two numbers joined by a single "/" are still a division.
    EXPECT_EQ(Compile(u"=1/2").code, Cat({Num(1), Num(2), {kOpDivide, kOpEnd}}));
    Result date = Compile(u"=1/2/3");
    ASSERT_EQ(date.error, 0);
    EXPECT_EQ(date.code[0], kOpDate);
    // A date literal is kOpDate with an 8-byte value, plus kOpEnd: 10 bytes.
    EXPECT_EQ(date.code.size(), 10u);
    Result time = Compile(u"=10:30");
    ASSERT_EQ(time.code[0], kOpDate);
    // 10:30 is 10.5 hours, or 0.4375 of a day.
    EXPECT_DOUBLE_EQ(le::ReadF64(time.code.data() + 1), 10.5 / 24);
    TheLocale().decimalSeparator = u',';
    TheLocale().listSeparator = u';';
    TheLocale().dateSeparator = u'.';
    EXPECT_EQ(Compile(u"=2.1.2003").code[0], kOpDate);
    // With "," as the decimal separator, "1,5" reads as 1.5, and ";" separates the two arguments.
    EXPECT_EQ(Compile(u"=Sum(1,5;2)").code, Cat({Num(1.5), Num(2), {kOpCall, 3, 0, 2, kOpEnd}}));
    // Task texts are written with "." and "," whatever the locale says.
    Result task = Compile(u"x = Sum(1.5,2)", true);
    ASSERT_EQ(task.error, 0);
    EXPECT_EQ(Bytes(task.code.begin(), task.code.begin() + 9), Num(1.5));
    // Compiling the task text does not reset the locale settings made above.
    EXPECT_EQ(TheLocale().decimalSeparator, u',');  // put back afterwards
}

TEST_F(CompilerTest, StringLiterals) {
    Result r = Compile(u"=\"a\"\"b\"");
    ASSERT_EQ(r.error, 0);
    ASSERT_EQ(r.code[0], kOpText);
    CellValue v;
    // The 4 bytes after kOpText are a text id, which is read back through a CellValue to recover
    // the string.
    v.SetTextId(int32_t(le::ReadU32(r.code.data() + 1)));
    EXPECT_EQ(std::u16string(ValueText(v)), u"a\"b");
}

TEST_F(CompilerTest, ReferencesRelativeToTheOrigin) {
    // The fields are row, column, sheet, so this is B2 on the first sheet.
    CellPos b2{1, 1, 0};
    Result r = Compile(u"=A1+$A$1+Sheet2!A1+'Sheet1:Sheet3'!A1:B2", false, b2);
    ASSERT_EQ(r.error, 0);
    // A1 from B2: row -1 and column -1, both relative.
    EXPECT_EQ(Bytes(r.code.begin(), r.code.begin() + 5), (Bytes{kOpCell, 0xFF, 0x3F, 0xFF, 0xC0}));
    // $A$1 is absolute, so its offsets and flag byte are all zero.
    EXPECT_EQ(Bytes(r.code.begin() + 5, r.code.begin() + 10), (Bytes{kOpCell, 0, 0, 0, 0}));
    // Two 5-byte cell references and the add between them end at 11, where the 3D reference
    // starts.
    EXPECT_EQ(Bytes(r.code.begin() + 11, r.code.begin() + 15), (Bytes{kOpCell3D, kValueCellRef3D, 0, 1}));
    // The 3D cell instruction takes 13 bytes and one add follows it, so the 3D range starts at 25.
    auto range3d = r.code.begin() + 11 + 13 + 1;
    EXPECT_EQ(Bytes(range3d, range3d + 5), (Bytes{kOpRange3D, kValueAreaRef3D, 0, 0, 2}));
}

TEST_F(CompilerTest, ChartCompilesOnlyInATask) {
    EXPECT_EQ(Compile(u"=Chart()").error, 29);
    Result task = Compile(u"Chart()", true);
    EXPECT_EQ(task.error, 0);
    // A bare call becomes a statement: the call with no arguments, then kOpPop to drop its result.
    EXPECT_EQ(task.code, (Bytes{kOpCall, 157, 0, 0, kOpPop, kOpEnd}));
    EXPECT_TRUE(ValidAs(task.code, ProgramKind::Task));
    EXPECT_EQ(Compile(u"Sum(1)", true).error, 4);  // a worksheet function is no statement
}

TEST_F(CompilerTest, TaskAssignmentsCreateVariables) {
    Result r = Compile(u"x = 1 y = x + 1", true);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(
        r.code,
        Cat({Num(1), {kOpSetVariable, 0, 0, kOpGetVariable, 0, 0}, Num(1), {kOpAdd, kOpSetVariable, 1, 0, kOpEnd}}));
    ASSERT_EQ(doc->variables->size, 2);
    EXPECT_EQ(std::u16string((*doc->variables)[0].name), u"x");
    EXPECT_EQ(std::u16string((*doc->variables)[1].name), u"y");
    ClearVariables(*doc->session, *doc->variables);
    // Both texts fail with error 29, the same code that unknown names such as "=Sheet9!A1" give.
    EXPECT_EQ(Compile(u"x 1", true).error, 29);
    EXPECT_EQ(Compile(u"=x", true).error, 29);
}

TEST_F(CompilerTest, TaskControlFlowValidates) {
    const char16_t* texts[] = {
        u"x = 1 if x = 1 then y = 2 end",
        u"x = 1 if x then y = 1 elsif x > 2 then y = 2 elsif x > 3 y = 3 else y = 4 end",
        u"x = 0 while x < 10 do x = x + 1 if x = 5 then MsgBox(\"five\") end end",
        u"x = 0 while x < 3 x = x + 1 end",
    };
    for (const char16_t* t : texts) {
        Result r = Compile(t, true);
        EXPECT_EQ(r.error, 0) << Utf16ToUtf8(t);
        EXPECT_TRUE(ValidAs(r.code, ProgramKind::Task)) << Utf16ToUtf8(t);
        // Variables from one text would otherwise carry over into the next compile.
        ClearVariables(*doc->session, *doc->variables);
    }
    // An if or while without its end stops with error 4.
    EXPECT_EQ(Compile(u"x = 1 if x then y = 2", true).error, 4);
    EXPECT_EQ(Compile(u"x = 1 while x do x = 0", true).error, 4);
}

TEST_F(CompilerTest, WhileJumpsBackToItsCondition) {
    Result r = Compile(u"x = 0 while x do x = 0 end", true);
    ASSERT_EQ(r.error, 0);
    // x = 0 is 12 bytes; the loop starts at 12: op 39 (3), op 35 (3), body 12, op 34.
    size_t back = 12 + 3 + 3 + 12;
    ASSERT_EQ(r.code[back], kOpJump);
    EXPECT_EQ(int(le::ReadI16(r.code.data() + back + 1)), 12 - int(back) - 4);
    EXPECT_EQ(int(le::ReadI16(r.code.data() + 12 + 3 + 1)), int(back + 3) - 15 - 3);
}

TEST_F(CompilerTest, CellFormulasBecomeFormulaValues) {
    CellValue v;
    ClearAppError();
    ASSERT_TRUE(CompileCellFormula(v, CellPos{4, 3, 1}, u"=1+2"));
    ASSERT_EQ(v.Type(), kValueFormula);
    FormulaRec* rec = v.Formula();
    EXPECT_EQ(rec->origin.row, 4);
    EXPECT_EQ(rec->origin.sheet, 1);
    // The new program is held once in the formula pool, and the formula has no result yet and is
    // not linked into the recalc chain.
    EXPECT_EQ(PoolRefCount(CurrentSession().formulaPool, int32_t(rec->program)), 1u);
    EXPECT_TRUE(rec->result.IsEmpty());
    EXPECT_FALSE(RecalcIsLinked(CurrentSession().chain, rec));
    // Releasing the value gives back what the compile took.
    ReleaseValue(v, true);

    CellValue bad;
    bad.SetNumber(3);
    // A failed compile empties the value, even though it held the number 3 before.
    EXPECT_FALSE(CompileCellFormula(bad, CellPos{}, u"=1+\"x"));
    EXPECT_TRUE(bad.IsEmpty());
    ClearAppError();
}

TEST_F(CompilerTest, OutOfMemoryLeavesNoFormula) {
    // Fails the first, then the second, and so on, allocation, until some n lets the compile
    // finish.
    for (int n = 1; n < 12; ++n) {
        ClearAppError();
        CellValue v;
        {
            ScopedAllocationFaults faults;
            FailNthAllocation(n, true);
            bool ok = CompileCellFormula(v, CellPos{}, u"=\"text\"&Sum(1,2)");
            if (ok) {
                // Faults are cleared before the release so that freeing is not hit by an injected
                // failure.
                ClearAllocationFaults();
                ReleaseValue(v, true);
                break;
            }
        }
        // Every failed attempt must report out of memory and leave the value empty.
        EXPECT_EQ(AppErrorPending(), kErrOutOfMemory) << n;
        EXPECT_TRUE(v.IsEmpty()) << n;
    }
    ClearAppError();
}

TEST_F(CompilerTest, AssigningTwiceKeepsOneVariable) {
    // Assigning x a second time reuses its entry, so only one variable is created.
    Result r = Compile(u"x = 1 x = 2", true);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(doc->variables->size, 1);
    ClearVariables(*doc->session, *doc->variables);
    EXPECT_EQ(doc->variables->size, 0);
}

TEST_F(CompilerTest, TypingAFormulaCompilesItAndShowsItsText) {
    InstallFormulaHooks();
    CellValue v;
    ParseCellInput(v, u"=sum(A1,2)", CellPos{0, 1, 0}, nullptr, false);
    ASSERT_EQ(v.Type(), kValueFormula);
    // The shown text gives the function's name in its own capitalisation, Sum.
    EXPECT_EQ(ValueToText(v), u"=Sum(A1,2)");
    ReleaseValue(v, true);
    // Puts back empty hooks so that later cases run without the formula hooks.
    TheCellInputHooks() = CellInputHooks{};
}
