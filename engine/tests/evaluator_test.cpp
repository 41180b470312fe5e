// The evaluator loop, the value stack's conversions and limits, and the
// opcode handlers, on programs assembled record by record.
#include <cmath>

#include "engine/formula/functable.h"
#include "engine/formula/opcodes.h"
#include "engine/model/rangeiter.h"
#include "engine/model/workbook.h"
#include "eval_fixture.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

namespace {

using EvaluatorTest = EvalTest;

// ---- Conversions of the pop operations ----------------------------------------

TEST_F(EvaluatorTest, PopConversions) {
    // Text pops as a number when it parses. As an int it gives 0 with a pending #VALUE. "true"
    // pops as boolean 1. Text that is no number gives 0 and #VALUE.
    double d = -1;
    EvalPushText(u"12");
    EvalPopNumber(d);
    EXPECT_EQ(d, 12);
    EXPECT_EQ(TheEvalState().pendingError, kNoPendingError);

    int32_t i = -1;
    EvalPushText(u"12");
    EvalPopInt(i);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(TheEvalState().pendingError, uint32_t(kValueErrValue));
    // The pending error is shared evaluator state and is not cleared by the next pop, so each
    // check resets it by hand.
    TheEvalState().pendingError = kNoPendingError;

    uint32_t b = 7;
    EvalPushText(u"true");
    EvalPopBool(b);
    EXPECT_EQ(b, 1u);

    EvalPushText(u"abc");
    EvalPopNumber(d);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(TheEvalState().pendingError, uint32_t(kValueErrValue));
    TheEvalState().pendingError = kNoPendingError;

    EvalPushError(kValueErrDiv0);
    d = 42;
    EvalPopNumber(d);
    EXPECT_EQ(d, 42) << "an error leaves the output as the caller set it";
    EXPECT_EQ(TheEvalState().pendingError, uint32_t(kValueErrDiv0));
    TheEvalState().pendingError = kNoPendingError;
    // Every push here was consumed by its pop.
    EXPECT_EQ(EvalDepth(), 0);
}

// The pop nudges a value away from zero before truncating. 2.99999 reaches 3, but 2.999989 stays
// 2, and halves still truncate toward zero. Values beyond int32 clamp to INT32_MAX or INT32_MIN.
TEST_F(EvaluatorTest, PopIntMovesAwayFromZeroThenTruncates) {
    const struct {
        double in;
        int32_t out;
    } cases[] = {{2.99999, 3}, {-2.99999, -3},     {2.999989, 2},      {2.5, 2},
                 {-2.5, -2},   {1e300, INT32_MAX}, {-1e300, INT32_MIN}};
    for (const auto& c : cases) {
        int32_t i = 0;
        EvalPushNumber(c.in);
        EvalPopInt(i);
        EXPECT_EQ(i, c.out) << c.in;
    }
}

// An empty value pops as text id -1. A number pops as a new text id holding its shortest text
// ("2.5"), which the test releases.
TEST_F(EvaluatorTest, TextOfNumbersAndEmpty) {
    int32_t id = 0;
    EvalPushValue(CellValue::Empty());
    EvalPopText(id);
    EXPECT_EQ(id, -1);
    EvalPushNumber(2.5);
    EvalPopText(id);
    CellValue v;
    v.SetTextId(id);
    EXPECT_EQ(std::u16string(ValueText(v)), u"2.5");
    ReleaseValue(v, false);
}

// A one-cell range, or a 3D cell on a single sheet, dereferences to the cell's value. Two cells,
// or the same cell across two sheets, give #REF.
TEST_F(EvaluatorTest, DerefOfSeveralCellsIsErrorRef) {
    PutNumber(0, 0, 3);
    Program one;
    one.Range(0, 0, 0, 0);
    EXPECT_EQ(RunNumber(one), 3);
    Program two;
    two.Range(0, 0, 0, 1);
    EXPECT_EQ(RunError(two), uint32_t(kValueErrRef));
    Program sheets;
    sheets.Cell3D(0, 1, 0, 0);
    EXPECT_EQ(RunError(sheets), uint32_t(kValueErrRef));
    Program sameSheet;
    sameSheet.Cell3D(0, 0, 0, 0);
    EXPECT_EQ(RunNumber(sameSheet), 3);
}

TEST_F(EvaluatorTest, ReferencesPoppedWithTheirSheets) {
    // Current cell on sheet 2: a plain reference popped as 3D takes this sheet for both ends.
    TheEvalState().current = CellPos{0, 0, 2};
    CellValue cell;
    cell.SetCell(Abs(3, 4));
    EvalPushValue(cell);
    SheetRange r;
    r.type = 77;
    EvalPopRef3D(r);
    EXPECT_EQ(r.type, 77) << "only a type-9 value sets the first byte";
    EXPECT_EQ(r.firstSheet, 2);
    EXPECT_EQ(r.lastSheet, 2);
    // A single cell fills both corners, so row1 holds its row and col2 its column.
    EXPECT_EQ(r.range.row1, 4);
    EXPECT_EQ(r.range.col2, 3);

    // A 3D area comes back with its type, sheets and corners unchanged.
    SheetRange area;
    area.type = 9;
    area.firstSheet = 0;
    area.lastSheet = 1;
    area.range = CellRange{1, 2, 3, 4};
    CellValue v;
    v.SetSheets(kValueAreaRef3D, area);
    EvalPushValue(v);
    SheetRange out;
    EvalPopRef3D(out);
    EXPECT_EQ(out.type, 9);
    EXPECT_EQ(out.lastSheet, 1);
    EXPECT_EQ(out.range.col2, 4);

    // A number popped as a reference leaves a pending #REF.
    EvalPushNumber(1);
    EvalPopRef3D(out);
    EXPECT_EQ(TheEvalState().pendingError, uint32_t(kValueErrRef));
    TheEvalState().pendingError = kNoPendingError;

    CellValue range;
    range.SetRange(CellRange{5, 6, 7, 8});
    EvalPushValue(range);
    uint8_t bytes[8] = {};
    // The range pops as its four 16-bit fields: row1 at offset 0 and the last field (8) at offset
    // 6.
    EvalPopRangeBytes(bytes);
    EXPECT_EQ(le::ReadI16(bytes), 5);
    EXPECT_EQ(le::ReadI16(bytes + 6), 8);

    RangeIter it;
    EvalPushNumber(1);
    // A failed range pop leaves the value on the stack, so the test drops it itself.
    EXPECT_FALSE(EvalPopRange(it));
    EXPECT_EQ(EvalDepth(), 1) << "a value that is no reference stays";
    EvalDrop(1);
    // The current cell is reset so later tests do not resolve against sheet 2.
    TheEvalState().current = CellPos{};
}

// ---- Results of EvaluateFormula ------------------------------------------------

TEST_F(EvaluatorTest, TwoValuesOrNoneKeepThePreviousResult) {
    // A run leaving two values, or none, does not overwrite the result, so the preset 9 and 8
    // survive; the stack still ends empty.
    Program two;
    two.Num(1).Num(2);
    FormulaRec* rec = PutProgram(1, 1, two);
    rec->result.SetNumber(9);
    EvaluateFormula(rec);
    EXPECT_EQ(rec->result.Number(), 9);
    EXPECT_EQ(EvalDepth(), 0);

    Program none;
    none.Num(1).Op(kOpPop);
    FormulaRec* rec2 = PutProgram(1, 2, none);
    rec2->result.SetNumber(8);
    EvaluateFormula(rec2);
    EXPECT_EQ(rec2->result.Number(), 8);
}

// Operands nested deeper than the stack allows (a foreign program: 1 1 1 ...
// + + +) give an error instead of a silent stale value; within it, the sum.
TEST_F(EvaluatorTest, OperandsNestedTooDeepGiveAnError) {
    // All operands are pushed before the first add, so the stack must hold them all at once. 300
    // fit and sum to 300; 500 do not and give #VALUE.
    struct Case {
        int operands;
        bool error;
    } cases[] = {{300, false}, {500, true}};
    for (const Case& c : cases) {
        Program p;
        for (int i = 0; i < c.operands; ++i) p.Num(1);
        for (int i = 1; i < c.operands; ++i) p.Op(kOpAdd);
        // operands / 100 puts each case in its own row (3 and 5).
        FormulaRec* rec = PutProgram(3, c.operands / 100, p);
        EvaluateFormula(rec);
        EXPECT_EQ(EvalDepth(), 0);
        if (c.error) {
            ASSERT_EQ(rec->result.Type(), kValueError) << c.operands;
            EXPECT_EQ(rec->result.ErrorCode(), uint32_t(kValueErrValue));
        } else {
            EXPECT_EQ(rec->result.Number(), c.operands);
        }
    }
}

TEST_F(EvaluatorTest, DivisionByZeroAndOverflow) {
    Program div;
    div.Num(1).Num(0).Op(kOpDivide);
    // 1/0 gives #DIV/0!. 10^400 overflows a double and gives #NUM!.
    EXPECT_EQ(RunError(div), uint32_t(kValueErrDiv0));
    Program big;
    big.Num(10).Num(400).Op(kOpPower);
    EXPECT_EQ(RunError(big), uint32_t(kValueErrNum));
}

// Straight arithmetic is decoded into steps once per program; a literal
// right after its operation's other operand is folded into that operation.
// Each shape, folded or not, gives what the operators give, and falls back
// to the handlers (errors included) where a plain number is missing.
TEST_F(EvaluatorTest, PlainArithmeticShapes) {
    // A1 = 6, B1 = 0, C1 a date, D1 empty. 1-(A1)/4 is 1 - 6/4 = -0.5. 6*1e308 already overflows
    // before *10, giving #NUM!. A divisor of -0 still counts as zero. Empty D1 acts as 0. A date
    // plus a number stays a date.
    PutNumber(0, 0, 6);    // A1
    PutNumber(1, 0, 0);    // B1
    PutDate(2, 0, 40000);  // C1
    struct Case {
        const char* what;
        void (*build)(Program&);
        ValueType type;
        double number;  // or the error code
    };
    const Case cases[] = {
        {"A1*2+1", [](Program& p) { p.Cell(0, 0).Num(2).Op(kOpMultiply).Num(1).Op(kOpAdd); }, kValueNumber, 13},
        {"2*A1-1", [](Program& p) { p.Num(2).Cell(0, 0).Op(kOpMultiply).Num(1).Op(kOpSubtract); }, kValueNumber, 11},
        {"1-(A1)/4", [](Program& p) { p.Num(1).Cell(0, 0).Op(kOpParen).Num(4).Op(kOpDivide).Op(kOpSubtract); },
         kValueNumber, -0.5},
        {"+A1", [](Program& p) { p.Cell(0, 0).Op(kOpUnaryPlus); }, kValueNumber, 6},
        {"A1/(2)", [](Program& p) { p.Cell(0, 0).Num(2).Op(kOpParen).Op(kOpDivide); }, kValueNumber, 3},
        {"A1/0", [](Program& p) { p.Cell(0, 0).Num(0).Op(kOpDivide); }, kValueError, kValueErrDiv0},
        {"A1/-0", [](Program& p) { p.Cell(0, 0).Num(-0.0).Op(kOpDivide); }, kValueError, kValueErrDiv0},
        {"A1/B1", [](Program& p) { p.Cell(0, 0).Cell(1, 0).Op(kOpDivide); }, kValueError, kValueErrDiv0},
        {"A1*1e308*10", [](Program& p) { p.Cell(0, 0).Num(1e308).Op(kOpMultiply).Num(10).Op(kOpMultiply); },
         kValueError, kValueErrNum},
        {"C1+1", [](Program& p) { p.Cell(2, 0).Num(1).Op(kOpAdd); }, kValueDate, 40001},
        {"C1", [](Program& p) { p.Cell(2, 0); }, kValueDate, 40000},
        {"D1*2", [](Program& p) { p.Cell(3, 0).Num(2).Op(kOpMultiply); }, kValueNumber, 0},
    };
    for (const Case& c : cases) {
        Program p;
        c.build(p);
        const CellValue v = Run(p);
        ASSERT_EQ(v.Type(), c.type) << c.what;
        if (c.type == kValueError) EXPECT_EQ(v.ErrorCode(), uint32_t(c.number)) << c.what;
        else EXPECT_EQ(v.Number(), c.number) << c.what;
        // Whether folded or not, no shape may leave an error pending after the run.
        EXPECT_EQ(TheEvalState().pendingError, kNoPendingError) << c.what;
    }
}

TEST_F(EvaluatorTest, PendingErrorDoesNotBecomeTheResult) {
    // A comparison with an error operand gives FALSE and leaves the error
    // pending; the end of the run clears it.
    PutError(1, 0, kValueErrDiv0);
    Program p;
    // 1 = B1, where B1 holds #DIV/0!.
    p.Num(1).Cell(1, 0).Op(kOpEqual);
    EXPECT_EQ(RunBool(p), 0);
    EXPECT_EQ(TheEvalState().pendingError, kNoPendingError);
}

// ---- Operators -------------------------------------------------------------------

TEST_F(EvaluatorTest, PowerEdges) {
    // 0^0 gives #NUM!, but 0^-1 gives 0, not #DIV/0!. Negation applies before the power, so -2^2
    // is (-2)^2 = 4. A negative base to a fractional power gives #NUM!.
    Program zz;
    zz.Num(0).Num(0).Op(kOpPower);
    EXPECT_EQ(RunError(zz), uint32_t(kValueErrNum));
    Program zneg;
    zneg.Num(0).Num(-1).Op(kOpPower);
    EXPECT_EQ(RunNumber(zneg), 0);
    Program neg;  // -2^2: negation binds first
    neg.Num(2).Op(kOpNegate).Num(2).Op(kOpPower);
    EXPECT_EQ(RunNumber(neg), 4);
    Program frac;
    frac.Num(-8).Num(0.5).Op(kOpPower);
    EXPECT_EQ(RunError(frac), uint32_t(kValueErrNum));
}

TEST_F(EvaluatorTest, PercentAndNegate) {
    Program p;
    p.Num(5).Op(kOpPercent).Op(kOpNegate);
    // 5% is 5/100, which need not be exact in binary, hence the near-equality check.
    EXPECT_DOUBLE_EQ(RunNumber(p), -0.05);
    PutError(0, 0, kValueErrDiv0);
    Program e;
    e.Cell(0, 0).Op(kOpNegate);
    // Negating an error cell passes its error through.
    EXPECT_EQ(RunError(e), uint32_t(kValueErrDiv0));
}

// Adding to, multiplying or negating a date keeps the date type.
TEST_F(EvaluatorTest, DateArithmeticStaysADate) {
    PutDate(0, 0, 40000);
    Program plus;
    plus.Cell(0, 0).Num(1).Op(kOpAdd);
    CellValue v = Run(plus);
    EXPECT_EQ(v.Type(), kValueDate);
    EXPECT_EQ(v.Number(), 40001);
    Program times;
    times.Cell(0, 0).Num(1).Op(kOpMultiply);
    EXPECT_EQ(Run(times).Type(), kValueDate);
    Program neg;
    neg.Cell(0, 0).Op(kOpNegate);
    EXPECT_EQ(Run(neg).Type(), kValueDate);
}

TEST_F(EvaluatorTest, ComparisonsWithEmpty) {
    // A1, B1 empty.
    Program eq;
    eq.Cell(0, 0).Cell(1, 0).Op(kOpEqual);
    // The same program is run again after each change to A1; B1 stays empty. Empty equals empty
    // and equals 0.
    EXPECT_EQ(RunBool(eq), 1);
    PutNumber(0, 0, 0);
    EXPECT_EQ(RunBool(eq), 1);
    PutText(0, 0, u"x");
    // Text compares above empty: "x" > empty is true and "x" < empty false. -3 < empty holds, as
    // empty acts as 0. TRUE ranks above empty and differs from it.
    EXPECT_EQ(RunBool(eq), 0);
    Program gt;
    gt.Cell(0, 0).Cell(1, 0).Op(kOpGreater);
    EXPECT_EQ(RunBool(gt), 1);
    Program lt;
    lt.Cell(0, 0).Cell(1, 0).Op(kOpLess);
    EXPECT_EQ(RunBool(lt), 0);
    PutNumber(0, 0, -3);
    EXPECT_EQ(RunBool(lt), 1);
    PutBool(0, 0, true);
    EXPECT_EQ(RunBool(gt), 1);
    EXPECT_EQ(RunBool(eq), 0);
}

TEST_F(EvaluatorTest, ComparisonsOfTextsAndNumbers) {
    Program ci;
    // Text comparison ignores case, so "abc" = "ABC" and "a" < "B".
    ci.Text(u"abc").Text(u"ABC").Op(kOpEqual);
    EXPECT_EQ(RunBool(ci), 1);
    Program order;
    order.Text(u"a").Text(u"B").Op(kOpLess);
    EXPECT_EQ(RunBool(order), 1);
    Program textNum;
    // Text against a number: equality is false when the text does not parse, but ordering gives
    // #VALUE. Text that parses ("12") equals the number. TRUE > FALSE.
    textNum.Text(u"abc").Num(1).Op(kOpEqual);
    EXPECT_EQ(RunBool(textNum), 0) << "a text that is no number is unequal";
    Program textLess;
    textLess.Text(u"abc").Num(1).Op(kOpLess);
    EXPECT_EQ(RunError(textLess), uint32_t(kValueErrValue));
    Program textLessEqual;
    textLessEqual.Text(u"abc").Num(1).Op(kOpLessEqual);
    EXPECT_EQ(RunError(textLessEqual), uint32_t(kValueErrValue));
    Program numText;
    numText.Text(u"12").Num(12).Op(kOpEqual);
    EXPECT_EQ(RunBool(numText), 1);
    Program ne;
    ne.Num(1).Num(2).Op(kOpNotEqual);
    EXPECT_EQ(RunBool(ne), 1);
    Program ge;
    ge.Num(2).Num(2).Op(kOpGreaterEqual);
    EXPECT_EQ(RunBool(ge), 1);
    Program bools;
    bools.Bool(true).Bool(false).Op(kOpGreater);
    EXPECT_EQ(RunBool(bools), 1);
}

TEST_F(EvaluatorTest, Concatenation) {
    Program p;
    // Numbers join as their shortest text: 1 & 2.5 & "x" is "12.5x".
    p.Num(1).Num(2.5).Op(kOpConcat).Text(u"x").Op(kOpConcat);
    EXPECT_EQ(RunText(p), u"12.5x");
    PutError(0, 0, kValueErrRef);
    Program e;
    e.Text(u"a").Cell(0, 0).Op(kOpConcat);
    // An error operand makes the join that error.
    EXPECT_EQ(RunError(e), uint32_t(kValueErrRef));
}

TEST_F(EvaluatorTest, LiteralsAndDeletedReferences) {
    Program err;
    // Only the low byte of the error operand counts, so 0x1207 gives code 7.
    err.U16(kOpError, 0x1207);  // low byte only
    EXPECT_EQ(RunError(err), 7u);
    Program del;
    uint8_t operand[4] = {};
    // A deleted-cell record has no Program method, so its stream is assembled and pooled by hand.
    // Evaluating it gives #REF.
    CommandStream s;
    CommandStreamInit(s);
    WriteRecord(s, kOpDeletedCell, operand, 4);
    uint8_t* blob = FinishCommandStream(s);
    ResetCommandStream(s);
    FormulaRec* rec =
        PutProgramId(*sheet, 3, 3, PoolAdd(CurrentSession().formulaPool, blob, uint32_t(CodeBlobSize(blob)), 1));
    HeapFreeBlock(blob);
    EvaluateFormula(rec);
    EXPECT_EQ(rec->result.Type(), kValueError);
    EXPECT_EQ(rec->result.ErrorCode(), uint32_t(kValueErrRef));
    Program date;
    date.Date(3.5);
    // A date literal keeps the date type.
    EXPECT_EQ(Run(date).Type(), kValueDate);
}

TEST_F(EvaluatorTest, IfJumpForm) {
    // If(A1, 1) compiled: A1, jump-if-false to the call, 1, jump over the
    // call, call If with 2 + 10.
    auto build = [](Program& p) {
        p.Cell(0, 0);
        // The fixed targets 20 and 24 depend on the byte sizes of the records written before them.
        // Changing any record here shifts both.
        uint32_t jf = p.Here();
        p.U16(kOpJumpIfFalse, uint16_t(20 - jf - 3));
        p.Num(1);
        uint32_t j = p.Here();
        p.U16(kOpJump, uint16_t(24 - j - 4));
        p.Call(kFnIf, 12);
    };
    PutBool(0, 0, false);
    Program p;
    build(p);
    // A false condition with no else branch gives FALSE, a true one gives 1, and an error
    // condition gives FALSE.
    EXPECT_EQ(RunBool(p), 0);
    PutBool(0, 0, true);
    Program q;
    build(q);
    EXPECT_EQ(RunNumber(q), 1);
    PutError(0, 0, kValueErrDiv0);
    Program r;
    build(r);
    EXPECT_EQ(RunBool(r), 0) << "an error condition counts as false";
}

TEST_F(EvaluatorTest, UnknownFunctionStopsTheRun) {
    Program p;
    // Function id 250 is not known: the run stops, the preset 5 survives, and the stack is
    // emptied.
    p.Num(1).Call(250, 1);
    FormulaRec* rec = PutProgram(1, 1, p);
    rec->result.SetNumber(5);
    EvaluateFormula(rec);
    EXPECT_EQ(rec->result.Number(), 5);
    EXPECT_EQ(EvalDepth(), 0);
}

// ---- Defined names -------------------------------------------------------------

class NameTest : public EvalTest {
protected:
    // Appends the name's finished blob at the end of doc->names. Its index is the count before
    // adding, so the first name added is index 0.
    void AddName(Program& p) {
        DefinedName n;
        n.program = p.Blob();
        ArraySetAtGrow(*doc->names, doc->names->size, n);
    }
};

TEST_F(NameTest, RelativeReferencesResolveAgainstEachCell) {
    Program name;  // the cell on the left, plus 1
    // The name's relative reference resolves against the cell that uses it. B1 gives A1 + 1 = 11;
    // B2 gives (A2 + 1) * 2 = 42.
    name.Cell(Rel(-1, 0)).Num(1).Op(kOpAdd);
    AddName(name);
    PutNumber(0, 0, 10);
    PutNumber(0, 1, 20);
    Program use;
    use.U16(kOpName, 0);
    FormulaRec* b1 = PutProgram(1, 0, use);
    Program use2;
    use2.U16(kOpName, 0).Num(2).Op(kOpMultiply);
    FormulaRec* b2 = PutProgram(1, 1, use2);
    EvaluateFormula(b1);
    EvaluateFormula(b2);
    EXPECT_EQ(b1->result.Number(), 11);
    EXPECT_EQ(b2->result.Number(), 42);
    Program missing;
    // Index 5 names nothing and gives #NAME?.
    missing.U16(kOpName, 5);
    EXPECT_EQ(RunError(missing), uint32_t(kValueErrName));
}

TEST_F(NameTest, SelfReferenceStopsAtTheStackLimit) {
    Program name;
    // The name calls itself, so evaluation nests until the stack limit stops it.
    name.U16(kOpName, 0);
    AddName(name);
    Program use;
    use.U16(kOpName, 0);
    FormulaRec* rec = PutProgram(1, 0, use);
    rec->result.SetNumber(3);
    EvaluateFormula(rec);
    // An error, not the value it had before: a stale value would hide that
    // the name never settles.
    ASSERT_EQ(rec->result.Type(), kValueError);
    EXPECT_EQ(rec->result.ErrorCode(), uint32_t(kValueErrValue));
    EXPECT_EQ(EvalDepth(), 0);
    // Afterwards, resultValid and running both read 1.
    EXPECT_EQ(TheEvalState().resultValid, 1u);
    EXPECT_EQ(TheEvalState().running, 1u);
}

TEST_F(NameTest, ReturnFindsNoSavedPointer) {
    // The name's program drops the saved instruction pointer beneath it; its
    // end must not take a number for a return address.
    Program name;
    // The name pops the value beneath it, then pushes 5. The user's 7 sits under the call, and the
    // preset 3 survives.
    name.Op(kOpPop).Num(5);
    AddName(name);
    Program use;
    use.Num(7).U16(kOpName, 0);
    FormulaRec* rec = PutProgram(1, 0, use);
    rec->result.SetNumber(3);
    EvaluateFormula(rec);
    EXPECT_EQ(rec->result.Number(), 3);
    EXPECT_EQ(EvalDepth(), 0);
}

// ---- The floor, room and nesting -----------------------------------------------

TEST_F(EvaluatorTest, PopAtTheBaseStopsTheRun) {
    Program p;
    // A lone add pops from an empty stack; the run stops and keeps the preset 3.
    p.Op(kOpAdd);
    FormulaRec* rec = PutProgram(1, 0, p);
    rec->result.SetNumber(3);
    EvaluateFormula(rec);
    EXPECT_EQ(rec->result.Number(), 3);

    // An enclosing run's entries stay untouched by a nested run that pops
    // more than it pushed.
    EvalPushText(u"outer");
    EvalPushNumber(1);
    Program drop;
    drop.Op(kOpPop).Op(kOpPop).Op(kOpPop);
    uint8_t* blob = drop.Blob();
    // Three pops over the two outer entries: the nested run may not reach below its own base. Both
    // outer values survive, in order.
    RunBytecode(blob, false, nullptr);
    HeapFreeBlock(blob);
    ASSERT_EQ(EvalDepth(), 2);
    EXPECT_EQ(EvalTop()->Number(), 1);
    EvalDrop(1);
    EXPECT_EQ(std::u16string(ValueText(*EvalTop())), u"outer");
    EvalDrop(1);
}

TEST_F(EvaluatorTest, PushWithoutRoomStopsTheRun) {
    // An enclosing run holding nearly the whole stack.
    for (int i = 0; i < kEvalStackStart - 3; ++i) EvalPushNumber(i);
    Program p;
    for (int i = 0; i < 10; ++i) p.Text(u"t");
    for (int i = 0; i < 10; ++i) p.Op(kOpPop);
    uint8_t* blob = p.Blob();
    RunBytecode(blob, false, nullptr);
    HeapFreeBlock(blob);
    // The failed push stops the run. Only the outer entries remain, topped by the last pushed i.
    EXPECT_EQ(EvalDepth(), kEvalStackStart - 3);
    EXPECT_EQ(EvalTop()->Number(), kEvalStackStart - 4);
    EvalDrop(kEvalStackStart - 3);
    EXPECT_EQ(EvalDepth(), 0);
}

// Counts how often the hook ran; the hook runs the same program again, so each run asks for one
// more.
int g_taskRuns = 0;
uint8_t* g_selfTask = nullptr;
void RunSelfTask(int32_t) {
    ++g_taskRuns;
    RunBytecode(g_selfTask, false, nullptr);
}

TEST_F(EvaluatorTest, TasksNestAtMost64Deep) {
    Program p;
    p.U16(kOpRunTask, 0);
    g_selfTask = p.Blob();
    g_taskRuns = 0;
    // The real hook is saved and restored so other tests run tasks normally.
    auto* runner = ExecTaskByIndexHook;
    ExecTaskByIndexHook = RunSelfTask;
    TypedArray<TaskVariable>* frame = doc->variables;
    RunBytecode(g_selfTask, false, nullptr);
    ExecTaskByIndexHook = runner;
    HeapFreeBlock(g_selfTask);
    // Nesting stops after kMaxTaskNesting hook calls. Unwinding restores the variables frame and a
    // task depth of 0.
    EXPECT_EQ(g_taskRuns, kMaxTaskNesting);
    EXPECT_EQ(doc->variables, frame);
    EXPECT_EQ(TheEvalState().taskDepth, 0);
    EXPECT_EQ(EvalDepth(), 0);
}

TEST_F(EvaluatorTest, TaskVariablesHoldReferences) {
    TaskVariable var;
    // Slot 0 must exist before the set and get operations use index 0.
    ArraySetAtGrow(*doc->variables, 0, var);
    PutNumber(0, 0, 2);
    PutNumber(0, 1, 3);
    Program p;  // v = A1:A2; Sum(v) into B1 through op 3's command path
    p.Range(0, 0, 0, 1).U16(kOpSetVariable, 0);
    uint8_t* blob = p.Blob();
    RunBytecode(blob, false, nullptr);
    HeapFreeBlock(blob);
    // A range is stored as an area reference, so Sum(v) later reads A1:A2 = 2 + 3 = 5.
    EXPECT_EQ((*doc->variables)[0].value.Type(), kValueAreaRef);
    Program sum;
    sum.U16(kOpGetVariable, 0).Call(kFnSum, 1);
    EXPECT_EQ(RunNumber(sum), 5);
    Program cell;  // a cell reference is stored as its value
    cell.Cell(0, 1).U16(kOpSetVariable, 0);
    blob = cell.Blob();
    RunBytecode(blob, false, nullptr);
    HeapFreeBlock(blob);
    EXPECT_EQ((*doc->variables)[0].value.Type(), kValueNumber);
}

// Always asks to break. ShowMessage returns kMessageResultYes only once two messages are recorded,
// and another result before that.
class BreakHost : public FakeEngineHost {
public:
    bool BreakRequested() override { return true; }
    int ShowMessage(void* owner, const WCHAR* text, const WCHAR* caption, UINT flags) override {
        FakeEngineHost::ShowMessage(owner, text, caption, flags);
        return messages.size() >= 2 ? kMessageResultYes : 7;
    }
};

TEST_F(EvaluatorTest, EndlessTaskAsksToBreak) {
    BreakHost breaker;
    SetEngineHost(&breaker);
    Program p;
    p.Num(1).Op(kOpPop);
    // The program pushes 1, pops it, then jumps back to offset 0 forever.
    uint32_t at = p.Here();
    p.U16(kOpJump, uint16_t(int16_t(-int(at) - 4)));  // back to the start
    uint8_t* blob = p.Blob();
    RunBytecode(blob, true, u"Loop");
    HeapFreeBlock(blob);
    SetEngineHost(&host);
    // The first answer lets the loop go on; the second stops it, so exactly two prompts appear,
    // naming the task.
    ASSERT_EQ(breaker.messages.size(), 2u) << "No goes on, Yes stops";
    EXPECT_EQ(breaker.messages[0].text, u"Break task Loop?");
    EXPECT_EQ(breaker.messages[0].caption, u"Lumo");
    EXPECT_EQ(breaker.messages[0].flags, kMessageYesNo | kMessageIconQuestion);
    EXPECT_EQ(EvalDepth(), 0);
}

TEST_F(EvaluatorTest, InvalidOpcodeStopsQuietly) {
    // A number record, then byte 41, which is no opcode. The run stops there with the stack
    // emptied.
    static const uint8_t code[] = {kOpNumber, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 41, kOpEnd};
    uint8_t* blob = NewCodeBlob(code, sizeof code);
    RunBytecode(blob, false, nullptr);
    HeapFreeBlock(blob);
    EXPECT_EQ(EvalDepth(), 0);
    EXPECT_EQ(TheEvalState().running, 1u);
    // The flags read the same as after a normal run.
    EXPECT_EQ(TheEvalState().resultValid, 1u);
}

}  // namespace
