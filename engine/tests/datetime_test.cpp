#include <gtest/gtest.h>

#include <cmath>

#include "engine/datetime.h"

namespace {

struct DateCase {
    double serial;
    int year, month, day, hour, minute, second, dayOfWeek;
};

TEST(SerialToDate, KnownDays) {
    const DateCase cases[] = {
        {0, 1899, 12, 30, 0, 0, 0, 6},           {1, 1899, 12, 31, 0, 0, 0, 0},
        {60, 1900, 2, 28, 0, 0, 0, 3},           {61, 1900, 3, 1, 0, 0, 0, 4},
        {36526.75, 2000, 1, 1, 18, 0, 0, 6},     {2958465.5, 9999, 12, 31, 12, 0, 0, 5},
        {0.99999999, 1899, 12, 31, 0, 0, 0, 0},  {-657434, 100, 1, 1, 0, 0, 0, 5},
        {36585, 2000, 2, 29, 0, 0, 0, 2},        {36586, 2000, 3, 1, 0, 0, 0, 3},
        {-1.25, 1899, 12, 29, 6, 0, 0, 5},  {2958465.99, 9999, 12, 31, 23, 45, 36, 5},
    };
    for (const DateCase& c : cases) {
        SYSTEMTIME st{};
        ASSERT_TRUE(SerialToDate(c.serial, st)) << c.serial;
        EXPECT_EQ(st.wYear, c.year) << c.serial;
        EXPECT_EQ(st.wMonth, c.month) << c.serial;
        EXPECT_EQ(st.wDay, c.day) << c.serial;
        EXPECT_EQ(st.wHour, c.hour) << c.serial;
        EXPECT_EQ(st.wMinute, c.minute) << c.serial;
        EXPECT_EQ(st.wSecond, c.second) << c.serial;
        EXPECT_EQ(st.wDayOfWeek, c.dayOfWeek) << c.serial;
        EXPECT_EQ(st.wMilliseconds, 0);
    }
}

TEST(SerialToDate, OutsideRangeFails) {
    SYSTEMTIME st{};
    EXPECT_FALSE(SerialToDate(2958466, st));
    EXPECT_FALSE(SerialToDate(-657435, st));
    EXPECT_FALSE(SerialToDate(1e300, st));
    EXPECT_FALSE(SerialToDate(std::nan(""), st));
}

TEST(SerialToDate, RoundTripsEveryDayOfSomeYears) {
    for (double d = -1000; d < 1000; d += 1) {
        SYSTEMTIME st{};
        ASSERT_TRUE(SerialToDate(d, st));
        double back = 0;
        ASSERT_TRUE(DateToSerial(st.wYear, st.wMonth, st.wDay, 0, 0, 0, back, true));
        EXPECT_EQ(back, d);
    }
    for (double d = 2958000; d <= 2958465; d += 1) {
        SYSTEMTIME st{};
        ASSERT_TRUE(SerialToDate(d, st));
        double back = 0;
        ASSERT_TRUE(DateToSerial(st.wYear, st.wMonth, st.wDay, 0, 0, 0, back, true));
        EXPECT_EQ(back, d);
    }
}

TEST(DateToSerial, Validation) {
    double s = 0;
    EXPECT_TRUE(DateToSerial(2000, 2, 29, 0, 0, 0, s, true));
    EXPECT_EQ(s, 36585);
    EXPECT_FALSE(DateToSerial(1900, 2, 29, 0, 0, 0, s, true));
    EXPECT_FALSE(DateToSerial(2001, 2, 29, 0, 0, 0, s, true));
    EXPECT_FALSE(DateToSerial(2001, 0, 1, 0, 0, 0, s, true));
    EXPECT_FALSE(DateToSerial(2001, 13, 1, 0, 0, 0, s, true));
    EXPECT_FALSE(DateToSerial(10000, 1, 1, 0, 0, 0, s, true));
    EXPECT_FALSE(DateToSerial(2001, 1, 0, 0, 0, 0, s, true));
    EXPECT_FALSE(DateToSerial(2001, 1, 1, 24, 0, 0, s, true));
    EXPECT_FALSE(DateToSerial(2001, 1, 1, 0, 60, 0, s, true));
    EXPECT_FALSE(DateToSerial(2001, 1, 1, 0, 0, 60, s, true));
    EXPECT_TRUE(DateToSerial(1899, 12, 30, 6, 0, 0, s, true));
    EXPECT_EQ(s, 0.25);
    EXPECT_TRUE(DateToSerial(9999, 12, 31, 0, 0, 0, s, true));
    EXPECT_EQ(s, 2958465);
}

TEST(DateToSerial, NormalisesWithoutValidation) {
    double s = 0, expected = 0;
    ASSERT_TRUE(DateToSerial(2001, 14, 1, 0, 0, 0, s, false));
    ASSERT_TRUE(DateToSerial(2002, 2, 1, 0, 0, 0, expected, true));
    EXPECT_EQ(s, expected);
    // Month 0 is December of the year before, month -1 November.
    ASSERT_TRUE(DateToSerial(2001, 0, 1, 0, 0, 0, s, false));
    ASSERT_TRUE(DateToSerial(2000, 12, 1, 0, 0, 0, expected, true));
    EXPECT_EQ(s, expected);
    ASSERT_TRUE(DateToSerial(2001, -1, 1, 0, 0, 0, s, false));
    ASSERT_TRUE(DateToSerial(2000, 11, 1, 0, 0, 0, expected, true));
    EXPECT_EQ(s, expected);
    // Days and hours run on.
    ASSERT_TRUE(DateToSerial(2001, 1, 32, 25, 0, 0, s, false));
    ASSERT_TRUE(DateToSerial(2001, 2, 2, 1, 0, 0, expected, true));
    EXPECT_EQ(s, expected);
}

TEST(DateToSerial, AbsurdFieldsStaySafe) {
    double s = 0;
    for (int32_t year : {INT32_MAX, INT32_MIN, 0, -5})
        for (int32_t month : {INT32_MAX, INT32_MIN, 0, 1})
            EXPECT_TRUE(DateToSerial(year, month, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, s, false));
    EXPECT_FALSE(DateToSerial(INT32_MAX, 1, 1, 0, 0, 0, s, true));
    EXPECT_FALSE(DateToSerial(2000, INT32_MIN, 1, 0, 0, 0, s, true));
}

TEST(SmallUtilities, FileKinds) {
    EXPECT_EQ(FileKindOfPath(u"\\My Documents\\book.XLS"), kFileXls);
    EXPECT_EQ(FileKindOfPath(u"a.csv"), kFileCsv);
    EXPECT_EQ(FileKindOfPath(u"a.Pxl"), kFilePxl);
    EXPECT_EQ(FileKindOfPath(u"a.lu"), kFileNative);
    EXPECT_EQ(FileKindOfPath(u"noext"), kFileNative);
    EXPECT_EQ(FileKindOfPath(u"a.b\\c"), kFileNative);
    EXPECT_EQ(FileKindOfPath(u"a.xls/c"), kFileNative);
    EXPECT_EQ(FileKindOfPath(nullptr), kFileNative);
}

TEST(SmallUtilities, FileNames) {
    EXPECT_EQ(std::u16string(FileNameOfPath(u"\\My Documents\\a.lu")), u"a.lu");
    EXPECT_EQ(std::u16string(FileNameOfPath(u"/home/x/b.xls")), u"b.xls");
    EXPECT_EQ(std::u16string(FileNameOfPath(u"\\a/b\\c")), u"c");
    EXPECT_EQ(std::u16string(FileNameOfPath(u"plain")), u"plain");
}

TEST(SmallUtilities, FilterStringAndSign) {
    WCHAR filter[] = u"Lumo|*.lu|";
    MakeFilterString(filter);
    EXPECT_EQ(std::u16string(filter), u"Lumo");
    EXPECT_EQ(std::u16string(filter + 5), u"*.lu");
    EXPECT_EQ(filter[10], 0);
    EXPECT_EQ(SignOfDouble(-3.5), -1);
    EXPECT_EQ(SignOfDouble(0.0), 0);
    EXPECT_EQ(SignOfDouble(2), 1);
}

TEST(SmallUtilities, CodePagesAndChecksum) {
    EXPECT_TRUE(IsCodePageAvailable(1252));
    EXPECT_TRUE(IsCodePageAvailable(1251));
    EXPECT_FALSE(IsCodePageAvailable(12345));
    EXPECT_EQ(PasswordChecksum(u""), 0u);
    EXPECT_EQ(PasswordChecksum(u"secret"), PasswordChecksum(u"secret"));
    EXPECT_NE(PasswordChecksum(u"secret"), PasswordChecksum(u"secreT"));
    EXPECT_NE(PasswordChecksum(u"ab"), PasswordChecksum(u"ba"));
    // A password whose weighted sum folds to 0 still counts as a password.
    EXPECT_EQ(PasswordChecksum(u"s\u8DE6\uD238"), 1u);
}

}  // namespace

