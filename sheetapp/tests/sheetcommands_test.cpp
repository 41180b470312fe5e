// The row, column, format, sort, insert and delete, fill, series and
// full-screen commands run as a person runs them: through the menu ids,
// their dialogs answered while they are up.
#include <functional>
#include <sstream>
#include <string>

#include "engine/edit/context.h"
#include "engine/edit/editcommands.h"
#include "engine/edit/undo.h"
#include "engine/text/valuetext.h"
#include "lumo_fixture.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/fullscreen.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/rowcolumn.h"
#include "sheetapp/grid/selection.h"
#include "engine/model/session.h"

namespace {

// Drives the sheet through menu ids and their dialogs, and reads the results back from the sheet
// and the undo history of the current session.
class SheetCommandsTest : public LumoTest {
protected:
    void Enter(int column, int row, const char16_t* text) {
        // The text goes in through the undo history, so it is entered as typed text, formulas
        // included.
        ASSERT_TRUE(RecordCellEntry(UndoHistoryOf(CurrentSession()), column, row, text, CellStyle{}));
    }
    // Selects the block and puts the active cell at its first cell.
    void Select(int col1, int row1, int col2, int row2) {
        SheetSelection& sel = Sheet().selection;
        sel.active = PackedCell{uint16_t(row1), uint16_t(col1)};
        // SelectRange spans from the active cell to the far corner, so the active cell stays at
        // the first cell.
        SelectRange(*app, sel.active, PackedCell{uint16_t(row2), uint16_t(col2)}, sel, 0, false);
    }
    // Runs the menu command; `inDialog` acts on its dialog while it is up.
    void Run(UINT id, const std::function<void(HWND)>& inDialog = nullptr) {
        // The action is queued before the command starts, because the command shows its dialog
        // while it runs and the action finds that dialog as the active window.
        if (inDialog) harness.WhenIdle([&] { inDialog(GetActiveWindow()); });
        harness.Command(int(id));
        harness.PumpUntilIdle();
        // No idle step may remain: an action whose dialog never came up stays queued and fails
        // here with the command id.
        EXPECT_EQ(harness.IdleStepsLeft(), 0u) << id;
    }
    static int Entries() { return UndoHistoryOf(CurrentSession()).entries.size; }
    static std::u16string Text(HWND dialog, int id) {
        // 64 units, so the text read back is at most 63 characters.
        WCHAR text[64] = {};
        GetDlgItemTextW(dialog, id, text, 64);
        return text;
    }
    static void SetText(HWND dialog, int id, const char16_t* text) { SetDlgItemTextW(dialog, id, text); }
    static void Ok(HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); }
    static int Count(HWND dialog, int id) { return int(SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0)); }
    static std::u16string Item(HWND dialog, int id, int index) {
        WCHAR text[kCellTextMax] = {};
        SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
        return text;
    }
    static void Choose(HWND dialog, int id, int index) {
        // CB_SETCURSEL sends no notification, so CBN_SELCHANGE is sent by hand for the dialog to
        // react as it would to a person's choice.
        SendDlgItemMessageW(dialog, id, CB_SETCURSEL, WPARAM(index), 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), 0);
    }
    // The workbook's every sheet as it would be saved and shown: sizes,
    // visibility, styles by their fields, cells by their text and result.
    // (Byte images of a save differ where only the order of pool items does.)
    std::string Dump() {
        std::ostringstream out;
        // Keeps only the low byte of each UTF-16 unit; the dumps are only compared with one
        // another.
        auto text = [](const std::u16string& t) { return std::string(t.begin(), t.end()); };
        // A style prints as its eight words plus its font's height, weight, attributes and
        // underline, so two pool entries with equal fields print the same whatever their index.
        auto style = [&](int index) {
            const CellStyle& cs = DocumentStyle(index);
            const FontRec& f = DocumentFont(StyleFont(cs));
            std::ostringstream s;
            for (int i = 0; i < 8; ++i) s << cs.w[i] << ",";
            s << "font " << f.height << "," << f.weight << "," << f.attributes << "," << int(f.underline);
            return s.str();
        };
        const WorkbookDoc& doc = *app->doc;
        for (int32_t i = 0; i < doc.sheets.size; ++i) {
            const Worksheet& sheet = *doc.sheets[i];
            out << text(sheet.name) << " default row " << sheet.defaultRowHeight << "/" << (sheet.defaultRowFlags & 1)
                << " width " << sheet.columns.defaultWidth << "\n";
            // Only columns whose width, hiding or style differ from the default are written.
            for (int c = 0; c <= kLastColumn; ++c) {
                const int width = ColumnWidth(sheet.columns, c), styleIndex = ColumnStyleIndex(sheet.columns, c);
                if (width != sheet.columns.defaultWidth || IsColumnHidden(sheet.columns, c) || styleIndex > 0)
                    out << "column " << c << " " << width << " " << IsColumnHidden(sheet.columns, c) << " "
                        << (styleIndex > 0 ? style(styleIndex) : "") << "\n";
            }
            // SheetNextRow walks the rows that have records, starting from -1 to get the first.
            for (int r = SheetNextRow(sheet, -1); r <= kLastRow; r = SheetNextRow(sheet, r)) {
                const RowRecord& rec = *SheetRowRecord(sheet, r);
                const int height = SheetRowHeight(sheet, r);
                const bool custom = SheetRowHasCustomHeight(sheet, r), hidden = SheetIsRowHidden(sheet, r);
                if (height != sheet.defaultRowHeight || custom || hidden || rec.style > 0)
                    out << "row " << r << " " << height << " " << custom << " " << hidden << " "
                        << (rec.style > 0 ? style(rec.style) : "") << "\n";
                // The cells of a row are indexed by column from its first column; a cell with no
                // value and a negative style is skipped.
                for (int c = rec.firstColumn; c < rec.cells.size; ++c) {
                    const CellRecord& cell = rec.cells[c];
                    if (cell.value.IsEmpty() && cell.style < 0) continue;
                    // Each cell prints its edit text, the text of its result and its style, so
                    // both a moved reference and a changed result show up.
                    out << "cell " << c << "," << r << " " << text(ValueToEditText(cell.value)) << " = "
                        << text(ValueToEditText(*SheetCellResultPtr(sheet, c, r))) << " "
                        << style(SheetCellStyle(sheet, c, r)) << "\n";
                }
            }
        }
        return out.str();
    }
};

