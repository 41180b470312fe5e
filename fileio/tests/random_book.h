// Random workbooks holding everything the native format carries: every value
// type, formulas with every kind of operand, names, styles, fonts, number
// formats, column widths, hidden and tall rows, frozen panes, tasks, filters,
// protection, several sheets.
#pragma once
#include <random>
#include <string>

#include "engine/formula/compiler.h"
#include "engine/formula/namedefs.h"
#include "engine/model/fileutil.h"
#include "engine/model/password.h"
#include "engine/model/heap.h"
#include "engine/model/locale.h"
#include "engine/model/names.h"
#include "engine/formula/recalc.h"
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "engine/model/workbook.h"
#include "engine/model/session.h"

namespace randombook {

struct Options {
    int maxRows = 40;
    int maxColumns = 10;
    int cellsPerSheet = 60;
    bool password = false;
};

inline int Pick(std::mt19937& rng, int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }

inline std::u16string RandomText(std::mt19937& rng) {
    static const char16_t* pieces[] = {u"plain",          u"Привет",  u"日本語", u"tab\there", u"quote\"s", u"a,b",
                                       u"=not a formula", u"#Task:x", u" lead",  u"trail ",    u"ünïcødé",  u"x"};
    std::u16string s;
    int n = 1 + Pick(rng, 3);
    for (int i = 0; i < n; ++i) s += pieces[Pick(rng, int(std::size(pieces)))];
    if (Pick(rng, 10) == 0) s += std::u16string(300 + Pick(rng, 300), u'w');
    return s;
}

inline const char16_t* RandomFormula(std::mt19937& rng) {
    static const char16_t* formulas[] = {
        // clang-format off
        u"=A1+1",           u"=$B$2*2-C3",        u"=Sum(A1:B4)",      u"=If(A1>2,\"big\",\"small\")",
        u"=Sheet2!B2&\"x\"", u"=Sum(Sheet1:Sheet2!A1:A3)", u"=NA()", u"=TRUE",
        u"=Growth*2",       u"=-A1%",             u"=A1^2",            u"=(1+2)*3",
        u"=Average(A1:A10,5)", u"=\"text\"",      u"=Total",           u"=If(B1,1)",
        u"=Sheet2!$A$1:$B$2", u"=Round(Pi(),3)",  u"=Len(\"Привет\")", u"=Date(2001,2,3)",
        // clang-format on
    };
    return formulas[Pick(rng, int(std::size(formulas)))];
}

// Builds the workbook into doc (a new document with no sheets yet).
inline void Build(std::mt19937& rng, WorkbookDoc& doc, const Options& o = {}) {
    // Two to four sheets. The last one gets a name holding spaces and single quotes, and the
    // active sheet is drawn from all of them.
    int sheets = 2 + Pick(rng, 3);
    WorkbookNew(doc, sheets);
    WorkbookRenameSheet(doc, sheets - 1, u"My 'last' sheet");
    WorkbookSetActiveSheet(doc, doc.sheets[Pick(rng, sheets)]);

    // Fonts, number formats and styles beyond the defaults.
    int fonts[3];
    static const char16_t* faces[] = {u"Courier New", u"Times New Roman", u"Verdana"};
    // Each of the three fonts starts as a copy of font 0 and gets its own face. Height runs from
    // 160 to 340 in steps of 20. Color is either automatic or an index from 8 to 63. InternFont
    // returns the index kept in fonts[i].
    for (int i = 0; i < 3; ++i) {
        FontRec f = doc.fonts[0];
        SetFontFace(f, faces[i]);
        f.weight = uint16_t(Pick(rng, 2) ? 700 : 400);
        f.height = uint16_t(160 + 20 * Pick(rng, 10));
        f.color = uint16_t(Pick(rng, 2) ? kAutomaticColor : 8 + Pick(rng, 56));
        f.underline = uint8_t(Pick(rng, 2));
        SetFontItalic(f, Pick(rng, 2));
        fonts[i] = InternFont(doc.fonts, f);
    }
    int formats[3];
    NumberFormatRec r;
    // formats[0] and formats[1] are interned with -1 as the last argument. formats[2] is the
    // built-in text format, so styles can pick between custom and built-in formats.
    MakeNumberFormat(r, false, true, 3, u"€", nullptr, u"(", u")");
    formats[0] = InternNumberFormat(doc.numberFormats, r, -1);
    MakeDateTimeFormat(r, u"dd.MM.yyyy", u"HH:mm");
    formats[1] = InternNumberFormat(doc.numberFormats, r, -1);
    formats[2] = kFmtText;
    int styles[6];
    // Each style copies style 0 and randomises its border, alignment, wrap and pattern. Half the
    // time w[1] takes one of the three formats above; otherwise it takes a built-in index from 0
    // to kLastBuiltInFormat. w[2] takes one of the three fonts.
    for (int i = 0; i < 6; ++i) {
        CellStyle s = doc.styles[0];
        SetStyleTopBorder(s, Pick(rng, 4));
        SetStyleBottomBorderColor(s, 8 + Pick(rng, 56));
        SetStyleHAlign(s, Pick(rng, 4));
        SetStyleWrap(s, Pick(rng, 2));
        SetStylePattern(s, Pick(rng, 3));
        SetStylePatternColor(s, 8 + Pick(rng, 56));
        s.w[1] = uint16_t(Pick(rng, 2) ? formats[Pick(rng, 3)] : Pick(rng, kLastBuiltInFormat + 1));
        s.w[2] = uint16_t(fonts[Pick(rng, 3)]);
        styles[i] = InternStyle(doc.styles, s);
    }
    // Returns style 0 one time in four; otherwise it returns one of the six styles built above.
    auto randomStyle = [&]() { return Pick(rng, 4) == 0 ? 0 : styles[Pick(rng, 6)]; };

    // An unused font and style: the writer leaves them out.
    FontRec unused = doc.fonts[0];
    SetFontFace(unused, u"Unused Face");
    InternFont(doc.fonts, unused);

    // Total refers to Growth, and RandomFormula can draw =Growth*2 and =Total. The three names are
    // defined before any cell formula is compiled.
    NameArray& names = *doc.names;
    DefineName(names, u"Growth", u"=Sheet1!$B$2*2");
    DefineName(names, u"Total", u"=Sum(Sheet1!$A$1:$A$5)+Growth");
    DefineName(names, u"Label", u"=\"named text\"");

    for (int si = 0; si < sheets; ++si) {
        Worksheet& s = *doc.sheets[si];
        // Row and column are drawn independently for each of cellsPerSheet stores, so several
        // draws can land on one position.
        for (int i = 0; i < o.cellsPerSheet; ++i) {
            int column = Pick(rng, o.maxColumns), row = Pick(rng, o.maxRows);
            CellRecord cell;
            // One cell in eight gets style -1; the rest go through randomStyle.
            cell.style = int16_t(Pick(rng, 8) == 0 ? -1 : randomStyle());
            // Eight outcomes: 0 number, 1 date, 2 bool, 3 error, 4 text, 5 empty. Both 6 and 7
            // fall to default, so formulas make up a quarter of all draws.
            switch (Pick(rng, 8)) {
                case 0: {
                    static const double numbers[] = {0, 1, -2.5, 0.1, 1e300, -1e-300, 123456789.125, 3.14159265358979};
                    // The multiplier is 1 to 3, so -2.5 can become -7.5. The largest value is
                    // 3e300, which is still finite.
                    cell.value.SetNumber(numbers[Pick(rng, 8)] * (1 + Pick(rng, 3)));
                    break;
                }
                // The date serial is 36526.75 plus 0 to 999 whole days. The .75 keeps a
                // time-of-day part in every date.
                case 1: cell.value.SetDate(36526.75 + Pick(rng, 1000)); break;
                case 2: cell.value.SetBool(Pick(rng, 2)); break;
                case 3: {
                    static const uint32_t errors[] = {kValueErrNull, kValueErrDiv0, kValueErrValue, kValueErrRef,
                                                      kValueErrName, kValueErrNum,  kValueErrNA};
                    cell.value.SetError(errors[Pick(rng, 7)]);
                    break;
                }
                case 4: SetTextValue(cell.value, RandomText(rng).c_str()); break;
                case 5: break;  // a styled empty cell
                default: {
                    // Formulas compile relative to their own cell, given as row, column and sheet
                    // index.
                    CellPos origin{int16_t(row), int16_t(column), int16_t(si)};
                    // A formula that fails to compile leaves the cell empty rather than dropping
                    // the store.
                    if (!CompileCellFormula(cell.value, origin, RandomFormula(rng))) cell.value.SetEmpty();
                    break;
                }
            }
            // An empty cell is never stored with style -1; it gets style 0 instead. Cells holding
            // a value may keep -1.
            if (cell.value.IsEmpty() && cell.style < 0) cell.style = 0;
            SheetStoreCell(s, column, row, cell);
        }
        // Gives a width of 1000 to 4999 to a column run that starts at 0 to 4 and ends at 5 to 7.
        SetColumnsWidth(s.columns, uint16_t(Pick(rng, 5)), uint16_t(5 + Pick(rng, 3)), 1000 + Pick(rng, 4000));
        SetColumnsHidden(s.columns, 9, 9, Pick(rng, 2));
        // Columns 12 to 14 lie past maxColumns with the default options, so they carry a column
        // style but no cells from the loop above.
        SetColumnsStyle(s.columns, 12, 14, randomStyle());
        // Three row changes on rows below maxRows+10, so some rows hold no cells. The style case
        // only applies when SheetGetRow returns a record.
        for (int i = 0; i < 3; ++i) {
            int row = Pick(rng, o.maxRows + 10);
            switch (Pick(rng, 3)) {
                case 0: SheetSetRowHeight(s, row, 300 + Pick(rng, 300), true); break;
                case 1: SheetSetRowHidden(s, row, true); break;
                default:
                    if (RowRecord* rec = SheetGetRow(s, row)) rec->style = int16_t(randomStyle());
                    break;
            }
        }
        // Zoom runs from 25 to 200.
        s.zoom = 25 + Pick(rng, 176);
        s.showGridlines = uint8_t(Pick(rng, 2));
        s.showZeros = uint8_t(Pick(rng, 2));
        // The frozen block covers three rows and two columns. Scrolling starts 1 to 5 past its
        // end: with firstFrozenRow 1, lastFrozenRow is 3 and topRow is 4 to 8.
        if (Pick(rng, 2)) {
            s.columnsFrozen = 1;
            s.rowsFrozen = 1;
            s.firstFrozenRow = int16_t(Pick(rng, 3));
            s.firstFrozenColumn = int16_t(Pick(rng, 3));
            s.lastFrozenRow = int16_t(s.firstFrozenRow + 2);
            s.lastFrozenColumn = int16_t(s.firstFrozenColumn + 1);
            s.topRow = s.lastFrozenRow + 1 + Pick(rng, 5);
            s.leftColumn = s.lastFrozenColumn + 1 + Pick(rng, 5);
        } else {
            s.topRow = Pick(rng, 100);
            s.leftColumn = Pick(rng, 20);
        }
        // Anchor and moving end are drawn independently and may be in either order. The active
        // cell is the moving end, and NormalizeSelection is called after both are set.
        s.selection.anchor = PackedCell{uint16_t(Pick(rng, 50)), uint16_t(Pick(rng, 20))};
        s.selection.moving = PackedCell{uint16_t(Pick(rng, 50)), uint16_t(Pick(rng, 20))};
        s.selection.active = s.selection.moving;
        NormalizeSelection(s.selection);
        s.protectedFlag = uint32_t(Pick(rng, 2));
        if (Pick(rng, 2)) {
            // The range's col1 and col2 choose which columns get criteria. One criterion goes on
            // the column after col1, the other on col2.
            CellRange f{int16_t(Pick(rng, 5)), int16_t(Pick(rng, 3)), int16_t(20 + Pick(rng, 10)),
                        int16_t(4 + Pick(rng, 3))};
            AutoFilterOn(s.filter, f);
            FilterCriteria c;
            InitFilterCriteria(c);
            c.kind = 4;
            c.comparison1 = 3;
            c.comparison2 = 11;
            c.both = 0;
            c.text1 = StrDup(u"100");
            // Half the time the second text is null, covering a criterion with only one operand.
            c.text2 = Pick(rng, 2) ? StrDup(u"ab") : nullptr;
            AutoFilterSetCriteria(s.filter, f.col1 + 1, c);
            // Cleared again so the second criterion does not inherit kind, comparisons or texts
            // from the first.
            InitFilterCriteria(c);
            c.kind = 1;
            c.count = 3;
            c.top = 0;
            AutoFilterSetCriteria(s.filter, f.col2, c);
        }
    }
    // Workbook protection is drawn independently of each sheet's flag.
    doc.protectedFlag = uint32_t(Pick(rng, 2));

    // Each task is appended at index size, so the array grows by one per call. The same local t is
    // re-initialised before each task.
    TaskRec t;
    TaskRecInit(t);
    t.name = StrDup(u"Doubler");
    t.text = StrDup(u"A1 = A1*2");
    t.triggerKind = 1;
    t.menuText = StrDup(u"&Double it");
    TaskArraySetAtGrow(*doc.tasks, doc.tasks->size, t);
    TaskRecInit(t);
    t.name = StrDup(u"OnTap");
    t.text = StrDup(u"Beep()");
    t.triggerKind = 2;
    t.trigger.type = 9;
    t.trigger.firstSheet = 0;
    t.trigger.lastSheet = 0;
    // OnTap is bound to a range on sheet 0 only, since firstSheet and lastSheet are both 0.
    t.trigger.range = CellRange{1, 1, 4, 3};
    TaskArraySetAtGrow(*doc.tasks, doc.tasks->size, t);
    // A global task lives in the registry, never in the file.
    TaskRecInit(t);
    t.name = StrDup(u"Global");
    t.text = StrDup(u"Beep()");
    t.global = 1;
    TaskArraySetAtGrow(*doc.tasks, doc.tasks->size, t);

    // Copies the fixed password and its terminating zero into doc.password. The check value is
    // computed from that stored copy.
    if (o.password) {
        std::u16string pw = u"pa55 wörd";
        pw.copy(doc.password, pw.size());
        doc.password[pw.size()] = 0;
        doc.passwordCheck = PasswordChecksum(doc.password);
    }
    // Runs last, once every sheet, name and cell is in place, so formula cells hold computed
    // results.
    RecalcAll(CurrentSession());
}

}  // namespace randombook
