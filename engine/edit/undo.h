// The undo history: every editing command is a pair of programs, a redo
// program that makes the change and an undo program that reverses it. The
// command builds both and hands them to UndoAdd, which runs the redo program:
// the model changes only through the internal commands those programs call,
// whether the user does, undoes or redoes a change.
//
// Structural commands (inserting and deleting rows and columns) cannot know
// their undo program beforehand: they install a command stream as the undo
// journal, pass kUndoFromJournal as the undo program, and the reference
// adjustment appends its inverse records to the journal while the redo
// program runs; UndoAdd then finishes the journal into the undo program.
//
// Every stored program passes the program validator before it runs.
#pragma once
#include <cstdint>

#include "engine/model/array.h"
#include "engine/model/session.h"
#include "platform/base/types.h"

class CommandStream;

struct UndoEntry {
    uint8_t* redo = nullptr;       // private-heap CodeBlob; owned
    uint8_t* undo = nullptr;       // private-heap CodeBlob; owned
    WCHAR* description = nullptr;  // own private-heap copy, or null
};

// The entries below position can be undone; the one at position redone.
struct UndoHistory {
    TypedArray<UndoEntry> entries;
    int32_t position = 0;
    // The session the history belongs to: its programs' texts are in its
    // pools, and they run on it.
    Session* session = nullptr;
};

// The history keeps at most this many entries; the oldest goes first.
constexpr int32_t kUndoLimit = 10;

// Passed as the undo program of a structural command: the undo journal holds it.
inline uint8_t* const kUndoFromJournal = reinterpret_cast<uint8_t*>(~uintptr_t(0));

// Descriptions of the editing commands (string ids).
enum UndoDescriptionId : UINT {
    kUndoTyping = 3074,  // "Typing in %s"
    kUndoFormatCells = 3075,
    kUndoRowHeight = 3076,
    kUndoColumnWidth = 3077,
    kUndoBold = 3078,
    kUndoItalic = 3079,
    kUndoUnderline = 3080,
    kUndoSort = 3081,
    kUndoFillRight = 3082,
    kUndoFillDown = 3083,
    kUndoClear = 3084,
    kUndoDelete = 3085,
    kUndoInsert = 3086,
    kUndoFillSeries = 3087,
    kUndoCut = 3089,
    kUndoPaste = 3090,
    kUndoAlignment = 3091,
};

// The history of `session`, made on first use. It holds programs of the
// session's workbook, so closing the workbook clears it (CloseWorkbookState).
UndoHistory& UndoHistoryOf(Session& session);

void UndoHistoryInit(UndoHistory& history);
// Adds a done command: drops the entries that could be redone, appends, keeps
// at most kUndoLimit, runs the redo program when runNow is set, and marks the
// workbook modified and changed. A missing program (null, as after running
// out of memory while building it) adds nothing: the other one is freed.
void UndoAdd(UndoHistory& history, uint8_t* redo, uint8_t* undo, const WCHAR* description, bool runNow);
// Runs the undo program of the entry below the position; nothing at the start.
void UndoRun(UndoHistory& history);
// Runs the redo program of the entry at the position; nothing at the end.
void RedoRun(UndoHistory& history);
// What UndoRun would reverse (RedoRun would repeat); null when nothing.
const WCHAR* UndoDescription(const UndoHistory& history);
const WCHAR* RedoDescription(const UndoHistory& history);
// Runs a command program outside the history (a failed command putting back
// what it changed), once it has passed the validator.
void RunCommandProgram(const uint8_t* program);
// Frees every entry and its storage; position 0.
void UndoClear(UndoHistory& history);

// The undo journal: set only while a structural command's redo program runs.
CommandStream* TheUndoJournal();
void SetUndoJournal(CommandStream* journal);
