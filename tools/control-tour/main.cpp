// control-tour: shows one of the platform's common controls or dialogs on
// the device screen, for scripted runs, screenshots and trying them by hand.
//
//   control-tour listview|icons|controls|propsheet|toolbars|tray|open|saveas|pagesetup|print
//   control-tour iconwidgets|fieldgrid      (the PIM programs' widgets)
//
// The dialogs print what they hand back, one line each ("open PATH",
// "saved PATH", "margins L T R B", ...; "cancelled" when cancelled). Save As
// makes the file it was given and asks again, until it is cancelled, so a
// script can see the overwrite prompt. Open first puts a few sample files
// into an empty "\My Documents", so that there is something to choose.
#include <cstdio>
#include <string>

#include "platform/base/text.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/datetime.h"
#include "platform/controls/listview.h"
#include "platform/controls/progress.h"
#include "platform/controls/propsheet.h"
#include "platform/controls/tabctrl.h"
#include "platform/controls/trackbar.h"
#include "platform/display/display.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/memory.h"
#include "platform/shell/shell.h"
#include "platform/user/commdlg.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "tools/control-tour/pim_screens.h"
#include "tools/control-tour/res/ids.h"

// Every bitmap, string, dialog template and menu of the tour is loaded from the module this
// returns.
HINSTANCE tourResourceModule();

