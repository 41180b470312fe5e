// Cell tasks travel inside text cells: "display#Icon:n#Task:task" or
// "display#Task:task". These read the parts the grid, the editor and the
// pen need.
#pragma once
#include <string>

#include "platform/base/types.h"

struct App;
struct Worksheet;

bool HasTaskMarker(std::u16string_view text);
bool CellHasTask(const Worksheet& sheet, int column, int row);
bool ActiveCellHasTask(const App& app);
// 0 without "#Icon:", else the digit after it (its code minus '0').
int CellTaskIcon(std::u16string_view text);
// The text before the first "#Icon:", else before the first "#Task:", else
// the whole text; *cut tells whether it was cut.
std::u16string CellTaskDisplayText(std::u16string_view text, bool* cut = nullptr);
// The task text after the first "#Task:"; empty without one.
std::u16string CellTaskProgram(std::u16string_view text);
// The text of a text cell, empty for any other value.
std::u16string_view CellTextValue(const Worksheet& sheet, int column, int row);
// The icon number of a text cell, 0 for a cell that holds no text.
int CellTaskIconAt(const Worksheet& sheet, int column, int row);
// The bitmap resource of an icon number (0: none).
int TaskIconBitmap(int icon);
