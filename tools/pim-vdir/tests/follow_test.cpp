// What an exchange brings in reaches the programs that run meanwhile, all
// as processes: Dayfold and Agendo stay up while the tool takes a new task
// with a reminder, an edited task and a deleted one, and an appointment of
// today, from the calendar folder. Dayfold's counts then are those a fresh
// start shows, and Agendo's reminder fires at its time. The screenshots are
// kept beside the build's binaries (screens/vdir-follow).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/base/text.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "platform/stores/icalendar.h"

namespace {

namespace fs = std::filesystem;

// Dayfold's boxes of counts: appointments, and tasks.
constexpr RECT kAppointmentCounts{129, 114, 227, 165}, kTaskCounts{129, 217, 227, 265};
// The reminder box's header over the program, and its fill.
constexpr POINT kBoxHeader{150, 180};
constexpr uint32_t kHeaderFill = 0xDEEBEB;

gdi::Image Png(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    gdi::Image image;
    EXPECT_TRUE(gdi::DecodePng(bytes, &image) && image.width == 240 && image.height == 320) << file;
    return image;
}

std::vector<uint32_t> Part(const gdi::Image& image, const RECT& r) {
    std::vector<uint32_t> out;
    for (int y = r.top; y < r.bottom && size_t(y) < size_t(image.height); ++y)
        for (int x = r.left; x < r.right && size_t(x) < size_t(image.width); ++x)
            out.push_back(image.argb[size_t(y) * size_t(image.width) + size_t(x)] & 0xFFFFFF);
    return out;
}

bool ShowsTheBox(const gdi::Image& image) {
    return !image.argb.empty() &&
           (image.argb[size_t(kBoxHeader.y) * 240 + size_t(kBoxHeader.x)] & 0xFFFFFF) == kHeaderFill;
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FollowTest : public ::testing::Test {
protected:
    void SetUp() override {
        calendar = dev.dir() / "vdir" / "calendar";
        fs::create_directories(calendar);
    }
    void TearDown() override { registry::CloseForTesting(); }

    device::ChildResult Tool(const std::string& program, std::vector<std::string> args) {
        registry::CloseForTesting();
        return device::RunProgram(
            {.program = program, .device = dev.dir(), .headless = false, .args = std::move(args)});
    }
    device::ChildResult Exchange() { return Tool("pim-vdir", {"--calendar", calendar.string()}); }

    // The calendar files by the subject of their task.
    std::map<std::u16string, fs::path> TaskFiles() {
        std::map<std::u16string, fs::path> out;
        for (const fs::directory_entry& e : fs::directory_iterator(calendar)) {
            icalendar::Calendar cal;
            vformat::ReadError error;
            if (icalendar::Read(Slurp(e.path()), &cal, &error) && !cal.tasks.empty())
                out[cal.tasks.front().subject] = e.path();
        }
        return out;
    }

    device::ScopedTempDevice dev;
    fs::path calendar;
};

TEST_F(FollowTest, DayfoldsCountsAndAgendosRemindersFollowWhatArrives) {
    const fs::path fixture = dev.dir() / "seed.txt";
    std::ofstream(fixture) << "task Subject=\"Keep\"\ntask Subject=\"Finish me\"\ntask Subject=\"Delete me\"\n";
    ASSERT_EQ(Tool("store-seed", {fixture.string()}).status, 0);
    device::ChildResult r = Exchange();
    ASSERT_EQ(r.status, 0) << r.out;
    std::map<std::u16string, fs::path> files = TaskFiles();
    ASSERT_EQ(files.size(), 3u);

    // Dayfold counts at its start and every 4 s of its clock; its clock stops
    // short of the reminder's time, so the reminder is Agendo's to show.
    // Agendo's service reads the store at its first wait. Both then stay,
    // serving their queues, while the exchange runs; the stays end first in
    // Dayfold, so it is gone before the reminder shows.
    device::Child dayfold = device::StartProgram(
        {.program = "Dayfold",
         .device = dev.dir(),
         .script = "wait 100\nscreenshot dayfold-before.png\nstay 12000\nwait 4000\nscreenshot dayfold-after.png\n"});
    device::Child agendo = device::StartProgram(
        {.program = "Agendo",
         .device = dev.dir(),
         .script = "wait 1000\nscreenshot agendo-before.png\nstay 16000\nwait 8000\nscreenshot agendo-reminder.png\n"
                   "tap 180 272\nwait 10\nscreenshot agendo-after.png\n"});
    ASSERT_TRUE(dayfold.WaitForLine("staying", std::chrono::seconds(120)));
    ASSERT_TRUE(agendo.WaitForLine("staying", std::chrono::seconds(120)));

    // What a server brought into the folder: a task whose reminder falls due
    // 6 s after the headless runs' start, one finished, one deleted, and an
    // appointment of that day.
    std::ofstream(calendar / "arrived-1.ics")
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//server//EN\r\nBEGIN:VTODO\r\nUID:arrived-1\r\n"
           "DTSTAMP:20240101T000000Z\r\nSUMMARY:Arrived with a reminder\r\nDUE;VALUE=DATE:20240102\r\n"
           "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Arrived\r\nTRIGGER;VALUE=DATE-TIME:20240101T090006Z\r\n"
           "END:VALARM\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    std::ofstream(calendar / "meeting-1.ics")
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//server//EN\r\nBEGIN:VEVENT\r\nUID:meeting-1\r\n"
           "DTSTAMP:20240101T000000Z\r\nSUMMARY:Meeting\r\nDTSTART:20240101T150000\r\nDTEND:20240101T160000\r\n"
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
    {
        icalendar::Calendar cal;
        vformat::ReadError error;
        ASSERT_TRUE(icalendar::Read(Slurp(files[u"Finish me"]), &cal, &error));
        cal.tasks.front().complete = true;
        std::ofstream(files[u"Finish me"], std::ios::trunc) << icalendar::Write(cal, icalendar::Format::ICalendar, 0);
    }
    fs::remove(files[u"Delete me"]);
    r = Exchange();
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("3 taken, 1 deleted on the device"), std::string::npos) << r.out;

    const device::ChildResult dayfoldEnd = dayfold.Finish(std::chrono::seconds(120));
    const device::ChildResult agendoEnd = agendo.Finish(std::chrono::seconds(120));
    EXPECT_EQ(dayfoldEnd.status, 0) << dayfoldEnd.out;
    EXPECT_EQ(agendoEnd.status, 0) << agendoEnd.out;

    // Dayfold's counts changed, to those a fresh start finds in the store.
    r = device::RunProgram(
        {.program = "Dayfold", .device = dev.dir(), .script = "wait 100\nscreenshot dayfold-fresh.png\n"});
    EXPECT_EQ(r.status, 0) << r.out;
    const gdi::Image before = Png(dev.dir() / "dayfold-before.png"), after = Png(dev.dir() / "dayfold-after.png"),
                     fresh = Png(dev.dir() / "dayfold-fresh.png");
    for (const RECT& box : {kAppointmentCounts, kTaskCounts}) {
        EXPECT_NE(Part(after, box), Part(before, box));
        EXPECT_EQ(Part(after, box), Part(fresh, box));
    }

    // Agendo showed the reminder that arrived, at its time, and it was dismissed there.
    EXPECT_FALSE(ShowsTheBox(Png(dev.dir() / "agendo-before.png")));
    EXPECT_TRUE(ShowsTheBox(Png(dev.dir() / "agendo-reminder.png")));
    EXPECT_FALSE(ShowsTheBox(Png(dev.dir() / "agendo-after.png")));
    registry::CloseForTesting();
    const std::string dump = Tool("store-seed", {"--dump"}).out;
    EXPECT_NE(dump.find("Arrived with a reminder"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("Delete me"), std::string::npos) << dump;
    device::KeepScreenshots(dev.dir(), "screens/vdir-follow");
}

}  // namespace
