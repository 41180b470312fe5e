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

// ---- Functions added for today's workbooks -------------------------------------
//
// These take their arguments in formula order where Excel decides on the
// first ones (Ifs, Switch), reading them in place and dropping them all at
// the end; a value they hand back keeps a reference a reference.

namespace {

// IfError and IfNA: the value unless it is an error (IfNA: #N/A), else the
// fallback. A one-cell reference is tested by its cell's value but handed
// back as the reference.
void IfErrorOf(bool notAvailableOnly) {
    CellValue fallback, value;
    EvalPopRaw(fallback);
    EvalPopRaw(value);
    CellValue tested;
    CopyValue(EvalSession(), value, tested);
    EvalPushValue(tested);
    PopDereferenced(tested);
    const bool error = tested.Type() == kValueError && (!notAvailableOnly || tested.ErrorCode() == kValueErrNA);
    // A reference to several cells is no error of its own: it stays.
    SheetRange r;
    const bool severalCells = EvalReferenceRange(value, r) && !NamesOneCell(r);
    EvalReleaseValue(tested);
    if (error && !severalCells) {
        EvalReleaseValue(value);
        EvalPushValue(fallback);
    } else {
        EvalReleaseValue(fallback);
        EvalPushValue(value);
    }
}

// Argument i's truth as a condition (EvalPopBool's rule); an error or a text
// that is no truth value leaves its code pending.
bool ArgumentTrue(int i) {
    PushArgument(i);
    uint32_t b = 0;
    EvalPopBool(b);
    return b != 0;
}

// Drops the call's arguments and pushes `result` (a copy the caller made).
void Answer(CellValue& result) {
    EvalDrop(EvalArgCount());
    EvalPushValue(result);
}

void AnswerArgument(int i) {
    CellValue copy;
    if (const CellValue* a = EvalArgument(i)) CopyValue(EvalSession(), *a, copy);
    Answer(copy);
}

void AnswerError(uint32_t code) {
    CellValue e = CellValue::MakeError(code);
    Answer(e);
}

// Switch's match: equal numbers (dates are numbers), equal texts regardless
// of case, equal truth values; an empty value equals 0, FALSE and the empty
// text, as the = operator has it.
bool SwitchMatches(const CellValue& a, const CellValue& b) {
    auto asEmpty = [](const CellValue& v, const CellValue& other) {
        switch (other.Type()) {
            case kValueNumber:
            case kValueDate: return CellValue::MakeNumber(0);
            case kValueBool: return CellValue::MakeBool(false);
            default: return v;
        }
    };
    CellValue x = a.IsEmpty() ? asEmpty(a, b) : a;
    CellValue y = b.IsEmpty() ? asEmpty(b, a) : b;
    const bool xNumber = IsNumberOrDate(x), yNumber = IsNumberOrDate(y);
    if (xNumber || yNumber) return xNumber && yNumber && x.Number() == y.Number();
    auto text = [](const CellValue& v) {
        return v.Type() == kValueText ? ValueText(EvalSession(), v) : v.IsEmpty() ? u"" : nullptr;
    };
    const WCHAR* tx = text(x);
    const WCHAR* ty = text(y);
    if (tx || ty) return tx && ty && _wcsicmp(tx, ty) == 0;
    if (x.Type() == kValueBool && y.Type() == kValueBool) return x.Bool() == y.Bool();
    return x.IsEmpty() && y.IsEmpty();
}

}  // namespace

void FnIfError() { IfErrorOf(false); }
void FnIfNA() { IfErrorOf(true); }

void FnIfs() {
    const int count = EvalArgCount();
    if (count % 2) {
        AnswerError(kValueErrNA);
        return;
    }
    for (int i = 0; i < count; i += 2) {
        const bool taken = ArgumentTrue(i);
        const uint32_t error = EvalTakePendingError();
        if (error != kNoPendingError) {
            AnswerError(error);
            return;
        }
        if (taken) {
            AnswerArgument(i + 1);
            return;
        }
    }
    AnswerError(kValueErrNA);
}

void FnSwitch() {
    const int count = EvalArgCount();
    CellValue value = ArgumentValue(0);
    OwnedValue owned(value);
    if (value.Type() == kValueError) {
        AnswerError(value.ErrorCode());
        return;
    }
    int i = 1;
    for (; i + 1 < count; i += 2) {
        CellValue candidate = ArgumentValue(i);
        OwnedValue ownedCandidate(candidate);
        if (candidate.Type() == kValueError) {
            AnswerError(candidate.ErrorCode());
            return;
        }
        if (SwitchMatches(value, candidate)) {
            AnswerArgument(i + 1);
            return;
        }
    }
    // An argument left over is the default.
    if (i < count) AnswerArgument(i);
    else AnswerError(kValueErrNA);
}

void FnXor() {
    // Truth values, numbers (not 0 is TRUE) and texts that read as truth
    // values given directly; from references the truth values and numbers
    // only. None at all is #VALUE!.
    const int count = EvalArgCount();
    bool result = false, any = false;
    for (int i = 0; i < count; ++i) {
        const bool walked = WalkReference([&](const CellValue& v) {
            if (v.Type() == kValueError) SetPendingError(v.ErrorCode());
            else if (v.Type() == kValueBool || IsNumberOrDate(v)) {
                any = true;
                result ^= v.Type() == kValueBool ? v.Bool() : v.Number() != 0;
            }
        });
        if (walked) continue;
        uint32_t b = 0;
        EvalPopBool(b);
        any = true;
        result ^= b != 0;
    }
    if (!EvalFlushError()) return;
    if (!any) EvalPushError(kValueErrValue);
    else EvalPushBool(result ? 1 : 0);
}
