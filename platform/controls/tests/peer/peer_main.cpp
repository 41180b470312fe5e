// A second process for the controls' tests.
//   copy TEXT  puts TEXT in an edit control and copies it;
//   paste      pastes into an empty edit and prints what arrived (both
//              through the device's clipboard in the device folder);
//   controls   holds one control of every class in a window another process
//              can reach: prints "<class> <handle>" a line, then "staying",
//              and runs until the window is closed, saying then whether
//              every control still holds what it was given ("intact").
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/datetime.h"
#include "platform/controls/listview.h"
#include "platform/controls/progress.h"
#include "platform/controls/propsheet.h"
#include "platform/controls/tests/empty_sheet.h"
#include "platform/controls/tabctrl.h"
#include "platform/controls/trackbar.h"
#include "platform/kernel/device.h"
#include "platform/user/control_defs.h"
#include "platform/user/user.h"

namespace {

// Returns 3 when the edit cannot be made and 0 otherwise; the exit code does not say whether the
// clipboard was reached.
int CopyOrPaste(bool copy, const std::u16string& text) {
    HWND edit = CreateWindowExW(0, u"EDIT", text.c_str(), ES_AUTOHSCROLL | WS_VISIBLE, 0, 0, 200, 20, nullptr, nullptr,
                                nullptr, nullptr);
    if (!edit) return 3;
    if (copy) {
        // Start 0 and end -1 select the whole text, so WM_COPY copies all of TEXT.
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SendMessageW(edit, WM_COPY, 0, 0);
    } else {
        SendMessageW(edit, WM_PASTE, 0, 0);
        WCHAR buf[256];
        // In paste mode the edit starts empty, so anything read here came from the clipboard; at
        // most 255 characters fit before the terminator.
        GetWindowTextW(edit, buf, 256);
        std::printf("%s\n", Utf16ToUtf8(buf).c_str());
    }
    DestroyWindow(edit);
    return 0;
}

// Pairs the class name the test looks up with the control's handle; the names are what
// HoldEveryControl prints.
struct Control {
    const char* name;  // as the test's table names it
    HWND hwnd;
};
// Filled by Fill, then read by the printing loop and by Intact on the same thread.
std::vector<Control> g_controls;
// Kept apart from g_controls as well, because the message loop routes its input through
// IsDialogMessageW and WM_CLOSE destroys it explicitly.
HWND g_sheet = nullptr;

// The id becomes the control's child id through the HMENU argument, and y stacks the controls 20
// pixels apart.
HWND Child(HWND parent, const char16_t* cls, DWORD style, int y, int id) {
    return CreateWindowExW(0, cls, u"text", WS_CHILD | WS_VISIBLE | style, 0, y, 200, 20, parent,
                           reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
}

// Each control is given a little content, checked again at the end.
void Fill(HWND top) {
    // The content given here, three strings, two buttons, one band, three items and two tabs, is
    // exactly what Intact counts at the end.
    HWND list = Child(top, u"LISTBOX", 0, 0, 1);
    HWND combo = Child(top, u"COMBOBOX", CBS_DROPDOWN, 20, 2);
    for (const char16_t* s : {u"one", u"two", u"three"}) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    HWND toolbar = Child(top, TOOLBARCLASSNAMEW, 0, 40, 3);
    // One array feeds both the toolbar and the command bar: image indexes 0 and 1, command ids 101
    // and 102.
    TBBUTTON buttons[2] = {{0, 101, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0},
                           {1, 102, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0}};
    // The structure size goes first, so the toolbar knows the size of each TBBUTTON in the array
    // that TB_ADDBUTTONS passes.
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(toolbar, TB_ADDBUTTONS, 2, reinterpret_cast<LPARAM>(buttons));
    // The command bar and bands come from their own creation calls, with ids 4 and 5, not from
    // Child.
    HWND bar = CommandBar_Create(nullptr, top, 4);
    CommandBar_AddButtons(bar, 2, buttons);
    HWND bands = CommandBands_Create(nullptr, top, 5, RBS_VARHEIGHT, nullptr);
    REBARBANDINFOW band{};
    band.cbSize = sizeof band;
    band.fMask = RBBIM_ID | RBBIM_SIZE;
    band.wID = 50;
    band.cx = 100;
    CommandBands_AddBands(bands, nullptr, 1, &band);
    HWND view = Child(top, WC_LISTVIEWW, LVS_REPORT, 80, 6);
    LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 100, const_cast<LPWSTR>(u"Name"), 0, 0, 0, 0};
    SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    // Item i goes to index i, giving three rows that all read item.
    for (int i = 0; i < 3; ++i) {
        LVITEMW item{LVIF_TEXT, i, 0, 0, 0, const_cast<LPWSTR>(u"item"), 0, 0, 0, 0};
        SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    HWND tab = Child(top, WC_TABCONTROLW, 0, 100, 7);
    for (int i = 0; i < 2; ++i) {
        TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(u"tab"), 0, 0, 0};
        SendMessageW(tab, TCM_INSERTITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
    }
    // The names are the controls' class names, which the test uses as keys into its table; this
    // order is the printed order.
    g_controls = {
        {"BUTTON", Child(top, u"BUTTON", BS_PUSHBUTTON, 120, 8)},
        {"STATIC", Child(top, u"STATIC", SS_LEFT, 140, 9)},
        {"EDIT", Child(top, u"EDIT", ES_AUTOHSCROLL, 160, 10)},
        {"LISTBOX", list},
        {"COMBOBOX", combo},
        {"SCROLLBAR", Child(top, u"SCROLLBAR", SBS_HORZ, 180, 11)},
        {"ToolbarWindow32", toolbar},
        {"CommandBar", bar},
        {"CommandBands", bands},
        {"msctls_updown32", Child(top, UPDOWN_CLASSW, 0, 200, 12)},
        {"SysListView32", view},
        {"SysDateTimePick32", Child(top, DATETIMEPICK_CLASSW, 0, 220, 13)},
        {"SysMonthCal32", Child(top, MONTHCAL_CLASSW, 0, 240, 14)},
        {"SysTabControl32", tab},
        {"msctls_trackbar32", Child(top, TRACKBAR_CLASSW, 0, 260, 15)},
        {"msctls_progress32", Child(top, PROGRESS_CLASSW, 0, 280, 16)},
    };
    // A property sheet of one empty page, beside the window.
    g_sheet = controls_test::OpenEmptyPropertySheet(top);
    // Appended last; if the sheet could not be opened the handle is null, and Intact then fails
    // its IsWindow check.
    g_controls.push_back({"PropertySheet", g_sheet});
}

// Fails if any control is gone. Otherwise it compares the counts from Fill; a name missing from
// g_controls yields -1, which matches no expected count.
bool Intact() {
    for (const Control& c : g_controls)
        if (!IsWindow(c.hwnd)) return false;
    auto count = [](const char* name, UINT msg) {
        for (const Control& c : g_controls)
            if (std::strcmp(c.name, name) == 0) return SendMessageW(c.hwnd, msg, 0, 0);
        return LRESULT(-1);
    };
    // Only classes with countable content are compared; the rest pass on the IsWindow check alone.
    return count("LISTBOX", LB_GETCOUNT) == 3 && count("COMBOBOX", CB_GETCOUNT) == 3 &&
           count("ToolbarWindow32", TB_BUTTONCOUNT) == 2 && count("CommandBar", TB_BUTTONCOUNT) == 2 &&
           count("CommandBands", RB_GETBANDCOUNT) == 1 && count("SysListView32", LVM_GETITEMCOUNT) == 3 &&
           count("SysTabControl32", TCM_GETITEMCOUNT) == 2;
}

LRESULT CALLBACK HolderProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_CLOSE:
            // The verdict is printed before anything is destroyed, since destroying the holder
            // takes its child controls with it.
            std::printf(Intact() ? "intact\n" : "damaged\n");
            if (g_sheet) DestroyWindow(g_sheet);
            DestroyWindow(h);
            return 0;
        // Ends the GetMessageW loop in HoldEveryControl with exit code 0, the status the test
        // expects.
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(h, msg, w, l);
    }
}

