// The editing part of the view: the formula bar with its in-cell editor,
// reference pointing, the selection gesture under way and where Enter takes
// the active cell. The grid's editor, input and selection work on it; a room
// that only reads or sets it (a dialog putting text into the editor, a task
// that moved the selection, Options) asks the view for it (EditingOf) and
// takes this header instead of view.h.
#pragma once
#include <cstdint>

#include "engine/model/sheet.h"
#include "platform/user/user.h"
#include "sheetapp/window/formulabarstate.h"

struct View;

// Where Enter takes the active cell after an entry (Options; the registry
// value "MoveEnter").
enum EnterMove : int32_t { kEnterStays = 0, kEnterMovesRight = 1, kEnterMovesDown = 2 };

// Reference pointing: while an edit is open, the pen and the keys pick a
// reference to insert into it (BeginPointMode).
struct PointingState {
    bool on = false;
    Worksheet* sheet = nullptr;           // the sheet the edit began on
    SheetSelection range;                 // the reference being picked
    SheetSelection previousRange;         // the one drawn last
    int32_t savedLeft = 0, savedTop = 0;  // the view the edit began with
};

struct CellEditing {
    FormulaBar formulaBar;
    RECT editorRect{};  // last given to the in-cell editor
    PointingState point;
    uint16_t selectGesture = 0;
    // A task function moved the selection while an entry was committed: the
    // move after Enter is skipped.
    bool selectionMoved = false;
    int32_t moveEnter = kEnterMovesDown;  // EnterMove, kept in the registry
};

CellEditing& EditingOf(View& view);
const CellEditing& EditingOf(const View& view);
