// Where typing and value display reach the formula compiler, which sits above
// them: compiling a typed formula for a cell and writing a formula's text.
// Unset, a formula input is stored as text and a formula shows its cached
// result. The compiler installs both (InstallFormulaHooks).
#pragma once
#include <string>

#include "engine/model/value.h"
#include "platform/base/types.h"

struct CellInputHooks {
    bool (*compileCellFormula)(Session& session, CellValue& out, const CellPos& origin, const WCHAR* text) = nullptr;
    std::u16string (*formulaText)(const FormulaRec* record) = nullptr;
};

inline CellInputHooks& TheCellInputHooks() {
    static CellInputHooks hooks;
    return hooks;
}
