#include "sheetapp/program/commandui.h"

#include "engine/model/workbook.h"
#include "platform/user/clipboard.h"
#include "sheetapp/window/app.h"
#include "sheetapp/program/bands.h"
#include "sheetapp/program/commands.h"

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
    if (button && CommandRowEnabled(context, *row, CommandPlace::Toolbar)) return true;
    // A command with neither item nor button follows its modes alone.
    return (row->menuItem || !button) && CommandRowEnabled(context, *row, CommandPlace::Menu);
}

void UpdateCommandUI(App& app) {
    if (!app.hwndBands || !app.doc) return;
    ApplyCommandUi(app, ComputeCommandUi(app));
}

bool ClipboardHasFormat(App& app, UINT format) {
    // Another program holding the clipboard open does not empty it: Paste
    // stays available and reports the busy clipboard when it runs.
    if (!OpenClipboard(app.hwndMain)) return IsClipboardFormatAvailable(format) != FALSE;
    bool found = false;
    for (UINT f = EnumClipboardFormats(0); f != 0 && !found; f = EnumClipboardFormats(f)) found = f == format;
    CloseClipboard();
    return found;
}
