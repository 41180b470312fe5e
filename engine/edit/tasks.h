// Tasks: named programs in the task language that belong to the workbook or,
// as global tasks, to the device. A task is kept as text and compiled afresh
// at every run, in task mode against A1 of the active sheet, and run with the
// tap-to-break check. Tasks run from the Tasks menu, when a tapped cell or a
// newly entered value lies in their trigger range, from other tasks (op 40)
// and from the task dialogs.
//
// Tasks that came with an opened file run only after the user agreed, asked
// through the host once per workbook (a refusal runs nothing and is no
// error). The readers of files mark such tasks with kTaskFromFile; global
// tasks and tasks the user wrote are the user's own.
//
// TaskBlock: a task serialised in UTF-16 units, little-endian (the global
// tasks in the registry):
//   unit 0     length of the block in units
//   unit 1     trigger kind (low 16 bits)
//   units 2-7  the 12 bytes of the trigger SheetRange
//   unit 8 on  name, NUL; task text, NUL; then, only when the task has a menu
//              text, the menu text, NUL
// The length is name + text + 10 units, plus menu text + 1 when there is one.
// The global flag and the origin are not stored.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/model/workbook.h"

using TaskArray = TypedArray<TaskRec>;

constexpr uint32_t kTaskBlockHeaderUnits = 8;
// Header, and the NULs of an empty name and an empty text.
constexpr uint32_t kTaskBlockMinUnits = 10;
// Unit 0 holds the length in 16 bits.
constexpr uint32_t kTaskBlockMaxUnits = 0xFFFF;

enum TriggerKind : uint32_t {
    kTriggerNone = 0,
    kTriggerMenu = 1,
    kTriggerTap = 2,
    kTriggerNewValue = 3,
};

// Appends a task with copies of name and text (other fields as TaskRecInit,
// origin the user's) and returns its index; -1 (kErrOutOfMemory) without memory.
int32_t AddTask(TaskArray& tasks, const WCHAR* name, const WCHAR* text);
// Index of the first task whose name equals name ignoring case; -1 when none.
int32_t FindTask(const TaskArray& tasks, const WCHAR* name);
// Frees the name and the text and, with menuText, the menu text.
void FreeTaskRec(TaskRec& task, bool menuText);
// Some task is the workbook's own (its global flag is clear).
bool HasWorkbookTasks(const TaskArray& tasks);

// Compiles and runs a task of the open workbook. A compile error stays in the
// application error and nothing runs. When the run set the workbook's change
// flag, the undo history is cleared; the flag is then put back as it was.
void ExecTask(const TaskRec& task);
// How many task runs are under way (tasks started from tasks nest); 0 when
// none is. A task may wait in a dialog's message loop meanwhile.
int32_t TaskRunDepth();
// Whether a task that came with an opened file is among the task runs under
// way (running itself, or having started the one running): what such a run
// does reaches outside the workbook only with the user's consent.
bool FileTaskRunning();
// ExecTask of task index of the open workbook; nothing outside the list.
void ExecTaskByIndex(TaskArray& tasks, int32_t index);
// Runs the first task whose trigger is a tap (tap set) or a new value (tap
// clear) and whose range holds the cell of the active sheet; whether one ran.
bool RunCellTriggerTask(TaskArray& tasks, int column, int row, bool tap);
// Whether the cell lies in the trigger range: the flag byte must be 0; first
// sheet 255 with last sheet 245 matches any sheet.
bool CellInTrigger(const SheetRange& trigger, const CellPos& cell);
// Compiles text in task mode against A1 of the active sheet and throws the
// program away: -1 when it compiles, else the error's position (the error
// stays in the application error).
int32_t CheckTaskSyntax(const WCHAR* text);

// TaskBlocks. out holds 2 * TaskBlockLength bytes. A task whose block would
// be longer than kTaskBlockMaxUnits cannot be stored: WriteTaskBlock writes
// nothing for it and returns 0.
uint32_t TaskBlockLength(const TaskRec& task);
uint32_t WriteTaskBlock(const TaskRec& task, uint8_t* out);
// Fills the trigger and copies of the texts from a block of which `units`
// units are available, and returns the block's own length (the caller
// advances by it). A block shorter than 10 units, longer than what is
// available, or without the NULs its texts need gives 0 and leaves the task
// as it was: the list it belongs to is not to be read further.
uint32_t ReadTaskBlock(TaskRec& task, const uint8_t* in, size_t units);
// A count word followed by that many blocks (the registry's "TasksGlobal"):
// appends the tasks read, each with the global flag given, and stops at the
// first block ReadTaskBlock refuses or when memory runs out. Returns the
// number of tasks appended.
int32_t ReadTaskBlockList(TaskArray& tasks, const uint8_t* in, size_t units, bool global);
// The count word and the blocks of the tasks whose global flag is set; a task
// too long for a block is left out.
std::vector<uint8_t> WriteGlobalTaskBlockList(const TaskArray& tasks);

// Op 40 runs tasks through this hook (set to the task runner).
void RunWorkbookTask(int32_t index);
