#include "engine/formula/functable.h"

#include <cassert>

#include "engine/formula/functions/functions.h"
#include "platform/base/text.h"

// The one list of the functions: every worksheet function's handler is named
// here, by id. The internal commands' slots are null: the editing commands sit
// above the evaluator and install their handlers (InstallCommandHandlers). A
// slot with no handler, in the table or installed, stops the run as an
// invalid program does.
const FunctionEntry FunctionTable[kFunctionCount] = {
    {FnAbs, 1, 1, u"Abs", 3000, 5523, 2, false},                // 0
    {FnCount, 1, 30, u"Count", 3001, 5500, 3, false},           // 1
    {FnCountA, 1, 30, u"CountA", 3001, 5600, 3, false},         // 2
    {FnSum, 1, 30, u"Sum", 3001, 5504, 2, false},               // 3
    {FnProduct, 1, 30, u"Product", 3001, 5601, 2, false},       // 4
    {FnAverage, 1, 30, u"Average", 3001, 5505, 3, false},       // 5
    {FnMax, 1, 30, u"Max", 3001, 5507, 3, false},               // 6
    {FnMin, 1, 30, u"Min", 3001, 5506, 3, false},               // 7
    {FnSin, 1, 1, u"Sin", 3000, 5514, 2, false},                // 8
    {FnCos, 1, 1, u"Cos", 3000, 5515, 2, false},                // 9
    {FnTan, 1, 1, u"Tan", 3000, 5516, 2, false},                // 10
    {FnAtan, 1, 1, u"Atan", 3000, 5517, 2, false},              // 11
    {FnAsin, 1, 1, u"Asin", 3000, 5568, 2, false},              // 12
    {FnAcos, 1, 1, u"Acos", 3000, 5569, 2, false},              // 13
    {FnPi, 0, 0, u"Pi", 0, 5518, 2, false},                     // 14
    {FnLn, 1, 1, u"Ln", 3000, 5521, 2, false},                  // 15
    {FnLog10, 1, 1, u"Log10", 3000, 5522, 2, false},            // 16
    {FnSign, 1, 1, u"Sign", 3000, 5525, 2, false},              // 17
    {FnAnd, 1, 30, u"And", 3002, 5533, 6, false},               // 18
    {FnOr, 1, 30, u"Or", 3002, 5534, 6, false},                 // 19
    {FnNot, 1, 1, u"Not", 3003, 5535, 6, false},                // 20
    {FnCeiling, 2, 2, u"Ceiling", 3004, 5645, 2, false},        // 21
    {FnSqrt, 1, 1, u"Sqrt", 3000, 5519, 2, false},              // 22
    {FnExp, 1, 1, u"Exp", 3000, 5520, 2, false},                // 23
    {FnInt, 1, 1, u"Int", 3000, 5524, 2, false},                // 24
    {FnRound, 2, 2, u"Round", 3000, 5526, 2, false},            // 25
    {FnFv, 3, 5, u"Fv", 3005, 5546, 4, false},                  // 26
    {FnPmt, 3, 5, u"Pmt", 3006, 5548, 4, false},                // 27
    {FnIPmt, 4, 6, u"IPmt", 3007, 5598, 4, false},              // 28
    {FnNper, 3, 5, u"Nper", 3008, 5547, 4, false},              // 29
    {FnPPmt, 4, 6, u"PPmt", 3009, 5599, 4, false},              // 30
    {FnRate, 3, 6, u"Rate", 3010, 5549, 4, false},              // 31
    {FnPv, 3, 5, u"Pv", 3011, 5545, 4, false},                  // 32
    {FnVar, 1, 30, u"Var", 3001, 5543, 3, false},               // 33
    {FnVarP, 1, 30, u"VarP", 3001, 5606, 3, false},             // 34
    {FnStdev, 1, 30, u"Stdev", 3001, 5512, 3, false},           // 35
    {FnStdevP, 1, 30, u"StdevP", 3001, 5605, 3, false},         // 36
    {FnIf, 2, 3, u"If", 3013, 5501, 6, false},                  // 37
    {FnLen, 1, 1, u"Len", 3014, 5529, 7, false},                // 38
    {FnLeft, 1, 2, u"Left", 3017, 5578, 7, false},              // 39
    {FnRight, 1, 2, u"Right", 3017, 5579, 7, false},            // 40
    {FnExact, 2, 2, u"Exact", 3016, 5580, 7, false},            // 41
    {FnIsBlank, 1, 1, u"IsBlank", 3015, 5589, 8, false},        // 42
    {FnIsError, 1, 1, u"IsError", 3015, 5503, 8, false},        // 43
    {FnIsLogical, 1, 1, u"IsLogical", 3015, 5610, 8, false},    // 44
    {FnIsNumber, 1, 1, u"IsNumber", 3015, 5588, 8, false},      // 45
    {FnIsText, 1, 1, u"IsText", 3015, 5587, 8, false},          // 46
    {FnDate, 3, 3, u"Date", 3018, 5553, 5, false},              // 47
    {FnTime, 3, 3, u"Time", 3019, 5554, 5, false},              // 48
    {FnDay, 1, 1, u"Day", 3020, 5555, 5, false},                // 49
    {FnMonth, 1, 1, u"Month", 3020, 5556, 5, false},            // 50
    {FnYear, 1, 1, u"Year", 3020, 5557, 5, false},              // 51
    {FnWeekday, 1, 2, u"Weekday", 3022, 5558, 5, false},        // 52
    {FnHour, 1, 1, u"Hour", 3021, 5559, 5, false},              // 53
    {FnMinute, 1, 1, u"Minute", 3021, 5560, 5, false},          // 54
    {FnSecond, 1, 1, u"Second", 3021, 5561, 5, false},          // 55
    {FnSinh, 1, 1, u"Sinh", 3000, 5619, 2, false},              // 56
    {FnCosh, 1, 1, u"Cosh", 3000, 5620, 2, false},              // 57
    {FnTanh, 1, 1, u"Tanh", 3000, 5621, 2, false},              // 58
    {FnRadians, 1, 1, u"Radians", 3000, 5690, 2, false},        // 59
    {FnDegrees, 1, 1, u"Degrees", 3000, 5691, 2, false},        // 60
    {FnLog, 1, 2, u"Log", 3024, 5573, 2, false},                // 61
    {FnFloor, 2, 2, u"Floor", 3004, 5642, 2, false},            // 62
    {FnTrunc, 1, 2, u"Trunc", 3025, 5609, 2, false},            // 63
    {FnAsinh, 1, 1, u"Asinh", 3000, 5622, 2, false},            // 64
    {FnAcosh, 1, 1, u"Acosh", 3000, 5623, 2, false},            // 65
    {FnAtanh, 1, 1, u"Atanh", 3000, 5624, 2, false},            // 66
    {FnFact, 1, 1, u"Fact", 3000, 5602, 2, false},              // 67
    {FnPermut, 2, 2, u"Permut", 3026, 5656, 3, false},          // 68
    {FnCombin, 2, 2, u"Combin", 3026, 5633, 2, false},          // 69
    {FnLower, 1, 1, u"Lower", 3014, 5575, 7, false},            // 70
    {FnUpper, 1, 1, u"Upper", 3014, 5576, 7, false},            // 71
    {FnReplace, 4, 4, u"Replace", 3027, 5582, 7, false},        // 72
    {FnCode, 1, 1, u"Code", 3014, 5584, 7, false},              // 73
    {FnChar, 1, 1, u"Char", 3000, 5574, 7, false},              // 74
    {FnIsErr, 1, 1, u"IsErr", 3015, 5586, 8, false},            // 75
    {FnIsNA, 1, 1, u"IsNA", 3015, 5502, 8, false},              // 76
    {FnIsNonText, 1, 1, u"IsNonText", 3015, 5604, 8, false},    // 77
    {FnIsRef, 1, 1, u"IsRef", 3015, 5572, 8, false},            // 78
    {FnNA, 0, 0, u"NA", 0, 5510, 8, false},                     // 79
    {FnValue, 1, 1, u"Value", 3014, 5530, 7, false},            // 80
    {FnMid, 3, 3, u"Mid", 3028, 5528, 7, false},                // 81
    {FnRand, 0, 0, u"Rand", 0, 5552, 2, true},                  // 82
    {FnAtan2, 2, 2, u"Atan2", 3029, 5567, 2, false},            // 83
    {FnNpv, 2, 30, u"Npv", 3030, 5511, 4, false},               // 84
    {FnRoundUp, 2, 2, u"RoundUp", 3025, 5612, 2, false},        // 85
    {FnRoundDown, 2, 2, u"RoundDown", 3025, 5613, 2, false},    // 86
    {FnEven, 1, 1, u"Even", 3000, 5636, 2, false},              // 87
    {FnOdd, 1, 1, u"Odd", 3000, 5655, 2, false},                // 88
    {FnMod, 2, 2, u"Mod", 3031, 5536, 2, false},                // 89
    {FnFind, 2, 3, u"Find", 3032, 5585, 7, false},              // 90
    {FnSubstitute, 3, 4, u"Substitute", 3033, 5583, 7, false},  // 91
    {FnRept, 2, 2, u"Rept", 3034, 5527, 7, false},              // 92
    {FnProper, 1, 1, u"Proper", 3014, 5577, 7, false},          // 93
    {FnSyd, 4, 4, u"Syd", 3035, 5595, 4, false},                // 94
    {FnSln, 3, 3, u"Sln", 3036, 5594, 4, false},                // 95
    {FnDdb, 4, 5, u"Ddb", 3037, 5596, 4, false},                // 96
    {FnIrr, 1, 2, u"Irr", 3038, 5551, 4, false},                // 97
    {FnNow, 0, 0, u"Now", 0, 5562, 5, true},                    // 98
    {FnToday, 0, 0, u"Today", 0, 5616, 5, true},                // 99
    {FnVLookup, 3, 4, u"VLookup", 3040, 5571, 8, false},        // 100
    {FnHLookup, 3, 4, u"HLookup", 3039, 5570, 8, false},        // 101
    {FnPower, 2, 2, u"Power", 3041, 5689, 2, false},            // 102
    {FnCountblank, 1, 1, u"Countblank", 3042, 5695, 3, false},  // 103
    {FnColumns, 1, 1, u"Columns", 3042, 5564, 8, false},        // 104
    {FnRows, 1, 1, u"Rows", 3042, 5563, 8, false},              // 105
    {FnMatch, 2, 3, u"Match", 3044, 5705, 8, false},            // 106
    {FnN, 1, 1, u"N", 3015, 5591, 8, false},                    // 107
    {FnT, 1, 1, u"T", 3015, 5590, 7, false},                    // 108
    {FnDatevalue, 1, 1, u"Datevalue", 3014, 5592, 5, false},    // 109
    {FnTimevalue, 1, 1, u"Timevalue", 3014, 5593, 5, false},    // 110
    {FnDsum, 3, 3, u"Dsum", 3043, 5538, 9, false},              // 111
    {FnDcount, 3, 3, u"Dcount", 3043, 5537, 9, false},          // 112
    {FnDaverage, 3, 3, u"Daverage", 3043, 5539, 9, false},      // 113
    {FnDmin, 3, 3, u"Dmin", 3043, 5540, 9, false},              // 114
    {FnDmax, 3, 3, u"Dmax", 3043, 5541, 9, false},              // 115
    {FnDcounta, 3, 3, u"Dcounta", 3043, 5611, 9, false},        // 116
    {FnDproduct, 3, 3, u"Dproduct", 3043, 5706, 9, false},      // 117
    {FnDstdev, 3, 3, u"Dstdev", 3043, 5542, 9, false},          // 118
    {FnDvar, 3, 3, u"Dvar", 3043, 5544, 9, false},              // 119
    {FnDstdevp, 3, 3, u"Dstdevp", 3043, 5607, 9, false},        // 120
    {FnDvarp, 3, 3, u"Dvarp", 3043, 5608, 9, false},            // 121
    {FnDget, 3, 3, u"Dget", 3043, 5625, 9, false},              // 122
    {FnSumif, 2, 3, u"Sumif", 3045, 5693, 2, false},            // 123
    {FnCountif, 2, 2, u"Countif", 3046, 5694, 3, false},        // 124
    {FnIndex, 3, 4, u"Index", 3047, 5707, 8, false},            // 125
    {FnRow, 0, 1, u"Row", 3048, 5508, 8, false},                // 126
    {FnColumn, 0, 1, u"Column", 3048, 5509, 8, false},          // 127
    {nullptr, 4, 4, nullptr, 0, 0, 10, false},                  // 128
    {nullptr, 1, 1, nullptr, 0, 0, 10, false},                  // 129
    {nullptr, 4, 4, nullptr, 0, 0, 10, false},                  // 130
    {nullptr, 2, 2, nullptr, 0, 0, 10, false},                  // 131
    {nullptr, 2, 2, nullptr, 0, 0, 10, false},                  // 132
    {nullptr, 2, 2, nullptr, 0, 0, 10, false},                  // 133
    {nullptr, 2, 2, nullptr, 0, 0, 10, false},                  // 134
    {nullptr, 1, 1, nullptr, 0, 0, 10, false},                  // 135
    {nullptr, 1, 1, nullptr, 0, 0, 10, false},                  // 136
    {nullptr, 1, 1, nullptr, 0, 0, 10, false},                  // 137
    {nullptr, 4, 4, nullptr, 0, 0, 10, false},                  // 138
    {nullptr, 4, 4, nullptr, 0, 0, 10, false},                  // 139
    {nullptr, 4, 4, nullptr, 0, 0, 10, false},                  // 140
    {nullptr, 40, 40, nullptr, 0, 0, 10, false},                // 141
    {nullptr, 0, 0, nullptr, 0, 0, 10, false},                  // 142
    {nullptr, 8, 8, nullptr, 0, 0, 10, false},                  // 143
    {nullptr, 0, 0, nullptr, 0, 0, 10, false},                  // 144
    {nullptr, 0, 0, nullptr, 0, 0, 10, false},                  // 145
    {nullptr, 0, 0, nullptr, 0, 0, 10, false},                  // 146
    {nullptr, 0, 0, nullptr, 0, 0, 10, false},                  // 147
    {nullptr, 1, 1, nullptr, 0, 0, 10, false},                  // 148
    {nullptr, 0, 0, nullptr, 0, 0, 10, false},                  // 149
    {nullptr, 0, 0, nullptr, 0, 0, 10, false},                  // 150
    {nullptr, 0, 0, nullptr, 0, 0, 10, false},                  // 151
    {nullptr, 0, 0, nullptr, 0, 0, 10, false},                  // 152
    {nullptr, 1, 1, nullptr, 0, 0, 10, false},                  // 153
    {nullptr, 1, 1, nullptr, 0, 0, 10, false},                  // 154
    {nullptr, 6, 6, nullptr, 0, 0, 10, false},                  // 155
    {nullptr, 2, 2, nullptr, 0, 0, 10, false},                  // 156
    {nullptr, 0, 11, u"Chart", 3049, 5708, 10, false},          // 157
    {nullptr, 0, 1, u"Zoom", 3050, 5709, 10, false},            // 158
    {nullptr, 0, 1, u"Sel", 3051, 5710, 10, false},             // 159
    {nullptr, 1, 1, u"MsgBox", 3014, 5711, 10, false},          // 160
    {nullptr, 1, 1, u"YesNoBox", 3014, 5712, 10, false},        // 161
    {nullptr, 1, 9, u"Sort", 3054, 5713, 10, false},            // 162
    {nullptr, 2, 2, u"Set", 3055, 5714, 10, false},             // 163
    {nullptr, 2, 3, u"CellRef", 3056, 5715, 10, false},         // 164
    {nullptr, 4, 5, u"RangeRef", 3057, 5716, 10, false},        // 165
    {nullptr, 0, 0, u"ActiveCell", 0, 5717, 10, false},         // 166
    {nullptr, 0, 0, u"SheetsCount", 0, 5718, 10, false},        // 167
    {nullptr, 0, 1, u"ActiveSheet", 3059, 5719, 10, false},     // 168
    {nullptr, 0, 1, u"FreezeTitles", 3060, 5720, 10, false},    // 169
    {nullptr, 0, 1, u"FindDialog", 0, 5721, 10, false},         // 170
    {nullptr, 0, 1, u"LastRow", 3061, 5722, 10, false},         // 171
    {nullptr, 0, 1, u"LastCol", 3062, 5723, 10, false},         // 172
    {nullptr, 0, 1, u"RowHide", 3063, 5724, 10, false},         // 173
    {nullptr, 0, 1, u"ColHide", 3063, 5725, 10, false},         // 174
    {nullptr, 0, 1, u"RowHeight", 3064, 5726, 10, false},       // 175
    {nullptr, 0, 1, u"ColWidth", 3065, 5727, 10, false},        // 176
    {nullptr, 0, 1, u"Modified", 3060, 5728, 10, false},        // 177
    {nullptr, 1, 1, u"InsertCells", 3066, 5729, 10, false},     // 178
    {nullptr, 1, 1, u"DeleteCells", 3066, 5730, 10, false},     // 179
    {nullptr, 0, 0, u"Clear", 0, 5731, 10, false},              // 180
    {nullptr, 1, 1, u"InputBox", 3014, 5732, 10, false},        // 181
    {nullptr, 2, 2, u"ListBox", 3067, 5733, 10, false},         // 182
    {nullptr, 0, 0, u"Return", 0, 5734, 10, false},             // 183
    {nullptr, 0, 1, u"FullScreen", 3060, 5735, 10, false},      // 184
    {nullptr, 1, 1, u"Filter", 3060, 5736, 10, false},          // 185
    {nullptr, 1, 1, u"FormatPainter", 3042, 5737, 10, false},   // 186
    {nullptr, 1, 1, u"SheetName", 3068, 5738, 10, false},       // 187
    {nullptr, 0, 1, u"TopLeftCell", 3048, 5739, 10, false},     // 188
    {nullptr, 0, 1, u"PlaySound", 3069, 5740, 10, false},       // 189
    {nullptr, 1, 2, u"ShowPicture", 3070, 5741, 10, false},     // 190
    {nullptr, 1, 2, u"FileBox", 3071, 5742, 10, false},         // 191
    {nullptr, 1, 2, u"RunApp", 3072, 5743, 10, false},          // 192
    {nullptr, 2, 30, u"ListBox2", 3073, 5744, 10, false},       // 193
    {nullptr, 0, 0, u"ClearFormat", 0, 5745, 10, false},        // 194
    {nullptr, 2, 3, u"CellTask", 3092, 5746, 10, false},        // 195
    {nullptr, 0, 0, u"Copy", 0, 5747, 10, false},               // 196
    {nullptr, 0, 4, u"Paste", 3094, 5748, 10, false},           // 197
    {nullptr, 1, 2, u"IBrowser", 3093, 5749, 10, false},        // 198
};

