#include "pim/tasks/views/recurrence_line.h"

#include <array>

#include "pim/tasks/res/ids.h"
#include "pim/tasks/store/texts.h"
#include "platform/kernel/locale.h"

namespace agendo {
namespace {

constexpr int32_t kEveryDayMask = 127;
constexpr int32_t kWorkDaysMask = 62;
constexpr int32_t kWeekendMask = 65;
// A line longer than this goes on under a line break.
constexpr size_t kOneLineChars = 10;

// Names of days and months stand in the line's sentences, so they are said
// in the sentence's language; the start date keeps the user's picture.
std::u16string LocaleText(LCTYPE type) {
    char16_t buffer[80] = {};
    const int n = GetLocaleInfoW(nls::InterfaceLocale(), type, buffer, 80);
    return n > 0 ? std::u16string(buffer, size_t(n - 1)) : std::u16string();
}

// Bit 0 is Sunday; the locale numbers its names from Monday.
std::u16string WeekdayName(int bit) { return LocaleText(bit == 0 ? LOCALE_SDAYNAME7 : LOCALE_SDAYNAME1 + (bit - 1)); }

std::u16string Format(LCID locale, const SYSTEMTIME& date, const char16_t* picture, DWORD flags) {
    char16_t buffer[80] = {};
    const int n = GetDateFormatW(locale, flags, &date, picture, buffer, 80);
    return n > 0 ? std::u16string(buffer, size_t(n - 1)) : std::u16string();
}

// The month's name as the locale writes it after a day ("15 июля").
std::u16string DayAndMonth(int32_t day, int32_t month) {
    if (month < 1 || month > 12) return {};
    SYSTEMTIME date{};
    date.wYear = 2000;  // a leap year, so that 29 February is a date
    date.wMonth = WORD(month);
    date.wDay = WORD(day >= 1 && day <= 31 ? day : 1);
    return Format(nls::InterfaceLocale(), date, u"d MMMM", 0);
}

// The month's name in the form that follows a day, without the day.
std::u16string MonthAfterDay(int32_t month) {
    std::u16string text = DayAndMonth(1, month);
    const size_t blank = text.find(u' ');
    return blank == std::u16string::npos ? text : text.substr(blank + 1);
}

std::u16string Number(int32_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string PatternWords(const CTaskRecord& t) {
    switch (t.RecurrenceType) {
        case 0: return Text(t.DayOfWeekMask == kWorkDaysMask ? IDS_RECUR_WEEKDAYS : IDS_RECUR_DAILY);
        case 1: {
            std::u16string line = Text(IDS_RECUR_WEEKLY);
            bool first = true;
            for (int bit = 0; bit < 7; ++bit) {
                if (!(t.DayOfWeekMask & (1 << bit))) continue;
                if (!first) line += u",";
                line += WeekdayName(bit);
                first = false;
            }
            return line;
        }
        case 2:
            if (t.Interval == 1) return Fill(Text(IDS_RECUR_MONTHLY), {Number(t.DayOfMonth)});
            return Fill(Text(IDS_RECUR_MONTHLY_N), {Number(t.DayOfMonth), Number(t.Interval)});
        case 3:
            return Fill(Text(IDS_RECUR_MONTH_NTH),
                        {OrdinalWord(t.Instance), DayWord(t.DayOfWeekMask), Number(t.Interval)});
        case 5: return Fill(Text(IDS_RECUR_YEARLY), {DayAndMonth(t.DayOfMonth, t.MonthOfYear)});
        case 6: {
            const std::u16string ordinal = OrdinalWord(t.Instance);
            const std::u16string day = ordinal.empty() ? std::u16string() : DayWord(t.DayOfWeekMask);
            return Fill(Text(IDS_RECUR_YEAR_NTH), {ordinal, day, MonthAfterDay(t.MonthOfYear)});
        }
        default: return {};
    }
}

}  // namespace

std::u16string OrdinalWord(int32_t instance) {
    if (instance < 1 || instance > 5) return {};
    return Text(IDS_ORDINAL_FIRST + UINT(instance - 1));
}

std::u16string DayWord(int32_t mask) {
    if (mask == kEveryDayMask) return Text(IDS_DAYWORD_DAY);
    if (mask == kWorkDaysMask) return Text(IDS_DAYWORD_WEEKDAY);
    if (mask == kWeekendMask) return Text(IDS_DAYWORD_WEEKEND);
    for (int bit = 0; bit < 7; ++bit)
        if (mask == (1 << bit)) return WeekdayName(bit);
    return {};
}

std::u16string RecurrenceLine(const CTaskRecord& task) {
    if (!task.IsRecurring) return {};
    std::u16string line = PatternWords(task);
    if (line.size() > kOneLineChars) line += u"\r\n ";
    line += u" effective ";
    line += Format(LOCALE_USER_DEFAULT, task.PatternStartDate, nullptr, DATE_SHORTDATE);
    return line;
}

}  // namespace agendo
