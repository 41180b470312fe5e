/*
 * Prints the active sheet. PrintWorkbook shows the page setup dialog. PrintWithSetup turns the
 * margins and printer from that dialog into a device context and a body rectangle. CountPages then
 * chooses the scales and records where each page starts, and PrintPages runs the document, moving
 * to each page, drawing its header and footer and painting its cells block by block. The page
 * geometry lives in the shared PrintState: CountPages must run before MoveToPage and PaintPage,
 * which read the scales and break lists it leaves. The header and footer texts are kept in the
 * registry settings key. WritePagePng runs the same page steps into an A4 bitmap.
 */
#include "sheetapp/printing/print.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/edit/context.h"
#include "engine/text/datetime.h"
#include "engine/model/fileutil.h"
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "engine/text/valuetext.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/registry.h"
#include "platform/user/dialog.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/appdialog.h"
#include "sheetapp/grid/paint.h"
#include "sheetapp/window/paintcache.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/settings.h"
#include "sheetapp/window/programname.h"
#include "sheetapp/window/bookwindow.h"
#include "engine/model/session.h"

namespace {

// String resource id of the workbook name that &F shows when the workbook has no path.
constexpr int kBookNameString = 2590;
// Colour handed to the cell paint pass in PaintBlock for a printed page.
constexpr COLORREF kPrintGridColour = RGB(0x80, 0x80, 0x80);
// Fitting lowers a scale in these steps, never below the floor.
constexpr int kFitScaleStep = 2;
// Starting from 100, fitting tries 98, 96 and so on down to 30, which is at most 35 recounts per
// axis.
constexpr int kFitScaleFloor = 30;
// Caps the list of row breaks at this many pages down; the column breaks have no cap.
constexpr int kMaxPagesDown = 9999;

// Value names under kSettingsKey in HKEY_LOCAL_MACHINE.
const char16_t* const kHeaderValue = u"PrintHeader";
const char16_t* const kFooterValue = u"PrintFooter";

// Gives an empty text when the key cannot be opened, when the value is missing, or when it is not
// REG_SZ.
std::u16string ReadSettingText(const char16_t* name) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    // At most 127 characters of text; a longer value, or one of another
    // type, reads as none (the platform refuses to cut it).
    WCHAR buffer[128] = {};
    // The size leaves one WCHAR free, so a value that fills the room still has space for its
    // terminating zero.
    DWORD type = 0, size = sizeof buffer - sizeof(WCHAR);
    std::u16string text;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        // The size is in bytes: a stored value of 20 bytes is terminated at index 10, even if it
        // was stored without a zero of its own.
        buffer[std::min<size_t>(size / sizeof(WCHAR), 127)] = 0;
        text = buffer;
    }
    RegCloseKey(key);
    return text;
}

void WriteSettingText(HKEY key, const char16_t* name, const std::u16string& text) {
    // An empty text deletes the value, so reading it back gives empty through the missing-value
    // path.
    if (text.empty()) {
        RegDeleteValueW(key, name);
        return;
    }
    // The byte count includes the terminating zero: 5 characters give 12 bytes.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * sizeof(WCHAR)));
}

// The result of ActiveSheetOf is dereferenced without a check, so every helper below needs an
// active sheet.
Worksheet& Sheet(Printing& print) { return *ActiveSheetOf(BookOf(print.view)); }

// Frozen panes repeat as titles only when the sheet asks for print titles.
bool TitleColumns(const Worksheet& s) { return s.print.printTitles && s.columnsFrozen; }
bool TitleRows(const Worksheet& s) { return s.print.printTitles && s.rowsFrozen; }

// The last printed column and row: the print area's, or the data's.
int LastPrintedColumn(const Worksheet& s) {
    // With no print area, this is the last column holding a value; a negative answer becomes
    // column 0.
    return s.print.printAreaSet ? s.print.printArea.col2 : std::max(0, SheetLastValueColumn(s));
}
int LastPrintedRow(const Worksheet& s) {
    return s.print.printAreaSet ? s.print.printArea.row2 : std::max(0, SheetLastValueRow(s, -1));
}

int FirstBodyColumn(const Worksheet& s) {
    const int area = s.print.printAreaSet ? s.print.printArea.col1 : 0;
    // With title columns, the body starts after the frozen columns, or at the area's start if that
    // lies further right. Frozen 0..2 with an area starting at 1 gives a body from column 3.
    if (TitleColumns(s)) return std::max<int>(s.lastFrozenColumn + 1, area);
    return area;
}
int FirstBodyRow(const Worksheet& s) {
    const int area = s.print.printAreaSet ? s.print.printArea.row1 : 0;
    if (TitleRows(s)) return std::max<int>(s.lastFrozenRow + 1, area);
    return area;
}

