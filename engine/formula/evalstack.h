// The evaluator's value stack and state: the push and pop operations through
// which the opcode handlers and the function handlers do all their work, and
// which convert between value types. There is one stack and one state; they
// are global and used from the window thread only. This file does not run
// programs: the run loop (evaluator.h) sits above it, with the handlers.
//
// Errors travel through the pending-error register: a pop that meets an error
// value (or cannot convert) records the code; an operation that calls
// EvalFlushError after popping then pushes that error as its result.
//
// The stack is shared by nested runs (tasks started from tasks, recalculation
// inside a run). Each run has a floor, its base: a pop at the base, a push
// with no free entry left, or more than 380 entries above the base stops the
// run as an invalid opcode does, so a damaged or hostile program can never
// read another run's entries or write outside the stack.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/model/session.h"
#include "engine/model/value.h"
#include "engine/model/workbook.h"
#include "platform/base/endian.h"
#include "platform/base/types.h"

struct RangeIter;

constexpr int32_t kEvalStackSize = 400;
constexpr int32_t kEvalStackStart = 396;
// More entries than this above a run's base stop it.
constexpr int32_t kEvalStackLimit = 380;
// Tasks started from tasks nest at most this deep.
constexpr int32_t kMaxTaskNesting = 64;

// No error is pending. Every error code, #NULL! (0) among them, propagates.
constexpr uint32_t kNoPendingError = 0xFFFFFFFFu;

struct EvalState {
    const uint8_t* ip = nullptr;              // next byte of the running program
    uint32_t resultValid = 1;                 // 0 after the stack limit or an invalid opcode
    int32_t sp = kEvalStackStart;             // index of the top entry; the stack grows down
    CellPos current;                          // base of relative references; current sheet
    uint32_t pendingError = kNoPendingError;  // the error code met by a pop
    int32_t nameDepth = 0;                    // defined-name frames entered
    uint32_t running = 1;                     // 1 while the loop may go on
    uint8_t argCount = 0;                     // of the function call being executed
    int32_t base = kEvalStackStart;           // the current run's floor: sp == base means nothing above it
    int32_t taskDepth = 0;                    // nested task runs (op 40)
    uint32_t instructions = 0;                // counter of the break poll
    uint32_t taskReturn = 0;                  // 1 from a Return until the outermost task run ends
    Session* session = nullptr;               // the session the run under way started on
    CellValue stack[kEvalStackSize];
};

// The one evaluator's state. Inline: every push and pop of every formula
// reaches it.
extern EvalState g_evalState;
inline EvalState& TheEvalState() { return g_evalState; }

// The session the evaluation under way acts on, handed to it by whoever
// started it (EvaluateFormulas, RunBytecode): its pools hold the texts and
// programs the stack's values refer to, its workbook the sheets references
// reach. Outside any evaluation, the current one. Inline: every text a
// formula pops or pushes reaches its pool through it.
inline Session& EvalSession() {
    Session* session = TheEvalState().session;
    return session ? *session : CurrentSession();
}
// Sheet n of that session's workbook; null beyond its sheets or without one.
inline Worksheet* EvalSheet(int n) {
    const WorkbookDoc* doc = EvalSession().document;
    return doc ? WorkbookSheet(*doc, n) : nullptr;
}

// The stack's bounds: entries lie at sp and above, up to the current run's
// base, and no run's base lies above the first entry. Every push and pop
// keeps this; a program, however damaged, only stops its run.
inline bool EvalStackSound() {
    const EvalState& s = TheEvalState();
    return s.sp >= 0 && s.sp <= s.base && s.base <= kEvalStackStart;
}

// Stack slots are written and read in two pieces only: the 4-byte head (the
// type and its spare bytes) and the 8-byte payload. A read that spans two
// earlier writes of other widths cannot be forwarded from them and stalls
// the processor; on the stack that happened for nearly every value. Inline:
// the run loop writes its plain numbers through them.
inline void PutSlot(CellValue& slot, uint32_t head, uint64_t payload) {
    le::WriteU32(slot.bytes, head);
    le::WriteU64(slot.bytes + 4, payload);
}

