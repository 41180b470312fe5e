// SysDateTimePick32: a date or time shown as fields, changed by keys, taps
// and a drop-down month calendar (see datetime.h).
#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/text.h"
#include "platform/controls/calendar_internal.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/control.h"
#include "platform/controls/date_format.h"
#include "platform/controls/datetime.h"
#include "platform/controls/notify.h"
#include "platform/kernel/clock.h"

namespace controls {
namespace {

// Gap in pixels between the client's left edge and the check box or the text, and, with
// DTS_RIGHTALIGN, between the text's end and the button.
constexpr int kPad = 2;
// BoxRect centres this square vertically in the client area.
constexpr int kBoxSize = 13;  // the "none" check box
// The drop-down button, or the pair of up-down arrows, fills this many pixels at the client's
// right edge.
constexpr int kButtonWidth = 15;
// One slot for each MCSC_* index, 0 to 5; DTM_SETMCCOLOR and DTM_GETMCCOLOR refuse any index from
// this value up.
constexpr size_t kCalendarColours = 6;

int64_t DayNumber(const SYSTEMTIME& st) { return timeconv::DaysFrom1601(st.wYear, st.wMonth, st.wDay); }

// Used by DTM_SETSYSTEMTIME and DTM_SETRANGE to refuse a value before any state changes; the year
// is bounded here and timeconv checks the rest.
bool ValidDateTime(const SYSTEMTIME& st) {
    return st.wYear >= 1601 && st.wYear <= 9999 && timeconv::IsValidDateTime(st);
}

// Seconds from 1601, to compare instants.
int64_t Instant(const SYSTEMTIME& st) {
    // Milliseconds are left out, so two values that differ only in milliseconds compare equal; one
    // hour, two minutes and three seconds add 3600 + 120 + 3 = 3723 to the day's seconds.
    return DayNumber(st) * 86400 + int64_t{st.wHour} * 3600 + int64_t{st.wMinute} * 60 + st.wSecond;
}

// The buffer starts zero-filled, so the string returned ends at the first zero in it, whatever the
// call wrote.
std::u16string LocaleText(LCTYPE type) {
    WCHAR buf[80] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 80);
    return buf;
}

// One object per picker window, driven through ControlProc. The value in st_ is kept even while
// none_ says "no date". tokens_ is the parsed picture and field_ indexes the token being edited.
// cal_ is non-null only while the drop-down calendar is open.
class DatePicker : public ControlBase {
public:
    // The picker starts at the current local time with milliseconds zeroed. Every calendar colour
    // starts as CLR_INVALID, meaning unset, so DropDown sends only colours the program has set.
    DatePicker(HWND hwnd, const CREATESTRUCTW&) : hwnd_(hwnd) {
        GetLocalTime(&st_);
        st_.wMilliseconds = 0;
        mcColours_.fill(CLR_INVALID);
    }

