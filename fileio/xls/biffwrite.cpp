/*
 * Decides what a BIFF save writes: which rows, which cell styles, and the formula and defined-name
 * tokens, falling back to a value or an empty formula when tokens cannot be made or don't fit.
 * FormulasWrittenAsValues runs the same token check over every formula cell ahead of the save, so
 * the warning matches what is written. GatheringStream buffers small writes in front of another
 * stream.
 */
#include "fileio/xls/biffwrite.h"

#include <algorithm>
#include <cstring>

#include "engine/formula/keptformula.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "fileio/xls/biff.h"
#include "engine/model/session.h"

bool RowWorthWriting(const Worksheet& sheet, const RowRecord& row, int index, int lastValueRow) {
    // A row with any used cell is always written, however far down it lies.
    if (RowPrevUsedColumn(&row, row.cells.size) >= 0) return true;
    // A hidden row counts as formatted: leaving it out would show it again.
    const bool formatted =
        (row.height & 0x7FFF) != (sheet.defaultRowHeight & 0x7FFF) || row.style > 0 || (row.flags & kRowHidden);
    // With lastValueRow 10, a formatted row at index 310 is written and one at 311 is not.
    return formatted && index <= lastValueRow + kFormattedRowReach;
}

int CellStyleToWrite(const Worksheet& sheet, int column, int row, const CellRecord& cell) {
    if (cell.style >= 0) return cell.style;
    if (cell.value.IsEmpty()) return -1;
    return SheetCellStyle(sheet, column, row);
}

bool FormulaTokensToWrite(const Session& session, const FormulaRec& formula, int column, int row, bool byteStrings,
                          UINT codePage, size_t room, std::vector<uint8_t>& tokens) {
    const auto* program = static_cast<const uint8_t*>(PoolItem(session.formulaPool, int32_t(formula.program)));
    // Another program's formula, kept as its text, has no tokens here.
    if (program && !IsKeptFormula(program) &&
        CodeToPtgs(session, uint16_t(column), uint16_t(row), program, tokens, byteStrings, false, codePage) &&
        tokens.size() <= room)
        return true;
    // Clearing here means a caller never sees a partial token list from a failed conversion.
    tokens.clear();
    return false;
}

int32_t FormulasWrittenAsValues(const WorkbookDoc& doc, bool byteStrings, size_t room, std::vector<CellPos>* first) {
    int32_t count = 0;
    if (first) first->clear();
    std::vector<uint8_t> tokens;
    for (int32_t s = 0; s < doc.sheets.size; ++s) {
        const Worksheet& sheet = *doc.sheets[s];
        for (int32_t r = 0; r < sheet.rows.size; ++r) {
            const RowRecord* row = sheet.rows[r];
            if (!row) continue;
            // firstColumn can be negative, so it is clamped to 0 before indexing cells.
            for (int32_t c = std::max<int32_t>(row->firstColumn, 0); c < row->cells.size; ++c) {
                const CellValue& v = row->cells[c].value;
                const FormulaRec* f = v.Type() == kValueFormula ? v.Formula() : nullptr;
                if (!f || FormulaTokensToWrite(*doc.session, *f, c, r, byteStrings, doc.codePage, room, tokens))
                    continue;
                ++count;
                // Pushing while size is at most 3 lets the list grow to four entries, one past
                // kNamedFormulaCells.
                if (first && first->size() <= kNamedFormulaCells)
                    first->push_back(CellPos{int16_t(r), int16_t(c), int16_t(s)});
            }
        }
    }
    return count;
}

void NameTokensToWrite(const Session& session, const DefinedName& name, bool byteStrings, UINT codePage,
                       std::vector<uint8_t>& tokens) {
    // Name formulas longer than 0xFFFF bytes are dropped as if they could not be expressed.
    if (!name.program || !CodeToPtgs(session, 0, 0, name.program, tokens, byteStrings, true, codePage) ||
        tokens.size() > 0xFFFF)
        tokens.clear();
}

void GatheringStream::Seek(uint32_t offset) {
    // Pending bytes are flushed first so they land at the old position, not the new one.
    Flush();
    below_.Seek(offset);
    position = offset;
}

bool GatheringStream::Write(const void* data, uint32_t count) {
    if (count == 0) return true;
    if (failed_) return false;
    // With 60000 bytes pending, an 8000-byte write flushes them and then buffers its own 8000
    // bytes, so byte order is kept.
    if (pending_.size() + count > kBlock) {
        Flush();
        if (failed_) return false;
    }
    // A write of a full block or more bypasses the buffer, since pending is already empty here.
    if (count >= kBlock) {
        if (!below_.Write(data, count)) return !(failed_ = true);
    } else {
        const size_t at = pending_.size();
        pending_.resize(at + count);
        std::memcpy(pending_.data() + at, data, count);
    }
    position += count;
    return true;
}

void GatheringStream::Flush() {
    // Once failed, pending bytes are discarded rather than written, and every later Write returns
    // false.
    if (!pending_.empty() && !failed_ && !below_.Write(pending_.data(), uint32_t(pending_.size()))) failed_ = true;
    pending_.clear();
    below_.Flush();
}
