// Autofit: the height a row's contents need and the width a column's
// contents need, measured through the host in the cells' fonts. Row heights
// are twips (15 to a pixel), column widths 1/256 character (36.5 to a
// pixel); a font of h twips needs a row of h * 255 / 200 twips, so the
// default 200-twip font gives the default row height 255.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/model/sheet.h"

// The row height a font of `twips` needs.
int RowHeightForFont(int twips);
// The height the row needs in twips: the fonts of its cells' styles, and
// the lines of wrapped texts. An unstored row keeps the sheet's default.
int SheetAutofitRow(const Worksheet& sheet, int row);
// The width the column needs, in pixels at zoom 100 (the caller converts to
// stored units); the current width when nothing in it was measured.
int SheetAutofitColumn(const Worksheet& sheet, int column);
// The same for the columns first..last in one pass over the rows (much
// faster than column by column on a full sheet); pixels gets one width per
// column.
void SheetAutofitColumns(const Worksheet& sheet, int first, int last, int* pixels);
// While one lives, SheetAutofitColumn answers for the sheet's columns
// first..last from one pass made when it began: the AutoFit command's
// program fits column after column, and only widths change meanwhile, which
// no other column's fit depends on.
class ColumnFitBatch {
public:
    ColumnFitBatch(const Worksheet& sheet, int first, int last);
    ~ColumnFitBatch();
    ColumnFitBatch(const ColumnFitBatch&) = delete;
    ColumnFitBatch& operator=(const ColumnFitBatch&) = delete;
    // The fitted width of the column; false when the batch does not hold it.
    bool Find(const Worksheet& sheet, int column, int& pixels) const;

private:
    const Worksheet* sheet_;
    int first_;
    std::vector<int> pixels_;
    ColumnFitBatch* outer_;
};
// The default row height the column styles need; at least 255.
int SheetFitDefaultRowHeight(const Worksheet& sheet);
// Refits the rows of the sheet's selection that have no custom
// height; with whole columns selected every stored row, and the default row
// height unless the user set it.
void AutofitSelectionRows(Worksheet& sheet);
// 1/256-character units of a pixel width measured at zoom 100.
uint32_t ColumnWidthForPixels(int pixels);
