// Formulas kept as they came: a formula of another program's file that this
// engine cannot compile or compute keeps its text, to be shown in the formula
// bar and written back, and the value the file stored for it. Its program
// holds the text as a literal that it drops, then the stored value:
//
//   op 11 (the text), op 37 (drop it), [op 11 (an array formula's range),
//   op 37,] one constant (op 1, 11, 27, 28 or 33), op 0
//
// so it evaluates to the stored value and to nothing else: it depends on no
// cell and a recalculation leaves it alone. No program the compiler makes
// starts with a literal it drops, and a reader of an older version, which
// knows every opcode in it, shows the value. The text is the file's own: it
// is not adjusted when rows or columns are inserted or deleted.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/model/value.h"

// A new formula pool item holding the kept formula `text` (without its "="),
// with one reference. `arrayRange` is the range of an array formula ("A1:B3"),
// empty for any other. `stored` is the value the file stored, or an empty
// value for none: the formula then yields #NAME?, as in the program that
// cannot name its function (the error literal carries kKeptWithoutValue in
// its high byte, which evaluation ignores, to say so). -1 (kErrOutOfMemory recorded) when memory runs out.
int32_t AddKeptFormula(Session& session, std::u16string_view text, std::u16string_view arrayRange,
                       const CellValue& stored);

// Whether a program blob is a kept formula.
bool IsKeptFormula(const uint8_t* blob);
// Its text without the "=", its array range (empty for none); empty for a
// program that is not kept. The program is an item of the session's pool.
std::u16string KeptFormulaText(const Session& session, const uint8_t* blob);
std::u16string KeptFormulaArrayRange(const Session& session, const uint8_t* blob);
// False when the file stored no value for it (it then yields #NAME?).
bool KeptFormulaHasValue(const uint8_t* blob);
// The text shown in the formula bar: "=text", or "{=text}" for an array
// formula, without the prefixes files give the functions of later versions.
std::u16string KeptFormulaShownText(const Session& session, const uint8_t* blob);

struct WorkbookDoc;
// The cells of the workbook that hold a kept formula (which formats without
// formula texts save as their values).
int32_t CountKeptFormulas(const WorkbookDoc& doc);
