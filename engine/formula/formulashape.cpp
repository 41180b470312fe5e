#include "engine/formula/formulashape.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// What an ASCII character is to the shape; a key is made for every formula
// entered, so a character's class is looked up rather than tested for.
enum CharClass : uint8_t {
    kNotShaped = 0,   // quotes (strings, sheet names), "!" (sheets, error literals), "#", controls
    kShaped = 1,      // may stand in a shaped text
    kStartsCell = 2,  // a letter or "$": a cell may start here
    kJoins = 4,       // makes a letter or digit next to it part of a longer token (a name, a number)
    kCopied = 8,      // shaped, starts no cell: stands in the key as it is
};

// Indexed by a byte or a UTF-16 unit below 256; all beyond ASCII stay kNotShaped.
constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> classes{};
    for (char c : std::string_view(" +-*/^(),;:&=<>%")) classes[uint8_t(c)] = kShaped | kCopied;
    for (char c : std::string_view("._")) classes[uint8_t(c)] = kShaped | kJoins | kCopied;
    classes['$'] = kShaped | kStartsCell | kJoins;
    for (int c = 'a'; c <= 'z'; ++c) classes[c] = classes[c - 'a' + 'A'] = kShaped | kStartsCell | kJoins;
    for (int c = '0'; c <= '9'; ++c) classes[c] = kShaped | kJoins | kCopied;
    return classes;
}
constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

// The class of a text's unit; everything beyond ASCII is left out.
template <class Char>
uint8_t ClassOf(Char c) {
    using Unit = std::make_unsigned_t<Char>;
    return Unit(c) < kClasses.size() ? kClasses[Unit(c)] : uint8_t(kNotShaped);
}

// The letter's number (a or A is 1), 0 when c is no ASCII letter.
template <class Char>
int32_t LetterNumber(Char c) {
    const uint32_t n = uint32_t(int32_t(c) | 0x20) - 'a';
    return n < 26 ? int32_t(n) + 1 : 0;
}

// The digit's value, -1 when c is no ASCII digit.
template <class Char>
int32_t DigitValue(Char c) {
    const uint32_t n = uint32_t(int32_t(c) - '0');
    return n < 10 ? int32_t(n) : -1;
}

// A cell at p, as the lexer reads one: optional "$", letters, optional "$",
// digits not starting with 0, column at most 256, row at most 16384. On
// success the five key bytes of the cell (a mark, then the packed words the
// compiler emits) are written at key, which moves past them, and the end of
// the cell is returned; null when there is no cell at p (p < end).
//
// A third letter is always beyond column 256 and a sixth digit without a
// leading 0 beyond row 16384: each is looked at only to refuse it. Every
// formula entered passes here, so the two letters are read one by one and
// the key goes out in one piece.
template <class Char>
inline const Char* ReadShapeCell(const Char* p, const Char* end, const CellPos& origin, char*& key) {
    const bool columnAbsolute = *p == '$';
    p += columnAbsolute;
    if (p == end) return nullptr;
    int32_t column = LetterNumber(*p);
    if (!column) return nullptr;
    if (++p < end) {
        if (const int32_t second = LetterNumber(*p)) {
            column = column * 26 + second;
            if (++p < end && LetterNumber(*p)) return nullptr;
        }
    }
    if (column > 256) return nullptr;
    const bool rowAbsolute = p < end && *p == '$';
    p += rowAbsolute;
    if (p == end || *p == '0') return nullptr;
    int32_t row = 0;
    const Char* const digits = p;
    for (const Char* stop = end - p > 6 ? p + 6 : end; p < stop; ++p) {
        const int32_t digit = DigitValue(*p);
        if (digit < 0) break;
        row = row * 10 + digit;
    }
    if (p == digits || row > 16384) return nullptr;
    if (p < end && ((ClassOf(*p) & kJoins) || *p == '(')) return nullptr;
    --column;
    --row;
    uint16_t colWord = columnAbsolute ? uint16_t(column) : uint16_t(((column - origin.col) & 0xFF) | kColumnRelative);
    const uint16_t rowWord = rowAbsolute ? uint16_t(row) : uint16_t((row - origin.row) & 0x3FFF);
    if (!rowAbsolute) colWord |= kRowRelative;
    // A mark never in the text (the shaped characters are printable), then
    // the two words low byte first.
    const char cell[5] = {'\x01', char(colWord & 0xFF), char(colWord >> 8), char(rowWord & 0xFF), char(rowWord >> 8)};
    std::memcpy(key, cell, sizeof cell);
    key += sizeof cell;
    return p;
}

// Writes the key of text's shape at out; returns its end, null when the
// text has no shape. out has room for three bytes a character.
//
// Most characters stand for themselves and are copied in runs; a cell may
// start only at a letter or "$" that no letter, digit, "." or "_" comes
// before (the character before a cell attempt decides, so no state is
// carried from one run to the next).
template <class Char>
char* ShapeKey(std::basic_string_view<Char> text, const CellPos& origin, char* out) {
    const Char* p = text.data();
    const Char* const begin = p;
    const Char* const end = p + text.size();
    for (;;) {
        while (p < end && (ClassOf(*p) & kCopied)) *out++ = char(*p++);
        if (p == end) return out;
        if (!(ClassOf(*p) & kStartsCell)) return nullptr;
        if (p == begin || !(ClassOf(p[-1]) & kJoins)) {
            if (const Char* past = ReadShapeCell(p, end, origin, out)) {
                p = past;
                // A range's second cell must read as a cell too; "A1:"
                // followed by anything else is left to the compiler.
                if (p < end && *p == ':') {
                    *out++ = ':';
                    if (++p == end || !(p = ReadShapeCell(p, end, origin, out))) return nullptr;
                }
                continue;
            }
        }
        // A "$" outside a cell is left to the compiler; a letter that starts
        // no cell begins a name, whose letters and digits are copied.
        if (*p == '$') return nullptr;
        do *out++ = char(*p++);
        while (p < end && (ClassOf(*p) & kJoins) && *p != '$');
    }
}

}  // namespace

bool FormulaShape::Read(std::u16string_view text, const CellPos& origin) {
    return Ended(text.size() <= kMaxText ? ShapeKey(text, origin, bytes_) : nullptr);
}

bool FormulaShape::Read(std::string_view text, const CellPos& origin) {
    return Ended(text.size() <= kMaxText ? ShapeKey(text, origin, bytes_) : nullptr);
}

bool FormulaShape::Ended(const char* end) {
    size_ = end ? size_t(end - bytes_) : 0;
    return end != nullptr;
}
