/*
 * Turns the command rows into menu and toolbar states and applies them. ComputeCommandUi sweeps
 * the rows once with one shared CommandContext, skips kUnmanaged rows and fills maps keyed by
 * command id; ApplyCommandUi then writes those maps to the main menu and the toolbar.
 * CommandEnabled answers for one id by the same rules, so the dispatch refuses what the sweep
 * greys. Without an active sheet nothing is managed: the sweep returns empty maps and every id is
 * allowed.
 */
#include "sheetapp/program/commandui.h"

#include "engine/model/workbook.h"
#include "platform/controls/commctrl.h"
#include "platform/user/menu.h"
#include "sheetapp/window/app.h"
#include "sheetapp/program/commands.h"
#include "sheetapp/window/bandbars.h"

namespace {

// Applies the states ComputeCommandUi decided to the menu bar and the toolbar.
void ApplyCommandUi(App& app, const CommandUi& ui) {
    if (HMENU menu = GetMainMenu(app)) {
        for (const auto& [id, enabled] : ui.menuEnabled)
            EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
        for (const auto& [id, checked] : ui.menuChecked)
            CheckMenuItem(menu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
        for (const auto& [id, text] : ui.menuText) {
            // The text loop runs after the enable and check loops and carries over the grey and
            // check bits just set, so rewriting the string does not undo them; ids absent from the
            // menu are skipped.
            const UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
            if (state == kMenuStateNotFound) continue;
            ModifyMenuW(menu, id, MF_BYCOMMAND | MF_STRING | (state & (MF_GRAYED | MF_CHECKED)), id, text.c_str());
        }
    }
    if (HWND toolbar = GetToolbar(app)) {
        for (const auto& [id, enabled] : ui.buttonEnabled) SendMessageW(toolbar, TB_ENABLEBUTTON, id, enabled);
        for (const auto& [id, pressed] : ui.buttonPressed) SendMessageW(toolbar, TB_CHECKBUTTON, id, pressed);
    }
}

}  // namespace

std::vector<UINT> MenuItemList() {
    std::vector<UINT> ids;
    for (const CommandRow& row : Commands())
        if (row.menuItem) ids.push_back(row.id);
    return ids;
}

CommandUi ComputeCommandUi(App& app) {
    CommandUi ui;
    if (!ActiveSheetOf(app)) return ui;
    CommandContext context(app);
    for (const CommandRow& row : Commands()) {
        if (row.modes & kUnmanaged) continue;
        if (row.menuItem) {
            // One context serves every row, so the clipboard is asked at most once per sweep.
            ui.menuEnabled[row.id] = CommandRowEnabled(context, row, CommandPlace::Menu);
            if (row.checked) ui.menuChecked[row.id] = row.checked(app, row);
        }
        if (row.text) ui.menuText[row.id] = row.text(app);
        if (row.button.image < 0) continue;
        const bool enabled = CommandRowEnabled(context, row, CommandPlace::Toolbar);
        ui.buttonEnabled[row.id] = enabled;
        // A greyed button never shows pressed.
        if (row.checked) ui.buttonPressed[row.id] = enabled && row.checked(app, row);
    }
    return ui;
}

bool CommandEnabled(App& app, UINT id) {
    // Without a sheet the command UI manages nothing (as ComputeCommandUi).
    const CommandRow* row = ActiveSheetOf(app) ? FindCommandRow(id) : nullptr;
    if (!row) return true;
    CommandContext context(app);
    const bool button = row->button.image >= 0;
    // A command with a button runs if its button or its menu item is enabled, since the two may
    // differ (Paste in an open edit).
    if (button && CommandRowEnabled(context, *row, CommandPlace::Toolbar)) return true;
    // A command with neither item nor button follows its modes alone.
    return (row->menuItem || !button) && CommandRowEnabled(context, *row, CommandPlace::Menu);
}

void UpdateCommandUI(App& app) {
    // Without the bands or a workbook there is nothing to apply to.
    if (!app.hwndBands || !app.doc) return;
    ApplyCommandUi(app, ComputeCommandUi(app));
}