// Zero without title columns. Otherwise it is the scaled width of every frozen column, which each
// page reserves at its left.
int TitleColumnsWidth(Printing& print) {
    const Worksheet& s = Sheet(print);
    int w = 0;
    if (TitleColumns(s))
        for (int c = s.firstFrozenColumn; c <= s.lastFrozenColumn; ++c) w += PageColumnWidth(print, c);
    return w;
}
int TitleRowsHeight(Printing& print) {
    const Worksheet& s = Sheet(print);
    int h = 0;
    if (TitleRows(s))
        for (int r = s.firstFrozenRow; r <= s.lastFrozenRow; ++r) h += PageRowHeight(print, r);
    return h;
}

// The page breaks along one axis: the first cell of each page, from
// `first` until a page reaches `last` (or the sheet's end), at most
// `maxPages` of them. Kept in `firsts`, so that moving to a page is a look-up.
template <typename LastOnPage>
int CountPagesAlong(std::vector<int32_t>& firsts, int first, int last, int end, size_t maxPages,
                    LastOnPage lastOnPage) {
    // The first page always exists, so the count is at least 1.
    firsts.assign(1, first);
    while (firsts.size() < maxPages) {
        const int onPage = lastOnPage(firsts.back());
        // The walk stops once a page reaches `last`, or the sheet's final cell. Pages ending at 4,
        // 9 and 14 with last 11 give firsts {0, 5, 10} and a count of 3.
        if (onPage >= last || onPage >= end) break;
        firsts.push_back(onPage + 1);
    }
    return int(firsts.size());
}
int CountAcross(Printing& print) {
    const Worksheet& s = Sheet(print);
    // SIZE_MAX leaves the columns uncapped. The lambda reads the current horizontal scale, so each
    // recount in FitScale rebuilds the list at the new scale.
    return CountPagesAlong(print.state.pageFirstColumns, FirstBodyColumn(s), LastPrintedColumn(s), kLastColumn,
                           SIZE_MAX, [&](int c) { return PageLastColumn(print, c); });
}
int CountDown(Printing& print) {
    const Worksheet& s = Sheet(print);
    return CountPagesAlong(print.state.pageFirstRows, FirstBodyRow(s), LastPrintedRow(s), kLastRow, kMaxPagesDown,
                           [&](int r) { return PageLastRow(print, r); });
}

// The first cell along one axis of the page `index` pages on: the break
// CountPages found, walking on from the last of them for a page past those.
template <typename LastOnPage>
int32_t PageFirstAlong(const std::vector<int32_t>& firsts, int32_t first, int index, int32_t end,
                       LastOnPage lastOnPage) {
    // Pages already counted are read from the list; beyond its end, the walk goes on from the last
    // known break. With firsts {0, 5, 10} and index 4, known is 2, first becomes 10, and two more
    // pages are walked.
    if (!firsts.empty()) {
        const int known = std::min(index, int(firsts.size()) - 1);
        first = firsts[size_t(known)];
        index -= known;
    }
    for (int i = 0; i < index && first < end; ++i) first = lastOnPage(first) + 1;
    // Clamped so that a walk past the sheet stops at its last cell.
    return std::min(first, end);
}

// Lowers a scale until the count fits or the floor is reached; the count
// is the one made at the scale that stays, so no page is left blank.
template <typename Count>
int FitScale(uint32_t& scale, uint32_t limit, Count count) {
    // The count reads the scale through the page geometry (`scale` is the sheet's own setting).
    // With limit 2 and 3 pages at 100, it tries 98, 96 and so on until 2 pages fit or the scale
    // reaches 30.
    int pages = count();
    while (uint32_t(pages) > limit && scale > uint32_t(kFitScaleFloor)) {
        scale = std::max<uint32_t>(scale - kFitScaleStep, kFitScaleFloor);
        pages = count();
    }
    return pages;
}

HFONT CreateHeaderFooterFont(int dpiY) {
    LOGFONTW lf{};
    // A negative height asks for the character height of a 10-point font at this resolution: 300
    // dpi gives -41.
    lf.lfHeight = -(dpiY * 10) / 72;
    lf.lfWeight = 400;
    lf.lfCharSet = 1;
    lf.lfPitchAndFamily = 0x22;
    // The size of the literal includes its zero, so the face name ends terminated.
    std::memcpy(lf.lfFaceName, u"Tahoma", sizeof u"Tahoma");
    return CreateFontIndirectW(&lf);
}

