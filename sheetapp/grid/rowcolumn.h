// Row heights, column widths and their visibility: the workers that the pen
// (header drags and double taps) and the Format menu's Row and Column
// commands share. Each makes one undo entry. forSelection: the menu means
// every selected row or column; without it one row or column is meant, and
// the selected whole rows or columns it lies in come along.
#pragma once

struct App;

void SetRowHeightCommand(App& app, int row, int twips, bool forSelection);
void SetRowsHiddenCommand(App& app, int row, bool hide, bool forSelection);
void AutofitRowCommand(App& app, int row, bool forSelection);
// width in 1/256 of a character.
void SetColumnWidthCommand(App& app, int column, int width, bool forSelection);
void SetColumnsHiddenCommand(App& app, int column, bool hide, bool forSelection);
void AutofitColumnCommand(App& app, int column, bool forSelection);

// Fill Right and Fill Down over the selection; continueLists (a fill drag)
// continues a custom list's items instead of copying them.
void FillRightCommand(App& app, bool continueLists);
void FillDownCommand(App& app, bool continueLists);

// The Format menu's Row and Column commands on the active cell's row or
// column, for the selection.
void ColumnWidthCommand(App& app);
void RowHeightCommand(App& app);
void AutofitColumnsCommand(App& app);
void AutofitRowsCommand(App& app);
void HideColumnsCommand(App& app, bool hide);
void HideRowsCommand(App& app, bool hide);

// The sizes as the Size dialog shows and reads them: a column width
// (1/256 character) in characters, a row height (twips) in points. The
// readers clamp to 255 characters and 409 points and truncate.
double ColumnWidthToCharacters(int width);
int CharactersToColumnWidth(double characters);
double RowHeightToPoints(int twips);
int PointsToRowHeight(double points);
