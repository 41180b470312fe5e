/*
 * Rewrites every formula in a session's recalculation chain after a block of cells on the active
 * sheet moves from a source range to a same-sized destination; inserting and deleting rows or
 * columns are expressed as such moves. AdjustRefsForShift fills one Shift with the move, then for
 * each formula AdjustFormula walks its bytecode and hands each cell part of a reference token to
 * ExaminePart. ExaminePart either shifts the part, marks the token deleted, or compensates for the
 * formula's own move. Before the first byte of a formula changes, Prepare journals an undo record
 * and gives the formula its own program. The insert and delete functions first reshape the sheet's
 * row and column storage and only then call AdjustRefsForShift.
 */
#include "engine/edit/refadjust.h"

#include "engine/model/bytecode.h"
#include "engine/formula/cmdstream.h"
#include "engine/edit/context.h"
#include "engine/formula/functable.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine/model/reference.h"
#include "engine/edit/tasks.h"
#include "engine/edit/undo.h"
#include "engine/formula/validate.h"
#include "engine/model/workbook.h"
#include "platform/base/endian.h"
#include "engine/model/session.h"

namespace {

// ReferenceSheet returns this when a reference does not name exactly one sheet; ExaminePart
// compares the result against activeSheet.
constexpr int kNoSheet = -1;

// One adjustment: the block's move and the formula being rewritten.
struct Shift {
    // session, source, destination, dc, dr, moveMode, the lost range and activeSheet describe the
    // move and stay fixed for the whole pass. rec, code, moves, prepared and frozen describe the
    // formula being walked and are reset for each formula.
    Session* session = nullptr;  // the moved block's sheet's: its chain and pools
    CellRange source;
    SheetRange destination;
    int dc = 0;  // destination first column - source first column
    int dr = 0;
    bool moveMode = false;
    bool hasLost = false;
    CellRange lost;
    int activeSheet = 0;

