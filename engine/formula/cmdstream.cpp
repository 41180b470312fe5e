/*
 * Builds programs as growable byte streams in the private heap: each record is an op byte followed
 * by a little-endian payload. FinishCommandStream appends the end op and turns the bytes into a
 * CodeBlob. A failed allocation frees the buffer, marks the stream failed and sets the
 * out-of-memory application error; every later write is then dropped and finishing gives null, so
 * callers check only the final result. The selection writers emit select-sheet and select-range
 * calls, and a snapshot of rows, columns and used cells for undo programs.
 */
#include "engine/formula/cmdstream.h"

#include <cstring>

#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/formula/functable.h"
#include "engine/model/heap.h"
#include "engine/model/pool.h"
#include "engine/model/rangeiter.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

namespace {

// Minimum growth in bytes; a write larger than this grows the buffer by its own size.
constexpr uint32_t kGrowStep = 2048;
// Editing commands write small programs that grow by the fixed step; from
// this size on a stream grows by half of what it holds, so a long formula is
// copied a bounded number of times instead of once every 2 KB.
constexpr uint32_t kGrowGeometricFrom = 64 * 1024;
// Far beyond any program; keeps the size arithmetic inside 32 bits.
constexpr uint64_t kMaxStreamBytes = 0x40000000;

// The failed flag is sticky: only CommandStreamInit clears it.
void Spend(CommandStream& s) {
    HeapFreeBlock(s.buffer);
    s.buffer = nullptr;
    s.capacity = 0;
    s.failed = true;
}

}  // namespace

void CommandStream::Write(uint32_t n, const void* source) {
    if (failed || n == 0) return;
    // A buffer freed after bytes were written cannot take more: appending at
    // `length` would write past a fresh block.
    if (!buffer && length != 0) {
        failed = true;
        return;
    }
    // Computed in 64 bits so that length plus n cannot wrap.
    uint64_t needed = uint64_t(length) + n;
    if (!buffer || needed > capacity) {
        // Writing 3 bytes at capacity 0 grows to 2048. At capacity 100000, past the 64 KB mark, a
        // small write grows by 50000 to 150000.
        uint64_t step = n > kGrowStep ? n : kGrowStep;
        if (capacity >= kGrowGeometricFrom && step < capacity / 2) step = capacity / 2;
        uint64_t grown = uint64_t(capacity) + step;
        if (grown < needed) grown = needed;
        // When the growth step overshoots the cap but the data still fits, the buffer grows only
        // to the cap; a need beyond the cap fails below as out of memory.
        if (grown > kMaxStreamBytes && needed <= kMaxStreamBytes) grown = kMaxStreamBytes;
        void* block = grown <= kMaxStreamBytes ? HeapReAllocBlock(buffer, size_t(grown)) : nullptr;
        if (!block) {
            Spend(*this);
            SetAppError(kErrOutOfMemory);
            return;
        }
        buffer = static_cast<uint8_t*>(block);
        // Fits 32 bits, since grown is at most kMaxStreamBytes.
        capacity = uint32_t(grown);
    }
    std::memcpy(buffer + length, source, n);
    length += n;
}

void CommandStream::WriteAt(uint32_t offset, const void* source, uint32_t n) {
    // Only overwrites bytes already written; a range reaching past length is ignored without an
    // error.
    if (!buffer || uint64_t(offset) + n > length) return;
    std::memcpy(buffer + offset, source, n);
}

CommandStream::~CommandStream() {
    HeapFreeBlock(buffer);
    buffer = nullptr;
}

// Length is left as it is, so a later Write marks the stream failed instead of reallocating;
// ResetCommandStream follows this with CommandStreamInit.
void CommandStream::FreeBuffer() {
    if (buffer) {
        HeapFreeBlock(buffer);
        buffer = nullptr;
    }
}

// Frees any buffer and clears failed, so the stream can be written again from the start.
void CommandStreamInit(CommandStream& stream) {
    HeapFreeBlock(stream.buffer);
    stream.buffer = nullptr;
    stream.length = 0;
    stream.capacity = 0;
    stream.failed = false;
}

void CommandStreamFreeBuffer(CommandStream& stream) { stream.FreeBuffer(); }

void ResetCommandStream(CommandStream& stream) {
    stream.FreeBuffer();
    CommandStreamInit(stream);
}

void WriteRecord(CommandStream& stream, uint8_t op, const void* payload, uint32_t n) {
    stream.Write(1, &op);
    // An empty payload writes only the op byte.
    if (n) stream.Write(n, payload);
}

void WriteOp(CommandStream& stream, uint8_t op) { stream.Write(1, &op); }

void WriteOpU8(CommandStream& stream, uint8_t op, uint8_t value) { WriteRecord(stream, op, &value, 1); }

void WriteOpU16(CommandStream& stream, uint8_t op, uint16_t value) {
    uint8_t b[2];
    le::WriteU16(b, value);
    WriteRecord(stream, op, b, 2);
}

void WriteOpU32(CommandStream& stream, uint8_t op, uint32_t value) {
    uint8_t b[4];
    le::WriteU32(b, value);
    WriteRecord(stream, op, b, 4);
}

