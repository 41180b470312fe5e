/*
 * Reads vCalendar 1.0 content lines into the tasks and appointments of an icalendar::Calendar, and
 * writes such a calendar back as vCalendar 1.0 text. Read cuts the lines into components one level
 * inside the calendar and hands each VTODO or VEVENT body to a Reader. The Reader fills one value
 * record per component and counts each line it cannot hold in the Calendar's skipped tally and
 * name list; Read then keeps only the first of each skipped name. ParseRule turns a 1.0 RRULE into
 * a store pattern, walking occurrences to find where a count ends, and RuleText with TimeText make
 * the reverse forms that Write emits.
 */
#include "platform/stores/vcalendar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>

#include "platform/base/text.h"
#include "platform/kernel/timeconv.h"
#include "platform/stores/recurrence.h"

namespace vcalendar {
namespace {

using pim::RecurrenceValues;
using pim::TaskValues;
using vformat::ContentLine;

// Bit d of a day mask stands for kDayNames[d], so Days, DayIndex and `1L << weekday` all share
// this order.
constexpr const char* kDayNames[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// Only spaces and tabs are stripped, from both ends; other whitespace stays.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

// ASCII letters only; other bytes, including UTF-8 sequences, pass unchanged.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// A file's date as a store date: the years an iCalendar file carries (to
// 3000, as libical holds them), so what this reads the other form writes.
bool FromFileCivil(const pim::CivilTime& c, DATE* out) { return c.year <= 3000 && pim::FromCivil(c, out); }

// "20240131T093000", with "Z" a UTC time taken to local time, or "20240131".
bool ParseTime(const std::string& text, DATE* out) {
    const std::string s = Trim(text);
    pim::CivilTime c;
    // Reads exactly n decimal digits at `at`; a sign, a short string or any non-digit fails the
    // whole time.
    auto digits = [&](size_t at, size_t n, int* v) {
        if (at + n > s.size()) return false;
        *v = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            *v = *v * 10 + (s[i] - '0');
        }
        return true;
    };
    if (!digits(0, 4, &c.year) || !digits(4, 2, &c.month) || !digits(6, 2, &c.day)) return false;
    // Eight characters is a date alone.
    if (s.size() == 8) return FromFileCivil(c, out);
    if (s.size() < 15 || s[8] != 'T' || !digits(9, 2, &c.hour) || !digits(11, 2, &c.minute) ||
        !digits(13, 2, &c.second))
        return false;
    if (s.size() == 15) return FromFileCivil(c, out);
    // Only a single trailing "Z" may follow the seconds, so offsets or fractional seconds are
    // rejected.
    if (s.size() != 16 || s[15] != 'Z') return false;
    // UTC, to the device's local time (its zone, not the host's).
    const int64_t at = (timeconv::DaysFrom1601(c.year, c.month, c.day) - timeconv::DaysFrom1601(1970, 1, 1)) * 86400 +
                       int64_t(c.hour) * 3600 + int64_t(c.minute) * 60 + c.second;
    // `at` is seconds since 1970-01-01 UTC; for example "19700102T000000Z" gives one day, 86400,
    // before conversion to the device's zone.
    pim::CivilTime local;
    return pim::UnixToLocalCivil(at, &local) && FromFileCivil(local, out);
}

// Empty when the date has no civil form. The text has no "Z", so ParseTime reads it back as local
// time; endOfDay sets 23:59:59 so an end date covers its whole last day.
std::string TimeText(DATE d, bool endOfDay = false) {
    pim::CivilTime c;
    if (!pim::ToCivil(d, &c)) return {};
    char buf[32];
    if (endOfDay) c.hour = 23, c.minute = 59, c.second = 59;
    snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
    return buf;
}

// The date's day count from 1601, with its time of day dropped.
int64_t DayOf(DATE d) {
    pim::CivilTime c;
    pim::ToCivil(d, &c);
    return timeconv::DaysFrom1601(c.year, c.month, c.day);
}

// For example, mask 34 (bits 1 and 5) gives " MO FR", each name led by a space.
std::string Days(long mask) {
    std::string out;
    for (int d = 0; d < 7; ++d)
        if ((mask >> d) & 1) out += std::string(" ") + kDayNames[d];
    return out;
}

// The store's instance 5 means the last one, written "1-"; instance 2 gives " 2+".
std::string Occurrence(long instance) { return instance == 5 ? " 1-" : " " + std::to_string(instance) + "+"; }

// The 1.0 rule of a pattern (without its end); empty when none gives its days.
std::string RuleText(const RecurrenceValues& r, int weekday) {
    const std::string n = std::to_string(std::max(1L, r.interval));
    switch (r.type) {
        case olRecursDaily:
            // Daily on only some weekdays becomes weekly every week on them, so mask 62 gives "W1
            // MO TU WE TH FR" and the interval is not written.
            if (r.dayOfWeekMask != 0 && r.dayOfWeekMask != 127) return "W1" + Days(r.dayOfWeekMask);
            return "D" + n;
        // With no days in the mask, the start's weekday is the one written.
        case olRecursWeekly: return "W" + n + Days(r.dayOfWeekMask ? r.dayOfWeekMask : 1L << weekday);
        case olRecursMonthly:
            // Day 31 is written as "1-", the last day, which ParseRule reads back as 31; interval
            // 2 on day 15 gives "MD2 15".
            return "MD" + n + (r.dayOfMonth == 31 ? std::string(" 1-") : " " + std::to_string(r.dayOfMonth));
        case olRecursMonthNth:
            if ((r.dayOfWeekMask & 127) == 0) return {};
            return "MP" + n + Occurrence(r.instance) + Days(r.dayOfWeekMask);
        // A yearly rule is always every year; its day comes from the start.
        case olRecursYearly: return "YM1 " + std::to_string(r.monthOfYear);
        case olRecursYearNth:
            // Every twelfth month from the first occurrence's.
            if ((r.dayOfWeekMask & 127) == 0) return {};
            // Read back by ParseRule's MP branch, where interval 12 becomes a yearly nth pattern.
            return "MP12" + Occurrence(r.instance) + Days(r.dayOfWeekMask);
        default: return {};
    }
}

// Expects upper case, as ParseRule passes it; -1 for any word that is not a day.
int DayIndex(const std::string& name) {
    for (int d = 0; d < 7; ++d)
        if (name == kDayNames[d]) return d;
    return -1;
}

// A 1.0 rule read into a pattern that starts on `start`; false when it has a
// form the store cannot hold.
bool ParseRule(const std::string& text, DATE start, RecurrenceValues* out) {
    // Upper-cased first, so lower-case rules and day names read the same.
    std::istringstream in(Upper(text));
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return false;
    pim::CivilTime st;
    if (!pim::ToCivil(start, &st)) return false;
    const std::string& head = words[0];
    // The leading letters are the frequency and the rest its interval: "MD2" gives "MD" and "2",
    // "W10" gives "W" and "10".
    size_t letters = 0;
    while (letters < head.size() && head[letters] >= 'A' && head[letters] <= 'Z') ++letters;
    const std::string freq = head.substr(0, letters);
    const std::string number = head.substr(letters);
    // At most three digits, so stol cannot overflow.
    if (number.empty() || number.size() > 3 || !std::all_of(number.begin(), number.end(), ::isdigit)) return false;
    RecurrenceValues r;
    r.interval = std::stol(number);
    if (r.interval < 1) return false;
    // The end: "#n" (0 none) or a time; what is between is the rule's list.
    std::string end = words.size() > 1 ? words.back() : "#2";  // no end given: two occurrences
    // The words between the head and the last word form the list.
    std::vector<std::string> list(words.begin() + 1, words.end() - (words.size() > 1 ? 1 : 0));
    // The last word is an end only when it starts with '#' or is a digit run of at least eight
    // characters. In "MD1 15" the "15" is too short, so it joins the list and the end becomes
    // "#2".
    if (end[0] != '#' && !(end[0] >= '0' && end[0] <= '9' && end.size() >= 8)) {
        list.push_back(end);  // no end given: two occurrences
        end = "#2";
    }
    long mask = 0;
    int occurrence = 0;
    std::vector<int> monthDays, months;
    for (const std::string& w : list) {
        if (const int d = DayIndex(w); d >= 0) {
            mask |= 1L << d;
        } else if (w.size() == 2 && w[0] >= '1' && w[0] <= '5' && (w[1] == '+' || w[1] == '-')) {
            // "2+" gives occurrence 2 and "1-" gives 5; any other minus form gives 0 and fails.
            const int k = w[0] - '0';
            const int pos = w[1] == '+' ? k : (k == 1 ? 5 : 0);
            // Two different occurrences in one rule cannot be held.
            if (pos == 0 || (occurrence && occurrence != pos)) return false;
            occurrence = pos;
        } else if (w == "LD") {
            // "LD", the last day, is held as day 31.
            monthDays.push_back(31);
        } else if (!w.empty() && w.size() <= 2 && std::all_of(w.begin(), w.end(), ::isdigit)) {
            (freq == "YM" ? months : monthDays).push_back(std::stoi(w));
        } else {
            // Any unknown word rejects the whole rule.
            return false;
        }
    }
    if (freq == "D") {
        if (mask || occurrence || !monthDays.empty()) return false;
        r.type = olRecursDaily;
    } else if (freq == "W") {
        if (occurrence || !monthDays.empty()) return false;
        r.type = olRecursWeekly;
        // A weekly rule naming no days repeats on the start's weekday.
        r.dayOfWeekMask = mask ? mask : 1L << timeconv::DayOfWeek(DayOf(start));
    } else if (freq == "MD") {
        if (mask || monthDays.size() > 1) return false;
        // "1-", the last day, reads as an occurrence of 5.
        r.type = olRecursMonthly;
        // "1-" gives 31, no day given takes the start's day, and otherwise the one listed day is
        // used.
        r.dayOfMonth = occurrence == 5 ? 31 : monthDays.empty() ? st.day : monthDays[0];
        if (occurrence && occurrence != 5) return false;
        if (r.dayOfMonth < 1 || r.dayOfMonth > 31) return false;
    } else if (freq == "MP") {
        if (!mask || !occurrence || !monthDays.empty()) return false;
        // MP12 is held as a yearly nth pattern every year in the start's month, mirroring
        // RuleText.
        r.type = r.interval == 12 ? olRecursYearNth : olRecursMonthNth;
        r.dayOfWeekMask = mask;
        r.instance = occurrence;
        if (r.interval == 12) r.interval = 1, r.monthOfYear = st.month;
    } else if (freq == "YM") {
        // Only one month, every single year, fits the store's yearly pattern; its day is the
        // start's.
        if (mask || occurrence || months.size() > 1 || r.interval != 1) return false;
        r.type = olRecursYearly;
        r.monthOfYear = months.empty() ? st.month : months[0];
        r.dayOfMonth = st.day;
        if (r.monthOfYear < 1 || r.monthOfYear > 12) return false;
    } else {
        return false;
    }
    // No end unless the end word below sets one.
    r.noEndDate = true;
    r.patternEndDate = poom::NoDate();
    if (end[0] == '#') {
        const std::string count = end.substr(1);
        // At most six digits; "#0" means no end.
        if (count.empty() || count.size() > 6 || !std::all_of(count.begin(), count.end(), ::isdigit)) return false;
        const long n = std::stol(count);
        if (n > 0) {
            // The day of the nth occurrence, as the store counts them.
            recurrence::Pattern p{r.type, r.interval, r.dayOfWeekMask, r.dayOfMonth, r.instance, r.monthOfYear};
            const int64_t anchor = DayOf(start);
            const int weekday = timeconv::DayOfWeek(anchor);
            // The walk begins the day before the anchor, and each pass asks FirstOn from the day
            // after the last occurrence found, so after n passes `day` is the nth occurrence.
            int64_t day = anchor - 1;
            // A count that ends past what a file holds ends no rule we keep:
            // the walk stops there, not after a million occurrences.
            const int64_t lastDay = timeconv::DaysFrom1601(3000, 12, 31);
            for (long i = 0; i < n; ++i) {
                auto next = recurrence::FirstOn(p, anchor, weekday, day + 1);
                // No further occurrence, or one past the last day a file can carry, rejects the
                // rule.
                if (!next || *next > lastDay) return false;
                day = *next;
            }
            int y, m, d;
            timeconv::DateOfDay(day, &y, &m, &d);
            r.noEndDate = false;
            // The end is the occurrence's date, held at its midnight.
            if (!FromFileCivil({y, m, d}, &r.patternEndDate)) return false;
        }
    } else {
        DATE until = 0;
        if (!ParseTime(end, &until)) return false;
        pim::CivilTime u;
        // Only the date of an UNTIL time is kept; its time of day is dropped.
        pim::ToCivil(until, &u);
        r.noEndDate = false;
        if (!FromFileCivil({u.year, u.month, u.day}, &r.patternEndDate)) return false;
    }
    *out = r;
    return true;
}

// Unescapes only when a backslash is present, so plain values skip that work.
std::u16string U16(const ContentLine& line) {
    return Utf8ToUtf16(line.value.find('\\') == std::string::npos ? line.value : vformat::Unescape(line.value));
}

// Parses component bodies into the Calendar it points to, which the caller owns and must outlive
// it.
class Reader {
public:
    explicit Reader(icalendar::Calendar* cal) : cal_(cal) {}

