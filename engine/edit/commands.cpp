/*
 * Implements the internal commands that undo and redo programs call, and installs them in the
 * function table. Each handler pops its arguments from the evaluator in the reverse of their push
 * order. It then takes the pending error, so a damaged argument turns the command into a no-op.
 * Finally it makes one change to the session document's active sheet, mostly through the clearing,
 * fill, autofit and formatting code. Style arguments are checked against the document's style
 * table, and most sizes are clamped to their stored widths before anything is written.
 * OnRunSession adapts each handler to the parameterless signature the table uses.
 */
#include "engine/edit/commands.h"

#include <iterator>
#include <utility>

#include "engine/edit/autofit.h"
#include "engine/edit/clearing.h"
#include "engine/formula/functable.h"
#include "engine/text/compare.h"
#include "engine/edit/context.h"
#include "engine/formula/evaluator.h"
#include "engine/edit/fill.h"
#include "engine/model/host.h"
#include "engine/model/rangeiter.h"
#include "engine/formula/recalc.h"
#include "engine/edit/refadjust.h"
#include "engine/model/reference.h"
#include "engine/model/sheet.h"
#include "engine/edit/stylestream.h"
#include "engine/model/workbook.h"
#include "platform/base/endian.h"
#include "engine/model/session.h"

namespace {

int32_t PopInt() {
    // v starts at 0, so 0 (false, 0.0 below) is what a command sees when the pop does not set it.
    int32_t v = 0;
    EvalPopInt(v);
    return v;
}

bool PopBool() {
    uint32_t v = 0;
    EvalPopBool(v);
    return v != 0;
}

double PopNumber() {
    double v = 0;
    EvalPopNumber(v);
    return v;
}

// Whether the arguments popped cleanly. A command whose arguments met an
// error (only a damaged program has such) does nothing, and the error is
// not left for the next command.
bool PoppedCleanly() { return EvalTakePendingError() == kNoPendingError; }

bool IsRow(int32_t row) { return row >= 0 && row <= kLastRow; }
bool IsColumn(int32_t column) { return column >= 0 && column <= kLastColumn; }

int32_t StyleCount(const Session& session) {
    // Without a document the count is 0, so every style argument falls back to none.
    const WorkbookDoc* doc = session.document;
    return doc ? doc->styles.size : 0;
}

// A cell's own style from a 16-bit literal: -1 (none) or an entry of the
// style table; anything else counts as none.
int16_t CellStyleArg(const Session& session, int32_t v) {
    // Only the low 16 bits count: 65537 becomes 1, and 32768 becomes -32768, which is below 0 and
    // so none.
    const int16_t s = int16_t(v);
    return s >= 0 && s < StyleCount(session) ? s : int16_t(-1);
}

// A row's or column's style: 0 (none) or an entry of the table.
int16_t LineStyleArg(const Session& session, int32_t v) {
    // Here 0 means none, so a negative value or one past the table also gives 0; with 10 styles,
    // 10 gives 0.
    const int16_t s = int16_t(v);
    return s > 0 && s < StyleCount(session) ? s : int16_t(0);
}

// Clamps rather than truncates: -5 gives 0 and 40000 gives 32767.
uint16_t HeightArg(int32_t twips) { return uint16_t(twips < 0 ? 0 : twips > 0x7FFF ? 0x7FFF : twips); }

// Values a cell can hold.
bool IsCellValue(const CellValue& v) {
    // Any other type is refused, and CmdSetCell then releases the value without storing it.
    switch (v.Type()) {
        case kValueEmpty:
        case kValueBool:
        case kValueError:
        case kValueText:
        case kValueNumber:
        case kValueFormula:
        case kValueDate: return true;
        default: return false;
    }
}

Worksheet* Sheet(const Session& session) {
    WorkbookDoc* doc = session.document;
    // Every command acts on the active sheet; with no document it does nothing.
    return doc ? doc->activeSheet : nullptr;
}

bool SelectionInGrid(const Worksheet& sheet) {
    // Insert, delete and tiled copy run only when the stored selection lies in the grid with
    // ordered corners.
    const CellRange& r = sheet.selection.range;
    return r.row1 >= 0 && r.col1 >= 0 && r.row2 <= kLastRow && r.col2 <= kLastColumn && r.row1 <= r.row2 &&
           r.col1 <= r.col2;
}

void FormatSelectionFont(Session& session, void (*set)(FontRec&, FontMask&, bool)) {
    const bool on = PopBool();
    Worksheet* sheet = Sheet(session);
    if (!PoppedCleanly() || !sheet) return;
    CellStyle style;
    StyleMask mask;
    // Only the font part of the mask is set, so the default CellStyle changes nothing else; the
    // set callback marks which font field applies.
    mask.flags[kMaskFont] = 1;
    FontRec font;
    FontMask fontMask;
    set(font, fontMask, on);
    SheetFormatSelection(*sheet, style, mask, font, fontMask);
}

}  // namespace

