// The calendar codec: tasks through iCalendar and vCalendar 1.0 and back,
// recurrence against libical's own expansion, what it refuses, the corpus of
// other producers' calendars, and python3-icalendar reading what we write.
#include <libical/ical.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "platform/base/codepage.h"
#include "platform/base/text.h"
#include "platform/kernel/testing_child.h"
#include "platform/stores/icalendar.h"
#include "platform/stores/recurrence.h"
#include "platform/stores/tests/poom_support.h"

namespace stores_test {
namespace {

using pim::RecurrenceValues;
using namespace std::string_view_literals;
using pim::TaskValues;

// Tests the calendar codec by turning task and appointment values into calendar text with
// icalendar::Write, reading that text back with icalendar::Read, and comparing the two through
// Show, which flattens every field into one string. Tasks and Rule build the sample values. ReadOk
// stops no test on a failed read; it only records the failure. StoreDays and LibicalDays expand
// one pattern two ways, the store's FirstOn walk and libical's RRULE iterator, and
// CheckAgainstLibical compares the days. Every Write is given the fixed stamp kStamp, so the same
// calendar always writes the same text, and the corpus test can compare two writes byte for byte.
constexpr time_t kStamp = 1'700'000'000;

// Reads the whole file in binary, so CR LF line ends and non-UTF-8 bytes reach the reader
// unchanged.
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A failed read is reported with the reader's error and the whole input, but the test goes on with
// whatever the calendar holds; use ASSERT on sizes afterwards before indexing.
icalendar::Calendar ReadOk(std::string_view text) {
    icalendar::Calendar c;
    vformat::ReadError e;
    EXPECT_TRUE(icalendar::Read(text, &c, &e)) << e.Text() << "\n" << text;
    return c;
}

// Puts every task field on one line, so a failing EXPECT_EQ shows all the fields side by side and
// the differing one is easy to find; dates print as their raw numeric values.
std::string Show(const TaskValues& t) {
    std::ostringstream o;
    o << Utf16ToUtf8(t.subject) << " | " << Utf16ToUtf8(t.body) << " | " << Utf16ToUtf8(t.categories) << " | "
      << t.startDate << " " << t.dueDate << " " << t.reminderTime << " imp " << t.importance << " sens "
      << t.sensitivity << " done " << t.complete << " rem " << t.reminderSet;
    if (t.recurrence) {
        const RecurrenceValues& r = *t.recurrence;
        o << " rec " << r.type << "/" << r.interval << "/" << r.dayOfWeekMask << "/" << r.dayOfMonth << "/"
          << r.instance << "/" << r.monthOfYear << " noEnd " << r.noEndDate << " end " << r.patternEndDate;
    }
    return o.str();
}

// The arguments follow the field order of RecurrenceValues; an end of 0 means the pattern never
// ends, so the end date is set to poom::NoDate() and noEndDate to true.
RecurrenceValues Rule(long type, long interval, long mask, long dom, long inst, long moy, DATE end = 0) {
    RecurrenceValues r;
    r.type = type;
    r.interval = interval;
    r.dayOfWeekMask = mask;
    r.dayOfMonth = dom;
    r.instance = inst;
    r.monthOfYear = moy;
    r.noEndDate = end == 0;
    r.patternEndDate = end == 0 ? poom::NoDate() : end;
    return r;
}

// Tasks with every field, in the forms the store holds them: a recurring
// task starts on its first occurrence.
std::vector<TaskValues> Tasks() {
    // Each text has characters that iCalendar text must escape (comma, semicolon, backslash,
    // newline) and non-ASCII script, so escaping and UTF-8 are both tested.
    std::vector<TaskValues> out;
    const std::u16string texts[] = {u"Купить хлеб, молоко; сыр", u"회의 준비\n자료, 정리; 끝", u"a\\b;c,d",
                                    u"Первая строка\nвторая строка"};
    // One row per pattern kind, with and without an end, including month days 30 and 31 that some
    // months lack.
    struct Recur {
        DATE start;
        std::optional<RecurrenceValues> rule;
    } recurs[] = {
        {Date(2024, 3, 4), std::nullopt},
        {Date(2024, 3, 4), Rule(olRecursDaily, 1, 0, 1, 1, 1)},
        {Date(2024, 3, 4), Rule(olRecursDaily, 3, 0, 1, 1, 1, Date(2024, 6, 1))},
        {Date(2024, 3, 4), Rule(olRecursDaily, 1, 0x3E, 1, 1, 1)},  // weekdays
        {Date(2024, 3, 5), Rule(olRecursWeekly, 2, 0x24, 1, 1, 1, Date(2025, 1, 1))},
        {Date(2024, 3, 15), Rule(olRecursMonthly, 1, 0, 15, 1, 1)},
        {Date(2024, 3, 31), Rule(olRecursMonthly, 2, 0, 31, 1, 1, Date(2026, 1, 1))},
        {Date(2024, 3, 30), Rule(olRecursMonthly, 1, 0, 30, 1, 1)},
        {Date(2024, 3, 12), Rule(olRecursMonthNth, 1, 0x04, 1, 2, 1)},
        {Date(2024, 3, 29), Rule(olRecursMonthNth, 3, 0x20, 1, 5, 1)},
        {Date(2024, 7, 4), Rule(olRecursYearly, 1, 0, 4, 1, 7)},
        {Date(2024, 11, 28), Rule(olRecursYearNth, 1, 0x10, 1, 4, 11, Date(2030, 12, 31))},
    };
    // i turns the other fields through their values, so the rows together cover every combination
    // the round trip must keep.
    int i = 0;
    for (const Recur& rc : recurs) {
        TaskValues t;
        // Subject and body take neighbouring texts, so no task has the same text in both.
        t.subject = texts[size_t(i) % 4];
        t.body = texts[size_t(i + 1) % 4];
        t.categories = i % 2 ? u"Работа,개인" : u"";
        t.startDate = rc.start;
        // Every third task, counting from i = 0, has no due date; the others are due two days
        // after the start.
        t.dueDate = i % 3 ? rc.start + 2 : poom::NoDate();
        // Importance takes the values 0, 1 and 2 in turn, and sensitivity 0 to 3.
        t.importance = i % 3;
        t.sensitivity = i % 4;
        t.complete = !rc.rule && i % 3 == 0;  // completing a recurring task moves it on
        t.reminderSet = i % 2 == 0;
        // 0.375 of a day is 9:00, so the reminder is at nine in the morning of the start day.
        t.reminderTime = t.reminderSet ? rc.start + 0.375 : poom::NoDate();
        t.recurrence = rc.rule;
        out.push_back(t);
        ++i;
    }
    TaskValues plain;  // nothing but a subject
    plain.subject = u"x";
    out.push_back(plain);
    return out;
}

TEST(ICalendarRoundTrip, EveryFieldInBothFormats) {
    // Each format is written and read separately; an appointment goes along to show that the two
    // kinds of item do not mix.
    for (icalendar::Format f : {icalendar::Format::ICalendar, icalendar::Format::VCalendar}) {
        icalendar::Calendar cal;
        cal.tasks = Tasks();
        pim::AppointmentValues meeting;
        meeting.uid = u"meeting-1@example.org";
        meeting.subject = u"Встреча, 회의";
        meeting.start = Date(2024, 5, 6, 14, 30);
        cal.appointments.push_back(meeting);
        const std::string text = icalendar::Write(cal, f, kStamp);
        // The reader must name nothing as left out, and the tasks must come back in the same
        // order, so they can be compared by index.
        icalendar::Calendar back = ReadOk(text);
        EXPECT_EQ(back.skipped, 0) << text;
        ASSERT_EQ(back.tasks.size(), cal.tasks.size()) << text;
        for (size_t i = 0; i < cal.tasks.size(); ++i) {
            TaskValues want = cal.tasks[i];
            // 1.0 has no daily rule on weekdays: every week on those days gives the same days.
            if (f == icalendar::Format::VCalendar && want.recurrence && want.recurrence->type == olRecursDaily &&
                want.recurrence->dayOfWeekMask != 0)
                want.recurrence->type = olRecursWeekly;
            EXPECT_EQ(Show(back.tasks[i]), Show(want)) << "task " << i << " format " << int(f);
        }
        ASSERT_EQ(back.appointments.size(), 1u);
        // Appointments are compared with their own operator==, not through Show.
        EXPECT_TRUE(back.appointments[0] == meeting);
    }
}

// The appointment form of Show, with the same layout as the task form, so a mismatch shows every
// field.
std::string Show(const pim::AppointmentValues& e) {
    std::ostringstream o;
    o << Utf16ToUtf8(e.uid) << " | " << Utf16ToUtf8(e.subject) << " | " << Utf16ToUtf8(e.location) << " | "
      << Utf16ToUtf8(e.body) << " | " << Utf16ToUtf8(e.categories) << " | " << e.start << " " << e.end << " all day "
      << e.allDay << " rem " << e.reminderSet << "/" << e.reminderMinutes;
    if (e.recurrence) {
        const RecurrenceValues& r = *e.recurrence;
        o << " rec " << r.type << "/" << r.interval << "/" << r.dayOfWeekMask << "/" << r.dayOfMonth << "/"
          << r.instance << "/" << r.monthOfYear << " noEnd " << r.noEndDate << " end " << r.patternEndDate;
    }
    return o.str();
}

// An appointment goes out with everything the store holds of it, and comes
// back the same, in both formats: a timed one with its end, place, notes,
// categories, reminder and weekly pattern; an all-day one over two days,
// yearly; a moment with no end.
TEST(ICalendarRoundTrip, AppointmentsKeepEveryField) {
    // Three kinds of appointment: a timed one with every field, an all-day one spanning two days
    // that repeats yearly, and one with a start and no end.
    std::vector<pim::AppointmentValues> events(3);
    events[0].uid = u"e-1";
    events[0].subject = u"Planning";
    events[0].location = u"Room 4; east wing";
    events[0].body = u"Bring the figures,\nand the plan";
    events[0].categories = u"Work,Ежегодное";
    events[0].start = Date(2025, 6, 2, 9, 30);
    events[0].end = Date(2025, 6, 2, 11);
    events[0].reminderSet = true;
    events[0].reminderMinutes = 45;
    events[0].recurrence = Rule(olRecursWeekly, 1, 2, 1, 1, 1, Date(2025, 8, 25));
    events[0].recurrence->noEndDate = false;
    events[1].uid = u"e-2";
    events[1].subject = u"Holiday";
    events[1].start = Date(2025, 3, 1);
    events[1].end = Date(2025, 3, 3);
    events[1].allDay = true;
    events[1].recurrence = Rule(olRecursYearly, 1, 0, 1, 1, 3);
    events[2].uid = u"e-3";
    events[2].subject = u"Call";
    events[2].start = Date(2025, 6, 4, 14);
    // The same events go through both formats, and each must come back equal field by field, in
    // order.
    for (icalendar::Format f : {icalendar::Format::ICalendar, icalendar::Format::VCalendar}) {
        icalendar::Calendar cal;
        cal.appointments = events;
        const std::string text = icalendar::Write(cal, f, kStamp);
        const icalendar::Calendar back = ReadOk(text);
        EXPECT_EQ(back.skipped, 0) << text;
        ASSERT_EQ(back.appointments.size(), events.size()) << text;
        for (size_t i = 0; i < events.size(); ++i)
            EXPECT_EQ(Show(back.appointments[i]), Show(events[i])) << "event " << i << " format " << int(f) << "\n"
                                                                   << text;
    }
}

// What other programs write of an event: an end or a duration, a day, an
// alarm before the start; an end before the start is none, and counted.
TEST(ICalendarRead, EventsOfOtherProducers) {
    // Event a gives its length as a DURATION and has an alarm before its start; b is a bare date;
    // c ends before it starts.
    const icalendar::Calendar c = ReadOk(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
        "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20250601T100000\r\nDURATION:PT90M\r\nLOCATION:Hall\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:b\r\nDTSTART;VALUE=DATE:20250601\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:c\r\nDTSTART:20250601T100000\r\nDTEND:20250601T090000\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n");
    ASSERT_EQ(c.appointments.size(), 3u);
    // DTSTART 10:00 plus PT90M gives an end of 11:30.
    EXPECT_EQ(c.appointments[0].end, Date(2025, 6, 1, 11, 30));
    EXPECT_EQ(c.appointments[0].location, u"Hall");
    EXPECT_TRUE(c.appointments[0].reminderSet);
    // A TRIGGER of -PT10M reads as a reminder 10 minutes before the start.
    EXPECT_EQ(c.appointments[0].reminderMinutes, 10);
    EXPECT_TRUE(c.appointments[1].allDay);
    // A date with no end reads as an all-day event that ends at the start of the next day.
    EXPECT_EQ(c.appointments[1].end, Date(2025, 6, 2));
    // The backwards DTEND is dropped, and it is the only name in skippedNames.
    EXPECT_EQ(c.appointments[2].end, poom::NoDate());
    EXPECT_EQ(c.skippedNames, std::vector<std::string>{"DTEND"});
}

TEST(ICalendarRead, WhatAnotherProducerWrites) {
    // A VTODO whose due time comes from DTSTART plus DURATION, with repeated CATEGORIES, two
    // alarms, an EXDATE and a VJOURNAL that the store cannot hold.
    icalendar::Calendar c = ReadOk(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n"
        "BEGIN:VTODO\r\nUID:1\r\nSUMMARY:Pay\\, then file\r\nDTSTART;VALUE=DATE:20240110\r\nDURATION:P2D\r\n"
        "PRIORITY:3\r\nCOMPLETED:20240111T100000Z\r\nCATEGORIES:A,B\r\nCATEGORIES:C\r\n"
        "RRULE:FREQ=MONTHLY;BYDAY=-1FR;COUNT=3\r\nEXDATE;VALUE=DATE:20240223\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\n"
        "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT2H\r\nEND:VALARM\r\nEND:VTODO\r\n"
        "BEGIN:VJOURNAL\r\nSUMMARY:j\r\nEND:VJOURNAL\r\nEND:VCALENDAR\r\n");
    ASSERT_EQ(c.tasks.size(), 1u);
    const TaskValues& t = c.tasks[0];
    // The escaped comma in SUMMARY reads as a plain comma.
    EXPECT_EQ(t.subject, u"Pay, then file");
    // The start date 20240110 plus P2D gives a due date of the 12th.
    EXPECT_EQ(t.dueDate, Date(2024, 1, 12));
    // PRIORITY 3 reads as importance 2.
    EXPECT_EQ(t.importance, 2);
    EXPECT_TRUE(t.complete);
    // Categories from separate lines are joined into one comma-separated list.
    EXPECT_EQ(t.categories, u"A,B,C");
    EXPECT_TRUE(t.reminderSet);
    // The DISPLAY alarm's -PT1H, counted from a midnight start, gives 23:00 on the day before; the
    // AUDIO alarm is not kept.
    EXPECT_EQ(t.reminderTime, Date(2024, 1, 9, 23, 0));
    ASSERT_TRUE(t.recurrence);
    // BYDAY=-1FR, the last Friday, reads as instance 5 with mask 0x20.
    EXPECT_EQ(t.recurrence->type, olRecursMonthNth);
    EXPECT_EQ(t.recurrence->instance, 5);
    EXPECT_EQ(t.recurrence->dayOfWeekMask, 0x20);
    EXPECT_EQ(t.recurrence->patternEndDate, Date(2024, 3, 29));  // the third occurrence
    // The completion's date is not held: named with the rest.
    EXPECT_EQ(c.skipped, 4);
    // Each kind of dropped item is named once, in this order, and the skipped count matches the
    // number of names.
    EXPECT_EQ(c.skippedNames, (std::vector<std::string>{"COMPLETED", "EXDATE", "VALARM", "VJOURNAL"}));
}

// An empty text, as calendar programs write for an event without notes, is
// no text: the item reads, with nothing left out.
TEST(ICalendarRead, AnEmptyTextIsNoText) {
    // The SUMMARY holds only a tab and the DESCRIPTION and LOCATION are empty; all of them must
    // read as empty text and not count as skipped.
    icalendar::Calendar c = ReadOk(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n"
        "BEGIN:VTODO\r\nUID:1\r\nSUMMARY:\t\r\nDESCRIPTION:\r\nEND:VTODO\r\n"
        "BEGIN:VEVENT\r\nUID:2\r\nDTSTART:20240110T100000Z\r\nSUMMARY:Talk\r\nDESCRIPTION:\r\nLOCATION:\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_EQ(c.tasks.size(), 1u);
    EXPECT_EQ(c.tasks[0].subject, u"");
    EXPECT_EQ(c.tasks[0].body, u"");
    ASSERT_EQ(c.appointments.size(), 1u);
    EXPECT_EQ(c.appointments[0].subject, u"Talk");
    EXPECT_EQ(c.skipped, 0) << testing::PrintToString(c.skippedNames);
}

// A property libical cannot read and the store does not keep leaves the item
// readable and counts once as left out.
TEST(ICalendarRead, AnUnreadablePropertyTheStoreDoesNotKeepCountsOnce) {
    // The GEO value is not two numbers, and GEO is not kept by the store.
    icalendar::Calendar c = ReadOk(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n"
        "BEGIN:VTODO\r\nUID:1\r\nSUMMARY:Call\r\nGEO:north;west\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    ASSERT_EQ(c.tasks.size(), 1u);
    EXPECT_EQ(c.tasks[0].subject, u"Call");
    EXPECT_EQ(c.skipped, 1) << testing::PrintToString(c.skippedNames);
}

// A zoned time is read against the time zone of its own calendar, wherever
// in that calendar the zone stands; two calendars of one file may each give
// the same zone name another offset.
TEST(ICalendarRead, ZonedTimesFollowTheirOwnCalendarsZone) {
    // Builds a VTIMEZONE named Here with a single fixed offset.
    auto zone = [](const char* offset) {
        return std::string("BEGIN:VTIMEZONE\r\nTZID:Here\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n") +
               "TZOFFSETFROM:" + offset + "\r\nTZOFFSETTO:" + offset + "\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    };
    auto task = [](const char* subject) {
        return std::string("BEGIN:VTODO\r\nSUMMARY:") + subject + "\r\nDUE;TZID=Here:20240301T090000\r\nEND:VTODO\r\n";
    };
    // Two calendars in one text, both naming the zone Here: in the first the zone comes after the
    // task that uses it, in the second before.
    const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + task("zone after") + zone("+0300") +
                             "END:VCALENDAR\r\nBEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + zone("+0500") +
                             task("zone before") + "END:VCALENDAR\r\n";
    icalendar::Calendar c = ReadOk(text);
    ASSERT_EQ(c.tasks.size(), 2u);
    // 06:00 and 04:00 UTC: two hours apart in any local time.
    EXPECT_NEAR((c.tasks[0].dueDate - c.tasks[1].dueDate) * 24, 2.0, 1e-6);
    EXPECT_EQ(c.skipped, 0);
}

TEST(ICalendarRead, RulesTheStoreCannotHoldAreCounted) {
    // Each rule is valid iCalendar but has no matching store pattern: an hourly frequency, a
    // yearly interval, several month days, an hour, two different weekday instances, a week start.
    const char* rules[] = {"FREQ=HOURLY",         "FREQ=YEARLY;INTERVAL=2",     "FREQ=MONTHLY;BYMONTHDAY=1,15",
                           "FREQ=DAILY;BYHOUR=9", "FREQ=MONTHLY;BYDAY=1MO,2TU", "FREQ=WEEKLY;INTERVAL=2;WKST=MO"};
    for (const char* rule : rules) {
        // Bare LF line ends are used here, so they must read as well as CR LF.
        const std::string text = std::string("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTODO\nSUMMARY:s\n") +
                                 "DTSTART;VALUE=DATE:20240110\nRRULE:" + rule + "\nEND:VTODO\nEND:VCALENDAR\n";
        icalendar::Calendar c = ReadOk(text);
        ASSERT_EQ(c.tasks.size(), 1u) << rule;
        // The task is still read, without its recurrence, and RRULE is the only name left out.
        EXPECT_FALSE(c.tasks[0].recurrence) << rule;
        EXPECT_EQ(c.skippedNames, std::vector<std::string>{"RRULE"}) << rule;
    }
}

// Dates past the year 3000 (libical's last) are left out in vCalendar too, so
// what is read writes as iCalendar that reads again.
TEST(ICalendarRead, DatesPastWhatICalendarHoldsAreLeftOut) {
    const std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VTODO\r\nSUMMARY:x\r\nDTSTART:30380912T000000\r\n"
        "DUE:20240110T000000\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    // The vCalendar 1.0 DTSTART in year 3038 is dropped and named, while the ordinary DUE is kept.
    icalendar::Calendar c = ReadOk(text);
    ASSERT_EQ(c.tasks.size(), 1u);
    EXPECT_EQ(c.tasks[0].startDate, poom::NoDate());
    EXPECT_EQ(c.skippedNames, std::vector<std::string>{"DTSTART"});
    // Writing what was read as iCalendar, with stamp 0, must give text that reads again with the
    // same due date.
    icalendar::Calendar back = ReadOk(icalendar::Write(c, icalendar::Format::ICalendar, 0));
    ASSERT_EQ(back.tasks.size(), 1u);
    EXPECT_EQ(back.tasks[0].dueDate, c.tasks[0].dueDate);
}

TEST(ICalendarWrite, StoredDatesPastWhatICalendarHoldsGoOutAsNone) {
    icalendar::Calendar cal;
    TaskValues t;
    t.subject = u"far";
    // The start in year 3500, the reminder in year 3500 and the appointment in year 4000 are all
    // past what iCalendar can hold; the due date is within it.
    t.startDate = Date(3500, 1, 2, 0, 0);
    t.dueDate = Date(2024, 1, 10, 0, 0);
    t.reminderSet = true;
    t.reminderTime = Date(3500, 1, 1, 9, 0);
    cal.tasks.push_back(t);
    pim::AppointmentValues far;
    far.subject = u"later";
    far.start = Date(4000, 6, 1, 10, 0);
    cal.appointments.push_back(far);
    for (icalendar::Format f : {icalendar::Format::ICalendar, icalendar::Format::VCalendar}) {
        const std::string text = icalendar::Write(cal, f, kStamp);
        // A date that cannot be held must be left out entirely, not written as a date of year
        // zero.
        EXPECT_EQ(text.find(":00000000"), std::string::npos) << text;  // no year 0
        icalendar::Calendar back = ReadOk(text);
        ASSERT_EQ(back.tasks.size(), 1u) << text;
        EXPECT_EQ(back.tasks[0].startDate, poom::NoDate());
        EXPECT_EQ(back.tasks[0].dueDate, t.dueDate);
        ASSERT_EQ(back.appointments.size(), 1u) << text;
        EXPECT_EQ(back.appointments[0].start, poom::NoDate());
    }
}

// A calendar not in UTF-8 was written in a device's code page: read in this
// device's, and said.
TEST(ICalendarRead, TextNotInUtf8IsReadInTheDevicesCodePageAndSaid) {
    // Keeps the process code page, and restores it before any assertion, so an early return from a
    // failed ASSERT cannot leave code page 1251 in place for later tests.
    const UINT was = GetACP();
    SetACPForProcess(1251);
    icalendar::Calendar c;
    vformat::ReadError e;
    // The SUMMARY bytes are not valid UTF-8, so the reader must fall back to the process code page
    // and set recoded.
    const bool ok = icalendar::Read(
        "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTODO\nSUMMARY:\xC8\xE2\xE0\xED\nEND:VTODO\nEND:VCALENDAR\n", &c, &e);
    SetACPForProcess(was);
    ASSERT_TRUE(ok) << e.Text();
    ASSERT_EQ(c.tasks.size(), 1u);
    EXPECT_EQ(c.tasks[0].subject, u"Иван");
    EXPECT_TRUE(c.recoded);
}

TEST(ICalendarRead, RefusesWhatIsNotACalendar) {
    // In order: no text, a vCard, an unclosed VTODO, a bad date, a line with no colon, content
    // after the calendar ends, and a NUL byte.
    const std::string_view bad[] = {
        "",
        "BEGIN:VCARD\nVERSION:3.0\nEND:VCARD",
        "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTODO\nSUMMARY:x\nEND:VCALENDAR",  // VTODO never ended
        "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTODO\nDTSTART:notadate\nEND:VTODO\nEND:VCALENDAR",
        "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTODO\nnot a line\nEND:VTODO\nEND:VCALENDAR",
        "BEGIN:VCALENDAR\nVERSION:2.0\nEND:VCALENDAR\nSUMMARY:after",
        "BEGIN:VCALENDAR\nVERSION:1.0\nBEGIN:VTODO\nSUMMARY:x\0y\nEND:VTODO\nEND:VCALENDAR"sv,  // a NUL in a text
    };
    for (std::string_view text : bad) {
        icalendar::Calendar c;
        vformat::ReadError e;
        EXPECT_FALSE(icalendar::Read(text, &c, &e)) << text;
        // A refused read must leave no tasks behind and must give a reason.
        EXPECT_TRUE(c.tasks.empty());
        EXPECT_FALSE(e.what.empty()) << text;
    }
}

// A line of more parameters than libical reads (it takes the rest for the
// value, and its time grows with their square) is refused; as many as it
// reads are read as ever.
TEST(ICalendarRead, ALineOfTooManyParametersIsRefused) {
    // Three kinds of parameter: an unknown X- name, a known one, and one that libical parses
    // itself; each is tried at 100, 101 and 20000 copies.
    for (const char* parameter : {";X-P=v", ";TYPE=a", ";LANGUAGE=en"}) {
        for (const size_t count : {size_t(100), size_t(101), size_t(20000)}) {
            std::string line = "SUMMARY";
            for (size_t i = 0; i < count; ++i) line += parameter;
            const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:u\r\n" + line +
                                     ":Call\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
            icalendar::Calendar c;
            vformat::ReadError e;
            const bool read = icalendar::Read(text, &c, &e);
            // Up to 100 parameters is read and 101 is refused, so the limit is exactly 100.
            EXPECT_EQ(read, count <= 100) << parameter << " " << count;
            if (read) {
                ASSERT_EQ(c.tasks.size(), 1u);
                EXPECT_TRUE(c.tasks[0].subject == u"Call") << parameter << " " << count;  // the parameters not in it
            } else {
                // The SUMMARY line is the fifth line of the text: VCALENDAR, VERSION, VTODO, UID,
                // then SUMMARY.
                EXPECT_EQ(e.line, 5);
                EXPECT_EQ(e.what, "a line with more than 100 parameters");
            }
        }
    }
}

// Store tests run under PoomTest, which supplies the app used to create items.
class ICalendarStore : public PoomTest {};

// Store, then file, then a fresh task: every field equal, the pattern's too.
TEST_F(ICalendarStore, TasksThroughFileAndStore) {
    for (const TaskValues& want : Tasks()) {
        // Creates a new task item, writes v into it, saves it and reads it back into back; an
        // ASSERT failure inside returns only from this lambda, and the test goes on.
        auto saveNew = [&](const TaskValues& v, TaskValues* back) {
            Ptr<IDispatch> item;
            ASSERT_EQ(app->CreateItem(olTaskItem, item.out()), S_OK);
            Ptr<ITask> task;
            ASSERT_EQ(As(item.get(), IID_ITask, &task), S_OK);
            ASSERT_EQ(pim::PutTask(v, task.get()), S_OK);
            ASSERT_EQ(task->Save(), S_OK);
            ASSERT_EQ(pim::GetTask(task.get(), back), S_OK);
        };
        TaskValues stored;
        // The store must hold the sample exactly before the file step is checked, so a difference
        // found later belongs to the codec.
        saveNew(want, &stored);
        EXPECT_EQ(Show(stored), Show(want));
        icalendar::Calendar cal;
        cal.tasks.push_back(stored);
        icalendar::Calendar file = ReadOk(icalendar::Write(cal, icalendar::Format::ICalendar, kStamp));
        ASSERT_EQ(file.tasks.size(), 1u);
        TaskValues again;
        saveNew(file.tasks[0], &again);
        // The value read from the file, saved into a fresh task, must read back equal to what the
        // store first held.
        EXPECT_EQ(Show(again), Show(stored));
    }
}

// The store's occurrences from the task's start, as many as `n`.
std::vector<int64_t> StoreDays(const RecurrenceValues& r, int64_t anchor, int n) {
    // The store's pattern is built from the same six fields the task holds.
    recurrence::Pattern p{r.type, r.interval, r.dayOfWeekMask, r.dayOfMonth, r.instance, r.monthOfYear};
    int64_t endDay = INT64_MAX;
    // The end date is turned into a count of days from 1601, the same count FirstOn returns; a day
    // equal to the end is still included.
    if (!r.noEndDate) {
        pim::CivilTime c;
        pim::ToCivil(r.patternEndDate, &c);
        endDay = timeconv::DaysFrom1601(c.year, c.month, c.day);
    }
    std::vector<int64_t> out;
    int64_t from = anchor;
    const int weekday = timeconv::DayOfWeek(anchor);
    // Each step asks FirstOn for the first occurrence on or after from and moves from to the next
    // day, so no day repeats; the walk stops at n days, when no day is found, or after the end.
    while (int(out.size()) < n) {
        auto d = recurrence::FirstOn(p, anchor, weekday, from);
        if (!d || *d > endDay) break;
        out.push_back(*d);
        from = *d + 1;
    }
    return out;
}

// libical's expansion of the RRULE we wrote, from the DTSTART we wrote.
std::vector<int64_t> LibicalDays(const std::string& text, int n) {
    std::vector<int64_t> out;
    // Parses the written text with libical itself, not with the codec, and expands the first
    // VTODO's RRULE.
    icalcomponent* root = icalparser_parse_string(text.c_str());
    if (!root) return out;
    icalcomponent* todo = icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT);
    icalproperty* rrule = todo ? icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY) : nullptr;
    if (rrule) {
        // The iterator starts at the task's DTSTART; a null time from next marks the end of the
        // rule, whether by COUNT or UNTIL.
        icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(rrule), icalcomponent_get_dtstart(todo));
        for (int i = 0; it && i < n; ++i) {
            const icaltimetype t = icalrecur_iterator_next(it);
            if (icaltime_is_null_time(t)) break;
            out.push_back(timeconv::DaysFrom1601(t.year, t.month, t.day));
        }
        if (it) icalrecur_iterator_free(it);
    }
    icalcomponent_free(root);
    return out;
}

// Writes a recurring task starting on its first occurrence from `anchor`;
// the store's next 50 days equal libical's, and the pattern reads back equal.
bool CheckAgainstLibical(const RecurrenceValues& r, int64_t anchorDay, const std::string& label) {
    // Fifty days from the given anchor; an empty list means the pattern ends before its first day,
    // and the check returns false so callers can count such patterns.
    const std::vector<int64_t> store = StoreDays(r, anchorDay, 50);
    if (store.empty()) return false;  // a pattern that gives no day before its end
    int y, m, d;
    // The task is written starting on the first occurrence, as the store holds recurring tasks.
    timeconv::DateOfDay(store[0], &y, &m, &d);
    TaskValues t;
    t.subject = u"r";
    t.startDate = Date(y, m, d);
    t.recurrence = r;
    icalendar::Calendar cal;
    cal.tasks.push_back(t);
    const std::string text = icalendar::Write(cal, icalendar::Format::ICalendar, kStamp);
    // The store counts from the first occurrence on as libical does.
    EXPECT_EQ(StoreDays(r, store[0], 50), store) << label;
    EXPECT_EQ(LibicalDays(text, 50), store) << label << "\n" << text;
    icalendar::Calendar back = ReadOk(text);
    EXPECT_TRUE(back.tasks.size() == 1 && back.tasks[0].recurrence) << label << "\n" << text;
    // Returns true once days were found even if a later check fails; the failures are recorded
    // through EXPECT, and the return value only says whether days existed.
    if (back.tasks.size() != 1 || !back.tasks[0].recurrence) return true;
    // The pattern reads back to the same days (a weekly mask of 0 reads as the start's day).
    EXPECT_EQ(StoreDays(*back.tasks[0].recurrence, store[0], 50), store) << label << "\n" << text;
    // vCalendar 1.0 keeps the same pattern too.
    icalendar::Calendar back10 = ReadOk(icalendar::Write(cal, icalendar::Format::VCalendar, kStamp));
    EXPECT_TRUE(back10.tasks.size() == 1 && back10.tasks[0].recurrence) << label;
    if (back10.tasks.size() != 1 || !back10.tasks[0].recurrence) return true;
    EXPECT_EQ(StoreDays(*back10.tasks[0].recurrence, store[0], 50), store) << label << " (1.0)";
    return true;
}

TEST(ICalendarRecurrence, TableAgreesWithLibical) {
    // The anchor is the last day of a month, so the month-day-31 and month-day-29 rows must find
    // the right days in shorter months.
    const int64_t anchor = timeconv::DaysFrom1601(2024, 1, 31);
    const RecurrenceValues table[] = {
        // clang-format off
        Rule(olRecursDaily, 1, 0, 1, 1, 1),          Rule(olRecursDaily, 5, 0, 1, 1, 1),
        Rule(olRecursDaily, 1, 0x41, 1, 1, 1),       Rule(olRecursWeekly, 1, 0, 1, 1, 1),
        Rule(olRecursWeekly, 3, 0x2A, 1, 1, 1),      Rule(olRecursMonthly, 1, 0, 31, 1, 1),
        Rule(olRecursMonthly, 1, 0, 29, 1, 1),       Rule(olRecursMonthly, 4, 0, 1, 1, 1),
        Rule(olRecursMonthNth, 1, 0x02, 1, 1, 1),    Rule(olRecursMonthNth, 2, 0x41, 1, 5, 1),
        Rule(olRecursMonthNth, 1, 0x3E, 1, 3, 1),    Rule(olRecursYearly, 1, 0, 29, 1, 2),
        Rule(olRecursYearly, 1, 0, 31, 1, 12),       Rule(olRecursYearNth, 1, 0x01, 1, 5, 3),
        // clang-format on
        Rule(olRecursDaily, 2, 0, 1, 1, 1, Date(2024, 2, 20)),
        Rule(olRecursWeekly, 1, 0x7F, 1, 1, 1, Date(2024, 2, 3)),
    };
    // A false result means the row gave no day before its end, which no row in this table should.
    for (size_t i = 0; i < std::size(table); ++i)
        EXPECT_TRUE(CheckAgainstLibical(table[i], anchor, "row " + std::to_string(i))) << "row " << i << " gives days";
}

TEST(ICalendarRecurrence, RandomPatternsAgreeWithLibical) {
    // A fixed seed, so each run tries the same 1000 patterns and a failure can be repeated.
    std::mt19937 rng(20241216);
    auto pick = [&](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(rng); };
    const long types[] = {olRecursDaily,    olRecursWeekly, olRecursMonthly,
                          olRecursMonthNth, olRecursYearly, olRecursYearNth};
    int checked = 0;
    for (int i = 0; i < 1000; ++i) {
        RecurrenceValues r;
        r.type = types[pick(0, 5)];
        // One pattern in four gets an interval from 1 to 99, the rest from 1 to 4.
        r.interval = pick(0, 3) == 0 ? pick(1, 99) : pick(1, 4);
        // A quarter of the patterns get no weekday mask, except the Nth types, which always get
        // one from 1 to 127.
        r.dayOfWeekMask = pick(0, 3) == 0 && r.type != olRecursMonthNth && r.type != olRecursYearNth ? 0 : pick(1, 127);
        if (r.type == olRecursDaily && pick(0, 1)) r.dayOfWeekMask = 0;
        r.dayOfMonth = pick(1, 31);
        r.instance = pick(1, 5);
        r.monthOfYear = pick(1, 12);
        // Days up to the 28th only, so every month has the anchor day.
        const int64_t anchor = timeconv::DaysFrom1601(int(pick(1990, 2060)), int(pick(1, 12)), int(pick(1, 28)));
        // One pattern in three gets an end between 30 and 4000 days after the anchor.
        r.noEndDate = pick(0, 2) != 0;
        r.patternEndDate = poom::NoDate();
        if (!r.noEndDate) {
            int y, m, d;
            timeconv::DateOfDay(anchor + pick(30, 4000), &y, &m, &d);
            r.patternEndDate = Date(y, m, d);
        }
        checked += CheckAgainstLibical(r, anchor, "random " + std::to_string(i));
        // Stops at the first failing pattern, so one fault does not repeat across hundreds of
        // reports.
        if (HasFailure()) break;
    }
    // At least 950 of the 1000 patterns must give days, so an empty expansion is never allowed to
    // pass as agreement.
    EXPECT_GE(checked, 950);  // patterns that give no day before their end are few
}

// The corpus directory is set at build time; when it is empty the corpus tests find no files and
// skip.
const std::filesystem::path kCorpus = PIM_CORPUS_DIR;

std::vector<std::filesystem::path> CorpusFiles() {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    if (kCorpus.empty()) return out;
    // The error code is passed in, so a missing or unreadable directory ends the walk instead of
    // throwing.
    for (auto& e : std::filesystem::recursive_directory_iterator(kCorpus, ec))
        if (e.path().extension() == ".ics" || e.path().extension() == ".vcs") out.push_back(e.path());
    // Sorted, so the files are read, and refusals printed, in the same order on each run.
    std::sort(out.begin(), out.end());
    return out;
}

// Every calendar of the other producers is read or refused with a reason, and
// what is read writes again to a file that reads back to the same items.
TEST(ICalendarCorpus, ReadsOrRefusesAndWritesBackEqual) {
    const auto files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << kCorpus;
    int read = 0, refused = 0;
    for (const auto& f : files) {
        icalendar::Calendar c;
        vformat::ReadError e;
        // A refusal is allowed, but it must carry a reason, which is printed for inspection.
        if (!icalendar::Read(Slurp(f), &c, &e)) {
            EXPECT_FALSE(e.what.empty()) << f;
            std::cout << "refused " << f.filename().string() << ": " << e.Text() << "\n";
            ++refused;
            continue;
        }
        ++read;
        const std::string again = icalendar::Write(c, icalendar::Format::ICalendar, kStamp);
        icalendar::Calendar c2 = ReadOk(again);
        // An item without a uid was written with one made for it.
        for (size_t i = 0; i < c.appointments.size() && i < c2.appointments.size(); ++i)
            if (c.appointments[i].uid.empty()) c2.appointments[i].uid.clear();
        // Text we wrote must read back with nothing left out and with the same items.
        EXPECT_EQ(c2.skipped, 0) << f << "\n" << again;
        ASSERT_EQ(c2.tasks.size(), c.tasks.size()) << f;
        for (size_t i = 0; i < c.tasks.size(); ++i) EXPECT_EQ(Show(c2.tasks[i]), Show(c.tasks[i])) << f;
        ASSERT_EQ(c2.appointments.size(), c.appointments.size()) << f;
        for (size_t i = 0; i < c.appointments.size(); ++i) EXPECT_TRUE(c2.appointments[i] == c.appointments[i]) << f;
        // A second write must give exactly the same text as the first, so writing repeats once a
        // calendar has been through the codec.
        EXPECT_EQ(icalendar::Write(c2, icalendar::Format::ICalendar, kStamp), again) << f;
    }
    std::cout << files.size() << " calendars: " << read << " read, " << refused << " refused\n";
    // At least half of the corpus files must be read, not refused.
    EXPECT_GE(read, int(files.size()) / 2);
}

// python3-icalendar reads what we write to the same values.
TEST(ICalendarPeer, PythonIcalendarReadsOurFiles) {
    // The test skips unless the python3-icalendar package is found at the system path.
    if (!std::filesystem::exists("/usr/lib/python3/dist-packages/icalendar"))
        GTEST_SKIP() << "python3-icalendar missing";
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("ical_peer_" + std::to_string(getpid()) + ".ics");
    icalendar::Calendar cal;
    cal.tasks = Tasks();
    // Adds the tasks read from the corpus, so the peer also reads what other producers' tasks
    // become after our write.
    for (const auto& f : CorpusFiles()) {
        icalendar::Calendar c;
        vformat::ReadError e;
        if (icalendar::Read(Slurp(f), &c, &e)) cal.tasks.insert(cal.tasks.end(), c.tasks.begin(), c.tasks.end());
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the child reads it.
    std::ofstream(file, std::ios::binary) << icalendar::Write(cal, icalendar::Format::ICalendar, kStamp);
    device::ChildResult r = device::RunChild(
        {"/usr/bin/python3", SUITE_SOURCE_DIR "/platform/stores/tests/icalendar_dump.py", file.string()});
    // The file is removed before any assertion, so a failed run does not leave it behind.
    std::filesystem::remove(file);
    ASSERT_EQ(r.status, 0) << r.out;
    std::istringstream lines(r.out);
    std::string line;
    size_t i = 0;
    // The script prints one line per task in file order, and the lines are compared by index with
    // the tasks written.
    for (; std::getline(lines, line); ++i) {
        ASSERT_LT(i, cal.tasks.size());
        const TaskValues& t = cal.tasks[i];
        // Backslashes and newlines are escaped the same way the script prints them, so one task
        // stays on one line.
        auto esc = [](std::u16string_view s) {
            std::string out;
            for (char ch : Utf16ToUtf8(s)) out += ch == '\\' ? "\\\\" : ch == '\n' ? "\\n" : std::string(1, ch);
            return out;
        };
        pim::CivilTime due;
        std::string dueText;
        // A due date becomes a year-month-day number, so 2024, 3, 6 gives 20240306; no due date
        // gives an empty field.
        if (pim::ToCivil(t.dueDate, &due)) dueText = std::to_string(due.year * 10000 + due.month * 100 + due.day);
        const std::string want = "summary=" + esc(t.subject) + "\x1f" + "description=" + esc(t.body) + "\x1f" +
                                 "categories=" + esc(t.categories) + "\x1f" + "priority=" +
                                 (t.importance == 2   ? "1"
                                  : t.importance == 0 ? "9"
                                                      : "5") +
                                 "\x1f" + "due=" + dueText + "\x1f" + "rrule=" + (t.recurrence ? "yes" : "") + "\x1f";
        EXPECT_EQ(line, want) << "task " << i;
    }
    // The same count on both sides, so no task is missing from the script's output.
    EXPECT_EQ(i, cal.tasks.size());
}

}  // namespace
}  // namespace stores_test
