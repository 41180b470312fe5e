/*
 * Keeps each session's undo history as an array of redo and undo program pairs, with a position
 * that separates what can be undone from what can be redone. UndoAdd drops the redoable tail,
 * appends, trims to kUndoLimit and runs the redo program. UndoRun and RedoRun move the position by
 * one and run the matching program. Every program passes Runnable, which validates it against its
 * session, before RunBytecode sees it, and MarkChanged then redraws the view and flags the
 * document. A structural command's undo program stays the sentinel kUndoFromJournal until the
 * journal held in g_journal is finished after the redo run.
 */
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

// SetUndoJournal sets it around a structural command's UndoAdd, which reads it only after the redo
// program has run.
CommandStream* g_journal = nullptr;

// The sentinel kUndoFromJournal is not a heap block, so it is never freed; null is skipped as
// well.
void FreeProgram(Session& session, uint8_t* program) {
    if (program && program != kUndoFromJournal) FreeCodeBlob(session, program);
}

// Resetting the entry afterwards means a second FreeEntry on it frees nothing.
void FreeEntry(Session& session, UndoEntry& entry) {
    FreeProgram(session, entry.redo);
    FreeProgram(session, entry.undo);
    HeapFreeBlock(entry.description);
    entry = UndoEntry{};
}

// The entry's blocks are freed before its slot goes; the entries above index move down by one, so
// callers adjust position themselves.
void RemoveEntry(UndoHistory& history, int32_t index) {
    FreeEntry(*history.session, history.entries[index]);
    ArrayRemoveAt(history.entries, index);
}

// Whether a stored program of the session (null: the current one) passes
// the validator: it could only fail it through a fault of ours, and then it
// must not run half-understood.
bool Runnable(const Session* session, const uint8_t* program) {
    // An entry still holding the sentinel has no undo program to run, so it runs nothing.
    if (!program || program == kUndoFromJournal) return false;
    ProgramLimits limits;
    limits.kind = ProgramKind::Command;
    limits.session = session;
    return ValidateCodeBlob(program, CodeBlobSize(program), limits);
}

void RunStored(Session& session, const uint8_t* program) {
    if (Runnable(&session, program)) RunBytecode(session, program, false, nullptr);
}

// The view is redrawn as a whole and the workbook counts as changed.
void MarkChanged(Session& session) {
    if (Worksheet* sheet = ActiveSheetOf(session)) sheet->redraw |= kRedrawAll;
    Host().InvalidateView();
    // Without a document only the view is redrawn and invalidated.
    if (WorkbookDoc* doc = session.document) {
        doc->modified = 1;
        doc->changed = 1;
    }
}

}  // namespace

// Allocated on first request and tied back to its session, whose pools its programs use and on
// which they run; later calls return the same history.
UndoHistory& UndoHistoryOf(Session& session) {
    if (!session.undo) {
        session.undo = new UndoHistory;
        session.undo->session = &session;
    }
    return *session.undo;
}

// The old array is overwritten, not freed; UndoClear is what frees the entries.
void UndoHistoryInit(UndoHistory& history) {
    history.entries = TypedArray<UndoEntry>{};
    history.position = 0;
}

CommandStream* TheUndoJournal() { return g_journal; }
void SetUndoJournal(CommandStream* journal) { g_journal = journal; }

void UndoAdd(UndoHistory& history, uint8_t* redo, uint8_t* undo, const WCHAR* description, bool runNow) {
    // When either program is missing the command is dropped and the other program is freed, so the
    // caller gives up ownership of both in every case.
    if (!redo || !undo) {
        FreeProgram(*history.session, redo);
        FreeProgram(*history.session, undo);
        return;
    }
    // Paired with EndViewUpdate on both exits below.
    Host().BeginViewUpdate();
    UndoEntry entry{redo, undo, StrDup(description)};
    while (history.entries.size > history.position) RemoveEntry(history, history.entries.size - 1);
    if (!ArraySetAtGrow(history.entries, history.entries.size, entry)) {
        // No room for the entry: the command is not made at all.
        FreeEntry(*history.session, entry);
        Host().EndViewUpdate();
        return;
    }
    ++history.position;
    // An eleventh entry pushes out the oldest, and position drops from 11 to 10, so it still lies
    // just past the new entry.
    if (history.entries.size > kUndoLimit) {
        RemoveEntry(history, 0);
        --history.position;
    }
    // Taken after the trim, so it indexes the new entry whichever branch ran.
    const int32_t index = history.position - 1;

    // With runNow clear the redo program is only stored; the workbook is marked changed either
    // way.
    if (runNow) RunStored(*history.session, redo);
    MarkChanged(*history.session);
    Host().EndViewUpdate();

    // The redo run has finished appending inverse records to the journal, so the journal can be
    // closed now.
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
    // Position 0 has nothing below it, and a position past the size would index outside the array.
    if (history.position <= 0 || history.position > history.entries.size) return;
    Host().BeginViewUpdate();
    // Decremented first: entry position-1 is undone, and afterwards it sits at position, ready for
    // RedoRun.
    --history.position;
    RunStored(*history.session, history.entries[history.position].undo);
    MarkChanged(*history.session);
    Host().EndViewUpdate();
}

void RedoRun(UndoHistory& history) {
    if (history.position < 0 || history.position >= history.entries.size) return;
    Host().BeginViewUpdate();
    // Post-increment: entry position runs, then position moves past it so that UndoRun would take
    // it back.
    const int32_t index = history.position++;
    RunStored(*history.session, history.entries[index].redo);
    MarkChanged(*history.session);
    Host().EndViewUpdate();
}

void RunCommandProgram(const uint8_t* program) {
    // The null session makes Runnable validate against the current session, the one the
    // session-less RunBytecode overload runs on.
    if (Runnable(nullptr, program)) RunBytecode(program, false, nullptr);
}

const WCHAR* UndoDescription(const UndoHistory& history) {
    // Same bounds as UndoRun, so a non-null result means UndoRun will move the position.
    if (history.position <= 0 || history.position > history.entries.size) return nullptr;
    return history.entries[history.position - 1].description;
}

const WCHAR* RedoDescription(const UndoHistory& history) {
    if (history.position < 0 || history.position >= history.entries.size) return nullptr;
    return history.entries[history.position].description;
}

void UndoClear(UndoHistory& history) {
    // Each entry's programs and description are freed before the array storage itself.
    for (int32_t i = 0; i < history.entries.size; ++i) FreeEntry(*history.session, history.entries[i]);
    ArrayFree(history.entries);
    history.position = 0;
}
