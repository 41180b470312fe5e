// Format Cells: the state read from a selection, the change built from it,
// and the property sheet and its sub-dialogs driven as a person would.
#include <gtest/gtest.h>

#include <functional>

#include "engine/edit/editcommands.h"
#include "engine/model/locale.h"
#include "engine/edit/undo.h"
#include "lumo_fixture.h"
#include "platform/controls/propsheet.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/dialogs/formatcells.h"
#include "sheetapp/dialogs/formatcells_number.h"
#include "sheetapp/dialogs/formatcells_state.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/cell_edit.h"
#include "engine/model/session.h"

namespace {

// Fixture for driving the open Format Cells sheet with window messages and reading the result back
// from the document: cell styles and fonts through the style and font tables, and the number of
// undo entries in the current session. It relies on `app`, `harness`, `Sheet`, `Enter` and
// `Select` from `LumoTest`.
class FormatCellsTest : public LumoTest {
protected:
    // The sheet is found as the active window, so these helpers only work from inside a step that
    // `RunFormatCells` runs while the sheet is in front.
    HWND PropertySheet() { return GetActiveWindow(); }
    // Asked again on each call, so after `ShowPage` it already names the newly shown page.
    HWND Page() { return PropSheet_GetCurrentPageHwnd(PropertySheet()); }
    void ShowPage(int index) { PropSheet_SetCurSel(PropertySheet(), nullptr, index); }
    // Sends `IDOK` as a command, as the OK button would, so the sheet applies its pages and closes
    // inside the current step.
    void Ok() { SendMessageW(PropertySheet(), WM_COMMAND, IDOK, 0); }
    // A click as the pen gives it: the box changes and tells its page.
    void Click(HWND window, int control) { SendMessageW(GetDlgItem(window, control), BM_CLICK, 0, 0); }
    // The click is handled by the loop that runs next: for buttons that
    // open a dialog of their own, whose steps come after.
    void PostClick(HWND window, int control) { PostMessageW(GetDlgItem(window, control), BM_CLICK, 0, 0); }
    // `LB_SETCURSEL` does not notify the parent, so the `LBN_SELCHANGE` command is sent by hand
    // with the list's handle. Without it the page would not react, for example by refilling the
    // format list when the category changes.
    void SelectListItem(int control, int item) {
        SendDlgItemMessageW(Page(), control, LB_SETCURSEL, WPARAM(item), 0);
        SendMessageW(Page(), WM_COMMAND, MAKEWPARAM(control, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(Page(), control)));
    }
    // Returns the reply of any "get selection" message, such as `LB_GETCURSEL` or `CB_GETCURSEL`;
    // -1 means no item is selected, which is how these tests see a mixed value.
    int Selected(int control, UINT message) { return int(SendDlgItemMessageW(Page(), control, message, 0, 0)); }
    // Returns `BST_CHECKED`, `BST_UNCHECKED` or `BST_INDETERMINATE`; the last is how a mixed
    // selection shows on a three-state box.
    UINT Check(int control) { return IsDlgButtonChecked(Page(), control); }
    // Collects every item text of a list on the current page, in list order, for comparison with a
    // whole expected list.
    std::vector<std::u16string> ListTexts(int control) {
        std::vector<std::u16string> texts;
        HWND list = GetDlgItem(Page(), control);
        const int n = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            WCHAR text[100] = {};
            SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            texts.push_back(text);
        }
        return texts;
    }
    // The steps run while the sheet is open; the last one must close it.
    void RunFormatCells(std::vector<std::function<void()>> steps) {
        // Steps are queued before the command is sent, since the sheet exists only while that
        // command is being handled. Each step runs in order when the loop next goes idle,
        // including loops of sub-dialogs opened by an earlier step.
        for (auto& step : steps) harness.WhenIdle(std::move(step));
        SendMessageW(app->hwndMain, WM_COMMAND, ID_FORMAT_CELLS, 0);
        harness.PumpUntilIdle();
        // A step still queued means the sheet closed before reaching it, or a sub-dialog meant to
        // host it never opened.
        EXPECT_EQ(harness.IdleStepsLeft(), 0u);
    }
    // A single step is wrapped in a one-element list so tests with one step can pass a lambda
    // directly.
    void RunFormatCells(std::function<void()> step) { RunFormatCells(std::vector<std::function<void()>>{step}); }

    const CellStyle& Style(int column, int row) {
        return StyleAt(app->doc->styles, SheetCellStyle(Sheet(), column, row));
    }
    // Goes from cell to style, from style to font index, then to the font record.
    const FontRec& Font(int column, int row) { return FontAt(app->doc->fonts, StyleFont(Style(column, row))); }
    // Tests compare this count before and after OK to tell whether the sheet recorded a command.
    int32_t HistorySize() { return UndoHistoryOf(CurrentSession()).entries.size; }

