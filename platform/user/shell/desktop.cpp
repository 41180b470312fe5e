// The desktop under the programs' windows: white, with the handheld's taskbar
// along the bottom (the active program's title, the notification area's
// icons, the input panel's button and a clock). The bar lies outside the work
// area, so windows placed in the work area leave it in view; a window that
// covers it (a full-screen view) hides it. While it is shown, the input
// panel's keyboard lies just above the bar, over every window but the
// topmost ones: a program makes room for it or is partly hidden by it.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/base/text.h"
#include "platform/kernel/clock.h"
#include "platform/user/screen/screen_dc.h"
#include "platform/user/shell/desktop.h"
#include "platform/user/shell/panel.h"
#include "platform/user/shell/shell.h"
#include "platform/user/shell/tray.h"

namespace user::detail {

namespace {

constexpr COLORREF kBarColour = RGB(0, 0, 128);
constexpr COLORREF kBarText = RGB(255, 255, 255);
constexpr COLORREF kPanelColour = RGB(192, 192, 192);
constexpr COLORREF kKeyColour = RGB(255, 255, 255);

// The bar and the panel follow the screen's size: the bar's start button
// stays at its left end, its clock, panel button and notification area at
// its right end; the panel spans the screen with its keyboard in the middle.
RECT Bar() { return screen::Taskbar(); }
RECT PanelArea() { return screen::InputPanel(); }
// The input panel's button on the taskbar: a tap shows or hides the panel.
RECT PanelButton() {
    const RECT bar = Bar();
    return RECT{bar.right - 70, bar.top + 5, bar.right - 48, bar.top + 21};
}

// The notification area: up to kTrayShown icons in slots to the left of
// the panel button; the title gives way to them.
constexpr int kTraySlot = 18;
constexpr size_t kTrayShown = 4;

RECT TrayIconRect(size_t slot, size_t shown) {
    const RECT button = PanelButton();
    int left = int(button.left) - 2 - int(shown - slot) * kTraySlot + 1;
    return RECT{left, button.top, left + tray::kIconSize, button.top + tray::kIconSize};
}

// What the taskbar showed last, so a refresh draws only when it changes.
struct Shown {
    std::u16string title;
    int minute = -1;
    bool panel = false;
    std::vector<tray::Icon> tray;  // the icons shown, at most kTrayShown
    bool valid = false;
};
Shown g_shown;
// The device's icons as last read (reading them takes files, so only
// RefreshShell does it, outside the lock) and what they were read at.
std::vector<tray::Icon> g_tray;
uint64_t g_trayStamp = ~uint64_t(0);

Shown ShowingNow();

bool SameState(const Shown& a, const Shown& b) {
    return a.valid && b.valid && a.title == b.title && a.minute == b.minute && a.panel == b.panel && a.tray == b.tray;
}

std::u16string ActiveTitle() {
    Window* w = Find(S().active);
    return w ? w->text : std::u16string();
}

int MinuteNow() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return t.wHour * 60 + t.wMinute;
}

// The parts of `area` no window of ours covers, in screen pixels.
std::vector<RECT> Uncovered(const RECT& area) {
    std::vector<RECT> rects{area};
    for (const Window* t : S().tops)
        if (t->visible()) SubtractAll(rects, ScreenRectOf(t));
    return rects;
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// The icons' pictures, blended straight onto the screen inside `clip`.
void DrawTrayIcons(const Shown& shown, const std::vector<RECT>& clip) {
    screen::BeginDirect();
    uint32_t* px = screen::Pixels();
    for (size_t slot = 0; slot < shown.tray.size(); ++slot) {
        const tray::Icon& icon = shown.tray[slot];
        if (icon.pixels.empty()) continue;
        RECT place = TrayIconRect(slot, shown.tray.size());
        for (const RECT& c : clip) {
            RECT r;
            if (!IntersectRect(&r, &place, &c)) continue;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) {
                    uint32_t src = icon.pixels[size_t(y - place.top) * tray::kIconSize + size_t(x - place.left)];
                    uint32_t a = src >> 24, dst = px[y * screen::Width() + x], out = 0;
                    for (int sh = 0; sh <= 16; sh += 8)
                        out |= std::min<uint32_t>(255,
                                                  ((src >> sh) & 0xFF) + (((dst >> sh) & 0xFF) * (255 - a) + 127) / 255)
                               << sh;
                    px[y * screen::Width() + x] = out;
                }
        }
    }
    screen::EndDirect();
}

void DrawTaskbar(HDC dc, const Shown& shown) {
    const RECT bar = Bar();
    const RECT button = PanelButton();
    Fill(dc, bar, kBarColour);
    // The start button: a white square with a dark mark.
    RECT start{4, bar.top + 5, 20, bar.top + 21};
    Fill(dc, start, kBarText);
    RECT mark{9, bar.top + 10, 15, bar.top + 16};
    Fill(dc, mark, kBarColour);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kBarText);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    WCHAR clock[8];
    wsprintfW(clock, u"%d:%02d", shown.minute / 60, shown.minute % 60);
    RECT clockRect{bar.right - 44, bar.top, bar.right - 4, bar.bottom};
    DrawTextW(dc, clock, -1, &clockRect, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The panel button: a small keyboard.
    Fill(dc, button, kBarText);
    for (int row = 0; row < 2; ++row)
        for (int x = button.left + 2; x + 3 <= button.right - 2; x += 4) {
            RECT k{x, button.top + 3 + row * 4, x + 3, button.top + 5 + row * 4};
            Fill(dc, k, kBarColour);
        }
    RECT space{button.left + 6, button.top + 11, button.right - 6, button.top + 13};
    Fill(dc, space, kBarColour);
    int titleRight = shown.tray.empty() ? button.left - 4 : int(TrayIconRect(0, shown.tray.size()).left) - 4;
    RECT titleRect{26, bar.top, titleRight, bar.bottom};
    DrawTextW(dc, shown.title.c_str(), -1, &titleRect,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
}

// A plain keyboard: four rows of twenty-pixel keys, each row a little to the
// right of the one above, and a space bar.
constexpr const char16_t* kRows[] = {u"1234567890-=", u"qwertyuiop[]", u"asdfghjkl;'", u"zxcvbnm,./"};
constexpr int kKey = 20;
constexpr int kKeyboardWidth = 240;
// The keyboard's left edge: the middle of a panel wider than it.
int KeyboardLeft() { return (int(PanelArea().right - PanelArea().left) - kKeyboardWidth) / 2; }
RECT SpaceKey() {
    const RECT panel = PanelArea();
    const int left = KeyboardLeft();
    return RECT{left + 210, panel.top + 3 * kKey, left + kKeyboardWidth, panel.bottom - 1};
}
int RowStart(int row) { return KeyboardLeft() + row * (kKey / 2) / 2; }

void DrawPanel(HDC dc) {
    const RECT panelRect = PanelArea();
    Fill(dc, panelRect, kPanelColour);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
    auto key = [&](RECT r, const char16_t* label, int n) {
        FillRect(dc, &r, frame);
        InflateRect(&r, -1, -1);
        Fill(dc, r, kKeyColour);
        DrawTextW(dc, label, n, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };
    for (int row = 0; row < 4; ++row) {
        const char16_t* keys = kRows[row];
        int y = panelRect.top + row * kKey;
        int x = RowStart(row);
        for (int i = 0; keys[i]; ++i) key(RECT{x + i * kKey, y, x + (i + 1) * kKey, y + kKey - 1}, keys + i, 1);
    }
    key(SpaceKey(), u"sp", 2);
    DeleteObject(frame);
    SelectObject(dc, old);
}

}  // namespace

void ExposeScreenArea(const RECT& area) {
    auto& s = S();
    std::vector<RECT> desktop{area};
    struct Walk {
        static void Run(Window* w, const RECT& area) {
            if (!w->visible()) return;
            RECT sr = ScreenRectOf(w);
            RECT hit;
            if (!IntersectRect(&hit, &sr, &area)) return;
            POINT o = ClientOrigin(w);
            RECT local = hit;
            OffsetRect(&local, -o.x, -o.y);
            bool hadClip = w->style & WS_CLIPCHILDREN;
            w->style |= WS_CLIPCHILDREN;  // children get their own share below
            InvalidateLocked(w, &local, true);
            if (!hadClip) w->style &= ~WS_CLIPCHILDREN;
            for (Window* c : w->children) Run(c, area);
        }
    };
    bool panel = false;
    for (Window* t : s.tops) {
        Walk::Run(t, area);
        if (t->visible()) SubtractAll(desktop, ScreenRectOf(t));
        RECT over;
        if (const RECT* p = PanelOverLocked(t)) panel = panel || IntersectRect(&over, p, &area);
    }
    // Screen no window covers shows the desktop, and the panel shows over the windows.
    if (!desktop.empty() || panel) PaintDesktopLocked(area);
}

void PaintDesktopLocked(const RECT& area) {
    std::vector<RECT> desktop = Uncovered(area);
    Shown now = ShowingNow();
    // The panel lies over the windows, under the topmost ones only.
    std::vector<RECT> panel;
    RECT panelArea;
    const RECT panelRect = PanelArea();
    if (now.panel && IntersectRect(&panelArea, &area, &panelRect)) {
        panel.push_back(panelArea);
        for (const Window* t : S().tops)
            if (t->visible() && (t->exStyle & WS_EX_TOPMOST)) SubtractAll(panel, ScreenRectOf(t));
    }
    if (desktop.empty() && panel.empty()) return;
    screen::BeginDirect();
    uint32_t* px = screen::Pixels();
    for (const RECT& r : desktop)
        for (int y = std::max(0, int(r.top)); y < std::min(screen::Height(), int(r.bottom)); ++y)
            for (int x = std::max(0, int(r.left)); x < std::min(screen::Width(), int(r.right)); ++x)
                px[y * screen::Width() + x] = 0xFFFFFF;
    screen::EndDirect();

    // The bar is drawn only where the area touches it, except that a bar whose
    // state changed is drawn whole: it never shows two states at once, and
    // what it shows is what g_shown says (a paint of some window's area alone
    // must not mark a bar never drawn as up to date).
    RECT barArea;
    const RECT wholeBar = Bar();
    if (IntersectRect(&barArea, &area, &wholeBar)) {
        if (!SameState(now, g_shown)) barArea = wholeBar;
        std::vector<RECT> bar = Uncovered(barArea);
        if (!bar.empty()) {
            HDC dc = screen::ClippedDC(POINT{0, 0}, bar);
            DrawTaskbar(dc, now);
            DeleteDC(dc);
            DrawTrayIcons(now, bar);
        }
        // The bar as a whole now shows this state, even where a window hides it.
        g_shown = now;
        S().panelShown = g_shown.panel;
    }
    if (!panel.empty()) {
        HDC dc = screen::ClippedDC(POINT{0, 0}, panel);
        DrawPanel(dc);
        DeleteDC(dc);
    }
    screen::MarkChanged();
}

namespace {

// Whether no window (or, with `topmostOnly`, no topmost one) shows at pt.
bool DesktopShowsAt(POINT pt, bool topmostOnly = false) {
    for (const Window* t : S().tops) {
        RECT r = ScreenRectOf(t);
        if (topmostOnly && !(t->exStyle & WS_EX_TOPMOST)) continue;
        if (t->visible() && PtInRect(&r, pt)) return false;
    }
    return true;
}

Shown ShowingNow() {
    Shown now{ActiveTitle(), MinuteNow(), PanelOn(), g_tray, true};
    if (now.tray.size() > kTrayShown) now.tray.resize(kTrayShown);
    return now;
}

}  // namespace

bool PanelButtonAtLocked(POINT pt) {
    const RECT button = PanelButton();
    return PtInRect(&button, pt) && DesktopShowsAt(pt);
}

bool TrayIconAtLocked(POINT pt, HWND* hwnd, UINT* id, UINT* message) {
    if (!g_shown.valid || !DesktopShowsAt(pt)) return false;
    for (size_t slot = 0; slot < g_shown.tray.size(); ++slot) {
        RECT r = TrayIconRect(slot, g_shown.tray.size());
        if (!PtInRect(&r, pt)) continue;
        const tray::Icon& icon = g_shown.tray[slot];
        *hwnd = icon.hwnd;
        *id = icon.id;
        *message = icon.callbackMessage;
        return true;
    }
    return false;
}

void ForgetShellLocked() {
    g_shown = Shown{};
    S().panelShown = false;
    g_tray.clear();
    g_trayStamp = ~uint64_t(0);
}

WCHAR PanelKeyAtLocked(POINT pt) {
    const RECT panelRect = PanelArea(), space = SpaceKey();
    if (!g_shown.panel || !PtInRect(&panelRect, pt) || !DesktopShowsAt(pt, true)) return 0;
    if (PtInRect(&space, pt)) return u' ';
    int row = (pt.y - panelRect.top) / kKey;
    if (row < 0 || row > 3) return 0;
    int x = pt.x - RowStart(row);
    if (x < 0) return 0;
    std::u16string_view keys = kRows[row];
    size_t i = size_t(x / kKey);
    return i < keys.size() ? keys[i] : 0;
}

}  // namespace user::detail

void user::RefreshShell() {
    using namespace user::detail;
    auto& s = S();
    // Other processes' icons come from their files: read only when something
    // was published since.
    uint64_t stamp = user::tray::Stamp();
    std::vector<user::tray::Icon> icons;
    bool reread = false;
    {
        std::lock_guard lock(s.mutex);
        reread = stamp != g_trayStamp;
    }
    if (reread) icons = user::tray::DeviceIcons();
    std::lock_guard lock(s.mutex);
    if (reread) {
        g_tray = std::move(icons);
        g_trayStamp = stamp;
    }
    Shown now = ShowingNow();
    if (SameState(now, g_shown)) return;
    bool panelChanged = !g_shown.valid || now.panel != g_shown.panel;
    PaintDesktopLocked(Bar());
    if (panelChanged) ExposeScreenArea(PanelArea());  // windows there repaint, and the panel shows or goes
}
