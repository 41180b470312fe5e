/*
 * Computes the row heights (in twips) and column widths that fit cell contents. A row needs the
 * tallest of its styles' font heights and of the measured heights of its wrapped text cells; the
 * default height comes from the column styles alone. AutofitSelectionRows applies the row fit to
 * the selected rows, or to every stored row when whole columns are selected, and leaves rows of
 * custom height alone. Column widths are measured in pixels at a font zoom and then divided back
 * by the sheet's zoom.
 */
#include "engine/autofit.h"

#include <string>

#include "engine/cellinput.h"
#include "engine/context.h"
#include "engine/display.h"
#include "engine/host.h"
#include "engine/reference.h"
#include "engine/workbook.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"

namespace {

constexpr int kMinRowHeight = 255;
// A General number widens its column in 2-pixel steps up to about this.
constexpr int kWidestGeneralNumber = 293;
// Pixels around a measured text, and between a wrapped text and its cell's edges.
constexpr int kTextPadding = 6;
constexpr int kWrapMargin = 4;
constexpr int kWrapLinesPadding = 3;
constexpr int kTwipsPerPixel = 15;
constexpr int kMeasureHeight = 1000;
// The horizontal alignment that repeats the text across the cell.
constexpr int kAlignFill = 6;

const FontRec& StyleFontRec(int style) { return DocumentFont(StyleFont(DocumentStyle(style))); }

bool CarriesCellTask(const WCHAR* text) { return wcsstr(text, u"#Task:") != nullptr; }

// The zoom that cell fonts are drawn at: small zooms draw them a little larger.
int FontZoom(const Worksheet& sheet) { return sheet.zoom < 85 ? sheet.zoom + 8 : sheet.zoom; }

}  // namespace

// For example, a 200-twip font needs 200 * 255 / 200 = 255 twips, which is kMinRowHeight.
int RowHeightForFont(int twips) { return twips * 255 / 200; }

int SheetAutofitRow(const Worksheet& sheet, int row) {
    const RowRecord* rec = SheetRowRecord(sheet, row);
    if (!rec) return SheetRowHeight(sheet, row);
    int columns = rec->cells.size;
    // Column styles reach past the stored cells unless a row style covers them.
    if (rec->style <= 0 && sheet.columns.columns.size > columns) columns = sheet.columns.columns.size;
    if (columns > kColumnCount) columns = kColumnCount;

    // The row's own style, or style 0, sets the floor; a font is looked up only when a cell's
    // style differs from the previous cell's, so a run of one style costs a single lookup.
    int previous = rec->style > 0 ? rec->style : 0;
    int need = RowHeightForFont(StyleFontRec(previous).height);
    for (int c = 0; c < columns; ++c) {
        int style = SheetCellStyle(sheet, c, row);
        if (style == previous) continue;
        previous = style;
        int h = RowHeightForFont(StyleFontRec(style).height);
        if (h > need) need = h;
    }

    for (int c = rec->firstColumn; c < rec->cells.size && c < kColumnCount; ++c) {
        const CellValue* v = SheetCellResultPtr(sheet, c, row);
        if (!v || v->Type() != kValueText) continue;
        int style = SheetCellStyle(sheet, c, row);
        if (!StyleWrap(DocumentStyle(style))) continue;
        int width = SheetVisibleColumnPixels(sheet, c) - kWrapMargin;
        // width + kWrapMargin is the visible width, so this skips hidden and zero-width columns.
        if (width + kWrapMargin <= kWrapMargin) continue;
        std::u16string text = ValueText(*v);
        // The text is cut at "#Icon:" when it has one, else at "#Task:", before it is measured.
        if (size_t task = text.find(u"#Task:"); task != std::u16string::npos) {
            size_t icon = text.find(u"#Icon:");
            text.resize(icon != std::u16string::npos ? icon : task);
        }
        int h = Host().WrappedTextHeight(StyleFontRec(style), text.c_str(), int(text.size()), width);
        if (h > kMeasureHeight) h = kMeasureHeight;
        // A 40-pixel text needs (40 + 3) * 15 = 645 twips, and the pixel height is capped at 1000
        // first.
        int twips = (h + kWrapLinesPadding) * kTwipsPerPixel;
        if (twips > need) need = twips;
    }
    return need;
}

