// Requests from other processes to the windows of running programs: the
// spreadsheet with its main window, bands, bars and editors, the tasks
// program on a few tasks with its frame, bars and task list, one control of
// every class, and a class library window with its list view. Each input is a
// run of requests, each read as
//   u8 kind (low bits: post, send, send with data, come forward; 4: move the
//      clock so that timers fire),
//   u8 window (an index into every window of the process, in handle order),
//   u8 message (an index into a table of the messages such a program meets,
//      or from 0xE0 on: the next two bytes as a message number of its own),
//   wParam and lParam, each a u8 choosing a telling word (zero, small
//      numbers, a window's handle, 0x4141414141414141...) or eight bytes of
//      their own, and for data a u8 length and that many bytes;
// framed as the window listener receives them and served, then the queue is
// emptied. A modal loop that would wait for a person is ended at once. The
// program is built again when a request closed or destroyed a window of it,
// and the input ends there: what follows would act on a program as fresh as
// the next input's, at a third of a second per building.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "fuzz/fuzz.h"
#include "platform/base/endian.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/wnd.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/datetime.h"
#include "platform/controls/listview.h"
#include "platform/controls/progress.h"
#include "platform/controls/propsheet.h"
#include "platform/controls/tests/empty_sheet.h"
#include "platform/controls/tabctrl.h"
#include "platform/controls/trackbar.h"
#include "platform/display/harness.h"
#include "platform/user/control_defs.h"
#include "platform/user/remote.h"
#include "platform/user/user.h"
#include "engine/model/workbook.h"
#include "pim/tasks/program/main_frame.h"
#include "pim/tasks/program/task_app.h"
#include "sheetapp/program/mainwnd.h"
#include "sheetapp/program/startup.h"
#include "sheetapp/window/app.h"
#include "sheetapp/window/resources.h"
#include "tools/store-seed/seed.h"

