/*
 * Keeps the user's tasks (named script texts in a TaskArray), runs them, and stores them as blocks
 * of little-endian 16-bit units. Every run goes through ExecTask: it checks the nesting limit and,
 * for tasks from a file, the workbook's one-time consent. It then counts itself in the global
 * depth counters around CompileAndRun, which compiles, validates and runs the text and restores
 * the workbook's state. Cell triggers pick the first task whose trigger kind and range match a
 * cell. A block is a header followed by the name, the text and an optional menu text, each
 * NUL-terminated; a list is a unit count followed by its blocks.
 */
#include "engine/edit/tasks.h"

#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/formula/cmdstream.h"
#include "engine/formula/compiler.h"
#include "engine/formula/evaluator.h"
#include "engine/model/heap.h"
#include "engine/model/host.h"
#include "engine/model/names.h"
#include "engine/model/reference.h"
#include "engine/edit/undo.h"
#include "engine/formula/validate.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

namespace {

// Task runs in progress, however they were started; bounded like op 40.
int32_t g_runDepth = 0;
// Those of them whose task came with an opened file.
int32_t g_fileRunDepth = 0;

// Null names compare as empty, and case is ignored.
bool NamesEqual(const WCHAR* a, const WCHAR* b) { return _wcsicmp(a ? a : u"", b ? b : u"") == 0; }

size_t Units(const WCHAR* text) { return text ? wcslen(text) : 0; }

// A file's tasks run only once the user agreed; asked once per workbook.
bool MayRun(const TaskRec& task, WorkbookDoc& doc) {
    if (task.origin != kTaskFromFile) return true;
    using Consent = WorkbookDoc::FileTaskConsent;
    // The answer is stored in the workbook, so a refusal blocks every later file task of that
    // workbook without asking again.
    if (doc.fileTaskConsent == Consent::NotAsked)
        doc.fileTaskConsent = Host().ConfirmFileTasks() ? Consent::Granted : Consent::Refused;
    return doc.fileTaskConsent == Consent::Granted;
}

void ClearTaskVariables(WorkbookDoc& doc) {
    if (doc.variables) ClearVariables(*doc.session, *doc.variables);
}

// Compiles and runs one task's text; the caller has checked the consent.
void CompileAndRun(const TaskRec& task, WorkbookDoc& doc) {
    // doc.changed is zeroed for the run so that it shows whether the task itself changed anything,
    // and the saved value is restored at the end.
    const uint32_t changed = doc.changed;
    CommandStream stream;
    Worksheet* active = ActiveSheet();
    const CellPos origin{0, 0, int16_t(active ? active->index : 0)};
    // CompileText returns -1 for a successful compile; any other result discards the stream and
    // the task's variables.
    if (CompileText(task.text ? task.text : u"", stream, origin, true) != -1) {
        // Text literals already pooled belong to the failed program.
        FreeCodeBlob(FinishCommandStream(stream));
        ClearTaskVariables(doc);
        return;
    }
    Host().BeginViewUpdate();
    doc.changed = 0;
    uint8_t* program = FinishCommandStream(stream);
    if (program) {
        // The limits carry the document's counts of names, variables and tasks; only a program
        // that passes validation is run, and it is freed either way.
        ProgramLimits limits;
        limits.kind = ProgramKind::Task;
        limits.nameCount = doc.names ? doc.names->size : 0;
        limits.variableCount = doc.variables ? doc.variables->size : 0;
        limits.taskCount = doc.tasks ? doc.tasks->size : 0;
        if (ValidateCodeBlob(program, CodeBlobSize(program), limits))
            RunBytecode(*doc.session, program, true, task.name);
        FreeCodeBlob(program);
    }
    // A task may close the workbook it ran in.
    if (CurrentSession().document != &doc) {
        Host().EndViewUpdate();
        return;
    }
    ClearTaskVariables(doc);
    // A run that changed the workbook clears the session's undo history.
    if (doc.changed) {
        UndoClear(UndoHistoryOf(CurrentSession()));
        Host().UpdateCommandUI();
    }
    if (Worksheet* sheet = ActiveSheet()) sheet->redraw |= kRedrawAll;
    Host().InvalidateView();
    Host().EndViewUpdate();
    doc.changed = changed;
}

// Copies units of little-endian 16-bit text into a new heap block with a terminating NUL; it
// returns null if allocation fails.
WCHAR* CopyUnits(const uint8_t* in, size_t units) {
    WCHAR* out = static_cast<WCHAR*>(HeapAllocBlock((units + 1) * sizeof(WCHAR)));
    if (!out) return nullptr;
    for (size_t i = 0; i < units; ++i) out[i] = WCHAR(le::ReadU16(in + 2 * i));
    out[units] = 0;
    return out;
}

// The units before the next NUL from unit `from`, or -1 when none comes
// before `end`.
int64_t TextUnits(const uint8_t* in, size_t from, size_t end) {
    for (size_t i = from; i < end; ++i)
        if (le::ReadU16(in + 2 * i) == 0) return int64_t(i - from);
    return -1;
}

// Returns the position just past the written NUL; a null text writes only the NUL.
uint8_t* WriteUnits(uint8_t* out, const WCHAR* text) {
    for (const WCHAR* p = text ? text : u""; *p; ++p, out += 2) le::WriteU16(out, *p);
    le::WriteU16(out, 0);
    return out + 2;
}

}  // namespace

