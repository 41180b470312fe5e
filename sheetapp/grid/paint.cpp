/*
 * Paints the grid window: the bottom strip, the headers, the frozen and scrolling panes with their
 * cells, and the selection or pointing frame, plus the resize line while a header boundary is
 * dragged. PaintGrid uses the sheet's redraw flags and the pen mode to choose between a full
 * repaint and a repaint of the selection change alone. After painting it records the painted
 * range, active cell, point range and scroll position, which the next selection-only repaint
 * compares against. PaintCellRange fills the PaintCache's per-row column widths and style indices,
 * which FillCellBackgrounds, PaintCell, DrawCellText and PaintCellBorders then read. The frames
 * and selection are drawn by inverting pixels, so drawing the same frame again erases it.
 */
#include "sheetapp/grid/paint.h"

#include <algorithm>

#include "engine/text/cellinput.h"
#include "engine/text/valuetext.h"
#include "sheetapp/grid/drawutil.h"
#include "engine/model/locale.h"
#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "sheetapp/window/view.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/tabbar.h"
#include "sheetapp/window/uielement.h"
#include "sheetapp/grid/celltask.h"
#include "sheetapp/grid/filterbuttons.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/window/paintcache.h"
#include "sheetapp/window/pen.h"

namespace {

// Vertical text alignments of a style's alignment word (the horizontal ones
// are engine/model/style.h's).
enum VAlign { kAlignTop = 0, kAlignMiddle = 1, kAlignBottom = 2, kAlignVJustify = 3 };

// The number format whose General numbers are drawn left-aligned.
constexpr int kLeftGeneralFormat = 49;
// A filled text stops growing at this length.
constexpr size_t kFillTextMax = 1024;
// The text's distance from the cell's edges on the screen and on paper.
constexpr int kScreenInset = 2, kPrintInset = 4;

// Below 85% zoom, fonts are drawn 8 percentage points larger. Example: height 12 gives 6 at zoom
// 50 (58*12/100), 11 at zoom 84 and 10 at zoom 85.
int ZoomedFontHeight(int height, int zoom) { return zoom < 85 ? (zoom + 8) * height / 100 : zoom * height / 100; }

LOGFONTW ToLogFont(const CellLogFont& f) {
    LOGFONTW lf{};
    lf.lfHeight = f.lfHeight;
    lf.lfWidth = f.lfWidth;
    lf.lfWeight = f.lfWeight;
    lf.lfItalic = f.lfItalic;
    lf.lfUnderline = f.lfUnderline;
    lf.lfStrikeOut = f.lfStrikeOut;
    lf.lfCharSet = f.lfCharSet;
    lf.lfPitchAndFamily = f.lfPitchAndFamily;
    // At most LF_FACESIZE-1 characters are copied, stopping at the first NUL. Because lf starts
    // zeroed, the face name always ends with a NUL.
    for (int i = 0; i < LF_FACESIZE - 1 && f.lfFaceName[i]; ++i) lf.lfFaceName[i] = f.lfFaceName[i];
    return lf;
}

COLORREF PaletteColour(const WorkbookDoc& doc, int index, int fallback) {
    // Colour indices start at 8, so index 8 is palette[0]. An index below 8, past the document's
    // entries or past kPaletteSize uses palette[fallback] instead.
    const int entry = index - 8;
    return entry >= 0 && entry < doc.paletteCount && entry < kPaletteSize ? doc.palette[entry] : doc.palette[fallback];
}

bool HasPaletteEntry(const WorkbookDoc& doc, int index) {
    const int entry = index - 8;
    return entry >= 0 && entry < doc.paletteCount && entry < kPaletteSize;
}

// A cell without a fill shows its gridlines.
bool StyleHasFill(const WorkbookDoc& doc, const CellStyle& s) {
    const int foreground = StylePatternColor(s);
    if (!HasPaletteEntry(doc, foreground)) return false;
    // A pattern colour with no palette entry means no fill. So does colour 8 when the six bits
    // from bit 7 of the style's fifth word are zero.
    return !(foreground == 8 && ((s.w[4] >> 7) & 0x3F) == 0);
}

int TextWidth(HDC dc, const std::u16string& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    return size.cx;
}

// Only valid for columns whose style index PaintCellRange has cached for the row being painted.
const CellStyle& CachedStyle(const View& view, const PaintCache& cache, int column) {
    return StyleAt(view.doc->styles, cache.rowStyles[column]);
}

// The header strips' font at the sheet's zoom.
HFONT CreateHeaderFont(const Worksheet& sheet) {
    CellLogFont f;
    DefaultLogFont(f);
    f.lfWeight = 400;
    // Row and column labels use the default font at normal weight (400) and height 12, scaled by
    // ZoomedFontHeight.
    f.lfHeight = ZoomedFontHeight(12, sheet.zoom);
    LOGFONTW lf = ToLogFont(f);
    return CreateFontIndirectW(&lf);
}

void FillWhite(HDC dc, const RECT& r) {
    if (r.left < r.right && r.top < r.bottom) FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

// The interior of a cell: its rectangle shrunk by 2, when wider and taller
// than 4 pixels.
bool CellInterior(View& view, PackedCell cell, RECT& out) {
    // A one-cell range. Cells no more than 4 pixels wide or tall have no interior, so callers skip
    // inverting or excluding them.
    CellRange r{int16_t(cell.row), int16_t(cell.col), int16_t(cell.row), int16_t(cell.col)};
    RangeRect(view, r, out);
    if (out.right - out.left <= 4 || out.bottom - out.top <= 4) return false;
    RectDeflate(out, 2, 2);
    return true;
}

void ExcludeRect(HDC dc, const RECT& r) { ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom); }

void ClipTo(HDC dc, const RECT& r) {
    // Resetting the clip region first drops any exclusions made earlier, so the clip becomes
    // exactly r.
    SelectClipRgn(dc, nullptr);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
}

void InvertBar(HDC dc, int left, int top, int right, int bottom) {
    // An empty or reversed bar is skipped rather than passed to PatBlt.
    if (left < right && top < bottom) PatBlt(dc, left, top, right - left, bottom - top, DSTINVERT);
}

bool HeadersShown(const View& view) { return ActiveSheetOf(view)->showHeaders && !view.fullScreen; }

// The repaint of the selection alone: the frame and fill handle drawn over
// where they were and where they are, the old and the new active cell and
// the symmetric difference of the two ranges inverted.
void PaintSelectionChange(View& view, HDC dc, const RECT& paint) {
    Worksheet& sheet = *ActiveSheetOf(view);
    ClipTo(dc, paint);
    // While pointing, the old point frame is drawn again, which erases it because it is inverted,
    // and then the new one is drawn.
    if (view.point.on) {
        PaintPointRange(view, dc, view.point.previousRange);
        PaintPointRange(view, dc, view.point.range);
        return;
    }
    // The headers are repainted whole and then excluded, so the inversions below cannot reach
    // them.
    if (HeadersShown(view)) {
        PaintColumnHeaders(view, dc, paint);
        PaintRowHeaders(view, dc, paint);
        ExcludeRect(dc, view.layout.colHeaderRect);
        ExcludeRect(dc, view.layout.rowHeaderRect);
        ExcludeRect(dc, view.layout.cornerRect);
    }
    const RECT& grid = view.layout.gridRect;
    IntersectClipRect(dc, grid.left, grid.top, grid.right, grid.bottom);
    // Redrawing the old frame erases it, and then the current one is drawn. Each call writes into
    // layout.selFrameRect, so the current frame is what is left there; input.cpp's fill-handle
    // test reads that rectangle.
    if (PrevSelectionFrameRect(view, view.layout.selFrameRect)) {
        DrawSelectionFrame(view, dc);
        DrawFillHandle(view, dc);
    }
    if (SelectionFrameRect(view, view.layout.selFrameRect)) {
        DrawSelectionFrame(view, dc);
        DrawFillHandle(view, dc);
    }
    // The old active cell's interior was left uninverted. If it moved, that interior is inverted
    // here, so the old range becomes uniformly inverted. The new active cell's interior is
    // inverted back if it lay inside the old range, and is then excluded, so the range inversions
    // below leave it uninverted.
    const PackedCell active = sheet.selection.active, before = sheet.paintedActive;
    const bool moved = active.row != before.row || active.col != before.col;
    RECT interior;
    if (CellInterior(view, active, interior)) {
        if (moved && RangeContainsCell(sheet.paintedRange, active)) RectInvert(dc, interior);
        ExcludeRect(dc, interior);
    }
    if (moved && CellInterior(view, before, interior)) RectInvert(dc, interior);
    const CellRange& now = sheet.selection.range;
    const CellRange& painted = sheet.paintedRange;
    // When the range is unchanged, only the active-cell steps above were needed.
    if (RangesEqual(now, painted)) {
        ExcludeRangeRect(view, dc, now);
        return;
    }
    CellRange common = now;
    // Inverting the new range excludes it afterwards, so the old range's inversion touches only
    // its own part. The overlap is excluded first so it is toggled by neither. The result: cells
    // only in the new range gain the inversion, cells only in the old range lose it, and the
    // overlap stays inverted.
    if (IntersectRange(common, painted)) ExcludeRangeRect(view, dc, common);
    InvertRangeRect(view, dc, now);
    InvertRangeRect(view, dc, painted);
}

void PaintEverything(View& view, PaintCache& cache, HDC dc, const RECT& paint) {
    Worksheet& sheet = *ActiveSheetOf(view);
    ClipTo(dc, paint);
    if (HeadersShown(view)) {
        PaintColumnHeaders(view, dc, paint);
        PaintRowHeaders(view, dc, paint);
    }
    PaintPanes(view, cache, dc, paint);
    // PaintPanes leaves the clip at the paint rectangle. The grid clip is added on top so the
    // frame cannot spill onto the headers.
    ClipTo(dc, paint);
    const RECT& grid = view.layout.gridRect;
    IntersectClipRect(dc, grid.left, grid.top, grid.right, grid.bottom);
    // Pointing shows only the point frame, not the sheet's selection.
    if (view.point.on) {
        PaintPointRange(view, dc, view.point.range);
        return;
    }
    if (SelectionFrameRect(view, view.layout.selFrameRect)) {
        DrawSelectionFrame(view, dc);
        DrawFillHandle(view, dc);
    }
    PaintSelection(view, dc, sheet.selection);
}

void DrawResizeLines(View& view, PenState& pen, HDC dc) {
    const RECT& c = view.layout.clientRect;
    // Mode 2 is a column boundary drag, with a vertical line; anything else here is a row drag,
    // with a horizontal line. The previous line is inverted again to erase it before the new one
    // is drawn. An old position of -1, set when the drag begins, means there is nothing to erase.
    if (pen.mouseMode == 2) {
        if (pen.resize.oldX >= 0) PatBlt(dc, pen.resize.oldX, c.top, 1, c.bottom - c.top + 1, DSTINVERT);
        PatBlt(dc, pen.resize.x, c.top, 1, c.bottom - c.top + 1, DSTINVERT);
        pen.resize.oldX = pen.resize.x;
    } else {
        if (pen.resize.oldY >= 0) PatBlt(dc, c.left, pen.resize.oldY, c.right - c.left + 1, 1, DSTINVERT);
        PatBlt(dc, c.left, pen.resize.y, c.right - c.left + 1, 1, DSTINVERT);
        pen.resize.oldY = pen.resize.y;
    }
}

}  // namespace

