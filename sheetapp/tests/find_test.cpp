// Find, Replace, Go to and Zoom as a person runs them: the menu ids, their
// dialogs answered while they are up, the floating dialogs after each match.
#include <functional>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/edit/context.h"
#include "engine/edit/undo.h"
#include "engine/text/valuetext.h"
#include "lumo_fixture.h"
#include "platform/base/text.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/dialogs/find.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/dialogs/sheets.h"
#include "sheetapp/window/viewcommands.h"
#include "sheetapp/window/tabbar.h"
#include "engine/model/session.h"

namespace {

using Step = std::function<void(HWND)>;

// Helpers that run Find, Replace and Go to through their dialogs. They read back the active cell
// and the selection as A1 texts, the shown text of cells and the message boxes that were raised.
// Search writes the shared find settings directly, so FindNextCell can be called without a dialog.
class FindTest : public LumoTest {
protected:
    // The selection moves to the single cell given by column, then row.
    void Go(int column, int row) { SetSelection(*app, column, row, Sheet().selection, 0, false); }
    // The Replace dialog filled in and left by one of its buttons.
    static Step ReplaceDialog(const char16_t* find, const char16_t* with, int button) {
        // The lambda keeps the pointers, not copies of the texts, so the texts must outlive the
        // step; string literals do.
        return [=](HWND d) {
            SetDlgItemTextW(d, IDC_FIND_TEXT, find);
            SetDlgItemTextW(d, IDC_REPLACE_TEXT, with);
            Click(d, button);
        };
    }
    static Step Press(int button) {
        return [=](HWND d) { Click(d, button); };
    }
    // The active cell and the selection as A1 texts.
    std::string Active() {
        WCHAR text[kRefTextMax];
        // CellToText writes the reference in A1 form, such as "B2", into a buffer of kRefTextMax
        // characters.
        CellToText(Sheet().selection.active, text, false);
        return Utf16ToUtf8(text);
    }
    std::string Selected() {
        WCHAR text[kRefTextMax];
        RangeToText(Sheet().selection.range, text, false);
        return Utf16ToUtf8(text);
    }
    std::u16string Shown(int column, int row) {
        WCHAR text[kCellTextMax];
        SheetCellText(Sheet(), column, row, text);
        return text;
    }
    std::vector<std::u16string> MessageTexts() {
        std::vector<std::u16string> texts;
        for (const auto& call : harness.Calls())
            if (call.kind == "messagebox") texts.push_back(call.text + u" | " + call.detail);
        return texts;
    }
    void Search(const char16_t* text, bool lookInValues = true, bool entire = false, bool caseSensitive = false) {
        // The settings are shared between commands: byColumns, for example, is not set here and
        // keeps whatever a test last gave it.
        FindSettings& s = TheFindSettings();
        s.findText = text;
        s.lookInValues = lookInValues;
        s.entireCells = entire;
        s.caseSensitive = caseSensitive;
        // Every search made through this helper covers the whole sheet.
        SetWholeSheetRange(s.searchRange);
    }
};

TEST_F(FindTest, ReplaceTextAtKeepsTheTextBelow1024Characters) {
    struct Case {
        std::u16string text;
        const char16_t* replacement;
        size_t position, length;
        bool done;
        std::u16string after;
    } cases[] = {
        {u"banana", u"b", 1, 1, true, u"bbnana"},
        {u"banana", u"", 0, 6, true, u""},
        {u"abc", u"xyz", 3, 0, true, u"abcxyz"},
        {std::u16string(1020, u'a'), u"bbbb", 0, 1, true, u"bbbb" + std::u16string(1019, u'a')},
        {std::u16string(1020, u'a'), u"bbbbb", 0, 1, false, std::u16string(1020, u'a')},  // would be 1024
        {u"abc", u"x", 2, 2, false, u"abc"},                                              // past the end
        {u"abc", u"x", 4, 0, false, u"abc"},
    };
    for (Case& c : cases) {
        // The length characters at position are replaced in place, and the result must stay under
        // 1024 characters. 1020 - 1 + 4 = 1023 is taken, but 1020 - 1 + 5 = 1024 is refused with
        // the text untouched. A span that runs past the end ("abc" from 2 for 2) or starts past it
        // is also refused, while position 3 with length 0 appends.
        EXPECT_EQ(ReplaceTextAt(c.text, c.replacement, c.position, c.length), c.done) << c.position;
        EXPECT_EQ(c.text, c.after);
    }
}

TEST_F(FindTest, FindNextStartsAtTheActiveCellWrapsAndEndsBackAtTheStart) {
    Enter(1, 1, u"abc");
    Enter(0, 3, u"xabcx");
    Enter(2, 0, u"ABC");
    Search(u"abc");
    Go(1, 1);
    // With true the search may stop on the active cell itself.
    ASSERT_TRUE(FindNextCell(*app, true));  // the active cell itself
    EXPECT_EQ(Active(), "B2");
    ASSERT_TRUE(FindNextCell(*app, false));
    EXPECT_EQ(Active(), "A4");
    // In row order, after A4 (row 3) no match is left below, so the search starts again at the top
    // and finds C1 in row 0.
    ASSERT_TRUE(FindNextCell(*app, false));  // wrapped to the range's start
    EXPECT_EQ(Active(), "C1");
    EXPECT_EQ(Selected(), "C1");

    // Column by column the order changes: C1 after A4, B2 after C1.
    TheFindSettings().byColumns = true;
    Go(0, 3);
    ASSERT_TRUE(FindNextCell(*app, false));
    EXPECT_EQ(Active(), "B2");
    ASSERT_TRUE(FindNextCell(*app, false));
    EXPECT_EQ(Active(), "C1");

    // One matching cell: Find next comes back to it and ends.
    Search(u"xab");
    Go(0, 3);
    EXPECT_TRUE(FindNextCell(*app, true));
    // Only A4 matches, so searching on from it comes back round to it, returns false and leaves
    // the cursor there.
    EXPECT_FALSE(FindNextCell(*app, false));
    EXPECT_EQ(Active(), "A4");
    // An empty find text finds nothing.
    Search(u"");
    EXPECT_FALSE(FindNextCell(*app, true));
}

TEST_F(FindTest, ValuesAreFoundByTheirShownTextAndFormulasByTheirEntryText) {
    CellStyle money = StyleAt(app->doc->styles, 0);
    money.w[1] = kFmtFixed2;
    // The style's number format is set to two decimals, so A1 shows 1234.50 while its entry stays
    // 1234.5.
    CommitCellEntry(*app, 0, 0, u"1234.5", money);
    Enter(0, 1, u"=2+3");
    Enter(0, 2, u"Tax#Task:Beep()");
    const std::u16string shown = Shown(0, 0);
    ASSERT_EQ(shown.substr(shown.size() - 3), u".50");
    struct Case {
        std::u16string find;
        bool values, found;
        std::string at;
    } cases[] = {
        {shown, true, true, "A1"},       // as displayed
        {u"1234.5", false, true, "A1"},  // its General text
        {shown, false, false, ""},      {u"5", true, true, "A1"},
        {u"2+3", true, false, ""},  // not shown
        {u"2+3", false, true, "A2"},    {u"=2", false, true, "A2"},
        {u"Beep", true, false, ""},  // a cell task is not shown
        {u"Beep", false, true, "A3"},
    };
    // Each search starts from F6 without the active cell, so it wraps round to A1 and runs in row
    // order. "5" in values stops at A1, whose shown text contains a 5, before A2, which shows 5.
    for (const Case& c : cases) {
        Search(c.find.c_str(), c.values);
        Go(5, 5);
        EXPECT_EQ(FindNextCell(*app, false), c.found) << Utf16ToUtf8(c.find) << " values " << c.values;
        if (c.found) {
            EXPECT_EQ(Active(), c.at) << Utf16ToUtf8(c.find);
        }
    }
}

TEST_F(FindTest, EntireCellsAndCaseSensitivity) {
    Enter(2, 2, u"ABC");
    Enter(3, 3, u"xABCx");
    struct Case {
        const char16_t* find;
        bool entire, caseSensitive;
        int column;  // -1: nothing
    } cases[] = {
        {u"abc", true, false, 2},  {u"abc", true, true, -1}, {u"ABC", true, true, 2},
        {u"abc", false, false, 2}, {u"bc", false, true, -1}, {u"BCx", false, true, 3},
    };
    // Entire cells needs the whole text to match, and case sensitivity needs the letters' case to
    // match too. "abc" therefore finds C3 only without case, and "BCx" finds only D4.
    for (const Case& c : cases) {
        Search(c.find, true, c.entire, c.caseSensitive);
        Go(0, 0);
        EXPECT_EQ(FindNextCell(*app, true), c.column >= 0) << Utf16ToUtf8(c.find) << c.entire << c.caseSensitive;
        if (c.column >= 0) {
            EXPECT_EQ(Sheet().selection.active.col, c.column);
        }
    }
}

TEST_F(FindTest, FindSearchesTheSelectionOrTheWholeSheetAndStopsOnCancel) {
    Enter(0, 0, u"pear");
    Enter(1, 1, u"pear");
    Enter(5, 9, u"pear");
    // A single selected cell: the whole sheet; Find next moves on.
    Go(0, 0);
    std::u16string lookIn;
    // The first step fills in the dialog and starts the search, and each later step answers the
    // floating dialog shown after a match.
    Run(ID_EDIT_FIND, {[&](HWND d) {
                           SetDlgItemTextW(d, IDC_FIND_TEXT, u"pear");
                           Click(d, IDC_FIND_FIND);
                       },
                       [&](HWND) { EXPECT_EQ(Active(), "A1"); }, Press(IDC_FIND_FIND),
                       [&](HWND) { EXPECT_EQ(Active(), "B2"); }, Press(IDC_FIND_FIND),
                       [&](HWND d) {
                           EXPECT_EQ(Active(), "F10");
                           Click(d, IDCANCEL);
                       }});
    EXPECT_EQ(Active(), "F10");

    // A1:B2 selected from B2: the search stays inside it; the dialog keeps
    // the text and the settings.
    Go(1, 1);
    // Extending from B2 to A1 makes A1:B2 the selection while B2 stays active.
    SelectRange(*app, PackedCell{0, 0}, PackedCell{1, 1}, Sheet().selection, kSelectExtend, false);
    Run(ID_EDIT_FIND, {[&](HWND d) {
                           EXPECT_EQ(Text(d, IDC_FIND_TEXT), u"pear");
                           Click(d, IDC_FIND_FIND);
                       },
                       [&](HWND) { EXPECT_EQ(Active(), "B2"); }, Press(IDC_FIND_FIND),
                       [&](HWND d) {
                           EXPECT_EQ(Active(), "A1");
                           Click(d, IDC_FIND_FIND);
                       },
                       [&](HWND d) {
                           EXPECT_EQ(Active(), "B2");
                           Click(d, IDCANCEL);
                       }});
    // Cancel leaves the last match selected on its own, not the whole A1:B2.
    EXPECT_EQ(Selected(), "B2");
}

TEST_F(FindTest, ReplaceRewritesOneOccurrenceReplaceAllEveryOneEachUndoable) {
    Enter(0, 0, u"banana");
    Go(0, 0);
    const int entries = UndoHistoryOf(CurrentSession()).entries.size;
    // Find moves to the first match, and Replace then changes only its first "a".
    Run(ID_EDIT_REPLACE, {ReplaceDialog(u"a", u"b", IDC_FIND_FIND), Press(IDC_REPLACE_ONE)});
    EXPECT_EQ(CellText(0, 0), u"bbnana");
    // The replacement is one undo entry, named like typing into the cell, and undoing it restores
    // the old text.
    EXPECT_EQ(UndoHistoryOf(CurrentSession()).entries.size, entries + 1);
    EXPECT_EQ(std::u16string(UndoDescription(UndoHistoryOf(CurrentSession()))), u"Typing in A1");
    UndoRun(UndoHistoryOf(CurrentSession()));
    EXPECT_EQ(CellText(0, 0), u"banana");

    // Replace All from the dialog: no floating dialog.
    Run(ID_EDIT_REPLACE, {ReplaceDialog(u"a", u"b", IDC_REPLACE_ALL)});
    // Replace All changes every "a" at once and no floating dialog comes up.
    EXPECT_EQ(CellText(0, 0), u"bbnbnb");
    // Replace looks in the entries: Find shows Formulas afterwards.
    EXPECT_FALSE(TheFindSettings().lookInValues);
}

TEST_F(FindTest, AReplacedFormulaTextIsEnteredAgainAsTyped) {
    Enter(0, 0, u"4");
    Enter(0, 1, u"9");
    Enter(1, 0, u"=SUM(A1:A2)");
    Enter(1, 1, u"sum of A");
    Go(0, 0);
    Run(ID_EDIT_REPLACE, {ReplaceDialog(u"sum", u"max", IDC_REPLACE_ALL)});
    // The replaced formula is entered again as if typed, so it is recalculated: the larger of 4
    // and 9 is 9.
    EXPECT_EQ(CellText(1, 0), u"=Max(A1:A2)");
    EXPECT_EQ(Value(1, 0)->Number(), 9);
    EXPECT_EQ(CellText(1, 1), u"max of A");
    // The case-sensitive search leaves "A1" alone in the formula.
    TheFindSettings().caseSensitive = true;
    Run(ID_EDIT_REPLACE, {ReplaceDialog(u"a", u"b", IDC_REPLACE_ALL)});
    EXPECT_EQ(CellText(1, 1), u"mbx of A");
    EXPECT_EQ(CellText(1, 0), u"=Max(A1:A2)");
}

TEST_F(FindTest, ReplaceAllGoesOnceRoundEvenWhenACellKeepsMatching) {
    // Replacements that keep the pattern stop back at the first match.
    Enter(0, 0, u"a");
    Enter(0, 1, u"a");
    Go(0, 0);
    Run(ID_EDIT_REPLACE, {ReplaceDialog(u"a", u"aa", IDC_REPLACE_ALL)});
    // Each cell is replaced once, and the pass stops when it gets back to the first match even
    // though "aa" still matches.
    EXPECT_EQ(CellText(0, 0), u"aa");
    EXPECT_EQ(CellText(0, 1), u"aa");

    // Texts too long for the replacement keep matching while the first
    // match no longer does: the pass still ends.
    const std::u16string full(1000, u'x');
    Enter(0, 0, u"x");
    Enter(0, 1, full);
    Enter(0, 2, full);
    Go(0, 0);
    Run(ID_EDIT_REPLACE, {ReplaceDialog(u"x", u"yyyyyyyy", IDC_REPLACE_ALL)});
    EXPECT_EQ(CellText(0, 0), u"yyyyyyyy");
    // Each replacement adds 7 characters: 1000 + 3 × 7 = 1021, and a fourth would give 1028, which
    // breaks the 1024 limit.
    EXPECT_EQ(CellText(0, 1).size(), 1021u);  // replaced until the next one would not fit
    EXPECT_EQ(CellText(0, 1).substr(0, 8), u"yyyyyyyy");

    // An empty find text replaces nothing.
    Run(ID_EDIT_REPLACE, {ReplaceDialog(u"", u"z", IDC_REPLACE_ALL)});
    EXPECT_EQ(CellText(0, 0), u"yyyyyyyy");
}

TEST_F(FindTest, AReplacementTheCellRefusesIsReportedAndEndsTheCommand) {
    Enter(0, 0, u"=Sum(1)");
    Enter(0, 1, u"=Sum(2)");
    Go(0, 0);
    // "((" leaves the formulas unbalanced, and the cell refuses the entry. Both cells keep their
    // text, one message is shown and no error is left pending.
    Run(ID_EDIT_REPLACE, {ReplaceDialog(u"(", u"((", IDC_REPLACE_ALL)});
    EXPECT_EQ(CellText(0, 0), u"=Sum(1)");
    EXPECT_EQ(CellText(0, 1), u"=Sum(2)");
    EXPECT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(AppErrorPending(), 0);
}

TEST_F(FindTest, ReplaceFindNextMovesWithoutReplacingAndEntireCellsReplacesTheWholeEntry) {
    Enter(0, 0, u"ABC");
    Enter(0, 1, u"abcd");
    Enter(0, 2, u"abc");
    Go(0, 0);
    // With Entire cells set, "abc" matches A1 "ABC" (case ignored) and A3, but not A2 "abcd".
    Run(ID_EDIT_REPLACE, {[](HWND d) {
                              SetDlgItemTextW(d, IDC_FIND_TEXT, u"abc");
                              SetDlgItemTextW(d, IDC_REPLACE_TEXT, u"x");
                              CheckDlgButton(d, IDC_FIND_ENTIRE, BST_CHECKED);
                              Click(d, IDC_FIND_ENTIRE);
                              Click(d, IDC_FIND_FIND);
                          },
                          Press(IDC_REPLACE_NEXT),   // A1 kept
                          Press(IDC_REPLACE_ONE)});  // A3, then back at A1: the end
    // Replace next skipped A1, Replace one changed A3, and the next match is A1 again, so the
    // command ended there.
    EXPECT_EQ(CellText(0, 0), u"ABC");
    EXPECT_EQ(CellText(0, 1), u"abcd");
    EXPECT_EQ(CellText(0, 2), u"x");
    // The settings outlive the command, as the kept find text in the earlier test shows, so Entire
    // cells is switched back off.
    TheFindSettings().entireCells = false;
}

TEST_F(FindTest, ReplaceUnderProtectionDoesNothing) {
    Enter(0, 0, u"banana");
    Sheet().protectedFlag = 1;
    // With the sheet protected, Replace changes nothing and only beeps.
    Run(ID_EDIT_REPLACE);
    EXPECT_EQ(CellText(0, 0), u"banana");
    bool beeped = false;
    for (const auto& call : harness.Calls()) beeped |= call.kind == "beep";
    EXPECT_TRUE(beeped);
}

TEST_F(FindTest, TheFloatingDialogsReopenWhereTheyWereLeft) {
    Enter(0, 0, u"a");
    Enter(0, 1, u"a");
    // The stored place has a left and top but no size.
    TheFindSettings().findNextPlace = RECT{10, 40, 0, 0};
    RECT first{}, second{};
    Run(ID_EDIT_FIND, {[](HWND d) {
                           SetDlgItemTextW(d, IDC_FIND_TEXT, u"a");
                           Click(d, IDC_FIND_FIND);
                       },
                       [&](HWND d) {
                           GetWindowRect(d, &first);
                           Click(d, IDC_FIND_FIND);
                       },
                       [&](HWND d) {
                           GetWindowRect(d, &second);
                           Click(d, IDCANCEL);
                       }});
    EXPECT_EQ(first.left, 10);
    EXPECT_EQ(first.top, 40);
    EXPECT_EQ(second.left, 10);
    EXPECT_EQ(second.top, 40);
    // Both floating dialogs open at 10, 40, and the stored place keeps the dialog's own height
    // rather than the empty one given.
    EXPECT_EQ(TheFindSettings().findNextPlace.bottom - TheFindSettings().findNextPlace.top,
              first.bottom - first.top);  // its own size kept
}

TEST_F(FindTest, TheSearchPassesCellsTheCursorCannotReach) {
    Enter(0, 1, u"x");
    Enter(0, 20, u"x");
    Sheet().topRow = 5;
    Go(0, 8);
    // Freezing at A9 with the top row at 5 leaves rows 1 to 5 out of the cursor's reach.
    ToggleFreezeTitles(*app, FreezeWanted::Freeze);  // rows 6 to 8 frozen, 1 to 5 out of reach
    Search(u"x");
    Go(0, 20);
    // A21 is found from itself, and the search on passes over A2 in the rows out of reach and
    // returns to A21, which ends it.
    EXPECT_TRUE(FindNextCell(*app, true));
    EXPECT_FALSE(FindNextCell(*app, false));
    EXPECT_EQ(Active(), "A21");
}

TEST_F(FindTest, GoToSelectsATypedReferenceAndKeepsTheDialogOpenOnAnError) {
    harness.Command(ID_INSERT_WORKSHEET);
    ActivateSheet(*app->doc, 0);
    // A lone "B" is refused with a message, and the dialog stays open with the text for
    // correcting.
    Run(ID_EDIT_GOTO, {[](HWND d) {
                           SetDlgItemTextW(d, IDC_GOTO_REFERENCE, u"B");
                           SendMessageW(d, WM_COMMAND, IDOK, 0);
                       },
                       [](HWND d) {
                           // Still open, the text kept for correction.
                           EXPECT_EQ(Text(d, IDC_GOTO_REFERENCE), u"B");
                           SetDlgItemTextW(d, IDC_GOTO_REFERENCE, u"Sheet2!B3:C4");
                           SendMessageW(d, WM_COMMAND, IDOK, 0);
                       }});
    EXPECT_EQ(MessageTexts(), (std::vector<std::u16string>{u"Unexpected token | Lumo"}));
    // The sheet-qualified reference switches to the second sheet, and the tab bar follows.
    ASSERT_EQ(ActiveSheetOf(*app), app->doc->sheets[1]);
    EXPECT_EQ(app->tabBar->current, 1);
    EXPECT_EQ(Selected(), "B3:C4");
    EXPECT_EQ(Active(), "B3");

    struct Case {
        const char16_t* text;
        bool taken;
        const char* range;
    } cases[] = {
        {u"D7", true, "D7"},     {u"sheet1!a1:b2 ", true, "A1:B2"}, {u"$C$3", true, "C3"},
        {u"A1:B", false, ""},    {u"Nosuch!A1", false, ""},         {u"", false, ""},
        {u"A1 junk", false, ""},
    };
    for (const Case& c : cases) {
        // Case and a trailing space do not matter and "$" signs are accepted. An incomplete range,
        // an unknown sheet, an empty text or trailing words are refused.
        EXPECT_EQ(GoToReference(*app, c.text), c.taken) << Utf16ToUtf8(c.text);
        if (c.taken) {
            EXPECT_EQ(Selected(), c.range) << Utf16ToUtf8(c.text);
        }
        // Clearing the error after each case keeps a refusal from carrying over into the next one.
        ClearAppError();
    }
}

TEST_F(FindTest, GoToRangeScrollsToTheFirstCellOnly) {
    GoToRange(*app, CellRange{100, 10, 600, 40});
    EXPECT_EQ(Active(), "K101");
    // Rows 100 to 600 and columns 10 to 40 give K101:AO601, with the first cell active.
    EXPECT_EQ(Selected(), "K101:AO601");
    EXPECT_LE(Sheet().topRow, 100);
    // The view scrolls only far enough to show K101, not the whole range.
    EXPECT_GT(Sheet().topRow, 80);
    EXPECT_LE(Sheet().leftColumn, 10);
}

TEST_F(FindTest, SortOnOneCellSelectsTheRegionFromItsFirstCell) {
    Enter(0, 0, u"pear");
    Enter(0, 1, u"apple");
    Enter(1, 0, u"3");
    Enter(1, 1, u"1");
    Go(1, 1);
    // Pressing OK without changes sorts the region around B2; the selection becomes A1:B2 from its
    // first cell, with apple now first.
    Run(ID_TOOLS_SORT, {[](HWND d) { SendMessageW(d, WM_COMMAND, IDOK, 0); }});
    EXPECT_EQ(Selected(), "A1:B2");
    EXPECT_EQ(Active(), "A1");
    EXPECT_EQ(CellText(0, 0), u"apple");
}

TEST_F(FindTest, ZoomTakes25To200AndRefusesTheRest) {
    std::u16string shown;
    Run(ID_VIEW_ZOOMCUSTOM, {[&](HWND d) {
            shown = Text(d, IDC_ZOOM_VALUE);
            // Each refused value raises its own message box and keeps the dialog open, so all five
            // refusals come from one dialog.
            for (const char16_t* refused : {u"24", u"201", u"abc", u"-100", u""}) {
                SetDlgItemTextW(d, IDC_ZOOM_VALUE, refused);
                SendMessageW(d, WM_COMMAND, IDOK, 0);
            }
            SetDlgItemTextW(d, IDC_ZOOM_VALUE, u"25");
            SendMessageW(d, WM_COMMAND, IDOK, 0);
        }});
    // The dialog opens with the current zoom, 100 at first and 25 the second time.
    EXPECT_EQ(shown, u"100");
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>(5, u"The number must be between 25 and 200. | Lumo"));
    EXPECT_EQ(Sheet().zoom, 25);
    Run(ID_VIEW_ZOOMCUSTOM, {[&](HWND d) {
            shown = Text(d, IDC_ZOOM_VALUE);
            SetDlgItemTextW(d, IDC_ZOOM_VALUE, u"200");
            SendMessageW(d, WM_COMMAND, IDOK, 0);
        }});
    EXPECT_EQ(shown, u"25");
    EXPECT_EQ(Sheet().zoom, 200);
    // Cancel leaves the zoom at 200.
    Run(ID_VIEW_ZOOMCUSTOM, {[&](HWND d) { SendMessageW(d, WM_COMMAND, IDCANCEL, 0); }});
    EXPECT_EQ(Sheet().zoom, 200);
}

}  // namespace