    // `skipped` counts every dropped line, repeats included, while the name list is cut to
    // distinct names later.
    void Skip(const std::string& name) {
        ++cal_->skipped;
        // Each once in the end (vformat::FirstOfEach): a look for it here
        // would cost every name before it, for each of a great many.
        cal_->skippedNames.push_back(name);
    }

    // Only the first usable UID is kept; a later one or an unusable one is skipped.
    void Uid(const ContentLine& l, std::u16string* field) {
        const std::u16string uid = U16(l);
        if (!field->empty() || !pim::UsableUid(uid)) return Skip("UID");
        *field = uid;
    }

    // These lines are dropped quietly and do not count as skipped.
    static bool Structural(const std::string& n) {
        return n == "DCREATED" || n == "LAST-MODIFIED" || n == "SEQUENCE" || n == "DTSTAMP";
    }

    void Task(const std::vector<ContentLine>& lines) {
        TaskValues t;
        std::string rule;
        for (const ContentLine& l : lines) {
            const std::string& n = l.name;
            if (Structural(n)) continue;
            // In a task the UID is handled before the binary check.
            if (n == "UID") {
                Uid(l, &t.uid);
                continue;
            }
            if (l.binary) {
                Skip(n);
                continue;
            }
            if (n == "SUMMARY") Single(l, &t.subject);
            else if (n == "DESCRIPTION") Single(l, &t.body);
            else if (n == "DTSTART") Time(l, &t.startDate);
            else if (n == "DUE") Time(l, &t.dueDate);
            else if (n == "PRIORITY") {
                const std::string v = Trim(l.value);
                // Maps "1" to importance 2, "3" to 0 and anything else to 1; Write maps these back
                // to "1", "3" and "2".
                t.importance = v == "1" ? 2 : v == "3" ? 0 : 1;
            } else if (n == "STATUS") {
                // Done or to do the store holds; any other state stays in the item's text.
                const std::string v = Upper(Trim(l.value));
                // Both spellings of "needs action" mean not done and need no skip.
                if (v == "COMPLETED") t.complete = true;
                else if (v != "NEEDS ACTION" && v != "NEEDS-ACTION") Skip(n);
            } else if (n == "COMPLETED") {
                // The store keeps only that the task is done, so the line still counts as skipped.
                t.complete = true;
                Skip(n);  // its date
            } else if (n == "CLASS") {
                const std::string v = Upper(Trim(l.value));
                // Sensitivity 0 to 3 in the order of Write's kClasses.
                if (v == "PUBLIC") t.sensitivity = 0;
                else if (v == "X-PERSONAL") t.sensitivity = 1;
                else if (v == "PRIVATE") t.sensitivity = 2;
                else if (v == "CONFIDENTIAL") t.sensitivity = 3;
                else Skip(n);
            } else if (n == "CATEGORIES") {
                Categories(l, &t.categories);
            } else if ((n == "DALARM" || n == "AALARM") && !t.reminderSet) {
                // Only the time before the first ';' is read. A failed parse leaves reminderSet
                // false, so a later alarm line is still tried.
                DATE at = 0;
                if (ParseTime(vformat::SplitEscaped(l.value, ';')[0], &at)) {
                    t.reminderSet = true;
                    t.reminderTime = at;
                } else {
                    Skip(n);
                }
            } else if (n == "RRULE" && rule.empty()) rule = l.value;
            else Skip(n);
        }
        // The rule is anchored on the start, or on the due date when there is none; with neither
        // it is skipped.
        if (!rule.empty()) {
            RecurrenceValues r;
            const DATE start = t.startDate != poom::NoDate() ? t.startDate : t.dueDate;
            if (start != poom::NoDate() && ParseRule(rule, start, &r)) t.recurrence = r;
            else Skip("RRULE");
        }
        cal_->tasks.push_back(std::move(t));
    }