void CmdSetCell(Session& session) {
    CellValue value;
    // The push order is column, row, style, value, so the value comes off first and the column
    // last.
    EvalPopRaw(value);
    const int32_t style = PopInt(), row = PopInt(), column = PopInt();
    Worksheet* sheet = Sheet(session);
    // The popped value is released on both paths: here when the command does nothing, below once
    // the cell has its copy.
    if (!PoppedCleanly() || !sheet || !IsRow(row) || !IsColumn(column) || !IsCellValue(value)) {
        EvalReleaseValue(value);
        return;
    }
    // The program keeps its value; the cell gets a copy of its own (a
    // formula a record of its own, joining the recalculation chain).
    CellRecord from;
    from.value = value;
    from.style = CellStyleArg(session, style);
    CellRecord to;
    CopyFormulaCell(session, from, to, sheet->index, column, row, false);
    // Released only after CopyFormulaCell has made the cell's own copy.
    EvalReleaseValue(value);
    SheetStoreCell(*sheet, column, row, to);
}

void CmdSelectSheet(Session& session) {
    const int32_t n = PopInt();
    WorkbookDoc* doc = session.document;
    if (!PoppedCleanly() || !doc) return;
    ActivateSheet(*doc, n);
}

void CmdRowHeight(Session& session) {
    // Popped as hidden, custom, height, row: the reverse of the push order.
    const bool hidden = PopBool(), custom = PopBool();
    const int32_t height = PopInt(), row = PopInt();
    Worksheet* sheet = Sheet(session);
    if (!PoppedCleanly() || !sheet || !IsRow(row)) return;
    SheetSetRowHeight(*sheet, row, HeightArg(height), custom);
    SheetSetRowHidden(*sheet, row, hidden);
}

void CmdDefaultRowHeight(Session& session) {
    const bool custom = PopBool();
    const int32_t height = PopInt();
    Worksheet* sheet = Sheet(session);
    if (!PoppedCleanly() || !sheet) return;
    sheet->defaultRowHeight = HeightArg(height);
    // Only bit 0 is the custom bit and the others are kept: flags 6 with custom set give 7, flags
    // 7 with custom clear give 6.
    sheet->defaultRowFlags = uint16_t(custom ? (sheet->defaultRowFlags | 1) : (sheet->defaultRowFlags & ~1));
}

void CmdRowHidden(Session& session) {
    const bool hidden = PopBool();
    const int32_t row = PopInt();
    Worksheet* sheet = Sheet(session);
    if (!PoppedCleanly() || !sheet || !IsRow(row)) return;
    SheetSetRowHidden(*sheet, row, hidden);
}

void CmdColumnWidth(Session& session) {
    const int32_t width = PopInt(), column = PopInt();
    Worksheet* sheet = Sheet(session);
    if (!PoppedCleanly() || !sheet || !IsColumn(column)) return;
    // Clamped to 16 bits: 70000 gives 65535 and -1 gives 0.
    SetColumnsWidth(sheet->columns, uint16_t(column), uint16_t(column),
                    width < 0        ? 0
                    : width > 0xFFFF ? 0xFFFF
                                     : width);
}

void CmdColumnHidden(Session& session) {
    const bool hidden = PopBool();
    const int32_t column = PopInt();
    Worksheet* sheet = Sheet(session);
    if (!PoppedCleanly() || !sheet || !IsColumn(column)) return;
    SetColumnsHidden(sheet->columns, uint16_t(column), uint16_t(column), hidden);
}

void CmdBold(Session& session) {
    FormatSelectionFont(session, [](FontRec& f, FontMask& m, bool on) {
        // 700 and 400 are the bold and normal font weights.
        f.weight = on ? 700 : 400;
        m.flags[kFontMaskBold] = 1;
    });
}

void CmdItalic(Session& session) {
    FormatSelectionFont(session, [](FontRec& f, FontMask& m, bool on) {
        SetFontItalic(f, on);
        m.flags[kFontMaskItalic] = 1;
    });
}

