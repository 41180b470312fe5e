// The Pocket Excel reader on a whole file: the bytes are written to a ".pxl"
// file and opened as the Open command does, over a workbook that is already
// open. A workbook that opens is recalculated, so the translated formulas
// run.
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    fuzz::WriteDeviceFile(u"\\fuzz.pxl", data, size);
    fuzz::OpenOverWorkbook(u"\\fuzz.pxl", true);
    return 0;
}
