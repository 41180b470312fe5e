// Defining a name from its formula text and showing it back: the two steps
// of the names table that need the compiler and the formula printer.
#pragma once
#include <cstdint>

#include "engine/model/names.h"

// Compiles text in formula mode against the active cell of the active sheet
// and stores it under name, replacing an entry of that name in any letter
// case. Returns the index, or -1 with the compiler's error recorded when the
// text does not compile (the table is then unchanged).
int32_t DefineName(NameArray& names, const WCHAR* name, const WCHAR* text);
// The name's formula as text shown from the active cell of the active sheet;
// out holds 1000 characters. Empty for a name without a program.
void NameToText(const NameArray& names, int32_t index, WCHAR* out);
