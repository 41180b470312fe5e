// The open workbook's number formats as display and input see them.
#include "engine/text/valuetext.h"
#include "engine/model/workbook.h"
#include "engine/model/session.h"

const NumberFormatTable* ActiveNumberFormats() {
    const WorkbookDoc* doc = CurrentSession().document;
    return doc ? &doc->numberFormats : nullptr;
}
