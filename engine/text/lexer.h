// The formula lexer: reads formulas, task texts, reference texts, typed cell
// input and criteria texts token by token. Errors are recorded as the
// application error (the first one wins); a token that records one ends the
// text (kind 0).
#pragma once
#include <cstdint>
#include <cstring>

#include "engine/model/apperror.h"
#include "engine/model/sheet.h"
#include "engine/model/value.h"
#include "platform/base/types.h"

enum TokenKind : int32_t {
    kTokEnd = 0,
    kTokStart = 1,  // set by LexerInit only
    kTokNumber = 2,
    kTokBool = 3,
    kTokDate = 4,
    kTokErrorLiteral = 5,
    kTokListSep = 6,
    kTokPlus = 7,
    kTokMinus = 8,
    kTokTimes = 9,
    kTokDivide = 10,
    kTokOpen = 11,
    kTokClose = 12,
    kTokAmpersand = 13,
    kTokEqual = 14,
    kTokBang = 15,
    kTokPower = 16,
    kTokPercent = 17,
    kTokGreater = 18,
    kTokLess = 19,
    kTokGreaterEqual = 20,
    kTokLessEqual = 21,
    kTokNotEqual = 22,
    kTokCell = 23,
    kTokRange = 24,
    kTokIdentifier = 25,
    kTokUnknownName = 26,
    kTokString = 27,
    kTokIf = 28,
    kTokThen = 29,
    kTokElse = 30,
    kTokEndKeyword = 31,
    kTokWhile = 32,
    kTokDo = 33,
    kTokElsif = 34,
};

// Subkinds of identifiers.
enum IdentifierKind : uint8_t {
    kIdentFunction = 0,
    kIdentSheet = 1,
    kIdentDefinedName = 2,
    kIdentVariable = 4,
    kIdentTask = 5,
};

// Errors the lexer records: AppErrorCode (engine/model/apperror.h).

constexpr int kLexValueUnits = 1024;
constexpr int kLexMaxLiteral = kLexValueUnits - 1;  // units of a string literal

// Date/time literal flags.
struct FormulaLexer {
    TokenKind kind = kTokStart;
    // Token value: double (number, date), u8 (boolean), u16 error code, a
    // NUL-terminated text, a PackedCell or CellRange, or for identifiers a u8
    // subkind and a u32 index. Read and written through the accessors.
    alignas(8) uint8_t value[kLexValueUnits * 2] = {};
    int32_t firstSheet = 0;
    int32_t lastSheet = 0;
    int32_t sheetFlag = 0;
    bool timeGiven = false;
    bool dateGiven = false;
    bool ampmGiven = false;
    bool secondsGiven = false;
    WCHAR* nameCopy = nullptr;  // private heap; see LexerFree
    bool defineFlag = false;
    const WCHAR* cursor = nullptr;
    const WCHAR* tokenStart = nullptr;
    CellPos origin;
    // The workbook whose names, variables, tasks and sheets the look-ups
    // search: LexerInit takes the current session's, a caller handed a
    // session puts its workbook here.
    const WorkbookDoc* book = nullptr;

    double Number() const {
        double d;
        std::memcpy(&d, value, sizeof d);
        return d;
    }
    bool Bool() const { return value[0] != 0; }
    uint16_t ErrorCode() const {
        uint16_t c;
        std::memcpy(&c, value, sizeof c);
        return c;
    }
    const WCHAR* Text() const { return reinterpret_cast<const WCHAR*>(value); }
    PackedCell Cell() const {
        PackedCell c;
        std::memcpy(&c.row, value, 2);
        std::memcpy(&c.col, value + 2, 2);
        return c;
    }
    CellRange Range() const {
        CellRange r;
        std::memcpy(&r.row1, value, 2);
        std::memcpy(&r.col1, value + 2, 2);
        std::memcpy(&r.row2, value + 4, 2);
        std::memcpy(&r.col2, value + 6, 2);
        return r;
    }
    uint8_t Subkind() const { return value[0]; }
    uint32_t Index() const {
        uint32_t i;
        std::memcpy(&i, value + 1, sizeof i);
        return i;
    }
};

// Cursor at text, origin copied, kind 1 (so the first LexerNext does not
// report an unexpected end), define flag 0.
void LexerInit(FormulaLexer& lexer, const WCHAR* text, const CellPos& origin);
// Reads the next token. Any recorded error makes the kind 0; always clears
// the define flag.
void LexerNext(FormulaLexer& lexer);
// Frees the name copy kept for a new task variable.
void LexerFree(FormulaLexer& lexer);
bool IsNameChar(WCHAR c);
// Whether a name written unquoted would be read as something else: a
// reference (or one followed by more), a truth value, a function, a keyword,
// a defined name, a variable or a task. Sheet names that would are quoted.
bool NameReadAsOtherToken(const WCHAR* name);

// The sheet of `book` with that name (any letter case), -1 when there is
// none or no workbook.
int32_t FindDocumentSheet(const WorkbookDoc* book, const WCHAR* name);

// Names the lexer looks up in parts of the engine that answer them (function
// table, and the defined names, task variables, tasks and sheets of the
// lexer's workbook, FormulaLexer::book, handed to them). Each returns the
// index, or -1 for none; a lookup not set answers -1. The name is `length`
// units at `name`, not terminated. A defined name is looked up as the sheet
// of the origin sees it (its own names first).
struct LexerLookups {
    int32_t (*function)(const WCHAR* name, int length) = nullptr;
    int32_t (*definedName)(const WorkbookDoc* book, const WCHAR* name, int length, int32_t sheet) = nullptr;
    int32_t (*variable)(const WorkbookDoc* book, const WCHAR* name, int length) = nullptr;
    int32_t (*task)(const WorkbookDoc* book, const WCHAR* name, int length) = nullptr;
    // Sheets, compared case-insensitively; the name is terminated here.
    int32_t (*sheet)(const WorkbookDoc* book, const WCHAR* name) = FindDocumentSheet;
};
LexerLookups& TheLexerLookups();

// Reads a reference text: an optional sheet prefix (one sheet or
// "first:last", optionally quoted) with "!", then a cell or an area. Parts
// without "$" read as absolute coordinates. False for anything else; a sheet
// prefix without "!" also records kErrBangExpected. Text after the reference is not
// examined; with end, a reference read sets *end to the unit after it.
bool ParseRefText(const WCHAR* text, SheetRange& out, const WCHAR** end = nullptr);