    // Gives the selection every format field other than the default's.
    void FormatEverything() {
        // Gives the current selection a style and font that differ from the defaults in every
        // field, without the dialog. The base is copied from A1 whatever is selected. Because
        // every mask flag is set, every field of the selection is written.
        FormatChange c;
        c.style = Style(0, 0);
        SetStyleMaskAll(c.styleMask);
        c.style.w[1] = kFmtFixed2;
        SetStyleLeftBorder(c.style, 1);
        SetStyleRightBorder(c.style, 1);
        SetStyleTopBorder(c.style, 1);
        SetStyleBottomBorder(c.style, 1);
        SetStylePatternColor(c.style, 12);
        SetStylePattern(c.style, 1);
        SetStyleHAlign(c.style, 3);
        SetStyleVAlign(c.style, 0);
        SetStyleWrap(c.style, true);
        SetStyleLocked(c.style, false);
        SetStyleHidden(c.style, true);
        c.font = Font(0, 0);
        SetFontMaskAll(c.fontMask);
        SetFontFace(c.font, u"Courier New");
        c.font.height = 280;
        c.font.color = 10;
        c.font.weight = 700;
        SetFontItalic(c.font, true);
        c.font.underline = 1;
        // Recorded through the undo history, so it is applied to the selection and can be undone
        // like a dialog change.
        RecordFormat(UndoHistoryOf(CurrentSession()), c.style, c.styleMask, c.font, c.fontMask);
    }
};

