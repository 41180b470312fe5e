// The shape of a formula text: the text with each cell reference replaced by
// what the compiler makes of it at the formula's cell (offsets for relative
// parts, coordinates for absolute ones). Two formulas of the same shape
// compile to the same program, so a formula filled down a column needs to be
// compiled once.
//
// The key is conservative: a text it cannot vouch for gets none and must be
// compiled. Only plain ASCII formulas of cells, numbers, names, operators and
// parentheses have a shape; string literals, sheet names, error literals and
// anything beyond ASCII do not.
#pragma once
#include <cstddef>
#include <string_view>

#include "engine/model/value.h"

// The shape of one text at a time, kept in a buffer of its own: a large
// input reads one per formula, and most are compared with the shape met
// just before and dropped.
class FormulaShape {
public:
    // Texts longer than this are rare enough to compile each time.
    static constexpr size_t kMaxText = 1024;

    // Reads the shape of text as typed into the cell at origin; false (the
    // key then undefined) when the text has none. The UTF-8 form is read
    // where it stands and gives the key its UTF-16 form has (a shaped text is
    // ASCII, so any byte beyond ASCII leaves the text without one).
    bool Read(std::u16string_view text, const CellPos& origin);
    bool Read(std::string_view text, const CellPos& origin);

    // The key of the shape read last.
    std::string_view Key() const { return std::string_view(bytes_, size_); }

private:
    // Keeps the key that ends at `end`; false when there is none (null).
    bool Ended(const char* end);

    // Each character gives at most one key byte, each cell (two or more
    // characters) five.
    char bytes_[kMaxText * 3];
    size_t size_ = 0;
};
