/*
 * Converts the workbook's tasks that have no global flag to and from the text cells of the task
 * sheet. TaskSheetLabels lays each task out in consecutive rows: its name, trigger code, trigger
 * detail and the pieces of its text. On reading, TaskSheetCell gets the cells in file order. A
 * name in column 0 starts a new task, and the later columns fill that task in. The text pieces
 * gather in TaskSheetState and are handed over by CommitText when the next name arrives or when
 * TaskSheetFinish runs, so TaskSheetFinish must follow the last cell or the last task loses its
 * text.
 */
#include "fileio/xls/tasksheet.h"

#include <algorithm>

#include "engine/model/apperror.h"
#include "engine/model/heap.h"
#include "engine/text/lexer.h"
#include "engine/model/reference.h"
#include "engine/edit/tasks.h"
#include "engine/model/workbook.h"
#include "engine/text/reftext.h"
#include "platform/base/text.h"

const WCHAR kTaskSheetName[] = u"#LumoData#";
const WCHAR kTaskSheetTitle[] = u"Lumo import/export internal data - do not modify this sheet!";

namespace {

// The reader looks at the first character of these codes, and a second character 't' alone also
// means tap.
const WCHAR* TriggerCode(uint32_t kind) {
    switch (kind) {
        case kTriggerMenu: return u"m.";
        case kTriggerTap: return u"tt";
        case kTriggerNewValue: return u"e.";
        default: return u"..";
    }
}

// The current task takes the text collected for it.
void CommitText(WorkbookDoc& doc, TaskSheetState& state) {
    // An empty collected text leaves the task's existing text in place; on a failed copy the old
    // text also stays, and the collected text is dropped either way.
    if (state.task >= 0 && state.task < doc.tasks->size && !state.text.empty()) {
        TaskRec& task = (*doc.tasks)[state.task];
        WCHAR* text = StrDupSized(state.text.c_str(), state.text.size());
        if (text) {
            HeapFreeBlock(task.text);
            task.text = text;
        } else {
            SetAppError(kErrOutOfMemory);
        }
    }
    state.text.clear();
}

}  // namespace

std::vector<TaskSheetLabel> TaskSheetLabels(const WorkbookDoc& doc) {
    std::vector<TaskSheetLabel> labels;
    labels.push_back({0, 0, kTaskSheetTitle});
    if (!doc.tasks) return labels;
    int row = kTaskSheetFirstRow;
    for (int32_t i = 0; i < doc.tasks->size; ++i) {
        const TaskRec& task = (*doc.tasks)[i];
        if (task.global) continue;
        const std::u16string text = task.text ? task.text : u"";
        // A 600-character text needs (600 + 249) / 250 = 3 pieces; an empty one still takes 1.
        const size_t pieces = text.empty() ? 1 : (text.size() + kTaskTextPiece - 1) / kTaskTextPiece;
        // The break leaves out this task and every task after it, not just the one that does not
        // fit.
        if (row + int(pieces) > kRowCount) break;  // no room left on the sheet
        labels.push_back({uint16_t(row), 0, task.name ? task.name : u""});
        labels.push_back({uint16_t(row), 1, TriggerCode(task.triggerKind)});
        if (task.triggerKind == kTriggerMenu) {
            labels.push_back({uint16_t(row), 2, task.menuText ? task.menuText : u""});
        } else if (task.triggerKind == kTriggerTap || task.triggerKind == kTriggerNewValue) {
            WCHAR range[kRefTextMax];
            SheetRangeToText(task.trigger, range, false);
            labels.push_back({uint16_t(row), 2, range});
        }
        for (size_t p = 0; p < pieces; ++p) {
            // An empty text still gets its cell, so that the task keeps a row.
            labels.push_back({uint16_t(row), 5, text.substr(p * kTaskTextPiece, kTaskTextPiece)});
            ++row;
        }
    }
    return labels;
}

void TaskSheetCell(WorkbookDoc& doc, TaskSheetState& state, int column, int row, const WCHAR* text) {
    if (row < kTaskSheetFirstRow || !doc.tasks || !text) return;
    if (column == 0) {
        CommitText(doc, state);
        TaskRec task;
        TaskRecInit(task);
        task.name = StrDup(text);
        task.origin = kTaskFromFile;  // runs only with the user's consent
        // A null copy counts as a failure only for a non-empty name; after a failure, state.task
        // is -1, so columns 1 to 5 are ignored until the next name.
        if ((*text && !task.name) || !TaskArraySetAtGrow(*doc.tasks, doc.tasks->size, task)) {
            FreeTaskRec(task, true);
            SetAppError(kErrOutOfMemory);
            state.task = -1;
            return;
        }
        state.task = doc.tasks->size - 1;
        return;
    }
    if (state.task < 0 || state.task >= doc.tasks->size) return;
    TaskRec& task = (*doc.tasks)[state.task];
    switch (column) {
        case 1:
            // Any other first character, including '.', gives no trigger.
            task.triggerKind = text[0] == u'm'   ? kTriggerMenu
                               : text[0] == u't' ? kTriggerTap
                               : text[0] == u'e' ? kTriggerNewValue
                                                 : kTriggerNone;
            // Any code whose second character is 't' becomes a tap trigger, for example ".t".
            if (text[0] && text[1] == u't') task.triggerKind = kTriggerTap;
            break;
        case 2:
            // This column relies on the trigger kind set from column 1 of the same row, which
            // comes first because cells arrive in ascending column order. An empty menu text drops
            // the trigger.
            if (task.triggerKind == kTriggerMenu) {
                if (!*text) {
                    task.triggerKind = kTriggerNone;
                    break;
                }
                WCHAR* menu = StrDup(text);
                if (!menu) {
                    SetAppError(kErrOutOfMemory);
                    break;
                }
                HeapFreeBlock(task.menuText);
                task.menuText = menu;
            } else if (task.triggerKind == kTriggerTap || task.triggerKind == kTriggerNewValue) {
                // A text that is no reference only loses the trigger; the error
                // the parser may record is not the file's to report.
                const int32_t pending = AppErrorPending();
                SheetRange range;
                if (ParseRefText(text, range)) task.trigger = range;
                else task.triggerKind = kTriggerNone;
                // Only this parser error is cleared, and only when no error was pending before, so
                // an earlier error survives.
                if (!pending && AppErrorPending() == kErrBangExpected) ClearAppError();
            }
            break;
        case 5:
            // Collected here and given to the task once it is complete: appending
            // to the task's own text piece by piece would copy it over and over.
            state.text.append(
                text, std::min(wcslen(text), kTaskSheetTextMax - std::min(kTaskSheetTextMax, state.text.size())));
            break;
        default: break;
    }
}

void TaskSheetFinish(WorkbookDoc& doc, TaskSheetState& state) {
    if (doc.tasks) CommitText(doc, state);
    // The reset makes a following task sheet start with no current task.
    state = TaskSheetState{};
}
