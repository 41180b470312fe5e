// The menu and toolbar states: what is greyed, checked and retitled in each
// state of the program.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "lumo_fixture.h"
#include "platform/controls/commctrl.h"
#include "platform/user/menu.h"
#include "sheetapp/program/bands.h"
#include "sheetapp/program/commands.h"
#include "sheetapp/program/commandui.h"
#include "sheetapp/res/ids.h"

namespace {

using CommandUiTest = LumoTest;

TEST_F(CommandUiTest, AZoomItemIsCheckedOnlyAtItsOwnZoom) {
    struct Case {
        int zoom;
        UINT checked;  // 0: none
    } cases[] = {{70, ID_VIEW_ZOOM70},   {75, 0}, {80, ID_VIEW_ZOOM80}, {90, ID_VIEW_ZOOM90},
                 {100, ID_VIEW_ZOOM100}, {120, 0}};
    for (const Case& c : cases) {
        Sheet().zoom = c.zoom;
        CommandUi ui = ComputeCommandUi(*app);
        for (UINT id : {ID_VIEW_ZOOM70, ID_VIEW_ZOOM80, ID_VIEW_ZOOM90, ID_VIEW_ZOOM100})
            EXPECT_EQ(ui.menuChecked[id], id == c.checked) << "zoom " << c.zoom << " item " << id;
    }
}

TEST_F(CommandUiTest, AnOpenEditGreysAllButTheEditorsCommands) {
    SendMessageW(app->hwndMain, WM_CHAR, u'4', 0);
    ASSERT_TRUE(app->formulaBar.editing);
    CommandUi ui = ComputeCommandUi(*app);
    for (UINT id : MenuItemList()) {
        // Clear All and Contents clear the editor's selection (Delete).
        const bool open = id == ID_EDIT_CUT || id == ID_EDIT_COPY || id == ID_EDIT_PASTE || id == ID_INSERT_FUNCTION ||
                          id == ID_INSERT_NAME || id == ID_INSERT_DEFINENAME || id == ID_EDIT_UNDO ||
                          id == ID_EDIT_CLEARALL || id == ID_EDIT_CLEARCONTENTS;
        if (id != ID_EDIT_UNDO) {
            EXPECT_EQ(ui.menuEnabled[id], open) << id;
        }
    }
    for (UINT id : {ID_FILE_NEW, ID_FILE_SAVE, ID_TOOL_BOLD, ID_EDIT_FIND, ID_INSERT_CHART})
        EXPECT_FALSE(ui.buttonEnabled[id]) << id;
    // Ctrl+S while editing reaches nothing: the edit stays open with its text.
    SendMessageW(app->hwndMain, WM_COMMAND, ID_FILE_SAVE, 0);
    EXPECT_TRUE(app->formulaBar.editing);
    EXPECT_EQ(app->doc->modified, 0u);
    EXPECT_EQ(CellText(0, 0), u"");
}

TEST_F(CommandUiTest, AProtectedSheetKeepsOnlyTheHarmlessCommands) {
    Sheet().protectedFlag = 1;
    CommandUi ui = ComputeCommandUi(*app);
    for (UINT id : {ID_FILE_NEW, ID_FILE_SAVE, ID_EDIT_COPY, ID_VIEW_ZOOM70, ID_EDIT_FIND, ID_TOOLS_PROTECTSHEET})
        EXPECT_TRUE(ui.menuEnabled[id]) << id;
    for (UINT id : {ID_EDIT_CUT, ID_EDIT_PASTE, ID_FORMAT_CELLS, ID_EDIT_FILLDOWN, ID_TOOLS_SORT})
        EXPECT_FALSE(ui.menuEnabled[id]) << id;
    EXPECT_EQ(ui.menuText[ID_TOOLS_PROTECTSHEET], u"Unprotect &Sheet");
    EXPECT_FALSE(ui.buttonEnabled[ID_TOOL_BOLD]);
    EXPECT_TRUE(ui.buttonEnabled[ID_EDIT_FIND]);
}

}  // namespace

// ---- A command is one row ---------------------------------------------------

// Lumo with one more row in its command table, a command the tests make up:
// enabled only when no edit is open and nothing is protected, with a button
// of its own that leads the toolbar. Its menu item and accelerator stand for
// the lines a real command adds to the resources.
class NewCommandTest : public LumoTest {
protected:
    static constexpr UINT kWipe = 40990;
    static constexpr int kWipeImage = 17;  // a picture of the strip no button uses
    static inline int runs = 0;

