// Pocket Excel workbooks (".pxl"): a plain file of records whose type is one
// byte and whose length the type fixes (a record with variable data carries
// its own counts). Texts are UTF-16; formulas use BIFF5 tokens with strings
// in the BIFF8 form. The workbook's own tasks travel in the task sheet
// "#LumoData#" (fileio/xls/tasksheet.h), the last sheet of the file.
//
// Record types and data (little-endian; "text n" is n UTF-16 units):
//   9 BOF         u16 version 0x010E, u16 substream (5 globals, 0x10 worksheet)
//   10 EOF        -
//   66 CODEPAGE   u16
//   140 COUNTRY   u16 1, u16 1
//   160 SCL       u16 zoom, u16 100
//   24 NAME       u8 no-formula flag, u8 0, u8 n, u16 m, u16 0xFFFF, text n, m token bytes
//   61 WINDOW1    u16 31, u16 active sheet
//   49 FONT       u16 height, u16 attributes, u16 colour - 8, u16 weight, u16 0,
//                 u8 underline, u8 pitch and family, u8 character set, u8 0, u8 n, text n
//   30 FORMAT     u8 n, text n (an Excel format code)
//   224 XF        22 bytes: u16 font, u16 format (own + 232, 0 for 0), u32 ~0,
//                 u8 protection (2 locked, 4 hidden), u8 0, u8 alignment, u8 border
//                 bits, u8 0xFF, u8 0, u16 pattern colour - 8 (0xFF automatic),
//                 u8 x4 border presence (56 present, 248 not), u16 0
//   133 BOUNDSHEET u8 0, u8 n, text n
//   125 COLINFO   u16 first, u16 last, u16 width, u16 style, u8 flags (bit 0 hidden)
//   8 ROW         u16 row, u16 height, u16 flags, u16 style
//   1 BLANK       u16 row, u8 column, u16 style
//   3 NUMBER      u16 row, u8 column, u16 style, f64
//   4 LABEL       u16 row, u8 column, u16 style, u16 n, text n
//   5 BOOLERR     u16 row, u8 column, u16 style, u8 value or code, u8 1 for an error
//   6 FORMULA     u16 row, u8 column, u16 style, 8 result bytes, u8 0, u16 m, m tokens
//   7 STRING      u16 n, text n (the text result of the formula before it)
//   62 WINDOW2    u16 frozen top row, u8 frozen left column, u8 options (8 frozen), u8 frozen
//   29 SELECTION  u16 row1, u8 col1, u16 row2, u8 col2, u16 active row, u8 active column
//   65 PANE       u16 columns' end, u16 rows' end, u16 lower pane's top row,
//                 u16 right pane's left column, u8 active pane
//   47 FILEPASS   (never written; such a file is refused)
//
// The reader trusts nothing: sizes come from this table, every count is
// bounded by the data and every index is checked against its table.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/model/apperror.h"
#include "platform/base/types.h"

struct LoadContext;
struct SaveContext;
struct CellPos;
struct WorkbookDoc;

// Writes the whole workbook into context.stream.
void SavePxl(WorkbookDoc& doc, SaveContext& context);
// Reads a file into a workbook whose sheet, font, style and format tables are
// empty. Errors stop reading; what was read stays in the workbook.
void LoadPxl(WorkbookDoc& doc, LoadContext& context);

// The own number format a Pocket Excel format index names: below 230 a
// built-in format, from 230 on the FORMAT records read so far (0 when none).
struct FormatMap;
int32_t PxlFormatIndex(const FormatMap& map, uint32_t index);

// Writes the file through a temporary file beside path that replaces it once
// complete (SaveFileReplacing). Errors: 10, 14, 48 and the writer's own.
void WorkbookSavePxl(WorkbookDoc& doc, const WCHAR* path);
// How many formulas SavePxl writes as their values (functions Pocket Excel
// has no number for); `first` gets the first of them
// (FormulasWrittenAsValues).
int32_t PxlFormulasAsValues(const WorkbookDoc& doc, std::vector<CellPos>* first = nullptr);
// The file at path (a handheld path) through its FileStream. Errors: 11 the
// file cannot be opened, and the reader's own.
void WorkbookOpenPxl(WorkbookDoc& doc, const WCHAR* path);
