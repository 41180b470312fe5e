// The autofilter as a person works it: Tools > Filter, the drop-down buttons
// of the header row and the Filter - Show Rows dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/model/apperror.h"
#include "engine/edit/autofilter.h"
#include "engine/model/rangeiter.h"
#include "engine/edit/undo.h"
#include "lumo_fixture.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/files/files.h"
#include "sheetapp/dialogs/filterdialog.h"
#include "sheetapp/grid/filterbuttons.h"
#include "sheetapp/program/mainwnd.h"
#include "sheetapp/res/ids.h"
#include "engine/model/session.h"

namespace {

namespace fs = std::filesystem;

// Helpers that drive the autofilter the way a person would. They type a table, send menu commands
// to the main window and answer the modal Filter dialog while it is up. They then read back which
// rows are hidden and what colour a drop-down arrow is painted.
class FilterTest : public LumoTest {
protected:
    // Fruit and Qty in A1:B6, as a person types such a table.
    void TypeTable() {
        // Row 0 holds the headers and rows 1 to 5 the data. "apple" appears twice, so the value
        // lists have a duplicate to fold into one entry.
        const char16_t* fruits[] = {u"Fruit", u"pear", u"apple", u"fig", u"apple", u"kiwi"};
        const char16_t* quantities[] = {u"Qty", u"3", u"1", u"4", u"2", u"5"};
        // Enter takes the column first and the row second, both zero-based, so column 0 row 0 is
        // A1 and the table fills A1:B6.
        for (int row = 0; row < 6; ++row) {
            Enter(0, row, fruits[row]);
            Enter(1, row, quantities[row]);
        }
    }
    void Command(UINT id) {
        // The command is posted as a WM_COMMAND to the main window, as a menu choice would be, and
        // pumping until idle lets everything it started finish before the test looks.
        SendMessageW(app->hwndMain, WM_COMMAND, id, 0);
        harness.PumpUntilIdle();
    }
    // The Filter dialog of the column, `inDialog` acting on it while it is up.
    void FilterDialog(int column, const std::function<void(HWND)>& inDialog) {
        // The step is queued before the command, because FilterColumnCommand runs the dialog
        // modally and does not return until it closes; the queued step runs once the dialog's loop
        // goes idle and must itself close the dialog.
        harness.WhenIdle([&] { inDialog(GetActiveWindow()); });
        FilterColumnCommand(*app, column);
        harness.PumpUntilIdle();
        // No step left over proves the dialog really came up and the step ran inside it.
        EXPECT_EQ(harness.IdleStepsLeft(), 0u);
    }
    // Criteria are stored per column of the filter range, so the sheet column is shifted by the
    // range's first column; the column must lie inside the range.
    FilterCriteria& Criteria(int column) { return Sheet().filter.criteria[column - Sheet().filter.range.col1]; }
    bool RowHidden(int row) {
        const RowRecord* record = SheetRowRecord(Sheet(), row);
        // A row without a record counts as shown.
        return record && (record->flags & kRowHidden);
    }
    std::string HiddenRows() {
        std::string rows;
        // One character per row for rows 0 to 7: 'h' hidden, '.' shown; ".hh.h..." means rows 1, 2
        // and 4 are hidden and the header row 0 is shown.
        for (int r = 0; r < 8; ++r) rows += RowHidden(r) ? 'h' : '.';
        return rows;
    }
    static void Click(HWND dialog, int id) {
        // CheckRadioButton checks id and clears the other buttons from IDC_FILTER_ALL to
        // IDC_FILTER_WHERE, and the BN_CLICKED notification then lets the dialog enable and
        // disable its controls as it would on a real click.
        CheckRadioButton(dialog, IDC_FILTER_ALL, IDC_FILTER_WHERE, id);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
    }
    static void Ok(HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); }
    static void Cancel(HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0); }
    static int Count(HWND dialog, int id) { return int(SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0)); }
    static int Selected(HWND dialog, int id) { return int(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0)); }
    static std::u16string Item(HWND dialog, int id, int index) {
        // The buffer is zeroed, so an index the list does not have gives an empty text rather than
        // garbage.
        WCHAR text[256] = {};
        SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
        return text;
    }
    static std::u16string Text(HWND dialog, int id) {
        WCHAR text[256] = {};
        // GetDlgItemTextW stops at 255 characters and always writes the terminator.
        GetDlgItemTextW(dialog, id, text, 256);
        return text;
    }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }
    // The pixel in the middle of the arrow of the column's button.
    COLORREF ArrowPixel(int column) {
        // Painting first makes the pixel reflect the current criteria rather than the last paint.
        Repaint();
        // The column's right edge is its left x plus the width of that one column.
        const int right = ColumnLeftX(*app, column, false) + ColumnsWidth(*app, column, column + 1);
        // The sample point is placed from the column's right edge and from the top of the filter's
        // first row, which holds the buttons.
        return harness.Pixel(right - 14 + 6, RowTopY(*app, Sheet().filter.range.row1, false) + 5);
    }
};