TEST(SizeConversionTest, ShownAndReadSizes) {
    // Width 2300 shows as 8.27 characters, and height 255 as 12.75 points; 12.75 × 20 = 255, so
    // heights are counted in twentieths of a point.
    EXPECT_EQ(NumberToFixedText(ColumnWidthToCharacters(2300), 2, true), u"8.27");
    EXPECT_EQ(NumberToFixedText(RowHeightToPoints(255), 2, true), u"12.75");
    struct Case {
        double characters;
        int width;
    };
    // Character counts are clamped: 300 and 255 give the same top width, 255 × 256 + 182 = 65462,
    // and 0 or less gives 0; 8.27 reads back as 2299, one below the 2300 it was shown from.
    for (const Case& c : {Case{300, 255 * 256 + 182}, Case{255, 255 * 256 + 182}, Case{8.27, 2299}, Case{0.5, 218},
                          Case{0, 0}, Case{-3, 0}})
        EXPECT_EQ(CharactersToColumnWidth(c.characters), c.width) << c.characters;
    EXPECT_EQ(ColumnWidthToCharacters(0), 0);
    EXPECT_NEAR(ColumnWidthToCharacters(218), 0.5, 0.01);
    // 500 points are held to 409, giving 8180 twentieths.
    EXPECT_EQ(PointsToRowHeight(500), 409 * 20);
    EXPECT_EQ(PointsToRowHeight(12.75), 255);
    EXPECT_EQ(PointsToRowHeight(0), 0);
}

