// The dialog manager: building dialogs from templates, the default dialog
// procedure, the modal loop and keyboard navigation.
#include "platform/user/dialog.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/sync.h"
#include "platform/user/queue/queues.h"
#include "platform/user/shell/panel.h"
#include "platform/user/menu.h"
#include "platform/user/windows/modal.h"
#include "platform/user/windows/screen_size.h"
#include "platform/user/screen/screen.h"
#include "platform/user/scroll.h"
#include "platform/user/shell/sip.h"

namespace {

// What the dialog manager keeps about one dialog. Lives from creation to
// WM_NCDESTROY.
struct DialogState {
    HFONT font = nullptr;
    bool ownsFont = false;
    SIZE baseUnits{6, 13};
    int defaultId = 0;  // 0: none (Enter then means IDOK)
    bool modal = false;
    bool ended = false;
    int result = 0;
    HWND savedFocus = nullptr;  // the control that had the focus when the dialog was deactivated
    std::map<HWND, DWORD> helpIds;
    DWORD helpId = 0;
    // A top-level dialog keeps above the input panel: taller than the room
    // there, it shows a vertical scroll bar over its content.
    bool fits = false;      // it is fitted (a top-level dialog)
    int contentHeight = 0;  // the client height its layout was made for
    int scrolled = 0;       // how far the content is scrolled up
};

std::mutex g_mutex;
std::map<HWND, std::shared_ptr<DialogState>> g_dialogs;

std::shared_ptr<DialogState> StateOf(HWND dialog) {
    std::lock_guard lock(g_mutex);
    auto it = g_dialogs.find(dialog);
    return it == g_dialogs.end() ? nullptr : it->second;
}

// Messages whose dialog-procedure result is the message's result itself.
bool ReturnsDirectly(UINT msg) {
    return msg == WM_INITDIALOG || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM ||
           msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON;
}

bool RegisterDialogClass() {
    WNDCLASSW wc{};
    if (GetClassInfoW(nullptr, kDialogClassName, &wc)) return true;
    wc.style = CS_GLOBALCLASS;  // a system class: outlives a test reset
    wc.lpfnWndProc = DefDlgProcW;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = kDialogClassName;
    return RegisterClassW(&wc) != 0 || GetClassInfoW(nullptr, kDialogClassName, &wc);
}

// The dialog font: the template's face and size, else the system's 8-point
// dialog font. Points become pixels at the screen's 96 dots per inch.
HFONT MakeDialogFont(const DialogTemplate& t) {
    LOGFONTW lf{};
    int points = (t.style & DS_SETFONT) && t.fontSize ? t.fontSize : 8;
    lf.lfHeight = -((points * 96 + 36) / 72);
    lf.lfWeight = (t.style & DS_SETFONT) && t.fontWeight ? t.fontWeight : FW_NORMAL;
    lf.lfItalic = (t.style & DS_SETFONT) ? t.fontItalic : 0;
    lf.lfCharSet = (t.style & DS_SETFONT) ? t.fontCharset : DEFAULT_CHARSET;
    const char16_t* face = (t.style & DS_SETFONT) && t.fontName && *t.fontName ? t.fontName : u"Tahoma";
    lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectW(&lf);
}

SIZE BaseUnitsOf(HFONT font) {
    static const char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    SIZE extent{};
    GetTextExtentPoint32W(dc, kAlphabet, 52, &extent);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    SIZE units{(extent.cx / 26 + 1) / 2, tm.tmHeight};
    if (units.cx <= 0) units.cx = 6;
    if (units.cy <= 0) units.cy = 13;
    return units;
}

RECT MapWithUnits(const RECT& r, SIZE units) {
    return RECT{LONG(r.left * units.cx / 4), LONG(r.top * units.cy / 8), LONG(r.right * units.cx / 4),
                LONG(r.bottom * units.cy / 8)};
}

LRESULT DlgCode(HWND hwnd, const MSG* msg = nullptr) {
    return hwnd ? SendMessageW(hwnd, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)) : 0;
}

