// Regional settings captured at start-up (LocaleInfo) and the workbook's
// number formats (NumberFormatRec): the sixteen built-in ones every workbook
// starts with and the user formats added after them.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/model/array.h"
#include "engine/model/style.h"
#include "platform/base/types.h"

enum DateOrder : uint8_t { kOrderMDY = 0, kOrderDMY = 1, kOrderYMD = 2 };

// The nine date and time patterns, in this order.
enum LocalePattern {
    kPatternShortDate = 0,        // by the short-date order, e.g. "M/d/yy"
    kPatternDayMonthYear = 1,     // "d-MMM-yy"
    kPatternDayMonth = 2,         // "d-MMM"
    kPatternMonthYear = 3,        // "MMM-yy"
    kPatternTimeAmPm = 4,         // "h:mm tt"
    kPatternTime24 = 5,           // "H:mm"
    kPatternTimeSecondsAmPm = 6,  // "h:mm:ss tt"
    kPatternTimeSeconds24 = 7,    // "H:mm:ss"
    kPatternShortDate4 = 8,       // short date with a four-digit year
    kPatternCount = 9,
};
constexpr int kPatternUnits = 20;

struct LocaleInfo {
    WCHAR decimalSeparator = u'.';
    // The decimal point of our own number conversion (always ".": the C
    // library's numeric locale is never changed or consulted).
    WCHAR runtimePoint = u'.';
    WCHAR listSeparator = u',';
    WCHAR thousandsSeparator = u',';
    WCHAR dateSeparator = u'/';
    WCHAR timeSeparator = u':';
    uint32_t hour24 = 0;
    uint8_t shortDateOrder = kOrderMDY;
    uint8_t longDateOrder = kOrderMDY;
    WCHAR currency[6] = u"$";
    uint32_t currencyLength = 1;
    uint8_t currencyPosition = 0;  // 0 prefix, 1 suffix, 2 prefix + blank, 3 suffix + blank
    uint8_t negativeCurrency = 0;  // the system's form 0..15
    WCHAR patterns[kPatternCount][kPatternUnits] = {};
    WCHAR am[15] = u"AM";
    WCHAR pm[15] = u"PM";

    LocaleInfo();  // English (United States) conventions
};

// The one record, filled at start-up (a member of the engine context).
LocaleInfo& TheLocale();

// Fills the record from the platform's locale (LOCALE_USER_DEFAULT, 1024).
// An item the platform cannot give keeps its previous value.
void LoadLocaleInfo(LocaleInfo& info, LCID locale = 0x0400);
// Writes the nine patterns from the separators and orders.
void BuildLocalePatterns(LocaleInfo& info);

// Number formats.
enum NumberFormatKind : uint32_t {
    kFormatText = 3,
    kFormatNumber = 4,
    kFormatDateTime = 13,
};

// A number format. Number: decimals, percent and thousands flags and four
// texts (positive prefix and suffix, negative prefix and suffix). Date/time:
// the first two text slots hold the date and the time pattern. Text: none.
// A format read from a file whose code says more than these fields can (an
// exponent, fractions, colours, elapsed hours...) keeps that code as it came:
// the display follows it where it can, and every writer writes it back.
// Texts are owned copies on the private heap; an empty text is null.
struct NumberFormatRec {
    uint32_t kind = 0;
    uint32_t general = 0;
    uint8_t decimals = 0;
    uint8_t percent = 0;
    uint8_t thousands = 0;
    WCHAR* texts[4] = {};
    WCHAR* code = nullptr;  // the file's format code; null when the fields say it all

    WCHAR* PositivePrefix() const { return texts[0]; }
    WCHAR* PositiveSuffix() const { return texts[1]; }
    WCHAR* NegativePrefix() const { return texts[2]; }
    WCHAR* NegativeSuffix() const { return texts[3]; }
    WCHAR* DatePattern() const { return texts[0]; }
    WCHAR* TimePattern() const { return texts[1]; }
};
using NumberFormatTable = TypedArray<NumberFormatRec>;
struct WorkbookDoc;

