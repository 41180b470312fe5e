// Ordering the recalculation chain and recalculating the workbook.
#include <bit>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/formula/functable.h"
#include "engine/model/workbook.h"
#include "eval_fixture.h"
#include "engine/model/session.h"

namespace {

using RecalcTest = EvalTest;

std::vector<FormulaRec*> ChainOrder() {
    std::vector<FormulaRec*> order;
    for (FormulaRec* r = CurrentSession().chain.anchor.Next(); r; r = r->Next()) order.push_back(r);
    return order;
}

int IndexOf(const std::vector<FormulaRec*>& order, FormulaRec* r) {
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == r) return int(i);
    return -1;
}

TEST_F(RecalcTest, PrecedentEnteredLaterIsOrderedFirst) {
    Program b1;  // B1 = A1 + 1
    b1.Cell(Rel(-1, 0)).Num(1).Op(kOpAdd);
    FormulaRec* b = PutProgram(1, 0, b1);
    Program a1;  // A1 = 5
    a1.Num(5);
    FormulaRec* a = PutProgram(0, 0, a1);
    RecalcAll(CurrentSession());
    EXPECT_EQ(b->result.Number(), 6);
    EXPECT_EQ(a->result.Number(), 5);
    EXPECT_EQ(CurrentSession().chain.orderDirty, 0u);
    EXPECT_EQ(CurrentSession().chain.tail, b);
    EXPECT_EQ(ChainOrder(), (std::vector<FormulaRec*>{a, b}));
}

// Formulas stored row by row, each referring to cells before its own, keep
// the order they were stored in (the ordering pass has nothing to move); a
// reference to its own cell or one after it, or a store out of reading
// order, has the chain ordered. Either way each formula follows the formulas
// it refers to.
TEST_F(RecalcTest, FormulasInReadingOrderKeepTheirOrderOthersAreOrdered) {
    struct Entry {
        int column, row;        // the formula's cell
        int refColumn, refRow;  // the cell it adds 1 to (-1: a number, 1)
        bool range;             // a Sum over the rectangle from A1 to the cell instead
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;   // stored in this order
        std::vector<double> results;  // of the entries
        std::vector<int> order;       // the chain after, as entry indexes
    };
    const Case cases[] = {
        {"row by row, above and left",
         {{0, 0, -1, 0, false}, {1, 0, 0, 0, false}, {0, 1, 1, 0, false}},
         {1, 2, 3},
         {0, 1, 2}},
        {"a reference to the right", {{0, 0, 1, 0, false}, {1, 0, -1, 0, false}}, {2, 1}, {1, 0}},
        {"a reference below", {{0, 0, 0, 1, false}, {0, 1, -1, 0, false}}, {2, 1}, {1, 0}},
        {"stored out of reading order", {{1, 0, 0, 0, false}, {0, 0, -1, 0, false}}, {2, 1}, {1, 0}},
        {"a range above", {{0, 0, -1, 0, false}, {1, 0, -1, 0, false}, {2, 1, 1, 0, true}}, {1, 1, 3}, {0, 1, 2}},
        {"a range that reaches below", {{0, 1, 1, 2, true}, {1, 2, -1, 0, false}}, {2, 1}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(RecalcChainLength(CurrentSession().chain), 0);
        std::vector<FormulaRec*> records;
        for (const Entry& e : c.entries) {
            Program p;
            if (e.refColumn < 0) p.Num(1);
            else if (e.range) p.Range(0, 0, e.refColumn, e.refRow).Call(kFnSum, 1).Num(1).Op(kOpAdd);
            else p.Cell(e.refColumn, e.refRow).Num(1).Op(kOpAdd);
            records.push_back(PutProgram(e.column, e.row, p));
        }
        RecalcAll(CurrentSession());
        EXPECT_EQ(CurrentSession().chain.orderDirty, 0u);
        for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i]->result.Number(), c.results[i]) << i;
        std::vector<FormulaRec*> expected;
        for (int i : c.order) expected.push_back(records[size_t(i)]);
        EXPECT_EQ(ChainOrder(), expected);
        for (const Entry& e : c.entries) SheetStoreCell(*sheet, e.column, e.row, CellRecord{});
    }
}