TEST(FormatCellsColors, TheColourListMapsToPaletteIndexesAndBack) {
    const int palette[kColorListSize] = {8, 9, 22, 23, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
    for (int i = 0; i < kColorListSize; ++i) {
        EXPECT_EQ(ColorIndexToPalette(i), palette[i]) << i;
        EXPECT_EQ(PaletteToColorIndex(palette[i]), i) << i;
    }
    // -1 and 16 are just outside positions 0..15, and 18 and 100 further out; all fall back to 8,
    // the palette index of position 0.
    for (int outside : {-1, 16, 18, 100}) EXPECT_EQ(ColorIndexToPalette(outside), 8) << outside;
    for (int index : {0, 7, 24, 63, 64, 65, 0x7FFF}) EXPECT_EQ(PaletteToColorIndex(index), -1) << index;
}

// -1 is the mixed value and shows indeterminate. Any nonzero value such as 7 shows checked, but
// checked reads back only as 1.
TEST(FormatCellsColors, TriStatesMapToCheckStatesAndBack) {
    EXPECT_EQ(TriStateToCheck(-1), UINT(BST_INDETERMINATE));
    EXPECT_EQ(TriStateToCheck(0), UINT(BST_UNCHECKED));
    EXPECT_EQ(TriStateToCheck(1), UINT(BST_CHECKED));
    EXPECT_EQ(TriStateToCheck(7), UINT(BST_CHECKED));
    EXPECT_EQ(CheckToTriState(BST_CHECKED), 1);
    EXPECT_EQ(CheckToTriState(BST_UNCHECKED), 0);
    EXPECT_EQ(CheckToTriState(BST_INDETERMINATE), -1);
}

TEST(FormatCellsState, EveryFieldCountsAsAChange) {
    const FormatPageState before;
    EXPECT_FALSE(FormatStateChanged(before, before));
    // One lambda per page-state field, 20 in all. Each assigned value must differ from the
    // default-built state's, or the check below would pass without a change.
    std::vector<std::function<void(FormatPageState&)>> changes = {
        [](FormatPageState& s) { s.numberFormat = 0; },   [](FormatPageState& s) { s.horizontal = 1; },
        [](FormatPageState& s) { s.vertical = 0; },       [](FormatPageState& s) { s.wrap = 1; },
        [](FormatPageState& s) { s.face[0] = u'A'; },     [](FormatPageState& s) { s.charSet = 0; },
        [](FormatPageState& s) { s.pitchAndFamily = 0; }, [](FormatPageState& s) { s.size = 10; },
        [](FormatPageState& s) { s.color = 0; },          [](FormatPageState& s) { s.backColor = 0; },
        [](FormatPageState& s) { s.bold = 0; },           [](FormatPageState& s) { s.italic = 0; },
        [](FormatPageState& s) { s.underline = 0; },      [](FormatPageState& s) { s.left = 0; },
        [](FormatPageState& s) { s.right = 0; },          [](FormatPageState& s) { s.top = 0; },
        [](FormatPageState& s) { s.bottom = 0; },         [](FormatPageState& s) { s.outline = 0; },
        [](FormatPageState& s) { s.locked = 0; },         [](FormatPageState& s) { s.hidden = 0; },
    };
    // Each change is applied to a fresh copy, so exactly one field differs between the two states
    // compared.
    for (size_t i = 0; i < changes.size(); ++i) {
        FormatPageState after = before;
        changes[i](after);
        EXPECT_TRUE(FormatStateChanged(before, after)) << "change " << i;
    }
}

TEST(FormatCellsDatePattern, PatternsSplitIntoPartsAndSeparators) {
    // A pattern splits into up to three letter runs and the two separators between them. In
    // "d-MMM" the third part and second separator are empty. In "dMyy" each change of letter
    // starts a new part with an empty separator between.
    struct Case {
        const char16_t* pattern;
        const char16_t* parts[3];
        const char16_t* separators[2];
    } cases[] = {
        {u"M/d/yy", {u"M", u"d", u"yy"}, {u"/", u"/"}}, {u"d-MMM-yy", {u"d", u"MMM", u"yy"}, {u"-", u"-"}},
        {u"d-MMM", {u"d", u"MMM", u""}, {u"-", u""}},   {u"yyyy.M.d", {u"yyyy", u"M", u"d"}, {u".", u"."}},
        {u"dMyy", {u"d", u"M", u"yy"}, {u"", u""}},     {u"", {u"", u"", u""}, {u"", u""}},
        {u"y?d", {u"", u"", u""}, {u"", u""}},  // a lone y begins no token
    };
    for (const Case& c : cases) {
        const DatePatternParts parts = SplitDatePattern(c.pattern);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(parts.part[k], c.parts[k]) << "part " << k;
        for (int k = 0; k < 2; ++k) EXPECT_EQ(parts.separator[k], c.separators[k]);
    }
    // Splitting then joining a well-formed pattern gives it back unchanged.
    EXPECT_EQ(JoinDatePattern(SplitDatePattern(u"d-MMM-yy")), u"d-MMM-yy");
    // A 12-character separator comes out as its first nine characters, "012345678", between "d"
    // and "M".
    DatePatternParts longSeparator = SplitDatePattern(u"d/M/yy");
    longSeparator.separator[0] = u"0123456789AB";
    EXPECT_EQ(JoinDatePattern(longSeparator), u"d012345678M/yy");
}

TEST(FormatCellsDatePattern, TheThreePartsMustBeginWithThreeLetters) {
    // As these cases show, at least two parts must be filled and no letter may start two parts:
    // "M" then "MMM" repeats M, and "yy" then "yyyy" repeats y.
    struct Case {
        const char16_t* parts[3];
        bool valid;
    } cases[] = {
        {{u"d", u"MMM", u"yyyy"}, true}, {{u"yy", u"M", u"d"}, true}, {{u"d", u"MMM", u""}, true},
        {{u"M", u"MMM", u"yy"}, false},  {{u"d", u"", u""}, false},   {{u"yy", u"d", u"yyyy"}, false},
        {{u"", u"", u""}, false},
    };
    for (const Case& c : cases) {
        DatePatternParts parts;
        for (int k = 0; k < 3; ++k) parts.part[k] = c.parts[k];
        // The message prints the first character of the first two parts as numbers.
        EXPECT_EQ(DatePartsValid(parts), c.valid) << "parts " << int(c.parts[0][0]) << int(c.parts[1][0]);
    }
}

// Borders: on keeps the line there is, or draws a thin automatic one; off
// removes it with its colour.
TEST_F(FormatCellsTest, BorderBoxesKeepThickLinesAndDrawThinOnes) {
    // A left-border box value is applied to a start state whose left line and colour are set per
    // case. Each result must carry both left-border mask flags, while the right border and font
    // stay unmasked so the cells keep them.
    struct Case {
        int lineBefore, colorBefore;
        int32_t box;
        int lineAfter, colorAfter;
    } cases[] = {
        {5, 12, 1, 5, 12},  // a thick left line stays as it is
        {0, 0, 1, 1, 64},   // none becomes thin, automatic colour
        {5, 12, 0, 0, 0},   // cleared: no line, colour 0
    };
    for (const Case& c : cases) {
        FormatCellsStart start = ReadSelectionFormat(Sheet());
        SetStyleLeftBorder(start.style, c.lineBefore);
        SetStyleLeftBorderColor(start.style, c.colorBefore);
        FormatPageState state;
        state.left = c.box;
        FormatChange change;
        // Each case must report a change, even the first, where the thick line is kept as it was.
        ASSERT_TRUE(BuildFormatChange(start, state, change));
        EXPECT_EQ(StyleLeftBorder(change.style), c.lineAfter);
        EXPECT_EQ(StyleLeftBorderColor(change.style), c.colorAfter);
        EXPECT_TRUE(change.styleMask.flags[kMaskLeftBorder]);
        EXPECT_TRUE(change.styleMask.flags[kMaskLeftBorderColor]);
        EXPECT_FALSE(change.styleMask.flags[kMaskRightBorder]);
        EXPECT_FALSE(change.styleMask.flags[kMaskFont]);
    }
}

// A1 keeps the default format while B1 gets every field changed. Selecting both makes each read
// value mixed, so lists show no selection and three-state boxes show indeterminate.
TEST_F(FormatCellsTest, AMixedSelectionShowsNothingAndOkRecordsNothing) {
    Enter(0, 0, u"12");
    Enter(1, 0, u"34");
    Select(1, 0, 1, 0);
    FormatEverything();
    Select(0, 0, 1, 0);
    // Copies taken before the sheet opens. OK with nothing touched must leave both cells, the
    // style and font tables, and the undo history size and position exactly as they were.
    const CellStyle a = Style(0, 0), b = Style(1, 0);
    const int32_t history = HistorySize(), position = UndoHistoryOf(CurrentSession()).position;
    const int32_t styles = app->doc->styles.size, fonts = app->doc->fonts.size;
    app->formatCellsPage = kFormatPageNumber;
    RunFormatCells([&] {
        EXPECT_EQ(Selected(IDC_FMT_LIST, LB_GETCURSEL), -1);
        // With a mixed number format, the category still falls on entry 0.
        EXPECT_EQ(Selected(IDC_FMT_CATEGORY, LB_GETCURSEL), 0);  // Number, as for General
        ShowPage(kFormatPageAlign);
        EXPECT_EQ(Selected(IDC_ALIGN_HORIZONTAL, LB_GETCURSEL), -1);
        EXPECT_EQ(Selected(IDC_ALIGN_VERTICAL, LB_GETCURSEL), -1);
        EXPECT_EQ(Check(IDC_ALIGN_WRAP), UINT(BST_INDETERMINATE));
        ShowPage(kFormatPageFont);
        for (int combo : {IDC_FONT_FACE, IDC_FONT_SIZE, IDC_FONT_COLOR, IDC_FONT_BACKCOLOR})
            EXPECT_EQ(Selected(combo, CB_GETCURSEL), -1) << combo;
        for (int box : {IDC_FONT_BOLD, IDC_FONT_ITALIC, IDC_FONT_UNDERLINE})
            EXPECT_EQ(Check(box), UINT(BST_INDETERMINATE)) << box;
        ShowPage(kFormatPageBorder);
        for (int box : {IDC_BORDER_LEFT, IDC_BORDER_RIGHT, IDC_BORDER_TOP, IDC_BORDER_BOTTOM})
            EXPECT_EQ(Check(box), UINT(BST_INDETERMINATE)) << box;
        // Outline is never read from the cells, so it starts unchecked even on a mixed selection.
        EXPECT_EQ(Check(IDC_BORDER_OUTLINE), UINT(BST_UNCHECKED));
        ShowPage(kFormatPageProtect);
        EXPECT_EQ(Check(IDC_PROTECT_LOCKED), UINT(BST_INDETERMINATE));
        EXPECT_EQ(Check(IDC_PROTECT_HIDDEN), UINT(BST_INDETERMINATE));
        Ok();
    });
    EXPECT_EQ(HistorySize(), history);
    EXPECT_EQ(UndoHistoryOf(CurrentSession()).position, position);
    EXPECT_TRUE(StylesEqual(Style(0, 0), a));
    EXPECT_TRUE(StylesEqual(Style(1, 0), b));
    EXPECT_EQ(app->doc->styles.size, styles);
    EXPECT_EQ(app->doc->fonts.size, fonts);
    EXPECT_EQ(app->formatCellsPage, kFormatPageProtect);
}

TEST_F(FormatCellsTest, UniformCellsLeftAloneRecordNothingOnEveryPage) {
    // A1:B2 holds one value and uniform default formats. Showing every other page and pressing OK
    // must record nothing: merely visiting a page does not count as a change.
    Enter(0, 0, u"5");
    Select(0, 0, 1, 1);
    const int32_t history = HistorySize();
    app->formatCellsPage = kFormatPageNumber;
    RunFormatCells([&] {
        // Starts at the Align page because the sheet already opened on the Number page.
        for (int page = kFormatPageAlign; page < kFormatPageCount; ++page) ShowPage(page);
        Ok();
    });
    EXPECT_EQ(HistorySize(), history);
    // A1's font character set is still 1 after OK, so the font record was left as it was.
    EXPECT_EQ(Font(0, 0).charSet, 1);
}

TEST_F(FormatCellsTest, RedFillIsSolidAndWhiteAgainIsAutomatic) {
    // The red fill goes through the colour table: list position 4 gives palette index 10, and a
    // colour fill is stored with pattern 1 (solid). The text colour, untouched, stays automatic,
    // and C2 outside the selection keeps pattern 0.
    Select(0, 0, 1, 1);
    app->formatCellsPage = kFormatPageFont;
    RunFormatCells([&] {
        EXPECT_EQ(Selected(IDC_FONT_COLOR, CB_GETCURSEL), 0);      // automatic shows Black
        EXPECT_EQ(Selected(IDC_FONT_BACKCOLOR, CB_GETCURSEL), 1);  // automatic fill shows White
        EXPECT_EQ(Check(IDC_FONT_BOLD), UINT(BST_UNCHECKED));
        SendDlgItemMessageW(Page(), IDC_FONT_BACKCOLOR, CB_SETCURSEL, 4, 0);  // Red
        Ok();
    });
    // The command is named in the undo history; it must not be null before it is read as a string.
    ASSERT_NE(UndoDescription(UndoHistoryOf(CurrentSession())), nullptr);
    EXPECT_EQ(std::u16string(UndoDescription(UndoHistoryOf(CurrentSession()))), u"Format Cells");
    for (int column : {0, 1}) {
        EXPECT_EQ(StylePatternColor(Style(column, 1)), 10);
        EXPECT_EQ(StylePattern(Style(column, 1)), 1);
        EXPECT_EQ(Font(column, 1).color, kAutomaticColor);
    }
    EXPECT_EQ(StylePattern(Style(2, 1)), 0);

    // The sheet opens on the Font page again and must show the red just applied at position 4.
    RunFormatCells([&] {
        EXPECT_EQ(Selected(IDC_FONT_BACKCOLOR, CB_GETCURSEL), 4);
        SendDlgItemMessageW(Page(), IDC_FONT_BACKCOLOR, CB_SETCURSEL, 1, 0);  // White
        Ok();
    });
    // Choosing White stores the automatic colour 64 with no pattern, not White's palette index, so
    // the cell reads as unfilled again.
    EXPECT_EQ(StylePatternColor(Style(0, 0)), 64);
    EXPECT_EQ(StylePattern(Style(0, 0)), 0);

    // One command each: undone in turn back to red, then to the start.
    UndoCommand(*app);
    // Each OK was its own command: the first undo returns to the red fill, the second to the style
    // index 0 A1 had before either.
    EXPECT_EQ(StylePatternColor(Style(0, 0)), 10);
    UndoCommand(*app);
    EXPECT_EQ(SheetCellStyle(Sheet(), 0, 0), 0);
}

TEST_F(FormatCellsTest, BoldAloneReappliesTheSharedFormatAndUndoRestoresTheCells) {
    // Two cells share a fixed two-decimal format first. Bold alone must then be added to the
    // format they share, without disturbing their number format.
    Enter(0, 0, u"1.5");
    Enter(0, 1, u"2.5");
    Select(0, 0, 0, 1);
    FormatChange two;
    two.style = Style(0, 0);
    two.style.w[1] = kFmtFixed2;
    two.styleMask.flags[kMaskNumberFormat] = 1;
    RecordFormat(UndoHistoryOf(CurrentSession()), two.style, two.styleMask, two.font, two.fontMask);
    // The shared style index after the number format change. Undo must return both cells to
    // exactly this index, not to an equal copy.
    const int16_t before = int16_t(SheetCellStyle(Sheet(), 0, 0));
    const int32_t history = HistorySize();
    app->formatCellsPage = kFormatPageFont;
    RunFormatCells([&] {
        // The box starts unchecked on uniform non-bold cells. Three clicks cycle checked,
        // unchecked, checked, so OK applies bold.
        Click(Page(), IDC_FONT_BOLD);
        EXPECT_EQ(Check(IDC_FONT_BOLD), UINT(BST_CHECKED));
        Click(Page(), IDC_FONT_BOLD);  // a plain check box now: no third state
        EXPECT_EQ(Check(IDC_FONT_BOLD), UINT(BST_UNCHECKED));
        Click(Page(), IDC_FONT_BOLD);
        Ok();
    });
    // All clicks together make one undo entry, recorded at OK.
    EXPECT_EQ(HistorySize(), history + 1);
    for (int row : {0, 1}) {
        EXPECT_EQ(Font(0, row).weight, 700);
        EXPECT_EQ(StyleNumberFormat(Style(0, row)), kFmtFixed2);
    }
    UndoCommand(*app);
    EXPECT_EQ(SheetCellStyle(Sheet(), 0, 0), before);
    EXPECT_EQ(SheetCellStyle(Sheet(), 0, 1), before);
    EXPECT_EQ(Font(0, 0).weight, 400);
}

TEST_F(FormatCellsTest, TheFormatListShowsTheSampleValuesInEachFormat) {
    // Each format is listed by what it makes of the sample values 1000 and -1000, joined by "/";
    // General and Text are shown by name.
    Select(0, 0, 0, 0);
    app->formatCellsPage = kFormatPageNumber;
    RunFormatCells([&] {
        EXPECT_EQ(ListTexts(IDC_FMT_LIST),
                  (std::vector<std::u16string>{u"General", u"1000/-1000", u"1000.00/-1000.00", u"$1,000/($1,000)",
                                               u"$1,000.00/($1,000.00)", u"1000.00%/-1000.00%", u"Text"}));
        EXPECT_EQ(Selected(IDC_FMT_LIST, LB_GETCURSEL), 0);
        // Delete stays disabled while a built-in format such as General is selected.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Page(), IDC_FMT_DELETE)));
        // Category 1 refills the list with date and time formats, rendered from a sample date and
        // time.
        SelectListItem(IDC_FMT_CATEGORY, 1);
        EXPECT_EQ(ListTexts(IDC_FMT_LIST),
                  (std::vector<std::u16string>{u"5/23/99", u"23-May-99", u"23-May", u"May-99", u"3:45 PM", u"15:45",
                                               u"3:45:10 PM", u"15:45:10", u"5/23/99 15:45"}));
        // General turned into the first date format with the category.
        EXPECT_EQ(Selected(IDC_FMT_LIST, LB_GETCURSEL), 0);
        // Item 2 is "23-May", which OK stores as `kFmtDayMonth`.
        SelectListItem(IDC_FMT_LIST, 2);
        Ok();
    });
    EXPECT_EQ(StyleNumberFormat(Style(0, 0)), kFmtDayMonth);
}

TEST_F(FormatCellsTest, FillAlignmentSurvivesUnlessAHorizontalValueIsPicked) {
    // Horizontal alignment 4 has no entry in the horizontal list, so the list shows no selection.
    // A value with no entry must survive an OK that changes only other fields, here wrap.
    Select(0, 0, 0, 0);
    FormatChange fill;
    fill.style = Style(0, 0);
    SetStyleHAlign(fill.style, 4);
    fill.styleMask.flags[kMaskHAlign] = 1;
    RecordFormat(UndoHistoryOf(CurrentSession()), fill.style, fill.styleMask, fill.font, fill.fontMask);
    app->formatCellsPage = kFormatPageAlign;
    RunFormatCells([&] {
        EXPECT_EQ(Selected(IDC_ALIGN_HORIZONTAL, LB_GETCURSEL), -1);
        // Vertical alignment is still the default, shown at list position 2.
        EXPECT_EQ(Selected(IDC_ALIGN_VERTICAL, LB_GETCURSEL), 2);
        Click(Page(), IDC_ALIGN_WRAP);
        Ok();
    });
    EXPECT_EQ(StyleHAlign(Style(0, 0)), 4);
    EXPECT_TRUE(StyleWrap(Style(0, 0)));
    RunFormatCells([&] {
        // Set without a change notification, so the page must read the list at OK; the
        // centre-across-selection entry stores `kAlignCenterAcross`.
        SendDlgItemMessageW(Page(), IDC_ALIGN_HORIZONTAL, LB_SETCURSEL, kCenterSelectionItem, 0);
        Ok();
    });
    EXPECT_EQ(StyleHAlign(Style(0, 0)), kAlignCenterAcross);
}

TEST_F(FormatCellsTest, OutlineClickedOnceOutlinesTheEdgesAndTwiceDoesNot) {
    // Outline on B2:D4. Two clicks return the box to unchecked, and OK then leaves word 0 of every
    // cell's style at 0.
    Select(1, 1, 3, 3);
    app->formatCellsPage = kFormatPageBorder;
    RunFormatCells([&] {
        Click(Page(), IDC_BORDER_OUTLINE);
        Click(Page(), IDC_BORDER_OUTLINE);
        EXPECT_EQ(Check(IDC_BORDER_OUTLINE), UINT(BST_UNCHECKED));
        Ok();
    });
    for (int column = 1; column <= 3; ++column)
        for (int row = 1; row <= 3; ++row) EXPECT_EQ(Style(column, row).w[0], 0) << column << "," << row;
    const int32_t history = HistorySize();
    RunFormatCells([&] {
        // The box does not reflect borders drawn earlier; each opening starts unchecked.
        EXPECT_EQ(Check(IDC_BORDER_OUTLINE), UINT(BST_UNCHECKED));  // never kept
        Click(Page(), IDC_BORDER_OUTLINE);
        Ok();
    });
    EXPECT_EQ(HistorySize(), history + 1);
    // One click draws thin automatic lines (1 and colour 64) on the outer edges only. C2 is on the
    // top edge, B3 on the left, D4 the bottom-right corner gets right and bottom, and C3 in the
    // middle gets nothing.
    EXPECT_EQ(StyleTopBorder(Style(2, 1)), 1);
    EXPECT_EQ(StyleTopBorderColor(Style(2, 1)), 64);
    EXPECT_EQ(StyleLeftBorder(Style(1, 2)), 1);
    EXPECT_EQ(StyleRightBorder(Style(3, 3)), 1);
    EXPECT_EQ(StyleBottomBorder(Style(3, 3)), 1);
    EXPECT_EQ(StyleTopBorder(Style(2, 2)), 0);  // inside: untouched
    EXPECT_EQ(StyleLeftBorder(Style(2, 2)), 0);
}

TEST_F(FormatCellsTest, ANewNumberFormatIsAddedSelectedAndApplied) {
    Select(0, 0, 0, 0);
    const int32_t formats = app->doc->numberFormats.size;
    app->formatCellsPage = kFormatPageNumber;
    RunFormatCells({
        [&] {
            // Posted rather than sent because New opens a dialog with its own loop. The next step
            // then runs inside that dialog, and the step after runs back on the page once it has
            // closed.
            SelectListItem(IDC_FMT_LIST, 2);  // two decimals
            PostClick(Page(), IDC_FMT_NEW);
        },
        [&] {
            HWND dialog = GetActiveWindow();
            // The dialog starts from the selected format: two decimals show as combo index 2, so
            // the index equals the decimal count, and index 3 below gives three.
            EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_NUMFMT_DECIMALS, CB_GETCURSEL, 0, 0), 2);
            EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_NUMFMT_NEGPREFIX, CB_GETCURSEL, 0, 0), 0);  // "-"
            SendDlgItemMessageW(dialog, IDC_NUMFMT_DECIMALS, CB_SETCURSEL, 3, 0);
            CheckDlgButton(dialog, IDC_NUMFMT_THOUSANDS, BST_CHECKED);
            SetDlgItemTextW(dialog, IDC_NUMFMT_POSSUFFIX, u" kg");
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        },
        [&] {
            const int selected = Selected(IDC_FMT_LIST, LB_GETCURSEL);
            ASSERT_GE(selected, 0);
            WCHAR text[100] = {};
            SendDlgItemMessageW(Page(), IDC_FMT_LIST, LB_GETTEXT, WPARAM(selected), reinterpret_cast<LPARAM>(text));
            // The new format is selected on return. The suffix " kg" appears only after the
            // positive sample, and thousands separators on both.
            EXPECT_EQ(std::u16string(text), u"1,000.000 kg/-1,000.000");
            // Delete is enabled because the new entry is a user format.
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Page(), IDC_FMT_DELETE)));
            Ok();
        },
    });
    // The new format is appended, so its index is the old table size.
    ASSERT_EQ(app->doc->numberFormats.size, formats + 1);
    EXPECT_EQ(StyleNumberFormat(Style(0, 0)), formats);
    // Undo takes the cells back; the format stays in the workbook.
    UndoCommand(*app);
    // Undo takes A1 back to format 0, while the table keeps the added entry.
    EXPECT_EQ(StyleNumberFormat(Style(0, 0)), 0);
    EXPECT_EQ(app->doc->numberFormats.size, formats + 1);
}

