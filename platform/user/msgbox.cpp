// Message boxes: a caption bar, an icon, word-wrapped text and a row of
// buttons, drawn by the window manager itself and run modally with their own
// message loop.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/kernel/locale.h"
#include "platform/user/msgbox.h"
#include "platform/user/shell/panel.h"
#include "platform/user/windows/modal.h"
#include "platform/user/shell/testhooks.h"
#include "platform/user/user.h"

namespace {

constexpr char16_t kBoxClass[] = u"#MessageBox";
constexpr int kMargin = 10;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 56;
constexpr int kButtonHeight = 22;
constexpr int kButtonGap = 8;
constexpr int kBoxWidth = 224;

struct Button {
    int id;
    const char16_t* label;
    RECT rect;
};

struct Box {
    std::u16string text;
    std::u16string caption;
    UINT type = 0;
    std::vector<Button> buttons;
    size_t defaultButton = 0;
    int escapeId = IDOK;
    RECT textRect{};
    bool textCut = false;  // the last layout's room held only part of the text
    int pressed = -1;      // button held under the pen
    bool done = false;
    int result = 0;
};

// The buttons speak the device's interface language, as the system's own
// texts do (nls::InterfaceLanguage).
struct ButtonTexts {
    const char16_t *ok, *cancel, *yes, *no;
};
constexpr ButtonTexts kEnglishButtons{u"OK", u"Cancel", u"Yes", u"No"};
constexpr ButtonTexts kRussianButtons{u"ОК", u"Отмена", u"Да", u"Нет"};
constexpr WORD kLangRussian = 0x19;

const ButtonTexts& InterfaceButtons() {
    return PRIMARYLANGID(nls::InterfaceLanguage()) == kLangRussian ? kRussianButtons : kEnglishButtons;
}

void SetUpButtons(Box& box) {
    const ButtonTexts& t = InterfaceButtons();
    switch (box.type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            box.buttons = {{IDOK, t.ok, {}}, {IDCANCEL, t.cancel, {}}};
            box.escapeId = IDCANCEL;
            break;
        case MB_YESNOCANCEL:
            box.buttons = {{IDYES, t.yes, {}}, {IDNO, t.no, {}}, {IDCANCEL, t.cancel, {}}};
            box.escapeId = IDCANCEL;
            break;
        case MB_YESNO:
            box.buttons = {{IDYES, t.yes, {}}, {IDNO, t.no, {}}};
            box.escapeId = IDNO;
            break;
        default:
            box.buttons = {{IDOK, t.ok, {}}};
            box.escapeId = IDOK;
            break;
    }
    size_t def = (box.type & MB_DEFMASK) >> 8;
    box.defaultButton = def < box.buttons.size() ? def : 0;
}

HFONT BoxFont() { return static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

// Lays the box out for a client area `width` wide and at most `room` high;
// returns the client height. textCut tells whether the text had to be cut
// to that room.
int Layout(Box& box, int width, int room) {
    bool icon = (box.type & MB_ICONMASK) != 0;
    int textLeft = icon ? kMargin + kIconSize + kMargin : kMargin;
    RECT t{textLeft, kMargin, width - kMargin, kMargin};
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, BoxFont());
    DrawTextW(dc, box.text.c_str(), -1, &t, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    t.right = width - kMargin;
    // A box never grows past its room: very long text is cut off after its
    // last whole line that fits, so that the buttons stay in reach.
    int textRoom = room - (3 * kMargin + 2 + kButtonHeight);
    if (metrics.tmHeight > 0) textRoom -= textRoom % metrics.tmHeight;
    textRoom = std::min(180, std::max(textRoom, icon ? kIconSize : 0));
    box.textCut = t.bottom - t.top > textRoom;
    t.bottom = std::min<LONG>(t.bottom, kMargin + textRoom);
    box.textRect = t;
    int content = std::max<int>(t.bottom - t.top, icon ? kIconSize : 0);
    int top = kMargin + content + kMargin + 2;
    int row = int(box.buttons.size()) * kButtonWidth + (int(box.buttons.size()) - 1) * kButtonGap;
    int x = (width - row) / 2;
    for (Button& b : box.buttons) {
        b.rect = RECT{x, top, x + kButtonWidth, top + kButtonHeight};
        x += kButtonWidth + kButtonGap;
    }
    return top + kButtonHeight + kMargin;
}

// Where the box goes: in the middle of the room the dialogs keep to, above
// the input panel while it is up, like them, when its whole text fits there.
// A longer text keeps its lines (a question is agreed to as it reads) and
// the box takes the whole work area, over the panel: it is answered with its
// buttons, not with the panel.
RECT Place(Box& box) {
    constexpr int kFrame = 1;
    const int chrome = 2 * kFrame + GetSystemMetrics(SM_CYCAPTION);
    RECT area = user::detail::RoomAboveInputPanel();
    int height = Layout(box, kBoxWidth - 2 * kFrame, area.bottom - area.top - chrome) + chrome;
    if (box.textCut) {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        height = Layout(box, kBoxWidth - 2 * kFrame, area.bottom - area.top - chrome) + chrome;
    }
    const int x = area.left + (area.right - area.left - kBoxWidth) / 2;
    const int y = area.top + std::max<int>(0, (area.bottom - area.top - height) / 2);
    return RECT{x, y, x + kBoxWidth, y + height};
}

// The panel lies over every window but the topmost ones: a box that takes
// the whole work area is one, so that it lies over the panel (and one that
// asked for it).
bool OverThePanel(const Box& box) { return box.textCut || (box.type & MB_TOPMOST); }

void DrawIcon(HDC dc, UINT icon) {
    RECT r{kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize};
    COLORREF fill = RGB(0, 0, 192);
    const char16_t* mark = u"i";
    switch (icon) {
        case MB_ICONHAND:
            fill = RGB(192, 0, 0);
            mark = u"X";
            break;
        case MB_ICONQUESTION: mark = u"?"; break;
        case MB_ICONEXCLAMATION:
            fill = RGB(224, 176, 0);
            mark = u"!";
            break;
        default: break;
    }
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextW(dc, mark, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void Paint(HWND hwnd, Box& box) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HGDIOBJ oldFont = SelectObject(dc, BoxFont());
    SetBkMode(dc, TRANSPARENT);
    if (UINT icon = box.type & MB_ICONMASK) DrawIcon(dc, icon);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT t = box.textRect;
    DrawTextW(dc, box.text.c_str(), -1, &t, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
    for (size_t i = 0; i < box.buttons.size(); ++i) {
        const Button& b = box.buttons[i];
        bool down = box.pressed == int(i);
        RECT r = b.rect;
        FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&r, -1, -1);
        if (i == box.defaultButton) InflateRect(&r, -1, -1);  // the default button's frame is thicker
        FillRect(dc, &r, GetSysColorBrush(down ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        SetTextColor(dc, down ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_BTNTEXT));
        RECT label = b.rect;
        DrawTextW(dc, b.label, -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

int HitButton(const Box& box, LPARAM l) {
    POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    for (size_t i = 0; i < box.buttons.size(); ++i)
        if (PtInRect(&box.buttons[i].rect, p)) return int(i);
    return -1;
}

void Finish(Box& box, int id) {
    if (box.done) return;
    box.done = true;
    box.result = id;
}

LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    auto* box = reinterpret_cast<Box*>(GetWindowLongW(hwnd, GWL_USERDATA));
    switch (msg) {
        case WM_CREATE:
            SetWindowLongW(hwnd, GWL_USERDATA,
                           reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
            return 0;
        case WM_PAINT:
            if (!box) break;
            Paint(hwnd, *box);
            return 0;
        case WM_LBUTTONDOWN:
            if (!box) break;
            box->pressed = HitButton(*box, l);
            if (box->pressed >= 0) {
                SetCapture(hwnd);
                InvalidateRect(hwnd, &box->buttons[size_t(box->pressed)].rect, FALSE);
            }
            return 0;
        case WM_LBUTTONUP: {
            if (!box || box->pressed < 0) return 0;
            int pressed = box->pressed;
            box->pressed = -1;
            ReleaseCapture();
            InvalidateRect(hwnd, &box->buttons[size_t(pressed)].rect, FALSE);
            if (HitButton(*box, l) == pressed) Finish(*box, box->buttons[size_t(pressed)].id);
            return 0;
        }
        case WM_KEYDOWN:
            if (!box) break;
            if (w == VK_RETURN) Finish(*box, box->buttons[box->defaultButton].id);
            if (w == VK_ESCAPE) Finish(*box, box->escapeId);
            return 0;
        case WM_CLOSE:
            if (box) Finish(*box, box->escapeId);
            return 0;
        case WM_SETTINGCHANGE:
            // The input panel came or went, or the screen took another size:
            // the box takes its new room.
            if (box && (w == SPI_SETSIPINFO || w == SETTINGCHANGE_RESET)) {
                const RECT r = Place(*box);
                SetWindowPos(hwnd, OverThePanel(*box) ? HWND_TOPMOST : HWND_NOTOPMOST, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, SWP_NOACTIVATE);
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        default: break;
    }
    return DefWindowProcW(hwnd, msg, w, l);
}

bool RegisterBoxClass() {
    WNDCLASSW wc{};
    if (GetClassInfoW(nullptr, kBoxClass, &wc)) return true;
    wc.style = CS_GLOBALCLASS;  // outlives a test reset, like the controls' classes
    wc.lpfnWndProc = BoxProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kBoxClass;
    return RegisterClassW(&wc) != 0 || GetClassInfoW(nullptr, kBoxClass, &wc);
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    std::u16string body = text ? text : u"";
    std::u16string title = caption ? caption : u"Error";
    int answer = IDOK;
    if (user::testhooks::MessageBox(body, title, type, &answer)) return answer;

    if (!RegisterBoxClass()) return 0;
    Box box;
    box.text = body;
    box.caption = title;
    box.type = type;
    SetUpButtons(box);

    const RECT place = Place(box);
    user::detail::ModalRun run(owner);
    HWND box_hwnd = CreateWindowExW(OverThePanel(box) ? WS_EX_TOPMOST : 0, kBoxClass, title.c_str(),
                                    WS_POPUP | WS_CAPTION | WS_BORDER, place.left, place.top, kBoxWidth,
                                    place.bottom - place.top, run.Owner(), nullptr, nullptr, &box);
    if (!box_hwnd) return 0;
    ShowWindow(box_hwnd, SW_SHOW);
    if (type & MB_SETFOREGROUND) SetForegroundWindow(box_hwnd);
    SetFocus(box_hwnd);
    UpdateWindow(box_hwnd);
    run.Loop(
        box_hwnd, [&] { return box.done; },
        [](MSG& m) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        });
    if (!box.done) Finish(box, box.escapeId);
    run.Finish();
    return box.result;
}