    LRESULT Handle(UINT msg, WPARAM w, LPARAM l) {
        switch (msg) {
            // The picture is parsed at WM_CREATE, when the window's style can be read.
            case WM_CREATE: Reformat(); return 0;
            case WM_DESTROY: return Destroying();
            case WM_PAINT: return PaintWindow(hwnd_, [this](HDC dc) { Paint(dc); });
            // Paint fills the whole client area itself, so the background is not erased first.
            case WM_ERASEBKGND: return 1;
            case WM_SIZE:
            case WM_ENABLE: return Repaint(hwnd_, 0);
            case WM_SETFONT: return KeepFont(hwnd_, font_, w, l);
            case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
            // While the calendar is open the picker asks for every key, so Escape, Return and F4
            // reach Key rather than the dialog.
            case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (cal_ ? DLGC_WANTALLKEYS : 0);
            case WM_SETFOCUS: return GainFocus();
            case WM_KILLFOCUS: return LoseFocus();
            case WM_LBUTTONDOWN:
            // A double click is treated as a second press; the class is registered with
            // CS_DBLCLKS.
            case WM_LBUTTONDBLCLK: PenDown(PenPoint(l)); return 0;
            case WM_KEYDOWN: Key(int(w)); return 0;
            case WM_SYSKEYDOWN: return SysKeyDown(w, l);
            case WM_CHAR: return TypedChar(w);
            case WM_NOTIFY: return FromCalendar(reinterpret_cast<const NMHDR*>(l));
            case kMsgCalendarDismiss: return CalendarDismissed();
            case DTM_GETSYSTEMTIME: return GetTime(reinterpret_cast<SYSTEMTIME*>(l));
            case DTM_SETSYSTEMTIME: return SetTime(LRESULT(w), reinterpret_cast<const SYSTEMTIME*>(l));
            case DTM_GETRANGE: return GetRange(reinterpret_cast<SYSTEMTIME*>(l));
            case DTM_SETRANGE: return SetRange(DWORD(w), reinterpret_cast<const SYSTEMTIME*>(l));
            case DTM_SETFORMATW: return SetFormat(reinterpret_cast<LPCWSTR>(l));
            case DTM_SETMCCOLOR: return SetCalendarColour(w, COLORREF(l));
            // An index outside the table answers CLR_INVALID, as SetCalendarColour does.
            case DTM_GETMCCOLOR: return w < kCalendarColours ? LRESULT(mcColours_[w]) : LRESULT(CLR_INVALID);
            case DTM_GETMONTHCAL: return reinterpret_cast<LRESULT>(cal_);
            case DTM_SETMCFONT: return SetCalendarFont(reinterpret_cast<HFONT>(w), l);
            case DTM_GETMCFONT: return reinterpret_cast<LRESULT>(mcFont_);
            default: return DefWindowProcW(hwnd_, msg, w, l);
        }
    }

private:
    // ---- The messages ------------------------------------------------------------------

    LRESULT Destroying() {
        // cal_ is cleared before DestroyWindow, so anything sent back during the calendar's
        // destruction finds no open calendar; unlike CloseUp, no DTN_CLOSEUP is sent.
        if (cal_) {
            HWND cal = cal_;
            cal_ = nullptr;
            DestroyWindow(cal);
        }
        return 0;
    }

    LRESULT GainFocus() {
        focused_ = true;
        // The first time focus arrives, the first editable field is selected.
        if (field_ < 0) field_ = NextField(-1, 1);
        InvalidateRect(hwnd_, nullptr, FALSE);
        NMHDR note{};
        NotifyParentOf(hwnd_, NM_SETFOCUS, &note);
        return 0;
    }

    LRESULT LoseFocus() {
        focused_ = false;
        // A half-typed number is dropped, so digits typed after refocusing start the field again.
        typedCount_ = 0;
        InvalidateRect(hwnd_, nullptr, FALSE);
        HWND self = hwnd_;
        // CloseUp notifies the parent, which may destroy the picker; the handle is saved first so
        // the check below does not rely on the object.
        if (cal_) CloseUp();
        if (!IsWindow(self)) return 0;
        NMHDR note{};
        NotifyParentOf(hwnd_, NM_KILLFOCUS, &note);
        return 0;
    }

    // Alt+Down drops the calendar down or closes it.
    LRESULT SysKeyDown(WPARAM vk, LPARAM l) {
        // Other system keys go to the default handling, so keys such as Alt+F4 still work.
        if (vk != VK_DOWN) return DefWindowProcW(hwnd_, WM_SYSKEYDOWN, vk, l);
        cal_ ? CloseUp() : DropDown();
        return 0;
    }

    LRESULT TypedChar(WPARAM ch) {
        // Digits are ignored while the calendar is open.
        if (!cal_ && ch >= u'0' && ch <= u'9') Digit(int(ch - u'0'));
        return 0;
    }

    // A day picked in the dropped-down calendar.
    LRESULT FromCalendar(const NMHDR* hdr) {
        // Only notifications from the picker's own open calendar count, and of those only
        // MCN_SELECT; MCN_SELCHANGE, sent while the person moves through the calendar, changes
        // nothing.
        if (!hdr || !cal_ || hdr->hwndFrom != cal_) return 0;
        if (hdr->code == MCN_SELECT) Pick(reinterpret_cast<const NMSELCHANGE*>(hdr)->stSelStart);
        return 0;
    }