int32_t AddTask(TaskArray& tasks, const WCHAR* name, const WCHAR* text) {
    TaskRec task;
    TaskRecInit(task);
    task.name = StrDup(name);
    task.text = StrDup(text);
    // A null copy of a non-empty source means StrDup failed. Empty or null sources may
    // legitimately copy to null.
    if ((name && *name && !task.name) || (text && *text && !task.text)) {
        FreeTaskRec(task, true);
        SetAppError(kErrOutOfMemory);
        return -1;
    }
    // The new task is appended and its index returned; -1 means out of memory, with the error set.
    const int32_t index = tasks.size;
    if (!TaskArraySetAtGrow(tasks, index, task)) {
        FreeTaskRec(task, true);
        SetAppError(kErrOutOfMemory);
        return -1;
    }
    return index;
}

int32_t FindTask(const TaskArray& tasks, const WCHAR* name) {
    if (!name) return -1;
    // Returns the first task whose name matches, ignoring case.
    for (int32_t i = 0; i < tasks.size; ++i)
        if (tasks[i].name && NamesEqual(tasks[i].name, name)) return i;
    return -1;
}

// The menu text is freed only when menuText is set.
void FreeTaskRec(TaskRec& task, bool menuText) {
    HeapFreeBlock(task.name);
    HeapFreeBlock(task.text);
    task.name = task.text = nullptr;
    if (menuText) {
        HeapFreeBlock(task.menuText);
        task.menuText = nullptr;
    }
}

bool HasWorkbookTasks(const TaskArray& tasks) {
    // True as soon as any task is not global.
    for (int32_t i = 0; i < tasks.size; ++i)
        if (!tasks[i].global) return true;
    return false;
}

void ExecTask(const TaskRec& task) {
    WorkbookDoc* doc = CurrentSession().document;
    if (!doc) return;
    // At the nesting limit, the running evaluation is stopped instead of starting another task.
    if (g_runDepth >= kMaxTaskNesting) {
        EvalStopRun();
        return;
    }
    // The record may move while the task runs (the list can grow): work on
    // a copy of its fields.
    const TaskRec copy = task;
    if (!MayRun(copy, *doc)) return;
    // Both counters are raised only for the duration of this run, so nested runs of file tasks
    // keep FileTaskRunning true until the outermost one ends.
    const int32_t fromFile = copy.origin == kTaskFromFile ? 1 : 0;
    ++g_runDepth;
    g_fileRunDepth += fromFile;
    CompileAndRun(copy, *doc);
    g_fileRunDepth -= fromFile;
    --g_runDepth;
}