// Paints `block` with its top-left corner at (x, y).
void PaintBlock(Printing& print, HDC dc, CellRange block, int x, int y) {
    Worksheet& sheet = Sheet(print);
    const PrintState& st = print.state;
    // The block is cut to the print area's right and bottom, then to the sheet's edge. A block
    // left empty by this paints nothing.
    if (sheet.print.printAreaSet) {
        block.col2 = std::min(block.col2, sheet.print.printArea.col2);
        block.row2 = std::min(block.row2, sheet.print.printArea.row2);
    }
    block.col2 = int16_t(std::min<int>(block.col2, kLastColumn));
    block.row2 = int16_t(std::min<int>(block.row2, kLastRow));
    if (block.col1 > block.col2 || block.row1 > block.row2) return;

    // Widths are cached for every column from 0, not just the block's columns, because the
    // overflow start and the right-to-left walk below index columns left of the block. Each width
    // is capped to fit int16_t.
    for (int c = 0; c <= block.col2; ++c)
        print.cache.rowWidths[c] = int16_t(std::min(PageColumnWidth(print, c), 32767));
    int right = x;
    for (int c = block.col1; c <= block.col2; ++c) right += print.cache.rowWidths[c];
    int bottom = y;
    for (int r = block.row1; r <= block.row2; ++r) bottom += PageRowHeight(print, r);
    // Right and bottom are inclusive: one less than the summed edges.
    const RECT rect{x, y, right - 1, bottom - 1};
    // The clip reaches 2 pixels past each side and 1 below. SelectClipRgn copies the region, so it
    // can be deleted at once.
    HRGN clip = CreateRectRgn(rect.left - 2, rect.top, rect.right + 2, rect.bottom + 1);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);

    // The cell routines read showGridlines from the sheet, so it takes the print's setting while
    // the block is painted and gets the screen value back at the end.
    const uint8_t screenGridlines = sheet.showGridlines;
    sheet.showGridlines = st.printGridlines ? 1 : 0;
    const CellPaintPass pass(print.cache, dc, kPrintGridColour);
    if (st.printGridlines) {
        // With gridlines on, the block's left and top edges are drawn here, one pixel wide, with
        // the DC's current brush.
        PatBlt(dc, rect.left, rect.top, 1, rect.bottom - rect.top + 1, PATCOPY);
        PatBlt(dc, rect.left, rect.top, rect.right - rect.left + 1, 1, PATCOPY);
    }

    int top = y;
    // Left edge of the block's last column. Each row's cells are painted from there leftwards,
    // stepping by the width of the column to the left.
    const int lastCellLeft = right - print.cache.rowWidths[block.col2];
    for (int r = block.row1; r <= block.row2; ++r) {
        const RECT rowRect{x, top, right, top + PageRowHeight(print, r)};
        top = rowRect.bottom;
        // A hidden row (filtered out, or hidden by hand) takes no room, and
        // nothing of it may reach the page: its texts, drawn into a row of no
        // height, would stand out of it and go into the PDF's text.
        if (rowRect.bottom <= rowRect.top) continue;
        int first = block.col1;
        if (const RowRecord* row = SheetRowRecord(sheet, r)) {
            // A text left of the block may overflow into it.
            if (block.col1 > row->firstColumn && !SheetCellHasValue(sheet, block.col1, r)) {
                const int previous = RowPrevValueColumn(row, block.col1);
                if (previous >= 0) first = previous;
            }
        }
        // Styles are loaded from that start to one column past the block, within the sheet.
        for (int c = first; c <= std::min<int>(block.col2 + 1, kLastColumn); ++c)
            print.cache.rowStyles[c] = int16_t(SheetCellStyle(sheet, c, r));
        FillCellBackgrounds(print.view, print.cache, dc, block, rowRect);
        RECT cell{lastCellLeft, rowRect.top, lastCellLeft + print.cache.rowWidths[block.col2], rowRect.bottom};
        for (int c = block.col2; c >= first; --c) {
            PaintCell(print.view, print.cache, dc, c, r, cell);
            if (c > 0) cell.left -= print.cache.rowWidths[c - 1];
        }
        PaintCellBorders(print.view, print.cache, dc, r, block, rowRect);
    }
    sheet.showGridlines = screenGridlines;
    SelectClipRgn(dc, nullptr);
}

// Text of a DEVNAMES block at a character offset (the block's own bounds).
std::u16string DevNamesText(const char16_t* names, size_t units, size_t offset) {
    std::u16string s;
    // Stops at a zero, at the block's end, or at 259 characters. An offset past the block gives an
    // empty name.
    for (size_t i = offset; i < units && names[i] && s.size() < 259; ++i) s.push_back(names[i]);
    return s;
}

// The printer DC the dialog's DEVNAMES and DEVMODE name; null when they do
// not name one.
HDC CreatePrinterDc(const PAGESETUPDLGW& psd) {
    // Either handle missing, or a DEVNAMES block smaller than its header, gives null.
    if (!psd.hDevNames || !psd.hDevMode) return nullptr;
    const SIZE_T bytes = LocalSize(psd.hDevNames);
    if (bytes < sizeof(DEVNAMES)) return nullptr;
    const auto* names = static_cast<const char16_t*>(LocalLock(psd.hDevNames));
    if (!names) return nullptr;
    DEVNAMES head;
    // The header is copied out of the locked block before its offsets are read.
    std::memcpy(&head, names, sizeof head);
    const size_t units = bytes / sizeof(char16_t);
    const std::u16string driver = DevNamesText(names, units, head.wDriverOffset);
    const std::u16string device = DevNamesText(names, units, head.wDeviceOffset);
    const std::u16string output = DevNamesText(names, units, head.wOutputOffset);
    LocalUnlock(psd.hDevNames);
    // Without a printer's name the platform would make a screen DC.
    if (driver.empty() && device.empty()) return nullptr;
    const auto* mode = static_cast<const DEVMODEW*>(LocalLock(psd.hDevMode));
    // The DEVMODE is passed only when its block holds a whole DEVMODEW; otherwise the driver's
    // defaults apply.
    const bool modeOk = mode && LocalSize(psd.hDevMode) >= sizeof(DEVMODEW);
    HDC dc = CreateDCW(driver.c_str(), device.c_str(), output.c_str(), modeOk ? mode : nullptr);
    LocalUnlock(psd.hDevMode);
    return dc;
}

