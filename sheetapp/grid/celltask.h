// Cell tasks travel inside text cells: "display#Icon:n#Task:task" or
// "display#Task:task". These read the parts the grid, the editor and the
// pen need.
#pragma once
#include <string>

#include "engine/model/value.h"
#include "platform/base/types.h"

struct BookWindow;
struct Worksheet;

// Icon numbers: 0 none, 1 to 9 the pictures of TaskIconBitmap.
constexpr int kTaskIconCount = 10;
constexpr int kTaskIconPicture = 3;
constexpr int kTaskIconSound = 4;
constexpr int kTaskIconChart = 5;
constexpr int kTaskIconGoto = 6;
constexpr int kTaskIconWeb = 7;

bool HasTaskMarker(std::u16string_view text);
bool CellHasTask(const Worksheet& sheet, int column, int row);
bool ActiveCellHasTask(const BookWindow& book);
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

// The stored text of a cell task: "display#Icon:n#Task:task" for an icon
// from 1 to 98, else "display#Task:task".
std::u16string MakeCellTaskText(std::u16string_view display, std::u16string_view task, int icon);
// A text as the task language's string literal: in double quotes, each
// double quote inside doubled, so that no text can end the literal early.
std::u16string TaskStringLiteral(std::u16string_view text);
// The task texts of the Insert in Cell commands.
std::u16string ShowPictureTaskText(std::u16string_view path);
std::u16string PlaySoundTaskText(std::u16string_view path);
std::u16string BrowserTaskText(std::u16string_view address);
// "Sel(reference)" with the reference as the reference parser reads it back
// (sheet prefix and cells, no "$"); false for a text that is not a
// reference. Whatever follows the reference in `typed` is left out.
bool SelectTaskText(const WCHAR* typed, std::u16string* task);

// The cell whose cell task runs (set by a tap that runs one); row and column
// -1 mean none. The chart dialog saves into it.
CellPos& TaskCellPos();