const FunctionEntry* FunctionEntryAt(int32_t id) {
    return id >= 0 && id < kFunctionCount ? &FunctionTable[id] : nullptr;
}

int32_t FindFunction(const WCHAR* name, int length) {
    if (!name || length <= 0) return -1;
    for (int32_t id = 0; id < kFunctionCount; ++id) {
        const WCHAR* n = FunctionTable[id].name;
        if (!n) continue;
        if (int(wcslen(n)) == length && _wcsnicmp(n, name, size_t(length)) == 0) return id;
    }
    return -1;
}

namespace {

// Handlers installed for the internal commands and the task functions.
FunctionHandler g_installedHandlers[kFunctionCount - kFirstInternalCommand] = {};

}  // namespace

void SetCommandHandler(int32_t id, FunctionHandler handler) {
    assert(id >= kFirstInternalCommand && id < kFirstTaskFunction);
    g_installedHandlers[id - kFirstInternalCommand] = handler;
}

void SetTaskFunctionHandler(int32_t id, FunctionHandler handler) {
    assert(id >= kFirstTaskFunction && id < kFunctionCount);
    g_installedHandlers[id - kFirstInternalCommand] = handler;
}

FunctionHandler FunctionHandlerFor(int32_t id) {
    const FunctionEntry* entry = FunctionEntryAt(id);
    if (!entry) return nullptr;
    if (!entry->handler && id >= kFirstInternalCommand) return g_installedHandlers[id - kFirstInternalCommand];
    return entry->handler;
}

bool IsVolatileFunction(int32_t id) {
    const FunctionEntry* e = FunctionEntryAt(id);
    return e && e->isVolatile;
}

bool IsCallableFunction(int32_t id, int32_t count, bool taskMode) {
    const FunctionEntry* e = FunctionEntryAt(id);
    if (!e || !e->name) return false;
    if (id >= kFirstInternalCommand && !taskMode) return false;
    if (id == kFnIf && count > kIfJumpFormBias) count -= kIfJumpFormBias;
    return count >= e->minArgs && count <= e->maxArgs;
}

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
