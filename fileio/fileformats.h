// The workbook file formats, one row each: the kind, the extension that names
// it, its place in the Open and Save dialogs' filter lists, how it is opened
// and saved, and whether it keeps a workbook's password. Opening, saving, the
// file dialogs and sheet-eval all ask this table; adding a format is one row.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fileio/xls/xlsread.h"
#include "platform/base/types.h"

struct CellPos;
struct TextLayout;
struct WorkbookDoc;

// What an open noticed that callers without a screen may want to say.
struct OpenNotes {
    bool newerWriter = false;  // a newer writer's file: some data may be lost (33)
    XlsReadNotes excel;        // what an Excel file's reader left out or changed
    // How a text file is laid out, as the user chose it (in); null: as its
    // first bytes suggest.
    const TextLayout* textLayout = nullptr;
};

enum FileKind { kFileNative = 0, kFileCsv = 1, kFilePxl = 2, kFileXls = 3, kFileXlsx = 4, kFileText = 5 };

struct FileFormat {
    FileKind kind;
    const char16_t* extension;  // with its dot
    // 1-based positions in the dialogs' filter lists (strings IDS_OPEN_FILTER
    // and IDS_SAVE_FILTER of the program); 0 where the format is not listed.
    uint32_t openFilter;
    uint32_t saveFilter;
    // Reads the file into doc, a workbook WorkbookOpen made for it; false when
    // the file could not be opened (an error is pending then).
    bool (*open)(WorkbookDoc& doc, const WCHAR* path, OpenNotes* notes);
    // Writes doc to path; null for a format that cannot be written.
    void (*save)(WorkbookDoc& doc, const WCHAR* path, int32_t fullScreenZoom);
    // Whether the file keeps the workbook's password; any other format would
    // hold the protected workbook in the clear.
    bool keepsPassword;
    // An import: read into a new workbook of one sheet that stays untitled.
    bool import;
    // Whether the file keeps the text of a formula this program cannot
    // compute (another program's, kept as it came); the others keep its value.
    bool formulaTexts;
    // How many of doc's formulas the format can only keep as their values
    // (functions it has no name for), `first` (when given) getting the first
    // of their cells to name; null where it keeps every formula.
    int32_t (*formulasAsValues)(const WorkbookDoc& doc, std::vector<CellPos>* first) = nullptr;

    bool Writable() const { return save != nullptr; }
};

std::span<const FileFormat> FileFormats();

// The cells of formulas a saving gives as values, as a formula names them
// ("Sheet1!B2", "'Q1 sales'!C7"), joined by ", ": every one when `first`
// holds all `count` of them, else its first kNamedFormulaCells. `*more` gets
// how many are left unnamed, for the caller to say in its own language.
std::u16string NamedFormulaCells(const WorkbookDoc& doc, const std::vector<CellPos>& first, int32_t count,
                                 int32_t* more);
// The row of kind; the native format's for a kind no row has.
const FileFormat& FileFormatOf(int kind);
// Whether the path's name has no extension or one of a format: a name such
// as "book.ods" names none, and is refused rather than saved as another.
bool PathNamesFormat(const WCHAR* path);
// The kind named by the path's last extension, ignoring case (the native
// format for any other or none). Both separators, "\" and "/", end a folder
// name, so a dot in a folder's name names nothing.
int FileKindOfPath(const WCHAR* path);
// The extension of the format at that filter position of the Open (or Save)
// dialog; the native format's for any other position.
const char16_t* ExtensionOfOpenFilter(uint32_t filter);
const char16_t* ExtensionOfSaveFilter(uint32_t filter);
