// Insert Name, Define Name and Quick Entry, driven through their dialogs.
#include <functional>
#include <string>
#include <vector>

#include "engine/edit/context.h"
#include "engine/model/heap.h"
#include "engine/formula/formulatext.h"
#include "engine/formula/namedefs.h"
#include "engine/model/names.h"
#include "engine/edit/undo.h"
#include "lumo_fixture.h"
#include "platform/base/text.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/dialogs/names.h"
#include "sheetapp/grid/formulabar_control.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/selection.h"
#include "engine/model/session.h"

namespace {

using Step = std::function<void(HWND)>;

class NamesTest : public LumoTest {
protected:
    NameArray& Names() { return *app->doc->names; }
    // The items of a combo box or a list box.
    static std::vector<std::u16string> Items(HWND dialog, int id, bool combo) {
        std::vector<std::u16string> items;
        const int count = int(SendDlgItemMessageW(dialog, id, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            WCHAR text[512] = {};
            const UINT get = combo ? CB_GETLBTEXT : LB_GETTEXT;
            SendDlgItemMessageW(dialog, id, get, WPARAM(i), reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }
    // A name as a file brings it, stored under its text as it stands.
    void DefineRaw(const char16_t* name, const char16_t* formula) { ASSERT_GE(DefineName(Names(), name, formula), 0); }
    // The active cell is set first so that SelectRange extends from it to the far corner;
    // arguments come as column then row, but PackedCell takes row then column, so Select(1, 1, 2,
    // 4) gives B2:C5.
    void Select(int col1, int row1, int col2, int row2) {
        SheetSelection& sel = Sheet().selection;
        sel.active = PackedCell{uint16_t(row1), uint16_t(col1)};
        SelectRange(*app, sel.active, PackedCell{uint16_t(row2), uint16_t(col2)}, sel, 0, false);
    }
};

// Each case pairs a stored name with what NameDisplayText should show. A leading code from the
// known set becomes its text even with units after it ("\x07x" shows Print_Titles). A code outside
// the set ("\x0D") and plain or empty names come back unchanged.
TEST_F(NamesTest, BuiltInNamesShowAsTheirTexts) {
    struct Case {
        std::u16string name, shown;
    } cases[] = {
        {u"\x01", u"Auto_Open"},     {u"\x06", u"Print_Area"}, {u"\x0C", u"Sheet_Title"},
        {u"\x0D", u"\x0D"},          {u"Tax", u"Tax"},         {u"", u""},
        {u"\x07x", u"Print_Titles"},
    };
    // The shown text, converted to UTF-8, labels whichever case fails.
    for (const Case& c : cases) EXPECT_EQ(NameDisplayText(c.name.c_str()), c.shown) << Utf16ToUtf8(c.shown);
    EXPECT_EQ(NameDisplayText(nullptr), u"");
}

// One Define Name session adds and deletes names through the combo box. The steps read each result
// while the dialog is still open, and it is closed with Cancel.
TEST_F(NamesTest, DefineNameShowsTheSelectionAddsSelectsAndDeletes) {
    DefineRaw(u"Rate", u"=0.2");
    Select(1, 1, 2, 4);  // B2:C5
    std::u16string formula;
    std::vector<std::u16string> opened, added, deleted;
    std::u16string selected;
    Run(ID_INSERT_DEFINENAME, {[&](HWND d) {
            // On opening, the formula box holds the current selection as an absolute reference.
            formula = Text(d, IDC_NAME_FORMULA);
            opened = Items(d, IDC_NAME_COMBO, true);
            // No name is selected when the dialog opens, even though Rate exists.
            EXPECT_EQ(SendDlgItemMessageW(d, IDC_NAME_COMBO, CB_GETCURSEL, 0, 0), -1);
            SetDlgItemTextW(d, IDC_NAME_COMBO, u"Block");
            // Add puts the typed name at the end of the combo list and leaves it selected.
            Click(d, IDC_NAME_ADD);
            added = Items(d, IDC_NAME_COMBO, true);
            selected = Text(d, IDC_NAME_COMBO);
            // Delete acts on the selected name, Block; the box then falls back to the first
            // remaining name and loads its formula.
            Click(d, IDC_NAME_DELETE);
            deleted = Items(d, IDC_NAME_COMBO, true);
            EXPECT_EQ(Text(d, IDC_NAME_COMBO), u"Rate");  // the first name, with its formula
            EXPECT_EQ(Text(d, IDC_NAME_FORMULA), u"=0.2");
            SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
        }});
    EXPECT_EQ(formula, u"=$B$2:$C$5");
    EXPECT_EQ(opened, (std::vector<std::u16string>{u"Rate"}));
    EXPECT_EQ(added, (std::vector<std::u16string>{u"Rate", u"Block"}));
    EXPECT_EQ(selected, u"Block");
    EXPECT_EQ(deleted, (std::vector<std::u16string>{u"Rate"}));
    // Insert Name still lists the deleted name (sorted).
    std::vector<std::u16string> listed;
    // Cancel after Add does not take the new name back, so Insert Name lists both names, sorted by
    // text.
    Run(ID_INSERT_NAME, {[&](HWND d) {
            listed = Items(d, IDC_NAME_LIST, false);
            SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
        }});
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"Block", u"Rate"}));
    // No undo entry was recorded, so name edits stay out of the undo history.
    EXPECT_EQ(UndoDescription(UndoHistoryOf(CurrentSession())), nullptr);
}

// The dialogs serve the active sheet: they list the names its formulas see
// (its own, and the workbook's of other texts), and Add changes the name
// the sheet sees, in that name's scope.
TEST_F(NamesTest, TheDialogsServeTheActiveSheetsNames) {
    while (app->doc->sheets.size < 2) ASSERT_NE(WorkbookAddSheet(*app->doc, nullptr), nullptr);
    // Tax is defined in workbook scope at index 0, and again for sheet 1 (the fourth argument) at
    // index 1; Own exists only on sheet 1, at index 2.
    DefineRaw(u"Tax", u"=1");
    ASSERT_EQ(DefineName(Names(), u"Tax", u"=2", 1), 1);
    ASSERT_EQ(DefineName(Names(), u"Own", u"=3", 1), 2);
    // Opens Insert Name, copies its list, and cancels.
    auto listed = [&] {
        std::vector<std::u16string> items;
        Run(ID_INSERT_NAME, {[&](HWND d) {
                items = Items(d, IDC_NAME_LIST, false);
                SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
            }});
        return items;
    };
    // Records the combo's items as the dialog opens, then types a name and formula, clicks Add and
    // cancels.
    auto define = [&](const char16_t* name, const char16_t* formula) {
        std::vector<std::u16string> items;
        Run(ID_INSERT_DEFINENAME, {[&](HWND d) {
                items = Items(d, IDC_NAME_COMBO, true);
                SetDlgItemTextW(d, IDC_NAME_COMBO, name);
                SetDlgItemTextW(d, IDC_NAME_FORMULA, formula);
                Click(d, IDC_NAME_ADD);
                SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
            }});
        return items;
    };
    // Sheet 0 sees only the workbook's Tax.
    EXPECT_EQ(listed(), (std::vector<std::u16string>{u"Tax"}));
    // "TAX" matches Tax without regard to case, so Add rewrites index 0 to "=4" instead of adding
    // a name.
    EXPECT_EQ(define(u"TAX", u"=4"), (std::vector<std::u16string>{u"Tax"}));
    ActivateSheet(*app->doc, 1);
    // Sheet 1 sees one Tax, its own, which hides the workbook's. Insert Name sorts, giving Own
    // before Tax, while the Define Name combo (next line) lists Tax first.
    EXPECT_EQ(listed(), (std::vector<std::u16string>{u"Own", u"Tax"}));
    EXPECT_EQ(define(u"tax", u"=5"), (std::vector<std::u16string>{u"Tax", u"Own"}));
    // Neither Add created an entry: "tax" on sheet 1 replaced the sheet-scoped Tax at index 1.
    ASSERT_EQ(Names().size, 3);
    WCHAR text[kFormulaTextUnits];
    // Expected formula text for each table index: the workbook Tax, the sheet-1 Tax and Own.
    const std::pair<int, const char16_t*> kExpected[] = {{0, u"=4"}, {1, u"=5"}, {2, u"=3"}};
    for (const auto& [index, formula] : kExpected) {
        NameToText(Names(), index, text);
        EXPECT_EQ(std::u16string(text), formula) << index;
    }
    EXPECT_EQ(Names()[0].sheet, kWorkbookScope);
    EXPECT_EQ(Names()[1].sheet, 1);
}

TEST_F(NamesTest, AnInvalidFormulaIsReportedAndBothTextsStay) {
    std::u16string name, formula;
    Run(ID_INSERT_DEFINENAME, {[&](HWND d) {
            SetDlgItemTextW(d, IDC_NAME_COMBO, u"Bad");
            SetDlgItemTextW(d, IDC_NAME_FORMULA, u"=1+");
            // The harness records each message box it shows. Exactly one means OK reported the bad
            // formula once and did not close or retry.
            SendMessageW(d, WM_COMMAND, IDOK, 0);  // acts as Add: stays open
            name = Text(d, IDC_NAME_COMBO);
            formula = Text(d, IDC_NAME_FORMULA);
            SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
        }});
    EXPECT_EQ(name, u"Bad");
    EXPECT_EQ(formula, u"=1+");
    int boxes = 0;
    for (const auto& call : harness.Calls()) boxes += call.kind == "messagebox";
    EXPECT_EQ(boxes, 1);
    // The name was not stored.
    EXPECT_EQ(FindDefinedName(Names(), u"Bad"), -1);
}

// A1 holds =Tax*2, so redefining Tax from =1 (giving 2) to =21 must give 42 right after OK.
TEST_F(NamesTest, ANameRedefinedWithOkIsUsedAtOnceByTheWorkbook) {
    DefineRaw(u"Tax", u"=1");
    Enter(0, 0, u"=Tax*2");
    ASSERT_NE(Value(0, 0), nullptr);
    EXPECT_EQ(Value(0, 0)->Number(), 2);
    // Cleared so that the check below can only pass if OK marks the document modified.
    app->doc->modified = 0;
    Run(ID_INSERT_DEFINENAME, {[&](HWND d) {
            SetDlgItemTextW(d, IDC_NAME_COMBO, u"Tax");
            SetDlgItemTextW(d, IDC_NAME_FORMULA, u"=21");
            SendMessageW(d, WM_COMMAND, IDOK, 0);
        }});
    EXPECT_EQ(Value(0, 0)->Number(), 42);
    EXPECT_EQ(app->doc->modified, 1u);
}

// The combo shows the stored code as Print_Area. Typing "print_area" in another case still matches
// it, so the table keeps one entry with the new formula.
TEST_F(NamesTest, ATypedBuiltInNameRedefinesThatName) {
    DefineRaw(u"\x06", u"=$A$1:$B$2");
    Run(ID_INSERT_DEFINENAME, {[&](HWND d) {
            EXPECT_EQ(Items(d, IDC_NAME_COMBO, true), (std::vector<std::u16string>{u"Print_Area"}));
            SetDlgItemTextW(d, IDC_NAME_COMBO, u"print_area");
            SetDlgItemTextW(d, IDC_NAME_FORMULA, u"=$C$3");
            SendMessageW(d, WM_COMMAND, IDOK, 0);
        }});
    ASSERT_EQ(Names().size, 1);
    WCHAR text[1000];
    NameToText(Names(), 0, text);
    EXPECT_EQ(std::u16string(text), u"=$C$3");
}

TEST_F(NamesTest, DeleteLeavesTheNamesAloneOnceTheSelectedNameIsTypedOver) {
    DefineRaw(u"Rate", u"=0.2");
    Run(ID_INSERT_DEFINENAME, {[&](HWND d) {
            // CB_SETCURSEL sends no notification, so CBN_SELCHANGE is sent by hand to make the
            // dialog load Rate's formula.
            SendDlgItemMessageW(d, IDC_NAME_COMBO, CB_SETCURSEL, 0, 0);
            SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_NAME_COMBO, CBN_SELCHANGE), 0);
            EXPECT_EQ(Text(d, IDC_NAME_FORMULA), u"=0.2");
            SetDlgItemTextW(d, IDC_NAME_COMBO, u"Other");
            // Delete goes by the typed text "Other", which names nothing, so Rate must survive.
            Click(d, IDC_NAME_DELETE);
            SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
        }});
    // Rate's entry still holds its program, which is what this test takes as not deleted.
    EXPECT_NE(Names()[0].program, nullptr);
}

