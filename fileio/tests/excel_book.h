// A workbook holding what the Excel and Pocket Excel formats both carry, and
// the view of a workbook that a round trip through either must keep: values,
// formulas (3-D references, If in its jump form, names), styles by what they
// say, widths, heights, frozen panes, tasks and protection flags.
#pragma once
#include <string>
#include <vector>

#include "book_snapshot.h"
#include "engine/formula/namedefs.h"
#include "engine/text/cellinput.h"
#include "engine/model/heap.h"
#include "engine/model/locale.h"
#include "engine/model/names.h"
#include "engine/formula/recalc.h"
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "engine/edit/tasks.h"
#include "engine/model/workbook.h"
#include "fileio/xls/biff.h"
#include "engine/model/session.h"

namespace excelbook {

// Column comes before row here, while CellPos takes row first. The text goes through the same
// parse as typed input at that position on sheet s, and the style index is narrowed to int16_t
// before the cell is stored.
inline void Put(Worksheet& s, int column, int row, const char16_t* text, int style = 0) {
    CellRecord cell;
    cell.style = int16_t(style);
    ParseCellInput(cell.value, text, CellPos{int16_t(row), int16_t(column), int16_t(s.index)}, nullptr, false);
    SheetStoreCell(s, column, row, cell);
}

// A style made from style 0 by `change`, interned.
template <class F>
int MakeStyle(WorkbookDoc& doc, F change) {
    // Copying style 0 first means every attribute the lambda leaves alone keeps style 0's value,
    // so two styles made here differ only where their lambdas differ.
    CellStyle s = doc.styles[0];
    change(s);
    return InternStyle(doc.styles, s);
}

// Like MakeStyle, this starts from font 0, so face, height, weight and color are the only
// attributes set here. It returns the interned font's index.
inline int MakeFont(WorkbookDoc& doc, const char16_t* face, uint16_t height, uint16_t weight, uint16_t color) {
    FontRec f = doc.fonts[0];
    SetFontFace(f, face);
    f.height = height;
    f.weight = weight;
    f.color = color;
    return InternFont(doc.fonts, f);
}

// Three sheets (the second named with a space), the first active.
inline void Build(WorkbookDoc& doc) {
    WorkbookNew(doc, 3);
    // Sheet 1 gets a name with a space, so references to it below must be quoted, as in 'Data
    // two'!A1.
    WorkbookRenameSheet(doc, 1, u"Data two");
    Worksheet& a = *doc.sheets[0];
    Worksheet& b = *doc.sheets[1];
    WorkbookSetActiveSheet(doc, &a);

    // A custom number format with a " kg" suffix, interned so its index can go into word 1 of a
    // style. The date and percent styles below fill that same word with built-in formats.
    NumberFormatRec custom;
    MakeNumberFormat(custom, false, true, 3, nullptr, u" kg", u"-", u" kg");
    const int kg = InternNumberFormat(doc.numberFormats, custom, -1);
    const int bold = MakeFont(doc, u"Arial", 240, 700, 10);
    // Word 2 of a style holds a font index. Each style below changes a different group of
    // attributes, so StyleView's line for each cell shows whether that group survived.
    const int boldStyle = MakeStyle(doc, [&](CellStyle& s) { s.w[2] = uint16_t(bold); });
    const int kgStyle = MakeStyle(doc, [&](CellStyle& s) {
        s.w[1] = uint16_t(kg);
        SetStyleHAlign(s, 3);
        SetStyleWrap(s, true);
    });
    const int dateStyle = MakeStyle(doc, [&](CellStyle& s) { s.w[1] = kFmtShortDate; });
    const int percentStyle = MakeStyle(doc, [&](CellStyle& s) {
        s.w[1] = kFmtPercent;
        SetStyleTopBorder(s, 1);
        SetStyleBottomBorder(s, 1);
        SetStyleLeftBorder(s, 1);
        SetStyleRightBorder(s, 1);
    });
    // The fill style also clears locked and sets hidden, so the cell protection bits are carried
    // along with the sheet and book protection flags set further down.
    const int filled = MakeStyle(doc, [&](CellStyle& s) {
        SetStylePattern(s, 1);
        SetStylePatternColor(s, 13);
        SetStyleLocked(s, false);
        SetStyleHidden(s, true);
        SetStyleVAlign(s, 0);
    });

    // Two names: one on a single absolute cell and one on a range of the quoted sheet. View prints
    // each name with its compiled program.
    DefineName(*doc.names, u"Growth", u"=Sheet1!$B$1");
    DefineName(*doc.names, u"Block", u"='Data two'!$A$1:$B$3");
    // Row 0 holds constants of several kinds, one under the kg style, and in E1 a formula that
    // divides by zero.
    Put(a, 0, 0, u"Title", boldStyle);
    Put(a, 1, 0, u"12.5");
    Put(a, 2, 0, u"1234.5678", kgStyle);
    Put(a, 3, 0, u"TRUE");
    Put(a, 4, 0, u"=1/0");
    Put(a, 0, 1, u"3/4/2001", dateStyle);
    Put(a, 1, 1, u"0.25", percentStyle);
    Put(a, 2, 1, u"Grüße", filled);
    // Row 2 holds one formula per form the round trip must keep. These are operators with a range
    // function, If, references to other sheets, a 3-D range across all three sheets, a name, mixed
    // absolute and relative references, text functions and NA().
    Put(a, 0, 2, u"=B1*2+Sum(B1:C1)");
    Put(a, 1, 2, u"=If(B1>10,\"big\",\"small\")");
    Put(a, 2, 2, u"='Data two'!A1+Sheet3!B2");
    Put(a, 3, 2, u"=Sum(Sheet1:Sheet3!A1:A2)");
    Put(a, 4, 2, u"=Growth*2");
    Put(a, 5, 2, u"=$B$1-B$1+$B1");
    Put(a, 6, 2, u"=Len(\"abc\")&Upper(\"x\")");
    Put(a, 7, 2, u"=NA()");
    // A lone cell at row 40 leaves a long run of rows with no cells between it and the rest.
    Put(a, 0, 40, u"far");
    Put(b, 0, 0, u"7");
    Put(b, 1, 0, u"=A1^2");
    Put(*doc.sheets[2], 1, 1, u"5");

    // Column 3 gets width 3000 and columns 5 and 6 are hidden. View lists only columns off the
    // default width or hidden, so these are among the columns it prints for this sheet.
    SetColumnsWidth(a.columns, 3, 3, 3000);
    SetColumnsHidden(a.columns, 5, 6, true);
    // Row 5 gets height 500 with the custom-height flag and row 6 is hidden. View compares just
    // those two flag bits besides the height.
    SheetSetRowHeight(a, 5, 500, true);
    SheetSetRowHidden(a, 6, true);
    a.protectedFlag = 1;
    doc.protectedFlag = 1;
    // Sheet b freezes one row and one column, and its frozen ranges and top-left scroll position
    // are set by hand. View prints the frozen flags and ranges but not topRow or leftColumn.
    b.rowsFrozen = 1;
    b.firstFrozenRow = 10;
    b.lastFrozenRow = 11;
    b.columnsFrozen = 1;
    b.firstFrozenColumn = 0;
    b.lastFrozenColumn = 1;
    b.topRow = 12;
    b.leftColumn = 2;

    // Four tasks are added. A menu task carries its menu text, and a tap task's 600-unit text and
    // sheet range must both survive. One has empty text, and the global one is left out by View.
    int t = AddTask(*doc.tasks, u"Menu task", u"Beep()");
    (*doc.tasks)[t].triggerKind = kTriggerMenu;
    (*doc.tasks)[t].menuText = StrDup(u"Run it");
    t = AddTask(*doc.tasks, u"Tap task", std::u16string(600, u'x').c_str());
    (*doc.tasks)[t].triggerKind = kTriggerTap;
    (*doc.tasks)[t].trigger.firstSheet = 1;
    (*doc.tasks)[t].trigger.lastSheet = 1;
    (*doc.tasks)[t].trigger.range = CellRange{1, 2, 3, 4};
    AddTask(*doc.tasks, u"Plain", u"");
    t = AddTask(*doc.tasks, u"Global", u"not saved");
    (*doc.tasks)[t].global = 1;
    // Recalculating gives every formula a computed result before View prints it after its " = ".
    RecalcAll(CurrentSession());
}

// Each attribute group is printed by what it holds, not by index. The number format prints as its
// code, or "?" when the index is out of range. The font prints as face, height, weight, attributes
// and color, falling back to font 0 when its index is out of range. kAutomaticColor prints as 8,
// so a book storing either form gives the same line.
inline std::string StyleView(const WorkbookDoc& doc, int index) {
    const CellStyle& s = StyleAt(doc.styles, index);
    std::string out = "fmt " + (doc.numberFormats.InRange(StyleNumberFormat(s))
                                    ? snapshot::U8(NumberFormatToCode(doc.numberFormats[StyleNumberFormat(s)]).c_str())
                                    : std::string("?"));
    const FontRec& f = doc.fonts.InRange(StyleFont(s)) ? doc.fonts[StyleFont(s)] : doc.fonts[0];
    out += " font " + snapshot::U8(f.face) + "," + std::to_string(f.height) + "," + std::to_string(f.weight) + "," +
           std::to_string(f.attributes) + "," + std::to_string(f.color == kAutomaticColor ? 8 : f.color);
    // Alignment, protection and border values print as digits run together: horizontal 3, vertical
    // 0 and wrap on give "align 301".
    out += " align " + std::to_string(StyleHAlign(s)) + std::to_string(StyleVAlign(s)) + std::to_string(StyleWrap(s));
    out += " prot " + std::to_string(StyleLocked(s)) + std::to_string(StyleHidden(s));
    out += " borders " + std::to_string(StyleTopBorder(s)) + std::to_string(StyleLeftBorder(s)) +
           std::to_string(StyleBottomBorder(s)) + std::to_string(StyleRightBorder(s));
    out += " fill " + std::to_string(StylePattern(s)) + "," + std::to_string(StylePatternColor(s));
    return out;
}

// Counts the lines that contain what anywhere; a line with two matches still counts once.
inline int Count(const std::vector<std::string>& lines, const std::string& what) {
    int n = 0;
    for (const std::string& l : lines) n += l.find(what) != std::string::npos;
    return n;
}

// What a round trip keeps.
inline std::vector<std::string> View(const WorkbookDoc& doc) {
    // The first line gives the book's protection flag and the active sheet's index, or -1 when no
    // sheet is active.
    std::vector<std::string> out;
    out.push_back("protected " + std::to_string(doc.protectedFlag) + " active " +
                  std::to_string(doc.activeSheet ? doc.activeSheet->index : -1));
    for (int32_t i = 0; i < doc.names->size; ++i)
        out.push_back("name " + snapshot::U8((*doc.names)[i].name) + " " + snapshot::Program((*doc.names)[i].program));
    // Global tasks are skipped. The trigger range is printed only for tap and new-value triggers,
    // as first:last!row1,col1:row2,col2, and the menu text only for menu triggers, so fields a
    // kind does not use cannot make two views differ.
    for (int32_t i = 0; i < doc.tasks->size; ++i) {
        const TaskRec& t = (*doc.tasks)[i];
        if (t.global) continue;
        std::string trigger;
        if (t.triggerKind == kTriggerTap || t.triggerKind == kTriggerNewValue) {
            const SheetRange& g = t.trigger;
            trigger = std::to_string(g.firstSheet) + ":" + std::to_string(g.lastSheet) + "!" +
                      std::to_string(g.range.row1) + "," + std::to_string(g.range.col1) + ":" +
                      std::to_string(g.range.row2) + "," + std::to_string(g.range.col2);
        }
        out.push_back("task " + snapshot::U8(t.name) + "|" + snapshot::U8(t.text ? t.text : u"") + "|" +
                      std::to_string(t.triggerKind) + "|" + trigger + "|" +
                      (t.triggerKind == kTriggerMenu ? snapshot::U8(t.menuText) : std::string()));
    }
    // Frozen flags print as two digits, columns then rows, and each range follows only when its
    // flag is set.
    for (int32_t i = 0; i < doc.sheets.size; ++i) {
        const Worksheet& s = *doc.sheets[i];
        out.push_back(
            "sheet " + snapshot::U8(s.name) + " protected " + std::to_string(s.protectedFlag) + " frozen " +
            std::to_string(s.columnsFrozen) + std::to_string(s.rowsFrozen) + " " +
            (s.rowsFrozen ? std::to_string(s.firstFrozenRow) + "-" + std::to_string(s.lastFrozenRow) : "") + " " +
            (s.columnsFrozen ? std::to_string(s.firstFrozenColumn) + "-" + std::to_string(s.lastFrozenColumn) : ""));
        // Only columns whose width differs from the sheet's default, or that are hidden, are
        // listed. A sheet with all-default columns gives no column lines.
        for (int c = 0; c < kColumnCount; ++c) {
            if (ColumnWidth(s.columns, c) == s.columns.defaultWidth && !IsColumnHidden(s.columns, c)) continue;
            out.push_back("column " + std::to_string(c) + " " + std::to_string(ColumnWidth(s.columns, c)) + " " +
                          std::to_string(IsColumnHidden(s.columns, c)));
        }
        for (int32_t r = 0; r < s.rows.size; ++r) {
            const RowRecord* rec = s.rows[r];
            if (!rec) continue;
            // All other row flag bits are masked off, so only height, hidden and custom height
            // must survive. Rows matching the default on all three are skipped.
            const int flags = rec->flags & (kRowHidden | kRowCustomHeight);
            if (rec->height == s.defaultRowHeight && flags == 0) continue;
            out.push_back("row " + std::to_string(r) + " " + std::to_string(rec->height) + " " + std::to_string(flags));
        }
        // Cells are walked from each row's firstColumn and empty values are skipped. Each line
        // ends with the style the sheet reports for that cell through SheetCellStyle.
        for (int32_t r = 0; r < s.rows.size; ++r) {
            const RowRecord* rec = s.rows[r];
            if (!rec) continue;
            for (int c = rec->firstColumn; c < rec->cells.size; ++c) {
                const CellRecord& cell = rec->cells[c];
                if (cell.value.IsEmpty()) continue;
                std::string line = "cell " + std::to_string(r) + "," + std::to_string(c) + " ";
                // A formula prints as its text and its cached result, so two files with
                // differently encoded programs but the same text compare equal.
                if (cell.value.Type() == kValueFormula) {
                    const FormulaRec* f = cell.value.Formula();
                    // A cached date is a number in files: its cell's format says what it is.
                    CellValue result = f->result;
                    if (result.Type() == kValueDate) result.SetNumber(result.Number());
                    line += "formula " + snapshot::U8(FormulaRecText(f).c_str()) + " = " + snapshot::Value(result);
                } else {
                    line += snapshot::Value(cell.value);
                }
                out.push_back(line + " | " + StyleView(doc, SheetCellStyle(s, c, r)));
            }
        }
    }
    return out;
}

}  // namespace excelbook
