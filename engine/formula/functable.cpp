/*
 * Holds the one table of every function the engine knows, with one row per id in id order, built
 * by three constexpr row builders for worksheet functions, internal commands and task functions.
 * Compile-time checks reject a row out of place, a field out of range, and a name, description or
 * BIFF number that repeats an earlier row's. Lookups by id, by name (ignoring case) and by
 * argument count read the table directly. Handlers live in a writable copy, g_handlers, seeded
 * from the table. Internal commands and task functions start with no handler and get one through
 * SetCommandHandler or SetTaskFunctionHandler.
 */
#include "engine/formula/functable.h"

#include <cassert>
#include <iterator>

#include "engine/formula/functions/functions.h"
#include "engine/model/bytecode.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"

namespace {

// The pieces of a row. Args: the fewest and the most arguments a call may
// pass. Texts: string ids in engine/res/engine.rc, each in English and in
// Russian: the argument template (0 for a function without arguments) and
// the one-sentence description. FileNames: what the Excel formats call it.
struct Args {
    // RowIsWellFormed requires min <= max, and for named functions also max <= kMaxCallArguments.
    uint8_t min, max;
};
struct Texts {
    // An argHelp of 0 means no template. Both ids must fall in the ranges that IsArgHelpId and
    // IsDescriptionId accept.
    uint16_t argHelp, description;
};
struct FileNames {
    // These defaults are exactly the "no file names" state that RowIsWellFormed requires of
    // commands and task functions.
    int16_t biffNumber = kNoBiffNumber;
    uint8_t biffRefs = 0;
    XlsxName xlsx = XlsxName::None;
    const WCHAR* xlsxName = nullptr;
};
// Names the last argument of WorksheetFunction so that the volatile rows read plainly.
constexpr bool kVolatile = true;

// A BIFF built-in function, in .xlsx files by our name in capitals. refs
// marks with "r" the arguments BIFF takes as references: the first, the
// second, the later ones ("r-r": the first and the later).
constexpr FileNames Biff(int16_t number, const char* refs = "") {
    // Each 'r' sets a bit by its position, and any character past the second maps to kBiffRefRest.
    // For example, "r-r" sets kBiffRefFirst and kBiffRefRest, "-rr" sets kBiffRefSecond and
    // kBiffRefRest, and "-r" sets only kBiffRefSecond.
    FileNames names{number, 0, XlsxName::Plain, nullptr};
    for (int i = 0; refs[i]; ++i)
        if (refs[i] == 'r') names.biffRefs |= uint8_t(i == 0 ? kBiffRefFirst : i == 1 ? kBiffRefSecond : kBiffRefRest);
    return names;
}
// A function BIFF has no number for: one of Excel 2007, which .xlsx files
// name plainly, or one Excel added since, which they name with "_xlfn.".
// Either by our name in capitals, or by `name` where Excel's differs
// (without the prefix). These and the next may have no row using them.
[[maybe_unused]] constexpr FileNames Xlsx(const WCHAR* name = nullptr) {
    // A null name means the .xlsx name is ours in capitals.
    return FileNames{kNoBiffNumber, 0, XlsxName::Plain, name};
}
[[maybe_unused]] constexpr FileNames XlsxFuture(const WCHAR* name = nullptr) {
    // The same as Xlsx, but with XlsxName::Future, the kind that the "_xlfn." prefix goes with.
    return FileNames{kNoBiffNumber, 0, XlsxName::Future, name};
}
// A function no Excel format names: those files keep its value.
[[maybe_unused]] constexpr FileNames kNoFileNames{};

// Rows built here are the only ones with a handler in the table and the only ones that may carry
// file names or be volatile.
constexpr FunctionEntry WorksheetFunction(int32_t id, FunctionHandler handler, const WCHAR* name, Args args,
                                          FunctionCategory category, Texts texts, FileNames files,
                                          bool isVolatile = false) {
    return FunctionEntry{.id = id,
                         .kind = FunctionKind::WorksheetFunction,
                         .handler = handler,
                         .minArgs = args.min,
                         .maxArgs = args.max,
                         .name = name,
                         .argHelp = texts.argHelp,
                         .description = texts.description,
                         .category = uint16_t(category),
                         .isVolatile = isVolatile,
                         .biffNumber = files.biffNumber,
                         .biffRefs = files.biffRefs,
                         .xlsx = files.xlsx,
                         .xlsxName = files.xlsxName};
}
// An internal command takes exactly `args` values (its record always passes
// them); the editing commands install its handler.
constexpr FunctionEntry InternalCommand(int32_t id, uint8_t args) {
    // Has no name, so FindFunction never returns it, and IsCallableFunction refuses it in every
    // mode. Its handler stays null until SetCommandHandler installs one.
    return FunctionEntry{.id = id,
                         .kind = FunctionKind::InternalCommand,
                         .handler = nullptr,
                         .minArgs = args,
                         .maxArgs = args,
                         .name = nullptr,
                         .argHelp = 0,
                         .description = 0,
                         .category = kCategoryTask,
                         .isVolatile = false,
                         .biffNumber = kNoBiffNumber,
                         .biffRefs = 0,
                         .xlsx = XlsxName::None,
                         .xlsxName = nullptr};
}
// A task function: the program installs its handler when it starts.
constexpr FunctionEntry TaskFunction(int32_t id, const WCHAR* name, Args args, Texts texts) {
    // Named and so found by FindFunction, but IsCallableFunction accepts it only in task mode. Its
    // handler stays null until SetTaskFunctionHandler installs one.
    return FunctionEntry{.id = id,
                         .kind = FunctionKind::TaskFunction,
                         .handler = nullptr,
                         .minArgs = args.min,
                         .maxArgs = args.max,
                         .name = name,
                         .argHelp = texts.argHelp,
                         .description = texts.description,
                         .category = kCategoryTask,
                         .isVolatile = false,
                         .biffNumber = kNoBiffNumber,
                         .biffRefs = 0,
                         .xlsx = XlsxName::None,
                         .xlsxName = nullptr};
}

}  // namespace

