// Moved and cancelled occurrences of a recurring appointment: the series'
// exceptions in the object model, read from iCalendar and vCalendar, taken
// in by a file and by a beam, and written back out; and calendar times in
// the device's zone whatever the host's.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/base/text.h"
#include "platform/kernel/clock.h"
#include "platform/stores/icalendar.h"
#include "platform/stores/kept_text.h"
#include "platform/stores/pim_files.h"
#include "platform/stores/poom_infrared.h"
#include "platform/stores/tests/poom_support.h"

namespace stores_test {
namespace {

constexpr time_t kStamp = 1'800'000'000;

// A weekly series at 10:00 on Wednesdays from 1 January 2025: the 8th moved
// to the 9th under a title of its own, the 15th moved an hour on, the 22nd
// cancelled; the instances stand before and after their series.
constexpr std::string_view kSeries =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n"
    "BEGIN:VEVENT\r\nUID:s-1\r\nDTSTAMP:20250101T000000Z\r\nRECURRENCE-ID:20250108T100000\r\n"
    "SUMMARY:Moved\r\nDTSTART:20250109T100000\r\nDTEND:20250109T113000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:s-1\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Weekly\r\nLOCATION:Room 4\r\n"
    "DTSTART:20250101T100000\r\nDTEND:20250101T110000\r\nRRULE:FREQ=WEEKLY\r\n"
    "EXDATE:20250122T100000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:s-1\r\nDTSTAMP:20250101T000000Z\r\nRECURRENCE-ID:20250115T100000\r\n"
    "SUMMARY:Weekly\r\nLOCATION:Room 4\r\nDTSTART:20250115T110000\r\nDTEND:20250115T120000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:other\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Single\r\n"
    "DTSTART:20250102T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

icalendar::Calendar ReadOk(std::string_view text) {
    icalendar::Calendar c;
    vformat::ReadError e;
    EXPECT_TRUE(icalendar::Read(text, &c, &e, true)) << e.Text() << "\n" << text;
    return c;
}

poom::AppointmentException Moved(DATE original, DATE start, DATE end, std::u16string subject = {}) {
    return {.original = original, .cancelled = false, .start = start, .end = end, .subject = std::move(subject)};
}
poom::AppointmentException Cancelled(DATE original) {
    return {.original = original, .cancelled = true, .start = poom::NoDate(), .end = poom::NoDate(), .subject = {}};
}

// The series as the device holds it.
void ExpectSeries(const pim::AppointmentValues& e) {
    EXPECT_EQ(e.uid, u"s-1");
    EXPECT_EQ(e.subject, u"Weekly");
    EXPECT_EQ(e.location, u"Room 4");
    EXPECT_EQ(e.start, Date(2025, 1, 1, 10));
    EXPECT_EQ(e.end, Date(2025, 1, 1, 11));
    ASSERT_TRUE(e.recurrence);
    EXPECT_EQ(e.recurrence->type, olRecursWeekly);
    std::vector<poom::AppointmentException> want = {
        Cancelled(Date(2025, 1, 22, 10)),
        Moved(Date(2025, 1, 8, 10), Date(2025, 1, 9, 10), Date(2025, 1, 9, 11, 30), u"Moved"),
        Moved(Date(2025, 1, 15, 10), Date(2025, 1, 15, 11), Date(2025, 1, 15, 12)),
    };
    EXPECT_EQ(pim::Differences(e,
                               [&] {
                                   pim::AppointmentValues w = e;
                                   w.exceptions = want;
                                   return w;
                               }()),
              0u);
    EXPECT_EQ(e.exceptions.size(), 3u);
}

TEST(AppointmentExceptions, MovedAndCancelledOccurrencesAreTheSeriesExceptions) {
    const icalendar::Calendar read = ReadOk(kSeries);
    ASSERT_EQ(read.appointments.size(), 2u);
    ExpectSeries(read.appointments[0]);
    EXPECT_EQ(read.appointments[1].subject, u"Single");
    EXPECT_TRUE(read.appointments[1].exceptions.empty());
    EXPECT_EQ(read.skipped, 0) << testing::PrintToString(read.skippedNames);
    // Written out and read back: the same series, its instances after it.
    const std::string out = icalendar::Write(read, icalendar::Format::ICalendar, kStamp);
    const icalendar::Calendar back = ReadOk(out);
    ASSERT_EQ(back.appointments.size(), 2u) << out;
    EXPECT_EQ(pim::Differences(back.appointments[0], read.appointments[0]), 0u) << out;
    EXPECT_NE(out.find("EXDATE:20250122T100000"), std::string::npos) << out;
    EXPECT_NE(out.find("RECURRENCE-ID:20250108T100000"), std::string::npos) << out;
    // vCalendar 1.0 carries the cancelled one; a moved one has no form there.
    const icalendar::Calendar v1 = ReadOk(icalendar::Write(read, icalendar::Format::VCalendar, kStamp));
    ASSERT_EQ(v1.appointments.size(), 2u);
    ASSERT_EQ(v1.appointments[0].exceptions.size(), 1u);
    EXPECT_EQ(v1.appointments[0].exceptions[0], Cancelled(Date(2025, 1, 22, 10)));
}

// What goes out of a series that came in as text: unchanged, its text as it
// came; an occurrence cancelled or moved on the device, its EXDATE lines and
// its instances as the device holds them, every other line kept.
TEST(AppointmentExceptions, ChangedExceptionsGoOutInTheKeptText) {
    const icalendar::Calendar read = ReadOk(kSeries);
    const std::string& text = read.appointmentTexts.at(0);
    const pim::AppointmentValues was = read.appointments.at(0);
    EXPECT_EQ(kept::Appointment(text, was, icalendar::Format::ICalendar, kStamp), text);
    pim::AppointmentValues cancelled = was;
    cancelled.exceptions.push_back(Cancelled(Date(2025, 1, 29, 10)));
    pim::AppointmentValues moved = was;
    moved.exceptions[2].start = Date(2025, 1, 15, 15);
    moved.exceptions[2].end = Date(2025, 1, 15, 16);
    for (const pim::AppointmentValues& now : {cancelled, moved}) {
        const std::string out = kept::Appointment(text, now, icalendar::Format::ICalendar, kStamp);
        const icalendar::Calendar back = ReadOk(out);
        ASSERT_EQ(back.appointments.size(), 1u) << out;
        EXPECT_EQ(pim::Differences(back.appointments[0], now), 0u) << out;
        EXPECT_EQ(back.skipped, 0) << out;
        EXPECT_NE(out.find("PRODID:-//Other//EN"), std::string::npos) << out;
        EXPECT_NE(out.find("LOCATION:Room 4"), std::string::npos) << out;
    }
}

// An instance of a series that holds no pattern the store keeps, or of a
// task, is left out and counted; it never replaces its series.
TEST(AppointmentExceptions, InstancesWithoutAPatternHeldAreCounted) {
    const icalendar::Calendar read = ReadOk(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:h\r\nSUMMARY:Hourly\r\n"
        "DTSTART:20250101T100000\r\nRRULE:FREQ=HOURLY\r\nEXDATE:20250101T110000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:h\r\nRECURRENCE-ID:20250101T120000\r\nSUMMARY:Moved\r\n"
        "DTSTART:20250101T123000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_EQ(read.appointments.size(), 1u);
    EXPECT_EQ(read.appointments[0].subject, u"Hourly");
    EXPECT_TRUE(read.appointments[0].exceptions.empty());
    EXPECT_EQ(read.skippedNames, (std::vector<std::string>{"RRULE", "EXDATE", "RECURRENCE-ID"}));
}

class Exceptions : public PoomTest {
protected:
    void TearDown() override {
        poom::SetBeamSender(nullptr);
        PoomTest::TearDown();
    }
    // The calendar's one appointment of the uid.
    void Find(const char16_t* uid, Ptr<IAppointment>* out) {
        Ptr<IPOutlookItemCollection> items;
        Items(olFolderCalendar, &items);
        int n = 0;
        items->get_Count(&n);
        for (int i = 1; i <= n; ++i) {
            Ptr<IDispatch> d;
            Ptr<IAppointment> a;
            ASSERT_EQ(items->Item(i, d.out()), S_OK);
            As(d.get(), IID_IAppointment, &a);
            Bstr id;
            a->get_Uid(id.out());
            if (id.str() == uid) {
                As(d.get(), IID_IAppointment, out);
                return;
            }
        }
        FAIL() << "no appointment " << Utf16ToUtf8(uid);
    }
};

// The series taken in from a file and from a beam: its title and dates stay,
// the instances are its exceptions, in the store; exported, it reads back the
// same; a .vcs export counts the moved ones it leaves out.
TEST_F(Exceptions, ARecurringEventComesInByFileAndByBeamWithItsExceptions) {
    for (const bool beamed : {false, true}) {
        SCOPED_TRACE(beamed ? "beam" : "file");
        pimfiles::ImportReport report;
        if (beamed) {
            ASSERT_TRUE(CreateDirectoryW(poom::kBeamInbox, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
            ASSERT_EQ(pimfiles::WriteDeviceFile(u"\\My Documents\\Beamed\\series.ics", kSeries), DWORD(ERROR_SUCCESS));
            ASSERT_EQ(app->ReceiveFromInfrared(), S_OK);
            report = poom::TakeReceived();
        } else {
            ASSERT_EQ(pimfiles::WriteDeviceFile(u"\\My Documents\\series.ics", kSeries), DWORD(ERROR_SUCCESS));
            ASSERT_EQ(pimfiles::ImportFile(app.get(), u"\\My Documents\\series.ics", &report), S_OK);
        }
        // The second time the same items come again: updated, not doubled.
        EXPECT_EQ(report.appointments + report.updated, 2) << report.error;
        EXPECT_EQ(report.skipped, 0) << testing::PrintToString(report.skippedNames);
        Ptr<IAppointment> a;
        Find(u"s-1", &a);
        ASSERT_TRUE(a);
        pim::AppointmentValues stored;
        ASSERT_EQ(pim::GetAppointment(a.get(), &stored), S_OK);
        ExpectSeries(stored);

        const std::vector<CEOID> all;
        std::string out;
        int count = 0;
        pimfiles::ExportCounts counts;
        ASSERT_EQ(pimfiles::ExportTasks(app.get(), nullptr, icalendar::Format::ICalendar, &out, &count, &all, &counts),
                  S_OK);
        EXPECT_EQ(counts.appointments, 2);
        EXPECT_EQ(counts.leftOut, 0);
        const icalendar::Calendar back = ReadOk(out);
        ASSERT_EQ(back.appointments.size(), 2u) << out;
        EXPECT_EQ(pim::Differences(back.appointments[0], stored), 0u) << out;
        ExpectSeries(back.appointments[0]);
    }
    // Made on the device, a .vcs keeps the cancelled one and counts the moved.
    Ptr<IDispatch> d;
    ASSERT_EQ(app->CreateItem(olAppointmentItem, d.out()), S_OK);
    Ptr<IAppointment> made;
    As(d.get(), IID_IAppointment, &made);
    pim::AppointmentValues v = ReadOk(kSeries).appointments[0];
    v.uid = u"made-here";
    ASSERT_EQ(pim::PutAppointment(v, made.get()), S_OK);
    ASSERT_EQ(made->Save(), S_OK);
    long oid = 0;
    made->get_Oid(&oid);
    const std::vector<CEOID> only = {CEOID(oid)}, none;
    std::string out;
    int count = 0;
    pimfiles::ExportCounts counts;
    ASSERT_EQ(pimfiles::ExportTasks(app.get(), &none, icalendar::Format::VCalendar, &out, &count, &only, &counts),
              S_OK);
    EXPECT_EQ(counts.appointments, 1);
    EXPECT_EQ(counts.leftOut, 2) << out;
    EXPECT_NE(out.find("EXDATE:20250122T100000"), std::string::npos) << out;
}

// A moved occurrence arriving alone, after its series, becomes its exception;
// the series keeps its own fields.
TEST_F(Exceptions, AnInstanceArrivingAloneBecomesItsSeriesException) {
    pimfiles::ImportReport report;
    ASSERT_EQ(pimfiles::ImportText(app.get(), pimfiles::FileKind::Calendar,
                                   "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:s\r\nSUMMARY:Weekly\r\n"
                                   "DTSTART:20250101T100000\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                                   &report),
              S_OK);
    ASSERT_EQ(pimfiles::ImportText(app.get(), pimfiles::FileKind::Calendar,
                                   "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:s\r\n"
                                   "RECURRENCE-ID:20250108T100000\r\nSUMMARY:Moved\r\nDTSTART:20250109T100000\r\n"
                                   "END:VEVENT\r\nEND:VCALENDAR\r\n",
                                   &report),
              S_OK);
    EXPECT_EQ(report.appointments, 0);
    EXPECT_EQ(report.updated, 1);
    EXPECT_EQ(report.skipped, 0) << testing::PrintToString(report.skippedNames);
    Ptr<IAppointment> a;
    Find(u"s", &a);
    ASSERT_TRUE(a);
    pim::AppointmentValues v;
    ASSERT_EQ(pim::GetAppointment(a.get(), &v), S_OK);
    EXPECT_EQ(v.subject, u"Weekly");
    EXPECT_EQ(v.start, Date(2025, 1, 1, 10));
    ASSERT_EQ(v.exceptions.size(), 1u);
    EXPECT_EQ(v.exceptions[0], Moved(Date(2025, 1, 8, 10), Date(2025, 1, 9, 10), poom::NoDate(), u"Moved"));
    // Its text joins the series'.
    std::string text;
    ASSERT_EQ(a->GetKeptText(&text), S_OK);
    EXPECT_NE(text.find("SUMMARY:Moved"), std::string::npos) << text;
    EXPECT_NE(text.find("SUMMARY:Weekly"), std::string::npos) << text;
}

// The object model takes only exceptions it can hold; clearing the pattern
// clears them; they stay through a save.
TEST_F(Exceptions, TheObjectModelHoldsWhatItCanAndRefusesTheRest) {
    Ptr<IDispatch> d;
    ASSERT_EQ(app->CreateItem(olAppointmentItem, d.out()), S_OK);
    Ptr<IAppointment> a;
    As(d.get(), IID_IAppointment, &a);
    a->put_Start(Date(2025, 1, 1, 10));
    Ptr<IRecurrencePattern> p;
    ASSERT_EQ(a->GetRecurrencePattern(p.out()), S_OK);
    p->put_RecurrenceType(olRecursWeekly);
    const std::vector<poom::AppointmentException> good = {
        Cancelled(Date(2025, 1, 8, 10)), Moved(Date(2025, 1, 15, 10), Date(2025, 1, 16, 9), poom::NoDate(), u"Ok")};
    ASSERT_EQ(a->PutExceptions(good), S_OK);
    const std::vector<std::vector<poom::AppointmentException>> bad = {
        {Cancelled(poom::NoDate())},
        {Moved(Date(2025, 1, 8, 10), poom::NoDate(), poom::NoDate())},
        {Moved(Date(2025, 1, 8, 10), Date(2025, 1, 9, 10), Date(2025, 1, 9, 9))},
        {Moved(Date(2025, 1, 8, 10), Date(2025, 1, 9, 10), poom::NoDate(),
               std::u16string(poom::kMaxExceptionSubject + 1, u'x'))},
        std::vector<poom::AppointmentException>(poom::kMaxExceptions + 1, Cancelled(Date(2025, 1, 8, 10))),
    };
    for (const auto& list : bad) EXPECT_EQ(a->PutExceptions(list), E_INVALIDARG);
    ASSERT_EQ(a->Save(), S_OK);
    Ptr<IAppointment> again;
    Bstr uid;
    a->get_Uid(uid.out());
    Find(uid.str().c_str(), &again);
    std::vector<poom::AppointmentException> got;
    ASSERT_EQ(again->GetExceptions(&got), S_OK);
    EXPECT_EQ(got, good);
    ASSERT_EQ(again->ClearRecurrencePattern(), S_OK);
    ASSERT_EQ(again->GetExceptions(&got), S_OK);
    EXPECT_TRUE(got.empty());
}

// The host's zone far from the device's, for the test's length.
class HostZone {
public:
    explicit HostZone(const char* tz) {
        if (const char* was = getenv("TZ")) was_ = was;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~HostZone() {
        if (was_) setenv("TZ", was_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> was_;
};

// A time with a zone becomes the device's local time (its clock's zone,
// Moscow's three hours here), whatever the host's zone (Los Angeles); a
// local time goes out in UTC and in its zone the same way.
TEST(ICalendarRead, ZonedTimesBecomeTheDevicesLocalTimeWhateverTheHostsZone) {
    devclock::ScopedManualClock clock(SYSTEMTIME{2025, 3, 0, 1, 9, 0, 0, 0}, 180);
    HostZone host("America/Los_Angeles");
    struct Case {
        const char* text;
        DATE start;
    } cases[] = {
        {"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nDTSTART:20250301T090000Z\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n",
         Date(2025, 3, 1, 12)},
        {"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nDTSTART;TZID=Europe/Berlin:20250301T090000\r\n"
         "END:VEVENT\r\nEND:VCALENDAR\r\n",
         Date(2025, 3, 1, 11)},
        {"BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nDTSTART:20250301T090000Z\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n",
         Date(2025, 3, 1, 12)},
    };
    for (const Case& c : cases) {
        const icalendar::Calendar read = ReadOk(c.text);
        ASSERT_EQ(read.appointments.size(), 1u) << c.text;
        EXPECT_NEAR(read.appointments[0].start, c.start, 1e-6) << c.text;
    }
    // A task's reminder at 12:00 local goes out as 09:00 UTC.
    pim::TaskValues t;
    t.subject = u"r";
    t.reminderSet = true;
    t.reminderTime = Date(2025, 3, 1, 12);
    icalendar::Calendar cal;
    cal.tasks.push_back(t);
    const std::string out = icalendar::Write(cal, icalendar::Format::ICalendar, kStamp);
    EXPECT_NE(out.find("TRIGGER;VALUE=DATE-TIME:20250301T090000Z"), std::string::npos) << out;
    // An event kept in UTC, moved on the device to 14:00 local: 11:00 UTC.
    const std::string kept =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:z\r\nSUMMARY:z\r\nDTSTART:20250301T090000Z\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n";
    pim::AppointmentValues e = ReadOk(kept).appointments.at(0);
    e.start = Date(2025, 3, 1, 14);
    const std::string moved = kept::Appointment(kept, e, icalendar::Format::ICalendar, kStamp);
    EXPECT_NE(moved.find("DTSTART:20250301T110000Z"), std::string::npos) << moved;
    // An item's own local stamp is the device's local time too: 09:00 UTC.
    EXPECT_EQ(kept::StampOf("BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nLAST-MODIFIED:20250301T120000\r\nEND:VTODO\r\n"
                            "END:VCALENDAR\r\n"),
              1740819600.0);
}

}  // namespace
}  // namespace stores_test
