// The Options sheet, custom lists as Fill uses them, and Paste Special.
#include <gtest/gtest.h>

#include "engine/edit/editcommands.h"
#include "engine/edit/undo.h"
#include "lumo_fixture.h"
#include "platform/controls/propsheet.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/customlists.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/dialogs/options.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/cell_edit.h"
#include "engine/model/session.h"

namespace {

class OptionsTest : public LumoTest {
protected:
    // While the modal Options sheet runs, it is the active window.
    HWND PropertySheet() { return GetActiveWindow(); }
    HWND Page() { return PropSheet_GetCurrentPageHwnd(PropertySheet()); }
    void ShowPage(int index) { PropSheet_SetCurSel(PropertySheet(), nullptr, index); }
    // Sends BN_CLICKED to the current page with the control's handle, as a real click would.
    void Click(int control) {
        SendMessageW(Page(), WM_COMMAND, MAKEWPARAM(control, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(Page(), control)));
    }
    // The modal sheet blocks SendMessageW, so the steps are queued to run once the loop is idle
    // inside it. IdleStepsLeft of 0 confirms they ran before the sheet closed.
    void RunOptions(std::function<void()> steps) {
        harness.WhenIdle(std::move(steps));
        SendMessageW(app->hwndMain, WM_COMMAND, ID_TOOLS_OPTIONS, 0);
        harness.PumpUntilIdle();
        EXPECT_EQ(harness.IdleStepsLeft(), 0u);
    }
};

TEST_F(OptionsTest, FillContinuesTheCustomListsAfterTheirLastItem) {
    Enter(0, 0, u"Dec");
    Enter(1, 0, u"saturday");
    Select(0, 0, 1, 3);
    RecordFill(UndoHistoryOf(CurrentSession()), true, true);
    // Dec is the last item of a list, so the fill wraps to Jan, then Feb.
    EXPECT_EQ(CellText(0, 1), u"Jan");
    EXPECT_EQ(CellText(0, 2), u"Feb");
    // The fill takes the list's own casing, so "saturday" continues as "Sunday".
    EXPECT_EQ(CellText(1, 1), u"Sunday");
}

TEST_F(OptionsTest, ImportTakesTheSelectionsTextsColumnByColumn) {
    Enter(0, 0, u"North");
    Enter(0, 1, u"South");
    Enter(1, 0, u"East");
    Enter(1, 1, u"4");
    Enter(2, 0, u"=\"We\"&\"st\"");
    const size_t lists = app->customLists.size();
    Select(0, 0, 2, 1);
    // Texts are read column by column: North and South, then East; the number 4 is skipped and the
    // formula's text result West is kept. Each text ends with ",".
    EXPECT_TRUE(ImportCustomList(*app, app->customLists));
    ASSERT_EQ(app->customLists.size(), lists + 1);
    EXPECT_EQ(app->customLists.back(), u"North,South,East,West,");
    Select(1, 1, 1, 3);  // a number and empty cells
    // Nothing usable to import: it fails and no list is added.
    EXPECT_FALSE(ImportCustomList(*app, app->customLists));
    EXPECT_EQ(app->customLists.size(), lists + 1);
}

TEST_F(OptionsTest, AnImportStopsAtTheFirstTextThatWouldReachTheLimit) {
    // After the first text the list holds 1801 units. Adding the second would make 1801 + 1200 =
    // 3001, so the import stops there and the short third text is not taken either.
    const std::u16string long1(1800, u'a'), long2(1199, u'b'), long3(2, u'c');
    Enter(0, 0, long1);
    Enter(0, 1, long2);
    Enter(0, 2, long3);
    Select(0, 0, 0, 2);
    ASSERT_TRUE(ImportCustomList(*app, app->customLists));
    EXPECT_EQ(app->customLists.back(), long1 + u",");
}

TEST_F(OptionsTest, TheFullScreenZoomIsHeldTo25To200) {
    struct Case {
        const char16_t* text;
        int zoom;
    } cases[] = {{u"90", 90}, {u"10", 25}, {u"500", 200}, {u"", 25}, {u"abc", 25}, {u"99999999999", 200}};
    for (const Case& c : cases) EXPECT_EQ(FullScreenZoomFromText(c.text), c.zoom);
}

TEST_F(OptionsTest, OkAppliesThePagesAndTheSheetReopensOnThePageLeft) {
    app->doc->modified = 0;
    RunOptions([&] {
        // The sheet opens on the page that holds the formula bar checkbox, with that box checked.
        EXPECT_EQ(IsDlgButtonChecked(Page(), IDC_OPT_FORMULABAR), UINT(BST_CHECKED));
        CheckDlgButton(Page(), IDC_OPT_FORMULABAR, BST_UNCHECKED);
        CheckDlgButton(Page(), IDC_OPT_GRIDLINES, BST_UNCHECKED);
        ShowPage(kOptionsGeneral);
        // Choice 1 of the move-after-Enter combo becomes moveEnter 1.
        SendDlgItemMessageW(Page(), IDC_OPT_MOVEENTER, CB_SETCURSEL, 1, 0);
        // 500 is stored held to 200.
        SetDlgItemTextW(Page(), IDC_OPT_FSZOOM, u"500");
        CheckDlgButton(Page(), IDC_OPT_FSZOOMLIMIT, BST_UNCHECKED);
        SendMessageW(PropertySheet(), WM_COMMAND, IDOK, 0);
    });
    EXPECT_FALSE(app->formulaBar.shown);
    // Hiding the formula bar also removes its edit control, and showing it brings the control back
    // (checked at the end).
    EXPECT_EQ(app->formulaBar.edit, nullptr);
    EXPECT_EQ(Sheet().showGridlines, 0);
    EXPECT_EQ(Sheet().showHeaders, 1);
    EXPECT_EQ(app->moveEnter, 1);
    EXPECT_EQ(app->fullScreenZoom, 200);
    EXPECT_EQ(app->fullScreenZoomLimit, 0);
    // The page showing at OK is remembered for the next opening.
    EXPECT_EQ(app->optionsPage, kOptionsGeneral);
    EXPECT_EQ(app->doc->modified, 1u);
    // Options changes mark the document modified but add no undo entry.
    EXPECT_EQ(UndoDescription(UndoHistoryOf(CurrentSession())), nullptr);

    // Reopened on General; the bar comes back.
    RunOptions([&] {
        // The zoom field exists only on General, so finding it shows the sheet reopened there.
        EXPECT_NE(GetDlgItem(Page(), IDC_OPT_FSZOOM), nullptr);
        ShowPage(kOptionsView);
        CheckDlgButton(Page(), IDC_OPT_FORMULABAR, BST_CHECKED);
        SendMessageW(PropertySheet(), WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(app->formulaBar.shown);
    EXPECT_NE(app->formulaBar.edit, nullptr);
}

TEST_F(OptionsTest, CustomListChangesStayAfterCancel) {
    Enter(0, 0, u"Low");
    Enter(0, 1, u"High");
    Select(0, 0, 0, 1);
    const CustomLists before = app->customLists;
    RunOptions([&] {
        ShowPage(kOptionsLists);
        HWND box = GetDlgItem(Page(), IDC_LISTS_LIST);
        EXPECT_EQ(SendMessageW(box, LB_GETCOUNT, 0, 0), LRESULT(before.size()));
        WCHAR first[200] = {};
        SendMessageW(box, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
        EXPECT_EQ(std::u16string(first) + u",", before[0]);  // shown without the final ","
        Click(IDC_LISTS_DELETE);                             // the first list
        // Import appends Low,High and selects it. After one delete, the last index is
        // before.size() - 1.
        Click(IDC_LISTS_IMPORT);
        EXPECT_EQ(SendMessageW(box, LB_GETCURSEL, 0, 0), LRESULT(before.size() - 1));
        SendMessageW(PropertySheet(), WM_COMMAND, IDCANCEL, 0);
    });
    ASSERT_EQ(app->customLists.size(), before.size());
    // Cancel keeps both list changes: the old first list is gone and the import sits last.
    EXPECT_EQ(app->customLists.front(), before[1]);
    EXPECT_EQ(app->customLists.back(), u"Low,High,");
}

class PasteSpecialTest : public OptionsTest {
protected:
    // Queues the dialog steps before opening Paste Special, since the modal dialog blocks the
    // sending call.
    void PasteSpecial(bool contents, bool formats, UINT button) {
        harness.WhenIdle([=] {
            HWND dialog = GetActiveWindow();
            CheckDlgButton(dialog, IDC_PASTE_CONTENTS, contents ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dialog, IDC_PASTE_FORMATS, formats ? BST_CHECKED : BST_UNCHECKED);
            SendMessageW(dialog, WM_COMMAND, button, 0);
        });
        SendMessageW(app->hwndMain, WM_COMMAND, ID_EDIT_PASTESPECIAL, 0);
        harness.PumpUntilIdle();
        EXPECT_EQ(harness.IdleStepsLeft(), 0u);
    }
    int Format(int column, int row) {
        // The number format of the style applied to the cell.
        return StyleNumberFormat(StyleAt(app->doc->styles, SheetCellStyle(Sheet(), column, row)));
    }
};

TEST_F(PasteSpecialTest, TheChoiceHoldsForOnePasteOnly) {
    Enter(0, 0, u"12%");
    Select(0, 0, 0, 0);
    SendMessageW(app->hwndMain, WM_COMMAND, ID_EDIT_COPY, 0);
    const int percent = Format(0, 0);
    const int general = Format(1, 0);
    ASSERT_NE(percent, general);

    Select(1, 0, 1, 0);
    // Formats only: B1 stays empty but gets the percent format.
    PasteSpecial(false, true, IDOK);
    EXPECT_EQ(CellText(1, 0), u"");
    EXPECT_EQ(Format(1, 0), percent);
    // After the paste the stored choice is back to including contents, so it held for that paste
    // only.
    EXPECT_EQ(app->doc->pasteSpecial.contents, 1u);

    Select(2, 0, 2, 0);
    PasteSpecial(false, true, IDCANCEL);
    // C1 keeps the general format.
    EXPECT_EQ(Format(2, 0), general);  // Cancel pastes nothing

    SendMessageW(app->hwndMain, WM_COMMAND, ID_EDIT_PASTE, 0);
    // A plain paste brings both value and format.
    EXPECT_DOUBLE_EQ(Value(2, 0)->Number(), 0.12);
    EXPECT_EQ(Format(2, 0), percent);

    // Undo of the special paste restores the cell exactly.
    harness.Key("Escape");
    // The first undo reverses the plain paste to C1, the second the special paste to B1.
    UndoRun(UndoHistoryOf(CurrentSession()));
    UndoRun(UndoHistoryOf(CurrentSession()));
    EXPECT_EQ(Format(1, 0), general);
}

}  // namespace
