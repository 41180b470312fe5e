// Find, Replace and Go to: one search engine over the cells of the active
// sheet, the settings that Find and Replace share for the whole run, the
// small modal dialogs shown again after every match, and selecting a typed
// reference.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/model/value.h"
#include "platform/user/user.h"

struct View;

// Texts the dialogs keep: the find and the replacement text.
constexpr int kFindTextMax = 199;
// A replaced cell text stays below this many characters.
constexpr size_t kReplacedTextLimit = 1024;

// The last choice of the floating Replace dialog.
enum class ReplaceMode : int32_t { FindNext = 0, ReplaceOne = 1, ReplaceAll = 2 };

struct FindSettings {
    std::u16string findText;
    std::u16string replaceText;
    bool byColumns = false;
    // Compare the display texts (a formula's cached result in the cell's
    // number format); else the entry texts, formulas as "=..." texts.
    bool lookInValues = true;
    bool caseSensitive = false;
    bool entireCells = false;
    ReplaceMode replaceMode = ReplaceMode::FindNext;
    // Screen rectangles of the floating dialogs; left -1: never placed.
    RECT findNextPlace{-1, 0, 0, 0};
    RECT replacePlace{-1, 0, 0, 0};
    CellRange searchRange;
};

// The one record of the run; the App's construction resets it.
FindSettings& TheFindSettings();
void ResetFindSettings();

void FindCommand(View& view);
// Under protection Replace does nothing (the menu greys it; Ctrl+H still
// reaches it).
void ReplaceCommand(View& view);
void GoToCommand(View& view);

// Searches the search range from the active cell, wrapping once to the
// range's start; firstSearch tests the active cell itself first. A match
// becomes the active cell (the selection collapses to it, scrolled into
// view). False when nothing matches; an empty find text matches nothing.
bool FindNextCell(View& view, bool firstSearch);
// Replaces the find text in the active cell's entry text (the first
// occurrence, or every one under ReplaceAll) and enters the result as typed
// input, one undoable entry; with entire cells the replacement is entered
// as it stands. False when the find text does not occur in the cell. An
// entry the cell refuses leaves the reason in the application error.
bool ReplaceInActiveCell(View& view);
// Replaces `length` characters at `position` of text by replacement; false,
// leaving text unchanged, when the result would reach kReplacedTextLimit
// characters or the part lies outside the text.
bool ReplaceTextAt(std::u16string& text, std::u16string_view replacement, size_t position, size_t length);

// Makes the range's first cell active with the view scrolled to it, then,
// for more than one cell, extends the selection to the range's last cell
// without scrolling.
void GoToRange(View& view, const CellRange& range);
// Go to's reading of a typed reference: an optional sheet name and "!",
// then a cell or range, nothing after it but spaces. A named sheet becomes
// active. False, with nothing changed, when the text is no such reference
// (a pending application error may say why).
bool GoToReference(View& view, const std::u16string& text);
