// Insert Cells and Delete Cells: whole rows or whole columns at the
// selection. A selection of neither asks which in a dialog and is widened to
// the rows or columns it spans.
#pragma once

struct App;

void InsertCellsCommand(App& app);
void DeleteCellsCommand(App& app);
