#include "sheetapp/window/view.h"

#include "engine/model/workbook.h"
#include "sheetapp/window/tabbar.h"
#include "sheetapp/window/uielement.h"

View::View() = default;
View::~View() = default;

Worksheet* ActiveSheetOf(const View& view) { return view.doc ? view.doc->activeSheet : nullptr; }