TEST_F(SheetCommandsTest, ColumnWidthShowsCharactersAndSetsTheSelectedColumns) {
    // Columns B and C; column D keeps the 2300 width a column starts with.
    Select(1, 0, 2, 0);
    std::u16string shown;
    Run(ID_FORMAT_COLWIDTH, [&](HWND d) {
        shown = Text(d, IDC_SIZE_VALUE);
        // 300 characters set the same top width as 255.
        SetText(d, IDC_SIZE_VALUE, u"300");
        Ok(d);
    });
    EXPECT_EQ(shown, u"8.27");
    for (int c : {1, 2}) EXPECT_EQ(ColumnWidth(Sheet().columns, c), 255 * 256 + 182) << c;
    EXPECT_EQ(ColumnWidth(Sheet().columns, 3), 2300);

    // Text that does not read sets the width shown again; 0 hides.
    Run(ID_FORMAT_COLWIDTH, [&](HWND d) {
        // "wide" does not read as a number, so column C keeps the top width set just before.
        SetText(d, IDC_SIZE_VALUE, u"wide");
        Ok(d);
    });
    EXPECT_EQ(ColumnWidth(Sheet().columns, 2), 255 * 256 + 182);
    Run(ID_FORMAT_COLWIDTH, [&](HWND d) {
        SetText(d, IDC_SIZE_VALUE, u"0");
        Ok(d);
    });
    EXPECT_TRUE(IsColumnHidden(Sheet().columns, 1));
    EXPECT_TRUE(IsColumnHidden(Sheet().columns, 2));

    // Setting a width shows a hidden column; Undo gives the width back and
    // leaves it shown.
    Run(ID_EDIT_UNDO);
    // After the undo of the zero width, A to C are selected, hidden and then given a width of 4,
    // which shows them again.
    Select(0, 0, 2, 0);
    Run(ID_FORMAT_COLHIDE);
    Run(ID_FORMAT_COLWIDTH, [&](HWND d) {
        SetText(d, IDC_SIZE_VALUE, u"4");
        Ok(d);
    });
    EXPECT_FALSE(IsColumnHidden(Sheet().columns, 1));
    // Undo brings back column B's earlier top width but not its hiding.
    Run(ID_EDIT_UNDO);
    EXPECT_FALSE(IsColumnHidden(Sheet().columns, 1));
    EXPECT_EQ(ColumnWidth(Sheet().columns, 1), 255 * 256 + 182);
}