// The print state of the print under way, for the abort procedure, which
// the printer calls with its device context alone.
PrintState* g_printing = nullptr;

// With no print under way it answers TRUE, so the job goes on. Otherwise it pumps messages and
// answers FALSE once Cancel has been pressed.
BOOL PrintAbortProc(HDC, int) { return g_printing ? !PrintAbortRequested(*g_printing) : TRUE; }

BOOL PrintAbortDlgProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    // Messages for which DialogHanded gives no Printing are left unhandled.
    Printing* print = DialogHanded<Printing>(dialog, msg, l);
    if (!print) return FALSE;
    switch (msg) {
        case WM_INITDIALOG: {
            // The workbook's file name, or the sheet's name while it has none.
            const WCHAR* path = BookOf(print->view).doc ? BookOf(print->view).doc->path : nullptr;
            const Worksheet* sheet = ActiveSheetOf(BookOf(print->view));
            // For example, "\My Documents\q3.xls" shows as q3.xls; a book with no path shows the
            // sheet's name.
            const WCHAR* name = path && *path ? FileNameOfPath(path) : sheet ? sheet->name : u"";
            SetDlgItemTextW(dialog, IDC_PRINTING_NAME, name);
            return TRUE;
        }
        case WM_COMMAND:
            // Only Cancel is handled. It marks the print aborted, enables the main window again
            // and destroys the dialog at once; PrintPages sees the flag before the next page and
            // abandons the document.
            if (LOWORD(w) != IDCANCEL) return FALSE;
            {
                PrintState& st = print->state;
                st.aborted = true;
                if (BookOf(print->view).hwndMain) EnableWindow(BookOf(print->view).hwndMain, TRUE);
                // Cleared so that PrintAbortRequested stops routing messages to the dialog and
                // PrintWithSetup does not destroy it a second time.
                st.abortDialog = nullptr;
                DestroyWindow(dialog);
            }
            return TRUE;
    }
    return FALSE;
}

}  // namespace

std::u16string PrintHeaderText() { return ReadSettingText(kHeaderValue); }
std::u16string PrintFooterText() { return ReadSettingText(kFooterValue); }

void SetPrintHeaderFooter(const std::u16string& header, const std::u16string& footer) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    // Each text is cut to 127 characters, which is as much as ReadSettingText reads back.
    WriteSettingText(key, kHeaderValue, header.substr(0, 127));
    WriteSettingText(key, kFooterValue, footer.substr(0, 127));
    RegCloseKey(key);
}

size_t ExpandHeaderFooter(int section, const WCHAR* text, int page, int pageCount, const WCHAR* path,
                          const WCHAR* sheetName, WCHAR* out, size_t outSize) {
    // Walks the text once with the centre section active. Plain characters are written only while
    // the active section is the one asked for, and &L, &C and &R switch sections. For "&LPage
    // &P&Rof &N", section 0 and page 3, the output is "Page 3".
    if (!out || outSize == 0) return 0;
    size_t n = 0;
    auto put = [&](std::u16string_view s) {
        for (char16_t ch : s) {
            // Stopping one short of outSize keeps room for the terminating zero.
            if (n + 1 >= outSize) return;  // cut at the buffer's end
            out[n++] = ch;
        }
    };
    SYSTEMTIME now{};
    GetLocalTime(&now);
    double serial = 0;
    // The current local time as a date serial. The lines below treat its whole part as the day and
    // its fraction as the time of day.
    DateToSerial(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, serial, false);

    int active = 1;
    for (const WCHAR* p = text ? text : u""; *p; ++p) {
        if (*p != u'&') {
            if (active == section) put(std::u16string_view(p, 1));
            continue;
        }
        const WCHAR code = p[1];
        // A lone & at the end ends the text.
        if (!code) break;
        ++p;
        // Taken before the switch, so a section code itself never writes anything.
        const bool mine = active == section;
        switch (code) {
            // clang-format off
            case u'L': case u'l': active = 0; break;
            case u'C': case u'c': active = 1; break;
            case u'R': case u'r': active = 2; break;
            case u'P': case u'p': if (mine) put(Utf8ToUtf16(std::to_string(page))); break;
            case u'N': case u'n': if (mine) put(Utf8ToUtf16(std::to_string(pageCount))); break;
            case u'D': case u'd':
            case u'T': case u't': {
                if (!mine) break;
                CellValue v;
                // The whole days go to &D and the fraction to &T: serial 45000.75 gives date 45000
                // and time 0.75.
                const double day = double(int64_t(serial));
                v.SetDate(code == u'D' || code == u'd' ? day : serial - day);
                put(ValueToText(v));
                break;
            }
            // clang-format on
            // clang-format off
            case u'A': case u'a': if (mine && sheetName) put(sheetName); break;
            case u'F': case u'f':
                // clang-format on
                if (!mine) break;
                if (path && *path) put(FileNameOfPath(path));
                else put(LoadAppString(kBookNameString));
                break;
            // Everything from the opening quote to the closing quote is skipped; with no closing
            // quote, the rest of the text is skipped.
            case u'"':
                // A font name: skipped up to the closing quote.
                while (p[1] && p[1] != u'"') ++p;
                if (p[1]) ++p;
                break;
            default:
                // A font size: its digits are skipped; any other code is dropped.
                if (code >= u'0' && code <= u'9')
                    while (p[1] >= u'0' && p[1] <= u'9') ++p;
                break;
        }
    }
    // n never goes past outSize - 1, so the zero always fits.
    out[n] = 0;
    return n;
}

