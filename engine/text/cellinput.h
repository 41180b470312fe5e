// Typed cell input to values.
//
// ParseCellInput decides whether a typed text is a formula, a number, a
// percentage, a truth value, a date or time, or plain text, and which number
// format it suggests. The way back, values to display text, is valuetext.h.
#pragma once
#include <cstdint>

#include "engine/model/value.h"
#include "platform/base/types.h"

// Reads a typed text into out. suggestedFormat (when given) becomes -1 (keep
// the cell's format) or the built-in format the input suggests. With
// valueOnly, formulas are not compiled and plain text gives the empty value.
// Returns the compiler's result for a formula, else 1. An application error
// pending before the call stays pending; errors of reading the input are
// dropped.
// The session's pools take a text or a formula, and a formula's names are
// those of its workbook.
int32_t ParseCellInput(Session& session, CellValue& out, const WCHAR* text, const CellPos& origin,
                       int32_t* suggestedFormat, bool valueOnly);
// The same on the current session, for the callers not yet handed theirs.
int32_t ParseCellInput(CellValue& out, const WCHAR* text, const CellPos& origin, int32_t* suggestedFormat,
                       bool valueOnly);

bool TextToNumber(const WCHAR* text, double& out);
// True only for a date without a time; the serial is written either way.
bool TextToDateSerial(const WCHAR* text, double& serial);
