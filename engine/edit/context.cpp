/*
 * Starts the engine parts that all sessions share, and makes, swaps, closes and deletes sessions.
 * A session is closed in a fixed order: history, document, shared error program, then the pools.
 * SessionScope chains these calls. It starts the engine, makes a session and switches to it. On
 * destruction it switches back and deletes the session.
 */
#include "engine/edit/context.h"

#include <cassert>
#include <utility>

#include "engine/edit/commands.h"
#include "engine/edit/tasks.h"
#include "engine/formula/opcodes.h"
#include "engine/model/apperror.h"
#include "engine/formula/evaluator.h"
#include "engine/model/heap.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine/edit/undo.h"
#include "engine/formula/validate.h"
#include "engine/model/workbook.h"
#include "engine/model/session.h"

namespace {

// Raised in NewSession and lowered in DeleteSession, so it counts the live sessions.
int32_t g_sessions = 0;  // made by NewSession and not yet deleted

// Start-up values of everything a session holds but its workbook.
void InitSession(Session& session) {
    session.settings = EngineContext{};
    InitSortOptions(session.settings.sort);
    RecalcChainInit(session.chain);
    PoolInit(session.stringPool);
    PoolInit(session.formulaPool);
}

}  // namespace

void StartEngine() {
    CreateAppHeap();
    ClearAllocationFaults();
    TheAppError() = AppError{};
    InitEvaluator();
    InstallCommandHandlers();
    // A hook that is already set is left in place; RunWorkbookTask is installed only when none is.
    if (!ExecTaskByIndexHook) ExecTaskByIndexHook = RunWorkbookTask;
}

void CloseWorkbookState() { CloseWorkbookState(CurrentSession()); }

void CloseWorkbookState(Session& session) {
    // The history's programs hold references into both pools.
    UndoClear(UndoHistoryOf(session));
    // Drops the global journal so no later program appends to a stream of this workbook.
    SetUndoJournal(nullptr);
    if (WorkbookDoc* doc = session.document) DeleteWorkbookDoc(doc);
    ReleaseSharedErrorProgram(session);
    PoolClear(session.formulaPool);
    PoolClear(session.stringPool);
}

void RecalcSession(Session& session) { RecalcAll(session); }

// The undo histories travel with their workbooks, so each history's back-pointer is reset to its
// new holder. The sort settings are not exchanged, and BindWorkbook runs last, once every part has
// moved.
void SwapSessions(Session& a, Session& b) {
    std::swap(a.document, b.document);
    std::swap(a.stringPool, b.stringPool);
    std::swap(a.formulaPool, b.formulaPool);
    std::swap(a.sharedErrorProgram, b.sharedErrorProgram);
    std::swap(a.undo, b.undo);
    if (a.undo) a.undo->session = &a;
    if (b.undo) b.undo->session = &b;
    RecalcChainSwap(a.chain, b.chain);
    std::swap(a.settings.screenPixelRatio, b.settings.screenPixelRatio);
    std::swap(a.settings.printerPixelRatio, b.settings.printerPixelRatio);
    BindWorkbook(a);
    BindWorkbook(b);
}

Session* NewSession() {
    CreateAppHeap();
    Session* session = new Session;
    InitSession(*session);
    ++g_sessions;
    return session;
}

void DeleteSession(Session* session) {
    if (!session) return;
    // DeleteSession must not delete the current session, so switch to another one first.
    assert(session != &CurrentSession() && "a session is deleted once another is current");
    CloseWorkbookState(*session);
    // After the pools are cleared, their slot arrays are freed here.
    ArrayFree(session->formulaPool.slots);
    ArrayFree(session->stringPool.slots);
    delete session->undo;
    delete session;
    --g_sessions;
}

// The comma operator runs StartEngine before NewSession. previous_ is initialised after session_
// because it is declared after it.
SessionScope::SessionScope() : session_((StartEngine(), NewSession())), previous_(&SwitchSession(*session_)) {}

// The session switch comes first because DeleteSession refuses the current session.
SessionScope::~SessionScope() {
    SwitchSession(*previous_);
    DeleteSession(session_);
}
