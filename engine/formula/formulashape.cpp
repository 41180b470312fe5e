#include "engine/formula/formulashape.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace {

// What an ASCII character is to the shape; a key is made for every formula
// entered, so a character's class is looked up rather than tested for.
enum CharClass : uint8_t {
    kNotShaped = 0,   // quotes (strings, sheet names), "!" (sheets, error literals), "#", controls
    kShaped = 1,      // may stand in a shaped text
    kStartsCell = 2,  // a letter or "$": a cell may start here
    kJoins = 4,       // makes a letter or digit next to it part of a longer token (a name, a number)
};

// Indexed by a byte or a UTF-16 unit below 256; all beyond ASCII stay kNotShaped.
constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> classes{};
    for (char c : std::string_view(" +-*/^(),;:&=<>%")) classes[uint8_t(c)] = kShaped;
    for (char c : std::string_view("._")) classes[uint8_t(c)] = kShaped | kJoins;
    classes['$'] = kShaped | kStartsCell | kJoins;
    for (int c = 'a'; c <= 'z'; ++c) classes[c] = classes[c - 'a' + 'A'] = kShaped | kStartsCell | kJoins;
    for (int c = '0'; c <= '9'; ++c) classes[c] = kShaped | kJoins;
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
// compiler emits) are written at key, and the end of the cell is returned;
// null when there is no cell at p.
template <class Char>
inline const Char* ReadShapeCell(const Char* p, const Char* end, const CellPos& origin, char*& key) {
    const bool columnAbsolute = p < end && *p == '$';
    if (columnAbsolute) ++p;
    int32_t column = 0;
    const Char* const letters = p;
    for (int32_t letter; p < end && (letter = LetterNumber(*p)); ++p) {
        column = column * 26 + letter;
        if (column > 256) return nullptr;
    }
    if (p == letters) return nullptr;
    const bool rowAbsolute = p < end && *p == '$';
    if (rowAbsolute) ++p;
    if (p >= end || *p == '0' || DigitValue(*p) < 0) return nullptr;
    int32_t row = 0;
    for (int32_t digit; p < end && (digit = DigitValue(*p)) >= 0; ++p) {
        row = row * 10 + digit;
        if (row > 16384) return nullptr;
    }
    if (p < end && ((ClassOf(*p) & kJoins) || *p == '(')) return nullptr;
    --column;
    --row;
    uint16_t colWord = columnAbsolute ? uint16_t(column) : uint16_t(((column - origin.col) & 0xFF) | kColumnRelative);
    const uint16_t rowWord = rowAbsolute ? uint16_t(row) : uint16_t((row - origin.row) & 0x3FFF);
    if (!rowAbsolute) colWord |= kRowRelative;
    *key++ = '\x01';  // never in the text: the shaped characters are printable
    *key++ = char(colWord & 0xFF);
    *key++ = char(colWord >> 8);
    *key++ = char(rowWord & 0xFF);
    *key++ = char(rowWord >> 8);
    return p;
}

// Writes the key of text's shape at out; returns its end, null when the
// text has no shape. out has room for three bytes a character.
template <class Char>
char* ShapeKey(std::basic_string_view<Char> text, const CellPos& origin, char* out) {
    const Char* p = text.data();
    const Char* const end = p + text.size();
    bool joined = false;  // the character before p makes p part of its token: no cell starts there
    while (p < end) {
        const uint8_t cls = ClassOf(*p);
        if (cls & kStartsCell) {
            if (!joined) {
                if (const Char* past = ReadShapeCell(p, end, origin, out)) {
                    p = past;
                    // A range's second cell must read as a cell too; "A1:"
                    // followed by anything else is left to the compiler.
                    if (p < end && *p == ':') {
                        *out++ = ':';
                        p = ReadShapeCell(p + 1, end, origin, out);
                        if (!p) return nullptr;
                    }
                    joined = true;  // a cell ends in a digit
                    continue;
                }
            }
            // A "$" outside a cell is left to the compiler.
            if (*p == '$') return nullptr;
        } else if (cls == kNotShaped) {
            return nullptr;
        }
        *out++ = char(*p++);
        joined = cls & kJoins;
    }
    return out;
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