bool IsPushButton(HWND hwnd) { return DlgCode(hwnd) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON); }

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongW(hwnd, GWL_STYLE)); }

// A control that can take the focus: shown and enabled itself (the dialog
// may not be shown yet).
bool Usable(HWND hwnd) { return (StyleOf(hwnd) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

// The controls of a dialog in tab order: its children in z-order, with the
// controls of child dialogs (WS_EX_CONTROLPARENT) in place of those.
void Flatten(HWND parent, std::vector<HWND>& out) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetWindowLongW(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
            if (Usable(c)) Flatten(c, out);
        } else {
            out.push_back(c);
        }
    }
}

std::vector<HWND> Controls(HWND dialog) {
    std::vector<HWND> list;
    Flatten(dialog, list);
    return list;
}

// The default push button's frame follows the focus: a focused push button
// shows it, otherwise the dialog's default button does.
void ShowDefaultFrame(HWND dialog, HWND focus) {
    auto state = StateOf(dialog);
    if (!state) return;
    HWND pushFocus = focus && IsChild(dialog, focus) && IsPushButton(focus) ? focus : nullptr;
    HWND def = state->defaultId ? GetDlgItem(dialog, state->defaultId) : nullptr;
    HWND wants = pushFocus ? pushFocus : def;
    for (HWND c : Controls(dialog)) {
        LRESULT code = DlgCode(c);
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) continue;
        bool isDefault = code & DLGC_DEFPUSHBUTTON;
        if ((c == wants) != isDefault)
            SendMessageW(c, BM_SETSTYLE, c == wants ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
}

// Gives a control the focus as keyboard navigation does: an edit's text is
// selected whole.
void InvalidateWithChildren(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, TRUE);
    for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) InvalidateWithChildren(c);
}

// Scrolls a fitted dialog's content so that `to` pixels of it lie above the
// client area (clamped to what there is to scroll).
void ScrollDialogTo(HWND dialog, DialogState& state, int to) {
    RECT client;
    GetClientRect(dialog, &client);
    to = std::clamp(to, 0, std::max(0, state.contentHeight - int(client.bottom)));
    if (to == state.scrolled) return;
    ScrollWindowEx(dialog, 0, state.scrolled - to, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN);
    state.scrolled = to;
    // Painted afresh, children and theirs too: a control drawn in parts
    // (a tab strip, a page) would otherwise keep pieces of where it was.
    InvalidateWithChildren(dialog);
    SetScrollPos(dialog, SB_VERT, to, TRUE);
}

