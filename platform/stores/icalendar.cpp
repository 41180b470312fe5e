#include "platform/stores/icalendar.h"

#include <libical/ical.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "platform/base/codepage.h"
#include "platform/base/text.h"
#include "platform/kernel/timeconv.h"
#include "platform/stores/vcalendar.h"

namespace icalendar {
namespace {

using pim::RecurrenceValues;
using pim::TaskValues;

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

constexpr const char* kDayNames[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// ---- times ----------------------------------------------------------------

bool HasTime(DATE d) {
    pim::CivilTime c;
    return pim::ToCivil(d, &c) && (c.hour || c.minute || c.second);
}

icaltimetype ToIcal(DATE d, bool asDate) {
    pim::CivilTime c;
    pim::ToCivil(d, &c);
    icaltimetype t = icaltime_null_time();
    t.year = c.year;
    t.month = c.month;
    t.day = c.day;
    if (asDate) {
        t.is_date = 1;
    } else {
        t.hour = c.hour;
        t.minute = c.minute;
        t.second = c.second;
    }
    return t;
}

// A local time as UTC, for an alarm's absolute trigger: local in the
// device's zone, whatever the host's.
icaltimetype LocalToUtc(DATE d) {
    pim::CivilTime c;
    pim::ToCivil(d, &c);
    return icaltime_from_timet_with_zone(time_t(pim::LocalCivilToUnix(c)), 0, icaltimezone_get_utc_timezone());
}

// A time read from a file as a local date; false when it is not a time.
bool FromIcal(icaltimetype t, DATE* out) {
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) return false;
    pim::CivilTime c{
        t.year, t.month, t.day, t.is_date ? 0 : t.hour, t.is_date ? 0 : t.minute, t.is_date ? 0 : t.second};
    if (!t.is_date && t.zone && t.year > 1900 && t.year < 2200) {
        // A zoned time: the device's local time of the same instant.
        if (!pim::UnixToLocalCivil(icaltime_as_timet_with_zone(t, t.zone), &c)) return false;
    }
    return pim::FromCivil(c, out);
}

int64_t DayOf(DATE d) {
    pim::CivilTime c;
    pim::ToCivil(d, &c);
    return timeconv::DaysFrom1601(c.year, c.month, c.day);
}

// ---- recurrence -------------------------------------------------------------

std::string DayList(long mask) {
    std::string out;
    for (int d = 0; d < 7; ++d)
        if ((mask >> d) & 1) out += (out.empty() ? "" : ",") + std::string(kDayNames[d]);
    return out;
}

// BYMONTHDAY for the store's day of month, which past a month's end means its
// last day: 29, 30 and 31 become "the last of 28..d".
std::string MonthDayRule(long day) {
    if (day <= 28) return ";BYMONTHDAY=" + std::to_string(day);
    std::string days;
    for (long d = 28; d <= day; ++d) days += (d > 28 ? "," : "") + std::to_string(d);
    return ";BYMONTHDAY=" + days + ";BYSETPOS=-1";
}

std::string SetPos(long instance) {
    return ";BYSETPOS=" + std::string(instance == 5 ? "-1" : std::to_string(instance));
}

// The rule of a pattern whose first occurrence falls on a day of `weekday`;
// empty for a pattern that gives no day. The end is added by the caller.
std::string RuleText(const RecurrenceValues& r, int weekday) {
    const std::string every = ";INTERVAL=" + std::to_string(std::max(1L, r.interval));
    switch (r.type) {
        case olRecursDaily:
            if (r.dayOfWeekMask != 0 && r.dayOfWeekMask != 127) return "FREQ=DAILY;BYDAY=" + DayList(r.dayOfWeekMask);
            return "FREQ=DAILY" + every;
        case olRecursWeekly:
            return "FREQ=WEEKLY" + every + ";BYDAY=" + DayList(r.dayOfWeekMask ? r.dayOfWeekMask : 1L << weekday) +
                   ";WKST=SU";
        case olRecursMonthly: return "FREQ=MONTHLY" + every + MonthDayRule(r.dayOfMonth);
        case olRecursMonthNth:
            if ((r.dayOfWeekMask & 127) == 0) return {};
            return "FREQ=MONTHLY" + every + ";BYDAY=" + DayList(r.dayOfWeekMask) + SetPos(r.instance);
        case olRecursYearly: return "FREQ=YEARLY;BYMONTH=" + std::to_string(r.monthOfYear) + MonthDayRule(r.dayOfMonth);
        case olRecursYearNth:
            if ((r.dayOfWeekMask & 127) == 0) return {};
            return "FREQ=YEARLY;BYMONTH=" + std::to_string(r.monthOfYear) + ";BYDAY=" + DayList(r.dayOfWeekMask) +
                   SetPos(r.instance);
        default: return {};
    }
}

template <size_t N>
std::vector<int> Values(const short (&list)[N]) {
    std::vector<int> out;
    for (size_t i = 0; i < N && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) out.push_back(list[i]);
    return out;
}

// The store's day of month for BYMONTHDAY (with its BYSETPOS), or 0 when no
// day of month gives the same days.
long MonthDayOf(const std::vector<int>& days, const std::vector<int>& setPos) {
    if (days.size() == 1 && setPos.empty()) {
        if (days[0] >= 1 && days[0] <= 28) return days[0];
        if (days[0] == -1) return 31;
        return 0;
    }
    if (setPos != std::vector<int>{-1} || days.empty() || days[0] != 28) return 0;
    for (size_t i = 0; i < days.size(); ++i)
        if (days[i] != 28 + int(i)) return 0;
    return days.back() <= 31 && days.size() > 1 ? days.back() : 0;
}

// The pattern an RRULE gives, when the store has one that gives the same days
// from `start` on. The end (UNTIL or COUNT) is the caller's.
bool PatternOf(const icalrecurrencetype& rule, icaltimetype start, RecurrenceValues* out) {
    if (!Values(rule.by_second).empty() || !Values(rule.by_minute).empty() || !Values(rule.by_hour).empty() ||
        !Values(rule.by_year_day).empty() || !Values(rule.by_week_no).empty() || rule.rscale)
        return false;
    const std::vector<int> byDay = Values(rule.by_day), monthDays = Values(rule.by_month_day),
                           months = Values(rule.by_month), setPos = Values(rule.by_set_pos);
    long mask = 0;
    int position = 0;  // one position shared by every day, or 0
    bool positionsAgree = true;
    for (size_t i = 0; i < byDay.size(); ++i) {
        const int wd = int(icalrecurrencetype_day_day_of_week(short(byDay[i]))) - 1;  // Sunday 0
        if (wd < 0 || wd > 6) return false;
        mask |= 1L << wd;
        const int pos = icalrecurrencetype_day_position(short(byDay[i]));
        if (i > 0 && pos != position) positionsAgree = false;
        position = pos;
    }
    if (!positionsAgree) return false;
    const int startWeekday = int(icaltime_day_of_week(start)) - 1;
    RecurrenceValues r;
    r.interval = rule.interval < 1 ? 1 : rule.interval;
    if (r.interval > 999) return false;
    // The nth weekday of a month: BYDAY=2MO, or BYDAY=MO,TU;BYSETPOS=2.
    auto nth = [&](long* instance) {
        if (byDay.empty()) return false;
        int n = position;
        if (n == 0 && setPos.size() == 1) n = setPos[0];
        else if (n == 0 || !setPos.empty()) return false;
        if (n == -1) n = 5;
        if (n < 1 || n > 4) {
            if (n != 5) return false;
        }
        *instance = n;
        return true;
    };
    switch (rule.freq) {
        case ICAL_DAILY_RECURRENCE:
            if (!monthDays.empty() || !months.empty() || !setPos.empty() || position != 0) return false;
            r.type = olRecursDaily;
            if (!byDay.empty()) {
                if (r.interval != 1 || mask == 127) return false;
                r.dayOfWeekMask = mask;
            }
            break;
        case ICAL_WEEKLY_RECURRENCE:
            if (!monthDays.empty() || !months.empty() || !setPos.empty() || position != 0) return false;
            if (r.interval > 1 && rule.week_start != ICAL_SUNDAY_WEEKDAY) return false;
            r.type = olRecursWeekly;
            r.dayOfWeekMask = byDay.empty() ? 1L << startWeekday : mask;
            break;
        case ICAL_MONTHLY_RECURRENCE:
            if (!months.empty()) return false;
            if (!byDay.empty()) {
                if (!monthDays.empty() || !nth(&r.instance)) return false;
                r.type = olRecursMonthNth;
                r.dayOfWeekMask = mask;
            } else {
                r.type = olRecursMonthly;
                r.dayOfMonth = monthDays.empty() ? (start.day <= 28 ? start.day : 0) : MonthDayOf(monthDays, setPos);
                if (r.dayOfMonth == 0) return false;
            }
            break;
        case ICAL_YEARLY_RECURRENCE:
            if (r.interval != 1 || months.size() > 1) return false;
            r.monthOfYear = months.empty() ? start.month : months[0];
            if (r.monthOfYear < 1 || r.monthOfYear > 12) return false;
            if (!byDay.empty()) {
                if (!monthDays.empty() || months.empty() || !nth(&r.instance)) return false;
                r.type = olRecursYearNth;
                r.dayOfWeekMask = mask;
            } else {
                r.type = olRecursYearly;
                r.dayOfMonth = monthDays.empty() ? (start.day <= 28 ? start.day : 0) : MonthDayOf(monthDays, setPos);
                if (r.dayOfMonth == 0) return false;
            }
            r.interval = 1;
            break;
        default: return false;
    }
    *out = r;
    return true;
}

// ---- reading ----------------------------------------------------------------

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::vector<std::string> SplitPlain(const std::string& s, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(separator, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

// A component's properties, gathered first: the component has one walk
// position, which its own getters (icalcomponent_get_dtstart...) move.
std::vector<icalproperty*> PropertiesOf(icalcomponent* c) {
    std::vector<icalproperty*> out;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY))
        out.push_back(p);
    return out;
}

class ItemReader {
public:
    // With `instancesTold` the caller is told which items are instances
    // (Calendar's taskInstances...) and counts their RECURRENCE-ID itself.
    ItemReader(Calendar* cal, bool instancesTold) : cal_(cal), instancesTold_(instancesTold) {}

