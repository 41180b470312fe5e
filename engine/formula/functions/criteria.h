// Criteria as Excel's conditional functions read them (Sumifs, Countifs,
// Averageif(s), Maxifs, Minifs): a value, or a text that may begin with one
// of = <> < <= > >= followed by what it compares with. Unlike the handheld's
// own Sumif and Countif (database.cpp), texts match regardless of case, with
// the wildcards * (any run), ? (any one unit) and ~ (the next one as it is)
// under = and <>, and a number compares with numbers and dates alike; a
// number written as text ("5", "=5") also matches cells holding that text,
// a number value (5) only numbers.
//
// A criterion is read once per call; Matches then tests cells without
// allocating, so a conditional function costs the cells it reads.
#pragma once
#include <cstdint>
#include <string>

#include "engine/model/value.h"

class Criterion {
public:
    // Reads a criterion value (a one-cell reference already read as its
    // cell's value). Texts after an operator are read as cell input is, in
    // the formula's locale.
    explicit Criterion(const CellValue& criterion);

    bool Matches(const CellValue& cell) const;
    // Whether an empty cell matches: ranges of never-stored rows are passed
    // in one step.
    bool MatchesEmpty() const { return matchesEmpty_; }

private:
    enum class Op : uint8_t { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };
    // What the criterion compares with: a number (dates too), a text, a truth
    // value, an error, or nothing (= and <> alone, or an empty text).
    enum class Kind : uint8_t { Number, Text, Bool, Error, Blank };

    bool Compare(int order) const;
    bool TextMatches(const WCHAR* text) const;

    Op op_ = Op::Equal;
    Kind kind_ = Kind::Blank;
    double number_ = 0;
    uint32_t code_ = 0;    // Bool: 0 or 1; Error: its code
    std::u16string text_;  // Text, and Number read from a text: the text folded to upper case
    bool wildcard_ = false;
    bool matchesEmpty_ = false;
};

// Whether `text` matches the wildcard pattern regardless of case (the
// pattern folded to upper case already): * any run of units, ? any one, ~
// makes the next unit plain. A mismatch goes back to the last star only, so
// the cost is at most the text's length times the pattern's.
bool WildcardMatches(std::u16string_view pattern, std::u16string_view text);