LOGFONTW CellFontLogFont(const FontRec& font, const Worksheet* sheet) {
    CellLogFont f;
    FontToLogFont(font, f);
    // Without a sheet, the font is built at 100% zoom, so its height is unchanged.
    f.lfHeight = ZoomedFontHeight(f.lfHeight, sheet ? sheet->zoom : 100);
    return ToLogFont(f);
}

HFONT CreateCellFont(const FontRec& font, const Worksheet* sheet) {
    const LOGFONTW lf = CellFontLogFont(font, sheet);
    return CreateFontIndirectW(&lf);
}

void PaintGrid(View& view, PenState& pen, PaintCache& cache, HDC dc, const RECT& paint) {
    Worksheet* sheetPtr = ActiveSheetOf(view);
    if (!sheetPtr) return;
    Worksheet& sheet = *sheetPtr;
    RECT client;
    GetClientRect(view.hwndMain, &client);
    // The layout is recomputed from the client size on every paint, before any of its rectangles
    // are used.
    ComputeLayout(view, client, false);
    const bool dragging = pen.mouseMode != 0 && pen.mouseMode != 6;
    const bool partial = sheet.redraw != 0 && !(sheet.redraw & kRedrawAll);
    // The bottom strip (tabs and split box) is repainted, then excluded from the clip so the grid
    // cannot cover it. It is skipped only during a drag with a partial redraw pending and no tab
    // repaint requested.
    if (!(dragging && !view.tabBar->repaintRequest && partial) && RectsOverlap(view.layout.bottomStripRect, paint)) {
        FillRect(dc, &view.layout.bottomStripRect, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        UiElementPaint(*view.tabBar, dc, paint);
        UiElementPaint(*view.splitBox, dc, paint);
        ExcludeRect(dc, view.layout.bottomStripRect);
    }
    // A split-box drag (mode 6) or a tab repaint request paints only the strip. The request is
    // cleared, and the sheet's redraw flags and painted state are left as they were.
    if (pen.mouseMode == 6 || view.tabBar->repaintRequest) {
        view.tabBar->repaintRequest = 0;
        return;
    }
    // While a header boundary is dragged, only the resize line is redrawn, and the painted state
    // stays unchanged.
    if (pen.mouseMode == 2 || pen.mouseMode == 3) return DrawResizeLines(view, pen, dc);
    // Nothing is drawn when the paint rectangle misses the client area, unless a full redraw is
    // pending.
    if (!(sheet.redraw & kRedrawAll) && !RectsOverlap(view.layout.clientRect, paint)) return;

    const uint16_t flags = sheet.redraw;
    // A redraw of 0, all or scrolled repaints everything; a selection flag alone repaints the
    // change only. With any other flag nothing is drawn, but the state below is still reset.
    if (flags == 0 || (flags & (kRedrawAll | kRedrawScrolled))) PaintEverything(view, cache, dc, paint);
    else if (flags & kRedrawSelection) PaintSelectionChange(view, dc, paint);
    // These record what is now on screen, which PaintSelectionChange and PrevSelectionFrameRect
    // compare against next time.
    sheet.redraw = 0;
    sheet.paintedRange = sheet.selection.range;
    sheet.paintedActive = sheet.selection.active;
    view.point.previousRange = view.point.range;
    sheet.leftColumnPainted = sheet.leftColumn;
    sheet.topRowPainted = sheet.topRow;
}

void PaintPanes(View& view, PaintCache& cache, HDC dc, const RECT& paint) {
    const Worksheet& sheet = *ActiveSheetOf(view);
    CellRange panes[4];
    int count = 0;
    // Panes are painted in this order: the frozen corner, the frozen rows, the frozen columns, and
    // then the scrolling area, so there are at most four.
    if (sheet.columnsFrozen && sheet.rowsFrozen) panes[count++] = FrozenCornerRange(view);
    if (sheet.rowsFrozen) panes[count++] = FrozenRowsRange(view);
    if (sheet.columnsFrozen) panes[count++] = FrozenColumnsRange(view);
    panes[count++] = VisibleRange(view);
    for (int i = 0; i < count; ++i) {
        RECT pane;
        if (!RangeRect(view, panes[i], pane)) continue;
        PaintCellRange(view, cache, dc, panes[i], pane, paint);
        // PaintCellRange leaves its own clip set; it is dropped before the next pane.
        SelectClipRgn(dc, nullptr);
    }
    ClipTo(dc, paint);
    HPEN black = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    HGDIOBJ oldPen = SelectObject(dc, black);
    const RECT& g = view.layout.gridRect;
    if (sheet.rowsFrozen) {
        // The freeze line lies one pixel above the first scrolling row. It is left out when that
        // would put it at or below the grid's bottom.
        int y = RowTopY(view, sheet.topRow, false) - 1;
        if (y < g.bottom) {
            MoveToEx(dc, g.left, y, nullptr);
            LineTo(dc, g.right, y);
        }
    }
    if (sheet.columnsFrozen) {
        int x = ColumnLeftX(view, sheet.leftColumn, false) - 1;
        MoveToEx(dc, x, g.top, nullptr);
        LineTo(dc, x, g.bottom);
    }
    SelectObject(dc, oldPen);
}

void PaintCellRange(View& view, PaintCache& cache, HDC dc, const CellRange& rangeIn, const RECT& pane,
                    const RECT& paint) {
    if (!RectsOverlap(pane, paint)) return;
    const Worksheet& sheet = *ActiveSheetOf(view);
    RECT clip;
    RectIntersect(clip, pane, paint);
    ClipTo(dc, view.layout.gridRect);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    RectIntersect(clip, clip, view.layout.gridRect);

    CellRange range = rangeIn;
    // A pane that reaches past the sheet's last row or column is clamped, and the pane is first
    // filled white, because the cells do not cover the area beyond the sheet.
    if (range.col2 > kLastColumn || range.row2 > kLastRow) {
        range.col2 = int16_t(std::min<int>(range.col2, kLastColumn));
        range.row2 = int16_t(std::min<int>(range.row2, kLastRow));
        FillWhite(dc, pane);
    }
    // The pass lasts until the function returns. It keeps a brush of the button-face colour
    // selected, and PaintCell draws gridlines with it through PATCOPY.
    const CellPaintPass pass(cache, dc, GetSysColor(COLOR_BTNFACE));
    // Widths are cached from column 0 rather than col1, because painting may start left of col1
    // and the leftward walk subtracts each column's width.
    for (int c = 0; c <= range.col2; ++c) cache.rowWidths[c] = int16_t(ZoomX(view, SheetVisibleColumnPixels(sheet, c)));

    // Cells are painted from right to left. PaintCell pulls cell.right in to just left of a cell
    // with a value, while an empty cell leaves it alone. So the text of each cell may overflow
    // rightwards across empty neighbours, up to the next cell that holds a value.
    const int x0 = ColumnLeftX(view, range.col2, false);
    int y = pane.top;
    for (int r = range.row1; r <= range.row2; ++r) {
        const RECT rowRect{pane.left, y, pane.right, y + ZoomY(view, SheetVisibleRowPixels(sheet, r))};
        y = rowRect.bottom;
        if (!RectsOverlap(rowRect, clip)) continue;
        int first = range.col1;
        if (const RowRecord* row = SheetRowRecord(sheet, r)) {
            // When the pane starts on an empty cell, painting starts at the nearest earlier cell
            // with a value, so its text that overflows into the pane is still drawn.
            if (range.col1 > row->firstColumn && !SheetCellHasValue(sheet, range.col1, r)) {
                int previous = RowPrevValueColumn(row, range.col1);
                if (previous >= 0) first = previous;
            }
        }
        // Style indices are cached from first through one column past col2, up to kLastColumn.
        for (int c = first; c <= std::min<int>(range.col2 + 1, kLastColumn); ++c)
            cache.rowStyles[c] = int16_t(SheetCellStyle(sheet, c, r));
        FillCellBackgrounds(view, cache, dc, range, rowRect);
        RECT cell{x0, rowRect.top, x0 + cache.rowWidths[range.col2], rowRect.bottom};
        for (int c = range.col2; c >= first; --c) {
            // The overlap test widens the cell to at least one pixel, for cells whose right edge
            // has been pulled back to their left.
            if (RectsOverlap(RECT{cell.left, cell.top, std::max(cell.right, cell.left + 1), cell.bottom}, clip))
                PaintCell(view, cache, dc, c, r, cell);
            if (c > 0) cell.left -= cache.rowWidths[c - 1];
        }
        // Borders are drawn after the text, so text cannot cover them.
        PaintCellBorders(view, cache, dc, r, range, rowRect);
        // Autofilter buttons go on the filter range's first row.
        if (sheet.filter.on && r == sheet.filter.range.row1)
            DrawFilterButtons(view, dc, range.col1, range.col2, rowRect);
    }
}

CellPaintPass::CellPaintPass(PaintCache& cache, HDC dc, COLORREF gridColour)
    : cache_(cache),
      dc_(dc),
      gridBrush_(CreateSolidBrush(gridColour)),
      oldBrush_(SelectObject(dc, gridBrush_)),
      oldFont_(GetCurrentObject(dc, OBJ_FONT)),
      oldPen_(GetCurrentObject(dc, OBJ_PEN)) {
    // A fontIndex of -1 means the pass owns no cell font yet. DrawCellText creates one when first
    // needed, and the destructor deletes it.
    cache.fontIndex = -1;
    SetBkColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    cache.measureDc = dc;
}

CellPaintPass::~CellPaintPass() {
    cache_.measureDc = nullptr;
    // The saved objects are selected back before the grid brush and the cell font are deleted, so
    // neither is still selected into the DC when deleted.
    SelectObject(dc_, oldFont_);
    SelectObject(dc_, oldBrush_);
    SelectObject(dc_, oldPen_);
    DeleteObject(gridBrush_);
    if (cache_.fontIndex >= 0) {
        DeleteObject(cache_.cellFont);
        cache_.cellFont = nullptr;
        cache_.fontIndex = -1;
    }
}

// Adjacent columns are merged into runs, and each run is filled once with an opaque ExtTextOutW. A
// run continues while the style index is the same, or while pattern and pattern colour match with
// a pattern of 0 or 1. Without a pattern, or with a colour outside the palette, a run takes
// palette[1]; pattern colour 10, for example, takes palette[2].
void FillCellBackgrounds(View& view, PaintCache& cache, HDC dc, const CellRange& range, const RECT& rowRect) {
    const WorkbookDoc& doc = *view.doc;
    int x = rowRect.left;
    int runStart = x;
    const CellStyle* runStyle = nullptr;
    int runIndex = -1;
    auto flush = [&](int end) {
        if (!runStyle || end <= runStart) return;
        RECT r{runStart, rowRect.top, end, rowRect.bottom};
        const int pattern = StylePattern(*runStyle);
        const int fill = StylePatternColor(*runStyle);
        COLORREF colour = pattern != 0 && HasPaletteEntry(doc, fill) ? doc.palette[fill - 8] : doc.palette[1];
        SetBkColor(dc, colour);
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    };
    for (int c = range.col1; c <= range.col2; ++c) {
        const int index = cache.rowStyles[c];
        const CellStyle& style = StyleAt(doc.styles, index);
        const bool joins =
            runStyle && (index == runIndex ||
                         (StylePattern(style) == StylePattern(*runStyle) &&
                          StylePatternColor(style) == StylePatternColor(*runStyle) && StylePattern(style) <= 1));
        if (!joins) {
            flush(x);
            runStart = x;
            runStyle = &style;
            runIndex = index;
        }
        x += cache.rowWidths[c];
    }
    flush(x);
    // The background colour goes back to white, as CellPaintPass set it, so later opaque drawing
    // is not tinted.
    SetBkColor(dc, RGB(255, 255, 255));
}

void PaintCell(View& view, PaintCache& cache, HDC dc, int column, int row, RECT& q) {
    const Worksheet& sheet = *ActiveSheetOf(view);
    CellValue value;
    SheetCellResult(sheet, column, row, value);
    const CellStyle& style = CachedStyle(view, cache, column);
    const int w = cache.rowWidths[column];
    // A hidden column (width 0) draws nothing, not even gridlines.
    if (w == 0) return;
    const int ownRight = q.left + w;
    // Gridlines are drawn only when the cell has no fill and the sheet shows them: the cell's
    // right edge and its bottom edge.
    if (!StyleHasFill(*view.doc, style) && sheet.showGridlines) {
        PatBlt(dc, ownRight - 1, q.top, 1, q.bottom - q.top + 1, PATCOPY);
        PatBlt(dc, q.left, q.bottom - 1, ownRight - q.left + 1, 1, PATCOPY);
    }
    if (!value.IsEmpty()) {
        DrawCellText(view, cache, dc, column, row, value, style, q, ownRight);
        // Once the cell has drawn text, cell.right moves left of it, so the cell to its left
        // cannot overflow into it.
        q.right = q.left - 1;
    }
    const int icon = CellTaskIconAt(sheet, column, row);
    // The task icon takes the 16 pixels at the cell's top-right and is left out when printing.
    if (icon >= 1 && !cache.printing)
        BlitBitmap(dc, lumoResourceModule(), ownRight - 16, q.top, 0, TaskIconBitmap(icon));
}

void DrawCellText(View& view, PaintCache& cache, HDC dc, int column, int row, const CellValue& value,
                  const CellStyle& style, const RECT& q, int ownRight) {
    const WorkbookDoc& doc = *view.doc;
    const Worksheet& sheet = *ActiveSheetOf(view);
    const int h = StyleHAlign(style);
    const int v = StyleVAlign(style);
    const bool multiLine = StyleWrap(style) || v == kAlignVJustify || h == kAlignJustify;

    const int fontIndex = StyleFont(style);
    const FontRec& font = FontAt(doc.fonts, fontIndex);
    // A new font is made only when the font index changes between cells. The old one is deleted
    // after the new one is selected, and only if one was cached.
    if (fontIndex != cache.fontIndex) {
        HFONT next = cache.printing ? view.calls.createPrintCellFont(font) : CreateCellFont(font, &sheet);
        SelectObject(dc, next);
        if (cache.fontIndex >= 0) DeleteObject(cache.cellFont);
        cache.cellFont = next;
        cache.fontIndex = fontIndex;
    }
    SetTextColor(dc, PaletteColour(doc, font.color, 0));

    const int inset = cache.printing ? kPrintInset : kScreenInset;
    const bool text = value.Type() == kValueText;
    // Single-line text may run to q.right, across empty cells to the right. Numbers and multi-line
    // text stop at the cell's own right. The box ends one pixel above the bottom gridline.
    RECT box{q.left + inset, q.top, (text && !multiLine ? q.right : ownRight) - inset, q.bottom - 1};
    const int right = ownRight - inset;
    const int available = right - box.left;

    std::u16string shown;
    if (text) {
        shown = CellTaskDisplayText(ValueText(value));
    } else {
        const bool zero = (value.Type() == kValueNumber || value.Type() == kValueDate) && value.Number() == 0;
        // A zero number or date shows nothing when the sheet hides zeros.
        if (zero && !sheet.showZeros) return;
        // A centre-across value is formatted for a width of 1000 rather than the cell's own, since
        // its box can span the following cells.
        FormatValueText(value, StyleNumberFormat(style), h == kAlignCenterAcross ? 1000 : available, shown, &font);
        // A colour the number format gives ("[Red]") stands for the font's.
        if (const int color = FormatValueColor(value, StyleNumberFormat(style)); HasPaletteEntry(doc, color))
            SetTextColor(dc, PaletteColour(doc, color, 0));
    }
    if (shown.empty()) return;

    UINT format = DT_NOPREFIX;
    switch (h) {
        case kAlignGeneral:
            // With General alignment, format 49 is drawn left, numbers and dates right, and
            // booleans and errors centred; text takes the default, which is left.
            if (StyleNumberFormat(style) == kLeftGeneralFormat) format |= DT_LEFT;
            else if (value.Type() == kValueNumber || value.Type() == kValueDate) format |= DT_RIGHT;
            else if (value.Type() == kValueBool || value.Type() == kValueError) format |= DT_CENTER;
            break;
        case kAlignCenter:
            // Multi-line text is centred in its box. Single-line text that fits is centred within
            // the cell's own width.
            if (multiLine) {
                format |= DT_CENTER;
            } else if (TextWidth(dc, shown) < available) {
                format |= DT_CENTER;
                box.right = right;
            } else {
                box.right = q.right - inset;  // too wide: drawn from the left, overflowing
            }
            break;
        case kAlignRight:
            // A text too wide for the cell starts at its left edge.
            if (TextWidth(dc, shown) < available) format |= DT_RIGHT;
            box.right = right;
            break;
        case kAlignFill: {
            box.right = right;
            // The text is repeated at least twice, then as long as it is narrower than the cell
            // and shorter than kFillTextMax. Example: "ab" becomes "abab", then "ababab" and so
            // on. Without DT_NOCLIP, DrawTextW cuts the last copy at the box's edge.
            if (available > 0) {
                const std::u16string unit = shown;
                shown += unit;
                while (TextWidth(dc, shown) < available && shown.size() < kFillTextMax) shown += unit;
            }
            break;
        }
        case kAlignCenterAcross: {
            format |= DT_CENTER;
            box.right = right;
            // The box grows across each following cell that is also centre-across and holds no
            // value, and stops at the first that is not. Printing adds print widths; the screen
            // adds zoomed widths.
            for (int c = column + 1; c <= kLastColumn; ++c) {
                if (StyleHAlign(StyleAt(doc.styles, SheetCellStyle(sheet, c, row))) != kAlignCenterAcross ||
                    SheetCellHasValue(sheet, c, row))
                    break;
                box.right +=
                    cache.printing ? SheetColumnPrintPixels(sheet, c) : ZoomX(view, SheetVisibleColumnPixels(sheet, c));
            }
            break;
        }
        default:  // left, justify (multi-line) and the rest
            break;
    }
    if (multiLine) format |= DT_WORDBREAK;
    else format |= DT_SINGLELINE;

    // Multi-line text is measured on a copy of the box and then shifted. Example: 40 pixels of
    // room and a 16-pixel text move top and bottom in by 12 each for middle, or raise top to
    // bottom-16 for bottom. Text taller than the room stays top-aligned.
    if (multiLine && (v == kAlignMiddle || v == kAlignBottom)) {
        RECT measure = box;
        const int height = DrawTextW(dc, shown.c_str(), int(shown.size()), &measure, format | DT_CALCRECT);
        const int room = box.bottom - box.top;
        if (height < room) {
            if (v == kAlignMiddle) {
                box.top += (room - height) / 2;
                box.bottom -= (room - height) / 2;
            } else {
                box.top = box.bottom - height;
            }
        }
    } else if (!multiLine && v == kAlignMiddle) {
        // DT_VCENTER and DT_BOTTOM take effect only together with DT_SINGLELINE, which is set
        // above for this case.
        format |= DT_VCENTER;
    } else if (!multiLine && v == kAlignBottom) {
        format |= DT_BOTTOM;
    }
    DrawTextW(dc, shown.c_str(), int(shown.size()), &box, format);
}

void DrawBorderEdge(HDC dc, const RECT& r, BorderEdge edge, int borderStyle) {
    // Any non-zero style draws the same one-pixel line with the brush currently selected; style
    // values are not told apart.
    if (borderStyle == 0) return;
    switch (edge) {
        case BorderEdge::Top: PatBlt(dc, r.left, r.top, r.right - r.left + 1, 1, PATCOPY); break;
        case BorderEdge::Left: PatBlt(dc, r.left, r.top, 1, r.bottom - r.top + 1, PATCOPY); break;
        case BorderEdge::Right: PatBlt(dc, r.right, r.top, 1, r.bottom - r.top + 1, PATCOPY); break;
        case BorderEdge::Bottom: PatBlt(dc, r.left, r.bottom, r.right - r.left + 1, 1, PATCOPY); break;
    }
}

void PaintCellBorders(View& view, PaintCache& cache, HDC dc, int row, const CellRange& range, const RECT& rowRect) {
    const Worksheet& sheet = *ActiveSheetOf(view);
    const StyleTable& styles = view.doc->styles;
    // A black brush is selected because DrawBorderEdge draws with PATCOPY from the current brush.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    int x = rowRect.left;
    for (int c = range.col1; c <= range.col2; ++c) {
        const int w = cache.rowWidths[c];
        // The edge rectangle is shifted one pixel up and left, so borders fall on the gridlines.
        const RECT edge{x - 1, rowRect.top - 1, x - 1 + w, rowRect.bottom - 1};
        x += w;
        const CellStyle& s = CachedStyle(view, cache, c);
        int top = StyleTopBorder(s);
        // A missing top border is taken from the cell above's bottom border, and a missing right
        // border from the next cell's left border.
        if (!top && row > 0) top = StyleBottomBorder(StyleAt(styles, SheetCellStyle(sheet, c, row - 1)));
        DrawBorderEdge(dc, edge, BorderEdge::Top, top);
        int right = StyleRightBorder(s);
        if (!right && c < kLastColumn) right = StyleLeftBorder(StyleAt(styles, SheetCellStyle(sheet, c + 1, row)));
        DrawBorderEdge(dc, edge, BorderEdge::Right, right);
        // A cell's left border is drawn only in the range's first column, since further right the
        // cell to the left draws that line as its right edge. A cell's bottom border is drawn only
        // in the range's last row, since above that the row below draws it as its top edge.
        if (c == range.col1) DrawBorderEdge(dc, edge, BorderEdge::Left, StyleLeftBorder(s));
        if (row == range.row2) DrawBorderEdge(dc, edge, BorderEdge::Bottom, StyleBottomBorder(s));
    }
    SetTextColor(dc, oldText);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

void PaintCornerBox(View& view, HDC dc, const RECT&) {
    DrawHeaderBox(dc, view.layout.cornerRect, nullptr);
    // The corner box is inverted while the whole sheet is selected.
    if (IsWholeSheet(ActiveSheetOf(view)->selection.range)) RectInvert(dc, view.layout.cornerRect);
}

void PaintColumnHeaders(View& view, HDC dc, const RECT& paint) {
    PaintCornerBox(view, dc, paint);
    const Worksheet& sheet = *ActiveSheetOf(view);
    const RECT& strip = view.layout.colHeaderRect;
    if (RectsOverlap(strip, paint)) {
        HFONT font = CreateHeaderFont(sheet);
        HGDIOBJ old = SelectObject(dc, font);
        SetTextColor(dc, RGB(0, 0, 0));
        const CellRange& sel = sheet.selection.range;
        int x = strip.left;
        // Labels start at the first frozen column, then jump from the last frozen column to the
        // scrolled leftColumn. Hidden columns add no width and draw nothing, and the strip past
        // the last label is filled white.
        int c = sheet.columnsFrozen ? sheet.firstFrozenColumn : sheet.leftColumn;
        while (x < strip.right && c <= kLastColumn) {
            const int w = ZoomX(view, SheetVisibleColumnPixels(sheet, c));
            if (w > 0) {
                WCHAR letters[8];
                ColumnToLetters(c, letters);
                const RECT box{x, strip.top, x + w, strip.bottom};
                DrawHeaderBox(dc, box, letters);
                if (IsWholeColumns(sel) && RangeHasWholeColumn(sel, c)) RectInvert(dc, box);
            }
            x += w;
            c = sheet.columnsFrozen && c == sheet.lastFrozenColumn ? sheet.leftColumn : c + 1;
        }
        FillWhite(dc, RECT{x, strip.top, strip.right, strip.bottom});
        SelectObject(dc, old);
        DeleteObject(font);
    }
    // Without the formula bar, a one-pixel black line is drawn along the client area's top.
    if (!view.formulaBar.shown) {
        const RECT& client = view.layout.clientRect;
        const RECT line{client.left, client.top, client.right, client.top + 1};
        FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
}

int RowHeaderTextWidth(const Worksheet& sheet, int row) {
    WCHAR number[8];
    RowToText(row, number);
    // The label is measured in a memory DC that has the header font at the sheet's zoom. If the DC
    // cannot be created, the width is 0.
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return 0;
    HFONT font = CreateHeaderFont(sheet);
    HGDIOBJ old = SelectObject(dc, font);
    const int width = TextWidth(dc, number);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return width;
}

void PaintRowHeaders(View& view, HDC dc, const RECT& paint) {
    const Worksheet& sheet = *ActiveSheetOf(view);
    const RECT& strip = view.layout.rowHeaderRect;
    if (!RectsOverlap(strip, paint)) return;
    HFONT font = CreateHeaderFont(sheet);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 0));
    const CellRange& sel = sheet.selection.range;
    int y = strip.top;
    // Rows follow the same frozen-then-scrolled order as the columns, but a label is drawn only
    // where its box meets the paint rectangle.
    int r = sheet.rowsFrozen ? sheet.firstFrozenRow : sheet.topRow;
    while (y < strip.bottom && r <= kLastRow) {
        const int h = ZoomY(view, SheetVisibleRowPixels(sheet, r));
        const RECT box{strip.left, y, strip.right, y + h};
        if (h > 0 && RectsOverlap(box, paint)) {
            WCHAR number[8];
            RowToText(r, number);
            DrawHeaderBox(dc, box, number);
            if (SpansAllColumns(sel) && RangeHasWholeRow(sel, r)) RectInvert(dc, box);
        }
        y += h;
        r = sheet.rowsFrozen && r == sheet.lastFrozenRow ? sheet.topRow : r + 1;
    }
    FillWhite(dc, RECT{strip.left, y, strip.right, strip.bottom});
    SelectObject(dc, old);
    DeleteObject(font);
}

bool SelectionFrameRect(View& view, RECT& out) { return RangeRect(view, ActiveSheetOf(view)->selection.range, out); }

bool PrevSelectionFrameRect(View& view, RECT& out) { return RangeRect(view, ActiveSheetOf(view)->paintedRange, out); }

RECT FillHandleRect(const View& view) {
    const RECT& f = view.layout.selFrameRect;
    // A 5-by-5 square centred on the frame's bottom-right corner, from right-2 up to but not
    // including right+3. It matches the hit test in input.cpp.
    return RECT{f.right - 2, f.bottom - 2, f.right + 3, f.bottom + 3};
}

void DrawSelectionFrame(View& view, HDC dc) {
    const RECT& s = view.layout.selFrameRect;
    // An empty frame draws nothing, which also keeps a redraw from toggling pixels that were never
    // drawn.
    if (s.right - s.left < 1 || s.bottom - s.top < 1) return;
    RECT f = s;
    // The frame is inflated by 2 and drawn as 4-pixel bars. The bottom and right bars stop 5
    // pixels short, leaving the bottom-right corner, where DrawFillHandle draws, uninverted by the
    // frame.
    InflateRect(&f, 2, 2);
    InvertBar(dc, f.left, f.top, f.right, f.top + 4);
    InvertBar(dc, f.left, f.top + 4, f.left + 4, f.bottom);
    InvertBar(dc, f.left + 4, f.bottom - 4, f.right - 5, f.bottom);
    InvertBar(dc, f.right - 4, f.top + 4, f.right, f.bottom - 5);
}

void DrawFillHandle(View& view, HDC dc) {
    const RECT& s = view.layout.selFrameRect;
    if (s.right - s.left < 1 || s.bottom - s.top < 1) return;
    const RECT h = FillHandleRect(view);
    // After the square is inverted, the two bars toggle its top-left pixel back and invert one
    // pixel above it and one to its left.
    RectInvert(dc, h);
    InvertBar(dc, h.left, h.top - 1, h.left + 1, h.top + 1);
    InvertBar(dc, h.left - 1, h.top, h.left, h.top + 1);
}

void InvertRangeRect(View& view, HDC dc, const CellRange& range) {
    RECT r;
    RangeRect(view, range, r);
    // The rectangle is inset by 1 before inverting, and ranges smaller than 3 pixels are skipped.
    // Afterwards it is excluded, so later inversions in the same paint do not toggle it again.
    if (r.right - r.left < 3 || r.bottom - r.top < 3) return;
    RectDeflate(r, 1, 1);
    RectInvert(dc, r);
    ExcludeRect(dc, r);
}

void ExcludeRangeRect(View& view, HDC dc, const CellRange& range) {
    RECT r;
    RangeRect(view, range, r);
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
    RectDeflate(r, 1, 1);
    ExcludeRect(dc, r);
}

void PaintSelection(View& view, HDC dc, const SheetSelection& sel) {
    RECT interior;
    // The active cell's interior is excluded first, so it stays uninverted inside the selection.
    if (CellInterior(view, sel.active, interior)) ExcludeRect(dc, interior);
    InvertRangeRect(view, dc, sel.range);
}

void DrawPointFrame(View& view, HDC dc, const RECT& f) {
    const RECT& grid = view.layout.gridRect;
    IntersectClipRect(dc, grid.left, grid.top, grid.right, grid.bottom);
    // 3-pixel bars inside the range's rectangle, clipped to the grid. Drawing the same frame again
    // erases it.
    InvertBar(dc, f.left, f.top, f.right, f.top + 3);
    InvertBar(dc, f.left, f.top + 3, f.left + 3, f.bottom);
    InvertBar(dc, f.left + 3, f.bottom - 3, f.right, f.bottom);
    InvertBar(dc, f.right - 3, f.top + 3, f.right, f.bottom - 3);
}

void PaintPointRange(View& view, HDC dc, const SheetSelection& sel) {
    RECT r;
    // A negative col1 means there is no point range to draw.
    if (sel.range.col1 >= 0 && RangeRect(view, sel.range, r)) DrawPointFrame(view, dc, r);
}
