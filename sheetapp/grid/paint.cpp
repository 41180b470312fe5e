#include "sheetapp/grid/paint.h"

#include <algorithm>

#include "engine/text/cellinput.h"
#include "engine/text/valuetext.h"
#include "sheetapp/grid/drawutil.h"
#include "engine/model/locale.h"
#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "sheetapp/window/app.h"
#include "sheetapp/window/tabbar.h"
#include "sheetapp/window/uielement.h"
#include "sheetapp/grid/celltask.h"
#include "sheetapp/grid/filterbuttons.h"
#include "sheetapp/window/layout.h"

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
    for (int i = 0; i < LF_FACESIZE - 1 && f.lfFaceName[i]; ++i) lf.lfFaceName[i] = f.lfFaceName[i];
    return lf;
}

COLORREF PaletteColour(const WorkbookDoc& doc, int index, int fallback) {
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
    return !(foreground == 8 && ((s.w[4] >> 7) & 0x3F) == 0);
}

int TextWidth(HDC dc, const std::u16string& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    return size.cx;
}

const CellStyle& CachedStyle(const App& app, int column) { return StyleAt(app.doc->styles, app.paintCache.rowStyles[column]); }

// The header strips' font at the sheet's zoom.
HFONT CreateHeaderFont(const Worksheet& sheet) {
    CellLogFont f;
    DefaultLogFont(f);
    f.lfWeight = 400;
    f.lfHeight = ZoomedFontHeight(12, sheet.zoom);
    LOGFONTW lf = ToLogFont(f);
    return CreateFontIndirectW(&lf);
}

void FillWhite(HDC dc, const RECT& r) {
    if (r.left < r.right && r.top < r.bottom) FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

// The interior of a cell: its rectangle shrunk by 2, when wider and taller
// than 4 pixels.
bool CellInterior(App& app, PackedCell cell, RECT& out) {
    CellRange r{int16_t(cell.row), int16_t(cell.col), int16_t(cell.row), int16_t(cell.col)};
    RangeRect(app, r, out);
    if (out.right - out.left <= 4 || out.bottom - out.top <= 4) return false;
    RectDeflate(out, 2, 2);
    return true;
}

void ExcludeRect(HDC dc, const RECT& r) { ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom); }

void ClipTo(HDC dc, const RECT& r) {
    SelectClipRgn(dc, nullptr);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
}

void InvertBar(HDC dc, int left, int top, int right, int bottom) {
    if (left < right && top < bottom) PatBlt(dc, left, top, right - left, bottom - top, DSTINVERT);
}

bool HeadersShown(const App& app) { return ActiveSheetOf(app)->showHeaders && !app.fullScreen; }

// The repaint of the selection alone: the frame and fill handle drawn over
// where they were and where they are, the old and the new active cell and
// the symmetric difference of the two ranges inverted.
void PaintSelectionChange(App& app, HDC dc, const RECT& paint) {
    Worksheet& sheet = *ActiveSheetOf(app);
    ClipTo(dc, paint);
    if (app.point.on) {
        PaintPointRange(app, dc, app.point.previousRange);
        PaintPointRange(app, dc, app.point.range);
        return;
    }
    if (HeadersShown(app)) {
        PaintColumnHeaders(app, dc, paint);
        PaintRowHeaders(app, dc, paint);
        ExcludeRect(dc, app.layout.colHeaderRect);
        ExcludeRect(dc, app.layout.rowHeaderRect);
        ExcludeRect(dc, app.layout.cornerRect);
    }
    IntersectClipRect(dc, app.layout.gridRect.left, app.layout.gridRect.top, app.layout.gridRect.right, app.layout.gridRect.bottom);
    if (PrevSelectionFrameRect(app, app.layout.selFrameRect)) {
        DrawSelectionFrame(app, dc);
        DrawFillHandle(app, dc);
    }
    if (SelectionFrameRect(app, app.layout.selFrameRect)) {
        DrawSelectionFrame(app, dc);
        DrawFillHandle(app, dc);
    }
    const PackedCell active = sheet.selection.active, before = sheet.paintedActive;
    const bool moved = active.row != before.row || active.col != before.col;
    RECT interior;
    if (CellInterior(app, active, interior)) {
        if (moved && RangeContainsCell(sheet.paintedRange, active)) RectInvert(dc, interior);
        ExcludeRect(dc, interior);
    }
    if (moved && CellInterior(app, before, interior)) RectInvert(dc, interior);
    const CellRange& now = sheet.selection.range;
    const CellRange& painted = sheet.paintedRange;
    if (RangesEqual(now, painted)) {
        ExcludeRangeRect(app, dc, now);
        return;
    }
    CellRange common = now;
    if (IntersectRange(common, painted)) ExcludeRangeRect(app, dc, common);
    InvertRangeRect(app, dc, now);
    InvertRangeRect(app, dc, painted);
}

