// What values own: a text value holds a reference on its StringPool item, a
// formula value owns its FormulaRec, whose program owns the texts and values
// written into it (ops 11 and 3). So copying or releasing a value may copy or
// release a program, and releasing a program releases the values in it: both
// walks stand here, above the value image (cellvalue.h), the bytecode and the
// formula records they walk.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/model/cellvalue.h"
#include "platform/base/types.h"

struct Session;

// The longest text a cell value holds: what one string record of a native
// file carries (a 65,535-byte record: a u32 byte count, the units and a NUL).
// Longer texts are cut where they become values, as typing cuts its own.
constexpr size_t kCellTextLimit = 32764;
// The longest text the cell editor keeps: an edited longer text is cut there.
constexpr size_t kEditableTextMax = 1023;

// Every value operation is handed the session whose pools and chain the
// value's references belong to: a value is 12 bytes and names its text or
// program by id only.
//
// Values. Texts live in the session's string pool: every new text is a new
// item, a copy adds a reference. A formula value owns its FormulaRec alone.
// Stores `text`, cut to kCellTextLimit units, as a new pool item with one
// reference. When memory runs out (kErrOutOfMemory recorded) the value is the empty
// text.
void SetTextValue(Session& session, CellValue& value, const WCHAR* text);
// The same for `length` units at text (a NUL is added).
void SetTextValue(Session& session, CellValue& value, const WCHAR* text, size_t length);
// The text of a text value; the shared empty text for id -1 or a bad id.
const WCHAR* ValueText(const Session& session, const CellValue& value);
// A bare copy; a text gains one reference, a formula is copied as the pointer.
void CopyValue(Session& session, const CellValue& from, CellValue& to);
// Drops what the value owns: a text's reference, a formula's record (first
// unlinked from the recalculation chain when unlinkFormula is set). The type
// becomes empty; the payload is left as it was.
void ReleaseValue(Session& session, CellValue& value, bool unlinkFormula);
// Releases the record's cached result and its program reference; the caller
// deletes the record.
void FreeFormulaRec(Session& session, FormulaRec* rec);
// Copies a cell with its style; a formula gets a new record at the target
// (origin {row, column, sheet}, the same program, the cached result copied),
// appended to the recalculation chain when joinChain is set. When the record
// cannot be made, kErrOutOfMemory is recorded and the target's value is empty.
void CopyFormulaCell(Session& session, const CellRecord& from, CellRecord& to, int sheet, int column, int row,
                     bool joinChain);

// Programs' references: a CodeBlob (bytecode.h) owns the texts of its op 11
// tokens and the values of its op 3 tokens. The walks step through its tokens
// as ForEachToken does.
//
// A copy of the blob on the private heap that owns references of its own
// (AddTokenRefs); null with kErrOutOfMemory when memory runs out.
uint8_t* DuplicateCodeBlob(Session& session, const uint8_t* blob);
// Releases the program's references and frees it; null does nothing.
void FreeCodeBlob(Session& session, uint8_t* blob);
// Releases what the program owns: op 3 values (a formula value's record is
// freed) and op 11 string references. Called before a program is freed.
void ReleaseTokenRefs(Session& session, uint8_t* blob);
// Gives a freshly copied program references of its own: op 11 strings gain a
// reference, op 3 texts too, and an op 3 formula value gets a FormulaRec of
// its own (same program, origin and cached result) written into the copy, so
// no record is ever owned by two programs. When a record cannot be made the
// copy's value becomes empty and kErrOutOfMemory is recorded.
void AddTokenRefs(Session& session, uint8_t* blob);

// The same on the current session, for the callers not yet handed theirs.
void SetTextValue(CellValue& value, const WCHAR* text);
void SetTextValue(CellValue& value, const WCHAR* text, size_t length);
const WCHAR* ValueText(const CellValue& value);
void CopyValue(const CellValue& from, CellValue& to);
void ReleaseValue(CellValue& value, bool unlinkFormula);
void FreeFormulaRec(FormulaRec* rec);
void CopyFormulaCell(const CellRecord& from, CellRecord& to, int sheet, int column, int row, bool joinChain);
uint8_t* DuplicateCodeBlob(const uint8_t* blob);
void FreeCodeBlob(uint8_t* blob);
void ReleaseTokenRefs(uint8_t* blob);
void AddTokenRefs(uint8_t* blob);
