/*
 * Tests for the BIFF layer: RK numbers, strings in both byte forms, number-format codes in both
 * directions, the map between BIFF function numbers and the function table, and formula tokens
 * translated into programs and back. The fixture builds on SheetTest and resets the locale before
 * each test. Its two helpers turn formula text (through the compiler) and a token list (through
 * PtgsToCode) into plain byte vectors of program code. Most token tests then compare a translation
 * with a compilation byte for byte. Each helper copies the code and frees its blob, so a test owns
 * nothing after the call.
 */
#include "fileio/xls/biff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/model/bytecode.h"
#include "engine/formula/cmdstream.h"
#include "engine/formula/compiler.h"
#include "engine/formula/functable.h"
#include "engine/model/heap.h"
#include "engine/tests/sheet_fixture.h"
#include "engine/formula/validate.h"
#include "engine/text/valuetext.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

namespace {

// Copies a blob's code so the blob can be freed at once; a null blob (a refused translation) gives
// an empty vector, which lets tests check refusal with empty().
std::vector<uint8_t> Code(const uint8_t* blob) {
    return blob ? std::vector<uint8_t>(CodeBlobCode(blob), CodeBlobCode(blob) + CodeBlobLength(blob))
                : std::vector<uint8_t>{};
}

class BiffTest : public SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        // Date and number text such as "8/10/07" or "123,456.12" must not depend on a locale some
        // earlier test left behind.
        TheLocale() = LocaleInfo();
    }
    // The program our compiler makes of text at origin.
    std::vector<uint8_t> Compiled(const std::u16string& text, CellPos origin) {
        CommandStream s;
        // Any result other than -1 fails the test and names the formula; the blob is still
        // finished and freed, so nothing leaks on failure.
        EXPECT_EQ(CompileText(text.c_str(), s, origin, false), -1) << Utf16ToUtf8(text);
        uint8_t* blob = FinishCommandStream(s);
        std::vector<uint8_t> code = Code(blob);
        FreeCodeBlob(blob);
        return code;
    }
    std::vector<uint8_t> Translated(const std::vector<uint8_t>& tokens, CellPos origin, int version = kBiff8,
                                    const BiffSheetRefs* sheets = nullptr) {
        // Code page 1252 and BIFF8 unless a test says otherwise; sheets stays null except where a
        // test maps 3-D references.
        uint8_t* blob = PtgsToCode(CurrentSession(), origin, tokens.data(), tokens.size(), version, 1252, sheets);
        std::vector<uint8_t> code = Code(blob);
        FreeCodeBlob(blob);
        return code;
    }
};

}  // namespace

TEST_F(BiffTest, RkNumbers) {
    // 1602 is 400 times 4 plus 2, and 1603 sets the lowest bit as well, which the expected 4.0
    // shows to be division by 100; the last case shifts -4 left by two and sets bit 1, so an
    // integer keeps its sign in the top 30 bits.
    struct Case {
        uint32_t rk;
        double value;
    } cases[] = {
        {0x3FF00000, 1.0},   // the top 30 bits of the double 1.0
        {1602, 400.0},       // integer 400
        {1603, 4.0},         // integer 400, divided by 100
        {0x3FF00001, 0.01},  // 1.0 / 100
        {uint32_t(-4 << 2) | 2, -4.0},
    };
    // EXPECT_DOUBLE_EQ allows rounding, which 0.01 needs, since 1.0 divided by 100 need not be
    // exact.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(RkToDouble(c.rk), c.value) << c.rk;
}

