#include "sheetapp/program/startup.h"

#include "engine/model/workbook.h"
#include "platform/controls/commctrl.h"
#include "platform/user/control_defs.h"
#include "sheetapp/window/app.h"
#include "sheetapp/program/bands.h"
#include "sheetapp/grid/clipboard.h"
#include "sheetapp/dialogs/customlists.h"
#include "sheetapp/files/files.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/program/mainwnd.h"
#include "sheetapp/files/recentfiles.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/scrollbars.h"
#include "sheetapp/window/settings.h"
#include "sheetapp/tasks/taskmenu.h"

namespace {

// Longest command line that is unquoted.
constexpr size_t kQuotedCommandLineMax = 300;
// The tab scroller's range: its middle position 1 is put back after each
// arrow.
constexpr int kTabScrollMaximum = 2;
// WM_SETICON's small icon.
constexpr WPARAM kSmallIcon = 0;

LRESULT MainWindowProcedure(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    App* app = TheApp();
    return app ? MainWndProc(*app, hwnd, msg, w, l) : DefWindowProcW(hwnd, msg, w, l);
}

HWND CreateScrollBar(App& app, HWND parent, const RECT& r, DWORD style, int maximum) {
    HWND bar = CreateWindowExW(0, u"SCROLLBAR", u"", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, parent, nullptr, app.hInstance, nullptr);
    SetScrollBarRange(bar, maximum);
    return bar;
}

}  // namespace

std::u16string CommandLinePath(const std::u16string& commandLine) {
    if (commandLine.empty() || commandLine[0] != u'"' || commandLine.size() >= kQuotedCommandLineMax)
        return commandLine;
    std::u16string path = commandLine.substr(1);
    if (!path.empty() && path.back() == u'"') path.pop_back();
    return path;
}

int WinMain(HINSTANCE instance, HINSTANCE previous, const std::u16string& commandLine, int show) {
    App& app = *TheApp();
    const std::u16string path = CommandLinePath(commandLine);
    if (!InitInstance(app, instance, previous, show)) return 0;
    // A file that cannot be opened leaves the new workbook; its error shows
    // after the first message.
    if (!path.empty()) OpenWorkbook(app, path);
    HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDA_MAIN));
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) == 1) {
        if (accelerators && TranslateAcceleratorW(app.hwndMain, accelerators, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return int(msg.wParam);
}

bool InitInstance(App& app, HINSTANCE instance, HINSTANCE previous, int show) {
    if (!previous && !RegisterMainWindowClass(app, instance)) return false;
    if (!CreateMainWindow(app, instance, show)) return false;
    RelayoutMainWindow(app);
    return true;
}

ATOM RegisterMainWindowClass(App& app, HINSTANCE instance) {
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = MainWindowProcedure;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kMainWindowClass;
    return RegisterClassW(&wc);
}

bool CreateMainWindow(App& app, HINSTANCE instance, int show) {
    app.hInstance = instance;
    NewWorkbook(app, 3);
    app.hwndMain = CreateWindowExW(0, kMainWindowClass, kProgramTitle, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!app.hwndMain) return false;
    FitToVisibleDesktop(app);
    if (HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(IDI_LUMO), IMAGE_ICON, 16, 16, 0))
        SendMessageW(app.hwndMain, WM_SETICON, kSmallIcon, reinterpret_cast<LPARAM>(icon));
    ShowWindow(app.hwndMain, show);
    InsertTaskMenu(app);
    return true;
}

void OnMainWindowCreate(App& app, HWND hwnd) {
    app.hwndMain = hwnd;
    LoadDefaultCustomLists(app.customLists);
    app.hwndBands = CreateCommandBands(app, hwnd);
    LoadSettings(app);
    RECT client;
    GetClientRect(hwnd, &client);
    FormulaBarCreateIfShown(app, client, hwnd);
    app.splitBox->bounds.left = (client.right - client.left) * 2 / 3 + 1;
    ComputeLayout(app, client, false);
    app.hwndVScroll = CreateScrollBar(app, hwnd, app.vScrollRect, SBS_VERT, kInitialRowRange);
    app.hwndHScroll = CreateScrollBar(app, hwnd, app.hScrollRect, SBS_HORZ, kInitialColumnRange);
    app.hwndTabScroll = CreateWindowExW(0, UPDOWN_CLASSW, u"", WS_CHILD | WS_VISIBLE | UDS_HORZ, app.tabScrollRect.left,
                                        app.tabScrollRect.top, app.tabScrollRect.right - app.tabScrollRect.left,
                                        kScrollBarSize, hwnd, reinterpret_cast<HMENU>(IDC_TABSCROLL), app.hInstance,
                                        nullptr);
    SendMessageW(app.hwndTabScroll, UDM_SETRANGE, 0, MAKELPARAM(kTabScrollMaximum, 0));
    SendMessageW(app.hwndTabScroll, UDM_SETPOS, 0, MAKELPARAM(1, 0));
    app.tabBar->owner = hwnd;
    ResetViewAfterLoad(app);
    RecentMenuBuild(app);
}

void ExitApp(App& app) {
    ForgetPasswordCopy(app);
    SaveSettings(app);
    PostQuitMessage(0);
    CloseWorkbook(app);
}
