// Value display as the sheet uses it: FormatValueText into a fixed buffer
// (the full entry is in cellinput.h), and the cut before a cell's task part.
#pragma once
#include "engine/value.h"
#include "platform/base/types.h"

struct FontRec;

// Writes the display text of value under number format `format` into out
// (capacity kDisplayTextMax, cut to fit). widthLimit is in pixels and only
// tested when a font is given.
constexpr int kDisplayTextMax = 256;
int FormatValueText(const CellValue& value, int format, int widthLimit, WCHAR* out, const FontRec* font);

// Cuts a cell text before its cell-task part: at "#Icon:" when the text holds
// one and a "#Task:", otherwise at "#Task:".
void CutCellTaskText(WCHAR* text);
