// CommandStream: the growable byte writer into which the compiler and the
// editing commands emit bytecode, and the writers of the command records that
// undo and redo programs are made of.
//
// The buffer lives on the private heap and belongs to the stream. When it
// cannot grow, kErrOutOfMemory is recorded, the buffer is freed and the stream is
// spent: every later write is ignored and FinishCommandStream returns null,
// so a program can never come out with a hole in it.
#pragma once
#include <cstdint>

#include "engine/model/value.h"
#include "platform/base/types.h"

struct Worksheet;

class CommandStream {
public:
    CommandStream() = default;
    CommandStream(const CommandStream&) = delete;
    CommandStream& operator=(const CommandStream&) = delete;

    // Appends n bytes. Growing adds n when n is above 2048, else 2048.
    virtual void Write(uint32_t n, const void* source);
    // Overwrites n bytes at offset; a range outside what was written is
    // ignored. Used to back-patch jump offsets.
    virtual void WriteAt(uint32_t offset, const void* source, uint32_t n);
    virtual ~CommandStream();
    // Frees the buffer; length and capacity stay as they are, and the stream
    // takes no more writes until ResetCommandStream.
    virtual void FreeBuffer();

    uint32_t length = 0;        // bytes written so far
    uint8_t* buffer = nullptr;  // private heap; null until the first write
    uint32_t capacity = 0;
    bool failed = false;  // a grow failed: later writes are ignored
};

// Length, buffer and capacity 0 (a buffer still held is freed first).
void CommandStreamInit(CommandStream& stream);
void CommandStreamFreeBuffer(CommandStream& stream);
// Frees the buffer and makes the stream empty and usable again.
void ResetCommandStream(CommandStream& stream);

// Writes the opcode byte and then n payload bytes.
void WriteRecord(CommandStream& stream, uint8_t op, const void* payload, uint32_t n);
// Single records with their operand written little-endian.
void WriteOp(CommandStream& stream, uint8_t op);
void WriteOpU8(CommandStream& stream, uint8_t op, uint8_t value);
void WriteOpU16(CommandStream& stream, uint8_t op, uint16_t value);
void WriteOpU32(CommandStream& stream, uint8_t op, uint32_t value);
void WriteOpF64(CommandStream& stream, uint8_t op, double value);
// Op 2 with id and the entry's minimum argument count: command records always
// pass exactly that many arguments.
void WriteFunctionCall(CommandStream& stream, int32_t id);
// Op 2 with id and count as given (the compiler's calls).
void WriteCall(CommandStream& stream, int32_t id, uint8_t count);
// Adds text (with its NUL) to the session's string pool as a new item with
// one reference, owned by the stream's program, and writes op 11 with its id.
void WriteStringRecord(Session& session, CommandStream& stream, const WCHAR* text);
// The same on the current session, for the callers not yet handed theirs.
void WriteStringRecord(CommandStream& stream, const WCHAR* text);
// Op 3 with a copy of the 12 value bytes; the program takes over what the
// value owns.
void WriteValueRecord(CommandStream& stream, const CellValue& value);

// Records that restore the active sheet and a selection range (null: the
// active sheet's current selection): op 4 sheet index, call kCmdSelectSheet;
// op 4 first column, last column, first row, last row, call kCmdSelectRange.
void WriteSelectionRecord(CommandStream& stream, const CellRange* range);
// The same for `sheet` (its selection, unless `range` is given); nothing
// for null.
void WriteSelectionRecord(CommandStream& stream, const Worksheet* sheet, const CellRange* range);
// A program that puts the active sheet's selected cells, rows and columns
// back as they are now: selects, clears, then stores row records, column
// records (whole columns only) and the used cells.
void WriteSelectionSnapshot(CommandStream& stream);

// Writes op 0 and returns a new CodeBlob (private heap) holding a copy of the
// bytes; null when the stream has no buffer, is spent, or the blob cannot be
// allocated (kErrOutOfMemory). The stream keeps its buffer.
uint8_t* FinishCommandStream(CommandStream& stream);
