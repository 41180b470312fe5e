#include "platform/stores/kept_text.h"

#include <libical/ical.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <type_traits>

#include "platform/base/text.h"
#include "platform/stores/content_lines.h"

namespace kept {
namespace {

using pim::Bit;

// A line of an item's text, or a component inside the item (an alarm) as one
// block, and the fields it feeds.
struct Line {
    size_t begin = 0, end = 0;
    std::string name;  // upper case; a block's component name
    uint64_t fields = 0;
};

// An item's lines between its BEGIN and its END.
struct Body {
    size_t begin = 0;  // after the BEGIN line
    size_t end = 0;    // where the END line starts
    std::vector<Line> lines;
};

std::string StampText(time_t stamp) {
    std::tm tm{};
    gmtime_r(&stamp, &tm);
    char buf[32];
    if (std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm) == 0) return "19700101T000000Z";
    return buf;
}

// The kept text with the body's changed lines replaced by the fresh body's
// lines for the same fields: a changed line gives way to the fresh lines of
// its name that feed its fields, at its place; fresh lines for fields that
// changed or lost their line and have no place yet go before the END. The
// stamps the text has (`stamps`) get the change's time.
template <class Adjust>
std::string Splice(std::string_view old, const Body& was, std::string_view fresh, const Body& now, uint64_t changed,
                   std::initializer_list<std::string_view> stamps, time_t stamp, Adjust adjust) {
    std::string out(old.substr(0, was.begin));
    std::vector<bool> used(now.lines.size());
    uint64_t dropped = 0, kept = 0;
    auto emit = [&](size_t j, const Line* replacing) {
        used[j] = true;
        const Line& f = now.lines[j];
        out += adjust(fresh.substr(f.begin, f.end - f.begin), replacing);
    };
    for (const Line& l : was.lines) {
        if (l.fields & changed) {
            dropped |= l.fields;
            for (size_t j = 0; j < now.lines.size(); ++j)
                if (!used[j] && now.lines[j].name == l.name && (now.lines[j].fields & l.fields)) emit(j, &l);
            continue;
        }
        if (std::find(stamps.begin(), stamps.end(), l.name) != stamps.end()) {
            out += l.name + ":" + StampText(stamp) + "\r\n";
            continue;
        }
        kept |= l.fields;
        out.append(old.substr(l.begin, l.end - l.begin));
    }
    // A field a dropped line fed that no kept line feeds has lost its line.
    const uint64_t lost = dropped & ~kept;
    for (size_t j = 0; j < now.lines.size(); ++j)
        if (!used[j] && (now.lines[j].fields & (changed | lost))) emit(j, nullptr);
    out.append(old.substr(was.end));
    return out;
}

// ---- cards ------------------------------------------------------------------

constexpr uint64_t kNameBits =
    Bit(pim::kTitle) | Bit(pim::kFirstName) | Bit(pim::kMiddleName) | Bit(pim::kLastName) | Bit(pim::kSuffix);

// A card's body. The FN line is the name's: it goes when the name changes,
// and stays (a display name of its own) while the name does not.
Body CardBody(const vcard::CardSpan& card, const pim::ContactValues& values) {
    Body b;
    b.begin = card.lines.front().end;
    b.end = card.lines.back().begin;
    bool named = false;
    for (pim::ContactText t : {pim::kTitle, pim::kFirstName, pim::kMiddleName, pim::kLastName, pim::kSuffix})
        named = named || !values[t].empty();
    for (size_t i = 1; i + 1 < card.lines.size(); ++i) {
        const vcard::LineSpan& s = card.lines[i];
        Line l{s.begin, s.end, s.name, s.fields};
        if (s.name == "FN") l.fields |= kNameBits | (named ? 0 : Bit(pim::kCompany) | Bit(pim::kEmail1));
        b.lines.push_back(std::move(l));
    }
    return b;
}

// A changed address written afresh keeps the post-office box and extended
// part it had in their places, where the street still begins with them.
std::string KeepAddressParts(std::string_view freshLine, std::string_view oldLine, bool v21) {
    if (v21) return std::string(freshLine);
    std::vector<vformat::ContentLine> f, o;
    vformat::ReadError e;
    if (!vformat::ReadLines(freshLine, &f, &e) || !vformat::ReadLines(oldLine, &o, &e) || f.size() != 1 ||
        o.size() != 1)
        return std::string(freshLine);
    std::vector<std::string> parts = vformat::SplitEscaped(f[0].value, ';');
    const std::vector<std::string> was = vformat::SplitEscaped(o[0].value, ';');
    if (parts.size() < 3 || was.size() < 3) return std::string(freshLine);
    bool moved = false;
    for (size_t i = 0; i < 2; ++i) {
        if (was[i].empty() || !parts[2].starts_with(was[i] + "\n")) continue;
        parts[i] = was[i];
        parts[2].erase(0, was[i].size() + 1);
        moved = true;
    }
    if (!moved) return std::string(freshLine);
    std::string value;
    for (size_t i = 0; i < parts.size(); ++i) value += (i ? ";" : "") + vformat::Escape(parts[i]);
    const std::string_view head = freshLine.substr(0, freshLine.find(':'));
    vformat::Writer w(false);
    w.Line("ADR", head.substr(3), value);
    return std::move(w.text());
}

// ---- calendars ----------------------------------------------------------------

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return std::string(s);
}