TEST_F(BiffTest, Biff8StringsWidenEightBitCharacters) {
    // An 8-bit string holds the first 256 code points, whatever the code page.
    const uint8_t bytes[] = {0x00, 'a', 0xE9, 0xFF};
    // The count 3 is passed apart from the bytes; the leading 0 is the flags byte, so three
    // one-byte characters follow and each byte becomes the code point of the same value.
    BiffCursor in(bytes, sizeof bytes);
    std::u16string s;
    ASSERT_TRUE(ReadBiff8String(in, 3, s));
    EXPECT_EQ(s, u"a\u00E9\u00FF");

    // Rich text and an extension block are skipped; a short buffer fails.
    const uint8_t rich[] = {0x0D, 1, 0, 2, 0, 0, 0, 'x', 0, 1, 2, 3, 4, 9, 9};
    BiffCursor r(rich, sizeof rich);
    ASSERT_TRUE(ReadBiff8String(r, 1, s));
    EXPECT_EQ(s, u"x");
    // Left() of 0 shows that all 15 bytes were consumed, and Biff8StringSize must give the same
    // total without reading.
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(Biff8StringSize(1, rich, sizeof rich), sizeof rich);
    // Eight bytes end before the string's trailing blocks are complete, so reading has to fail
    // rather than return a partial string.
    BiffCursor cut(rich, 8);
    EXPECT_FALSE(ReadBiff8String(cut, 1, s));
}

TEST_F(BiffTest, ByteStringsUseTheCodePage) {
    const uint8_t sjis[] = {4, 0x93, 0xFA, 0x96, 0x7B};  // "日本" in code page 932
    BiffCursor in(sjis, sizeof sjis);
    std::u16string s;
    ASSERT_TRUE(ReadByteString(in, 932, s));
    EXPECT_EQ(s, u"\u65E5\u672C");
    const uint8_t mac[] = {1, 0x8A};  // "ä" in Mac Roman
    BiffCursor m(mac, sizeof mac);
    // The same s is reused; the expected single character shows that a read replaces the earlier
    // text rather than appending to it.
    ASSERT_TRUE(ReadByteString(m, 10000, s));
    EXPECT_EQ(s, u"\u00E4");
    std::vector<uint8_t> out;
    // The result 2 matches the count byte written at the front, so out holds 3 bytes.
    EXPECT_EQ(WriteByteString(u"\u65E5", 932, out), 2u);
    EXPECT_EQ(out, (std::vector<uint8_t>{2, 0x93, 0xFA}));
}

TEST_F(BiffTest, FormatCodesToNumberFormats) {
    NumberFormatRec f;
    CodeToNumberFormat(u"#,##0.00;[Red](#,##0.00)", f);
    EXPECT_EQ(f.kind, uint32_t(kFormatNumber));
    EXPECT_EQ(f.thousands, 1);
    EXPECT_EQ(f.decimals, 2);
    EXPECT_EQ(std::u16string(f.NegativePrefix()), u"(");
    EXPECT_EQ(std::u16string(f.NegativeSuffix()), u")");
    EXPECT_EQ(f.PositivePrefix(), nullptr);
    // f is reused for the next code, so its texts are released after each one.
    FreeNumberFormatTexts(f);

    // With a single section, the negative prefix is built from the positive one by putting "-" in
    // front of "$", and "%" appears as a suffix.
    CodeToNumberFormat(u"\"$\"0.0%", f);
    EXPECT_EQ(f.decimals, 1);
    EXPECT_EQ(f.percent, 1);
    EXPECT_EQ(std::u16string(f.PositivePrefix()), u"$");
    EXPECT_EQ(std::u16string(f.NegativePrefix()), u"-$");  // no negative section
    EXPECT_EQ(std::u16string(f.NegativeSuffix()), u"%");
    FreeNumberFormatTexts(f);

    // Leading zeros stay, and the code comes back as it was written.
    CodeToNumberFormat(u"dd/mm/yyyy hh:mm", f);
    EXPECT_EQ(f.kind, uint32_t(kFormatDateTime));
    EXPECT_EQ(std::u16string(f.DatePattern()), u"dd/MM/yyyy ");
    EXPECT_EQ(std::u16string(f.TimePattern()), u"HH:mm");
    EXPECT_EQ(NumberFormatToCode(f), u"dd/mm/yyyy hh:mm");
    FreeNumberFormatTexts(f);

    // Without a date part, DatePattern is null; "AM/PM" becomes "tt", and the lower-case h stays,
    // where the previous code's hh became HH.
    CodeToNumberFormat(u"h:mm AM/PM", f);
    EXPECT_EQ(f.DatePattern(), nullptr);
    EXPECT_EQ(std::u16string(f.TimePattern()), u"h:mm tt");
    FreeNumberFormatTexts(f);
}

