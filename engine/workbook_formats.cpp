// The open workbook's number formats as display and input see them.
//
// STAND-IN until the workbook document is in the tree: a table that tests
// install with SetActiveNumberFormats. Replaced by the document's table.
#include "engine/cellinput.h"

namespace {
const NumberFormatTable* g_active = nullptr;
}

void SetActiveNumberFormats(const NumberFormatTable* table) { g_active = table; }
const NumberFormatTable* ActiveNumberFormats() { return g_active; }
