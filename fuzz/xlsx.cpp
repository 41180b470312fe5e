// The .xlsx reader on a whole file: the bytes are written to an ".xlsx" file
// and opened as the Open command does (the zip package, its XML parts), over
// a workbook that is already open. A workbook that opens is recalculated, so
// the translated formulas run.
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    fuzz::WriteDeviceFile(u"\\fuzz.xlsx", data, size);
    fuzz::OpenOverWorkbook(u"\\fuzz.xlsx", true);
    return 0;
}
