/*
 * Splits a date-time picture into field and literal tokens, shows each token through the locale's
 * date or time formatting, and changes one field of a SYSTEMTIME at a time, by steps or by a typed
 * number. Parse feeds the rest: Render and RenderAll format the tokens for a time, while Step and
 * SetNumber return a new time. Date changes pass through WithDate, which clamps the day to its
 * month.
 */
#include "platform/controls/date_format.h"

#include <algorithm>

namespace controls::datefmt {
namespace {

constexpr int kMinYear = 1601;  // a FILETIME's first year
constexpr int kMaxYear = 9999;

std::optional<Field> FieldOf(char16_t letter, size_t count) {
    switch (letter) {
        // One or two d's are the day number; three or four are the day name.
        case u'd': return count <= 2 ? Field::Day : Field::DayName;
        case u'M': return Field::Month;
        case u'y': return Field::Year;
        case u'g': return Field::Era;
        case u'h': return Field::Hour12;
        case u'H': return Field::Hour24;
        case u'm': return Field::Minute;
        case u's': return Field::Second;
        case u't': return Field::AmPm;
        default: return std::nullopt;
    }
}

// The longest run each letter takes; a longer run is read as that.
size_t MaxRun(char16_t letter) { return letter == u'd' || letter == u'M' || letter == u'y' ? 4 : 2; }

bool IsDateField(Field f) {
    return f == Field::Day || f == Field::DayName || f == Field::Month || f == Field::Year || f == Field::Era;
}

SYSTEMTIME WithDate(const SYSTEMTIME& st, int year, int month, int day) {
    // Clamped so a moved month or year keeps a real date: Jan 31 moved to February 2023 becomes
    // Feb 28.
    day = std::min(day, timeconv::DaysInMonth(year, month));
    return timeconv::MakeSystemTime(year, month, day, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

int Wrap(int v, int lo, int hi) {
    int span = hi - lo + 1;
    // Adding span before the second modulo keeps values below lo in range: Wrap(0, 1, 12) is 1 +
    // ((-1 % 12) + 12) % 12 = 12.
    return lo + ((v - lo) % span + span) % span;
}

}  // namespace

std::vector<Token> Parse(std::u16string_view picture) {
    std::vector<Token> out;
    auto literal = [&](std::u16string_view text) {
        if (text.empty()) return;
        // Adjacent literal text merges into one token, so "d 'de' MMMM" gives Day, " de ", Month.
        if (!out.empty() && out.back().field == Field::Literal) out.back().text += text;
        else out.push_back(Token{Field::Literal, std::u16string(text)});
    };
    for (size_t i = 0; i < picture.size();) {
        char16_t c = picture[i];
        if (c == u'\'') {
            // Quoted text; '' inside (or alone) is one quote.
            size_t j = i + 1;
            std::u16string text;
            while (j < picture.size()) {
                if (picture[j] == u'\'') {
                    if (j + 1 < picture.size() && picture[j + 1] == u'\'') {
                        text += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += picture[j++];
            }
            // A pair of quotes outside quoted text stops the loop at once with nothing collected,
            // so it is made one quote here.
            if (i + 1 < picture.size() && picture[i + 1] == u'\'' && text.empty()) text = u"'";
            literal(text);
            // An unclosed quote takes the rest of the picture as its text and ends parsing.
            i = std::min(picture.size(), j + 1);
            continue;
        }
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c) ++run;
        std::optional<Field> field = FieldOf(c, std::min(run, MaxRun(c)));
        if (!field) {
            literal(picture.substr(i, 1));
            ++i;
            continue;
        }
        out.push_back(Token{*field, std::u16string(std::min(run, MaxRun(c)), c)});
        // The whole run is consumed even when the token keeps only MaxRun letters, so "yyyyy"
        // gives one Year token "yyyy".
        i += run;
    }
    return out;
}

bool ShowsDayNumber(const std::vector<Token>& tokens) {
    return std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.field == Field::Day; });
}

std::u16string Render(const Token& token, const SYSTEMTIME& st, LCID lcid, bool genitive) {
    if (token.field == Field::Literal) return token.text;
    if (IsDateField(token.field)) {
        // A month name after a day number reads differently in some
        // languages: render it behind one, then drop the day again.
        bool name = token.field == Field::Month && token.text.size() >= 3;
        if (name && genitive) {
            // The \x1F mark separates the day from the month so the day can be cut off afterwards;
            // if the mark is missing from the result, the whole string is returned.
            std::u16string picture = u"d'\x1F'" + token.text;
            std::optional<std::u16string> s = nls::FormatDate(lcid, st, picture);
            if (!s) return {};
            size_t mark = s->find(u'\x1F');
            return mark == std::u16string::npos ? *s : s->substr(mark + 1);
        }
        return nls::FormatDate(lcid, st, token.text).value_or(u"");
    }
    return nls::FormatTime(lcid, st, token.text).value_or(u"");
}

std::u16string RenderAll(const std::vector<Token>& tokens, const SYSTEMTIME& st, LCID lcid) {
    // Only a d or dd token turns on the genitive month name; a day-name token does not.
    bool genitive = ShowsDayNumber(tokens);
    std::u16string out;
    for (const Token& t : tokens) out += Render(t, st, lcid, genitive);
    return out;
}

bool Editable(Field field) { return field != Field::Literal && field != Field::Era; }

SYSTEMTIME Step(Field field, const SYSTEMTIME& st, int delta) {
    SYSTEMTIME out = st;
    switch (field) {
        case Field::Day:
            return WithDate(st, st.wYear, st.wMonth,
                            Wrap(st.wDay + delta, 1, timeconv::DaysInMonth(st.wYear, st.wMonth)));
        case Field::DayName: {
            // The day name moves the whole date as a day count, held between 0 and the count of 31
            // Dec 9999.
            int64_t last = timeconv::DaysFrom1601(kMaxYear, 12, 31);
            int64_t day = std::clamp<int64_t>(timeconv::DaysFrom1601(st.wYear, st.wMonth, st.wDay) + delta, 0, last);
            int y, m, d;
            timeconv::DateOfDay(day, &y, &m, &d);
            return WithDate(st, y, m, d);
        }
        // The month wraps without changing the year: December +1 is January of the same year.
        case Field::Month: return WithDate(st, st.wYear, Wrap(st.wMonth + delta, 1, 12), st.wDay);
        case Field::Year:
            // The day is clamped after the year moves: Feb 29 2024 +1 gives Feb 28 2025.
            return WithDate(st, std::clamp(int(st.wYear) + delta, kMinYear, kMaxYear), st.wMonth, st.wDay);
        case Field::Hour12:
        // Both hour fields step the 24-hour value, so 11 +1 in a 12-hour field crosses into PM.
        case Field::Hour24: out.wHour = WORD(Wrap(st.wHour + delta, 0, 23)); break;
        case Field::AmPm:
            // Only an odd step flips AM and PM; -1 % 2 is -1, which is still non-zero.
            if (delta % 2) out.wHour = WORD((st.wHour + 12) % 24);
            break;
        case Field::Minute: out.wMinute = WORD(Wrap(st.wMinute + delta, 0, 59)); break;
        case Field::Second: out.wSecond = WORD(Wrap(st.wSecond + delta, 0, 59)); break;
        case Field::Literal:
        case Field::Era: break;
    }
    return WithDate(out, out.wYear, out.wMonth, out.wDay);
}

std::optional<SYSTEMTIME> SetNumber(const Token& token, const SYSTEMTIME& st, int value) {
    SYSTEMTIME out = st;
    switch (token.field) {
        case Field::Day:
            // The day must fit the month shown: 30 typed in February is refused.
            if (value < 1 || value > timeconv::DaysInMonth(st.wYear, st.wMonth)) return std::nullopt;
            return WithDate(st, st.wYear, st.wMonth, value);
        case Field::Month:
            if (value < 1 || value > 12) return std::nullopt;
            return WithDate(st, st.wYear, value, st.wDay);
        case Field::Year: {
            int year = value;
            if (token.text.size() <= 2) {
                if (value < 0 || value > 99) return std::nullopt;
                // Two digits take the shown century: 7 typed over 2024 gives 2007, while 0 typed
                // over 1650 gives 1600 and is refused below.
                year = st.wYear / 100 * 100 + value;
            }
            if (year < kMinYear || year > kMaxYear) return std::nullopt;
            return WithDate(st, year, st.wMonth, st.wDay);
        }
        case Field::Hour12: {
            if (value < 1 || value > 12) return std::nullopt;
            bool pm = st.wHour >= 12;
            // Keeps the shown half of the day: 12 gives hour 0 in AM and hour 12 in PM, and 5 in
            // PM gives 17.
            out.wHour = WORD(value % 12 + (pm ? 12 : 0));
            return out;
        }
        case Field::Hour24:
            if (value < 0 || value > 23) return std::nullopt;
            out.wHour = WORD(value);
            return out;
        case Field::Minute:
            if (value < 0 || value > 59) return std::nullopt;
            out.wMinute = WORD(value);
            return out;
        case Field::Second:
            if (value < 0 || value > 59) return std::nullopt;
            out.wSecond = WORD(value);
            return out;
        default: return std::nullopt;
    }
}

int TypedDigits(const Token& token) {
    switch (token.field) {
        case Field::Day:
        case Field::Month:  // a month shown by name takes its number too
        case Field::Hour12:
        case Field::Hour24:
        case Field::Minute:
        case Field::Second: return 2;
        // A y or yy picture takes two digits; a longer one takes four.
        case Field::Year: return token.text.size() <= 2 ? 2 : 4;
        default: return 0;
    }
}

}  // namespace controls::datefmt
