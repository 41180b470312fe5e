// Comparing values and sorting the selection.
#include <string>
#include <vector>

#include "engine/text/compare.h"
#include "engine/edit/context.h"
#include "engine/model/apperror.h"
#include "eval_fixture.h"
#include "engine/model/session.h"

namespace {

class SortTest : public EvalTest {
protected:
    void SetUp() override {
        EvalTest::SetUp();
        InitSortOptions(CurrentSession().settings.sort);
    }
    void Select(int c1, int r1, int c2, int r2) {
        sheet->selection.range = CellRange{int16_t(r1), int16_t(c1), int16_t(r2), int16_t(c2)};
    }
    // A short description of a cell's kind and value.
    std::string Kind(int column, int row) {
        const CellValue* v = SheetCellResultPtr(*sheet, column, row);
        if (!v) return "missing";
        switch (v->Type()) {
            case kValueEmpty: return "empty";
            case kValueNumber: return "n" + std::to_string(int(v->Number()));
            case kValueDate: return "d" + std::to_string(int(v->Number()));
            case kValueBool: return v->Bool() ? "TRUE" : "FALSE";
            case kValueError: return "e" + std::to_string(v->ErrorCode());
            case kValueText: {
                std::string s = "t";
                for (const char16_t* p = ValueText(*v); *p; ++p) s += char(*p);
                return s;
            }
            default: return "?";
        }
    }
    std::vector<std::string> Column(int column, int r1, int r2) {
        std::vector<std::string> out;
        for (int r = r1; r <= r2; ++r) out.push_back(Kind(column, r));
        return out;
    }
    void PutKinds() {
        PutNumber(0, 0, 5);
        PutDate(0, 1, 3);
        PutBool(0, 2, true);
        PutError(0, 3, 7);
        PutText(0, 4, u"x");
        PutStyle(0, 5, 0);  // a stored cell with no value
    }
};

TEST_F(SortTest, CompareValues) {
    CellValue e7 = CellValue::MakeError(7), e42 = CellValue::MakeError(42);
    EXPECT_EQ(CompareValues(CurrentSession(), &e7, &e42, false), -35);
    CellValue big = CellValue::MakeNumber(1e9), date;
    date.SetDate(1);
    EXPECT_LT(CompareValues(CurrentSession(), &big, &date, false), 0);
    EXPECT_GT(CompareValues(CurrentSession(), nullptr, &big, false), 0);
    EXPECT_LT(CompareValues(CurrentSession(), &big, nullptr, false), 0);
    EXPECT_EQ(CompareValues(CurrentSession(), nullptr, nullptr, false), 0);
    CellValue t, f = CellValue::MakeBool(false), tr = CellValue::MakeBool(true);
    EXPECT_EQ(CompareValues(CurrentSession(), &tr, &f, false), 1);
    EXPECT_EQ(CompareValues(CurrentSession(), &f, &tr, false), -1);
    SetTextValue(t, u"abc");
    CellValue u;
    SetTextValue(u, u"ABC");
    EXPECT_EQ(CompareValues(CurrentSession(), &t, &u, false), 0);
    EXPECT_GT(CompareValues(CurrentSession(), &t, &u, true), 0);
    EXPECT_LT(CompareValues(CurrentSession(), &t, &tr, false), 0);
    CellValue empty;
    EXPECT_LT(CompareValues(CurrentSession(), &e7, &empty, false), 0);
    ReleaseValue(t, false);
    ReleaseValue(u, false);
}

TEST_F(SortTest, KindsAscending) {
    PutKinds();
    Select(0, 0, 0, 6);
    CurrentSession().settings.sort.keys[0] = 0;
    SortRange(*sheet);
    EXPECT_EQ(Column(0, 0, 6), (std::vector<std::string>{"n5", "d3", "tx", "TRUE", "e7", "empty", "missing"}));
}

TEST_F(SortTest, KindsDescending) {
    PutKinds();
    Select(0, 0, 0, 6);
    CurrentSession().settings.sort.keys[0] = 0;
    CurrentSession().settings.sort.ascending[0] = 0;
    SortRange(*sheet);
    EXPECT_EQ(Column(0, 0, 6), (std::vector<std::string>{"e7", "TRUE", "tx", "d3", "n5", "empty", "missing"}));
}

TEST_F(SortTest, NumberAboveOneSortsBeforeDateOne) {
    PutDate(0, 0, 1);
    PutNumber(0, 1, 1e9);
    Select(0, 0, 0, 1);
    CurrentSession().settings.sort.keys[0] = 0;
    SortRange(*sheet);
    EXPECT_EQ(Column(0, 0, 1), (std::vector<std::string>{"n1000000000", "d1"}));
}

TEST_F(SortTest, CaseBlindTiesGoToTheNextKey) {
    PutText(0, 0, u"b");
    PutNumber(1, 0, 2);
    PutText(0, 1, u"B");
    PutNumber(1, 1, 1);
    PutText(0, 2, u"a");
    PutNumber(1, 2, 3);
    Select(0, 0, 1, 2);
    CurrentSession().settings.sort.keys[0] = 0;
    CurrentSession().settings.sort.keys[1] = 1;
    SortRange(*sheet);
    EXPECT_EQ(Column(1, 0, 2), (std::vector<std::string>{"n3", "n1", "n2"}));
    // Case-sensitive, the ordinal order puts "B" before "b".
    CurrentSession().settings.sort.caseSensitive = 1;
    CurrentSession().settings.sort.keys[1] = -1;
    SortRange(*sheet);
    EXPECT_EQ(Column(0, 0, 2), (std::vector<std::string>{"tB", "ta", "tb"}));
}

TEST_F(SortTest, RepeatedKeysOrTooFewRowsSortNothing) {
    PutNumber(0, 0, 3);
    PutNumber(0, 1, 1);
    PutNumber(0, 2, 2);
    Select(0, 0, 0, 2);
    CurrentSession().settings.sort.keys[0] = 0;
    CurrentSession().settings.sort.keys[2] = 0;
    SortRange(*sheet);
    EXPECT_EQ(Column(0, 0, 2), (std::vector<std::string>{"n3", "n1", "n2"}));
    CurrentSession().settings.sort.keys[2] = -1;
    Select(0, 0, 0, 0);
    SortRange(*sheet);
    EXPECT_EQ(Column(0, 0, 2), (std::vector<std::string>{"n3", "n1", "n2"}));
    CurrentSession().settings.sort.headerRow = 1;
    Select(0, 0, 0, 1);
    SortRange(*sheet);
    EXPECT_EQ(Column(0, 0, 2), (std::vector<std::string>{"n3", "n1", "n2"}));
}

TEST_F(SortTest, HeaderRowStays) {
    PutText(0, 0, u"title");
    for (int r = 1; r <= 20; ++r) PutNumber(0, r, (r * 7) % 20);
    Select(0, 0, 0, 20);
    CurrentSession().settings.sort.keys[0] = 0;
    CurrentSession().settings.sort.headerRow = 1;
    SortRange(*sheet);
    EXPECT_EQ(Kind(0, 0), "ttitle");
    for (int r = 1; r < 20; ++r) EXPECT_LE(NumberAt(0, r), NumberAt(0, r + 1));
}

TEST_F(SortTest, LeftToRight) {
    PutNumber(0, 0, 3);
    PutNumber(1, 0, 1);
    PutNumber(2, 0, 2);
    PutText(0, 1, u"c");
    PutText(1, 1, u"a");
    PutText(2, 1, u"b");
    Select(0, 0, 2, 1);
    CurrentSession().settings.sort.topToBottom = 0;
    CurrentSession().settings.sort.keys[0] = 0;
    SortRange(*sheet);
    EXPECT_EQ(Kind(0, 1), "ta");
    EXPECT_EQ(Kind(1, 1), "tb");
    EXPECT_EQ(Kind(2, 1), "tc");
}

TEST_F(SortTest, FormulasKeepPointingLeft) {
    // B = A * 10 in every row; after sorting by A each B still shows its own
    // row's A.
    const double keys[] = {4, 2, 9, 1, 7};
    std::vector<FormulaRec*> recs;
    int32_t program;
    {
        Program p;
        p.Cell(Rel(-1, 0)).Num(10).Op(kOpMultiply);
        program = p.PoolId();
    }
    for (int r = 0; r < 5; ++r) {
        PutNumber(0, r, keys[r]);
        PoolAddRef(CurrentSession().formulaPool, program);
        recs.push_back(PutProgramId(*sheet, 1, r, program));
    }
    PoolRelease(CurrentSession().formulaPool, program);
    RecalcAll(CurrentSession());
    Select(0, 0, 1, 4);
    CurrentSession().settings.sort.keys[0] = 0;
    SortRange(*sheet);
    RecalcAll(CurrentSession());
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(NumberAt(1, r), NumberAt(0, r) * 10) << r;
        const CellRecord* cell = SheetGetCell(*sheet, 1, r);
        ASSERT_EQ(cell->value.Type(), kValueFormula);
        EXPECT_EQ(cell->value.Formula()->origin.row, r);
    }
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), 5);
    EXPECT_EQ(NumberAt(0, 0), 1);
    EXPECT_EQ(NumberAt(0, 4), 9);
}

