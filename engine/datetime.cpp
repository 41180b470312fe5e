#include "engine/datetime.h"

#include <cmath>

#include "platform/base/codepage.h"
#include "platform/kernel/files.h"
#include "platform/kernel/registry.h"
#include "platform/base/text.h"

namespace {

// Days before each month in a common year; the last entry closes December.
constexpr int kMonthTable[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Far beyond any real date, near enough to zero that the day arithmetic below
// stays well inside 64 bits.
constexpr int64_t kYearClamp = 1'000'000;

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

bool IsLeapYear(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

bool SerialToDate(double d, SYSTEMTIME& out) {
    // The whole of the first and the last day are valid, times included.
    if (!(d > kFirstSerial - 1 && d < kLastSerial + 1)) return false;
    // Half a second away from zero, so that times round to the nearest second.
    double adjusted = d > 0 ? d + 1.0 / 172800 : d - 1.0 / 172800;
    if (std::trunc(adjusted) > kLastSerial) return false;  // rounds into the year 10000
    int32_t n = int32_t(std::trunc(adjusted)) + kSerialDayOffset;
    double whole;
    double frac = std::modf(std::fabs(adjusted), &whole);
    int32_t s = int32_t(frac * 86400);
    if (s > 86399) s = 86399;

    int32_t q400 = n / 146097;
    int32_t r400 = n % 146097;
    int32_t q100 = (r400 - 1) / 36524;
    int32_t r100 = (r400 - 1) % 36524;
    int32_t q4, r4, q1, r1;
    bool leap = false;
    bool leapBlock = true;
    if (q100 == 0) {
        q4 = r400 / 1461;
        r4 = r400 % 1461;
    } else {
        q4 = (r100 + 1) / 1461;
        r4 = (r100 + 1) % 1461;
        if (q4 == 0) {
            leapBlock = false;
            q1 = r100 / 365;
            r1 = r100 % 365;
        }
    }
    if (leapBlock) {
        q1 = (r4 - 1) / 365;
        r1 = q1 != 0 ? (r4 - 1) % 365 : r4;
        leap = q1 == 0;
    }
    int32_t year = ((q400 * 4 + q100) * 25 + q4) * 4 + q1;
    int month, day;
    if (leap && r1 == 59) {
        month = 2;
        day = 29;
    } else {
        if (leap && r1 > 59) --r1;
        int dayOfYear = r1 + 1;
        month = dayOfYear / 32 + 1;
        while (month < 12 && kMonthTable[month] < dayOfYear) ++month;
        day = dayOfYear - kMonthTable[month - 1];
    }
    out.wYear = WORD(year);
    out.wMonth = WORD(month);
    out.wDayOfWeek = WORD((n - 1) % 7);
    out.wDay = WORD(day);
    out.wHour = WORD(s / 3600);
    out.wMinute = WORD((s / 60) % 60);
    out.wSecond = WORD(s % 60);
    out.wMilliseconds = 0;
    return true;
}

bool DateToSerial(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                  double& out, bool validate) {
    int64_t y = year;
    int64_t m = month;
    if (!validate) {
        // Floor division, so that month 0 is December of the year before.
        y += FloorDiv(m - 1, 12);
        m = (m - 1) - FloorDiv(m - 1, 12) * 12 + 1;
    } else if (y > 9999 || m < 1 || m > 12) {
        return false;
    }
    if (y > kYearClamp) y = kYearClamp;
    if (y < -kYearClamp) y = -kYearClamp;
    bool leap = IsLeapYear(int32_t(y));
    if (validate) {
        int length = kMonthTable[m] - kMonthTable[m - 1] + (leap && m == 2 ? 1 : 0);
        if (day <= 0 || day > length || hour > 23 || minute > 59 || second >= 60) return false;
    }
    int64_t dayNumber = y * 365 + y / 4 - y / 100 + y / 400 + kMonthTable[m - 1] + day;
    if (leap && m <= 2) --dayNumber;
    double days = double(dayNumber - kSerialDayOffset);
    double fraction = (double(hour) * 3600 + double(minute) * 60 + double(second)) / 86400;
    out = days < 0 ? days - fraction : days + fraction;
    return true;
}

int SignOfDouble(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

int FileKindOfPath(const WCHAR* path) {
    if (!path) return kFileNative;
    const WCHAR* dot = wcsrchr(path, u'.');
    if (!dot) return kFileNative;
    const WCHAR* ext = dot + 1;
    if (_wcsicmp(ext, u"csv") == 0) return kFileCsv;
    if (_wcsicmp(ext, u"pxl") == 0) return kFilePxl;
    if (_wcsicmp(ext, u"xls") == 0) return kFileXls;
    return kFileNative;
}

const WCHAR* FileNameOfPath(const WCHAR* path) {
    if (!path) return path;
    const WCHAR* name = path;
    for (const WCHAR* p = path; *p; ++p)
        if (*p == u'\\' || *p == u'/') name = p + 1;
    return name;
}

bool FileExists(const WCHAR* path) {
    if (!path || !*path) return false;
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// The default value of a key as text, at most capacity - 1 units, terminated;
// false when the key or the value is missing.
bool ReadDefaultValue(const WCHAR* path, WCHAR* out, int capacity) {
    out[0] = 0;
    std::optional<registry::Value> v = registry::ReadValue(HKEY_CLASSES_ROOT, path, u"");
    if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ)) return false;
    // Registry data need not end in a zero: stop at the first one, the end of
    // the data or the buffer, whichever comes first.
    size_t units = v->bytes.size() / 2;
    size_t n = 0;
    for (; n < units && n + 1 < size_t(capacity); ++n) {
        WCHAR c = WCHAR(v->bytes[2 * n] | (v->bytes[2 * n + 1] << 8));
        if (c == 0) break;
        out[n] = c;
    }
    out[n] = 0;
    return true;
}

}  // namespace

std::optional<int> FindAssociatedApp(WCHAR* out, int capacity) {
    if (!out || capacity <= 0) return std::nullopt;
    out[0] = 0;
    if (capacity < 2) return std::nullopt;
    WCHAR className[101];
    if (!ReadDefaultValue(u".html", className, 101) || !className[0]) return std::nullopt;
    std::u16string keyPath = std::u16string(className) + u"\\Shell\\Open\\Command";
    if (!ReadDefaultValue(keyPath.c_str(), out, capacity)) return std::nullopt;
    for (const WCHAR* ext : {u".exe", u".EXE", u".Exe"}) {
        if (const WCHAR* at = wcsstr(out, ext)) {
            int position = int(at - out);
            out[position + 4] = 0;
            return position;
        }
    }
    return std::nullopt;
}

void MakeFilterString(WCHAR* text) {
    if (!text) return;
    for (; *text; ++text)
        if (*text == u'|') *text = 0;
}

bool IsCodePageAvailable(UINT codePage) {
    WCHAR buffer[100];
    return MultiByteToWideChar(codePage, MB_PRECOMPOSED, "sheet", -1, buffer, 100) != 0;
}

uint32_t PasswordChecksum(const WCHAR* password) {
    // Each character weighted by its position, folded so that every character
    // reaches all 32 bits; the same text always gives the same value.
    uint32_t sum = 0;
    if (!password) return 0;
    for (uint32_t i = 0; password[i]; ++i) {
        uint32_t c = password[i];
        sum += c * (i + 1) * 2654435761u;
        sum = (sum << 5) | (sum >> 27);
    }
    // 0 means "no password": a password must never map to it.
    return sum == 0 && password[0] ? 1 : sum;
}