#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"

namespace {

class DeviceUtilities : public ::testing::Test {
protected:
    device::ScopedTempDevice device_;
};

TEST_F(DeviceUtilities, FileExistsChangesNothing) {
    ASSERT_TRUE(CreateDirectoryW(u"\\Docs", nullptr));
    HANDLE h = CreateFileW(u"\\Docs\\a.lu", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(FileExists(u"\\Docs\\a.lu"));
    EXPECT_TRUE(FileExists(u"\\docs\\A.LU"));
    EXPECT_FALSE(FileExists(u"\\Docs"));
    EXPECT_FALSE(FileExists(u"\\Docs\\missing.lu"));
    EXPECT_EQ(GetFileAttributesW(u"\\Docs\\missing.lu"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(FileExists(u""));
    EXPECT_FALSE(FileExists(nullptr));
}

TEST_F(DeviceUtilities, FindAssociatedApp) {
    WCHAR out[260];
    EXPECT_FALSE(FindAssociatedApp(out, 260).has_value());
    EXPECT_EQ(out[0], 0);

    registry::WriteString(HKEY_CLASSES_ROOT, u".html", u"", u"htmlfile");
    EXPECT_FALSE(FindAssociatedApp(out, 260).has_value());
    EXPECT_EQ(out[0], 0);

    registry::WriteString(HKEY_CLASSES_ROOT, u"htmlfile\\Shell\\Open\\Command", u"",
                          u"\\Windows\\iexplore.EXE %1");
    std::optional<int> at = FindAssociatedApp(out, 260);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(*at, 17);
    EXPECT_EQ(std::u16string(out), u"\\Windows\\iexplore.EXE");

    // Cut to the capacity, and no ".exe" left in what fits.
    EXPECT_FALSE(FindAssociatedApp(out, 10).has_value());
    EXPECT_EQ(std::u16string(out), u"\\Windows\\");

    registry::WriteString(HKEY_CLASSES_ROOT, u"htmlfile\\Shell\\Open\\Command", u"", u"browse %1");
    EXPECT_FALSE(FindAssociatedApp(out, 260).has_value());
    EXPECT_EQ(std::u16string(out), u"browse %1");
}

}  // namespace