TEST_F(FormatCellsTest, DeletingAUsedFormatTurnsItsCellsGeneralAtOnceEvenOnCancelAndEndsUndo) {
    NumberFormatRec rec;
    MakeNumberFormat(rec, false, false, 3, nullptr, nullptr, u"-", nullptr);
    const int32_t user = InternNumberFormat(app->doc->numberFormats, rec, -1);
    ASSERT_TRUE(IsUserNumberFormat(*app->doc, user));
    Enter(0, 0, u"7");
    FormatChange use;
    use.styleMask.flags[kMaskNumberFormat] = 1;
    // B1 then A1: B1's change is undone at once, while A1 keeps the format when the sheet opens.
    for (int column : {1, 0}) {
        Select(column, 0, column, 0);
        use.style = Style(column, 0);
        use.style.w[1] = uint16_t(user);
        RecordFormat(UndoHistoryOf(CurrentSession()), use.style, use.styleMask, use.font, use.fontMask);
        if (column == 1) UndoCommand(*app);  // B1's change waits to be redone
    }
    ASSERT_EQ(StyleNumberFormat(Style(0, 0)), user);
    app->formatCellsPage = kFormatPageNumber;
    RunFormatCells([&] {
        const int selected = Selected(IDC_FMT_LIST, LB_GETCURSEL);
        // Each list item's data is the table index of its format, so the selected item is the one
        // A1 uses.
        EXPECT_EQ(int(SendDlgItemMessageW(Page(), IDC_FMT_LIST, LB_GETITEMDATA, WPARAM(selected), 0)), user);
        Click(Page(), IDC_FMT_DELETE);
        // Delete acts on the document at once, while the sheet is still open: A1 drops to format 0
        // and the list moves to General.
        EXPECT_EQ(StyleNumberFormat(Style(0, 0)), 0);
        EXPECT_EQ(Selected(IDC_FMT_LIST, LB_GETCURSEL), 0);  // General
        SendMessageW(PropertySheet(), WM_COMMAND, IDCANCEL, 0);
    });
    // Cancel does not bring the format back; the table shrinks to `user` because the deleted entry
    // was the last one.
    EXPECT_EQ(app->doc->numberFormats.size, user);
    EXPECT_EQ(StyleNumberFormat(Style(0, 0)), 0);
    // Undo and Redo name formats by position: a redo would give B1 a format
    // outside the table (or the one that moved into the place). Nothing is
    // left to undo or redo.
    EXPECT_EQ(HistorySize(), 0);
    RedoCommand(*app);
    EXPECT_EQ(StyleNumberFormat(Style(1, 0)), 0);
}