inline void PutSlot(CellValue& slot, const CellValue& value) {
    uint32_t head;
    uint64_t payload;
    std::memcpy(&head, value.bytes, 4);
    std::memcpy(&payload, value.bytes + 4, 8);
    std::memcpy(slot.bytes, &head, 4);
    std::memcpy(slot.bytes + 4, &payload, 8);
}

// Stops the current run without a result (as an invalid opcode does).
void EvalStopRun();
// Ends the task run under way (the task language's Return): the running
// program stops after this instruction, and so does every task that called
// it through op 40.
void EvalEndTaskRun();
// Entries above the current run's base.
int32_t EvalDepth();
// The session of the run under way: what the internal commands act on.
Session& EvalRunSession();
inline uint8_t EvalArgCount() { return TheEvalState().argCount; }
// The cell whose formula is being evaluated (row 0, column 0 of the active
// sheet in a program run): the base of relative references, and the sheet of
// references that name none.
inline const CellPos& EvalCurrentCell() { return TheEvalState().current; }
// The code a pop recorded, kNoPendingError when none, taken away: a function
// that decides on an argument's error itself reads it so.
inline uint32_t EvalTakePendingError() {
    uint32_t& pending = TheEvalState().pendingError;
    const uint32_t code = pending;
    pending = kNoPendingError;
    return code;
}
inline uint32_t EvalPendingError() { return TheEvalState().pendingError; }
// Records an error for EvalFlushError to push; a later one replaces it.
inline void EvalSetPendingError(uint32_t code) { TheEvalState().pendingError = code; }

// Releases what a stack entry owns; a formula value (op 3) is only shared
// with its program and is never freed here.
inline void EvalReleaseValue(CellValue& value) {
    if (value.Type() == kValueFormula) value.SetEmpty();
    else ReleaseValue(EvalSession(), value, false);
}

// Pushes. Each checks for room; a push that finds none releases what it was
// handed and stops the run.
void EvalPushNumber(double value);
void EvalPushDate(double serial);
void EvalPushBool(uint32_t value);
void EvalPushText(const WCHAR* text);  // a new StringPool item
void EvalPushText(std::u16string_view text);
void EvalPushTextIndex(int32_t id);  // takes over the caller's reference
void EvalPushError(uint32_t code);
void EvalPushValue(const CellValue& value);  // as it is; takes over its references

// Pops. Each dereferences the top first, converts it and pops it; a value
// that is an error or cannot be converted leaves its code pending.
void EvalPopNumber(double& out);
// The same, telling whether the value was a date/time.
void EvalPopNumberTyped(double& out, bool& wasDate);
void EvalPopDate(double& out);
void EvalPopBool(uint32_t& out);
void EvalPopInt(int32_t& out);
void EvalPopText(int32_t& out);  // a StringPool id (-1 = the empty text) the caller owns
// The code when the top is an error value, else 0; the value is popped.
uint32_t EvalPopError();
void EvalDrop(int32_t n);
// When an error is pending: pushes it, clears it and returns false.
bool EvalFlushError();
// Pops the top entry as it is; its references pass to the caller.
void EvalPopRaw(CellValue& out);
void EvalPopRangeBytes(uint8_t out[8]);
// Pops a reference into a walk over its cells; false (nothing popped) when the
// top is not a reference.
bool EvalPopRange(RangeIter& out);
// Pops a reference as a SheetRange; anything else leaves #REF! pending.
void EvalPopRef3D(SheetRange& out);
// The SheetRange a reference value names, as EvalPopRef3D gives it (a plain
// reference on the current sheet); false for any other value.
bool EvalReferenceRange(const CellValue& value, SheetRange& out);
// Argument i (0 = the first, deepest) of the function call being executed,
// read in place; null, with the run stopped, when the stack does not hold
// the call's arguments.
const CellValue* EvalArgument(int i);
// Replaces a reference on top by the value of the one cell it names; one that
// names several cells or sheets becomes #REF!.
void EvalDerefTop();
// The top entry, or null when the run has nothing above its base.
CellValue* EvalTop();

void EvalPushReturn();
// Pops a saved instruction pointer; false (and the run stopped) when the top
// is anything else.
bool EvalPopReturn();