void PaintEverything(App& app, HDC dc, const RECT& paint) {
    Worksheet& sheet = *ActiveSheetOf(app);
    ClipTo(dc, paint);
    if (HeadersShown(app)) {
        PaintColumnHeaders(app, dc, paint);
        PaintRowHeaders(app, dc, paint);
    }
    PaintPanes(app, dc, paint);
    ClipTo(dc, paint);
    IntersectClipRect(dc, app.layout.gridRect.left, app.layout.gridRect.top, app.layout.gridRect.right, app.layout.gridRect.bottom);
    if (app.point.on) {
        PaintPointRange(app, dc, app.point.range);
        return;
    }
    if (SelectionFrameRect(app, app.layout.selFrameRect)) {
        DrawSelectionFrame(app, dc);
        DrawFillHandle(app, dc);
    }
    PaintSelection(app, dc, sheet.selection);
}

void DrawResizeLines(App& app, HDC dc) {
    const RECT& c = app.layout.clientRect;
    if (app.pen.mouseMode == 2) {
        if (app.pen.resize.oldX >= 0) PatBlt(dc, app.pen.resize.oldX, c.top, 1, c.bottom - c.top + 1, DSTINVERT);
        PatBlt(dc, app.pen.resize.x, c.top, 1, c.bottom - c.top + 1, DSTINVERT);
        app.pen.resize.oldX = app.pen.resize.x;
    } else {
        if (app.pen.resize.oldY >= 0) PatBlt(dc, c.left, app.pen.resize.oldY, c.right - c.left + 1, 1, DSTINVERT);
        PatBlt(dc, c.left, app.pen.resize.y, c.right - c.left + 1, 1, DSTINVERT);
        app.pen.resize.oldY = app.pen.resize.y;
    }
}

}  // namespace

LOGFONTW CellFontLogFont(const FontRec& font, const Worksheet* sheet) {
    CellLogFont f;
    FontToLogFont(font, f);
    f.lfHeight = ZoomedFontHeight(f.lfHeight, sheet ? sheet->zoom : 100);
    return ToLogFont(f);
}

HFONT CreateCellFont(const FontRec& font, const Worksheet* sheet) {
    const LOGFONTW lf = CellFontLogFont(font, sheet);
    return CreateFontIndirectW(&lf);
}