TEST_F(FormatCellsTest, TwoPartsOfOneLetterAreRefusedAsADateFormat) {
    Select(0, 0, 0, 0);
    const int32_t formats = app->doc->numberFormats.size;
    app->formatCellsPage = kFormatPageNumber;
    // Hooked calls are cleared so that only message boxes raised inside this sheet are counted
    // below.
    user::testhooks::ClearCalls();
    RunFormatCells({
        [&] {
            // Item 1 of the date category is "d-MMM-yy"; New then opens the date dialog seeded
            // from it.
            SelectListItem(IDC_FMT_CATEGORY, 1);
            SelectListItem(IDC_FMT_LIST, 1);  // d-MMM-yy
            PostClick(Page(), IDC_FMT_NEW);
        },
        [&] {
            HWND dialog = GetActiveWindow();
            // With a date-only format, Date is ticked, Time is not, and the time list is disabled
            // until Time is ticked.
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_DATEFMT_DATE), UINT(BST_CHECKED));
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_DATEFMT_TIME), UINT(BST_UNCHECKED));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_DATEFMT_TIME_LIST)));
            EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_DATEFMT_PART2, CB_GETCURSEL, 0, 0), 3);  // MMM
            SendDlgItemMessageW(dialog, IDC_DATEFMT_PART1, CB_SETCURSEL, 2, 0);                // M
            // M, MMM and yy repeat the letter M, so OK shows a message box and the dialog stays
            // active.
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);                                         // refused
            EXPECT_EQ(GetActiveWindow(), dialog);
            SendDlgItemMessageW(dialog, IDC_DATEFMT_PART1, CB_SETCURSEL, 0, 0);  // empty
            SendDlgItemMessageW(dialog, IDC_DATEFMT_PART3, CB_SETCURSEL, 0, 0);  // empty too
            // Only MMM is left, one part, so this is refused as well.
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);                           // refused
            SendDlgItemMessageW(dialog, IDC_DATEFMT_PART3, CB_SETCURSEL, 5, 0);  // yyyy
            SetDlgItemTextW(dialog, IDC_DATEFMT_SEPARATOR1, u"");
            SetDlgItemTextW(dialog, IDC_DATEFMT_SEPARATOR2, u" ");
            Click(dialog, IDC_DATEFMT_TIME);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_DATEFMT_TIME_LIST)));
            SendDlgItemMessageW(dialog, IDC_DATEFMT_TIME_LIST, CB_SETCURSEL, 1, 0);  // H:mm
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        },
        [&] { Ok(); },
    });
    // Counts message boxes with the refusal text and the application caption; exactly the two
    // refused OKs must have raised one.
    int refusals = 0;
    for (const user::testhooks::Call& call : user::testhooks::Calls())
        if (call.kind == "messagebox" && call.text == u"Invalid date format!" && call.detail == u"Lumo") ++refusals;
    EXPECT_EQ(refusals, 2);
    ASSERT_EQ(app->doc->numberFormats.size, formats + 1);
    const NumberFormatRec& made = app->doc->numberFormats[formats];
    EXPECT_EQ(made.kind, uint32_t(kFormatDateTime));
    // The empty first part and its empty separator drop out of the joined pattern, leaving "MMM",
    // the single space, then "yyyy".
    EXPECT_EQ(std::u16string(made.DatePattern()), u"MMM yyyy");
    EXPECT_EQ(std::u16string(made.TimePattern()), u"H:mm");
    EXPECT_EQ(StyleNumberFormat(Style(0, 0)), formats);
}

