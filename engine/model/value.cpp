#include "engine/model/value.h"

#include <algorithm>
#include <cassert>

#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/model/heap.h"
#include "engine/model/pool.h"
#include "engine/model/recalcchain.h"
#include "engine/model/errorprogram.h"
#include "platform/base/text.h"

void InitArrayElements(CellRecord* first, int32_t count) {
    for (int32_t i = 0; i < count; ++i) first[i] = CellRecord{};
}

void SetTextValue(CellValue& value, const WCHAR* text) {
    if (!text) text = u"";
    SetTextValue(value, text, wcslen(text));
}

void SetTextValue(CellValue& value, const WCHAR* text, size_t length) {
    const int32_t id = PoolAddText(StringPool(), text, uint32_t(std::min(length, kCellTextLimit)), 1);
    value.SetTextId(id);
}

const WCHAR* ValueText(const CellValue& value) {
    static const WCHAR kEmpty[1] = {0};
    if (value.Type() != kValueText) return kEmpty;
    void* p = PoolItem(StringPool(), value.TextId());
    return p ? static_cast<const WCHAR*>(p) : kEmpty;
}

void CopyValue(const CellValue& from, CellValue& to) {
    to = from;
    if (from.Type() == kValueText) PoolAddRef(StringPool(), from.TextId());
}

void FreeFormulaRec(FormulaRec* rec) {
    if (!rec) return;
    ReleaseValue(rec->result, false);
    const int32_t id = int32_t(rec->program);
    if (IsSharedErrorProgram(id)) return;
    // The last reference takes the program's own text references with it;
    // otherwise its literals would stay in the string pool, and in every
    // file saved, for as long as the workbook lives.
    if (PoolRefCount(FormulaPool(), id) == 1) ReleaseTokenRefs(static_cast<uint8_t*>(PoolItem(FormulaPool(), id)));
    PoolRelease(FormulaPool(), id);
}

void ReleaseValue(CellValue& value, bool unlinkFormula) {
    switch (value.Type()) {
    case kValueText:
        PoolRelease(StringPool(), value.TextId());
        break;
    case kValueFormula:
        if (FormulaRec* rec = value.Formula()) {
            // A record left in the chain would be evaluated after it is freed.
            assert((unlinkFormula || !RecalcIsLinked(TheRecalcChain(), rec)) && "a freed formula is unlinked");
            if (unlinkFormula) RecalcRemove(TheRecalcChain(), rec);
            FreeFormulaRec(rec);
            EngineDelete(rec);
        }
        break;
    default:
        break;
    }
    value.SetEmpty();
}

void CopyFormulaCell(const CellRecord& from, CellRecord& to, int sheet, int column, int row, bool joinChain) {
    CopyValue(from.value, to.value);
    to.style = from.style;
    if (from.value.Type() != kValueFormula) return;
    const FormulaRec* source = from.value.Formula();
    if (!source) {
        to.value = CellValue::Empty();
        return;
    }
    FormulaRec* rec = EngineNew<FormulaRec>();
    if (!rec) {
        // Never leave the target sharing the source's record.
        SetAppError(kErrOutOfMemory);
        to.value = CellValue::Empty();
        return;
    }
    rec->origin = CellPos{int16_t(row), int16_t(column), int16_t(sheet)};
    rec->program = source->program;
    PoolAddRef(FormulaPool(), int32_t(source->program));
    CopyValue(source->result, rec->result);
    to.value.SetFormula(rec);
    if (joinChain) RecalcAppend(TheRecalcChain(), rec);
}