int32_t TaskRunDepth() { return g_runDepth; }

bool FileTaskRunning() { return g_fileRunDepth > 0; }

void ExecTaskByIndex(TaskArray& tasks, int32_t index) {
    // An index outside the array is ignored.
    if (index < 0 || index >= tasks.size) return;
    ExecTask(tasks[index]);
}

void RunWorkbookTask(int32_t index) {
    WorkbookDoc* doc = CurrentSession().document;
    if (doc && doc->tasks) ExecTaskByIndex(*doc->tasks, index);
}

bool CellInTrigger(const SheetRange& trigger, const CellPos& cell) {
    // A nonzero reserved byte never matches. Sheets are compared only when the trigger names any.
    if (trigger.reserved != 0) return false;
    if (SheetRangeHasSheets(trigger) && (cell.sheet < trigger.firstSheet || cell.sheet > trigger.lastSheet))
        return false;
    return RangeContains(trigger.range, cell.col, cell.row);
}

bool RunCellTriggerTask(TaskArray& tasks, int column, int row, bool tap) {
    const Worksheet* active = ActiveSheet();
    if (!active) return false;
    const CellPos cell{int16_t(row), int16_t(column), int16_t(active->index)};
    const uint32_t kind = tap ? kTriggerTap : kTriggerNewValue;
    // Only the first matching task runs. The result is true even if that task was then refused or
    // not run.
    for (int32_t i = 0; i < tasks.size; ++i) {
        if (tasks[i].triggerKind != kind || !CellInTrigger(tasks[i].trigger, cell)) continue;
        ExecTaskByIndex(tasks, i);
        return true;
    }
    return false;
}

int32_t CheckTaskSyntax(const WCHAR* text) {
    CommandStream stream;
    Worksheet* active = ActiveSheet();
    const CellPos origin{0, 0, int16_t(active ? active->index : 0)};
    // Returns CompileText's result, so -1 means the text compiled. Variables created by the
    // compile are cleared.
    const int32_t result = CompileText(text ? text : u"", stream, origin, true);
    FreeCodeBlob(FinishCommandStream(stream));
    if (WorkbookDoc* doc = CurrentSession().document) ClearTaskVariables(*doc);
    return result;
}

uint32_t TaskBlockLength(const TaskRec& task) {
    // The result is in units: the fixed part (header plus the name and text terminators, as
    // ReadTaskBlock's offsets show) plus the texts, and a menu text adds its own terminator.
    size_t n = kTaskBlockMinUnits + Units(task.name) + Units(task.text);
    if (task.menuText) n += Units(task.menuText) + 1;
    return uint32_t(n);
}

uint32_t WriteTaskBlock(const TaskRec& task, uint8_t* out) {
    const uint32_t length = TaskBlockLength(task);
    // Unit 0 would wrap: the reader would take a wrong length and read the
    // blocks after this one from the middle of its texts.
    if (length > kTaskBlockMaxUnits) return 0;
    // Unit 0 holds the length and unit 1 the trigger kind. Bytes 4..7 hold the trigger's type,
    // reserved byte and sheets, and bytes 8..15 hold its range. out must hold 2 * length bytes.
    le::WriteU16(out, uint16_t(length));
    le::WriteU16(out + 2, uint16_t(task.triggerKind));
    out[4] = task.trigger.type;
    out[5] = task.trigger.reserved;
    out[6] = task.trigger.firstSheet;
    out[7] = task.trigger.lastSheet;
    le::WriteI16(out + 8, task.trigger.range.row1);
    le::WriteI16(out + 10, task.trigger.range.col1);
    le::WriteI16(out + 12, task.trigger.range.row2);
    le::WriteI16(out + 14, task.trigger.range.col2);
    uint8_t* p = WriteUnits(out + 2 * size_t{kTaskBlockHeaderUnits}, task.name);
    p = WriteUnits(p, task.text);
    if (task.menuText) WriteUnits(p, task.menuText);
    return length;
}