int PageColumnWidth(Printing& print, int column) {
    // Print pixels times the horizontal scale in percent, truncated: 75 pixels at 90% give 67.
    return SheetColumnPrintPixels(Sheet(print), column) * int(Sheet(print).print.horizontalScale) / 100;
}

int PageRowHeight(Printing& print, int row) {
    // Row pixels at the printer's vertical resolution, times the vertical scale.
    return SheetRowPrintPixels(Sheet(print), row, print.state.dpiY) * int(Sheet(print).print.verticalScale) / 100;
}

HFONT CreatePrintCellFont(Printing& print, const FontRec& font) {
    const Worksheet& s = Sheet(print);
    LOGFONTW lf = CellFontLogFont(font, nullptr);
    // The smaller of the two scales sizes the text, so it shrinks with whichever axis is tighter.
    const int scale = int(std::min(s.print.horizontalScale, s.print.verticalScale));
    // The font's height is in twips.
    lf.lfHeight = std::max(1, int(int64_t(font.height) * print.state.dpiY / 1440 * scale / 100));
    return CreateFontIndirectW(&lf);
}

void MeasurePrinterColumnRatio(Printing& print, HDC dc, int dpiY) {
    HFONT font = CreateHeaderFooterFont(dpiY);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    // Nine digits are measured in the 10-point header font. The ratio stored in the session
    // settings is the sheet's default column width over that extent.
    GetTextExtentPoint32W(dc, u"123456789", 9, &size);
    SelectObject(dc, old);
    DeleteObject(font);
    // Kept as a fraction: a whole quotient falls to 0 on a fine printer,
    // and every column width would then divide by zero.
    const int width = Sheet(print).columns.defaultWidth;
    // If the extent or the width is zero, the ratio is left as it was.
    if (size.cx > 0 && width > 0) CurrentSession().settings.printerPixelRatio = double(width) / size.cx;
}

int PageLastColumn(Printing& print, int firstColumn) {
    const PrintState& st = print.state;
    int x = st.printBodyRect.left + TitleColumnsWidth(print);
    int c = firstColumn;
    x += PageColumnWidth(print, c);
    // The first column always counts as on its page, even when it is wider than the body, so each
    // page moves at least one column on. The rest are added while they fit before the body's right
    // edge, after the title columns.
    while (c < kLastColumn && x + PageColumnWidth(print, c + 1) <= st.printBodyRect.right)
        x += PageColumnWidth(print, ++c);
    return c;
}

int PageLastRow(Printing& print, int firstRow) {
    const PrintState& st = print.state;
    int y = st.printBodyRect.top + TitleRowsHeight(print);
    int r = firstRow;
    y += PageRowHeight(print, r);
    while (r < kLastRow && y + PageRowHeight(print, r + 1) <= st.printBodyRect.bottom) y += PageRowHeight(print, ++r);
    return r;
}

void CountPages(Printing& print) {
    Worksheet& s = Sheet(print);
    PrintState& st = print.state;
    SheetPrintSettings& p = s.print;
    // Fitting starts both scales at 100 and lowers each axis on its own: columns read only the
    // horizontal scale and rows only the vertical one. The chosen scales stay in the sheet's
    // settings.
    if (p.fitToPages) {
        p.horizontalScale = p.verticalScale = 100;
        st.pagesAcross = FitScale(p.horizontalScale, p.pagesWide, [&] { return CountAcross(print); });
        st.pagesDown = FitScale(p.verticalScale, p.pagesTall, [&] { return CountDown(print); });
    } else {
        // Without fitting, both axes take the sheet's scaling percent.
        p.horizontalScale = p.verticalScale = p.scalingPercent;
        st.pagesAcross = CountAcross(print);
        st.pagesDown = CountDown(print);
    }
    // For example, 3 across and 4 down give 12 pages.
    st.pageCount = st.pagesAcross * st.pagesDown;
}

