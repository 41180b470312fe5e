// Text files of fields in the layouts people write them: the layout proposed
// from a file's head, fields read as the layout says, and a sheet written
// back in the same layout as it was read.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/locale.h"
#include "engine/model/session.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "engine/text/valuetext.h"
#include "fileio/fileformats.h"
#include "fileio/tests/fileio_fixture.h"
#include "fileio/text/textio.h"
#include "fileio/text/textlayout.h"
#include "fileio/workbook_file.h"
#include "platform/kernel/testing_child.h"
#include "platform/base/text.h"

namespace {

class TextLayoutTest : public FileTest {};

TEST_F(TextLayoutTest, TheLayoutIsProposedFromTheHead) {
    struct Case {
        const char* what;
        std::string head;
        WCHAR separator, decimal, group;
        UINT codePage;
        uint8_t order;
    };
    // Heads that are pure ASCII, that hold UTF-8 bytes or that start with a UTF-8 mark get code
    // page 65001; heads that are not UTF-8 get a single-byte code page. A first date part above 12
    // (31.12, 31/12) gives day-first order, and a second part above 12 (12/31) gives month-first.
    // A group of 0 means no group separator was found.
    const Case cases[] = {
        {"plain comma", "a,b,c\n1,2.5,3\n4,5.5,6\n", u',', u'.', 0, 65001, kOrderMDY},
        {"semicolons, decimal commas, blank groups, dotted dates",
         "\"M\xC3\xBCller\";1 234,56;31.12.2024\n\"Lee\";7,5;01.02.2024\n", u';', u',', u' ', 65001, kOrderDMY},
        {"semicolons, dot groups", "a;1.234,5;x\nb;2.345,75;y\n", u';', u',', u'.', 65001, kOrderMDY},
        {"tabs, comma groups", "a\t1,234.56\nb\t12,345.00\n", u'\t', u'.', u',', 65001, kOrderMDY},
        {"month first", "a,12/31/2024\nb,01/15/2024\n", u',', u'.', 0, 65001, kOrderMDY},
        {"day first slashes", "a,31/12/2024\nb,15/01/2024\n", u',', u'.', 0, 65001, kOrderDMY},
        {"UTF-8 mark", "\xEF\xBB\xBFx;y\n1;2\n", u';', u'.', 0, 65001, kOrderMDY},
        {"Cyrillic in Windows-1251", "\xC8\xE2\xE0\xED\xEE\xE2;\xCF\xB8\xF2\xF0\n1;2\n", u';', u'.', 0, 1251,
         kOrderMDY},
        {"accented Latin letters alone among ASCII ones", "caf\xE9,na\xEFve\n\xC3,2\n", u',', u'.', 0, 1252, kOrderMDY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same layout, built from a default LocaleInfo, so the
        // differences between results come from the head alone.
        const TextLayout l = DetectTextLayout(c.head, LocaleTextLayout(LocaleInfo()));
        EXPECT_EQ(l.separator, c.separator);
        EXPECT_EQ(l.decimal, c.decimal);
        EXPECT_EQ(l.group, c.group);
        EXPECT_EQ(l.codePage, c.codePage);
        EXPECT_EQ(l.dateOrder, c.order);
    }
}

TEST_F(TextLayoutTest, FieldsAreReadAsTheLayoutSays) {
    // The european layout uses semicolons, a decimal comma, a blank as group separator and
    // day-first dates. The english layout is a default TextLayout with only the group changed to a
    // comma.
    TextLayout european;
    european.separator = u';';
    european.decimal = u',';
    european.group = u' ';
    european.dateOrder = kOrderDMY;
    TextLayout english;
    english.group = u',';
    struct Case {
        const char16_t* field;
        const TextLayout* layout;
        uint8_t type;
        double value;
        FieldShape::Kind shape;
    };
    // A no-break space counts as the blank group, and an ISO date reads the same in either date
    // order. Both 31 Dec 2024 cases give serial 45657, and a time adds its fraction of a day, so
    // 13:30 adds 13.5/24. The shape is kNumber where a group, currency sign, parentheses or
    // trailing zero appears, kPercent for a percent sign, and kGeneral for -7,25 and 1e3.
    // "1,23,4", with uneven groups, stays text; so does "12.5" in the European layout, where the
    // dot is not the decimal.
    const Case cases[] = {
        {u"1 234,56", &european, kValueNumber, 1234.56, FieldShape::kNumber},
        {u"1\u00A0234,5", &european, kValueNumber, 1234.5, FieldShape::kNumber},
        {u"-7,25", &european, kValueNumber, -7.25, FieldShape::kGeneral},
        {u"12,50", &european, kValueNumber, 12.5, FieldShape::kNumber},  // its trailing zero shown
        {u"31.12.2024", &european, kValueDate, 45657, FieldShape::kDateTime},
        {u"2024-12-31", &european, kValueDate, 45657, FieldShape::kDateTime},
        {u"31.12.2024 13:30", &european, kValueDate, 45657 + 13.5 / 24, FieldShape::kDateTime},
        {u"1,234.56", &english, kValueNumber, 1234.56, FieldShape::kNumber},
        {u"$1,234.56", &english, kValueNumber, 1234.56, FieldShape::kNumber},
        {u"(5.00)", &english, kValueNumber, -5, FieldShape::kNumber},
        {u"12.5%", &english, kValueNumber, 0.125, FieldShape::kPercent},
        {u"1e3", &english, kValueNumber, 1000, FieldShape::kGeneral},
        {u"12/31/2024", &english, kValueDate, 45657, FieldShape::kDateTime},
        {u"10:30", &english, kValueDate, 10.5 / 24, FieldShape::kDateTime},
        {u"1,23,4", &english, kValueText, 0, FieldShape::kGeneral},  // no number in this layout
        {u"12.5", &european, kValueText, 0, FieldShape::kGeneral},
        {u"TRUE", &english, kValueBool, 1, FieldShape::kGeneral},
        {u"M\u00FCller", &english, kValueText, 0, FieldShape::kGeneral},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.field));
        CellValue v;
        const FieldShape shape = ReadTextField(CurrentSession(), c.field, *c.layout, CellPos{0, 0, 0}, v);
        EXPECT_EQ(v.Type(), c.type);
        if (c.type == kValueNumber || c.type == kValueDate) {
            EXPECT_NEAR(v.Number(), c.value, 1e-9);
        }
        EXPECT_EQ(shape.kind, c.shape);
        // Each value is released after its checks, since it may hold text.
        ReleaseValue(v, false);
    }
}

