#include "fileio/xls/xlsread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/formula/recalc.h"
#include "engine/tests/engine_fixture.h"
#include "engine/formula/validate.h"
#include "engine/model/pool.h"
#include "engine/model/workbook.h"
#include "fileio/xls/biff.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/testing.h"
#include "platform/storage/storage.h"
#include "engine/model/session.h"

namespace {

// Builds BIFF8 record streams.
class Biff {
public:
    using Bytes = std::vector<uint8_t>;
    static Bytes U16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
    static Bytes U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
    static Bytes F64(double v) {
        Bytes b(8);
        le::WriteF64(b.data(), v);
        return b;
    }
    // A BIFF8 string of 8-bit characters: count (u8 or u16), option byte 0, the bytes.
    static Bytes Str(const std::string& s, bool wideCount) {
        Bytes b = wideCount ? U16(uint16_t(s.size())) : Bytes{uint8_t(s.size())};
        b.push_back(0);
        b.insert(b.end(), s.begin(), s.end());
        return b;
    }
    static Bytes Cat(std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }

    Biff& Rec(uint16_t type, const Bytes& data) {
        Bytes h = Cat({U16(type), U16(uint16_t(data.size())), data});
        bytes.insert(bytes.end(), h.begin(), h.end());
        return *this;
    }
    Biff& Bof(uint16_t kind) { return Rec(0x809, Cat({U16(0x600), U16(kind), Bytes(12, 0)})); }
    Biff& Eof() { return Rec(0x0A, {}); }
    Biff& Font(const std::string& face) {
        return Rec(0x31, Cat({U16(200), U16(0), U16(0x7FFF), U16(400), U16(0), Bytes{0, 0, 0, 0}, Str(face, false)}));
    }
    Biff& Xf(uint16_t font, uint16_t format) {
        return Rec(0xE0, Cat({U16(font), U16(format), U16(1), Bytes{0x20, 0, 0, 0}, U32(0), U32(0), U16(0x20C0)}));
    }
    Biff& Sheet(const std::string& name, uint8_t type = 0) {
        return Rec(0x85, Cat({U32(0), Bytes{0, type}, Str(name, false)}));
    }
    Biff& Number(uint16_t row, uint16_t col, uint16_t xf, double v) {
        return Rec(0x203, Cat({U16(row), U16(col), U16(xf), F64(v)}));
    }
    Biff& Formula(uint16_t row, uint16_t col, const Bytes& result, const Bytes& tokens) {
        return Rec(0x06,
                   Cat({U16(row), U16(col), U16(0), result, U16(0), U32(0), U16(uint16_t(tokens.size())), tokens}));
    }
    // A sheet whose column A holds shared strings 0 to n - 1, one a row.
    Biff& SharedStringCells(uint16_t n) {
        Bof(0x10);
        for (uint16_t i = 0; i < n; ++i) Rec(0xFD, Cat({U16(i), U16(0), U16(0), U32(i)}));
        return Eof();
    }
    // The usual globals: 6 fonts (the fifth record is font 5: there is no
    // font 4), 2 styles (the second a date), then the sheets.
    Biff& Globals(std::initializer_list<std::string> sheets) {
        Bof(5);
        for (int i = 0; i < 6; ++i) Font(i == 4 ? "Fifth" : "Arial");
        Xf(0, 0).Xf(0, 14);
        for (const std::string& s : sheets) Sheet(s);
        return *this;
    }

    Bytes bytes;
};

class MemorySource : public XlsByteSource {
public:
    explicit MemorySource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    uint32_t Read(void* buffer, uint32_t count) override {
        uint32_t n = uint32_t(std::min<size_t>(count, bytes_.size() - pos_));
        std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
};

const Biff::Bytes kNoResult = {0, 0, 0, 0, 0, 0, 0, 0};

class XlsReadTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        doc = NewWorkbookDoc();
        ASSERT_NE(doc, nullptr);
    }
    int Load(const Biff& b) {
        MemorySource source(b.bytes);
        LoadXlsStream(*doc, source, kBiff8);
        return AppErrorPending();
    }
    const CellValue* Value(int sheet, int col, int row) {
        CellRecord* cell = SheetGetCell(*doc->sheets[sheet], col, row);
        if (!cell) return nullptr;
        return cell->value.Type() == kValueFormula ? &cell->value.Formula()->result : &cell->value;
    }
    WorkbookDoc* doc = nullptr;
};

}  // namespace

