#include "sheetapp/program/commandui.h"

#include "engine/edit/undo.h"
#include "engine/model/workbook.h"
#include "platform/user/clipboard.h"
#include "sheetapp/window/app.h"
#include "sheetapp/program/bands.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/res/ids.h"

namespace {

constexpr UINT kMenuItems[] = {
    ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVEAS, ID_FILE_PASSWORD, ID_FILE_PRINT,
    ID_FILE_PAGESETUP, ID_FILE_SETPRINTAREA, ID_FILE_CLEARPRINTAREA, ID_FILE_CLOSE, ID_EDIT_UNDO, ID_EDIT_REDO,
    ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_PASTESPECIAL, ID_EDIT_CLEARALL, ID_EDIT_CLEARCONTENTS,
    ID_EDIT_CLEARFORMAT, ID_EDIT_FILLRIGHT, ID_EDIT_FILLDOWN, ID_EDIT_SERIES, ID_EDIT_DELETECELLS,
    ID_INSERT_CELLS, ID_INSERT_FUNCTION, ID_FORMAT_CELLS, ID_FORMAT_ROWHIDE, ID_FORMAT_ROWUNHIDE,
    ID_FORMAT_ROWHEIGHT, ID_FORMAT_ROWAUTOFIT, ID_FORMAT_COLHIDE, ID_FORMAT_COLUNHIDE, ID_FORMAT_COLWIDTH,
    ID_FORMAT_COLAUTOFIT, ID_VIEW_ZOOM70, ID_VIEW_ZOOM80, ID_VIEW_ZOOM90, ID_VIEW_ZOOM100, ID_VIEW_ZOOMCUSTOM,
    ID_VIEW_FULLSCREEN, ID_VIEW_FREEZE, ID_FORMAT_SHEETS, ID_EDIT_GOTO, ID_EDIT_FIND, ID_EDIT_REPLACE,
    ID_TOOLS_SORT, ID_INSERT_CHART, ID_TOOLS_FILTER, ID_INSERT_NAME, ID_INSERT_DEFINENAME,
    ID_TOOLS_PROTECTSHEET, ID_TOOLS_PROTECTWORKBOOK, ID_TOOLS_OPTIONS, ID_TASK_WORKBOOK, ID_TASK_CELL,
    ID_INSERT_PICTURE, ID_INSERT_SOUND, ID_INSERT_HYPERLINK,
};

constexpr UINT kZoomItems[4][2] = {
    {ID_VIEW_ZOOM70, 70}, {ID_VIEW_ZOOM80, 80}, {ID_VIEW_ZOOM90, 90}, {ID_VIEW_ZOOM100, 100}};

// The undo history's position and size: entries below the position can be
// undone, the one at it redone.
int UndoPosition() { return TheUndoHistory().position; }
int UndoCount() { return TheUndoHistory().entries.size; }

// "&Undo" or "&Redo", and what it would undo or redo when there is something.
std::u16string UndoItemText(UINT id, const WCHAR* description) {
    std::u16string text = LoadAppString(id);
    if (description) text += u" " + std::u16string(description);
    return text;
}

void SetAll(CommandUi& ui, bool enabled) {
    for (UINT id : kMenuItems) ui.menuEnabled[id] = enabled;
}

void ComputeMenu(App& app, CommandUi& ui) {
    const Worksheet& sheet = *AppActiveSheet(app);
    const int position = UndoPosition(), count = UndoCount();
    if (app.formulaBar.editing) {
        SetAll(ui, false);
        // Clear is the Delete key's accelerator: in the editor it clears the
        // selected text, so it stays enabled for the command dispatch.
        for (UINT id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CLEARALL, ID_EDIT_CLEARCONTENTS,
                        ID_INSERT_FUNCTION, ID_INSERT_NAME, ID_INSERT_DEFINENAME})
            ui.menuEnabled[id] = true;
        ui.menuEnabled[ID_EDIT_UNDO] = FormulaBarCanUndo(app.formulaBar);
    } else if (IsProtected(app)) {
        SetAll(ui, false);
        for (UINT id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVEAS, ID_FILE_CLOSE, ID_EDIT_COPY,
                        ID_VIEW_ZOOM70, ID_VIEW_ZOOM80, ID_VIEW_ZOOM90, ID_VIEW_ZOOM100, ID_VIEW_ZOOMCUSTOM,
                        ID_VIEW_FULLSCREEN, ID_VIEW_FREEZE, ID_EDIT_GOTO, ID_EDIT_FIND, ID_INSERT_CHART,
                        ID_TOOLS_PROTECTSHEET, ID_TOOLS_PROTECTWORKBOOK})
            ui.menuEnabled[id] = true;
        ui.menuEnabled[ID_EDIT_UNDO] = position >= 1;
        ui.menuEnabled[ID_EDIT_REDO] = count > position;
    } else {
        SetAll(ui, true);
        ui.menuEnabled[ID_EDIT_UNDO] = position >= 1;
        ui.menuEnabled[ID_EDIT_REDO] = count > position;
        const bool native = app.clipboardFormat && ClipboardHasFormat(app, app.clipboardFormat);
        ui.menuEnabled[ID_EDIT_PASTE] = native || ClipboardHasFormat(app, CF_UNICODETEXT);
        ui.menuEnabled[ID_EDIT_PASTESPECIAL] = native;
        ui.menuEnabled[ID_TOOLS_OPTIONS] = !app.fullScreen;
    }
    for (const auto& [id, zoom] : kZoomItems) ui.menuChecked[id] = sheet.zoom == int32_t(zoom);
    ui.menuChecked[ID_VIEW_FULLSCREEN] = app.fullScreen != 0;
    ui.menuChecked[ID_TOOLS_FILTER] = sheet.filter.on != 0;

    const bool frozen = sheet.columnsFrozen || sheet.rowsFrozen;
    ui.menuText[ID_VIEW_FREEZE] = LoadAppString(frozen ? IDS_UNFREEZE : IDS_FREEZE);
    ui.menuText[ID_TOOLS_PROTECTSHEET] = LoadAppString(sheet.protectedFlag ? IDS_UNPROTECT_SHEET : IDS_PROTECT_SHEET);
    ui.menuText[ID_TOOLS_PROTECTWORKBOOK] =
        LoadAppString(app.doc->protectedFlag ? IDS_UNPROTECT_WORKBOOK : IDS_PROTECT_WORKBOOK);
    ui.menuText[ID_EDIT_UNDO] = UndoItemText(IDS_UNDO, UndoDescription(TheUndoHistory()));
    ui.menuText[ID_EDIT_REDO] = UndoItemText(IDS_REDO, RedoDescription(TheUndoHistory()));
}