namespace {

// The messages a program's windows meet, from the system's, the controls'
// and the programs' own; a message of the input's own choosing comes beside.
const UINT kMessages[] = {
    // clang-format off
    WM_NULL, WM_CREATE, WM_DESTROY, WM_MOVE, WM_SIZE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_ENABLE,
    WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH, WM_PAINT, WM_CLOSE, WM_QUIT, WM_ERASEBKGND, WM_SYSCOLORCHANGE,
    WM_SHOWWINDOW, WM_SETTINGCHANGE, WM_CANCELMODE, WM_SETFONT, WM_GETFONT, WM_DRAWITEM, WM_MEASUREITEM,
    WM_COPYDATA, WM_NOTIFY, WM_HELP, WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_INITDIALOG, WM_COMMAND, WM_SYSCOMMAND,
    WM_TIMER, WM_HSCROLL, WM_VSCROLL, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_CUT,
    WM_COPY, WM_PASTE, WM_CLEAR, WM_UNDO, WM_RENDERFORMAT, WM_RENDERALLFORMATS, WM_DESTROYCLIPBOARD, WM_HOTKEY,
    WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX, WM_CTLCOLORSTATIC,
    EM_GETSEL, EM_SETSEL, EM_REPLACESEL, EM_GETLINE, EM_GETRECT, EM_SETRECT, EM_SETTABSTOPS, EM_LIMITTEXT,
    EM_LINESCROLL, EM_SETPASSWORDCHAR,
    BM_GETCHECK, BM_SETCHECK, BM_SETSTATE, BM_SETSTYLE, BM_CLICK, BM_SETIMAGE,
    SBM_SETPOS, SBM_GETRANGE, SBM_SETRANGE, SBM_SETSCROLLINFO, SBM_GETSCROLLINFO,
    STM_SETIMAGE, STM_GETIMAGE,
    LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_GETTEXT, LB_SETCURSEL, LB_GETSELITEMS, LB_FINDSTRING,
    LB_SELECTSTRING, LB_GETITEMRECT, LB_SETTABSTOPS, LB_SETITEMHEIGHT, LB_SETTOPINDEX,
    CB_ADDSTRING, CB_INSERTSTRING, CB_GETLBTEXT, CB_FINDSTRING, CB_SELECTSTRING, CB_SETCURSEL, CB_SHOWDROPDOWN,
    CB_GETDROPPEDCONTROLRECT, CB_GETEDITSEL, CB_SETITEMHEIGHT,
    TB_ADDBITMAP, TB_ADDBUTTONS, TB_INSERTBUTTON, TB_DELETEBUTTON, TB_GETBUTTON, TB_GETITEMRECT, TB_ENABLEBUTTON,
    TB_CHECKBUTTON, TB_SETSTATE, TB_AUTOSIZE, TB_SETBUTTONSIZE,
    RB_INSERTBANDW, RB_SETBANDINFOW, RB_GETBANDINFOW, RB_DELETEBAND, RB_SHOWBAND, RB_MAXIMIZEBAND,
    UDM_SETRANGE32, UDM_GETRANGE32, UDM_SETPOS32, UDM_GETPOS32, UDM_SETACCEL, UDM_SETBUDDY,
    LVM_INSERTITEMW, LVM_GETITEMW, LVM_SETITEMW, LVM_DELETEITEM, LVM_GETITEMTEXTW, LVM_SETITEMTEXTW,
    LVM_SETITEMSTATE, LVM_GETITEMRECT, LVM_GETSUBITEMRECT, LVM_HITTEST, LVM_SUBITEMHITTEST, LVM_INSERTCOLUMNW,
    LVM_SETCOLUMNW, LVM_GETCOLUMNW, LVM_GETVIEWRECT, LVM_SORTITEMS, LVM_SCROLL, LVM_ENSUREVISIBLE,
    LVM_SETITEMCOUNT, LVM_EDITLABELW,
    DTM_GETSYSTEMTIME, DTM_SETSYSTEMTIME, DTM_GETRANGE, DTM_SETRANGE, DTM_SETFORMATW,
    MCM_GETCURSEL, MCM_SETCURSEL, MCM_SETSELRANGE, MCM_SETDAYSTATE, MCM_HITTEST, MCM_SETRANGE, MCM_SETTODAY,
    TCM_INSERTITEMW, TCM_GETITEMW, TCM_SETCURSEL, TCM_GETITEMRECT, TCM_HITTEST, TCM_ADJUSTRECT,
    TBM_SETPOS, TBM_SETRANGE, TBM_GETPTICS, TBM_GETTHUMBRECT, TBM_SETTIC,
    PBM_SETRANGE32, PBM_GETRANGE, PBM_SETPOS, PBM_STEPIT,
    PSM_SETCURSEL, PSM_REMOVEPAGE, PSM_ADDPAGE, PSM_ISDIALOGMESSAGE, PSM_SETTITLEW, PSM_PRESSBUTTON,
    kClearUndoMessage, kReportRequestErrorMessage, kOpenAfterRequestMessage,
    WM_USER, WM_USER + 1, WM_USER + 5, WM_USER + 22, WM_USER + 101, WM_APP, 0xC000,
    // clang-format on
};

// Words that mean something to a handler: zero, small and edge numbers, a
// pointer's worth of letters, and (from kWindowWords on) a window's handle.
const uint64_t kWords[] = {
    // clang-format off
    0, 1, 2, 3, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, ~uint64_t(0), uint64_t(-2), 0x4141414141414141,
    0x00410041, 23456, 23457, 40001, 40024, 0xFFFF0000FFFF, 0x8000000000000000,
    // clang-format on
};
constexpr uint8_t kWindowWords = 0xC0;  // this and above: a window of ours
constexpr uint8_t kOwnWord = 0xFF;      // eight bytes of the input's own

// The program held by the fuzzer: built once, and again whenever an input
// closed or destroyed one of its windows.
class HeldProgram {
public:
    HeldProgram() { Build(); }

    const std::vector<HWND>& Windows() const { return windows_; }
    // Moves the clock on, firing the timers that fall due.
    void Advance(DWORD ms) {
        harness_->Advance(ms);
        Pump();
    }

    // After a request: the program as it was built, or built again (true).
    bool Keep() {
        std::vector<HWND> now = AllWindows();
        bool whole =
            app_->hwndMain && IsWindow(app_->hwndMain) && IsWindow(holder_) && list_.m_hWnd && IsWindow(tasksFrame_);
        for (HWND h : built_) whole = whole && IsWindow(h);
        if (whole) {
            windows_ = std::move(now);
            return false;
        }
        TearDown();
        Build();
        return true;
    }

private:
    // A window of the class library, as the PIM programs make theirs: it
    // takes one message from other processes and subclasses a list view.
    class CSharedFrame : public CWnd {
    public:
        LRESULT OnRefresh(WPARAM, LPARAM) { return 1; }
        DECLARE_MESSAGE_MAP()
    };

