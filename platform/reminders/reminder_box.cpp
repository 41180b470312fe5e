/*
 * Draws and runs the reminder box, a topmost popup that never takes activation, placed by BoxPlace
 * above the taskbar or the input panel. Show creates the window and passes `this` as the create
 * parameter; Proc stores it in GWL_USERDATA at WM_NCCREATE so later messages reach the object, and
 * later Show calls only repaint with new content. A 250 ms timer drives Follow, which keeps the
 * box just beneath any question the program asks. Pen presses are tracked by hand against the
 * kButtons table: tracking_ holds the button the pen went down on, pressed_ the one drawn pressed,
 * and a release over the same button posts kMsgBoxChoice to the owner.
 */
#include "platform/reminders/reminder_box.h"

#include <algorithm>

#include "platform/base/text.h"
#include "platform/kernel/locale.h"
#include "platform/reminders/res/reminders_ids.h"
#include "platform/user/control_defs.h"
#include "platform/user/screen.h"
#include "platform/user/sip.h"

HINSTANCE remindersResourceModule();

namespace reminders {
namespace {

constexpr const char16_t kClass[] = u"ReminderBox";

// The box, in its own pixels: 232 x 112, in the middle of the screen's
// width (four pixels in from the handheld's sides) and four above what lies
// at the bottom.
constexpr int kMargin = 4;
// On a 240-pixel-wide screen this gives 232, and BoxPlace centres the box, so kMargin ends up on
// each side.
constexpr int kWidth = 240 - 2 * kMargin;
constexpr int kHeight = 112;
constexpr int kHeader = 22;
// The subject spans x 8 to 224 and y 28 to 58, the room FitSubject fills with at most two lines.
constexpr RECT kSubject{8, kHeader + 6, kWidth - 8, kHeader + 36};
// With the box 112 high, the buttons run from y 82 to 106, leaving 6 pixels below them.
constexpr int kButtonTop = kHeight - 30, kButtonHeight = 24;
constexpr RECT kSnoozeButton{8, kButtonTop, 128, kButtonTop + kButtonHeight};
constexpr RECT kDismissButton{136, kButtonTop, kWidth - 8, kButtonTop + kButtonHeight};

// The today screen's colours: its box titles and frames.
constexpr COLORREF kTitle = RGB(50, 100, 100);
constexpr COLORREF kFrame = RGB(50, 100, 100);
constexpr COLORREF kHeaderFill = RGB(222, 235, 235);
constexpr COLORREF kText = RGB(0, 0, 0);

// The box draws its buttons itself, as the push buttons look: a button
// control would take the focus, and with it the program's keys.
struct Button {
    BoxChoice choice;
    RECT place;
};
// The addresses of these entries are the button identities: ButtonAt returns them, and tracking_
// and pressed_ are compared with them.
constexpr Button kButtons[] = {{BoxChoice::Snooze, kSnoozeButton}, {BoxChoice::Dismiss, kDismissButton}};

// Takes a mouse message's lParam in client coordinates; returns null when the point lies outside
// both buttons, including the 8-pixel gap between them.
const Button* ButtonAt(LPARAM at) {
    const POINT pt{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    for (const Button& b : kButtons)
        if (PtInRect(&b.place, pt)) return &b;
    return nullptr;
}

// Fields follow BoxTexts: title, count format, due prefix, no-due text, the two button labels,
// then the desktop "many" format.
constexpr BoxTexts kEnglish{u"Reminder",     u"%d of %d", u"Due: ",       u"No due date",
                            u"Snooze 5 min", u"Dismiss",  u"%d reminders"};
constexpr BoxTexts kRussian{u"Напоминание",    u"%d из %d", u"Срок: ",         u"Без срока",
                            u"Отложить 5 мин", u"Закрыть",  u"Напоминаний: %d"};
constexpr WORD kLangRussian = 0x19;  // a primary language id

// No window is told when another asks a question, so the box looks this often.
constexpr UINT_PTR kTimerFollow = 1;
constexpr UINT kFollowMs = 250;

// The question the program asks: its active window when that is a box or a
// dialog that silenced its owner until it is answered.
HWND QuestionAsked(HWND box) {
    // The box never counts as the question, nor does anything when no window of this thread is
    // active.
    HWND active = GetActiveWindow();
    if (!active || active == box) return nullptr;
    HWND owner = GetWindow(active, GW_OWNER);
    // Only the owner's disabled state is checked: any active window whose owner is disabled counts
    // as a question.
    return owner && !IsWindowEnabled(owner) ? active : nullptr;
}

// A negative height asks for the character height in pixels. The caller owns the font and must
// delete it, as Paint does.
HFONT MakeFont(int height, int weight) {
    LOGFONTW lf{};
    lf.lfHeight = -height;
    lf.lfWeight = weight;
    std::copy_n(u"Tahoma", 7, lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void Frame(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH b = CreateSolidBrush(colour);
    FrameRect(dc, &r, b);
    DeleteObject(b);
}

// DT_CALCRECT only measures, giving the wrapped text's height, which is divided by the line
// height, rounding up: 30 pixels with 14-pixel lines gives (30 + 13) / 14 = 3 lines.
int LinesOf(HDC dc, const std::u16string& text, const RECT& box) {
    RECT r = box;
    const int height = DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    return tm.tmHeight > 0 ? (height + tm.tmHeight - 1) / tm.tmHeight : 1;
}

// The subject as it fits the box's two lines: whole, or cut with "...".
std::u16string FitSubject(HDC dc, std::u16string text, const RECT& box) {
    // Cutting first keeps the measuring below cheap for very long subjects.
    constexpr size_t kLongest = 200;  // far more than two lines hold
    if (text.size() > kLongest) text.resize(kLongest);
    // Breaks and tabs become spaces so that word wrapping alone decides the lines.
    for (char16_t& c : text)
        if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
    if (LinesOf(dc, text, box) <= 2) return text;
    // The longest start that fits with "..." after it.
    size_t fits = 0, over = text.size();
    // Binary search: a prefix of length `fits` with "..." fits in two lines, and one of length
    // `over` does not; it stops at over = fits + 1. A 120-character subject takes about seven
    // measurements.
    while (over - fits > 1) {
        const size_t mid = (fits + over) / 2;
        (LinesOf(dc, text.substr(0, mid) + u"...", box) <= 2 ? fits : over) = mid;
    }
    // Trailing spaces go so the "..." follows a word directly.
    text.resize(fits);
    while (!text.empty() && text.back() == u' ') text.pop_back();
    return text + u"...";
}

}  // namespace

// The bottom is the taskbar's top, or the input panel's top while it is on; the box sits 4 pixels
// above it, and on a 240-wide screen its left edge is (240 - 232) / 2 = 4.
RECT BoxPlace() {
    int bottom = screen::Height() - user::kTaskbarHeight;
    SIPINFO info{};
    info.cbSize = sizeof info;
    if (SipGetInfo(&info) && (info.fdwFlags & SIPF_ON)) bottom = info.rcSipRect.top;
    const int left = (screen::Width() - kWidth) / 2;
    return RECT{left, bottom - kMargin - kHeight, left + kWidth, bottom - kMargin};
}

// Only a Russian primary language gets Russian texts; every other language gets English.
const BoxTexts& Texts() { return PRIMARYLANGID(nls::InterfaceLanguage()) == kLangRussian ? kRussian : kEnglish; }

// The date uses the user's short date format, after the due prefix.
std::u16string DueLine(const std::optional<SYSTEMTIME>& due) {
    if (!due) return Texts().noDue;
    WCHAR date[64] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &*due, nullptr, date, int(ARRAYSIZE(date)));
    return std::u16string(Texts().due) + date;
}

// content_ is set before the window exists, so its first WM_PAINT already draws the new content.
bool ReminderBox::Show(HWND owner, const BoxContent& content) {
    content_ = content;
    if (!hwnd_) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &ReminderBox::Proc;
        wc.lpszClassName = kClass;
        RegisterClassW(&wc);  // again after a test harness cleared the classes
        const RECT place = BoxPlace();
        // `this` becomes lpCreateParams, which Proc keeps for all later messages; the owner is the
        // window that receives kMsgBoxChoice.
        hwnd_ =
            CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kClass, Texts().title, WS_POPUP, place.left, place.top,
                            place.right - place.left, place.bottom - place.top, owner, nullptr, nullptr, this);
        if (!hwnd_) return false;
        // Together with WS_EX_NOACTIVATE, this keeps activation and the keys with the program's
        // window.
        ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
        SetTimer(hwnd_, kTimerFollow, kFollowMs, nullptr);
        // Placing the box at once keeps it from covering a question that is already open until the
        // first timer tick.
        Follow();
    } else {
        // An existing box only repaints; its place and z-order are left to the timer, Raise and
        // WM_SETTINGCHANGE.
        InvalidateRect(hwnd_, nullptr, TRUE);
    }
    return true;
}

// hwnd_ is cleared before DestroyWindow, so WM_NCDESTROY finds it no longer pointing at the dying
// window; the follow timer dies with the window.
void ReminderBox::Close() {
    tracking_ = pressed_ = nullptr;
    under_ = nullptr;
    if (hwnd_) {
        HWND h = hwnd_;
        hwnd_ = nullptr;
        DestroyWindow(h);
    }
}

// Clearing under_ makes Follow place the box again even when the question has not changed, putting
// it back beneath a question the call above lifted it over.
void ReminderBox::Raise() {
    if (!hwnd_) return;
    SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    under_ = nullptr;
    Follow();
}

// Returns early when the question is the same as before, so most timer ticks change nothing.
void ReminderBox::Follow() {
    HWND question = QuestionAsked(hwnd_);
    if (question == under_) return;
    under_ = question;
    constexpr UINT kKeep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    if (!question) {
        SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, kKeep);
        return;
    }
    // Among the windows of the question's layer, right after it.
    const bool topmost = GetWindowLongW(question, GWL_EXSTYLE) & WS_EX_TOPMOST;
    // The first call moves the box into the question's band, topmost or not; the second then puts
    // it directly behind the question within that band.
    SetWindowPos(hwnd_, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, kKeep);
    SetWindowPos(hwnd_, question, 0, 0, 0, 0, kKeep);
}

