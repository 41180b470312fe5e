#include <sys/prctl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "book_snapshot.h"
#include "engine/formula/functable.h"
#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/text/cellinput.h"
#include "engine/model/fileutil.h"
#include "engine/model/password.h"
#include "engine/edit/editcommands.h"
#include "engine/edit/tasks.h"
#include "engine/edit/undo.h"
#include "engine/model/heap.h"
#include "engine/model/locale.h"
#include "engine/model/names.h"
#include "engine/model/pool.h"
#include "fileio/native/native.h"
#include "fileio/native/native_format.h"
#include "fileio/streams/password.h"
#include "fileio/streams/stream.h"
#include "fileio/workbook_file.h"
#include "fileio/xls/xlsread.h"
#include "fileio_fixture.h"
#include "platform/base/error.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/process.h"
#include "records_fixture.h"
#include "engine/model/session.h"

namespace {

using namespace native;

class NativeTest : public FileTest {
protected:
    // A small workbook: a number, a text, a formula, a styled column.
    WorkbookDoc* SmallBook() {
        WorkbookDoc* doc = NewBook(2);
        Worksheet& s = *doc->sheets[0];
        Put(s, 0, 0, u"12.5");
        Put(s, 1, 0, u"words");
        Put(s, 2, 0, u"=A1*2");
        SetColumnsWidth(s.columns, 3, 3, 5000);
        RecalcAll(CurrentSession());
        return doc;
    }
    static void Put(Worksheet& s, int column, int row, const char16_t* text) {
        CellRecord cell;
        cell.style = 0;
        ParseCellInput(cell.value, text, CellPos{int16_t(row), int16_t(column), int16_t(s.index)}, nullptr, false);
        SheetStoreCell(s, column, row, cell);
    }
    void Save(const char16_t* path) {
        ClearAppError();
        WorkbookSave(*CurrentSession().document, path, kFileNative);
        ASSERT_EQ(AppErrorPending(), 0);
    }
    // Opens a file that must be refused with `code`, and checks that the
    // workbook that was open stayed as it was.
    void ExpectRefused(const char16_t* path, int32_t code) {
        WorkbookDoc* open = CurrentSession().document;
        const std::string before = snapshot::Join(snapshot::Book(*open));
        const size_t blocks = AppHeapBlockCount();
        ClearAppError();
        EXPECT_FALSE(WorkbookOpen(path));
        EXPECT_EQ(AppErrorPending(), code);
        EXPECT_EQ(CurrentSession().document, open);
        EXPECT_EQ(snapshot::Join(snapshot::Book(*open)), before);
        EXPECT_EQ(AppHeapBlockCount(), blocks);
        ClearAppError();
    }
};

TEST_F(NativeTest, OnlyWhatFollowsThePasswordRecordIsEnciphered) {
    WorkbookDoc* doc = SmallBook();
    Save(u"\\plain.lu");
    std::vector<FileRecord> plain = SplitRecords(ReadBytes(u"\\plain.lu"));
    ASSERT_GE(plain.size(), 3u);
    EXPECT_EQ(plain[0].type, kRecHeader);
    EXPECT_EQ(plain[0].data, U16Bytes(3) + U16Bytes(3) + U16Bytes(3) + U16Bytes(4096));
    EXPECT_EQ(plain[1].type, kRecCodePage);
    EXPECT_EQ(CountRecords(plain, kRecPassword), 0);
    EXPECT_EQ(plain.back().type, kRecEnd);

    std::u16string(u"secret").copy(doc->password, 6);
    doc->passwordCheck = PasswordChecksum(doc->password);
    Save(u"\\locked.lu");
    std::string bytes = ReadBytes(u"\\locked.lu");
    std::vector<FileRecord> locked = SplitRecords(bytes);
    ASSERT_GE(locked.size(), 2u);
    EXPECT_EQ(locked[0].data, plain[0].data);
    ASSERT_EQ(locked[1].type, kRecPassword);
    ASSERT_EQ(locked[1].data.size(), kPasswordRecordSize);
    PasswordRecord record;
    ASSERT_TRUE(
        ParsePasswordRecord(reinterpret_cast<const uint8_t*>(locked[1].data.data()), kPasswordRecordSize, record));
    EXPECT_EQ(record.scheme, kPasswordScheme);
    // Nothing of the code-page record that follows stands in the clear.
    const std::string codePage = JoinRecords({plain[1]});
    EXPECT_EQ(bytes.find(codePage), std::string::npos);
    EXPECT_EQ(bytes.find("words"), std::string::npos);
    EXPECT_EQ(bytes.size(), ReadBytes(u"\\plain.lu").size() + 4 + kPasswordRecordSize + kMacSize);
}

// A refused file leaves the open workbook as it was, its undo history too.
TEST_F(NativeTest, ARefusedFileKeepsTheOpenWorkbooksHistory) {
    NewBook(1);
    Session& session = CurrentSession();
    UndoHistory& history = UndoHistoryOf(session);
    ASSERT_TRUE(RecordCellEntry(history, 0, 0, u"5", DocumentStyle(0)));
    WriteBytes(u"\\bad.lu", "not a workbook");
    ExpectRefused(u"\\bad.lu", kErrNotLumoFile);
    ASSERT_EQ(history.entries.size, 1);
    UndoRun(history);
    const CellRecord* cell = SheetGetCell(*session.document->sheets[0], 0, 0);
    EXPECT_TRUE(!cell || cell->value.Type() == kValueEmpty);
}

TEST_F(NativeTest, PasswordQuestions) {
    WorkbookDoc* doc = SmallBook();
    std::u16string(u"secret").copy(doc->password, 6);
    doc->passwordCheck = PasswordChecksum(doc->password);
    Save(u"\\locked.lu");
    NewBook(1);

    // Cancelled: no error, the open workbook stays.
    ExpectRefused(u"\\locked.lu", 0);
    EXPECT_EQ(host.passwordQuestions, 1);

    // Wrong with nobody to show the message: the load ends with 45.
    host.passwords = {u"Secret"};
    ExpectRefused(u"\\locked.lu", kErrWrongPassword);

    // Wrong, shown, asked again, right.
    TheAppError().show = 1;
    host.messages.clear();
    host.passwords = {u"wrong", u"secret"};
    ClearAppError();
    ASSERT_TRUE(WorkbookOpen(u"\\locked.lu"));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, AppErrorText(kErrWrongPassword));
    EXPECT_EQ(std::u16string(CurrentSession().document->password), u"secret");
    EXPECT_NE(CurrentSession().document->passwordCheck, 0u);
    EXPECT_EQ(snapshot::U8(ValueText(SheetGetCell(*CurrentSession().document->sheets[0], 1, 0)->value)), "words");
}

