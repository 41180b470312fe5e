// Formula to text: rebuilds the text of a compiled formula from its bytecode,
// reading the postfix program backwards with the compiler's precedence levels
// and assembling the text from right to left. Relative references are shown
// as the cells they name from the given origin; parentheses appear only where
// the source had them (op 26).
#pragma once
#include <cstdint>
#include <string>

#include "engine/value.h"
#include "platform/base/types.h"

constexpr int kFormulaTextUnits = 1000;  // 999 characters and the NUL
constexpr int kFormulaTextMaxTokens = 500;

struct FormulaTextState {
    uint16_t offsets[kFormulaTextMaxTokens];  // each token's opcode offset, in program order
    uint32_t count = 0;                       // tokens not yet consumed
    CellPos origin;
    WCHAR* output = nullptr;                  // start of the text assembled so far
    WCHAR area[kFormulaTextUnits];            // assembled backwards from its end
    const uint8_t* code = nullptr;
    const uint8_t* operand = nullptr;         // operand of the current token
    uint32_t op = 0;                          // current opcode; 0 when all are consumed
    bool overflow = false;                    // error 22 was met: the result is empty
};

// Converts a CodeBlob; out must hold kFormulaTextUnits characters. The result
// begins with "=". A program of more than 500 tokens, or a text longer than
// 999 characters, records error 22 and gives the empty text. Returns out.
WCHAR* FormulaToText(FormulaTextState& state, const uint8_t* blob, const CellPos& origin, WCHAR* out);
// The text of a formula record's program, shown from the record's origin.
WCHAR* FormulaToTextAt(const FormulaRec& record, WCHAR* out);
std::u16string FormulaRecText(const FormulaRec* record);
