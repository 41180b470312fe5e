// The native workbook reader on a file: the bytes are written to a ".lu" file
// and opened as the Open command does, over a workbook that is already open.
// A password question is cancelled (native_password.cpp reads enciphered
// files). A workbook that opened is saved and must open again.
#include "engine/model/apperror.h"
#include "engine/model/fileutil.h"
#include "engine/model/workbook.h"
#include "fileio/workbook_file.h"
#include "fuzz/fuzz.h"
#include "engine/model/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    fuzz::WriteDeviceFile(u"\\fuzz.lu", data, size);
    if (!fuzz::OpenOverWorkbook(u"\\fuzz.lu", true)) return 0;
    ClearAppError();
    WorkbookSave(*CurrentSession().document, u"\\saved.lu", kFileNative);
    if (AppErrorPending()) fuzz::Broken("an opened workbook cannot be saved");
    if (!WorkbookOpen(u"\\saved.lu")) fuzz::Broken("a saved workbook does not open again");
    return 0;
}
