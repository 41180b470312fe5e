/*
 * Defines the program's commands as one table of rows. Each row ties a command id, or a range of
 * ids, to the functions it runs outside and inside an open edit, to the states it is allowed in,
 * and to optional callbacks for enabling, checking and menu text. FindCommandRow maps an incoming
 * id to its row, and CommandRowEnabled decides from a CommandContext whether that row may run.
 * Rows with a button also make the toolbar, in table order. A CommandContext fixes the current
 * state (editing, protected or free) when it is built and reads the clipboard at most once.
 * UseCommands can swap the table in use.
 */
#include "sheetapp/grid/formulabar_control.h"
#include "sheetapp/program/commands.h"

#include <algorithm>

#include "engine/edit/editcommands.h"
#include "engine/edit/tasks.h"
#include "engine/edit/undo.h"
#include "engine/edit/clearing.h"
#include "engine/model/workbook.h"
#include "platform/user/clipboard.h"
#include "sheetapp/charts/chartdlg.h"
#include "sheetapp/dialogs/filterdialog.h"
#include "sheetapp/dialogs/find.h"
#include "sheetapp/dialogs/formatcells.h"
#include "sheetapp/dialogs/insertfunction.h"
#include "sheetapp/dialogs/names.h"
#include "sheetapp/dialogs/options.h"
#include "sheetapp/dialogs/passworddialogs.h"
#include "sheetapp/dialogs/sheets.h"
#include "sheetapp/dialogs/sortdialog.h"
#include "sheetapp/files/files.h"
#include "sheetapp/grid/clear.h"
#include "sheetapp/grid/clipboard.h"
#include "sheetapp/grid/cell_edit.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/grid/insertdelete.h"
#include "sheetapp/grid/pastechoice.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/grid/rowcolumn.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/grid/series.h"
#include "sheetapp/printing/print.h"
#include "sheetapp/program/about.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/tasks/celltaskdialogs.h"
#include "sheetapp/tasks/taskdialogs.h"
#include "sheetapp/window/app.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/settings.h"
#include "sheetapp/window/fullscreen.h"
#include "sheetapp/window/viewcommands.h"
#include "engine/model/session.h"

