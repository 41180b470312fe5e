// A property of the undo history: on a random sheet, every editing command
// followed by Undo gives back exactly the sheet it started from (cells,
// formula texts, results, styles, rows, columns, names), and Redo then gives
// back exactly what the command made. Sequences of commands undone and redone
// as a whole hold the same.
//
// Formulas only refer to cells on their left (and to column A absolutely
// from further right), so no command can make a cycle, whose results would
// change with every recalculation. Row heights are set as the user sets
// them (custom), since refitting rows after a fill is part of its undo.
#include <random>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "engine/edit/clearing.h"
#include "engine/text/compare.h"
#include "engine/formula/namedefs.h"
#include "engine/model/names.h"
#include "engine/model/session.h"

namespace {

// The random sheet fills zero-based rows 0 to 13 of columns A to F. Only the row and column
// commands reach out to kLastRow or kLastColumn.
constexpr int kRows = 14;
constexpr int kColumns = 6;

class UndoRandomTest : public CommandTest {
protected:
    // The generator is reseeded at each pass of the test loops, so a seed named in a trace replays
    // the same sheet and commands.
    std::mt19937 rng;

    // Draws uniformly from 0 to n − 1 inclusive, so n must be at least 1.
    int Pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }
    // True for percent of the 100 outcomes of Pick(100).
    bool Chance(int percent) { return Pick(100) < percent; }

    // Turns a zero-based column and row into a name: (2, 4) gives "C5". It writes a single letter,
    // so the column must be below 26.
    static std::string A1(int column, int row) {
        std::string s(1, char('A' + column));
        return s + std::to_string(row + 1);
    }

    // A random entry for the cell at (column, row).
    std::u16string RandomEntry(int column) {
        // Column A draws only the constant cases 0 to 2, because the formula cases pick their
        // source with Pick(column), which needs a column to the left. So every relative reference
        // points leftwards.
        switch (column == 0 ? Pick(3) : Pick(6)) {
            // Whole numbers from −50 to 149.
            case 0: return Utf8ToUtf16(std::to_string(Pick(200) - 50));
            // One letter followed by one digit, such as "q3".
            case 1: return Utf8ToUtf16(std::string(1, char('a' + Pick(26))) + std::to_string(Pick(9)));
            case 2: return Pick(2) ? u"TRUE" : u"1.5";
            case 3: {
                int c = Pick(column);
                return Utf8ToUtf16("=" + A1(c, Pick(kRows)) + "*2+" + std::to_string(Pick(5)));
            }
            case 4: {
                int c = Pick(column);
                int r1 = Pick(kRows), r2 = Pick(kRows);
                // Ordered so that the range runs top to bottom.
                if (r1 > r2) std::swap(r1, r2);
                // The absolute reference always targets column A, which holds only constants, so
                // it cannot close a cycle.
                return Utf8ToUtf16("=Sum(" + A1(c, r1) + ":" + A1(c, r2) + ")+$A$" + std::to_string(Pick(kRows) + 1));
            }
            default: return Utf8ToUtf16("=If(" + A1(Pick(column), Pick(kRows)) + ">10, 1, \"small\")");
        }
    }

    // Copies style 0 of the document and changes its font and a few fields at random. The font is
    // interned first and its index written into the style, and then the style is interned. The
    // function returns the style's index.
    int RandomStyle() {
        CellStyle s = DocumentStyle(0);
        FontRec f = DocumentFont(StyleFont(s));
        if (Chance(50)) f.weight = 700;
        if (Chance(30)) SetFontItalic(f, true);
        s.w[2] = uint16_t(InternFont(doc->fonts, f));
        if (Chance(40)) SetStyleBackgroundColor(s, 8 + Pick(20));
        if (Chance(30)) SetStyleTopBorder(s, 1 + Pick(3));
        if (Chance(20)) s.w[1] = uint16_t(Pick(6));
        return InternStyle(doc->styles, s);
    }