TEST_F(XlsReadTest, SharedFormulaFollowsEachCellOfItsRectangle) {
    Biff b;
    b.Globals({"S"}).Eof();
    b.Bof(0x10).Number(0, 1, 0, 5);
    // B2:B10 share "the cell above" (a ptgRefN row offset of -1); B2 is the host.
    const Biff::Bytes exp = {0x01, 1, 0, 1, 0};
    b.Formula(1, 1, kNoResult, exp);
    // The rectangle reaches column C, where no cell shares it.
    b.Rec(0x4BC, Biff::Cat({Biff::U16(1), Biff::U16(9), {1, 2, 0, 9}, Biff::U16(5), {0x2C, 0xFF, 0xFF, 0, 0xC0}}));
    for (uint16_t row = 2; row <= 9; ++row) b.Formula(row, 1, kNoResult, exp);
    b.Eof();
    ASSERT_EQ(Load(b), 0);
    RecalcAll(CurrentSession());
    for (int row = 1; row <= 9; ++row) {
        const CellValue* v = Value(0, 1, row);
        ASSERT_NE(v, nullptr) << row;
        EXPECT_EQ(v->Type(), kValueNumber) << row;
        EXPECT_EQ(v->Number(), 5) << row;
        EXPECT_EQ(Value(0, 2, row), nullptr) << row;
    }
}

// Writers that store every formula whole (no shared-formula records) repeat
// the same relative formula down a column: the cells share one program, as a
// fill's do, and each still computes from its own row.
TEST_F(XlsReadTest, TheSameFormulaDownAColumnIsOneProgram) {
    auto leftTimes = [](uint16_t row, uint8_t factor) {  // =A<row>*factor, both parts relative
        return Biff::Cat({{0x44}, Biff::U16(row), {0, 0xC0}, {0x1E, factor, 0, 0x05}});
    };
    Biff b;
    b.Globals({"S"}).Eof();
    b.Bof(0x10);
    for (uint16_t row = 0; row < 4; ++row) b.Number(row, 0, 0, row + 1);
    for (uint16_t row = 0; row < 4; ++row) b.Formula(row, 1, kNoResult, leftTimes(row, row < 3 ? 2 : 3));
    b.Eof();
    ASSERT_EQ(Load(b), 0);
    RecalcAll(CurrentSession());
    auto program = [&](int row) { return SheetGetCell(*doc->sheets[0], 1, row)->value.Formula()->program; };
    EXPECT_EQ(program(1), program(0));
    EXPECT_EQ(program(2), program(0));
    EXPECT_NE(program(3), program(0));
    EXPECT_EQ(PoolRefCount(CurrentSession().formulaPool, int32_t(program(0))), 3u);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(Value(0, 1, row)->Number(), (row + 1) * (row < 3 ? 2 : 3)) << row;
}