// A pattern from a file may repeat a letter; with Date unticked its parts
// are out of reach and do not hold the dialog.
TEST_F(FormatCellsTest, UntickedDatePartsAreNotChecked) {
    NumberFormatRec rec;
    MakeDateTimeFormat(rec, u"d/d/yy", u"H:mm");
    const int32_t odd = InternNumberFormat(app->doc->numberFormats, rec, -1);
    Select(0, 0, 0, 0);
    FormatChange use;
    use.style = Style(0, 0);
    use.style.w[1] = uint16_t(odd);
    use.styleMask.flags[kMaskNumberFormat] = 1;
    RecordFormat(UndoHistoryOf(CurrentSession()), use.style, use.styleMask, use.font, use.fontMask);
    user::testhooks::ClearCalls();
    app->formatCellsPage = kFormatPageNumber;
    RunFormatCells({
        [&] { PostClick(Page(), IDC_FMT_NEW); },
        [&] {
            HWND dialog = GetActiveWindow();
            // The dialog seeds both halves from the cell's format: Time ticked with H:mm, and the
            // second part showing d.
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_DATEFMT_TIME), UINT(BST_CHECKED));
            EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_DATEFMT_TIME_LIST, CB_GETCURSEL, 0, 0), 1);  // H:mm
            EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_DATEFMT_PART2, CB_GETCURSEL, 0, 0), 1);      // d again
            Click(dialog, IDC_DATEFMT_DATE);
            // Unticking Date disables the date parts, and OK must not check them.
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_DATEFMT_PART1)));
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        },
        [&] { Ok(); },
    });
    // No message box, nor any other hooked call, was made.
    EXPECT_TRUE(user::testhooks::Calls().empty());
    // The time-only result is the built-in 24-hour time format, and A1 gets that built-in index.
    EXPECT_EQ(StyleNumberFormat(Style(0, 0)), kFmtTime24);
}