void PaintGrid(App& app, HDC dc, const RECT& paint) {
    Worksheet* sheetPtr = ActiveSheetOf(app);
    if (!sheetPtr) return;
    Worksheet& sheet = *sheetPtr;
    RECT client;
    GetClientRect(app.hwndMain, &client);
    ComputeLayout(app, client, false);
    const bool dragging = app.pen.mouseMode != 0 && app.pen.mouseMode != 6;
    const bool partial = sheet.redraw != 0 && !(sheet.redraw & kRedrawAll);
    if (!(dragging && !app.tabBar->repaintRequest && partial) && RectsOverlap(app.layout.bottomStripRect, paint)) {
        FillRect(dc, &app.layout.bottomStripRect, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        UiElementPaint(*app.tabBar, dc, paint);
        UiElementPaint(*app.splitBox, dc, paint);
        ExcludeRect(dc, app.layout.bottomStripRect);
    }
    if (app.pen.mouseMode == 6 || app.tabBar->repaintRequest) {
        app.tabBar->repaintRequest = 0;
        return;
    }
    if (app.pen.mouseMode == 2 || app.pen.mouseMode == 3) return DrawResizeLines(app, dc);
    if (!(sheet.redraw & kRedrawAll) && !RectsOverlap(app.layout.clientRect, paint)) return;

    const uint16_t flags = sheet.redraw;
    if (flags == 0 || (flags & (kRedrawAll | kRedrawScrolled)))
        PaintEverything(app, dc, paint);
    else if (flags & kRedrawSelection)
        PaintSelectionChange(app, dc, paint);
    sheet.redraw = 0;
    sheet.paintedRange = sheet.selection.range;
    sheet.paintedActive = sheet.selection.active;
    app.point.previousRange = app.point.range;
    sheet.leftColumnPainted = sheet.leftColumn;
    sheet.topRowPainted = sheet.topRow;
}

void PaintPanes(App& app, HDC dc, const RECT& paint) {
    const Worksheet& sheet = *ActiveSheetOf(app);
    CellRange panes[4];
    int count = 0;
    if (sheet.columnsFrozen && sheet.rowsFrozen) panes[count++] = FrozenCornerRange(app);
    if (sheet.rowsFrozen) panes[count++] = FrozenRowsRange(app);
    if (sheet.columnsFrozen) panes[count++] = FrozenColumnsRange(app);
    panes[count++] = VisibleRange(app);
    for (int i = 0; i < count; ++i) {
        RECT pane;
        if (!RangeRect(app, panes[i], pane)) continue;
        PaintCellRange(app, dc, panes[i], pane, paint);
        SelectClipRgn(dc, nullptr);
    }
    ClipTo(dc, paint);
    HPEN black = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    HGDIOBJ oldPen = SelectObject(dc, black);
    const RECT& g = app.layout.gridRect;
    if (sheet.rowsFrozen) {
        int y = RowTopY(app, sheet.topRow, false) - 1;
        if (y < g.bottom) {
            MoveToEx(dc, g.left, y, nullptr);
            LineTo(dc, g.right, y);
        }
    }
    if (sheet.columnsFrozen) {
        int x = ColumnLeftX(app, sheet.leftColumn, false) - 1;
        MoveToEx(dc, x, g.top, nullptr);
        LineTo(dc, x, g.bottom);
    }
    SelectObject(dc, oldPen);
}

void PaintCellRange(App& app, HDC dc, const CellRange& rangeIn, const RECT& pane, const RECT& paint) {
    if (!RectsOverlap(pane, paint)) return;
    const Worksheet& sheet = *ActiveSheetOf(app);
    RECT clip;
    RectIntersect(clip, pane, paint);
    ClipTo(dc, app.layout.gridRect);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    RectIntersect(clip, clip, app.layout.gridRect);

    CellRange range = rangeIn;
    if (range.col2 > kLastColumn || range.row2 > kLastRow) {
        range.col2 = int16_t(std::min<int>(range.col2, kLastColumn));
        range.row2 = int16_t(std::min<int>(range.row2, kLastRow));
        FillWhite(dc, pane);
    }
    const CellPaintPass pass(app, dc, GetSysColor(COLOR_BTNFACE));
    for (int c = 0; c <= range.col2; ++c) app.paintCache.rowWidths[c] = int16_t(ZoomX(app, SheetVisibleColumnPixels(sheet, c)));

    const int x0 = ColumnLeftX(app, range.col2, false);
    int y = pane.top;
    for (int r = range.row1; r <= range.row2; ++r) {
        const RECT rowRect{pane.left, y, pane.right, y + ZoomY(app, SheetVisibleRowPixels(sheet, r))};
        y = rowRect.bottom;
        if (!RectsOverlap(rowRect, clip)) continue;
        int first = range.col1;
        if (const RowRecord* row = SheetRowRecord(sheet, r)) {
            if (range.col1 > row->firstColumn && !SheetCellHasValue(sheet, range.col1, r)) {
                int previous = RowPrevValueColumn(row, range.col1);
                if (previous >= 0) first = previous;
            }
        }
        for (int c = first; c <= std::min<int>(range.col2 + 1, kLastColumn); ++c)
            app.paintCache.rowStyles[c] = int16_t(SheetCellStyle(sheet, c, r));
        FillCellBackgrounds(app, dc, range, rowRect);
        RECT cell{x0, rowRect.top, x0 + app.paintCache.rowWidths[range.col2], rowRect.bottom};
        for (int c = range.col2; c >= first; --c) {
            if (RectsOverlap(RECT{cell.left, cell.top, std::max(cell.right, cell.left + 1), cell.bottom}, clip))
                PaintCell(app, dc, c, r, cell);
            if (c > 0) cell.left -= app.paintCache.rowWidths[c - 1];
        }
        PaintCellBorders(app, dc, r, range, rowRect);
        if (sheet.filter.on && r == sheet.filter.range.row1) DrawFilterButtons(app, dc, range.col1, range.col2, rowRect);
    }
}

CellPaintPass::CellPaintPass(App& app, HDC dc, COLORREF gridColour)
    : app_(app),
      dc_(dc),
      gridBrush_(CreateSolidBrush(gridColour)),
      oldBrush_(SelectObject(dc, gridBrush_)),
      oldFont_(GetCurrentObject(dc, OBJ_FONT)),
      oldPen_(GetCurrentObject(dc, OBJ_PEN)) {
    app.paintCache.fontIndex = -1;
    SetBkColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    app.paintCache.measureDc = dc;
}

CellPaintPass::~CellPaintPass() {
    app_.paintCache.measureDc = nullptr;
    SelectObject(dc_, oldFont_);
    SelectObject(dc_, oldBrush_);
    SelectObject(dc_, oldPen_);
    DeleteObject(gridBrush_);
    if (app_.paintCache.fontIndex >= 0) {
        DeleteObject(app_.paintCache.cellFont);
        app_.paintCache.cellFont = nullptr;
        app_.paintCache.fontIndex = -1;
    }
}

void FillCellBackgrounds(App& app, HDC dc, const CellRange& range, const RECT& rowRect) {
    const WorkbookDoc& doc = *app.doc;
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
        const int index = app.paintCache.rowStyles[c];
        const CellStyle& style = StyleAt(doc.styles, index);
        const bool joins = runStyle && (index == runIndex ||
                                        (StylePattern(style) == StylePattern(*runStyle) &&
                                         StylePatternColor(style) == StylePatternColor(*runStyle) &&
                                         StylePattern(style) <= 1));
        if (!joins) {
            flush(x);
            runStart = x;
            runStyle = &style;
            runIndex = index;
        }
        x += app.paintCache.rowWidths[c];
    }
    flush(x);
    SetBkColor(dc, RGB(255, 255, 255));
}