// A formula we cannot compute keeps the value Excel stored, as a constant of
// its kind, so that the cells using it compute from it; the notes count it.
TEST_F(XlsReadTest, FormulasWeCannotComputeKeepTheirStoredValues) {
    const Biff::Bytes dollar = {0x1E, 1, 0, 0x41, 13, 0};                 // Dollar(1), a function we lack
    const Biff::Bytes exp = {0x01, 9, 0, 0, 0};                           // part of an array formula hosted at A10
    const Biff::Bytes a1Plus1 = {0x44, 0, 0, 0, 0xC0, 0x1E, 1, 0, 0x03};  // A1+1
    const Biff::Bytes stringResult = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    Biff b;
    b.Globals({"S"}).Eof();
    b.Bof(0x10);
    b.Formula(0, 0, Biff::F64(41), dollar);
    b.Formula(1, 0, stringResult, dollar);
    b.Rec(0x207, Biff::Str("$1.00", true));
    b.Formula(2, 0, {1, 0, 1, 0, 0, 0, 0xFF, 0xFF}, dollar);     // TRUE
    b.Formula(3, 0, {2, 0, 0x07, 0, 0, 0, 0xFF, 0xFF}, dollar);  // #DIV/0!
    b.Formula(4, 0, Biff::F64(7), exp);
    b.Formula(0, 1, Biff::F64(0), a1Plus1);
    b.Eof();
    XlsReadNotes notes;
    MemorySource source(b.bytes);
    LoadXlsStream(*doc, source, kBiff8, &notes);
    ASSERT_EQ(AppErrorPending(), 0);
    RecalcAll(CurrentSession());
    struct Expect {
        int row;
        ValueType type;
    } const kinds[] = {{0, kValueNumber}, {1, kValueText}, {2, kValueBool}, {3, kValueError}, {4, kValueNumber}};
    for (const Expect& e : kinds) {
        const CellRecord* cell = SheetGetCell(*doc->sheets[0], 0, e.row);
        ASSERT_NE(cell, nullptr) << e.row;
        EXPECT_EQ(cell->value.Type(), e.type) << e.row;  // a constant, no formula left
    }
    EXPECT_EQ(Value(0, 0, 0)->Number(), 41);
    EXPECT_EQ(std::u16string(ValueText(*Value(0, 0, 1))), u"$1.00");
    EXPECT_TRUE(Value(0, 0, 2)->Bool());
    EXPECT_EQ(Value(0, 0, 3)->ErrorCode(), uint32_t(kValueErrDiv0));
    EXPECT_EQ(Value(0, 0, 4)->Number(), 7);
    EXPECT_EQ(Value(0, 1, 0)->Number(), 42);  // computed from the kept value
    EXPECT_EQ(notes.formulasAsValues, 5);
    EXPECT_FALSE(notes.cellsBeyondGrid);
}

// Cells past the grid are left out, and said so; texts longer than an edit
// keeps are counted, and those longer than a cell holds are cut and counted
// apart.
TEST_F(XlsReadTest, CellsPastTheGridAndLongTextsAreNoted) {
    struct Case {
        uint16_t row, col;
        size_t textLength;
        bool beyond;
        int longTexts;
        int cutTexts;
        size_t kept;
    } const cases[] = {
        {16383, 255, 10, false, 0, 0, 10},
        {16384, 0, 10, true, 0, 0, 0},
        {0, 256, 10, true, 0, 0, 0},
        {0, 0, kEditableTextMax, false, 0, 0, kEditableTextMax},
        {0, 0, kEditableTextMax + 1, false, 1, 0, kEditableTextMax + 1},
        {0, 0, kCellTextLimit, false, 1, 0, kCellTextLimit},
        {0, 0, kCellTextLimit + 1, false, 0, 1, kCellTextLimit},
        {0, 0, 40000, false, 0, 1, kCellTextLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col << " " << c.textLength);
        DeleteWorkbookDoc(doc);
        doc = NewWorkbookDoc();
        Biff b;
        b.Globals({"S"});
        // The text in the SST, running on through CONTINUE records of 8,000 characters.
        const std::string text(c.textLength, 'x');
        b.Rec(0xFC, Biff::Cat({Biff::U32(1),
                               Biff::U32(1),
                               Biff::U16(uint16_t(text.size())),
                               {0},
                               Biff::Bytes(text.begin(), text.begin() + std::min<size_t>(text.size(), 8000))}));
        for (size_t at = 8000; at < text.size(); at += 8000)
            b.Rec(0x3C,
                  Biff::Cat({{0}, Biff::Bytes(text.begin() + at, text.begin() + std::min(text.size(), at + 8000))}));
        b.Eof();
        b.Bof(0x10).Rec(0xFD, Biff::Cat({Biff::U16(c.row), Biff::U16(c.col), Biff::U16(0), Biff::U32(0)})).Eof();
        XlsReadNotes notes;
        MemorySource source(b.bytes);
        LoadXlsStream(*doc, source, kBiff8, &notes);
        ASSERT_EQ(AppErrorPending(), 0);
        EXPECT_EQ(notes.cellsBeyondGrid, c.beyond);
        EXPECT_EQ(notes.longTexts, c.longTexts);
        EXPECT_EQ(notes.cutTexts, c.cutTexts);
        const CellRecord* cell = c.kept ? SheetGetCell(*doc->sheets[0], c.col, c.row) : nullptr;
        if (c.kept) {
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(wcslen(ValueText(cell->value)), c.kept);
        }
    }
}