// Codes real files carry, each shown as it says or as the nearest format we can show.
TEST_F(BiffTest, ExcelCodesReadAsTheNearestFormat) {
    // The cases show the nearest-format rule. Locale tags such as [$-809] and padding such as _)
    // or * leave nothing in the output. A parenthesised negative section keeps its parentheses.
    // [h] counts hours past 24, so 1.75 days shows as 42:00:00. 0.2736111 is 394/1440, which is
    // 6:34. A lone "mm:ss" reads mm as minutes.
    struct Case {
        const char16_t* code;
        const char16_t* shown;  // FormatValueText of `value`
        double value;
        bool date;
    } const cases[] = {
        {u"GENERAL", u"5.1", 5.1, false},
        {u"general", u"5.1", 5.1, false},
        {u"m/d/yy;@", u"8/10/07", 39304, true},
        {u"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", u"Friday, August 10, 2007", 39304, true},
        {u"DDDD\", \"MMMM\\ DD\", \"YYYY", u"Friday, August 10, 2007", 39304, true},
        {u"[$-809]dd\\ mmmm\\ yyyy", u"10 August 2007", 39304, true},
        {u"DD/MM/YYYY", u"03/07/1907", 2741, true},
        {u"HH:MM", u"06:34", 0.2736111111111111, true},
        {u"H:MM:SS\\ AM/PM", u"5:47:13 PM", 0.7411226851851852, true},
        {u"mm:ss", u"34:00", 0.2736111111111111, true},
        {u"[h]:mm", u"6:34", 0.2736111111111111, true},
        {u"\\$#,##0.00_)", u"$123,456.12", 123456.12, false},
        {u"\\$#,##0.00_);\\(\\$#,##0.00\\)", u"($123,456.12)", -123456.12, false},
        {u"0.00E+00", u"1.23E+05", 123456.12, false},
        {u"[h]:mm:ss", u"42:00:00", 1.75, true},
        {u"_-* #,##0.00\\ [$\u20AC-407]_-;\\-* #,##0.00\\ [$\u20AC-407]_-;_-* \\-??\\ [$\u20AC-407]_-;_-@_-",
         u"1.20 \u20AC", 1.2, false},
        {u"_-\"\u00A3\"* #,##0_-;\\-\"\u00A3\"* #,##0_-;_-\"\u00A3\"* \"-\"_-;_-@_-", u"-\u00A31,000", -1000, false},
        {u"0.0;@", u"2.5", 2.5, false},
        {u"@", u"2.5", 2.5, false},
    };
    WorkbookDoc* doc = CurrentSession().document;
    ASSERT_NE(doc, nullptr);
    for (const Case& c : cases) {
        NumberFormatRec f;
        CodeToNumberFormat(c.code, f);
        // FormatValueText takes a table index, not a record, so each format is interned into the
        // open workbook's table first; a negative index fails the case.
        const int32_t index = InternNumberFormat(doc->numberFormats, f, -1);
        ASSERT_GE(index, 0) << Utf16ToUtf8(c.code);
        CellValue v;
        // Date codes are only checked on values marked as dates; numbers stay plain numbers.
        if (c.date) v.SetDate(c.value);
        else v.SetNumber(c.value);
        std::u16string out;
        FormatValueText(v, index, 100, out);
        EXPECT_EQ(out, c.shown) << Utf16ToUtf8(c.code);
    }
}