    LRESULT CalendarDismissed() {
        // The calendar asks to be closed without a pick; the check guards against a calendar
        // already closed.
        if (cal_) CloseUp();
        return 0;
    }

    LRESULT GetTime(SYSTEMTIME* st) const {
        // A null pointer is GDT_ERROR. With "no date", GDT_NONE is returned and the caller's
        // structure is left as it was.
        if (!st) return GDT_ERROR;
        if (none_) return GDT_NONE;
        *st = st_;
        return GDT_VALID;
    }

    LRESULT GetRange(SYSTEMTIME* range) const {
        if (range) {
            // An end that is not set is written as an all-zero SYSTEMTIME; the returned bits tell
            // which ends are real.
            range[0] = hasMin_ ? min_ : SYSTEMTIME{};
            range[1] = hasMax_ ? max_ : SYSTEMTIME{};
        }
        return (hasMin_ ? GDTR_MIN : 0) | (hasMax_ ? GDTR_MAX : 0);
    }

    LRESULT SetRange(DWORD which, const SYSTEMTIME* range) {
        if (!range) return FALSE;
        // Only the ends named in `which` are checked, and both are checked before anything
        // changes, so a bad end leaves the old range whole.
        if ((which & GDTR_MIN) && !ValidDateTime(range[0])) return FALSE;
        if ((which & GDTR_MAX) && !ValidDateTime(range[1])) return FALSE;
        // An end not named in `which` is dropped; the current value is then pulled into the new
        // range without a DTN_DATETIMECHANGE.
        hasMin_ = which & GDTR_MIN;
        hasMax_ = which & GDTR_MAX;
        if (hasMin_) min_ = range[0];
        if (hasMax_) max_ = range[1];
        st_ = Clamp(st_);
        return Repaint(hwnd_, TRUE);
    }

    // DTM_SETFORMATW: a picture of the program's, or (null) the style's own.
    LRESULT SetFormat(LPCWSTR format) {
        // Only null goes back to the style's picture; an empty picture that is not null still
        // counts as the program's own.
        custom_ = format != nullptr;
        customFormat_ = format ? format : u"";
        Reformat();
        return Repaint(hwnd_, TRUE);
    }

    // DTM_SETMCCOLOR: kept for the calendar the picker drops down; the
    // colour's index is the whole wParam.
    LRESULT SetCalendarColour(WPARAM which, COLORREF colour) {
        // A bad index changes nothing. Otherwise the previous colour is returned, CLR_INVALID if
        // it was never set, and an open calendar gets the new one at once.
        if (which >= kCalendarColours) return LRESULT(CLR_INVALID);
        COLORREF old = std::exchange(mcColours_[which], colour);
        if (cal_) SendMessageW(cal_, MCM_SETCOLOR, which, LPARAM(colour));
        return LRESULT(old);
    }

