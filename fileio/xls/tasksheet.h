// The task sheet: the hidden worksheet "#LumoData#" in which the Excel and
// Pocket Excel files carry the workbook's own tasks, which those formats have
// no place for. It is the last sheet of the file and holds text cells only:
//
//   row 0, column 0   kTaskSheetTitle; rows 1 to 3 are empty
//   from row 4, per task whose global flag is clear, in table order:
//     column 0        the task's name (in the task's first row)
//     column 1        the trigger code: "m." menu item, "tt" tap on a cell,
//                     "e." new value in a range, ".." none
//     column 2        the menu text (menu item) or the trigger range as a
//                     reference text with sheet names (tap, new value)
//     column 5        the task text in pieces of at most 250 characters, one
//                     piece per row from the task's first row
//   the next task starts in the row after the last piece of the one before.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/types.h"

struct WorkbookDoc;

extern const WCHAR kTaskSheetName[];   // "#LumoData#"
extern const WCHAR kTaskSheetTitle[];  // the warning in its first cell

constexpr int kTaskSheetFirstRow = 4;
constexpr size_t kTaskTextPiece = 250;

// One text cell of the task sheet.
struct TaskSheetLabel {
    uint16_t row;
    uint8_t column;
    std::u16string text;
};

// The cells of the task sheet for the workbook's own tasks, in writing order
// (row by row, columns ascending). Tasks that would run past the sheet's last
// row are left out whole.
std::vector<TaskSheetLabel> TaskSheetLabels(const WorkbookDoc& doc);

// The reader side, fed with every text cell of the task sheet in file order.
// The current task lives in this state, made fresh at the start of the sheet.
struct TaskSheetState {
    int32_t task = -1;    // index in the workbook's task table, -1 before the first name
    std::u16string text;  // the current task's text so far
};
// A task text read from a file is kept to this many characters.
constexpr size_t kTaskSheetTextMax = size_t(1) << 20;
// Builds the tasks: a name in column 0 appends a task (marked as coming from
// a file), columns 1, 2 and 5 fill in the current one; rows 0 to 3 and other
// columns are ignored. Records kErrOutOfMemory only when memory runs out.
void TaskSheetCell(WorkbookDoc& doc, TaskSheetState& state, int column, int row, const WCHAR* text);
// Gives the last task its text; called once the sheet has been read.
void TaskSheetFinish(WorkbookDoc& doc, TaskSheetState& state);
