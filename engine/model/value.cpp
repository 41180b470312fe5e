#include "engine/model/value.h"

#include <algorithm>
#include <cassert>

#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/model/heap.h"
#include "engine/model/pool.h"
#include "engine/model/recalcchain.h"
#include "engine/model/errorprogram.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

void SetTextValue(CellValue& value, const WCHAR* text) {
    if (!text) text = u"";
    SetTextValue(value, text, wcslen(text));
}

void SetTextValue(CellValue& value, const WCHAR* text, size_t length) {
    const int32_t id = PoolAddText(CurrentSession().stringPool, text, uint32_t(std::min(length, kCellTextLimit)), 1);
    value.SetTextId(id);
}

const WCHAR* ValueText(const CellValue& value) {
    static const WCHAR kEmpty[1] = {0};
    if (value.Type() != kValueText) return kEmpty;
    void* p = PoolItem(CurrentSession().stringPool, value.TextId());
    return p ? static_cast<const WCHAR*>(p) : kEmpty;
}

void CopyValue(const CellValue& from, CellValue& to) {
    to = from;
    if (from.Type() == kValueText) PoolAddRef(CurrentSession().stringPool, from.TextId());
}

void FreeFormulaRec(FormulaRec* rec) {
    if (!rec) return;
    ReleaseValue(rec->result, false);
    const int32_t id = int32_t(rec->program);
    if (IsSharedErrorProgram(id)) return;
    // The last reference takes the program's own text references with it;
    // otherwise its literals would stay in the string pool, and in every
    // file saved, for as long as the workbook lives.
    if (PoolRefCount(CurrentSession().formulaPool, id) == 1)
        ReleaseTokenRefs(static_cast<uint8_t*>(PoolItem(CurrentSession().formulaPool, id)));
    PoolRelease(CurrentSession().formulaPool, id);
}

void ReleaseValue(CellValue& value, bool unlinkFormula) {
    switch (value.Type()) {
        case kValueText: PoolRelease(CurrentSession().stringPool, value.TextId()); break;
        case kValueFormula:
            if (FormulaRec* rec = value.Formula()) {
                // A record left in the chain would be evaluated after it is freed.
                assert((unlinkFormula || !RecalcIsLinked(CurrentSession().chain, rec)) &&
                       "a freed formula is unlinked");
                if (unlinkFormula) RecalcRemove(CurrentSession().chain, rec);
                FreeFormulaRec(rec);
                EngineDelete(rec);
            }
            break;
        default: break;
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
    PoolAddRef(CurrentSession().formulaPool, int32_t(source->program));
    CopyValue(source->result, rec->result);
    to.value.SetFormula(rec);
    if (joinChain) RecalcAppend(CurrentSession().chain, rec);
}

// ---- Programs' references -------------------------------------------------------

uint8_t* DuplicateCodeBlob(const uint8_t* blob) {
    if (!blob) return nullptr;
    uint8_t* copy = NewCodeBlob(CodeBlobCode(blob), CodeBlobLength(blob));
    if (copy) AddTokenRefs(copy);
    return copy;
}

void FreeCodeBlob(uint8_t* blob) {
    if (!blob) return;
    ReleaseTokenRefs(blob);
    HeapFreeBlock(blob);
}

void ReleaseTokenRefs(uint8_t* blob) {
    if (!blob) return;
    uint8_t* code = CodeBlobCode(blob);
    ForEachToken(code, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
        uint8_t* operand = code + pos + 1;
        if (op == kOpValue) {
            CellValue v;
            v.Read(operand);
            ReleaseValue(v, true);
        } else if (op == kOpText) {
            PoolRelease(CurrentSession().stringPool, int32_t(le::ReadU32(operand)));
        }
        return true;
    });
}

void AddTokenRefs(uint8_t* blob) {
    if (!blob) return;
    uint8_t* code = CodeBlobCode(blob);
    ForEachToken(code, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
        uint8_t* operand = code + pos + 1;
        if (op == kOpText) {
            PoolAddRef(CurrentSession().stringPool, int32_t(le::ReadU32(operand)));
        } else if (op == kOpValue) {
            CellValue v;
            v.Read(operand);
            if (v.Type() == kValueFormula) {
                // The copy gets its own record: a record owned by two programs
                // would be freed twice.
                const FormulaRec* source = v.Formula();
                FormulaRec* rec = source ? EngineNew<FormulaRec>() : nullptr;
                if (rec) {
                    rec->origin = source->origin;
                    rec->program = source->program;
                    if (!IsSharedErrorProgram(int32_t(source->program)))
                        PoolAddRef(CurrentSession().formulaPool, int32_t(source->program));
                    CopyValue(source->result, rec->result);
                    v.SetFormula(rec);
                } else {
                    SetAppError(kErrOutOfMemory);
                    v = CellValue::Empty();
                }
                v.Write(operand);
            } else {
                CellValue copy;
                CopyValue(v, copy);  // adds the text's reference
            }
        }
        return true;
    });
}