    static std::vector<HWND> AllWindows() {
        std::vector<HWND> out;
        EnumWindows(
            [](HWND h, LPARAM p) {
                auto* list = reinterpret_cast<std::vector<HWND>*>(p);
                list->push_back(h);
                EnumChildWindows(
                    h,
                    [](HWND c, LPARAM q) {
                        reinterpret_cast<std::vector<HWND>*>(q)->push_back(c);
                        return TRUE;
                    },
                    p);
                return TRUE;
            },
            LPARAM(&out));
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    HWND Child(const char16_t* cls, DWORD style, int y, int id) {
        return CreateWindowExW(0, cls, u"text", WS_CHILD | WS_VISIBLE | style, 0, y, 200, 18, holder_,
                               reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
    }

    void Build() {
        harness_ = std::make_unique<display::TestHarness>();
        user::SetIdleSource(&EndWaitingLoop, nullptr);
        app_ = std::make_unique<App>();
        StartProgram(*app_);
        InitInstance(*app_, lumoResourceModule(), nullptr, SW_SHOW);
        BuildTasks();
        BuildControls();
        frame_.CreateEx(0, nullptr, u"frame", WS_POPUP | WS_VISIBLE, 0, 26, 240, 200, nullptr, nullptr);
        list_.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 120), &frame_, 20);
        list_.InsertColumn(0, u"Name");
        for (const char16_t* s : {u"one", u"two", u"three"}) list_.InsertItem(list_.GetItemCount(), s);
        Pump();
        windows_ = built_ = AllWindows();
    }

    // Agendo as it starts on a store of a few tasks (seeded once; what the
    // requests do to the store stays for the inputs after).
    void BuildTasks() {
        static const bool seeded = [] {
            std::string error;
            return seed::ApplyFixture(
                "task Subject=\"Отчёт\" Due=2024-03-17 Reminder=2024-03-16T08:00 ReminderSet=1\n"
                "task Subject=\"Звонок\" Complete=1 Categories=\"Деловые\"\n"
                "task Subject=\"Ёлка\" Start=2024-01-02 Importance=2\n",
                &error);
        }();
        (void)seeded;
        AfxSetResourceHandle(agendoResourceModule());
        tasks_ = std::make_unique<agendo::CTaskApp>();
        tasks_->m_hInstance = agendoResourceModule();
        tasks_->InitInstance();
        tasksFrame_ = tasks_->m_pMainWnd ? tasks_->m_pMainWnd->m_hWnd : nullptr;
    }

    void BuildControls() {
        holder_ = CreateWindowExW(0, u"STATIC", u"holder", WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr,
                                  nullptr, nullptr);
        HWND list = Child(u"LISTBOX", LBS_NOTIFY, 0, 1);
        HWND combo = Child(u"COMBOBOX", CBS_DROPDOWN, 18, 2);
        for (const char16_t* s : {u"one", u"two", u"three"}) {
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        }
        TBBUTTON buttons[2] = {{0, 101, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0},
                               {1, 102, TBSTATE_ENABLED, TBSTYLE_CHECK, 0, 0}};
        HWND toolbar = Child(TOOLBARCLASSNAMEW, 0, 36, 3);
        SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        SendMessageW(toolbar, TB_ADDBUTTONS, 2, reinterpret_cast<LPARAM>(buttons));
        HWND view = Child(WC_LISTVIEWW, LVS_REPORT, 54, 4);
        LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 100, const_cast<LPWSTR>(u"Name"), 0, 0, 0, 0};
        SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        for (int i = 0; i < 3; ++i) {
            LVITEMW item{LVIF_TEXT, i, 0, 0, 0, const_cast<LPWSTR>(u"item"), 0, 0, 0, 0};
            SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        HWND tab = Child(WC_TABCONTROLW, 0, 72, 5);
        for (int i = 0; i < 2; ++i) {
            TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(u"tab"), 0, 0, 0};
            SendMessageW(tab, TCM_INSERTITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
        }
        Child(u"BUTTON", BS_AUTOCHECKBOX, 90, 6);
        Child(u"STATIC", SS_LEFT, 108, 7);
        Child(u"EDIT", ES_AUTOHSCROLL, 126, 8);
        Child(u"SCROLLBAR", SBS_HORZ, 144, 9);
        Child(UPDOWN_CLASSW, 0, 162, 10);
        Child(DATETIMEPICK_CLASSW, 0, 180, 11);
        Child(MONTHCAL_CLASSW, 0, 198, 12);
        Child(TRACKBAR_CLASSW, 0, 216, 13);
        Child(PROGRESS_CLASSW, 0, 234, 14);
        CommandBands_Create(nullptr, holder_, 15, RBS_VARHEIGHT, nullptr);
        controls_test::OpenEmptyPropertySheet(holder_);
    }