    FormulaRec* rec = nullptr;
    uint8_t* code = nullptr;  // the formula's code (its own copy once prepared)
    bool moves = false;       // the formula's own cell lies in the source
    bool prepared = false;    // journaled and unshared
    bool frozen = false;      // its program could not be unshared: left alone
};

// Looks up the formula's program blob in the formula pool by its id; AdjustFormula checks for a
// null result.
uint8_t* Program(const Shift& s, const FormulaRec& rec) {
    return static_cast<uint8_t*>(PoolItem(s.session->formulaPool, int32_t(rec.program)));
}

// Writes v as a 16-bit small-integer literal, so only its low 16 bits are kept.
void WriteSmall(CommandStream& s, int v) { WriteOpU16(s, kOpSmallInt, uint16_t(v)); }

// The first time a formula is rewritten: the journal gets a record that puts
// the formula back at its old cell, and the formula gets a program of its
// own. False when the program cannot be unshared (out of memory): the
// formula is then left as it is, since changing a shared program would
// change the other formulas too.
bool Prepare(Shift& s) {
    // Repeated calls return the first call's outcome, so a formula is journaled and copied at most
    // once per pass.
    if (s.prepared) return !s.frozen;
    s.prepared = true;
    FormulaRec& rec = *s.rec;
    CommandStream* journal = TheUndoJournal();
    // The journal record is skipped only for a formula carried by a move.
    if (journal && !(s.moveMode && s.moves)) {
        const Worksheet* sheet = DocumentSheet(rec.origin.sheet);
        CellRecord now;
        // During an insert or delete the cells have already moved, but rec.origin has not yet been
        // shifted, so a moving formula's cell is read at origin plus (dc, dr).
        if (sheet)
            SheetCopyCell(*sheet, rec.origin.col + (s.moves ? s.dc : 0), rec.origin.row + (s.moves ? s.dr : 0), now);
        // If the cell found does not hold this formula (for example, there is no sheet), the
        // record is forced to carry it.
        if (now.value.Type() != kValueFormula || now.value.Formula() != &rec) now.value.SetFormula(&rec);
        CellRecord copy;
        // The journal receives the sheet, the select-sheet call, then column, row, style and
        // value, followed by the set-cell call: arguments are written before each call that
        // consumes them.
        CopyFormulaCell(*s.session, now, copy, rec.origin.sheet, rec.origin.col, rec.origin.row, false);
        WriteSmall(*journal, rec.origin.sheet);
        WriteFunctionCall(*journal, kCmdSelectSheet);
        WriteSmall(*journal, rec.origin.col);
        WriteSmall(*journal, rec.origin.row);
        WriteSmall(*journal, now.style);
        WriteValueRecord(*journal, copy.value);
        WriteFunctionCall(*journal, kCmdSetCell);
    }
    Pool& pool = s.session->formulaPool;
    const int32_t id = int32_t(rec.program);
    // Unsharing is needed only when another formula holds the same program; the shared error
    // program is never copied.
    if (!IsSharedErrorProgram(*s.session, id) && PoolRefCount(pool, id) > 1) {
        const uint8_t* blob = Program(s, rec);
        // The copy enters the pool with a reference count of 1. A null blob is treated like a
        // failed add.
        const int32_t copy = blob ? PoolAdd(pool, blob, uint32_t(CodeBlobSize(blob)), 1) : -1;
        if (copy < 0) {
            s.frozen = true;
            return false;
        }
        // The copy takes its own references on what its tokens name before this formula drops its
        // hold on the shared program.
        AddTokenRefs(*s.session, static_cast<uint8_t*>(PoolItem(pool, copy)));
        PoolRelease(pool, id);
        rec.program = uint32_t(copy);
        // The copy is byte-identical, so offsets computed in the old code remain valid in the new
        // one.
        s.code = CodeBlobCode(Program(s, rec));
    }
    return true;
}

// A packed cell is two little-endian 16-bit words, row first and then column; the column word also
// carries the relative flags.
PackedCell ReadCell(const uint8_t* p) { return PackedCell{le::ReadU16(p), le::ReadU16(p + 2)}; }
void WriteCell(uint8_t* p, PackedCell c) {
    le::WriteU16(p, c.row);
    le::WriteU16(p + 2, c.col);
}

// The two flag bits (0xC000) are kept, and the column wraps within 8 bits. For example, column 250
// plus 10 gives 260 & 0xFF = 4.
void AddToColumn(PackedCell& c, int delta) { c.col = uint16_t((c.col & 0xC000) | ((c.col + delta) & 0xFF)); }
void AddToRow(PackedCell& c, int delta) {
    // A relative row wraps within 14 bits (0x3FFF + 1 gives 0); an absolute row wraps only at 16
    // bits.
    c.row = (c.col & kRowRelative) ? uint16_t((c.row + delta) & 0x3FFF) : uint16_t(c.row + delta);
}

// Deleted tells the caller not to examine a range's second part, because the whole token is
// already marked deleted.
enum class PartResult { Kept, Deleted };

// Examines one cell part of a reference token: the part at byte `part` of
// the token at `token` (offsets into the code, which may move to a copy).
PartResult ExaminePart(Shift& s, uint32_t token, uint32_t part, int refSheet) {
    FormulaRec& rec = *s.rec;
    PackedCell stored = ReadCell(s.code + part);
    const bool colRelative = stored.col & kColumnRelative;
    const bool rowRelative = stored.col & kRowRelative;
    // A whole-column image (row 0xFFFF) reaches the sheet's end wherever it is.
    if (!rowRelative && stored.row > kLastRow) return PartResult::Kept;
    PackedCell at = stored;
    // The stored part is turned into a real cell using the formula's origin, which is still the
    // origin from before the shift, so that it can be tested against the source, destination and
    // lost ranges.
    MakeRefAbsolute(at, CellPosBase(rec.origin));
    const int column = at.col & 0xFF, row = at.row;

    // The edit re-reads through s.code after Prepare, because Prepare may have switched s.code to
    // the unshared copy. If Prepare fails, the edit is dropped.
    auto change = [&](auto edit) {
        if (!Prepare(s)) return;
        uint8_t* p = s.code + part;
        PackedCell c = ReadCell(p);
        edit(c);
        WriteCell(p, c);
    };
    const bool onActive = refSheet == s.activeSheet;
    // The part points into the moved block, so it follows the block. For a moving formula,
    // relative parts already follow through its origin, so only absolute parts change. Example:
    // with dc = 2, a moving formula's $B becomes $D while a relative B stays as stored.
    if (onActive && RangeContains(s.source, column, row)) {
        if (s.dc != 0 && (!s.moves || !colRelative)) change([&](PackedCell& c) { AddToColumn(c, s.dc); });
        if (s.dr != 0 && (!s.moves || !rowRelative)) change([&](PackedCell& c) { AddToRow(c, s.dr); });
        return PartResult::Kept;
    }
    // The part points at overwritten or lost cells, so the token's opcode is swapped for its
    // deleted variant and the operand bytes stay as they are.
    if (onActive &&
        (RangeContains(s.destination.range, column, row) || (s.hasLost && RangeContains(s.lost, column, row)))) {
        if (!Prepare(s)) return PartResult::Kept;
        uint8_t* code = s.code;
        switch (code[token]) {
            case kOpCell: code[token] = kOpDeletedCell; break;
            case kOpRange: code[token] = kOpDeletedRange; break;
            case kOpCell3D: code[token] = kOpDeletedCell3D; break;
            case kOpRange3D: code[token] = kOpDeletedRange3D; break;
            default: break;
        }
        return PartResult::Deleted;
    }
    // The part points outside the block but the formula itself moves, so relative offsets are
    // pulled back. Example: a formula moving from A1 to A3 (dr = 2) that refers to C1 has its row
    // offset lowered by 2, so it still names C1.
    if (s.moves) {
        if (colRelative && s.dc != 0) change([&](PackedCell& c) { AddToColumn(c, -s.dc); });
        if (rowRelative && s.dr != 0) change([&](PackedCell& c) { AddToRow(c, -s.dr); });
    }
    return PartResult::Kept;
}

// The sheet a reference with sheets names when it names exactly one; a
// reference given without sheets belongs to the formula's own sheet.
int ReferenceSheet(const uint8_t* operand, int ownSheet) {
    // The operand begins with a flag byte, then the first and last sheet bytes.
    const uint8_t flag = operand[1], first = operand[2], last = operand[3];
    if (first == kNoFirstSheet && last == kNoLastSheet) return ownSheet;
    // A reference spanning sheets, or with its flag set, gets kNoSheet.
    return flag == 0 && first == last ? first : kNoSheet;
}

void AdjustFormula(Shift& s) {
    FormulaRec& rec = *s.rec;
    uint8_t* blob = Program(s, rec);
    if (!blob) return;
    // The walk goes on in the formula's own copy once it is made: positions
    // stay the same.
    s.code = CodeBlobCode(blob);
    const uint32_t length = CodeBlobLength(blob);
    const int ownSheet = rec.origin.sheet;
    uint32_t pos = 0;
    for (;;) {
        // The walk stops at the end token, at an unknown opcode, or when an operand would run past
        // the code's length; the 64-bit sum keeps that test from overflowing.
        if (pos >= length) return;
        const uint8_t op = s.code[pos];
        const uint32_t n = OpcodeLength(op);
        if (op == kOpEnd || n == kInvalidOpcodeLength || uint64_t(pos) + 1 + n > length) return;
        const uint32_t operand = pos + 1;
        switch (op) {
            // A plain reference's cell starts right after the opcode. The 3-D forms carry 4 bytes
            // of sheet data first, so their cells start at operand + 4.
            case kOpCell: ExaminePart(s, pos, operand, ownSheet); break;
            case kOpRange:
                // The second corner is examined only if the first did not already mark the range
                // deleted.
                if (ExaminePart(s, pos, operand, ownSheet) == PartResult::Kept)
                    ExaminePart(s, pos, operand + 4, ownSheet);
                break;
            case kOpCell3D: ExaminePart(s, pos, operand + 4, ReferenceSheet(s.code + operand, ownSheet)); break;
            case kOpRange3D: {
                const int sheet = ReferenceSheet(s.code + operand, ownSheet);
                if (ExaminePart(s, pos, operand + 4, sheet) == PartResult::Kept)
                    ExaminePart(s, pos, operand + 8, sheet);
                break;
            }
            default: break;
        }
        pos += 1 + n;
    }
}

// The new position is cast back to 16 bits, so it wraps rather than saturating.
void ShiftOrigin(FormulaOrigin& origin, int dc, int dr) {
    CellPos moved = origin;
    moved.col = int16_t(moved.col + dc);
    moved.row = int16_t(moved.row + dr);
    origin = moved;
}

// Frees the row's cell values and its record and clears the slot; a missing row is ignored.
void ReleaseRow(Worksheet& sheet, int row) {
    RowRecord* rec = SheetRowRecord(sheet, row);
    if (!rec) return;
    ReleaseRowCells(*sheet.session, *rec);
    EngineDelete(rec);
    sheet.rows[row] = nullptr;
}

// CellRange is ordered row1, col1, row2, col2. Rows spans whole rows and Columns spans whole
// columns.
CellRange Rows(int first, int last) { return CellRange{int16_t(first), 0, int16_t(last), int16_t(kLastColumn)}; }
CellRange Columns(int first, int last) { return CellRange{0, int16_t(first), int16_t(kLastRow), int16_t(last)}; }

}  // namespace