TEST_F(BiffTest, NumberFormatsToFormatCodes) {
    struct Case {
        bool thousands;
        int decimals;
        const char16_t *pp, *ps, *np, *ns;
        const char16_t* code;
    } cases[] = {
        // Texts are escaped but for "%" and "$".
        {false, 0, nullptr, nullptr, u"-", nullptr, u"0;\\-0"},
        {true, 2, nullptr, nullptr, u"-", nullptr, u"#,##0.00;\\-#,##0.00"},
        {false, 2, nullptr, u"%", u"-", u"%", u"0.00%;\\-0.00%"},
        {true, 0, u"$", nullptr, u"($", u")", u"$#,##0;\\($#,##0\\)"},
        {true, 0, nullptr, nullptr, u"(", nullptr, u"#,##0"},  // the negative section is left out
        {false, 1, u"kg ", nullptr, u"-", nullptr, u"\\k\\g\\ 0.0;\\-0.0"},
    };
    for (const Case& c : cases) {
        NumberFormatRec f;
        MakeNumberFormat(f, false, c.thousands, c.decimals, c.pp, c.ps, c.np, c.ns);
        EXPECT_EQ(NumberFormatToCode(f), c.code);
        FreeNumberFormatTexts(f);
    }
    NumberFormatRec t;
    // A text format writes back as "@", the code files use for text.
    MakeTextFormat(t);
    EXPECT_EQ(NumberFormatToCode(t), u"@");
}

TEST_F(BiffTest, FunctionMapMatchesTheFunctionTable) {
    // Each mapped BIFF number must lead to an existing worksheet function with the same argument
    // bounds, and must map back to itself, so the two directions invert each other on the mapped
    // entries.
    int supported = 0;
    for (int i = 0; i < kBiffFunctionCount; ++i) {
        const BiffFunction& f = BiffFunctionOf(i);
        if (f.ownId == kBiffNoFunction) continue;
        ++supported;
        const FunctionEntry* e = FunctionEntryAt(f.ownId);
        ASSERT_NE(e, nullptr) << i;
        EXPECT_TRUE(IsWorksheetFunction(f.ownId)) << i;
        EXPECT_EQ(f.minArgs, e->minArgs) << i;
        EXPECT_EQ(f.maxArgs, e->maxArgs) << i;
        EXPECT_EQ(BiffNumberOfFunction(f.ownId), i);
    }
    int numbered = 0;
    // The back-mapping is one to one, so equal counts mean that every function with a BIFF number
    // in the table is reached from the map.
    for (int32_t id = 0; id < kFunctionCount; ++id) numbered += FunctionTable[id].biffNumber != kNoBiffNumber;
    EXPECT_EQ(supported, numbered);
    EXPECT_GE(supported, 128);
    EXPECT_EQ(BiffFunctionOf(13).ownId, kBiffNoFunction);  // Dollar
    // Numbers outside the map give the no-function entry rather than an out-of-range read.
    EXPECT_EQ(BiffFunctionOf(-1).ownId, kBiffNoFunction);
    EXPECT_EQ(BiffFunctionOf(kBiffFunctionCount).ownId, kBiffNoFunction);
    EXPECT_EQ(BiffNumberOfFunction(kFnIf), 1);
    // A command has no BIFF number, and -1 marks that.
    EXPECT_EQ(BiffNumberOfFunction(kCmdSetCell), -1);
}