uint32_t ReadTaskBlock(TaskRec& task, const uint8_t* in, size_t units) {
    // Every length and terminator is checked before anything is allocated. On any failure the
    // result is 0 and task is left unchanged.
    if (!in || units < kTaskBlockMinUnits) return 0;
    const uint32_t length = le::ReadU16(in);
    if (length < kTaskBlockMinUnits || length > units) return 0;
    const int64_t name = TextUnits(in, kTaskBlockHeaderUnits, length);
    if (name < 0) return 0;
    const size_t textStart = kTaskBlockHeaderUnits + size_t(name) + 1;
    const int64_t text = TextUnits(in, textStart, length);
    if (text < 0) return 0;
    const size_t menuStart = textStart + size_t(text) + 1;
    int64_t menu = -1;
    // A menu text is present only when the block is longer than the minimum plus the name and text
    // units.
    if (length > size_t(name) + size_t(text) + kTaskBlockMinUnits) {
        menu = TextUnits(in, menuStart, length);
        if (menu < 0) return 0;
    }

    WCHAR* nameCopy = CopyUnits(in + 2 * size_t{kTaskBlockHeaderUnits}, size_t(name));
    WCHAR* textCopy = CopyUnits(in + 2 * textStart, size_t(text));
    WCHAR* menuCopy = menu >= 0 ? CopyUnits(in + 2 * menuStart, size_t(menu)) : nullptr;
    // If any copy fails, all of them are freed and the error is set.
    if (!nameCopy || !textCopy || (menu >= 0 && !menuCopy)) {
        HeapFreeBlock(nameCopy);
        HeapFreeBlock(textCopy);
        HeapFreeBlock(menuCopy);
        SetAppError(kErrOutOfMemory);
        return 0;
    }
    task.triggerKind = le::ReadU16(in + 2);
    task.trigger.type = in[4];
    task.trigger.reserved = in[5];
    task.trigger.firstSheet = in[6];
    task.trigger.lastSheet = in[7];
    task.trigger.range =
        CellRange{le::ReadI16(in + 8), le::ReadI16(in + 10), le::ReadI16(in + 12), le::ReadI16(in + 14)};
    task.name = nameCopy;
    task.text = textCopy;
    task.menuText = menuCopy;
    return length;
}

int32_t ReadTaskBlockList(TaskArray& tasks, const uint8_t* in, size_t units, bool global) {
    if (!in || units < 1) return 0;
    // The first unit is the count. Reading stops at the first bad block or failed append, and the
    // result is the number of tasks added.
    const uint32_t count = le::ReadU16(in);
    size_t at = 1;
    int32_t read = 0;
    for (uint32_t i = 0; i < count; ++i) {
        TaskRec task;
        TaskRecInit(task);
        const uint32_t length = ReadTaskBlock(task, in + 2 * at, units - at);
        if (length == 0) break;
        task.global = global ? 1 : 0;
        if (!TaskArraySetAtGrow(tasks, tasks.size, task)) {
            FreeTaskRec(task, true);
            break;
        }
        ++read;
        at += length;
    }
    return read;
}

std::vector<uint8_t> WriteGlobalTaskBlockList(const TaskArray& tasks) {
    size_t total = 1;
    // The buffer is sized for every global task plus the count unit. Example: global tasks of 20
    // and 30 units give 51 units, which is 102 bytes.
    for (int32_t i = 0; i < tasks.size; ++i)
        if (tasks[i].global) total += TaskBlockLength(tasks[i]);
    std::vector<uint8_t> out(2 * total);
    size_t at = 1;
    uint32_t count = 0;
    for (int32_t i = 0; i < tasks.size; ++i) {
        if (!tasks[i].global) continue;
        // A task too long to write returns 0, takes no space and is left out of the count; the
        // buffer is then trimmed to what was written.
        const uint32_t length = WriteTaskBlock(tasks[i], out.data() + 2 * at);
        at += length;
        count += length ? 1 : 0;
    }
    le::WriteU16(out.data(), uint16_t(count));
    out.resize(2 * at);
    return out;
}
