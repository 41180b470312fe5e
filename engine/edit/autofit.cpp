/*
 * Computes the row heights and column widths that fit a sheet's cells. A row's height, in twips,
 * is the tallest font among its cell styles, or the host's wrapped-text height of a wrapping text
 * cell plus padding if that is taller. Column widths come from a single pass over the row records
 * that feeds a ColumnFit per column; it measures each cell's shown text at the zoom and divides
 * the result by the sheet's zoom. A ColumnFitBatch computes a span once and registers itself in
 * g_batch, so SheetAutofitColumn answers from it while it lives; batches nest through outer_.
 */
#include "engine/edit/autofit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/text/cellinput.h"
#include "engine/edit/context.h"
#include "engine/text/valuetext.h"
#include "engine/model/host.h"
#include "engine/formula/recalc.h"
#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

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

const FontRec& StyleFontRec(int style) { return DocumentFont(StyleFont(DocumentStyle(style))); }

// The zoom that cell fonts are drawn at: small zooms draw them a little larger.
int FontZoom(const Worksheet& sheet) { return sheet.zoom < 85 ? sheet.zoom + 8 : sheet.zoom; }

}  // namespace

// Both heights are in twips and the row gets about 1.275 times the font: a 200-twip font gives
// 255, the minimum row height.
int RowHeightForFont(int twips) { return twips * 255 / 200; }

int SheetAutofitRow(const Worksheet& sheet, int row) {
    const RowRecord* rec = SheetRowRecord(sheet, row);
    if (!rec) return SheetRowHeight(sheet, row);
    int columns = rec->cells.size;
    // Column styles reach past the stored cells unless a row style covers them.
    if (rec->style <= 0 && sheet.columns.columns.size > columns) columns = sheet.columns.columns.size;
    if (columns > kColumnCount) columns = kColumnCount;

    // previous starts at the row style (or 0), so cells of that style are skipped; a font is read
    // only when the style differs from the cell before, so a style that comes back after another
    // is measured again.
    int previous = rec->style > 0 ? rec->style : 0;
    int need = RowHeightForFont(StyleFontRec(previous).height);
    for (int c = 0; c < columns; ++c) {
        int style = SheetCellStyle(sheet, c, row);
        if (style == previous) continue;
        previous = style;
        int h = RowHeightForFont(StyleFontRec(style).height);
        if (h > need) need = h;
    }

    // Only text results in wrapping styles count here, measured at the visible column width less
    // kWrapMargin; a column whose width comes out at zero or less is skipped.
    for (int c = rec->firstColumn; c < rec->cells.size && c < kColumnCount; ++c) {
        const CellValue* v = SheetCellResultPtr(sheet, c, row);
        if (!v || v->Type() != kValueText) continue;
        int style = SheetCellStyle(sheet, c, row);
        if (!StyleWrap(DocumentStyle(style))) continue;
        int width = SheetVisibleColumnPixels(sheet, c) - kWrapMargin;
        if (width + kWrapMargin <= kWrapMargin) continue;
        std::u16string text = ValueText(*v);
        text.resize(std::min(text.size(), CellTaskCut(text)));
        int h = Host().WrappedTextHeight(StyleFontRec(style), text.c_str(), int(text.size()), width);
        if (h > kMeasureHeight) h = kMeasureHeight;
        // For example, a wrapped height of 40 pixels gives (40 + 3) * 15 = 645 twips.
        int twips = (h + kWrapLinesPadding) * kTwipsPerPixel;
        if (twips > need) need = twips;
    }
    return need;
}

int SheetFitDefaultRowHeight(const Worksheet& sheet) {
    // At least columns 0 and 1 are checked, even when there are fewer column records.
    int last = sheet.columns.columns.size - 1;
    if (last < 1) last = 1;
    int need = kMinRowHeight;
    for (int c = 0; c <= last && c < kColumnCount; ++c) {
        int h = RowHeightForFont(StyleFontRec(ColumnStyleIndex(sheet.columns, c)).height);
        if (h > need) need = h;
    }
    return need;
}

