// SysMonthCal32: one month of days to pick from (see datetime.h).
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "platform/base/text.h"
#include "platform/controls/calendar_internal.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/control.h"
#include "platform/controls/datetime.h"
#include "platform/controls/notify.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/locale.h"

namespace controls {

// Chosen by the user's default language ID; any language not listed gets the English label.
const char16_t* TodayLabel() {
    switch (GetUserDefaultLangID()) {
        case nls::kRussian: return u"Сегодня:";
        case nls::kKorean: return u"오늘:";
        default: return u"Today:";
    }
}

namespace {

constexpr int kMargin = 4;
// One colour per MCSC_ index. The constructor fills them in MCSC_ order: background, text, title
// background, title text, month background, trailing text.
constexpr size_t kColours = 6;
constexpr COLORREF kTodayColour = RGB(255, 0, 0);

// Turns a date into an integer day count, so dates compare and add as numbers. The time of day is
// dropped.
int64_t DayNumber(const SYSTEMTIME& st) { return timeconv::DaysFrom1601(st.wYear, st.wMonth, st.wDay); }

// The time fields come from `time`, which defaults to all zero, so a bare DateOf gives midnight.
SYSTEMTIME DateOf(int64_t day, const SYSTEMTIME& time = {}) {
    int y, m, d;
    timeconv::DateOfDay(day, &y, &m, &d);
    return timeconv::MakeSystemTime(y, m, d, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
}

// Years outside 1601..9999 are rejected before timeconv checks the month and day.
bool ValidDate(const SYSTEMTIME& st) { return st.wYear >= 1601 && st.wYear <= 9999 && timeconv::IsValidDate(st); }

// Months counted from year 0, so months can be added.
int MonthIndex(int year, int month) { return year * 12 + (month - 1); }

class MonthCal : public ControlBase {
public:
    MonthCal(HWND hwnd, const CREATESTRUCTW& cs) : hwnd_(hwnd) {
        // Only a CalendarDropDown carrying kDropDownMagic sets picker_; any other creation
        // parameter leaves the calendar standalone.
        auto* drop = static_cast<const CalendarDropDown*>(cs.lpCreateParams);
        if (drop && drop->magic == kDropDownMagic) picker_ = drop->picker;
        SYSTEMTIME now;
        GetLocalTime(&now);
        // Today, the selection and the anchor all start at midnight of the local date.
        today_ = DateOf(DayNumber(now));
        sel_ = selEnd_ = anchor_ = today_;
        view_ = MonthIndex(today_.wYear, today_.wMonth);
        DWORD first = 0;
        // With LOCALE_RETURN_NUMBER the answer is a DWORD written into the buffer, so the size 2
        // counts WCHARs, which is four bytes.
        GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&first), 2);
        firstDay_ = int(first % 7);
        colours_ = {GetSysColor(COLOR_WINDOW),        GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_HIGHLIGHT),
                    GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_WINDOW),     GetSysColor(COLOR_GRAYTEXT)};
    }

    ~MonthCal() override {
        // bold_ is created by Measure and owned here.
        if (bold_) DeleteObject(bold_);
    }

    LRESULT Handle(UINT msg, WPARAM w, LPARAM l) {
        switch (msg) {
            case WM_CREATE: return Created();
            case WM_PAINT: return PaintWindow(hwnd_, [this](HDC dc) { Paint(dc); });
            // Paint fills the whole client area, so the background is never erased separately.
            case WM_ERASEBKGND: return 1;
            // The grid is centred across the client area (Left), so a resize moves everything.
            case WM_SIZE: return Repaint(hwnd_, 0);
            case WM_SETFONT: return SetFont(reinterpret_cast<HFONT>(w), l != 0);
            case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
            case WM_GETDLGCODE: return DLGC_WANTARROWS;
            case WM_LBUTTONDOWN:
            // A double click is handled as another press.
            case WM_LBUTTONDBLCLK: PenDown(PenPoint(l)); return 0;
            case WM_MOUSEMOVE: PenMove(PenPoint(l)); return 0;
            case WM_LBUTTONUP: PenUp(); return 0;
            case WM_CAPTURECHANGED: return CaptureChanged(reinterpret_cast<HWND>(l));
            case WM_KEYDOWN: Key(int(w)); return 0;
            case WM_CHAR: return 0;
            case MCM_GETCURSEL: return GetDate(sel_, reinterpret_cast<SYSTEMTIME*>(l));
            case MCM_SETCURSEL: return SetCurSel(reinterpret_cast<const SYSTEMTIME*>(l));
            case MCM_GETMAXSELCOUNT: return maxSel_;
            case MCM_SETMAXSELCOUNT: return SetMaxSelCount(int(w));
            case MCM_GETSELRANGE: return GetSelRange(reinterpret_cast<SYSTEMTIME*>(l));
            case MCM_SETSELRANGE: return SetSelRange(reinterpret_cast<const SYSTEMTIME*>(l));
            case MCM_GETMONTHRANGE: return MonthRange(DWORD(w), reinterpret_cast<SYSTEMTIME*>(l));
            case MCM_SETDAYSTATE: return SetDayState(int(w), reinterpret_cast<const MONTHDAYSTATE*>(l));
            case MCM_GETMINREQRECT: return GetMinReqRect(reinterpret_cast<RECT*>(l));
            case MCM_SETCOLOR: return SetColour(w, COLORREF(l));
            // An index outside the six colours gives -1.
            case MCM_GETCOLOR: return w < kColours ? LRESULT(colours_[w]) : LRESULT(-1);
            case MCM_SETTODAY: return SetToday(reinterpret_cast<const SYSTEMTIME*>(l));
            case MCM_GETTODAY: return GetDate(today_, reinterpret_cast<SYSTEMTIME*>(l));
            case MCM_HITTEST: return HitTestMessage(reinterpret_cast<MCHITTESTINFO*>(l));
            case MCM_SETFIRSTDAYOFWEEK: return SetFirstDayOfWeek(int(l));
            // The low word is the locale-count first day; the high word is 1 once
            // MCM_SETFIRSTDAYOFWEEK has been used.
            case MCM_GETFIRSTDAYOFWEEK: return MAKELONG(WORD(firstDay_), WORD(firstDaySet_ ? 1 : 0));
            case MCM_GETRANGE: return GetRange(reinterpret_cast<SYSTEMTIME*>(l));
            case MCM_SETRANGE: return SetRange(DWORD(w), reinterpret_cast<const SYSTEMTIME*>(l));
            case MCM_GETMONTHDELTA: return monthDelta_;
            // The delta is at least 1, and the old delta is returned.
            case MCM_SETMONTHDELTA: return std::exchange(monthDelta_, std::max(1, int(w)));
            default: return DefWindowProcW(hwnd_, msg, w, l);
        }
    }