TEST_F(FilterTest, FilterOnACellOfATableFiltersItsCurrentRegionAndOffShowsEveryRow) {
    TypeTable();
    Select(0, 2, 0, 2);
    // The undo count is taken before the filter is turned on, so the last check covers turning it
    // on, filtering and turning it off.
    const int entries = UndoHistoryOf(CurrentSession()).entries.size;
    Command(ID_TOOLS_FILTER);
    ASSERT_EQ(Sheet().filter.on, 1u);
    // CellRange is rows then columns: {0, 0, 5, 1} runs from row 0, column 0 to row 5, column 1,
    // that is A1:B6, the region around A3.
    EXPECT_TRUE(RangesEqual(Sheet().filter.range, CellRange{0, 0, 5, 1}));
    EXPECT_EQ(app->doc->modified, 1u);
    FilterDialog(1, [](HWND d) {
        Click(d, IDC_FILTER_TOP);
        SetDlgItemTextW(d, IDC_FILTER_COUNT, u"2");
        Ok(d);
    });
    // Quantities 3, 1, 4, 2, 5 sit in rows 1 to 5; keeping 4 (row 3) and 5 (row 5) hides rows 1, 2
    // and 4.
    EXPECT_EQ(HiddenRows(), ".hh.h...") << "the top 2 of 3, 1, 4, 2, 5 are 4 and 5";
    Command(ID_TOOLS_FILTER);
    EXPECT_EQ(Sheet().filter.on, 0u);
    EXPECT_EQ(HiddenRows(), "........");
    // Filtering is never an undo entry.
    EXPECT_EQ(UndoHistoryOf(CurrentSession()).entries.size, entries);
}

TEST_F(FilterTest, FilterOnAnEmptyCellFarFromDataSaysNoDataWasFound) {
    TypeTable();
    // I41 lies well outside A1:B6, so there is no region to filter.
    Select(8, 40, 8, 40);
    // The flag is cleared first so the check below shows that a refused command does not mark the
    // workbook changed.
    app->doc->modified = 0;
    Command(ID_TOOLS_FILTER);
    EXPECT_EQ(Sheet().filter.on, 0u);
    EXPECT_EQ(app->doc->modified, 0u);
    // Exactly one message box is recorded, and its text is the application's no-data error.
    ASSERT_EQ(harness.Calls().size(), 1u);
    EXPECT_EQ(harness.Calls()[0].text, AppErrorText(kErrNoData));
    EXPECT_EQ(harness.Calls()[0].text, u"No data were found. Select a cell within your data, and then try it again.");
}

TEST_F(FilterTest, ProtectionKeepsTheFilterAsItIs) {
    TypeTable();
    Select(0, 0, 0, 0);
    Sheet().protectedFlag = 1;
    // Under protection the toggle refuses to turn the filter on, and further down it also refuses
    // to turn it off.
    ToggleAutoFilter(*app);
    EXPECT_EQ(Sheet().filter.on, 0u);
    Sheet().protectedFlag = 0;
    ToggleAutoFilter(*app);
    Sheet().protectedFlag = 1;
    ToggleAutoFilter(*app);
    EXPECT_EQ(Sheet().filter.on, 1u);
}