// The one list of the functions, in id order. A new worksheet function is a
// row at the end (its id the next one, named in functionids.h), its handler
// (functions/functions.h) and its texts; docs/ARCHITECTURE.md has the steps.
//   WorksheetFunction(id, handler, name, {fewest, most arguments}, category, {argument help, description},
//                     file names)
//   InternalCommand(id, arguments)
//   TaskFunction(id, name, {fewest, most arguments}, {argument help, description})
constexpr FunctionEntry FunctionTable[] = {
    WorksheetFunction(kFnAbs, FnAbs, u"Abs", {1, 1}, kCategoryMath, {3000, 5523}, Biff(24)),
    WorksheetFunction(kFnCount, FnCount, u"Count", {1, 30}, kCategoryStatistical, {3001, 5500}, Biff(0, "rrr")),
    WorksheetFunction(kFnCountA, FnCountA, u"CountA", {1, 30}, kCategoryStatistical, {3001, 5600}, Biff(169, "rrr")),
    WorksheetFunction(kFnSum, FnSum, u"Sum", {1, 30}, kCategoryMath, {3001, 5504}, Biff(4, "rrr")),
    WorksheetFunction(kFnProduct, FnProduct, u"Product", {1, 30}, kCategoryMath, {3001, 5601}, Biff(183, "rrr")),
    WorksheetFunction(kFnAverage, FnAverage, u"Average", {1, 30}, kCategoryStatistical, {3001, 5505}, Biff(5, "rrr")),
    WorksheetFunction(kFnMax, FnMax, u"Max", {1, 30}, kCategoryStatistical, {3001, 5507}, Biff(7, "rrr")),
    WorksheetFunction(kFnMin, FnMin, u"Min", {1, 30}, kCategoryStatistical, {3001, 5506}, Biff(6, "rrr")),
    WorksheetFunction(kFnSin, FnSin, u"Sin", {1, 1}, kCategoryMath, {3000, 5514}, Biff(15)),
    WorksheetFunction(kFnCos, FnCos, u"Cos", {1, 1}, kCategoryMath, {3000, 5515}, Biff(16)),
    WorksheetFunction(kFnTan, FnTan, u"Tan", {1, 1}, kCategoryMath, {3000, 5516}, Biff(17)),
    WorksheetFunction(kFnAtan, FnAtan, u"Atan", {1, 1}, kCategoryMath, {3000, 5517}, Biff(18)),
    WorksheetFunction(kFnAsin, FnAsin, u"Asin", {1, 1}, kCategoryMath, {3000, 5568}, Biff(98)),
    WorksheetFunction(kFnAcos, FnAcos, u"Acos", {1, 1}, kCategoryMath, {3000, 5569}, Biff(99)),
    WorksheetFunction(kFnPi, FnPi, u"Pi", {0, 0}, kCategoryMath, {0, 5518}, Biff(19)),
    WorksheetFunction(kFnLn, FnLn, u"Ln", {1, 1}, kCategoryMath, {3000, 5521}, Biff(22)),
    WorksheetFunction(kFnLog10, FnLog10, u"Log10", {1, 1}, kCategoryMath, {3000, 5522}, Biff(23)),
    WorksheetFunction(kFnSign, FnSign, u"Sign", {1, 1}, kCategoryMath, {3000, 5525}, Biff(26)),
    WorksheetFunction(kFnAnd, FnAnd, u"And", {1, 30}, kCategoryLogical, {3002, 5533}, Biff(36)),
    WorksheetFunction(kFnOr, FnOr, u"Or", {1, 30}, kCategoryLogical, {3002, 5534}, Biff(37)),
    WorksheetFunction(kFnNot, FnNot, u"Not", {1, 1}, kCategoryLogical, {3003, 5535}, Biff(38)),
    WorksheetFunction(kFnCeiling, FnCeiling, u"Ceiling", {2, 2}, kCategoryMath, {3004, 5645}, Biff(288)),
    WorksheetFunction(kFnSqrt, FnSqrt, u"Sqrt", {1, 1}, kCategoryMath, {3000, 5519}, Biff(20)),
    WorksheetFunction(kFnExp, FnExp, u"Exp", {1, 1}, kCategoryMath, {3000, 5520}, Biff(21)),
    WorksheetFunction(kFnInt, FnInt, u"Int", {1, 1}, kCategoryMath, {3000, 5524}, Biff(25)),
    WorksheetFunction(kFnRound, FnRound, u"Round", {2, 2}, kCategoryMath, {3000, 5526}, Biff(27)),
    WorksheetFunction(kFnFv, FnFv, u"Fv", {3, 5}, kCategoryFinancial, {3005, 5546}, Biff(57)),
    WorksheetFunction(kFnPmt, FnPmt, u"Pmt", {3, 5}, kCategoryFinancial, {3006, 5548}, Biff(59)),
    WorksheetFunction(kFnIPmt, FnIPmt, u"IPmt", {4, 6}, kCategoryFinancial, {3007, 5598}, Biff(167)),
    WorksheetFunction(kFnNper, FnNper, u"Nper", {3, 5}, kCategoryFinancial, {3008, 5547}, Biff(58)),
    WorksheetFunction(kFnPPmt, FnPPmt, u"PPmt", {4, 6}, kCategoryFinancial, {3009, 5599}, Biff(168)),
    WorksheetFunction(kFnRate, FnRate, u"Rate", {3, 6}, kCategoryFinancial, {3010, 5549}, Biff(60)),
    WorksheetFunction(kFnPv, FnPv, u"Pv", {3, 5}, kCategoryFinancial, {3011, 5545}, Biff(56)),
    WorksheetFunction(kFnVar, FnVar, u"Var", {1, 30}, kCategoryStatistical, {3001, 5543}, Biff(46, "rrr")),
    WorksheetFunction(kFnVarP, FnVarP, u"VarP", {1, 30}, kCategoryStatistical, {3001, 5606}, Biff(194, "rrr")),
    WorksheetFunction(kFnStdev, FnStdev, u"Stdev", {1, 30}, kCategoryStatistical, {3001, 5512}, Biff(12, "rrr")),
    WorksheetFunction(kFnStdevP, FnStdevP, u"StdevP", {1, 30}, kCategoryStatistical, {3001, 5605}, Biff(193, "rrr")),
    WorksheetFunction(kFnIf, FnIf, u"If", {2, 3}, kCategoryLogical, {3013, 5501}, Biff(1, "-rr")),
    WorksheetFunction(kFnLen, FnLen, u"Len", {1, 1}, kCategoryText, {3014, 5529}, Biff(32)),
    WorksheetFunction(kFnLeft, FnLeft, u"Left", {1, 2}, kCategoryText, {3017, 5578}, Biff(115)),
    WorksheetFunction(kFnRight, FnRight, u"Right", {1, 2}, kCategoryText, {3017, 5579}, Biff(116)),
    WorksheetFunction(kFnExact, FnExact, u"Exact", {2, 2}, kCategoryText, {3016, 5580}, Biff(117)),
    WorksheetFunction(kFnIsBlank, FnIsBlank, u"IsBlank", {1, 1}, kCategoryInformation, {3015, 5589}, Biff(129)),
    WorksheetFunction(kFnIsError, FnIsError, u"IsError", {1, 1}, kCategoryInformation, {3015, 5503}, Biff(3)),
    WorksheetFunction(kFnIsLogical, FnIsLogical, u"IsLogical", {1, 1}, kCategoryInformation, {3015, 5610}, Biff(198)),
    WorksheetFunction(kFnIsNumber, FnIsNumber, u"IsNumber", {1, 1}, kCategoryInformation, {3015, 5588}, Biff(128)),
    WorksheetFunction(kFnIsText, FnIsText, u"IsText", {1, 1}, kCategoryInformation, {3015, 5587}, Biff(127)),
    WorksheetFunction(kFnDate, FnDate, u"Date", {3, 3}, kCategoryDate, {3018, 5553}, Biff(65)),
    WorksheetFunction(kFnTime, FnTime, u"Time", {3, 3}, kCategoryDate, {3019, 5554}, Biff(66)),
    WorksheetFunction(kFnDay, FnDay, u"Day", {1, 1}, kCategoryDate, {3020, 5555}, Biff(67)),
    WorksheetFunction(kFnMonth, FnMonth, u"Month", {1, 1}, kCategoryDate, {3020, 5556}, Biff(68)),
    WorksheetFunction(kFnYear, FnYear, u"Year", {1, 1}, kCategoryDate, {3020, 5557}, Biff(69)),
    WorksheetFunction(kFnWeekday, FnWeekday, u"Weekday", {1, 2}, kCategoryDate, {3022, 5558}, Biff(70)),
    WorksheetFunction(kFnHour, FnHour, u"Hour", {1, 1}, kCategoryDate, {3021, 5559}, Biff(71)),
    WorksheetFunction(kFnMinute, FnMinute, u"Minute", {1, 1}, kCategoryDate, {3021, 5560}, Biff(72)),
    WorksheetFunction(kFnSecond, FnSecond, u"Second", {1, 1}, kCategoryDate, {3021, 5561}, Biff(73)),
    WorksheetFunction(kFnSinh, FnSinh, u"Sinh", {1, 1}, kCategoryMath, {3000, 5619}, Biff(229)),
    WorksheetFunction(kFnCosh, FnCosh, u"Cosh", {1, 1}, kCategoryMath, {3000, 5620}, Biff(230)),
    WorksheetFunction(kFnTanh, FnTanh, u"Tanh", {1, 1}, kCategoryMath, {3000, 5621}, Biff(231)),
    WorksheetFunction(kFnRadians, FnRadians, u"Radians", {1, 1}, kCategoryMath, {3000, 5690}, Biff(342)),
    WorksheetFunction(kFnDegrees, FnDegrees, u"Degrees", {1, 1}, kCategoryMath, {3000, 5691}, Biff(343)),
    WorksheetFunction(kFnLog, FnLog, u"Log", {1, 2}, kCategoryMath, {3024, 5573}, Biff(109)),
    WorksheetFunction(kFnFloor, FnFloor, u"Floor", {2, 2}, kCategoryMath, {3004, 5642}, Biff(285)),
    WorksheetFunction(kFnTrunc, FnTrunc, u"Trunc", {1, 2}, kCategoryMath, {3025, 5609}, Biff(197)),
    WorksheetFunction(kFnAsinh, FnAsinh, u"Asinh", {1, 1}, kCategoryMath, {3000, 5622}, Biff(232)),
    WorksheetFunction(kFnAcosh, FnAcosh, u"Acosh", {1, 1}, kCategoryMath, {3000, 5623}, Biff(233)),
    WorksheetFunction(kFnAtanh, FnAtanh, u"Atanh", {1, 1}, kCategoryMath, {3000, 5624}, Biff(234)),
    WorksheetFunction(kFnFact, FnFact, u"Fact", {1, 1}, kCategoryMath, {3000, 5602}, Biff(184)),
    WorksheetFunction(kFnPermut, FnPermut, u"Permut", {2, 2}, kCategoryStatistical, {3026, 5656}, Biff(299)),
    WorksheetFunction(kFnCombin, FnCombin, u"Combin", {2, 2}, kCategoryMath, {3026, 5633}, Biff(276)),
    WorksheetFunction(kFnLower, FnLower, u"Lower", {1, 1}, kCategoryText, {3014, 5575}, Biff(112)),
    WorksheetFunction(kFnUpper, FnUpper, u"Upper", {1, 1}, kCategoryText, {3014, 5576}, Biff(113)),
    WorksheetFunction(kFnReplace, FnReplace, u"Replace", {4, 4}, kCategoryText, {3027, 5582}, Biff(119)),
    WorksheetFunction(kFnCode, FnCode, u"Code", {1, 1}, kCategoryText, {3014, 5584}, Biff(121)),
    WorksheetFunction(kFnChar, FnChar, u"Char", {1, 1}, kCategoryText, {3000, 5574}, Biff(111)),
    WorksheetFunction(kFnIsErr, FnIsErr, u"IsErr", {1, 1}, kCategoryInformation, {3015, 5586}, Biff(126)),
    WorksheetFunction(kFnIsNA, FnIsNA, u"IsNA", {1, 1}, kCategoryInformation, {3015, 5502}, Biff(2)),
    WorksheetFunction(kFnIsNonText, FnIsNonText, u"IsNonText", {1, 1}, kCategoryInformation, {3015, 5604}, Biff(190)),
    WorksheetFunction(kFnIsRef, FnIsRef, u"IsRef", {1, 1}, kCategoryInformation, {3015, 5572}, Biff(105, "r")),
    WorksheetFunction(kFnNA, FnNA, u"NA", {0, 0}, kCategoryInformation, {0, 5510}, Biff(10)),
    WorksheetFunction(kFnValue, FnValue, u"Value", {1, 1}, kCategoryText, {3014, 5530}, Biff(33)),
    WorksheetFunction(kFnMid, FnMid, u"Mid", {3, 3}, kCategoryText, {3028, 5528}, Biff(31)),
    WorksheetFunction(kFnRand, FnRand, u"Rand", {0, 0}, kCategoryMath, {0, 5552}, Biff(63), kVolatile),
    WorksheetFunction(kFnAtan2, FnAtan2, u"Atan2", {2, 2}, kCategoryMath, {3029, 5567}, Biff(97)),
    WorksheetFunction(kFnNpv, FnNpv, u"Npv", {2, 30}, kCategoryFinancial, {3030, 5511}, Biff(11, "-rr")),
    WorksheetFunction(kFnRoundUp, FnRoundUp, u"RoundUp", {2, 2}, kCategoryMath, {3025, 5612}, Biff(212)),
    WorksheetFunction(kFnRoundDown, FnRoundDown, u"RoundDown", {2, 2}, kCategoryMath, {3025, 5613}, Biff(213)),
    WorksheetFunction(kFnEven, FnEven, u"Even", {1, 1}, kCategoryMath, {3000, 5636}, Biff(279)),
    WorksheetFunction(kFnOdd, FnOdd, u"Odd", {1, 1}, kCategoryMath, {3000, 5655}, Biff(298)),
    WorksheetFunction(kFnMod, FnMod, u"Mod", {2, 2}, kCategoryMath, {3031, 5536}, Biff(39)),
    WorksheetFunction(kFnFind, FnFind, u"Find", {2, 3}, kCategoryText, {3032, 5585}, Biff(124)),
    WorksheetFunction(kFnSubstitute, FnSubstitute, u"Substitute", {3, 4}, kCategoryText, {3033, 5583}, Biff(120)),
    WorksheetFunction(kFnRept, FnRept, u"Rept", {2, 2}, kCategoryText, {3034, 5527}, Biff(30)),
    WorksheetFunction(kFnProper, FnProper, u"Proper", {1, 1}, kCategoryText, {3014, 5577}, Biff(114)),
    WorksheetFunction(kFnSyd, FnSyd, u"Syd", {4, 4}, kCategoryFinancial, {3035, 5595}, Biff(143)),
    WorksheetFunction(kFnSln, FnSln, u"Sln", {3, 3}, kCategoryFinancial, {3036, 5594}, Biff(142)),
    WorksheetFunction(kFnDdb, FnDdb, u"Ddb", {4, 5}, kCategoryFinancial, {3037, 5596}, Biff(144)),
    WorksheetFunction(kFnIrr, FnIrr, u"Irr", {1, 2}, kCategoryFinancial, {3038, 5551}, Biff(62, "r")),
    WorksheetFunction(kFnNow, FnNow, u"Now", {0, 0}, kCategoryDate, {0, 5562}, Biff(74), kVolatile),
    WorksheetFunction(kFnToday, FnToday, u"Today", {0, 0}, kCategoryDate, {0, 5616}, Biff(221), kVolatile),
    WorksheetFunction(kFnVLookup, FnVLookup, u"VLookup", {3, 4}, kCategoryInformation, {3040, 5571}, Biff(102, "-r")),
    WorksheetFunction(kFnHLookup, FnHLookup, u"HLookup", {3, 4}, kCategoryInformation, {3039, 5570}, Biff(101, "-r")),
    WorksheetFunction(kFnPower, FnPower, u"Power", {2, 2}, kCategoryMath, {3041, 5689}, Biff(337)),
    WorksheetFunction(kFnCountblank, FnCountblank, u"Countblank", {1, 1}, kCategoryStatistical, {3042, 5695},
                      Biff(347, "r")),
    WorksheetFunction(kFnColumns, FnColumns, u"Columns", {1, 1}, kCategoryInformation, {3042, 5564}, Biff(77, "r")),
    WorksheetFunction(kFnRows, FnRows, u"Rows", {1, 1}, kCategoryInformation, {3042, 5563}, Biff(76, "r")),
    WorksheetFunction(kFnMatch, FnMatch, u"Match", {2, 3}, kCategoryInformation, {3044, 5705}, Biff(64, "-r")),
    WorksheetFunction(kFnN, FnN, u"N", {1, 1}, kCategoryInformation, {3015, 5591}, Biff(131)),
    WorksheetFunction(kFnT, FnT, u"T", {1, 1}, kCategoryText, {3015, 5590}, Biff(130)),
    WorksheetFunction(kFnDatevalue, FnDatevalue, u"Datevalue", {1, 1}, kCategoryDate, {3014, 5592}, Biff(140)),
    WorksheetFunction(kFnTimevalue, FnTimevalue, u"Timevalue", {1, 1}, kCategoryDate, {3014, 5593}, Biff(141)),
    WorksheetFunction(kFnDsum, FnDsum, u"Dsum", {3, 3}, kCategoryDatabase, {3043, 5538}, Biff(41, "r-r")),
    WorksheetFunction(kFnDcount, FnDcount, u"Dcount", {3, 3}, kCategoryDatabase, {3043, 5537}, Biff(40, "r-r")),
    WorksheetFunction(kFnDaverage, FnDaverage, u"Daverage", {3, 3}, kCategoryDatabase, {3043, 5539}, Biff(42, "r-r")),
    WorksheetFunction(kFnDmin, FnDmin, u"Dmin", {3, 3}, kCategoryDatabase, {3043, 5540}, Biff(43, "r-r")),
    WorksheetFunction(kFnDmax, FnDmax, u"Dmax", {3, 3}, kCategoryDatabase, {3043, 5541}, Biff(44, "r-r")),
    WorksheetFunction(kFnDcounta, FnDcounta, u"Dcounta", {3, 3}, kCategoryDatabase, {3043, 5611}, Biff(199, "r-r")),
    WorksheetFunction(kFnDproduct, FnDproduct, u"Dproduct", {3, 3}, kCategoryDatabase, {3043, 5706}, Biff(189, "r-r")),
    WorksheetFunction(kFnDstdev, FnDstdev, u"Dstdev", {3, 3}, kCategoryDatabase, {3043, 5542}, Biff(45, "r-r")),
    WorksheetFunction(kFnDvar, FnDvar, u"Dvar", {3, 3}, kCategoryDatabase, {3043, 5544}, Biff(47, "r-r")),
    WorksheetFunction(kFnDstdevp, FnDstdevp, u"Dstdevp", {3, 3}, kCategoryDatabase, {3043, 5607}, Biff(195, "r-r")),
    WorksheetFunction(kFnDvarp, FnDvarp, u"Dvarp", {3, 3}, kCategoryDatabase, {3043, 5608}, Biff(196, "r-r")),
    WorksheetFunction(kFnDget, FnDget, u"Dget", {3, 3}, kCategoryDatabase, {3043, 5625}, Biff(235, "r-r")),
    WorksheetFunction(kFnSumif, FnSumif, u"Sumif", {2, 3}, kCategoryMath, {3045, 5693}, Biff(345, "r-r")),
    WorksheetFunction(kFnCountif, FnCountif, u"Countif", {2, 2}, kCategoryStatistical, {3046, 5694}, Biff(346, "r-r")),
    WorksheetFunction(kFnIndex, FnIndex, u"Index", {3, 4}, kCategoryInformation, {3047, 5707}, Biff(29, "r")),
    WorksheetFunction(kFnRow, FnRow, u"Row", {0, 1}, kCategoryInformation, {3048, 5508}, Biff(8, "r")),
    WorksheetFunction(kFnColumn, FnColumn, u"Column", {0, 1}, kCategoryInformation, {3048, 5509}, Biff(9, "r")),
    InternalCommand(kCmdSetCell, 4),
    InternalCommand(kCmdSelectSheet, 1),
    InternalCommand(kCmdRowHeight, 4),
    InternalCommand(kCmdDefaultRowHeight, 2),
    InternalCommand(kCmdRowHidden, 2),
    InternalCommand(kCmdColumnWidth, 2),
    InternalCommand(kCmdColumnHidden, 2),
    InternalCommand(kCmdBold, 1),
    InternalCommand(kCmdItalic, 1),
    InternalCommand(kCmdUnderline, 1),
    InternalCommand(kCmdRowRecord, 4),
    InternalCommand(kCmdColumnRecord, 4),
    InternalCommand(kCmdSelectRange, 4),
    InternalCommand(kCmdFormat, 40),
    InternalCommand(kCmdClearSelection, 0),
    InternalCommand(kCmdSort, 8),
    InternalCommand(kCmdFillRight, 0),
    InternalCommand(kCmdFillDown, 0),
    InternalCommand(kCmdClear, 0),
    InternalCommand(kCmdAutofitRows, 0),
    InternalCommand(kCmdCopyTiled, 1),
    InternalCommand(kCmdRecalcAll, 0),
    InternalCommand(kCmdInsert, 0),
    InternalCommand(kCmdDelete, 0),
    InternalCommand(kCmdMoveRefs, 0),
    InternalCommand(kCmdAutofitColumn, 1),
    InternalCommand(kCmdAutofitRow, 1),
    InternalCommand(kCmdFillSeries, 6),
    InternalCommand(kCmdAlignment, 2),
    TaskFunction(kFnChart, u"Chart", {0, 11}, {3049, 5708}),
    TaskFunction(kFnZoom, u"Zoom", {0, 1}, {3050, 5709}),
    TaskFunction(kFnSel, u"Sel", {0, 1}, {3051, 5710}),
    TaskFunction(kFnMsgBox, u"MsgBox", {1, 1}, {3014, 5711}),
    TaskFunction(kFnYesNoBox, u"YesNoBox", {1, 1}, {3014, 5712}),
    TaskFunction(kFnSort, u"Sort", {1, 9}, {3054, 5713}),
    TaskFunction(kFnSet, u"Set", {2, 2}, {3055, 5714}),
    TaskFunction(kFnCellRef, u"CellRef", {2, 3}, {3056, 5715}),
    TaskFunction(kFnRangeRef, u"RangeRef", {4, 5}, {3057, 5716}),
    TaskFunction(kFnActiveCell, u"ActiveCell", {0, 0}, {0, 5717}),
    TaskFunction(kFnSheetsCount, u"SheetsCount", {0, 0}, {0, 5718}),
    TaskFunction(kFnActiveSheet, u"ActiveSheet", {0, 1}, {3059, 5719}),
    TaskFunction(kFnFreezeTitles, u"FreezeTitles", {0, 1}, {3060, 5720}),
    TaskFunction(kFnFindDialog, u"FindDialog", {0, 1}, {0, 5721}),
    TaskFunction(kFnLastRow, u"LastRow", {0, 1}, {3061, 5722}),
    TaskFunction(kFnLastCol, u"LastCol", {0, 1}, {3062, 5723}),
    TaskFunction(kFnRowHide, u"RowHide", {0, 1}, {3063, 5724}),
    TaskFunction(kFnColHide, u"ColHide", {0, 1}, {3063, 5725}),
    TaskFunction(kFnRowHeight, u"RowHeight", {0, 1}, {3064, 5726}),
    TaskFunction(kFnColWidth, u"ColWidth", {0, 1}, {3065, 5727}),
    TaskFunction(kFnModified, u"Modified", {0, 1}, {3060, 5728}),
    TaskFunction(kFnInsertCells, u"InsertCells", {1, 1}, {3066, 5729}),
    TaskFunction(kFnDeleteCells, u"DeleteCells", {1, 1}, {3066, 5730}),
    TaskFunction(kFnClear, u"Clear", {0, 0}, {0, 5731}),
    TaskFunction(kFnInputBox, u"InputBox", {1, 1}, {3014, 5732}),
    TaskFunction(kFnListBox, u"ListBox", {2, 2}, {3067, 5733}),
    TaskFunction(kFnReturn, u"Return", {0, 0}, {0, 5734}),
    TaskFunction(kFnFullScreen, u"FullScreen", {0, 1}, {3060, 5735}),
    TaskFunction(kFnFilter, u"Filter", {1, 1}, {3060, 5736}),
    TaskFunction(kFnFormatPainter, u"FormatPainter", {1, 1}, {3042, 5737}),
    TaskFunction(kFnSheetName, u"SheetName", {1, 1}, {3068, 5738}),
    TaskFunction(kFnTopLeftCell, u"TopLeftCell", {0, 1}, {3048, 5739}),
    TaskFunction(kFnPlaySound, u"PlaySound", {0, 1}, {3069, 5740}),
    TaskFunction(kFnShowPicture, u"ShowPicture", {1, 2}, {3070, 5741}),
    TaskFunction(kFnFileBox, u"FileBox", {1, 2}, {3071, 5742}),
    TaskFunction(kFnRunApp, u"RunApp", {1, 2}, {3072, 5743}),
    TaskFunction(kFnListBox2, u"ListBox2", {2, 30}, {3073, 5744}),
    TaskFunction(kFnClearFormat, u"ClearFormat", {0, 0}, {0, 5745}),
    TaskFunction(kFnCellTask, u"CellTask", {2, 3}, {3092, 5746}),
    TaskFunction(kFnCopy, u"Copy", {0, 0}, {0, 5747}),
    TaskFunction(kFnPaste, u"Paste", {0, 4}, {3094, 5748}),
    TaskFunction(kFnIBrowser, u"IBrowser", {1, 2}, {3093, 5749}),
    // Added rows: each at the end, with the next id (kFirstAddedFunction on).
};
// The row count, which is also one past the highest id.
const int32_t kFunctionCount = int32_t(std::size(FunctionTable));