namespace {

// ---- What the commands run -------------------------------------------------

// A command that needs nothing but the App.
template <auto Command>
void Plain(App& app, const CommandRow&, UINT) {
    (void)Command(app);
}

// A command of the printing room, which works on the view, the print state
// and the paint cache together.
template <auto Command>
void Print(App& app, const CommandRow&, UINT) {
    // PrintingOf groups the App with its print state and paint cache, and a new one is made on
    // every run.
    Printing print = PrintingOf(app);
    Command(print);
}

// New, Open and the recent files replace the workbook: not while a task runs
// (it waits in a dialog), and only once the user had the chance to save it
// (the recent files ask themselves).
bool MayReplace(App& app) {
    // A refusal is signalled only by a beep; no message is shown.
    if (WorkbookMayBeReplaced(app)) return true;
    MessageBeep(MB_OK);
    return false;
}
void New(App& app, const CommandRow&, UINT) {
    // MayReplace runs first, so the user is not asked to save while a task holds the workbook. If
    // QuerySave returns false, the new or open step does not run.
    if (MayReplace(app) && QuerySave(app, app.files)) NewCommand(app, app.files);
}
void Open(App& app, const CommandRow&, UINT) {
    if (MayReplace(app) && QuerySave(app, app.files)) OpenCommand(app, app.files);
}
void OpenRecent(App& app, const CommandRow&, UINT id) {
    // The id's distance from ID_FILE_RECENT1 is the list index, so ID_FILE_RECENT1 + 2 opens entry
    // 2. The recent row's lastId range sends all four ids here.
    if (MayReplace(app)) OpenRecentFileCommand(app, app.files, int(id - ID_FILE_RECENT1));
}
// Save and Save As share this function; only the Save As row sets arg, to 1, so only it passes
// true.
void Save(App& app, const CommandRow& row, UINT) { SaveCommand(app, app.files, row.arg != 0); }

// The Close command's end: settings saved, the message loop told to end, the
// workbook destroyed.
void ExitApp(App& app) {
    app.exiting = true;
    ForgetPasswordCopy(app);
    SaveSettings(app);
    // PostQuitMessage only queues WM_QUIT, so the workbook is still closed below before the
    // message loop ends.
    PostQuitMessage(0);
    CloseWorkbook(app);
}

// Close ends the program once the user agreed to leave the workbook; while a
// task runs (waiting in a dialog) its workbook stays.
void Close(App& app, const CommandRow&, UINT) {
    // This is the same check as MayReplace, written inline; QuerySave is asked only once the
    // workbook may go.
    if (!WorkbookMayBeReplaced(app)) MessageBeep(MB_OK);
    else if (QuerySave(app, app.files)) ExitApp(app);
}

// The Cut row sets arg to 1 and the Copy row leaves it unset, so one function serves both.
void CutOrCopy(App& app, const CommandRow& row, UINT) { CopyToClipboard(app, row.arg != 0); }
// arg is kClearAll, kClearContents or kClearFormats, set by the three Clear rows.
void Clear(App& app, const CommandRow& row, UINT) { ClearCommand(app, row.arg); }
void FillRight(App& app, const CommandRow&, UINT) { FillRightCommand(app, false); }
void FillDown(App& app, const CommandRow&, UINT) { FillDownCommand(app, false); }
// The Hide rows set arg to 1 and the Unhide rows leave it unset, so the same two functions both
// hide and unhide.
void HideColumns(App& app, const CommandRow& row, UINT) { HideColumnsCommand(app, row.arg != 0); }
void HideRows(App& app, const CommandRow& row, UINT) { HideRowsCommand(app, row.arg != 0); }
void ToggleFont(App& app, const CommandRow& row, UINT) {
    // arg holds a FontToggle stored as an int (see kBold and the others below) and is cast back
    // here. The change is recorded through the session's undo history.
    RecordFontToggle(UndoHistoryOf(SessionOf(app)), FontToggle(row.arg));
}
// arg is kAlignLeft, kAlignCenter or kAlignRight, taken from the three alignment rows.
void Align(App& app, const CommandRow& row, UINT) { RecordAlignment(UndoHistoryOf(SessionOf(app)), row.arg); }
void Freeze(App& app, const CommandRow&, UINT) { ToggleFreezeTitles(app); }
void Series(App& app, const CommandRow&, UINT) { SeriesCommand(app, app.seriesOptions); }
// The page fields live on the App, so their values outlast each run of these dialog commands.
void FormatCells(App& app, const CommandRow&, UINT) { FormatCellsCommand(app, app.formatCellsPage); }
void Options(App& app, const CommandRow&, UINT) { OptionsCommand(app, app.customLists, app.optionsPage); }
void InsertFunction(App& app, const CommandRow&, UINT) { InsertFunctionCommand(app, app.usedFunctions); }
void InsertPicture(App& app, const CommandRow&, UINT) { InsertPictureTask(app, app.files); }
void InsertSound(App& app, const CommandRow&, UINT) { InsertSoundTask(app, app.files); }

void SelectAll(App& app, const CommandRow&, UINT) {
    // The gesture is set to kSelectSheet for the SetSelection call and moved to the next value
    // only after that call returns; the selection starts at 0, 0.
    app.pen.mouseMode = 1;
    app.selectGesture = kSelectSheet;
    SetSelection(app, 0, 0, CurrentSelection(app), kSelectSheet, false);
    app.selectGesture = kSelectSheet + 1;
}

// A zoom, full screen on or off: the grid shows more or less of the sheet,
// and the active cell stays in view.
void Zoom(App& app, const CommandRow& row, UINT) {
    // arg is the row's zoom percent (70, 80, 90 or 100). ZoomIs then checks only the row whose arg
    // equals the sheet's zoom, so a custom zoom of 85 leaves all four unchecked.
    SetZoom(app, row.arg);
    ScrollActiveCellIntoView(app);
}
void CustomZoom(App& app, const CommandRow&, UINT) {
    // The view scrolls only when ZoomCommand returns true.
    if (ZoomCommand(app)) ScrollActiveCellIntoView(app);
}
void FullScreen(App& app, const CommandRow&, UINT) {
    // FullScreenOn reads the same flag, so the menu item and the button follow this toggle.
    SetFullScreen(app, !app.fullScreen);
    ScrollActiveCellIntoView(app);
}

void RunTaskItem(App& app, const CommandRow&, UINT id) {
    // The id's offset from ID_TASK_FIRST_ITEM picks the task, so the third id runs index 2.
    // Nothing runs without a document or a task list.
    if (app.doc && app.doc->tasks) ExecTaskByIndex(*app.doc->tasks, int32_t(id - ID_TASK_FIRST_ITEM));
}

// In an open edit the edit commands work on the edit control's text; while
// a reference is being pointed at, on nothing.
void EditUndo(App& app, const CommandRow&, UINT) { FormulaBarUndo(app.formulaBar); }
void EditCut(App& app, const CommandRow&, UINT) {
    if (!app.point.on) FormulaBarCut(app.formulaBar);
}
void EditCopy(App& app, const CommandRow&, UINT) {
    if (!app.point.on) FormulaBarCopy(app.formulaBar);
}
void EditPaste(App& app, const CommandRow&, UINT) {
    if (!app.point.on) FormulaBarPaste(app.formulaBar);
}
void EditClear(App& app, const CommandRow&, UINT) {
    if (!app.point.on) FormulaBarClear(app.formulaBar);
}
void Accept(App& app, const CommandRow&, UINT) {
    // The edit is committed, then the whole view is invalidated rather than only the edited cell.
    CommitEdit(app, true);
    InvalidateView(app, kRedrawAll);
}
void Cancel(App& app, const CommandRow&, UINT) {
    // Point mode ends before the edit itself does, and the whole view is then invalidated so it
    // repaints without either.
    EndPointMode(app);
    FormulaBarEndEdit(app);
    InvalidateView(app, kRedrawAll);
}

// ---- When they are enabled, checked and how they read ---------------------

// Undo: the edit control's own in an open edit, else the history's.
bool CanUndo(CommandContext& context, CommandPlace) {
    // In an open edit the formula bar decides. Otherwise undo needs at least one entry before the
    // history position, so position 0 disables it.
    if (context.mode == kInEdit) return FormulaBarCanUndo(context.app.formulaBar);
    return UndoHistoryOf(SessionOf(context.app)).position >= 1;
}
bool CanRedo(CommandContext& context, CommandPlace) {
    const UndoHistory& history = UndoHistoryOf(SessionOf(context.app));
    // Redo needs entries past the position: with 5 entries and position 3 it is enabled, and at
    // position 5 it is not.
    return history.entries.size > history.position;
}
// In an open edit the menu's Paste stays enabled whatever the clipboard
// holds; the button wants text.
bool CanPaste(CommandContext& context, CommandPlace place) {
    if (context.mode == kInEdit) return place == CommandPlace::Menu || context.ClipboardHoldsText();
    // Outside an edit, either the program's own format or plain text enables Paste. Both answers
    // come from the context's single clipboard read.
    return context.ClipboardHoldsLumo() || context.ClipboardHoldsText();
}
// Paste Special needs the program's own clipboard format; text alone does not enable it.
bool CanPasteSpecial(CommandContext& context, CommandPlace) { return context.ClipboardHoldsLumo(); }
// Options is disabled while full screen is on.
bool OptionsAllowed(CommandContext& context, CommandPlace) { return !context.app.fullScreen; }

// Checked callbacks compare the active sheet with the row's arg; FontIsSet and AlignmentIs look at
// the sheet's selection.
bool ZoomIs(App& app, const CommandRow& row) { return ActiveSheetOf(app)->zoom == row.arg; }
bool FullScreenOn(App& app, const CommandRow&) { return app.fullScreen; }
bool FilterOn(App& app, const CommandRow&) { return ActiveSheetOf(app)->filter.on != 0; }
bool FontIsSet(App& app, const CommandRow& row) {
    const Worksheet& sheet = *ActiveSheetOf(app);
    // An arg outside the three toggles falls through to unchecked.
    switch (FontToggle(row.arg)) {
        case FontToggle::Bold: return SelectionIsBold(sheet);
        case FontToggle::Italic: return SelectionIsItalic(sheet);
        case FontToggle::Underline: return SelectionIsUnderlined(sheet);
    }
    return false;
}
bool AlignmentIs(App& app, const CommandRow& row) { return SelectionHasAlignment(*ActiveSheetOf(app), row.arg); }

std::u16string FreezeText(App& app) {
    const Worksheet& sheet = *ActiveSheetOf(app);
    // Frozen columns or frozen rows make the item read Unfreeze. This is the same test Page Setup
    // uses to allow print titles.
    return LoadAppString(sheet.columnsFrozen || sheet.rowsFrozen ? IDS_UNFREEZE : IDS_FREEZE);
}
std::u16string ProtectSheetText(App& app) {
    return LoadAppString(ActiveSheetOf(app)->protectedFlag ? IDS_UNPROTECT_SHEET : IDS_PROTECT_SHEET);
}
std::u16string ProtectWorkbookText(App& app) {
    return LoadAppString(app.doc->protectedFlag ? IDS_UNPROTECT_WORKBOOK : IDS_PROTECT_WORKBOOK);
}
// "&Undo" or "&Redo", and what it would undo or redo when there is something.
std::u16string WithDescription(UINT id, const WCHAR* description) {
    std::u16string text = LoadAppString(id);
    // A null description leaves the bare label; otherwise a single space joins the label and the
    // description.
    if (description) text += u" " + std::u16string(description);
    return text;
}
std::u16string UndoText(App& app) { return WithDescription(IDS_UNDO, UndoDescription(UndoHistoryOf(SessionOf(app)))); }
std::u16string RedoText(App& app) { return WithDescription(IDS_REDO, RedoDescription(UndoHistoryOf(SessionOf(app)))); }

// FontToggle values are stored as ints so they fit a row's arg; ToggleFont and FontIsSet cast them
// back.
constexpr int kBold = int(FontToggle::Bold), kItalic = int(FontToggle::Italic), kUnderline = int(FontToggle::Underline);

// Rows with a button make the toolbar in this order.
constexpr CommandRow kRows[] = {
    // File
    {.id = ID_FILE_NEW, .run = New, .modes = kInViewing, .menuItem = true, .button = {9, IDS_TIP_NEW}},
    {.id = ID_FILE_OPEN, .run = Open, .modes = kInViewing, .menuItem = true, .button = {10, IDS_TIP_OPEN}},
    {.id = ID_FILE_SAVE, .run = Save, .modes = kInViewing, .menuItem = true, .button = {11, IDS_TIP_SAVE}},
    {.id = ID_FILE_SAVEAS, .run = Save, .modes = kInViewing, .menuItem = true, .arg = 1},
    {.id = ID_FILE_RECENT1, .lastId = ID_FILE_RECENT4, .run = OpenRecent, .modes = kUnmanaged},
    {.id = ID_FILE_PASSWORD, .run = Plain<SetPasswordCommand>, .modes = kInFree, .menuItem = true},
    {.id = ID_FILE_PRINT, .run = Print<PrintWorkbook>, .modes = kInFree, .menuItem = true},
    {.id = ID_FILE_PAGESETUP, .run = Print<PageSetupSheet>, .modes = kInFree, .menuItem = true},
    {.id = ID_FILE_SETPRINTAREA, .run = Plain<SetPrintArea>, .modes = kInFree, .menuItem = true},
    {.id = ID_FILE_CLEARPRINTAREA, .run = Plain<ClearPrintArea>, .modes = kInFree, .menuItem = true},
    {.id = ID_FILE_CLOSE, .run = Close, .modes = kInViewing, .menuItem = true},
    // Edit
    // clang-format off
    {.id = ID_EDIT_UNDO, .run = Plain<UndoCommand>, .runEditing = EditUndo, .modes = kInAny, .menuItem = true,
     .allows = CanUndo, .text = UndoText, .button = {0, IDS_TIP_UNDO, true}},
    {.id = ID_EDIT_REDO, .run = Plain<RedoCommand>, .modes = kInViewing, .menuItem = true, .allows = CanRedo,
     .text = RedoText, .button = {20, IDS_TIP_REDO}},
    {.id = ID_EDIT_CUT, .run = CutOrCopy, .runEditing = EditCut, .modes = kInEdit | kInFree, .menuItem = true,
     .button = {1, IDS_TIP_CUT, true}, .arg = 1},
    {.id = ID_EDIT_COPY, .run = CutOrCopy, .runEditing = EditCopy, .modes = kInAny, .menuItem = true,
     .button = {2, IDS_TIP_COPY}},
    {.id = ID_EDIT_PASTE, .run = Plain<PasteFromClipboard>, .runEditing = EditPaste, .modes = kInEdit | kInFree,
     .menuItem = true, .allows = CanPaste, .button = {3, IDS_TIP_PASTE}},
    {.id = ID_EDIT_PASTESPECIAL, .run = Plain<PasteSpecialCommand>, .modes = kInFree, .menuItem = true,
     .allows = CanPasteSpecial},
    // clang-format on
    // Clear is also the Delete key's: in an open edit it clears the selected text.
    // clang-format off
    {.id = ID_EDIT_CLEARALL, .run = Clear, .runEditing = EditClear, .modes = kInEdit | kInFree, .menuItem = true,
     .arg = kClearAll},
    {.id = ID_EDIT_CLEARCONTENTS, .run = Clear, .runEditing = EditClear, .modes = kInEdit | kInFree,
     .menuItem = true, .arg = kClearContents},
    // clang-format on
    {.id = ID_EDIT_CLEARFORMAT, .run = Clear, .modes = kInFree, .menuItem = true, .arg = kClearFormats},
    {.id = ID_EDIT_FILLRIGHT, .run = FillRight, .modes = kInFree, .menuItem = true},
    {.id = ID_EDIT_FILLDOWN, .run = FillDown, .modes = kInFree, .menuItem = true},
    {.id = ID_EDIT_SERIES, .run = Series, .modes = kInFree, .menuItem = true},
    {.id = ID_EDIT_DELETECELLS, .run = Plain<DeleteCellsCommand>, .modes = kInFree, .menuItem = true},
    {.id = ID_EDIT_SELECTALL, .run = SelectAll, .modes = kUnmanaged},
    // View
    {.id = ID_VIEW_ZOOM70, .run = Zoom, .modes = kInViewing, .menuItem = true, .checked = ZoomIs, .arg = 70},
    {.id = ID_VIEW_ZOOM80, .run = Zoom, .modes = kInViewing, .menuItem = true, .checked = ZoomIs, .arg = 80},
    {.id = ID_VIEW_ZOOM90, .run = Zoom, .modes = kInViewing, .menuItem = true, .checked = ZoomIs, .arg = 90},
    {.id = ID_VIEW_ZOOM100, .run = Zoom, .modes = kInViewing, .menuItem = true, .checked = ZoomIs, .arg = 100},
    {.id = ID_VIEW_ZOOMCUSTOM, .run = CustomZoom, .modes = kInViewing, .menuItem = true},
    // clang-format off
    {.id = ID_VIEW_FULLSCREEN, .run = FullScreen, .modes = kInViewing, .menuItem = true, .checked = FullScreenOn,
     .button = {19, IDS_TIP_FULLSCREEN, true}},
    // clang-format on
    {.id = ID_VIEW_FREEZE, .run = Freeze, .modes = kInViewing, .menuItem = true, .text = FreezeText},
    // Format
    {.id = ID_FORMAT_CELLS,
     .run = FormatCells,
     .modes = kInFree,
     .menuItem = true,
     .button = {18, IDS_TIP_FORMAT, true}},
    {.id = ID_FORMAT_ROWHEIGHT, .run = Plain<RowHeightCommand>, .modes = kInFree, .menuItem = true},
    {.id = ID_FORMAT_ROWAUTOFIT, .run = Plain<AutofitRowsCommand>, .modes = kInFree, .menuItem = true},
    {.id = ID_FORMAT_ROWHIDE, .run = HideRows, .modes = kInFree, .menuItem = true, .arg = 1},
    {.id = ID_FORMAT_ROWUNHIDE, .run = HideRows, .modes = kInFree, .menuItem = true},
    {.id = ID_FORMAT_COLWIDTH, .run = Plain<ColumnWidthCommand>, .modes = kInFree, .menuItem = true},
    {.id = ID_FORMAT_COLAUTOFIT, .run = Plain<AutofitColumnsCommand>, .modes = kInFree, .menuItem = true},
    {.id = ID_FORMAT_COLHIDE, .run = HideColumns, .modes = kInFree, .menuItem = true, .arg = 1},
    {.id = ID_FORMAT_COLUNHIDE, .run = HideColumns, .modes = kInFree, .menuItem = true},
    {.id = ID_FORMAT_SHEETS, .run = Plain<SheetsCommand>, .modes = kInFree, .menuItem = true},
    // The toolbar's own: the font and alignment buttons and AutoSum
    // clang-format off
    {.id = ID_TOOL_BOLD, .run = ToggleFont, .modes = kInFree, .checked = FontIsSet,
     .button = {6, IDS_TIP_BOLD, true}, .arg = kBold},
    {.id = ID_TOOL_ITALIC, .run = ToggleFont, .modes = kInFree, .checked = FontIsSet,
     .button = {7, IDS_TIP_ITALIC}, .arg = kItalic},
    {.id = ID_TOOL_UNDERLINE, .run = ToggleFont, .modes = kInFree, .checked = FontIsSet,
     .button = {8, IDS_TIP_UNDERLINE}, .arg = kUnderline},
    {.id = ID_TOOL_ALIGNLEFT, .run = Align, .modes = kInFree, .checked = AlignmentIs,
     .button = {12, IDS_TIP_ALIGNLEFT, true}, .arg = kAlignLeft},
    {.id = ID_TOOL_CENTER, .run = Align, .modes = kInFree, .checked = AlignmentIs,
     .button = {13, IDS_TIP_CENTER}, .arg = kAlignCenter},
    {.id = ID_TOOL_ALIGNRIGHT, .run = Align, .modes = kInFree, .checked = AlignmentIs,
     .button = {14, IDS_TIP_ALIGNRIGHT}, .arg = kAlignRight},
    {.id = ID_TOOL_AUTOSUM, .run = Plain<AutoSumCommand>, .runEditing = Plain<AutoSumCommand>,
     .modes = kInEdit | kInFree, .button = {4, IDS_TIP_AUTOSUM, true}},
    // clang-format on
    // Finding
    {.id = ID_EDIT_FIND,
     .run = Plain<FindCommand>,
     .modes = kInViewing,
     .menuItem = true,
     .button = {15, IDS_TIP_FIND}},
    {.id = ID_EDIT_REPLACE, .run = Plain<ReplaceCommand>, .modes = kInFree, .menuItem = true},
    {.id = ID_EDIT_GOTO, .run = Plain<GoToCommand>, .modes = kInViewing, .menuItem = true},
    // Tools
    {.id = ID_TOOLS_SORT, .run = Plain<SortCommand>, .modes = kInFree, .menuItem = true, .button = {16, IDS_TIP_SORT}},
    {.id = ID_TOOLS_FILTER, .run = Plain<ToggleAutoFilter>, .modes = kInFree, .menuItem = true, .checked = FilterOn},
    {.id = ID_TOOLS_PROTECTSHEET,
     .run = Plain<ToggleProtectSheet>,
     .modes = kInViewing,
     .menuItem = true,
     .text = ProtectSheetText},
    {.id = ID_TOOLS_PROTECTWORKBOOK,
     .run = Plain<ToggleProtectWorkbook>,
     .modes = kInViewing,
     .menuItem = true,
     .text = ProtectWorkbookText},
    {.id = ID_TOOLS_OPTIONS, .run = Options, .modes = kInFree, .menuItem = true, .allows = OptionsAllowed},
    // Insert
    {.id = ID_INSERT_CHART,
     .run = Plain<ChartMenuCommand>,
     .modes = kInViewing,
     .menuItem = true,
     .button = {5, IDS_TIP_CHART}},
    {.id = ID_INSERT_CELLS, .run = Plain<InsertCellsCommand>, .modes = kInFree, .menuItem = true},
    {.id = ID_INSERT_WORKSHEET, .run = Plain<InsertSheetCommand>, .modes = kUnmanaged},
    // clang-format off
    {.id = ID_INSERT_FUNCTION, .run = InsertFunction, .runEditing = InsertFunction,
     .modes = kInEdit | kInFree, .menuItem = true},
    {.id = ID_INSERT_NAME, .run = Plain<InsertNameCommand>, .runEditing = Plain<InsertNameCommand>,
     .modes = kInEdit | kInFree, .menuItem = true},
    {.id = ID_INSERT_DEFINENAME, .run = Plain<DefineNameCommand>, .runEditing = Plain<DefineNameCommand>,
     .modes = kInEdit | kInFree, .menuItem = true},
    // clang-format on
    {.id = ID_INSERT_PICTURE, .run = InsertPicture, .modes = kInFree, .menuItem = true},
    {.id = ID_INSERT_SOUND, .run = InsertSound, .modes = kInFree, .menuItem = true},
    {.id = ID_INSERT_HYPERLINK, .run = Plain<InsertHyperlinkCommand>, .modes = kInFree, .menuItem = true},
    // Tasks
    {.id = ID_TASK_WORKBOOK, .run = Plain<WorkbookTaskCommand>, .modes = kInFree, .menuItem = true},
    {.id = ID_TASK_CELL, .run = Plain<CellTaskCommand>, .modes = kInFree, .menuItem = true},
    {.id = ID_TASK_FIRST_ITEM, .lastId = ID_TASK_LAST_ITEM, .run = RunTaskItem, .modes = kUnmanaged},
    // Help
    {.id = ID_HELP_ABOUT, .run = Plain<AboutCommand>, .modes = kUnmanaged},
    // The formula bar's buttons. Quick Entry's chosen text replaces an open
    // edit, so it runs in any state.
    {.id = IDC_FMLBAR_ACCEPT, .runEditing = Accept, .modes = kUnmanaged},
    {.id = IDC_FMLBAR_CANCEL, .runEditing = Cancel, .modes = kUnmanaged},
    {.id = IDC_FMLBAR_FUNCTION, .run = InsertFunction, .runEditing = InsertFunction, .modes = kUnmanaged},
    {.id = IDC_FMLBAR_QUICKENTRY,
     .run = Plain<QuickEntryCommand>,
     .runEditing = Plain<QuickEntryCommand>,
     .modes = kUnmanaged},
};

// g_rows starts as the built-in table, and UseCommands can replace it. Commands, FindCommandRow
// and the toolbar read g_rows, while LumoCommands always returns the built-in table.
std::span<const CommandRow> g_rows = kRows;

}  // namespace

