/*
 * Reads formula text one token at a time: LexerNext skips white space, picks a reader by the first
 * character, and each reader sets the token kind and packs the token's value into the lexer's
 * value bytes in the layout its accessors read back. A reader that meets bad text calls Fail,
 * which records the application error and ends the text. Identifiers try a cell reference first,
 * then dotted function names, truth values, functions, keywords, defined names, variables and
 * tasks, then sheet names, and otherwise become an unknown name. Names are answered through the
 * shared lookup table, whose entries may be unset. ParseRefText and NameReadAsOtherToken run the
 * same readers on a lexer of their own with its origin at A1.
 */
#include "engine/text/lexer.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <string>

#include "engine/model/apperror.h"
#include "engine/text/datetime.h"
#include "engine/model/heap.h"
#include "engine/model/locale.h"
#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "platform/kernel/clock.h"
#include "engine/model/session.h"

namespace {

// Digit accumulators stop here instead of overflowing; every use rejects a
// value this large.
constexpr int32_t kSaturated = 1'000'000'000;

// The result never passes kSaturated, so an int32 cannot overflow however many digits follow. The
// test is conservative: 99,999,999 followed by 9 already gives kSaturated.
int32_t Accumulate(int32_t value, int digit) {
    if (value >= (kSaturated - digit) / 10) return kSaturated;
    return value * 10 + digit;
}

// Only the kind changes here; the cursor stays where the failing reader left it.
void Fail(FormulaLexer& lx, int32_t code) {
    SetAppError(code);
    lx.kind = kTokEnd;
}

void PutNumber(FormulaLexer& lx, double d) { std::memcpy(lx.value, &d, sizeof d); }
void PutU16(FormulaLexer& lx, uint16_t v) { std::memcpy(lx.value, &v, sizeof v); }
void PutIdentifier(FormulaLexer& lx, uint8_t subkind, uint32_t index) {
    lx.value[0] = subkind;
    std::memcpy(lx.value + 1, &index, sizeof index);
}
// Corners go to byte offsets 0, 2, 4 and 6 as row1, col1, row2, col2, the order
// FormulaLexer::Range reads them back in.
void PutCells(FormulaLexer& lx, PackedCell a, PackedCell b) {
    std::memcpy(lx.value, &a.row, 2);
    std::memcpy(lx.value + 2, &a.col, 2);
    std::memcpy(lx.value + 4, &b.row, 2);
    std::memcpy(lx.value + 6, &b.col, 2);
}

bool IsAsciiLetter(WCHAR c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// One cell of a reference at the cursor; 0 or the error code (nothing is
// recorded here: the identifier path discards these errors).
int32_t ReadCell(FormulaLexer& lx, PackedCell& cell) {
    const WCHAR* p = lx.cursor;
    bool columnAbsolute = false, rowAbsolute = false;
    if (*p == u'$') {
        columnAbsolute = true;
        ++p;
    }
    if (!IsAsciiLetter(*p)) return kErrColumnExpected;
    int32_t column = 0;
    for (; IsAsciiLetter(*p); ++p) {
        int letter = (ToUpper16(*p) - u'A') + 1;
        // The letters count from 1 ("A" is 1, "AA" is 27). Past 1000 the value stops growing, so a
        // long run of letters cannot overflow and still fails the column check below.
        column = column > 1000 ? column : column * 26 + letter;
    }
    if (column > kColumnCount) return kErrInvalidColumn;
    if (*p == u'$') {
        rowAbsolute = true;
        ++p;
    }
    // A row starting with 0 is refused, so "A0" and "A01" are not cells.
    if (!IsDigit16(*p) || *p == u'0') return kErrRowExpected;
    int32_t row = 0;
    for (; IsDigit16(*p); ++p) row = Accumulate(row, *p - u'0');
    if (row > kRowCount) return kErrRowTooBig;
    --column;
    --row;
    uint16_t colWord, rowWord;
    // A relative column is stored as its offset from the origin, kept to 8 bits, with
    // kColumnRelative set. For example, column B (1) seen from origin column F (5) gives (1 - 5) &
    // 0xFF = 252.
    if (columnAbsolute) colWord = uint16_t(column);
    else colWord = uint16_t(((column - lx.origin.col) & 0xFF) | kColumnRelative);
    if (rowAbsolute) {
        rowWord = uint16_t(row);
    } else {
        // A relative row keeps a 14-bit offset, and its flag goes on the column word. For example,
        // row 3 (2) seen from origin row 10 gives (2 - 10) & 0x3FFF = 16376.
        rowWord = uint16_t((row - lx.origin.row) & 0x3FFF);
        colWord |= kRowRelative;
    }
    cell = PackedCell{rowWord, colWord};
    // The cursor moves only on success, so an error leaves it where the cell started.
    lx.cursor = p;
    return 0;
}

// A reference: one cell, or two joined by ":" or "..".
int32_t ReadReference(FormulaLexer& lx) {
    PackedCell first, second;
    if (int32_t e = ReadCell(lx, first)) return e;
    const WCHAR* p = lx.cursor;
    // ".." is taken as a second way to join the two corners.
    if (*p == u':' || (p[0] == u'.' && p[1] == u'.')) {
        lx.cursor = p + (*p == u':' ? 1 : 2);
        if (int32_t e = ReadCell(lx, second)) return e;
        PutCells(lx, first, second);
        lx.kind = kTokRange;
    } else {
        // A single cell is stored as a range whose two corners are the same.
        PutCells(lx, first, first);
        lx.kind = kTokCell;
    }
    return 0;
}

// On return, p sits past the digits and `any` says whether there was at least one.
int32_t ReadDigits(const WCHAR*& p, bool& any) {
    int32_t v = 0;
    any = false;
    for (; IsDigit16(*p); ++p) {
        v = Accumulate(v, *p - u'0');
        any = true;
    }
    return v;
}

void SkipBlanks(const WCHAR*& p) {
    while (*p == u' ') ++p;
}

// A date or time literal at the cursor. Returns false, cursor untouched, when
// the text is not one; true when one was read (or an error recorded).
bool ReadDateTime(FormulaLexer& lx, const LocaleInfo& loc) {
    const WCHAR* p = lx.cursor;
    bool any;
    int32_t a = ReadDigits(p, any);
    // A time with no date keeps the date 1899-12-30.
    int32_t year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
    bool timePart = false, datePart = false, ampm = false, seconds = false;
    // A number followed directly by the time separator starts a time, as in "9:30".
    if (*p == loc.timeSeparator) {
        hour = a;
        timePart = true;
    } else {
        // "12/" not followed by a digit and "12/5" without a second separator are not dates. The
        // cursor is untouched, so the caller reads them as a number and an operator.
        if (*p != loc.dateSeparator || !IsDigit16(p[1])) return false;
        ++p;
        int32_t b = ReadDigits(p, any);
        if (*p != loc.dateSeparator) return false;
        ++p;
        datePart = true;
        int32_t c = ReadDigits(p, any);
        // With no year, as in "3/4/", the current year is used, and the two parts are taken as day
        // and month only under day-month-year order.
        if (any) {
            switch (loc.shortDateOrder) {
                case kOrderMDY: month = a, day = b, year = c; break;
                case kOrderDMY: day = a, month = b, year = c; break;
                case kOrderYMD: year = a, month = b, day = c; break;
                // An unknown order leaves the default date.
                default: break;
            }
        } else {
            SYSTEMTIME now{};
            GetLocalTime(&now);
            year = now.wYear;
            if (loc.shortDateOrder == kOrderDMY) day = a, month = b;
            else month = a, day = b;
        }
        // A time after a date counts only when blanks and then digits lead up to the time
        // separator. Otherwise p stays just after the date.
        const WCHAR* q = p;
        SkipBlanks(q);
        const WCHAR* h = q;
        int32_t hv = ReadDigits(h, any);
        if (any && *h == loc.timeSeparator) {
            hour = hv;
            p = h;
            timePart = true;
        }
    }
    if (timePart) {
        // On both paths, p points at the time separator here.
        ++p;  // the time separator
        minute = ReadDigits(p, any);
        if (!any) {
            Fail(lx, kErrInvalidDateTime);
            return true;
        }
        if (*p == loc.timeSeparator) {
            ++p;
            second = ReadDigits(p, any);
            if (!any) {
                Fail(lx, kErrInvalidDateTime);
                return true;
            }
            seconds = true;
        }
        // An AM/PM word may follow after blanks. It is made of letters and dots and must match the
        // locale's designator whole, in any letter case.
        const WCHAR* w = p;
        SkipBlanks(w);
        const WCHAR* wordStart = w;
        while (IsAlpha16(*w) || *w == u'.') ++w;
        size_t length = size_t(w - wordStart);
        auto matches = [&](const WCHAR* designator) {
            return length > 0 && wcslen(designator) == length && _wcsnicmp(wordStart, designator, length) == 0;
        };
        if (matches(loc.am)) {
            // 12 AM becomes hour 0, and 12 PM stays 12 (0 + 12). "1:05 pm" gives hour 13.
            if (hour == 12) hour = 0;
            ampm = true;
            p = w;
        } else if (matches(loc.pm)) {
            if (hour == 12) hour = 0;
            hour += 12;
            ampm = true;
            p = w;
        }
    }
    // Two-digit years below 30 go to the 2000s and the rest to the 1900s, so "3/4/29" is in 2029
    // and "3/4/30" in 1930.
    if (datePart && year < 100) year += year < 30 ? 2000 : 1900;
    double serial = 0;
    // The cursor moves past the literal before the conversion, so it also moves when the
    // conversion fails.
    lx.cursor = p;
    if (!DateToSerial(year, month, day, hour, minute, second, serial, true)) {
        Fail(lx, kErrInvalidDateTime);
        return true;
    }
    lx.kind = kTokDate;
    PutNumber(lx, serial);
    lx.timeGiven = timePart;
    lx.dateGiven = datePart;
    lx.ampmGiven = ampm;
    lx.secondsGiven = seconds;
    return true;
}

void ReadNumber(FormulaLexer& lx) {
    const LocaleInfo& loc = TheLocale();
    // Dates and times are tried first, so "1:30" and "3/4/5" never reach the number reader.
    if (ReadDateTime(lx, loc)) return;
    const WCHAR* p = lx.cursor;
    std::string text;
    // The text is copied to a narrow string with "." for the locale's decimal separator, because
    // from_chars reads only that form.
    for (; IsDigit16(*p); ++p) text += char(*p);
    if (*p == loc.decimalSeparator) {
        text += '.';
        for (++p; IsDigit16(*p); ++p) text += char(*p);
    }
    bool negativeExponent = false;
    // An "e" is an exponent only when digits follow it, optionally after a sign. "2e" reads as 2
    // and leaves "e" for the next token.
    if ((*p == u'e' || *p == u'E') && (IsDigit16(p[1]) || ((p[1] == u'+' || p[1] == u'-') && IsDigit16(p[2])))) {
        text += 'e';
        ++p;
        if (*p == u'+' || *p == u'-') {
            negativeExponent = *p == u'-';
            text += char(*p++);
        }
        for (; IsDigit16(*p); ++p) text += char(*p);
    }
    lx.cursor = p;
    // A decimal separator with no digits around it is no number.
    if (text == ".") {
        Fail(lx, kErrUnexpectedChar);
        return;
    }
    double d = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    // A value too large ("1e400") fails. One too small to hold ("1e-400") is read as 0.
    if (r.ec == std::errc::result_out_of_range) {
        if (!negativeExponent) {
            Fail(lx, kErrNumberOutOfBounds);
            return;
        }
        d = 0;  // too small to hold: zero
    } else if (r.ec != std::errc() || !std::isfinite(d)) {
        Fail(lx, kErrNumberOutOfBounds);
        return;
    }
    lx.kind = kTokNumber;
    PutNumber(lx, d);
}

// A doubled quote inside the literal stands for one quote: "a""b" gives a"b.
void ReadString(FormulaLexer& lx) {
    const WCHAR* p = lx.cursor + 1;
    WCHAR* out = reinterpret_cast<WCHAR*>(lx.value);
    int n = 0;
    for (;;) {
        if (*p == 0) {
            Fail(lx, kErrStringUnterminated);
            return;
        }
        if (*p == u'"') {
            if (p[1] != u'"') break;
            ++p;
        }
        // At most kLexMaxLiteral units fit, which leaves room in value for the terminator.
        if (n >= kLexMaxLiteral) {
            Fail(lx, kErrTooComplex);
            return;
        }
        out[n++] = *p++;
    }
    out[n] = 0;
    lx.cursor = p + 1;
    lx.kind = kTokString;
}

// A sheet name at p: quoted (up to the closing apostrophe or ":") or name
// characters; cut at 39 units. Returns the sheet index or -1.
int32_t ReadSheetName(const WorkbookDoc* book, const WCHAR*& p, bool quoted) {
    // Names longer than kSheetNameMax are cut there, not refused. A quoted name also stops at ":"
    // so that 'First:Last' gives two names.
    WCHAR name[kSheetNameMax + 1];
    int n = 0;
    if (quoted) {
        for (; *p && *p != u'\'' && *p != u':'; ++p)
            if (n < kSheetNameMax) name[n++] = *p;
    } else {
        for (; IsNameChar(*p); ++p)
            if (n < kSheetNameMax) name[n++] = *p;
    }
    name[n] = 0;
    if (n == 0) return -1;
    // With the sheet lookup unset, no sheet is found.
    auto lookup = TheLexerLookups().sheet;
    return lookup ? lookup(book, name) : -1;
}

void ReadSheetIdentifier(FormulaLexer& lx) {
    // The reader starts again from the token's start, because ReadIdentifier may already have
    // moved the cursor.
    const WCHAR* p = lx.tokenStart;
    bool quoted = *p == u'\'';
    if (quoted) ++p;
    int32_t first = ReadSheetName(lx.book, p, quoted);
    if (first < 0) {
        Fail(lx, kErrSheetNameExpected);
        return;
    }
    int32_t last = first;
    if (*p == u':') {
        ++p;
        last = ReadSheetName(lx.book, p, quoted);
        if (last < 0) {
            Fail(lx, kErrSheetNameExpected);
            return;
        }
    }
    // The bounds are put in order, so a prefix naming the later sheet first gives the same span.
    if (first > last) std::swap(first, last);
    // One closing apostrophe covers both names of a quoted span.
    if (quoted && *p == u'\'') ++p;
    lx.cursor = p;
    lx.firstSheet = first;
    lx.lastSheet = last;
    lx.sheetFlag = 0;
    lx.kind = kTokIdentifier;
    PutIdentifier(lx, kIdentSheet, uint32_t(first));
}

// Matches only when the whole word has the given length, compared in any letter case.
bool NameIs(const WCHAR* name, int length, const WCHAR* word) {
    return int(wcslen(word)) == length && _wcsnicmp(name, word, size_t(length)) == 0;
}

// The identifier at start read as a truth value, a function, a keyword or one
// of the named things (defined name, variable, task); false when it is none.
// Whether the word at start is called: "(" follows it, blanks aside.
bool CalledName(const WCHAR* start, int length) {
    const WCHAR* p = start + length;
    SkipBlanks(p);
    return *p == u'(';
}

// The kinds are tried in a fixed order and the first match wins. A defined name spelled like a
// keyword therefore reads as the keyword, and a name that is both a variable and a task reads as
// the variable. On false, lx.kind is left as it was.
bool ReadKnownName(FormulaLexer& lx, const WCHAR* start, int length) {
    if (NameIs(start, length, u"true") || NameIs(start, length, u"false")) {
        lx.kind = kTokBool;
        // Only "true" and "false" reach here, so the first letter tells them apart.
        lx.value[0] = (*start == u't' || *start == u'T') ? 1 : 0;
        return true;
    }
    const LexerLookups& look = TheLexerLookups();
    if (look.function) {
        int32_t id = look.function(start, length);
        // A word that names a function and is not called is a defined name
        // or a variable when one has that name: a workbook may hold one
        // named before a function of that name was added.
        if (id >= 0 && !CalledName(start, length)) {
            if (look.definedName && look.definedName(lx.book, start, length, lx.origin.sheet) >= 0) id = -1;
            if (look.variable && look.variable(lx.book, start, length) >= 0) id = -1;
        }
        if (id >= 0) {
            lx.kind = kTokIdentifier;
            PutIdentifier(lx, kIdentFunction, uint32_t(id));
            return true;
        }
    }
    static constexpr struct {
        const WCHAR* text;
        TokenKind kind;
    } kKeywords[] = {{u"if", kTokIf},       {u"then", kTokThen}, {u"else", kTokElse},  {u"end", kTokEndKeyword},
                     {u"while", kTokWhile}, {u"do", kTokDo},     {u"elsif", kTokElsif}};
    for (const auto& keyword : kKeywords) {
        if (NameIs(start, length, keyword.text)) {
            lx.kind = keyword.kind;
            return true;
        }
    }
    struct Named {
        int32_t (*find)(const WorkbookDoc*, const WCHAR*, int);
        uint8_t subkind;
    };
    if (look.definedName) {
        // Defined names are looked up as the origin's sheet sees them.
        if (int32_t index = look.definedName(lx.book, start, length, lx.origin.sheet); index >= 0) {
            lx.kind = kTokIdentifier;
            PutIdentifier(lx, kIdentDefinedName, uint32_t(index));
            return true;
        }
    }
    const Named named[] = {{look.variable, kIdentVariable}, {look.task, kIdentTask}};
    for (const Named& n : named) {
        if (!n.find) continue;
        int32_t index = n.find(lx.book, start, length);
        if (index >= 0) {
            lx.kind = kTokIdentifier;
            PutIdentifier(lx, n.subkind, uint32_t(index));
            return true;
        }
    }
    return false;
}

void ReadIdentifier(FormulaLexer& lx) {
    const WCHAR* start = lx.tokenStart;
    // Reference-shaped words such as "AB12" are always cells, never names.
    if (ReadReference(lx) == 0) return;
    // A range whose second corner failed, as in "A1:foo", has already moved the cursor past "A1:",
    // so it is reset.
    lx.cursor = start;
    const WCHAR* p = start;
    while (IsNameChar(*p)) ++p;
    int length = int(p - start);
    const LexerLookups& look = TheLexerLookups();
    // Quoted text can only be a sheet.
    if (*start != u'\'') {
        // A function's name may have dotted parts (Error.Type).
        if (*p == u'.' && look.function) {
            const WCHAR* q = p;
            while (*q == u'.' && IsNameChar(q[1])) {
                ++q;
                while (IsNameChar(*q)) ++q;
            }
            // The dotted form is kept only when the whole dotted text names a function. Otherwise
            // the name ends before the first dot.
            if (q != p && look.function(start, int(q - start)) >= 0) {
                p = q;
                length = int(p - start);
            }
        }
        lx.cursor = p;
        if (ReadKnownName(lx, start, length)) return;
    }
    bool sheet = *start == u'\'';
    // An unquoted word is a sheet when a sheet has that name. A word longer than kSheetNameMax is
    // never looked up.
    if (!sheet && length > 0 && look.sheet) {
        WCHAR name[kSheetNameMax + 1];
        int n = length < kSheetNameMax ? length : kSheetNameMax;
        std::memcpy(name, start, size_t(n) * sizeof(WCHAR));
        name[n] = 0;
        sheet = length <= kSheetNameMax && look.sheet(lx.book, name) >= 0;
    }
    if (sheet) {
        ReadSheetIdentifier(lx);
        return;
    }
    lx.kind = kTokUnknownName;
    // When the caller set the define flag, a copy of the unknown name is kept in nameCopy,
    // replacing any earlier one, until LexerFree.
    if (lx.defineFlag) {
        HeapFreeBlock(lx.nameCopy);
        lx.nameCopy = StrDupSized(start, size_t(length));
    }
}

}  // namespace

int32_t FindDocumentSheet(const WorkbookDoc* book, const WCHAR* name) {
    return book ? WorkbookFindSheet(*book, name) : -1;
}

LexerLookups& TheLexerLookups() {
    static LexerLookups lookups;
    return lookups;
}

bool IsNameChar(WCHAR c) { return IsAlpha16(c) || IsDigit16(c) || c == u'_'; }

// A reference read counts even when more text follows it. The known-name test then covers only the
// leading name characters.
bool NameReadAsOtherToken(const WCHAR* name) {
    if (!name || !*name) return false;
    FormulaLexer lx;
    LexerInit(lx, name, CellPos{});
    if (ReadReference(lx) == 0) return true;
    const WCHAR* p = name;
    while (IsNameChar(*p)) ++p;
    return ReadKnownName(lx, name, int(p - name));
}

void LexerInit(FormulaLexer& lx, const WCHAR* text, const CellPos& origin) {
    // A null text reads as an empty one.
    lx.cursor = text ? text : u"";
    lx.tokenStart = lx.cursor;
    lx.origin = origin;
    lx.book = CurrentSession().document;
    lx.kind = kTokStart;
    lx.defineFlag = false;
}

void LexerFree(FormulaLexer& lx) {
    HeapFreeBlock(lx.nameCopy);
    lx.nameCopy = nullptr;
}

void LexerNext(FormulaLexer& lx) {
    // The flag applies to this one call: it is read, cleared, and handed only to an identifier
    // read.
    bool define = lx.defineFlag;
    lx.defineFlag = false;
    // Asking for a token after the end records an error instead of reading again.
    if (lx.kind == kTokEnd) {
        SetAppError(kErrUnexpectedEnd);
        return;
    }
    const WCHAR* p = lx.cursor;
    while (*p == u' ' || *p == u'\t' || *p == u'\r' || *p == u'\n') ++p;
    lx.cursor = p;
    lx.tokenStart = p;
    const LocaleInfo& loc = TheLocale();
    WCHAR c = *p;
    // One character each, with its kind below.
    static const WCHAR kOperators[] = u"+-*/()&=!^%><";
    static constexpr TokenKind kOperatorKinds[] = {
        kTokPlus,  kTokMinus, kTokTimes, kTokDivide,  kTokOpen,    kTokClose, kTokAmpersand,
        kTokEqual, kTokBang,  kTokPower, kTokPercent, kTokGreater, kTokLess,
    };
    // Keeps the two tables the same length, since a character's position picks its kind.
    static_assert(std::size(kOperatorKinds) == std::size(kOperators) - 1);
    if (c == 0) {
        lx.kind = kTokEnd;
    } else if (c == u'!' && p[1] == u'!') {
        const WCHAR* q = p + 2;
        while (IsNameChar(*q)) ++q;
        int length = int(q - (p + 2));
        lx.cursor = q;
        if (NameIs(p + 2, length, u"NA")) {
            lx.kind = kTokErrorLiteral;
            PutU16(lx, 42);
        } else if (NameIs(p + 2, length, u"Ref")) {
            lx.kind = kTokErrorLiteral;
            PutU16(lx, 23);
        } else {
            Fail(lx, kErrUnexpectedChar);
        }
    } else if (const WCHAR* op = wcschr(kOperators, c); op && c) {
        lx.kind = kOperatorKinds[op - kOperators];
        lx.cursor = p + 1;
        // The two-character operators ">=", "<=" and "<>" take the place of their first character.
        if (c == u'>' && p[1] == u'=') lx.kind = kTokGreaterEqual, lx.cursor = p + 2;
        else if (c == u'<' && p[1] == u'=') lx.kind = kTokLessEqual, lx.cursor = p + 2;
        else if (c == u'<' && p[1] == u'>') lx.kind = kTokNotEqual, lx.cursor = p + 2;
    } else if (c == u'$') {
        // A "$" can start only a reference, so here a failed read is recorded, whereas the
        // identifier path discards it.
        if (int32_t e = ReadReference(lx)) Fail(lx, e);
    } else if (IsAlpha16(c) || c == u'_' || c == u'\'') {
        lx.defineFlag = define;  // the identifier reads it
        ReadIdentifier(lx);
        lx.defineFlag = false;
    } else if (IsDigit16(c) || c == loc.decimalSeparator) {
        ReadNumber(lx);
    } else if (c == u'"') {
        ReadString(lx);
    } else if (c == loc.listSeparator) {
        lx.kind = kTokListSep;
        lx.cursor = p + 1;
    } else {
        Fail(lx, kErrUnexpectedChar);
    }
    if (AppErrorPending()) lx.kind = kTokEnd;
}

bool ParseRefText(const WCHAR* text, SheetRange& out, const WCHAR** end) {
    out.firstSheet = kNoFirstSheet;
    out.lastSheet = kNoLastSheet;
    out.reserved = 0;
    // Only a missing "!" leaves an error behind; what the lexer records only
    // means the text is no reference.
    AppError& error = TheAppError();
    int32_t saved = error.code;
    error.code = 0;
    bool bangMissing = false;
    FormulaLexer lx;
    LexerInit(lx, text, CellPos{});
    LexerNext(lx);
    bool ok = true;
    if (lx.kind == kTokIdentifier) {
        // An identifier that is not a sheet means the text is no reference.
        if (lx.Subkind() != kIdentSheet) {
            ok = false;
        } else {
            out.firstSheet = uint8_t(lx.firstSheet);
            out.lastSheet = uint8_t(lx.lastSheet);
            out.reserved = uint8_t(lx.sheetFlag);
            LexerNext(lx);
            if (lx.kind != kTokBang) {
                bangMissing = true;
                SetAppError(kErrBangExpected);
            }
            // This read runs even when "!" was missing. The error just recorded then ends the
            // text, so the reference check below fails.
            LexerNext(lx);
        }
    }
    if (ok) {
        if (lx.kind == kTokCell || lx.kind == kTokRange) {
            CellRange r = lx.Range();
            // A single cell becomes a range spanning only itself.
            if (lx.kind == kTokCell) r.row2 = r.row1, r.col2 = r.col1;
            // With the origin at A1, a relative offset equals the coordinate itself (B3 stores
            // column offset 1 and row offset 2), so parts without "$" come out as those
            // coordinates.
            MakeRangeAbsolute(r, 0);
            out.range = r;
            if (end) *end = lx.cursor;
        } else {
            ok = false;
        }
    }
    LexerFree(lx);
    // Errors the lexer recorded are dropped here. Only a missing "!" is recorded again, after the
    // earlier code is put back.
    error.code = saved;
    if (bangMissing) SetAppError(kErrBangExpected);
    return ok;
}