void CmdUnderline(Session& session) {
    FormatSelectionFont(session, [](FontRec& f, FontMask& m, bool on) {
        f.underline = on ? 1 : 0;
        m.flags[kFontMaskUnderline] = 1;
    });
}

void CmdRowRecord(Session& session) {
    const int32_t style = PopInt(), flags = PopInt(), height = PopInt(), row = PopInt();
    Worksheet* sheet = Sheet(session);
    if (!PoppedCleanly() || !sheet || !IsRow(row)) return;
    RowRecord* rec = SheetRowRecord(*sheet, row);
    // The command does nothing when the sheet gives no record for the row.
    if (!rec) return;
    // Height and flags are taken as their low 16 bits, not clamped as HeightArg does: 70000
    // becomes 4464.
    rec->height = uint16_t(height);
    rec->flags = uint16_t(flags);
    rec->style = LineStyleArg(session, style);
}

void CmdColumnRecord(Session& session) {
    const int32_t flags = PopInt(), style = PopInt(), width = PopInt(), column = PopInt();
    Worksheet* sheet = Sheet(session);
    // The column must already have an entry in the column table; a column past its size is left
    // alone.
    if (!PoppedCleanly() || !sheet || !IsColumn(column) || column >= sheet->columns.columns.size) return;
    ColumnInfo info;
    info.width = width;
    info.style = LineStyleArg(session, style);
    info.flags = uint16_t(flags);
    SetColumnsInfo(sheet->columns, uint16_t(column), uint16_t(column), info);
}

void CmdSelectRange(Session& session) {
    int32_t row2 = PopInt(), row1 = PopInt(), col2 = PopInt(), col1 = PopInt();
    Worksheet* sheet = Sheet(session);
    if (!PoppedCleanly() || !sheet || !IsRow(row1) || !IsRow(row2) || !IsColumn(col1) || !IsColumn(col2)) return;
    // Reversed corners are swapped so the range is ordered: rows 9 and 2 give row1 2 and row2 9.
    if (row1 > row2) std::swap(row1, row2);
    if (col1 > col2) std::swap(col1, col2);
    SheetSelection& sel = sheet->selection;
    // The active cell and anchor sit at the top-left corner, the moving end at the bottom-right.
    sel.active = sel.anchor = PackedCell{uint16_t(row1), uint16_t(col1)};
    sel.moving = PackedCell{uint16_t(row2), uint16_t(col2)};
    sel.range = CellRange{int16_t(row1), int16_t(col1), int16_t(row2), int16_t(col2)};
    sheet->redraw |= kRedrawSelection;
    // The host learns whether the selection is whole rows (2), whole columns (4), both (6) or
    // neither (0).
    uint32_t flags = 0;
    if (SpansAllColumns(sel.range)) flags |= 2;
    if (IsWholeColumns(sel.range)) flags |= 4;
    Host().SelectionChanged(flags);
}

void CmdFormat(Session& session) {
    FontMask fontMask;
    FontRec font;
    StyleMask mask;
    CellStyle style;
    // The four structures are read in the reverse of their push order CellStyle, StyleMask,
    // FontRec, FontMask.
    ReadFontMask(fontMask);
    ReadFontRec(font);
    ReadStyleMask(mask);
    ReadCellStyle(style);
    Worksheet* sheet = Sheet(session);
    if (!PoppedCleanly() || !sheet) return;
    SheetFormatSelection(*sheet, style, mask, font, fontMask);
}

void CmdEraseSelection(Session& session) {
    // Pops nothing, so there is no pending error to take.
    if (Worksheet* sheet = Sheet(session)) SheetEraseRange(*sheet, sheet->selection.range);
}

void CmdSort(Session& session) {
    SortOptions o;
    // Popped as keys 2, 1, 0, then ascending 2, 1, 0, then topToBottom, caseSensitive and
    // headerRow.
    for (int k = 2; k >= 0; --k) o.keys[k] = PopInt();
    for (int k = 2; k >= 0; --k) o.ascending[k] = PopBool() ? 1 : 0;
    o.topToBottom = PopBool() ? 1 : 0;
    o.caseSensitive = PopBool() ? 1 : 0;
    o.headerRow = PopBool() ? 1 : 0;
    Worksheet* sheet = Sheet(session);
    if (!PoppedCleanly() || !sheet) return;
    // A key outside the selection reads cells beside it: only keys that name
    // one of its lines (or none) are taken.
    const CellRange& r = sheet->selection.range;
    // Sorted top to bottom, keys name the selection's columns; otherwise its rows. With a
    // selection 3 columns wide sorted top to bottom, keys -1 to 2 pass, and a key of 3 cancels the
    // whole command.
    const int lines = o.topToBottom ? RangeWidth(r) : RangeHeight(r);
    for (int32_t key : o.keys)
        if (key < -1 || key >= lines) return;
    // Stored in the session settings just before SortRange runs; a rejected key leaves the
    // previous options in place.
    session.settings.sort = o;
    SortRange(*sheet);
}

