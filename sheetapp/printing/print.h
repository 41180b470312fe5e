// Printing: the Print command asks for margins and printer, breaks the active
// sheet into pages (scaled, or fitted to a number of pages, with the frozen
// title rows and columns repeated), paints each page with the grid painter's
// cell routines into the printer's device context, and adds a header and a
// footer built from codes such as the page number and the date. Set and
// Clear Print Area limit printing to a range.
//
// Printing works on three parts of the App together, handed as one Printing:
// the view, whose active sheet it prints and whose window it disables while
// it prints; the print state (window/printstate.h); and the paint cache the
// cells are painted with (window/paintcache.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/value.h"
#include "platform/gdi/gdi.h"
#include "platform/user/commdlg.h"
#include "sheetapp/window/printstate.h"

struct FontRec;
struct PaintCache;
struct View;
struct Worksheet;

// One expanded header or footer section, without its terminating zero.
constexpr size_t kHeaderFooterMax = 1041;

struct Printing {
    View& view;
    PrintState& state;
    PaintCache& cache;
};

// The header and footer texts: the settings' (registry) values, so they
// outlast New and Open; empty means none.
std::u16string PrintHeaderText();
std::u16string PrintFooterText();
void SetPrintHeaderFooter(const std::u16string& header, const std::u16string& footer);

// The Print command.
void PrintWorkbook(Printing& print);
// The Print command after its dialog: `psd` as the page setup dialog
// returned it. False when nothing was printed.
bool PrintWithSetup(Printing& print, const PAGESETUPDLGW& psd);
// The document loop (StartDocW to EndDoc) into the printer DC of `state`.
// Prints every page into the printer DC; whether the document was kept.
bool PrintPages(Printing& print);
// Page Setup: the sheet's scaling, fit and titles, the print state's
// gridlines and page order, and the header and footer texts.
void PageSetupSheet(Printing& print);
// A Page Setup number: its leading digits clamped to low..high.
uint32_t PrintSettingFromText(const WCHAR* text, uint32_t low, uint32_t high);
// Disables the main window and shows the modeless "Printing" dialog, whose
// Cancel stops the print between pages; the dialog, or null. The dialog is
// handed `print`, which outlives it: the print's end takes it down.
HWND StartPrintAbortDialog(Printing& print);
// What the platform's abort procedure answers now (true: stop), after
// handling the waiting messages.
bool PrintAbortRequested(PrintState& state);
void SetPrintArea(View& view);
void ClearPrintArea(View& view);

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
void MeasurePrinterColumnRatio(Printing& print, HDC dc, int dpiY);
void CountPages(Printing& print);
void MoveToPage(Printing& print, int page);
// The page's last body column and row.
int PageLastColumn(Printing& print, int firstColumn);
int PageLastRow(Printing& print, int firstRow);
// Paints the page's cells (titles and body) into dc.
void PaintPage(Printing& print, HDC dc);
// Draws the header and footer of page `page` (from 0).
void DrawHeaderFooter(Printing& print, HDC dc, int page);
// Renders page `page` (from 0) of the active sheet as a PNG at `dpi`, as it
// would print on A4 with margins of half an inch; for looking at pages.
bool WritePagePng(Printing& print, int page, int dpi, const std::string& path);

// The cell font while printing: the workbook font at the printer's
// resolution and the smaller of the two page scales.
HFONT CreatePrintCellFont(Printing& print, const FontRec& font);
// A column's width and a row's height on the page, in printer pixels.
int PageColumnWidth(Printing& print, int column);
int PageRowHeight(Printing& print, int row);