TEST_F(RecalcTest, CycleFinishesAndGrows) {
    Program a1;  // A1 = B1 + 1
    a1.Cell(1, 0).Num(1).Op(kOpAdd);
    FormulaRec* a = PutProgram(0, 0, a1);
    Program b1;  // B1 = A1 + 1
    b1.Cell(0, 0).Num(1).Op(kOpAdd);
    FormulaRec* b = PutProgram(1, 0, b1);
    RecalcAll(CurrentSession());
    double a0 = a->result.Number(), b0 = b->result.Number();
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), 2);
    RecalcAll(CurrentSession());
    EXPECT_GT(a->result.Number(), a0);
    EXPECT_GT(b->result.Number(), b0);
    double a1v = a->result.Number();
    RecalcAll(CurrentSession());
    EXPECT_GT(a->result.Number(), a1v);
}

TEST_F(RecalcTest, FormulaInsideARangeIsOrderedFirst) {
    Program c1;  // C1 = Sum(A1:A1000)
    c1.Range(0, 0, 0, 999).Call(kFnSum, 1);
    FormulaRec* c = PutProgram(2, 0, c1);
    PutNumber(0, 0, 1);
    Program a1000;  // A1000 = 41
    a1000.Num(41);
    FormulaRec* a = PutProgram(0, 999, a1000);
    RecalcAll(CurrentSession());
    EXPECT_EQ(c->result.Number(), 42);
    auto order = ChainOrder();
    EXPECT_LT(IndexOf(order, a), IndexOf(order, c));
}

TEST_F(RecalcTest, PrecedentsInARangeAreTakenRowByRow) {
    // The last precedent met walking the range row by row ends up first.
    Program c1;
    c1.Range(0, 0, 1, 99).Call(kFnSum, 1);
    FormulaRec* c = PutProgram(2, 0, c1);
    Program n;
    n.Num(1);
    FormulaRec* b50 = PutProgram(1, 49, n);
    Program n2;
    n2.Num(2);
    FormulaRec* a80 = PutProgram(0, 79, n2);
    Program n3;
    n3.Num(3);
    FormulaRec* a10 = PutProgram(0, 9, n3);
    RecalcOrder(CurrentSession());
    EXPECT_EQ(ChainOrder(), (std::vector<FormulaRec*>{a80, b50, a10, c}));
    RecalcAll(CurrentSession());
    EXPECT_EQ(c->result.Number(), 6);
}

TEST_F(RecalcTest, ReferencesOnOtherSheets) {
    Program s1;  // Sheet1!A1 = Sheet2:Sheet3!A1:A2 summed
    s1.Range3D(1, 2, 0, 0, 0, 1).Call(kFnSum, 1);
    FormulaRec* total = PutProgram(*doc->sheets[0], 0, 0, s1);
    Program s3;
    s3.Num(10);
    FormulaRec* deep = PutProgram(*doc->sheets[2], 0, 1, s3);
    PutNumber(*doc->sheets[1], 0, 0, 1);
    RecalcAll(CurrentSession());
    EXPECT_EQ(total->result.Number(), 11);
    auto order = ChainOrder();
    EXPECT_LT(IndexOf(order, deep), IndexOf(order, total));
}