void AutofitSelectionRows(Worksheet& sheet) {
    const CellRange r = sheet.selection.range;
    auto refit = [&](int row) {
        if (SheetRowHasCustomHeight(sheet, row)) return;
        SheetSetRowHeight(sheet, row, SheetAutofitRow(sheet, row), false);
    };
    if (IsWholeColumns(r)) {
        // A whole-column selection also refits the default height unless bit 0 of defaultRowFlags
        // is set, then refits every stored row.
        if (!(sheet.defaultRowFlags & 1)) sheet.defaultRowHeight = uint16_t(SheetFitDefaultRowHeight(sheet));
        for (int row = SheetNextRow(sheet, -1); row < kRowCount; row = SheetNextRow(sheet, row)) refit(row);
        return;
    }
    // Otherwise only the selected rows that have a record are refitted.
    for (int row = r.row1 < 0 ? 0 : r.row1; row <= r.row2 && row <= kLastRow; ++row)
        if (HasRowRecord(sheet, row)) refit(row);
}

namespace {

// The width one column needs, fed its cells one by one.
class ColumnFit {
public:
    // limit_ is the current width scaled by the font zoom: the most a wrapping cell may claim.
    ColumnFit(const Worksheet& sheet, int column)
        : host_(Host()),
          current_(SheetColumnPixels(sheet, column)),
          zoom_(FontZoom(sheet)),
          limit_(current_ * zoom_ / 100),
          columnStyle_(ColumnStyleIndex(sheet.columns, column)) {}

    void Cell(const RowRecord& rec, const CellRecord& cell) {
        const CellValue* v = &cell.value;
        if (v->Type() == kValueFormula) v = v->Formula() ? &v->Formula()->result : nullptr;
        if (!v || v->IsEmpty()) return;
        const int style = cell.style >= 0 ? cell.style : rec.style > 0 ? rec.style : columnStyle_;
        if (style != style_) UseStyle(style);
        // Cells centred across the selection do not size their column.
        if (StyleHAlign(*cs_) == kAlignCenterAcross) return;
        int t;
        if (v->Type() == kValueText) {
            const WCHAR* text = ValueText(*v);
            const int length = LengthWithoutTask(text);
            if (length < 0) return;  // a cell task does not widen its column
            t = host_.MeasureText(font_, text, length).cx;
        } else {
            const int format = StyleNumberFormat(*cs_);
            std::u16string shown;
            if (v->Type() == kValueNumber && format == kFmtGeneral) {
                // Widened in 2-pixel steps until the number's text fits.
                if (best_ < kTextPadding) best_ = kTextPadding;
                // best_ stays equal to w + kTextPadding and grows until FormatValueText returns 1,
                // meaning the number fits without losing decimals; because it starts from the
                // current best_, a later cell never shrinks the column.
                for (int w = best_ - kTextPadding; w <= kWidestGeneralNumber; w += 2, best_ += 2)
                    if (FormatValueText(*v, format, w, shown, &font_) == 1) break;
                return;
            }
            // Without a font no fitting happens, so 1000 is not tested; the formatted text is then
            // measured.
            FormatValueText(*v, format, 1000, shown, nullptr);
            t = host_.MeasureText(font_, shown.c_str(), int(shown.size())).cx;
        }
        // A wrapping cell wider than limit_ asks for limit_ alone, with no padding; any other cell
        // asks for its text width plus kTextPadding.
        const int need = StyleWrap(*cs_) && t > limit_ ? limit_ : t + kTextPadding;
        if (need > best_) best_ = need;
    }

    int Result(const Worksheet& sheet) const {
        // best_ is in zoomed pixels, so dividing by the zoom gives the width at 100%: 150 at zoom
        // 75 becomes 200. If no cell was measured, the current width is kept.
        if (best_ <= 0 || sheet.zoom <= 0) return current_;
        return best_ * 100 / sheet.zoom;
    }

private:
    // The style's record and its font scaled to the zoom, kept while cells
    // of the same style follow.
    void UseStyle(int style) {
        style_ = style;
        cs_ = &DocumentStyle(style);
        font_ = StyleFontRec(style);
        // The font height is scaled by FontZoom, so at sheet zoom 50 the font is drawn at 58%.
        font_.height = uint16_t(font_.height * zoom_ / 100);
    }

