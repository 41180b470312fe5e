/*
 * Pops one number and, unless EvalFlushError returns false, pushes it doubled.
 */
#include "sheetapp/tests/catalogue/twice.h"

#include "engine/formula/evalstack.h"

void FnTwice() {
    double x = 0;
    EvalPopNumber(x);
    if (!EvalFlushError()) return;
    EvalPushNumber(2 * x);
}
