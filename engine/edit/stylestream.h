// Styles, fonts and their masks as command-stream literals: the formatting
// command (kCmdFormat) carries a CellStyle, a StyleMask, a FontRec
// and a FontMask, in that order (8 + 20 + 10 + 6 literals). Every value is a
// 16-bit integer literal except the face name, one text literal. The readers
// pop from the evaluator stack, so each reads its record in reverse and the
// command pops the font mask first.
#pragma once
#include "engine/model/style.h"

class CommandStream;

void WriteCellStyle(const CellStyle& style, CommandStream& stream);  // w0..w7; w8 is not written
void WriteStyleMask(const StyleMask& mask, CommandStream& stream);   // flags 0..18, then the trailing u16
void WriteFontRec(const FontRec& font, CommandStream& stream);
void WriteFontMask(const FontMask& mask, CommandStream& stream);  // flags 0..5

void ReadCellStyle(CellStyle& style);  // w8 is left as it is
void ReadStyleMask(StyleMask& mask);
void ReadFontRec(FontRec& font);  // savedIndex is left as it is
void ReadFontMask(FontMask& mask);
