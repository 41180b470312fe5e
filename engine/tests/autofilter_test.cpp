// Which rows an autofilter hides.
#include <string>
#include <vector>

#include "command_fixture.h"
#include "engine/edit/autofilter.h"
#include "engine/model/heap.h"

namespace {

// Ranges passed to the filter are 0-based, while Shown reports rows 1-based as the grid shows
// them.
class AutoFilterTest : public CommandTest {
protected:
    // A title in A1 and the values below it; the filter over A1:A<n+1>.
    void Column(std::initializer_list<const char16_t*> values) {
        Put("A1", u"Title");
        int row = 2;
        for (const char16_t* v : values) {
            std::string cell = "A" + std::to_string(row++);
            // An empty value leaves its cell unset but still uses a row. Five values fill A2:A6,
            // row ends at 7, and the range's 0-based last row is 5.
            if (*v) Put(cell.c_str(), v);
        }
        AutoFilterOn(sheet->filter, CellRange{0, 0, int16_t(row - 2), 0});
    }
    FilterCriteria& Criteria() { return sheet->filter.criteria[0]; }
    void Condition(uint32_t comparison, const char16_t* text, uint32_t second = 0, const char16_t* text2 = nullptr,
                   bool both = true) {
        FilterCriteria c;
        c.kind = kFilterConditions;
        c.comparison1 = comparison;
        c.text1 = StrDup(text);
        c.comparison2 = second;
        c.text2 = text2 ? StrDup(text2) : nullptr;
        // A set both flag requires a row to meet both comparisons; a cleared one lets either
        // suffice, as TwoConditions checks.
        c.both = both ? 1 : 0;
        AutoFilterSetCriteria(sheet->filter, 0, c);
    }
    // The data rows left shown, 1-based as the grid numbers them.
    std::vector<int> Shown() {
        // Applies the filter first, then reads hidden flags from the row below the title through
        // the range's last row.
        AutoFilterApply(*sheet);
        std::vector<int> rows;
        for (int r = sheet->filter.range.row1 + 1; r <= sheet->filter.range.row2; ++r)
            if (!SheetIsRowHidden(*sheet, r)) rows.push_back(r + 1);
        return rows;
    }
};

TEST_F(AutoFilterTest, TopAndBottom) {
    Column({u"5", u"9", u"9", u"1", u"7"});
    Criteria().kind = kFilterTopBottom;
    Criteria().count = 3;
    // Values 5, 9, 9, 1, 7 sit in rows 2 to 6. The top three are 9, 9, 7 in rows 3, 4, 6; with top
    // cleared, the bottom two are 1 and 5 in rows 5 and 2.
    EXPECT_EQ(Shown(), (std::vector<int>{3, 4, 6}));
    Criteria().top = 0;
    Criteria().count = 2;
    EXPECT_EQ(Shown(), (std::vector<int>{2, 5}));
    // A stored count far beyond the rows keeps every row with a value.
    Criteria().count = 0xFFFFFFFFu;
    EXPECT_EQ(Shown(), (std::vector<int>{2, 3, 4, 5, 6}));
}

TEST_F(AutoFilterTest, TopNeverKeepsEmptyCells) {
    Column({u"", u"4", u"3", u"", u"1", u"2"});
    Criteria().kind = kFilterTopBottom;
    // With the default count every row holding a value is kept and blank rows 2 and 5 are hidden;
    // a count of 1 keeps only the 4 in row 3.
    EXPECT_EQ(Shown(), (std::vector<int>{3, 4, 6, 7}));
    Criteria().count = 1;
    EXPECT_EQ(Shown(), (std::vector<int>{3}));
}

TEST_F(AutoFilterTest, TopAmongEqualValuesKeepsTheLowerRow) {
    Column({u"2", u"2", u"2"});
    Criteria().kind = kFilterTopBottom;
    Criteria().count = 1;
    // Rows 2 to 4 all hold 2, and the one row kept is row 4, the last of the ties.
    EXPECT_EQ(Shown(), (std::vector<int>{4}));
}

TEST_F(AutoFilterTest, BlanksAndNonBlanks) {
    Column({u"a", u"", u"b"});
    Criteria().kind = kFilterBlanks;
    EXPECT_EQ(Shown(), (std::vector<int>{3}));
    Criteria().kind = kFilterNonBlanks;
    EXPECT_EQ(Shown(), (std::vector<int>{2, 4}));
}

TEST_F(AutoFilterTest, Conditions) {
    Column({u"150", u"50", u"abc", u"", u"ABC", u"Abc", u"ab", u"abab", u"=1+1"});
    // Recalculated first, so the formula in row 10 holds its value 2 when filtered.
    Recalc();
    // rows:   2       3      4      5    6       7       8      9        10 (2)
    const struct {
        uint32_t comparison;
        const char16_t* text;
        std::vector<int> shown;
    } cases[] = {
        {kFilterGreater, u"100", {2, 4, 5, 6, 7, 8, 9}},
        {kFilterEqual, u"abc", {4, 6, 7}},
        {kFilterNotEqual, u"abc", {2, 3, 5, 8, 9, 10}},
        {kFilterLessEqual, u"50", {3, 10}},
        {kFilterBeginsWith, u"ab", {4, 6, 7, 8, 9}},
        {kFilterEndsWith, u"ab", {8, 9}},
        {kFilterContains, u"b", {4, 6, 7, 8, 9}},
        {kFilterNotContains, u"b", {2, 3, 5, 10}},
        {kFilterNotBeginsWith, u"", {}},
        {kFilterEqual, u"=abc", {}},
    };
    // Text matching ignores case, so abc, ABC and Abc match together, and row 10 is compared by
    // its value 2. The blank row 5 is expected to pass greater than 100, not-equal and
    // not-contains. Not beginning with empty text hides every row.
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        SCOPED_TRACE(c.comparison);
        Condition(c.comparison, c.text);
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(AutoFilterTest, TwoConditions) {
    Column({u"1", u"5", u"10"});
    // Values 1, 5 and 10 are in rows 2 to 4; either condition keeps 1 and 10, while both together
    // keep only 5.
    Condition(kFilterLess, u"3", kFilterGreater, u"7", false);
    EXPECT_EQ(Shown(), (std::vector<int>{2, 4}));
    Condition(kFilterGreater, u"3", kFilterLess, u"7", true);
    EXPECT_EQ(Shown(), (std::vector<int>{3}));
}

TEST_F(AutoFilterTest, ColumnsCombineAndOffShowsEverything) {
    Put("A1", u"n");
    Put("B1", u"m");
    for (int r = 2; r <= 5; ++r) {
        Put(("A" + std::to_string(r)).c_str(), std::u16string(1, char16_t(u'0' + r)).c_str());
        Put(("B" + std::to_string(r)).c_str(), std::u16string(1, char16_t(u'0' + 7 - r)).c_str());
    }
    // 0-based row 2 is grid row 3; it passes both columns, so applying the filter shows it again.
    SheetSetRowHidden(*sheet, 2, true);  // hidden by hand before the filter
    AutoFilterOn(sheet->filter, CellRange{0, 0, 4, 1});
    FilterCriteria a;
    a.kind = kFilterConditions;
    a.comparison1 = kFilterGreater;
    a.text1 = StrDup(u"2");
    AutoFilterSetCriteria(sheet->filter, 0, a);
    FilterCriteria b;
    b.kind = kFilterConditions;
    b.comparison1 = kFilterGreater;
    b.text1 = StrDup(u"2");
    AutoFilterSetCriteria(sheet->filter, 1, b);
    // Column A holds 2 to 5 and column B 5 to 2; only rows 3 and 4 exceed 2 in both, so criteria
    // on separate columns must all hold.
    EXPECT_EQ(Shown(), (std::vector<int>{3, 4}));
    // Turning the filter off unhides every data row, including the hand-hidden one, and drops all
    // criteria.
    AutoFilterOff(*sheet);
    for (int r = 1; r <= 4; ++r) EXPECT_FALSE(SheetIsRowHidden(*sheet, r)) << r;
    EXPECT_EQ(sheet->filter.criteria.size, 0);
}

}  // namespace