void AdjustRefsForShift(Worksheet& sheet, const CellPos& destination, const CellRange& source, int32_t skip,
                        bool moveMode, const CellRange* lost) {
    // A nonzero skip leaves every formula unchanged.
    if (skip != 0) return;
    Shift s;
    s.session = sheet.session;
    s.source = source;
    s.destination.firstSheet = s.destination.lastSheet = uint8_t(destination.sheet);
    // The destination range has the source's height and width, placed at destination.
    s.destination.range =
        CellRange{destination.row, destination.col, int16_t(destination.row + RangeHeight(source) - 1),
                  int16_t(destination.col + RangeWidth(source) - 1)};
    s.dc = destination.col - source.col1;
    s.dr = destination.row - source.row1;
    s.moveMode = moveMode;
    s.activeSheet = sheet.index;
    if (lost) {
        s.hasLost = true;
        s.lost = *lost;
    }

    for (FormulaRec* r = s.session->chain.anchor.Next(); r; r = r->Next()) {
        // In move mode the cells are already in place, so a formula found in the destination is
        // put back by (dc, dr) into the source. The walk then treats it as moving and moves it
        // forward again at the end.
        if (moveMode && CellInTrigger(s.destination, r->origin)) ShiftOrigin(r->origin, -s.dc, -s.dr);
        s.rec = r;
        s.moves = r->origin.sheet == s.activeSheet && RangeContains(source, r->origin.col, r->origin.row);
        // Per-formula state is cleared so that each formula is journaled and unshared on its own.
        s.prepared = s.frozen = false;
        AdjustFormula(s);
        if (s.moves) ShiftOrigin(r->origin, s.dc, s.dr);
    }
}

