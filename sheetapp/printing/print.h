// Printing: the Print command asks for margins and printer, breaks the active
// sheet into pages (scaled, or fitted to a number of pages, with the frozen
// title rows and columns repeated), paints each page with the grid painter's
// cell routines into the printer's device context, and adds a header and a
// footer built from codes such as the page number and the date. Set and
// Clear Print Area limit printing to a range.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/value.h"
#include "platform/gdi/gdi.h"
#include "platform/user/commdlg.h"
#include "sheetapp/window/printstate.h"

struct App;
struct Worksheet;
struct FontRec;

// One expanded header or footer section, without its terminating zero.
constexpr size_t kHeaderFooterMax = 1041;

PrintState& AppPrintState(App& app);

// The header and footer texts: the settings' (registry) values, so they
// outlast New and Open; empty means none.
std::u16string PrintHeaderText();
std::u16string PrintFooterText();
void SetPrintHeaderFooter(const std::u16string& header, const std::u16string& footer);

// The Print command.
void PrintWorkbook(App& app);
// The Print command after its dialog: `psd` as the page setup dialog
// returned it. False when nothing was printed.
bool PrintWithSetup(App& app, const PAGESETUPDLGW& psd);
// The document loop (StartDocW to EndDoc) into the printer DC of `state`.
// Prints every page into the printer DC; whether the document was kept.
bool PrintPages(App& app);
// Page Setup: the sheet's scaling, fit and titles, the App's gridlines and
// page order, and the header and footer texts.
void PageSetupSheet(App& app);
// A Page Setup number: its leading digits clamped to low..high.
uint32_t PrintSettingFromText(const WCHAR* text, uint32_t low, uint32_t high);
// Disables the main window and shows the modeless "Printing" dialog, whose
// Cancel stops the print between pages; the dialog, or null.
HWND StartPrintAbortDialog(App& app);
// What the platform's abort procedure answers now (true: stop), after
// handling the waiting messages.
bool PrintAbortRequested(App& app);
void SetPrintArea(App& app);
void ClearPrintArea(App& app);

// The text of section (0 left, 1 center, 2 right) of a header or footer for
// page `page` (from 1) of `pageCount`, written to out (room for outSize
// units with the zero); cut where it would overrun. Returns its length.
size_t ExpandHeaderFooter(int section, const WCHAR* text, int page, int pageCount, const WCHAR* path,
                          const WCHAR* sheetName, WCHAR* out, size_t outSize);

// ---- Pages -------------------------------------------------------------------------------------
// The geometry of the page being printed: `state` holds the body rectangle
// and resolution; these fill the scales, the counts and the page's first
// cells.
// The printer column ratio from a 10-point font measured in dc.
void MeasurePrinterColumnRatio(App& app, HDC dc, int dpiY);
void CountPages(App& app);
void MoveToPage(App& app, int page);
// The page's last body column and row.
int PageLastColumn(App& app, int firstColumn);
int PageLastRow(App& app, int firstRow);
// Paints the page's cells (titles and body) into dc.
void PaintPage(App& app, HDC dc);
// Draws the header and footer of page `page` (from 0).
void DrawHeaderFooter(App& app, HDC dc, int page);
// Renders page `page` (from 0) of the active sheet as a PNG at `dpi`, as it
// would print on A4 with margins of half an inch; for looking at pages.
bool WritePagePng(App& app, int page, int dpi, const std::string& path);

// The cell font while printing: the workbook font at the printer's
// resolution and the smaller of the two page scales.
HFONT CreatePrintCellFont(App& app, const FontRec& font);
// A column's width and a row's height on the page, in printer pixels.
int PageColumnWidth(App& app, int column);
int PageRowHeight(App& app, int row);
