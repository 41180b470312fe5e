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

// Id ranges and the ids other code names.
constexpr int32_t kFirstInternalCommand = 128;
constexpr int32_t kFirstTaskFunction = 157;
constexpr int32_t kMaxCallArguments = 30;

// Worksheet function ids, named as the functions are.
enum FunctionId : int32_t {
    kFnAbs = 0,
    kFnCount = 1,
    kFnCountA = 2,
    kFnSum = 3,
    kFnProduct = 4,
    kFnAverage = 5,
    kFnMax = 6,
    kFnMin = 7,
    kFnSin = 8,
    kFnCos = 9,
    kFnTan = 10,
    kFnAtan = 11,
    kFnAsin = 12,
    kFnAcos = 13,
    kFnPi = 14,
    kFnLn = 15,
    kFnLog10 = 16,
    kFnSign = 17,
    kFnAnd = 18,
    kFnOr = 19,
    kFnNot = 20,
    kFnCeiling = 21,
    kFnSqrt = 22,
    kFnExp = 23,
    kFnInt = 24,
    kFnRound = 25,
    kFnFv = 26,
    kFnPmt = 27,
    kFnIPmt = 28,
    kFnNper = 29,
    kFnPPmt = 30,
    kFnRate = 31,
    kFnPv = 32,
    kFnVar = 33,
    kFnVarP = 34,
    kFnStdev = 35,
    kFnStdevP = 36,
    kFnIf = 37,
    kFnLen = 38,
    kFnLeft = 39,
    kFnRight = 40,
    kFnExact = 41,
    kFnIsBlank = 42,
    kFnIsError = 43,
    kFnIsLogical = 44,
    kFnIsNumber = 45,
    kFnIsText = 46,
    kFnDate = 47,
    kFnTime = 48,
    kFnDay = 49,
    kFnMonth = 50,
    kFnYear = 51,
    kFnWeekday = 52,
    kFnHour = 53,
    kFnMinute = 54,
    kFnSecond = 55,
    kFnSinh = 56,
    kFnCosh = 57,
    kFnTanh = 58,
    kFnRadians = 59,
    kFnDegrees = 60,
    kFnLog = 61,
    kFnFloor = 62,
    kFnTrunc = 63,
    kFnAsinh = 64,
    kFnAcosh = 65,
    kFnAtanh = 66,
    kFnFact = 67,
    kFnPermut = 68,
    kFnCombin = 69,
    kFnLower = 70,
    kFnUpper = 71,
    kFnReplace = 72,
    kFnCode = 73,
    kFnChar = 74,
    kFnIsErr = 75,
    kFnIsNA = 76,
    kFnIsNonText = 77,
    kFnIsRef = 78,
    kFnNA = 79,
    kFnValue = 80,
    kFnMid = 81,
    kFnRand = 82,
    kFnAtan2 = 83,
    kFnNpv = 84,
    kFnRoundUp = 85,
    kFnRoundDown = 86,
    kFnEven = 87,
    kFnOdd = 88,
    kFnMod = 89,
    kFnFind = 90,
    kFnSubstitute = 91,
    kFnRept = 92,
    kFnProper = 93,
    kFnSyd = 94,
    kFnSln = 95,
    kFnDdb = 96,
    kFnIrr = 97,
    kFnNow = 98,
    kFnToday = 99,
    kFnVLookup = 100,
    kFnHLookup = 101,
    kFnPower = 102,
    kFnCountblank = 103,
    kFnColumns = 104,
    kFnRows = 105,
    kFnMatch = 106,
    kFnN = 107,
    kFnT = 108,
    kFnDatevalue = 109,
    kFnTimevalue = 110,
    kFnDsum = 111,
    kFnDcount = 112,
    kFnDaverage = 113,
    kFnDmin = 114,
    kFnDmax = 115,
    kFnDcounta = 116,
    kFnDproduct = 117,
    kFnDstdev = 118,
    kFnDvar = 119,
    kFnDstdevp = 120,
    kFnDvarp = 121,
    kFnDget = 122,
    kFnSumif = 123,
    kFnCountif = 124,
    kFnIndex = 125,
    kFnRow = 126,
    kFnColumn = 127,
    kFnChart = 157,
    kFnShowPicture = 190,
};

// The other task functions' ids.
enum TaskFunctionId : int32_t {
    kFnZoom = 158,
    kFnSel = 159,
    kFnMsgBox = 160,
    kFnYesNoBox = 161,
    kFnSort = 162,
    kFnSet = 163,
    kFnCellRef = 164,
    kFnRangeRef = 165,
    kFnActiveCell = 166,
    kFnSheetsCount = 167,
    kFnActiveSheet = 168,
    kFnFreezeTitles = 169,
    kFnFindDialog = 170,
    kFnLastRow = 171,
    kFnLastCol = 172,
    kFnRowHide = 173,
    kFnColHide = 174,
    kFnRowHeight = 175,
    kFnColWidth = 176,
    kFnModified = 177,
    kFnInsertCells = 178,
    kFnDeleteCells = 179,
    kFnClear = 180,
    kFnInputBox = 181,
    kFnListBox = 182,
    kFnReturn = 183,
    kFnFullScreen = 184,
    kFnFilter = 185,
    kFnFormatPainter = 186,
    kFnSheetName = 187,
    kFnTopLeftCell = 188,
    kFnPlaySound = 189,
    kFnFileBox = 191,
    kFnRunApp = 192,
    kFnListBox2 = 193,
    kFnClearFormat = 194,
    kFnCellTask = 195,
    kFnCopy = 196,
    kFnPaste = 197,
    kFnIBrowser = 198,
};

// Internal commands written into undo and redo programs (commands.h).
enum CommandId : int32_t {
    kCmdSetCell = 128,
    kCmdSelectSheet = 129,
    kCmdRowHeight = 130,
    kCmdDefaultRowHeight = 131,
    kCmdRowHidden = 132,
    kCmdColumnWidth = 133,
    kCmdColumnHidden = 134,
    kCmdBold = 135,
    kCmdItalic = 136,
    kCmdUnderline = 137,
    kCmdRowRecord = 138,
    kCmdColumnRecord = 139,
    kCmdSelectRange = 140,
    kCmdFormat = 141,
    kCmdClearSelection = 142,
    kCmdSort = 143,
    kCmdFillRight = 144,
    kCmdFillDown = 145,
    kCmdClear = 146,
    kCmdAutofitRows = 147,
    kCmdCopyTiled = 148,
    kCmdRecalcAll = 149,
    kCmdInsert = 150,
    kCmdDelete = 151,
    kCmdMoveRefs = 152,
    kCmdAutofitColumn = 153,
    kCmdAutofitRow = 154,
    kCmdFillSeries = 155,
    kCmdAlignment = 156,
};

// The compiled jump form of If carries its argument count plus this.
constexpr uint8_t kIfJumpFormBias = 10;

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
