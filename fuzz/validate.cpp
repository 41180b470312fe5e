// The program validator, the one gate for programs read from files and the
// clipboard. Six bytes in front give the limits (kind, name, string,
// variable and task counts; 255 for -1); the rest is the code. A cell program
// that passes must be harmless to everything that walks or runs it: it is
// shown as text and run as the formula of a cell.
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/formula/formulatext.h"
#include "engine/model/heap.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine/model/sheet.h"
#include "engine/formula/validate.h"
#include "engine/model/workbook.h"
#include "fuzz/fuzz.h"
#include "engine/model/session.h"

namespace {

int32_t Count(uint8_t byte) { return byte == 255 ? -1 : byte; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    WorkbookDoc& doc = fuzz::ReceivingBook();
    fuzz::Input in(data, size);
    ProgramLimits limits;
    limits.kind = ProgramKind(in.U8() % 4);
    limits.nameCount = in.U8();
    limits.stringCount = Count(in.U8());
    limits.variableCount = Count(in.U8());
    limits.taskCount = Count(in.U8());
    in.U8();  // spare
    // The code in a block of its own, so reading past it is caught.
    std::vector<uint8_t> code(in.Rest(), in.Rest() + in.RestSize());
    if (!ValidateProgram(code.data(), uint32_t(code.size()), limits)) return 0;
    // Only a cell program whose ids are live and whose names exist may run
    // in this workbook.
    if (limits.kind != ProgramKind::Cell || limits.stringCount != -1 || limits.nameCount > doc.names->size) return 0;

    uint8_t* blob = NewCodeBlob(code.data(), uint32_t(code.size()));
    if (!blob) return 0;
    FormulaTextState state;
    WCHAR shown[kFormulaTextUnits];
    FormulaToText(state, blob, CellPos{}, shown);
    ClearAppError();
    const int32_t id = PoolAdd(CurrentSession().formulaPool, blob, uint32_t(CodeBlobSize(blob)), 1);
    HeapFreeBlock(blob);
    if (id < 0) return 0;
    auto* record = EngineNew<FormulaRec>();
    record->program = uint32_t(id);
    record->origin = CellPos{3, 3, 0};
    CellRecord cell;
    cell.value.SetFormula(record);
    SheetStoreCell(*doc.sheets[0], 3, 3, cell);
    RecalcAll(CurrentSession());
    return 0;
}
