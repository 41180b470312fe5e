// Reference texts with sheet names. A sheet name is quoted when written bare
// it would read as something else (the lexer decides), so these sit beside
// the lexer rather than with the plain cell and range texts of
// engine/model/reference.h.
#pragma once
#include <cstdint>

#include "engine/model/reference.h"
#include "platform/base/types.h"

// The sheet prefix of a reference with sheets, "!" included: quoted when
// either name needs it, "first:last" when the names differ by index.
int SheetPrefixToText(const WCHAR* firstName, const WCHAR* lastName, bool twoSheets, WCHAR* out);
bool SheetNameNeedsQuotes(const WCHAR* name);
// Writes the sheet names of the open workbook; a sheet index the workbook does
// not have is written as "#REF".
int SheetRangeToText(const SheetRange& range, WCHAR* out, bool absolute);
