// The opcode handlers: one per opcode, called by the evaluator loop after it
// has moved the instruction pointer past the opcode. A handler reads its
// operand at the instruction pointer, moves past it and works on the value
// stack through its push and pop operations (evalstack.h). Op 2 calls the
// functions through the function table.
#pragma once
#include <cstdint>

#include "engine/formula/functable.h"

using OpcodeHandler = void (*)();

// Entries 0-40 are the opcodes' handlers; 41-255 all stop the run.
extern const OpcodeHandler OpcodeHandlers[256];

// Op 40: runs task `index` with a fresh table of task variables. Nesting
// deeper than kMaxTaskNesting stops the run.
void EvalCallTask(uint32_t index);

// Runs a task of the open workbook by index: the task runner, which sits
// above the evaluator and is installed by StartEngine, unless a test puts
// another function in its place (null: op 40 does nothing). An index outside
// the task list is ignored by the runner.
extern void (*ExecTaskByIndexHook)(int32_t index);
