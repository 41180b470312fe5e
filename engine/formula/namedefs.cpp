#include "engine/formula/namedefs.h"

#include "engine/formula/cmdstream.h"
#include "engine/formula/compiler.h"
#include "engine/formula/formulatext.h"
#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/model/heap.h"
#include "engine/model/sheet.h"

namespace {

CellPos ActiveCellPos() {
    const Worksheet* sheet = ActiveSheet();
    if (!sheet) return CellPos{};
    return CellPos{int16_t(sheet->selection.active.row), int16_t(sheet->selection.active.col), int16_t(sheet->index)};
}

}  // namespace

int32_t DefineName(NameArray& names, const WCHAR* name, const WCHAR* text) {
    if (!name || !*name) return -1;
    CommandStream stream;
    if (CompileText(text, stream, ActiveCellPos(), false) != -1) {
        // Text literals already pooled belong to the failed program.
        FreeCodeBlob(FinishCommandStream(stream));
        return -1;
    }
    uint8_t* program = FinishCommandStream(stream);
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
    int32_t index = FindDefinedName(names, name);
    if (index >= 0) {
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