    // The text's length, or -1 when it carries a cell task ("#Task:").
    static int LengthWithoutTask(const WCHAR* text) {
        static constexpr char16_t kMarker[] = u"#Task:";
        int n = 0;
        for (; text[n]; ++n) {
            if (text[n] != u'#') continue;
            int i = 1;
            while (kMarker[i] && text[n + i] == kMarker[i]) ++i;
            if (!kMarker[i]) return -1;
        }
        return n;
    }

    EngineHost& host_;
    int current_;
    int zoom_;
    int limit_;
    int columnStyle_;
    int best_ = 0;
    int style_ = -2;
    const CellStyle* cs_ = nullptr;
    FontRec font_;
};

}  // namespace

void SheetAutofitColumns(const Worksheet& sheet, int first, int last, int* pixels) {
    if (first < 0) first = 0;
    if (last > kLastColumn) last = kLastColumn;
    if (first > last) return;
    std::vector<ColumnFit> fits;
    fits.reserve(size_t(last - first) + 1);
    for (int c = first; c <= last; ++c) fits.emplace_back(sheet, c);
    // Each row's cells lie in a block of their own: the rows a little
    // further down are fetched while this one is read.
    constexpr int kAhead = 32;
    RowRecord* const* rows = sheet.rows.data;
    const int rowCount = sheet.rows.size;
    for (int row = 0; row < rowCount; ++row) {
        // Prefetches at two distances: the row record 64 rows ahead, and, for the row 32 ahead,
        // its cells from column first.
        if (row + 2 * kAhead < rowCount && rows[row + 2 * kAhead]) __builtin_prefetch(rows[row + 2 * kAhead]);
        if (row + kAhead < rowCount)
            if (const RowRecord* ahead = rows[row + kAhead]; ahead && first < ahead->cells.size)
                __builtin_prefetch(ahead->cells.data + first);
        const RowRecord* rec = rows[row];
        if (!rec) continue;
        const int from = first > rec->firstColumn ? first : rec->firstColumn;
        const int to = last < rec->cells.size - 1 ? last : rec->cells.size - 1;
        for (int c = from; c <= to; ++c) fits[size_t(c - first)].Cell(*rec, rec->cells.data[c]);
    }
    for (int c = first; c <= last; ++c) pixels[c - first] = fits[size_t(c - first)].Result(sheet);
}

namespace {
ColumnFitBatch* g_batch = nullptr;
}

ColumnFitBatch::ColumnFitBatch(const Worksheet& sheet, int first, int last)
    : sheet_(&sheet), first_(std::max(first, 0)), outer_(g_batch) {
    last = std::min(last, int(kLastColumn));
    if (first_ > last) return;
    pixels_.resize(size_t(last - first_) + 1);
    for (int c = first_; c <= last; ++c) pixels_[size_t(c - first_)] = SheetColumnPixels(sheet, c);
    SheetAutofitColumns(sheet, first_, last, pixels_.data());
    // The batch registers itself only after computing and only when its span is non-empty; an
    // empty batch never registers, so its destructor leaves g_batch as it was.
    g_batch = this;
}

ColumnFitBatch::~ColumnFitBatch() {
    // The enclosing batch is restored only when this one is innermost, so batches unwind fully
    // only when they end in the reverse order of their creation.
    if (g_batch == this) g_batch = outer_;
}

bool ColumnFitBatch::Find(const Worksheet& sheet, int column, int& pixels) const {
    if (&sheet != sheet_ || column < first_ || column >= first_ + int(pixels_.size())) return false;
    pixels = pixels_[size_t(column - first_)];
    return true;
}

int SheetAutofitColumn(const Worksheet& sheet, int column) {
    int pixels = SheetColumnPixels(sheet, column);
    // Answered from the live batch when it covers this sheet and column; otherwise the column is
    // measured on its own.
    if (g_batch && g_batch->Find(sheet, column, pixels)) return pixels;
    SheetAutofitColumns(sheet, column, column, &pixels);
    return pixels;
}

uint32_t ColumnWidthForPixels(int pixels) {
    return ClampToInt<uint32_t>(double(pixels) * CurrentSession().settings.screenPixelRatio);
}