// The numbers files hold: BIFF number, our function, and which arguments
// (first, second, the rest) BIFF passes as references.
TEST_F(BiffTest, FunctionMapKeepsEveryNumberAndReferenceClass) {
    // refs holds one character per argument class, in the order first, second, rest; "r" means
    // passed as a reference.
    struct Pin {
        int number;
        int32_t ownId;
        const char* refs;
    } pins[] = {
        {0, 1, "rrr"},     {1, 37, "-rr"},    {2, 76, "---"},    {3, 43, "---"},    {4, 3, "rrr"},
        {5, 5, "rrr"},     {6, 7, "rrr"},     {7, 6, "rrr"},     {8, 126, "r--"},   {9, 127, "r--"},
        {10, 79, "---"},   {11, 84, "-rr"},   {12, 35, "rrr"},   {15, 8, "---"},    {16, 9, "---"},
        {17, 10, "---"},   {18, 11, "---"},   {19, 14, "---"},   {20, 22, "---"},   {21, 23, "---"},
        {22, 15, "---"},   {23, 16, "---"},   {24, 0, "---"},    {25, 24, "---"},   {26, 17, "---"},
        {27, 25, "---"},   {29, 125, "r--"},  {30, 92, "---"},   {31, 81, "---"},   {32, 38, "---"},
        {33, 80, "---"},   {36, 18, "---"},   {37, 19, "---"},   {38, 20, "---"},   {39, 89, "---"},
        {40, 112, "r-r"},  {41, 111, "r-r"},  {42, 113, "r-r"},  {43, 114, "r-r"},  {44, 115, "r-r"},
        {45, 118, "r-r"},  {46, 33, "rrr"},   {47, 119, "r-r"},  {56, 32, "---"},   {57, 26, "---"},
        {58, 29, "---"},   {59, 27, "---"},   {60, 31, "---"},   {62, 97, "r--"},   {63, 82, "---"},
        {64, 106, "-r-"},  {65, 47, "---"},   {66, 48, "---"},   {67, 49, "---"},   {68, 50, "---"},
        {69, 51, "---"},   {70, 52, "---"},   {71, 53, "---"},   {72, 54, "---"},   {73, 55, "---"},
        {74, 98, "---"},   {76, 105, "r--"},  {77, 104, "r--"},  {97, 83, "---"},   {98, 12, "---"},
        {99, 13, "---"},   {101, 101, "-r-"}, {102, 100, "-r-"}, {105, 78, "r--"},  {109, 61, "---"},
        {111, 74, "---"},  {112, 70, "---"},  {113, 71, "---"},  {114, 93, "---"},  {115, 39, "---"},
        {116, 40, "---"},  {117, 41, "---"},  {119, 72, "---"},  {120, 91, "---"},  {121, 73, "---"},
        {124, 90, "---"},  {126, 75, "---"},  {127, 46, "---"},  {128, 45, "---"},  {129, 42, "---"},
        {130, 108, "---"}, {131, 107, "---"}, {140, 109, "---"}, {141, 110, "---"}, {142, 95, "---"},
        {143, 94, "---"},  {144, 96, "---"},  {167, 28, "---"},  {168, 30, "---"},  {169, 2, "rrr"},
        {183, 4, "rrr"},   {184, 67, "---"},  {189, 117, "r-r"}, {190, 77, "---"},  {193, 36, "rrr"},
        {194, 34, "rrr"},  {195, 120, "r-r"}, {196, 121, "r-r"}, {197, 63, "---"},  {198, 44, "---"},
        {199, 116, "r-r"}, {212, 85, "---"},  {213, 86, "---"},  {221, 99, "---"},  {229, 56, "---"},
        {230, 57, "---"},  {231, 58, "---"},  {232, 64, "---"},  {233, 65, "---"},  {234, 66, "---"},
        {235, 122, "r-r"}, {276, 69, "---"},  {279, 87, "---"},  {285, 62, "---"},  {288, 21, "---"},
        {298, 88, "---"},  {299, 68, "---"},  {337, 102, "---"}, {342, 59, "---"},  {343, 60, "---"},
        {345, 123, "r-r"}, {346, 124, "r-r"}, {347, 103, "r--"},

    };
    int pinned = 0;
    for (const Pin& p : pins) {
        const BiffFunction& f = BiffFunctionOf(p.number);
        EXPECT_EQ(f.ownId, p.ownId) << p.number;
        EXPECT_EQ(f.firstIsRef, p.refs[0] == 'r') << p.number;
        EXPECT_EQ(f.secondIsRef, p.refs[1] == 'r') << p.number;
        EXPECT_EQ(f.restAreRefs, p.refs[2] == 'r') << p.number;
        ++pinned;
    }
    // This checks that the table literal holds 128 pins, the least number of supported functions
    // the previous test demands.
    EXPECT_EQ(pinned, 128);
}

