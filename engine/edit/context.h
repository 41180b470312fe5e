// Making, closing and deleting sessions (engine/model/session.h: a workbook
// and everything that belongs to it), and starting the process-wide parts
// they share. It sits above every other room, since a session's undo history
// is the edit room's.
#pragma once
#include <cstdint>

#include "engine/model/enginecontext.h"
#include "engine/model/session.h"

// Starts what the sessions share: the private heap, and the editing commands
// and the task runner, which the evaluator reaches only through what is
// installed here (a runner a test has put in place stays). Clears a pending
// error, injected allocation faults and the evaluator. Any number of calls.
void StartEngine();

// A session with no workbook: empty pools, an empty chain, the start-up
// settings and an empty history. Makes the private heap if there is none.
Session* NewSession();
// Closes the session's workbook and frees the session, which must not be
// current. Null does nothing.
void DeleteSession(Session* session);

// Exchanges the workbooks of two sessions with everything that belongs to
// them: the holder of `a` (a program's window) finds the workbook of `b` there
// and the other way round. The sort options stay with their holders; the
// pixel ratios go with the sheets they were set for.
void SwapSessions(Session& a, Session& b);

// Recalculates the session's workbook, whichever session is current: the
// recalculation hands the session down to everything it runs.
void RecalcSession(Session& session);

// Closes the session's workbook, whichever session is current: clears its
// undo history, deletes the document, releases the shared error program and
// clears the formula pool and then the string pool. The session stays, ready
// for another workbook.
void CloseWorkbookState(Session& session);
// The same for the current session.
void CloseWorkbookState();

// Starts the engine and makes a new session, current while this lives; the session current before comes
// back after it, and the new one is deleted with everything it holds.
class SessionScope {
public:
    SessionScope();
    ~SessionScope();
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;

    Session& Get() { return *session_; }

private:
    Session* session_;
    Session* previous_;
};
