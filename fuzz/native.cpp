// The native workbook reader on a file: the bytes are written to a ".lu" file
// and opened as the Open command does, over a workbook that is already open.
// A password question is cancelled (native_password.cpp reads enciphered
// files). A refused file must leave the open workbook in place and nothing
// behind on the private heap; an accepted one is saved and must open again.
#include "engine/apperror.h"
#include "engine/fileutil.h"
#include "engine/heap.h"
#include "engine/workbook.h"
#include "fileio/workbook_file.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    WorkbookDoc* open = NewWorkbookDoc();
    WorkbookNew(*open, 1);
    fuzz::WriteDeviceFile(u"\\fuzz.lu", data, size);
    const size_t blocks = AppHeapBlockCount();
    if (!WorkbookOpen(u"\\fuzz.lu")) {
        if (TheDocument() != open) fuzz::Broken("a refused file replaced the open workbook");
        if (AppHeapBlockCount() != blocks) fuzz::Broken("a refused file left blocks on the private heap");
        return 0;
    }
    ClearAppError();
    WorkbookSave(*TheDocument(), u"\\saved.lu", kFileNative);
    if (AppErrorPending()) fuzz::Broken("an opened workbook cannot be saved");
    if (!WorkbookOpen(u"\\saved.lu")) fuzz::Broken("a saved workbook does not open again");
    return 0;
}
