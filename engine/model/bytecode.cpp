/*
 * Builds the operand-length table for every opcode byte, reads and allocates CodeBlobs, and
 * rewrites 3-D references after a sheet is deleted. Bytes past kLastOpcode get
 * kInvalidOpcodeLength, which ForEachToken treats as a reason to stop walking.
 * AdjustTokensForSheetDelete walks a blob's tokens with ForEachToken and patches the operands in
 * place.
 */
#include "engine/model/bytecode.h"

#include <cstring>

#include "engine/model/apperror.h"
#include "engine/model/cellvalue.h"
#include "engine/model/heap.h"
#include "platform/base/endian.h"

namespace {

// Operand byte counts for ops 0-40: for example, op 1 carries an f64 (8), op 2 a u16 and a u8 (3),
// and ops 15 and 16 a 12-byte SheetRange image.
constexpr uint8_t kDefinedLengths[kLastOpcode + 1] = {
    0,  8, 3, 12, 2, 0,  0,  0, 0, 0,   // 0-9
    0,  4, 4, 4,  8, 12, 12, 0, 0, 0,   // 10-19
    0,  0, 0, 0,  0, 0,  0,  2, 1, 12,  // 20-29
    12, 4, 8, 8,  2, 2,  2,  0, 2, 2,   // 30-39
    2,                                  // 40
};

constexpr OpcodeTable<uint8_t> kLengths = MakeOpcodeTable(kDefinedLengths, kInvalidOpcodeLength);

}  // namespace

const uint8_t (&OpcodeLengths)[256] = kLengths.entries;

uint32_t CodeBlobLength(const uint8_t* blob) { return le::ReadU32(blob); }

uint8_t* NewCodeBlob(const uint8_t* code, uint32_t length) {
    // Such a length is refused as out of memory before any allocation is attempted.
    if (length > 0x7FFFFFF0u) {
        SetAppError(kErrOutOfMemory);
        return nullptr;
    }
    auto* blob = static_cast<uint8_t*>(HeapAllocBlock(kCodeBlobHeader + size_t(length)));
    if (!blob) {
        SetAppError(kErrOutOfMemory);
        return nullptr;
    }
    le::WriteU32(blob, length);
    // With a zero length nothing is copied, so code is never touched.
    if (length) std::memcpy(blob + kCodeBlobHeader, code, length);
    return blob;
}

void AdjustTokensForSheetDelete(uint8_t* blob, int sheet) {
    if (!blob || sheet < 0) return;
    uint8_t* code = CodeBlobCode(blob);
    ForEachToken(code, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
        if (op != kOpCell3D && op != kOpRange3D) return true;
        uint8_t* operand = code + pos + 1;
        // Operand bytes 2 and 3 are the SheetRange image's first and last sheet.
        int first = operand[2], last = operand[3];
        // A reference without sheets belongs to the sheet it is used on.
        if (first == kNoFirstSheet && last == kNoLastSheet) return true;
        bool gone = last == sheet && first == sheet;
        if (first > sheet) --first;
        // For example, with sheets 2-5 and sheet 3 deleted, first stays 2 and last becomes 4. With
        // sheet 0 deleted from a reference covering sheets 0-3, the result is 0-2.
        if (last >= sheet) {
            // Here the deleted sheet is 0 and the reference ends on it, so decrementing would go
            // below zero.
            if (last == 0) gone = true;
            else --last;
        }
        if (gone || first > last) {
            // Only the opcode byte changes; each deleted op has the same operand layout, so the
            // token length is unchanged.
            code[pos] = op == kOpCell3D ? kOpDeletedCell3D : kOpDeletedRange3D;
            return true;
        }
        operand[2] = uint8_t(first);
        operand[3] = uint8_t(last);
        return true;
    });
}