TEST_F(BiffTest, TokensTranslateAsTheCompilerWouldCompile) {
    // Every case is translated and compiled at B3, so relative references must come out with the
    // same offsets. The last case has no text, and the loop skips it.
    const CellPos b3{2, 1, 0};
    struct Case {
        std::vector<uint8_t> tokens;
        const char16_t* text;
    } cases[] = {
        // A relative ptgRef two rows above: row offset -2 (modulo the row count) with bit 15.
        {{0x44, 0, 0, 1, 0xC0}, u"=B1"},
        {{0x44, 0, 0, 1, 0x00, 0x1E, 2, 0, 0x05}, u"=$B$1*2"},
        // An area, a sum through ptgAttr, a string and a percent.
        {{0x25, 0, 0, 9, 0, 0, 0xC0, 0, 0xC0, 0x19, 0x10, 0, 0}, u"=Sum(A1:A10)"},
        {{0x17, 2, 0, 'h', 'i', 0x1E, 5, 0, 0x14, 0x08}, u"=\"hi\"&5%"},
        // Excel's If: condition, if-jump, then, goto, else, goto, the call.
        {{0x44, 0, 0,    0, 0xC0, 0x19, 0x02, 7, 0, 0x1E, 1, 0, 0x19, 0x08,
          10,   0, 0x1E, 2, 0,    0x19, 0x08, 3, 0, 0x42, 3, 1, 0},
         u"=If(A1,1,2)"},
        {{0x44, 0, 0, 0, 0xC0, 0x19, 0x02, 7, 0, 0x1E, 1, 0, 0x19, 0x08, 3, 0, 0x42, 2, 1, 0}, u"=If(A1,1)"},
        {{0x1D, 1, 0x1C, 0x07, 0x1F, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0x15}, nullptr},
    };
    for (const Case& c : cases) {
        if (!c.text) continue;
        EXPECT_EQ(Translated(c.tokens, b3), Compiled(c.text, b3)) << Utf16ToUtf8(c.text);
    }
    // The row offset form of the first case, byte for byte.
    std::vector<uint8_t> ref = Translated(cases[0].tokens, b3);
    // The program is one opcode byte followed by two little-endian words, row then column, which
    // the checks read from bytes 1–2 and 3–4.
    ASSERT_EQ(ref.size(), 6u);
    EXPECT_EQ(ref[1] | (ref[2] << 8), 0x3FFE);  // row offset -2
    EXPECT_EQ(ref[3] | (ref[4] << 8), 0xC000);  // both parts relative, column offset 0
}

TEST_F(BiffTest, UntranslatableTokensGiveNoProgramAndNoMessage) {
    const CellPos a1{0, 0, 0};
    std::vector<std::vector<uint8_t>> cases = {
        {0x1E, 1, 0, 0x41, 13, 0},                       // Dollar: a function we lack
        {0x1E, 1, 0, 0x1E, 2, 0, 0x10},                  // a union
        {0x16},                                          // a missing argument
        {0x44, 0, 0x50, 0, 0},                           // a row beyond our grid
        {0x44, 0, 0},                                    // a token cut short
        {0x42, 40, 4, 0},                                // Sum with more arguments than it takes
        {0x19, 0x04, 1, 0, 0, 0, 0, 0},                  // choose
        {0x1E, 1, 0, 0x19, 0x02, 50, 0, 0x42, 2, 1, 0},  // a jump past the end
        {0x3A, 0, 0, 0, 0, 0, 0},                        // a 3-D reference without sheets
    };
    for (const auto& tokens : cases) {
        // The error is cleared before each case, so a message left by one case cannot affect the
        // next. Every refusal must return null and leave no error pending.
        ClearAppError();
        EXPECT_EQ(PtgsToCode(CurrentSession(), a1, tokens.data(), tokens.size(), kBiff8, 1252, nullptr), nullptr);
        EXPECT_EQ(AppErrorPending(), 0);
    }
    // A cell formula falls back to the shared #N/A program.
    std::vector<uint8_t> dollar = cases[0];
    // For the same Dollar tokens, the cell-formula entry point returns the shared #N/A program
    // instead of null, again without recording an error.
    EXPECT_EQ(int32_t(FormulaFromPtgs(CurrentSession(), a1, dollar.data(), dollar.size(), kBiff8, 1252, nullptr, 0)),
              SharedErrorProgram());
    EXPECT_EQ(AppErrorPending(), 0);
}