    void BuildSheet() {
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                // About a quarter of the cells stay empty.
                if (Chance(25)) continue;
                Put(A1(c, r).c_str(), RandomEntry(c).c_str());
                if (Chance(30)) SheetSetCellStyle(*sheet, c, r, RandomStyle());
            }
        // Three draws from rows 0 to 17, so they may fall below the filled area or repeat. Each
        // drawn row gets a height, and some are also hidden or given a row style.
        for (int i = 0; i < 3; ++i) {
            int r = Pick(kRows + 4);
            SheetSetRowHeight(*sheet, r, 200 + Pick(300), true);
            if (Chance(30)) SheetSetRowHidden(*sheet, r, true);
            if (Chance(40)) SheetGetRow(*sheet, r)->style = int16_t(RandomStyle());
        }
        // One width spans from a column in A to F to a column in G to L.
        SetColumnsWidth(sheet->columns, uint16_t(Pick(kColumns)), uint16_t(Pick(kColumns) + kColumns),
                        1000 + Pick(3000));
        if (Chance(50))
            SetColumnsStyle(sheet->columns, uint16_t(Pick(kColumns + 2)), uint16_t(kColumns + 2), RandomStyle());
        // Formulas on the second sheet and the defined name Total refer into Sheet1. Row and
        // column commands must therefore adjust them, and undo must restore them. Recalc gives the
        // starting picture its computed results.
        Put("A1", u"=Sheet1!B3+1", doc->sheets[1]);
        Put("B2", u"=Sum(Sheet1!A1:C10)", doc->sheets[1]);
        DefineName(*doc->names, u"Total", u"=Sum($A$1:$B$5)");
        Recalc();
    }

    // A block of the used area; with wholeLines, sometimes whole rows or
    // whole columns, whose own formats the command changes too.
    void SelectBlock(bool wholeLines = false) {
        // The corners are drawn independently and then ordered, so a block may be a single cell or
        // a single line.
        int c1 = Pick(kColumns), c2 = Pick(kColumns), r1 = Pick(kRows), r2 = Pick(kRows);
        if (c1 > c2) std::swap(c1, c2);
        if (r1 > r2) std::swap(r1, r2);
        // With wholeLines, 30% of the time the block widens: half of those times to every column
        // of its rows, otherwise to every row of its columns.
        if (wholeLines && Chance(30)) {
            if (Chance(50)) c1 = 0, c2 = kLastColumn;
            else r1 = 0, r2 = kLastRow;
        }
        SelectCells(c1, r1, c2, r2);
    }

    // Runs one random command; returns its name.
    std::string RandomCommand() {
        // Cases 0 and 1 both type, so typing takes 20% of the draws. Each other kind of command
        // takes 10%. The returned name feeds the test's SCOPED_TRACE.
        switch (Pick(10)) {
            case 0:
            case 1: {
                int c = Pick(kColumns), r = Pick(kRows);
                SelectCells(c, r, c, r);
                std::u16string text = RandomEntry(c);
                // The cell's current style is passed in. The entry must be accepted, and
                // RandomEntry writes only formulas that refer to existing cells.
                EXPECT_TRUE(
                    RecordCellEntry(History(), c, r, text.c_str(), DocumentStyle(SheetCellStyle(*sheet, c, r))));
                return "type " + A1(c, r) + " " + Utf16ToUtf8(text);
            }
            case 2: {
                // One to three whole rows across every column. The row commands pass false with
                // whole rows selected, and case 4 passes true with whole columns.
                int first = Pick(kRows), n = 1 + Pick(3);
                SelectCells(0, first, kLastColumn, first + n - 1);
                RecordInsertCells(History(), false);
                return "insert rows " + std::to_string(first + 1) + " +" + std::to_string(n);
            }
            case 3: {
                int first = Pick(kRows), n = 1 + Pick(3);
                SelectCells(0, first, kLastColumn, first + n - 1);
                RecordDeleteCells(History(), false);
                return "delete rows " + std::to_string(first + 1) + " +" + std::to_string(n);
            }
            case 4: {
                int first = Pick(kColumns), n = 1 + Pick(2);
                SelectCells(first, 0, first + n - 1, kLastRow);
                if (Chance(50)) {
                    RecordInsertCells(History(), true);
                    return "insert columns " + std::to_string(first) + " +" + std::to_string(n);
                }
                RecordDeleteCells(History(), true);
                return "delete columns " + std::to_string(first) + " +" + std::to_string(n);
            }
            case 5: {
                SelectBlock();
                SortOptions& o = CurrentSession().settings.sort;
                InitSortOptions(o);
                // The key is a column offset inside the selected block, drawn from its width.
                // headerRow is set 30% of the time.
                o.keys[0] = Pick(RangeWidth(sheet->selection.range));
                o.ascending[0] = Pick(2);
                o.headerRow = Chance(30);
                RecordSort(History());
                return "sort key " + std::to_string(o.keys[0]);
            }
            case 6: {
                SelectBlock();
                bool down = Chance(50);
                RecordFill(History(), down, false);
                return down ? "fill down" : "fill right";
            }
            case 7: {
                SelectBlock(true);
                int mode = Pick(3);
                // The mode, 0 to 2, is passed through as the clear kind.
                RecordClear(History(), mode);
                return "clear " + std::to_string(mode);
            }
            case 8: {
                SelectBlock(true);
                RecordFontToggle(History(), Chance(50) ? FontToggle::Bold : FontToggle::Italic);
                return "toggle";
            }
            default: {
                SelectBlock(true);
                // The masks mark which fields the command carries: fill colour and horizontal
                // alignment every time, and bold weight half the time, with kMaskFont set
                // alongside the font flag.
                CellStyle style;
                StyleMask mask;
                SetStyleBackgroundColor(style, 8 + Pick(20));
                mask.flags[kMaskPatternColor] = 1;
                SetStyleHAlign(style, Pick(4));
                mask.flags[kMaskHAlign] = 1;
                FontRec font;
                FontMask fontMask;
                if (Chance(50)) {
                    font.weight = 700;
                    fontMask.flags[kFontMaskBold] = 1;
                    mask.flags[kMaskFont] = 1;
                }
                RecordFormat(History(), style, mask, font, fontMask);
                return "format";
            }
        }
    }
};

