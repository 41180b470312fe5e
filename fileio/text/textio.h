// Plain text with the outside: the last copied range as tab-separated text
// for other programs, tab-separated text pasted from them, and comma-separated
// files imported. Each field goes through the same input reading as typing
// (ParseCellInput) and is stored with the default style 0.
#pragma once
#include <cstdint>

#include "engine/model/value.h"

class MemoryStream;
struct LoadContext;
struct WorkbookDoc;

// The most characters of one field that are kept; the rest of it is dropped.
constexpr int kTextFieldMax = 1000;

// The copied range (first-sheet byte = the sheet's index) as UTF-16 text: the
// cells of a row separated by tabs, CR LF after each row, one NUL at the end.
bool WriteRangeText(const WorkbookDoc& doc, const SheetRange& copied, MemoryStream& out);
// The same put on the clipboard as CF_UNICODETEXT (delayed rendering); error
// 23 when the clipboard refuses it (the text is then freed).
void RenderTextClipboard(const WorkbookDoc& doc, const SheetRange& copied);

// Pastes tab-separated text at context.target: context.stream is a
// MemoryStream over the clipboard's text block (UTF-16, up to a NUL or the
// block's end). The block is placed, cleared whole and recorded for undo as
// a private-format paste is (PasteBlock); fields beyond the grid are skipped.
void PasteText(WorkbookDoc& doc, LoadContext& context);

// Reads a comma-separated file (context.stream, a FileStream; the separator
// is the regional list separator) into the active sheet from the target.
// Error 15 when the character buffer cannot be had (nothing is read).
void ImportCsv(WorkbookDoc& doc, LoadContext& context);
// Imports the comma-separated file at path into doc, a workbook of one sheet
// with the default tables; 11 when the file cannot be opened.
void WorkbookOpenCsv(WorkbookDoc& doc, const WCHAR* path);
