// vCalendar 1.0, the calendar form beamed objects take: tasks as VTODO and
// appointments as VEVENT in the 2.1 syntax of content_lines.h, with the 1.0
// rule grammar ("W2 MO TH #0", "MP1 2+ TU 20251231T235959"). The half of
// the calendar codec that icalendar.cpp hands 1.0 texts to.
#pragma once
#include <string>
#include <vector>

#include "platform/stores/content_lines.h"
#include "platform/stores/icalendar.h"

namespace vcalendar {

// The items of a calendar whose lines were read and checked already.
bool Read(const std::vector<vformat::ContentLine>& lines, icalendar::Calendar* out, vformat::ReadError* error);

std::string Write(const icalendar::Calendar& items);

}  // namespace vcalendar