TEST_F(NativeTest, ADamagedEncipheredFileIsRefusedWhole) {
    WorkbookDoc* doc = SmallBook();
    std::u16string(u"secret").copy(doc->password, 6);
    doc->passwordCheck = PasswordChecksum(doc->password);
    Save(u"\\locked.lu");
    std::string bytes = ReadBytes(u"\\locked.lu");
    NewBook(1);
    // One bit in the enciphered part, in the header, in the MAC itself.
    for (size_t at : {bytes.size() / 2, size_t(2), bytes.size() - 1}) {
        std::string damaged = bytes;
        damaged[at] ^= 0x10;
        WriteBytes(u"\\damaged.lu", damaged);
        host.passwords = {u"secret"};
        ExpectRefused(u"\\damaged.lu", kErrNotLumoFile);
    }
    // Cut off before its end record.
    WriteBytes(u"\\damaged.lu", bytes.substr(0, bytes.size() - 40));
    host.passwords = {u"secret"};
    ExpectRefused(u"\\damaged.lu", kErrNotLumoFile);
}

TEST_F(NativeTest, UnusedFontsAndStylesAreLeftOut) {
    WorkbookDoc* doc = NewBook(1);
    FontRec f = doc->fonts[0];
    SetFontFace(f, u"Nobody");
    int font = InternFont(doc->fonts, f);
    CellStyle s = doc->styles[0];
    s.w[2] = uint16_t(font);
    InternStyle(doc->styles, s);
    ASSERT_EQ(doc->fonts.size, 7);
    ASSERT_EQ(doc->styles.size, 2);
    Save(u"\\b.lu");
    std::vector<FileRecord> r = SplitRecords(ReadBytes(u"\\b.lu"));
    EXPECT_EQ(CountRecords(r, kRecFont), 6);
    EXPECT_EQ(CountRecords(r, kRecStyle), 1);
    EXPECT_EQ(CountRecords(r, kRecNumberFormat) + CountRecords(r, kRecDateFormat), doc->numberFormats.size);
}