void PaintCell(App& app, HDC dc, int column, int row, RECT& q) {
    const Worksheet& sheet = *ActiveSheetOf(app);
    CellValue value;
    SheetCellResult(sheet, column, row, value);
    const CellStyle& style = CachedStyle(app, column);
    const int w = app.paintCache.rowWidths[column];
    if (w == 0) return;
    const int ownRight = q.left + w;
    if (!StyleHasFill(*app.doc, style) && sheet.showGridlines) {
        PatBlt(dc, ownRight - 1, q.top, 1, q.bottom - q.top + 1, PATCOPY);
        PatBlt(dc, q.left, q.bottom - 1, ownRight - q.left + 1, 1, PATCOPY);
    }
    if (!value.IsEmpty()) {
        DrawCellText(app, dc, column, row, value, style, q, ownRight);
        q.right = q.left - 1;
    }
    const int icon = CellTaskIconAt(sheet, column, row);
    if (icon >= 1 && !app.paintCache.printing) BlitBitmap(dc, lumoResourceModule(), ownRight - 16, q.top, 0, TaskIconBitmap(icon));
}

void DrawCellText(App& app, HDC dc, int column, int row, const CellValue& value, const CellStyle& style,
                  const RECT& q, int ownRight) {
    const WorkbookDoc& doc = *app.doc;
    const Worksheet& sheet = *ActiveSheetOf(app);
    const int h = StyleHAlign(style);
    const int v = StyleVAlign(style);
    const bool multiLine = StyleWrap(style) || v == kAlignVJustify || h == kAlignJustify;

    const int fontIndex = StyleFont(style);
    const FontRec& font = FontAt(doc.fonts, fontIndex);
    if (fontIndex != app.paintCache.fontIndex) {
        HFONT next = app.paintCache.printing ? app.calls.createPrintCellFont(font) : CreateCellFont(font, &sheet);
        SelectObject(dc, next);
        if (app.paintCache.fontIndex >= 0) DeleteObject(app.paintCache.cellFont);
        app.paintCache.cellFont = next;
        app.paintCache.fontIndex = fontIndex;
    }
    SetTextColor(dc, PaletteColour(doc, font.color, 0));

    const int inset = app.paintCache.printing ? kPrintInset : kScreenInset;
    const bool text = value.Type() == kValueText;
    RECT box{q.left + inset, q.top, (text && !multiLine ? q.right : ownRight) - inset, q.bottom - 1};
    const int right = ownRight - inset;
    const int available = right - box.left;

    std::u16string shown;
    if (text) {
        shown = CellTaskDisplayText(ValueText(value));
    } else {
        const bool zero = (value.Type() == kValueNumber || value.Type() == kValueDate) && value.Number() == 0;
        if (zero && !sheet.showZeros) return;
        FormatValueText(value, StyleNumberFormat(style), h == kAlignCenterAcross ? 1000 : available, shown, &font);
    }
    if (shown.empty()) return;

    UINT format = DT_NOPREFIX;
    switch (h) {
        case kAlignGeneral:
            if (StyleNumberFormat(style) == kLeftGeneralFormat) format |= DT_LEFT;
            else if (value.Type() == kValueNumber || value.Type() == kValueDate) format |= DT_RIGHT;
            else if (value.Type() == kValueBool || value.Type() == kValueError) format |= DT_CENTER;
            break;
        case kAlignCenter:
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
            for (int c = column + 1; c <= kLastColumn; ++c) {
                if (StyleHAlign(StyleAt(doc.styles, SheetCellStyle(sheet, c, row))) != kAlignCenterAcross ||
                    SheetCellHasValue(sheet, c, row))
                    break;
                box.right += app.paintCache.printing ? SheetColumnPrintPixels(sheet, c)
                                          : ZoomX(app, SheetVisibleColumnPixels(sheet, c));
            }
            break;
        }
        default:  // left, justify (multi-line) and the rest
            break;
    }
    if (multiLine) format |= DT_WORDBREAK;
    else format |= DT_SINGLELINE;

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
        format |= DT_VCENTER;
    } else if (!multiLine && v == kAlignBottom) {
        format |= DT_BOTTOM;
    }
    DrawTextW(dc, shown.c_str(), int(shown.size()), &box, format);
}

