/*
 * Turns formula text into a defined name's compiled program and back, and converts between a
 * sheet's print area and the one-range program that stands for it in the names table. DefineName
 * and NameToText compile and print against the active cell of the active sheet.
 * NewSheetRangeProgram builds the program that ProgramIsSheetRange recognizes; TakePrintAreas
 * applies that test after a file is read, and PrintAreaProgram builds the program again for
 * writing.
 */
#include "engine/formula/namedefs.h"

#include "engine/formula/cmdstream.h"
#include "engine/formula/compiler.h"
#include "engine/formula/formulatext.h"
#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/model/heap.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "platform/base/endian.h"

namespace {

// Falls back to a default position when no sheet is active; the row, column and sheet index are
// narrowed to 16 bits.
CellPos ActiveCellPos() {
    const Worksheet* sheet = ActiveSheet();
    if (!sheet) return CellPos{};
    return CellPos{int16_t(sheet->selection.active.row), int16_t(sheet->selection.active.col), int16_t(sheet->index)};
}

}  // namespace

int32_t DefineName(NameArray& names, const WCHAR* name, const WCHAR* text, int32_t sheet) {
    if (!name || !*name) return -1;
    CommandStream stream;
    // CompileText returns -1 when the text compiled; any other result is a failure.
    if (CompileText(text, stream, ActiveCellPos(), false) != -1) {
        // Text literals already pooled belong to the failed program.
        FreeCodeBlob(FinishCommandStream(stream));
        return -1;
    }
    uint8_t* program = FinishCommandStream(stream);
    // The name is copied only when a program was built, so both allocation failures share one
    // out-of-memory path.
    WCHAR* copy = program ? StrDup(name) : nullptr;
    if (!copy) {
        SetAppError(kErrOutOfMemory);
        FreeCodeBlob(program);
        return -1;
    }
    DefinedName entry;
    entry.name = copy;
    entry.program = program;
    entry.savedIndex = -1;
    entry.sheet = sheet;
    int32_t index = FindDefinedName(names, name, sheet);
    // A match from another scope is not replaced, and the name is appended as a new entry of this
    // scope; a replaced entry keeps its index.
    if (index >= 0 && names[index].sheet == sheet) {
        FreeNameEntry(names[index]);
        names[index] = entry;
        return index;
    }
    index = names.size;
    if (!NameArraySetAtGrow(names, index, entry)) {
        FreeNameEntry(entry);
        return -1;
    }
    return index;
}

void NameToText(const NameArray& names, int32_t index, WCHAR* out) {
    out[0] = 0;
    if (!names.InRange(index) || !names[index].program) return;
    FormulaTextState state;
    FormulaToText(state, names[index].program, ActiveCellPos(), out);
}

uint8_t* NewSheetRangeProgram(int32_t sheet, const CellRange& range) {
    // The operand holds the type byte, a zero byte, first and last sheet both set to the low byte
    // of `sheet`, then row1, col1, row2 and col2 as little-endian 16-bit words written as given.
    uint8_t operand[12] = {kValueAreaRef3D, 0, uint8_t(sheet), uint8_t(sheet)};
    le::WriteI16(operand + 4, range.row1);
    le::WriteI16(operand + 6, range.col1);
    le::WriteI16(operand + 8, range.row2);
    le::WriteI16(operand + 10, range.col2);
    CommandStream stream;
    WriteRecord(stream, kOpRange3D, operand, sizeof operand);
    uint8_t* program = FinishCommandStream(stream);
    if (!program) SetAppError(kErrOutOfMemory);
    return program;
}

bool ProgramIsSheetRange(const uint8_t* program, int32_t sheet, CellRange& out) {
    if (!program) return false;
    const uint8_t* code = CodeBlobCode(program);
    int tokens = 0;
    bool found = false;
    ForEachToken(code, CodeBlobLength(program), [&](uint32_t pos, uint8_t op) {
        if (op == kOpEnd) return true;
        const uint8_t* operand = code + pos + 1;
        // The first token must be a 3D cell or range whose first and last sheet both equal
        // `sheet`; any second token other than the end pushes `tokens` past 1.
        if (++tokens > 1 || (op != kOpCell3D && op != kOpRange3D) || operand[2] != sheet || operand[3] != sheet)
            return false;
        const uint16_t words[4] = {le::ReadU16(operand + 4), le::ReadU16(operand + 6), le::ReadU16(operand + 8),
                                   le::ReadU16(operand + 10)};
        const int corners = op == kOpCell3D ? 1 : 2;
        for (int i = 0; i < corners; ++i)
            if (words[2 * i + 1] & (kColumnRelative | kRowRelative)) return false;
        const PackedCell first{words[0], words[1]}, last = corners == 2 ? PackedCell{words[2], words[3]} : first;
        // The column is the low byte of its word. For example, a range with words 0, 1, 9, 3 gives
        // rows 0 to 9 and columns 1 to 3.
        out = CellRange{int16_t(first.row), int16_t(first.col & 0xFF), int16_t(last.row), int16_t(last.col & 0xFF)};
        found = out.row1 <= out.row2 && out.col1 <= out.col2 && out.row2 < kRowCount;
        return found;
    });
    return found && tokens == 1;
}

void TakePrintAreas(WorkbookDoc& doc) {
    if (!doc.names) return;
    for (int32_t i = 0; i < doc.names->size; ++i) {
        DefinedName& entry = (*doc.names)[i];
        Worksheet* sheet = WorkbookSheet(doc, entry.sheet);
        CellRange range;
        // Names whose scope is not a sheet of the workbook are skipped, and the range must lie on
        // the entry's own sheet.
        if (!sheet || !IsBuiltInName(entry, kPrintAreaCode) || !ProgramIsSheetRange(entry.program, entry.sheet, range))
            continue;
        sheet->print.printArea = range;
        sheet->print.printAreaSet = 1;
        DeleteDefinedName(*doc.session, *doc.names, i);
    }
}

uint8_t* PrintAreaProgram(const WorkbookDoc& doc, int32_t sheet) {
    const Worksheet* s = WorkbookSheet(doc, sheet);
    return s && s->print.printAreaSet ? NewSheetRangeProgram(sheet, s->print.printArea) : nullptr;
}
