// Property sheets (see propsheet.h). The sheet is a dialog of the dialog
// manager with no controls of its own but the tab strip; the pages are child
// dialogs made from their templates when first shown.
#include "platform/controls/propsheet.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/controls/control.h"
#include "platform/controls/tabctrl.h"
#include "platform/user/scroll.h"

// The sheet's copy of a page description: the program's PROPSHEETPAGEW with
// whatever it carries beyond it (dwSize bytes).
struct PropSheetPage {
    std::unique_ptr<std::max_align_t[]> storage;
    PROPSHEETPAGEW* psp() { return reinterpret_cast<PROPSHEETPAGEW*>(storage.get()); }
};

namespace {

constexpr size_t kMaxPageBytes = 4096;  // what a page description may carry
constexpr int kMargin = 2;              // around the pages

struct Page {
    HPROPSHEETPAGE data = nullptr;
    HWND hwnd = nullptr;
    std::u16string title;
};

struct Sheet {
    PROPSHEETHEADERW header{};
    std::vector<Page> pages;
    int current = -1;
    HWND hwnd = nullptr;
    HWND tab = nullptr;
    int startPage = 0;
    bool modeless = false;
    std::u16string caption;
};

std::u16string ResourceText(HINSTANCE instance, LPCWSTR textOrId) {
    if (!textOrId) return {};
    if (!IS_INTRESOURCE(textOrId)) return textOrId;
    WCHAR buf[256] = {};
    if (instance) LoadStringW(instance, UINT(reinterpret_cast<uintptr_t>(textOrId)), buf, 256);
    return buf;
}

const DialogTemplate* TemplateOf(const PROPSHEETPAGEW& p) {
    if (p.dwFlags & PSP_DLGINDIRECT) return p.pResource;
    return p.hInstance ? FindDialogTemplate(p.hInstance, p.pszTemplate) : nullptr;
}

std::u16string TitleOf(const PROPSHEETPAGEW& p) {
    if (p.dwFlags & PSP_USETITLE) return ResourceText(p.hInstance, p.pszTitle);
    const DialogTemplate* t = TemplateOf(p);
    return t && t->caption ? t->caption : u"";
}

Sheet* SheetOf(HWND hwnd) { return reinterpret_cast<Sheet*>(GetWindowLongW(hwnd, DWL_USER)); }

// Tells a page something; its DWL_MSGRESULT comes back.
LRESULT Tell(Sheet& s, const Page& p, UINT code, LPARAM param = 0) {
    if (!p.hwnd) return 0;
    PSHNOTIFY note{};
    note.hdr.hwndFrom = s.hwnd;
    note.hdr.idFrom = 0;
    note.hdr.code = code;
    note.lParam = param;
    return SendMessageW(p.hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
}

RECT PageArea(const Sheet& s) {
    RECT c;
    GetClientRect(s.hwnd, &c);
    RECT tab{};
    if (s.tab) GetWindowRect(s.tab, &tab);
    POINT top{0, tab.top};
    if (s.tab) ScreenToClient(s.hwnd, &top);
    return RECT{kMargin, kMargin, c.right - kMargin, (s.tab ? top.y : c.bottom) - kMargin};
}

bool MakePage(Sheet& s, Page& p) {
    if (p.hwnd) return true;
    PROPSHEETPAGEW* psp = p.data->psp();
    if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback && !psp->pfnCallback(nullptr, PSPCB_CREATE, psp))
        return false;
    const DialogTemplate* t = TemplateOf(*psp);
    if (!t) return false;
    DialogTemplate child = *t;
    child.style = (child.style & ~(WS_POPUP | WS_CAPTION | WS_BORDER | WS_DLGFRAME | WS_VISIBLE | DS_MODALFRAME)) |
                  WS_CHILD | DS_CONTROL;
    child.x = child.y = 0;
    child.exStyle &= ~(WS_EX_CAPTIONOKBTN | WS_EX_CONTEXTHELP);
    HWND page =
        CreateDialogIndirectParamW(psp->hInstance, &child, s.hwnd, psp->pfnDlgProc, reinterpret_cast<LPARAM>(psp));
    if (!page) return false;
    p.hwnd = page;
    RECT area = PageArea(s);
    SetWindowPos(page, nullptr, area.left, area.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

int FindById(const Sheet& s, LRESULT id) {
    for (size_t i = 0; i < s.pages.size(); ++i) {
        const PROPSHEETPAGEW* psp = s.pages[i].data->psp();
        if (!(psp->dwFlags & PSP_DLGINDIRECT) && IS_INTRESOURCE(psp->pszTemplate) &&
            reinterpret_cast<uintptr_t>(psp->pszTemplate) == uintptr_t(id))
            return int(i);
    }
    return -1;
}

// The page a PSM_SETCURSEL or PSM_REMOVEPAGE names: by its handle (lParam)
// when one is given, else by position (wParam); -1 when there is none.
int PageIndex(const Sheet& s, WPARAM position, LPARAM handle) {
    int index = int(position);
    if (auto page = reinterpret_cast<HPROPSHEETPAGE>(handle))
        for (size_t i = 0; i < s.pages.size(); ++i)
            if (s.pages[i].data == page) index = int(i);
    return index >= 0 && index < int(s.pages.size()) ? index : -1;
}

// Shows page `index` (made when needed); the page may send the sheet on to
// another page with its PSN_SETACTIVE answer. False when none could be shown.
bool Activate(Sheet& s, int index) {
    int n = int(s.pages.size());
    for (int tries = 0; tries < n && index >= 0 && index < n; ++tries) {
        Page& p = s.pages[size_t(index)];
        if (!MakePage(s, p)) {
            ++index;
            continue;
        }
        LRESULT answer = Tell(s, p, PSN_SETACTIVE);
        if (answer == -1) {
            index = index + 1 < n ? index + 1 : 0;
            continue;
        }
        if (answer != 0) {
            int to = FindById(s, answer);
            if (to >= 0 && to != index) {
                index = to;
                continue;
            }
        }
        if (s.current >= 0 && s.current != index && s.pages[size_t(s.current)].hwnd)
            ShowWindow(s.pages[size_t(s.current)].hwnd, SW_HIDE);
        s.current = index;
        ShowWindow(p.hwnd, SW_SHOW);
        SendMessageW(s.tab, TCM_SETCURSEL, WPARAM(index), 0);
        HWND first = GetNextDlgTabItem(p.hwnd, nullptr, FALSE);
        SetFocus(first ? first : s.tab);
        return true;
    }
    return false;
}

// Leaving the current page: false when it says to stay.
bool LeaveCurrent(Sheet& s) {
    if (s.current < 0) return true;
    return Tell(s, s.pages[size_t(s.current)], PSN_KILLACTIVE) == 0;
}

// OK (close) or Apply: the current page must let go, then every page made
// so far applies; false keeps the sheet open on the page that refused.
bool Apply(Sheet& s, bool close) {
    if (!LeaveCurrent(s)) return false;
    int was = s.current;
    for (size_t i = 0; i < s.pages.size(); ++i) {
        if (!s.pages[i].hwnd) continue;
        LRESULT r = Tell(s, s.pages[i], PSN_APPLY, close);
        if (r == PSNRET_INVALID) {
            Activate(s, int(i));
            return false;
        }
        if (r == PSNRET_INVALID_NOCHANGEPAGE) {
            if (was >= 0) Tell(s, s.pages[size_t(was)], PSN_SETACTIVE);
            return false;
        }
    }
    return true;
}

bool Cancel(Sheet& s) {
    if (s.current >= 0 && Tell(s, s.pages[size_t(s.current)], PSN_QUERYCANCEL)) return false;
    for (const Page& p : s.pages) Tell(s, p, PSN_RESET);
    return true;
}

void Finish(Sheet& s, int result) {
    if (s.modeless) DestroyWindow(s.hwnd);
    else EndDialog(s.hwnd, result);
}

void AddTab(Sheet& s, int at, const std::u16string& title) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(title.c_str());
    SendMessageW(s.tab, TCM_INSERTITEMW, WPARAM(at), reinterpret_cast<LPARAM>(&item));
}

// The tab strip along the bottom, as tall as its tabs.
void LayOut(Sheet& s) {
    RECT c;
    GetClientRect(s.hwnd, &c);
    // A sheet cut short above the input panel scrolls its content: the tabs
    // stay where the content ends.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_POS, 0, 0, 0, 0, 0};
    if ((GetWindowLongW(s.hwnd, GWL_STYLE) & WS_VSCROLL) && GetScrollInfo(s.hwnd, SB_VERT, &si))
        c.bottom = std::max<LONG>(c.bottom, si.nMax + 1 - si.nPos);
    RECT item{};
    int height = controls::FontHeight(reinterpret_cast<HFONT>(SendMessageW(s.hwnd, WM_GETFONT, 0, 0))) + 12;
    if (SendMessageW(s.tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item))) height = item.bottom - item.top + 3;
    MoveWindow(s.tab, 0, c.bottom - height, c.right, height, TRUE);
    RECT area = PageArea(s);
    for (const Page& p : s.pages)
        if (p.hwnd)
            SetWindowPos(p.hwnd, nullptr, area.left, area.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool HasHelp(const Sheet& s) {
    if (s.header.dwFlags & PSH_HASHELP) return true;
    for (const Page& p : s.pages)
        if (p.data->psp()->dwFlags & PSP_HASHELP) return true;
    return false;
}

LRESULT Result(HWND hwnd, LRESULT value) {
    SetWindowLongW(hwnd, DWL_MSGRESULT, value);
    return TRUE;
}

// ---- The sheet's messages ---------------------------------------------------------------

// WM_INITDIALOG: the sheet fills the work area, its tabs along the bottom,
// and shows its first page (or the one asked for).
void FillWorkArea(HWND hwnd) {
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(hwnd, nullptr, work.left, work.top, work.right - work.left, work.bottom - work.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL Begin(HWND hwnd, Sheet* s) {
    SetWindowLongW(hwnd, DWL_USER, reinterpret_cast<LONG_PTR>(s));
    s->hwnd = hwnd;
    FillWorkArea(hwnd);
    RECT c;
    GetClientRect(hwnd, &c);
    s->tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | TCS_BOTTOM | WS_CLIPSIBLINGS, 0,
                             c.bottom - 24, c.right, 24, hwnd, reinterpret_cast<HMENU>(0x3020), nullptr, nullptr);
    SendMessageW(s->tab, WM_SETFONT, SendMessageW(hwnd, WM_GETFONT, 0, 0), FALSE);
    for (size_t i = 0; i < s->pages.size(); ++i) AddTab(*s, int(i), s->pages[i].title);
    LayOut(*s);
    if (s->header.dwFlags & PSH_USECALLBACK && s->header.pfnCallback) s->header.pfnCallback(hwnd, PSCB_INITIALIZED, 0);
    if (!Activate(*s, s->startPage)) Activate(*s, 0);
    return FALSE;  // the page's first control has the focus
}

// A tab chosen: the page shown leaves (it may refuse) and the chosen one comes.
BOOL FromTabs(Sheet& s, const NMHDR* hdr) {
    if (hdr->hwndFrom != s.tab) return FALSE;
    if (hdr->code == TCN_SELCHANGING) return BOOL(Result(s.hwnd, LeaveCurrent(s) ? FALSE : TRUE));
    if (hdr->code == TCN_SELCHANGE) {
        int to = int(SendMessageW(s.tab, TCM_GETCURSEL, 0, 0));
        if (!Activate(s, to)) SendMessageW(s.tab, TCM_SETCURSEL, WPARAM(s.current), 0);
    }
    return TRUE;
}

// OK applies every page and closes; Cancel closes when no page refuses.
BOOL Command(Sheet& s, WORD id) {
    if (id == IDOK && Apply(s, true)) Finish(s, 1);
    else if (id == IDCANCEL && Cancel(s)) Finish(s, 0);
    return TRUE;
}

// Help goes to the page shown: as PSN_HELP when it has help, else as WM_HELP.
BOOL Help(Sheet* s, WPARAM w, LPARAM l) {
    if (!s || s->current < 0) return TRUE;
    Page& page = s->pages[size_t(s->current)];
    if (page.data->psp()->dwFlags & PSP_HASHELP) Tell(*s, page, PSN_HELP);
    else SendMessageW(page.hwnd, WM_HELP, w, l);
    return TRUE;
}

BOOL Resized(Sheet* s) {
    if (s && s->tab) LayOut(*s);
    return TRUE;
}

// WM_DESTROY: every page hears it goes; a modeless sheet frees itself.
BOOL End(HWND hwnd, Sheet* s) {
    for (Page& p : s->pages) {
        PROPSHEETPAGEW* psp = p.data->psp();
        if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback) psp->pfnCallback(nullptr, PSPCB_RELEASE, psp);
    }
    if (s->modeless) {
        for (Page& p : s->pages) DestroyPropertySheetPage(p.data);
        delete s;
        SetWindowLongW(hwnd, DWL_USER, 0);
    }
    return FALSE;
}

// PSM_SETCURSEL and PSM_SETCURSELID: page `index` comes unless the page shown refuses to leave.
bool GoTo(Sheet& s, int index) {
    if (index < 0 || (index != s.current && !LeaveCurrent(s))) return false;
    return Activate(s, index);
}

bool AddPage(Sheet& s, HPROPSHEETPAGE page) {
    if (!page) return false;
    s.pages.push_back(Page{page, nullptr, TitleOf(*page->psp())});
    AddTab(s, int(s.pages.size()) - 1, s.pages.back().title);
    return true;
}

// The page after a removed page shown takes its place.
bool RemovePage(Sheet& s, int index) {
    if (index < 0) return false;
    Page gone = s.pages[size_t(index)];
    s.pages.erase(s.pages.begin() + index);
    SendMessageW(s.tab, TCM_DELETEITEM, WPARAM(index), 0);
    if (gone.hwnd) DestroyWindow(gone.hwnd);
    DestroyPropertySheetPage(gone.data);
    if (s.current == index) {
        s.current = -1;
        if (!s.pages.empty()) Activate(s, std::min(index, int(s.pages.size()) - 1));
    } else if (s.current > index) {
        --s.current;
    }
    return true;
}

// PSM_QUERYSIBLINGS: the first page's non-zero answer, or 0.
LRESULT QuerySiblings(Sheet& s, WPARAM w, LPARAM l) {
    for (const Page& p : s.pages)
        if (p.hwnd)
            if (LRESULT r = SendMessageW(p.hwnd, PSM_QUERYSIBLINGS, w, l)) return r;
    return 0;
}

LRESULT PressButton(HWND hwnd, Sheet* s, WPARAM button) {
    if (button == PSBTN_OK || button == PSBTN_FINISH) PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
    else if (button == PSBTN_CANCEL) PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
    else if (button == PSBTN_APPLYNOW && s) Apply(*s, false);
    else if (button == PSBTN_HELP) PostMessageW(hwnd, WM_HELP, 0, 0);
    return TRUE;
}

HWND CurrentPage(const Sheet* s) { return s && s->current >= 0 ? s->pages[size_t(s->current)].hwnd : nullptr; }

LRESULT SetTitle(HWND hwnd, const Sheet* s, WPARAM flags, LPCWSTR text) {
    std::u16string title = ResourceText(s ? s->header.hInstance : nullptr, text);
    if (flags & PSH_PROPTITLE) title = u"Properties for " + title;
    SetWindowTextW(hwnd, title.c_str());
    return 0;
}

BOOL CALLBACK SheetProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    Sheet* s = SheetOf(hwnd);
    switch (msg) {
        case WM_INITDIALOG: return Begin(hwnd, reinterpret_cast<Sheet*>(l));
        case WM_NOTIFY: return s ? FromTabs(*s, reinterpret_cast<const NMHDR*>(l)) : FALSE;
        case WM_COMMAND: return s ? Command(*s, LOWORD(w)) : FALSE;
        case WM_HELP: return Help(s, w, l);
        case WM_SIZE: return Resized(s);
        case WM_SETTINGCHANGE:
            // The screen took another size: the sheet fills the new work area.
            if (s && w == SETTINGCHANGE_RESET) FillWorkArea(hwnd);
            return FALSE;
        case WM_DESTROY: return s ? End(hwnd, s) : FALSE;
        case PSM_SETCURSEL: return s ? BOOL(Result(hwnd, GoTo(*s, PageIndex(*s, w, l)))) : FALSE;
        case PSM_SETCURSELID: return s ? BOOL(Result(hwnd, GoTo(*s, FindById(*s, l)))) : FALSE;
        case PSM_ADDPAGE: return BOOL(Result(hwnd, s && AddPage(*s, reinterpret_cast<HPROPSHEETPAGE>(l))));
        case PSM_REMOVEPAGE: return s ? BOOL(Result(hwnd, RemovePage(*s, PageIndex(*s, w, l)))) : FALSE;
        // Nothing to do on a sheet without buttons of its own or a wizard's steps.
        // clang-format off
        case PSM_CHANGED: case PSM_UNCHANGED: case PSM_CANCELTOCLOSE: case PSM_RESTARTWINDOWS:
        case PSM_REBOOTSYSTEM: case PSM_SETWIZBUTTONS: case PSM_SETFINISHTEXTW: return BOOL(Result(hwnd, 0));
        // clang-format on
        case PSM_QUERYSIBLINGS: return s ? BOOL(Result(hwnd, QuerySiblings(*s, w, l))) : FALSE;
        case PSM_APPLY: return BOOL(Result(hwnd, s && Apply(*s, false)));
        case PSM_PRESSBUTTON: return BOOL(Result(hwnd, PressButton(hwnd, s, w)));
        case PSM_GETTABCONTROL: return BOOL(Result(hwnd, reinterpret_cast<LRESULT>(s ? s->tab : nullptr)));
        case PSM_GETCURRENTPAGEHWND: return BOOL(Result(hwnd, reinterpret_cast<LRESULT>(CurrentPage(s))));
        case PSM_ISDIALOGMESSAGE: return BOOL(Result(hwnd, IsDialogMessageW(hwnd, reinterpret_cast<LPMSG>(l))));
        case PSM_SETTITLEW: return BOOL(Result(hwnd, SetTitle(hwnd, s, w, reinterpret_cast<LPCWSTR>(l))));
        default: return FALSE;
    }
}

}  // namespace

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
    if (!page || page->dwSize < sizeof(PROPSHEETPAGEW) || page->dwSize > kMaxPageBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* made = new PropSheetPage;
    size_t units = (page->dwSize + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    made->storage = std::make_unique<std::max_align_t[]>(units);
    std::memcpy(made->storage.get(), page, page->dwSize);
    if ((page->dwFlags & PSP_USEREFPARENT) && page->pcRefParent) ++*page->pcRefParent;
    return made;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
    if (!page) return FALSE;
    PROPSHEETPAGEW* psp = page->psp();
    if ((psp->dwFlags & PSP_USEREFPARENT) && psp->pcRefParent && *psp->pcRefParent) --*psp->pcRefParent;
    delete page;
    return TRUE;
}

INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
    if (!header || header->dwSize < sizeof(PROPSHEETHEADERW) || !header->nPages || !header->ppsp) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto sheet = std::make_unique<Sheet>();
    sheet->header = *header;
    sheet->modeless = header->dwFlags & PSH_MODELESS;
    auto cleanup = [&] {
        for (Page& p : sheet->pages) DestroyPropertySheetPage(p.data);
        sheet->pages.clear();
    };
    const BYTE* cursor = reinterpret_cast<const BYTE*>(header->ppsp);
    for (UINT i = 0; i < header->nPages; ++i) {
        HPROPSHEETPAGE page;
        if (header->dwFlags & PSH_PROPSHEETPAGE) {
            auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(cursor);
            page = CreatePropertySheetPageW(psp);
            if (page) cursor += psp->dwSize;
        } else {
            // Handles made by the program: the sheet destroys them with itself.
            page = header->phpage[i];
        }
        if (!page) {
            cleanup();
            return -1;
        }
        sheet->pages.push_back(Page{page, nullptr, TitleOf(*page->psp())});
    }
    if (header->dwFlags & PSH_USEPSTARTPAGE) {
        std::u16string want = header->pStartPage ? header->pStartPage : u"";
        for (size_t i = 0; i < sheet->pages.size(); ++i)
            if (sheet->pages[i].title == want) sheet->startPage = int(i);
    } else {
        sheet->startPage = header->nStartPage < header->nPages ? int(header->nStartPage) : 0;
    }
    sheet->caption = ResourceText(header->hInstance, header->pszCaption);
    if (header->dwFlags & PSH_PROPTITLE) sheet->caption = u"Properties for " + sheet->caption;

    DialogTemplate frame{};
    frame.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    frame.exStyle = WS_EX_CAPTIONOKBTN;
    if (HasHelp(*sheet)) frame.exStyle |= WS_EX_CONTEXTHELP;
    frame.cx = 100;
    frame.cy = 100;
    frame.caption = sheet->caption.c_str();
    if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback)
        header->pfnCallback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(&frame));

    if (sheet->modeless) {
        Sheet* s = sheet.get();
        HWND hwnd = CreateDialogIndirectParamW(header->hInstance, &frame, header->hwndParent, SheetProc,
                                               reinterpret_cast<LPARAM>(s));
        if (!hwnd) {
            cleanup();
            return -1;
        }
        // The window holds the sheet from here (WM_INITDIALOG); End frees it when the window goes.
        static_cast<void>(sheet.release());
        ShowWindow(hwnd, SW_SHOW);
        return reinterpret_cast<INT_PTR>(hwnd);
    }
    int result = DialogBoxIndirectParamW(header->hInstance, &frame, header->hwndParent, SheetProc,
                                         reinterpret_cast<LPARAM>(sheet.get()));
    cleanup();
    return result < 0 ? -1 : result;
}