namespace {

// Window class of the list and toolbar frames; MakeFrame registers it.
constexpr char16_t kFrameClass[] = u"ControlTour";
// Child id of the list view, which WM_SIZE looks up to make the list fill the frame.
constexpr int kListId = 50;
// Ids of the two toolbars; of these, only the bottom one is looked up again, on WM_SIZE.
constexpr int kCommandBarId = 51, kBottomBarId = 52;

// Writes "kind" alone, or "kind text" with the text turned into UTF-8, one line per call; the
// flush sends each line out straight away, so a process reading the output sees it while the
// screen is still up.
void Print(const std::string& kind, const std::u16string& text = {}) {
    std::printf("%s%s%s\n", kind.c_str(), text.empty() ? "" : " ", Utf16ToUtf8(text).c_str());
    std::fflush(stdout);
}

// ---- List views --------------------------------------------------------------------------------------------

const char16_t* const kFruit[] = {u"Apples",  u"Bananas",  u"Cherries", u"Dates",       u"Elderberries", u"Figs",
                                  u"Grapes",  u"Honeydew", u"Kiwis",    u"Lemons",      u"Mangoes",      u"Nectarines",
                                  u"Oranges", u"Pears",    u"Quinces",  u"Raspberries", u"Strawberries", u"Tangerines"};

// Fills the list; the image list it gets is the caller's to destroy.
HIMAGELIST FillList(HWND list, bool report) {
    // Columns exist only in report view: a 150-pixel name column, then a 60-pixel right-aligned
    // count column as subitem 1.
    if (report) {
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        col.cx = 150;
        col.pszText = const_cast<LPWSTR>(u"Fruit");
        ListView_InsertColumn(list, 0, &col);
        col.cx = 60;
        col.fmt = LVCFMT_RIGHT;
        col.pszText = const_cast<LPWSTR>(u"Boxes");
        col.mask |= LVCF_SUBITEM;
        col.iSubItem = 1;
        ListView_InsertColumn(list, 1, &col);
    }
    // The bitmap is cut into 16-pixel-wide images; report view uses them as small icons, icon view
    // as large ones.
    HIMAGELIST icons = ImageList_LoadBitmapW(tourResourceModule(), MAKEINTRESOURCEW(IDB_TOUR), 16, 0, CLR_NONE);
    SendMessageW(list, LVM_SETIMAGELIST, report ? LVSIL_SMALL : LVSIL_NORMAL, reinterpret_cast<LPARAM>(icons));
    int i = 0;
    for (const char16_t* name : kFruit) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(name);
        // Items cycle through images 0, 1 and 2, the same three pictures the toolbars take from
        // this bitmap.
        item.iImage = i % 3;
        ListView_InsertItem(list, &item);
        WCHAR boxes[16];
        // A made-up box count between 3 and 92: for item 3, 111 % 90 is 21, plus 3 gives 24. In
        // icon view the subitem text is set, but no column shows it.
        wsprintfW(boxes, u"%d", (i * 37) % 90 + 3);
        ListView_SetItemText(list, i, 1, boxes);
        ++i;
    }
    // Items 1 and 4 are checked and item 2 selected and focused, so report view opens with checked
    // rows and a selection to show.
    if (report) {
        ListView_SetCheckState(list, 1, TRUE);
        ListView_SetCheckState(list, 4, TRUE);
        ListView_SetItemState(list, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    return icons;
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_SIZE: {
            RECT c;
            GetClientRect(hwnd, &c);
            // The list always covers the whole client area.
            if (HWND list = GetDlgItem(hwnd, kListId)) MoveWindow(list, 0, 0, c.right, c.bottom, TRUE);
            // TB_AUTOSIZE puts the bottom toolbar back along the new bottom edge.
            if (HWND bottom = GetDlgItem(hwnd, kBottomBarId)) SendMessageW(bottom, TB_AUTOSIZE, 0, 0);
            return 0;
        }
        case WM_NOTIFY: {
            auto* hdr = reinterpret_cast<NMHDR*>(l);
            // The bottom toolbar asks for its tips here; idFrom is the button's command id.
            // Pointing lpszText at that id as a resource, with hinst set, makes the tip load from
            // the string of the same id.
            if (hdr->code == TTN_GETDISPINFOW) {
                // The bottom toolbar's tips are the commands' strings.
                auto* info = reinterpret_cast<NMTTDISPINFOW*>(l);
                info->hinst = tourResourceModule();
                info->lpszText = MAKEINTRESOURCEW(hdr->idFrom);
                return 0;
            }
            // pszText is null when the edit was cancelled; returning TRUE only for a non-null text
            // keeps the new label, and only that label is printed.
            if (hdr->code == LVN_ENDLABELEDITW) {
                auto* info = reinterpret_cast<NMLVDISPINFOW*>(l);
                if (info->item.pszText) Print("renamed", info->item.pszText);
                return info->item.pszText != nullptr;
            }
            if (hdr->code == LVN_ITEMCHANGED) {
                auto* nm = reinterpret_cast<NMLISTVIEW*>(l);
                // Bits 12 to 15 hold the state image index; with check boxes, 1 means unchecked
                // and 2 means checked.
                UINT was = (nm->uOldState & LVIS_STATEIMAGEMASK) >> 12,
                     is = (nm->uNewState & LVIS_STATEIMAGEMASK) >> 12;
                // Both states must be nonzero, so nothing is printed for a change with no check
                // box image on one side, such as the image's first assignment or a selection
                // change.
                if (was && is && was != is) {
                    WCHAR buf[64] = {};
                    // The line names the item by its first-column text, cut to 63 characters.
                    ListView_GetItemText(hdr->hwndFrom, nm->iItem, 0, buf, 64);
                    Print(is == 2 ? "checked" : "unchecked", buf);
                }
            }
            return 0;
        }
        case WM_COMMAND: {
            WCHAR id[16];
            // Any command, whether from a menu item or from a button on either bar, prints its id
            // in decimal.
            wsprintfW(id, u"%d", int(LOWORD(w)));
            Print("command", id);
            return 0;
        }
        // Closing the frame ends RunLoop, and with it the screen.
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(hwnd, msg, w, l);
    }
}

// The frame fills the work area, with a caption and system menu but no sizing border; its messages
// go to FrameProc.
HWND MakeFrame(const char16_t* title) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = kFrameClass;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassW(&wc);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    HWND frame = CreateWindowExW(0, kFrameClass, title, WS_VISIBLE | WS_CAPTION | WS_SYSMENU, work.left, work.top,
                                 work.right - work.left, work.bottom - work.top, nullptr, nullptr, nullptr, nullptr);
    return frame;
}

// GetMessageW returns 0 on WM_QUIT and -1 on error, so the loop ends on either; the result is
// always 0.
int RunLoop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