void CmdFillRight(Session& session) {
    const bool lists = PopBool();
    Worksheet* sheet = Sheet(session);
    // false asks FillSelection for the right fill; CmdFillDown passes true.
    if (PoppedCleanly() && sheet) FillSelection(*sheet, false, lists);
}

void CmdFillDown(Session& session) {
    const bool lists = PopBool();
    Worksheet* sheet = Sheet(session);
    if (PoppedCleanly() && sheet) FillSelection(*sheet, true, lists);
}

void CmdClear(Session& session) {
    const int32_t mode = PopInt();
    Worksheet* sheet = Sheet(session);
    if (!PoppedCleanly() || !sheet) return;
    const CellRange r = sheet->selection.range;
    switch (mode) {
        case kClearAll: SheetClearAll(*sheet, r); break;
        case kClearContents: SheetClearContents(*sheet, r); break;
        case kClearFormats: SheetClearFormats(*sheet, r); break;
        // Any other mode does nothing.
        default: break;
    }
}

void CmdAutofitRows(Session& session) {
    if (Worksheet* sheet = Sheet(session)) AutofitSelectionRows(*sheet);
}

void CmdCopyTiled(Session& session) {
    uint8_t bytes[8] = {};
    // The reference arrives as eight bytes: four little-endian 16-bit values in CellRange order
    // row1, col1, row2, col2.
    EvalPopRangeBytes(bytes);
    Worksheet* sheet = Sheet(session);
    if (!PoppedCleanly() || !sheet || !SelectionInGrid(*sheet)) return;
    CellRange source{le::ReadI16(bytes), le::ReadI16(bytes + 2), le::ReadI16(bytes + 4), le::ReadI16(bytes + 6)};
    // The source must lie in the grid, but its corners are not reordered.
    if (!IsRow(source.row1) || !IsRow(source.row2) || !IsColumn(source.col1) || !IsColumn(source.col2)) return;
    CopyRangeTiled(source, sheet->selection.range);
}

void CmdRecalc(Session& session) { RecalcAll(session); }

void CmdInsert(Session& session) {
    const bool columns = PopBool();
    Worksheet* sheet = Sheet(session);
    // columns chooses whether the selection's columns or its rows are inserted.
    if (PoppedCleanly() && sheet && SelectionInGrid(*sheet)) InsertRowsOrColumns(*sheet, columns);
}

void CmdDelete(Session& session) {
    const bool columns = PopBool();
    Worksheet* sheet = Sheet(session);
    if (PoppedCleanly() && sheet && SelectionInGrid(*sheet)) DeleteRowsOrColumns(*sheet, columns);
}

void CmdMoveRefs(Session& session) {
    SheetRange source, destination;
    // The source was pushed last, so it is popped first.
    EvalPopRef3D(source);
    EvalPopRef3D(destination);
    Worksheet* sheet = Sheet(session);
    if (!PoppedCleanly() || !sheet) return;
    // The target is the destination's top-left cell on its first sheet. The sheet shift is the
    // difference of the first sheets, taken in 32 bits: a source on sheet 3 and a destination on
    // sheet 1 give -2.
    const CellPos at{destination.range.row1, destination.range.col1, int16_t(destination.firstSheet)};
    AdjustRefsForShift(*sheet, at, source.range, int32_t(destination.firstSheet) - int32_t(source.firstSheet), true);
}

void CmdAutofitColumn(Session& session) {
    const int32_t column = PopInt();
    Worksheet* sheet = Sheet(session);
    if (!PoppedCleanly() || !sheet || !IsColumn(column)) return;
    // The fitted pixel width is converted to 1/256-character units and clamped to 16 bits.
    const uint32_t width = ColumnWidthForPixels(SheetAutofitColumn(*sheet, column));
    SetColumnsWidth(sheet->columns, uint16_t(column), uint16_t(column), int(width > 0xFFFF ? 0xFFFF : width));
}

