// The open workbook as text lines, with every index into a table replaced by
// what it names, so that two workbooks compare equal when they hold the same
// things however their tables are numbered.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "engine/formula/formulatext.h"
#include "engine/model/names.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"

namespace snapshot {

// A null text prints as "<null>", so a missing text differs from an empty one in the lines.
inline std::string U8(const WCHAR* text) { return text ? Utf16ToUtf8(std::u16string(text)) : std::string("<null>"); }

inline std::string Number(double v) {
    char buf[40];
    // %.17g prints enough digits that two doubles print alike only when equal, so a change in the
    // last bit shows in the comparison.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

inline std::string Value(const CellValue& v) {
    switch (v.Type()) {
        case kValueEmpty: return "empty";
        case kValueBool: return v.Bool() ? "TRUE" : "FALSE";
        case kValueError: return "error " + std::to_string(v.ErrorCode());
        case kValueText: return "text '" + U8(ValueText(v)) + "'";
        case kValueNumber: return "number " + Number(v.Number());
        case kValueDate: return "date " + Number(v.Number());
        // An integer prints as "number", like a double of the same value, so the two storage forms
        // compare equal; dates keep their own tag.
        case kValueInteger: return "number " + Number(double(v.Integer()));
        default: return "type " + std::to_string(v.Type());
    }
}

inline std::string Format(const WorkbookDoc& doc, int index) {
    // An index outside the table still prints, as "format?" with the index, so a dangling index
    // shows instead of failing.
    if (!doc.numberFormats.InRange(index)) return "format?" + std::to_string(index);
    const NumberFormatRec& f = doc.numberFormats[index];
    std::string s = "fmt(" + std::to_string(f.kind) + "," + std::to_string(f.general) + "," +
                    std::to_string(f.decimals) + "," + std::to_string(f.percent) + "," + std::to_string(f.thousands);
    // Null texts print as nothing, between their commas.
    for (const WCHAR* t : f.texts) s += "," + (t ? U8(t) : std::string());
    return s + ")";
}

inline std::string Font(const WorkbookDoc& doc, int index) {
    if (!doc.fonts.InRange(index)) return "font?" + std::to_string(index);
    const FontRec& f = doc.fonts[index];
    return "font(" + std::to_string(f.reserved) + "," + std::to_string(f.underline) + "," +
           std::to_string(f.attributes) + "," + std::to_string(f.height) + "," + std::to_string(f.color) + "," +
           std::to_string(f.weight) + "," + std::to_string(f.pitchAndFamily) + "," + std::to_string(f.charSet) + "," +
           U8(f.face) + "," + std::to_string(f.faceLength) + ")";
}

inline std::string Style(const WorkbookDoc& doc, int index) {
    // A negative style index means the cell has no style of its own.
    if (index < 0) return "own-style none";
    if (!doc.styles.InRange(index)) return "style?" + std::to_string(index);
    const CellStyle& s = doc.styles[index];
    std::string out = "style(";
    // Words 0 and 3 to 7 print as numbers; words 1 and 2 are indexes, and they print as the format
    // and font they name.
    for (int w : {0, 3, 4, 5, 6, 7}) out += std::to_string(s.w[w]) + ",";
    return out + Format(doc, s.w[1]) + "," + Font(doc, s.w[2]) + ")";
}

inline std::string Program(const uint8_t* blob, CellPos origin = {}) {
    if (!blob) return "<no program>";
    FormulaTextState state;
    WCHAR text[kFormulaTextUnits];
    return U8(FormulaToText(state, blob, origin, text));
}

// The cells of a range of a sheet, positions relative to its corner.
inline void Cells(std::vector<std::string>& out, const WorkbookDoc& doc, const Worksheet& sheet, const CellRange& r) {
    // The loop is bounded both by the range and by the rows that exist; rows without a record are
    // skipped, and columns start no earlier than the record's first column.
    for (int row = r.row1; row <= r.row2 && row < sheet.rows.size; ++row) {
        const RowRecord* rec = sheet.rows[row];
        if (!rec) continue;
        for (int c = std::max<int>(rec->firstColumn, r.col1); c <= r.col2 && c < rec->cells.size; ++c) {
            const CellRecord& cell = rec->cells[c];
            // A cell with no value and no style is left out, so a cell created empty matches one
            // never created.
            if (cell.value.IsEmpty() && cell.style < 0) continue;
            std::string line = "cell " + std::to_string(c - r.col1) + "," + std::to_string(row - r.row1) + " ";
            if (cell.value.Type() == kValueFormula) {
                const FormulaRec* f = cell.value.Formula();
                // A formula prints as its text and its stored result, so a reader that computes
                // results differently shows up here.
                line += "formula " + U8(FormulaRecText(f).c_str()) + " = " + Value(f->result);
            } else {
                line += Value(cell.value);
            }
            out.push_back(line + " " + Style(doc, cell.style));
        }
    }
}

inline std::vector<std::string> Book(const WorkbookDoc& doc) {
    std::vector<std::string> out;
    // Only whether a password check exists is printed, not its value.
    out.push_back("codepage " + std::to_string(doc.codePage) + " protected " + std::to_string(doc.protectedFlag) +
                  " password " + U8(doc.password) + " " + std::to_string(doc.passwordCheck != 0));
    if (doc.names)
        for (int32_t i = 0; i < doc.names->size; ++i)
            out.push_back("name " + U8((*doc.names)[i].name) + " " + Program((*doc.names)[i].program));
    if (doc.tasks)
        for (int32_t i = 0; i < doc.tasks->size; ++i) {
            const TaskRec& t = (*doc.tasks)[i];
            // Global tasks are left out of the lines.
            if (t.global) continue;
            const SheetRange& g = t.trigger;
            out.push_back("task " + U8(t.name) + "|" + U8(t.text) + "|" + std::to_string(t.triggerKind) + "|" +
                          std::to_string(g.type) + "," + std::to_string(g.reserved) + "," +
                          std::to_string(g.firstSheet) + "," + std::to_string(g.lastSheet) + "," +
                          std::to_string(g.range.row1) + "," + std::to_string(g.range.col1) + "," +
                          std::to_string(g.range.row2) + "," + std::to_string(g.range.col2) + "|" + U8(t.menuText));
        }
    for (int32_t i = 0; i < doc.sheets.size; ++i) {
        const Worksheet& s = *doc.sheets[i];
        const SheetSelection& sel = s.selection;
        out.push_back("sheet " + U8(s.name) + " zoom " + std::to_string(s.zoom) + " view " +
                      std::to_string(s.showGridlines) + std::to_string(s.showHeaders) + std::to_string(s.showZeros) +
                      " frozen " + std::to_string(s.columnsFrozen) + std::to_string(s.rowsFrozen) + " " +
                      std::to_string(s.firstFrozenRow) + "," + std::to_string(s.firstFrozenColumn) + "," +
                      std::to_string(s.lastFrozenRow) + "," + std::to_string(s.lastFrozenColumn) + " top " +
                      std::to_string(s.topRow) + "," + std::to_string(s.leftColumn) + " selection " +
                      std::to_string(sel.anchor.row) + "," + std::to_string(sel.anchor.col) + ":" +
                      std::to_string(sel.moving.row) + "," + std::to_string(sel.moving.col) + " protected " +
                      std::to_string(s.protectedFlag) + (doc.activeSheet == &s ? " active" : ""));
        for (int c = 0; c < kColumnCount; ++c) {
            ColumnInfo info;
            GetColumnInfo(s.columns, c, info);
            // A column is printed only when it has a width of at least 1, a style or flags.
            if (info.width < 1 && info.style == 0 && info.flags == 0) continue;
            out.push_back("column " + std::to_string(c) + " " + std::to_string(ColumnWidth(s.columns, c)) + " " +
                          Style(doc, info.style) + " " + std::to_string(info.flags));
        }
        for (int32_t r = 0; r < s.rows.size; ++r) {
            const RowRecord* rec = s.rows[r];
            if (!rec) continue;
            // The flags the writer keeps for itself do not count.
            uint16_t flags = rec->flags & uint16_t(~0x180);
            // Rows at the default height with no style and no other flags are skipped, so a reader
            // that makes a row record for every cell matches one that does not.
            if (rec->height == s.defaultRowHeight && rec->style == 0 && flags == 0) continue;
            out.push_back("row " + std::to_string(r) + " " + std::to_string(rec->height) + " " + std::to_string(flags) +
                          " " + Style(doc, rec->style));
        }
        CellRange whole;
        SetWholeSheetRange(whole);
        // The whole sheet is passed as the range, so positions are taken from that range's corner.
        Cells(out, doc, s, whole);
        if (s.filter.on) {
            const CellRange& f = s.filter.range;
            out.push_back("filter " + std::to_string(f.row1) + "," + std::to_string(f.col1) + ":" +
                          std::to_string(f.row2) + "," + std::to_string(f.col2));
            for (int32_t c = 0; c < s.filter.criteria.size; ++c) {
                const FilterCriteria& k = s.filter.criteria[c];
                out.push_back("criteria " + std::to_string(k.kind) + "," + std::to_string(k.count) + "," +
                              std::to_string(k.top) + "," + std::to_string(k.comparison1) + "," +
                              std::to_string(k.both) + "," + std::to_string(k.comparison2) + "," + U8(k.text1) + "," +
                              U8(k.text2));
            }
        }
    }
    return out;
}

inline std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    // Every line ends with a newline, the last one included, so two snapshots compare line by
    // line.
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

}  // namespace snapshot
