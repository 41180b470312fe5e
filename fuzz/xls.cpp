// The Excel reader on a whole file: the bytes are written to an ".xls" file
// and opened as the Open command does (compound file, then the BIFF5 or
// BIFF8 workbook stream), over a workbook that is already open. A workbook
// that opens is recalculated, so the translated formulas run.
#include "engine/recalc.h"
#include "engine/workbook.h"
#include "fileio/workbook_file.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    WorkbookDoc* open = NewWorkbookDoc();
    WorkbookNew(*open, 1);
    fuzz::WriteDeviceFile(u"\\fuzz.xls", data, size);
    if (!WorkbookOpen(u"\\fuzz.xls")) {
        if (TheDocument() != open) fuzz::Broken("a refused file replaced the open workbook");
        return 0;
    }
    RecalcAll(TheRecalcChain());
    return 0;
}
