// Row heights, column widths and their visibility: the workers that the pen
// (header drags and double taps) and the Format menu's Row and Column
// commands share. Each makes one undo entry. forSelection: the menu means
// every selected row or column; without it one row or column is meant, and
// the selected whole rows or columns it lies in come along.
#pragma once

struct View;

void SetRowHeightCommand(View& view, int row, int twips, bool forSelection);
void SetRowsHiddenCommand(View& view, int row, bool hide, bool forSelection);
void AutofitRowCommand(View& view, int row, bool forSelection);
// width in 1/256 of a character.
void SetColumnWidthCommand(View& view, int column, int width, bool forSelection);
void SetColumnsHiddenCommand(View& view, int column, bool hide, bool forSelection);
void AutofitColumnCommand(View& view, int column, bool forSelection);

// Fill Right and Fill Down over the selection; continueLists (a fill drag)
// continues a custom list's items instead of copying them.
void FillRightCommand(View& view, bool continueLists);
void FillDownCommand(View& view, bool continueLists);

// The Format menu's Row and Column commands on the active cell's row or
// column, for the selection.
void ColumnWidthCommand(View& view);
void RowHeightCommand(View& view);
void AutofitColumnsCommand(View& view);
void AutofitRowsCommand(View& view);
void HideColumnsCommand(View& view, bool hide);
void HideRowsCommand(View& view, bool hide);

// The sizes as the Size dialog shows and reads them: a column width
// (1/256 character) in characters, a row height (twips) in points. The
// readers clamp to 255 characters and 409 points and truncate.
double ColumnWidthToCharacters(int width);
int CharactersToColumnWidth(double characters);
double RowHeightToPoints(int twips);
int PointsToRowHeight(double points);