// Rows of stored cells change places in place, rows with a missing cell
// through stores; with memory run out neither happens, so no row is left
// with another row's cells.
TEST_F(SortTest, OutOfMemoryPendingKeepsEveryRowWhole) {
    PutNumber(0, 0, 3);
    PutNumber(1, 0, 30);
    PutNumber(0, 1, 2);  // B2 missing
    PutNumber(0, 2, 1);
    PutNumber(1, 2, 10);
    Select(0, 0, 1, 2);
    CurrentSession().settings.sort.keys[0] = 0;
    SetAppError(kErrOutOfMemory);
    SortRange(*sheet);
    ClearAppError();
    EXPECT_EQ(Column(0, 0, 2), (std::vector<std::string>{"n3", "n2", "n1"}));
    EXPECT_EQ(Column(1, 0, 2), (std::vector<std::string>{"n30", "missing", "n10"}));
    SortRange(*sheet);
    EXPECT_EQ(Column(0, 0, 2), (std::vector<std::string>{"n1", "n2", "n3"}));
    EXPECT_EQ(Column(1, 0, 2), (std::vector<std::string>{"n10", "empty", "n30"}));
}

TEST_F(SortTest, ManyRowsEndSorted) {
    for (int r = 0; r < 500; ++r) PutNumber(0, r, (r * 7919) % 503);
    Select(0, 0, 0, 499);
    CurrentSession().settings.sort.keys[0] = 0;
    SortRange(*sheet);
    for (int r = 0; r < 499; ++r) ASSERT_LE(NumberAt(0, r), NumberAt(0, r + 1)) << r;
}

}  // namespace
