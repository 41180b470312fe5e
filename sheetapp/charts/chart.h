// The program's one chart: its options (type, titles, orientation, legend,
// axes, grid lines, scaling), which live for the whole run, and its series,
// which are built from the active sheet's selection for one drawing and
// dropped again after it. The option text is the short textual form of the
// options that the task function Chart takes and that a saved chart's cell
// task carries.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/value.h"
#include "platform/gdi/gdi.h"

struct View;
struct Worksheet;

enum ChartType : uint32_t {
    kChartBar = 0,
    kChartLine = 1,
    kChartLineMarkers = 2,
    kChartPie = 3,
    kChartXY = 4,
    kChartXYLines = 5,
    kChartXYLinesMarkers = 6,
};
constexpr int kChartTypeCount = 7;
inline bool IsXYChart(uint32_t type) { return type >= kChartXY && type <= kChartXYLinesMarkers; }

// Titles hold at most this many characters (a field of 50 with its end).
constexpr size_t kChartTitleMax = 49;
// The Chart command takes at most this many cells.
constexpr int64_t kChartMaxCells = 10000;

// One column or row of the data range. Item i is its i-th cell; each item
// gets a hit region while the series is drawn.
class ChartSeries {
public:
    explicit ChartSeries(int index) : index(index) {}
    virtual ~ChartSeries();
    ChartSeries(const ChartSeries&) = delete;
    ChartSeries& operator=(const ChartSeries&) = delete;

    int index;                  // offset of the column or row within the data range
    std::vector<HRGN> regions;  // owned; null where an item has none
};

// A value axis of round steps: `stepsAbove` and `stepsBelow` steps of
// `step` either side of `base`, labelled with `decimals` decimals.
struct ChartScale {
    int32_t stepsAbove = 0;
    int32_t stepsBelow = 0;
    double step = 0;
    int32_t decimals = 0;
    double base = 0;
};

struct Chart {
    CellRange dataRange{-1, -1, -1, -1};   // the values, labels excluded
    CellRange wholeRange{-1, -1, -1, -1};  // the selection, labels included
    // Options.
    uint32_t type = kChartBar;
    uint32_t seriesInRows = 1;  // 1 "Rows", 0 "Columns"; inverted while an XY chart is built and drawn
    uint32_t legend = 0;
    std::u16string title, xTitle, yTitle;
    uint32_t xAxis = 1, yAxis = 1;  // axis labels shown
    uint32_t xGrid = 0, yGrid = 1;
    uint32_t zeroBased = 0;  // the inverse of the "AutoScale" option
    // Layout of the last drawing, read by hit-testing.
    int32_t positiveHeight = 0, negativeHeight = 0, pixelsPerStep = 0;
    int32_t originX = 0, originY = 0;
    RECT area{}, legendArea{}, titleArea{};
    int32_t xPositiveWidth = 0, xNegativeWidth = 0, pixelsPerXStep = 0;
    ChartScale scale, xScale;
    bool xDates = false;        // XY types: the X values are dates
    uint16_t xNumberStyle = 0;  // XY types: the style whose number format writes the X labels
    // The series of the current drawing.
    std::vector<std::unique_ptr<ChartSeries>> series;
};

// The program's chart (lives for the whole run).
Chart& TheChart();

void ChartDefaults(Chart& chart);
void ChartInit(Chart& chart);

// Series; the cells are read from the workbook's active sheet.
int ChartSeriesLength(const Chart& chart);
double ChartSeriesValue(const Chart& chart, const ChartSeries& s, int item);
double ChartSeriesMax(const Chart& chart, const ChartSeries& s);
double ChartSeriesMin(const Chart& chart, const ChartSeries& s);
int ChartSeriesNonZeroCount(const Chart& chart, const ChartSeries& s);
double ChartSeriesAbsSum(const Chart& chart, const ChartSeries& s);
// The label of a group on the X axis (or of a pie); returns whether it came
// from a cell.
bool ChartSeriesLabel(const Chart& chart, const ChartSeries& s, std::u16string& out);
// Stores an item's hit region (taking it over), deleting the one it replaces.
void ChartSeriesSetRegion(ChartSeries& s, int item, HRGN region);
void ChartSeriesSetRectRegion(ChartSeries& s, int item, const RECT& rect);
int ChartSeriesHitTest(const ChartSeries& s, int x, int y);

void ChartAddSeries(Chart& chart, std::unique_ptr<ChartSeries> s);
void ChartClearSeries(Chart& chart);
// Series with at least one non-zero value.
int ChartSeriesCount(const Chart& chart);
int ChartPointCount(const Chart& chart);
double ChartMaxValue(const Chart& chart);
double ChartMinValue(const Chart& chart);
// The legend's entries: items for bar, line and pie charts, data series for
// XY charts.
int ChartItemCount(const Chart& chart);
void ChartItemLabel(const Chart& chart, int item, std::u16string& out);
COLORREF ChartItemColour(const Chart& chart, int item);
bool ChartRangeContains(const Chart& chart, int column, int row);

// Builds the series from `selection` of the active sheet (labels found and
// left out); XY charts have their orientation inverted until
// ChartEndDrawing. ChartEndDrawing clears the series.
void ChartBuildSeries(Chart& chart, const CellRange& selection);
void ChartEndDrawing(Chart& chart);

// The colour of hue, luminance and saturation on a 0..240 scale.
COLORREF HlsToRgb(int hue, int luminance, int saturation);

// Option text.
int ChartTypeFromName(std::u16string_view text);  // -1 when no type has the name
std::u16string ChartTypeName(uint32_t type);
// -1 no such key, 0 alone or YES, 1 NO, 2 any other value.
int MatchChartOption(std::u16string_view text, std::u16string_view key);
// Applies one option; false when the text is no option.
bool ChartFromText(Chart& chart, std::u16string_view text);
// The options that differ from the defaults, each quoted, separated by commas.
std::u16string ChartToText(const Chart& chart);

// The task of a chart saved into a cell: "Sel(range)" and, on a second
// line, "Chart(options)".
std::u16string ChartTaskText(const Chart& chart, std::u16string_view rangeText);

// The checks the Chart command makes on the active sheet's selection before
// it shows the chart: a single cell outside the last chart's cells is
// kErrNoChartSelection, a single cell inside them selects them again; more
// than 10000 cells is kErrSelectionTooLarge. Returns whether the selection
// can be charted.
bool ChartSelectionFits(View& view);
