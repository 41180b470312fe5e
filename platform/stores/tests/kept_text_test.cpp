// What goes out of an item that came in as text: the text it came as with
// the device's changes merged in, every other line byte for byte; recurring
// items whose instances stay with them; task states the store does not hold;
// and the text kept with the item through a save, a copy and a backup.
#include "platform/stores/kept_text.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/base/text.h"
#include "platform/kernel/testing_child.h"
#include "platform/stores/pim_files.h"
#include "platform/stores/tests/poom_support.h"

namespace stores_test {
namespace {

constexpr time_t kStamp = 1'800'000'000;  // 2027-01-15T08:00:00Z

// The lines of a text, CR LF or LF ended, folded lines kept as they stand.
std::vector<std::string> LinesOf(std::string_view text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in{std::string(text)};
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// Every line of `was` but those starting with one of `changed` is in `now`, in order.
void ExpectKept(std::string_view was, std::string_view now, std::initializer_list<std::string_view> changed) {
    const std::vector<std::string> after = LinesOf(now);
    size_t at = 0;
    for (const std::string& line : LinesOf(was)) {
        bool touched = false;
        for (std::string_view c : changed) touched = touched || line.starts_with(c);
        if (touched) continue;
        auto found = std::find(after.begin() + long(at), after.end(), line);
        ASSERT_NE(found, after.end()) << "lost: " << line << "\n" << now;
        at = size_t(found - after.begin()) + 1;
    }
}

pim::ContactValues ReadCard(std::string_view text) {
    vcard::ReadResult r;
    vformat::ReadError e;
    EXPECT_TRUE(vcard::Read(text, &r, &e)) << e.Text() << "\n" << text;
    return r.contacts.empty() ? pim::ContactValues() : r.contacts.front();
}
icalendar::Calendar ReadCalendar(std::string_view text) {
    icalendar::Calendar c;
    vformat::ReadError e;
    EXPECT_TRUE(icalendar::Read(text, &c, &e, true)) << e.Text() << "\n" << text;
    return c;
}

// A card another program wrote, with what the device cannot hold.
constexpr std::string_view kCard =
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "PRODID:-//Other//EN\r\n"
    "UID:card-1\r\n"
    "N:Lee;Anna;;;\r\n"
    "FN:Dr. Anna Lee-Smith\r\n"
    "NICKNAME:Annie\r\n"
    "ORG:Acme;Research;Optics\r\n"
    "TITLE;LANGUAGE=en:Engineer\r\n"
    "TEL;TYPE=cell;PREF=1:+1 555 0100\r\n"
    "EMAIL;TYPE=work:a@acme.example\r\n"
    "EMAIL;TYPE=home:anna@home.example\r\n"
    "EMAIL:third@example.org\r\n"
    "EMAIL:fourth@example.org\r\n"
    "ADR;TYPE=home:PO Box 7;Flat 2;1 Main St;Springfield;IL;62701;USA\r\n"
    "CATEGORIES:a\\,b,c\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEx\r\n"
    " 8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA\r\n"
    "X-SOCIAL;TYPE=mastodon:@anna@example.social\r\n"
    "REV:20250101T000000Z\r\n"
    "END:VCARD\r\n";

pim::ContactValues Edited(std::string_view card, void (*edit)(pim::ContactValues*)) {
    pim::ContactValues v = ReadCard(card);
    edit(&v);
    return v;
}

// One field changed on the device: its line replaced, every other line as it was.
TEST(KeptContact, AChangeReplacesItsLineAndKeepsEveryOther) {
    const struct Case {
        const char* what;
        void (*edit)(pim::ContactValues*);
        std::initializer_list<std::string_view> replaced;  // lines that change, by their start
        const char* want;                                  // a line the result holds
        bool readsBack = true;                             // read back, the card gives the edited values
    } cases[] = {
        {"job title",
         [](pim::ContactValues* v) { (*v)[pim::kJobTitle] = u"Chief engineer"; },
         {"TITLE", "REV"},
         "TITLE:Chief engineer"},
        {"mobile",
         [](pim::ContactValues* v) { (*v)[pim::kMobileTel] = u"+1 555 0199"; },
         {"TEL", "REV"},
         "TEL;TYPE=CELL,VOICE:+1 555 0199"},
        // The fourth address, which the device could not hold, then fills the free place.
        {"second e-mail gone",
         [](pim::ContactValues* v) { (*v)[pim::kEmail2].clear(); },
         {"EMAIL;TYPE=home", "EMAIL:third", "REV"},
         "EMAIL:fourth@example.org",
         false},
        {"last name",
         [](pim::ContactValues* v) { (*v)[pim::kLastName] = u"Smith"; },
         {"N:", "FN:", "REV"},
         "FN:Anna Smith"},
        {"city",
         [](pim::ContactValues* v) { (*v)[pim::kHomeCity] = u"Chicago"; },
         {"ADR", "REV"},
         "ADR;TYPE=HOME:PO Box 7;Flat 2;1 Main St;Chicago;IL;62701;USA"},
        {"a note added", [](pim::ContactValues* v) { v->body = u"met at the fair"; }, {"REV"}, "NOTE:met at the fair"},
    };
    for (const Case& c : cases) {
        const std::string out = kept::Contact(kCard, Edited(kCard, c.edit), vcard::Version::V30, kStamp);
        SCOPED_TRACE(c.what);
        ExpectKept(kCard, out, c.replaced);
        EXPECT_NE(out.find(std::string(c.want) + "\r\n"), std::string::npos) << out;
        EXPECT_NE(out.find("REV:20270115T080000Z\r\n"), std::string::npos) << out;
        if (c.readsBack) {
            EXPECT_EQ(ReadCard(out), Edited(kCard, c.edit)) << out;
        }
    }
}

// Nothing changed: the kept text goes out exactly; no kept text: written afresh.
TEST(KeptContact, AnUnchangedItemGoesOutAsItCameAndANewOneFromItsFields) {
    EXPECT_EQ(kept::Contact(kCard, ReadCard(kCard), vcard::Version::V30, kStamp), kCard);
    pim::ContactValues fresh;
    fresh[pim::kFirstName] = u"Bo";
    EXPECT_EQ(kept::Contact("", fresh, vcard::Version::V21, kStamp), vcard::Write(fresh, vcard::Version::V21));
    // A 2.1 card stays 2.1, its lines written as 2.1 writes them.
    const std::string card21 = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ли;Анна\r\nX-IRMC-LUID:0042\r\nEND:VCARD\r\n";
    pim::ContactValues v = ReadCard(card21);
    v[pim::kJobTitle] = u"Инженер";
    const std::string out = kept::Contact(card21, v, vcard::Version::V30, kStamp);
    ExpectKept(card21, out, {});
    EXPECT_NE(out.find("TITLE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:"), std::string::npos) << out;
    EXPECT_EQ(ReadCard(out), v);
}

// A task another program wrote: what Agendo cannot hold, and a state it holds only half.
constexpr std::string_view kTaskCalendar =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//Other//EN\r\n"
    "BEGIN:VTIMEZONE\r\n"
    "TZID:Europe/Berlin\r\n"
    "BEGIN:STANDARD\r\n"
    "DTSTART:19701025T030000\r\n"
    "TZOFFSETFROM:+0200\r\n"
    "TZOFFSETTO:+0100\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
    "END:STANDARD\r\n"
    "END:VTIMEZONE\r\n"
    "BEGIN:VTODO\r\n"
    "UID:task-1\r\n"
    "DTSTAMP:20250101T000000Z\r\n"
    "LAST-MODIFIED:20250101T000000Z\r\n"
    "SUMMARY;LANGUAGE=en:Write the report\r\n"
    "DTSTART;TZID=Europe/Berlin:20250110T090000\r\n"
    "LOCATION:Room 4\r\n"
    "X-OTHER-FLAG:yes\r\n"
    "STATUS:IN-PROCESS\r\n"
    "PERCENT-COMPLETE:50\r\n"
    "ORGANIZER:mailto:boss@example.org\r\n"
    "ATTENDEE;PARTSTAT=ACCEPTED:mailto:anna@example.org\r\n"
    "RELATED-TO:parent-7\r\n"
    "BEGIN:VALARM\r\n"
    "ACTION:DISPLAY\r\n"
    "DESCRIPTION:first\r\n"
    "TRIGGER:-PT15M\r\n"
    "END:VALARM\r\n"
    "BEGIN:VALARM\r\n"
    "ACTION:AUDIO\r\n"
    "TRIGGER:-PT1H\r\n"
    "END:VALARM\r\n"
    "END:VTODO\r\n"
    "END:VCALENDAR\r\n";

TEST(KeptTask, AChangeReplacesItsLineAndKeepsEveryOther) {
    const icalendar::Calendar read = ReadCalendar(kTaskCalendar);
    ASSERT_EQ(read.tasks.size(), 1u);
    EXPECT_EQ(read.taskTexts.front(), kTaskCalendar);
    // In process: not done, and the state is named as not held.
    EXPECT_FALSE(read.tasks[0].complete);
    for (const char* name : {"STATUS", "PERCENT-COMPLETE", "LOCATION"})
        EXPECT_NE(std::find(read.skippedNames.begin(), read.skippedNames.end(), name), read.skippedNames.end()) << name;
    EXPECT_EQ(kept::Task(kTaskCalendar, read.tasks[0], icalendar::Format::ICalendar, kStamp), kTaskCalendar);

    pim::TaskValues renamed = read.tasks[0];
    renamed.subject = u"Write the final report";
    std::string out = kept::Task(kTaskCalendar, renamed, icalendar::Format::ICalendar, kStamp);
    ExpectKept(kTaskCalendar, out, {"SUMMARY", "DTSTAMP", "LAST-MODIFIED"});
    EXPECT_NE(out.find("SUMMARY:Write the final report\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("LAST-MODIFIED:20270115T080000Z\r\n"), std::string::npos) << out;
    EXPECT_EQ(ReadCalendar(out).tasks.at(0), renamed);

    // Done on the device: the state lines give way to done, the rest stays.
    pim::TaskValues done = read.tasks[0];
    done.complete = true;
    out = kept::Task(kTaskCalendar, done, icalendar::Format::ICalendar, kStamp);
    ExpectKept(kTaskCalendar, out, {"STATUS", "PERCENT-COMPLETE", "DTSTAMP", "LAST-MODIFIED"});
    EXPECT_NE(out.find("STATUS:COMPLETED\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("IN-PROCESS"), std::string::npos) << out;
    EXPECT_TRUE(ReadCalendar(out).tasks.at(0).complete);
}

// A cancelled task is no longer to do; its state stays while it is not
// reopened, and the report names it.
TEST(KeptTask, ACancelledTaskIsDoneAndStaysCancelled) {
    const std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:c\r\nSUMMARY:Old plan\r\nSTATUS:CANCELLED\r\n"
        "END:VTODO\r\nEND:VCALENDAR\r\n";
    const icalendar::Calendar read = ReadCalendar(text);
    ASSERT_EQ(read.tasks.size(), 1u);
    EXPECT_TRUE(read.tasks[0].complete);
    EXPECT_EQ(read.skippedNames, std::vector<std::string>{"STATUS"});
    pim::TaskValues v = read.tasks[0];
    v.subject = u"Older plan";
    std::string out = kept::Task(text, v, icalendar::Format::ICalendar, kStamp);
    EXPECT_NE(out.find("STATUS:CANCELLED\r\n"), std::string::npos) << out;
    v.complete = false;
    out = kept::Task(text, v, icalendar::Format::ICalendar, kStamp);
    EXPECT_NE(out.find("STATUS:NEEDS-ACTION\r\n"), std::string::npos) << out;
}

// A recurring event whose moved and cancelled occurrences share its UID:
// one item, the series' own; the instances its exceptions and kept in its
// text, in whatever order the file has them.
TEST(KeptCalendar, InstancesOfARecurringEventStayWithTheirSeries) {
    const std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n"
        "BEGIN:VEVENT\r\nUID:s-1\r\nRECURRENCE-ID:20250108T100000\r\nSUMMARY:Moved\r\n"
        "DTSTART:20250109T100000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:s-1\r\nSUMMARY:Weekly\r\nDTSTART:20250101T100000\r\n"
        "RRULE:FREQ=WEEKLY\r\nEXDATE:20250122T100000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:s-1\r\nRECURRENCE-ID:20250115T100000\r\nSUMMARY:Moved too\r\n"
        "DTSTART:20250116T100000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:other\r\nSUMMARY:Single\r\nDTSTART:20250102T100000\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    const icalendar::Calendar read = ReadCalendar(text);
    ASSERT_EQ(read.appointments.size(), 2u);
    EXPECT_EQ(read.appointments[0].subject, u"Weekly");
    EXPECT_EQ(read.appointments[0].start, Date(2025, 1, 1, 10));
    EXPECT_EQ(read.appointments[1].subject, u"Single");
    EXPECT_EQ(read.appointments[0].exceptions.size(), 3u);
    EXPECT_EQ(read.skipped, 0) << testing::PrintToString(read.skippedNames);
    const std::string& series = read.appointmentTexts[0];
    EXPECT_NE(series.find("SUMMARY:Moved\r\n"), std::string::npos) << series;
    EXPECT_NE(series.find("SUMMARY:Moved too\r\n"), std::string::npos) << series;
    EXPECT_EQ(series.find("Single"), std::string::npos) << series;
    EXPECT_EQ(read.appointmentTexts[1].find("Moved"), std::string::npos);
    // Renamed on the device: the series' title changes, the instances stay.
    pim::AppointmentValues v = read.appointments[0];
    v.subject = u"Weekly meeting";
    const std::string out = kept::Appointment(series, v, icalendar::Format::ICalendar, kStamp);
    ExpectKept(series, out, {"SUMMARY:Weekly"});
    const icalendar::Calendar again = ReadCalendar(out);
    ASSERT_EQ(again.appointments.size(), 1u);
    EXPECT_EQ(again.appointments[0].subject, u"Weekly meeting");
}

// An event in a time zone, moved on the device: its times stay in its zone
// (the zone's definition with them) and its end moves with its start; a
// duration that still holds stays, and a time in UTC stays in UTC.
TEST(KeptCalendar, AMovedEventKeepsItsZoneAndItsLength) {
    const std::string zone =
        "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
        "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    const std::string zoned = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n" + zone +
                              "BEGIN:VEVENT\r\nUID:z-1\r\nSUMMARY:Call\r\n"
                              "DTSTART;TZID=Europe/Berlin:20250610T100000\r\n"
                              "DTEND;TZID=Europe/Berlin:20250610T110000\r\nX-OTHER:keep\r\nEND:VEVENT\r\n"
                              "END:VCALENDAR\r\n";
    const std::string lasting =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nBEGIN:VEVENT\r\nUID:z-2\r\n"
        "SUMMARY:Run\r\nDTSTART:20250610T080000Z\r\nDURATION:PT1H\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    struct Case {
        const std::string* text;
        double moved;  // days
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {&zoned,
         1.0,
         {"DTSTART;TZID=Europe/Berlin:20250611T100000", "DTEND;TZID=Europe/Berlin:20250611T110000",
          "TZID:Europe/Berlin", "X-OTHER:keep"},
         {"DTSTART:2025", "DTEND:2025"}},
        {&lasting, 2.0 / 24, {"DTSTART:20250610T100000Z", "DURATION:PT1H"}, {"DTEND"}},
    };
    for (const Case& c : cases) {
        const icalendar::Calendar read = ReadCalendar(*c.text);
        ASSERT_EQ(read.appointments.size(), 1u);
        pim::AppointmentValues v = read.appointments[0];
        ASSERT_NE(v.end, poom::NoDate());
        v.start += c.moved;
        v.end += c.moved;
        const std::string out = kept::Appointment(*c.text, v, icalendar::Format::ICalendar, kStamp);
        const std::vector<std::string> lines = LinesOf(out);
        for (const std::string& want : c.lines)
            EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want << "\n" << out;
        for (const std::string& gone : c.absent)
            for (const std::string& line : lines) EXPECT_FALSE(line.starts_with(gone)) << line << "\n" << out;
        const icalendar::Calendar again = ReadCalendar(out);
        ASSERT_EQ(again.appointments.size(), 1u);
        EXPECT_EQ(std::llround(again.appointments[0].start * 86400), std::llround(v.start * 86400)) << out;
        EXPECT_EQ(std::llround(again.appointments[0].end * 86400), std::llround(v.end * 86400)) << out;
    }
}

// Calendars joined for one file keep each item and each time zone once.
TEST(KeptCalendar, JoinedCalendarsHoldEveryItemAndEachZoneOnce) {
    const icalendar::Calendar read = ReadCalendar(kTaskCalendar);
    icalendar::Calendar mine;
    mine.appointments.resize(1);
    mine.appointments[0].uid = u"e-1";
    mine.appointments[0].subject = u"Mine";
    const std::string joined = kept::JoinCalendars(
        {read.taskTexts[0], read.taskTexts[0], icalendar::Write(mine, icalendar::Format::ICalendar, kStamp)});
    const icalendar::Calendar back = ReadCalendar(joined);
    EXPECT_EQ(back.tasks.size(), 2u);
    EXPECT_EQ(back.appointments.size(), 1u);
    size_t zones = 0;
    for (size_t at = joined.find("BEGIN:VTIMEZONE"); at != std::string::npos;
         at = joined.find("BEGIN:VTIMEZONE", at + 1))
        ++zones;
    EXPECT_EQ(zones, 1u);
}

// Independent readers take what goes out: python3-icalendar the merged task
// and python3-vobject the merged card, with what the device changed and what
// it kept.
TEST(KeptPeer, OtherReadersTakeWhatGoesOut) {
    if (!std::filesystem::exists("/usr/lib/python3/dist-packages/icalendar") ||
        !std::filesystem::exists("/usr/lib/python3/dist-packages/vobject"))
        GTEST_SKIP() << "python3-icalendar or python3-vobject missing";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kept_peer_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    pim::TaskValues task = ReadCalendar(kTaskCalendar).tasks.at(0);
    task.subject = u"Write the final report";
    std::ofstream(dir / "task.ics", std::ios::binary)
        << kept::Task(kTaskCalendar, task, icalendar::Format::ICalendar, kStamp);
    std::ofstream(dir / "card.vcf", std::ios::binary)
        << kept::Contact(kCard, Edited(kCard, [](pim::ContactValues* v) { (*v)[pim::kJobTitle] = u"Chief"; }),
                         vcard::Version::V30, kStamp);
    const device::ChildResult r =
        device::RunChild({"/usr/bin/python3", "-c",
                          "import sys, icalendar, vobject\n"
                          "cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
                          "for t in cal.walk('VTODO'):\n"
                          "    print(t['summary'], '|', t['location'], '|', t['status'], '|', len(t.walk('VALARM')))\n"
                          "card = vobject.readOne(open(sys.argv[2], encoding='utf-8').read())\n"
                          "print(card.title.value, '|', card.nickname.value, '|', len(card.contents['email']), '|',\n"
                          "      'photo' in card.contents, '|', card.fn.value)\n",
                          (dir / "task.ics").string(), (dir / "card.vcf").string()});
    std::filesystem::remove_all(dir);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "Write the final report | Room 4 | IN-PROCESS | 2\n"
              "Chief | Annie | 4 | True | Dr. Anna Lee-Smith\n");
}

TEST(KeptStamp, TheItemsOwnStampIsRead) {
    EXPECT_EQ(kept::StampOf(kCard), 1735689600.0);
    EXPECT_EQ(kept::StampOf(kTaskCalendar), 1735689600.0);
    EXPECT_EQ(kept::StampOf("BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nDTSTAMP:20270115T080000Z\r\nEND:VTODO\r\n"
                            "END:VCALENDAR\r\n"),
              double(kStamp));
    EXPECT_EQ(kept::StampOf("BEGIN:VCARD\r\nVERSION:3.0\r\nREV:2027-01-15T08:00:00Z\r\nEND:VCARD\r\n"), double(kStamp));
    EXPECT_EQ(kept::StampOf("BEGIN:VCARD\r\nVERSION:3.0\r\nN:a\r\nEND:VCARD\r\n"), 0.0);
}

// ---- the text kept with the item ----------------------------------------

class KeptItem : public PoomTest {
protected:
    void NewContact(Ptr<IContact>* c) {
        Ptr<IDispatch> item;
        ASSERT_EQ(app->CreateItem(olContactItem, item.out()), S_OK);
        ASSERT_EQ(As(item.get(), IID_IContact, c), S_OK);
    }
    void FirstContact(Ptr<IContact>* c) {
        Ptr<IPOutlookItemCollection> items;
        Items(olFolderContacts, &items);
        Ptr<IDispatch> item;
        ASSERT_EQ(items->Item(1, item.out()), S_OK);
        ASSERT_EQ(As(item.get(), IID_IContact, c), S_OK);
    }
    // The oid and fields of the item of a folder (tasks or calendar) with the uid.
    template <class I, class V>
    void Stored(int folder, REFIID iid, HRESULT (*get)(I*, V*), std::u16string_view uid, CEOID* oid, V* values) {
        Ptr<IPOutlookItemCollection> items;
        Items(folder, &items);
        int n = 0;
        ASSERT_EQ(items->get_Count(&n), S_OK);
        for (int i = 1; i <= n; ++i) {
            Ptr<IDispatch> item;
            ASSERT_EQ(items->Item(i, item.out()), S_OK);
            Ptr<I> it;
            ASSERT_EQ(As(item.get(), iid, &it), S_OK);
            V v;
            ASSERT_EQ(get(it.get(), &v), S_OK);
            if (v.uid != uid) continue;
            long id = 0;
            ASSERT_EQ(it->get_Oid(&id), S_OK);
            *oid = CEOID(id);
            *values = std::move(v);
            return;
        }
        FAIL() << "no item " << Utf16ToUtf8(uid);
    }
};

TEST_F(KeptItem, TheTextIsKeptThroughASaveButNotByACopyAndATooLargeOneIsSaid) {
    {
        Ptr<IContact> c;
        NewContact(&c);
        c->put_FirstName(Bstr(u"Anna"));
        ASSERT_EQ(c->PutKeptText(kCard), S_OK);
        ASSERT_EQ(c->Save(), S_OK);
        EXPECT_FALSE(c->KeptTextDropped());
    }
    Ptr<IContact> c;
    FirstContact(&c);
    std::string text;
    ASSERT_EQ(c->GetKeptText(&text), S_OK);
    EXPECT_EQ(text, kCard);
    Ptr<IContact> copy;
    ASSERT_EQ(c->Copy(copy.out()), S_OK);
    ASSERT_EQ(copy->GetKeptText(&text), S_OK);
    EXPECT_EQ(text, "");
    // Noise does not deflate: past the record's room the text is left out, the fields saved.
    static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 random(7);
    std::string noise = "BEGIN:VCARD\r\nVERSION:3.0\r\nPHOTO;ENCODING=b:";
    for (int i = 0; i < 300000; ++i) noise += kBase64[random() % 64];
    noise += "\r\nEND:VCARD\r\n";
    ASSERT_EQ(c->PutKeptText(noise), S_OK);
    c->put_JobTitle(Bstr(u"Engineer"));
    ASSERT_EQ(c->Save(), S_OK);
    EXPECT_TRUE(c->KeptTextDropped());
    Ptr<IContact> again;
    FirstContact(&again);
    ASSERT_EQ(again->GetKeptText(&text), S_OK);
    EXPECT_EQ(text.size(), 0u);
    Bstr title;
    again->get_JobTitle(title.out());
    EXPECT_EQ(title.str(), u"Engineer");
}

// An import keeps each item's own text; an export merges the device's change into it.
TEST_F(KeptItem, AnImportedContactGoesOutWithEverythingItCameWith) {
    pimfiles::ImportReport report;
    const std::string two = std::string(kCard) + "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Bo;;;;\r\nEND:VCARD\r\n";
    ASSERT_EQ(pimfiles::ImportText(app.get(), pimfiles::FileKind::Contacts, two, &report), S_OK) << report.error;
    EXPECT_EQ(report.contacts, 2);
    Ptr<IContact> c;
    FirstContact(&c);
    std::string text;
    ASSERT_EQ(c->GetKeptText(&text), S_OK);
    EXPECT_EQ(text, kCard);
    c->put_JobTitle(Bstr(u"Chief engineer"));
    ASSERT_EQ(c->Save(), S_OK);
    std::string out;
    int count = 0;
    ASSERT_EQ(pimfiles::ExportContacts(app.get(), nullptr, vcard::Version::V30, &out, &count), S_OK);
    EXPECT_EQ(count, 2);
    ExpectKept(kCard, out, {"TITLE", "REV"});
    EXPECT_NE(out.find("TITLE:Chief engineer\r\n"), std::string::npos) << out;
}

// Appointments go out with the tasks, as their text came or from their fields.
TEST_F(KeptItem, AnExportOfEverythingHoldsTheAppointments) {
    pimfiles::ImportReport report;
    const std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:e-9\r\nSUMMARY:Dentist\r\nDTSTART:20250301T090000\r\n"
        "DTEND:20250301T100000\r\nLOCATION:Clinic\r\nEND:VEVENT\r\nBEGIN:VTODO\r\nUID:t-9\r\nSUMMARY:Call\r\n"
        "END:VTODO\r\nEND:VCALENDAR\r\n";
    ASSERT_EQ(pimfiles::ImportText(app.get(), pimfiles::FileKind::Calendar, text, &report), S_OK) << report.error;
    const std::vector<CEOID> all;
    for (icalendar::Format format : {icalendar::Format::ICalendar, icalendar::Format::VCalendar}) {
        std::string out;
        int count = 0;
        ASSERT_EQ(pimfiles::ExportTasks(app.get(), nullptr, format, &out, &count, &all), S_OK);
        EXPECT_EQ(count, 2);
        const icalendar::Calendar back = ReadCalendar(out);
        ASSERT_EQ(back.appointments.size(), 1u) << out;
        EXPECT_EQ(back.appointments[0].subject, u"Dentist");
        EXPECT_EQ(back.appointments[0].start, Date(2025, 3, 1, 9));
        EXPECT_NE(out.find("LOCATION:Clinic"), std::string::npos) << out;
    }
}

// A file of one format holds every item in that format: an item kept as the
// other version's text is written from its fields, and what of that text the
// fields do not hold (as its import counted it) is told in the export's counts.
TEST_F(KeptItem, AnExportWritesEveryItemInTheFormatOfItsFile) {
    struct Case {
        const char* text;
        icalendar::Format format;
        const char *version, *otherVersion;
        const char16_t *task, *event;
    } cases[] = {
        {"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nBEGIN:VTODO\r\nUID:t-2\r\nSUMMARY:Call back\r\n"
         "DUE:20250304T120000\r\nPRIORITY:1\r\nDESCRIPTION:About the offer\r\nCATEGORIES:Work\r\nX-OTHER:kept\r\n"
         "END:VTODO\r\nBEGIN:VEVENT\r\nUID:e-2\r\nSUMMARY:Review\r\nDTSTART:20250305T090000\r\n"
         "DTEND:20250305T103000\r\nLOCATION:Room 4\r\nATTENDEE:mailto:ann@example.org\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n",
         icalendar::Format::VCalendar, "VERSION:1.0", "VERSION:2.0", u"t-2", u"e-2"},
        {"BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VTODO\r\nUID:t-3\r\nSUMMARY:Write up\r\nDUE:20250306T120000\r\n"
         "PRIORITY:1\r\nCATEGORIES:Work\r\nX-OTHER:kept\r\nEND:VTODO\r\nBEGIN:VEVENT\r\nUID:e-3\r\n"
         "SUMMARY:Lunch\r\nDTSTART:20250307T120000\r\nDTEND:20250307T130000\r\nLOCATION:Cafe\r\n"
         "X-OTHER:kept\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         icalendar::Format::ICalendar, "VERSION:2.0", "VERSION:1.0", u"t-3", u"e-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        pimfiles::ImportReport report;
        ASSERT_EQ(pimfiles::ImportText(app.get(), pimfiles::FileKind::Calendar, c.text, &report), S_OK) << report.error;
        ASSERT_EQ(report.tasks + report.appointments, 2);
        ASSERT_GT(report.skipped, 0);
        pim::TaskValues task;
        pim::AppointmentValues event;
        CEOID taskOid = 0, eventOid = 0;
        Stored(olFolderTasks, IID_ITask, &pim::GetTask, c.task, &taskOid, &task);
        Stored(olFolderCalendar, IID_IAppointment, &pim::GetAppointment, c.event, &eventOid, &event);
        const std::vector<CEOID> tasks = {taskOid}, events = {eventOid};
        std::string out;
        int count = 0;
        pimfiles::ExportCounts counts;
        ASSERT_EQ(pimfiles::ExportTasks(app.get(), &tasks, c.format, &out, &count, &events, &counts), S_OK);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(LinesOf(out).front(), "BEGIN:VCALENDAR") << out;
        EXPECT_EQ(out.find("BEGIN:VCALENDAR", 1), std::string::npos) << out;
        EXPECT_NE(out.find(c.version), std::string::npos) << out;
        EXPECT_EQ(out.find(c.otherVersion), std::string::npos) << out;
        EXPECT_EQ(out.find("X-OTHER"), std::string::npos) << out;
        EXPECT_EQ(counts.properties, report.skipped) << out;
        EXPECT_EQ(counts.propertyNames, report.skippedNames);
        // Read back, both items are as the store holds them.
        const icalendar::Calendar back = ReadCalendar(out);
        ASSERT_EQ(back.tasks.size(), 1u) << out;
        ASSERT_EQ(back.appointments.size(), 1u) << out;
        EXPECT_EQ(pim::Differences(back.tasks[0], task), 0u) << out;
        EXPECT_EQ(pim::Differences(back.appointments[0], event), 0u) << out;
    }
}

// An event imported from a file shows on the device with its end, place,
// notes, all-day flag, reminder and pattern, and goes out with them.
TEST_F(KeptItem, AnImportedEventKeepsItsFieldsInTheStore) {
    pimfiles::ImportReport report;
    const std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:e-7\r\nSUMMARY:Course\r\n"
        "DTSTART:20250303T180000\r\nDTEND:20250303T193000\r\nLOCATION:School\r\nDESCRIPTION:Level 2\r\n"
        "CATEGORIES:Learning\r\nRRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20250331T235959\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:e-8\r\nSUMMARY:Trip\r\nDTSTART;VALUE=DATE:20250310\r\n"
        "DTEND;VALUE=DATE:20250313\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    ASSERT_EQ(pimfiles::ImportText(app.get(), pimfiles::FileKind::Calendar, text, &report), S_OK) << report.error;
    EXPECT_TRUE(report.skippedNames.empty());
    Ptr<IPOutlookItemCollection> items;
    Items(olFolderCalendar, &items);
    std::vector<pim::AppointmentValues> stored(2);
    for (int i = 0; i < 2; ++i) {
        Ptr<IDispatch> item;
        ASSERT_EQ(items->Item(i + 1, item.out()), S_OK);
        Ptr<IAppointment> a;
        ASSERT_EQ(As(item.get(), IID_IAppointment, &a), S_OK);
        ASSERT_EQ(pim::GetAppointment(a.get(), &stored[size_t(i)]), S_OK);
    }
    EXPECT_EQ(stored[0].end, Date(2025, 3, 3, 19, 30));
    EXPECT_EQ(stored[0].location, u"School");
    EXPECT_EQ(stored[0].body, u"Level 2");
    EXPECT_EQ(stored[0].categories, u"Learning");
    EXPECT_TRUE(stored[0].reminderSet);
    EXPECT_EQ(stored[0].reminderMinutes, 30);
    ASSERT_TRUE(stored[0].recurrence);
    EXPECT_EQ(stored[0].recurrence->type, olRecursWeekly);
    EXPECT_EQ(stored[0].recurrence->patternEndDate, Date(2025, 3, 31));
    EXPECT_TRUE(stored[1].allDay);
    EXPECT_EQ(stored[1].end, Date(2025, 3, 13));
    // Written afresh from the store (as a made one is), they read back the same.
    icalendar::Calendar fresh;
    fresh.appointments = stored;
    const icalendar::Calendar back = ReadCalendar(icalendar::Write(fresh, icalendar::Format::ICalendar, kStamp));
    ASSERT_EQ(back.appointments.size(), 2u);
    EXPECT_TRUE(back.appointments[0] == stored[0]);
    EXPECT_TRUE(back.appointments[1] == stored[1]);
}

}  // namespace
}  // namespace stores_test