    LRESULT SetCalendarFont(HFONT font, LPARAM redraw) {
        // Kept for the next drop-down, and passed on now if one is open.
        mcFont_ = font;
        if (cal_) SendMessageW(cal_, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
        return 0;
    }

    // ---- Styles ----------------------------------------------------------------------------

    DWORD Style() const { return DWORD(GetWindowLongW(hwnd_, GWL_STYLE)); }
    bool UpDown() const { return Style() & DTS_UPDOWN; }
    bool ShowNone() const { return Style() & DTS_SHOWNONE; }

    // ---- Format and value -----------------------------------------------------------------
    std::u16string DefaultPicture() const {
        DWORD style = Style();
        // DTS_TIMEFORMAT (0x9) contains the DTS_UPDOWN bit, so the whole mask is compared, not one
        // bit.
        if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return LocaleText(LOCALE_STIMEFORMAT);
        // DTS_SHORTDATECENTURYFORMAT (0xC) contains the DTS_LONGDATEFORMAT bit (0x4), so it must
        // be tested before the long-date test.
        if ((style & DTS_SHORTDATECENTURYFORMAT) == DTS_SHORTDATECENTURYFORMAT) {
            std::u16string p = LocaleText(LOCALE_SSHORTDATE);
            size_t y = p.find(u"yy");
            // A two-digit year becomes four digits by inserting "yy" before the first "yy":
            // "M/d/yy" becomes "M/d/yyyy". A picture that already holds "yyyy" is left alone.
            if (y != std::u16string::npos && p.find(u"yyyy") == std::u16string::npos) p.insert(y, u"yy");
            return p;
        }
        if (style & DTS_LONGDATEFORMAT) return LocaleText(LOCALE_SLONGDATE);
        return LocaleText(LOCALE_SSHORTDATE);
    }

    void Reformat() {
        tokens_ = datefmt::Parse(custom_ ? customFormat_ : DefaultPicture());
        // The low four bits cover every format style bit; Paint compares them with this copy to
        // notice a style change.
        formatStyle_ = Style() & 0x0F;
        // The selected field is dropped if the new picture has fewer tokens or puts literal text
        // at that index.
        if (field_ >= int(tokens_.size()) || (field_ >= 0 && !datefmt::Editable(tokens_[size_t(field_)].field)))
            field_ = -1;
        // A focused picker always ends up with an editable field selected, if the picture has one.
        if (field_ < 0 && focused_) field_ = NextField(-1, 1);
        typedCount_ = 0;
    }

    // The next editable field after `from` in direction `dir` (wrapping), -1 when none.
    int NextField(int from, int dir) const {
        // With no tokens the loop never runs, so -1 comes back without a modulo by zero.
        int n = int(tokens_.size());
        // From -1, the search starts at token 0 going right or at the last token going left.
        int start = from >= 0 ? from : (dir > 0 ? -1 : n);
        for (int step = 1; step <= n; ++step) {
            // The double modulo keeps a negative step in range. With 5 tokens, going left from 0
            // gives ((0 - 1) % 5 + 5) % 5 = 4, and going right from 4 gives 0.
            int i = ((start + dir * step) % n + n) % n;
            if (datefmt::Editable(tokens_[size_t(i)].field)) return i;
        }
        return -1;
    }

    SYSTEMTIME Clamp(SYSTEMTIME st) const {
        // The value is compared to the range in whole seconds, and an out-of-range value takes the
        // bound itself.
        if (hasMin_ && Instant(st) < Instant(min_)) st = min_;
        if (hasMax_ && Instant(st) > Instant(max_)) st = max_;
        // The result is rebuilt from its six date and time parts, so every other field comes from
        // timeconv::MakeSystemTime.
        return timeconv::MakeSystemTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    }

    LRESULT SetTime(LRESULT flag, const SYSTEMTIME* st) {
        // GDT_NONE is refused without DTS_SHOWNONE, and it keeps st_ for when a date returns.
        if (flag == GDT_NONE) {
            if (!ShowNone()) return FALSE;
            none_ = true;
        } else if (flag == GDT_VALID) {
            // A valid value is clamped into the range. No DTN_DATETIMECHANGE is sent here, because
            // only the person's changes (Change) notify the parent.
            if (!st || !ValidDateTime(*st)) return FALSE;
            st_ = Clamp(*st);
            none_ = false;
        } else {
            return FALSE;
        }
        typedCount_ = 0;
        InvalidateRect(hwnd_, nullptr, FALSE);
        return TRUE;
    }

    // A change made by the person: shown and told to the parent.
    void Change(const SYSTEMTIME& st) {
        // The clamped value is what gets compared. Leaving "no date" always counts as a change; a
        // step that the range holds at the same instant repaints but sends nothing.
        SYSTEMTIME next = Clamp(st);
        bool changed = none_ || Instant(next) != Instant(st_);
        st_ = next;
        none_ = false;
        InvalidateRect(hwnd_, nullptr, FALSE);
        if (changed) NotifyChange();
    }

    void NotifyChange() {
        NMDATETIMECHANGE note{};
        // Also sent when the check box toggles, so dwFlags may be GDT_NONE while st carries the
        // kept value.
        note.dwFlags = none_ ? GDT_NONE : GDT_VALID;
        note.st = st_;
        NotifyParentOf(hwnd_, DTN_DATETIMECHANGE, &note.nmhdr);
    }

    // ---- Geometry ---------------------------------------------------------------------------
    RECT Client() const {
        RECT r;
        GetClientRect(hwnd_, &r);
        return r;
    }
    RECT BoxRect() const {
        RECT c = Client();
        // With a client height of 21 the box's top is (21 - 13) / 2 = 4, so it spans 4 to 17.
        int top = (c.bottom - kBoxSize) / 2;
        return RECT{kPad, top, kPad + kBoxSize, top + kBoxSize};
    }
    RECT ButtonRect() const {
        RECT c = Client();
        // The button stays kButtonWidth wide unless the client is narrower. In a 100-pixel client
        // it starts at 85; in a 10-pixel client it starts at the left edge.
        return RECT{std::max<LONG>(c.left, c.right - kButtonWidth), 0, c.right, c.bottom};
    }
    // With the check box, the text starts after it and a 3-pixel gap: 2 + 13 + 3 = 18.
    int TextLeft() const { return ShowNone() ? kPad + kBoxSize + 3 : kPad; }

    // Each token's rectangle as the picker shows it now.
    std::vector<RECT> FieldRects(HDC dc) const {
        std::vector<RECT> out;
        RECT c = Client();
        // Paint renders with the same genitive flag, so these widths match the drawn text.
        bool genitive = datefmt::ShowsDayNumber(tokens_);
        int x = TextLeft();
        std::vector<int> widths;
        int total = 0;
        for (const datefmt::Token& t : tokens_) {
            std::u16string s = datefmt::Render(t, st_, LOCALE_USER_DEFAULT, genitive);
            SIZE size{};
            GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &size);
            widths.push_back(int(size.cx));
            total += int(size.cx);
        }
        // Right-aligned text ends kPad before the button but never starts left of TextLeft. With
        // the button at 85 and text 60 wide, x = max(2, 85 - 2 - 60) = 23.
        if (Style() & DTS_RIGHTALIGN) x = std::max(x, int(ButtonRect().left) - kPad - total);
        for (int width : widths) {
            // Each rectangle spans the full client height, so a tap anywhere up or down the
            // field's column hits it.
            out.push_back(RECT{x, 0, x + width, c.bottom});
            x += width;
        }
        return out;
    }