// Semicolons, decimal commas, grouped amounts, dates and quoted Cyrillic, as
// a spreadsheet of a Russian or German office writes them: read on an
// English device in the layout the user confirms, every amount is a number
// and every date a date; written back in that layout, the file is as it was.
TEST_F(TextLayoutTest, ThreeThousandRowsInAnotherLayoutComeBackAsTheyWent) {
    // A header row, then 3000 rows of name, signed grouped amount, dotted date and a quoted client
    // field, every row ending in CR LF.
    std::string csv = "Name;Amount;Date;Client\r\n";
    // Whole units in groups of three, a blank between them.
    auto grouped = [](long whole) {
        std::string text = std::to_string(whole % 1000);
        for (whole /= 1000; whole > 0; whole /= 1000) {
            char group[8];
            std::snprintf(group, sizeof group, "%03ld", std::stol(text.substr(0, text.find(' '))));
            text = std::to_string(whole % 1000) + " " + group + text.substr(std::min(text.find(' '), text.size()));
        }
        return text;
    };
    for (int i = 1; i <= 3000; ++i) {
        // Amounts in cents stay below 100000000. For i = 1 this gives 123457 cents, written "1
        // 234,57", which is the value checked at row 1 below. Every seventh row is negative.
        const long cents = long(i) * 123457 % 100000000;
        char amount[64];
        std::snprintf(amount, sizeof amount, "%s%s,%02ld", i % 7 == 0 ? "-" : "", grouped(cents / 100).c_str(),
                      cents % 100);
        char date[16];
        // Days stop at 28, so every day and month pair is a real date; i = 1 gives 02.02.2001.
        std::snprintf(date, sizeof date, "%02d.%02d.%04d", 1 + i % 28, 1 + i % 12, 2000 + i % 25);
        // Odd rows carry doubled quotes inside a quoted field and even rows carry a semicolon
        // inside one, so quoting must survive both reading and writing.
        csv += "M\xC3\xBCller " + std::to_string(i) + ";" + amount + ";" + date + ";" +
               (i % 2 ? "\"\xD0\x9E\xD0\x9E\xD0\x9E \"\"\xD0\xA0\xD0\xBE\xD0\xBC\xD0\xB0\xD1\x88\xD0\xBA\xD0\xB0\"\"\""
                      : "\"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2; \xD0\x9F\xD1\x91\xD1\x82\xD1\x80\"") +
               "\r\n";
    }
    WriteBytes(u"\\payments.csv", csv);
    // The layout proposed from the file's head on this device must already equal the layout the
    // user confirms below.
    const TextLayout proposed = DetectTextLayout(csv.substr(0, kTextHeadBytes), DeviceTextLayout());
    TextLayout layout;
    layout.separator = u';';
    layout.decimal = u',';
    layout.group = u' ';
    layout.dateOrder = kOrderDMY;
    EXPECT_EQ(proposed, layout);

    // The confirmed layout reaches the reader through OpenNotes. Row 0 is the header, so amounts,
    // dates and clients are checked from row 1.
    OpenNotes notes;
    notes.textLayout = &layout;
    ASSERT_TRUE(WorkbookOpen(u"\\payments.csv", &notes)) << AppErrorPending();
    WorkbookDoc& doc = *CurrentSession().document;
    const Worksheet& sheet = *doc.sheets[0];
    for (int row = 1; row <= 3000; ++row) {
        const CellRecord* amount = SheetGetCell(sheet, 1, row);
        const CellRecord* date = SheetGetCell(sheet, 2, row);
        ASSERT_TRUE(amount && amount->value.Type() == kValueNumber) << row;
        ASSERT_TRUE(date && date->value.Type() == kValueDate) << row;
        ASSERT_EQ(SheetGetCell(sheet, 3, row)->value.Type(), kValueText) << row;
    }
    EXPECT_DOUBLE_EQ(SheetGetCell(sheet, 1, 1)->value.Number(), 1234.57);

    TextWriteNotes written;
    // Saved in the same layout, the file must match the input byte for byte, including CR LF,
    // quoting and grouped amounts. The notes count no formulas and no other sheets.
    WorkbookSaveText(doc, u"\\again.csv", layout, &written);
    ASSERT_EQ(AppErrorPending(), 0);
    EXPECT_EQ(written.formulas, 0);
    EXPECT_EQ(written.otherSheets, 0);
    EXPECT_EQ(ReadBytes(u"\\again.csv"), csv);
}