void CmdAutofitRow(Session& session) {
    const int32_t row = PopInt();
    Worksheet* sheet = Sheet(session);
    if (!PoppedCleanly() || !sheet || !IsRow(row)) return;
    // Stored as not custom, so later row refits still touch it, and the row is shown.
    SheetSetRowHeight(*sheet, row, SheetAutofitRow(*sheet, row), false);
    SheetSetRowHidden(*sheet, row, false);
}

void CmdFillSeries(Session& session) {
    SeriesOptions o;
    // Popped in the reverse of the push order stop given, stop value, step, date unit, type, by
    // columns.
    o.byColumns = PopInt() != 0;
    o.type = PopInt();
    o.dateUnit = PopInt();
    o.step = PopNumber();
    o.stopValue = PopNumber();
    o.stopGiven = PopBool();
    Worksheet* sheet = Sheet(session);
    if (PoppedCleanly() && sheet) FillSeries(*sheet, o);
}

void CmdAlignment(Session& session) {
    const int32_t alignment = PopInt();
    const bool general = PopBool();
    Worksheet* sheet = Sheet(session);
    if (!PoppedCleanly() || !sheet) return;
    CellStyle style;
    // The general flag overrides the alignment value; only the horizontal-alignment bit of the
    // mask is set, and the empty font mask leaves fonts alone.
    SetStyleHAlign(style, general ? kAlignGeneral : alignment);
    StyleMask mask;
    mask.flags[kMaskHAlign] = 1;
    SheetFormatSelection(*sheet, style, mask, FontRec{}, FontMask{});
}

namespace {
// The function table calls its handlers with nothing: a command acts on the
// session of the program that calls it.
template <void (*Command)(Session&)>
void OnRunSession() {
    // EvalRunSession supplies the session of the program now running, which the parameterless
    // handler could not otherwise reach.
    Command(EvalRunSession());
}
}  // namespace

void InstallCommandHandlers() {
    static constexpr struct {
        int32_t id;
        FunctionHandler handler;
    } kHandlers[] = {
        {kCmdSetCell, OnRunSession<CmdSetCell>},
        {kCmdSelectSheet, OnRunSession<CmdSelectSheet>},
        {kCmdRowHeight, OnRunSession<CmdRowHeight>},
        {kCmdDefaultRowHeight, OnRunSession<CmdDefaultRowHeight>},
        {kCmdRowHidden, OnRunSession<CmdRowHidden>},
        {kCmdColumnWidth, OnRunSession<CmdColumnWidth>},
        {kCmdColumnHidden, OnRunSession<CmdColumnHidden>},
        {kCmdBold, OnRunSession<CmdBold>},
        {kCmdItalic, OnRunSession<CmdItalic>},
        {kCmdUnderline, OnRunSession<CmdUnderline>},
        {kCmdRowRecord, OnRunSession<CmdRowRecord>},
        {kCmdColumnRecord, OnRunSession<CmdColumnRecord>},
        {kCmdSelectRange, OnRunSession<CmdSelectRange>},
        {kCmdFormat, OnRunSession<CmdFormat>},
        {kCmdClearSelection, OnRunSession<CmdEraseSelection>},
        {kCmdSort, OnRunSession<CmdSort>},
        {kCmdFillRight, OnRunSession<CmdFillRight>},
        {kCmdFillDown, OnRunSession<CmdFillDown>},
        {kCmdClear, OnRunSession<CmdClear>},
        {kCmdAutofitRows, OnRunSession<CmdAutofitRows>},
        {kCmdCopyTiled, OnRunSession<CmdCopyTiled>},
        {kCmdRecalcAll, OnRunSession<CmdRecalc>},
        {kCmdInsert, OnRunSession<CmdInsert>},
        {kCmdDelete, OnRunSession<CmdDelete>},
        {kCmdMoveRefs, OnRunSession<CmdMoveRefs>},
        {kCmdAutofitColumn, OnRunSession<CmdAutofitColumn>},
        {kCmdAutofitRow, OnRunSession<CmdAutofitRow>},
        {kCmdFillSeries, OnRunSession<CmdFillSeries>},
        {kCmdAlignment, OnRunSession<CmdAlignment>},
    };
    // The table must fill exactly the slots from kFirstInternalCommand up to kFirstTaskFunction.
    // Adding or dropping an entry without moving those bounds fails to compile, but ids are not
    // checked for duplicates.
    static_assert(std::size(kHandlers) == kFirstTaskFunction - kFirstInternalCommand);
    for (const auto& row : kHandlers) SetCommandHandler(row.id, row.handler);
}