    static void Wipe(App&, const CommandRow&, UINT) { ++runs; }

    void SetUp() override {
        runs = 0;
        rows.push_back(
            {.id = kWipe, .run = Wipe, .modes = kInFree, .menuItem = true, .button = {kWipeImage, IDS_TIP_FIND, true}});
        rows.insert(rows.end(), LumoCommands().begin(), LumoCommands().end());
        UseCommands(rows);
        LumoTest::SetUp();
        HMENU edit = GetSubMenu(GetMainMenu(*app), 1);
        ASSERT_TRUE(edit);
        AppendMenuW(edit, MF_STRING, kWipe, u"&Wipe\tCtrl+K");
        UpdateCommandUI(*app);
    }
    void TearDown() override {
        LumoTest::TearDown();
        UseCommands(LumoCommands());
    }

    // The centre of a command bar's button, on the screen.
    static POINT ButtonCentre(HWND bar, int index) {
        RECT r{};
        SendMessageW(bar, TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(bar, &p);
        return p;
    }
    // Edit > Wipe: Alt+E opens the menu, the item's letter chooses it.
    void ChooseFromMenu() {
        harness.WhenIdle([] { display::TypeText(u"w"); });
        ASSERT_TRUE(harness.Key("Alt+E"));
        harness.PumpUntilIdle();
    }
    void PressCtrlK() {
        const ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'K', WORD(kWipe)}};
        HACCEL table = CreateAcceleratorTableW(keys, 1);
        KeyThroughLoop("Ctrl+K", table);
        DestroyAcceleratorTable(table);
    }
    void TapButton() {
        HWND toolbar = GetToolbar(*app);
        const POINT p = ButtonCentre(toolbar, int(SendMessageW(toolbar, TB_COMMANDTOINDEX, kWipe, 0)));
        harness.Tap(p.x, p.y);
        harness.PumpUntilIdle();
    }
    bool ItemGreyed() { return GetMenuState(GetMainMenu(*app), kWipe, MF_BYCOMMAND) & MF_GRAYED; }
    bool ButtonEnabled() { return SendMessageW(GetToolbar(*app), TB_ISBUTTONENABLED, kWipe, 0) != 0; }

    std::vector<CommandRow> rows;
};

TEST_F(NewCommandTest, ItIsReachedFromTheMenuTheAcceleratorAndTheToolbar) {
    HWND toolbar = GetToolbar(*app);
    // Its button comes first, after the gap its row asks for, with its picture.
    TBBUTTON gap{}, button{}, next{};
    SendMessageW(toolbar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&gap));
    SendMessageW(toolbar, TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&button));
    SendMessageW(toolbar, TB_GETBUTTON, 2, reinterpret_cast<LPARAM>(&next));
    EXPECT_TRUE(gap.fsStyle & TBSTYLE_SEP);
    EXPECT_EQ(UINT(button.idCommand), kWipe);
    EXPECT_EQ(button.iBitmap, kWipeImage);
    EXPECT_EQ(UINT(next.idCommand), UINT(ID_FILE_NEW));
    EXPECT_FALSE(ItemGreyed());
    EXPECT_TRUE(ButtonEnabled());

    ChooseFromMenu();
    EXPECT_EQ(runs, 1);
    PressCtrlK();
    EXPECT_EQ(runs, 2);
    TapButton();
    EXPECT_EQ(runs, 3);
}

TEST_F(NewCommandTest, ItIsGreyedAndRefusedWhereItsRowSays) {
    struct Case {
        const char* state;
        std::function<void()> enter, leave;
    } cases[] = {
        {"protected sheet", [&] { Sheet().protectedFlag = 1; }, [&] { Sheet().protectedFlag = 0; }},
        {"open edit", [&] { SendMessageW(app->hwndMain, WM_CHAR, u'4', 0); },
         [&] { SendMessageW(app->hwndMain, WM_COMMAND, IDC_FMLBAR_CANCEL, 0); }},
    };
    for (const Case& c : cases) {
        c.enter();
        UpdateCommandUI(*app);
        EXPECT_TRUE(ItemGreyed()) << c.state;
        EXPECT_FALSE(ButtonEnabled()) << c.state;
        PressCtrlK();
        SendMessageW(app->hwndMain, WM_COMMAND, kWipe, 0);
        EXPECT_EQ(runs, 0) << c.state;
        c.leave();
        UpdateCommandUI(*app);
        EXPECT_FALSE(ItemGreyed()) << c.state;
        EXPECT_TRUE(ButtonEnabled()) << c.state;
    }
}
