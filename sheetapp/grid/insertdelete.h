// Insert Cells and Delete Cells: whole rows or whole columns at the
// selection. A selection of neither asks which in a dialog and is widened to
// the rows or columns it spans.
#pragma once

struct BookWindow;

void InsertCellsCommand(BookWindow& book);
void DeleteCellsCommand(BookWindow& book);
