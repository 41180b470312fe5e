/*
 * Starts and stops the program around one App. LumoMain makes the App, and StartProgram wires the
 * rooms' calls, the engine host, the session and the defaults. WinMain then registers the window
 * class, creates the main window with a new workbook, opens the command-line file and runs the
 * message loop until WM_QUIT. StopProgram destroys the main window if it still exists, then takes
 * down the sheets, the session and the installed hooks before the App is destroyed.
 * MainWindowProcedure reaches the App through the window's user data, so messages only reach
 * MainWndProc once WM_NCCREATE has stored it.
 */
#include "sheetapp/program/startup.h"

#include <memory>

#include "engine/edit/context.h"
#include "engine/formula/compiler.h"
#include "engine/formula/functable.h"
#include "engine/formula/functions/functions.h"
#include "engine/model/apperror.h"
#include "engine/model/locale.h"
#include "platform/base/text.h"
#include "platform/kernel/clock.h"
#include "platform/user/clipboard.h"
#include "sheetapp/dialogs/filterdialog.h"
#include "sheetapp/dialogs/find.h"
#include "sheetapp/dialogs/sheets.h"
#include "sheetapp/dialogs/textfile.h"
#include "sheetapp/grid/paint.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/grid/cell_edit.h"
#include "sheetapp/printing/print.h"
#include "sheetapp/program/commands.h"
#include "sheetapp/program/commandui.h"
#include "sheetapp/program/enginehost.h"
#include "sheetapp/tasks/celltaskdialogs.h"
#include "sheetapp/tasks/picture.h"
#include "sheetapp/tasks/taskfunctions.h"
#include "engine/model/workbook.h"
#include "platform/user/control_defs.h"
#include "sheetapp/window/app.h"
#include "sheetapp/window/bottomstrip.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/tabbar.h"
#include "sheetapp/window/uielement.h"
#include "sheetapp/program/bands.h"
#include "sheetapp/grid/clipboard.h"
#include "sheetapp/files/files.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/program/mainwnd.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/settings.h"
#include "sheetapp/tasks/taskmenu.h"
#include "sheetapp/window/usedfunctions.h"

namespace {

// Longest command line that is unquoted.
constexpr size_t kQuotedCommandLineMax = 300;
// WM_SETICON's small icon.
constexpr WPARAM kSmallIcon = 0;

// The main window keeps its App in its user data from WM_NCCREATE on: the
// App is CreateMainWindow's creation parameter.
LRESULT MainWindowProcedure(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    // WM_NCCREATE carries the CREATESTRUCTW whose lpCreateParams is the &app passed to
    // CreateWindowExW, so the pointer is stored before any later message needs it.
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(hwnd, GWL_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(l)->lpCreateParams));
    App* app = reinterpret_cast<App*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    // A message that arrives before the pointer is stored finds user data 0 and gets only default
    // handling.
    return app ? MainWndProc(*app, hwnd, msg, w, l) : DefWindowProcW(hwnd, msg, w, l);
}

}  // namespace

// For example, "\"C:\\a b.xls\"" becomes C:\a b.xls. An unquoted line, an empty one, or one of 300
// or more units is returned unchanged, quotes included.
std::u16string CommandLinePath(const std::u16string& commandLine) {
    if (commandLine.empty() || commandLine[0] != u'"' || commandLine.size() >= kQuotedCommandLineMax)
        return commandLine;
    std::u16string path = commandLine.substr(1);
    // Only a quote in the last position is dropped, so "\"a b" gives a b.
    if (!path.empty() && path.back() == u'"') path.pop_back();
    return path;
}