TEST_F(RecalcTest, LongChainEnteredTopDown) {
    // A1 = A2 + 1, ..., A999 = A1000 + 1, A1000 = 1: each ordering step finds
    // its precedent right behind it.
    const int n = 1000;
    std::vector<FormulaRec*> recs;
    for (int r = 0; r < n - 1; ++r) {
        Program p;
        p.Cell(Rel(0, 1)).Num(1).Op(kOpAdd);
        recs.push_back(PutProgram(0, r, p));
    }
    Program last;
    last.Num(1);
    recs.push_back(PutProgram(0, n - 1, last));
    RecalcAll(CurrentSession());
    EXPECT_EQ(recs[0]->result.Number(), n);
    auto order = ChainOrder();
    ASSERT_EQ(int(order.size()), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(order[i], recs[n - 1 - i]);
    EXPECT_EQ(CurrentSession().chain.tail, recs[0]);
}

TEST_F(RecalcTest, ErrorsRaisedDuringRecalculationDoNotStay) {
    Program p;  // builds a new text: needs memory
    p.Text(u"a").Text(u"b").Op(kOpConcat);
    FormulaRec* rec = PutProgram(0, 0, p);
    {
        ScopedAllocationFaults faults;
        FailNthAllocation(1, true);
        RecalcAll(CurrentSession());
    }
    EXPECT_EQ(AppErrorPending(), 0);
    (void)rec;
    SetAppError(kErrSheetNameExists);
    RecalcAll(CurrentSession());
    EXPECT_EQ(AppErrorPending(), kErrSheetNameExists) << "an error already there stays";
    ClearAppError();
    EXPECT_EQ(std::u16string(ValueText(rec->result)), u"ab");
}

TEST_F(RecalcTest, RecalcKeepsTheEnclosingRunsState) {
    EvalState& s = TheEvalState();
    static const uint8_t marker[] = {0};
    s.ip = marker;
    s.current = CellPos{3, 4, 1};
    s.pendingError = 7;
    s.nameDepth = 2;
    Program p;
    p.Num(1);
    PutProgram(0, 0, p);
    RecalcAll(CurrentSession());
    EXPECT_EQ(s.ip, marker);
    EXPECT_EQ(s.current.row, 3);
    EXPECT_EQ(s.current.col, 4);
    EXPECT_EQ(s.pendingError, 7u);
    EXPECT_EQ(s.nameDepth, 2);
    s.pendingError = kNoPendingError;
    s.nameDepth = 0;
}

// A record freed while the chain still links it would be evaluated after it
// is gone: whoever frees a formula unlinks it.
TEST_F(RecalcTest, AFormulaFreedWhileLinkedIsCaught) {
#ifdef NDEBUG
    GTEST_SKIP() << "asserts are compiled out";
#else
    Program p;
    p.Num(1);
    FormulaRec* rec = PutProgram(0, 0, p);
    ASSERT_TRUE(RecalcIsLinked(CurrentSession().chain, rec));
    CellValue value;
    value.SetFormula(rec);
    EXPECT_DEATH(ReleaseValue(value, false), "freed formula is unlinked");
#endif
}

TEST_F(RecalcTest, RemovedFormulaLeavesTheChain) {
    Program p;
    p.Num(1);
    PutProgram(0, 0, p);
    Program q;
    q.Cell(0, 0);
    FormulaRec* b = PutProgram(1, 0, q);
    RecalcAll(CurrentSession());
    SheetStoreCell(*sheet, 0, 0, CellRecord{});
    // What is left is still in order.
    EXPECT_EQ(CurrentSession().chain.orderDirty, 0u);
    RecalcAll(CurrentSession());
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), 1);
    EXPECT_EQ(b->result.Type(), kValueEmpty);
}

}  // namespace