namespace {

// The same row count, used by the checks and lookups below.
constexpr int32_t kRows = int32_t(std::size(FunctionTable));

// The string ids the texts may take: argument help 3000-3999 but the undo
// descriptions (3074-3091), descriptions 5500-5999.
constexpr bool IsArgHelpId(uint16_t id) { return id >= 3000 && id < 4000 && !(id >= 3074 && id <= 3091); }
// For example, 5499 and 6000 both fail, while 5500 and 5999 pass.
constexpr bool IsDescriptionId(uint16_t id) { return id >= 5500 && id < 6000; }

// A name the lexer reads as one word: a letter, then letters and digits.
constexpr bool IsNameWord(const WCHAR* name) {
    // Only ASCII letters and digits are accepted, with a letter first. "Log10" passes; "10Log", an
    // empty name and null fail.
    auto letter = [](WCHAR c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    if (!name || !letter(name[0])) return false;
    for (int i = 1; name[i]; ++i)
        if (!letter(name[i]) && !(name[i] >= u'0' && name[i] <= u'9')) return false;
    return true;
}
// Raises ASCII a–z by subtracting 32 and leaves every other unit unchanged.
constexpr WCHAR Folded(WCHAR c) { return c >= u'a' && c <= u'z' ? WCHAR(c - 32) : c; }
// The names match only if both end at the same place. "Sum" against "Sumif" stops at index 3,
// where 0 meets 'i', so they differ.
constexpr bool SameName(const WCHAR* a, const WCHAR* b) {
    int i = 0;
    for (; a[i] && b[i]; ++i)
        if (Folded(a[i]) != Folded(b[i])) return false;
    return a[i] == b[i];
}

constexpr bool RowIsWellFormed(const FunctionEntry& e, int32_t index) {
    // Requiring id == index is what lets FunctionEntryAt and FunctionHandlerFor use the id
    // directly as an array index.
    if (e.id != index || e.minArgs > e.maxArgs) return false;
    const bool noFileNames =
        e.biffNumber == kNoBiffNumber && e.biffRefs == 0 && e.xlsx == XlsxName::None && !e.xlsxName;
    switch (e.kind) {
        case FunctionKind::WorksheetFunction:
            // The task category is kept for commands and task functions; a worksheet function must
            // fall in the range below it.
            if (!e.handler || !IsNameWord(e.name) || e.category < kCategoryMath || e.category >= kCategoryTask)
                return false;
            if (e.maxArgs > kMaxCallArguments || (e.argHelp && !IsArgHelpId(e.argHelp)) ||
                !IsDescriptionId(e.description))
                return false;
            // Rejects these names in any case, since they would clash with the boolean literals,
            // which the formula text writes as "true" and "false".
            if (SameName(e.name, u"true") || SameName(e.name, u"false")) return false;
            // A BIFF function is a function of Excel 2007, which .xlsx files
            // name as they are; refs only with a number.
            if (e.biffNumber != kNoBiffNumber &&
                (e.biffNumber < 0 || e.biffNumber >= kBiffFunctionNumbers || e.xlsx != XlsxName::Plain || e.xlsxName))
                return false;
            // Reference bits are allowed only on a row that has a BIFF number.
            if (e.biffNumber == kNoBiffNumber && e.biffRefs) return false;
            // A name of its own is allowed only with a file-name kind other than None.
            return e.xlsx != XlsxName::None || !e.xlsxName;
        case FunctionKind::InternalCommand:
            // An internal command carries nothing but its id and its fixed argument count.
            return !e.handler && !e.name && e.minArgs == e.maxArgs && e.category == kCategoryTask && !e.argHelp &&
                   !e.description && !e.isVolatile && noFileNames;
        case FunctionKind::TaskFunction:
            // A task function is named and described but has no handler, no file names and no
            // volatile mark.
            return !e.handler && IsNameWord(e.name) && e.category == kCategoryTask && e.maxArgs <= kMaxCallArguments &&
                   (!e.argHelp || IsArgHelpId(e.argHelp)) && IsDescriptionId(e.description) && !e.isVolatile &&
                   noFileNames;
    }
    // Reached only for a kind value outside the three handled above.
    return false;
}

// Every row in its place and well formed; no two names alike (ignoring
// case), no two descriptions, no two BIFF numbers. Each check gives the id
// of the first row that breaks it (-1: none), which gcc's message shows.
constexpr int32_t FirstMalformedRow() {
    // Returns the first failing row, so a failed static_assert points at the earliest bad row.
    for (int32_t i = 0; i < kRows; ++i)
        if (!RowIsWellFormed(FunctionTable[i], i)) return i;
    return -1;
}
constexpr int32_t FirstRowNamedAsAnEarlierOne() {
    // Compares every pair once; nameless rows (internal commands) are skipped on both sides. The
    // later row of a clashing pair is the one reported.
    for (int32_t j = 1; j < kRows; ++j)
        for (int32_t i = 0; i < j && FunctionTable[j].name; ++i)
            if (FunctionTable[i].name && SameName(FunctionTable[i].name, FunctionTable[j].name)) return j;
    return -1;
}
constexpr int32_t FirstRowSharingATextOrNumber() {
    for (int32_t j = 1; j < kRows; ++j) {
        const FunctionEntry& b = FunctionTable[j];
        for (int32_t i = 0; i < j; ++i) {
            const FunctionEntry& a = FunctionTable[i];
            // A description of 0 is never compared. The BIFF number 0, which Count uses, is
            // compared like any other number.
            if (b.description && a.description == b.description) return j;
            if (b.biffNumber != kNoBiffNumber && a.biffNumber == b.biffNumber) return j;
        }
    }
    return -1;
}
static_assert(FirstMalformedRow() == -1, "this row is out of its place or not well formed");
static_assert(FirstRowNamedAsAnEarlierOne() == -1, "this row has an earlier row's name");
static_assert(FirstRowSharingATextOrNumber() == -1, "this row has an earlier row's description or BIFF number");
// The first rows' places, which files and programs hold.
static_assert(FunctionTable[kFirstInternalCommand].kind == FunctionKind::InternalCommand &&
              FunctionTable[kFirstTaskFunction - 1].kind == FunctionKind::InternalCommand &&
              FunctionTable[kFirstTaskFunction].kind == FunctionKind::TaskFunction &&
              FunctionTable[kFirstAddedFunction - 1].kind == FunctionKind::TaskFunction);

// The handler op 2 calls for each id: the row's, or the one installed.
constexpr auto TableHandlers() {
    // The array is wrapped in a struct so that the constexpr function can return it by value.
    struct Handlers {
        FunctionHandler at[kRows];
    } h{};
    // Internal commands and task functions start out null here.
    for (int32_t i = 0; i < kRows; ++i) h.at[i] = FunctionTable[i].handler;
    return h;
}
// Writable so that handlers can be installed, and initialized by a constant expression before any
// code runs.
auto g_handlers = TableHandlers();

}  // namespace

// The bounds check also turns away negative ids.
const FunctionEntry* FunctionEntryAt(int32_t id) { return id >= 0 && id < kRows ? &FunctionTable[id] : nullptr; }

// False for an id with no row, as are the two kind tests below.
bool IsWorksheetFunction(int32_t id) {
    const FunctionEntry* e = FunctionEntryAt(id);
    return e && e->kind == FunctionKind::WorksheetFunction;
}

bool IsInternalCommand(int32_t id) {
    const FunctionEntry* e = FunctionEntryAt(id);
    return e && e->kind == FunctionKind::InternalCommand;
}

bool IsTaskFunction(int32_t id) {
    const FunctionEntry* e = FunctionEntryAt(id);
    return e && e->kind == FunctionKind::TaskFunction;
}

// A linear search that ignores case. The length must match exactly, so "Su" does not find "Sum".
// Nameless rows are skipped, and the uniqueness check leaves at most one match. Null or
// non-positive lengths give -1.
int32_t FindFunction(const WCHAR* name, int length) {
    if (!name || length <= 0) return -1;
    for (int32_t id = 0; id < kRows; ++id) {
        const WCHAR* n = FunctionTable[id].name;
        if (!n) continue;
        if (int(wcslen(n)) == length && _wcsnicmp(n, name, size_t(length)) == 0) return id;
    }
    return -1;
}

// The assert limits this to internal-command ids. The handler written here is what
// FunctionHandlerFor returns for the id from then on.
void SetCommandHandler(int32_t id, FunctionHandler handler) {
    assert(IsInternalCommand(id));
    g_handlers.at[id] = handler;
}

void SetTaskFunctionHandler(int32_t id, FunctionHandler handler) {
    assert(IsTaskFunction(id));
    g_handlers.at[id] = handler;
}

// Returns null for an id out of range, and for a command or task function whose handler has not
// been installed.
FunctionHandler FunctionHandlerFor(int32_t id) { return id >= 0 && id < kRows ? g_handlers.at[id] : nullptr; }

// In the table only Rand, Now and Today are marked volatile; an unknown id gives false.
bool IsVolatileFunction(int32_t id) {
    const FunctionEntry* e = FunctionEntryAt(id);
    return e && e->isVolatile;
}

// Internal commands are never callable, and task functions only in task mode. For If in the jump
// form, a count of kIfJumpFormBias + 3 becomes 3, which lies within If's 2 to 3.
bool IsCallableFunction(int32_t id, int32_t count, bool taskMode) {
    const FunctionEntry* e = FunctionEntryAt(id);
    if (!e || e->kind == FunctionKind::InternalCommand || (e->kind == FunctionKind::TaskFunction && !taskMode))
        return false;
    if (id == kFnIf && count > kIfJumpFormBias) count -= kIfJumpFormBias;
    return count >= e->minArgs && count <= e->maxArgs;
}

// Returning false from the visitor stops the scan at the first call whose id is at least first.
// The id is read from the operand right after the opcode. A null blob gives false.
bool CallsFunctionFrom(const uint8_t* blob, int32_t first) {
    if (!blob) return false;
    const uint8_t* code = CodeBlobCode(blob);
    bool calls = false;
    ForEachToken(code, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
        if (op == kOpCall && le::ReadU16(code + pos + 1) >= first) calls = true;
        return !calls;
    });
    return calls;
}

// Any category outside the table's set gets the general "functions" topic.
const WCHAR* FunctionCategoryHelpTopic(int32_t category) {
    switch (category) {
        case kCategoryMath: return u"fn_math_trig";
        case kCategoryStatistical: return u"fn_statistical";
        case kCategoryFinancial: return u"fn_financial";
        case kCategoryDate: return u"fn_date";
        case kCategoryLogical: return u"fn_logical";
        case kCategoryText: return u"fn_text";
        case kCategoryInformation: return u"fn_information";
        case kCategoryDatabase: return u"fn_database";
        case kCategoryTask: return u"fn_tasks";
        default: return u"functions";
    }
}
