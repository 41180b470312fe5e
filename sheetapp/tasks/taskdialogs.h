// The Workbook Task command: the Workbook Task dialog lists the workbook's
// tasks with their trigger and global flag and runs, adds, edits and deletes
// them; the Define Task dialog edits one task's name and text. Changes stand
// in the workbook at once (there is no undoing them) and mark it modified;
// the registry's global tasks are rewritten when the dialog closes.
#pragma once
#include <cstdint>
#include <string>

#include "platform/user/user.h"
#include "engine/model/apperror.h"

struct View;

// The texts the trigger edit reads: a menu text, or a range as the dialog
// itself shows it (sheet names included).
constexpr int kMenuTextMax = 49;
// A task's name in Define Task.
constexpr int kTaskNameMax = 99;
// The default name of a new task.
constexpr const char16_t* kNewTaskName = u"TaskName";

// Nothing while the workbook or the active sheet is protected. The menu's
// task items are rebuilt around the dialog; Run ends it and runs the task.
void WorkbookTaskCommand(View& view);

// The text buttons of Define Task and Cell Task ("fn()", "if", "while",
// "(", ")"): `button` puts its text over the selection of `edit` and leaves
// the caret where the user goes on typing. False for another button.
bool InsertTaskPiece(View& view, HWND dialog, HWND edit, int button);

// Checks a task text typed into `edit`. A text that does not compile is
// reported over the dialog and the caret goes to the error; false then.
bool TaskTextCompiles(HWND dialog, HWND edit, const std::u16string& text);