// Built-in formats (AddDefaultNumberFormats).
enum BuiltInFormat : int32_t {
    kFmtGeneral = 0,
    kFmtInteger = 1,
    kFmtFixed2 = 2,
    kFmtCurrency0 = 3,
    kFmtCurrency2 = 4,
    kFmtPercent = 5,
    kFmtShortDate = 6,
    kFmtDayMonthYear = 7,
    kFmtDayMonth = 8,
    kFmtMonthYear = 9,
    kFmtTimeAmPm = 10,
    kFmtTime24 = 11,
    kFmtTimeSecondsAmPm = 12,
    kFmtTimeSeconds24 = 13,
    kFmtDateTime = 14,
    kFmtText = 15,
    kLastBuiltInFormat = 15,
};

void MakeNumberFormat(NumberFormatRec& rec, bool general, bool thousands, int decimals, const WCHAR* positivePrefix,
                      const WCHAR* positiveSuffix, const WCHAR* negativePrefix, const WCHAR* negativeSuffix);
void MakeDateTimeFormat(NumberFormatRec& rec, const WCHAR* datePattern, const WCHAR* timePattern);
void MakeTextFormat(NumberFormatRec& rec);
void FreeNumberFormatTexts(NumberFormatRec& rec);
bool OptTextsEqual(const WCHAR* a, const WCHAR* b);
bool NumberFormatsEqual(const NumberFormatRec& a, const NumberFormatRec& b);
// index -1: the first equal format's index (the record's texts are freed), or
// the record appended (the table takes its texts). index >= 0: that entry's
// texts are freed and the record stored there. When memory runs out (kErrOutOfMemory
// recorded) the record's texts are freed and 0 is returned.
int32_t InternNumberFormat(NumberFormatTable& table, NumberFormatRec& rec, int32_t index);

// A hash index over a number-format table, for a reader that interns many
// formats: Intern does what InternNumberFormat does (the same equality, the
// first equal entry's index, the same appends and replacements) without
// scanning the table. Entries appended to the table by others are indexed
// the next time it is used; a table otherwise changed behind its back (an
// entry replaced or removed) needs Reset, as does another table.
class NumberFormatIndex {
public:
    int32_t Intern(NumberFormatTable& table, NumberFormatRec& rec, int32_t index);
    void Reset();

private:
    // Indexes the entries appended since the last use (all of another table's).
    void CatchUp(const NumberFormatTable& table);
    void Insert(uint64_t hash, int32_t entry);
    void Erase(uint64_t hash, int32_t entry);

    // Entries by their formats' hashes, each list in ascending order.
    std::unordered_map<uint64_t, std::vector<int32_t>> entries_;
    const NumberFormatTable* table_ = nullptr;
    int32_t indexed_ = 0;
};
uint64_t NumberFormatHash(const NumberFormatRec& rec);  // equal formats hash alike

// Appends the built-in formats made from `locale`; returns the last built-in
// index (15).
int32_t AppendDefaultNumberFormats(NumberFormatTable& table, const LocaleInfo& locale);
// Frees every record's texts and empties the table.
void FreeNumberFormatTable(NumberFormatTable& table);
// Removes user format `index`: styles using it fall back to format 0, styles
// using a later one are renumbered down. False for a built-in format (or an
// index outside the table), which changes nothing.
bool DeleteNumberFormatFrom(NumberFormatTable& table, StyleTable& styles, int32_t lastBuiltIn, int32_t index);

// The same on a workbook: its table, its styles and its last built-in index.
void AddDefaultNumberFormats(WorkbookDoc& doc);
bool IsUserNumberFormat(const WorkbookDoc& doc, int32_t index);
bool DeleteNumberFormat(WorkbookDoc& doc, int32_t index);