TEST_F(BiffTest, WholeColumnAreasStopAtOurLastRow) {
    // A1:A65536 of a BIFF8 sheet.
    std::vector<uint8_t> tokens = {0x25, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0};
    std::vector<uint8_t> code = Translated(tokens, CellPos{0, 1, 0});
    // The file's last row is clamped to kLastRow instead of being refused, unlike the single
    // reference past the grid in the previous test.
    ASSERT_EQ(code.size(), 10u);
    EXPECT_EQ(code[5] | (code[6] << 8), kLastRow);
}

TEST_F(BiffTest, ThreeDReferencesMapTheFilesSheets) {
    BiffSheetRefs sheets;
    // externs maps a 3-D index to a first and last file sheet, and sheetIndex maps a file sheet to
    // ours. Index 1 gives {2,2}, and sheetIndex[2] is 1, so both sheet bytes are 1. Index 2 gives
    // sheet 1, which maps to -1 (the chart). Index 3 gives {-1,-1}.
    sheets.sheetIndex = {0, -1, 1};  // the second sheet of the file is a chart
    sheets.externs = {{0, 0}, {2, 2}, {1, 1}, {-1, -1}};
    // Only the 3-D index varies; its high byte and the row and column bytes stay 0.
    auto ref3d = [](uint16_t index) { return std::vector<uint8_t>{0x5A, uint8_t(index), 0, 0, 0, 0, 0}; };
    std::vector<uint8_t> code = Translated(ref3d(1), CellPos{}, kBiff8, &sheets);
    ASSERT_EQ(code.size(), 14u);
    EXPECT_EQ(code[0], kOpCell3D);
    EXPECT_EQ(code[3], 1);  // the file's third sheet is our second
    EXPECT_EQ(code[4], 1);
    EXPECT_TRUE(Translated(ref3d(2), CellPos{}, kBiff8, &sheets).empty());  // the chart
    EXPECT_TRUE(Translated(ref3d(3), CellPos{}, kBiff8, &sheets).empty());  // another workbook
    EXPECT_TRUE(Translated(ref3d(9), CellPos{}, kBiff8, &sheets).empty());  // no such entry
}

TEST_F(BiffTest, IfWritesBackWithItsCountAndBothJumps) {
    const CellPos b3{2, 1, 0};
    CommandStream s;
    ASSERT_EQ(CompileText(u"=If(A1,1,2)", s, b3, false), -1);
    uint8_t* blob = FinishCommandStream(s);
    std::vector<uint8_t> tokens;
    ASSERT_TRUE(CodeToPtgs(CurrentSession(), uint16_t(b3.col), uint16_t(b3.row), blob, tokens, true, false, 1252));
    // Numbers are written as ptgNum: compare the structure around them.
    ASSERT_GE(tokens.size(), 4u);
    EXPECT_EQ(tokens[0], 0x44);
    EXPECT_EQ(tokens[2], 0xC0);  // relative row and column: A1 seen from B3
    EXPECT_EQ(tokens[3], 0);
    EXPECT_EQ(tokens[4], 0x19);
    EXPECT_EQ(tokens[5], 0x02);
    // The call closes the tokens: 0x42, then 3 arguments, then function number 1, the BIFF number
    // of If checked above.
    EXPECT_EQ(tokens[tokens.size() - 4], 0x42);
    EXPECT_EQ(tokens[tokens.size() - 3], 3);
    EXPECT_EQ(tokens[tokens.size() - 2], 1);
    // And it reads back as the same program.
    uint8_t* back = PtgsToCode(CurrentSession(), b3, tokens.data(), tokens.size(), kBiff5, 1252, nullptr);
    EXPECT_EQ(Code(back), Code(blob));
    FreeCodeBlob(back);
    FreeCodeBlob(blob);
}

TEST_F(BiffTest, ProgramsWithoutABiffFormAreRefused) {
    CommandStream s;
    WriteOpU16(s, kOpSmallInt, 3);
    uint8_t* blob = FinishCommandStream(s);
    std::vector<uint8_t> tokens;
    // The program holds only a small-integer opcode, which CodeToPtgs refuses with false; only
    // that result is checked, not the contents of tokens.
    EXPECT_FALSE(CodeToPtgs(CurrentSession(), 0, 0, blob, tokens, true, false, 1252));
    FreeCodeBlob(blob);
}