int SheetFitDefaultRowHeight(const Worksheet& sheet) {
    // Columns 0 and 1 are always looked at, and the result never falls below kMinRowHeight.
    int last = sheet.columns.columns.size - 1;
    if (last < 1) last = 1;
    int need = kMinRowHeight;
    for (int c = 0; c <= last && c < kColumnCount; ++c) {
        int h = RowHeightForFont(StyleFontRec(ColumnStyleIndex(sheet.columns, c)).height);
        if (h > need) need = h;
    }
    return need;
}

void AutofitSelectionRows() {
    Worksheet* sheet = ActiveSheet();
    if (!sheet) return;
    const CellRange r = sheet->selection.range;
    auto refit = [&](int row) {
        if (SheetRowHasCustomHeight(*sheet, row)) return;
        SheetSetRowHeight(*sheet, row, SheetAutofitRow(*sheet, row), false);
    };
    if (IsWholeColumns(r)) {
        // The default height is recomputed only while bit 0 of defaultRowFlags is clear.
        if (!(sheet->defaultRowFlags & 1)) sheet->defaultRowHeight = uint16_t(SheetFitDefaultRowHeight(*sheet));
        for (int row = SheetNextRow(*sheet, -1); row < kRowCount; row = SheetNextRow(*sheet, row)) refit(row);
        return;
    }
    // A negative first row counts from 0, and only rows that have a record are refitted.
    for (int row = r.row1 < 0 ? 0 : r.row1; row <= r.row2 && row <= kLastRow; ++row)
        if (HasRowRecord(*sheet, row)) refit(row);
}

int SheetAutofitColumn(const Worksheet& sheet, int column) {
    const int current = SheetColumnPixels(sheet, column);
    const int z = FontZoom(sheet);
    // The current width at font zoom; a wrapped text never asks for more than this.
    const int limit = current * z / 100;
    int best = 0;

    // The font of the last style met, scaled to the zoom.
    int fontStyle = -2;
    FontRec font;
    const int lastRow = SheetLastRowIndex(sheet);
    for (int row = SheetNextRow(sheet, -1); row <= lastRow; row = SheetNextRow(sheet, row)) {
        const CellValue* v = SheetCellResultPtr(sheet, column, row);
        if (!v || v->IsEmpty()) continue;
        const int style = SheetCellStyle(sheet, column, row);
        const CellStyle& cs = DocumentStyle(style);
        // Fill-aligned cells and texts that carry a task add nothing to the width.
        if (StyleHAlign(cs) == kAlignFill) continue;
        if (v->Type() == kValueText && CarriesCellTask(ValueText(*v))) continue;
        // fontStyle starts at -2 so that the first cell loads a font; after that, the font is
        // fetched and zoomed again only when the style changes.
        if (style != fontStyle) {
            fontStyle = style;
            font = StyleFontRec(style);
            font.height = uint16_t(font.height * z / 100);
        }
        const int format = StyleNumberFormat(cs);
        if (v->Type() == kValueNumber && format == kFmtGeneral) {
            std::u16string shown;
            if (best < kTextPadding) best = kTextPadding;
            // best grows in step with w, so it ends at the first fitting width plus padding:
            // starting from 0, best becomes 6 and w tries 0, 2, ... ; if 10 fits, best is 16.
            for (int w = best - kTextPadding; w <= kWidestGeneralNumber; w += 2, best += 2)
                if (FormatValueText(*v, format, w, shown, &font) == 1) break;
            continue;
        }
        int t;
        if (v->Type() == kValueText) {
            const WCHAR* text = ValueText(*v);
            t = Host().MeasureText(font, text, int(wcslen(text))).cx;
        } else {
            std::u16string shown;
            FormatValueText(*v, format, 1000, shown, nullptr);
            t = Host().MeasureText(font, shown.c_str(), int(shown.size())).cx;
        }
        // A wrapped text wider than the limit needs just the limit, without padding; any other
        // text needs its width plus 6.
        const int need = StyleWrap(cs) && t > limit ? limit : t + kTextPadding;
        if (need > best) best = need;
    }
    // With nothing measured, or a zero zoom, the current width stands; otherwise 120 pixels at
    // zoom 150 gives 80.
    if (best <= 0 || sheet.zoom <= 0) return current;
    return best * 100 / sheet.zoom;
}

// The pixels are scaled by the engine's screen pixel ratio and clamped to the uint32_t range.
uint32_t ColumnWidthForPixels(int pixels) {
    return ClampToInt<uint32_t>(double(pixels) * Engine().screenPixelRatio);
}