void DrawBorderEdge(HDC dc, const RECT& r, BorderEdge edge, int borderStyle) {
    if (borderStyle == 0) return;
    switch (edge) {
        case BorderEdge::Top: PatBlt(dc, r.left, r.top, r.right - r.left + 1, 1, PATCOPY); break;
        case BorderEdge::Left: PatBlt(dc, r.left, r.top, 1, r.bottom - r.top + 1, PATCOPY); break;
        case BorderEdge::Right: PatBlt(dc, r.right, r.top, 1, r.bottom - r.top + 1, PATCOPY); break;
        case BorderEdge::Bottom: PatBlt(dc, r.left, r.bottom, r.right - r.left + 1, 1, PATCOPY); break;
    }
}

void PaintCellBorders(App& app, HDC dc, int row, const CellRange& range, const RECT& rowRect) {
    const Worksheet& sheet = *ActiveSheetOf(app);
    const StyleTable& styles = app.doc->styles;
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    int x = rowRect.left;
    for (int c = range.col1; c <= range.col2; ++c) {
        const int w = app.paintCache.rowWidths[c];
        const RECT edge{x - 1, rowRect.top - 1, x - 1 + w, rowRect.bottom - 1};
        x += w;
        const CellStyle& s = CachedStyle(app, c);
        int top = StyleTopBorder(s);
        if (!top && row > 0) top = StyleBottomBorder(StyleAt(styles, SheetCellStyle(sheet, c, row - 1)));
        DrawBorderEdge(dc, edge, BorderEdge::Top, top);
        int right = StyleRightBorder(s);
        if (!right && c < kLastColumn) right = StyleLeftBorder(StyleAt(styles, SheetCellStyle(sheet, c + 1, row)));
        DrawBorderEdge(dc, edge, BorderEdge::Right, right);
        if (c == range.col1) DrawBorderEdge(dc, edge, BorderEdge::Left, StyleLeftBorder(s));
        if (row == range.row2) DrawBorderEdge(dc, edge, BorderEdge::Bottom, StyleBottomBorder(s));
    }
    SetTextColor(dc, oldText);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

void PaintCornerBox(App& app, HDC dc, const RECT&) {
    DrawHeaderBox(dc, app.layout.cornerRect, nullptr);
    if (IsWholeSheet(ActiveSheetOf(app)->selection.range)) RectInvert(dc, app.layout.cornerRect);
}

void PaintColumnHeaders(App& app, HDC dc, const RECT& paint) {
    PaintCornerBox(app, dc, paint);
    const Worksheet& sheet = *ActiveSheetOf(app);
    const RECT& strip = app.layout.colHeaderRect;
    if (RectsOverlap(strip, paint)) {
        HFONT font = CreateHeaderFont(sheet);
        HGDIOBJ old = SelectObject(dc, font);
        SetTextColor(dc, RGB(0, 0, 0));
        const CellRange& sel = sheet.selection.range;
        int x = strip.left;
        int c = sheet.columnsFrozen ? sheet.firstFrozenColumn : sheet.leftColumn;
        while (x < strip.right && c <= kLastColumn) {
            const int w = ZoomX(app, SheetVisibleColumnPixels(sheet, c));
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
    if (!app.formulaBar.shown) {
        const RECT line{app.layout.clientRect.left, app.layout.clientRect.top, app.layout.clientRect.right, app.layout.clientRect.top + 1};
        FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
}

int RowHeaderTextWidth(const Worksheet& sheet, int row) {
    WCHAR number[8];
    RowToText(row, number);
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

void PaintRowHeaders(App& app, HDC dc, const RECT& paint) {
    const Worksheet& sheet = *ActiveSheetOf(app);
    const RECT& strip = app.layout.rowHeaderRect;
    if (!RectsOverlap(strip, paint)) return;
    HFONT font = CreateHeaderFont(sheet);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 0));
    const CellRange& sel = sheet.selection.range;
    int y = strip.top;
    int r = sheet.rowsFrozen ? sheet.firstFrozenRow : sheet.topRow;
    while (y < strip.bottom && r <= kLastRow) {
        const int h = ZoomY(app, SheetVisibleRowPixels(sheet, r));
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

bool SelectionFrameRect(App& app, RECT& out) { return RangeRect(app, ActiveSheetOf(app)->selection.range, out); }

bool PrevSelectionFrameRect(App& app, RECT& out) { return RangeRect(app, ActiveSheetOf(app)->paintedRange, out); }

RECT FillHandleRect(const App& app) {
    const RECT& f = app.layout.selFrameRect;
    return RECT{f.right - 2, f.bottom - 2, f.right + 3, f.bottom + 3};
}

void DrawSelectionFrame(App& app, HDC dc) {
    const RECT& s = app.layout.selFrameRect;
    if (s.right - s.left < 1 || s.bottom - s.top < 1) return;
    RECT f = s;
    InflateRect(&f, 2, 2);
    InvertBar(dc, f.left, f.top, f.right, f.top + 4);
    InvertBar(dc, f.left, f.top + 4, f.left + 4, f.bottom);
    InvertBar(dc, f.left + 4, f.bottom - 4, f.right - 5, f.bottom);
    InvertBar(dc, f.right - 4, f.top + 4, f.right, f.bottom - 5);
}

void DrawFillHandle(App& app, HDC dc) {
    const RECT& s = app.layout.selFrameRect;
    if (s.right - s.left < 1 || s.bottom - s.top < 1) return;
    const RECT h = FillHandleRect(app);
    RectInvert(dc, h);
    InvertBar(dc, h.left, h.top - 1, h.left + 1, h.top + 1);
    InvertBar(dc, h.left - 1, h.top, h.left, h.top + 1);
}

void InvertRangeRect(App& app, HDC dc, const CellRange& range) {
    RECT r;
    RangeRect(app, range, r);
    if (r.right - r.left < 3 || r.bottom - r.top < 3) return;
    RectDeflate(r, 1, 1);
    RectInvert(dc, r);
    ExcludeRect(dc, r);
}

void ExcludeRangeRect(App& app, HDC dc, const CellRange& range) {
    RECT r;
    RangeRect(app, range, r);
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
    RectDeflate(r, 1, 1);
    ExcludeRect(dc, r);
}

void PaintSelection(App& app, HDC dc, const SheetSelection& sel) {
    RECT interior;
    if (CellInterior(app, sel.active, interior)) ExcludeRect(dc, interior);
    InvertRangeRect(app, dc, sel.range);
}

void DrawPointFrame(App& app, HDC dc, const RECT& f) {
    IntersectClipRect(dc, app.layout.gridRect.left, app.layout.gridRect.top, app.layout.gridRect.right, app.layout.gridRect.bottom);
    InvertBar(dc, f.left, f.top, f.right, f.top + 3);
    InvertBar(dc, f.left, f.top + 3, f.left + 3, f.bottom);
    InvertBar(dc, f.left + 3, f.bottom - 3, f.right, f.bottom);
    InvertBar(dc, f.right - 3, f.top + 3, f.right, f.bottom - 3);
}

void PaintPointRange(App& app, HDC dc, const SheetSelection& sel) {
    RECT r;
    if (sel.range.col1 >= 0 && RangeRect(app, sel.range, r)) DrawPointFrame(app, dc, r);
}