private:
    // ---- The messages -------------------------------------------------------------

    LRESULT Created() {
        // Metrics are measured before the first paint. Then the parent is asked for the bold days
        // of the three months around the view.
        Measure();
        AskDayState();
        return 0;
    }

    LRESULT SetFont(HFONT font, bool redraw) {
        font_ = font;
        // The bold font and every cell size are rebuilt from the new font.
        Measure();
        if (redraw) InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    }

    // The capture taken away ends a press; a dropped-down calendar goes.
    LRESULT CaptureChanged(HWND taker) {
        // Taking capture itself is not a loss of capture, so the press goes on.
        if (taker == hwnd_) return 0;
        tracking_ = false;
        // Posted rather than sent, so the picker handles the dismissal after this message returns.
        if (picker_) PostMessageW(picker_, kMsgCalendarDismiss, 0, 0);
        return 0;
    }

    static LRESULT GetDate(const SYSTEMTIME& date, SYSTEMTIME* out) {
        if (!out) return FALSE;
        *out = date;
        return TRUE;
    }

    LRESULT SetCurSel(const SYSTEMTIME* st) {
        // A date outside the allowed range is refused. The date's time is stripped, and no
        // MCN_SELCHANGE is sent for a set by message.
        if (!st || !ValidDate(*st) || !InRange(DayNumber(*st))) return FALSE;
        SYSTEMTIME d = DateOf(DayNumber(*st));
        anchor_ = d;
        Select(d, d, false);
        return TRUE;
    }

    LRESULT SetMaxSelCount(int count) {
        // Only a multi-select calendar takes a count, and the count must be at least 1.
        if (!(Style() & MCS_MULTISELECT) || count < 1) return FALSE;
        maxSel_ = count;
        return TRUE;
    }

    LRESULT GetSelRange(SYSTEMTIME* range) {
        if (!range || !(Style() & MCS_MULTISELECT)) return FALSE;
        // `range` is an array of two: the first and the last selected day.
        range[0] = sel_;
        range[1] = selEnd_;
        return TRUE;
    }

    LRESULT SetSelRange(const SYSTEMTIME* range) {
        if (!range || !(Style() & MCS_MULTISELECT) || !ValidDate(range[0]) || !ValidDate(range[1])) return FALSE;
        int64_t a = DayNumber(range[0]), b = DayNumber(range[1]);
        if (a > b) std::swap(a, b);
        // Both ends count. With maxSel_ 7, days a to a+6 are accepted and a to a+7 are refused.
        // Ends given in reverse order are swapped first.
        if (b - a + 1 > maxSel_) return FALSE;
        anchor_ = DateOf(a);
        Select(DateOf(a), DateOf(b), false);
        return TRUE;
    }

    LRESULT SetDayState(int months, const MONTHDAYSTATE* states) {
        if (!states || months < 1) return FALSE;
        // Slots the caller does not fill are cleared, and months beyond the three kept are
        // dropped.
        dayState_.fill(0);
        for (int i = 0; i < std::min<int>(months, int(dayState_.size())); ++i) dayState_[size_t(i)] = states[i];
        return Repaint(hwnd_, TRUE);
    }

    LRESULT GetMinReqRect(RECT* r) {
        if (!r) return FALSE;
        *r = RECT{0, 0, Width(), Height()};
        return TRUE;
    }

    // MCM_SETCOLOR: the colour's index is the whole wParam; the old colour, or -1.
    LRESULT SetColour(WPARAM which, COLORREF colour) {
        if (which >= kColours) return LRESULT(-1);
        COLORREF old = std::exchange(colours_[which], colour);
        return Repaint(hwnd_, LRESULT(old));
    }

    LRESULT SetToday(const SYSTEMTIME* st) {
        if (st && ValidDate(*st)) today_ = DateOf(DayNumber(*st));
        return Repaint(hwnd_, 0);
    }

    LRESULT HitTestMessage(MCHITTESTINFO* info) {
        // A structure smaller than MCHITTESTINFO is refused with -1, and nothing is written.
        if (!info || info->cbSize < sizeof(MCHITTESTINFO)) return LRESULT(-1);
        info->uHit = HitTest(info->pt, &info->st);
        return LRESULT(info->uHit);
    }

    LRESULT SetFirstDayOfWeek(int day) {
        LRESULT old = firstDay_;
        // firstDaySet_ is what the high word of MCM_GETFIRSTDAYOFWEEK reports.
        firstDay_ = day % 7;
        firstDaySet_ = true;
        return Repaint(hwnd_, old);
    }

    LRESULT GetRange(SYSTEMTIME* range) const {
        DWORD flags = 0;
        if (range) {
            // A side with no bound is returned as an all-zero SYSTEMTIME.
            range[0] = range[1] = SYSTEMTIME{};
            if (hasMin_) range[0] = DateOf(min_);
            if (hasMax_) range[1] = DateOf(max_);
        }
        if (hasMin_) flags |= GDTR_MIN;
        if (hasMax_) flags |= GDTR_MAX;
        return flags;
    }

    // MCM_SETRANGE: the bounds GDTR_MIN and GDTR_MAX name; a selection
    // outside them moves to the nearest bound.
    LRESULT SetRange(DWORD which, const SYSTEMTIME* range) {
        if (!range) return FALSE;
        // Both dates are checked before anything changes, so failing input leaves the old range in
        // place.
        if ((which & GDTR_MIN) && !ValidDate(range[0])) return FALSE;
        if ((which & GDTR_MAX) && !ValidDate(range[1])) return FALSE;
        // A bound the flags do not name is removed, not kept.
        hasMin_ = which & GDTR_MIN;
        hasMax_ = which & GDTR_MAX;
        if (hasMin_) min_ = DayNumber(range[0]);
        if (hasMax_) max_ = DayNumber(range[1]);
        // Bounds given in reverse order are swapped, so min_ never exceeds max_ when both are set.
        if (hasMin_ && hasMax_ && min_ > max_) std::swap(min_, max_);
        int64_t s = DayNumber(sel_);
        if (!InRange(s)) {
            SYSTEMTIME d = DateOf(std::clamp(s, hasMin_ ? min_ : s, hasMax_ ? max_ : s));
            anchor_ = d;
            Select(d, d, false);
        }
        return Repaint(hwnd_, TRUE);
    }

    // ---- State --------------------------------------------------------------------

    DWORD Style() const { return DWORD(GetWindowLongW(hwnd_, GWL_STYLE)); }
    // Notifications go to the picker when dropped down, otherwise to the parent window.
    HWND Target() const { return picker_ ? picker_ : GetParent(hwnd_); }
    // A missing bound places no limit on that side.
    bool InRange(int64_t day) const { return (!hasMin_ || day >= min_) && (!hasMax_ || day <= max_); }

    int ViewYear() const { return view_ / 12; }
    int ViewMonth() const { return view_ % 12 + 1; }
    // The first day the grid shows: the start of the week holding the first of the month.
    int64_t FirstShown() const {
        int64_t first = timeconv::DaysFrom1601(ViewYear(), ViewMonth(), 1);
        int weekStart = (firstDay_ + 1) % 7;  // locales count from Monday, weeks from Sunday
        // Steps back to the week start. With firstDay_ 0, weekStart is 1 (Monday); if the first of
        // the month is a Thursday (4), the grid starts (4 - 1 + 7) % 7 = 3 days earlier.
        return first - (timeconv::DayOfWeek(first) - weekStart + 7) % 7;
    }

    // ---- Geometry -----------------------------------------------------------------
    struct Metrics {
        // Defaults used until Measure runs.
        int cellW = 26, cellH = 15, titleH = 21, namesH = 16, todayH = 19, weekW = 0;
    };

    void Measure() {
        // The previous bold font is freed before it is replaced.
        if (bold_) DeleteObject(bold_);
        LOGFONTW lf{};
        GetObjectW(font_ ? font_ : DefaultFont(), sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        bold_ = CreateFontIndirectW(&lf);
        HDC dc = GetDC(hwnd_);
        HGDIOBJ old = SelectObject(dc, bold_);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        // Cells are as wide as the widest of "00" and the seven day names, in bold.
        int widest = TextWidth(dc, u"00");
        for (int d = 0; d < 7; ++d) widest = std::max(widest, TextWidth(dc, DayName(d)));
        SelectObject(dc, old);
        ReleaseDC(hwnd_, dc);
        // The cell height comes from the font's height, never less than 8 pixels.
        int fh = std::max<int>(tm.tmHeight, 8);
        m_.cellW = widest + 6;
        m_.cellH = fh + 2;
        m_.titleH = fh + 8;
        m_.namesH = fh + 3;
        // Style is read only here, so toggling MCS_NOTODAY or MCS_WEEKNUMBERS later takes effect
        // at the next Measure. A zero todayH is what HitTest and Paint test for.
        m_.todayH = (Style() & MCS_NOTODAY) ? 0 : fh + 6;
        m_.weekW = (Style() & MCS_WEEKNUMBERS) ? m_.cellW : 0;
    }

    static int TextWidth(HDC dc, const std::u16string& s) {
        SIZE size{};
        GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &size);
        return int(size.cx);
    }

    // Example: cellW 26 and no week column give 2*4 + 7*26 = 190.
    int Width() const { return 2 * kMargin + m_.weekW + 7 * m_.cellW; }
    int Height() const { return m_.titleH + m_.namesH + 6 * m_.cellH + m_.todayH + kMargin; }
    // Where the grid starts: centred across the client area.
    int Left() const {
        RECT c;
        GetClientRect(hwnd_, &c);
        // Example: a 250-wide client with width 190 gives (250 - 190) / 2 + 4 = 34. A client
        // narrower than the grid starts at the margin.
        return std::max(0, int(c.right - Width()) / 2) + kMargin + m_.weekW;
    }
    int GridTop() const { return m_.titleH + m_.namesH; }
    RECT TitleRect() const {
        RECT c;
        GetClientRect(hwnd_, &c);
        return RECT{0, 0, c.right, m_.titleH};
    }
    // A square button titleH wide at the left edge, including any week-number column.
    RECT PrevRect() const { return RECT{Left() - m_.weekW, 2, Left() - m_.weekW + m_.titleH, m_.titleH - 2}; }
    RECT NextRect() const {
        int right = Left() + 7 * m_.cellW;
        return RECT{right - m_.titleH, 2, right, m_.titleH - 2};
    }
    RECT CellRect(int index) const {
        // Cells run row by row: index 9 is row 1, column 2.
        int x = Left() + (index % 7) * m_.cellW, y = GridTop() + (index / 7) * m_.cellH;
        return RECT{x, y, x + m_.cellW, y + m_.cellH};
    }
    RECT TodayRect() const {
        int top = GridTop() + 6 * m_.cellH;
        return RECT{Left() - m_.weekW, top, Left() + 7 * m_.cellW, top + m_.todayH};
    }

    // The week day shown in column `col`, 0 Sunday .. 6 Saturday.
    int ColumnDay(int col) const { return (firstDay_ + 1 + col) % 7; }
    std::u16string DayName(int col) const {
        int dow = ColumnDay(col);
        WCHAR buf[32] = {};
        // The abbreviated day names start at Monday, so Sunday (0) maps to the seventh name and
        // the other days to dow - 1.
        GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1 + (dow == 0 ? 6 : dow - 1), buf, 32);
        return buf;
    }

    UINT HitTest(POINT pt, SYSTEMTIME* st) const {
        if (st) *st = SYSTEMTIME{};
        RECT title = TitleRect(), prev = PrevRect(), next = NextRect();
        // The arrows lie inside the title strip, so they are tested before it.
        if (PtInRect(&prev, pt)) return MCHT_TITLEBTNPREV;
        if (PtInRect(&next, pt)) return MCHT_TITLEBTNNEXT;
        if (PtInRect(&title, pt)) return MCHT_TITLEBK;
        int left = Left();
        // The row of day names just above the grid.
        if (pt.y >= GridTop() - m_.namesH && pt.y < GridTop() && pt.x >= left && pt.x < left + 7 * m_.cellW)
            return MCHT_CALENDARDAY;
        if (pt.y >= GridTop() && pt.y < GridTop() + 6 * m_.cellH) {
            if (m_.weekW && pt.x >= left - m_.weekW && pt.x < left) return MCHT_CALENDARWEEKNUM;
            if (pt.x >= left && pt.x < left + 7 * m_.cellW) {
                // Row times 7 plus column gives the cell index, as in CellRect.
                int index = (pt.y - GridTop()) / m_.cellH * 7 + (pt.x - left) / m_.cellW;
                SYSTEMTIME d = DateOf(FirstShown() + index);
                if (st) *st = d;
                int shown = MonthIndex(d.wYear, d.wMonth);
                // Days of the month before or after the view come back as DATEPREV or DATENEXT.
                // These include the MCHT_CALENDARDATE bits, so masked tests accept them as dates.
                if (shown < view_) return MCHT_CALENDARDATEPREV;
                if (shown > view_) return MCHT_CALENDARDATENEXT;
                return MCHT_CALENDARDATE;
            }
        }
        RECT today = TodayRect();
        if (m_.todayH && PtInRect(&today, pt)) {
            if (st) *st = today_;
            return MCHT_TODAYLINK;
        }
        // Inside the calendar's height but on no part gives MCHT_CALENDARBK; below it gives
        // MCHT_NOWHERE.
        return pt.y < Height() ? MCHT_CALENDARBK : MCHT_NOWHERE;
    }

    // ---- Painting --------------------------------------------------------------------
    void Paint(HDC dc) {
        RECT client;
        GetClientRect(hwnd_, &client);
        FillColour(dc, client, colours_[MCSC_BACKGROUND]);
        HGDIOBJ oldFont = SelectObject(dc, bold_);
        SetBkMode(dc, TRANSPARENT);

        RECT title = TitleRect();
        FillColour(dc, title, colours_[MCSC_TITLEBK]);
        RECT prev = PrevRect(), next = NextRect();
        // An arrow is drawn in the trailing colour when a bound's month keeps the view from moving
        // that way.
        bool canBack = !hasMin_ || MonthIndex(DateOf(min_).wYear, DateOf(min_).wMonth) < view_;
        bool canOn = !hasMax_ || MonthIndex(DateOf(max_).wYear, DateOf(max_).wMonth) > view_;
        DrawArrow(dc, prev, Arrow::Left, canBack ? colours_[MCSC_TITLETEXT] : colours_[MCSC_TRAILINGTEXT]);
        DrawArrow(dc, next, Arrow::Right, canOn ? colours_[MCSC_TITLETEXT] : colours_[MCSC_TRAILINGTEXT]);
        SetTextColor(dc, colours_[MCSC_TITLETEXT]);
        std::u16string heading = Heading();
        DrawTextW(dc, heading.c_str(), int(heading.size()), &title,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

        // Week day names, underlined.
        SelectObject(dc, font_ ? font_ : DefaultFont());
        // Day names use the title background colour, as does the line under them.
        SetTextColor(dc, colours_[MCSC_TITLEBK]);
        int left = Left();
        for (int col = 0; col < 7; ++col) {
            RECT r{left + col * m_.cellW, m_.titleH, left + (col + 1) * m_.cellW, GridTop() - 2};
            std::u16string name = DayName(col);
            DrawTextW(dc, name.c_str(), int(name.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        RECT line{left - m_.weekW, GridTop() - 2, left + 7 * m_.cellW, GridTop() - 1};
        FillColour(dc, line, colours_[MCSC_TITLEBK]);

        // Days.
        int64_t first = FirstShown(), selFrom = DayNumber(sel_), selTo = DayNumber(selEnd_);
        int64_t todayNum = DayNumber(today_);
        // Six rows of seven cells always cover the whole month shown.
        for (int i = 0; i < 42; ++i) {
            SYSTEMTIME d = DateOf(first + i);
            RECT r = CellRect(i);
            bool trailing = MonthIndex(d.wYear, d.wMonth) != view_;
            bool selected = first + i >= selFrom && first + i <= selTo;
            // Days outside the viewed month or outside the range are drawn in the trailing colour.
            // A selected day's text uses the title text colour instead.
            COLORREF text = trailing || !InRange(first + i) ? colours_[MCSC_TRAILINGTEXT] : colours_[MCSC_TEXT];
            if (selected) {
                RECT s{r.left + 1, r.top, r.right - 1, r.bottom};
                FillColour(dc, s, colours_[MCSC_TITLEBK]);
                text = colours_[MCSC_TITLETEXT];
            }
            if (first + i == todayNum && !(Style() & MCS_NOTODAYCIRCLE)) FrameColour(dc, r, kTodayColour);
            // Days the parent marked through MCN_GETDAYSTATE are drawn in bold.
            SelectObject(dc, Bold(d) ? bold_ : (font_ ? font_ : DefaultFont()));
            SetTextColor(dc, text);
            std::u16string number = FormatW(u"%d", int(d.wDay));
            DrawTextW(dc, number.c_str(), int(number.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        if (m_.weekW) PaintWeekNumbers(dc, first);

        if (m_.todayH) {
            RECT today = TodayRect();
            SelectObject(dc, bold_);
            SetTextColor(dc, colours_[MCSC_TEXT]);
            RECT mark{today.left + 2, today.top + 3, today.left + 2 + m_.cellW - 6, today.bottom - 3};
            // The mark beside the today label is framed like today's cell, unless
            // MCS_NOTODAYCIRCLE is set.
            if (!(Style() & MCS_NOTODAYCIRCLE)) FrameColour(dc, mark, kTodayColour);
            WCHAR date[64] = {};
            GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &today_, nullptr, date, 64);
            std::u16string label = std::u16string(TodayLabel()) + u" " + date;
            RECT text{mark.right + 4, today.top, today.right, today.bottom};
            DrawTextW(dc, label.c_str(), int(label.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        // Puts back the font the device context had before painting.
        SelectObject(dc, oldFont);
    }

    void PaintWeekNumbers(HDC dc, int64_t first) {
        SetTextColor(dc, colours_[MCSC_TRAILINGTEXT]);
        SelectObject(dc, font_ ? font_ : DefaultFont());
        int left = Left();
        for (int row = 0; row < 6; ++row) {
            const int64_t last = first + int64_t{row} * 7 + 6;
            SYSTEMTIME d = DateOf(last);  // the week's last day names its year
            int64_t jan1 = timeconv::DaysFrom1601(d.wYear, 1, 1);
            int weekStart = (firstDay_ + 1) % 7;
            int64_t offset = (timeconv::DayOfWeek(jan1) - weekStart + 7) % 7;
            // Weeks are counted from the one holding January 1. Example: January 1 on a Wednesday,
            // with weeks starting on Sunday, gives offset 3; a last day 10 days after January 1 is
            // week (10 + 3) / 7 + 1 = 2.
            int week = int((last - jan1 + offset) / 7) + 1;
            RECT r{left - m_.weekW, GridTop() + row * m_.cellH, left - 2, GridTop() + (row + 1) * m_.cellH};
            std::u16string n = FormatW(u"%d", week);
            DrawTextW(dc, n.c_str(), int(n.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        RECT bar{left - 2, GridTop(), left - 1, GridTop() + 6 * m_.cellH};
        FillColour(dc, bar, colours_[MCSC_TRAILINGTEXT]);
    }

    std::u16string Heading() const {
        SYSTEMTIME first = timeconv::MakeSystemTime(ViewYear(), ViewMonth(), 1);
        WCHAR buf[64] = {};
        // The view's month in the locale's year-and-month format.
        GetDateFormatW(LOCALE_USER_DEFAULT, DATE_YEARMONTH, &first, nullptr, buf, 64);
        return buf;
    }

    bool Bold(const SYSTEMTIME& d) const {
        int slot = MonthIndex(d.wYear, d.wMonth) - view_ + 1;  // the month before the view is slot 0
        if (slot < 0 || slot >= int(dayState_.size())) return false;
        // Bit d-1 is day d: day 5 of the viewed month (slot 1) tests bit 4 of dayState_[1].
        return dayState_[size_t(slot)] & (1u << (d.wDay - 1));
    }

    static void FillColour(HDC dc, const RECT& r, COLORREF c) {
        // A brush is created and freed on each call.
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    static void FrameColour(HDC dc, const RECT& r, COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        FrameRect(dc, &r, b);
        DeleteObject(b);
    }

    // ---- Selection and months ------------------------------------------------------
    int MonthRange(DWORD which, SYSTEMTIME* range) const {
        int64_t from, to;
        // GMR_DAYSTATE spans all 42 cells. These always reach into the next month, and into the
        // previous one unless the month starts on the week's first day, so the count is 2 or 3.
        // Otherwise only the viewed month counts, giving 1.
        if (which == GMR_DAYSTATE) {
            from = FirstShown();
            to = from + 41;
        } else {
            from = timeconv::DaysFrom1601(ViewYear(), ViewMonth(), 1);
            to = from + timeconv::DaysInMonth(ViewYear(), ViewMonth()) - 1;
        }
        if (range) {
            range[0] = DateOf(from);
            range[1] = DateOf(to);
        }
        SYSTEMTIME a = DateOf(from), b = DateOf(to);
        return MonthIndex(b.wYear, b.wMonth) - MonthIndex(a.wYear, a.wMonth) + 1;
    }

    // Makes `start`..`end` the selection and shows start's month; MCN_SELCHANGE
    // when asked and something changed.
    void Select(const SYSTEMTIME& start, const SYSTEMTIME& end, bool notify) {
        // Compared as day numbers, so only a different day counts as a change.
        bool changed = DayNumber(start) != DayNumber(sel_) || DayNumber(end) != DayNumber(selEnd_);
        sel_ = start;
        selEnd_ = end;
        ShowMonth(MonthIndex(start.wYear, start.wMonth));
        InvalidateRect(hwnd_, nullptr, FALSE);
        // MCN_SELCHANGE is sent only when notifying was asked for and the days actually changed.
        if (changed && notify) SendSelection(MCN_SELCHANGE);
    }

    void SendSelection(UINT code) {
        NMSELCHANGE note{};
        note.stSelStart = sel_;
        note.stSelEnd = selEnd_;
        SendNotify(hwnd_, Target(), code, &note.nmhdr);
    }

    void ShowMonth(int month) {
        // The view never leaves the months from 1601 through 9999.
        month = std::clamp(month, MonthIndex(1601, 1), MonthIndex(9999, 12));
        if (month == view_) return;
        view_ = month;
        InvalidateRect(hwnd_, nullptr, FALSE);
        // Each time the view changes the parent is asked again, because the three day-state slots
        // follow the view.
        AskDayState();
    }

    void AskDayState() {
        // Cleared first, so without MCS_DAYSTATE no day is bold.
        dayState_.fill(0);
        if (!(Style() & MCS_DAYSTATE)) return;
        std::array<MONTHDAYSTATE, 3> asked{};
        NMDAYSTATE note{};
        int prev = view_ - 1;
        // The request starts at the first day of the month before the view, matching slot 0.
        note.stStart = timeconv::MakeSystemTime(prev / 12, prev % 12 + 1, 1);
        note.cDayState = int(asked.size());
        note.prgDayState = asked.data();
        HWND self = hwnd_;
        SendNotify(hwnd_, Target(), MCN_GETDAYSTATE, &note.nmhdr);
        // The parent may destroy the calendar while answering, so members are written only if the
        // window still exists.
        if (IsWindow(self)) dayState_ = asked;
    }

    // Moves the view by months, the selection along with it (its day kept
    // within the month and the range).
    void ScrollMonths(int delta) {
        int target = view_ + delta;
        // The view cannot move past the months holding the range's bounds; if that leaves it where
        // it was, nothing changes.
        if (hasMin_) target = std::max(target, MonthIndex(DateOf(min_).wYear, DateOf(min_).wMonth));
        if (hasMax_) target = std::min(target, MonthIndex(DateOf(max_).wYear, DateOf(max_).wMonth));
        if (target == view_) return;
        int moved = target - MonthIndex(sel_.wYear, sel_.wMonth);
        // The selection moves into the target month.
        int index = MonthIndex(sel_.wYear, sel_.wMonth) + moved;
        int year = index / 12, month = index % 12 + 1;
        // Its day is cut to that month's length: day 31 moved into a 30-day month becomes day 30.
        int64_t day = timeconv::DaysFrom1601(year, month, std::min<int>(sel_.wDay, timeconv::DaysInMonth(year, month)));
        day = std::clamp(day, hasMin_ ? min_ : day, hasMax_ ? max_ : day);
        ShowMonth(target);
        SYSTEMTIME d = DateOf(day);
        anchor_ = d;
        Select(d, d, true);
        ShowMonth(target);
    }

    void PenDown(POINT pt) {
        RECT client;
        GetClientRect(hwnd_, &client);
        // A press outside a dropped-down calendar closes it at once (sent, not posted) and selects
        // nothing.
        if (picker_ && !PtInRect(&client, pt)) {
            SendMessageW(picker_, kMsgCalendarDismiss, 0, 0);
            return;
        }
        // Only a standalone calendar takes focus; a dropped-down one leaves it with the picker.
        if (!picker_) SetFocus(hwnd_);
        SYSTEMTIME d;
        UINT hit = HitTest(pt, &d);
        HWND self = hwnd_;
        if (hit == MCHT_TITLEBTNPREV) {
            ScrollMonths(-monthDelta_);
        } else if (hit == MCHT_TITLEBTNNEXT) {
            ScrollMonths(monthDelta_);
        } else if (hit == MCHT_TODAYLINK) {
            if (!InRange(DayNumber(today_))) return;
            anchor_ = today_;
            Select(today_, today_, true);
            // MCN_SELCHANGE may destroy the window, so MCN_SELECT follows only if it still exists.
            if (IsWindow(self)) SendSelection(MCN_SELECT);
        } else if ((hit & MCHT_CALENDARDATE) == MCHT_CALENDARDATE && InRange(DayNumber(d))) {
            tracking_ = true;
            // A dropped-down calendar takes no capture here.
            if (!picker_) SetCapture(hwnd_);
            anchor_ = d;
            Select(d, d, true);
        }
    }

    void PenMove(POINT pt) {
        if (!tracking_) return;
        SYSTEMTIME d;
        UINT hit = HitTest(pt, &d);
        // Only in-range dates count; a drag over anything else leaves the selection unchanged.
        if ((hit & MCHT_CALENDARDATE) != MCHT_CALENDARDATE || !InRange(DayNumber(d))) return;
        // Dragging stays within the month shown; its edges do not turn the page.
        if (MonthIndex(d.wYear, d.wMonth) != view_) return;
        if (Style() & MCS_MULTISELECT) {
            int64_t a = DayNumber(anchor_), b = DayNumber(d);
            int64_t lo = std::min(a, b), hi = std::max(a, b);
            // Cuts the range to maxSel_ days from the anchor. Anchor 10, pointer at 20 and maxSel_
            // 7 give 10..16; pointer at 2 gives 4..10.
            if (hi - lo + 1 > maxSel_) (b > a ? hi : lo) = b > a ? lo + maxSel_ - 1 : hi - maxSel_ + 1;
            Select(DateOf(lo), DateOf(hi), true);
        } else {
            Select(d, d, true);
        }
    }

    void PenUp() {
        if (!tracking_) return;
        tracking_ = false;
        if (!picker_) ReleaseCapture();
        // MCN_SELECT is sent when the press ends, after any MCN_SELCHANGE sent while dragging.
        SendSelection(MCN_SELECT);
    }

    void Key(int vk) {
        // Keys move from the selection's first day, and each move collapses the selection to a
        // single day.
        int64_t day = DayNumber(sel_);
        switch (vk) {
            case VK_LEFT: day -= 1; break;
            case VK_RIGHT: day += 1; break;
            case VK_UP: day -= 7; break;
            case VK_DOWN: day += 7; break;
            case VK_PRIOR: ScrollMonths(-monthDelta_); return;
            case VK_NEXT: ScrollMonths(monthDelta_); return;
            // Home and End go to the first and last day of the selected day's month.
            case VK_HOME: day = timeconv::DaysFrom1601(sel_.wYear, sel_.wMonth, 1); break;
            case VK_END:
                day = timeconv::DaysFrom1601(sel_.wYear, sel_.wMonth, timeconv::DaysInMonth(sel_.wYear, sel_.wMonth));
                break;
            case VK_RETURN: SendSelection(MCN_SELECT); return;
            case VK_ESCAPE:
                if (picker_) SendMessageW(picker_, kMsgCalendarDismiss, 0, 0);
                return;
            default: return;
        }
        // A step below day 0, past the last day of 9999 or outside the range leaves the selection
        // where it is.
        if (day < 0 || day > timeconv::DaysFrom1601(9999, 12, 31) || !InRange(day)) return;
        SYSTEMTIME d = DateOf(day);
        anchor_ = d;
        Select(d, d, true);
    }

    HWND hwnd_;
    HWND picker_ = nullptr;  // set when dropped down from a picker
    HFONT font_ = nullptr;
    HFONT bold_ = nullptr;
    Metrics m_;
    // anchor_ is the fixed end of a dragged range; sel_ and selEnd_ are the first and last
    // selected day.
    SYSTEMTIME today_{}, sel_{}, selEnd_{}, anchor_{};
    int view_ = 0;      // the month shown, as MonthIndex
    int firstDay_ = 6;  // the locale's count: 0 Monday .. 6 Sunday
    bool firstDaySet_ = false;
    // The longest multi-selection in days; SetSelRange and dragging keep to it.
    int maxSel_ = 7;
    int monthDelta_ = 1;
    bool hasMin_ = false, hasMax_ = false;
    // The bounds as day numbers, meaningful only while hasMin_ or hasMax_ is set.
    int64_t min_ = 0, max_ = 0;
    bool tracking_ = false;
    std::array<COLORREF, kColours> colours_{};
    std::array<MONTHDAYSTATE, 3> dayState_{};  // the month before the view, the view, the month after
};

}  // namespace

// CS_DBLCLKS lets quick second clicks arrive as WM_LBUTTONDBLCLK, which Handle treats as a press.
bool RegisterMonthCalClass() { return RegisterControlClass(MONTHCAL_CLASSW, ControlProc<MonthCal>, CS_DBLCLKS); }

HWND CreateDropDownCalendar(HWND picker, const RECT& screenRect) {
    // `drop` lives on the stack. The constructor reads it during CreateWindowExW, before that call
    // returns.
    CalendarDropDown drop{kDropDownMagic, picker};
    // WS_EX_NOACTIVATE keeps the picker active while the popup, owned by the picker, is shown.
    return CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, MONTHCAL_CLASSW, u"", WS_POPUP | WS_BORDER,
                           screenRect.left, screenRect.top, screenRect.right - screenRect.left,
                           screenRect.bottom - screenRect.top, picker, nullptr, nullptr, &drop);
}

}  // namespace controls
