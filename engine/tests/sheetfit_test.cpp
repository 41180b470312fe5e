// Autofitting rows and columns, and the three ways of clearing a range. The
// fake host measures each character half the font's logical height wide
// (a 200-twip font: 7 pixels) and each line that height high.
#include <string>

#include "command_fixture.h"
#include "engine/edit/autofit.h"
#include "engine/edit/clearing.h"

namespace {

class SheetFitTest : public CommandTest {
protected:
    int StyleWith(void (*edit)(CellStyle&, FontRec&)) {
        CellStyle s = DocumentStyle(0);
        FontRec f = DocumentFont(StyleFont(s));
        edit(s, f);
        s.w[2] = uint16_t(InternFont(doc->fonts, f));
        return InternStyle(doc->styles, s);
    }
    void StyleCell(const char* cell, int style) {
        int column, row;
        ParseA1(cell, column, row);
        SheetSetCellStyle(*sheet, column, row, style);
    }
    int StyleOf(const char* cell) {
        int column, row;
        ParseA1(cell, column, row);
        return SheetCellStyle(*sheet, column, row);
    }
};

TEST_F(SheetFitTest, RowHeights) {
    EXPECT_EQ(RowHeightForFont(200), 255);
    const int big = StyleWith([](CellStyle&, FontRec& f) { f.height = 400; });
    Put("A1", u"x");
    StyleCell("A1", big);
    EXPECT_EQ(SheetAutofitRow(*sheet, 0), 510);
    EXPECT_EQ(SheetAutofitRow(*sheet, 5), sheet->defaultRowHeight);  // unstored

    // 40 characters in a column of 63 pixels: 8 to a line, 5 lines of 14.
    const std::u16string text(40, u'w');
    Put("B3", text.c_str());
    EXPECT_EQ(SheetAutofitRow(*sheet, 2), 255);
    const int wrap = StyleWith([](CellStyle& s, FontRec&) { SetStyleWrap(s, true); });
    StyleCell("B3", wrap);
    EXPECT_EQ(SheetAutofitRow(*sheet, 2), (5 * 14 + 3) * 15);
}

TEST_F(SheetFitTest, SelectionRowsKeepCustomHeights) {
    Put("A1", u"x");
    Put("A2", u"y");
    SheetSetRowHeight(*sheet, 0, 600, true);
    SheetSetRowHeight(*sheet, 1, 600, false);
    const int big = StyleWith([](CellStyle&, FontRec& f) { f.height = 400; });
    SetColumnsStyle(sheet->columns, 3, 3, big);
    SelectColumns(0, 0);
    AutofitSelectionRows(*ActiveSheet());
    EXPECT_EQ(SheetRowHeight(*sheet, 0), 600);
    EXPECT_EQ(SheetRowHeight(*sheet, 1), 510);  // column D's style reaches the row
    EXPECT_EQ(sheet->defaultRowHeight, 510);
    sheet->defaultRowFlags = 1;  // the user set it: it stays
    sheet->defaultRowHeight = 300;
    AutofitSelectionRows(*ActiveSheet());
    EXPECT_EQ(sheet->defaultRowHeight, 300);
}

TEST_F(SheetFitTest, ColumnWidths) {
    EXPECT_EQ(SheetAutofitColumn(*sheet, 0), SheetColumnPixels(*sheet, 0));  // nothing to measure
    Put("A1", u"abcdefghij");
    EXPECT_EQ(SheetAutofitColumn(*sheet, 0), 10 * 7 + 6);
    // A General number is tried in 2-pixel steps until its text fits.
    Put("B1", u"123456");
    EXPECT_EQ(SheetAutofitColumn(*sheet, 1), 6 * 7 + 6);
    // In a font of 28-pixel characters it never fits: the widening stops.
    const int huge = StyleWith([](CellStyle&, FontRec& f) { f.height = 800; });
    Put("E1", u"123456789012");
    StyleCell("E1", huge);
    EXPECT_EQ(SheetAutofitColumn(*sheet, 4), 294 + 6);
    // A cell carrying a task does not count, nor does fill alignment.
    Put("C1", u"short#Task:MsgBox(\"a long task text\")");
    EXPECT_EQ(SheetAutofitColumn(*sheet, 2), SheetColumnPixels(*sheet, 2));
    // At 50 % zoom the text is measured with the font at 58 % and the
    // result given at 100 %.
    sheet->zoom = 50;
    EXPECT_EQ(SheetAutofitColumn(*sheet, 0), (10 * 4 + 6) * 100 / 50);
    EXPECT_EQ(ColumnWidthForPixels(76), uint32_t(76 * 36.5));
}

TEST_F(SheetFitTest, ClearAllGivesInheritingCellsTheDefaultStyle) {
    const int bold = StyleWith([](CellStyle&, FontRec& f) { f.weight = 700; });
    for (const char* cell : {"A2", "B2", "C2", "D2", "B3"}) Put(cell, u"v");
    SheetRowRecord(*sheet, 1)->style = int16_t(bold);
    Select("B2", "C3");
    SheetClearAll(*sheet, sheet->selection.range);
    EXPECT_EQ(StyleOf("B2"), 0);
    EXPECT_EQ(StyleOf("C2"), 0);
    EXPECT_EQ(StyleOf("A2"), bold);
    EXPECT_EQ(StyleOf("D2"), bold);
    EXPECT_EQ(ValueAt("B3").Type(), kValueEmpty);
    EXPECT_FALSE(SheetCellIsUsed(*sheet, 1, 2));  // row 3 had no style to hide
}

TEST_F(SheetFitTest, ClearFormatsAndContentsKeepTheOtherHalf) {
    const int boxed = StyleWith([](CellStyle& s, FontRec&) {
        SetStyleTopBorder(s, 1);
        SetStyleBackgroundColor(s, 10);
    });
    Put("A1", u"=B1+1");
    Put("B1", u"1");
    StyleCell("A1", boxed);
    StyleCell("B1", boxed);
    Recalc();
    SheetClearFormats(*sheet, CellRange{0, 0, 0, 0});
    EXPECT_EQ(FormulaAt("A1"), u"=B1+1");
    EXPECT_EQ(NumberIn("A1"), 2);
    EXPECT_EQ(StyleOf("A1"), 0);
    SheetClearContents(*sheet, CellRange{0, 1, 0, 1});
    EXPECT_EQ(ValueAt("B1").Type(), kValueEmpty);
    EXPECT_EQ(StyleOf("B1"), boxed);
}

TEST_F(SheetFitTest, ClearingWholeColumnsAndRowsResetsThem) {
    const int bold = StyleWith([](CellStyle&, FontRec& f) { f.weight = 700; });
    SetColumnsWidth(sheet->columns, 1, 2, 5000);
    SetColumnsStyle(sheet->columns, 1, 1, bold);
    Put("B5", u"x");
    SheetClearAll(*sheet, CellRange{0, 1, kLastRow, 2});
    EXPECT_EQ(ColumnWidth(sheet->columns, 1), sheet->columns.defaultWidth);
    EXPECT_EQ(ColumnWidth(sheet->columns, 2), sheet->columns.defaultWidth);
    EXPECT_EQ(ColumnStyleIndex(sheet->columns, 1), 0);
    EXPECT_EQ(ValueAt("B5").Type(), kValueEmpty);

    Put("A4", u"x");
    SheetSetRowHeight(*sheet, 3, 700, true);
    SheetRowRecord(*sheet, 3)->style = int16_t(bold);
    SetColumnsStyle(sheet->columns, 5, 5, bold);
    SheetClearFormats(*sheet, CellRange{3, 0, 3, kLastColumn});
    EXPECT_EQ(SheetRowRecord(*sheet, 3)->style, 0);
    EXPECT_EQ(SheetRowHeight(*sheet, 3), 700);  // a custom height stays
    EXPECT_EQ(StyleOf("F4"), 0);                // the column style no longer shows there
    EXPECT_EQ(StyleOf("F5"), bold);
    SheetClearAll(*sheet, CellRange{3, 0, 3, kLastColumn});
    EXPECT_EQ(SheetRowHeight(*sheet, 3), sheet->defaultRowHeight);
}

}  // namespace
