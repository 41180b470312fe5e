/*
 * Tests the date-picture parser, renderer, field stepper and number setter, and then the month
 * calendar and date-time picker controls driven through a display test harness. The fixture pins
 * the device clock to 2024-03-05 10:30:00 at zero zone offset, so "today" is the same in every
 * control test, and restores the zone and the en-US user locale afterwards. Find locates screen
 * points by hit-testing a calendar, Painted collects the text a control draws on a forced repaint,
 * and Picker creates the picker under test. Dates are compared as Show text so that a failure
 * prints a readable date.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/controls/date_format.h"
#include "platform/controls/datetime.h"
#include "platform/controls/tests/parent_probe.h"
#include "platform/display/harness.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/testing.h"

namespace {

using controls::datefmt::Field;
using controls::testing::ParentProbe;

// Builds a SYSTEMTIME through timeconv::MakeSystemTime; the time parts default to midnight.
SYSTEMTIME Date(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
    return timeconv::MakeSystemTime(y, m, d, h, min, s);
}

// Formats only the date and time to the second, so comparing two Show results ignores wDayOfWeek
// and wMilliseconds.
std::string Show(const SYSTEMTIME& st) {
    // The 19-character result, or 20 with a five-digit year, fits with room for the terminator.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                  st.wSecond);
    return buf;
}

// ---- Pictures --------------------------------------------------------------------------

TEST(DateFormatTest, SplitsPicturesIntoFieldsAndLiterals) {
    struct Case {
        std::u16string picture;
        std::vector<Field> fields;
        std::u16string literals;  // the literal texts, joined with '|'
    };
    // Text in single quotes is literal and keeps a trailing space with it ("it's " is one
    // literal). A lone '' is a literal quote, a doubled quote inside quotes is one quote, five d's
    // make a single DayName, and an unclosed quote runs to the end of the picture.
    const Case cases[] = {
        {u"M/d/yyyy", {Field::Month, Field::Literal, Field::Day, Field::Literal, Field::Year}, u"/|/"},
        {u"yyyy'년' M'월'", {Field::Year, Field::Literal, Field::Month, Field::Literal}, u"년 |월"},
        {u"'Нет'", {Field::Literal}, u"Нет"},
        {u"''", {Field::Literal}, u"'"},
        {u"'it''s' d", {Field::Literal, Field::Day}, u"it's "},
        {u"ddddd", {Field::DayName}, u""},
        {u"h:mm:ss tt",
         {Field::Hour12, Field::Literal, Field::Minute, Field::Literal, Field::Second, Field::Literal, Field::AmPm},
         u":|:| "},
        {u"'unclosed", {Field::Literal}, u"unclosed"},
    };
    // Flattens each picture's tokens into the list of field kinds and the joined literal text, and
    // compares both against the case.
    for (const Case& c : cases) {
        std::vector<controls::datefmt::Token> tokens = controls::datefmt::Parse(c.picture);
        std::vector<Field> fields;
        std::u16string literals;
        for (const auto& t : tokens) {
            fields.push_back(t.field);
            // A separator goes only between literals, so "M/d/yyyy" yields "/" and then "/|/".
            if (t.field == Field::Literal) literals += (literals.empty() ? u"" : u"|") + t.text;
        }
        EXPECT_EQ(fields, c.fields) << Utf16ToUtf8(c.picture);
        EXPECT_EQ(literals, c.literals) << Utf16ToUtf8(c.picture);
    }
}

TEST(DateFormatTest, RendersEachLocalesPictures) {
    struct Case {
        LCID lcid;
        std::u16string picture;
        std::u16string expected;
    };
    // In the two Russian month cases the month name's form depends on whether a day number comes
    // before it. Hour 14 under "h" and "tt" gives 2 and PM.
    const Case cases[] = {
        {nls::kEnglishUS, u"M/d/yyyy", u"3/5/2024"},
        {nls::kRussian, u"dd.MM.yyyy", u"05.03.2024"},
        {nls::kKorean, u"yyyy-MM-dd", u"2024-03-05"},
        {nls::kRussian, u"d MMMM yyyy", u"5 марта 2024"},  // the month after a day number
        {nls::kRussian, u"MMMM yyyy", u"Март 2024"},
        {nls::kEnglishUS, u"ddd/MMM/dd/yyyy", u"Tue/Mar/05/2024"},
        {nls::kEnglishUS, u"h:mm tt", u"2:07 PM"},
        {nls::kRussian, u"'Нет'", u"Нет"},
    };
    // One instant, Tuesday 5 March 2024 at 14:07:09, is rendered through every picture.
    SYSTEMTIME st = Date(2024, 3, 5, 14, 7, 9);
    for (const Case& c : cases)
        EXPECT_EQ(controls::datefmt::RenderAll(controls::datefmt::Parse(c.picture), st, c.lcid), c.expected)
            << Utf16ToUtf8(c.picture);
}

TEST(DateFormatTest, StepsWrapWithinTheirFieldAndKeepTheDayInItsMonth) {
    struct Case {
        Field field;
        SYSTEMTIME from;
        int delta;
        SYSTEMTIME to;
    };
    // Day wraps inside its month (31 to 1, and 1 back to the 29th of a leap February), while
    // DayName moves the whole date and crosses a month boundary. Month and Year clamp the day, for
    // example 31 January plus a month gives 29 February. Year 9999 does not step past itself.
    // Hour24 and Minute wrap without carrying into the next field, and AmPm adds twelve hours.
    const Case cases[] = {
        {Field::Day, Date(2024, 1, 31), 1, Date(2024, 1, 1)},
        {Field::Day, Date(2024, 2, 1), -1, Date(2024, 2, 29)},
        {Field::Month, Date(2024, 1, 31), 1, Date(2024, 2, 29)},
        {Field::Month, Date(2024, 1, 15), -1, Date(2024, 12, 15)},
        {Field::Year, Date(2024, 2, 29), 1, Date(2025, 2, 28)},
        {Field::Year, Date(9999, 5, 1), 1, Date(9999, 5, 1)},
        {Field::DayName, Date(2024, 3, 1), -1, Date(2024, 2, 29)},
        {Field::Hour24, Date(2024, 3, 1, 23), 1, Date(2024, 3, 1, 0)},
        {Field::AmPm, Date(2024, 3, 1, 9), 1, Date(2024, 3, 1, 21)},
        {Field::Minute, Date(2024, 3, 1, 5, 59), 1, Date(2024, 3, 1, 5, 0)},
    };
    // The starting date is printed on failure to name the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(Show(controls::datefmt::Step(c.field, c.from, c.delta)), Show(c.to)) << Show(c.from);
}

TEST(DateFormatTest, TypedNumbersMustFitTheirField) {
    using controls::datefmt::Token;
    // February 2024 has 29 days, so a typed 29 fits the day and 30 is refused with an empty
    // result.
    SYSTEMTIME feb = Date(2024, 2, 10);
    EXPECT_EQ(Show(*controls::datefmt::SetNumber(Token{Field::Day, u"d"}, feb, 29)), Show(Date(2024, 2, 29)));
    EXPECT_FALSE(controls::datefmt::SetNumber(Token{Field::Day, u"d"}, feb, 30));
    EXPECT_FALSE(controls::datefmt::SetNumber(Token{Field::Month, u"MM"}, feb, 13));
    // A two-digit year keeps the century shown.
    EXPECT_EQ(Show(*controls::datefmt::SetNumber(Token{Field::Year, u"yy"}, feb, 99)), Show(Date(2099, 2, 10)));
    // A four-digit picture does not accept every four-digit number: the typed year is checked for
    // range, not only for length.
    EXPECT_FALSE(controls::datefmt::SetNumber(Token{Field::Year, u"yyyy"}, feb, 1600));
    // Typing 4 into a 12-hour field at 15:00 keeps the afternoon half and gives hour 16.
    EXPECT_EQ(controls::datefmt::SetNumber(Token{Field::Hour12, u"h"}, Date(2024, 2, 10, 15), 4)->wHour, 16);
}

// ---- The controls ------------------------------------------------------------------------

class DateTimeControlTest : public ::testing::Test {
protected:
    // The device is declared first, so it is built before the harness and the font and torn down
    // after them.
    device::ScopedTempDevice device_;
    display::TestHarness t_;
    gdi::testing::ScopedTestFont font_;

    // The fixed time is stored as FILETIME ticks, so a freshly created calendar or picker starts
    // on 5 March 2024.
    DateTimeControlTest() {
        SYSTEMTIME now = Date(2024, 3, 5, 10, 30, 0);
        FILETIME ft;
        SystemTimeToFileTime(&now, &ft);
        devclock::SetNow(timeconv::ToU64(ft));
        devclock::SetZoneOffset(0);
    }
    // The locale test changes the user default, so it is reset here along with the zone override.
    ~DateTimeControlTest() override {
        devclock::SetZoneOffset(std::nullopt);
        nls::SetUserDefault(nls::kEnglishUS);
    }

    // The screen point of a calendar's day (or of a hit-test part when
    // `part` is not MCHT_CALENDARDATE), searched over its client area.
    static POINT Find(HWND cal, UINT part, const SYSTEMTIME& day = {}) {
        RECT r;
        GetClientRect(cal, &r);
        // Scans every second pixel row by row and returns the first match, moved one pixel into
        // the 2x2 cell.
        for (int y = 0; y < r.bottom; y += 2)
            for (int x = 0; x < r.right; x += 2) {
                MCHITTESTINFO info{};
                info.cbSize = sizeof info;
                info.pt = POINT{x, y};
                SendMessageW(cal, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
                // Non-date parts must match uHit exactly. For a date, uHit only needs to contain
                // the MCHT_CALENDARDATE bits, which also covers greyed days of neighbouring
                // months, and the day must match too.
                bool match = info.uHit == part;
                if (part == MCHT_CALENDARDATE)
                    match = (info.uHit & MCHT_CALENDARDATE) == MCHT_CALENDARDATE && info.st.wYear == day.wYear &&
                            info.st.wMonth == day.wMonth && info.st.wDay == day.wDay;
                if (match) {
                    POINT p{x + 1, y + 1};
                    ClientToScreen(cal, &p);
                    return p;
                }
            }
        // Failing here marks the test as failed but still returns a point off the screen, so the
        // caller goes on.
        ADD_FAILURE() << "no such place on the calendar";
        return POINT{-1, -1};
    }

    // The texts a control draws when it paints itself, joined.
    std::u16string Painted(HWND control) {
        // Pumping first lets pending layout and painting settle, so the recorder captures only the
        // forced repaint; the texts are joined in draw order with no separator.
        t_.PumpUntilIdle();
        gdi::testing::ScopedRecorder rec;
        InvalidateRect(control, nullptr, FALSE);
        UpdateWindow(control);
        std::u16string out;
        for (const auto& r : rec.Take())
            if (r.kind == gdi::testing::DrawKind::Text) out += r.text;
        return out;
    }

    static HWND Picker(HWND parent, DWORD style = 0, int id = 30) {
        // Creates a bordered 150x20 child at (10, 10); any extra style is ORed into the base
        // styles.
        return CreateWindowExW(0, DATETIMEPICK_CLASSW, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, 150, 20,
                               parent, reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
    }
};

TEST_F(DateTimeControlTest, CalendarTapSelectsThenPicksAndArrowsTurnTheMonth) {
    ParentProbe parent;
    HWND cal = CreateWindowExW(0, MONTHCAL_CLASSW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 220, 180, parent.hwnd(),
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_TRUE(cal);
    // The initial selection comes from the pinned clock.
    t_.PumpUntilIdle();
    SYSTEMTIME sel{};
    ASSERT_TRUE(MonthCal_GetCurSel(cal, &sel));
    EXPECT_EQ(Show(sel), Show(Date(2024, 3, 5)));  // today

    POINT day = Find(cal, MCHT_CALENDARDATE, Date(2024, 3, 20));
    t_.Tap(day.x, day.y);
    // A tap on a day sends MCN_SELCHANGE and then MCN_SELECT, in that order.
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{MCN_SELCHANGE, MCN_SELECT}));
    MonthCal_GetCurSel(cal, &sel);
    EXPECT_EQ(Show(sel), Show(Date(2024, 3, 20)));

    parent.heard.clear();
    POINT next = Find(cal, MCHT_TITLEBTNNEXT);
    t_.Tap(next.x, next.y);
    // The next-month button sends only MCN_SELCHANGE and moves the selection by one month, keeping
    // the 20th.
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{MCN_SELCHANGE}));
    MonthCal_GetCurSel(cal, &sel);
    EXPECT_EQ(Show(sel), Show(Date(2024, 4, 20)));

    // A day of the next month shown greyed turns the page to it.
    parent.heard.clear();
    // The April page shows 1 May as a trailing day. Tapping it turns the page, so the visible
    // range becomes all of May.
    POINT trailing = Find(cal, MCHT_CALENDARDATE, Date(2024, 5, 1));
    t_.Tap(trailing.x, trailing.y);
    SYSTEMTIME range[2];
    SendMessageW(cal, MCM_GETMONTHRANGE, GMR_VISIBLE, reinterpret_cast<LPARAM>(range));
    EXPECT_EQ(Show(range[0]), Show(Date(2024, 5, 1)));
    EXPECT_EQ(Show(range[1]), Show(Date(2024, 5, 31)));
}

TEST_F(DateTimeControlTest, CalendarAsksForBoldDaysOfTheMonthsItShows) {
    ParentProbe parent;
    std::vector<std::string> asked;
    // Records each day-state request's start and month count, and sets bit 9 (the 10th) in every
    // month it covers.
    parent.onNotify = [&](NMHDR* hdr) -> LRESULT {
        if (hdr->code != MCN_GETDAYSTATE) return 0;
        auto* ds = reinterpret_cast<NMDAYSTATE*>(hdr);
        asked.push_back(Show(ds->stStart) + " x" + std::to_string(ds->cDayState));
        for (int i = 0; i < ds->cDayState; ++i) ds->prgDayState[i] = 1u << 9;  // the 10th
        return 0;
    };
    HWND cal = CreateWindowExW(0, MONTHCAL_CLASSW, u"", WS_CHILD | WS_VISIBLE | MCS_DAYSTATE, 0, 0, 220, 180,
                               parent.hwnd(), reinterpret_cast<HMENU>(7), nullptr, nullptr);
    t_.PumpUntilIdle();
    // Exactly one request is made at creation. It starts at 1 February and covers three months:
    // the shown month and the two neighbours whose days can appear in the grid.
    ASSERT_EQ(asked, (std::vector<std::string>{Show(Date(2024, 2, 1)) + " x3"}));

    // The 10th is drawn bold; its neighbours are not.
    gdi::testing::ScopedRecorder rec;
    InvalidateRect(cal, nullptr, FALSE);
    UpdateWindow(cal);
    int boldTens = 0, boldElevens = 0;
    for (const auto& r : rec.Take()) {
        // Only text drawn at a weight of at least FW_BOLD counts.
        if (r.kind != gdi::testing::DrawKind::Text || r.font.lfWeight < FW_BOLD) continue;
        if (r.text == u"10") ++boldTens;
        if (r.text == u"11") ++boldElevens;
    }
    EXPECT_EQ(boldTens, 1);  // only March 10 lies in the month shown and the grid
    EXPECT_EQ(boldElevens, 0);

    POINT next = Find(cal, MCHT_TITLEBTNNEXT);
    t_.Tap(next.x, next.y);
    // Turning the page asks again, starting one month later.
    EXPECT_EQ(asked.back(), Show(Date(2024, 3, 1)) + " x3");
}

TEST_F(DateTimeControlTest, PickerShowsTheDateInTheUsersLocale) {
    struct Case {
        LCID lcid;
        DWORD style;
        std::u16string shown;
    };
    const Case cases[] = {
        {nls::kEnglishUS, DTS_SHORTDATEFORMAT, u"3/5/2024"}, {nls::kRussian, DTS_SHORTDATEFORMAT, u"05.03.2024"},
        {nls::kKorean, DTS_SHORTDATEFORMAT, u"2024-03-05"},  {nls::kRussian, DTS_LONGDATEFORMAT, u"5 марта 2024 г."},
        {nls::kEnglishUS, DTS_TIMEFORMAT, u"2:07:09 PM"},
    };
    ParentProbe parent;
    for (const Case& c : cases) {
        // The user default locale is set before each picker is created. The Russian long format
        // adds "г.", and the time format includes seconds.
        nls::SetUserDefault(c.lcid);
        HWND dtp = Picker(parent.hwnd(), c.style);
        SYSTEMTIME st = Date(2024, 3, 5, 14, 7, 9);
        ASSERT_TRUE(DateTime_SetSystemtime(dtp, GDT_VALID, &st));
        EXPECT_EQ(Painted(dtp), c.shown) << c.lcid;
        // Each case destroys its picker, so the next case starts from a fresh control.
        DestroyWindow(dtp);
    }
}

TEST_F(DateTimeControlTest, PickingADaySendsSelectThenCloseUp) {
    ParentProbe parent;
    std::vector<std::string> log;
    // Logs the parent's picker notifications. The subclass installed below adds "select" for the
    // MCN_SELECT that the picker receives from its calendar.
    parent.onNotify = [&](NMHDR* hdr) -> LRESULT {
        switch (hdr->code) {
            case DTN_DROPDOWN: log.push_back("dropdown"); break;
            case DTN_DATETIMECHANGE: log.push_back("change"); break;
            case DTN_CLOSEUP: log.push_back("closeup"); break;
            default: break;
        }
        return 0;
    };
    HWND dtp = Picker(parent.hwnd());
    SYSTEMTIME st = Date(2024, 3, 5, 8, 15, 0);
    DateTime_SetSystemtime(dtp, GDT_VALID, &st);
    // What a program's subclass of the picker sees from its calendar.
    static std::vector<std::string>* s_log;
    static WNDPROC s_base;
    s_log = &log;
    s_base = reinterpret_cast<WNDPROC>(GetWindowLongW(dtp, GWL_WNDPROC));
    SetWindowLongW(dtp, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                       if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == MCN_SELECT)
                           s_log->push_back("select");
                       return CallWindowProcW(s_base, h, m, w, l);
                   }));
    t_.PumpUntilIdle();

    RECT r;
    GetWindowRect(dtp, &r);
    // The drop-down button is tapped 5 pixels in from the right edge, at mid height.
    t_.Tap(r.right - 5, (r.top + r.bottom) / 2);  // the drop-down button
    HWND cal = DateTime_GetMonthCal(dtp);
    ASSERT_TRUE(cal);
    EXPECT_TRUE(IsWindowVisible(cal));
    POINT day = Find(cal, MCHT_CALENDARDATE, Date(2024, 3, 20));
    t_.Tap(day.x, day.y);

    // The order is: dropdown, then the picker's own select, then change, then closeup. The
    // calendar window is destroyed when the calendar closes.
    EXPECT_EQ(log, (std::vector<std::string>{"dropdown", "select", "change", "closeup"}));
    EXPECT_FALSE(IsWindow(cal));
    SYSTEMTIME got{};
    EXPECT_EQ(DateTime_GetSystemtime(dtp, &got), GDT_VALID);
    EXPECT_EQ(Show(got), Show(Date(2024, 3, 20, 8, 15, 0)));  // the time of day stays
    // The repaint shows the new date in the en-US short format.
    EXPECT_EQ(Painted(dtp), u"3/20/2024");
}

// A parent may destroy the picker (and with it the calendar) inside any
// notification that a pick sends; both controls outlive their own handlers.
TEST_F(DateTimeControlTest, APickerDestroyedInsideAPickNotificationSurvivesIt) {
    // Each destroy point gets a fresh parent and picker.
    for (UINT destroyAt : {UINT(DTN_DATETIMECHANGE), UINT(DTN_CLOSEUP), UINT(MCN_SELECT)}) {
        ParentProbe parent;
        HWND dtp = Picker(parent.hwnd());
        SYSTEMTIME st = Date(2024, 3, 5, 8, 15, 0);
        DateTime_SetSystemtime(dtp, GDT_VALID, &st);
        // Statics again, because the subclass function pointer cannot capture.
        static UINT s_at;
        static WNDPROC s_base;
        s_at = destroyAt;
        s_base = reinterpret_cast<WNDPROC>(GetWindowLongW(dtp, GWL_WNDPROC));
        // The calendar's MCN_SELECT reaches the picker itself; a subclass may end it there.
        SetWindowLongW(dtp, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                           // The subclass destroys the picker on the chosen code and returns
                           // without calling the base procedure.
                           if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == s_at) {
                               DestroyWindow(h);
                               return 0;
                           }
                           return CallWindowProcW(s_base, h, m, w, l);
                       }));
        parent.onNotify = [&](NMHDR* hdr) -> LRESULT {
            // The parent also destroys the picker on the same code; the IsWindow check skips this
            // if the subclass has already done it.
            if (hdr->code == destroyAt && IsWindow(dtp)) DestroyWindow(dtp);
            return 0;
        };
        t_.PumpUntilIdle();
        RECT r;
        GetWindowRect(dtp, &r);
        t_.Tap(r.right - 5, (r.top + r.bottom) / 2);
        HWND cal = DateTime_GetMonthCal(dtp);
        ASSERT_TRUE(cal);
        POINT day = Find(cal, MCHT_CALENDARDATE, Date(2024, 3, 20));
        t_.Tap(day.x, day.y);
        // Pumping after the tap lets any deferred work run, and then both windows must be gone.
        t_.PumpUntilIdle();
        EXPECT_FALSE(IsWindow(dtp)) << destroyAt;
        EXPECT_FALSE(IsWindow(cal)) << destroyAt;
    }
}

TEST_F(DateTimeControlTest, ATapOutsideTheCalendarClosesItWithoutAChange) {
    ParentProbe parent;
    HWND dtp = Picker(parent.hwnd());
    t_.PumpUntilIdle();
    RECT r;
    GetWindowRect(dtp, &r);
    t_.Tap(r.right - 5, (r.top + r.bottom) / 2);
    HWND cal = DateTime_GetMonthCal(dtp);
    ASSERT_TRUE(cal);
    parent.heard.clear();
    // No value was set, so the picker holds the pinned "now". A tap away from both windows closes
    // the calendar, sends only DTN_CLOSEUP, and leaves the date unchanged.
    t_.Tap(230, 300);
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{DTN_CLOSEUP}));
    EXPECT_FALSE(IsWindow(cal));
    SYSTEMTIME got{};
    DateTime_GetSystemtime(dtp, &got);
    EXPECT_EQ(Show(got).substr(0, 10), "2024-03-05");
}

TEST_F(DateTimeControlTest, KeysStepAndTypeTheFocusedField) {
    ParentProbe parent;
    HWND dtp = Picker(parent.hwnd());
    SYSTEMTIME st = Date(2024, 3, 5);
    DateTime_SetSystemtime(dtp, GDT_VALID, &st);
    SetFocus(dtp);
    t_.PumpUntilIdle();
    t_.Key("Up");     // the month: April
    t_.Key("Right");  // the day
    t_.Type(u"28");   // then on to the year
    t_.Type(u"1999");
    SYSTEMTIME got{};
    DateTime_GetSystemtime(dtp, &got);
    EXPECT_EQ(Show(got).substr(0, 10), "1999-04-28");
    int changes = 0;
    // Counts the DTN_DATETIMECHANGE codes among everything the parent heard.
    for (UINT code : parent.Codes()) changes += code == DTN_DATETIMECHANGE;
    EXPECT_EQ(changes, 4);  // April, the 2nd, the 28th, 1999 (the digits before it made no year)
}

TEST_F(DateTimeControlTest, CustomFormatsAndTheNoneBox) {
    ParentProbe parent;
    // DTS_SHOWNONE gives the picker a check box that can leave it without a value.
    HWND dtp = Picker(parent.hwnd(), DTS_SHOWNONE);
    SYSTEMTIME st = Date(2024, 3, 5);
    DateTime_SetSystemtime(dtp, GDT_VALID, &st);
    DateTime_SetFormat(dtp, u"ddd/MMM/dd/yyyy");
    EXPECT_EQ(Painted(dtp), u"Tue/Mar/05/2024");
    // A picture made only of a quoted literal draws just that text.
    DateTime_SetFormat(dtp, u"'Нет'");
    EXPECT_EQ(Painted(dtp), u"Нет");
    // A null format returns to the style's default, which is the en-US short date.
    DateTime_SetFormat(dtp, nullptr);
    EXPECT_EQ(Painted(dtp), u"3/5/2024");

    RECT r;
    GetWindowRect(dtp, &r);
    t_.Tap(r.left + 1 + 2 + 6, (r.top + r.bottom) / 2);  // the check box
    SYSTEMTIME got{};
    // Unchecking the box leaves no value, and the change is reported as the last notification.
    EXPECT_EQ(DateTime_GetSystemtime(dtp, &got), GDT_NONE);
    EXPECT_EQ(parent.Codes().back(), DTN_DATETIMECHANGE);
    // Setting a valid time checks the box again.
    EXPECT_TRUE(DateTime_SetSystemtime(dtp, GDT_VALID, &st));
    EXPECT_EQ(DateTime_GetSystemtime(dtp, &got), GDT_VALID);
    SYSTEMTIME bad = Date(2024, 3, 5);
    bad.wDay = 32;
    // Day 32 is refused.
    EXPECT_FALSE(DateTime_SetSystemtime(dtp, GDT_VALID, &bad));
}

// A colour's index is the whole wParam: one whose high half is set names no
// colour, and neither reads nor writes one.
TEST_F(DateTimeControlTest, AColourIndexBeyondTheSixColoursIsRefused) {
    ParentProbe parent;
    HWND cal = CreateWindowExW(0, MONTHCAL_CLASSW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 160, 160, parent.hwnd(), nullptr,
                               nullptr, nullptr);
    HWND dtp = Picker(parent.hwnd());
    // The low 32 bits of this value alone equal MCSC_TEXT, so only a check of the whole wParam
    // tells it apart from the text colour.
    const WPARAM wide = (WPARAM(1) << 32) | MCSC_TEXT;
    struct Case {
        HWND control;
        UINT set, get;
        LRESULT refused;
    } cases[] = {{cal, MCM_SETCOLOR, MCM_GETCOLOR, -1}, {dtp, DTM_SETMCCOLOR, DTM_GETMCCOLOR, LRESULT(CLR_INVALID)}};
    for (const Case& c : cases) {
        // A known text colour is set first. The last check shows that the refused set and get left
        // it in place.
        SendMessageW(c.control, c.set, MCSC_TEXT, RGB(1, 2, 3));
        EXPECT_EQ(SendMessageW(c.control, c.set, wide, RGB(4, 5, 6)), c.refused) << c.set;
        EXPECT_EQ(SendMessageW(c.control, c.get, wide, 0), c.refused) << c.get;
        EXPECT_EQ(SendMessageW(c.control, c.get, MCSC_TEXT, 0), LRESULT(RGB(1, 2, 3))) << c.get;
    }
}

}  // namespace