// With the cursor in a table, the filter covers that table alone: not the
// empty column beside it, nor the table past that column (which reaches
// further down), whose rows it would hide. The current region itself stays
// the whole band of rows.
TEST_F(FilterTest, TheFilterCoversTheTableOfTheCursorNotTheOneBeside) {
    TypeTable();  // A1:B6
    // Columns D and E are filled for rows 0 to 8, while column C stays empty between the two
    // tables.
    for (int row = 0; row < 9; ++row) {
        Enter(3, row, row == 0 ? u"Total" : u"7");
        Enter(4, row, row == 0 ? u"Note" : u"x");
    }
    CellRange region;
    ASSERT_TRUE(SheetCurrentRegion(Sheet(), 0, 2, region));
    // Seen from A3, the region reaches across the empty column C and down to row 8: A1:E9.
    EXPECT_TRUE(RangesEqual(region, CellRange{0, 0, 8, 4}));
    Select(0, 2, 0, 2);
    CellRange range;
    // The range for the data command is narrowed to the cursor's own table, A1:B6.
    ASSERT_TRUE(DataCommandRange(*app, range));
    EXPECT_TRUE(RangesEqual(range, CellRange{0, 0, 5, 1}))
        << range.row1 << "," << range.col1 << " " << range.row2 << "," << range.col2;
    Command(ID_TOOLS_FILTER);
    ASSERT_EQ(Sheet().filter.on, 1u);
    EXPECT_TRUE(RangesEqual(Sheet().filter.range, CellRange{0, 0, 5, 1}));
    // From the table beside, that table.
    Command(ID_TOOLS_FILTER);
    Select(4, 7, 4, 7);
    ASSERT_TRUE(DataCommandRange(*app, range));
    EXPECT_TRUE(RangesEqual(range, CellRange{0, 3, 8, 4}));
}

TEST_F(FilterTest, ASelectionBelowTheDataKeepsItsFirstRowAndTheWorkbookStillOpensAfterSaving) {
    TypeTable();
    // Rows 8 to 20 lie below the last row of the sheet: cut to it, the range
    // would end above where it starts.
    Select(0, 8, 1, 20);
    CellRange range;
    ASSERT_TRUE(DataCommandRange(*app, range));
    // A9:B21 becomes just row 8, A9:B9, rather than a range whose last row lies above its first.
    EXPECT_TRUE(RangesEqual(range, CellRange{8, 0, 8, 1}));
    // Within the data the selection's last row is cut to the sheet's last.
    Select(0, 0, 1, 300);
    ASSERT_TRUE(DataCommandRange(*app, range));
    // The last row of the sheet is row 5 here, so a selection down to row 300 ends at row 5.
    EXPECT_EQ(range.row2, SheetLastRowIndex(Sheet()));

    // The filter is turned on over the empty band A9:B9, which must survive a save and reopen.
    Select(0, 8, 1, 20);
    Command(ID_TOOLS_FILTER);
    ASSERT_EQ(Sheet().filter.on, 1u);
    // The save path is relative to the device directory, and its folder has to exist before the
    // workbook can be written there.
    fs::create_directories(device.dir() / "My Documents");
    ASSERT_TRUE(SaveWorkbook(*app, app->files, u"\\My Documents\\below.lu"));
    NewWorkbook(*app, 3);
    ResetViewAfterLoad(*app);
    ASSERT_TRUE(OpenWorkbook(*app, app->files, u"\\My Documents\\below.lu"));
    EXPECT_EQ(Sheet().filter.on, 1u);
    EXPECT_TRUE(RangesEqual(Sheet().filter.range, CellRange{8, 0, 8, 1}));
    // The table itself came back with the file, pear still in A2.
    EXPECT_EQ(CellText(0, 1), u"pear");
}

// ---- The dialog ---------------------------------------------------------

TEST_F(FilterTest, TheTopCountIsTenForATextAndOneToAHundredForANumber) {
    struct Case {
        const char16_t* typed;
        uint32_t stored;
    } cases[] = {{u"abc", 10}, {u"0", 1}, {u"250", 100}, {u"7", 7}, {u"", 10}, {u"-3", 1}, {u"2.9", 2}, {u"100", 100}};
    for (const Case& c : cases) EXPECT_EQ(FilterCountFromText(c.typed), c.stored) << std::string(c.typed, c.typed + 0);

    TypeTable();
    Select(0, 0, 0, 0);
    Command(ID_TOOLS_FILTER);
    // Only the text, the zero and the too-large case go through the dialog; each run overwrites
    // the count stored for column B.
    for (const Case& c : {cases[0], cases[1], cases[2]}) {
        FilterDialog(1, [&](HWND d) {
            Click(d, IDC_FILTER_TOP);
            SetDlgItemTextW(d, IDC_FILTER_COUNT, c.typed);
            Ok(d);
        });
        EXPECT_EQ(Criteria(1).kind, uint32_t(kFilterTopBottom));
        EXPECT_EQ(Criteria(1).count, c.stored);
    }
}