int WinMain(App& app, HINSTANCE instance, HINSTANCE previous, const std::u16string& commandLine, int show) {
    const std::u16string path = CommandLinePath(commandLine);
    // If the class or the window cannot be made, the program ends with exit code 0 before any file
    // is opened.
    if (!InitInstance(app, instance, previous, show)) return 0;
    // A file that cannot be opened leaves the new workbook; its error shows
    // after the first message.
    if (!path.empty()) OpenWorkbook(app, app.files, path);
    HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDA_MAIN));
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) == 1) {
        // A key that matches the table is sent to the main window as a command and is not
        // translated or dispatched again. A table that fails to load turns off shortcuts but keeps
        // the loop running.
        if (accelerators && TranslateAcceleratorW(app.hwndMain, accelerators, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // After WM_QUIT, msg holds that message, so its wParam becomes the program's exit code.
    return int(msg.wParam);
}

bool InitInstance(App& app, HINSTANCE instance, HINSTANCE previous, int show) {
    // The class is registered only when there is no previous instance. LumoMain passes nullptr, so
    // it always registers there.
    if (!previous && !RegisterMainWindowClass(app, instance)) return false;
    if (!CreateMainWindow(app, instance, show)) return false;
    // One layout pass after creation sizes the child windows to the client area.
    RelayoutMainWindow(app);
    return true;
}

ATOM RegisterMainWindowClass(App& app, HINSTANCE instance) {
    WNDCLASSW wc{};
    // CS_DBLCLKS lets the window receive double-click messages, and the redraw styles repaint all
    // of it when its size changes.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = MainWindowProcedure;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kMainWindowClass;
    return RegisterClassW(&wc);
}

bool CreateMainWindow(App& app, HINSTANCE instance, int show) {
    app.hInstance = instance;
    // The workbook exists before CreateWindowExW, so messages handled during creation find one in
    // place.
    NewWorkbook(app, 3);
    app.hwndMain = CreateWindowExW(0, kMainWindowClass, kProgramTitle, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, &app);
    if (!app.hwndMain) return false;
    FitToVisibleDesktop(app);
    // Without the 16 by 16 icon, the window just keeps the default small icon.
    if (HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(IDI_LUMO), IMAGE_ICON, 16, 16, 0))
        SendMessageW(app.hwndMain, WM_SETICON, kSmallIcon, reinterpret_cast<LPARAM>(icon));
    ShowWindow(app.hwndMain, show);
    // The task menu is inserted once the window exists and is shown.
    InsertTaskMenu(app);
    return true;
}

namespace {

// What the lower rooms call in the higher ones (window/calls.h), each bound
// to the parts of this App that it works on.
void InstallRoomCalls(App& app) {
    // Each lambda holds a reference to app, so the calls are valid only while this App lives,
    // which is why StopProgram runs before it goes.
    RoomCalls& calls = app.calls;
    calls.relayoutMainWindow = [&app] { RelayoutMainWindow(app); };
    calls.resetViewAfterLoad = [&app] { ResetViewAfterLoad(app); };
    calls.setWindowTitle = [&app] { SetWindowTitle(app); };
    calls.updateCommandUI = [&app] { UpdateCommandUI(app); };
    calls.getBandsRestoreData = [&app](uint8_t* out) { return GetBandsRestoreData(app, out); };
    calls.restoreBands = [&app](const uint8_t* data) { RestoreBands(app, data); };
    calls.insertTaskMenu = [&app] { InsertTaskMenu(app); };
    calls.cellTaskCommand = [&app] { CellTaskCommand(app); };
    calls.afterTaskRun = [&app] { AfterTaskRun(app, app.files); };
    calls.sheetsCommand = [&app] { SheetsCommand(app); };
    calls.filterColumnCommand = [&app](int column) { FilterColumnCommand(app, column); };
    calls.askTextLayout = [&app](bool saving, const std::string& head, TextLayout& layout) {
        return AskTextLayout(app, saving ? TextFileUse::kSave : TextFileUse::kOpen, head, layout);
    };
    calls.createPrintCellFont = [&app](const FontRec& font) {
        Printing print = PrintingOf(app);
        return CreatePrintCellFont(print, font);
    };
    calls.syncEditor = [&app] { SyncEditor(app); };
    // RowHeaderTextWidth needs no App, so it is bound directly.
    calls.rowHeaderTextWidth = RowHeaderTextWidth;
    calls.beginPointMode = [&app] { return BeginPointMode(app); };
}

}  // namespace

// Runs before the main window exists, in the order the program has always
// started: engine state, locale, error record, defaults, the private
// clipboard format, the random seed and the function list.
void StartProgram(App& app) {
    // The calls are installed first, before any of the later steps runs.
    InstallRoomCalls(app);
    FormulaBarInit(app.formulaBar);
    app.session.emplace();
    // doc.session points into app.session; StopProgram clears the pointer before it resets the
    // session.
    app.doc.session = &app.session->Get();
    app.host = std::make_unique<AppEngineHost>(app);
    // The engine host is set here and cleared as the last step of StopProgram, after the workbook
    // is closed.
    SetEngineHost(app.host.get());
    LoadLocaleInfo(TheLocale(), 1024);
    InstallFormulaHooks();
    InstallTaskFunctions(app, app.files);
    InstallPicturePopup(app);
    AppError& error = TheAppError();
    error.code = 0;
    // The error record starts with no code and showing turned on.
    error.show = 1;
    lstrcpynW(app.files.docDir, u"\\My Documents", kPathMax);
    SelectionInit(app.point.range);
    SelectionInit(app.point.previousRange);
    app.clipboardFormat = RegisterClipboardFormatW(u"CF_LUMO");
    // A failed registration only records an initialization error, and startup goes on.
    if (app.clipboardFormat == 0) SetAppError(kErrInitialization);
    SYSTEMTIME now;
    GetSystemTime(&now);
    // The seed comes from the current time's milliseconds, so it is between 0 and 999.
    SeedRandom(now.wMilliseconds);
    ResetFindSettings();
    UsedFunctionsReset(app.usedFunctions);
    UsedFunctionsPush(app.usedFunctions, kFnAverage);
    UsedFunctionsPush(app.usedFunctions, kFnIf);
    UsedFunctionsPush(app.usedFunctions, kFnSum);
    // The tab bar and split box are made last; StopProgram resets them before it closes the
    // workbook.
    app.tabBar = MakeSheetTabBar(app);
    app.splitBox = MakeSplitBox(app);
}

void StopProgram(App& app) {
    // A main window still open, and the windows in and over it, work on
    // this App, which goes next: they go first.
    if (app.hwndMain && IsWindow(app.hwndMain)) DestroyWindow(app.hwndMain);
    app.customLists.clear();
    app.tabBar.reset();
    app.splitBox.reset();
    CloseWorkbook(app);
    // The pointer is cleared before the session goes, so the document never points at a destroyed
    // session.
    app.doc.session = nullptr;
    app.session.reset();
    RemoveTaskFunctions();
    RemovePicturePopup();
    // The host is cleared only after CloseWorkbook, which runs while the host is still set.
    SetEngineHost(nullptr);
}

int LumoMain(const std::u16string& commandLine) {
    App app;
    StartProgram(app);
    const int result = WinMain(app, lumoResourceModule(), nullptr, commandLine, SW_SHOW);
    // StopProgram runs even when WinMain returned early, and it checks for itself whether the
    // window exists.
    StopProgram(app);
    return result;
}
