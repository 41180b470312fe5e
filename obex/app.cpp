// Beamery's start-up, main window, panel and commands, and the connect
// sequence. The main window's procedure also serves as the panel's dialog
// procedure: both reach the same commands.
#include <algorithm>
#include <string>
#include <vector>

#include "obex/beamery.h"
#include "obex/beamery_ids.h"
#include "obex/discovery.h"
#include "obex/panel_layout.h"
#include "obex/send.h"
#include "obex/server_link.h"
#include "obex/shared.h"
#include "platform/controls/commctrl.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/resource.h"
#include "platform/shell/rotation.h"
#include "platform/stores/beam_inbox.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "platform/user/sound.h"

// Declared outside the namespace. BeameryMain passes its result to ObexWinMain as the instance, so
// the window class, icons, menu, panel and discovery templates, accelerators and strings all come
// from this module.
HINSTANCE beameryResourceModule();

namespace beamery {

// Declared ahead of the anonymous namespace because OnCreate and TurnPanel there pass PanelProc,
// while ObexWinMain registers ObexWndProc.
LRESULT ObexWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PanelProc(HWND panel, UINT msg, WPARAM wParam, LPARAM lParam);

namespace {

// Each sound plays with SND_ASYNC, so the caller carries on while it sounds. The start sound marks
// a connection, or a send with one; the asterisk marks a send without one; the close sound marks a
// disconnect.
constexpr char16_t kStartSound[] = u"\\Windows\\Infbeg.wav";
constexpr char16_t kCloseSound[] = u"\\Windows\\close.wav";
constexpr char16_t kFailSound[] = u"\\Windows\\asterisk.wav";

void Play(const char16_t* sound) { PlaySoundW(sound, nullptr, SND_ASYNC); }

// Releases and clears the bound device if there is one. The broken-link line is logged either way,
// even when no device was bound.
void DisconnectDevice(HWND window) {
    App& app = TheApp();
    if (app.device) {
        app.device->Release();
        app.device = nullptr;
    }
    LogLine(window, IDC_LOG, Text(IDS_BROKEN).c_str());
}

// Does nothing while a device is bound. Otherwise it runs the modal discovery through
// SelectDevice. A failed Connect releases the device again, so the next send starts discovery
// afresh.
void ConnectDevice(HWND window) {
    App& app = TheApp();
    if (app.device) return;
    app.device = SelectDevice(window);
    // Cancelling discovery destroys the panel, clears app.panel and posts the quit, so a null
    // panel here tells a cancel apart from an empty choice.
    if (!app.panel) return;  // discovery was cancelled: the program is ending
    if (!app.device) {
        LogLine(window, IDC_LOG, Text(IDS_NO_DEVICE).c_str());
        app.connected = false;
        return;
    }
    // If the collection cannot be made, headers stays null, Connect gets it as it is, and only a
    // created collection is released.
    IHeaderCollection* headers = nullptr;
    CoCreateInstance(CLSID_HeaderCollection, nullptr, CLSCTX_INPROC_SERVER, IID_IHeaderCollection,
                     reinterpret_cast<void**>(&headers));
    const HRESULT hr = app.device->Connect(nullptr, 0, headers);
    if (FAILED(hr)) {
        if (hr == OBEX_E_CONNECT_UNAUTHORIZED) {
            // The box is owned by app.current, the window whose procedure ran last, either the
            // main window or the panel.
            MessageBoxW(app.current, Text(IDS_UNAUTHORIZED).c_str(), Text(IDS_ERROR_CAPTION).c_str(), MB_OK);
        } else {
            LogLine(window, IDC_LOG, Text(IDS_CONNECT_FAILED).c_str());
        }
        app.device->Release();
        app.device = nullptr;
        app.connected = false;
    } else {
        Play(kStartSound);
        LogLine(window, IDC_LOG, Text(IDS_CONNECTED).c_str());
        app.connected = true;
    }
    if (headers) headers->Release();
}

// DestroyWindow runs ObexWndProc's WM_DESTROY at once, which clears main and panel, posts the
// quit, disconnects and stops the server. The calls that follow repeat those steps, with the
// device already null.
void Exit(HWND window) {
    App& app = TheApp();
    if (app.main) DestroyWindow(app.main);
    PostQuitMessage(0);
    DisconnectDevice(window);
    StopServerAndWatch();
}

// The commands of the panel's buttons and the menu; false for others.
bool OnCommand(HWND window, WORD id) {
    // A true result tells ObexWndProc the command was handled, so it does not reach
    // DefWindowProcW, and tells PanelProc to return TRUE.
    switch (id) {
        case IDC_SEND:
            ConnectDevice(window);
            // Discovery may have been cancelled inside ConnectDevice, which ends the program. In
            // that case nothing is sent.
            if (!TheApp().panel) return true;
            Play(TheApp().connected ? kStartSound : kFailSound);
            // Repaints now, before PutLocalFile takes this thread, so the lines just logged are
            // visible.
            UpdateWindow(window);
            PutLocalFile(window);
            return true;
        case IDC_DISCONNECT:
            Play(kCloseSound);
            LogLine(window, IDC_LOG, Text(IDS_BROKEN).c_str());
            DisconnectDevice(window);
            return true;
        case IDM_EXIT: Exit(window); return true;
    }
    return false;
}

// Any kind other than kInboxEnded logs the running count. For example, a count of 20 gives one
// dot, because the dots start again after 19.
void OnInboxLine(HWND window, WPARAM kind, LPARAM count) {
    if (kind == kInboxEnded) {
        // The newest line is the one shown: after a reception, where its files are.
        LogLine(window, IDC_LOG, Text(IDS_RECEPTION_ENDED).c_str());
        LogLine(window, IDC_LOG, Filled(IDS_RECEIVED_INTO, poom::kBeamInbox));
        return;
    }
    LogLine(window, IDC_LOG, InboxLine(uint64_t(count)));
}

// The panel covers the client area below the command bar, so the bar's menu
// stays reachable.
void PlacePanel(HWND window) {
    // Nothing is placed before the panel exists. Its height never goes below 0: a 40-pixel client
    // under a 52-pixel bar gives a panel 0 high.
    App& app = TheApp();
    if (!app.panel) return;
    RECT client{};
    GetClientRect(window, &client);
    const int bar = CommandBar_Height(app.commandBar);
    // The command bar spans the window, whatever the screen's width.
    RECT barRect{};
    // The bar is resized only when its width differs from the client's, so most WM_SIZE messages
    // leave it alone.
    if (app.commandBar && GetWindowRect(app.commandBar, &barRect) && barRect.right - barRect.left != client.right)
        SetWindowPos(app.commandBar, nullptr, 0, 0, client.right, barRect.bottom - barRect.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    MoveWindow(app.panel, 0, bar, client.right, std::max(0, int(client.bottom) - bar), TRUE);
}

// app.main is set first so that later WM_SIZE and WM_SETTINGCHANGE messages for this window are
// recognised. The ConnectDevice at the end runs the modal discovery inside WM_CREATE, before
// CreateWindowExW has returned to ObexWinMain.
void OnCreate(HWND window) {
    App& app = TheApp();
    app.main = window;
    app.commandBar = CommandBar_Create(app.instance, window, 1);
    CommandBar_InsertMenubar(app.commandBar, app.instance, IDM_MAIN, 0);
    CommandBar_AddAdornments(app.commandBar, 0, 0);
    app.rotated = ReadIsRotate() != 0;
    const int panel = app.rotated ? IDD_PANEL_WIDE : IDD_PANEL;
    app.panel = CreateDialogParamW(app.instance, MAKEINTRESOURCEW(panel), window, PanelProc, 0);
    if (app.panel) {
        PlacePanel(window);
        ShowWindow(app.panel, SW_SHOW);
        UpdateWindow(app.panel);
    }
    ConnectDevice(window);
}

// The screen turned (the desktop window took another shape): the panel takes
// the form made for the new orientation, keeping its log.
void TurnPanel(HWND window) {
    // Returns early unless the rotation has changed since the panel was made. The log lines are
    // copied out before the old panel goes, and the new panel is created before the old one is
    // destroyed. The list is then refilled and scrolled to its last line.
    App& app = TheApp();
    const bool rotated = ReadIsRotate() != 0;
    if (rotated == app.rotated || !app.panel) return;
    std::vector<std::u16string> lines;
    HWND log = GetDlgItem(app.panel, IDC_LOG);
    const int count = log ? int(SendMessageW(log, LB_GETCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) {
        WCHAR line[512] = {};
        // LB_GETTEXTLEN excludes the terminator, so below 512 the text fits the buffer. A longer
        // line is kept as an empty entry, so the count of lines stays the same.
        if (SendMessageW(log, LB_GETTEXTLEN, WPARAM(i), 0) < 512)
            SendMessageW(log, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(line));
        lines.push_back(line);
    }
    HWND old = app.panel;
    app.rotated = rotated;
    app.panel =
        CreateDialogParamW(app.instance, MAKEINTRESOURCEW(rotated ? IDD_PANEL_WIDE : IDD_PANEL), window, PanelProc, 0);
    DestroyWindow(old);
    if (!app.panel) return;
    log = GetDlgItem(app.panel, IDC_LOG);
    for (const std::u16string& line : lines) SendMessageW(log, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    if (!lines.empty()) SendMessageW(log, LB_SETTOPINDEX, WPARAM(lines.size() - 1), 0);
    PlacePanel(window);
    ShowWindow(app.panel, SW_SHOW);
    UpdateWindow(app.panel);
}

}  // namespace

LRESULT ObexWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Recorded on every message, so whichever window's procedure ran last owns the connect
    // sequence's boxes.
    TheApp().current = window;
    switch (msg) {
        case WM_CREATE: OnCreate(window); return 0;
        case WM_SIZE:
            if (window == TheApp().main) PlacePanel(window);
            return 0;
        case WM_SETTINGCHANGE:
            // The window ends where the input panel begins, as the other programs' frames do.
            if (wParam == SPI_SETSIPINFO && window == TheApp().main) FitToInputPanel(window);
            // A reset setting change is taken as a possible screen turn. TurnPanel itself checks
            // whether the rotation really changed.
            if (wParam == SETTINGCHANGE_RESET && window == TheApp().main) TurnPanel(window);
            return 0;
        case WM_COMMAND:
            // IDM_EXIT answers 1 and other handled commands answer 0. Unhandled ones break out to
            // DefWindowProcW.
            if (OnCommand(window, LOWORD(wParam))) return LOWORD(wParam) == IDM_EXIT ? 1 : 0;
            break;
        case kMsgInboxLine:
            // Inbox lines posted to the main window go to the panel's log and are dropped when
            // there is no panel.
            if (TheApp().panel) OnInboxLine(TheApp().panel, wParam, lParam);
            return 0;
        case WM_DESTROY:
            // The handles are cleared before anything else, so later messages place, turn or log
            // into no panel.
            TheApp().main = nullptr;
            TheApp().panel = nullptr;
            PostQuitMessage(0);
            DisconnectDevice(window);
            StopServerAndWatch();
            return 0;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

BOOL PanelProc(HWND panel, UINT msg, WPARAM wParam, LPARAM lParam) {
    TheApp().current = panel;
    switch (msg) {
        case WM_INITDIALOG:
            // The dialog manager sends WM_INITDIALOG before PlacePanel's MoveWindow causes a
            // WM_SIZE. The template's layout is therefore recorded before FitPanel first moves the
            // controls.
            SetDlgItemTextW(panel, IDC_INBOX_NOTE, Filled(IDS_INBOX_NOTE, poom::kBeamInbox).c_str());
            RecordPanelLayout(panel);
            return TRUE;
        case WM_SIZE: FitPanel(panel); return TRUE;
        // FALSE for commands OnCommand does not handle leaves them to the dialog manager.
        case WM_COMMAND: return OnCommand(panel, LOWORD(wParam)) ? TRUE : FALSE;
        case kMsgInboxLine: OnInboxLine(panel, wParam, lParam); return TRUE;
    }
    return FALSE;
}

// Sets up COM and the IObex object, reads the folder settings, gives way to a running instance,
// then creates the window and runs the message loop. The object and COM are released in the
// reverse order of setup.
int ObexWinMain(HINSTANCE instance, int show) {
    App& app = TheApp();
    if (FAILED(CoInitializeEx(nullptr, 0))) return 1;
    if (FAILED(CoCreateInstance(CLSID_Obex, nullptr, CLSCTX_INPROC_SERVER, IID_IObex,
                                reinterpret_cast<void**>(&app.obex))) ||
        !app.obex || FAILED(app.obex->Initialize())) {
        MessageBoxW(nullptr, Text(IDS_NO_OBJECT).c_str(), Text(IDS_ERROR_CAPTION).c_str(), MB_OK);
        if (app.obex) app.obex->Release();
        app.obex = nullptr;
        CoUninitialize();
        return 1;
    }
    // Read before the single-instance check, so a second instance reads them too before leaving.
    app.requestDir = ReadFolderSetting(u"RequestDir");
    app.storageDir = ReadFolderSetting(u"StorageDir");

    app.instance = instance;
    WCHAR className[101] = {}, title[101] = {};
    LoadStringW(instance, IDS_CLASS, className, 100);
    LoadStringW(instance, IDS_TITLE, title, 100);
    // The class name and title are loaded from the resources and cut to 100 characters. The match
    // is on both.
    if (HWND running = FindWindowW(className, title)) {
        // The first instance carries on alone: nothing of this one was
        // started (no enumeration, server or window), only the object to release.
        SetForegroundWindow(running);
        app.obex->Release();
        app.obex = nullptr;
        CoUninitialize();
        return 0;
    }
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ObexWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_BEAMERY));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    // Clipping its children keeps the white background from painting over the panel.
    HWND window = CreateWindowExW(0, className, title, WS_VISIBLE | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    // When window creation fails, the function returns 0 at once.
    if (!window) return 0;
    FitToInputPanel(window);  // the input panel may be up already
    // A 16×16 icon is sent as the small icon (wParam 0) next to the class's large one.
    HANDLE small = LoadImageW(instance, MAKEINTRESOURCEW(IDI_BEAMERY), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR);
    SendMessageW(window, WM_SETICON, 0, reinterpret_cast<LPARAM>(small));
    ShowWindow(window, show);
    UpdateWindow(window);

    HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDA_MAIN));
    MSG msg{};
    // GetMessageW returns 0 on WM_QUIT. Its wParam, 0 from every PostQuitMessage here, becomes the
    // result.
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        // A message the accelerator table turned into a command is already handled and is not
        // translated or dispatched again.
        if (TranslateAcceleratorW(msg.hwnd, accelerators, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The server stop and device release run again after the loop, this time without logging,
    // whatever ended the program.
    StopServerAndWatch();
    if (app.device) app.device->Release();
    app.device = nullptr;
    app.obex->Release();
    app.obex = nullptr;
    CoUninitialize();
    return int(msg.wParam);
}

// The command line is not used.
int BeameryMain(const std::u16string&) { return ObexWinMain(beameryResourceModule(), SW_SHOW); }

}  // namespace beamery
