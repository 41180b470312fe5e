// A session: one workbook and everything that belongs to it. Its document,
// the string and formula pools its values refer to, the shared error program,
// its formulas' recalculation chain, its settings (enginecontext.h) and its
// undo history are the session's; two sessions share nothing of them, so two
// workbooks can be open in one process, each recalculated and undone on its
// own. The private heap, the host, the locale and the evaluator (which holds
// nothing between two evaluations) are the process's.
//
// One session is current (SwitchSession): what is not yet handed its session
// reads it. Commands, recalculations, readers and writers act on the session
// they are handed, current or not. Making, closing and deleting sessions is
// the edit room's (context.h), since closing one clears its undo history.
#pragma once
#include <cstdint>

#include "engine/model/enginecontext.h"
#include "engine/model/pool.h"
#include "engine/model/recalcchain.h"

struct WorkbookDoc;
struct UndoHistory;

struct Session {
    WorkbookDoc* document = nullptr;  // registers itself when made, clears this when deleted
    Pool stringPool;                  // UTF-16 texts with their NUL
    Pool formulaPool;                 // CodeBlobs: u32 length, then the program
    int32_t sharedErrorProgram = -1;  // -1 until first needed
    RecalcChain chain;
    EngineContext settings;
    UndoHistory* undo = nullptr;  // the edit room's, made on first use

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

namespace session_detail {
// Never null: the process starts with a session of its own.
extern Session* g_current;
}  // namespace session_detail

// Read by the code not yet handed its session: inline.
inline Session& CurrentSession() { return *session_detail::g_current; }
// Makes `session` current and returns the one that was.
Session& SwitchSession(Session& session);
// The session the process starts with.
Session& StartSession();
