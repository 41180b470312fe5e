/*
 * Tests the Pocket Excel writer and reader. SavePxl writes the current session's workbook, and
 * SplitPxl cuts those bytes into records so single fields can be checked or the records reordered.
 * Load then reads bytes back with LoadPxl into a new, empty workbook and returns the pending
 * error. The tests cover sheets and tasks, record order, formats, colours and zoom, text results,
 * fixture files, refused files and damaged input. Load deletes the current document, so tests look
 * the workbook up again through CurrentSession after each load.
 */
#include "fileio/pxl/pxl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/fileutil.h"
#include "engine/formula/recalc.h"
#include "engine/model/sheet.h"
#include "excel_book.h"
#include "fileio/native/native.h"
#include "fileio/streams/stream.h"
#include "fileio/xls/tasksheet.h"
#include "fileio/workbook_file.h"
#include "fileio_fixture.h"
#include "platform/base/endian.h"
#include "platform/kernel/memory.h"
#include "engine/model/session.h"

namespace {

// A record as SplitPxl returns it: the type byte and the data after it, not counting the type.
struct PxlRecord {
    uint8_t type;
    std::string data;
};

// Splits a Pocket Excel file by the record table: fixed sizes, with the
// counts of the variable records inside their data.
std::vector<PxlRecord> SplitPxl(const std::string& bytes) {
    // Each record is a type byte followed by data whose length comes from this table or from a
    // count inside the data. A type 133 record with 6 at data[1] takes 2 + 2 * 6 = 14 bytes, the
    // layout the first test reads names from. A type missing from the table gets no data, so the
    // split still advances one byte.
    std::vector<PxlRecord> out;
    size_t p = 0;
    auto u8 = [&](size_t at) { return size_t(uint8_t(bytes[at])); };
    auto u16 = [&](size_t at) { return size_t(le::ReadU16(bytes.data() + at)); };
    while (p < bytes.size()) {
        const uint8_t type = uint8_t(bytes[p++]);
        size_t n = 0;
        switch (type) {
            case 9:
            case 66:
            case 61:
            case 140:
            case 160:
                // These types take four bytes, except 66, which takes two.
                n = 4;
                if (type == 66) n = 2;
                break;
            case 10: n = 0; break;
            case 24: n = 7 + 2 * u8(p + 2) + u16(p + 3); break;
            case 49: n = 15 + 2 * u8(p + 14); break;
            case 30: n = 1 + 2 * u8(p); break;
            case 224: n = 22; break;
            case 133: n = 2 + 2 * u8(p + 1); break;
            case 125:
            case 29:
            case 65: n = 9; break;
            case 8: n = 8; break;
            case 1: n = 5; break;
            case 3: n = 13; break;
            case 4: n = 7 + 2 * u16(p + 5); break;
            case 5: n = 7; break;
            case 6: n = 16 + u16(p + 14); break;
            case 7: n = 2 + 2 * u16(p); break;
            case 62: n = 5; break;
            default: n = 0; break;
        }
        out.push_back({type, bytes.substr(p, n)});
        p += n;
    }
    return out;
}

std::string Fixture(const char* name) {
    std::ifstream in(std::string(SUITE_SOURCE_DIR "/fileio/tests/fixtures/pxl/") + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int Count(const std::vector<PxlRecord>& records, uint8_t type) {
    int n = 0;
    for (const PxlRecord& r : records) n += r.type == type;
    return n;
}

class PxlTest : public FileTest {
protected:
    // Writes the current workbook to memory with SavePxl and returns the bytes. Any pending error
    // fails the calling test.
    std::string Save() {
        MemoryStream stream;
        SaveContext context;
        context.stream = &stream;
        ClearAppError();
        SavePxl(*CurrentSession().document, context);
        EXPECT_EQ(AppErrorPending(), 0);
        std::string bytes(reinterpret_cast<const char*>(stream.Data()), stream.length);
        MemoryStreamFree(stream);
        return bytes;
    }
    // A fresh workbook (no sheets, empty tables) that reads `bytes`; the
    // pending error afterwards.
    int32_t Load(const std::string& bytes) {
        // Deleting the current document first means pointers into the previous workbook are
        // invalid once Load returns.
        DeleteWorkbookDoc(CurrentSession().document);
        WorkbookDoc* doc = NewWorkbookDoc();
        EXPECT_NE(doc, nullptr);
        WorkbookNew(*doc, 0);
        // At least one byte is allocated, so an empty input still gets a block to stream from.
        HLOCAL block = LocalAlloc(LMEM_MOVEABLE, bytes.size() ? bytes.size() : 1);
        std::memcpy(LocalLock(block), bytes.data(), bytes.size());
        LocalUnlock(block);
        int32_t error = 0;
        {
            MemoryStream stream(block);
            stream.length = uint32_t(bytes.size());
            LoadContext context;
            InitLoadContext(context, 0, &stream, nullptr, nullptr);
            ClearAppError();
            LoadPxl(*doc, context);
            error = AppErrorPending();
        }
        LocalFree(block);
        return error;
    }
};

TEST_F(PxlTest, ThreeSheetsAndATaskWriteFourSheetsAndReadBackThree) {
    WorkbookDoc* doc = NewBook(3);
    AddTask(*doc->tasks, u"Job", u"Beep()");
    // The task adds a fourth sheet to the written file, named kTaskSheetName, after the three real
    // sheets.
    std::vector<PxlRecord> records = SplitPxl(Save());
    std::vector<std::u16string> names;
    for (const PxlRecord& r : records) {
        if (r.type != 133) continue;
        std::u16string name;
        // data[1] holds the name length in UTF-16 units, and the units start at data + 2.
        for (size_t i = 0; i < uint8_t(r.data[1]); ++i) name += char16_t(le::ReadU16(r.data.data() + 2 + 2 * i));
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Sheet1", u"Sheet2", u"Sheet3", kTaskSheetName}));
    // One type 9 record for the globals plus one for each of the four written sheets.
    EXPECT_EQ(Count(records, 9), 1 + 4);
    EXPECT_EQ(records.back().type, 10);

    ASSERT_EQ(Load(Save()), 0);
    // Reading back turns the task sheet into the task list again, not into a fourth sheet.
    EXPECT_EQ(CurrentSession().document->sheets.size, 3);
    ASSERT_EQ(CurrentSession().document->tasks->size, 1);
    EXPECT_EQ(std::u16string((*CurrentSession().document->tasks)[0].name), u"Job");
    EXPECT_EQ(std::u16string((*CurrentSession().document->tasks)[0].text), u"Beep()");
}

// Sheets are read in the order of their BOUNDSHEET records, wherever the
// task sheet stands among them.
TEST_F(PxlTest, ATaskSheetAnnouncedFirstIsReadFirst) {
    WorkbookDoc* doc = NewBook(2);
    AddTask(*doc->tasks, u"Job", u"Beep()");
    std::vector<PxlRecord> records = SplitPxl(Save());
    // The task sheet's BOUNDSHEET and substream, both last, moved first.
    auto firstBound = std::find_if(records.begin(), records.end(), [](const PxlRecord& r) { return r.type == 133; });
    auto lastBound = std::find_if(records.rbegin(), records.rend(), [](const PxlRecord& r) { return r.type == 133; });
    // The last name record, the task sheet's, is rotated in front of the first one.
    std::rotate(firstBound, std::prev(lastBound.base()), lastBound.base());
    auto globalsEnd = std::find_if(records.begin(), records.end(), [](const PxlRecord& r) { return r.type == 10; });
    auto lastBof = std::find_if(records.rbegin(), records.rend(), [](const PxlRecord& r) { return r.type == 9; });
    // Then everything from the last type 9 record, the task sheet's stream, moves to just after
    // the first type 10 record, which ends the globals.
    std::rotate(std::next(globalsEnd), std::prev(lastBof.base()), records.end());
    std::string bytes;
    // Records are joined again as a type byte followed by the data, the form SplitPxl parsed.
    for (const PxlRecord& r : records) bytes += char(r.type) + r.data;

    ASSERT_EQ(Load(bytes), 0);
    ASSERT_EQ(CurrentSession().document->sheets.size, 2);
    // Both real sheets must be empty, so none of the task sheet's cells landed in a sheet.
    for (int32_t i = 0; i < 2; ++i) EXPECT_LT(SheetLastValueRow(*CurrentSession().document->sheets[i], -1), 0) << i;
    ASSERT_EQ(CurrentSession().document->tasks->size, 1);
    EXPECT_EQ(std::u16string((*CurrentSession().document->tasks)[0].name), u"Job");
    EXPECT_EQ(std::u16string((*CurrentSession().document->tasks)[0].text), u"Beep()");
}

TEST_F(PxlTest, FormatsColoursAndZoomTravelAsTheTableSays) {
    WorkbookDoc* doc = NewBook(2);
    // Own format 17 is named 17 + 232 in its XF.
    while (doc->numberFormats.size <= 17) {
        NumberFormatRec f;
        MakeNumberFormat(f, false, false, doc->numberFormats.size - 10, nullptr, u" u", u"-", u" u");
        ArraySetAtGrow(doc->numberFormats, doc->numberFormats.size, f);
    }
    const int style = excelbook::MakeStyle(*doc, [](CellStyle& s) { s.w[1] = 17; });
    excelbook::Put(*doc->sheets[0], 0, 0, u"2", style);
    const std::u16string code = NumberFormatToCode(doc->numberFormats[17]);
    ASSERT_EQ(doc->fonts[0].color, kAutomaticColor);
    doc->sheets[1]->zoom = 150;
    WorkbookSetActiveSheet(*doc, doc->sheets[1]);
    std::vector<PxlRecord> records = SplitPxl(Save());
    int xfs = 0;
    for (const PxlRecord& r : records) {
        // xfs counts type 224 records in file order, so the record at position style belongs to
        // the cell's style.
        if (r.type == 224 && xfs++ == style) {
            EXPECT_EQ(le::ReadU16(r.data.data() + 2), 249);
        }
        if (r.type == 49) {
            EXPECT_EQ(le::ReadU16(r.data.data() + 4), 0);  // automatic colour
        }
    }

    ASSERT_EQ(Load(Save()), 0);
    WorkbookDoc& back = *CurrentSession().document;
    // The automatic colour, written as 0, reads back as colour 8.
    EXPECT_EQ(back.fonts[0].color, 8);
    const CellStyle& s = back.styles[SheetCellStyle(*back.sheets[0], 0, 0)];
    // The same code text must come back, not merely the same index.
    EXPECT_EQ(NumberFormatToCode(back.numberFormats[StyleNumberFormat(s)]), code);
    EXPECT_EQ(back.sheets[0]->zoom, 150);
    // Both sheets are expected at zoom 150, though only the second was set, and the second stays
    // active.
    EXPECT_EQ(back.sheets[1]->zoom, 150);
    EXPECT_EQ(back.activeSheet, back.sheets[1]);
}

TEST_F(PxlTest, ATextResultIsFollowedByItsString) {
    WorkbookDoc* doc = NewBook(1);
    excelbook::Put(*doc->sheets[0], 0, 0, u"=\"ab\"&\"c\"");
    RecalcAll(CurrentSession());
    std::vector<PxlRecord> records = SplitPxl(Save());
    size_t f = 0;
    while (f < records.size() && records[f].type != 6) ++f;
    ASSERT_LT(f + 1, records.size());
    // For a text result the test pins 0 at data[5] and 0xFFFF at offset 11, and requires a type 7
    // record next.
    EXPECT_EQ(uint8_t(records[f].data[5]), 0);
    EXPECT_EQ(le::ReadU16(records[f].data.data() + 11), 0xFFFF);
    EXPECT_EQ(records[f + 1].type, 7);
    ASSERT_EQ(Load(Save()), 0);
    const CellRecord* cell = SheetGetCell(*CurrentSession().document->sheets[0], 0, 0);
    ASSERT_TRUE(cell && cell->value.Type() == kValueFormula);
    // The result text comes from the file, before any recalculation.
    EXPECT_EQ(std::u16string(ValueText(cell->value.Formula()->result)), u"abc");
}

TEST_F(PxlTest, RoundTripKeepsWhatTheFormatCarries) {
    WorkbookDoc* doc = NewBook(0);
    excelbook::Build(*doc);
    // Pocket Excel has no protection records.
    doc->protectedFlag = 0;
    doc->sheets[0]->protectedFlag = 0;
    const std::vector<std::string> before = excelbook::View(*doc);
    ClearAppError();
    WorkbookSave(*doc, u"\\book.pxl", kFilePxl);
    ASSERT_EQ(AppErrorPending(), 0);
    ASSERT_TRUE(WorkbookOpen(u"\\book.pxl")) << AppErrorPending();
    EXPECT_EQ(snapshot::Join(excelbook::View(*CurrentSession().document)), snapshot::Join(before));
}

TEST_F(PxlTest, TheFixtureReadsAsItsRecordsSay) {
    ASSERT_EQ(Load(Fixture("basic.pxl")), 0);
    WorkbookDoc& doc = *CurrentSession().document;
    ASSERT_EQ(doc.sheets.size, 2);
    EXPECT_EQ(std::u16string(doc.sheets[1]->name), u"Data");
    EXPECT_EQ(doc.activeSheet, doc.sheets[1]);
    EXPECT_EQ(doc.sheets[0]->zoom, 150);
    const std::vector<std::string> view = excelbook::View(doc);
    const std::vector<std::string> expected = {
        "protected 0 active 1",
        "name Block =Data!$A$1:$B$3",
        "task Hello|Beep()|1||Say hello",
        "task Watch|x=1;y=2|3|1:1!0,0:2,1|",
        "sheet First protected 0 frozen 00  ",
        "column 2 4000 1",
        "column 3 4000 1",
        "row 4 600 64",
        "cell 0,0 number 12.5 | fmt General font Tahoma,200,400,0,8 align 010 prot 10 borders 0000 fill 0,64",
        "cell 0,1 text 'Grüße' | fmt General font Arial,240,700,0,10 align 310 prot 10 borders 1111 fill 1,13",
        "cell 0,2 TRUE | fmt General font Tahoma,200,400,0,8 align 010 prot 10 borders 0000 fill 0,64",
        "cell 0,3 error 7 | fmt General font Tahoma,200,400,0,8 align 010 prot 10 borders 0000 fill 0,64",
    };
    // Each expected line only has to occur somewhere in the view, so lines not listed here cannot
    // fail the test. The message prints the whole view.
    for (const std::string& line : expected)
        EXPECT_NE(std::find(view.begin(), view.end(), line), view.end()) << line << "\n" << snapshot::Join(view);
    const Worksheet& first = *doc.sheets[0];
    // A2 must hold a number result and B2 a date result.
    EXPECT_EQ(SheetCellResultType(first, 0, 1), kValueNumber);
    EXPECT_EQ(SheetCellResultType(first, 1, 1), kValueDate);
    const CellRecord* ab = SheetGetCell(first, 1, 2);
    ASSERT_TRUE(ab && ab->value.Type() == kValueFormula);
    EXPECT_EQ(std::u16string(ValueText(ab->value.Formula()->result)), u"ab");
    // The results at A3 and D3 are checked only after recalculation.
    RecalcAll(CurrentSession());
    CellValue v;
    SheetCellResult(first, 0, 2, v);
    EXPECT_EQ(v.Number(), 25.0);
    SheetCellResult(first, 3, 2, v);
    EXPECT_EQ(v.Number(), 3.0);
    const Worksheet& second = *doc.sheets[1];
    EXPECT_TRUE(second.columnsFrozen && second.rowsFrozen);
    EXPECT_EQ(second.firstFrozenColumn, 1);
    EXPECT_EQ(second.lastFrozenColumn, 1);
    EXPECT_EQ(second.firstFrozenRow, 3);
    EXPECT_EQ(second.lastFrozenRow, 4);
}

TEST_F(PxlTest, OldAndProtectedFilesAreRefused) {
    // Each bad fixture maps to its own error, and an empty input is a read error.
    EXPECT_EQ(Load(Fixture("version1.pxl")), kErrPxl1File);
    EXPECT_EQ(Load(Fixture("password.pxl")), kErrPasswordProtected);
    EXPECT_EQ(Load(""), kErrFileRead);
}

// Every single-byte change and every truncation of a small file either
// loads or is refused; what loads can be recalculated and written again.
TEST_F(PxlTest, EveryDamagedSmallFileLoadsOrIsRefused) {
    const std::string sound = Fixture("small.pxl");
    // The intact file must load with one sheet and one task, so damage also reaches the task data.
    ASSERT_EQ(Load(sound), 0);
    ASSERT_EQ(CurrentSession().document->sheets.size, 1);
    ASSERT_EQ(CurrentSession().document->tasks->size, 1);
    // A refused load ends the check. A loaded one is recalculated and saved again, and Save fails
    // the test on any pending error.
    auto check = [&](const std::string& bytes) {
        if (Load(bytes) != 0) return;
        RecalcAll(CurrentSession());
        Save();
        ClearAppError();
    };
    // Every prefix shorter than the file, from zero bytes up.
    for (size_t length = 0; length < sound.size(); ++length) check(sound.substr(0, length));
    for (size_t at = 0; at < sound.size(); ++at) {
        // Each position takes each of its 255 other byte values, so a file of n bytes gives 255 *
        // n loads.
        for (int value = 0; value < 256; ++value) {
            if (value == uint8_t(sound[at])) continue;
            std::string bytes = sound;
            bytes[at] = char(value);
            check(bytes);
        }
    }
}

}  // namespace