TEST_F(XlsReadTest, ValuesDatesAndStringResults) {
    Biff b;
    b.Bof(5);
    for (int i = 0; i < 6; ++i) b.Font(i == 4 ? "Fifth" : "Arial");
    b.Xf(0, 0).Xf(0, 14);
    b.Rec(0x22, Biff::U16(1));  // the 1904 date system
    b.Sheet("S").Eof();
    b.Bof(0x10).Number(0, 0, 1, 100).Number(1, 0, 0, 100);
    b.Rec(0x27E, Biff::Cat({Biff::U16(2), Biff::U16(0), Biff::U16(0), Biff::U32(1602)}));
    // A formula whose cached result is a text, brought by the STRING record.
    b.Formula(3, 0, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, {0x17, 1, 0, 'x'});
    b.Rec(0x207, Biff::Str("abc", true));
    b.Rec(0xFD, Biff::Cat({Biff::U16(4), Biff::U16(0), Biff::U16(0), Biff::U32(7)}));  // no shared strings
    b.Eof();
    ASSERT_EQ(Load(b), 0);
    EXPECT_EQ(Value(0, 0, 0)->Type(), kValueDate);
    EXPECT_EQ(Value(0, 0, 0)->Number(), 1562);  // 1462 days later
    EXPECT_EQ(Value(0, 0, 1)->Type(), kValueNumber);
    EXPECT_EQ(Value(0, 0, 1)->Number(), 100);
    EXPECT_EQ(Value(0, 0, 2)->Number(), 400);
    EXPECT_EQ(std::u16string(ValueText(*Value(0, 0, 3))), u"abc");
    EXPECT_EQ(Value(0, 0, 4), nullptr);
    // Fonts 0 to 3 keep their indexes; the file's font 5 is ours.
    ASSERT_GE(doc->fonts.size, 6);
    EXPECT_EQ(std::u16string(doc->fonts[5].face), u"Fifth");
}

TEST_F(XlsReadTest, SheetsChartsTaskSheetAndWindowSettings) {
    Biff b;
    b.Globals({"One"});
    b.Sheet("Chart", 2).Sheet("#LumoData#").Sheet("Two").Eof();
    b.Bof(0x10).Number(0, 0, 0, 1);
    b.Bof(0x20).Number(5, 5, 0, 9).Eof();  // an embedded chart
    b.Eof();
    b.Bof(0x20).Rec(0x1002, Biff::Bytes(16, 0)).Eof();  // the chart sheet
    b.Bof(0x10).Number(0, 0, 0, 7).Eof();               // the task sheet
    b.Bof(0x10).Number(0, 0, 0, 2);
    b.Rec(0x23E, Biff::Cat({Biff::U16(0x6B6 | 0x200), Biff::U16(0), Biff::U16(0), Biff::Bytes(12, 0)}));
    b.Rec(0xA0, Biff::Cat({Biff::U16(3), Biff::U16(2)}));
    b.Eof();
    ASSERT_EQ(Load(b), 0);
    ASSERT_EQ(doc->sheets.size, 2);
    EXPECT_EQ(std::u16string(doc->sheets[0]->name), u"One");
    EXPECT_EQ(std::u16string(doc->sheets[1]->name), u"Two");
    EXPECT_EQ(Value(0, 5, 5), nullptr);
    EXPECT_EQ(Value(1, 0, 0)->Number(), 2);
    EXPECT_EQ(doc->activeSheet, doc->sheets[1]);
    EXPECT_EQ(doc->sheets[1]->zoom, 150);
}