std::span<const CommandRow> Commands() { return g_rows; }
std::span<const CommandRow> LumoCommands() { return kRows; }
// The span only refers to the rows, so the caller's array must outlive every later lookup.
void UseCommands(std::span<const CommandRow> rows) { g_rows = rows; }

const CommandRow* FindCommandRow(UINT id) {
    for (const CommandRow& row : g_rows)
        if (id == row.id || (row.lastId && id > row.id && id <= row.lastId)) return &row;
    return nullptr;
}

Printing PrintingOf(App& app) { return Printing{app, app.print, app.paintCache}; }

namespace {

// Whether the clipboard holds the format now.
bool ClipboardHasFormat(App& app, UINT format) {
    // Another program holding the clipboard open does not empty it: Paste
    // stays available and reports the busy clipboard when it runs.
    if (!OpenClipboard(app.hwndMain)) return IsClipboardFormatAvailable(format) != FALSE;
    bool found = false;
    // Formats are listed one by one, stopping at the first match, and the clipboard is closed
    // again after the scan.
    for (UINT f = EnumClipboardFormats(0); f != 0 && !found; f = EnumClipboardFormats(f)) found = f == format;
    CloseClipboard();
    return found;
}

}  // namespace

// Editing wins over protection: with an edit open on a protected sheet the mode is kInEdit. The
// mode is fixed at construction, so a context reflects the state at the moment it was made.
CommandContext::CommandContext(App& app)
    : app(app),
      mode(app.formulaBar.editing ? kInEdit
           : IsProtected(app)     ? kInProtected
                                  : kInFree) {}

void CommandContext::ReadClipboard() {
    // Both formats are read on the first question and kept, so later checks through the same
    // context do not touch the clipboard again.
    if (clipboardRead_) return;
    clipboardRead_ = true;
    // When app.clipboardFormat is 0, the clipboard is not asked about it and lumo_ stays false.
    lumo_ = app.clipboardFormat && ClipboardHasFormat(app, app.clipboardFormat);
    text_ = ClipboardHasFormat(app, CF_UNICODETEXT);
}

bool CommandContext::ClipboardHoldsText() {
    ReadClipboard();
    return text_;
}

bool CommandContext::ClipboardHoldsLumo() {
    ReadClipboard();
    return lumo_;
}

bool CommandRowEnabled(CommandContext& context, const CommandRow& row, CommandPlace place) {
    // Unmanaged rows are enabled in every state, and their allows callback is skipped.
    if (row.modes & kUnmanaged) return true;
    // Otherwise the row's modes must include the current mode; for example, Cut's kInEdit |
    // kInFree rejects kInProtected. If the row has an allows callback, it then decides.
    if (!(row.modes & context.mode)) return false;
    return !row.allows || row.allows(context, place);
}
