// Where op 2 finds a function's handler: the function table's own entry when
// it has one, else the library's table below, which each group of functions
// fills as it is written.
#include "engine/evaluator.h"
#include "engine/functable.h"
#include "engine/mathfuncs.h"
#include "engine/opcodes.h"

namespace {

// One handler slot per function id; slots left unassigned stay null from the value-initialised
// table.
struct LibraryTable {
    FunctionHandler handlers[kFunctionCount];
};

// Built at compile time as a constant. Ids not assigned here, such as 26 to 32, keep a null
// handler.
constexpr LibraryTable MakeLibrary() {
    LibraryTable t{};
    FunctionHandler* h = t.handlers;
    h[0] = FnAbs;
    h[1] = FnCount;
    h[2] = FnCountA;
    h[3] = FnSum;
    h[4] = FnProduct;
    h[5] = FnAverage;
    h[6] = FnMax;
    h[7] = FnMin;
    h[8] = FnSin;
    h[9] = FnCos;
    h[10] = FnTan;
    h[11] = FnAtan;
    h[12] = FnAsin;
    h[13] = FnAcos;
    h[14] = FnPi;
    h[15] = FnLn;
    h[16] = FnLog10;
    h[17] = FnSign;
    h[18] = FnAnd;
    h[19] = FnOr;
    h[20] = FnNot;
    h[21] = FnCeiling;
    h[22] = FnSqrt;
    h[23] = FnExp;
    h[24] = FnInt;
    h[25] = FnRound;
    h[33] = FnVar;
    h[34] = FnVarP;
    h[35] = FnStdev;
    h[36] = FnStdevP;
    h[37] = FnIf;
    h[56] = FnSinh;
    h[57] = FnCosh;
    h[58] = FnTanh;
    h[59] = FnRadians;
    h[60] = FnDegrees;
    h[61] = FnLog;
    h[62] = FnFloor;
    h[63] = FnTrunc;
    h[64] = FnAsinh;
    h[65] = FnAcosh;
    h[66] = FnAtanh;
    h[67] = FnFact;
    h[68] = FnPermut;
    h[69] = FnCombin;
    h[82] = FnRand;
    h[83] = FnAtan2;
    h[85] = FnRoundUp;
    h[86] = FnRoundDown;
    h[87] = FnEven;
    h[88] = FnOdd;
    h[89] = FnMod;
    h[102] = FnPower;
    h[103] = FnCountblank;
    return t;
}

constexpr LibraryTable kLibrary = MakeLibrary();

}  // namespace

// An id with no table entry gives null. Otherwise the entry's own handler wins, and the library
// slot is used only when the entry has none; that slot may itself be null. Example: an entry for
// id 3 without a handler yields FnSum.
FunctionHandler FunctionHandlerFor(int32_t id) {
    const FunctionEntry* entry = FunctionEntryAt(id);
    if (!entry) return nullptr;
    return entry->handler ? entry->handler : kLibrary.handlers[id];
}
