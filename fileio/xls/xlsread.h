// The Excel reader: the workbook stream of an Excel 5.0/95 (BIFF5, stream
// "Book") or Excel 97/2000 (BIFF8, stream "Workbook") compound file read into
// a fresh workbook (no sheets, empty font, style and format tables): sheets,
// cells with values and formulas, shared strings, fonts, cell formats, number
// formats, defined names, column and row formats, window settings, frozen
// panes and zoom.
//
// The reader trusts nothing in the file: every record is measured against
// its length, every index against the table it names. A formula it cannot
// translate keeps the value Excel stored for it, as a constant; a file it
// cannot read gives kErrNotExcelFile, an encrypted one kErrPasswordProtected.
#pragma once
#include <cstdint>

#include "engine/model/apperror.h"
#include "platform/base/types.h"

struct WorkbookDoc;

// Kinds of content a workbook may hold that the workbook model has no place
// for: a reader leaves them out and says which.
enum XlsDropped : uint32_t {
    kDroppedComments = 1u << 0,
    kDroppedConditionalFormats = 1u << 1,
    kDroppedValidation = 1u << 2,
    kDroppedTables = 1u << 3,
    kDroppedCharts = 1u << 4,
    kDroppedPictures = 1u << 5,
    kDroppedShapes = 1u << 6,
    kDroppedPivotTables = 1u << 7,
    kDroppedMacros = 1u << 8,
    kDroppedExternalLinks = 1u << 9,
    kDroppedFilters = 1u << 10,
    kDroppedPageLayout = 1u << 11,  // headers and footers, page breaks
    kDroppedOther = 1u << 12,       // controls, embedded objects, scenarios, ...
};
constexpr int kDroppedKinds = 13;

// What the reader left out or changed, for the user to be told.
struct XlsReadNotes {
    int32_t formulasAsValues = 0;  // formulas we cannot compute, kept as Excel's stored values
    bool cellsBeyondGrid = false;  // cells beyond the last row or column, left out
    int32_t longTexts = 0;         // cell texts longer than an edit keeps (kEditableTextMax), kept whole
    int32_t cutTexts = 0;          // cell texts longer than a cell holds (kCellTextLimit), cut there
    // What the workbook model has no place for (.xlsx files).
    int32_t mergedRanges = 0;   // merged cell ranges, read as their separate cells
    int32_t hyperlinks = 0;     // hyperlinks left out; their cells keep their texts
    int32_t sheetsLeftOut = 0;  // sheet entries that lead to no sheet in the file
    // Formulas we cannot compute that keep their text (.xlsx files), written
    // back as they came; of those, the ones with no stored value (#NAME?).
    int32_t formulasKept = 0;
    int32_t formulasKeptWithoutValue = 0;
    // The file stores no values for some formulas, or asks for them to be
    // computed on opening.
    bool recalculate = false;
    // Number formats whose codes say what the display cannot show: shown in
    // General, their codes kept for saving.
    int32_t formatsShownAsGeneral = 0;
    uint32_t dropped = 0;  // XlsDropped: kinds of content left out
};

// The bytes of a workbook stream, as the reader pulls them.
class XlsByteSource {
public:
    virtual ~XlsByteSource() = default;
    // Up to count bytes; fewer only at the end of the data.
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
};

// Reads a workbook stream of the given version (97 or 95; the first BOF
// record's own version wins where the two disagree) into doc. Errors go to
// the application error; what was read before one stays in the workbook.
// notes, when given, receives what was left out or changed.
void LoadXlsStream(WorkbookDoc& doc, XlsByteSource& source, int version, XlsReadNotes* notes = nullptr);

// Opens the compound file at path (a handheld path) for exclusive use and
// reads its "Workbook" stream (version 97), else its "Book" stream (95).
// Errors: 47 when another program holds the file, 40 when it is no compound
// file or has neither stream, and the reader's own.
void WorkbookOpenXls(WorkbookDoc& doc, const WCHAR* path, XlsReadNotes* notes = nullptr);