TEST_F(NativeTest, NewerFiles) {
    SmallBook();
    Save(u"\\b.lu");
    std::vector<FileRecord> r = SplitRecords(ReadBytes(u"\\b.lu"));
    // A newer writer, lowest reader 3: message 33 at once, and the file opens.
    const uint16_t newer = kWriterVersion + 1;
    r[0].data = U16Bytes(3) + U16Bytes(newer) + U16Bytes(3) + U16Bytes(4096);
    WriteBytes(u"\\newer.lu", JoinRecords(r));
    TheAppError().show = 1;
    ASSERT_TRUE(WorkbookOpen(u"\\newer.lu"));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, AppErrorText(kErrNewerFileWarning));
    // Without a screen the open goes on and says so to its caller.
    TheAppError().show = 0;
    OpenNotes notes;
    ASSERT_TRUE(WorkbookOpen(u"\\newer.lu", &notes));
    EXPECT_TRUE(notes.newerWriter);

    // A newer lowest reader: 34, nothing opened.
    r[0].data = U16Bytes(3) + U16Bytes(newer) + U16Bytes(newer) + U16Bytes(4096);
    WriteBytes(u"\\newest.lu", JoinRecords(r));
    ExpectRefused(u"\\newest.lu", kErrNewerFile);
}

// A formula that calls a function added since the format's first readers
// travels as its value in the row, and record 32771 gives it back. Made here
// by hand from a saved formula (the function table of this build may have
// no added function; the catalogue's own test saves one).
class AddedFunctionCellsTest : public NativeTest {
protected:
    void SetUp() override {
        NativeTest::SetUp();
        SmallBook();
        Save(u"\\b.lu");
        records = SplitRecords(ReadBytes(u"\\b.lu"));
        expected = snapshot::Join(snapshot::Book(*CurrentSession().document));
        // The first row: A1 12.5, B1 "words", C1 =A1*2, whose slot (last)
        // is type with the formula bit, style, number, program.
        for (row = 0; row < records.size(); ++row)
            if (records[row].type == kRecRow && records[row].data.substr(0, 2) == U16Bytes(0)) break;
        ASSERT_LT(row, records.size());
        std::string& data = records[row].data;
        const size_t slot = data.size() - (1 + 2 + 8 + 4);
        ASSERT_EQ(uint8_t(data[slot]), kValueNumber | kSlotFormula);
        program = data.substr(data.size() - 4);
        data[slot] = char(kValueNumber);
        data.resize(data.size() - 4);
    }
    // The file with the record before the row: C1 holds 25 and, from the
    // record, its formula.
    void WriteWith(const std::string& entries, const char16_t* path = u"\\added.lu") {
        std::vector<FileRecord> r = records;
        r.insert(r.begin() + std::ptrdiff_t(row), FileRecord{kRecAddedFunctionCells, entries});
        WriteBytes(path, JoinRecords(r));
    }
    std::vector<FileRecord> records;
    size_t row = 0;
    std::string program;
    std::string expected;
};

TEST_F(AddedFunctionCellsTest, TheRecordGivesTheFormulaBack) {
    WriteWith(U16Bytes(0) + U16Bytes(2) + program);
    OpenNotes notes;
    ASSERT_TRUE(WorkbookOpen(u"\\added.lu", &notes));
    EXPECT_EQ(snapshot::Join(snapshot::Book(*CurrentSession().document)), expected);
    EXPECT_FALSE(notes.newerWriter);

    // Without the record (an older reader's view) the cell holds its value.
    WriteBytes(u"\\values.lu", JoinRecords(records));
    ASSERT_TRUE(WorkbookOpen(u"\\values.lu"));
    const CellRecord* cell = SheetGetCell(*CurrentSession().document->sheets[0], 2, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->value.Type(), kValueNumber);
    EXPECT_EQ(cell->value.Number(), 25);
}