// 60 seeds of 12 steps each. Every command is undone at once and then redone, so the next step
// starts from the redone sheet. ASSERT stops at the first mismatch, with the seed, step and
// command in the trace.
TEST_F(UndoRandomTest, EachCommandUndoesAndRedoesExactly) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        // BuildSheet writes into doc->sheets[1], so the workbook needs a second sheet.
        FreshWorkbook(2);
        // Seeding after the fresh workbook and before BuildSheet makes the sheet and the commands
        // depend on the seed alone.
        rng.seed(seed);
        BuildSheet();
        for (int step = 0; step < 12; ++step) {
            const std::string before = Picture();
            const std::string command = RandomCommand();
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + command);
            // A command that left an error pending would make the pictures that follow
            // meaningless.
            ASSERT_EQ(AppErrorPending(), 0);
            const std::string after = Picture();
            UndoRun(History());
            ASSERT_EQ(Picture(), before);
            RedoRun(History());
            ASSERT_EQ(Picture(), after);
        }
    }
}

// Exactly kUndoLimit commands fill the history without dropping one, so undoing them all must
// reach the starting picture. pictures[k] is the sheet after k commands: undoing command k must
// give pictures[k − 1], and redoing it gives pictures[k].
TEST_F(UndoRandomTest, SequencesUndoAndRedoAsAWhole) {
    for (uint32_t seed = 100; seed <= 130; ++seed) {
        FreshWorkbook(2);
        rng.seed(seed);
        BuildSheet();
        std::vector<std::string> pictures{Picture()};
        std::vector<std::string> commands;
        for (int step = 0; step < kUndoLimit; ++step) {
            commands.push_back(RandomCommand());
            pictures.push_back(Picture());
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        for (int step = kUndoLimit; step > 0; --step) {
            SCOPED_TRACE("undo of " + commands[size_t(step - 1)]);
            UndoRun(History());
            ASSERT_EQ(Picture(), pictures[size_t(step - 1)]);
        }
        for (int step = 1; step <= kUndoLimit; ++step) {
            SCOPED_TRACE("redo of " + commands[size_t(step - 1)]);
            RedoRun(History());
            ASSERT_EQ(Picture(), pictures[size_t(step)]);
        }
    }
}

}  // namespace