void ComputeToolbar(App& app, CommandUi& ui) {
    auto& on = ui.buttonEnabled;
    auto& pressed = ui.buttonPressed;
    const int position = UndoPosition(), count = UndoCount();
    for (UINT id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_CUT, ID_EDIT_COPY,
                    ID_EDIT_PASTE, ID_VIEW_FULLSCREEN, ID_FORMAT_CELLS, ID_TOOL_BOLD, ID_TOOL_ITALIC,
                    ID_TOOL_UNDERLINE, ID_TOOL_ALIGNLEFT, ID_TOOL_CENTER, ID_TOOL_ALIGNRIGHT, ID_TOOL_AUTOSUM,
                    ID_EDIT_FIND, ID_TOOLS_SORT, ID_INSERT_CHART})
        on[id] = true;
    for (UINT id : {ID_VIEW_FULLSCREEN, ID_TOOL_BOLD, ID_TOOL_ITALIC, ID_TOOL_UNDERLINE, ID_TOOL_ALIGNLEFT,
                    ID_TOOL_CENTER, ID_TOOL_ALIGNRIGHT})
        pressed[id] = false;
    if (app.formulaBar.editing) {
        on[ID_EDIT_UNDO] = FormulaBarCanUndo(app.formulaBar);
        on[ID_EDIT_REDO] = false;
        on[ID_EDIT_PASTE] = ClipboardHasFormat(app, CF_UNICODETEXT);
        for (UINT id : {ID_TOOL_BOLD, ID_TOOL_ITALIC, ID_TOOL_UNDERLINE, ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE,
                        ID_VIEW_FULLSCREEN, ID_FORMAT_CELLS, ID_TOOL_ALIGNLEFT, ID_TOOL_CENTER, ID_TOOL_ALIGNRIGHT,
                        ID_EDIT_FIND, ID_TOOLS_SORT, ID_INSERT_CHART})
            on[id] = false;
        return;
    }
    on[ID_EDIT_UNDO] = position > 0;
    on[ID_EDIT_REDO] = position < count;
    pressed[ID_VIEW_FULLSCREEN] = app.fullScreen != 0;
    if (IsProtected(app)) {
        for (UINT id : {ID_EDIT_PASTE, ID_EDIT_CUT, ID_TOOL_BOLD, ID_TOOL_ITALIC, ID_TOOL_UNDERLINE, ID_TOOL_AUTOSUM,
                        ID_FORMAT_CELLS, ID_TOOL_ALIGNLEFT, ID_TOOL_CENTER, ID_TOOL_ALIGNRIGHT, ID_TOOLS_SORT})
            on[id] = false;
        return;
    }
    on[ID_EDIT_PASTE] = (app.clipboardFormat && ClipboardHasFormat(app, app.clipboardFormat)) ||
                        ClipboardHasFormat(app, CF_UNICODETEXT);
    const Worksheet& sheet = *AppActiveSheet(app);
    pressed[ID_TOOL_BOLD] = SelectionIsBold(sheet);
    pressed[ID_TOOL_ITALIC] = SelectionIsItalic(sheet);
    pressed[ID_TOOL_UNDERLINE] = SelectionIsUnderlined(sheet);
    pressed[ID_TOOL_ALIGNLEFT] = SelectionHasAlignment(sheet, kAlignLeft);
    pressed[ID_TOOL_CENTER] = SelectionHasAlignment(sheet, kAlignCenter);
    pressed[ID_TOOL_ALIGNRIGHT] = SelectionHasAlignment(sheet, kAlignRight);
}

}  // namespace

std::span<const UINT> MenuItemList() { return kMenuItems; }

CommandUi ComputeCommandUi(App& app) {
    CommandUi ui;
    if (!AppActiveSheet(app)) return ui;
    ComputeMenu(app, ui);
    ComputeToolbar(app, ui);
    return ui;
}

bool CommandEnabled(App& app, UINT id) {
    const CommandUi ui = ComputeCommandUi(app);
    const auto menu = ui.menuEnabled.find(id);
    const auto button = ui.buttonEnabled.find(id);
    if (menu == ui.menuEnabled.end() && button == ui.buttonEnabled.end()) return true;
    return (menu != ui.menuEnabled.end() && menu->second) || (button != ui.buttonEnabled.end() && button->second);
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