namespace {

TEST_F(RecalcTest, OneRecalculationSettlesSumsOverFormulaRanges) {
    // A1:C60 each hold 1 + Sum over a random block of the rows above; the
    // formulas are entered in a scrambled order. Ordering must put every
    // formula after the formulas of its block (the blocks are large enough
    // to be searched through the index, over one or several columns), so a
    // single recalculation gives the final values.
    constexpr int kRows = 60, kCols = 3;
    struct Block {
        int c1, r1, c2, r2;
    };
    std::vector<Block> blocks(kRows * kCols);
    uint32_t x = 7;
    auto next = [&](int n) {
        x = x * 1103515245u + 12345u;
        return int((x >> 8) % uint32_t(n));
    };
    for (int r = 1; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            int r1 = next(r), r2 = r1 + next(r - r1);
            int c1 = next(kCols), c2 = c1 + next(kCols - c1);
            blocks[r * kCols + c] = Block{c1, r1, c2, r2};
        }
    std::vector<int> cells(kRows * kCols);
    for (int i = 0; i < kRows * kCols; ++i) cells[i] = i;
    for (int i = kRows * kCols - 1; i > 0; --i) std::swap(cells[i], cells[next(i + 1)]);
    for (int i : cells) {
        const int r = i / kCols, c = i % kCols;
        Program p;
        if (r == 0) {
            p.Num(1);
        } else {
            const Block& b = blocks[i];
            p.Range(b.c1, b.r1, b.c2, b.r2).Call(kFnSum, 1).Num(1).Op(kOpAdd);
        }
        PutProgram(c, r, p);
    }
    // A second sum over a block already placed costs no walk, but its value
    // must still come out right.
    Program total;
    total.Range(0, 0, kCols - 1, kRows - 1).Call(kFnSum, 1);
    FormulaRec* e1 = PutProgram(4, 0, total);
    Program again;
    again.Range(0, 0, kCols - 1, kRows - 1).Call(kFnSum, 1);
    FormulaRec* e2 = PutProgram(4, 1, again);
    RecalcAll(CurrentSession());

    std::vector<double> want(kRows * kCols, 0);
    double sum = 0;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            double v = 1;
            if (r > 0) {
                const Block& b = blocks[r * kCols + c];
                for (int rr = b.r1; rr <= b.r2; ++rr)
                    for (int cc = b.c1; cc <= b.c2; ++cc) v += want[rr * kCols + cc];
            }
            want[r * kCols + c] = v;
            sum += v;
        }
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            ASSERT_EQ(NumberAt(c, r), want[r * kCols + c]) << "row " << r << " column " << c;
    EXPECT_EQ(e1->result.Number(), sum);
    EXPECT_EQ(e2->result.Number(), sum);
}

// The evaluator keeps decoded programs by pool id once it has met them
// twice; what it serves must always be the program the pool holds now.
// Here a freed id is given to a program of the same length between two
// recalculations, and a shared program is rewritten in place while the host
// is asked in the middle of one (edits can run there): the formulas after
// it see the new program.
TEST_F(RecalcTest, AProgramFreedOrRewrittenIsNotServedStale) {
    PutNumber(0, 0, 5);  // A1
    Program times2;      // B1 = $A$1*2+1
    times2.Cell(0, 0).Num(2).Op(kOpMultiply).Num(1).Op(kOpAdd);
    const int32_t first = times2.PoolId();
    FormulaRec* b1 = PutProgramId(*sheet, 1, 0, first);
    for (int pass = 0; pass < 3; ++pass) RecalcAll(CurrentSession());
    EXPECT_EQ(b1->result.Number(), 11);
    SheetStoreCell(*sheet, 1, 0, CellRecord{});  // frees the program
    Program times3;                              // C1 = $A$1*3+1, as long as the one before
    times3.Cell(0, 0).Num(3).Op(kOpMultiply).Num(1).Op(kOpAdd);
    const int32_t second = times3.PoolId();
    ASSERT_EQ(second, first) << "a freed slot is the first one reused";
    FormulaRec* c1 = PutProgramId(*sheet, 2, 0, second);
    RecalcAll(CurrentSession());
    EXPECT_EQ(c1->result.Number(), 16);

    // Column E: E(r) = D(r) + 1 for the share of three polls; the second
    // poll makes it D(r) + 100.
    class RewritingHost : public FakeEngineHost {
    public:
        uint8_t* literal = nullptr;
        int polls = 0;
        bool RecalcBreakRequested() override {
            if (++polls == 2) le::WriteU64(literal, std::bit_cast<uint64_t>(100.0));
            return false;
        }
    } rewriter;
    constexpr int kRows = 3 * kRecalcPollInterval;
    Program plusOne;
    plusOne.Cell(Rel(-1, 0)).Num(1).Op(kOpAdd);
    const int32_t shared = plusOne.PoolId();
    for (int r = 0; r < kRows; ++r) {
        PutNumber(3, r, r);
        PutProgramId(*sheet, 4, r, PoolAddRef(CurrentSession().formulaPool, shared));
    }
    PoolRelease(CurrentSession().formulaPool, shared);
    rewriter.literal = CodeBlobCode(static_cast<uint8_t*>(PoolItem(CurrentSession().formulaPool, shared))) + 5 + 1;
    SetEngineHost(&rewriter);
    EXPECT_TRUE(RecalcAll(CurrentSession()));
    SetEngineHost(&host);
    ASSERT_EQ(rewriter.polls, 3);
    // The polls come before every kRecalcPollInterval-th formula of the chain.
    const auto order = ChainOrder();
    for (size_t i = 0; i < order.size(); ++i) {
        const FormulaRec* r = order[i];
        if (r->origin.col != 4) continue;
        const double added = i + 1 < size_t(2 * kRecalcPollInterval) ? 1 : 100;
        EXPECT_EQ(r->result.Number(), r->origin.row + added) << "row " << r->origin.row;
    }
}