TEST_F(XlsReadTest, ZoomIsKeptWithinItsRange) {
    Biff b;
    b.Globals({"S"}).Eof();
    b.Bof(0x10).Rec(0xA0, Biff::Cat({Biff::U16(5), Biff::U16(1)})).Rec(0xA0, Biff::Cat({Biff::U16(1), Biff::U16(0)}));
    b.Eof();
    ASSERT_EQ(Load(b), 0);
    EXPECT_EQ(doc->sheets[0]->zoom, 200);
}

TEST_F(XlsReadTest, SharedStringsContinueAcrossRecords) {
    Biff b;
    b.Globals({"S"});
    // "abcdef" as 8-bit characters: "abc" in the SST, "def" in a CONTINUE
    // record behind its own option byte (16-bit there).
    b.Rec(0xFC, Biff::Cat({Biff::U32(2), Biff::U32(2), Biff::U16(6), {0, 'a', 'b', 'c'}}));
    b.Rec(0x3C, Biff::Cat({{1, 'd', 0, 'e', 0, 'f', 0}, Biff::Str("g", true)}));
    b.Eof();
    b.SharedStringCells(2);
    ASSERT_EQ(Load(b), 0);
    EXPECT_EQ(std::u16string(ValueText(*Value(0, 0, 0))), u"abcdef");
    EXPECT_EQ(std::u16string(ValueText(*Value(0, 0, 1))), u"g");
}

// Characters that end exactly with a record may be followed by a CONTINUE
// record holding nothing but its option byte: the next string starts after it.
TEST_F(XlsReadTest, AContinuationOfOnlyItsOptionByteIsNoText) {
    Biff b;
    b.Globals({"S"});
    b.Rec(0xFC, Biff::Cat({Biff::U32(2), Biff::U32(2), Biff::Str("the", true)}));
    b.Rec(0x3C, {1});
    b.Rec(0x3C, Biff::Str("version", true));
    b.Eof();
    b.SharedStringCells(2);
    ASSERT_EQ(Load(b), 0);
    EXPECT_EQ(std::u16string(ValueText(*Value(0, 0, 0))), u"the");
    EXPECT_EQ(std::u16string(ValueText(*Value(0, 0, 1))), u"version");
}

// Characters may run on through several CONTINUE records that each hold
// nothing but their option byte, in a string and after its end.
TEST_F(XlsReadTest, CharactersRunOnPastContinuationsOfOnlyTheirOptionByte) {
    Biff b;
    b.Globals({"S"});
    b.Rec(0xFC, Biff::Cat({Biff::U32(2), Biff::U32(2), Biff::U16(6), {0, 'a', 'b', 'c'}}));
    b.Rec(0x3C, {1}).Rec(0x3C, {0});
    b.Rec(0x3C, {1, 'd', 0, 'e', 0, 'f', 0});
    b.Rec(0x3C, {0}).Rec(0x3C, {1});
    b.Rec(0x3C, Biff::Str("g", true));
    b.Eof();
    b.SharedStringCells(2);
    ASSERT_EQ(Load(b), 0);
    EXPECT_EQ(std::u16string(ValueText(*Value(0, 0, 0))), u"abcdef");
    EXPECT_EQ(std::u16string(ValueText(*Value(0, 0, 1))), u"g");
}

// A LABEL of no characters may end at its count, without the option byte:
// it is the empty text, as one with the byte is.
TEST_F(XlsReadTest, AnEmptyLabelWithoutItsOptionByteIsTheEmptyText) {
    Biff b;
    b.Globals({"S"}).Eof().Bof(0x10);
    b.Rec(0x204, Biff::Cat({Biff::U16(0), Biff::U16(0), Biff::U16(0), Biff::U16(0)}));
    b.Rec(0x204, Biff::Cat({Biff::U16(1), Biff::U16(0), Biff::U16(0), Biff::Str("", true)}));
    b.Eof();
    ASSERT_EQ(Load(b), 0);
    for (int row = 0; row < 2; ++row) {
        const CellValue* v = Value(0, 0, row);
        ASSERT_NE(v, nullptr) << row;
        EXPECT_EQ(v->Type(), kValueText) << row;
        EXPECT_EQ(std::u16string(ValueText(*v)), u"") << row;
    }
}