    // For input handlers running outside WM_PAINT: a window DC with the same font Paint selects,
    // so the rectangles match what was drawn.
    std::vector<RECT> FieldRects() const {
        HDC dc = GetDC(hwnd_);
        HGDIOBJ old = SelectObject(dc, font_ ? font_ : DefaultFont());
        std::vector<RECT> rects = FieldRects(dc);
        SelectObject(dc, old);
        ReleaseDC(hwnd_, dc);
        return rects;
    }

    // ---- Painting ---------------------------------------------------------------------------
    void Paint(HDC dc) {
        // A style set from outside sends the picker no message, so Paint reformats when it sees
        // the format bits change.
        if ((Style() & 0x0F) != formatStyle_) Reformat();
        RECT c = Client();
        bool enabled = IsWindowEnabled(hwnd_);
        FillRect(dc, &c, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
        HGDIOBJ oldFont = SelectObject(dc, font_ ? font_ : DefaultFont());
        SetBkMode(dc, TRANSPARENT);

        if (ShowNone()) {
            RECT box = BoxRect();
            FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
            FrameBlack(dc, box);
            // The tick shows only while there is a value; "no date" leaves the box empty.
            if (!none_) DrawTick(dc, box, GetSysColor(COLOR_WINDOWTEXT), 3);
        }

        std::vector<RECT> rects = FieldRects(dc);
        bool genitive = datefmt::ShowsDayNumber(tokens_);
        RECT button = ButtonRect();
        // The text is clipped at the button's left edge, so a long date never draws over the
        // button.
        HRGN clip = CreateRectRgn(0, 0, button.left, c.bottom);
        SelectClipRgn(dc, clip);
        for (size_t i = 0; i < tokens_.size(); ++i) {
            std::u16string s = datefmt::Render(tokens_[i], st_, LOCALE_USER_DEFAULT, genitive);
            RECT r = rects[i];
            // The field is highlighted only while the picker has focus, holds a value, and has the
            // calendar closed.
            bool selected = focused_ && !none_ && int(i) == field_ && !cal_;
            if (selected) {
                RECT h{r.left, std::max<LONG>(1, r.top + 1), r.right, r.bottom - 1};
                FillRect(dc, &h, GetSysColorBrush(COLOR_HIGHLIGHT));
            }
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT
                                                  : (none_ || !enabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT)));
            DrawTextW(dc, s.c_str(), int(s.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);

        FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
        FrameBlack(dc, RECT{button.left, button.top - 1, button.right + 1, button.bottom + 1});
        COLORREF arrow = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
        if (UpDown()) {
            // The top half shows Up and the bottom half Down, the same split PenDown uses to
            // choose the step.
            int mid = (button.top + button.bottom) / 2;
            DrawArrow(dc, RECT{button.left, button.top, button.right, mid}, Arrow::Up, arrow);
            DrawArrow(dc, RECT{button.left, mid, button.right, button.bottom}, Arrow::Down, arrow);
            RECT line{button.left, mid, button.right, mid + 1};
            FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
        } else {
            // While the calendar is open the button shows inverted, with its arrow in the face
            // colour, as pressed.
            if (cal_) InvertRect(dc, &button);
            DrawArrow(dc, button, Arrow::Down, cal_ ? GetSysColor(COLOR_BTNFACE) : arrow);
        }
        SelectObject(dc, oldFont);
    }

    // ---- Input ----------------------------------------------------------------------------
    void PenDown(POINT pt) {
        HWND self = hwnd_;
        // SetFocus runs the focus handlers and notifies the parent, which may destroy the picker,
        // hence the check on the saved handle.
        if (GetFocus() != hwnd_) SetFocus(hwnd_);
        if (!IsWindow(self)) return;
        RECT box = BoxRect(), button = ButtonRect();
        // A tap on the check box toggles "no date" and always notifies the parent.
        if (ShowNone() && PtInRect(&box, pt)) {
            none_ = !none_;
            InvalidateRect(hwnd_, nullptr, FALSE);
            NotifyChange();
            return;
        }
        if (PtInRect(&button, pt)) {
            // In up-down style a press on the button steps the field: +1 in the top half, -1 in
            // the bottom half. With no field selected the first editable one is taken; nothing
            // changes while there is no date.
            if (UpDown()) {
                if (field_ < 0) field_ = NextField(-1, 1);
                if (field_ >= 0 && !none_)
                    Change(datefmt::Step(tokens_[size_t(field_)].field, st_,
                                         pt.y < (button.top + button.bottom) / 2 ? 1 : -1));
            } else {
                cal_ ? CloseUp() : DropDown();
            }
            return;
        }
        // Elsewhere, the editable field under x is selected. A tap on literal text, or past the
        // last field, keeps the current selection.
        std::vector<RECT> rects = FieldRects();
        for (size_t i = 0; i < rects.size(); ++i)
            if (pt.x >= rects[i].left && pt.x < rects[i].right && datefmt::Editable(tokens_[i].field)) {
                field_ = int(i);
                typedCount_ = 0;
                InvalidateRect(hwnd_, nullptr, FALSE);
                return;
            }
    }

    void Key(int vk) {
        // While the calendar is open, navigation keys and Return go to it, Escape and F4 close it,
        // and every other key is swallowed.
        if (cal_) {
            switch (vk) {
                case VK_ESCAPE:
                case VK_F4: CloseUp(); return;
                // clang-format off
                case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
                case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END: case VK_RETURN:
                    SendMessageW(cal_, WM_KEYDOWN, WPARAM(vk), 0);
                    return;
                // clang-format on
                default: return;
            }
        }
        switch (vk) {
            // DropDown ignores this in up-down style.
            case VK_F4: DropDown(); return;
            case VK_SPACE:
                // Space toggles "no date" only with DTS_SHOWNONE.
                if (ShowNone()) {
                    none_ = !none_;
                    InvalidateRect(hwnd_, nullptr, FALSE);
                    NotifyChange();
                }
                return;
            case VK_LEFT:
            case VK_RIGHT:
                // This may set -1 when the picture has no editable field.
                field_ = NextField(field_, vk == VK_RIGHT ? 1 : -1);
                typedCount_ = 0;
                InvalidateRect(hwnd_, nullptr, FALSE);
                return;
            case VK_UP:
            case VK_DOWN:
                // Up and Down step the selected field by one; Change clamps to the range and
                // notifies the parent.
                if (field_ >= 0 && !none_)
                    Change(datefmt::Step(tokens_[size_t(field_)].field, st_, vk == VK_UP ? 1 : -1));
                typedCount_ = 0;
                return;
            default: return;
        }
    }

    void Digit(int d) {
        // Digits need a selected field holding a value, and a token that TypedDigits gives a digit
        // count for.
        if (field_ < 0 || none_) return;
        const datefmt::Token& token = tokens_[size_t(field_)];
        int digits = datefmt::TypedDigits(token);
        if (!digits) return;
        // Digits build up in typed_. For a two-digit field, typing 1 then 2 tries 1 and then 12.
        int value = typedCount_ ? typed_ * 10 + d : d;
        int count = typedCount_ + 1;
        std::optional<SYSTEMTIME> next = datefmt::SetNumber(token, st_, value);
        // Only a full field of more than one digit restarts. If SetNumber refused 13 in a
        // two-digit field, the 3 is tried alone with a count of 1. A refused single digit is
        // simply kept in typed_ without changing the value.
        if (!next && count >= digits && count > 1) {
            // The digits make no value: this digit starts the field again.
            value = d;
            count = 1;
            next = datefmt::SetNumber(token, st_, value);
        }
        typed_ = value;
        typedCount_ = count;
        if (next) Change(*next);
        if (typedCount_ >= digits) {
            typedCount_ = 0;
            int after = NextField(field_, 1);
            // Moving on happens only if the next editable field lies to the right, so filling the
            // last field does not wrap to the first.
            if (after > field_) field_ = after;
            InvalidateRect(hwnd_, nullptr, FALSE);
        }
    }

    // ---- The drop-down calendar --------------------------------------------------------------
    void DropDown() {
        // Up-down style never drops a calendar. It is created at a placeholder size and moved once
        // measured.
        if (cal_ || UpDown()) return;
        RECT screen;
        GetWindowRect(hwnd_, &screen);
        cal_ = CreateDropDownCalendar(hwnd_, RECT{0, 0, 10, 10});
        if (!cal_) return;
        HWND cal = cal_;
        // The font and any set colours are applied before MCM_GETMINREQRECT, so the size measured
        // fits them.
        if (mcFont_) SendMessageW(cal, WM_SETFONT, reinterpret_cast<WPARAM>(mcFont_), FALSE);
        for (size_t i = 0; i < kCalendarColours; ++i)
            if (mcColours_[i] != CLR_INVALID) SendMessageW(cal, MCM_SETCOLOR, WPARAM(i), LPARAM(mcColours_[i]));
        // Both ends are passed, but only the ones flagged in `which` are set.
        SYSTEMTIME range[2] = {min_, max_};
        DWORD which = (hasMin_ ? GDTR_MIN : 0) | (hasMax_ ? GDTR_MAX : 0);
        if (which) SendMessageW(cal, MCM_SETRANGE, which, reinterpret_cast<LPARAM>(range));
        SYSTEMTIME shown = st_;
        // With "no date" the calendar opens on today.
        if (none_) GetLocalTime(&shown);
        SendMessageW(cal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&shown));

        RECT need{};
        SendMessageW(cal, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
        int width = need.right - need.left + 2, height = need.bottom - need.top + 2;  // with the border
        int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        // The calendar lines up with the picker's left edge, or its right edge with
        // DTS_RIGHTALIGN, then is kept inside the screen's width.
        int x = (Style() & DTS_RIGHTALIGN) ? int(screen.right) - width : int(screen.left);
        x = std::max(0, std::min(x, sw - width));
        int y = screen.bottom;
        // It goes below the picker unless it would pass the screen's bottom, then above. With the
        // picker's bottom at 700, a height of 160 and a 768-pixel screen, 860 > 768, so y = top -
        // 160.
        if (y + height > sh) y = std::max(0, int(screen.top) - height);
        SetWindowPos(cal, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE);

        HWND self = hwnd_;
        NMHDR note{};
        // The parent may destroy the picker or close the calendar while handling DTN_DROPDOWN;
        // then nothing is shown.
        NotifyParentOf(hwnd_, DTN_DROPDOWN, &note);
        if (!IsWindow(self) || cal_ != cal) return;
        ShowWindow(cal, SW_SHOWNA);
        // Capture goes to the calendar so it gets the pen's presses wherever they land; CloseUp
        // releases it.
        SetCapture(cal);
        InvalidateRect(hwnd_, nullptr, FALSE);
    }

    // A day picked in the calendar: the date changes (the time stays), the
    // calendar closes.
    void Pick(const SYSTEMTIME& day) {
        HWND self = hwnd_;
        // Only the date comes from the calendar; the time of day stays from st_.
        SYSTEMTIME next =
            timeconv::MakeSystemTime(day.wYear, day.wMonth, day.wDay, st_.wHour, st_.wMinute, st_.wSecond);
        Change(next);
        // Change may notify a parent that destroys the picker or closes the calendar, so both are
        // checked first.
        if (IsWindow(self) && cal_) CloseUp();
    }

    void CloseUp() {
        HWND cal = cal_;
        // cal_ is cleared before the calendar is destroyed, so messages sent during its
        // destruction see it closed; DTN_CLOSEUP follows.
        cal_ = nullptr;
        if (GetCapture() == cal) ReleaseCapture();
        if (cal) DestroyWindow(cal);
        InvalidateRect(hwnd_, nullptr, FALSE);
        NMHDR note{};
        NotifyParentOf(hwnd_, DTN_CLOSEUP, &note);
    }

    HWND hwnd_;
    HWND cal_ = nullptr;
    HFONT font_ = nullptr;
    HFONT mcFont_ = nullptr;
    // Kept even while none_ is set, and it reappears when a date comes back.
    SYSTEMTIME st_{};
    bool none_ = false;
    bool focused_ = false;
    bool custom_ = false;
    std::u16string customFormat_;
    std::vector<datefmt::Token> tokens_;
    // The low four style bits that tokens_ was parsed for.
    DWORD formatStyle_ = 0;
    int field_ = -1;  // the token being edited
    // The number typed so far into field_, and how many digits built it; a count of 0 means the
    // next digit starts the field.
    int typed_ = 0;
    int typedCount_ = 0;
    bool hasMin_ = false, hasMax_ = false;
    // Meaningful only while the matching has flag is set.
    SYSTEMTIME min_{}, max_{};
    // CLR_INVALID marks a colour the program has not set.
    std::array<COLORREF, kCalendarColours> mcColours_{};
};

}  // namespace

bool RegisterDatePickerClass() {
    // CS_DBLCLKS lets a quick second tap arrive as WM_LBUTTONDBLCLK, which is handled as another
    // press.
    return RegisterControlClass(DATETIMEPICK_CLASSW, ControlProc<DatePicker>, CS_DBLCLKS);
}

}  // namespace controls