// The fields a line of a task or an event feeds. An alarm is the first
// one's: a relative one moves with the start or the due.
uint64_t TaskFields(const std::string& name, bool* alarmSeen) {
    using namespace pim;
    if (name == "UID") return Bit(kUidBit);
    if (name == "SUMMARY") return Bit(kSubjectBit);
    if (name == "DESCRIPTION") return Bit(kNotesBit);
    if (name == "CATEGORIES") return Bit(kCategoriesBit);
    if (name == "DTSTART") return Bit(kStartBit);
    if (name == "DUE") return Bit(kDueBit);
    if (name == "DURATION") return Bit(kStartBit) | Bit(kDueBit);
    if (name == "PRIORITY") return Bit(kImportanceBit);
    if (name == "CLASS") return Bit(kSensitivityBit);
    if (name == "STATUS" || name == "PERCENT-COMPLETE" || name == "COMPLETED") return Bit(kCompleteBit);
    if (name == "RRULE") return Bit(kRecurrenceBit);
    if (name == "VALARM" || name == "AALARM" || name == "DALARM") {
        if (*alarmSeen) return 0;
        *alarmSeen = true;
        return Bit(kReminderBit) | Bit(kStartBit) | Bit(kDueBit);
    }
    return 0;
}
// An event's: its times feed whether it is all day too; DURATION feeds its
// end; a 1.0 alarm is a time, which moves with the start.
uint64_t EventFields(const std::string& name, bool* alarmSeen) {
    using namespace pim;
    if (name == "UID") return Bit(kUidBit);
    if (name == "SUMMARY") return Bit(kSubjectBit);
    if (name == "LOCATION") return Bit(kLocationBit);
    if (name == "DESCRIPTION") return Bit(kNotesBit);
    if (name == "CATEGORIES") return Bit(kCategoriesBit);
    if (name == "DTSTART") return Bit(kStartBit) | Bit(kAllDayBit);
    if (name == "DTEND") return Bit(kDueBit) | Bit(kAllDayBit);
    if (name == "DURATION") return Bit(kDueBit) | Bit(kAllDayBit);
    if (name == "RRULE") return Bit(kRecurrenceBit);
    if (name == "EXDATE") return Bit(kExceptionsBit);
    if (name == "VALARM" || name == "AALARM" || name == "DALARM") {
        if (*alarmSeen) return 0;
        *alarmSeen = true;
        return Bit(kReminderBit) | (name == "VALARM" ? 0 : Bit(kStartBit));
    }
    return 0;
}

