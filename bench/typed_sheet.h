// A fresh one-sheet workbook whose cells are typed as a user types them, for
// the worksheet-function benchmarks.
#pragma once
#include <string>

#include "engine/edit/context.h"
#include "engine/formula/recalc.h"
#include "engine/model/apperror.h"
#include "engine/model/locale.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "engine/text/cellinput.h"
#include "platform/base/text.h"

namespace bench {

// The workbook state cleared, the default locale, the formula hooks in.
inline Worksheet* FreshSheet() {
    CloseWorkbookState();
    TheLocale() = LocaleInfo();
    InstallFormulaHooks();
    WorkbookDoc* doc = NewWorkbookDoc();
    WorkbookNew(*doc, 1);
    return doc->sheets[0];
}

// Types text into a cell, as the user does.
inline void Enter(Worksheet& sheet, int column, int row, const std::u16string& text) {
    CellRecord cell;
    ParseCellInput(cell.value, text.c_str(), CellPos{int16_t(row), int16_t(column), 0}, nullptr, false);
    SheetStoreCell(sheet, column, row, cell);
    ClearAppError();
}

inline std::u16string Number(long n) { return Utf8ToUtf16(std::to_string(n)); }

}  // namespace bench