// Dates read from a text file keep a date format in every file they are saved
// in: our own reader reads them back as dates from .xlsx and .xls, and
// openpyxl finds a date format on them (not General, a bare serial).
TEST_F(TextLayoutTest, DatesFromTextStayDatesInEveryFormat) {
    // Column 0 holds a month-first date and an ISO date; column 1 holds plain numbers.
    WriteBytes(u"\\when.csv", "When,Amount\r\n12/31/2024,5\r\n2025-01-15,6\r\n");
    ASSERT_TRUE(WorkbookOpen(u"\\when.csv"));
    for (const auto& [name, kind] : {std::pair{u"\\when.xlsx", kFileXlsx}, std::pair{u"\\when.xls", kFileXls},
                                     std::pair{u"\\when.lu", kFileNative}}) {
        SCOPED_TRACE(int(kind));
        // Reopening the text file for each format makes every save start from the workbook as read
        // from text, not from the copy written in the previous format.
        ASSERT_TRUE(WorkbookOpen(u"\\when.csv"));
        ASSERT_TRUE(WorkbookSave(*CurrentSession().document, name, kind));
        ASSERT_TRUE(WorkbookOpen(name));
        const WorkbookDoc& doc = *CurrentSession().document;
        for (int row = 1; row <= 2; ++row) {
            const CellRecord* cell = SheetGetCell(*doc.sheets[0], 0, row);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->value.Type(), kValueDate) << row;
        }
    }
    // The openpyxl check runs only after our own round trips, and is skipped when python3 cannot
    // import openpyxl.
    if (device::RunChild({"/usr/bin/python3", "-c", "import openpyxl"}, "", std::chrono::seconds(60)).status != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    // openpyxl reads the .xlsx saved in the loop. Its is_date follows a cell's number format, so
    // the two dates must print True and the amount False.
    const device::ChildResult theirs = device::RunChild({"/usr/bin/python3", "-c",
                                                         "import sys, openpyxl\n"
                                                         "s = openpyxl.load_workbook(sys.argv[1]).active\n"
                                                         "print(s['A2'].is_date, s['A3'].is_date, s['B2'].is_date)\n",
                                                         (device_.dir() / "when.xlsx").string()},
                                                        "", std::chrono::seconds(60));
    EXPECT_EQ(theirs.out, "True True False\n");
}

}  // namespace
