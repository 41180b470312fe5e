// The evaluator: runs bytecode on the value stack (evalstack.h).
//
// EvaluateFormula runs one cell formula and stores its single result in the
// formula's record; RunBytecode runs a whole program (a task, an undo or redo
// program) for its effects. The run loop hands each opcode to its handler
// (opcodes.h), and op 2 through the function table to a function; all of
// them work on the stack only through its push and pop operations, which
// this header gives its includers too. There is one evaluator, used from the
// window thread only.
#pragma once
#include <cstdint>

#include "engine/formula/evalstack.h"
#include "platform/base/types.h"

struct FormulaRec;

// RunBytecode polls for a break request every this many instructions.
constexpr uint32_t kBreakPollInterval = 1000;

// The break question's message box.
constexpr UINT kMessageYesNo = 0x4;
constexpr UINT kMessageIconQuestion = 0x20;
constexpr int kMessageResultYes = 6;
constexpr UINT kBreakTaskString = 2581;

// Run control.
void InitEvaluator();
// Evaluates `count` records of the session's chain from `record` on (fewer
// at its end), one after another, stores each one's result in it and clears
// their kFormulaStale marks; returns the record after the last one
// evaluated. A run that stops without exactly one value keeps the previous
// cached result. The formulas read the session's pools and sheets
// (EvalSession), whichever session is current. Records that share a program
// and follow each other, as filled formulas do, look it and their sheet up
// once.
FormulaRec* EvaluateFormulas(Session& session, FormulaRec* record, int count);
// One formula record of the current session's workbook.
void EvaluateFormula(FormulaRec* record);
// Runs a CodeBlob for its effects. With interruptible set, a tap waiting
// every 1000 instructions asks "Break task %s?" with taskName (a space when
// null). The run, and every command it calls, acts on `session`.
void RunBytecode(Session& session, const uint8_t* blob, bool interruptible, const WCHAR* taskName);
// The same on the current session, for the callers not yet handed theirs.
void RunBytecode(const uint8_t* blob, bool interruptible, const WCHAR* taskName);