TEST_F(FormatCellsTest, HelpOpensTheFormatTopicOnPagesAndTheNumberFormatTopicInTheDialogs) {
    user::testhooks::ClearCalls();
    app->formatCellsPage = kFormatPageBorder;
    // Help on the sheet, opened on the Border page, names the format topic. Help inside the number
    // format dialog names its own topic. Both are then cancelled, so nothing is recorded.
    RunFormatCells({
        [&] {
            SendMessageW(PropertySheet(), WM_HELP, 0, 0);
            ShowPage(kFormatPageNumber);
            PostClick(Page(), IDC_FMT_NEW);
        },
        [&] {
            HWND dialog = GetActiveWindow();
            SendMessageW(dialog, WM_HELP, 0, 0);
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        },
        [&] { SendMessageW(PropertySheet(), WM_COMMAND, IDCANCEL, 0); },
    });
    // Only launch calls are kept, in the order made, so the list shows both which topics opened
    // and their order.
    std::vector<std::u16string> topics;
    for (const user::testhooks::Call& call : user::testhooks::Calls())
        if (call.kind == "launch") topics.push_back(call.detail);
    EXPECT_EQ(topics, (std::vector<std::u16string>{u"lumo.htm#format", u"lumo.htm#number_format"}));
}

TEST_F(FormatCellsTest, ProtectionKeepsTheSheetClosed) {
    // The command is sent directly, not through `RunFormatCells`, because on a protected sheet no
    // sheet opens to run steps in.
    Sheet().protectedFlag = 1;
    const int32_t history = HistorySize();
    SendMessageW(app->hwndMain, WM_COMMAND, ID_FORMAT_CELLS, 0);
    harness.PumpUntilIdle();
    // The main window stays active and no command is recorded.
    EXPECT_EQ(GetActiveWindow(), app->hwndMain);
    EXPECT_EQ(HistorySize(), history);
}

}  // namespace