void InsertRowsOrColumns(Worksheet& sheet, bool columns) {
    const CellRange sel = sheet.selection.range;
    const CellPos at{int16_t(columns ? 0 : sel.row1), int16_t(columns ? sel.col1 : 0), int16_t(sheet.index)};
    if (!columns) {
        const int first = sel.row1, n = RangeHeight(sel);
        if (first < 0 || first > kLastRow || n < 1) return;
        // n empty slots are opened at the first selected row. If that fails, nothing is changed,
        // and references are not adjusted either.
        if (!PtrArrayInsertAt(sheet.rows, first, static_cast<RowRecord*>(nullptr), n)) return;
        for (int r = first; r < first + n && r <= kLastRow; ++r) SheetGetRow(sheet, r);
        // Rows pushed beyond kRowCount are released and the array is cut back to kRowCount.
        for (int r = kRowCount; r < sheet.rows.size; ++r) ReleaseRow(sheet, r);
        if (sheet.rows.size > kRowCount) PtrArraySetSize(sheet.rows, kRowCount);
        const CellRange lost = Rows(kRowCount - n, kLastRow);
        // Example: inserting 2 rows at row 5 moves rows 5..kLastRow-2 to row 7 (dr = 2), and the
        // last two rows become lost.
        AdjustRefsForShift(sheet, CellPos{int16_t(first + n), 0, at.sheet}, Rows(first, kLastRow - n), 0, false, &lost);
        return;
    }
    const int first = sel.col1, n = RangeWidth(sel);
    if (first < 0 || first > kLastColumn || n < 1) return;
    TypedArray<ColumnInfo>& info = sheet.columns.columns;
    // Also at the table's end: an undone delete puts the records of the
    // deleted columns back only where the table reaches.
    if (first <= info.size) {
        ArrayInsertAt(info, first, ColumnInfo{}, n);
        if (info.size > kColumnCount) ColumnInfoArraySetSize(info, kColumnCount);
    }
    for (int r = SheetNextRow(sheet, -1); r < kRowCount; r = SheetNextRow(sheet, r)) {
        RowRecord* rec = sheet.rows[r];
        // A row whose cells end at or before the insert point has nothing to the right to shift.
        if (rec->cells.size <= first) continue;
        if (!ArrayInsertAt(rec->cells, first, CellRecord{}, n)) continue;
        if (rec->firstColumn >= first) rec->firstColumn = int16_t(rec->firstColumn + n);
        // Cells pushed beyond kColumnCount have their values released, then the array is cut back.
        for (int c = kColumnCount; c < rec->cells.size; ++c) ReleaseValue(*sheet.session, rec->cells[c].value, true);
        if (rec->cells.size > kColumnCount) CellArraySetSize(rec->cells, kColumnCount);
        // A row left with no live cells frees its cell array.
        if (rec->firstColumn >= rec->cells.size) {
            ArrayFree(rec->cells);
            rec->firstColumn = 0;
        }
    }
    const CellRange lost = Columns(kColumnCount - n, kLastColumn);
    // The block from the insert column to n columns short of the edge moves right by n, and the
    // last n columns become lost.
    AdjustRefsForShift(sheet, CellPos{0, int16_t(first + n), at.sheet}, Columns(first, kLastColumn - n), 0, false,
                       &lost);
}

