// The one gate for programs read from outside (workbook files, the clipboard):
// nothing walks or runs such a program before it has passed ValidateProgram.
// A program that fails is replaced by the shared program that yields the
// not-available error, so a file can never make a formula start a task, call
// an internal command, jump into an operand or read past its own end.
//
// Readers check a program before RemapTokensAfterLoad, with the file's string
// and name counts in ProgramLimits; a cell formula that fails takes
// SharedErrorProgram() as its program (no reference is held on it), a defined
// name NewErrorProgramBlob().
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/model/errorprogram.h"
#include "platform/base/types.h"

enum class ProgramKind : uint8_t {
    Cell,     // a cell formula
    Name,     // a defined name
    Task,     // a compiled task
    Command,  // a redo or undo program of an editing command
};

struct ProgramLimits {
    ProgramKind kind = ProgramKind::Cell;
    // Op 36 indexes must be below this.
    int32_t nameCount = 0;
    // When >= 0, op 11 ids are a file's string ids and must be below this;
    // when -1 they must name live StringPool items.
    int32_t stringCount = -1;
    // Task programs: op 38/39 and op 40 indexes must be below these (-1: not
    // checked).
    int32_t variableCount = -1;
    int32_t taskCount = -1;
    // The session whose string pool holds the live items; null: the current
    // session, for the callers not yet handed theirs.
    const Session* session = nullptr;
};

// Checks `length` code bytes:
// - every opcode is at most 40 and its operand lies inside the program;
// - the program ends with op 0, and op 0 stands nowhere else;
// - jump targets lie inside the program on token starts; cell and name
//   programs jump forward only, so they always end;
// - op 2 ids name worksheet functions in cell and name programs (task
//   programs: also task functions), with argument counts within the entry's
//   minimum and maximum (If also in its jump form, count + 10); command
//   programs call only the internal commands, each with the count its record
//   carries;
// - op 3 only in command programs, and no ops 38 to 40 outside task programs;
// - op 11 ids live (or below stringCount), op 36 indexes below nameCount;
// - the value stack never underflows on any path, paths that meet agree on
//   its depth, and a cell or name program leaves exactly one value (task and
//   command programs none). An internal command pops what its handler pops,
//   which is not always the count its call record carries.
bool ValidateProgram(const uint8_t* code, uint32_t length, const ProgramLimits& limits);
// The same for a CodeBlob of which `available` bytes were read: the length
// field must fit them.
bool ValidateCodeBlob(const uint8_t* blob, size_t available, const ProgramLimits& limits);

// Whether the code (of `length` bytes, checked or not) calls an id no row
// of the function table has: a newer program's function.
bool CallsUnknownFunction(const uint8_t* code, uint32_t length);

// For the native reader: op 11 ids are mapped through stringMap (when given)
// and gain a reference; op 36 indexes are mapped through nameMap (when given,
// low 16 bits); a call of Rand, Now or Today sets *volatileOut to 1 (it is
// cleared first). The maps are indexed by the file's ids; an id outside a
// map is left as it is and takes no reference (the validator refuses such
// programs first).
void RemapTokensAfterLoad(Session& session, uint8_t* blob, const int32_t* stringMap, int32_t stringMapSize,
                          const int32_t* nameMap, int32_t nameMapSize, uint32_t* volatileOut);
