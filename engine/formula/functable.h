// The function table: the one catalogue of everything a program can call by
// number through op 2. Ids 0-127 are worksheet functions, 128-156 the
// unnamed internal commands of undo and redo programs, 157-198 the task
// functions. The ids, names and argument counts are stored in workbook files
// and on the clipboard (op 2 carries the id), so an entry never moves.
//
// Handler contract: a handler takes nothing; it reads the argument count from
// the evaluator, pops its arguments (the last one on top) and pushes exactly
// one result. Internal commands push nothing. The internal commands act
// through the editing commands, which sit above the evaluator, and the task
// functions on the program around the engine, which the engine cannot name:
// their table slots are null and their handlers are installed, the commands'
// by the engine's reset (SetCommandHandler), the task functions' by the
// program when it starts (SetTaskFunctionHandler). A call of a function
// without a handler stops the run as an invalid program does.
#pragma once
#include <cstdint>

#include "engine/formula/functionids.h"
#include "platform/base/types.h"

using FunctionHandler = void (*)();

struct FunctionEntry {
    FunctionHandler handler;
    uint8_t minArgs;
    uint8_t maxArgs;       // 30 for the open-ended lists
    const WCHAR* name;     // as written in formulas and printed back; null for 128-156
    uint16_t argHelp;      // string id of the argument template, 0 = none
    uint16_t description;  // string id of the one-sentence description, 0 = none
    uint16_t category;     // 2..10; the display text is string 4040 + category
    bool isVolatile;       // a new result on every evaluation (Rand, Now, Today)
};

constexpr int32_t kFunctionCount = 199;
extern const FunctionEntry FunctionTable[kFunctionCount];

enum FunctionCategory : uint16_t {
    kCategoryMath = 2,
    kCategoryStatistical = 3,
    kCategoryFinancial = 4,
    kCategoryDate = 5,
    kCategoryLogical = 6,
    kCategoryText = 7,
    kCategoryInformation = 8,
    kCategoryDatabase = 9,
    kCategoryTask = 10,
};

// The entry of id, or null outside 0..198.
const FunctionEntry* FunctionEntryAt(int32_t id);
// The id of the first entry whose name equals the `length` units at `name`
// ignoring case; -1 when none. Unnamed entries never match.
int32_t FindFunction(const WCHAR* name, int length);
bool IsVolatileFunction(int32_t id);
// The handler op 2 calls for id; null when id names no entry or the entry's
// handler is not linked in (the call then stops the run as an invalid
// program).
FunctionHandler FunctionHandlerFor(int32_t id);
// The task functions act on the program around the engine, which installs
// their handlers at start; an installed handler is used where the table
// gives none. id must be a task function (157-198).
void SetTaskFunctionHandler(int32_t id, FunctionHandler handler);
// The same for the internal commands (128-156), installed by the editing
// commands (InstallCommandHandlers).
void SetCommandHandler(int32_t id, FunctionHandler handler);
// Whether a call of id with count arguments is one the compiler can make in a
// program of that kind (cell and name programs: 0-127 only; task programs
// also 157-198). The jump form of If (count + 10) is accepted.
bool IsCallableFunction(int32_t id, int32_t count, bool taskMode);

// The Insert Function dialog's category texts and help topics. Category 0 is
// "All" and 1 "Most Recently Used"; both open the topic "functions".
constexpr UINT kCategoryStringBase = 4040;
const WCHAR* FunctionCategoryHelpTopic(int32_t category);
