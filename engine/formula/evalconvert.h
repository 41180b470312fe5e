// The evaluator's two meeting points with cell input and value display: a
// text operand is read as the user would have typed it, and a value becomes
// text as it shows without a number format.
#pragma once
#include <cstdint>

#include "engine/model/locale.h"
#include "engine/model/value.h"
#include "platform/base/types.h"

// Reads a text as typed cell input (numbers, dates, booleans) in a formula
// of the session's workbook whose current cell is `current`; anything else
// gives the empty value. A handler passes EvalSession().
void EvalReadInput(Session& session, const WCHAR* text, const CellPos& current, CellValue& out);
// The text of a value that needs no number format, as a new id of the
// session's string pool.
int32_t EvalValueToTextId(Session& session, const CellValue& value);
// The number and date settings formulas are read and shown with.
const LocaleInfo& EvalLocale();