// Puts a top-level dialog above the input panel: moved up as far as needed,
// and where it is still too tall, cut to the room with a scroll bar over its
// content; when the room grows again it takes back its whole height.
void FitAboveThePanel(HWND dialog, DialogState& state) {
    if (!state.fits) return;
    const RECT area = user::detail::RoomAboveInputPanel();
    RECT frame;
    GetWindowRect(dialog, &frame);
    RECT client;
    GetClientRect(dialog, &client);
    const int chrome = (frame.bottom - frame.top) - client.bottom;
    const int whole = state.contentHeight + chrome;
    const int room = area.bottom - area.top;
    const int height = std::min(whole, room);
    const int top = std::clamp<int>(frame.top, area.top, area.bottom - height);
    const bool scrolls = whole > room;
    ScrollDialogTo(dialog, state, 0);
    // The range is set before the new size, so that a dialog laying itself
    // out on WM_SIZE finds where its content ends.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, state.contentHeight - 1, UINT(height - chrome), 0, 0};
    if (scrolls) SetScrollInfo(dialog, SB_VERT, &si, FALSE);
    ShowScrollBar(dialog, SB_VERT, scrolls);
    SetWindowPos(dialog, nullptr, frame.left, top, frame.right - frame.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (scrolls) SetScrollInfo(dialog, SB_VERT, &si, TRUE);
}

// Scrolls the fitted dialog holding the control (a page's sheet, say) so
// that the control lies wholly in view.
void ScrollIntoDialogView(HWND dialog, HWND control) {
    auto state = StateOf(dialog);
    while (dialog && !(state && state->fits)) {
        dialog = GetParent(dialog);
        state = dialog ? StateOf(dialog) : nullptr;
    }
    if (!state || !(GetWindowLongW(dialog, GWL_STYLE) & WS_VSCROLL)) return;
    RECT r, client;
    GetWindowRect(control, &r);
    POINT top{r.left, r.top}, bottom{r.right, r.bottom};
    ScreenToClient(dialog, &top);
    ScreenToClient(dialog, &bottom);
    GetClientRect(dialog, &client);
    if (top.y < 0) ScrollDialogTo(dialog, *state, state->scrolled + top.y);
    else if (bottom.y > client.bottom)
        ScrollDialogTo(dialog, *state, state->scrolled + std::min<int>(bottom.y - client.bottom, top.y));
}

void DialogSetFocus(HWND dialog, HWND control) {
    if (!control) return;
    if (DlgCode(control) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
    SetFocus(control);
    ShowDefaultFrame(dialog, control);
}

// The focus moved by the keys (Tab, arrows, a mnemonic, WM_NEXTDLGCTL): the
// control it goes to is scrolled into view. (Focus coming back to a dialog
// leaves the scroll where the person put it.)
void DialogMoveFocus(HWND dialog, HWND control) {
    DialogSetFocus(dialog, control);
    if (control) ScrollIntoDialogView(dialog, control);
}

HWND FirstTabItem(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

// The dialog's control that is or holds hwnd (a combo box holds the edit
// that has the focus); null when hwnd is not inside the dialog.
HWND ControlOf(HWND dialog, HWND hwnd) {
    std::vector<HWND> list = Controls(dialog);
    for (HWND h = hwnd; h && h != dialog; h = GetParent(h))
        if (std::find(list.begin(), list.end(), h) != list.end()) return h;
    return nullptr;
}

// The checked radio button of the group `radio` belongs to, or `radio`.
HWND CheckedInGroup(HWND dialog, HWND radio) {
    HWND c = radio;
    do {
        if ((DlgCode(c) & DLGC_RADIOBUTTON) && SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED) return c;
        c = GetNextDlgGroupItem(dialog, c, FALSE);
    } while (c && c != radio);
    return radio;
}

// The first control of the group a control belongs to.
HWND GroupStart(const std::vector<HWND>& list, HWND control) {
    auto it = std::find(list.begin(), list.end(), control);
    if (it == list.end()) return nullptr;
    while (it != list.begin() && !(StyleOf(*it) & WS_GROUP)) --it;
    return *it;
}

bool SameGroup(HWND dialog, HWND a, HWND b) {
    std::vector<HWND> list = Controls(dialog);
    return GroupStart(list, a) == GroupStart(list, b);
}

void Press(HWND dialog, int id, HWND control) {
    if (control && !IsWindowEnabled(control)) {
        MessageBeep(0);
        return;
    }
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

void PressDefault(HWND dialog, HWND focus) {
    if (focus && IsChild(dialog, focus) && IsPushButton(focus)) {
        Press(dialog, GetDlgCtrlID(focus), focus);
        return;
    }
    LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    int id = HIWORD(uintptr_t(def)) == DC_HASDEFID ? LOWORD(uintptr_t(def)) : IDOK;
    Press(dialog, id, GetDlgItem(dialog, id));
}

// The character a control's text marks with '&' (upper-cased), or 0.
char16_t Mnemonic(HWND control) {
    int n = GetWindowTextLengthW(control);
    if (n <= 0) return 0;
    std::u16string text(size_t(n) + 1, u'\0');
    text.resize(size_t(std::max(GetWindowTextW(control, text.data(), n + 1), 0)));
    return user::menu::MnemonicOf(text);
}

// Acts on the control whose mnemonic is `ch`, looking from the one after the
// focus; false when none has it.
bool DoMnemonic(HWND dialog, char16_t ch) {
    ch = ToUpper16(ch);
    std::vector<HWND> list = Controls(dialog);
    if (list.empty()) return false;
    HWND focus = ControlOf(dialog, GetFocus());
    size_t start = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == focus) start = i + 1;
    for (size_t k = 0; k < list.size(); ++k) {
        size_t i = (start + k) % list.size();
        HWND c = list[i];
        if (!Usable(c) || Mnemonic(c) != ch) continue;
        LRESULT code = DlgCode(c);
        DWORD type = StyleOf(c) & BS_TYPEMASK;
        bool groupBox = (code & DLGC_BUTTON) && type == BS_GROUPBOX;
        if ((code & DLGC_STATIC) || groupBox) {
            // A label names the control after it.
            for (size_t j = 1; j < list.size(); ++j) {
                HWND next = list[(i + j) % list.size()];
                LRESULT nc = DlgCode(next);
                if (Usable(next) && !(nc & DLGC_STATIC)) {
                    DialogMoveFocus(dialog, next);
                    return true;
                }
            }
            return true;
        }
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            SendMessageW(c, BM_CLICK, 0, 0);
            return true;
        }
        DialogMoveFocus(dialog, c);
        if (code & DLGC_BUTTON) SendMessageW(c, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

// Creates the dialog window and its controls and sends WM_INITDIALOG.
HWND CreateFromTemplate(HINSTANCE instance, const DialogTemplate* t, HWND owner, DLGPROC proc, LPARAM param,
                        bool modal) {
    if (!t) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (!RegisterDialogClass()) return nullptr;
    auto state = std::make_shared<DialogState>();
    state->modal = modal;
    state->font = MakeDialogFont(*t);
    state->ownsFont = state->font != nullptr;
    state->baseUnits = BaseUnitsOf(state->font);
    state->helpId = t->helpId;

    DWORD style = t->style & ~WS_VISIBLE;
    DWORD exStyle = t->exStyle;
    bool child = style & DS_CONTROL;
    if (child) {
        style = (style & ~(WS_POPUP | WS_CAPTION | WS_BORDER | WS_DLGFRAME)) | WS_CHILD;
        exStyle |= WS_EX_CONTROLPARENT;
    } else if (!(style & WS_CHILD)) {
        style |= WS_POPUP;
    }
    if (style & DS_MODALFRAME) style |= WS_BORDER;
    if (style & DS_CONTEXTHELP) exStyle |= WS_EX_CONTEXTHELP;

    RECT client = MapWithUnits(RECT{t->x, t->y, t->x + t->cx, t->y + t->cy}, state->baseUnits);
    RECT frame{0, 0, client.right - client.left, client.bottom - client.top};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int x, y;
    std::optional<POINT> handheldPlace;
    if (child) {
        x = client.left;
        y = client.top;
    } else {
        if (style & DS_CENTER) {
            x = (work.left + work.right - width) / 2;
            y = (work.top + work.bottom - height) / 2;
        } else {
            POINT origin{0, 0};
            if (owner && !(style & DS_ABSALIGN)) ClientToScreen(owner, &origin);
            x = origin.x + client.left + frame.left;
            y = origin.y + client.top + frame.top;
            // Laid out for the handheld's screen: on a screen of another size a
            // dialog over a frame that spans the screen (or over nothing) is
            // centred in the work area, across and down each on its own, as
            // it is when the screen changes under it. Over a smaller window it
            // stays by it.
            const RECT handheld{0, 0, screen::kDefaultWidth, screen::kDefaultHeight - user::kTaskbarHeight};
            handheldPlace = POINT{std::max<int>(0, std::min<int>(x, handheld.right - width)),
                                  std::max<int>(0, std::min<int>(y, handheld.bottom - height))};
            RECT over = work;
            if (owner) GetWindowRect(user::TopLevelOf(owner), &over);
            if (over.left <= work.left && over.right >= work.right && work.right - work.left != handheld.right)
                x = (work.left + work.right - width) / 2;
            if (over.top <= work.top && over.bottom >= work.bottom - user::kInputPanelHeight &&
                work.bottom - work.top != handheld.bottom)
                y = (work.top + work.bottom - height) / 2;
        }
        // Never off the screen: too wide or tall a dialog starts at the work area's corner.
        x = std::max<int>(work.left, std::min<int>(x, work.right - width));
        y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
    }
    HWND parent = owner;
    if (!child) {
        while (parent && (GetWindowLongW(parent, GWL_STYLE) & WS_CHILD)) parent = GetParent(parent);
    }
    const char16_t* cls = t->className && *t->className ? t->className : kDialogClassName;
    HWND dialog = CreateWindowExW(exStyle, cls, t->caption ? t->caption : u"", style, x, y, width, height, parent,
                                  nullptr, instance, nullptr);
    if (!dialog) return nullptr;
    if (handheldPlace) user::KeepHandheldPlace(dialog, *handheldPlace);
    {
        std::lock_guard lock(g_mutex);
        g_dialogs[dialog] = state;
    }
    SetWindowLongW(dialog, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);

    for (UINT i = 0; i < t->count; ++i) {
        const DialogItemTemplate& item = t->items[i];
        RECT r = MapWithUnits(RECT{item.x, item.y, item.x + item.cx, item.y + item.cy}, state->baseUnits);
        // A numbered title (an icon's or a bitmap's resource) travels as 0xFFFF then the number.
        char16_t ordinal[3] = {0xFFFF, char16_t(item.title.id), 0};
        const char16_t* title = item.title.IsNumber() ? ordinal : item.title.text;
        HWND c = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className, title, item.style, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, dialog, reinterpret_cast<HMENU>(intptr_t(item.id)),
                                 instance, nullptr);
        if (!c) {
            if (t->style & DS_NOFAILCREATE) continue;
            DestroyWindow(dialog);
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
        if (item.helpId) state->helpIds[c] = item.helpId;
        if (!state->defaultId && (DlgCode(c) & DLGC_DEFPUSHBUTTON)) state->defaultId = item.id;
    }

    HWND first = FirstTabItem(dialog);
    const bool focusFirst = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(dialog)) return nullptr;
    if (!child) {
        // Measured after WM_INITDIALOG, which may size the dialog itself.
        RECT laidOut;
        GetClientRect(dialog, &laidOut);
        state->fits = true;
        state->contentHeight = laidOut.bottom;
        FitAboveThePanel(dialog, *state);
    }
    if (focusFirst) {
        first = FirstTabItem(dialog);  // the procedure may have changed the controls
        if (first) DialogSetFocus(dialog, first);
    }
    ShowDefaultFrame(dialog, GetFocus());
    if (t->style & WS_VISIBLE) ShowWindow(dialog, SW_SHOW);
    return dialog;
}

}  // namespace

// ---- Creation and the modal loop --------------------------------------------------------

int DialogBoxIndirectParamW(HINSTANCE instance, const DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM param) {
    user::detail::ModalRun run(owner);
    HWND dialog = CreateFromTemplate(instance, tmpl, owner, proc, param, true);
    auto state = StateOf(dialog);
    if (!state) return -1;
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    run.Loop(
        dialog, [&] { return state->ended; },
        [&](MSG& m) {
            if (!IsDialogMessageW(dialog, &m)) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
        });
    int result = state->ended ? state->result : 0;
    run.Finish();
    return result;
}

int DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    return DialogBoxIndirectParamW(instance, FindDialogTemplate(instance, templateName), owner, proc, param);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, const DialogTemplate* tmpl, HWND owner, DLGPROC proc,
                                LPARAM param) {
    return CreateFromTemplate(instance, tmpl, owner, proc, param, false);
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    return CreateDialogIndirectParamW(instance, FindDialogTemplate(instance, templateName), owner, proc, param);
}

BOOL EndDialog(HWND dialog, int result) {
    auto state = StateOf(dialog);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!state->modal) {
        ShowWindow(dialog, SW_HIDE);
        return TRUE;
    }
    state->ended = true;
    state->result = result;
    PostMessageW(dialog, WM_NULL, 0, 0);  // wakes the modal loop
    return TRUE;
}

// ---- The default dialog procedure --------------------------------------------------------

LRESULT DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongW(dialog, DWL_DLGPROC));
    // A procedure that lays its dialog out anew for a screen of another size
    // (a sheet filling the work area) makes that its content.
    const bool screenChanged = msg == WM_SETTINGCHANGE && wParam == SETTINGCHANGE_RESET;
    RECT before{};
    if (screenChanged) GetWindowRect(dialog, &before);
    if (proc) {
        SetWindowLongW(dialog, DWL_MSGRESULT, 0);
        BOOL handled = proc(dialog, msg, wParam, lParam);
        // FALSE from WM_INITDIALOG says the procedure placed the focus itself
        // (or wants none): it is the answer, not a call for the default.
        if (msg == WM_INITDIALOG) return handled;
        if (handled) {
            if (ReturnsDirectly(msg)) return handled;
            return GetWindowLongW(dialog, DWL_MSGRESULT);
        }
        if (!IsWindow(dialog)) return 0;
    }
    auto state = StateOf(dialog);
    switch (msg) {
        case WM_INITDIALOG: return TRUE;
        case WM_ERASEBKGND: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            auto brush = reinterpret_cast<HBRUSH>(
                SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
            if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
            RECT r;
            GetClientRect(dialog, &r);
            FillRect(dc, &r, brush);
            return 1;
        }
        case WM_SETFONT:
            if (state) state->font = reinterpret_cast<HFONT>(wParam);
            return 0;
        case WM_GETFONT: return state ? reinterpret_cast<LRESULT>(state->font) : 0;
        case WM_ACTIVATE:
            if (!state) break;
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(dialog, focus)) state->savedFocus = focus;
            } else {
                HWND focus = GetFocus();
                if (focus && IsChild(dialog, focus)) return 0;
                HWND to = state->savedFocus && IsWindow(state->savedFocus) && IsChild(dialog, state->savedFocus)
                              ? state->savedFocus
                              : FirstTabItem(dialog);
                if (to) DialogSetFocus(dialog, to);
            }
            return 0;
        case WM_SETFOCUS: {
            HWND to =
                state && state->savedFocus && IsWindow(state->savedFocus) ? state->savedFocus : FirstTabItem(dialog);
            if (to && IsChild(dialog, to)) DialogSetFocus(dialog, to);
            return 0;
        }
        case WM_CLOSE: {
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            Press(dialog, IDCANCEL, cancel);
            return 0;
        }
        case WM_NEXTDLGCTL: {
            HWND to = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
            if (to) DialogMoveFocus(dialog, to);
            return 0;
        }
        case DM_GETDEFID:
            if (state && state->defaultId) return MAKELONG(WORD(state->defaultId), DC_HASDEFID);
            return 0;
        case DM_SETDEFID:
            if (state) {
                state->defaultId = int(wParam);
                ShowDefaultFrame(dialog, GetFocus());
            }
            return TRUE;
        case WM_GETDLGCODE: return 0;
        case WM_NCDESTROY: {
            std::shared_ptr<DialogState> gone;
            {
                std::lock_guard lock(g_mutex);
                auto it = g_dialogs.find(dialog);
                if (it != g_dialogs.end()) {
                    gone = it->second;
                    g_dialogs.erase(it);
                }
            }
            if (gone && gone->ownsFont) DeleteObject(gone->font);
            return 0;
        }
        case WM_HELP: return 0;  // a dialog answers help itself or not at all
        case WM_SETTINGCHANGE:
            if (state && screenChanged) {
                RECT after, client;
                GetWindowRect(dialog, &after);
                GetClientRect(dialog, &client);
                if (after.right - after.left != before.right - before.left ||
                    after.bottom - after.top != before.bottom - before.top)
                    state->contentHeight = client.bottom;
            }
            if (state && (wParam == SPI_SETSIPINFO || screenChanged)) FitAboveThePanel(dialog, *state);
            return 0;
        case WM_VSCROLL: {
            if (!state || !state->fits || lParam) break;
            RECT client;
            GetClientRect(dialog, &client);
            const int line = state->baseUnits.cy, page = std::max<int>(client.bottom - line, line);
            int to = state->scrolled;
            switch (LOWORD(wParam)) {
                case SB_LINEUP: to -= line; break;
                case SB_LINEDOWN: to += line; break;
                case SB_PAGEUP: to -= page; break;
                case SB_PAGEDOWN: to += page; break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION: to = int16_t(HIWORD(wParam)); break;
                case SB_TOP: to = 0; break;
                case SB_BOTTOM: to = state->contentHeight; break;
                default: return 0;
            }
            ScrollDialogTo(dialog, *state, to);
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(dialog, msg, wParam, lParam);
}