TEST_F(FilterTest, TheDialogShowsTheCriteriaAndEnablesOnlyTheControlsOfTheCheckedKind) {
    TypeTable();
    Select(0, 0, 0, 0);
    Command(ID_TOOLS_FILTER);
    // The criteria are written straight into the sheet's record before the dialog opens, so the
    // dialog has to load them from there.
    FilterCriteria& c = Criteria(0);
    c.kind = kFilterConditions;
    c.comparison1 = kFilterBeginsWith;
    c.both = 0;
    c.comparison2 = kFilterNotEqual;
    c.top = 0;
    c.count = 7;
    FilterDialog(0, [](HWND d) {
        EXPECT_EQ(IsDlgButtonChecked(d, IDC_FILTER_WHERE), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(d, IDC_FILTER_ALL), BST_UNCHECKED);
        EXPECT_EQ(Text(d, IDC_FILTER_COUNT), u"7");
        ASSERT_EQ(Count(d, IDC_FILTER_TOPBOTTOM), 2);
        EXPECT_EQ(Item(d, IDC_FILTER_TOPBOTTOM, 0), u"with largest values");
        // top = 0 selects the second entry; the first entry, "with largest values", stands for
        // top.
        EXPECT_EQ(Selected(d, IDC_FILTER_TOPBOTTOM), 1);
        // The comparisons in code order; the second list starts with a blank.
        const char16_t* comparisons[] = {u"=",         u"<>",      u">",           u">=",
                                         u"<",         u"<=",      u"begins with", u"not begin",
                                         u"ends with", u"not end", u"contains",    u"not contain"};
        ASSERT_EQ(Count(d, IDC_FILTER_COMPARE1), 12);
        ASSERT_EQ(Count(d, IDC_FILTER_COMPARE2), 13);
        EXPECT_EQ(Item(d, IDC_FILTER_COMPARE2, 0), u" ");
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(Item(d, IDC_FILTER_COMPARE1, i), comparisons[i]);
            EXPECT_EQ(Item(d, IDC_FILTER_COMPARE2, i + 1), comparisons[i]);
        }
        // "begins with" is at index 6 in the first list; in the second list the blank at index 0
        // shifts "<>" to index 2.
        EXPECT_EQ(Selected(d, IDC_FILTER_COMPARE1), 6);
        EXPECT_EQ(Selected(d, IDC_FILTER_COMPARE2), 2);
        // both = 0 shows as Or.
        EXPECT_EQ(IsDlgButtonChecked(d, IDC_FILTER_OR), BST_CHECKED);
        for (int id : {IDC_FILTER_COMPARE1, IDC_FILTER_VALUE1, IDC_FILTER_AND, IDC_FILTER_OR, IDC_FILTER_COMPARE2,
                       IDC_FILTER_VALUE2})
            EXPECT_TRUE(Enabled(d, id)) << id;
        for (int id : {IDC_FILTER_COUNT, IDC_FILTER_TOPBOTTOM}) EXPECT_FALSE(Enabled(d, id)) << id;
        // Top enables the count and top/bottom controls and disables the condition controls;
        // Blanks then disables both groups.
        Click(d, IDC_FILTER_TOP);
        for (int id : {IDC_FILTER_COUNT, IDC_FILTER_TOPBOTTOM}) EXPECT_TRUE(Enabled(d, id)) << id;
        for (int id : {IDC_FILTER_COMPARE1, IDC_FILTER_VALUE1, IDC_FILTER_OR}) EXPECT_FALSE(Enabled(d, id)) << id;
        Click(d, IDC_FILTER_BLANKS);
        for (int id : {IDC_FILTER_COUNT, IDC_FILTER_COMPARE2}) EXPECT_FALSE(Enabled(d, id)) << id;
        Cancel(d);
    });
    // Cancel left the record as it was.
    EXPECT_EQ(c.kind, uint32_t(kFilterConditions));
    EXPECT_EQ(c.count, 7u);
    EXPECT_EQ(HiddenRows(), "........");
}

