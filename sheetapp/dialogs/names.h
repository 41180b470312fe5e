// Three small dialogs that put text into cells or formulas without typing
// it: Insert Name puts a defined name into the formula being edited, Define
// Name creates, shows and deletes the workbook's defined names, and Quick
// Entry offers the texts already in the active column for one tap. The
// names table itself lives in the engine (engine/model/names.h).
#pragma once
#include <string>
#include <vector>

#include "platform/base/types.h"

struct View;
struct Worksheet;

// A name text whose first character is 1 to 12 stands for a built-in name
// and shows as its text ("Print_Area" for 6); any other shows as it is.
std::u16string NameDisplayText(const WCHAR* name);

void InsertNameCommand(View& view);
// Names change at once; the workbook is recalculated when the dialog
// closes. Names make no undo entries.
void DefineNameCommand(View& view);
// The chosen text is entered into the active cell as typed input (ending
// an open edit), and the cursor moves as after Enter.
void QuickEntryCommand(View& view);

// Quick Entry's list: the entry texts of the column's cells from the top,
// formulas and empty texts left out, each cut to kQuickEntryTextMax, in the
// sort order of their cells, one per set of cells that sort as equal; at
// most kQuickEntryItemsMax.
constexpr size_t kQuickEntryTextMax = 256;
constexpr size_t kQuickEntryItemsMax = 51;
struct QuickEntryItem {
    std::u16string text;
    int row = 0;
};
std::vector<QuickEntryItem> QuickEntryItems(const Worksheet& sheet, int column);