    void TearDown() {
        if (app_->doc) app_->doc->modified = 0;  // closing asks nothing
        if (app_->hwndMain && IsWindow(app_->hwndMain)) DestroyWindow(app_->hwndMain);
        Pump();
        StopProgram(*app_);
        app_.reset();
        if (IsWindow(tasksFrame_)) DestroyWindow(tasksFrame_);
        Pump();
        tasksFrame_ = nullptr;
        tasks_.reset();
        list_.DestroyWindow();
        frame_.DestroyWindow();
        harness_.reset();  // every other window goes with the window manager's reset
    }

    // A loop that would wait for a person (a dialog a command opened, a menu
    // being tracked) ends at once, as WM_QUIT ends it.
    static bool EndWaitingLoop(void*, bool mayWait) {
        if (!mayWait) return false;
        PostQuitMessage(0);
        return true;
    }

public:
    // Handles what is queued; a quit message that ended a loop goes too.
    static void Pump() {
        for (int round = 0; round < 8; ++round) {
            bool quit = false;
            user::PumpPending(&quit);
            if (!quit) return;
            MSG m;
            PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        }
    }

private:
    std::unique_ptr<display::TestHarness> harness_;
    std::unique_ptr<App> app_;
    std::unique_ptr<agendo::CTaskApp> tasks_;
    HWND tasksFrame_ = nullptr;
    HWND holder_ = nullptr;
    CSharedFrame frame_;
    CListCtrl list_;
    std::vector<HWND> built_;
    std::vector<HWND> windows_;
};

BEGIN_MESSAGE_MAP(HeldProgram::CSharedFrame, CWnd)
    ON_MESSAGE_EXTERNAL(WM_USER + 101, OnRefresh)
END_MESSAGE_MAP()

uint64_t Word(fuzz::Input& in, const std::vector<HWND>& windows) {
    const uint8_t choice = in.U8();
    if (choice == kOwnWord) {
        uint64_t w = 0;
        for (int i = 0; i < 8; ++i) w |= uint64_t(in.U8()) << (8 * i);
        return w;
    }
    if (choice >= kWindowWords) return uint64_t(reinterpret_cast<uintptr_t>(windows[choice % windows.size()]));
    return kWords[choice % std::size(kWords)];
}

// Serves one request as the listener would, through a connected socket.
void Serve(const std::vector<uint8_t>& request) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) fuzz::Broken("no socket pair");
    if (send(fds[0], request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        fuzz::Broken("the request did not fit the socket");
    shutdown(fds[0], SHUT_WR);
    user::remote::ServeConnection(fds[1]);
    close(fds[1]);
    close(fds[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The device root first (ResetEngineState makes it once), then the program on it.
    static HeldProgram* program = (fuzz::ResetEngineState(), new HeldProgram);
    fuzz::Input in(data, size);
    for (int requests = 0; requests < 256 && in.RestSize() > 0; ++requests) {
        const std::vector<HWND>& windows = program->Windows();
        const uint8_t kind = in.U8() % 5;
        const HWND target = windows[in.U8() % windows.size()];
        const uint8_t pick = in.U8();
        const UINT msg = pick < 0xE0 ? kMessages[pick % std::size(kMessages)] : UINT(in.U16());
        const uint64_t wParam = Word(in, windows);
        const uint64_t lParam = Word(in, windows);
        if (kind == 4) {
            program->Advance(DWORD(wParam % 5000));
            if (program->Keep()) break;
            continue;
        }
        const uint32_t length = kind == 2 ? in.U8() : 0;
        std::vector<uint8_t> request(40 + length);
        le::WriteU32(&request[0], 0x314D5748);
        le::WriteU32(&request[4], kind + 1);
        le::WriteU64(&request[8], uint64_t(reinterpret_cast<uintptr_t>(target)));
        le::WriteU32(&request[16], msg);
        le::WriteU64(&request[20], wParam);
        le::WriteI64(&request[28], int64_t(lParam));
        le::WriteU32(&request[36], length);
        for (uint32_t i = 0; i < length; ++i) request[40 + i] = in.U8();
        Serve(request);
        HeldProgram::Pump();
        if (program->Keep()) break;
    }
    return 0;
}