    void Event(const std::vector<ContentLine>& lines) {
        pim::AppointmentValues e;
        std::string rule;
        std::vector<std::string> cancelled;
        bool dayOnly = false;
        // The alarm is held as a time until the start is known, then turned into minutes before
        // it.
        DATE alarm = poom::NoDate();
        for (const ContentLine& l : lines) {
            const std::string& n = l.name;
            if (Structural(n)) continue;
            if (l.binary) {
                Skip(n);
                continue;
            }
            if (n == "UID") Uid(l, &e.uid);
            else if (n == "SUMMARY") Single(l, &e.subject);
            else if (n == "LOCATION") Single(l, &e.location);
            else if (n == "DESCRIPTION") Single(l, &e.body);
            else if (n == "DTSTART") {
                Time(l, &e.start);
                // An eight-character value is a date with no time, which makes the event all day.
                dayOnly = Trim(l.value).size() == 8;
            } else if (n == "DTEND") Time(l, &e.end);
            else if (n == "CATEGORIES") Categories(l, &e.categories);
            else if ((n == "DALARM" || n == "AALARM") && alarm == poom::NoDate()) {
                // A failed time leaves `alarm` unset, so a later alarm line is still tried.
                if (!ParseTime(vformat::SplitEscaped(l.value, ';')[0], &alarm)) Skip(n);
            } else if (n == "RRULE" && rule.empty()) rule = l.value;
            else if (n == "EXDATE") {
                // Dates may be separated by ';' or ','.
                for (const std::string& group : vformat::SplitEscaped(l.value, ';'))
                    for (const std::string& one : Split(group)) cancelled.push_back(one);
            } else Skip(n);
        }
        // An end with no start, or one before the start, is dropped.
        if (e.start == poom::NoDate() || (e.end != poom::NoDate() && e.end < e.start)) {
            if (e.end != poom::NoDate()) Skip("DTEND");
            e.end = poom::NoDate();
        }
        // All day: a day without a time, or midnight to a later midnight.
        pim::CivilTime s, t;
        // For example, 1 March 00:00 to 3 March 00:00 counts as all day.
        const bool midnights = pim::ToCivil(e.start, &s) && pim::ToCivil(e.end, &t) && e.end > e.start &&
                               !(s.hour || s.minute || s.second || t.hour || t.minute || t.second);
        e.allDay = dayOnly || midnights;
        // An all-day event without a later end gets the next day's date as its end. FromCivil
        // writes e.end, and it is reset only when that conversion fails.
        if (e.allDay && (e.end == poom::NoDate() || e.end <= e.start) && pim::ToCivil(e.start + 1, &t) &&
            !pim::FromCivil(t, &e.end))
            e.end = poom::NoDate();
        if (alarm != poom::NoDate()) {
            // DATE counts days, so 15 minutes before the start gives 0.0104 days times 1440, which
            // rounds to 15.
            const double before = (e.start - alarm) * 1440.0;
            const long whole = std::lround(before);
            // An alarm after the start, or further ahead than kMaxReminderMinutes, has no reminder
            // form and is skipped.
            if (e.start != poom::NoDate() && whole >= 0 && whole <= kMaxReminderMinutes) {
                e.reminderSet = true;
                e.reminderMinutes = whole;
            } else {
                Skip("DALARM");
            }
        }
        if (!rule.empty()) {
            RecurrenceValues r;
            if (e.start != poom::NoDate() && ParseRule(rule, e.start, &r)) e.recurrence = r;
            else Skip("RRULE");
        }
        // Cancelled occurrences of a series the store holds are its exceptions.
        for (const std::string& when : cancelled) {
            // Each date becomes a cancelled exception keyed by its original time, with no start or
            // end of its own.
            poom::AppointmentException x;
            x.cancelled = true;
            x.start = x.end = poom::NoDate();
            // Blank entries from stray separators are passed over without a skip.
            if (Trim(when).empty()) continue;
            // A date needs a series, a readable time and room below kMaxExceptions.
            if (!e.recurrence || !ParseTime(when, &x.original) || e.exceptions.size() >= poom::kMaxExceptions)
                Skip("EXDATE");
            else if (!std::any_of(e.exceptions.begin(), e.exceptions.end(), [&](const auto& y) {
                         // Duplicates are compared to the whole second, with the day fractions
                         // scaled by 86400 and rounded.
                         return std::llround(y.original * 86400.0) == std::llround(x.original * 86400.0);
                     }))
                e.exceptions.push_back(std::move(x));
        }
        cal_->appointments.push_back(std::move(e));
    }

private:
    // Empty pieces are kept: "a,,b" gives "a", "" and "b", and "" gives one empty piece.
    static std::vector<std::string> Split(const std::string& s) {
        std::vector<std::string> out;
        size_t start = 0;
        for (;;) {
            const size_t at = s.find(',', start);
            out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
            if (at == std::string::npos) return out;
            start = at + 1;
        }
    }
    // Accepts both ';' and ',' as separators and appends to the field with ','. Blank names are
    // dropped, and repeated CATEGORIES lines add up rather than being skipped.
    static void Categories(const ContentLine& l, std::u16string* field) {
        for (const std::string& group : vformat::SplitEscaped(l.value, ';'))
            for (std::string name; const std::string& part : Split(group)) {
                name = Trim(part);
                if (!name.empty()) *field += (field->empty() ? u"" : u",") + Utf8ToUtf16(name);
            }
    }
    // The first value wins; any later line for the same field is skipped.
    void Single(const ContentLine& l, std::u16string* field) {
        if (!field->empty()) return Skip(l.name);
        *field = U16(l);
    }
    // The first time wins; a later one or an unreadable one is skipped.
    void Time(const ContentLine& l, DATE* field) {
        if (*field != poom::NoDate() || !ParseTime(l.value, field)) Skip(l.name);
    }

