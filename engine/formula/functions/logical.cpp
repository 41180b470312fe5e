// Logical functions: And, Or, Not and the plain form of If.
#include "engine/formula/functions/args.h"
#include "engine/formula/functions/functions.h"

namespace {

void Logical(bool all) {
    const int count = EvalArgCount();
    bool result = all;
    for (int i = 0; i < count; ++i) {
        uint32_t b = 0;
        EvalPopBool(b);
        if (all) result = result && b != 0;
        else result = result || b != 0;
    }
    if (!EvalFlushError()) return;
    EvalPushBool(result ? 1 : 0);
}

}  // namespace

void FnAnd() { Logical(true); }
void FnOr() { Logical(false); }

void FnNot() {
    uint32_t b = 0;
    EvalPopBool(b);
    if (!EvalFlushError()) return;
    EvalPushBool(b ? 0 : 1);
}

void IfJumpTail(uint8_t count) {
    if (count != 3) {
        EvalPushBool(0);
        return;
    }
    CellValue otherwise, then;
    uint32_t condition = 0;
    EvalPopRaw(otherwise);
    EvalPopRaw(then);
    EvalPopBool(condition);
    if (!EvalFlushError()) {
        EvalReleaseValue(otherwise);
        EvalReleaseValue(then);
        return;
    }
    if (condition) {
        EvalReleaseValue(otherwise);
        EvalPushValue(then);
    } else {
        EvalReleaseValue(then);
        EvalPushValue(otherwise);
    }
}

void FnIf() {
    if (EvalArgCount() == 3) {
        IfJumpTail(3);
        return;
    }
    CellValue then;
    uint32_t condition = 0;
    EvalPopRaw(then);
    EvalPopBool(condition);
    if (!EvalFlushError()) {
        EvalReleaseValue(then);
        return;
    }
    if (condition) {
        EvalPushValue(then);
    } else {
        EvalReleaseValue(then);
        EvalPushBool(0);
    }
}