TEST_F(SheetCommandsTest, RowHeightShowsPointsAndKeepsTo409) {
    // Rows 4 and 5 (3 and 4 counted from 0); row 6 keeps its height of 255.
    Select(0, 3, 0, 4);
    std::u16string shown, caption;
    Run(ID_FORMAT_ROWHEIGHT, [&](HWND d) {
        WCHAR text[32] = {};
        GetWindowTextW(d, text, 32);
        caption = text;
        shown = Text(d, IDC_SIZE_VALUE);
        SetText(d, IDC_SIZE_VALUE, u"500");
        Ok(d);
    });
    EXPECT_EQ(caption, u"Row height");
    EXPECT_EQ(shown, u"12.75");
    for (int r : {3, 4}) EXPECT_EQ(SheetRowHeight(Sheet(), r), 409 * 20) << r;
    EXPECT_EQ(SheetRowHeight(Sheet(), 5), 255);
    // Cancel changes nothing, so the newest undo entry is still the Row Height set above.
    Run(ID_FORMAT_ROWHEIGHT, [&](HWND d) { SendMessageW(d, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(SheetRowHeight(Sheet(), 3), 409 * 20);
    EXPECT_EQ(std::u16string(UndoDescription(UndoHistoryOf(CurrentSession()))), u"Row Height");
}

TEST_F(SheetCommandsTest, HidingEveryRowOrColumnDoesNothing) {
    // With every row and column selected, hiding is refused and no undo entry is made.
    Run(ID_EDIT_SELECTALL);
    const int entries = Entries();
    Run(ID_FORMAT_ROWHIDE);
    Run(ID_FORMAT_COLHIDE);
    EXPECT_EQ(Entries(), entries);
    EXPECT_FALSE(SheetIsRowHidden(Sheet(), 0));
    EXPECT_FALSE(IsColumnHidden(Sheet().columns, 0));
}

TEST_F(SheetCommandsTest, InsertingRowsSavesTheRowsPushedOffTheSheet) {
    // A row of three inserted rows pushes kLastRow and kLastRow - 2 off the sheet; Undo must bring
    // back both the text and the formula.
    Enter(0, kLastRow, u"last");
    Enter(3, kLastRow - 2, u"=1+1");
    Enter(0, 4, u"moves");
    Select(0, 4, kLastColumn, 6);  // whole rows 5 to 7: no dialog
    Run(ID_INSERT_CELLS);
    EXPECT_EQ(CellText(0, 7), u"moves");
    EXPECT_EQ(CellText(0, kLastRow), u"");
    EXPECT_EQ(CellText(3, kLastRow - 2), u"");
    Run(ID_EDIT_UNDO);
    EXPECT_EQ(CellText(0, 4), u"moves");
    EXPECT_EQ(CellText(0, 7), u"");
    EXPECT_EQ(CellText(0, kLastRow), u"last");
    EXPECT_EQ(CellText(3, kLastRow - 2), u"=1+1");
}

TEST_F(SheetCommandsTest, DeleteCellsAsksRowsOrColumnsAndCancelChangesNothing) {
    // a to e go into A1 to E1, and A6 refers to E1.
    for (int c = 0; c < 5; ++c) Enter(c, 0, std::u16string(1, char16_t(u'a' + c)).c_str());
    Enter(0, 5, u"=E1");
    Select(1, 1, 2, 2);
    const int entries = Entries();
    // Cancel adds no undo entry and leaves the selection B2:C3 as it was.
    Run(ID_EDIT_DELETECELLS, [](HWND d) { SendMessageW(d, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(Entries(), entries);
    EXPECT_EQ(Sheet().selection.range.col2, 2);
    bool rowsOffered = false;
    // The dialog offers rows first; choosing columns deletes columns B and C whole, though only
    // rows 2 and 3 were selected, so D1 moves to B1 and the reference to E1 follows its cell to
    // C1.
    Run(ID_EDIT_DELETECELLS, [&](HWND d) {
        rowsOffered = IsDlgButtonChecked(d, IDC_CELLS_ROWS) == BST_CHECKED;
        CheckRadioButton(d, IDC_CELLS_ROWS, IDC_CELLS_COLUMNS, IDC_CELLS_COLUMNS);
        Ok(d);
    });
    EXPECT_TRUE(rowsOffered);
    EXPECT_EQ(CellText(1, 0), u"d");
    EXPECT_EQ(CellText(0, 5), u"=C1");
    Run(ID_EDIT_UNDO);
    EXPECT_EQ(CellText(1, 0), u"b");
    EXPECT_EQ(CellText(0, 5), u"=E1");
}

TEST_F(SheetCommandsTest, FullScreenZoomsOutToItsZoomAndBack) {
    // Full screen with a zoom of 90 and the limit flag set, starting from 100.
    app->fullScreenZoom = 90;
    app->fullScreenZoomLimit = 1;
    Sheet().zoom = 100;
    Run(ID_VIEW_FULLSCREEN);
    EXPECT_TRUE(app->fullScreen);
    EXPECT_EQ(Sheet().zoom, 90);
    EXPECT_FALSE(IsWindowVisible(app->hwndBands));
    // In full screen the bands are hidden, so the grid starts right under the formula bar, or at
    // the top when the bar is hidden.
    EXPECT_EQ(app->layout.gridRect.top, app->formulaBar.shown ? kFormulaBarHeight : 0);
    Run(ID_VIEW_FULLSCREEN);
    EXPECT_EQ(Sheet().zoom, 100);
    EXPECT_TRUE(IsWindowVisible(app->hwndBands));
    RECT bands{};
    GetClientRect(app->hwndBands, &bands);
    EXPECT_GT(bands.right, 0);
    // Back from full screen, the client area starts below the shown bands and the formula bar.
    EXPECT_EQ(app->layout.clientRect.top, bands.bottom + (app->formulaBar.shown ? kFormulaBarHeight : 0));

    Sheet().zoom = 70;
    // A zoom of 70, already below 90, is left as it is on entering and on leaving.
    SetFullScreen(*app, true);
    EXPECT_EQ(Sheet().zoom, 70);
    SetFullScreen(*app, false);
    EXPECT_EQ(Sheet().zoom, 70);
    // A zoom chosen in full screen stays.
    Sheet().zoom = 100;
    SetFullScreen(*app, true);
    // A zoom changed while in full screen is kept on leaving, instead of going back to the 100
    // from before.
    Sheet().zoom = 80;
    SetFullScreen(*app, false);
    EXPECT_EQ(Sheet().zoom, 80);
}

TEST_F(SheetCommandsTest, AMonthSeriesFromThe31stRepeatsIt) {
    // January 31st must be read as a date for the series dialog to propose a date series.
    Enter(0, 0, u"1/31/2024");
    ASSERT_EQ(Value(0, 0)->Type(), kValueDate);
    Select(0, 0, 0, 3);
    int type = -1;
    Run(ID_EDIT_SERIES, [&](HWND d) {
        type = int(SendDlgItemMessageW(d, IDC_SERIES_TYPE, CB_GETCURSEL, 0, 0));
        // With a month unit from the 31st, each of the three cells below gets the same text as A1.
        Choose(d, IDC_SERIES_UNIT, kUnitMonth);
        Ok(d);
    });
    EXPECT_EQ(type, kSeriesDate);
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(CellText(0, r), CellText(0, 0)) << r;
}

TEST_F(SheetCommandsTest, SeriesDialogKeepsAnUnreadableStepAndEnablesByType) {
    Enter(0, 0, u"1");
    Select(0, 0, 3, 0);
    bool unitEnabled = true, stepEnabledForAutofill = true;
    // For a number the unit box is disabled, and Autofill disables the step; a linear series with
    // step 2.5 and stop 5 gives B1 = 1 + 2.5 = 3.5, while C1 at 6 would pass 5 and stays empty.
    Run(ID_EDIT_SERIES, [&](HWND d) {
        unitEnabled = IsWindowEnabled(GetDlgItem(d, IDC_SERIES_UNIT));
        Choose(d, IDC_SERIES_TYPE, kSeriesAutofill);
        stepEnabledForAutofill = IsWindowEnabled(GetDlgItem(d, IDC_SERIES_STEP));
        Choose(d, IDC_SERIES_TYPE, kSeriesLinear);
        SetText(d, IDC_SERIES_STEP, u"2.5");
        SetText(d, IDC_SERIES_STOP, u"5");
        Ok(d);
    });
    EXPECT_FALSE(unitEnabled);
    EXPECT_FALSE(stepEnabledForAutofill);
    EXPECT_FALSE(app->seriesOptions.byColumns);
    EXPECT_EQ(CellText(1, 0), u"3.5");
    EXPECT_EQ(CellText(2, 0), u"");  // past the stop value
    std::u16string step;
    // The dialog shows the step used last, 2.5; an unreadable step keeps it and an empty stop sets
    // no limit, so D1 gets 1 + 3 × 2.5 = 8.5.
    Run(ID_EDIT_SERIES, [&](HWND d) {
        step = Text(d, IDC_SERIES_STEP);
        SetText(d, IDC_SERIES_STEP, u"x");
        SetText(d, IDC_SERIES_STOP, u"");
        Ok(d);
    });
    EXPECT_EQ(step, u"2.5");
    EXPECT_EQ(app->seriesOptions.step, 2.5);
    EXPECT_EQ(CellText(3, 0), u"8.5");
}

TEST_F(SheetCommandsTest, SeriesOnACustomListTextContinuesTheList) {
    // "Mon" is an item of the default list "Sun,Mon,...,Sat,", so the dialog proposes Autofill and
    // the series continues that list.
    Enter(0, 0, u"Mon");
    Select(0, 0, 2, 0);
    Run(ID_EDIT_SERIES, [&](HWND d) {
        EXPECT_EQ(SendDlgItemMessageW(d, IDC_SERIES_TYPE, CB_GETCURSEL, 0, 0), kSeriesAutofill);
        Ok(d);
    });
    EXPECT_EQ(CellText(1, 0), u"Tue");
    EXPECT_EQ(CellText(2, 0), u"Wed");
    EXPECT_EQ(std::u16string(UndoDescription(UndoHistoryOf(CurrentSession()))), u"Fill Right");
    // From the menu the text is copied.
    Run(ID_EDIT_UNDO);
    // Fill Right from the menu copies the text instead of continuing the list.
    Run(ID_EDIT_FILLRIGHT);
    EXPECT_EQ(CellText(2, 0), u"Mon");
}

TEST_F(SheetCommandsTest, SortKeysNameHeadersColumnsAndAtMost501Rows) {
    Enter(0, 0, u"Name");
    Enter(0, 1, u"b");
    Enter(0, 2, u"a");
    Enter(1, 1, u"2");
    // With a header row and a single cell selected, the region A1:B3 around it is sorted below the
    // header row.
    CurrentSession().settings.sort = SortOptions{};
    CurrentSession().settings.sort.headerRow = 1;
    Select(0, 1, 0, 1);  // one cell: the region around it is sorted
    std::vector<std::u16string> keys;
    int rowKeys = 0;
    Run(ID_TOOLS_SORT, [&](HWND d) {
        // The key list is (none), then the header text for column A, then Column B for the column
        // with no header.
        for (int i = 0; i < Count(d, IDC_SORT_KEY2); ++i) keys.push_back(Item(d, IDC_SORT_KEY2, i));
        // The first click switches to sorting by rows, where the first key lists 3 items; the
        // second click switches back before OK.
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_SORT_ROWS, BN_CLICKED), 0);
        rowKeys = Count(d, IDC_SORT_KEY1);
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_SORT_ROWS, BN_CLICKED), 0);
        Ok(d);
    });
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"(none)", u"Name", u"Column B"}));
    EXPECT_EQ(rowKeys, 3);
    // b and a swap places, and the 2 beside b moves with it to row 3.
    EXPECT_EQ(CellText(0, 1), u"a");
    EXPECT_EQ(CellText(0, 2), u"b");
    EXPECT_EQ(CellText(1, 2), u"2");

    // 800 rows selected: the row keys stop at 501, the last one named Row 501.
    Select(0, 0, 1, 799);
    Run(ID_TOOLS_SORT, [&](HWND d) {
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_SORT_ROWS, BN_CLICKED), 0);
        rowKeys = Count(d, IDC_SORT_KEY1);
        keys = {Item(d, IDC_SORT_KEY1, 500)};
        SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(rowKeys, 501);
    EXPECT_EQ(keys[0], u"Row 501");
}