TEST_F(NamesTest, InsertNameStartsAnEditOrPutsTheNameAtTheCaret) {
    DefineRaw(u"\x06", u"=$A$1:$B$2");
    DefineRaw(u"Rate", u"=0.2");
    // No edit open: one begins with "=" and the name.
    Run(ID_INSERT_NAME, {[&](HWND d) {
            // The list is sorted by display text, so the built-in Print_Area comes before Rate.
            EXPECT_EQ(Items(d, IDC_NAME_LIST, false), (std::vector<std::u16string>{u"Print_Area", u"Rate"}));
            // OK without choosing takes the first item, Print_Area.
            SendMessageW(d, WM_COMMAND, IDOK, 0);
        }});
    ASSERT_TRUE(app->formulaBar.editing);
    EXPECT_EQ(FormulaBarText(app->formulaBar), u"=Print_Area");
    // An edit open and emptied: the name at position 0 gets its "=".
    FormulaBarSetText(app->formulaBar, u"");
    Run(ID_INSERT_NAME, {[&](HWND d) { SendMessageW(d, WM_COMMAND, IDOK, 0); }});
    EXPECT_EQ(FormulaBarText(app->formulaBar), u"=Print_Area");
    // After an operator the name goes in at the caret.
    FormulaBarSetText(app->formulaBar, u"=10*");
    // The caret is at 4, just after "*" in "=10*".
    FormulaBarSelect(app->formulaBar, 4, 4);
    Run(ID_INSERT_NAME, {[&](HWND d) {
            // Index 1 is Rate; a double-click acts like OK.
            SendDlgItemMessageW(d, IDC_NAME_LIST, LB_SETCURSEL, 1, 0);
            SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_NAME_LIST, LBN_DBLCLK), 0);
        }});
    EXPECT_EQ(FormulaBarText(app->formulaBar), u"=10*Rate");
    int start = 0, end = 0;
    FormulaBarGetSelection(app->formulaBar, &start, &end);
    // The caret ends after the inserted name: 4 + 4 units of "Rate" = 8.
    EXPECT_EQ(start, 8);
}