    void Skip(const char* name) {
        ++cal_->skipped;
        // Each once in the end (vformat::FirstOfEach): a look for it here
        // would cost every name before it, for each of a great many.
        cal_->skippedNames.emplace_back(name ? name : "?");
    }

    // A date the item needs that cannot be read: the file is refused.
    void Broken(const char* name) {
        if (broken_.empty()) broken_ = std::string("a ") + name + " that is not a date";
    }
    const std::string& broken() const { return broken_; }

    // Properties every item may carry that hold nothing of its own.
    static bool Structural(icalproperty_kind k) {
        return k == ICAL_DTSTAMP_PROPERTY || k == ICAL_CREATED_PROPERTY || k == ICAL_LASTMODIFIED_PROPERTY ||
               k == ICAL_SEQUENCE_PROPERTY;
    }

    void ReadTask(icalcomponent* c) {
        TaskValues t;
        std::optional<icalrecurrencetype> rule;
        icaltimetype start = icaltime_null_time();
        for (icalproperty* p : PropertiesOf(c)) {
            const icalproperty_kind k = icalproperty_isa(p);
            if (Structural(k)) continue;
            switch (k) {
                case ICAL_UID_PROPERTY: Uid(p, &t.uid); break;
                case ICAL_SUMMARY_PROPERTY: Text(p, &t.subject); break;
                case ICAL_DESCRIPTION_PROPERTY: Text(p, &t.body); break;
                case ICAL_DTSTART_PROPERTY:
                    start = icalcomponent_get_dtstart(c);
                    if (!FromIcal(start, &t.startDate)) Broken("DTSTART");
                    break;
                case ICAL_DUE_PROPERTY:
                    if (!FromIcal(icalcomponent_get_due(c), &t.dueDate)) Broken("DUE");
                    break;
                case ICAL_DURATION_PROPERTY:
                    // DUE from the start and a duration, when there was no DUE.
                    if (icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY) ||
                        !FromIcal(icalcomponent_get_due(c), &t.dueDate))
                        Skip("DURATION");
                    break;
                case ICAL_PRIORITY_PROPERTY: {
                    const int pr = icalproperty_get_priority(p);
                    t.importance = pr >= 1 && pr <= 4 ? 2 : pr >= 6 && pr <= 9 ? 0 : 1;
                    break;
                }
                case ICAL_STATUS_PROPERTY: {
                    // Done or to do the store holds; a cancelled task is no
                    // longer to do, and it and one in process keep their
                    // state in the item's text.
                    const icalproperty_status status = icalproperty_get_status(p);
                    if (status == ICAL_STATUS_COMPLETED || status == ICAL_STATUS_CANCELLED) t.complete = true;
                    if (status != ICAL_STATUS_COMPLETED && status != ICAL_STATUS_NEEDSACTION) Skip("STATUS");
                    break;
                }
                case ICAL_PERCENTCOMPLETE_PROPERTY: {
                    const int percent = icalproperty_get_percentcomplete(p);
                    if (percent >= 100) t.complete = true;
                    else if (percent > 0) Skip("PERCENT-COMPLETE");
                    break;
                }
                case ICAL_COMPLETED_PROPERTY:
                    t.complete = true;
                    Skip("COMPLETED");  // its date
                    break;
                case ICAL_CLASS_PROPERTY: ReadClass(p, &t.sensitivity); break;
                case ICAL_RECURRENCEID_PROPERTY:
                    if (!instancesTold_) Skip("RECURRENCE-ID");
                    break;
                case ICAL_CATEGORIES_PROPERTY: AddCategories(p, &t.categories); break;
                case ICAL_RRULE_PROPERTY:
                    if (rule) Skip("RRULE");
                    else rule = icalproperty_get_rrule(p);
                    break;
                default: Skip(icalproperty_get_property_name(p));
            }
        }
        // The reminder: the first display or audio alarm.
        for (icalcomponent* a = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); a;
             a = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT)) {
            if (icalcomponent_isa(a) != ICAL_VALARM_COMPONENT || t.reminderSet || !ReadAlarm(a, t, &t.reminderTime)) {
                Skip(icalcomponent_kind_to_string(icalcomponent_isa(a)));
                continue;
            }
            t.reminderSet = true;
        }
        if (rule) ReadRule(*rule, start, &t.recurrence);
        cal_->tasks.push_back(std::move(t));
    }

    void ReadEvent(icalcomponent* c) {
        pim::AppointmentValues e;
        std::optional<icalrecurrencetype> rule;
        icaltimetype start = icaltime_null_time();
        std::vector<icaltimetype> cancelled;
        for (icalproperty* p : PropertiesOf(c)) {
            const icalproperty_kind k = icalproperty_isa(p);
            if (Structural(k)) continue;
            switch (k) {
                case ICAL_UID_PROPERTY: Uid(p, &e.uid); break;
                case ICAL_SUMMARY_PROPERTY: Text(p, &e.subject); break;
                case ICAL_LOCATION_PROPERTY: Text(p, &e.location); break;
                case ICAL_DESCRIPTION_PROPERTY: Text(p, &e.body); break;
                case ICAL_CATEGORIES_PROPERTY: AddCategories(p, &e.categories); break;
                case ICAL_DTSTART_PROPERTY:
                    start = icalcomponent_get_dtstart(c);
                    if (!FromIcal(start, &e.start)) Broken("DTSTART");
                    e.allDay = start.is_date != 0;
                    break;
                case ICAL_DTEND_PROPERTY:
                    if (!FromIcal(icalcomponent_get_dtend(c), &e.end)) Skip("DTEND");
                    break;
                case ICAL_DURATION_PROPERTY:
                    // The end from the start and a duration, when there was no DTEND.
                    if (icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY) ||
                        !FromIcal(icalcomponent_get_dtend(c), &e.end))
                        Skip("DURATION");
                    break;
                case ICAL_RRULE_PROPERTY:
                    if (rule) Skip("RRULE");
                    else rule = icalproperty_get_rrule(p);
                    break;
                case ICAL_EXDATE_PROPERTY: cancelled.push_back(icalproperty_get_datetime_with_component(p, c)); break;
                case ICAL_RECURRENCEID_PROPERTY:
                    if (!instancesTold_) Skip("RECURRENCE-ID");
                    break;
                default: Skip(icalproperty_get_property_name(p));
            }
        }
        if (e.start == poom::NoDate() || (e.end != poom::NoDate() && e.end < e.start)) {
            if (e.end != poom::NoDate()) Skip("DTEND");
            e.end = poom::NoDate();
        }
        // A day without an end (or ending as it begins) lasts the day.
        if (e.allDay && (e.end == poom::NoDate() || e.end <= e.start) && e.start != poom::NoDate()) {
            pim::CivilTime day;
            pim::ToCivil(e.start + 1, &day);
            if (!pim::FromCivil(day, &e.end)) e.end = poom::NoDate();
        }
        // The reminder: the first alarm whose time is before the start.
        for (icalcomponent* a = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); a;
             a = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT)) {
            if (icalcomponent_isa(a) != ICAL_VALARM_COMPONENT || e.reminderSet ||
                !ReadEventAlarm(a, e, &e.reminderMinutes)) {
                Skip(icalcomponent_kind_to_string(icalcomponent_isa(a)));
                continue;
            }
            e.reminderSet = true;
        }
        if (rule) ReadRule(*rule, start, &e.recurrence);
        // A cancelled occurrence is an exception of a series the store holds.
        for (const icaltimetype& t : cancelled) {
            poom::AppointmentException x;
            x.cancelled = true;
            x.start = x.end = poom::NoDate();
            if (!e.recurrence || !FromIcal(t, &x.original)) Skip("EXDATE");
            else AddException(&e, std::move(x), "EXDATE");
        }
        cal_->appointments.push_back(std::move(e));
    }

    // A moved or cancelled occurrence of `master` (RECURRENCE-ID, the same
    // UID) becomes its exception: its own times, its own subject, or that
    // it is cancelled. What else it says differently is left out, counted.
    void ReadInstance(icalcomponent* c, pim::AppointmentValues* master) {
        poom::AppointmentException x;
        x.start = x.end = poom::NoDate();
        icalproperty* id = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
        if (!master->recurrence || !id || !FromIcal(icalproperty_get_datetime_with_component(id, c), &x.original))
            return Skip("RECURRENCE-ID");
        for (icalproperty* p : PropertiesOf(c)) {
            const icalproperty_kind k = icalproperty_isa(p);
            if (Structural(k)) continue;
            switch (k) {
                case ICAL_UID_PROPERTY:
                case ICAL_RECURRENCEID_PROPERTY: break;
                case ICAL_DTSTART_PROPERTY:
                    if (!FromIcal(icalcomponent_get_dtstart(c), &x.start)) Skip("DTSTART");
                    break;
                case ICAL_DTEND_PROPERTY:
                case ICAL_DURATION_PROPERTY:
                    if ((k == ICAL_DURATION_PROPERTY && icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) ||
                        !FromIcal(icalcomponent_get_dtend(c), &x.end))
                        Skip(icalproperty_get_property_name(p));
                    break;
                case ICAL_SUMMARY_PROPERTY: {
                    std::u16string subject;
                    Text(p, &subject);
                    if (subject == master->subject) break;
                    if (subject.size() > poom::kMaxExceptionSubject) {
                        subject.resize(poom::kMaxExceptionSubject);
                        Skip("SUMMARY");
                    }
                    x.subject = std::move(subject);
                    break;
                }
                case ICAL_STATUS_PROPERTY: {
                    const icalproperty_status status = icalproperty_get_status(p);
                    if (status == ICAL_STATUS_CANCELLED) x.cancelled = true;
                    else if (status != ICAL_STATUS_CONFIRMED) Skip("STATUS");
                    break;
                }
                case ICAL_LOCATION_PROPERTY:
                case ICAL_DESCRIPTION_PROPERTY: {
                    // The series' own text, as instances often repeat it.
                    std::u16string text;
                    Text(p, &text);
                    if (text != (k == ICAL_LOCATION_PROPERTY ? master->location : master->body))
                        Skip(icalproperty_get_property_name(p));
                    break;
                }
                case ICAL_CATEGORIES_PROPERTY: break;  // judged below, all lines together
                default: Skip(icalproperty_get_property_name(p));
            }
        }
        std::u16string categories;
        for (icalproperty* p : PropertiesOf(c))
            if (icalproperty_isa(p) == ICAL_CATEGORIES_PROPERTY) AddCategories(p, &categories);
        if (!categories.empty() && categories != master->categories) Skip("CATEGORIES");
        for (icalcomponent* a = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); a;
             a = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
            Skip(icalcomponent_kind_to_string(icalcomponent_isa(a)));
        if (x.cancelled) {
            x.start = x.end = poom::NoDate();
            x.subject.clear();
        } else {
            // Without its own times it keeps the occurrence's, and its length.
            const bool ownStart = x.start != poom::NoDate();
            if (!ownStart) x.start = x.original;
            if (x.end == poom::NoDate() && master->end != poom::NoDate() && master->start != poom::NoDate())
                x.end = x.start + (master->end - master->start);
            if (x.end != poom::NoDate() && x.end < x.start) {
                Skip("DTEND");
                x.end = poom::NoDate();
            }
        }
        AddException(master, std::move(x), "RECURRENCE-ID");
    }

