/*
 * Checks how Lumo keeps its settings under the registry key kSettingsKey: the values of a first
 * start, values that survive a SaveSettings and LoadSettings round trip, the saved layout of the
 * command bands, and the bounds LoadSettings applies to values written there by hand. Further
 * tests cover the helpers around settings, each called on its own: the used-function list, the
 * path taken from a command line, the path in a WM_COPYDATA open request, custom fill lists as
 * text, and the message shown by a dialog's help when no viewer starts. The fixture tests run on
 * LumoTest, which supplies app and harness.
 */
#include <gtest/gtest.h>

#include "engine/edit/fill.h"
#include "engine/formula/functionids.h"
#include "lumo_fixture.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/controls/commctrl.h"
#include "platform/kernel/registry.h"
#include "sheetapp/program/bands.h"
#include "sheetapp/window/customlists.h"
#include "sheetapp/program/mainwnd.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/settings.h"
#include "sheetapp/window/usedfunctions.h"

namespace {

using SettingsTest = LumoTest;

TEST_F(SettingsTest, AFirstStartUsesTheDefaults) {
    EXPECT_EQ(app->formulaBar.shown, 1u);
    EXPECT_EQ(app->moveEnter, 2);
    EXPECT_EQ(app->fullScreenZoomLimit, 1);
    EXPECT_EQ(app->fullScreenZoom, 90);
    EXPECT_EQ(std::u16string(app->files.docDir), u"\\My Documents");
    // Ten slots: three function ids in front, the rest -1 for empty.
    const int32_t used[10] = {3, 37, 5, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_TRUE(std::equal(used, used + 10, app->usedFunctions));
    ASSERT_EQ(app->customLists.size(), 5u);
    // The fifth default list ends with a comma, because each item of a list text is followed by
    // one.
    EXPECT_EQ(app->customLists[4], u"Sun,Mon,Tue,Wed,Thu,Fri,Sat,");
}

TEST_F(SettingsTest, SettingsSurviveTheNextStart) {
    app->moveEnter = 1;
    app->fullScreenZoom = 150;
    app->formulaBar.shown = 0;
    lstrcpynW(app->files.docDir, u"\\Storage Card", kPathMax);
    lstrcpynW(app->files.recentFiles[0], u"\\My Documents\\a.lu", kPathMax);
    // An empty list is saved as well and comes back as an empty entry.
    app->customLists = {u"a,b,", u""};
    app->usedFunctions[0] = 12;
    SaveSettings(*app);

    // The values are reset to the defaults of a first start, so any field that LoadSettings failed
    // to read would show its default and fail.
    App& a = *app;
    a.moveEnter = 2;
    a.fullScreenZoom = 90;
    a.formulaBar.shown = 1;
    a.files.docDir[0] = 0;
    a.files.recentFiles[0][0] = 0;
    a.customLists.clear();
    a.usedFunctions[0] = 3;
    LoadSettings(a);
    EXPECT_EQ(a.moveEnter, 1);
    EXPECT_EQ(a.fullScreenZoom, 150);
    EXPECT_EQ(a.formulaBar.shown, 0u);
    EXPECT_EQ(std::u16string(a.files.docDir), u"\\Storage Card");
    EXPECT_EQ(std::u16string(a.files.recentFiles[0]), u"\\My Documents\\a.lu");
    EXPECT_EQ(a.customLists, (CustomLists{u"a,b,", u""}));
    EXPECT_EQ(a.usedFunctions[0], 12);
}

TEST_F(SettingsTest, TheBandsComeBackAsTheyWereLeft) {
    // Changes only the style of the toolbar band, found by its id; RBBIM_STYLE leaves the band's
    // other fields alone.
    auto setToolbarStyle = [&](UINT style) {
        REBARBANDINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = RBBIM_STYLE;
        info.fStyle = style;
        const LRESULT index = SendMessageW(app->hwndBands, RB_IDTOINDEX, kToolbarBandId, 0);
        SendMessageW(app->hwndBands, RB_SETBANDINFOW, WPARAM(index), reinterpret_cast<LPARAM>(&info));
    };
    // A fresh start has the toolbar on its own row; removing RBBS_BREAK moves it beside the menu
    // and lowers the bands' height.
    const UINT twoRows = CommandBands_Height(app->hwndBands);
    setToolbarStyle(RBBS_GRIPPERALWAYS);  // the toolbar joins the menu's row
    const UINT oneRow = CommandBands_Height(app->hwndBands);
    ASSERT_LT(oneRow, twoRows);
    SaveSettings(*app);
    // Back to two rows in the window, so only LoadSettings can bring back the one-row height.
    setToolbarStyle(RBBS_GRIPPERALWAYS | RBBS_BREAK);
    LoadSettings(*app);
    EXPECT_EQ(CommandBands_Height(app->hwndBands), oneRow);

    // A record of another size is not taken.
    HKEY key = nullptr;
    // A CommandBand value of 39 bytes does not match the record size, so LoadSettings must leave
    // the two rows just set.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    BYTE shorter[39] = {};
    RegSetValueExW(key, u"CommandBand", 0, REG_BINARY, shorter, sizeof shorter);
    RegCloseKey(key);
    setToolbarStyle(RBBS_GRIPPERALWAYS | RBBS_BREAK);
    LoadSettings(*app);
    EXPECT_EQ(CommandBands_Height(app->hwndBands), twoRows);
}

TEST_F(SettingsTest, BandWidthsFromTheRegistryKeepBothBandsOnTheScreen) {
    // Two band records of kBandRestoreSize bytes, each holding little-endian fields at 0, 4, 8 and
    // 12: the record size, the band id, the style, and a width of 0x7FFFFFFF, far past any screen.
    uint8_t record[2 * kBandRestoreSize] = {};
    for (size_t i = 0; i < 2; ++i) {
        uint8_t* band = record + i * kBandRestoreSize;
        le::WriteU32(band, kBandRestoreSize);
        le::WriteU32(band + 4, i == 0 ? kMenuBandId : kToolbarBandId);
        le::WriteU32(band + 8, i == 0 ? RBBS_NOGRIPPER : RBBS_GRIPPERALWAYS);  // one row
        le::WriteU32(band + 12, 0x7FFFFFFF);
    }
    registry::WriteValue(HKEY_LOCAL_MACHINE, kSettingsKey, u"CommandBand", REG_BINARY, record, sizeof record);
    LoadSettings(*app);
    // Whatever width was stored, each bar must start on the screen, keep more than 10 pixels, and
    // end within the screen's width.
    for (HWND bar : {GetToolbar(*app), CommandBands_GetCommandBar(app->hwndBands, 0)}) {
        RECT r;
        ASSERT_TRUE(GetWindowRect(bar, &r));
        EXPECT_GE(r.left, 0);
        EXPECT_GT(r.right - r.left, 10);
        EXPECT_LE(r.right, GetSystemMetrics(SM_CXSCREEN));
    }
}

TEST_F(SettingsTest, ValuesFromTheRegistryAreBounded) {
    // An FSZoom of 0 must come back as 25, the lowest zoom LoadSettings accepts.
    registry::WriteDword(HKEY_LOCAL_MACHINE, kSettingsKey, u"FSZoom", 0);
    uint8_t used[40] = {};
    used[0] = kCmdInsert;  // an internal command, no worksheet function
    // 40 bytes are ten 32-bit ids; an id that names no worksheet function is read as -1, empty.
    registry::WriteValue(HKEY_LOCAL_MACHINE, kSettingsKey, u"UsedFn", REG_BINARY, used, sizeof used);
    // 400 characters exceed the path buffer, so DocDir is refused and the default stays.
    std::u16string longPath(400, u'x');
    registry::WriteString(HKEY_LOCAL_MACHINE, kSettingsKey, u"DocDir", longPath);
    // Lists end at ';', and "c,d," has no closing one, so only "a,b," is kept.
    registry::WriteString(HKEY_LOCAL_MACHINE, kSettingsKey, u"CLst", u"a,b,;c,d,");
    LoadSettings(*app);
    EXPECT_EQ(app->fullScreenZoom, 25);
    EXPECT_EQ(app->usedFunctions[0], -1);
    EXPECT_EQ(std::u16string(app->files.docDir), u"\\My Documents");  // too long: ignored
    EXPECT_EQ(app->customLists, (CustomLists{u"a,b,"}));              // the unterminated list is lost
}

// The id goes to the front and the others move back one place: an id already first changes
// nothing, an id further in is lifted out of its place, and in a full list the last id, 9, drops
// off.
TEST(UsedFunctions, PushMovesTheIdToTheFront) {
    struct Case {
        std::vector<int32_t> before;
        int32_t id;
        std::vector<int32_t> after;
    } cases[] = {
        {{3, 37, 5, -1, -1, -1, -1, -1, -1, -1}, 3, {3, 37, 5, -1, -1, -1, -1, -1, -1, -1}},
        {{3, 37, 5, -1, -1, -1, -1, -1, -1, -1}, 5, {5, 3, 37, -1, -1, -1, -1, -1, -1, -1}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, {10, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (Case& c : cases) {
        UsedFunctionsPush(c.before.data(), c.id);
        EXPECT_EQ(c.before, c.after) << c.id;
    }
}

TEST(CommandLine, QuotedPathsLoseTheirQuotes) {
    // 298 'a' between two quotes: 300 characters, the length at which the line is returned
    // unchanged.
    const std::u16string quoted300 = u"\"" + std::u16string(298, u'a') + u"\"";
    struct Case {
        std::u16string line, path;
    } cases[] = {
        {u"\"\\My Documents\\a b.lu\"", u"\\My Documents\\a b.lu"},
        {u"\\My Documents\\a.lu", u"\\My Documents\\a.lu"},
        {u"\"open", u"open"},
        {quoted300, quoted300},  // 300 characters or more: unchanged
        {u"", u""},
    };
    // An opening quote without a closing one is dropped too ("\"open" gives "open"), and an empty
    // line stays empty.
    for (const Case& c : cases) EXPECT_EQ(CommandLinePath(c.line), c.path);
}

TEST(CopyData, AnOpenRequestNeedsATerminatedPath) {
    const char16_t good[] = u"\\a.lu";
    const char16_t noNul[] = {u'\\', u'a'};
    std::u16string path;
    // sizeof good is 12 bytes, 6 units, with the NUL in the last unit.
    EXPECT_TRUE(CopyDataPath(COPYDATASTRUCT{kCopyDataOpen, sizeof good, const_cast<char16_t*>(good)}, &path));
    EXPECT_EQ(path, u"\\a.lu");
    // noNul is 4 bytes, 2 units, and has no NUL; with cbData 9 the request covers 9 / 2 = 4 units,
    // which end before good's NUL in unit 5, so both are refused.
    EXPECT_FALSE(CopyDataPath(COPYDATASTRUCT{kCopyDataOpen, sizeof noNul, const_cast<char16_t*>(noNul)}, &path));
    // The NUL must lie within cbData / 2 units.
    EXPECT_FALSE(CopyDataPath(COPYDATASTRUCT{kCopyDataOpen, 9, const_cast<char16_t*>(good)}, &path));
    // A request with no data and a null pointer is refused.
    EXPECT_FALSE(CopyDataPath(COPYDATASTRUCT{kCopyDataOpen, 0, nullptr}, &path));
}

TEST(CustomLists, ListsAreParsedContinuedAndWrittenBack) {
    CustomLists lists;
    // Lists are separated by ';'; the last one, "a,b", has no closing ';', so it is dropped and
    // two lists remain.
    ParseCustomLists(lists, u"January,February,March,;Jan,Feb,Mar,;a,b");
    ASSERT_EQ(lists.size(), 2u);
    // The engine continues a parsed list item by item, back to its start.
    int at = 8;  // "Mar," in "Jan,Feb,Mar,"
    std::u16string item;
    // Each call returns the item at `at` and moves `at` on; after "Mar", the last item, it wraps
    // back to "Jan".
    ASSERT_TRUE(NextCustomListItem(lists[1].c_str(), at, item));
    EXPECT_EQ(item, u"Mar");
    ASSERT_TRUE(NextCustomListItem(lists[1].c_str(), at, item));
    EXPECT_EQ(item, u"Jan");
    // "January,February,March,;" is 24 characters; adding "Jan,Feb,Mar,;" makes 37, which is over
    // a limit of 30, so with 30 only the first list is written.
    EXPECT_EQ(CustomListsToText(lists, 3000), u"January,February,March,;Jan,Feb,Mar,;");
    EXPECT_EQ(CustomListsToText(lists, 30), u"January,February,March,;");
}

}  // namespace

namespace {

// Where the help viewer cannot start, a dialog's "?" says that there is no
// help instead of doing nothing; the dialog stays open.
TEST_F(SettingsTest, HelpWithoutAViewerSaysSo) {
    // Custom zoom and Go To each open a dialog that has help.
    const UINT commands[] = {ID_VIEW_ZOOMCUSTOM, ID_EDIT_GOTO};
    for (UINT command : commands) {
        // The harness answers the next launch with 0, so starting the help viewer fails.
        harness.Answer("launch", 0);
        bool open = false;
        // The first step sends WM_HELP, as the "?" does; the second records whether the dialog is
        // still a window and then cancels it.
        Run(command, {[](HWND dialog) { SendMessageW(dialog, WM_HELP, 0, 0); },
                      [&open](HWND dialog) {
                          open = IsWindow(dialog) != FALSE;
                          SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                      }});
        EXPECT_TRUE(open) << command;
        // The last two calls the harness recorded must be the failed launch and then the message
        // box.
        const auto calls = harness.Calls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[calls.size() - 2].kind, "launch");
        EXPECT_EQ(calls.back().kind, "messagebox");
        EXPECT_EQ(calls.back().text, u"There is no help file for Lumo on this device.");
    }
}

}  // namespace
