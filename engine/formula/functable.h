// The function table: the one catalogue of everything a program can call by
// number through op 2. Each row says what it is (FunctionKind): a worksheet
// function, usable in every formula and task; an unnamed internal command,
// which the program itself writes into undo and redo programs; or a task
// function, usable only in tasks. The ids, names and argument counts are
// stored in workbook files and on the clipboard (op 2 carries the id), so a
// row never moves and a new one takes the next id. A worksheet function's row
// also gives its texts (argument help and description, in the engine's
// resource script) and what the Excel formats call it; the Excel readers and
// writers, the compiler and Insert Function all read the rows, and nothing
// else lists the functions. The rows are in functable.cpp, checked at
// compile time; docs/ARCHITECTURE.md says how a function is added.
//
// Handler contract: a handler takes nothing; it reads the argument count from
// the evaluator, pops its arguments (the last one on top) and pushes exactly
// one result. Internal commands push nothing. The internal commands act
// through the editing commands, which sit above the evaluator, and the task
// functions on the program around the engine, which the engine cannot name:
// their rows have no handler and their handlers are installed, the commands'
// by the engine's reset (SetCommandHandler), the task functions' by the
// program when it starts (SetTaskFunctionHandler). A call of a function
// without a handler stops the run as an invalid program does.
#pragma once
#include <cstdint>

#include "engine/formula/functionids.h"
#include "platform/base/types.h"

using FunctionHandler = void (*)();

enum class FunctionKind : uint8_t {
    WorksheetFunction,  // named; callable in cell, name and task programs
    InternalCommand,    // unnamed; written by the program into undo and redo programs
    TaskFunction,       // named; callable in task programs only
};

// What the Excel formats call a worksheet function. BIFF (.xls and Pocket
// Excel files) knows its built-in functions by number, 0 to
// kBiffFunctionNumbers - 1; .xlsx files by name, the functions Excel added
// after 2007 with the prefix "_xlfn.". A function the format cannot name is
// written as its value there.
constexpr int16_t kNoBiffNumber = -1;
constexpr int kBiffFunctionNumbers = 368;
// The arguments BIFF passes as references (its reference class) rather than
// as values: the first, the second, and the third and later.
enum BiffReferenceArgs : uint8_t { kBiffRefFirst = 1, kBiffRefSecond = 2, kBiffRefRest = 4 };
enum class XlsxName : uint8_t {
    None,    // not in .xlsx files
    Plain,   // the name, as Excel 2007 knew it
    Future,  // "_xlfn." and the name
};
constexpr const WCHAR* kXlsxFuturePrefix = u"_xlfn.";

struct FunctionEntry {
    int32_t id;  // its place in the table
    FunctionKind kind;
    FunctionHandler handler;  // null for the commands and task functions (installed)
    uint8_t minArgs;
    uint8_t maxArgs;       // kMaxCallArguments for the open-ended lists
    const WCHAR* name;     // as written in formulas and printed back; null for commands
    uint16_t argHelp;      // string id of the argument template, 0 = none
    uint16_t description;  // string id of the one-sentence description, 0 = none
    uint16_t category;     // 2..10; the display text is string kCategoryStringBase + category
    bool isVolatile;       // a new result on every evaluation (Rand, Now, Today)
    int16_t biffNumber;    // kNoBiffNumber: BIFF cannot name it
    uint8_t biffRefs;      // BiffReferenceArgs
    XlsxName xlsx;
    const WCHAR* xlsxName;  // the name .xlsx files give it when not ours in capitals; else null
};

// The rows, indexed by id, and how many there are: loop to the count.
extern const FunctionEntry FunctionTable[];
extern const int32_t kFunctionCount;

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

// The entry of id, or null when no row has it.
const FunctionEntry* FunctionEntryAt(int32_t id);
// The kinds, false for an id no row has.
bool IsWorksheetFunction(int32_t id);
bool IsInternalCommand(int32_t id);
bool IsTaskFunction(int32_t id);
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
// gives none. id must be a task function.
void SetTaskFunctionHandler(int32_t id, FunctionHandler handler);
// The same for the internal commands, installed by the editing commands
// (InstallCommandHandlers).
void SetCommandHandler(int32_t id, FunctionHandler handler);
// Whether a call of id with count arguments is one the compiler can make in a
// program of that kind (cell and name programs: worksheet functions only;
// task programs also task functions). The jump form of If (count + 10) is
// accepted.
bool IsCallableFunction(int32_t id, int32_t count, bool taskMode);
// Whether the program (a CodeBlob) calls a function from id `first` on.
bool CallsFunctionFrom(const uint8_t* blob, int32_t first);

// The Insert Function dialog's category texts and help topics. Category 0 is
// "All" and 1 "Most Recently Used"; both open the topic "functions".
constexpr UINT kCategoryStringBase = 4040;
const WCHAR* FunctionCategoryHelpTopic(int32_t category);
