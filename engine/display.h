// Value display used by the sheet. The full number formatting comes with the
// number-format engine; until then FormatValueText shows texts, truth values
// and errors and writes numbers in the General form.
#pragma once
#include "engine/value.h"
#include "platform/base/types.h"

// Writes the display text of value under number format `format` into out
// (capacity kDisplayTextMax). widthLimit is in pixels and only tested when a
// device context is given (none here). Returns 1.
constexpr int kDisplayTextMax = 256;
int FormatValueText(const CellValue& value, int format, int widthLimit, WCHAR* out, void* device);

// Cuts a cell text before its cell-task part: at "#Icon:" when the text holds
// one and a "#Task:", otherwise at "#Task:".
void CutCellTaskText(WCHAR* text);
