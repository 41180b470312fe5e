// Calendar text (iCalendar through libical, vCalendar 1.0) as a file or a
// peer hands it: what reads must write, in both forms, to text that reads
// back to as many items with nothing left out.
#include "fuzz/fuzz.h"
#include "platform/stores/icalendar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    icalendar::Calendar cal;
    vformat::ReadError e;
    if (!icalendar::Read(text, &cal, &e)) {
        if (e.what.empty()) fuzz::Broken("a refusal without a reason");
        return 0;
    }
    for (icalendar::Format f : {icalendar::Format::ICalendar, icalendar::Format::VCalendar}) {
        const std::string again = icalendar::Write(cal, f, 0);
        icalendar::Calendar back;
        if (!icalendar::Read(again, &back, &e)) fuzz::Broken("what we wrote does not read");
        if (back.tasks.size() != cal.tasks.size() || back.appointments.size() != cal.appointments.size())
            fuzz::Broken("what we wrote reads to other items");
    }
    return 0;
}
