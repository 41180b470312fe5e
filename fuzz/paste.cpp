// The private clipboard format pasted onto an open workbook: the reader's
// paste mode over a clipboard block holding the data, exactly as long as the
// data. Five bytes in front say how: the paste-special options, the target
// cell and sheet, an undo stream or none, and a selection the block may tile.
// A paste that was accepted is recalculated, so pasted programs run.
#include "engine/formula/recalc.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "fileio/native/native.h"
#include "fuzz/fuzz.h"
#include "engine/model/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    WorkbookDoc& doc = fuzz::ReceivingBook();
    fuzz::Input in(data, size);
    const uint8_t how = in.U8();
    doc.pasteSpecial.contents = how & 1;
    doc.pasteSpecial.formats = (how >> 1) & 1;
    doc.pasteSpecial.skipEmpty = (how >> 2) & 1;
    doc.pasteSpecial.resultsOnly = (how >> 3) & 1;
    const int column = in.U8();
    const int row = in.U16() % kRowCount;
    const uint8_t extent = in.U8();
    const int sheet = (how >> 5) & 1;
    Worksheet& target = *doc.sheets[sheet];
    WorkbookSetActiveSheet(doc, &target);
    fuzz::SelectFrom(target, column, row, extent);

    const CellPos at{int16_t(row), int16_t(column), int16_t(sheet)};
    fuzz::PasteClipboardBlock(in.Rest(), in.RestSize(), at, how & 0x40, [&](LoadContext& context) {
        context.noTiling = (how >> 4) & 1;
        if (LoadNative(doc, context)) RecalcAll(CurrentSession());
    });
    return 0;
}
