// The open workbook's number formats as display, input and the format
// commands see them.
#include "engine/text/valuetext.h"
#include "engine/model/workbook.h"

const NumberFormatTable* ActiveNumberFormats() {
    const WorkbookDoc* doc = TheDocument();
    return doc ? &doc->numberFormats : nullptr;
}

void AddDefaultNumberFormats(WorkbookDoc& doc) {
    doc.lastBuiltInFormat = AppendDefaultNumberFormats(doc.numberFormats, TheLocale());
}

bool IsUserNumberFormat(const WorkbookDoc& doc, int32_t index) { return index > doc.lastBuiltInFormat; }

bool DeleteNumberFormat(WorkbookDoc& doc, int32_t index) {
    return DeleteNumberFormatFrom(doc.numberFormats, doc.styles, doc.lastBuiltInFormat, index);
}
