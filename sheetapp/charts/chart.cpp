/*
 * Holds the program's single chart and turns the active sheet's selection into its series.
 * ChartBuildSeries sets wholeRange to the selection, peels a label row and column off into
 * dataRange and adds one ChartSeries per column or row; the value, extreme, label and colour calls
 * then read cells live through ActiveSheet. ChartEndDrawing has to follow each build to undo the
 * XY orientation flip and drop the series with their hit regions. The options stay in the chart
 * across drawings and pass to and from the comma-separated option text through ChartFromText and
 * ChartToText.
 */
#include "sheetapp/charts/chart.h"

#include <algorithm>
#include <cmath>

#include "engine/model/apperror.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "engine/text/valuetext.h"
#include "platform/base/text.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/grid/celltask.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/selection.h"

namespace {

// The Chart command's errors (texts: strings 2036 and 2037).

constexpr const char16_t* kTypeNames[kChartTypeCount] = {u"Bar", u"Line",    u"LineMarkers",   u"Pie",
                                                         u"XY",  u"XYLines", u"XYLinesMarkers"};

// Case-insensitive prefix test; a text shorter than the prefix never matches.
bool StartsIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// The value of "key:value" (empty when the text is not that form).
std::u16string_view OptionValue(std::u16string_view text, std::u16string_view key) {
    // At least one character must follow the colon, which must come right after the key: "Title:"
    // alone and "Titles:x" both give empty.
    if (text.size() <= key.size() + 1 || !StartsIgnoringCase(text, key) || text[key.size()] != u':') return {};
    return text.substr(key.size() + 1);
}

// Rows or columns of a range, bounds inclusive.
int Rows(const CellRange& r) { return r.row2 - r.row1 + 1; }
int Columns(const CellRange& r) { return r.col2 - r.col1 + 1; }

// The cell's value as a chart reads it: numbers and dates; 0 for the rest.
double NumberAt(int column, int row) {
    const Worksheet* sheet = ActiveSheet();
    if (!sheet) return 0;
    const CellValue* v = SheetCellResultPtr(*sheet, column, row);
    if (!v) return 0;
    // Integers are widened to double; text, errors and empty cells chart as 0.
    switch (v->Type()) {
        case kValueNumber:
        case kValueDate:
            // A file may bring an infinity or a NaN: no number to scale an axis to.
            return std::isfinite(v->Number()) ? v->Number() : 0;
        case kValueInteger: return v->Integer();
        default: return 0;
    }
}

int ResultTypeAt(int column, int row) {
    const Worksheet* sheet = ActiveSheet();
    // Without an active sheet every cell reads as empty.
    return sheet ? SheetCellResultType(*sheet, column, row) : kValueEmpty;
}

// A label cell's text: only a cell with a value inside the whole range
// counts, and a trailing ':' goes.
bool LabelAt(const Chart& chart, int column, int row, std::u16string& out) {
    const Worksheet* sheet = ActiveSheet();
    // Only cells inside wholeRange count, so a label just outside the selection is ignored; the
    // negative-index guard covers labels asked for left of column 0 or above row 0.
    if (!sheet || column < 0 || row < 0 || !ChartRangeContains(chart, column, row) ||
        !SheetCellHasValue(*sheet, column, row))
        return false;
    WCHAR text[kCellTextMax] = {};
    SheetCellText(*sheet, column, row, text);
    out = text;
    // "Sales:" becomes "Sales"; a label that was only ":" ends empty and counts as not found.
    if (!out.empty() && out.back() == u':') out.pop_back();
    return !out.empty();
}

std::u16string Decimal(int n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

int HueToRgb(int low, int high, int hue) {
    // Values above 240 wrap once; a negative hue from -80 to -1, taken as unsigned 16 bits, stays
    // far above 160 and gives low, the same as hue plus 240 would.
    uint16_t h = uint16_t(hue);
    if (h > 240) h = uint16_t(h - 240);
    // Rising ramp from 0 to 40, flat high up to 120, falling ramp to 160, low beyond; adding 20
    // rounds the division by 40.
    if (h < 40) return low + ((high - low) * h + 20) / 40;
    if (h < 120) return high;
    if (h < 160) return low + ((high - low) * (160 - h) + 20) / 40;
    return low;
}

}  // namespace

ChartSeries::~ChartSeries() {
    // The series owns every stored region and frees it here.
    for (HRGN region : regions)
        if (region) DeleteObject(region);
}

Chart& TheChart() {
    static Chart chart;
    return chart;
}

// Resets the options only; ranges, series and the layout of the last drawing are left as they are.
void ChartDefaults(Chart& chart) {
    chart.type = kChartBar;
    chart.seriesInRows = 1;
    chart.legend = 0;
    chart.title.clear();
    chart.xTitle.clear();
    chart.yTitle.clear();
    chart.xAxis = chart.yAxis = 1;
    chart.xGrid = 0;
    chart.yGrid = 1;
    chart.zeroBased = 0;
}

void ChartInit(Chart& chart) {
    // -1 everywhere means no chart yet: ChartRangeContains then holds only for (-1, -1), which no
    // real cell has, so ChartSelectionFits turns any single cell away.
    chart.dataRange = chart.wholeRange = CellRange{-1, -1, -1, -1};
    ChartClearSeries(chart);
    ChartDefaults(chart);
}

// ---- Series -------------------------------------------------------------

int ChartSeriesLength(const Chart& chart) {
    // seriesInRows set means one series per column with its items running down the rows, so the
    // length is the row count.
    return chart.seriesInRows ? Rows(chart.dataRange) : Columns(chart.dataRange);
}

double ChartSeriesValue(const Chart& chart, const ChartSeries& s, int item) {
    const CellRange& r = chart.dataRange;
    // With dataRange starting at column 2, row 5 and seriesInRows set, item 3 of series 1 reads
    // column 3, row 8.
    return chart.seriesInRows ? NumberAt(r.col1 + s.index, r.row1 + item) : NumberAt(r.col1 + item, r.row1 + s.index);
}

double ChartSeriesMax(const Chart& chart, const ChartSeries& s) {
    // With no items the sentinel -1e50 comes back; ChartSeriesMin likewise returns 1e50.
    double max = -1e50;
    for (int i = 0, n = ChartSeriesLength(chart); i < n; ++i) max = std::max(max, ChartSeriesValue(chart, s, i));
    return max;
}

double ChartSeriesMin(const Chart& chart, const ChartSeries& s) {
    double min = 1e50;
    for (int i = 0, n = ChartSeriesLength(chart); i < n; ++i) min = std::min(min, ChartSeriesValue(chart, s, i));
    return min;
}

int ChartSeriesNonZeroCount(const Chart& chart, const ChartSeries& s) {
    int count = 0;
    for (int i = 0, n = ChartSeriesLength(chart); i < n; ++i) count += ChartSeriesValue(chart, s, i) != 0;
    return count;
}

double ChartSeriesAbsSum(const Chart& chart, const ChartSeries& s) {
    double sum = 0;
    for (int i = 0, n = ChartSeriesLength(chart); i < n; ++i) sum += std::fabs(ChartSeriesValue(chart, s, i));
    return sum;
}

bool ChartSeriesLabel(const Chart& chart, const ChartSeries& s, std::u16string& out) {
    out.clear();
    const CellRange& r = chart.dataRange;
    bool fromCell = false, noHeader = false;
    if (chart.seriesInRows) {
        // With seriesInRows set the label sits in the row above the series' column; the row1 > 0
        // test keeps that row from going negative.
        if (r.row1 > 0) fromCell = LabelAt(chart, r.col1 + s.index, r.row1 - 1, out);
        // No header row was peeled off when dataRange starts on the selection's first row.
        noHeader = r.row1 == chart.wholeRange.row1;
    } else {
        if (r.col1 > 0) fromCell = LabelAt(chart, r.col1 - 1, r.row1 + s.index, out);
        noHeader = r.col1 == chart.wholeRange.col1;
    }
    if (!fromCell) {
        out.clear();
        // Without a label cell, a range that had no header names the series by number (index 0
        // gives "1"); one whose header cell is empty gets an empty label.
        if (noHeader) out = Decimal(s.index + 1);
    }
    return fromCell;
}

void ChartSeriesSetRegion(ChartSeries& s, int item, HRGN region) {
    // A negative item still takes the region over: it is deleted rather than kept.
    if (item < 0) {
        if (region) DeleteObject(region);
        return;
    }
    // Grows with nulls so items may be set in any order; a region being replaced is deleted first.
    if (size_t(item) >= s.regions.size()) s.regions.resize(size_t(item) + 1, nullptr);
    if (s.regions[size_t(item)]) DeleteObject(s.regions[size_t(item)]);
    s.regions[size_t(item)] = region;
}

void ChartSeriesSetRectRegion(ChartSeries& s, int item, const RECT& rect) {
    ChartSeriesSetRegion(s, item, CreateRectRgnIndirect(&rect));
}

int ChartSeriesHitTest(const ChartSeries& s, int x, int y) {
    for (size_t i = 0; i < s.regions.size(); ++i)
        if (s.regions[i] && PtInRegion(s.regions[i], x, y)) return int(i);
    return -1;
}

// ---- The chart ----------------------------------------------------------

void ChartAddSeries(Chart& chart, std::unique_ptr<ChartSeries> s) { chart.series.push_back(std::move(s)); }

// Destroying each series frees its regions.
void ChartClearSeries(Chart& chart) { chart.series.clear(); }

int ChartSeriesCount(const Chart& chart) {
    int count = 0;
    for (const auto& s : chart.series) count += ChartSeriesNonZeroCount(chart, *s) > 0;
    return count;
}

int ChartPointCount(const Chart& chart) { return chart.series.empty() ? 0 : ChartSeriesLength(chart); }

double ChartMaxValue(const Chart& chart) {
    double max = -1e50;
    // For XY charts series 0 holds the X values, so the value bounds start from series 1.
    for (size_t s = IsXYChart(chart.type) ? 1 : 0; s < chart.series.size(); ++s)
        max = std::max(max, ChartSeriesMax(chart, *chart.series[s]));
    return max;
}

double ChartMinValue(const Chart& chart) {
    double min = 1e50;
    for (size_t s = IsXYChart(chart.type) ? 1 : 0; s < chart.series.size(); ++s)
        min = std::min(min, ChartSeriesMin(chart, *chart.series[s]));
    return min;
}

int ChartItemCount(const Chart& chart) {
    if (!IsXYChart(chart.type)) return ChartPointCount(chart);
    // XY legend entries are the data series: the series count less the X series.
    return (chart.seriesInRows ? Columns(chart.dataRange) : Rows(chart.dataRange)) - 1;
}

void ChartItemLabel(const Chart& chart, int item, std::u16string& out) {
    const CellRange& r = chart.dataRange;
    bool found;
    if (!IsXYChart(chart.type))
        found = chart.seriesInRows ? LabelAt(chart, r.col1 - 1, r.row1 + item, out)
                                   : LabelAt(chart, r.col1 + item, r.row1 - 1, out);
    else
        found = chart.seriesInRows ? LabelAt(chart, r.col1 + item + 1, r.row1 - 1, out)
                                   : LabelAt(chart, r.col1 - 1, r.row1 + item + 1, out);
    // Fallback: the IDS_CHART_SERIES string followed by the 1-based number.
    if (!found) out = LoadAppString(IDS_CHART_SERIES) + Decimal(item + 1);
}

COLORREF HlsToRgb(int hue, int luminance, int saturation) {
    // Saturation 0 is grey: luminance 240 gives 255.
    if (saturation == 0) {
        const int grey = luminance * 255 / 240;
        return RGB(grey, grey, grey);
    }
    // Luminance 120, saturation 240: high = (120 * 480 + 120) / 240 = 240 and low = 0, so hue 0
    // gives red 255, green 0, blue 0.
    const int high = luminance <= 120 ? (luminance * (240 + saturation) + 120) / 240
                                      : luminance + saturation - (luminance * saturation + 120) / 240;
    const int low = 2 * luminance - high;
    const int red = (HueToRgb(low, high, hue + 80) * 255 + 120) / 240;
    const int green = (HueToRgb(low, high, hue) * 255 + 120) / 240;
    const int blue = (HueToRgb(low, high, hue - 80) * 255 + 120) / 240;
    return RGB(red, green, blue);
}

COLORREF ChartItemColour(const Chart& chart, int item) {
    const int count = ChartItemCount(chart);
    // Hues spread by the integer step 240 / count: with 7 items the step is 34, so item 3 gets hue
    // 102; a count of 0 gives hue 0.
    return HlsToRgb(count > 0 ? 240 / count * item : 0, 120, 240);
}

bool ChartRangeContains(const Chart& chart, int column, int row) {
    const CellRange& r = chart.wholeRange;
    return column >= r.col1 && column <= r.col2 && row >= r.row1 && row <= r.row2;
}

void ChartBuildSeries(Chart& chart, const CellRange& selection) {
    ChartClearSeries(chart);
    chart.wholeRange = selection;
    CellRange r = selection;
    const Worksheet* sheet = ActiveSheet();
    // A corner cell that is empty or carries a task marks both a header row and a header column.
    const bool corner = !sheet || !SheetCellHasValue(*sheet, r.col1, r.row1) || CellHasTask(*sheet, r.col1, r.row1);
    // Otherwise text in the top-right cell makes the first row labels and text in the bottom-left
    // cell the first column; a lone row or column is never peeled. Columns 0..2, rows 0..3 with an
    // empty corner give data columns 1..2, rows 1..3.
    if (r.row1 < r.row2 && (corner || ResultTypeAt(r.col2, r.row1) == kValueText)) ++r.row1;
    if (r.col1 < r.col2 && (corner || ResultTypeAt(r.col1, r.row2) == kValueText)) ++r.col1;
    chart.dataRange = r;
    chart.xDates = false;
    chart.xNumberStyle = 0;
    if (IsXYChart(chart.type)) {
        // Flipped so that series 0 runs along the other side and holds the X values;
        // ChartEndDrawing flips it back.
        chart.seriesInRows = !chart.seriesInRows;
        // The last cell of the X values tells whether they are dates.
        const int column = chart.seriesInRows ? r.col1 : r.col2;
        const int row = chart.seriesInRows ? r.row2 : r.row1;
        if (ResultTypeAt(column, row) == kValueDate && sheet) {
            chart.xDates = true;
            chart.xNumberStyle = uint16_t(SheetCellStyle(*sheet, column, row));
        }
    }
    const int count = chart.seriesInRows ? Columns(r) : Rows(r);
    for (int i = 0; i < count; ++i) ChartAddSeries(chart, std::make_unique<ChartSeries>(i));
}

void ChartEndDrawing(Chart& chart) {
    // Without this after a build, an XY chart's stored orientation stays inverted and the next
    // build flips it once more.
    if (IsXYChart(chart.type)) chart.seriesInRows = !chart.seriesInRows;
    ChartClearSeries(chart);
}

// ---- Option text --------------------------------------------------------

int ChartTypeFromName(std::u16string_view text) {
    // Case-insensitive match against kTypeNames; the index found is the ChartType value.
    for (int type = 0; type < kChartTypeCount; ++type)
        if (EqualNoCase(text, kTypeNames[type])) return type;
    return -1;
}

// A type out of range is written as "Bar".
std::u16string ChartTypeName(uint32_t type) { return kTypeNames[type < kChartTypeCount ? type : kChartBar]; }

int MatchChartOption(std::u16string_view text, std::u16string_view key) {
    // The key is matched as a prefix: "Legend" alone gives 0, "Legend:No" 1, "Legend:x" 2, and
    // "Legendary" or "Legend:" -1.
    if (!StartsIgnoringCase(text, key)) return -1;
    if (text.size() == key.size()) return 0;
    const std::u16string_view value = OptionValue(text, key);
    if (value.empty()) return -1;
    if (EqualNoCase(value, u"YES")) return 0;
    if (EqualNoCase(value, u"NO")) return 1;
    return 2;
}

bool ChartFromText(Chart& chart, std::u16string_view text) {
    // The forms are tried in order: a bare type name, TYPE:, the on/off flags, SERIES:, then the
    // titles.
    if (const int type = ChartTypeFromName(text); type >= 0) {
        chart.type = uint32_t(type);
        return true;
    }
    // Only a "TYPE:value" under 50 characters counts; a longer one matches no later form either
    // and returns false.
    if (const std::u16string_view value = OptionValue(text, u"TYPE"); !value.empty() && text.size() < 50) {
        // An unknown type is taken as an option that changes nothing.
        if (const int type = ChartTypeFromName(value); type >= 0) chart.type = uint32_t(type);
        return true;
    }
    struct Flag {
        const char16_t* key;
        uint32_t Chart::*field;
        bool inverted;
    };
    // AUTOSCALE is stored inverted: "AutoScale:No" sets zeroBased to 1.
    static constexpr Flag kFlags[] = {
        {u"LEGEND", &Chart::legend, false}, {u"XGRID", &Chart::xGrid, false}, {u"YGRID", &Chart::yGrid, false},
        {u"XAXIS", &Chart::xAxis, false},   {u"YAXIS", &Chart::yAxis, false}, {u"AUTOSCALE", &Chart::zeroBased, true},
    };
    for (const Flag& flag : kFlags) {
        const int match = MatchChartOption(text, flag.key);
        // A flag with any other value is not applied, and the text is tried against the remaining
        // forms.
        if (match != 0 && match != 1) continue;
        const bool on = match == 0;
        chart.*flag.field = on != flag.inverted;
        return true;
    }
    if (EqualNoCase(text, u"SERIES:ROWS") || EqualNoCase(text, u"SERIES:COLUMNS")) {
        chart.seriesInRows = EqualNoCase(text, u"SERIES:ROWS");
        return true;
    }
    struct Title {
        const char16_t* key;
        std::u16string Chart::*field;
    };
    static constexpr Title kTitles[] = {
        {u"TITLE", &Chart::title}, {u"XTITLE", &Chart::xTitle}, {u"YTITLE", &Chart::yTitle}};
    for (const Title& t : kTitles) {
        const std::u16string_view value = OptionValue(text, t.key);
        // An empty title, or one over 49 characters, is skipped, so the text ends as no option.
        if (value.empty() || value.size() > kChartTitleMax) continue;
        chart.*t.field = std::u16string(value);
        return true;
    }
    return false;
}

std::u16string ChartToText(const Chart& chart) {
    // A default-constructed Chart supplies the default orientation to compare against.
    Chart defaults;
    std::vector<std::u16string> parts;
    if (!chart.title.empty()) parts.push_back(u"Title:" + chart.title);
    if (!chart.xTitle.empty()) parts.push_back(u"XTitle:" + chart.xTitle);
    if (!chart.yTitle.empty()) parts.push_back(u"YTitle:" + chart.yTitle);
    // The type is written as its bare name, the form ChartFromText reads first.
    if (chart.type != kChartBar) parts.push_back(ChartTypeName(chart.type));
    if (chart.seriesInRows != defaults.seriesInRows)
        parts.push_back(chart.seriesInRows ? u"Series:Rows" : u"Series:Columns");
    if (chart.legend) parts.push_back(u"Legend");
    if (!chart.xAxis) parts.push_back(u"Xaxis:No");
    if (!chart.yAxis) parts.push_back(u"Yaxis:No");
    if (chart.xGrid) parts.push_back(u"Xgrid");
    if (!chart.yGrid) parts.push_back(u"Ygrid:No");
    if (chart.zeroBased) parts.push_back(u"AutoScale:No");
    // Each part as the task language's string literal, so that a title
    // holding a double quote cannot end it early and add code to the task.
    std::u16string text;
    for (const std::u16string& part : parts) {
        if (!text.empty()) text += u',';
        text += TaskStringLiteral(part);
    }
    return text;
}

std::u16string ChartTaskText(const Chart& chart, std::u16string_view rangeText) {
    return u"Sel(" + std::u16string(rangeText) + u")\r\nChart(" + ChartToText(chart) + u")";
}

bool ChartSelectionFits(View& view) {
    Worksheet* sheet = ActiveSheetOf(BookOf(view));
    if (!sheet) return false;
    const CellRange& r = sheet->selection.range;
    // A single selected cell asks for the last chart again.
    if (r.row1 == r.row2 && r.col1 == r.col2) {
        const Chart& chart = TheChart();
        if (!ChartRangeContains(chart, r.col1, r.row1)) {
            SetAppError(kErrNoChartSelection);
            return false;
        }
        // A cell of the last chart brings that chart back.
        const CellRange whole = chart.wholeRange;
        // The first move puts the active cell on one corner; the second extends the selection to
        // the opposite one.
        MoveActiveCell(view, whole.col1, whole.row1, 0, false);
        MoveActiveCell(view, whole.col2, whole.row2, kSelectExtend, false);
    }
    // Read again, since the moves may have changed the selection.
    const CellRange& now = sheet->selection.range;
    // The product is taken in 64 bits so that a huge selection's cell count cannot overflow.
    if (int64_t(Rows(now)) * Columns(now) > kChartMaxCells) {
        SetAppError(kErrSelectionTooLarge);
        return false;
    }
    return true;
}