// The master item of a calendar text: the first VTODO or VEVENT (as asked)
// without a RECURRENCE-ID directly inside a VCALENDAR. *v1 says whether the
// calendar is vCalendar 1.0.
std::optional<Body> ItemBody(std::string_view text, bool event, bool* v1) {
    vformat::LineReader reader(text);
    vformat::ContentLine l;
    vformat::ReadError error;
    std::vector<std::string> open;
    const std::string wanted = event ? "VEVENT" : "VTODO";
    std::optional<Body> master;
    Body cand;
    bool inItem = false, instance = false;
    Line block;
    *v1 = false;
    while (reader.Next(&l, &error)) {
        const bool begin = l.name == "BEGIN", end = l.name == "END";
        const std::string value = begin || end ? Upper(Trimmed(l.value)) : std::string();
        if (open.size() == 1 && l.name == "VERSION" && Trimmed(l.value) == "1.0") *v1 = true;
        if (begin) {
            if (open.size() == 1 && value == wanted && !master) {
                inItem = true;
                instance = false;
                cand = Body{};
                cand.begin = reader.end();
            } else if (inItem && open.size() == 2) {
                block = Line{reader.begin(), 0, value, 0};
            }
            open.push_back(value);
            if (open.size() > 16) return std::nullopt;
            continue;
        }
        if (end) {
            if (open.empty() || open.back() != value) return std::nullopt;
            open.pop_back();
            if (inItem && open.size() == 2) {
                block.end = reader.end();
                cand.lines.push_back(block);
            } else if (inItem && open.size() == 1) {
                cand.end = reader.begin();
                inItem = false;
                if (!instance) master = cand;
            }
            continue;
        }
        if (inItem && open.size() == 2) {
            if (l.name == "RECURRENCE-ID") instance = true;
            cand.lines.push_back(Line{reader.begin(), reader.end(), l.name, 0});
        }
    }
    if (reader.broken() || !master) return std::nullopt;
    bool alarmSeen = false;
    for (Line& line : master->lines)
        line.fields = event ? EventFields(line.name, &alarmSeen) : TaskFields(line.name, &alarmSeen);
    return master;
}

// The text before a line's value: its name and parameters, unfolded
// (a colon inside a quoted parameter is not the end).
std::string HeadOf(std::string_view line) {
    std::string flat;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\r' && i + 2 < line.size() && line[i + 1] == '\n' &&
            (line[i + 2] == ' ' || line[i + 2] == '\t')) {
            i += 2;
            continue;
        }
        flat.push_back(line[i]);
    }
    bool quoted = false;
    for (size_t i = 0; i < flat.size(); ++i) {
        if (flat[i] == '"') quoted = !quoted;
        if (flat[i] == ':' && !quoted) return flat.substr(0, i);
    }
    return {};
}

// A time written afresh (the device's local time) in the form of the line it
// replaces: in that line's time zone (TZID, from the calendar's VTIMEZONE or
// the zone database), or in UTC where it was UTC; its parameters stay.
class ZonedTimes {
public:
    explicit ZonedTimes(std::string_view kept) : kept_(kept) {}
    ~ZonedTimes() {
        if (vcal_) icalcomponent_free(vcal_);
    }
    ZonedTimes(const ZonedTimes&) = delete;
    ZonedTimes& operator=(const ZonedTimes&) = delete;

    std::string operator()(std::string_view fresh, const Line* replacing) {
        if (!replacing || (replacing->name != "DTSTART" && replacing->name != "DTEND" && replacing->name != "DUE" &&
                           replacing->name != "EXDATE"))
            return std::string(fresh);
        std::vector<vformat::ContentLine> f, o;
        vformat::ReadError e;
        const std::string_view old = kept_.substr(replacing->begin, replacing->end - replacing->begin);
        if (!vformat::ReadLines(fresh, &f, &e) || !vformat::ReadLines(old, &o, &e) || f.size() != 1 || o.size() != 1)
            return std::string(fresh);
        const std::string value = Trimmed(f[0].value), was = Trimmed(o[0].value);
        if (value.size() != 15 || value[8] != 'T') return std::string(fresh);  // a day, or not a time
        const std::vector<std::string> zone = o[0].ParamValues("TZID");
        const bool utc = was.size() == 16 && (was.back() == 'Z' || was.back() == 'z');
        if (zone.empty() && !utc) return std::string(fresh);
        pim::CivilTime local;
        if (sscanf(value.c_str(), "%4d%2d%2dT%2d%2d%2d", &local.year, &local.month, &local.day, &local.hour,
                   &local.minute, &local.second) != 6)
            return std::string(fresh);
        // The device's local time, whatever the host's zone.
        const time_t at = time_t(pim::LocalCivilToUnix(local));
        icaltimezone* z = utc ? icaltimezone_get_utc_timezone() : Zone(zone.front());
        if (!z) return std::string(fresh);
        const icaltimetype t = icaltime_from_timet_with_zone(at, 0, z);
        char buf[32];
        snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d%s", t.year, t.month, t.day, t.hour, t.minute, t.second,
                 utc ? "Z" : "");
        const std::string head = HeadOf(old);
        if (head.size() < replacing->name.size()) return std::string(fresh);
        vformat::Writer w(false);
        w.Line(head.substr(0, replacing->name.size()), head.substr(replacing->name.size()), buf);
        return std::move(w.text());
    }

