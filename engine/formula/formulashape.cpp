#include "engine/formula/formulashape.h"

#include <cstdint>

namespace {

// Texts longer than this are rare enough to compile each time.
constexpr size_t kMaxShapedText = 1024;

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Characters that may stand in a shaped text. Quotes (strings, sheet names),
// "!" (sheets, error literals), "#" and everything beyond ASCII are left out:
// around them the lexer reads letters and digits as something else than a
// cell.
bool IsShapeChar(char16_t c) {
    if (IsLetter(c) || IsDigit(c)) return true;
    switch (c) {
    case u' ': case u'+': case u'-': case u'*': case u'/': case u'^': case u'(': case u')': case u',':
    case u';': case u':': case u'&': case u'=': case u'<': case u'>': case u'%': case u'.': case u'$':
    case u'_':
        return true;
    default:
        return false;
    }
}

// Characters that make a letter or digit next to them part of a longer
// token (a name, a number), so that no cell starts or ends there.
bool JoinsToken(char16_t c) { return IsLetter(c) || IsDigit(c) || c == u'_' || c == u'.' || c == u'$'; }

// A cell at text[i], as the lexer reads one: optional "$", letters, optional
// "$", digits not starting with 0, column at most 256, row at most 16384.
// On success i is past it and the packed words are those the compiler emits.
bool ReadShapeCell(std::u16string_view text, size_t& i, const CellPos& origin, uint16_t& colWord, uint16_t& rowWord) {
    size_t p = i;
    const bool columnAbsolute = p < text.size() && text[p] == u'$';
    if (columnAbsolute) ++p;
    int32_t column = 0;
    const size_t letters = p;
    for (; p < text.size() && IsLetter(text[p]); ++p) {
        column = column * 26 + (text[p] | 0x20) - u'a' + 1;
        if (column > 256) return false;
    }
    if (p == letters) return false;
    const bool rowAbsolute = p < text.size() && text[p] == u'$';
    if (rowAbsolute) ++p;
    if (p >= text.size() || !IsDigit(text[p]) || text[p] == u'0') return false;
    int32_t row = 0;
    for (; p < text.size() && IsDigit(text[p]); ++p) {
        row = row * 10 + (text[p] - u'0');
        if (row > 16384) return false;
    }
    if (p < text.size() && (JoinsToken(text[p]) || text[p] == u'(')) return false;
    --column;
    --row;
    colWord = columnAbsolute ? uint16_t(column) : uint16_t(((column - origin.col) & 0xFF) | kColumnRelative);
    rowWord = rowAbsolute ? uint16_t(row) : uint16_t((row - origin.row) & 0x3FFF);
    if (!rowAbsolute) colWord |= kRowRelative;
    i = p;
    return true;
}

}  // namespace

bool FormulaShapeKey(std::u16string_view text, const CellPos& origin, std::string& key) {
    key.clear();
    if (text.size() > kMaxShapedText) return false;
    // Each character gives at most one key byte, each cell (two or more
    // characters) five.
    char buffer[kMaxShapedText * 3];
    size_t n = 0;
    auto put = [&](uint16_t colWord, uint16_t rowWord) {
        buffer[n++] = '\x01';  // never in the text: the shaped characters are printable
        buffer[n++] = char(colWord & 0xFF);
        buffer[n++] = char(colWord >> 8);
        buffer[n++] = char(rowWord & 0xFF);
        buffer[n++] = char(rowWord >> 8);
    };
    size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (!IsShapeChar(c)) return false;
        const bool starts = (IsLetter(c) || c == u'$') && (i == 0 || !JoinsToken(text[i - 1]));
        uint16_t colWord = 0, rowWord = 0;
        if (starts && ReadShapeCell(text, i, origin, colWord, rowWord)) {
            put(colWord, rowWord);
            // A range's second cell must read as a cell too; "A1:" followed by
            // anything else is left to the compiler.
            if (i < text.size() && text[i] == u':') {
                buffer[n++] = ':';
                ++i;
                if (!ReadShapeCell(text, i, origin, colWord, rowWord)) return false;
                put(colWord, rowWord);
            }
            continue;
        }
        // A "$" outside a cell is left to the compiler.
        if (c == u'$') return false;
        buffer[n++] = char(c);
        ++i;
    }
    key.assign(buffer, n);
    return true;
}
