// What goes out of an item that came in as text: the text it came in as
// (kept with its record, poom.h's GetKeptText), with the device's changes
// merged into it.
//
// A property that feeds one of the item's fields is replaced, dropped or
// added only where that field now differs from what the kept text gives;
// every other line, a photo, an X- property, a second alarm, a time zone, an
// instance of a recurring event, a parameter of an untouched property, stays
// byte for byte. An item whose fields the kept text still gives goes out as
// its kept text exactly. An item with no kept text (made on the device) is
// written from its fields, as the codecs write it.
//
// A kept text goes out in its own version (a 2.1 card stays 2.1, a 1.0
// calendar stays 1.0): its lines are read by its version's rules, and the
// lines written for the changed fields follow them. A calendar item asked
// for in one format alone (a file of that format) whose kept text is of the
// other version is written from its fields in that format, and what of its
// text the fields do not hold is counted as left out.
#pragma once
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stores/icalendar.h"
#include "platform/stores/pim_values.h"
#include "platform/stores/vcard.h"

namespace kept {

// `stamp` (UTC) is the change's time: it goes into the stamps the kept text
// has (REV; DTSTAMP and LAST-MODIFIED) when something changed, and into the
// DTSTAMP of a calendar written afresh. `version` and `format` are those of
// an item written afresh.
std::string Contact(std::string_view kept, const pim::ContactValues& now, vcard::Version version, time_t stamp);

// What items written in a format other than their kept text's left out of
// that text: its properties and components the item's fields do not hold,
// counted as its import counted them.
struct LeftOut {
    int count = 0;
    std::vector<std::string> names;  // each once, in order of first sight
};
// With `onlyFormat`, the item goes out in `format` whatever its kept text's
// version, and what that costs is added to *onlyFormat; without it, a kept
// text goes out in its own version.
std::string Task(std::string_view kept, const pim::TaskValues& now, icalendar::Format format, time_t stamp,
                 LeftOut* onlyFormat = nullptr);
std::string Appointment(std::string_view kept, const pim::AppointmentValues& now, icalendar::Format format,
                        time_t stamp, LeftOut* onlyFormat = nullptr);

// Calendar objects (each one item's text) as one calendar: the items of
// each, and each time zone once, inside one VCALENDAR. Texts in vCalendar 1.0
// and in iCalendar are not joined together: the result holds one
// VCALENDAR per version. One text is returned as it is.
std::string JoinCalendars(const std::vector<std::string>& calendars);

// The item's own stamp of its last change, UTC seconds: LAST-MODIFIED, else
// DTSTAMP, of the first item of a calendar; REV of a card. 0 when it has none.
double StampOf(std::string_view text);

}  // namespace kept