int HoldEveryControl() {
    // Line buffering hands each line to the test as soon as it is printed, while this process
    // stays in its message loop.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    WNDCLASSW wc{};
    wc.lpfnWndProc = HolderProc;
    wc.lpszClassName = u"PeerControls";
    RegisterClassW(&wc);
    HWND top = CreateWindowExW(0, u"PeerControls", u"Controls", WS_VISIBLE, 0, 0, 240, 294, nullptr, nullptr, nullptr,
                               nullptr);
    if (!top) return 3;
    Fill(top);
    for (const Control& c : g_controls)
        std::printf("%s %" PRIx64 "\n", c.name, uint64_t(reinterpret_cast<uintptr_t>(c.hwnd)));
    // Marks the end of the list; nothing more is printed until the window is closed.
    std::printf("staying\n");
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0)) {
        // Messages that IsDialogMessageW handles for the sheet are not dispatched a second time.
        if (g_sheet && IsDialogMessageW(g_sheet, &m)) continue;
        DispatchMessageW(&m);
    }
    // The WM_QUIT wParam, 0 here from PostQuitMessage(0).
    return int(m.wParam);
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 when the folder or the mode is missing.
    if (argc < 3) return 2;
    // Set before any mode runs, because the clipboard and windows work inside the device folder.
    device::SetRoot(argv[1]);
    if (std::strcmp(argv[2], "controls") == 0) return HoldEveryControl();
    bool copy = std::strcmp(argv[2], "copy") == 0;
    // Any mode other than controls or copy is treated as paste; copy without a TEXT argument
    // copies an empty string.
    return CopyOrPaste(copy, copy && argc > 3 ? Utf8ToUtf16(argv[3]) : u"");
}
