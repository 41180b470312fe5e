// The Options property sheet: View (formula bar, headers, gridlines, zero
// values), General (move after Enter, the full-screen zoom) and Custom
// Lists (delete a list, or make one from the texts of the selection). The
// sheet reopens on the page last left. Custom-list changes act at once and
// stay even when the sheet is cancelled; the other pages apply on OK.
#pragma once
#include <cstdint>

#include "sheetapp/window/customlists.h"

struct View;

enum OptionsPage { kOptionsView = 0, kOptionsGeneral = 1, kOptionsLists = 2, kOptionsPageCount = 3 };

// The sheet over the view, the custom lists and the page it opens on (the
// App's, handed in), which keeps the page left last.
void OptionsCommand(View& view, CustomLists& lists, uint16_t& startPage);
// Makes or removes the formula bar's edit control (and buttons) to match
// the bar's shown flag.
void ApplyFormulaBarVisibility(View& view);
// The full-screen zoom the General page stores for what was typed: a
// number held to 25..200, 25 for anything that is not one.
int FullScreenZoomFromText(const char16_t* text);
// Import from selection: the texts of the active sheet's selection (formula
// results included), column by column, as a new list at the end; nothing
// when the selection holds no text. False when nothing was added.
bool ImportCustomList(View& view, CustomLists& lists);
