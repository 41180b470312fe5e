// Formula to text: rebuilds the text of a compiled formula from its bytecode,
// reading the postfix program backwards with the compiler's precedence levels
// and assembling the text from right to left. Relative references are shown
// as the cells they name from the given origin; parentheses appear only where
// the source had them (op 26).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/value.h"
#include "platform/base/types.h"

constexpr int kFormulaTextUnits = 1000;  // 999 characters and the NUL
constexpr int kFormulaTextMaxTokens = 500;
// Nesting (parentheses, signs, calls) the reader follows; a program nested
// deeper than any compiled text can be is refused with kErrTooComplex.
constexpr uint32_t kFormulaTextMaxDepth = 1000;

struct FormulaTextState {
    std::vector<uint32_t> offsets;  // each token's opcode offset, in program order
    uint32_t count = 0;             // tokens not yet consumed
    CellPos origin;
    std::u16string reversed;  // the text assembled so far, back to front
    size_t limit = 0;         // units the text may take
    uint32_t depth = 0;       // nesting being read
    const uint8_t* code = nullptr;
    const uint8_t* operand = nullptr;  // operand of the current token
    uint32_t op = 0;                   // current opcode; 0 when all are consumed
    bool overflow = false;             // kErrTooComplex was met: the result is empty
    // The session the program belongs to: its texts are items of the
    // session's pool, its names and sheets its workbook's. FormulaToText
    // sets the current one when none is given.
    const Session* session = nullptr;
};

// Converts a CodeBlob into a buffer; out must hold kFormulaTextUnits
// characters. The result begins with "=". A program of more than 500 tokens,
// or a text longer than 999 characters, records kErrTooComplex and gives the empty
// text. Returns out.
WCHAR* FormulaToText(FormulaTextState& state, const uint8_t* blob, const CellPos& origin, WCHAR* out);
// The whole text of a CodeBlob, however long: whatever compiled can be shown
// and edited. Empty (kErrTooComplex recorded) only for a program nested deeper than
// kFormulaTextMaxDepth.
std::u16string FormulaToString(const uint8_t* blob, const CellPos& origin);
// The text of a formula record's program, shown from the record's origin.
WCHAR* FormulaToTextAt(const FormulaRec& record, WCHAR* out);
// The whole text, as FormulaToString.
std::u16string FormulaRecText(const FormulaRec* record);