// Every undoable command here, run on a small table, then undone and
// redone: the saved workbook is the one from before, then the one from
// after.
TEST_F(SheetCommandsTest, UndoAndRedoRestoreTheWorkbookExactly) {
    const char16_t* table[4][3] = {{u"pear", u"3", u"=B1*2"},
                                   {u"apple", u"1", u"=SUM(B1:B4)"},
                                   {u"fig", u"4", u"=A1&A2"},
                                   {u"kiwi", u"2", u"=C2-B3"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) Enter(c, r, table[r][c]);
    Enter(5, 8, u"=SUM(A1:C4)");
    RecordRowHeight(UndoHistoryOf(CurrentSession()), 0, 600, false);  // for AutoFit to change
    auto type = [](const char16_t* text) {
        return [text](HWND d) {
            SetDlgItemTextW(d, IDC_SIZE_VALUE, text);
            Ok(d);
        };
    };
    auto columns = [](HWND d) {
        CheckRadioButton(d, IDC_CELLS_ROWS, IDC_CELLS_COLUMNS, IDC_CELLS_COLUMNS);
        Ok(d);
    };
    struct Case {
        const char* name;
        UINT id;
        CellRange selection;  // row1, col1, row2, col2
        std::function<void(HWND)> inDialog;
    };
    // Cases with a dialog answer it, while the nullptr cases run without one; the insert and
    // delete pairs use the same selection and differ only in the rows or columns choice.
    const Case cases[] = {
        {"column width", ID_FORMAT_COLWIDTH, {0, 1, 0, 2}, type(u"12")},
        {"column width 0", ID_FORMAT_COLWIDTH, {0, 1, 0, 2}, type(u"0")},
        {"column autofit", ID_FORMAT_COLAUTOFIT, {0, 0, 3, 2}, nullptr},
        {"column hide", ID_FORMAT_COLHIDE, {0, 0, 0, 1}, nullptr},
        {"row height", ID_FORMAT_ROWHEIGHT, {1, 0, 2, 0}, type(u"20")},
        {"row autofit", ID_FORMAT_ROWAUTOFIT, {0, 0, 3, 0}, nullptr},
        {"row hide", ID_FORMAT_ROWHIDE, {1, 0, 2, 0}, nullptr},
        {"bold", ID_TOOL_BOLD, {0, 0, 3, 1}, nullptr},
        {"italic", ID_TOOL_ITALIC, {0, 0, 1, 1}, nullptr},
        {"underline", ID_TOOL_UNDERLINE, {2, 2, 2, 2}, nullptr},
        {"sort", ID_TOOLS_SORT, {0, 0, 3, 2}, [](HWND d) { Ok(d); }},
        {"insert rows", ID_INSERT_CELLS, {1, 0, 2, 1}, [](HWND d) { Ok(d); }},
        {"insert columns", ID_INSERT_CELLS, {1, 0, 2, 1}, columns},
        {"delete rows", ID_EDIT_DELETECELLS, {1, 0, 2, 1}, [](HWND d) { Ok(d); }},
        {"delete columns", ID_EDIT_DELETECELLS, {0, 1, 0, 1}, columns},
        {"fill right", ID_EDIT_FILLRIGHT, {0, 1, 1, 2}, nullptr},
        {"fill down", ID_EDIT_FILLDOWN, {0, 0, 3, 2}, nullptr},
        {"series", ID_EDIT_SERIES, {1, 1, 3, 1}, [](HWND d) { Ok(d); }},
    };
    // Each case clears the undo history so the command makes exactly one entry; the dumps before
    // and after must differ, Undo must restore the one before and Redo the one after, and a final
    // Undo hands the same table to the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CellRange& s = c.selection;
        Select(s.col1, s.row1, s.col2, s.row2);
        UndoClear(UndoHistoryOf(CurrentSession()));
        const int entries = Entries();
        const std::string before = Dump();
        Run(c.id, c.inDialog);
        ASSERT_EQ(Entries(), entries + 1);
        const std::string after = Dump();
        EXPECT_NE(after, before);
        Run(ID_EDIT_UNDO);
        EXPECT_EQ(Dump(), before) << "undone";
        Run(ID_EDIT_REDO);
        EXPECT_EQ(Dump(), after) << "redone";
        Run(ID_EDIT_UNDO);
    }
}

}  // namespace