void MoveToPage(Printing& print, int page) {
    PrintState& st = print.state;
    const Worksheet& s = Sheet(print);
    int across = 0, down = 0;
    // Order 0 goes across first: with 3 pages across, page 4 is column page 1 of row page 1. The
    // other order goes down first. The max(1, ...) keeps a zero count from dividing.
    if (st.pageOrder == 0) {
        across = page % std::max(1, st.pagesAcross);
        down = page / std::max(1, st.pagesAcross);
    } else {
        down = page % std::max(1, st.pagesDown);
        across = page / std::max(1, st.pagesDown);
    }
    // Read from the break lists that CountPages left for the same scales.
    st.pageFirstColumn = PageFirstAlong(st.pageFirstColumns, FirstBodyColumn(s), across, kLastColumn,
                                        [&](int c) { return PageLastColumn(print, c); });
    st.pageFirstRow =
        PageFirstAlong(st.pageFirstRows, FirstBodyRow(s), down, kLastRow, [&](int r) { return PageLastRow(print, r); });
}

void PaintPage(Printing& print, HDC dc) {
    const Worksheet& s = Sheet(print);
    const PrintState& st = print.state;
    // The page's last column and row come from the same greedy fit the counts used.
    const int lastColumn = PageLastColumn(print, st.pageFirstColumn);
    const int lastRow = PageLastRow(print, st.pageFirstRow);
    const int left = st.printBodyRect.left, top = st.printBodyRect.top;
    const int bodyLeft = left + TitleColumnsWidth(print);
    const int bodyTop = top + TitleRowsHeight(print);
    auto range = [](int c1, int r1, int c2, int r2) {
        return CellRange{int16_t(r1), int16_t(c1), int16_t(r2), int16_t(c2)};
    };
    const bool titleColumns = TitleColumns(s), titleRows = TitleRows(s);
    // Up to four blocks are painted: the corner where frozen rows and columns meet, the title rows
    // over the body's columns, the title columns beside the body's rows, and the body. Each title
    // block lines up with the body through a shared left or top.
    if (titleColumns && titleRows)
        PaintBlock(print, dc, range(s.firstFrozenColumn, s.firstFrozenRow, s.lastFrozenColumn, s.lastFrozenRow), left,
                   top);
    if (titleRows)
        PaintBlock(print, dc, range(st.pageFirstColumn, s.firstFrozenRow, lastColumn, s.lastFrozenRow), bodyLeft, top);
    if (titleColumns)
        PaintBlock(print, dc, range(s.firstFrozenColumn, st.pageFirstRow, s.lastFrozenColumn, lastRow), left, bodyTop);
    PaintBlock(print, dc, range(st.pageFirstColumn, st.pageFirstRow, lastColumn, lastRow), bodyLeft, bodyTop);
}