    icalendar::Calendar* cal_;
};

}  // namespace

// Expects lines already checked to nest, with the calendar's own BEGIN and END first and last.
bool Read(const std::vector<ContentLine>& lines, icalendar::Calendar* out, vformat::ReadError* error) {
    icalendar::Calendar cal;
    Reader reader(&cal);
    // The lines were checked to nest; items are the components one level in.
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const ContentLine& l = lines[i];
        if (l.name != "BEGIN") continue;
        const std::string kind = Upper(Trim(l.value));
        size_t end = i + 1;
        // A nested BEGIN raises the depth and an END at depth 0 closes the item. In VEVENT,
        // VALARM, END, END the inner END takes depth back to 0 and the next one breaks.
        for (int depth = 0; end < lines.size(); ++end) {
            if (lines[end].name == "BEGIN") ++depth;
            if (lines[end].name == "END" && depth-- == 0) break;
        }
        // The body excludes the item's own BEGIN and END but keeps nested lines, which the reader
        // then skips by name.
        const std::vector<ContentLine> body(lines.begin() + long(i) + 1, lines.begin() + long(end));
        if (kind == "VTODO") reader.Task(body);
        else if (kind == "VEVENT") reader.Event(body);
        else reader.Skip(kind);
        // Resumes after the item's END.
        i = end;
    }
    (void)error;
    // Reduced to distinct names once, after all items are read.
    vformat::FirstOfEach(&cal.skippedNames);
    *out = std::move(cal);
    return true;
}

