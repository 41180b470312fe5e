// Editing commands on a workbook whose cells are typed as a user types them,
// and a picture of everything a command may change, to compare the sheet
// before a command and after its Undo.
#pragma once
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "engine/formula/namedefs.h"
#include "engine/text/cellinput.h"
#include "engine/formula/compiler.h"
#include "engine/edit/editcommands.h"
#include "engine/text/formulahooks.h"
#include "engine/formula/formulatext.h"
#include "engine/model/locale.h"
#include "engine/model/names.h"
#include "engine/model/reference.h"
#include "engine/edit/undo.h"
#include "formula_fixture.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

// "B7" or "AA12" as column and row.
inline void ParseA1(const char* cell, int& column, int& row) {
    column = 0;
    while (*cell >= 'A' && *cell <= 'Z') column = column * 26 + (*cell++ - 'A' + 1);
    column -= 1;
    row = std::atoi(cell) - 1;
}

class CommandTest : public FormulaEvalTest {
protected:
    void TearDown() override {
        UndoClear(UndoHistoryOf(CurrentSession()));
        FormulaEvalTest::TearDown();
    }

    UndoHistory& History() { return UndoHistoryOf(CurrentSession()); }

    // Starts again from a fresh engine and a new workbook of `sheets` sheets.
    void FreshWorkbook(int sheets) {
        FreshSession();
        InstallFormulaHooks();
        doc = NewWorkbookDoc();
        WorkbookNew(*doc, sheets);
        sheet = doc->sheets[0];
    }

    // Types text into a cell of the active sheet as an undoable entry.
    void Type(const char* cell, const char16_t* text) {
        int column, row;
        ParseA1(cell, column, row);
        ClearAppError();
        ASSERT_TRUE(
            RecordCellEntry(History(), column, row, text, DocumentStyle(SheetCellStyle(*ActiveSheet(), column, row))))
            << cell;
    }
    // Stores a typed text directly, without an undo entry.
    void Put(const char* cell, const char16_t* text, Worksheet* on = nullptr) {
        Worksheet& s = on ? *on : *sheet;
        int column, row;
        ParseA1(cell, column, row);
        CellRecord rec;
        ClearAppError();
        ParseCellInput(rec.value, text, CellPos{int16_t(row), int16_t(column), int16_t(s.index)}, nullptr, false);
        ASSERT_EQ(AppErrorPending(), 0) << cell;
        SheetStoreCell(s, column, row, rec);
    }

    void Select(const char* from, const char* to = nullptr) {
        int c1, r1, c2, r2;
        ParseA1(from, c1, r1);
        ParseA1(to ? to : from, c2, r2);
        SelectCells(c1, r1, c2, r2);
    }
    void SelectCells(int c1, int r1, int c2, int r2) {
        SheetSelection& sel = ActiveSheet()->selection;
        sel.range = CellRange{int16_t(r1), int16_t(c1), int16_t(r2), int16_t(c2)};
        sel.active = sel.anchor = PackedCell{uint16_t(r1), uint16_t(c1)};
        sel.moving = PackedCell{uint16_t(r2), uint16_t(c2)};
    }
    void SelectRows(int first, int last) { SelectCells(0, first - 1, kLastColumn, last - 1); }
    void SelectColumns(int first, int last) { SelectCells(first, 0, last, kLastRow); }

    // The formula text of a cell as the program shows it ("=A7"), or "".
    std::u16string FormulaAt(const char* cell, Worksheet* on = nullptr) {
        int column, row;
        ParseA1(cell, column, row);
        const CellRecord* c = SheetGetCell(on ? *on : *sheet, column, row);
        if (!c || c->value.Type() != kValueFormula) return u"";
        return FormulaRecText(c->value.Formula());
    }
    const CellValue& ValueAt(const char* cell, Worksheet* on = nullptr) {
        static const CellValue kEmpty;
        int column, row;
        ParseA1(cell, column, row);
        const CellValue* v = SheetCellResultPtr(on ? *on : *sheet, column, row);
        return v ? *v : kEmpty;
    }
    double NumberIn(const char* cell) { return ValueAt(cell).Number(); }

    // Everything of the workbook a command may change, as text: cells with
    // their values, formula texts and own styles, rows and columns that
    // differ from the defaults, the defaults, names.
    static std::string Picture() {
        std::ostringstream out;
        WorkbookDoc* doc = CurrentSession().document;
        for (int32_t s = 0; s < doc->sheets.size; ++s) {
            const Worksheet& ws = *doc->sheets[s];
            out << "sheet " << s << " default " << ws.defaultRowHeight << '/' << ws.defaultRowFlags << '\n';
            for (int r = SheetNextRow(ws, -1); r < kRowCount; r = SheetNextRow(ws, r)) {
                const RowRecord* rec = ws.rows[r];
                if (rec->height != ws.defaultRowHeight || rec->flags != 0 || rec->style != 0)
                    out << "row " << r << ' ' << rec->height << ' ' << rec->flags << ' ' << rec->style << '\n';
                for (int c = rec->firstColumn; c < rec->cells.size; ++c) {
                    const CellRecord& cell = rec->cells[c];
                    if (!CellInUse(cell)) continue;
                    out << "cell " << c << ',' << r << " s" << cell.style << ' ' << Describe(cell.value) << '\n';
                }
            }
            for (int c = 0; c < ws.columns.columns.size; ++c) {
                const ColumnInfo& info = ws.columns.columns[c];
                if (info.width >= 1 || info.style != 0 || info.flags != 0)
                    out << "column " << c << ' ' << info.width << ' ' << info.style << ' ' << info.flags << '\n';
            }
        }
        for (int32_t i = 0; doc->names && i < doc->names->size; ++i) {
            WCHAR text[1000];
            NameToText(*doc->names, i, text);
            out << "name " << Utf16ToUtf8((*doc->names)[i].name ? (*doc->names)[i].name : u"") << ' '
                << Utf16ToUtf8(text) << '\n';
        }
        return out.str();
    }

    static std::string Describe(const CellValue& v) {
        std::ostringstream out;
        switch (v.Type()) {
            case kValueEmpty: return "empty";
            case kValueBool: return v.Bool() ? "TRUE" : "FALSE";
            case kValueError: out << "error " << v.ErrorCode(); return out.str();
            case kValueText: return "text " + Utf16ToUtf8(ValueText(v));
            case kValueNumber:
                out.precision(17);
                out << "number " << v.Number();
                return out.str();
            case kValueDate:
                out.precision(17);
                out << "date " << v.Number();
                return out.str();
            case kValueFormula: {
                const FormulaRec* rec = v.Formula();
                return "formula " + Utf16ToUtf8(FormulaRecText(rec)) + " -> " + Describe(rec->result);
            }
            default: out << "type " << int(v.Type()); return out.str();
        }
    }
};