bool user::IsDialogWindow(HWND hwnd) { return StateOf(hwnd) != nullptr; }

void user::NoteDialogButtonFocus(HWND button, bool gained) {
    HWND dialog = GetParent(button);
    while (dialog && !StateOf(dialog)) dialog = GetParent(dialog);
    if (!dialog) return;
    ShowDefaultFrame(dialog, gained ? button : GetFocus());
}

// ---- Keyboard navigation ---------------------------------------------------------------------

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> list = Controls(dialog);
    if (list.empty()) return nullptr;
    auto it = std::find(list.begin(), list.end(), control);
    long n = long(list.size());
    long start = it == list.end() ? (previous ? 0 : n - 1) : long(it - list.begin());
    for (long k = 1; k <= n; ++k) {
        long i = previous ? ((start - k) % n + n) % n : (start + k) % n;
        HWND c = list[size_t(i)];
        if ((StyleOf(c) & WS_TABSTOP) && Usable(c)) return c;
    }
    return control && std::find(list.begin(), list.end(), control) != list.end() ? control : nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> list = Controls(dialog);
    auto it = std::find(list.begin(), list.end(), control);
    if (it == list.end()) return GetNextDlgTabItem(dialog, nullptr, FALSE);
    // The group runs from the last WS_GROUP control at or before this one up
    // to the next WS_GROUP control.
    size_t at = size_t(it - list.begin());
    size_t first = size_t(std::find(list.begin(), list.end(), GroupStart(list, control)) - list.begin());
    size_t end = at + 1;
    while (end < list.size() && !(StyleOf(list[end]) & WS_GROUP)) ++end;
    size_t n = end - first;
    for (size_t k = 1; k <= n; ++k) {
        size_t offset = previous ? (at - first + n - k % n) % n : (at - first + k) % n;
        HWND c = list[first + offset];
        if (Usable(c)) return c;
    }
    return control;
}

BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
    if (!dialog || !msg) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    switch (msg->message) {
        case WM_KEYDOWN: {
            LRESULT code = DlgCode(msg->hwnd, msg);
            if (code & (DLGC_WANTMESSAGE)) break;
            HWND focus = ControlOf(dialog, GetFocus());
            switch (msg->wParam) {
                case VK_TAB: {
                    if (code & DLGC_WANTTAB) break;
                    bool back = GetKeyState(VK_SHIFT) & 0x8000;
                    HWND from = focus;
                    HWND to = GetNextDlgTabItem(dialog, from, back);
                    // A radio group is one stop: Tab leaves it whole and enters at its checked button.
                    if (from && (DlgCode(from) & DLGC_RADIOBUTTON))
                        while (to && to != from && (DlgCode(to) & DLGC_RADIOBUTTON) && SameGroup(dialog, from, to))
                            to = GetNextDlgTabItem(dialog, to, back);
                    if (to && (DlgCode(to) & DLGC_RADIOBUTTON)) to = CheckedInGroup(dialog, to);
                    if (to) DialogMoveFocus(dialog, to);
                    return TRUE;
                }
                case VK_LEFT:
                case VK_RIGHT:
                case VK_UP:
                case VK_DOWN: {
                    if (code & DLGC_WANTARROWS) break;
                    if (!focus) break;
                    bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
                    HWND to = GetNextDlgGroupItem(dialog, focus, back);
                    if (to && to != focus) {
                        DialogMoveFocus(dialog, to);
                        if (DlgCode(to) & DLGC_RADIOBUTTON) SendMessageW(to, BM_CLICK, 0, 0);
                    }
                    return TRUE;
                }
                case VK_RETURN: PressDefault(dialog, focus); return TRUE;
                case VK_ESCAPE: Press(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL)); return TRUE;
                default: break;
            }
            break;
        }
        case WM_CHAR: {
            LRESULT code = DlgCode(msg->hwnd, msg);
            if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
            if (msg->wParam > u' ' && DoMnemonic(dialog, char16_t(msg->wParam))) return TRUE;
            break;
        }
        case WM_SYSCHAR:
            if (DoMnemonic(dialog, char16_t(msg->wParam))) return TRUE;
            break;
        default: break;
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