// report picks the list with columns, check boxes, full-row and single selection, and label
// editing; otherwise the list shows plain large icons.
int ShowList(bool report) {
    HWND frame = MakeFrame(report ? u"List view" : u"Icons");
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                  (report ? LVS_REPORT | LVS_SINGLESEL | LVS_EDITLABELS | LVS_SHOWSELALWAYS : LVS_ICON);
    RECT c;
    GetClientRect(frame, &c);
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", style, 0, 0, c.right, c.bottom, frame,
                                reinterpret_cast<HMENU>(kListId), nullptr, nullptr);
    if (report)
        SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                     LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    // Filling comes after the extended styles, so the check states FillList sets have check boxes
    // to show on.
    HIMAGELIST icons = FillList(list, report);
    // Focus goes to the list so that keys reach it at once.
    SetFocus(list);
    int result = RunLoop();
    // The image list from FillList is freed only after the loop, once the frame and list are gone.
    ImageList_Destroy(icons);
    return result;
}

// ---- Toolbars: a command bar with a menu, buttons and tooltips; a toolbar of its own along the bottom --------

int ShowToolbars() {
    HWND frame = MakeFrame(u"Toolbars");
    HINSTANCE tour = tourResourceModule();
    // The menu bar goes in before the bitmap and buttons, so the buttons follow it on the bar.
    HWND bar = CommandBar_Create(tour, frame, kCommandBarId);
    CommandBar_InsertMenubar(bar, tour, IDM_TOUR, 0);
    // Three 16-by-16 images from the same bitmap as the lists, for button images 0 to 2.
    CommandBar_AddBitmap(bar, tour, IDB_TOUR, 3, 16, 16);
    // The leading separator leaves a gap after the menu; the Storage card button is a check button
    // that starts checked.
    const TBBUTTON top[] = {
        {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, 0, 0},
        {1, IDC_CMD_NEW, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0},
        {0, IDC_CMD_OPEN, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0},
        {2, IDC_CMD_CARD, TBSTATE_ENABLED | TBSTATE_CHECKED, TBSTYLE_CHECK, 0, 0},
    };
    CommandBar_AddButtons(bar, UINT(std::size(top)), top);
    const LPCWSTR tips[] = {u"New", u"Open", u"Storage card"};
    CommandBar_AddToolTips(bar, UINT(std::size(tips)), tips);
    // With no flags this adds only the bar's close box.
    CommandBar_AddAdornments(bar, 0, 0);
    // CCS_BOTTOM keeps this toolbar along the frame's bottom edge; TBSTYLE_TOOLTIPS makes it ask
    // FrameProc for tip texts through TTN_GETDISPINFOW.
    HWND bottom =
        CreateWindowExW(0, TOOLBARCLASSNAMEW, u"", WS_CHILD | WS_VISIBLE | CCS_BOTTOM | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS,
                        0, 0, 0, 0, frame, reinterpret_cast<HMENU>(kBottomBarId), tour, nullptr);
    // This must come before any bitmap or button is added, so the toolbar knows the TBBUTTON
    // layout.
    SendMessageW(bottom, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBADDBITMAP pictures{tour, IDB_TOUR};
    SendMessageW(bottom, TB_ADDBITMAP, 3, reinterpret_cast<LPARAM>(&pictures));
    // The card button here has the same command id as the command bar's, but it starts unchecked.
    const TBBUTTON more[] = {
        {0, IDC_CMD_ZOOMIN, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0},
        {1, IDC_CMD_ZOOMOUT, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0},
        {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, 0, 0},
        {2, IDC_CMD_CARD, TBSTATE_ENABLED, TBSTYLE_CHECK, 0, 0},
    };
    SendMessageW(bottom, TB_ADDBUTTONS, std::size(more), reinterpret_cast<LPARAM>(more));
    // Sizes the toolbar to its buttons once; WM_SIZE repeats this whenever the frame changes size.
    SendMessageW(bottom, TB_AUTOSIZE, 0, 0);
    return RunLoop();
}

// A dialog of the tour covers the work area, as the device's full-screen dialogs do.
void FillWorkArea(HWND dialog) {
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(dialog, nullptr, work.left, work.top, work.right - work.left, work.bottom - work.top, SWP_NOZORDER);
}

// ---- Tab control, track bar, progress bar, date picker, month calendar ------------------------------------

BOOL CALLBACK ControlsProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_INITDIALOG: {
            // The dialog is stretched to the work area before its controls are set up.
            FillWorkArea(hwnd);
            HWND tabs = GetDlgItem(hwnd, IDC_TABS);
            const char16_t* names[] = {u"Sheet1", u"Sheet2", u"Sheet3"};
            for (int i = 0; i < 3; ++i) {
                TCITEMW item{};
                item.mask = TCIF_TEXT;
                item.pszText = const_cast<LPWSTR>(names[i]);
                TabCtrl_InsertItem(tabs, i, &item);
            }
            // Slider from 0 to 10, starting at 4; the progress bar keeps its default range of 0 to
            // 100 and starts at 60.
            SendMessageW(GetDlgItem(hwnd, IDC_SLIDER), TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
            SendMessageW(GetDlgItem(hwnd, IDC_SLIDER), TBM_SETPOS, TRUE, 4);
            SendMessageW(GetDlgItem(hwnd, IDC_PROGRESS), PBM_SETPOS, 60, 0);
            // One SYSTEMTIME serves both the date picker and the month calendar, so they open on
            // the same day.
            SYSTEMTIME day{2024, 3, 0, 14, 0, 0, 0, 0};
            SendMessageW(GetDlgItem(hwnd, IDC_DATE), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&day));
            SendMessageW(GetDlgItem(hwnd, IDC_CALENDAR), MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&day));
            return TRUE;
        }
        // Any slider movement sets the progress bar to ten times the slider position, so the
        // slider's 0 to 10 spans the bar's 0 to 100: position 7 shows 70.
        case WM_HSCROLL:
            SendMessageW(GetDlgItem(hwnd, IDC_PROGRESS), PBM_SETPOS,
                         SendMessageW(GetDlgItem(hwnd, IDC_SLIDER), TBM_GETPOS, 0, 0) * 10, 0);
            return TRUE;
        case WM_NOTIFY: {
            auto* hdr = reinterpret_cast<NMHDR*>(l);
            if (hdr->code == DTN_DATETIMECHANGE) {
                auto* change = reinterpret_cast<NMDATETIMECHANGE*>(l);
                WCHAR text[32];
                // Printed as zero-padded year, month and day, the "date YYYY-MM-DD" form that
                // kDetails describes.
                wsprintfW(text, u"%04d-%02d-%02d", change->st.wYear, change->st.wMonth, change->st.wDay);
                Print("date", text);
            } else if (hdr->code == TCN_SELCHANGE) {
                WCHAR text[8];
                // The new tab's zero-based index.
                wsprintfW(text, u"%d", int(TabCtrl_GetCurSel(hdr->hwndFrom)));
                Print("tab", text);
            }
            // The notifications are only reported, never answered.
            return FALSE;
        }
        case WM_COMMAND:
            // Only OK and Cancel end the dialog, which hands back the button's id; other commands
            // are swallowed.
            if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) EndDialog(hwnd, LOWORD(w));
            return TRUE;
        default: return FALSE;
    }
}

