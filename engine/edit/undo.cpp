#include "engine/edit/undo.h"

#include "engine/model/bytecode.h"
#include "engine/formula/cmdstream.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/functable.h"
#include "engine/model/heap.h"
#include "engine/model/host.h"
#include "engine/model/session.h"
#include "engine/formula/validate.h"
#include "engine/model/workbook.h"

namespace {

CommandStream* g_journal = nullptr;

void FreeProgram(uint8_t* program) {
    if (program && program != kUndoFromJournal) FreeCodeBlob(program);
}

void FreeEntry(UndoEntry& entry) {
    FreeProgram(entry.redo);
    FreeProgram(entry.undo);
    HeapFreeBlock(entry.description);
    entry = UndoEntry{};
}

void RemoveEntry(UndoHistory& history, int32_t index) {
    FreeEntry(history.entries[index]);
    ArrayRemoveAt(history.entries, index);
}

// Runs a stored program once it has passed the validator: it could only
// fail it through a fault of ours, and then it must not run half-understood.
void RunStored(const uint8_t* program) {
    if (!program || program == kUndoFromJournal) return;
    ProgramLimits limits;
    limits.kind = ProgramKind::Command;
    if (!ValidateCodeBlob(program, CodeBlobSize(program), limits)) return;
    RunBytecode(program, false, nullptr);
}

// The view is redrawn as a whole and the workbook counts as changed.
void MarkChanged() {
    if (Worksheet* sheet = ActiveSheet()) sheet->redraw |= kRedrawAll;
    Host().InvalidateView();
    if (WorkbookDoc* doc = CurrentSession().document) {
        doc->modified = 1;
        doc->changed = 1;
    }
}

}  // namespace

UndoHistory& UndoHistoryOf(Session& session) {
    if (!session.undo) session.undo = new UndoHistory;
    return *session.undo;
}

void UndoHistoryInit(UndoHistory& history) {
    history.entries = TypedArray<UndoEntry>{};
    history.position = 0;
}

CommandStream* TheUndoJournal() { return g_journal; }
void SetUndoJournal(CommandStream* journal) { g_journal = journal; }

void UndoAdd(UndoHistory& history, uint8_t* redo, uint8_t* undo, const WCHAR* description, bool runNow) {
    if (!redo || !undo) {
        FreeProgram(redo);
        FreeProgram(undo);
        return;
    }
    Host().BeginViewUpdate();
    UndoEntry entry{redo, undo, StrDup(description)};
    while (history.entries.size > history.position) RemoveEntry(history, history.entries.size - 1);
    if (!ArraySetAtGrow(history.entries, history.entries.size, entry)) {
        // No room for the entry: the command is not made at all.
        FreeEntry(entry);
        Host().EndViewUpdate();
        return;
    }
    ++history.position;
    if (history.entries.size > kUndoLimit) {
        RemoveEntry(history, 0);
        --history.position;
    }
    const int32_t index = history.position - 1;

    if (runNow) RunStored(redo);
    MarkChanged();
    Host().EndViewUpdate();

    if (undo == kUndoFromJournal) {
        CommandStream* journal = g_journal;
        uint8_t* program = nullptr;
        if (journal) {
            // Records of formulas on other sheets select those sheets: the
            // undo ends on the command's own sheet and selection.
            WriteSelectionRecord(*journal, nullptr);
            WriteFunctionCall(*journal, kCmdRecalcAll);
            program = FinishCommandStream(*journal);
        }
        if (program) {
            history.entries[index].undo = program;
        } else {
            // Without its undo program the entry cannot be taken back; it
            // goes, and the change stays done.
            history.entries[index].undo = nullptr;
            RemoveEntry(history, index);
            --history.position;
        }
    }
}

void UndoRun(UndoHistory& history) {
    if (history.position <= 0 || history.position > history.entries.size) return;
    Host().BeginViewUpdate();
    --history.position;
    RunStored(history.entries[history.position].undo);
    MarkChanged();
    Host().EndViewUpdate();
}

void RedoRun(UndoHistory& history) {
    if (history.position < 0 || history.position >= history.entries.size) return;
    Host().BeginViewUpdate();
    const int32_t index = history.position++;
    RunStored(history.entries[index].redo);
    MarkChanged();
    Host().EndViewUpdate();
}

void RunCommandProgram(const uint8_t* program) { RunStored(program); }

const WCHAR* UndoDescription(const UndoHistory& history) {
    if (history.position <= 0 || history.position > history.entries.size) return nullptr;
    return history.entries[history.position - 1].description;
}

const WCHAR* RedoDescription(const UndoHistory& history) {
    if (history.position < 0 || history.position >= history.entries.size) return nullptr;
    return history.entries[history.position].description;
}

void UndoClear(UndoHistory& history) {
    for (int32_t i = 0; i < history.entries.size; ++i) FreeEntry(history.entries[i]);
    ArrayFree(history.entries);
    history.position = 0;
}