// A program calling a function this reader does not know (a newer writer's)
// leaves the cell its value, with the newer-file warning.
TEST_F(AddedFunctionCellsTest, AFunctionUnknownHereLeavesTheValueAndWarns) {
    const size_t formula = FindRecord(records, kRecFormula);
    ASSERT_LT(formula, records.size());
    std::string code;
    code += char(kOpCall);
    code += U16Bytes(uint16_t(kFunctionCount));
    code += char(0);
    code += char(kOpEnd);
    records[formula].data = U32Bytes(uint32_t(code.size())) + code;
    WriteWith(U16Bytes(0) + U16Bytes(2) + program);

    TheAppError().show = 1;
    ASSERT_TRUE(WorkbookOpen(u"\\added.lu"));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, AppErrorText(kErrNewerFileWarning));
    TheAppError().show = 0;
    OpenNotes notes;
    ASSERT_TRUE(WorkbookOpen(u"\\added.lu", &notes));
    EXPECT_TRUE(notes.newerWriter);
    const CellRecord* cell = SheetGetCell(*CurrentSession().document->sheets[0], 2, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->value.Type(), kValueNumber);
    EXPECT_EQ(cell->value.Number(), 25);
}

// A name calling a function this reader does not know becomes not
// available, with the same warning.
TEST_F(AddedFunctionCellsTest, ANameCallingAFunctionUnknownHereWarns) {
    const size_t count = FindRecord(records, kRecNameCount);
    ASSERT_LT(count, records.size());
    ASSERT_EQ(records[count].data, U32Bytes(0));
    records[count].data = U32Bytes(1);
    std::string name = U32Bytes(8) + std::string("N\0e\0w\0\0\0", 8);
    std::string code;
    code += char(kOpCall);
    code += U16Bytes(uint16_t(kFunctionCount));
    code += char(0);
    code += char(kOpEnd);
    records.insert(records.begin() + std::ptrdiff_t(count) + 1,
                   FileRecord{kRecName, name + U32Bytes(uint32_t(code.size())) + code});
    WriteBytes(u"\\name.lu", JoinRecords(records));
    OpenNotes notes;
    ASSERT_TRUE(WorkbookOpen(u"\\name.lu", &notes));
    EXPECT_TRUE(notes.newerWriter);
    ASSERT_EQ(CurrentSession().document->names->size, 1);
}

TEST_F(AddedFunctionCellsTest, EntriesOutsideTheDataAreRefused) {
    const std::string cases[] = {
        U16Bytes(2) + U16Bytes(0) + U32Bytes(7),                // no such program
        U16Bytes(uint16_t(kRowCount)) + U16Bytes(0) + program,  // beyond the grid
        U16Bytes(2) + U16Bytes(uint16_t(kColumnCount)) + program,
        U16Bytes(0) + U16Bytes(2) + program.substr(0, 3),  // cut short
        std::string(),
    };
    for (const std::string& entries : cases) {
        WriteWith(entries, u"\\damaged.lu");
        ExpectRefused(u"\\damaged.lu", kErrNotLumoFile);
    }
    // Before any sheet.
    std::vector<FileRecord> r = records;
    r.insert(r.begin() + std::ptrdiff_t(FindRecord(r, kRecSheetStart)),
             FileRecord{kRecAddedFunctionCells, U16Bytes(0) + U16Bytes(2) + program});
    WriteBytes(u"\\early.lu", JoinRecords(r));
    ExpectRefused(u"\\early.lu", kErrNotLumoFile);
}