// ---- Property sheet ------------------------------------------------------------------------------------------------

BOOL CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM, LPARAM l) {
    // The three pages share PageProc; each control is looked up by id and set up only on the page
    // that has it.
    if (msg == WM_INITDIALOG) {
        if (HWND zoom = GetDlgItem(hwnd, IDC_ZOOM)) {
            // Zoom slider from 50 to 200, starting at 100.
            SendMessageW(zoom, TBM_SETRANGE, TRUE, MAKELPARAM(50, 200));
            SendMessageW(zoom, TBM_SETPOS, TRUE, 100);
        }
        if (HWND list = GetDlgItem(hwnd, IDC_LIST)) {
            LVCOLUMNW col{};
            col.mask = LVCF_WIDTH;
            col.cx = 180;
            // One 180-pixel column with no header text holds the option names next to their check
            // boxes.
            ListView_InsertColumn(list, 0, &col);
            SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
            const char16_t* items[] = {u"Formula bar", u"Status bar", u"Gridlines", u"Headers", u"Sheet tabs"};
            for (int i = 0; i < 5; ++i) {
                LVITEMW item{};
                item.mask = LVIF_TEXT;
                item.iItem = i;
                item.pszText = const_cast<LPWSTR>(items[i]);
                ListView_InsertItem(list, &item);
                // Every option starts checked except the second.
                ListView_SetCheckState(list, i, i != 1);
            }
        }
        if (HWND name = GetDlgItem(hwnd, IDC_NAME)) SetWindowTextW(name, u"Budget 2024");
        return TRUE;
    }
    if (msg == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(l);
        // Each page that receives PSN_APPLY prints one "applied" line.
        if (hdr->code == PSN_APPLY) {
            WCHAR title[32] = {};
            GetWindowTextW(GetParent(hwnd), title, 32);
            Print("applied");
        }
    }
    // FALSE for every message, so the dialog manager's default handling applies.
    return FALSE;
}

