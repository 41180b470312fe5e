/*
 * Keeps the reference counts of cell values, formula records and bytecode programs in step with
 * the session's string and formula pools. A text value holds one string-pool reference:
 * SetTextValue or CopyValue takes it and ReleaseValue drops it. A formula value holds a heap
 * FormulaRec, whose program is a formula-pool item with a reference of its own. Duplicating a
 * program walks its tokens with AddTokenRefs and releasing one walks them with ReleaseTokenRefs.
 * Each reference the first walk takes is one the second gives back, so a change to either walk
 * must be made to both. The overloads without a session pass CurrentSession() on.
 */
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

void SetTextValue(Session& session, CellValue& value, const WCHAR* text) {
    // A null text is stored as the empty string, so the value still gets a pool item and a
    // reference of its own.
    if (!text) text = u"";
    SetTextValue(session, value, text, wcslen(text));
}

void SetTextValue(Session& session, CellValue& value, const WCHAR* text, size_t length) {
    // The length is clamped before the narrowing cast, so a longer text is cut rather than
    // wrapped: 40000 units store 32764.
    const int32_t id = PoolAddText(session.stringPool, text, uint32_t(std::min(length, kCellTextLimit)), 1);
    value.SetTextId(id);
}

const WCHAR* ValueText(const Session& session, const CellValue& value) {
    static const WCHAR kEmpty[1] = {0};
    // Values that are not text get a static empty string rather than null, so callers can always
    // read the result.
    if (value.Type() != kValueText) return kEmpty;
    void* p = PoolItem(session.stringPool, value.TextId());
    // An id the pool does not resolve also reads as the empty text.
    return p ? static_cast<const WCHAR*>(p) : kEmpty;
}

void CopyValue(Session& session, const CellValue& from, CellValue& to) {
    // Whatever `to` owned before is overwritten, not released.
    to = from;
    // Only a text gains a reference: a formula value is copied as a bare pointer, so both values
    // name one FormulaRec and only one of them may release it.
    if (from.Type() == kValueText) PoolAddRef(session.stringPool, from.TextId());
}

void FreeFormulaRec(Session& session, FormulaRec* rec) {
    if (!rec) return;
    ReleaseValue(session, rec->result, false);
    const int32_t id = int32_t(rec->program);
    // Shared error programs are never counted: AddTokenRefs takes no reference on them, so none is
    // dropped here.
    if (IsSharedErrorProgram(session, id)) return;
    // The last reference takes the program's own text references with it;
    // otherwise its literals would stay in the string pool, and in every
    // file saved, for as long as the workbook lives.
    if (PoolRefCount(session.formulaPool, id) == 1)
        ReleaseTokenRefs(session, static_cast<uint8_t*>(PoolItem(session.formulaPool, id)));
    // The release comes after the token walk, because the walk reads the program's bytes and the
    // last release may free them.
    PoolRelease(session.formulaPool, id);
}

void ReleaseValue(Session& session, CellValue& value, bool unlinkFormula) {
    switch (value.Type()) {
        case kValueText: PoolRelease(session.stringPool, value.TextId()); break;
        case kValueFormula:
            if (FormulaRec* rec = value.Formula()) {
                // A record left in the chain would be evaluated after it is freed.
                assert((unlinkFormula || !RecalcIsLinked(session.chain, rec)) && "a freed formula is unlinked");
                // The record leaves the chain before it is freed and deleted, while the chain
                // still points at it.
                if (unlinkFormula) RecalcRemove(session.chain, rec);
                FreeFormulaRec(session, rec);
                // FreeFormulaRec only drops what the record owns; the record itself is deleted
                // here.
                EngineDelete(rec);
            }
            break;
        default: break;
    }
    // Every branch ends with the value empty, and an empty value falls to the default case, so
    // releasing it again does nothing.
    value.SetEmpty();
}

void CopyFormulaCell(Session& session, const CellRecord& from, CellRecord& to, int sheet, int column, int row,
                     bool joinChain) {
    // At first this hands `to` the source's formula pointer; the branch below replaces it with a
    // fresh record, so the two cells never share one.
    CopyValue(session, from.value, to.value);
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
    // The new record takes its own program reference, which FreeFormulaRec gives back when the
    // record goes.
    PoolAddRef(session.formulaPool, int32_t(source->program));
    CopyValue(session, source->result, rec->result);
    to.value.SetFormula(rec);
    // Without joinChain the record stays out of the recalculation chain and is not evaluated until
    // it is linked.
    if (joinChain) RecalcAppend(session.chain, rec);
}