TEST_F(NativeTest, FormatVersionTwoGetsItsOldFormats) {
    WorkbookDoc* doc = SmallBook();
    // Two styles with the old numbering's formats 3 and 7.
    CellStyle s = doc->styles[0];
    s.w[1] = 3;
    int a = InternStyle(doc->styles, s);
    s.w[1] = 7;
    int b = InternStyle(doc->styles, s);
    CellRecord cell;
    cell.style = int16_t(a);
    SheetStoreCell(*doc->sheets[0], 5, 5, cell);
    cell.style = int16_t(b);
    SheetStoreCell(*doc->sheets[0], 6, 5, cell);
    Save(u"\\b.lu");
    std::vector<FileRecord> r = SplitRecords(ReadBytes(u"\\b.lu"));
    r[0].data = U16Bytes(2) + U16Bytes(3) + U16Bytes(3) + U16Bytes(4096);
    WriteBytes(u"\\old.lu", JoinRecords(r));
    ASSERT_TRUE(WorkbookOpen(u"\\old.lu")) << AppErrorPending();
    WorkbookDoc* old = CurrentSession().document;
    // The file's 16 formats replaced the defaults; the three extra ones follow.
    ASSERT_EQ(old->numberFormats.size, kLastBuiltInFormat + 1 + 3);
    const NumberFormatRec& paren = old->numberFormats[kLastBuiltInFormat + 1];
    EXPECT_EQ(snapshot::U8(paren.NegativePrefix()), "(");
    EXPECT_EQ(old->numberFormats[kLastBuiltInFormat + 3].percent, 1);
    const Worksheet& sheet = *old->sheets[0];
    EXPECT_EQ(StyleNumberFormat(old->styles[SheetCellStyle(sheet, 5, 5)]), old->lastBuiltInFormat + 1);
    EXPECT_EQ(StyleNumberFormat(old->styles[SheetCellStyle(sheet, 6, 5)]), 5);
    EXPECT_EQ(old->activeSheet, old->sheets[0]);
}

TEST_F(NativeTest, SavingMakesAMissingFolder) {
    SmallBook();
    Save(u"\\New Folder\\b.lu");
    EXPECT_NE(ReadBytes(u"\\New Folder\\b.lu"), "<missing>");
    // Two missing levels are more than a save makes.
    ClearAppError();
    WorkbookSave(*CurrentSession().document, u"\\A\\B\\b.lu", kFileNative);
    EXPECT_EQ(AppErrorPending(), kErrFileCreate);
}

TEST_F(NativeTest, AFailedSaveKeepsTheOldFile) {
    SmallBook();
    Save(u"\\My Documents\\b.lu");
    const std::string old = ReadBytes(u"\\My Documents\\b.lu");
    // Enough cells that the file takes several writes.
    for (int row = 0; row < 4000; ++row) Put(*CurrentSession().document->sheets[0], 4, row, u"changed");
    struct Case {
        int failAt;  // the write that fails
        DWORD error;
        int32_t code;
        bool password;  // enciphered: written in kilobyte pieces
    } cases[] = {{1, ERROR_WRITE_FAULT, kErrFileWrite, false},
                 {2, ERROR_WRITE_FAULT, kErrFileWrite, false},
                 {2, ERROR_DISK_FULL, kErrDiskFull, false},
                 {12, ERROR_DISK_FULL, kErrDiskFull, true}};
    for (const Case& c : cases) {
        std::u16string(c.password ? u"pw" : u"").copy(CurrentSession().document->password, 2);
        CurrentSession().document->password[c.password ? 2 : 0] = 0;
        CurrentSession().document->passwordCheck = PasswordChecksum(CurrentSession().document->password);
        int writes = 0;
        files::SetWriteHook([&](HANDLE, DWORD) -> DWORD { return ++writes == c.failAt ? c.error : 0; });
        ClearAppError();
        WorkbookSave(*CurrentSession().document, u"\\My Documents\\b.lu", kFileNative);
        files::SetWriteHook({});
        EXPECT_EQ(AppErrorPending(), c.code) << c.failAt;
        EXPECT_TRUE(ReadBytes(u"\\My Documents\\b.lu") == old) << c.failAt;
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW(u"\\My Documents\\*", &found);
        ASSERT_NE(find, INVALID_HANDLE_VALUE);
        int files = 0;
        do ++files;
        while (FindNextFileW(find, &found));
        FindClose(find);
        EXPECT_EQ(files, 1) << "no temporary file stays behind";
    }
    // A record too long for its length field fails the save the same way.
    // No cell text gets that long (they are cut where they enter): the
    // pool item is made behind the values' back.
    CurrentSession().document->password[0] = 0;
    CurrentSession().document->passwordCheck = 0;
    std::u16string huge(40000, u'h');
    CellRecord cell;
    cell.style = 0;
    cell.value.SetTextId(PoolAddText(CurrentSession().stringPool, huge.c_str(), uint32_t(huge.size()), 1));
    SheetStoreCell(*CurrentSession().document->sheets[0], 5, 5, cell);
    ClearAppError();
    WorkbookSave(*CurrentSession().document, u"\\My Documents\\b.lu", kFileNative);
    EXPECT_EQ(AppErrorPending(), kErrFileWrite);
    EXPECT_TRUE(ReadBytes(u"\\My Documents\\b.lu") == old);
}

