// Information functions: the Is family tests its argument's type and NA
// gives the not-available error. The tests never produce an error of their
// own: an error argument is a value like any other.
#include "engine/formula/functions/args.h"
#include "engine/formula/functions/functions.h"

namespace {

// A one-cell reference on top becomes the cell's value (a reference to
// several cells becomes #REF!); then the test decides the result.
template <class Test>
void TestValue(Test test) {
    EvalDerefTop();
    CellValue v;
    EvalPopRaw(v);
    const bool result = test(v);
    EvalReleaseValue(v);
    EvalPushBool(result ? 1 : 0);
}

}  // namespace

// clang-format off
void FnIsBlank() { TestValue([](const CellValue& v) { return v.IsEmpty(); }); }
void FnIsError() { TestValue([](const CellValue& v) { return v.Type() == kValueError; }); }
// clang-format on
void FnIsErr() {
    TestValue([](const CellValue& v) { return v.Type() == kValueError && v.ErrorCode() != kValueErrNA; });
}
void FnIsNA() {
    TestValue([](const CellValue& v) { return v.Type() == kValueError && v.ErrorCode() == kValueErrNA; });
}
// clang-format off
void FnIsLogical() { TestValue([](const CellValue& v) { return v.Type() == kValueBool; }); }
void FnIsNumber() { TestValue([](const CellValue& v) { return v.Type() == kValueNumber; }); }
void FnIsText() { TestValue([](const CellValue& v) { return v.Type() == kValueText; }); }
void FnIsNonText() { TestValue([](const CellValue& v) { return v.Type() != kValueText; }); }
// clang-format on

void FnIsRef() {
    // The reference itself is tested, not the cell it names.
    CellValue v;
    EvalPopRaw(v);
    const bool reference = IsReference(v);
    EvalReleaseValue(v);
    EvalPushBool(reference ? 1 : 0);
}

void FnNA() { EvalPushError(kValueErrNA); }

void FnErrorType() {
    // Excel's numbers of the errors: #NULL! 1, #DIV/0! 2, #VALUE! 3, #REF! 4,
    // #NAME? 5, #NUM! 6, #N/A 7; anything else is #N/A.
    EvalDerefTop();
    CellValue v;
    EvalPopRaw(v);
    OwnedValue owned(v);
    static constexpr uint32_t kCodes[] = {kValueErrNull, kValueErrDiv0, kValueErrValue, kValueErrRef,
                                          kValueErrName, kValueErrNum,  kValueErrNA};
    if (v.Type() == kValueError)
        for (int i = 0; i < 7; ++i)
            if (v.ErrorCode() == kCodes[i]) {
                EvalPushNumber(i + 1);
                return;
            }
    EvalPushError(kValueErrNA);
}

void FnType() {
    // 1 number (dates and empty cells too), 2 text, 4 truth value, 16 error;
    // a reference to several cells is 64, as an array is. Never an error of
    // its own.
    CellValue v;
    EvalPopRaw(v);
    OwnedValue owned(v);
    SheetRange r;
    if (EvalReferenceRange(v, r) && !NamesOneCell(r)) {
        EvalPushNumber(64);
        return;
    }
    CellValue copy;
    CopyValue(EvalSession(), v, copy);
    EvalPushValue(copy);
    CellValue value;
    PopDereferenced(value);
    OwnedValue ownedValue(value);
    switch (value.Type()) {
        case kValueText: EvalPushNumber(2); break;
        case kValueBool: EvalPushNumber(4); break;
        case kValueError: EvalPushNumber(16); break;
        default: EvalPushNumber(1); break;
    }
}
