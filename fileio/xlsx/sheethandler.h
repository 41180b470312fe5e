// The worksheet parts of an .xlsx package: rows and columns, cells with
// their values and formulas (shared formulas and fills too), the view, frozen
// panes and protection; the hidden task sheet's texts rebuild the tasks.
// What the sheets share with the rest of the reading (the string table, the
// format map, the sheets' and names' translation) is the SheetContext the
// reader hands each of them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/cellvalue.h"
#include "engine/model/value.h"
#include "fileio/xls/biff.h"
#include "fileio/xls/tasksheet.h"
#include "fileio/xls/xlsread.h"
#include "fileio/xlsx/xlsxformula.h"

struct Session;
struct WorkbookDoc;
struct Worksheet;

namespace xlsx {

class Package;

struct SheetContext {
    SheetContext(Session& s, WorkbookDoc& d, XlsReadNotes& n) : session(s), doc(d), notes(n) {}
    SheetContext(const SheetContext&) = delete;
    SheetContext& operator=(const SheetContext&) = delete;
    // Lets go of the shared strings' references and the format map.
    ~SheetContext();

    Session& session;  // whose pools the cells' texts and programs go into
    WorkbookDoc& doc;
    XlsReadNotes& notes;
    FormatMap formats;
    BiffSheetRefs sheetRefs;
    ColumnPrograms columnPrograms;
    XlsxFormulaNames formulaNames;
    std::vector<int32_t> sstIds;  // pool ids of the shared strings, one reference each
    std::vector<uint32_t> sstLengths;
    bool date1904 = false;
    TaskSheetState tasks;

    // False, noted, for a cell beyond our grid.
    bool InGrid(int64_t row, int64_t col) {
        if (row >= 0 && col >= 0 && row <= kLastRow && col <= kLastColumn) return true;
        notes.cellsBeyondGrid = true;
        return false;
    }
    // Notes a cell text too long to edit, or cut to a cell's limit.
    void NoteText(size_t length) {
        if (length > size_t(kCellTextLimit)) ++notes.cutTexts;
        else if (length > size_t(kEditableTextMax)) ++notes.longTexts;
    }
    // The file's style index as ours (0 for one the workbook does not have).
    int Style(int64_t s) const;
};

// Reads the worksheet part into sheet (null: the task sheet, whose texts
// rebuild the workbook's tasks); fileIndex is the sheet's place among the
// workbook's sheets, for the formulas' own references. False, with the
// error recorded, when the part is damaged.
bool ReadSheet(Package& package, const std::string& part, SheetContext& context, Worksheet* sheet, int32_t fileIndex);

}  // namespace xlsx