private:
    icaltimezone* Zone(const std::string& tzid) {
        if (!parsed_) {
            parsed_ = true;
            const std::string text(kept_);
            vcal_ = icalparser_parse_string(text.c_str());
        }
        if (vcal_)
            if (icaltimezone* z = icalcomponent_get_timezone(vcal_, tzid.c_str())) return z;
        return icaltimezone_get_builtin_timezone(tzid.c_str());
    }

    std::string_view kept_;
    bool parsed_ = false;
    icalcomponent* vcal_ = nullptr;
};

// The top-level parts of a calendar text: its components, in order.
struct Component {
    std::string name;
    std::string_view bytes;
};
bool Components(std::string_view text, std::vector<Component>* out, bool* v1);

bool IsInstance(const Component& c) {
    return c.name == "VEVENT" && (c.bytes.find("\nRECURRENCE-ID") != std::string_view::npos ||
                                  c.bytes.find("\nrecurrence-id") != std::string_view::npos);
}

// A calendar text whose instances (components with a RECURRENCE-ID) give
// way to those of `fresh`, after its last remaining component.
std::string WithInstancesOf(std::string text, std::string_view fresh) {
    std::vector<Component> had, made;
    bool v1 = false;
    if (!Components(text, &had, &v1) || !Components(fresh, &made, &v1)) return text;
    std::string out;
    size_t at = 0, insert = std::string::npos;
    for (const Component& c : had) {
        const size_t begin = size_t(c.bytes.data() - text.data()), end = begin + c.bytes.size();
        if (!IsInstance(c)) {
            out.append(text, at, end - at);
            insert = out.size();
        } else {
            out.append(text, at, begin - at);
        }
        at = end;
    }
    out.append(text, at, std::string::npos);
    if (insert == std::string::npos) return text;
    std::string instances;
    for (const Component& c : made)
        if (IsInstance(c)) instances.append(c.bytes);
    out.insert(insert, instances);
    return out;
}

