// The native workbook format (".lu" files) and the private clipboard format
// "CF_LUMO": one record format, one writer (SaveNative) and one reader
// (LoadNative). Workbook mode saves or loads a whole workbook; selection
// mode writes the selected cells of the active sheet, and the reader pastes
// such data at a target cell (paste mode).
//
// Records: u16 type, u16 length, data (at most 65,535 bytes), little-endian
// and unaligned. Texts are UTF-16. In writing order:
//
//   1      header: u16 format version 3, u16 writer version (4 when the data
//          hold a formula or name calling an added function, else 3), u16
//          lowest reader version 3, u16 4096
//   28     workbook with a password: the password record (fileio/streams/password.h);
//          every byte after it is enciphered and authenticated
//   19     u32 code page
//   10     selection: u32 cut flag, u16 columns, u16 rows
//   3, 4*  u32 string count; one counted text per string
//   20, 21* u32 name count; per name a counted text and, when it has one, its
//          program (u32 length, code)
//   12, 13* u32 program count; one program (u32 length, code) each
//   23     workbook: u16 protected
//   25*    workbook: one per task of the file (trigger, kinds, texts)
//   7*     workbook: one per sheet, its name as a counted text
//   16     u16 styles, u16 fonts, u16 formats, u16 formats
//   8*     font (77 bytes); 17*/18* number / date-time format; 9* style (16)
//   32773  before a 17 or 18 whose format came with a code of another
//          program's file that the record cannot say: the code as a NUL
//          text, written back as it came; a reader without it keeps the
//          nearest format
//   per sheet: 5 (start), 22 view and selection, 14 window settings,
//          24 protected, 32771* the cells whose formulas call added
//          functions, 15* column runs, 11* rows, 26 filter range and 27*
//          filter columns
//   32771  entries of u16 row, u16 column (relative to the selection when
//          pasting), u32 program: the row records hold these cells' values
//          without their formulas, which these entries give back. A function
//          added after the first readers of this format (ids from
//          kFirstAddedFunction on) is one they cannot run: they skip this
//          record and show the values. A program that calls a function this
//          reader does not know leaves its cells their values (a name
//          calling one is not available), with the newer-file warning.
//   32772  workbook, when a sheet is hidden: u8 per sheet, in sheet order, 0
//          visible, 1 hidden, 2 very hidden; a reader without it shows
//          every sheet
//   32770* workbook: one per name of one sheet: u32 the name's place among
//          the records 21, u16 its sheet (0xFFFF: a deleted sheet's name,
//          seen by no formula); a reader without it reads every name as
//          the workbook's
//   32774  workbook of the 1904 date system: u16 1 (dates are held in
//          the 1900 system; other programs' files get theirs back)
//   32769  workbook: the active sheet as a 12-byte integer value
//   2      end; in an enciphered file its data is the 16-byte MAC
//
// A counted text is u32 byte length with the NUL, then the text and its NUL;
// an absent text is length 1 and one zero byte.
//
// The reader trusts nothing: a record that does not fit its data, an index
// beyond its table, a cell outside the grid, a sheet-level record before the
// first sheet, or a program that fails the validator (which then becomes the
// shared not-available program) never gets past it.
#pragma once
#include <cstdint>
#include <functional>

#include "engine/model/value.h"

class CommandStream;
class Stream;
struct WorkbookDoc;

enum class SaveMode : uint32_t { Workbook = 0, Selection = 1 };

struct SaveContext {
    SaveMode mode = SaveMode::Workbook;
    Stream* stream = nullptr;
    uint32_t cut = 0;                      // selection: the selection is being cut
    const CellRange* selection = nullptr;  // selection: the active sheet's selection
    // Full-screen mode's zoom while the program shows a sheet full screen, 0
    // otherwise: such a sheet is saved with its normal zoom.
    int32_t fullScreenZoom = 0;
};

constexpr uint16_t kNoTargetSheet = 0xFFFF;
constexpr uint32_t kUnknownLength = 0xFFFFFFFFu;

struct LoadContext {
    uint32_t mode = 0;  // becomes 1 when the data turn out to be clipboard data
    Stream* stream = nullptr;
    // Paste target: row, column, sheet; sheet kNoTargetSheet for a file.
    CellPos target{0, 0, int16_t(kNoTargetSheet)};
    // The bytes the stream holds from its position (kUnknownLength when not
    // known): data that claim more are refused as damaged.
    uint32_t dataLength = kUnknownLength;
    uint32_t noTiling = 0;          // a cut block is never repeated
    CommandStream* undo = nullptr;  // receives the snapshot of the pasted range
    CellRange pasteRange;           // possibly enlarged by tiling
    uint32_t tiled = 0;
    CellRange placed;           // the block as placed
    uint32_t excelVersion = 0;  // 97 or 95 (Excel reader only)
    // Set when a newer writer's file was read and its warning could not be
    // shown (no one to show it to): callers without a screen say it.
    uint32_t newerWriter = 0;
};

void InitLoadContext(LoadContext& context, uint32_t mode, Stream* stream, const CellPos* target, CommandStream* undo);

// Opens the file at path (a handheld path) and runs `load` on a file's load
// context over it, its dataLength the file's size; false, with error 11
// recorded, when the file cannot be opened.
bool LoadFromFile(const WCHAR* path, const std::function<void(LoadContext&)>& load);

// Writes the whole data, ending with record 2; errors go to the application
// error. A record that would exceed 65,535 bytes stops the save with kErrFileWrite
// (kErrClipboard in selection mode) rather than being cut.
void SaveNative(WorkbookDoc& doc, SaveContext& context);

// Reads the data into doc. True when no application error is pending at the
// end; false on any error, and false with none pending when the password
// question was cancelled. A workbook file goes into a fresh document (no
// sheets, empty tables), which a refused file leaves partly filled: the
// caller discards it (WorkbookOpen does). Paste data are checked whole before
// anything of them is pasted.
bool LoadNative(WorkbookDoc& doc, LoadContext& context);
// Reads the native file at path into doc, a fresh document as LoadNative
// wants it; false as LoadNative gives it, or with 11 when the file cannot be
// opened. newerWriter, when given, tells whether a newer writer made the file
// (some data may be lost).
bool WorkbookOpenNative(WorkbookDoc& doc, const WCHAR* path, bool* newerWriter = nullptr);
