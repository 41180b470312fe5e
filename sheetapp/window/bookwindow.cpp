#include "sheetapp/window/bookwindow.h"

#include "engine/model/workbook.h"

Worksheet* ActiveSheetOf(const BookWindow& book) { return book.doc ? book.doc->activeSheet : nullptr; }