template <class V>
std::string CalendarItem(std::string_view keptText, const V& now, icalendar::Format format, time_t stamp, bool event,
                         LeftOut* onlyFormat) {
    auto written = [&](icalendar::Format f) {
        icalendar::Calendar cal;
        if constexpr (std::is_same_v<V, pim::TaskValues>) cal.tasks.push_back(now);
        else cal.appointments.push_back(now);
        return icalendar::Write(cal, f, stamp);
    };
    if (keptText.empty()) return written(format);
    bool v1 = false, freshV1 = false;
    const std::optional<Body> was = ItemBody(keptText, event, &v1);
    icalendar::Calendar old;
    vformat::ReadError error;
    if (!was || !icalendar::Read(keptText, &old, &error)) return written(format);
    // A text of the other version is not merged into one of this format:
    // its lines follow the other version's rules. What its import could not
    // hold is what goes missing.
    if (onlyFormat && v1 != (format == icalendar::Format::VCalendar)) {
        onlyFormat->count += old.skipped;
        for (const std::string& n : old.skippedNames)
            if (std::find(onlyFormat->names.begin(), onlyFormat->names.end(), n) == onlyFormat->names.end())
                onlyFormat->names.push_back(n);
        return written(format);
    }
    std::string fresh = written(v1 ? icalendar::Format::VCalendar : icalendar::Format::ICalendar);
    const std::optional<Body> now2 = ItemBody(fresh, event, &freshV1);
    icalendar::Calendar back;
    if (!now2 || !icalendar::Read(fresh, &back, &error)) return fresh;
    uint64_t changed = 0;
    if constexpr (std::is_same_v<V, pim::TaskValues>) {
        if (old.tasks.empty() || back.tasks.empty()) return fresh;
        changed = pim::Differences(old.tasks.front(), back.tasks.front());
    } else {
        if (old.appointments.empty() || back.appointments.empty()) return fresh;
        const pim::AppointmentValues &a = old.appointments.front(), &b = back.appointments.front();
        changed = pim::Differences(a, b);
        // A DURATION that still holds (the end moved with the start) stays.
        const bool lasting =
            std::any_of(was->lines.begin(), was->lines.end(), [](const Line& l) { return l.name == "DURATION"; });
        if (lasting && a.end != poom::NoDate() && b.end != poom::NoDate() &&
            std::llround((a.end - a.start) * 86400.0) == std::llround((b.end - b.start) * 86400.0))
            changed &= ~pim::Bit(pim::kDueBit);
    }
    if (!changed) return std::string(keptText);
    ZonedTimes zoned(keptText);
    std::string out = Splice(keptText, *was, fresh, *now2, changed, {"DTSTAMP", "LAST-MODIFIED"}, stamp,
                             [&](std::string_view line, const Line* replacing) { return zoned(line, replacing); });
    // Moved occurrences changed on the device: the series' instances go out
    // as the device now holds them.
    if (changed & pim::Bit(pim::kExceptionsBit)) out = WithInstancesOf(std::move(out), fresh);
    return out;
}

bool Components(std::string_view text, std::vector<Component>* out, bool* v1) {
    vformat::LineReader reader(text);
    vformat::ContentLine l;
    vformat::ReadError error;
    int depth = 0;
    size_t begin = 0;
    std::string name;
    *v1 = false;
    while (reader.Next(&l, &error)) {
        if (depth == 1 && l.name == "VERSION" && Trimmed(l.value) == "1.0") *v1 = true;
        if (l.name == "BEGIN") {
            if (++depth == 2) begin = reader.begin(), name = Upper(Trimmed(l.value));
            if (depth > 16) return false;
        } else if (l.name == "END") {
            if (depth == 2) out->push_back({name, text.substr(begin, reader.end() - begin)});
            if (--depth < 0) return false;
        }
    }
    return !reader.broken() && depth == 0;
}

// "20250102T100000Z", "20250102T100000", "2025-01-02T10:00:00Z", "20250102": UTC seconds.
double ParseStamp(std::string_view s) {
    int d[6] = {};
    int got = 0;
    size_t i = 0;
    static constexpr int kWidth[] = {4, 2, 2, 2, 2, 2};
    while (got < 6 && i < s.size()) {
        if (s[i] < '0' || s[i] > '9') {
            ++i;
            continue;
        }
        int v = 0, n = 0;
        while (n < kWidth[got] && i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0'), ++n;
        if (n != kWidth[got]) return 0;
        d[got++] = v;
    }
    if (got != 3 && got != 6) return 0;
    std::tm tm{};
    tm.tm_year = d[0] - 1900;
    tm.tm_mon = d[1] - 1;
    tm.tm_mday = d[2];
    tm.tm_hour = d[3];
    tm.tm_min = d[4];
    tm.tm_sec = d[5];
    if (!s.empty() && (s.back() == 'Z' || s.back() == 'z')) return double(timegm(&tm));
    return double(pim::LocalCivilToUnix({d[0], d[1], d[2], d[3], d[4], d[5]}));
}

}  // namespace