// ---- Programs' references -------------------------------------------------------

uint8_t* DuplicateCodeBlob(Session& session, const uint8_t* blob) {
    if (!blob) return nullptr;
    uint8_t* copy = NewCodeBlob(CodeBlobCode(blob), CodeBlobLength(blob));
    // AddTokenRefs takes references for the copy's text ids and replaces its formula pointers, so
    // freeing either blob leaves the other intact.
    if (copy) AddTokenRefs(session, copy);
    return copy;
}

void FreeCodeBlob(Session& session, uint8_t* blob) {
    if (!blob) return;
    // References are released before the block is freed, because the walk reads the operands
    // inside the block.
    ReleaseTokenRefs(session, blob);
    HeapFreeBlock(blob);
}

void ReleaseTokenRefs(Session& session, uint8_t* blob) {
    if (!blob) return;
    uint8_t* code = CodeBlobCode(blob);
    ForEachToken(code, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
        // The operand starts one byte after the op at the token's offset.
        uint8_t* operand = code + pos + 1;
        if (op == kOpValue) {
            CellValue v;
            v.Read(operand);
            // Passing true unlinks an embedded formula's record from the chain before freeing it.
            ReleaseValue(session, v, true);
        } else if (op == kOpText) {
            // The operand of a text op is a little-endian u32 string id.
            PoolRelease(session.stringPool, int32_t(le::ReadU32(operand)));
        }
        return true;
    });
}

void AddTokenRefs(Session& session, uint8_t* blob) {
    if (!blob) return;
    uint8_t* code = CodeBlobCode(blob);
    ForEachToken(code, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
        uint8_t* operand = code + pos + 1;
        if (op == kOpText) {
            PoolAddRef(session.stringPool, int32_t(le::ReadU32(operand)));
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
                    if (!IsSharedErrorProgram(session, int32_t(source->program)))
                        PoolAddRef(session.formulaPool, int32_t(source->program));
                    CopyValue(session, source->result, rec->result);
                    v.SetFormula(rec);
                } else {
                    SetAppError(kErrOutOfMemory);
                    v = CellValue::Empty();
                }
                // The copy's operand is rewritten to name the new record, or to be empty, instead
                // of the source's record.
                v.Write(operand);
            } else {
                CellValue copy;
                // The local copy is dropped without a release on purpose: the reference it took
                // now belongs to the blob's operand.
                CopyValue(session, v, copy);  // adds the text's reference
            }
        }
        return true;
    });
}

// ---- On the current session ----------------------------------------------------

void SetTextValue(CellValue& value, const WCHAR* text) { SetTextValue(CurrentSession(), value, text); }

void SetTextValue(CellValue& value, const WCHAR* text, size_t length) {
    SetTextValue(CurrentSession(), value, text, length);
}

const WCHAR* ValueText(const CellValue& value) { return ValueText(CurrentSession(), value); }

void CopyValue(const CellValue& from, CellValue& to) { CopyValue(CurrentSession(), from, to); }

void ReleaseValue(CellValue& value, bool unlinkFormula) { ReleaseValue(CurrentSession(), value, unlinkFormula); }

void FreeFormulaRec(FormulaRec* rec) { FreeFormulaRec(CurrentSession(), rec); }

void CopyFormulaCell(const CellRecord& from, CellRecord& to, int sheet, int column, int row, bool joinChain) {
    CopyFormulaCell(CurrentSession(), from, to, sheet, column, row, joinChain);
}

uint8_t* DuplicateCodeBlob(const uint8_t* blob) { return DuplicateCodeBlob(CurrentSession(), blob); }

void FreeCodeBlob(uint8_t* blob) { FreeCodeBlob(CurrentSession(), blob); }

void ReleaseTokenRefs(uint8_t* blob) { ReleaseTokenRefs(CurrentSession(), blob); }

void AddTokenRefs(uint8_t* blob) { AddTokenRefs(CurrentSession(), blob); }