TEST_F(FilterTest, TheValueListsHoldTheColumnsDistinctValuesInOrderAsGeneralShowsThem) {
    TypeTable();
    Enter(2, 0, u"Share");
    const char16_t* shares[] = {u"50%", u"0.25", u"=1/4", u"n/a", u"50%"};
    for (int i = 0; i < 5; ++i) Enter(2, i + 1, shares[i]);
    Select(0, 0, 0, 0);
    Command(ID_TOOLS_FILTER);
    // The Share column touches the table, so the filter range widens to A1:C6.
    ASSERT_TRUE(RangesEqual(Sheet().filter.range, CellRange{0, 0, 5, 2}));
    FilterDialog(0, [](HWND d) {
        ASSERT_EQ(Count(d, IDC_FILTER_VALUE1), 4);
        const char16_t* fruits[] = {u"apple", u"fig", u"kiwi", u"pear"};
        // The item data is the row where a value first appears: apple is row 2, not its second row
        // 4.
        const int rows[] = {2, 3, 5, 1};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Item(d, IDC_FILTER_VALUE1, i), fruits[i]);
            EXPECT_EQ(Item(d, IDC_FILTER_VALUE2, i), fruits[i]);
            EXPECT_EQ(SendDlgItemMessageW(d, IDC_FILTER_VALUE1, CB_GETITEMDATA, i, 0), rows[i]);
        }
        Cancel(d);
    });
    FilterDialog(2, [](HWND d) {
        // 50% twice, 0.25 and =1/4 equal: three values, numbers before
        // texts, in the General format whatever the cell's own.
        ASSERT_EQ(Count(d, IDC_FILTER_VALUE1), 3);
        EXPECT_EQ(Item(d, IDC_FILTER_VALUE1, 0), u"0.25");
        EXPECT_EQ(Item(d, IDC_FILTER_VALUE1, 1), u"0.5");
        EXPECT_EQ(Item(d, IDC_FILTER_VALUE1, 2), u"n/a");
        Cancel(d);
    });
}

// Texts v01 to v80 are typed in rows 1 to 80; row 7, for example, becomes "v07" from the digits
// row / 10 and row % 10.
TEST_F(FilterTest, TheValueListsStopAtFiftyOneValues) {
    Enter(0, 0, u"N");
    for (int row = 1; row <= 80; ++row)
        Enter(0, row, std::u16string(u"v") + char16_t(u'0' + row / 10) + char16_t(u'0' + row % 10));
    Select(0, 0, 0, 0);
    Command(ID_TOOLS_FILTER);
    FilterDialog(0, [](HWND d) {
        // The texts sort in typing order, so a list cut at 51 entries ends with v51 at index 50.
        EXPECT_EQ(Count(d, IDC_FILTER_VALUE1), 51);
        EXPECT_EQ(Item(d, IDC_FILTER_VALUE1, 50), u"v51");
        Cancel(d);
    });
}

TEST_F(FilterTest, AConditionChosenInTheDialogHidesTheRowsThatFailIt) {
    TypeTable();
    Select(0, 0, 0, 0);
    Command(ID_TOOLS_FILTER);
    app->doc->modified = 0;
    FilterDialog(0, [](HWND d) {
        Click(d, IDC_FILTER_WHERE);
        // Index 0 of the sorted value list is apple, and index 1 of the second comparison list is
        // "=" after the blank.
        SendDlgItemMessageW(d, IDC_FILTER_VALUE1, CB_SETCURSEL, 0, 0);    // apple
        SendDlgItemMessageW(d, IDC_FILTER_COMPARE2, CB_SETCURSEL, 1, 0);  // =
        SetDlgItemTextW(d, IDC_FILTER_VALUE2, u"KIWI");
        CheckRadioButton(d, IDC_FILTER_AND, IDC_FILTER_OR, IDC_FILTER_OR);
        Ok(d);
    });
    const FilterCriteria& c = Criteria(0);
    EXPECT_EQ(c.kind, uint32_t(kFilterConditions));
    EXPECT_EQ(c.comparison1, uint32_t(kFilterEqual));
    EXPECT_EQ(c.comparison2, uint32_t(kFilterEqual));
    EXPECT_EQ(c.both, 0u);
    ASSERT_NE(c.text1, nullptr);
    EXPECT_EQ(std::u16string(c.text1), u"apple");
    EXPECT_EQ(std::u16string(c.text2), u"KIWI");
    // Apple in rows 2 and 4 and kiwi in row 5 pass, kiwi matching "KIWI" regardless of case; pear
    // in row 1 and fig in row 3 are hidden.
    EXPECT_EQ(HiddenRows(), ".h.h....");
    EXPECT_EQ(app->doc->modified, 1u);
    // An emptied text leaves none.
    FilterDialog(0, [](HWND d) {
        SetDlgItemTextW(d, IDC_FILTER_VALUE2, u"");
        Ok(d);
    });
    EXPECT_EQ(Criteria(0).text2, nullptr);
    EXPECT_EQ(HiddenRows(), ".h.h.h..");
}

