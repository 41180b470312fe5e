// The open workbook's number formats as display and input see them.
#include "engine/text/valuetext.h"
#include "engine/model/workbook.h"

const NumberFormatTable* ActiveNumberFormats() {
    const WorkbookDoc* doc = TheDocument();
    return doc ? &doc->numberFormats : nullptr;
}