// ---- Geometry ---------------------------------------------------------------------------------

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    if (!rect) return FALSE;
    auto state = StateOf(dialog);
    SIZE units = state ? state->baseUnits : SIZE{LOWORD(GetDialogBaseUnits()), HIWORD(GetDialogBaseUnits())};
    *rect = MapWithUnits(*rect, units);
    return TRUE;
}

LONG GetDialogBaseUnits() {
    static const LONG units = [] {
        DialogTemplate t{};
        HFONT font = MakeDialogFont(t);
        SIZE s = BaseUnitsOf(font);
        DeleteObject(font);
        return LONG(MAKELONG(WORD(s.cx), WORD(s.cy)));
    }();
    return units;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle) {
    if (!rect) return FALSE;
    int border = user::detail::ClientBorder(style, exStyle);
    rect->left -= border;
    rect->right += border;
    rect->top -= border + user::detail::CaptionHeight(style);
    rect->bottom += border;
    if (style & WS_VSCROLL) rect->right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) rect->bottom += GetSystemMetrics(SM_CYHSCROLL);
    return TRUE;
}

// ---- Items --------------------------------------------------------------------------------------

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buf, int cchMax) {
    if (buf && cchMax > 0) buf[0] = 0;
    HWND c = GetDlgItem(dialog, id);
    if (!c) return 0;
    return UINT(GetWindowTextW(c, buf, cchMax));
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowTextW(c, text) : FALSE;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    WCHAR buf[64];
    if (!GetDlgItemTextW(dialog, id, buf, 64)) return 0;
    const WCHAR* p = buf;
    while (*p == u' ' || *p == u'\t') ++p;
    bool negative = false;
    if (isSigned && (*p == u'-' || *p == u'+')) negative = *p++ == u'-';
    if (!IsDigit16(*p)) return 0;
    uint64_t value = 0;
    for (; IsDigit16(*p); ++p) {
        value = value * 10 + uint64_t(*p - u'0');
        if (value > 0xFFFFFFFFull) return 0;
    }
    while (*p == u' ') ++p;
    if (*p) return 0;
    if (isSigned) {
        if (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull) return 0;
        if (translated) *translated = TRUE;
        return negative ? UINT(-int64_t(value)) : UINT(value);
    }
    if (translated) *translated = TRUE;
    return UINT(value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    std::u16string text = isSigned ? FormatW(u"%d", int(value)) : FormatW(u"%u", value);
    return SetDlgItemTextW(dialog, id, text.c_str());
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) return FALSE;
    SendMessageW(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND c = GetDlgItem(dialog, id);
    return c ? UINT(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    bool found = false;
    for (int id = first; id <= last; ++id) {
        HWND c = GetDlgItem(dialog, id);
        if (!c) continue;
        found = true;
        SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return found;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessageW(c, msg, wParam, lParam) : 0;
}