// Saves killed part-way left their temporaries beside the workbook; a later
// save removes them (and is not blocked by a folder of such a name), while
// the temporaries of running programs and other folders stay.
TEST_F(NativeTest, ASaveRemovesTheTemporariesOfKilledSaves) {
    SmallBook();
    Save(u"\\My Documents\\book.lu");
    const std::filesystem::path docs = device::HostPath(u"\\My Documents");
    for (const char* name : {"book.lu.~0", "book.lu.~63", "book.lu.~2147483632.0"})
        std::ofstream(docs / name) << "left by a killed save";
    std::filesystem::create_directory(docs / "book.lu.~1");
    const std::string live = "book.lu.~" + std::to_string(GetCurrentProcessId()) + ".7";
    std::ofstream(docs / live) << "this process's own";
    Save(u"\\My Documents\\book.lu");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(docs)) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"book.lu", "book.lu.~1", live}));
}

// A save keeps the workbook's permissions, and one through a symbolic link
// inside the device writes the link's target.
TEST_F(NativeTest, ASaveKeepsPermissionsAndWritesThroughALink) {
    SmallBook();
    Save(u"\\My Documents\\private.lu");
    const std::filesystem::path docs = device::HostPath(u"\\My Documents");
    std::filesystem::permissions(docs / "private.lu",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    Save(u"\\My Documents\\private.lu");
    EXPECT_EQ(std::filesystem::status(docs / "private.lu").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    std::filesystem::create_symlink("private.lu", docs / "link.lu");
    const std::string before = ReadBytes(u"\\My Documents\\private.lu");
    Put(*CurrentSession().document->sheets[0], 0, 1, u"through the link");
    Save(u"\\My Documents\\link.lu");
    EXPECT_TRUE(std::filesystem::is_symlink(docs / "link.lu"));
    EXPECT_NE(ReadBytes(u"\\My Documents\\private.lu"), before);
    EXPECT_EQ(ReadBytes(u"\\My Documents\\link.lu"), ReadBytes(u"\\My Documents\\private.lu"));
}

// A record of a type no writer of this format makes (a run of zeros, as a
// huge sparse file holds) refuses the file at once instead of being skipped
// four bytes at a time; the extension types and record 6 are still skipped.
TEST_F(NativeTest, ARecordOfAnUnknownTypeRefusesTheFile) {
    SmallBook();
    Save(u"\\good.lu");
    const std::string bytes = ReadBytes(u"\\good.lu");
    NewBook(1);
    const size_t afterHeader = 4 + size_t(uint8_t(bytes[2])) + 256 * size_t(uint8_t(bytes[3]));
    struct Case {
        std::string record;
        bool opens;
    } cases[] = {
        {std::string("\x00\x00\x00\x00", 4), false},
        {std::string("\x1D\x00\x02\x00xy", 6), false},
        {std::string("\x06\x00\x02\x00xy", 6), true},
        {std::string("\x77\x80\x00\x00", 4), true},
    };
    for (const Case& c : cases) {
        WriteBytes(u"\\odd.lu", bytes.substr(0, afterHeader) + c.record + bytes.substr(afterHeader));
        if (c.opens) {
            ClearAppError();
            EXPECT_TRUE(WorkbookOpen(u"\\odd.lu")) << AppErrorPending();
            ClearAppError();
        } else {
            ExpectRefused(u"\\odd.lu", kErrNotLumoFile);
        }
    }
}

// A text longer than a record carries is cut where it becomes a cell's
// value, so the save that follows succeeds and keeps what the cell shows.
TEST_F(NativeTest, ATextTooLongForARecordIsCutWhereItEntersAndSaves) {
    SmallBook();
    for (size_t length : {kCellTextLimit, kCellTextLimit + 1, size_t(40000)}) {
        const std::u16string text(length, u't');
        Put(*CurrentSession().document->sheets[0], 5, 5, text.c_str());
        Save(u"\\long.lu");
        ASSERT_TRUE(WorkbookOpen(u"\\long.lu"));
        const CellRecord* cell = SheetGetCell(*CurrentSession().document->sheets[0], 5, 5);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(std::u16string(ValueText(cell->value)), text.substr(0, kCellTextLimit)) << length;
    }
}

TEST_F(NativeTest, OpeningByKind) {
    SmallBook();
    Save(u"\\b.lu");
    NewBook(1);
    // A missing file, and files of the other kinds that are not what they say.
    ExpectRefused(u"\\none.lu", kErrFileOpen);
    WriteBytes(u"\\c.XLS", "x");
    ExpectRefused(u"\\c.XLS", kErrNotExcelFile);
    WriteBytes(u"\\c.b.pxl", "x");
    ExpectRefused(u"\\c.b.pxl", kErrFileRead);
    // No extension: the native format.
    WriteBytes(u"\\noext", ReadBytes(u"\\b.lu"));
    EXPECT_TRUE(WorkbookOpen(u"\\noext"));
    EXPECT_EQ(std::u16string(CurrentSession().document->path), u"\\noext");
}

// A file's tasks are the file's, not the user's: the first run asks, once
// per opened workbook, and a refusal runs nothing.
TEST_F(NativeTest, TasksOfAnOpenedFileRunOnlyWhenTheUserAgrees) {
    WorkbookDoc* doc = SmallBook();
    AddTask(*doc->tasks, u"Count", u"x = 1");
    ASSERT_EQ((*doc->tasks)[0].origin, kTaskFromUser);
    Save(u"\\tasks.lu");
    for (bool agree : {false, true}) {
        SCOPED_TRACE(agree ? "agreed" : "refused");
        ASSERT_TRUE(WorkbookOpen(u"\\tasks.lu"));
        TaskArray& tasks = *CurrentSession().document->tasks;
        ASSERT_EQ(tasks.size, 1);
        EXPECT_EQ(tasks[0].origin, kTaskFromFile);
        host.fileTaskAnswer = agree;
        host.fileTaskQuestions = 0;
        // A run redraws the view when it ends.
        const int redraws = host.invalidations;
        ExecTaskByIndex(tasks, 0);
        ExecTaskByIndex(tasks, 0);
        EXPECT_EQ(host.fileTaskQuestions, 1);
        EXPECT_EQ(AppErrorPending(), 0);
        EXPECT_EQ(host.invalidations > redraws, agree);
    }
}

// Files that are refused with 12, each made from a sound file by one change.
TEST_F(NativeTest, DamagedRecordsAreRefused) {
    SmallBook();
    Save(u"\\b.lu");
    const std::vector<FileRecord> sound = SplitRecords(ReadBytes(u"\\b.lu"));
    NewBook(1);
    auto at = [&](uint16_t type) { return FindRecord(sound, type); };
    struct Case {
        const char* what;
        std::function<void(std::vector<FileRecord>&)> change;
    } cases[] = {
        {"a header that is not first", [&](auto& r) { std::swap(r[0], r[1]); }},
        {"a row before any sheet", [&](auto& r) { r.insert(r.begin() + long(at(kRecSheetStart)), r[at(kRecRow)]); }},
        {"a row past the grid", [&](auto& r) { r[at(kRecRow)].data.replace(0, 2, U16Bytes(16384)); }},
        {"a cell slot past the last column", [&](auto& r) { r[at(kRecRow)].data.replace(4, 2, U16Bytes(257)); }},
        {"a row whose slots run short", [&](auto& r) { r[at(kRecRow)].data.pop_back(); }},
        {"a row with a byte too many", [&](auto& r) { r[at(kRecRow)].data += '\x0C'; }},
        {"a text index beyond the strings",
         [&](auto& r) {
             FileRecord& row = r[at(kRecRow)];
             size_t p = row.data.find(char(kValueText), 12);
             row.data.replace(p + 3, 4, U32Bytes(99));
         }},
        {"a style beyond the styles", [&](auto& r) { r[at(kRecColumns)].data.replace(8, 2, U16Bytes(5)); }},
        {"a font beyond the fonts", [&](auto& r) { r[at(kRecStyle)].data.replace(4, 2, U16Bytes(6)); }},
        {"more strings announced than given", [&](auto& r) { r[at(kRecStringCount)].data = U32Bytes(2); }},
        {"more sheets started than named",
         [&](auto& r) {
             r.insert(r.end() - 1, FileRecord{kRecSheetStart, ""});
         }},
        {"an active sheet that does not exist",
         [&](auto& r) { r[at(kRecActiveSheet)].data.replace(4, 4, U32Bytes(9)); }},
        {"a window record one byte short", [&](auto& r) { r[at(kRecWindow)].data.pop_back(); }},
        {"a zoom of 0", [&](auto& r) { r[at(kRecWindow)].data.replace(0, 4, U32Bytes(0)); }},
        {"a selection outside the grid", [&](auto& r) { r[at(kRecView)].data.replace(10, 2, U16Bytes(256)); }},
        {"two sheets of one name", [&](auto& r) { r[at(kRecSheetName) + 1].data = r[at(kRecSheetName)].data; }},
        // clang-format off
        {"a password record after the code page",
         [&](auto& r) { r.insert(r.begin() + 2, FileRecord{kRecPassword, std::string(kPasswordRecordSize, '\1')}); }},
        {"clipboard data in a file", [&](auto& r) { r.insert(r.begin() + 2, FileRecord{kRecSelection, std::string(8, '\1')}); }},
        // clang-format on
        {"no end record", [&](auto& r) { r.pop_back(); }},
        {"a record running past the end", [&](auto& r) { r.back().data = std::string(10, '\0'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FileRecord> r = sound;
        c.change(r);
        std::string bytes = JoinRecords(r);
        if (std::string(c.what) == "a record running past the end") bytes.resize(bytes.size() - 5);
        WriteBytes(u"\\bad.lu", bytes);
        ExpectRefused(u"\\bad.lu", kErrNotLumoFile);
    }
}

TEST_F(NativeTest, ProgramsThatFailTheValidatorGiveNotAvailable) {
    SmallBook();
    Save(u"\\b.lu");
    std::vector<FileRecord> r = SplitRecords(ReadBytes(u"\\b.lu"));
    size_t p = FindRecord(r, kRecFormula);
    ASSERT_NE(p, std::string::npos);
    // =A1*2 calling internal command 140 instead of multiplying.
    std::string& code = r[p].data;
    size_t op = code.find(char(kOpMultiply), 4);
    ASSERT_NE(op, std::string::npos);
    code.replace(op, 1, std::string{char(kOpCall), char(140), char(0), char(0)});
    le::WriteU32(code.data(), uint32_t(code.size() - 4));
    WriteBytes(u"\\bad.lu", JoinRecords(r));
    ASSERT_TRUE(WorkbookOpen(u"\\bad.lu")) << AppErrorPending();
    RecalcAll(CurrentSession());
    const CellValue* v = SheetCellResultPtr(*CurrentSession().document->sheets[0], 2, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Type(), kValueError);
    EXPECT_EQ(v->ErrorCode(), kValueErrNA);
}

}  // namespace

// A core dump taken while a password workbook is open would hold the
// password and the deciphered cells: holding a key keeps the process out of
// core dumps.
TEST(PasswordKeyTest, HoldingAKeyKeepsTheProcessOutOfCoreDumps) {
    // The flag is the process's: a test before this one in the same process
    // may have held a key already.
    ASSERT_EQ(prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);
    ASSERT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
    {
        PasswordKey key;
        EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    }
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);  // what it deciphered may still be in memory
}
