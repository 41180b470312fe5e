/*
 * Reads the workbook and its active sheet through the session at each call, giving null when
 * either is absent. SessionOf requires a session.
 */
#include "sheetapp/window/bookwindow.h"

#include "engine/model/session.h"
#include "engine/model/workbook.h"

WorkbookDoc* SessionWorkbook::Get() const { return session ? session->document : nullptr; }

Worksheet* ActiveSheetOf(const BookWindow& book) { return book.doc ? book.doc->activeSheet : nullptr; }

Session& SessionOf(const BookWindow& book) { return *book.doc.session; }