// A formula that uses a name we cannot translate, or a name that calls one,
// cannot be computed: it keeps the value Excel stored and is counted, as a
// formula calling a function we lack is.
TEST_F(XlsReadTest, FormulasUsingNamesWeCannotTranslateKeepTheirStoredValues) {
    auto name = [](const std::string& text, const Biff::Bytes& tokens) {
        // clang-format off
        return Biff::Cat({Biff::U16(0), {0, uint8_t(text.size())}, Biff::U16(uint16_t(tokens.size())),
                          Biff::Bytes(8, 0), {0}, Biff::Bytes(text.begin(), text.end()), tokens});
        // clang-format on
    };
    auto use = [](uint16_t index) { return Biff::Cat({{0x43}, Biff::U16(index), Biff::U16(0)}); };
    Biff b;
    b.Globals({"S"});
    b.Rec(0x18, name("Calls", use(2)));                   // name 1 calls name 2, defined after it
    b.Rec(0x18, name("Bad", {0x1E, 1, 0, 0x41, 13, 0}));  // Dollar(1), a function we lack
    b.Rec(0x18, name("Good", {0x1E, 5, 0}));
    b.Eof();
    b.Bof(0x10);
    b.Formula(0, 0, Biff::F64(41), use(2));
    b.Formula(1, 0, Biff::F64(42), use(1));
    b.Formula(2, 0, Biff::F64(0), use(3));
    b.Eof();
    XlsReadNotes notes;
    MemorySource source(b.bytes);
    LoadXlsStream(*doc, source, kBiff8, &notes);
    ASSERT_EQ(AppErrorPending(), 0);
    RecalcAll(CurrentSession());
    EXPECT_EQ(notes.formulasAsValues, 2);
    for (int row = 0; row < 2; ++row) {
        const CellRecord* cell = SheetGetCell(*doc->sheets[0], 0, row);
        ASSERT_NE(cell, nullptr) << row;
        ASSERT_EQ(cell->value.Type(), kValueNumber) << row;
        EXPECT_EQ(cell->value.Number(), 41 + row) << row;
    }
    EXPECT_EQ(SheetGetCell(*doc->sheets[0], 0, 2)->value.Type(), kValueFormula);
    EXPECT_EQ(Value(0, 0, 2)->Number(), 5);
}

TEST_F(XlsReadTest, RefusedStreams) {
    struct Case {
        const char* what;
        Biff stream;
        int error;
    };
    std::vector<Case> cases;
    {
        Biff b;
        b.Globals({"S"}).Rec(0x2F, Biff::Bytes(6, 0)).Eof();
        cases.push_back({"encrypted", b, kErrPasswordProtected});
    }
    {
        Biff b;
        b.Rec(0x203, Biff::Bytes(14, 0));
        cases.push_back({"no BOF first", b, kErrNotExcelFile});
    }
    {
        Biff b;
        b.Globals({"S"}).Eof().Bof(0x10).Number(0, 0, 0, 1);
        cases.push_back({"cut short", b, kErrNotExcelFile});
    }
    {
        Biff b;
        b.Globals({}).Sheet("Chart", 2).Eof();
        cases.push_back({"no worksheet", b, kErrNotExcelFile});
    }
    {
        Biff b;
        b.Rec(0x409, Biff::Cat({Biff::U16(0), Biff::U16(0x10)}));  // a BIFF4 worksheet
        cases.push_back({"old BIFF", b, kErrNotExcelFile});
    }
    for (Case& c : cases) {
        FreshSession();
        doc = NewWorkbookDoc();
        EXPECT_EQ(Load(c.stream), c.error) << c.what;
    }
}