void WriteOpF64(CommandStream& stream, uint8_t op, double value) {
    uint8_t b[8];
    le::WriteF64(b, value);
    WriteRecord(stream, op, b, 8);
}

// A call record's payload is the 16-bit function id followed by one byte of argument count, three
// bytes in all.
void WriteCall(CommandStream& stream, int32_t id, uint8_t count) {
    uint8_t b[3];
    le::WriteU16(b, uint16_t(id));
    b[2] = count;
    WriteRecord(stream, kOpCall, b, 3);
}

// The argument count is the function's minimum; an id missing from the table is written with 0.
void WriteFunctionCall(CommandStream& stream, int32_t id) {
    const FunctionEntry* e = FunctionEntryAt(id);
    WriteCall(stream, id, e ? e->minArgs : 0);
}

void WriteStringRecord(Session& session, CommandStream& stream, const WCHAR* text) {
    if (!text) text = u"";
    size_t units = wcslen(text) + 1;
    int32_t id = -1;
    // The text goes into the session's string pool with its NUL, and the record holds only the
    // pool id. An over-long text writes id -1 and sets the out-of-memory error.
    if (units < 0x3FFFFFFF) id = PoolAdd(session.stringPool, text, uint32_t(units * sizeof(WCHAR)), 1);
    else SetAppError(kErrOutOfMemory);
    WriteOpU32(stream, kOpText, uint32_t(id));
}

void WriteStringRecord(CommandStream& stream, const WCHAR* text) { WriteStringRecord(CurrentSession(), stream, text); }

void WriteValueRecord(CommandStream& stream, const CellValue& value) {
    uint8_t b[12];
    // A cell value is stored inline in the record as 12 bytes.
    value.Write(b);
    WriteRecord(stream, kOpValue, b, 12);
}

uint8_t* FinishCommandStream(CommandStream& stream) {
    // A failed stream gives null, which UndoAdd treats as a command that could not be built.
    WriteOp(stream, kOpEnd);
    if (!stream.buffer || stream.failed) return nullptr;
    return NewCodeBlob(stream.buffer, stream.length);
}

namespace {

void WriteSmall(CommandStream& stream, int value) { WriteOpU16(stream, kOpSmallInt, uint16_t(value)); }

}  // namespace

void WriteSelectionRecord(CommandStream& stream, const CellRange* range) {
    WriteSelectionRecord(stream, ActiveSheet(), range);
}

void WriteSelectionRecord(CommandStream& stream, const Worksheet* sheet, const CellRange* range) {
    // Without a sheet nothing is written. Otherwise the sheet index goes first, then col1, col2,
    // row1 and row2 as arguments.
    if (!sheet) return;
    const CellRange& r = range ? *range : sheet->selection.range;
    WriteSmall(stream, sheet->index);
    WriteFunctionCall(stream, kCmdSelectSheet);
    WriteSmall(stream, r.col1);
    WriteSmall(stream, r.col2);
    WriteSmall(stream, r.row1);
    WriteSmall(stream, r.row2);
    WriteFunctionCall(stream, kCmdSelectRange);
}

void WriteSelectionSnapshot(CommandStream& stream) {
    Worksheet* sheet = ActiveSheet();
    if (!sheet) return;
    WriteSelectionRecord(stream, nullptr);
    const CellRange r = sheet->selection.range;
    // The restore starts by clearing the selection, so cells that were empty come back empty.
    WriteFunctionCall(stream, kCmdClearSelection);

    int lastRow = SheetLastRowIndex(*sheet);
    // Only rows up to the sheet's last row that have a row record are written; a row without one
    // has nothing to restore.
    for (int row = r.row1; row <= r.row2 && row <= lastRow; ++row) {
        const RowRecord* record = SheetRowRecord(*sheet, row);
        if (!record) continue;
        WriteSmall(stream, row);
        WriteSmall(stream, record->height);
        WriteSmall(stream, record->flags);
        WriteSmall(stream, record->style);
        WriteFunctionCall(stream, kCmdRowRecord);
    }

    // Column records are written only when the range spans every row: row2 - row1 equals kLastRow
    // only from row 0 to kLastRow.
    if (r.row2 - r.row1 == kLastRow) {
        int lastColumn = sheet->columns.columns.size - 1;
        for (int column = r.col1; column <= r.col2 && column <= lastColumn; ++column) {
            ColumnInfo info;
            GetColumnInfo(sheet->columns, column, info);
            WriteSmall(stream, column);
            WriteOpU32(stream, kOpInteger, uint32_t(info.width));
            WriteSmall(stream, info.style);
            WriteSmall(stream, info.flags);
            WriteFunctionCall(stream, kCmdColumnRecord);
        }
    }

    RangeIter it;
    // RangeIterNextUsed visits used cells only; the cells left empty rely on the clear above.
    RangeIterInit(it, sheet, r, false);
    CellRecord cell;
    while (RangeIterNextUsed(it, cell)) {
        WriteSmall(stream, it.column);
        WriteSmall(stream, it.row);
        WriteSmall(stream, cell.style);
        // A formula gets a record of its own sharing the program.
        CellRecord copy;
        CopyFormulaCell(cell, copy, sheet->index, it.column, it.row, false);
        WriteValueRecord(stream, copy.value);
        WriteFunctionCall(stream, kCmdSetCell);
    }
}