std::string Contact(std::string_view keptText, const pim::ContactValues& now, vcard::Version version, time_t stamp) {
    if (keptText.empty()) return vcard::Write(now, version);
    vcard::ReadResult old, back;
    std::vector<vcard::CardSpan> oldSpans, freshSpans;
    vformat::ReadError error;
    if (!vcard::Read(keptText, &old, &error, &oldSpans) || oldSpans.empty()) return vcard::Write(now, version);
    const bool v21 = oldSpans.front().v21;
    std::string fresh = vcard::Write(now, v21 ? vcard::Version::V21 : vcard::Version::V30);
    if (!vcard::Read(fresh, &back, &error, &freshSpans) || freshSpans.empty()) return fresh;
    const uint64_t changed = pim::Differences(old.contacts.front(), back.contacts.front());
    if (!changed) return std::string(keptText);
    const Body was = CardBody(oldSpans.front(), old.contacts.front());
    const Body then = CardBody(freshSpans.front(), back.contacts.front());
    return Splice(
        keptText, was, fresh, then, changed, {"REV"}, stamp, [&](std::string_view line, const Line* replacing) {
            if (!replacing || replacing->name != "ADR") return std::string(line);
            return KeepAddressParts(line, keptText.substr(replacing->begin, replacing->end - replacing->begin), v21);
        });
}

std::string Task(std::string_view keptText, const pim::TaskValues& now, icalendar::Format format, time_t stamp,
                 LeftOut* onlyFormat) {
    return CalendarItem(keptText, now, format, stamp, false, onlyFormat);
}

std::string Appointment(std::string_view keptText, const pim::AppointmentValues& now, icalendar::Format format,
                        time_t stamp, LeftOut* onlyFormat) {
    return CalendarItem(keptText, now, format, stamp, true, onlyFormat);
}

std::string JoinCalendars(const std::vector<std::string>& calendars) {
    if (calendars.size() == 1) return calendars.front();
    struct Joined {
        std::vector<std::string_view> zones, items;
        bool any = false;
    } joined[2];  // iCalendar, vCalendar 1.0
    for (const std::string& text : calendars) {
        std::vector<Component> parts;
        bool v1 = false;
        if (!Components(text, &parts, &v1)) continue;
        Joined& j = joined[v1];
        j.any = true;
        for (const Component& c : parts) {
            auto& list = c.name == "VTIMEZONE" ? j.zones : j.items;
            if (c.name != "VTIMEZONE" || std::find(list.begin(), list.end(), c.bytes) == list.end())
                list.push_back(c.bytes);
        }
    }
    std::string out;
    for (int v1 = 0; v1 < 2; ++v1) {
        if (!joined[v1].any) continue;
        out += v1 ? "BEGIN:VCALENDAR\r\nVERSION:1.0\r\n"
                  : "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Agendo//Tasks//EN\r\n";
        for (std::string_view z : joined[v1].zones) out += z;
        for (std::string_view i : joined[v1].items) out += i;
        out += "END:VCALENDAR\r\n";
    }
    return out;
}

double StampOf(std::string_view text) {
    vformat::LineReader reader(text);
    vformat::ContentLine l;
    vformat::ReadError error;
    int depth = 0;
    bool card = false, inItem = false, done = false;
    double modified = 0, dtstamp = 0, rev = 0;
    while (!done && reader.Next(&l, &error)) {
        if (l.name == "BEGIN") {
            const std::string v = Upper(Trimmed(l.value));
            if (depth == 0 && v == "VCARD") card = true;
            if (depth == 1 && (v == "VTODO" || v == "VEVENT")) inItem = true;
            ++depth;
            continue;
        }
        if (l.name == "END") {
            if (inItem && depth == 2) done = true;
            if (card && depth == 1) done = true;
            --depth;
            continue;
        }
        if (card && depth == 1 && l.name == "REV") rev = ParseStamp(Trimmed(l.value));
        if (inItem && depth == 2 && l.name == "LAST-MODIFIED") modified = ParseStamp(Trimmed(l.value));
        if (inItem && depth == 2 && l.name == "DTSTAMP") dtstamp = ParseStamp(Trimmed(l.value));
    }
    if (card) return rev;
    return modified ? modified : dtstamp;
}

}  // namespace kept
