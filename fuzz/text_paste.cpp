// Tab-separated clipboard text pasted onto an open workbook, over a clipboard
// block exactly as long as the text (UTF-16; it need not end in a NUL). Four
// bytes in front give the target cell and a selection the paste replaces.
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "fileio/text/textio.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    WorkbookDoc& doc = fuzz::ReceivingBook();
    fuzz::Input in(data, size);
    const int column = in.U8();
    const int row = in.U16() % kRowCount;
    const uint8_t extent = in.U8();
    Worksheet& target = *doc.activeSheet;
    fuzz::SelectFrom(target, column, row, extent);

    const CellPos at{int16_t(row), int16_t(column), int16_t(target.index)};
    fuzz::PasteClipboardBlock(in.Rest(), in.RestSize(), at, true,
                              [&](LoadContext& context) { PasteText(doc, context); });
    return 0;
}