int ShowPropertySheet() {
    PROPSHEETPAGEW pages[3]{};
    const int templates[] = {IDD_PAGE_GENERAL, IDD_PAGE_VIEW, IDD_PAGE_DATES};
    for (int i = 0; i < 3; ++i) {
        pages[i].dwSize = sizeof(PROPSHEETPAGEW);
        // PSP_HASHELP gives each page a help button.
        pages[i].dwFlags = PSP_HASHELP;
        pages[i].hInstance = tourResourceModule();
        pages[i].pszTemplate = MAKEINTRESOURCEW(templates[i]);
        pages[i].pfnDlgProc = PageProc;
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.hInstance = tourResourceModule();
    header.pszCaption = u"Options";
    header.nPages = 3;
    // The index is zero-based, so the sheet opens on its second page.
    header.nStartPage = 1;
    header.ppsp = pages;
    INT_PTR result = PropertySheetW(&header);
    // A return of 1 prints "ok"; any other value, a cancel included, prints "cancelled".
    Print(result == 1 ? "ok" : "cancelled");
    return 0;
}

// ---- Common dialogs ------------------------------------------------------------------------------------------------

constexpr char16_t kFilter[] = u"Lumo Workbook (*.lu)\0*.lu\0Excel (*.xls)\0*.xls\0All Files (*.*)\0*.*\0";

// Any entry already in the folder, file or folder, leaves it untouched; the samples are added only
// when the search finds nothing.
void AddSamples() {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(u"\\My Documents\\*", &data);
    if (find != INVALID_HANDLE_VALUE) {
        FindClose(find);
        return;
    }
    // An empty subfolder gives the dialog a folder to walk into.
    CreateDirectoryW(u"\\My Documents\\Archive", nullptr);
    for (const char16_t* name : {u"Beach.jpg", u"Budget.lu", u"Sales 2024.xls", u"Notes.txt", u"Stock.lu"}) {
        // CREATE_ALWAYS replaces a file of the same name; a file that cannot be made is skipped.
        HANDLE h = CreateFileW((std::u16string(u"\\My Documents\\") + name).c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        // Each file's size is its first letter's code times 37: Beach.jpg starts with 'B', 66, so
        // it holds 2442 bytes of 'x'. Files that share a first letter get the same size.
        std::string body(size_t(name[0]) * 37, 'x');
        DWORD written = 0;
        WriteFile(h, body.data(), DWORD(body.size()), &written, nullptr);
        CloseHandle(h);
    }
}

int ShowFileDialog(bool save) {
    // Only Open seeds the samples; Save As works on whatever is there.
    if (!save) AddSamples();
    for (;;) {
        // A fresh buffer and structure each round, so no earlier answer carries over.
        WCHAR file[MAX_PATH] = {};
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = kFilter;
        // The filter index is 1-based, so the first description and pattern pair is selected.
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = MAX_PATH;
        // This extension is appended when the typed name has none.
        ofn.lpstrDefExt = u"lu";
        // Save asks before replacing an existing file; Open accepts only files that exist.
        ofn.Flags = OFN_EXPLORER | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
        if (!(save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn))) {
            Print("cancelled");
            return 0;
        }
        Print(save ? "saved" : "open", file);
        // Open ends after one answer.
        if (!save) return 0;
        // The chosen file is created empty, so naming it again in the next round brings up the
        // overwrite prompt.
        HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
}

int ShowPageSetup() {
    PAGESETUPDLGW psd{};
    psd.lStructSize = sizeof psd;
    // Margins are given and returned in hundredths of a millimetre: 2000 is 20 mm left and right,
    // 2500 is 25 mm top and bottom.
    psd.Flags = PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS;
    psd.rtMargin = RECT{2000, 2500, 2000, 2500};
    if (!PageSetupDlgW(&psd)) {
        Print("cancelled");
        return 0;
    }
    WCHAR text[96];
    // The line holds the four margins, the paper size in the same units, and " selection" when the
    // returned flags carry PSD_SELECTION.
    wsprintfW(text, u"%d %d %d %d paper %d x %d%s", int(psd.rtMargin.left), int(psd.rtMargin.top),
              int(psd.rtMargin.right), int(psd.rtMargin.bottom), int(psd.ptPaperSize.x), int(psd.ptPaperSize.y),
              (psd.Flags & PSD_SELECTION) ? u" selection" : u"");
    Print("margins", text);
    // The dialog may hand back device mode and device name blocks; the caller frees them.
    LocalFree(psd.hDevMode);
    LocalFree(psd.hDevNames);
    return 0;
}

int ShowPrint() {
    PRINTDLGW pd{};
    pd.lStructSize = sizeof pd;
    // Pages run from 1 to 12, with the whole range selected at first and one copy.
    pd.nMinPage = 1;
    pd.nMaxPage = 12;
    pd.nFromPage = 1;
    pd.nToPage = 12;
    pd.nCopies = 1;
    if (!PrintDlgW(&pd)) {
        Print("cancelled");
        return 0;
    }
    WCHAR text[64];
    // PD_PAGENUMS in the returned flags means a page range was chosen; without it " all" is
    // appended. For example, pages 1 to 12, one copy and no range chosen print "print pages 1-12
    // copies 1 all".
    wsprintfW(text, u"pages %d-%d copies %d%s", int(pd.nFromPage), int(pd.nToPage), int(pd.nCopies),
              (pd.Flags & PD_PAGENUMS) ? u"" : u" all");
    Print("print", text);
    LocalFree(pd.hDevMode);
    LocalFree(pd.hDevNames);
    return 0;
}

// ---- Notification-area icons: a window that hides in the notification area and comes back -----------------

// Like the device's task switcher: icon kTrayHidden shows while the window
// is hidden and brings it back; icon kTrayAlways stays all the time.
constexpr UINT kTrayMessage = WM_USER + 2001, kTrayHidden = 5000, kTrayAlways = 5001;

// Each call fills in the whole icon, with callback message, icon and tip, whatever the action. The
// hidden-window icon uses the asterisk icon and the other uses the application icon; the tip is
// "Tray " plus the id.
BOOL TrayIcon(HWND hwnd, DWORD what, UINT id) {
    NOTIFYICONDATAW d{};
    d.cbSize = sizeof d;
    d.hWnd = hwnd;
    d.uID = id;
    d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    d.uCallbackMessage = kTrayMessage;
    d.hIcon = LoadIconW(nullptr, id == kTrayHidden ? IDI_ASTERISK : IDI_APPLICATION);
    wsprintfW(d.szTip, u"Tray %u", id);
    return Shell_NotifyIcon(what, &d);
}

BOOL CALLBACK TrayProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_INITDIALOG: {
            FillWorkArea(hwnd);
            // Only the always-present icon goes in at the start.
            TrayIcon(hwnd, NIM_ADD, kTrayAlways);
            return TRUE;
        }
        case WM_COMMAND:
            // OK hides the window only while it is visible, and only then adds the icon that
            // brings it back.
            if (LOWORD(w) == IDOK && IsWindowVisible(hwnd)) {
                ShowWindow(hwnd, SW_HIDE);
                TrayIcon(hwnd, NIM_ADD, kTrayHidden);
                Print("hidden");
            } else if (LOWORD(w) == IDCANCEL) {
                // Cancel removes both icons, whether the window is hidden or not, before the
                // dialog ends.
                TrayIcon(hwnd, NIM_DELETE, kTrayHidden);
                TrayIcon(hwnd, NIM_DELETE, kTrayAlways);
                EndDialog(hwnd, IDCANCEL);
            }
            return TRUE;
        case kTrayMessage: {
            // wParam carries the icon id and lParam the mouse message; only taps are handled.
            if (l != WM_LBUTTONDOWN) return TRUE;
            WCHAR text[32];
            wsprintfW(text, u"%u", unsigned(w));
            Print("tapped", text);
            // Each tap is also listed in the dialog's list box.
            SendDlgItemMessageW(hwnd, IDC_TAPS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            // A tap on the hidden-window icon while the window is hidden removes that icon and
            // shows the window; taps on the other icon are only logged.
            if (w == kTrayHidden && !IsWindowVisible(hwnd)) {
                TrayIcon(hwnd, NIM_DELETE, kTrayHidden);
                ShowWindow(hwnd, SW_SHOW);
            }
            // The window is brought to the front after every tap.
            SetForegroundWindow(hwnd);
            return TRUE;
        }
        default: return FALSE;
    }
}

// Written to standard error when the command line names no known screen.
constexpr char kUsage[] =
    "usage: control-tour [--device DIR] [--script FILE] [--screenshot F.png] "
    "listview|icons|controls|propsheet|toolbars|tray|open|saveas|pagesetup|print|iconwidgets|fieldgrid\n";
constexpr char kDetails[] =
    "Shows one common control or dialog (SCREEN: listview, icons, controls, propsheet,\n"
    "toolbars, tray, open, saveas, pagesetup, print; iconwidgets and fieldgrid, the PIM\n"
    "programs' widgets); --script drives it headless.\n"
    "Out, one line each, what it hands back: \"checked NAME\" (or unchecked), \"renamed NAME\",\n"
    "\"tab N\", \"date YYYY-MM-DD\", \"applied\", \"ok\", \"command ID\", \"hidden\", \"tapped ID\",\n"
    "\"clicked ID\", \"time HH:MM\", \"tasks row N TEXT\", \"picker TEXT\", \"dialog row N\", \"dialog ok\",\n"
    "\"open PATH\", "
    "\"saved PATH\", \"margins L T R B paper W x H\", \"print pages F-T copies N\";\n"
    "\"cancelled\" when a dialog is cancelled. Open first puts sample files into an\n"
    "empty \\My Documents; Save As makes the file it was given and asks again.\n";

// The whole command line must equal one screen name; anything else, an empty line or extra words
// included, prints the usage and returns 2.
int TourMain(const std::u16string& commandLine) {
    const std::u16string& what = commandLine;
    if (what == u"listview") return ShowList(true);
    if (what == u"icons") return ShowList(false);
    if (what == u"controls") {
        // Dialog screens end when their dialog closes; the dialog's result is not used, and they
        // return 0.
        DialogBoxParamW(tourResourceModule(), MAKEINTRESOURCEW(IDD_CONTROLS), nullptr, ControlsProc, 0);
        return 0;
    }
    if (what == u"propsheet") return ShowPropertySheet();
    if (what == u"toolbars") return ShowToolbars();
    if (what == u"tray") {
        DialogBoxParamW(tourResourceModule(), MAKEINTRESOURCEW(IDD_TRAY), nullptr, TrayProc, 0);
        return 0;
    }
    if (what == u"open") return ShowFileDialog(false);
    if (what == u"saveas") return ShowFileDialog(true);
    if (what == u"pagesetup") return ShowPageSetup();
    if (what == u"print") return ShowPrint();
    // The PIM screens get the resource module and Print, through which they report.
    if (what == u"iconwidgets") return ShowIconWidgets(tourResourceModule(), Print);
    if (what == u"fieldgrid") return ShowFieldGrid(tourResourceModule(), Print);
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

// What the program tells about itself: its name, a one-line summary, the argument it takes, the
// details text and the module its resources come from.
const display::About kAbout{
    "control-tour",
    "shows one of the platform's common controls or dialogs, for scripted runs",
    "SCREEN",
    kDetails,
    tourResourceModule(),
};

// display::RunProgram receives the About block and TourMain, and main returns what it returns.
int main(int argc, char** argv) { return display::RunProgram(kAbout, argc, argv, TourMain); }
