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
