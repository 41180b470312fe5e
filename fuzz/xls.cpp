// The Excel reader on a whole file: the bytes are written to an ".xls" file
// and opened as the Open command does (compound file, then the BIFF5 or
// BIFF8 workbook stream), over a workbook that is already open. A workbook
// that opens is recalculated, so the translated formulas run.
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    fuzz::WriteDeviceFile(u"\\fuzz.xls", data, size);
    fuzz::OpenOverWorkbook(u"\\fuzz.xls", true);
    return 0;
}
