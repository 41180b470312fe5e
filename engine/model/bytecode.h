// The bytecode every program of the spreadsheet is written in: cell formulas,
// defined names, tasks and the redo and undo programs of editing commands.
//
// A program is a sequence of tokens: one opcode byte followed directly by its
// operand bytes, little-endian and unaligned, with no headers or padding. It
// ends with op 0. Opcode numbers and operand layouts are stored in workbook
// files and on the clipboard byte for byte: they never change.
//
// A CodeBlob is the stored form: a u32 length (the code bytes, the final op 0
// included) followed by the code. It is held as a byte pointer to the length
// field; the payload of a FormulaPool item is a CodeBlob.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/base/types.h"

struct Session;

enum Opcode : uint8_t {
    kOpEnd = 0,       // end of program; in a defined name: return
    kOpNumber = 1,    // f64
    kOpCall = 2,      // u16 function id, u8 argument count
    kOpValue = 3,     // a whole 12-byte CellValue (command records only)
    kOpSmallInt = 4,  // u16, pushed as an integer
    kOpAdd = 5,
    kOpSubtract = 6,
    kOpMultiply = 7,
    kOpDivide = 8,
    kOpUnaryPlus = 9,
    kOpNegate = 10,
    kOpText = 11,     // u32 StringPool id; the program owns one reference
    kOpCell = 12,     // PackedCell
    kOpInteger = 13,  // i32
    kOpRange = 14,    // CellRange
    kOpCell3D = 15,   // SheetRange image {8, 0, first, last, PackedCell, 4 unused}
    kOpRange3D = 16,  // SheetRange image {9, 0, first, last, CellRange}
    kOpEqual = 17,
    kOpLess = 18,
    kOpGreater = 19,
    kOpLessEqual = 20,
    kOpGreaterEqual = 21,
    kOpNotEqual = 22,
    kOpConcat = 23,
    kOpPower = 24,
    kOpPercent = 25,
    kOpParen = 26,           // no effect; keeps the source's parentheses
    kOpError = 27,           // u16 error code (low byte used)
    kOpBool = 28,            // u8
    kOpDeletedCell3D = 29,   // as op 15
    kOpDeletedRange3D = 30,  // as op 16
    kOpDeletedCell = 31,     // as op 12
    kOpDeletedRange = 32,    // as op 14
    kOpDate = 33,            // f64 serial
    kOpJump = 34,            // i16: continue at (opcode position) + offset + 4
    kOpJumpIfFalse = 35,     // i16: continue at (opcode position) + offset + 3
    kOpName = 36,            // u16 DefinedName index
    kOpPop = 37,
    kOpSetVariable = 38,  // u16 task variable index
    kOpGetVariable = 39,  // u16 task variable index
    kOpRunTask = 40,      // u16 task index
};
constexpr uint8_t kLastOpcode = 40;
constexpr uint8_t kInvalidOpcodeLength = 255;

// A table indexed by any opcode byte: the defined opcodes' entries, then
// `fill` for every byte past kLastOpcode.
template <typename T>
struct OpcodeTable {
    T entries[256];
};

template <typename T>
constexpr OpcodeTable<T> MakeOpcodeTable(const T (&defined)[kLastOpcode + 1], std::type_identity_t<T> fill) {
    OpcodeTable<T> t{};
    for (int op = 0; op < 256; ++op) t.entries[op] = op <= kLastOpcode ? defined[op] : fill;
    return t;
}

// The two jump bases: op 34's extra byte makes its target skip the 4-byte call
// record that closes an If in jump form.
constexpr int kJumpBase = 4;
constexpr int kJumpIfFalseBase = 3;

// Operand byte counts by opcode; 255 for the invalid opcodes 41-255.
extern const uint8_t (&OpcodeLengths)[256];
inline uint8_t OpcodeLength(uint32_t op) { return OpcodeLengths[op & 0xFF]; }

// CodeBlob access.
constexpr uint32_t kCodeBlobHeader = 4;
uint32_t CodeBlobLength(const uint8_t* blob);
inline const uint8_t* CodeBlobCode(const uint8_t* blob) { return blob + kCodeBlobHeader; }
inline uint8_t* CodeBlobCode(uint8_t* blob) { return blob + kCodeBlobHeader; }
// Bytes the blob occupies (header and code).
inline size_t CodeBlobSize(const uint8_t* blob) { return kCodeBlobHeader + size_t(CodeBlobLength(blob)); }
// A new blob on the private heap holding a copy of length code bytes; null
// with kErrOutOfMemory recorded when memory runs out. References are not added.
uint8_t* NewCodeBlob(const uint8_t* code, uint32_t length);

// Token walkers. Each starts at the first code byte, stops at op 0 and steps
// by 1 + OpcodeLength(op). They also stop at an invalid opcode or where an
// operand would run past the blob's length, so a damaged program cannot make
// them read beyond it. The walks over what a program owns (ReleaseTokenRefs,
// AddTokenRefs) are value.h's.
//
// For the native writer, on a copy of each program of the session's workbook
// (names.cpp, beside the names it reads): op 11 ids become the items' saved
// ids; with convertNames, op 36 indexes become the low 16 bits of the
// DefinedName's saved index.
void PrepareTokensForSave(const Session& session, uint8_t* blob, bool convertNames);

// Sheet n was deleted: in each 3-D reference (ops 15, 16) a first sheet above
// n and a last sheet at or above n move down by one; a reference that covered
// sheet n alone becomes the matching deleted reference (op 29, 30).
void AdjustTokensForSheetDelete(uint8_t* blob, int sheet);

// Visits each token of `length` code bytes in order: f(position, opcode).
// Stops at op 0 (after visiting it), at an invalid opcode or at a truncated
// operand, and when f returns false. Returns whether op 0 was reached.
template <class F>
bool ForEachToken(const uint8_t* code, uint32_t length, F&& f) {
    uint32_t pos = 0;
    while (pos < length) {
        uint8_t op = code[pos];
        uint32_t n = OpcodeLength(op);
        if (n == kInvalidOpcodeLength || uint64_t(pos) + 1 + n > length) return false;
        if (!f(pos, op)) return false;
        if (op == kOpEnd) return true;
        pos += 1 + n;
    }
    return false;
}