private:
    // One exception an occurrence, up to the most the store holds.
    void AddException(pim::AppointmentValues* e, poom::AppointmentException x, const char* name) {
        if (e->exceptions.size() >= poom::kMaxExceptions) return Skip(name);
        const bool twice = std::any_of(e->exceptions.begin(), e->exceptions.end(), [&](const auto& y) {
            return std::llround(y.original * 86400.0) == std::llround(x.original * 86400.0);
        });
        if (twice) return Skip(name);
        e->exceptions.push_back(std::move(x));
    }

    void Uid(icalproperty* p, std::u16string* field) {
        const char* v = icalproperty_get_uid(p);
        const std::u16string uid = Utf8ToUtf16(v ? v : "");
        if (!field->empty() || !pim::UsableUid(uid)) return Skip("UID");
        *field = uid;
    }

    void Text(icalproperty* p, std::u16string* field) {
        const icalvalue* value = icalproperty_get_value(p);
        if (!field->empty() || !value || icalvalue_isa(value) != ICAL_TEXT_VALUE)
            return Skip(icalproperty_get_property_name(p));
        const char* v = icalvalue_get_text(value);
        *field = Utf8ToUtf16(v ? v : "");
    }

    void ReadClass(icalproperty* p, long* sensitivity) {
        const char* v = icalproperty_get_value_as_string(p);
        const std::string s = Upper(v ? v : "");
        if (s == "PUBLIC") *sensitivity = 0;
        else if (s == "X-PERSONAL") *sensitivity = 1;
        else if (s == "PRIVATE") *sensitivity = 2;
        else if (s == "CONFIDENTIAL") *sensitivity = 3;
        else Skip("CLASS");
    }

    static void AddCategories(icalproperty* p, std::u16string* field) {
        const char* v = icalproperty_get_categories(p);
        // The store parts names at commas, escaped or not.
        for (const std::string& part : SplitPlain(v ? v : "", ',')) {
            const std::string name = Trim(part);
            if (!name.empty()) *field += (field->empty() ? u"" : u",") + Utf8ToUtf16(name);
        }
    }

    // The alarm's time: absolute, or relative to the start (or, RELATED=END, the due).
    static bool ReadAlarm(icalcomponent* a, const TaskValues& t, DATE* out) {
        icalproperty* p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
        if (!p) return false;
        const icaltriggertype tr = icalproperty_get_trigger(p);
        if (!icaltime_is_null_time(tr.time)) return FromIcal(tr.time, out);
        icalparameter* rel = icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER);
        const bool fromEnd = rel && icalparameter_get_related(rel) == ICAL_RELATED_END;
        const DATE base = fromEnd ? t.dueDate : t.startDate;
        if (base == poom::NoDate()) return false;
        *out = base + double(icaldurationtype_as_int(tr.duration)) / 86400.0;
        pim::CivilTime c;
        return pim::ToCivil(*out, &c);
    }

    // An event's alarm as minutes before its start (0 to the most the store takes).
    static bool ReadEventAlarm(icalcomponent* a, const pim::AppointmentValues& e, long* minutes) {
        icalproperty* p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
        if (!p || e.start == poom::NoDate()) return false;
        const icaltriggertype tr = icalproperty_get_trigger(p);
        double before = 0;  // minutes
        if (!icaltime_is_null_time(tr.time)) {
            DATE at = 0;
            if (!FromIcal(tr.time, &at)) return false;
            before = (e.start - at) * 1440.0;
        } else {
            icalparameter* rel = icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER);
            if (rel && icalparameter_get_related(rel) == ICAL_RELATED_END) return false;
            before = -double(icaldurationtype_as_int(tr.duration)) / 60.0;
        }
        const long whole = std::lround(before);
        if (whole < 0 || whole > kMaxReminderMinutes || std::fabs(before - double(whole)) > 1.0 / 60.0) return false;
        *minutes = whole;
        return true;
    }

    void ReadRule(const icalrecurrencetype& rule, icaltimetype start, std::optional<RecurrenceValues>* out) {
        RecurrenceValues r;
        if (icaltime_is_null_time(start) || !PatternOf(rule, start, &r)) return Skip("RRULE");
        r.noEndDate = true;
        r.patternEndDate = poom::NoDate();
        if (!icaltime_is_null_time(rule.until)) {
            r.noEndDate = false;
            icaltimetype until = rule.until;
            if (!FromIcal(until, &r.patternEndDate)) return Skip("RRULE");
        } else if (rule.count > 0) {
            // An end after so many: the day of the last one.
            icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
            if (!it) return Skip("RRULE");
            icaltimetype last = icaltime_null_time();
            for (int i = 0; i < rule.count; ++i) {
                const icaltimetype next = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(next)) break;
                last = next;
            }
            icalrecur_iterator_free(it);
            if (icaltime_is_null_time(last)) return Skip("RRULE");
            last.is_date = 1;
            last.zone = nullptr;
            r.noEndDate = false;
            if (!FromIcal(last, &r.patternEndDate)) return Skip("RRULE");
        }
        if (!r.noEndDate) {
            // The end is a day: the store's pattern ends with the day's last occurrence.
            pim::CivilTime c;
            pim::ToCivil(r.patternEndDate, &c);
            c.hour = c.minute = c.second = 0;
            pim::FromCivil(c, &r.patternEndDate);
        }
        *out = r;
    }

    Calendar* cal_;
    bool instancesTold_;
    std::string broken_;
};