// Everything is drawn here with nothing left for erasing. Fonts and the icon are made and freed on
// each paint.
void ReminderBox::Paint(HDC dc) const {
    const BoxTexts& t = Texts();
    const RECT all{0, 0, kWidth, kHeight};
    Fill(dc, all, RGB(255, 255, 255));
    const RECT header{0, 0, kWidth, kHeader};
    Fill(dc, header, kHeaderFill);
    const RECT rule{0, kHeader, kWidth, kHeader + 1};
    Fill(dc, rule, kFrame);
    Frame(dc, all, kFrame);
    if (HICON bell = LoadIconW(remindersResourceModule(), MAKEINTRESOURCEW(IDI_REMINDER))) {
        DrawIconEx(dc, 5, 3, bell, 16, 16, 0, nullptr, DI_NORMAL);
        DestroyIcon(bell);
    }
    SetBkMode(dc, TRANSPARENT);
    HFONT bold = MakeFont(13, FW_BOLD), plain = MakeFont(12, FW_NORMAL);
    HGDIOBJ old = SelectObject(dc, bold);
    SetTextColor(dc, kTitle);
    // The title leaves 26 pixels on the left for the 16-pixel bell drawn at x 5, and 60 on the
    // right for the count.
    RECT title{26, 0, kWidth - 60, kHeader};
    DrawTextW(dc, t.title, -1, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, plain);
    // The count appears only when several reminders wait, for example "2 of 3".
    if (content_.count > 1) {
        WCHAR of[32];
        wsprintfW(of, t.of, content_.index, content_.count);
        RECT r{kWidth - 60, 0, kWidth - 6, kHeader};
        DrawTextW(dc, of, -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SetTextColor(dc, kText);
    SelectObject(dc, bold);
    // FitSubject measures with the bold font selected just above, the same font the subject is
    // drawn with.
    const std::u16string subject = FitSubject(dc, content_.subject, kSubject);
    RECT s = kSubject;
    // DrawTextW returns the height it drew, so a one-line subject brings the due date up: with
    // 14-pixel lines the date starts at 28 + 14 + 3 = 45.
    const int subjectHeight =
        DrawTextW(dc, subject.c_str(), int(subject.size()), &s, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, plain);
    // The due date right under the subject's lines.
    const std::u16string due = DueLine(content_.due);
    RECT d{kSubject.left, kSubject.top + subjectHeight + 3, kSubject.right, kButtonTop - 2};
    DrawTextW(dc, due.c_str(), int(due.size()), &d, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    for (const Button& b : kButtons) {
        const bool down = pressed_ == &b;
        RECT r = b.place;
        Frame(dc, r, RGB(0, 0, 0));
        InflateRect(&r, -1, -1);
        // System colour brushes are shared and are not deleted.
        FillRect(dc, &r, GetSysColorBrush(down ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(down ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
        const char16_t* text = b.choice == BoxChoice::Snooze ? t.snooze : t.dismiss;
        DrawTextW(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The old font is put back before both fonts are deleted, since a font still selected into the
    // DC cannot be freed.
    SelectObject(dc, old);
    DeleteObject(bold);
    DeleteObject(plain);
}

// Repaints only when the pressed button changes.
void ReminderBox::Press(const void* button) {
    if (pressed_ == button) return;
    pressed_ = button;
    InvalidateRect(hwnd_, nullptr, FALSE);
}

LRESULT CALLBACK ReminderBox::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null for the messages before WM_NCCREATE; those only get default handling.
    auto* box = reinterpret_cast<ReminderBox*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    switch (msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
            break;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (box) box->Paint(dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;  // the paint fills it all
        case WM_TIMER:
            if (wParam == kTimerFollow && box) box->Follow();
            return 0;
        case WM_LBUTTONDOWN:
            // Capture makes the pen's release reach the box even when it lifts off the box.
            if (const Button* b = ButtonAt(lParam); b && box) {
                SetCapture(hwnd);
                box->tracking_ = b;
                box->Press(b);
            }
            return 0;
        case WM_MOUSEMOVE:
            // Sliding off the button draws it raised and sliding back draws it pressed, as a push
            // button does.
            if (box && box->tracking_) box->Press(ButtonAt(lParam) == box->tracking_ ? box->tracking_ : nullptr);
            return 0;
        case WM_LBUTTONUP:
            if (box && box->tracking_) {
                const auto* b = static_cast<const Button*>(box->tracking_);
                const bool chosen = ButtonAt(lParam) == b;
                // Tracking is cleared before ReleaseCapture, so the WM_CAPTURECHANGED it causes
                // finds nothing to cancel.
                box->tracking_ = nullptr;
                box->Press(nullptr);
                ReleaseCapture();
                // Posted rather than sent, so the owner handles the choice after this handler
                // returns, free to close the box.
                if (chosen) PostMessageW(GetWindow(hwnd, GW_OWNER), kMsgBoxChoice, WPARAM(b->choice), 0);
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Losing capture to another window cancels the press without a choice.
            if (box && box->tracking_ && reinterpret_cast<HWND>(lParam) != hwnd) {
                box->tracking_ = nullptr;
                box->Press(nullptr);
            }
            return 0;
        case WM_SETTINGCHANGE:
            // When the input panel changes, the box moves to its new bottom, keeping its size and
            // z-order.
            if (wParam == SPI_SETSIPINFO || wParam == SETTINGCHANGE_RESET) {
                const RECT place = BoxPlace();
                SetWindowPos(hwnd, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            return 0;
        case WM_CLOSE: return 0;  // only its buttons end a reminder
        case WM_NCDESTROY:
            // A box destroyed along with its owner clears hwnd_, so the next Show makes a new one;
            // the comparison leaves hwnd_ alone when it already names another window.
            if (box && box->hwnd_ == hwnd) box->hwnd_ = nullptr;
            break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace reminders