// Rows of formulas, each row's sharing a program of its own (filled right):
// whatever the evaluator keeps for one program never serves another.
TEST_F(RecalcTest, EachRowsProgramServesOnlyItsOwnFormulas) {
    constexpr int kRows = 40;
    for (int r = 0; r < kRows; ++r) {
        PutNumber(0, r, r);
        Program p;  // <left>*2 + r
        p.Cell(Rel(-1, 0)).Num(2).Op(kOpMultiply).Num(r).Op(kOpAdd);
        const int32_t id = p.PoolId();
        for (int c = 1; c <= 3; ++c) PutProgramId(*sheet, c, r, PoolAddRef(CurrentSession().formulaPool, id));
        PoolRelease(CurrentSession().formulaPool, id);
    }
    for (int pass = 0; pass < 2; ++pass) {
        RecalcAll(CurrentSession());
        for (int r = 0; r < kRows; ++r) {
            double want = r;
            for (int c = 1; c <= 3; ++c) {
                want = want * 2 + r;
                EXPECT_EQ(NumberAt(c, r), want) << "pass " << pass << " row " << r << " column " << c;
            }
        }
    }
}

// Escape during a long recalculation: the formulas not yet evaluated keep
// their results, marked, and the next recalculation computes them and
// clears the marks. The ordering keeps the marks.
TEST_F(RecalcTest, ABrokenRecalculationLeavesTheRestMarkedForTheNext) {
    constexpr int kRows = kRecalcPollInterval + 44;
    std::vector<FormulaRec*> column;
    for (int r = 0; r < kRows; ++r) {
        Program p;  // A(r) = r
        p.Num(r);
        column.push_back(PutProgram(0, r, p));
    }
    host.recalcBreakAtPoll = 0;
    EXPECT_FALSE(RecalcAll(CurrentSession()));
    EXPECT_EQ(host.recalcPolls, 1);
    const auto order = ChainOrder();
    ASSERT_EQ(order.size(), size_t(kRows));
    for (size_t i = 0; i < order.size(); ++i) {
        const bool evaluated = i + 1 < size_t(kRecalcPollInterval);
        EXPECT_EQ(FormulaIsStale(*order[i]), !evaluated) << i;
        EXPECT_EQ(order[i]->result.Type(), evaluated ? kValueNumber : kValueEmpty) << i;
    }
    // A formula added meanwhile makes the next recalculation order again.
    Program extra;
    extra.Cell(0, kRows - 1).Num(1).Op(kOpAdd);
    FormulaRec* b = PutProgram(1, 0, extra);
    RecalcOrder(CurrentSession());
    EXPECT_TRUE(FormulaIsStale(*column.back()));
    host.recalcBreakAtPoll = -1;
    EXPECT_TRUE(RecalcAll(CurrentSession()));
    for (FormulaRec* r : ChainOrder()) EXPECT_FALSE(FormulaIsStale(*r));
    EXPECT_EQ(column.back()->result.Number(), kRows - 1);
    EXPECT_EQ(b->result.Number(), kRows);
    EXPECT_FALSE(WorkbookHeld());
}

}  // namespace
