// The calendar codec: tasks and appointments to and from iCalendar (2.0,
// through libical) and vCalendar 1.0 (the form beamed objects take).
//
// A task is a VTODO: SUMMARY, DESCRIPTION, DTSTART, DUE, PRIORITY (high 1,
// normal 5, low 9), STATUS and PERCENT-COMPLETE, CLASS (PUBLIC, X-PERSONAL,
// PRIVATE, CONFIDENTIAL), CATEGORIES, the reminder as a VALARM, and its
// recurrence as an RRULE from which the same pattern is read back. An
// appointment is a VEVENT: SUMMARY, LOCATION, DESCRIPTION, CATEGORIES,
// DTSTART and DTEND (or DURATION), all day as dates (DTEND the day after the
// last), its reminder as a VALARM before the start, its pattern as an RRULE.
// A recurring event's cancelled occurrences (EXDATE) and moved ones (a
// VEVENT of its UID with a RECURRENCE-ID) are its exceptions; vCalendar 1.0
// carries the cancelled ones alone.
// Task dates without a time are written as dates; other times as floating
// local times, and a time read with a zone (UTC or a TZID) is taken to the
// device's local time: the device clock's zone, never the host's.
//
// What an item cannot hold (a second alarm, an RRULE no pattern gives, an
// attendee, a task's instances...) is left out whole and counted, as the
// vCard codec does. Does not touch the store.
#pragma once
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stores/content_lines.h"
#include "platform/stores/pim_values.h"

namespace icalendar {

enum class Format { ICalendar, VCalendar };

struct Calendar {
    std::vector<pim::TaskValues> tasks;
    std::vector<pim::AppointmentValues> appointments;
    int skipped = 0;                        // properties and components left out
    std::vector<std::string> skippedNames;  // each once, in order of first sight
    // With texts asked for, each item's own text, by the items' order: the
    // calendar around it (its properties and time zones), the item, and the
    // instances of a recurring item (RECURRENCE-ID, the same UID), which are
    // part of their item, not items of their own. Empty where not told.
    // The RECURRENCE-ID of an instance whose series is not in the text is
    // then the caller's to count (it may join a series it holds).
    std::vector<std::string> taskTexts, appointmentTexts;
    // With texts, the items that are instances (RECURRENCE-ID) whose series
    // is not in the text: a series elsewhere, which they must not replace.
    std::vector<bool> taskInstances, appointmentInstances;
    // A calendar not in UTF-8 was read in the device's code page.
    bool recoded = false;
};

// Every task and appointment of the text, iCalendar or vCalendar 1.0 (told
// by its VERSION); false with *error, and nothing in *out, when the text is
// not a calendar: broken lines, text that is not UTF-8, a component left open,
// a date that cannot be read in an item.
bool Read(std::string_view text, Calendar* out, vformat::ReadError* error, bool texts = false);

// One calendar object holding the items. `stamp` is the DTSTAMP (UTC).
std::string Write(const Calendar& items, Format format, time_t stamp);

}  // namespace icalendar