TEST_F(NamesTest, QuickEntryListsTheColumnsTextsOnceEachInSortOrder) {
    // Default sort options compare without case, so "B" joins "b".
    CurrentSession().settings.sort = SortOptions{};
    Enter(0, 0, u"b");
    Enter(0, 1, u"a");
    Enter(0, 2, u"B");
    Enter(0, 3, u"=\"c\"");
    Enter(1, 4, u"elsewhere");
    Enter(0, 6, u"12");
    std::vector<std::u16string> texts;
    // Column 0 yields 12, a and b. The second "b" (typed "B") is dropped, the formula cell's text
    // is not offered, and column 1's text is out of range.
    for (const QuickEntryItem& item : QuickEntryItems(Sheet(), 0)) texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"12", u"a", u"b"}));

    // With the case rule on, B is a text of its own.
    CurrentSession().settings.sort.caseSensitive = 1;
    EXPECT_EQ(QuickEntryItems(Sheet(), 0).size(), 4u);
    // Reset so later tests start from default sort options.
    CurrentSession().settings.sort = SortOptions{};
}

TEST_F(NamesTest, QuickEntryOffersTheFirst51TextsMetAndCutsLongOnes) {
    // Row r holds t(59 - r), so the rows run t059 at row 0 down to t000 at row 59.
    for (int row = 0; row < 60; ++row) Enter(2, row, FormatW(u"t%03d", 59 - row));
    // Row 70 lies past the first 51 texts met, so this long text must not appear.
    Enter(2, 70, std::u16string(300, u'a'));
    const std::vector<QuickEntryItem> items = QuickEntryItems(Sheet(), 2);
    ASSERT_EQ(items.size(), kQuickEntryItemsMax);
    EXPECT_EQ(items.front().text, u"t009");  // rows 0..50 hold t059 down to t009
    EXPECT_EQ(items.back().text, u"t059");
    // Each item keeps the row it came from: t009 sits at row 59 - 9 = 50.
    EXPECT_EQ(items.front().row, 50);

    Enter(3, 0, std::u16string(300, u'a'));
    const std::vector<QuickEntryItem> cut = QuickEntryItems(Sheet(), 3);
    ASSERT_EQ(cut.size(), 1u);
    // A single 300-unit text is offered cut to kQuickEntryTextMax units.
    EXPECT_EQ(cut[0].text.size(), kQuickEntryTextMax);
}