// ---- writing ----------------------------------------------------------------

std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

void Add(icalcomponent* c, icalproperty* p) { icalcomponent_add_property(c, p); }

// A date as the files hold it: years up to 3000, as libical keeps them and
// the readers take them; a later one is written as none, never as a year 0
// that no reader (nor a server) takes.
DATE Held(DATE d) {
    pim::CivilTime c;
    return d != poom::NoDate() && pim::ToCivil(d, &c) && c.year <= 3000 ? d : poom::NoDate();
}

TaskValues HeldDates(TaskValues t) {
    t.startDate = Held(t.startDate);
    t.dueDate = Held(t.dueDate);
    t.reminderTime = Held(t.reminderTime);
    if (t.recurrence) t.recurrence->patternEndDate = Held(t.recurrence->patternEndDate);
    return t;
}

icalcomponent* TaskComponent(const TaskValues& stored) {
    const TaskValues t = HeldDates(stored);
    icalcomponent* c = icalcomponent_new_vtodo();
    if (!t.subject.empty()) Add(c, icalproperty_new_summary(U8(t.subject).c_str()));
    if (!t.body.empty()) Add(c, icalproperty_new_description(U8(t.body).c_str()));
    const bool hasStart = t.startDate != poom::NoDate(), hasDue = t.dueDate != poom::NoDate();
    const bool dates = !HasTime(t.startDate) && !HasTime(t.dueDate);
    // A rule needs a start: a recurring task without one starts on its due day.
    const DATE start = hasStart ? t.startDate : t.recurrence && hasDue ? t.dueDate : poom::NoDate();
    if (start != poom::NoDate()) Add(c, icalproperty_new_dtstart(ToIcal(start, dates)));
    if (hasDue) Add(c, icalproperty_new_due(ToIcal(t.dueDate, dates)));
    Add(c, icalproperty_new_priority(t.importance == 2 ? 1 : t.importance == 0 ? 9 : 5));
    Add(c, icalproperty_new_status(t.complete ? ICAL_STATUS_COMPLETED : ICAL_STATUS_NEEDSACTION));
    if (t.complete) Add(c, icalproperty_new_percentcomplete(100));
    static constexpr const char* kClasses[] = {"PUBLIC", "X-PERSONAL", "PRIVATE", "CONFIDENTIAL"};
    if (t.sensitivity >= 0 && t.sensitivity <= 3)
        Add(c, icalproperty_new_from_string((std::string("CLASS:") + kClasses[t.sensitivity]).c_str()));
    for (const std::string& name : SplitPlain(U8(t.categories), ','))
        if (const std::string one = Trim(name); !one.empty()) Add(c, icalproperty_new_categories(one.c_str()));
    if (t.recurrence && start != poom::NoDate()) {
        const pim::RecurrenceValues& r = *t.recurrence;
        std::string rule = RuleText(r, timeconv::DayOfWeek(DayOf(start)));
        if (!rule.empty()) {
            if (!r.noEndDate && r.patternEndDate != poom::NoDate()) {
                pim::CivilTime e;
                pim::ToCivil(r.patternEndDate, &e);
                char until[32];
                snprintf(until, sizeof until, dates ? ";UNTIL=%04d%02d%02d" : ";UNTIL=%04d%02d%02dT235959", e.year,
                         e.month, e.day);
                rule += until;
            }
            Add(c, icalproperty_new_rrule(icalrecurrencetype_from_string(rule.c_str())));
        }
    }
    if (t.reminderSet && t.reminderTime != poom::NoDate()) {
        icalcomponent* a = icalcomponent_new_valarm();
        Add(a, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        Add(a, icalproperty_new_description(t.subject.empty() ? "Reminder" : U8(t.subject).c_str()));
        icaltriggertype tr{};
        tr.time = LocalToUtc(t.reminderTime);
        tr.duration = icaldurationtype_null_duration();
        Add(a, icalproperty_new_trigger(tr));
        icalcomponent_add_component(c, a);
    }
    return c;
}

// An event's rule, with its end, from its first day; none when no rule gives the pattern's days.
std::string EventRule(const pim::RecurrenceValues& r, DATE start, bool dates) {
    std::string rule = RuleText(r, timeconv::DayOfWeek(DayOf(start)));
    if (rule.empty()) return rule;
    if (const DATE end = Held(r.patternEndDate); !r.noEndDate && end != poom::NoDate()) {
        pim::CivilTime e;
        pim::ToCivil(end, &e);
        char until[32];
        snprintf(until, sizeof until, dates ? ";UNTIL=%04d%02d%02d" : ";UNTIL=%04d%02d%02dT235959", e.year, e.month,
                 e.day);
        rule += until;
    }
    return rule;
}

icalcomponent* EventComponent(const pim::AppointmentValues& e) {
    icalcomponent* c = icalcomponent_new_vevent();
    if (!e.subject.empty()) Add(c, icalproperty_new_summary(U8(e.subject).c_str()));
    if (!e.location.empty()) Add(c, icalproperty_new_location(U8(e.location).c_str()));
    if (!e.body.empty()) Add(c, icalproperty_new_description(U8(e.body).c_str()));
    const DATE start = Held(e.start), end = Held(e.end);
    // An all-day one as days: its end is the day after its last.
    const bool dates = e.allDay && !HasTime(start) && (end == poom::NoDate() || !HasTime(end));
    if (start != poom::NoDate()) {
        Add(c, icalproperty_new_dtstart(ToIcal(start, dates)));
        if (end != poom::NoDate() && end >= start && !(dates && DayOf(end) <= DayOf(start)))
            Add(c, icalproperty_new_dtend(ToIcal(end, dates)));
    }
    for (const std::string& name : SplitPlain(U8(e.categories), ','))
        if (const std::string one = Trim(name); !one.empty()) Add(c, icalproperty_new_categories(one.c_str()));
    if (e.recurrence && start != poom::NoDate())
        if (const std::string rule = EventRule(*e.recurrence, start, dates); !rule.empty()) {
            Add(c, icalproperty_new_rrule(icalrecurrencetype_from_string(rule.c_str())));
            for (const poom::AppointmentException& x : e.exceptions)
                if (x.cancelled && Held(x.original) != poom::NoDate())
                    Add(c, icalproperty_new_exdate(ToIcal(x.original, dates)));
        }
    if (e.reminderSet && start != poom::NoDate()) {
        icalcomponent* a = icalcomponent_new_valarm();
        Add(a, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        Add(a, icalproperty_new_description(e.subject.empty() ? "Reminder" : U8(e.subject).c_str()));
        icaltriggertype tr{};
        tr.time = icaltime_null_time();
        tr.duration = icaldurationtype_from_int(-int(std::clamp(e.reminderMinutes, 0L, kMaxReminderMinutes)) * 60);
        Add(a, icalproperty_new_trigger(tr));
        icalcomponent_add_component(c, a);
    }
    return c;
}

// The moved occurrences of a series written out as it is (a rule and a
// start): each a VEVENT with its RECURRENCE-ID, times and texts.
std::vector<icalcomponent*> InstanceComponents(const pim::AppointmentValues& e) {
    std::vector<icalcomponent*> out;
    const DATE start = Held(e.start), end = Held(e.end);
    const bool dates = e.allDay && !HasTime(start) && (end == poom::NoDate() || !HasTime(end));
    if (!e.recurrence || start == poom::NoDate() || EventRule(*e.recurrence, start, dates).empty()) return out;
    for (const poom::AppointmentException& x : e.exceptions) {
        if (x.cancelled || Held(x.original) == poom::NoDate() || Held(x.start) == poom::NoDate()) continue;
        const bool days = dates && !HasTime(x.start) && (x.end == poom::NoDate() || !HasTime(x.end));
        icalcomponent* c = icalcomponent_new_vevent();
        Add(c, icalproperty_new_recurrenceid(ToIcal(x.original, dates)));
        const std::u16string& subject = x.subject.empty() ? e.subject : x.subject;
        if (!subject.empty()) Add(c, icalproperty_new_summary(U8(subject).c_str()));
        if (!e.location.empty()) Add(c, icalproperty_new_location(U8(e.location).c_str()));
        if (!e.body.empty()) Add(c, icalproperty_new_description(U8(e.body).c_str()));
        Add(c, icalproperty_new_dtstart(ToIcal(x.start, days)));
        if (const DATE xEnd = Held(x.end);
            xEnd != poom::NoDate() && xEnd >= x.start && !(days && DayOf(xEnd) <= DayOf(x.start)))
            Add(c, icalproperty_new_dtend(ToIcal(xEnd, days)));
        for (const std::string& name : SplitPlain(U8(e.categories), ','))
            if (const std::string one = Trim(name); !one.empty()) Add(c, icalproperty_new_categories(one.c_str()));
        out.push_back(c);
    }
    return out;
}

// True when libical's complaint names a property an item holds: such an
// item would be stored half, so the file is refused.
// The held property libical's complaint names, or null.
const char* AboutHeldProperty(const std::string& what) {
    static constexpr const char* kHeld[] = {"SUMMARY",   "DESCRIPTION",      "DTSTART", "DUE",        "DURATION",
                                            "PRIORITY",  "STATUS",           "CLASS",   "CATEGORIES", "RRULE",
                                            "COMPLETED", "PERCENT-COMPLETE", "TRIGGER"};
    for (const char* name : kHeld) {
        for (size_t at = what.find(name); at != std::string::npos; at = what.find(name, at + 1)) {
            const size_t end = at + strlen(name);
            const bool wordStart = at == 0 || what[at - 1] == ' ';
            const bool wordEnd = end == what.size() || what[end] == ' ' || what[end] == ':';
            if (wordStart && wordEnd) return name;
        }
    }
    return nullptr;
}

// A UID for an item that has none: its place in this file and the stamp.
std::string MadeUid(size_t index, time_t stamp) {
    return std::to_string(stamp) + "-" + std::to_string(index) + "@pim.local";
}

// ---- the text's outline ---------------------------------------------------

// Where an item lies in the text: a component directly inside a calendar,
// other than a time zone.
struct ItemSpan {
    size_t begin = 0, end = 0;
    int line = 0;      // of its BEGIN
    std::string kind;  // VTODO, VEVENT...
    std::string uid;
    bool instance = false;  // has a RECURRENCE-ID
};

// Where a calendar lies, and its items.
struct CalendarSpan {
    size_t begin = 0, end = 0;
    size_t endLine = 0;  // where its END line starts
    std::vector<ItemSpan> items;
};

// What one pass over the lines finds, holding none of them.
struct Outline {
    bool firstIsBegin = false;
    std::string firstValue;  // upper case, trimmed
    int firstLine = 1;
    bool version1 = false;
    vformat::ReadError nesting;  // the first line where components do not nest and close, if any
    vformat::ReadError crowded;  // the first line with more parameters than libical reads, if any
    std::vector<CalendarSpan> calendars;
};

// libical reads this many parameters of a line and takes the rest for the
// value; it also takes time that grows with the square of their number
// (each parameter it holds once is looked for among those before it). No
// calendar writes more on one line.
constexpr size_t kMaxParams = 100;

// True when the components open are a calendar alone: what begins next is an item.
bool InCalendar(const std::vector<std::string>& open) { return open.size() == 1 && open[0] == "VCALENDAR"; }

// The edge check: every line well formed, every text UTF-8 (false with
// *error at the first that is not); then where the components lie.
bool ReadOutline(std::string_view text, Outline* out, vformat::ReadError* error) {
    vformat::LineReader lines(text);
    vformat::ContentLine l;
    std::vector<std::string> open;
    bool first = true;
    int last = 1;
    ItemSpan item;
    while (lines.Next(&l, error)) {
        last = l.lineNumber;
        const bool begin = l.name == "BEGIN", end = l.name == "END";
        const std::string value = begin || end ? Upper(Trim(l.value)) : std::string();
        if (first) {
            out->firstIsBegin = begin;
            out->firstValue = value;
            out->firstLine = l.lineNumber;
            first = false;
        }
        if (l.name == "VERSION" && Trim(l.value) == "1.0") out->version1 = true;
        if (l.params.size() > kMaxParams && out->crowded.what.empty())
            out->crowded = {l.lineNumber, "a line with more than " + std::to_string(kMaxParams) + " parameters"};
        if (!out->nesting.what.empty()) continue;
        auto wrong = [&](const char* what) { out->nesting = {l.lineNumber, what}; };
        if (begin) {
            if (open.size() > 8) {
                wrong("components nested too deep");
                continue;
            }
            if (open.empty() && value == "VCALENDAR") out->calendars.push_back({.begin = lines.begin()});
            if (InCalendar(open) && value != "VTIMEZONE")
                item = {.begin = lines.begin(), .line = l.lineNumber, .kind = value};
            open.push_back(value);
        } else if (end) {
            if (open.empty() || open.back() != value) {
                wrong("a component ended that is not open");
                continue;
            }
            open.pop_back();
            if (InCalendar(open) && value != "VTIMEZONE") {
                item.end = lines.end();
                out->calendars.back().items.push_back(item);
            }
            if (open.empty() && value == "VCALENDAR") {
                out->calendars.back().end = lines.end();
                out->calendars.back().endLine = lines.begin();
            }
        } else if (open.empty()) {
            wrong("a line outside the calendar");
        } else if (open.size() == 2 && open[0] == "VCALENDAR" && open[1] != "VTIMEZONE") {
            if (l.name == "UID" && item.uid.empty()) item.uid = Trim(l.value);
            if (l.name == "RECURRENCE-ID") item.instance = true;
        }
    }
    if (lines.broken()) return false;
    if (out->nesting.what.empty() && !open.empty()) out->nesting = {last, "a component that is never ended"};
    return true;
}

// An item of a calendar, or a component left out. False (and `fail` called)
// when the item cannot be read: the file is refused.
template <class Fail>
bool TakeComponent(icalcomponent* c, int line, ItemReader* reader, Fail& fail) {
    const icalcomponent_kind kind = icalcomponent_isa(c);
    if (kind != ICAL_VTODO_COMPONENT && kind != ICAL_VEVENT_COMPONENT) {
        if (kind != ICAL_VTIMEZONE_COMPONENT) reader->Skip(icalcomponent_kind_to_string(kind));
        return true;
    }
    // A property libical could not read breaks the item: the file is refused.
    for (icalproperty* p : PropertiesOf(c)) {
        if (icalproperty_isa(p) != ICAL_XLICERROR_PROPERTY) continue;
        const std::string what = icalproperty_get_xlicerror(p) ? icalproperty_get_xlicerror(p) : "";
        // An empty text (or one of blanks, which libical takes as empty) is
        // no text: nothing of the item is lost, and its note goes.
        if (what.rfind("No value for ", 0) == 0) {
            icalcomponent_remove_property(c, p);
            icalproperty_free(p);
            continue;
        }
        if (const char* name = AboutHeldProperty(what))
            return fail(line, std::string("an item whose ") + name + " cannot be read");
        // Any other stays in the item, and the item's walk counts it as left out.
    }
    if (kind == ICAL_VTODO_COMPONENT) reader->ReadTask(c);
    else reader->ReadEvent(c);
    return reader->broken().empty() || fail(line, reader->broken());
}

// Each item's text in a vCalendar 1.0 text, whose reader takes every task and
// event in their order (1.0 has no instances).
void TextsInOrder(std::string_view text, const Outline& outline, Calendar* cal) {
    std::vector<std::string> tasks, events;
    for (const CalendarSpan& span : outline.calendars) {
        std::string tail;
        size_t at = span.begin;
        std::string frame;
        for (const ItemSpan& item : span.items) {
            frame.append(text.substr(at, item.begin - at));
            at = item.end;
        }
        frame.append(text.substr(at, span.endLine - at));
        tail = std::string(text.substr(span.endLine, span.end - span.endLine));
        for (const ItemSpan& item : span.items) {
            std::string one = frame;
            one.append(text.substr(item.begin, item.end - item.begin)).append(tail);
            if (item.kind == "VTODO") tasks.push_back(std::move(one));
            else if (item.kind == "VEVENT") events.push_back(std::move(one));
        }
    }
    if (tasks.size() == cal->tasks.size()) cal->taskTexts = std::move(tasks);
    else cal->taskTexts.assign(cal->tasks.size(), {});
    if (events.size() == cal->appointments.size()) cal->appointmentTexts = std::move(events);
    else cal->appointmentTexts.assign(cal->appointments.size(), {});
}

}  // namespace

bool Read(std::string_view text, Calendar* out, vformat::ReadError* error, bool texts) {
    *out = {};
    Outline outline;
    if (!ReadOutline(text, &outline, error)) return false;
    auto fail = [&](int line, std::string what) {
        *error = {line, std::move(what)};
        *out = {};
        return false;
    };
    if (outline.firstIsBegin && (outline.firstValue == "VEVENT" || outline.firstValue == "VTODO")) {
        // An item without its calendar around it, as some write one item a file.
        const bool ok =
            Read("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + std::string(text) + "\r\nEND:VCALENDAR\r\n", out, error, texts);
        if (!ok && error->line > 2) error->line -= 2;  // the file's own lines
        return ok;
    }
    if (!outline.firstIsBegin || outline.firstValue != "VCALENDAR") return fail(outline.firstLine, "not a calendar");
    if (!outline.nesting.what.empty()) return fail(outline.nesting.line, outline.nesting.what);
    if (!outline.version1 && !vformat::IsUtf8(text)) {
        // iCalendar is UTF-8: one that is not was written in a device's code
        // page, and is read in this device's, whole.
        const std::string recoded = Utf16ToUtf8(DecodeCodePage(GetACP(), text));
        if (!vformat::IsUtf8(recoded) || !Read(recoded, out, error, texts)) return false;
        out->recoded = true;
        return true;
    }
    if (outline.version1) {
        std::vector<vformat::ContentLine> lines;
        vformat::ReadLines(text, &lines, error);  // checked above
        if (!vcalendar::Read(lines, out, error)) return false;
        if (texts) TextsInOrder(text, outline, out);
        return true;
    }

    if (!outline.crowded.what.empty()) return fail(outline.crowded.line, outline.crowded.what);

    icalerror_set_errors_are_fatal(0);
    Calendar cal;
    size_t items = 0;
    for (const CalendarSpan& span : outline.calendars) items += span.items.size();
    cal.tasks.reserve(items);  // most files hold one kind: no regrowth, no copies
    ItemReader reader(&cal, texts);
    std::string piece;  // libical reads C strings
    auto parse = [&](std::string_view bytes) {
        piece.assign(bytes);
        return Component(icalparser_parse_string(piece.c_str()));
    };
    for (const CalendarSpan& span : outline.calendars) {
        // The calendar without its items: its own properties and time zones.
        std::string frame;
        size_t at = span.begin;
        for (const ItemSpan& item : span.items) {
            frame.append(text.substr(at, item.begin - at));
            at = item.end;
        }
        const size_t headSize = frame.size() + (span.endLine - at);
        frame.append(text.substr(at, span.end - at));
        Component vcal = parse(frame);
        if (!vcal || icalcomponent_isa(vcal.get()) != ICAL_VCALENDAR_COMPONENT) return fail(1, "not a calendar");
        // An instance of a recurring item of this calendar is part of it.
        std::map<std::string, size_t> masters;
        for (size_t i = 0; i < span.items.size(); ++i)
            if (!span.items[i].instance && !span.items[i].uid.empty()) masters.emplace(span.items[i].uid, i);
        std::vector<std::vector<size_t>> instances(span.items.size());
        std::vector<std::pair<std::vector<std::string>*, size_t>> textOf(span.items.size(), {nullptr, 0});
        // Each item alone, inside its calendar while it is read, so that its
        // times find the calendar's time zones; freed before the next.
        for (size_t i = 0; i < span.items.size(); ++i) {
            const ItemSpan& one = span.items[i];
            if (one.instance) {
                if (auto m = masters.find(one.uid); m != masters.end() && span.items[m->second].kind == one.kind) {
                    instances[m->second].push_back(i);
                    continue;
                }
            }
            Component item = parse(text.substr(one.begin, one.end - one.begin));
            if (!item) continue;  // no component to libical: nothing of an item
            icalcomponent* c = item.get();
            icalcomponent_add_component(vcal.get(), c);
            const size_t tasksBefore = cal.tasks.size(), eventsBefore = cal.appointments.size();
            const bool ok = TakeComponent(c, one.line, &reader, fail);
            icalcomponent_remove_component(vcal.get(), c);
            if (!ok) return false;
            if (cal.tasks.size() > tasksBefore) textOf[i] = {&cal.taskTexts, tasksBefore};
            if (cal.appointments.size() > eventsBefore) textOf[i] = {&cal.appointmentTexts, eventsBefore};
        }
        // The instances, once their series is read: an event's become its
        // exceptions; a task's, which the store cannot hold, are left out
        // (kept in the series' text).
        for (size_t m = 0; m < span.items.size(); ++m) {
            for (size_t k : instances[m]) {
                if (textOf[m].first != &cal.appointmentTexts) {
                    reader.Skip("RECURRENCE-ID");
                    continue;
                }
                Component item = parse(text.substr(span.items[k].begin, span.items[k].end - span.items[k].begin));
                if (!item) continue;
                icalcomponent_add_component(vcal.get(), item.get());
                reader.ReadInstance(item.get(), &cal.appointments[textOf[m].second]);
                icalcomponent_remove_component(vcal.get(), item.get());
            }
        }
        if (!texts) continue;
        cal.taskTexts.resize(cal.tasks.size());
        cal.appointmentTexts.resize(cal.appointments.size());
        cal.taskInstances.resize(cal.tasks.size());
        cal.appointmentInstances.resize(cal.appointments.size());
        for (size_t i = 0; i < span.items.size(); ++i) {
            if (!textOf[i].first) continue;
            if (span.items[i].instance)
                (textOf[i].first == &cal.taskTexts ? cal.taskInstances : cal.appointmentInstances)[textOf[i].second] =
                    true;
            std::string& t = (*textOf[i].first)[textOf[i].second];
            t = frame.substr(0, headSize);
            auto add = [&](const ItemSpan& s) { t.append(text.substr(s.begin, s.end - s.begin)); };
            add(span.items[i]);
            for (size_t k : instances[i]) add(span.items[k]);
            t.append(frame.substr(headSize));
        }
    }
    vformat::FirstOfEach(&cal.skippedNames);
    *out = std::move(cal);
    return true;
}

std::string Write(const Calendar& items, Format format, time_t stamp) {
    if (format == Format::VCalendar) return vcalendar::Write(items);
    Component cal(icalcomponent_new_vcalendar());
    Add(cal.get(), icalproperty_new_version("2.0"));
    Add(cal.get(), icalproperty_new_prodid("-//Agendo//Tasks//EN"));
    const icaltimetype now = icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone());
    size_t index = 0;
    auto finish = [&](icalcomponent* c, const std::string& uid) {
        Add(c, icalproperty_new_uid(uid.c_str()));
        Add(c, icalproperty_new_dtstamp(now));
        icalcomponent_add_component(cal.get(), c);
    };
    auto uidOf = [&](const std::u16string& uid) {
        const size_t place = index++;
        return uid.empty() ? MadeUid(place, stamp) : U8(uid);
    };
    for (const TaskValues& t : items.tasks) finish(TaskComponent(t), uidOf(t.uid));
    for (const pim::AppointmentValues& e : items.appointments) {
        const std::string uid = uidOf(e.uid);
        finish(EventComponent(e), uid);
        // Each moved occurrence as an instance of the series: its uid and the
        // occurrence it replaces.
        for (icalcomponent* instance : InstanceComponents(e)) finish(instance, uid);
    }
    char* s = icalcomponent_as_ical_string_r(cal.get());
    std::string out = s ? s : "";
    free(s);
    return out;
}

}  // namespace icalendar
