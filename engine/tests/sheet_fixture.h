// A fresh engine with a new three-sheet workbook, and small cell helpers.
#pragma once
#include <string>

#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "engine_fixture.h"
#include "engine/model/session.h"

class SheetTest : public EngineTest {
protected:
    // Each test starts from a new workbook from NewWorkbookDoc with three sheets; the ASSERT stops
    // SetUp before WorkbookNew would dereference a null document, and sheet is sheet index 0,
    // which the helpers without a sheet argument write to.
    void SetUp() override {
        EngineTest::SetUp();
        doc = NewWorkbookDoc();
        ASSERT_NE(doc, nullptr);
        WorkbookNew(*doc, 3);
        sheet = doc->sheets[0];
    }

    static void PutNumber(Worksheet& s, int column, int row, double v) {
        CellRecord cell;
        cell.value.SetNumber(v);
        SheetStoreCell(s, column, row, cell);
    }
    void PutNumber(int column, int row, double v) { PutNumber(*sheet, column, row, v); }

    void PutText(int column, int row, const char16_t* text) {
        CellRecord cell;
        SetTextValue(cell.value, text);
        SheetStoreCell(*sheet, column, row, cell);
    }

    void PutStyle(int column, int row, int style) {
        CellRecord cell;
        cell.style = int16_t(style);
        SheetStoreCell(*sheet, column, row, cell);
    }

    // A formula cell whose record holds `result`; the program is a dummy item.
    FormulaRec* PutFormula(Worksheet& s, int column, int row, double result) {
        auto* rec = EngineNew<FormulaRec>();
        // The program goes into the current session's formula pool and rec->program keeps its pool
        // id; origin packs row, column and sheet index as int16_t, so a position outside that
        // range does not fit.
        rec->program = uint32_t(PoolAdd(CurrentSession().formulaPool, "\x01\x00\x00\x00\x00", 5, 1));
        rec->origin = CellPos{int16_t(row), int16_t(column), int16_t(s.index)};
        rec->result.SetNumber(result);
        CellRecord cell;
        cell.value.SetFormula(rec);
        SheetStoreCell(s, column, row, cell);
        return rec;
    }

    // A missing cell reads as -1, so a stored -1 cannot be told apart from no cell here.
    double NumberAt(int column, int row) {
        const CellValue* v = SheetCellResultPtr(*sheet, column, row);
        return v ? v->Number() : -1;
    }

    WorkbookDoc* doc = nullptr;
    Worksheet* sheet = nullptr;
};