void DeleteRowsOrColumns(Worksheet& sheet, bool columns) {
    const CellRange sel = sheet.selection.range;
    const int16_t index = int16_t(sheet.index);
    if (!columns) {
        // The last row is clamped to kLastRow; a selection that is reversed or starts below 0 does
        // nothing.
        const int first = sel.row1, last = sel.row2 > kLastRow ? kLastRow : sel.row2;
        if (first < 0 || first > last) return;
        for (int r = first; r <= last && r < sheet.rows.size; ++r) ReleaseRow(sheet, r);
        PtrArrayRemoveAt(sheet.rows, first, last - first + 1);
        const CellRange lost = Rows(first, last);
        // Example: deleting rows 3..4 moves rows 5..kLastRow to row 3 (dr = -2), and rows 3..4
        // become lost.
        AdjustRefsForShift(sheet, CellPos{int16_t(first), 0, index}, Rows(last + 1, kLastRow), 0, false, &lost);
        return;
    }
    const int first = sel.col1, last = sel.col2 > kLastColumn ? kLastColumn : sel.col2;
    if (first < 0 || first > last) return;
    const int n = last - first + 1;
    ArrayRemoveAtClamped(sheet.columns.columns, first, n);
    for (int r = SheetNextRow(sheet, -1); r < kRowCount; r = SheetNextRow(sheet, r)) {
        RowRecord* rec = sheet.rows[r];
        // Only cells at or after the row's firstColumn have their values released.
        for (int c = first; c <= last && c < rec->cells.size; ++c)
            if (c >= rec->firstColumn) ReleaseValue(*sheet.session, rec->cells[c].value, true);
        ArrayRemoveAtClamped(rec->cells, first, n);
        // firstColumn is reset to 0 once the deleted cells are removed.
        rec->firstColumn = 0;
    }
    const CellRange lost = Columns(first, last);
    AdjustRefsForShift(sheet, CellPos{0, int16_t(first), index}, Columns(last + 1, kLastColumn), 0, false, &lost);
}