TEST_F(XlsReadTest, OpeningCompoundFiles) {
    device::ScopedTempDevice dev;
    Biff book;
    book.Globals({"Book"}).Eof().Bof(0x10).Number(0, 0, 0, 95).Eof();
    Biff workbook;
    workbook.Globals({"Workbook"}).Eof().Bof(0x10).Number(0, 0, 0, 97).Eof();
    auto write = [](LPCWSTR path, std::vector<std::pair<LPCWSTR, const Biff*>> streams) {
        IStorage* stg = nullptr;
        ASSERT_EQ(
            StgCreateDocfile(path, STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_DENY_WRITE | STGM_READWRITE, 0, &stg),
            S_OK);
        for (auto& [name, biff] : streams) {
            IStream* s = nullptr;
            ASSERT_EQ(stg->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s), S_OK);
            s->Write(biff->bytes.data(), ULONG(biff->bytes.size()), nullptr);
            s->Release();
        }
        ASSERT_EQ(stg->Commit(STGC_ONLYIFCURRENT), S_OK);
        stg->Release();
    };
    write(u"\\both.xls", {{u"Book", &book}, {u"Workbook", &workbook}});
    WorkbookOpenXls(*doc, u"\\both.xls");
    ASSERT_EQ(AppErrorPending(), 0);
    EXPECT_EQ(std::u16string(doc->sheets[0]->name), u"Workbook");

    struct Case {
        LPCWSTR path;
        int error;
    } cases[] = {{u"\\none.xls", kErrNotExcelFile},
                 {u"\\text.xls", kErrNotExcelFile},
                 {u"\\missing.xls", kErrNotExcelFile},
                 {u"\\held.xls", kErrShareViolation}};
    write(u"\\none.xls", {{u"Other", &book}});
    HANDLE h = CreateFileW(u"\\text.xls", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
    write(u"\\held.xls", {{u"Book", &book}});
    HANDLE held = CreateFileW(u"\\held.xls", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    for (const Case& c : cases) {
        FreshSession();
        doc = NewWorkbookDoc();
        WorkbookOpenXls(*doc, c.path);
        EXPECT_EQ(AppErrorPending(), c.error) << Utf16ToUtf8(c.path);
    }
    CloseHandle(held);
}

TEST_F(XlsReadTest, Biff5TextsFollowTheCodePage) {
    // An Excel 95 stream: byte strings in code page 10000 (Mac Roman), its
    // own XF layout, and a 3-D reference to the second sheet.
    Biff b;
    b.Rec(0x809, Biff::Cat({Biff::U16(0x500), Biff::U16(5), Biff::Bytes(4, 0)}));
    b.Rec(0x42, Biff::U16(10000));
    b.Rec(0x31, Biff::Cat({Biff::U16(200), Biff::U16(0), Biff::U16(0x7FFF), Biff::U16(400), Biff::U16(0),
                           Biff::Bytes{0, 0, 0, 0}, Biff::Bytes{5, 'A', 'r', 'i', 'a', 'l'}}));
    b.Rec(0xE0, Biff::Cat({Biff::U16(0), Biff::U16(0), Biff::U16(1), Biff::U16(0x20), Biff::U16(0x20C0), Biff::U16(0),
                           Biff::U16(0), Biff::U16(0)}));
    b.Rec(0x85, Biff::Cat({Biff::U32(0), Biff::U16(0), Biff::Bytes{2, 0x8A, 'x'}}));  // "äx"
    b.Rec(0x85, Biff::Cat({Biff::U32(0), Biff::U16(0), Biff::Bytes{1, 'B'}}));
    b.Eof();
    b.Bof(0x10);
    b.Rec(0x204, Biff::Cat({Biff::U16(0), Biff::U16(0), Biff::U16(0), Biff::U16(3), Biff::Bytes{0x80, 0x8A, 0x9A}}));
    // =B!A1 in the BIFF5 3-D layout: this workbook, sheets 1 to 1, A1.
    b.Formula(1, 0, kNoResult,
              Biff::Cat({{0x3A}, Biff::U16(0xFFFF), Biff::Bytes(8, 0), Biff::U16(1), Biff::U16(1), Biff::U16(0), {0}}));
    b.Eof();
    b.Bof(0x10).Number(0, 0, 0, 42).Eof();
    MemorySource source(b.bytes);
    LoadXlsStream(*doc, source, kBiff5);
    ASSERT_EQ(AppErrorPending(), 0);
    EXPECT_EQ(doc->codePage, 10000u);
    EXPECT_EQ(std::u16string(doc->sheets[0]->name), u"\u00E4x");
    EXPECT_EQ(std::u16string(ValueText(*Value(0, 0, 0))), u"\u00C4\u00E4\u00F6");
    RecalcAll(CurrentSession());
    ASSERT_EQ(Value(0, 0, 1)->Type(), kValueNumber);
    EXPECT_EQ(Value(0, 0, 1)->Number(), 42);
}

TEST_F(XlsReadTest, ABiff8StreamUnderTheOldNameIsReadAsBiff8) {
    Biff b;
    b.Globals({"S"}).Eof().Bof(0x10);
    b.Rec(0x204, Biff::Cat({Biff::U16(0), Biff::U16(0), Biff::U16(0), Biff::Str("wide", true)})).Eof();
    MemorySource source(b.bytes);
    LoadXlsStream(*doc, source, kBiff5);  // the opener found it under "Book"
    ASSERT_EQ(AppErrorPending(), 0);
    EXPECT_EQ(std::u16string(ValueText(*Value(0, 0, 0))), u"wide");
}

// formulas.xls is written by fixtures/make_fixtures.py (python3-xlwt) from
// fixtures/formulas.txt: a 1904-system workbook of another writer's formulas.
TEST_F(XlsReadTest, AnotherWritersFormulasReadAndRecalculate) {
    device::ScopedTempDevice dev;
    std::filesystem::copy_file(SUITE_SOURCE_DIR "/fileio/tests/fixtures/formulas.xls", dev.dir() / "formulas.xls");
    WorkbookOpenXls(*doc, u"\\formulas.xls");
    ASSERT_EQ(AppErrorPending(), 0);
    ASSERT_EQ(doc->sheets.size, 2);
    RecalcAll(CurrentSession());
    EXPECT_EQ(std::u16string(ValueText(*Value(0, 0, 1))), u"big");  // If with Excel's jumps
    EXPECT_EQ(Value(0, 0, 2)->Number(), 10);
    // Dollar, which we lack: the value Excel stored, kept as a constant.
    EXPECT_NE(SheetGetCell(*doc->sheets[0], 0, 3)->value.Type(), kValueFormula);
    EXPECT_NE(Value(0, 0, 3)->Type(), kValueError);
    EXPECT_EQ(Value(0, 0, 4)->Number(), 10);
    EXPECT_DOUBLE_EQ(Value(0, 0, 5)->Number(), 1.67);
    EXPECT_EQ(Value(0, 0, 6)->Number(), 5);  // Sums!B1 + 1, the other sheet first
    EXPECT_EQ(Value(0, 1, 0)->Type(), kValueDate);
    EXPECT_EQ(Value(0, 1, 0)->Number(), 36526);  // 1 January 2000, moved from the 1904 system
    EXPECT_EQ(std::u16string(ValueText(*Value(0, 1, 1))), u"Grüße");
    EXPECT_EQ(AppErrorPending(), 0);
}

TEST_F(XlsReadTest, ASharedStringOutlivesACellThatDropsIt) {
    Biff b;
    b.Globals({"S"});
    b.Rec(0xFC, Biff::Cat({Biff::U32(1), Biff::U32(1), Biff::Str("shared", true)}));
    b.Eof();
    auto labelSst = [&](uint16_t row) {
        b.Rec(0xFD, Biff::Cat({Biff::U16(row), Biff::U16(0), Biff::U16(0), Biff::U32(0)}));
    };
    b.Bof(0x10);
    labelSst(0);
    b.Rec(0x201, Biff::Cat({Biff::U16(0), Biff::U16(0), Biff::U16(0)}));  // the same cell again, blank
    b.Rec(0x204, Biff::Cat({Biff::U16(2), Biff::U16(0), Biff::U16(0), Biff::Str("other", true)}));
    labelSst(1);
    b.Eof();
    ASSERT_EQ(Load(b), 0);
    EXPECT_EQ(std::u16string(ValueText(*Value(0, 0, 1))), u"shared");
    EXPECT_EQ(std::u16string(ValueText(*Value(0, 0, 2))), u"other");
}
