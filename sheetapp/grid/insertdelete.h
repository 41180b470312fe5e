// Insert Cells and Delete Cells: whole rows or whole columns at the
// selection. A selection of neither asks which in a dialog and is widened to
// the rows or columns it spans.
#pragma once

struct View;

void InsertCellsCommand(View& view);
void DeleteCellsCommand(View& view);