TEST_F(NamesTest, QuickEntryEntersTheChosenTextAndMovesAsEnterDoes) {
    Enter(0, 0, u"pear");
    Enter(0, 1, u"apple");
    // The selection is set to A5, column 0 row 4, which is empty.
    SetSelection(*app, 0, 4, Sheet().selection, 0, false);
    // With this move setting the test expects each entry to step the selection down one row.
    app->moveEnter = 2;
    std::vector<std::u16string> offered;
    Run(IDC_FMLBAR_QUICKENTRY, {[&](HWND d) {
            offered = Items(d, IDC_QUICK_LIST, false);
            // Index 1 in the sorted list is pear.
            SendDlgItemMessageW(d, IDC_QUICK_LIST, LB_SETCURSEL, 1, 0);
            SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_QUICK_LIST, LBN_DBLCLK), 0);
        }});
    EXPECT_EQ(offered, (std::vector<std::u16string>{u"apple", u"pear"}));
    EXPECT_EQ(CellText(0, 4), u"pear");
    EXPECT_EQ(Sheet().selection.active.row, 5);
    // The entry is recorded for undo like typed input.
    EXPECT_EQ(std::u16string(UndoDescription(UndoHistoryOf(CurrentSession()))), u"Typing in A5");

    // An open edit gives way to the chosen text; Cancel changes nothing.
    BeginCellEdit(*app, u"pe");
    // OK takes the first item, apple, which replaces the open "pe" edit and closes it.
    Run(IDC_FMLBAR_QUICKENTRY, {[&](HWND d) { SendMessageW(d, WM_COMMAND, IDOK, 0); }});
    EXPECT_FALSE(app->formulaBar.editing);
    EXPECT_EQ(CellText(0, 5), u"apple");
    EXPECT_EQ(Sheet().selection.active.row, 6);
    // Cancel writes nothing to A7 and leaves the selection where it was.
    Run(IDC_FMLBAR_QUICKENTRY, {[&](HWND d) { SendMessageW(d, WM_COMMAND, IDCANCEL, 0); }});
    EXPECT_EQ(CellText(0, 6), u"");
    EXPECT_EQ(Sheet().selection.active.row, 6);
}

}  // namespace