// ---- The buttons --------------------------------------------------------

TEST_F(FilterTest, AColumnThatFiltersHasABlueArrowAndAllTurnsItBlackAgain) {
    TypeTable();
    Select(0, 0, 0, 0);
    Command(ID_TOOLS_FILTER);
    EXPECT_EQ(ArrowPixel(0), RGB(0, 0, 0));
    EXPECT_EQ(ArrowPixel(1), RGB(0, 0, 0));
    // Column C lies outside the filter range, so the pixel there is the plain background.
    EXPECT_EQ(ArrowPixel(2), RGB(255, 255, 255)) << "no button outside the filter";
    FilterDialog(1, [](HWND d) {
        // Only the column whose criteria filter gets the blue arrow; column A stays black.
        Click(d, IDC_FILTER_NONBLANKS);
        Ok(d);
    });
    EXPECT_EQ(ArrowPixel(1), RGB(0, 0, 255));
    EXPECT_EQ(ArrowPixel(0), RGB(0, 0, 0));
    FilterDialog(1, [](HWND d) {
        Click(d, IDC_FILTER_ALL);
        Ok(d);
    });
    EXPECT_EQ(ArrowPixel(1), RGB(0, 0, 0));
}

TEST_F(FilterTest, ATapOnAButtonOpensItsColumnsDialogAndATapBesideItSelects) {
    TypeTable();
    Select(0, 2, 0, 2);
    Command(ID_TOOLS_FILTER);
    Repaint();
    const int top = RowTopY(*app, 0, false);
    const int right = ColumnLeftX(*app, 1, false) + ColumnsWidth(*app, 1, 2);
    // A point 7 pixels in from the right edge of column B in the header row hits button 1; points
    // further left, in the next row, or in column C outside the filter give -1.
    EXPECT_EQ(FilterButtonHitTest(*app, POINT{right - 7, top + 7}), 1);
    EXPECT_EQ(FilterButtonHitTest(*app, POINT{right - 20, top + 7}), -1);
    EXPECT_EQ(FilterButtonHitTest(*app, POINT{right - 7, RowTopY(*app, 1, false) + 7}), -1);
    EXPECT_EQ(FilterButtonHitTest(*app, POINT{ColumnLeftX(*app, 2, false) + 50, top + 7}), -1);

    bool opened = false;
    // The step is queued before the tap because the tap opens the dialog modally; finding the All
    // button in the active window shows it was the Filter dialog.
    harness.WhenIdle([&] {
        HWND d = GetActiveWindow();
        opened = GetDlgItem(d, IDC_FILTER_ALL) != nullptr;
        Cancel(d);
    });
    harness.Tap(right - 7, top + 7);
    EXPECT_TRUE(opened);
    EXPECT_EQ(harness.IdleStepsLeft(), 0u);
    // The tap was the dialog's: the selection stayed.
    EXPECT_EQ(Sheet().selection.active.row, 2);
    // The tap ended inside the dialog, so the grid kept no mouse capture.
    EXPECT_EQ(app->pen.mouseCaptured, 0);

    // Thirty pixels in from the right edge misses the button, so the tap selects the header cell
    // B1.
    harness.Tap(right - 30, top + 7);
    EXPECT_EQ(Sheet().selection.active.row, 0);
    EXPECT_EQ(Sheet().selection.active.col, 1);
}

}  // namespace