namespace {

// Reverses Categories: the store's ',' list becomes ';' separated escaped names, so u"Work, Home"
// gives "Work;Home".
std::string CategoriesText(const std::u16string& categories) {
    std::string value;
    for (const std::string& name : vformat::SplitEscaped(Utf16ToUtf8(categories), ',')) {
        const std::string one = Trim(name);
        if (!one.empty()) value += (value.empty() ? "" : ";") + vformat::Escape21(one);
    }
    return value;
}

}  // namespace

std::string Write(const icalendar::Calendar& items) {
    vformat::Writer w(true);
    auto esc = [](std::u16string_view s) { return vformat::Escape21(Utf16ToUtf8(s)); };
    w.Line("BEGIN", "", "VCALENDAR");
    w.Line("VERSION", "", "1.0");
    for (const TaskValues& t : items.tasks) {
        w.Line("BEGIN", "", "VTODO");
        if (!t.uid.empty()) w.Line("UID", "", esc(t.uid));
        if (!t.subject.empty()) w.Line("SUMMARY", "", esc(t.subject));
        if (!t.body.empty()) w.Line("DESCRIPTION", "", esc(t.body));
        // A recurring task with no start writes its due date as DTSTART, so the rule has the same
        // anchor Read falls back to.
        const DATE start = t.startDate != poom::NoDate() ? t.startDate : t.recurrence ? t.dueDate : poom::NoDate();
        if (start != poom::NoDate()) w.Line("DTSTART", "", TimeText(start));
        if (t.dueDate != poom::NoDate()) w.Line("DUE", "", TimeText(t.dueDate));
        w.Line("PRIORITY", "", t.importance == 2 ? "1" : t.importance == 0 ? "3" : "2");
        w.Line("STATUS", "", t.complete ? "COMPLETED" : "NEEDS ACTION");
        static constexpr const char* kClasses[] = {"PUBLIC", "X-PERSONAL", "PRIVATE", "CONFIDENTIAL"};
        // A sensitivity outside 0 to 3 writes no CLASS line.
        if (t.sensitivity >= 0 && t.sensitivity <= 3) w.Line("CLASS", "", kClasses[t.sensitivity]);
        if (const std::string value = CategoriesText(t.categories); !value.empty()) w.Line("CATEGORIES", "", value);
        if (t.reminderSet && t.reminderTime != poom::NoDate()) w.Line("DALARM", "", TimeText(t.reminderTime));
        if (t.recurrence && start != poom::NoDate()) {
            const RecurrenceValues& r = *t.recurrence;
            std::string rule = RuleText(r, timeconv::DayOfWeek(DayOf(start)));
            if (!rule.empty()) {
                rule +=
                    r.noEndDate || r.patternEndDate == poom::NoDate() ? " #0" : " " + TimeText(r.patternEndDate, true);
                w.Line("RRULE", "", rule);
            }
        }
        w.Line("END", "", "VTODO");
    }
    for (const pim::AppointmentValues& e : items.appointments) {
        w.Line("BEGIN", "", "VEVENT");
        if (!e.uid.empty()) w.Line("UID", "", esc(e.uid));
        if (!e.subject.empty()) w.Line("SUMMARY", "", esc(e.subject));
        if (!e.location.empty()) w.Line("LOCATION", "", esc(e.location));
        if (!e.body.empty()) w.Line("DESCRIPTION", "", esc(e.body));
        if (e.start != poom::NoDate()) {
            w.Line("DTSTART", "", TimeText(e.start));
            // DTEND is written only when not before the start, as Read would drop it otherwise.
            if (e.end != poom::NoDate() && e.end >= e.start) w.Line("DTEND", "", TimeText(e.end));
        }
        if (const std::string value = CategoriesText(e.categories); !value.empty()) w.Line("CATEGORIES", "", value);
        if (e.reminderSet && e.start != poom::NoDate())
            w.Line("DALARM", "", TimeText(e.start - double(e.reminderMinutes) / 1440.0));
        if (e.recurrence && e.start != poom::NoDate()) {
            const RecurrenceValues& r = *e.recurrence;
            std::string rule = RuleText(r, timeconv::DayOfWeek(DayOf(e.start)));
            if (!rule.empty()) {
                rule +=
                    r.noEndDate || r.patternEndDate == poom::NoDate() ? " #0" : " " + TimeText(r.patternEndDate, true);
                w.Line("RRULE", "", rule);
                // Cancelled occurrences; a moved one has no form in 1.0.
                std::string dates;
                // EXDATE is written only with an RRULE, since Read skips cancelled dates that have
                // no series.
                for (const poom::AppointmentException& x : e.exceptions)
                    if (x.cancelled) dates += (dates.empty() ? "" : ";") + TimeText(x.original);
                if (!dates.empty()) w.Line("EXDATE", "", dates);
            }
        }
        w.Line("END", "", "VEVENT");
    }
    w.Line("END", "", "VCALENDAR");
    return std::move(w.text());
}

}  // namespace vcalendar
