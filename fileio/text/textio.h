// Plain text with the outside: the last copied range as tab-separated text
// for other programs, tab-separated text pasted from them (each field read as
// typing reads it, stored with the default style 0), and text files of
// fields read and written in a layout (textlayout.h).
#pragma once
#include <cstdint>
#include <string>

#include "engine/model/value.h"
#include "fileio/text/textlayout.h"

class MemoryStream;
struct LoadContext;
struct WorkbookDoc;
struct Worksheet;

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

// Reads a text file of fields (context.stream, a FileStream) laid out as
// `layout` says into the active sheet from the target: each field through
// ReadTextField, numbers and dates with number formats that show them as
// written. Error 15 when the character buffer cannot be had (nothing is read).
void ImportText(WorkbookDoc& doc, LoadContext& context, const TextLayout& layout);
// The same in the device's own layout (the regional list separator).
void ImportCsv(WorkbookDoc& doc, LoadContext& context);
// Imports the text file at path into doc, a workbook of one sheet with the
// default tables, laid out as `layout` says (null: the device's own layout,
// as a file was read before anyone was asked); 11 when the file cannot be
// opened.
void WorkbookOpenText(WorkbookDoc& doc, const WCHAR* path, const TextLayout* layout);
void WorkbookOpenCsv(WorkbookDoc& doc, const WCHAR* path);
// The first bytes of a file, for DetectTextLayout (empty when it cannot be read).
constexpr size_t kTextHeadBytes = 16384;
std::string ReadTextHead(const WCHAR* path);

// What writing a sheet as text leaves out.
struct TextWriteNotes {
    int32_t formulas = 0;         // formula cells, written as their values
    int32_t otherSheets = 0;      // sheets besides the one written
    int32_t linesNotEncoded = 0;  // lines with characters the encoding cannot hold ('?' in their place)
};

// The sheet's values as text in the layout: every row up to the last holding
// a value, every row as wide as the widest; each cell as its number format
// shows it (with the layout's marks), errors by Excel's names, a field
// quoted when it holds the separator, a quote, a line break or blanks at an
// end; CR LF after each row.
// `rowsMax` (when not negative) stops after that many rows (a preview).
void SheetToText(const WorkbookDoc& doc, const Worksheet& sheet, const TextLayout& layout, std::u16string& out,
                 TextWriteNotes* notes = nullptr, int rowsMax = -1);
// Writes the active sheet to path in the layout's encoding, through a
// temporary file. Errors: 10, 14, 48.
void WorkbookSaveText(WorkbookDoc& doc, const WCHAR* path, const TextLayout& layout, TextWriteNotes* notes = nullptr);
