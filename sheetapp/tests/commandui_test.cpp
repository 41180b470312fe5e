// The menu and toolbar states: what is greyed, checked and retitled in each
// state of the program.
#include <gtest/gtest.h>

#include "lumo_fixture.h"
#include "sheetapp/program/commandui.h"
#include "sheetapp/res/ids.h"

namespace {

using CommandUiTest = LumoTest;

TEST_F(CommandUiTest, AZoomItemIsCheckedOnlyAtItsOwnZoom) {
    struct Case {
        int zoom;
        UINT checked;  // 0: none
    } cases[] = {{70, ID_VIEW_ZOOM70}, {75, 0}, {80, ID_VIEW_ZOOM80}, {90, ID_VIEW_ZOOM90}, {100, ID_VIEW_ZOOM100},
                 {120, 0}};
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