void DrawHeaderFooter(Printing& print, HDC dc, int page) {
    const PrintState& st = print.state;
    const Worksheet& s = Sheet(print);
    // Both texts are read from the registry for every page.
    const std::u16string header = PrintHeaderText(), footer = PrintFooterText();
    if (header.empty() && footer.empty()) return;
    HFONT font = CreateHeaderFooterFont(st.dpiY);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    const RECT& b = st.printBodyRect;
    // The header fills the band above the body and the footer the band below it down to the page's
    // bottom, both as wide as the body.
    const RECT areas[2] = {{b.left, 0, b.right, b.top}, {b.left, b.bottom, b.right, st.pageHeight}};
    const std::u16string* texts[2] = {&header, &footer};
    constexpr UINT kAlign[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    WCHAR expanded[kHeaderFooterMax + 1];
    for (int i = 0; i < 2; ++i) {
        if (texts[i]->empty()) continue;
        for (int section = 0; section < 3; ++section) {
            // Each section is expanded and drawn on its own into the same band, aligned left,
            // centre or right; page numbers count from 1.
            const size_t n = ExpandHeaderFooter(section, texts[i]->c_str(), page + 1, st.pageCount,
                                                BookOf(print.view).doc->path, s.name, expanded, std::size(expanded));
            if (n == 0) continue;
            RECT r = areas[i];
            DrawTextW(dc, expanded, int(n), &r, kAlign[section] | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    SelectObject(dc, old);
    DeleteObject(font);
}

bool PrintPages(Printing& print) {
    PrintState& st = print.state;
    HDC dc = st.printerDC;
    // The cache's printing flag is set for the whole document and cleared before returning.
    print.cache.printing = true;
    // Counted again with the body rectangle and resolution that PrintWithSetup set for this
    // printer.
    CountPages(print);
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = Sheet(print).name;
    bool kept = false;
    if (StartDocW(dc, &info) > 0) {
        bool whole = true;
        // The aborted flag is checked before each page; Cancel sets it while the abort procedure
        // pumps messages.
        for (int page = 0; page < st.pageCount && !st.aborted; ++page) {
            whole = StartPage(dc) > 0;
            if (!whole) break;
            MoveToPage(print, page);
            DrawHeaderFooter(print, dc, page);
            PaintPage(print, dc);
            whole = EndPage(dc) > 0;
            if (!whole) break;
        }
        // The document is kept only when every page started and ended and no Cancel came; anything
        // else abandons it.
        if (whole && !st.aborted) kept = EndDoc(dc) > 0;
        else AbortDoc(dc);
    }
    print.cache.printing = false;
    return kept;
}

HWND StartPrintAbortDialog(Printing& print) {
    PrintState& st = print.state;
    // The main window is disabled and the aborted flag reset before the dialog appears, so a
    // Cancel from an earlier print does not stop this one.
    if (BookOf(print.view).hwndMain) EnableWindow(BookOf(print.view).hwndMain, FALSE);
    st.aborted = false;
    st.abortDialog = CreateModelessDialog(print, IDD_PRINTING, BookOf(print.view).hwndMain, PrintAbortDlgProc);
    if (st.abortDialog) ShowWindow(st.abortDialog, SW_SHOW);
    return st.abortDialog;
}

// Pumps every waiting message, handing those for the abort dialog to it, so Cancel can be pressed
// while pages are rendered.
bool PrintAbortRequested(PrintState& st) {
    if (st.aborted) return true;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (st.abortDialog && IsDialogMessageW(st.abortDialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return st.aborted;
}

bool PrintWithSetup(Printing& print, const PAGESETUPDLGW& psd) {
    PrintState& st = print.state;
    st.margins = psd.rtMargin;
    // Unit 0 is hundredths of a millimetre and unit 1 thousandths of an inch, after the dialog's
    // flag.
    st.marginUnit = (psd.Flags & PSD_INHUNDREDTHSOFMILLIMETERS) ? 0 : 1;
    Worksheet& sheet = Sheet(print);
    // An empty sheet prints nothing, with no message.
    if (SheetIsEmpty(sheet)) return false;
    InvalidateView(print.view, kRedrawAll);
    if (!psd.hDevMode) return false;
    HDC dc = CreatePrinterDc(psd);
    if (!dc) {
        MessageBoxW(BookOf(print.view).hwndMain, LoadAppString(IDS_NO_PRINTER_CONTEXT).c_str(), kProgramTitle,
                    MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // HORZRES and VERTRES give the printable area in device pixels; LOGPIXELS gives pixels per
    // inch.
    st.pageWidth = GetDeviceCaps(dc, HORZRES);
    st.pageHeight = GetDeviceCaps(dc, VERTRES);
    st.dpiX = GetDeviceCaps(dc, LOGPIXELSX);
    st.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    RECT m = st.margins;
    if (st.marginUnit == 0) {
        // Converts hundredths of a millimetre to thousandths of an inch: 2500 (25 mm) becomes 984.
        constexpr double kInchPerMillimetre = 0.39370078740157477;
        m = RECT{LONG(m.left * kInchPerMillimetre), LONG(m.top * kInchPerMillimetre),
                 LONG(m.right * kInchPerMillimetre), LONG(m.bottom * kInchPerMillimetre)};
    }
    // Converts thousandths of an inch to device pixels, in 64 bits: 1000 at 600 dpi gives 600.
    st.printMargins = RECT{LONG(int64_t(st.dpiX) * m.left / 1000), LONG(int64_t(st.dpiY) * m.top / 1000),
                           LONG(int64_t(st.dpiX) * m.right / 1000), LONG(int64_t(st.dpiY) * m.bottom / 1000)};
    st.printBodyRect = RECT{st.printMargins.left, st.printMargins.top, st.pageWidth - st.printMargins.right,
                            st.pageHeight - st.printMargins.bottom};
    // With nothing frozen there are no titles to repeat, so the sheet's own flag is cleared.
    if (!sheet.columnsFrozen && !sheet.rowsFrozen) sheet.print.printTitles = 0;

    // Printing the selection is for this print only.
    const uint32_t keptAreaSet = sheet.print.printAreaSet;
    const CellRange keptArea = sheet.print.printArea;
    const uint32_t keptTitles = sheet.print.printTitles;
    // A selection print replaces the area with the selection and drops the titles; the kept values
    // are restored after the print, whatever its outcome.
    if (psd.Flags & PSD_SELECTION) {
        sheet.print.printArea = sheet.selection.range;
        sheet.print.printAreaSet = 1;
        sheet.print.printTitles = 0;
    }
    // Measured on the printer's DC, so column widths follow its font metrics.
    MeasurePrinterColumnRatio(print, dc, st.dpiY);

    StartPrintAbortDialog(print);
    // Set before SetAbortProc, so the abort procedure finds the state whenever the printer calls
    // it; cleared once the document is done.
    g_printing = &st;
    SetAbortProc(dc, PrintAbortProc);
    st.printerDC = dc;
    const bool printed = PrintPages(print);
    st.printerDC = nullptr;
    g_printing = nullptr;
    // After a Cancel the dialog is already gone and the main window enabled, so only a print that
    // was not aborted tears them down and reports.
    if (!st.aborted) {
        if (BookOf(print.view).hwndMain) EnableWindow(BookOf(print.view).hwndMain, TRUE);
        if (st.abortDialog) DestroyWindow(st.abortDialog);
        st.abortDialog = nullptr;
        // The printer is a file: say which one, as each print gets its own.
        // Name and folder apart, so that the message box can wrap them.
        const std::u16string where = gdi::PrintedDocumentPath(dc);
        const size_t slash = where.find_last_of(u"\\/");
        // An empty folder is shown as a backslash: "\book.pdf" gives the name book.pdf and the
        // folder \.
        const std::u16string folder = slash == std::u16string::npos ? std::u16string() : where.substr(0, slash);
        const std::u16string said =
            printed && slash != std::u16string::npos
                ? FormatW(LoadAppString(IDS_PRINTED_TO).c_str(), where.substr(slash + 1).c_str(),
                          folder.empty() ? u"\\" : folder.c_str())
                : LoadAppString(IDS_PRINT_FAILED);
        MessageBoxW(BookOf(print.view).hwndMain, said.c_str(), kProgramTitle,
                    MB_OK | (printed ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
    }

    // The area and titles go back to what they were before the print, including any selection
    // swap.
    sheet.print.printAreaSet = keptAreaSet;
    sheet.print.printArea = keptArea;
    sheet.print.printTitles = keptTitles;
    // The printer DC is deleted only here, after PrintedDocumentPath has read it.
    DeleteDC(dc);
    return true;
}

void PrintWorkbook(Printing& print) {
    PrintState& st = print.state;
    PAGESETUPDLGW psd{};
    psd.lStructSize = sizeof psd;
    psd.hwndOwner = BookOf(print.view).hwndMain;
    // Margins from the last print are offered again in the unit they came in; with kNoMargins the
    // dialog uses its own defaults.
    if (st.marginUnit != PrintState::kNoMargins) {
        psd.Flags = PSD_MARGINS | (st.marginUnit == 1 ? PSD_INTHOUSANDTHSOFINCHES : PSD_INHUNDREDTHSOFMILLIMETERS);
        psd.rtMargin = st.margins;
    }
    if (!PageSetupDlgW(&psd)) return;
    PrintWithSetup(print, psd);
    // The dialog allocates both handles; they are freed only after PrintWithSetup has read them
    // through CreatePrinterDc.
    if (psd.hDevMode) LocalFree(psd.hDevMode);
    if (psd.hDevNames) LocalFree(psd.hDevNames);
}

void SetPrintArea(View& view) {
    Worksheet* sheet = ActiveSheetOf(BookOf(view));
    // With no active sheet, nothing changes; the same holds for ClearPrintArea.
    if (!sheet) return;
    sheet->print.printArea = sheet->selection.range;
    sheet->print.printAreaSet = 1;
}

void ClearPrintArea(View& view) {
    Worksheet* sheet = ActiveSheetOf(BookOf(view));
    if (!sheet) return;
    sheet->print.printAreaSet = 0;
}

bool WritePagePng(Printing& print, int page, int dpi, const std::string& path) {
    PrintState& st = print.state;
    // A4 with half-inch margins, at the given resolution.
    const int width = int(210 / 25.4 * dpi), height = int(297 / 25.4 * dpi);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen, since a new memory DC holds only a one-pixel
    // monochrome bitmap.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    if (!dc || !bitmap) {
        if (bitmap) DeleteObject(bitmap);
        if (dc) DeleteDC(dc);
        return false;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The session's ratio is overwritten by the measure below and put back at the end.
    const double keptRatio = CurrentSession().settings.printerPixelRatio;
    st.dpiX = st.dpiY = dpi;
    st.pageWidth = width;
    st.pageHeight = height;
    // The body is inset half an inch on each side: 75 pixels at 150 dpi.
    st.printBodyRect = RECT{dpi / 2, dpi / 2, width - dpi / 2, height - dpi / 2};
    // Column widths follow the page's resolution as on a printer of it.
    MeasurePrinterColumnRatio(print, dc, dpi);
    print.cache.printing = true;
    CountPages(print);
    // A page outside the count writes nothing and returns false.
    bool ok = page >= 0 && page < st.pageCount;
    if (ok) {
        MoveToPage(print, page);
        DrawHeaderFooter(print, dc, page);
        PaintPage(print, dc);
        ok = gdi::WritePng(dc, path);
    }
    print.cache.printing = false;
    CurrentSession().settings.printerPixelRatio = keptRatio;
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return ok;
}
