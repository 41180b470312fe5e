/*
 * Draws a chart into any device context and records where its parts landed, so that a later tap
 * can be named. DrawChart runs a fixed sequence: erase, title, legend, layout, grid and axes, the
 * type's plot, then axis labels. Each step reads geometry that earlier steps wrote into the Chart:
 * titleArea, legendArea, the axis scales, the origin, the pixels per step and the plot widths.
 * Bars and markers store per-point rectangles through ChartSeriesSetRectRegion; ChartHitText tests
 * those, and also the legend and title areas, to name what lies under a point. ChartAxisScale
 * picks round axis steps, and small scope classes keep fonts, pens and brushes selected only while
 * they are needed.
 */
#include "sheetapp/charts/chartdraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/model/style.h"
#include "engine/text/valuetext.h"
#include "engine/model/workbook.h"
#include "platform/base/numeric.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/grid/paint.h"
#include "sheetapp/res/ids.h"

namespace {

constexpr int kSmallFontHeight = 11;  // legend, axis labels and titles, tap box
constexpr int kTitleFontHeight = 16;
constexpr int kLegendLineHeight = 11;
// Labels of an axis switch to "%.5g" when a step needs more characters.
constexpr size_t kLongLabelLength = 8;
constexpr COLORREF kGridColour = RGB(192, 192, 192);
constexpr COLORREF kTipColour = RGB(255, 255, 0);

int Sign(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

// Truncate, then one more when the quotient was not whole.
int32_t Ceiling(double x) {
    // For example, 2.4 gives 3, and a whole 3.0 stays 3.
    const int32_t t = ClampToI32(x);
    return double(t) == x ? t : t + 1;
}

// Each byte is widened as unsigned, so the result suits the snprintf output used for numbers.
std::u16string Ascii(const char* s) {
    std::u16string out;
    for (; *s; ++s) out += char16_t(static_cast<unsigned char>(*s));
    return out;
}

// The workbook's default font at a chart's height; selected into the DC
// while in scope.
class ChartFont {
public:
    // The document's first font is used, with its height always replaced and its weight replaced
    // only when a nonzero weight is passed. The destructor selects the previous font back before
    // deleting this one.
    ChartFont(HDC dc, int height, int weight = 0) : dc_(dc) {
        LOGFONTW lf = CellFontLogFont(DocumentFont(0), nullptr);
        lf.lfHeight = height;
        if (weight) lf.lfWeight = weight;
        font_ = CreateFontIndirectW(&lf);
        old_ = SelectObject(dc, font_);
    }
    ~ChartFont() {
        SelectObject(dc_, old_);
        DeleteObject(font_);
    }
    // Copying is barred so that a font is never deselected or deleted twice.
    ChartFont(const ChartFont&) = delete;
    ChartFont& operator=(const ChartFont&) = delete;

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

// A brush or pen selected while in scope, deleted afterwards.
class Selected {
public:
    // The object is owned from construction: the destructor restores the previous selection and
    // then deletes it.
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(SelectObject(dc, object)) {}
    ~Selected() {
        SelectObject(dc_, old_);
        DeleteObject(object_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ object_;
    HGDIOBJ old_;
};

SIZE TextSize(HDC dc, std::u16string_view text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), int(text.size()), &size);
    return size;
}

// The height of "0" in the selected font serves as the line height for labels.
int TextHeight(HDC dc) { return TextSize(dc, u"0").cy; }

// Clipping is applied only when a rectangle is passed; y is the top of the text.
void TextAt(HDC dc, int x, int y, std::u16string_view text, const RECT* clip = nullptr) {
    ExtTextOutW(dc, x, y, clip ? ETO_CLIPPED : 0, clip, text.data(), UINT(text.size()), nullptr);
}

// Centred horizontally on x using the measured width; y is still the top.
void TextCentred(HDC dc, int x, int y, std::u16string_view text, const RECT* clip = nullptr) {
    TextAt(dc, x - TextSize(dc, text).cx / 2, y, text, clip);
}

void Line(HDC dc, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

int AreaHeight(const Chart& chart) { return chart.area.bottom - chart.area.top; }
int AreaWidth(const Chart& chart) { return chart.area.right - chart.area.left; }
int LegendWidth(const Chart& chart) { return chart.legendArea.right - chart.legendArea.left; }

// The step's fixed-decimal text decides the form for the whole axis: a step longer than
// kLongLabelLength characters switches every label to "%.5g".
bool LongLabels(const ChartScale& scale) {
    return FormatAxisNumber(scale.step, scale.decimals, false).size() > kLongLabelLength;
}

std::u16string ScaleText(const ChartScale& scale, double value) {
    return FormatAxisNumber(value, scale.decimals, LongLabels(scale));
}

// The pixel offset of value v from the base line along an axis of `above`
// and `below` steps spanning `positive` and `negative` pixels. An axis
// without steps on v's side puts v on the base line.
int AxisOffset(double v, const ChartScale& scale, int positive, int negative) {
    // For example, with base 0, step 10, 5 steps above and 200 pixels, v = 25 gives 25 * 200 / 50
    // = 100. With 2 steps below over 40 pixels, v = -10 gives -10 * 40 / 20 = -20.
    const double d = v - scale.base;
    if (d == 0) return 0;
    const double span = (d > 0 ? scale.stepsAbove : scale.stepsBelow) * scale.step;
    if (span == 0) return 0;
    return ClampToI32(d * (d > 0 ? positive : negative) / span);
}

// Screen y grows downward, so positive offsets are subtracted from the origin.
int ValueY(const Chart& chart, double v) {
    return chart.originY - AxisOffset(v, chart.scale, chart.positiveHeight, chart.negativeHeight);
}

int ValueX(const Chart& chart, double x) {
    return chart.originX + AxisOffset(x, chart.xScale, chart.xPositiveWidth, chart.xNegativeWidth);
}

// The slot of one group on the X axis of bar and line charts.
int GroupSlot(const Chart& chart) {
    // Each series is one group with an equal share of the positive width; with no series the slot
    // is 0.
    const int n = int(chart.series.size());
    return n > 0 ? chart.xPositiveWidth / n : 0;
}

// DT_CALCRECT shrinks the rectangle to the text. The right edge is then reset so the title is
// centred across the whole area. Without a title, titleArea has zero height.
void DrawChartTitle(Chart& chart, HDC dc) {
    chart.titleArea = chart.area;
    if (!chart.title.empty()) {
        ChartFont font(dc, kTitleFontHeight, 700);
        constexpr UINT kFlags = DT_SINGLELINE | DT_CENTER | DT_NOPREFIX;
        chart.titleArea.top += 1;
        DrawTextW(dc, chart.title.c_str(), int(chart.title.size()), &chart.titleArea, kFlags | DT_CALCRECT);
        chart.titleArea.right = chart.area.right;
        DrawTextW(dc, chart.title.c_str(), int(chart.title.size()), &chart.titleArea, kFlags);
    } else {
        chart.titleArea.bottom = chart.area.top;
    }
    // Non-pie charts with a Y title get 10 extra pixels below the title; ChartLayout starts the
    // plot below titleArea.bottom.
    if (!chart.yTitle.empty() && chart.type != kChartPie) chart.titleArea.bottom += 10;
}

int MaxItemLabelWidth(const Chart& chart, HDC dc) {
    int widest = 0;
    std::u16string label;
    for (int i = 0, n = ChartItemCount(chart); i < n; ++i) {
        ChartItemLabel(chart, i, label);
        widest = std::max(widest, int(TextSize(dc, label).cx));
    }
    return widest;
}

// The box is centred vertically at the right edge, 11 pixels per item plus 4. The width is the
// widest label plus 20. For example, widest 50 gives a 70-pixel box whose swatch runs from left+58
// to right-4.
void DrawChartLegend(Chart& chart, HDC dc) {
    ChartFont font(dc, kSmallFontHeight);
    const int n = ChartItemCount(chart);
    const int widest = MaxItemLabelWidth(chart, dc);
    const int height = kLegendLineHeight * n + 4;
    RECT& box = chart.legendArea;
    box.top = chart.area.top + AreaHeight(chart) / 2 - height / 2;
    box.bottom = box.top + height;
    box.right = chart.area.right - 4;
    box.left = box.right - widest - 20;
    // The system window brush is shared, so it is only selected and never deleted.
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_WINDOW));
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    SelectObject(dc, oldBrush);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    std::u16string label;
    for (int i = 0; i < n; ++i) {
        const int y = box.top + kLegendLineHeight * i + 2;
        ChartItemLabel(chart, i, label);
        TextAt(dc, box.left + 4, y, label, &box);
        const RECT swatch{box.left + widest + 8, y + 1, box.right - 4, y + kLegendLineHeight};
        // A null brush draws the swatch's outline only; the colour then fills one pixel inside it.
        HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, swatch.left, swatch.top, swatch.right, swatch.bottom);
        SelectObject(dc, old);
        HBRUSH colour = CreateSolidBrush(ChartItemColour(chart, i));
        const RECT inside{swatch.left + 1, swatch.top + 1, swatch.right - 1, swatch.bottom - 1};
        FillRect(dc, &inside, colour);
        DeleteObject(colour);
    }
}

// The X label of XY step k (k steps right of the base, or left when < 0).
std::u16string XStepText(const Chart& chart, int k) {
    // Step k's value is base + k * step, shown as a date when the X values are dates.
    const double value = chart.xScale.base + k * chart.xScale.step;
    return chart.xDates ? FormatAxisDate(chart, value) : ScaleText(chart.xScale, value);
}

void ChartLayout(Chart& chart, HDC dc) {
    // A pie uses the whole area with no negative part; DrawPieChart later places the pies inside
    // xPositiveWidth.
    if (chart.type == kChartPie) {
        chart.xPositiveWidth = AreaWidth(chart) - 8;
        chart.xNegativeWidth = 0;
        chart.positiveHeight = AreaHeight(chart);
        chart.negativeHeight = 0;
        chart.originX = chart.area.left + 4;
        chart.originY = AreaHeight(chart);
        return;
    }
    const bool xy = IsXYChart(chart.type);
    // The Y scale covers all values. An XY chart also scales X from the first series, which holds
    // the X values.
    chart.scale = ChartAxisScale(chart, ChartMaxValue(chart), ChartMinValue(chart));
    if (xy)
        chart.xScale =
            ChartAxisScale(chart, ChartSeriesMax(chart, *chart.series[0]), ChartSeriesMin(chart, *chart.series[0]));
    ChartFont font(dc, kSmallFontHeight);
    const ChartScale& s = chart.scale;
    int widest = 0;
    // Labels below the base are measured with an extra "-" to allow for the minus sign.
    for (int k = 1; k <= s.stepsAbove; ++k)
        widest = std::max(widest, int(TextSize(dc, ScaleText(s, k * s.step + s.base)).cx));
    for (int k = 1; k <= s.stepsBelow; ++k)
        widest = std::max(widest, int(TextSize(dc, ScaleText(s, k * s.step + s.base) + u"-").cx));
    // With negative X steps the origin leaves room for half an X label; otherwise it leaves room
    // for the widest Y label when the Y axis is shown.
    if (xy && chart.xScale.stepsBelow > 0)
        chart.originX = chart.area.left + TextSize(dc, ScaleText(chart.xScale, chart.xScale.step) + u"-").cx / 2 + 5;
    else chart.originX = chart.area.left + 9 + (chart.yAxis ? widest : 0);
    const int textHeight = TextHeight(dc);
    // Two text lines are kept below the axis when the X axis is shown and Y has no negative part;
    // otherwise one line is kept.
    chart.originY = AreaHeight(chart) - 3 - (s.stepsBelow > 0 || !chart.xAxis ? textHeight : 2 * textHeight);
    const int steps = s.stepsAbove + s.stepsBelow;
    // For example, with originY 300, title bottom 30 and 5 steps, (300 - 30 - 8) / 5 gives 52
    // pixels per step.
    chart.pixelsPerStep = steps > 0 ? (chart.originY - chart.titleArea.bottom - 8) / steps : 0;
    // The origin moves up by the negative steps, so the part below zero fits under it.
    chart.originY -= chart.pixelsPerStep * s.stepsBelow;
    chart.positiveHeight = chart.pixelsPerStep * s.stepsAbove;
    chart.negativeHeight = chart.pixelsPerStep * s.stepsBelow;
    chart.xPositiveWidth = AreaWidth(chart) - (chart.originX - chart.area.left) - LegendWidth(chart) - 4;
    if (!xy) chart.xPositiveWidth -= 4;
    if (chart.legend) chart.xPositiveWidth -= 4;
    chart.xNegativeWidth = 0;
    chart.pixelsPerXStep = 0;
    if (xy) {
        const ChartScale& x = chart.xScale;
        // XY charts give up half the last X label's width, so that label stays inside the area.
        // The widths are then recomputed as whole multiples of the step, so ticks and grid lines
        // land exactly.
        chart.xPositiveWidth -= TextSize(dc, XStepText(chart, x.stepsAbove)).cx / 2;
        const int xSteps = x.stepsAbove + x.stepsBelow;
        chart.pixelsPerXStep = xSteps > 0 ? chart.xPositiveWidth / xSteps : 0;
        chart.originX += chart.pixelsPerXStep * x.stepsBelow;
        chart.xPositiveWidth = chart.pixelsPerXStep * x.stepsAbove;
        chart.xNegativeWidth = chart.pixelsPerXStep * x.stepsBelow;
    }
}

void DrawChartGrid(Chart& chart, HDC dc) {
    if (!chart.xGrid && !chart.yGrid) return;
    Selected pen(dc, CreatePen(PS_SOLID, 1, kGridColour));
    const bool xy = IsXYChart(chart.type);
    const ChartScale& s = chart.scale;
    const int left = chart.originX - (xy ? chart.xNegativeWidth : 0);
    const int right = chart.originX + chart.xPositiveWidth;
    for (int k = -s.stepsBelow; k <= s.stepsAbove; ++k) {
        // With the Y grid off, only the first and last horizontal lines are drawn, framing the
        // plot.
        if (!chart.yGrid && k != -s.stepsBelow && k != s.stepsAbove) continue;
        const int y = chart.originY - k * chart.pixelsPerStep;
        Line(dc, left, y, right, y);
    }
    const int top = chart.originY - chart.positiveHeight;
    const int bottom = chart.originY + chart.negativeHeight + 1;
    if (xy) {
        const ChartScale& x = chart.xScale;
        for (int k = -x.stepsBelow; k <= x.stepsAbove; ++k) {
            if (!chart.xGrid && k != -x.stepsBelow && k != x.stepsAbove) continue;
            const int at = chart.originX + k * chart.pixelsPerXStep;
            Line(dc, at, top, at, bottom);
        }
        return;
    }
    // Bar and line charts get group separators only with the X grid on, and always a right border.
    const int n = int(chart.series.size());
    if (chart.xGrid)
        for (int j = 1; j < n; ++j) {
            const int at = chart.originX + j * (chart.xPositiveWidth / n);
            Line(dc, at, top, at, bottom);
        }
    Line(dc, right, top, right, bottom);
}

void DrawChartAxes(Chart& chart, HDC dc) {
    Line(dc, chart.originX, chart.originY - chart.positiveHeight, chart.originX, chart.originY + chart.negativeHeight);
    Line(dc, chart.originX - chart.xNegativeWidth, chart.originY, chart.originX + chart.xPositiveWidth, chart.originY);
    if (chart.yAxis)
        for (int k = -chart.scale.stepsBelow; k <= chart.scale.stepsAbove; ++k) {
            const int y = chart.originY - k * chart.pixelsPerStep;
            Line(dc, chart.originX - 4, y, chart.originX + 4, y);
        }
    if (!chart.xAxis) return;
    if (IsXYChart(chart.type)) {
        for (int k = -chart.xScale.stepsBelow; k <= chart.xScale.stepsAbove; ++k) {
            const int x = chart.originX + k * chart.pixelsPerXStep;
            Line(dc, x, chart.originY + 4, x, chart.originY - 4);
        }
        return;
    }
    // Ticks fall at group centres, originX + slot/2 + i * slot. For example, slot 100 gives 50,
    // 150 and so on.
    const int slot = GroupSlot(chart);
    for (size_t i = 0; i < chart.series.size(); ++i) {
        const int x = chart.originX - slot / 2 + int(i + 1) * slot;
        Line(dc, x, chart.originY + 4, x, chart.originY - 4);
    }
}

void DrawXLabelsXY(Chart& chart, HDC dc) {
    const ChartScale& x = chart.xScale;
    const int ppx = chart.pixelsPerXStep;
    const int y = chart.originY + 4;
    const int outermost = chart.xNegativeWidth > 0 ? -x.stepsBelow : x.stepsAbove;
    // Whether every step label fits depends on the outermost label against the step width. When it
    // does not fit, only the last label on each side is drawn.
    const bool fit = TextSize(dc, XStepText(chart, outermost)).cx < ppx - 4;
    std::u16string before;
    for (int k = 0; k <= x.stepsAbove; ++k) {
        // The label at step 0 is skipped when the plot has a negative Y part.
        if (k == 0 && chart.negativeHeight > 0) continue;
        const std::u16string text = XStepText(chart, k);
        const bool last = k == x.stepsAbove;
        // A date label the same as the one before it is not drawn again.
        if (last || (fit && (!chart.xDates || text != before))) TextCentred(dc, chart.originX + k * ppx, y, text);
        before = text;
    }
    for (int k = 1; k <= x.stepsBelow; ++k)
        if (fit || k == x.stepsBelow) TextCentred(dc, chart.originX - k * ppx, y, XStepText(chart, -k));
}

void DrawChartAxisLabels(Chart& chart, HDC dc) {
    ChartFont font(dc, kSmallFontHeight);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const int textHeight = TextHeight(dc);
    if (!chart.yTitle.empty())
        TextAt(dc, chart.originX - chart.xNegativeWidth, chart.originY - chart.positiveHeight - textHeight - 4,
               chart.yTitle);
    if (!chart.xTitle.empty())
        TextAt(dc, chart.originX + chart.xPositiveWidth - TextSize(dc, chart.xTitle).cx,
               AreaHeight(chart) - textHeight - 2, chart.xTitle);
    const bool xy = IsXYChart(chart.type);
    if (chart.yAxis) {
        const ChartScale& s = chart.scale;
        for (int k = -s.stepsBelow; k <= s.stepsAbove; ++k) {
            // With negative X steps, an XY chart omits the Y label at 0.
            if (xy && k == 0 && chart.xNegativeWidth > 0) continue;
            const std::u16string text = ScaleText(s, k * s.step + s.base);
            const SIZE size = TextSize(dc, text);
            // Y labels end 7 pixels left of the axis and are centred on their tick.
            TextAt(dc, chart.originX - 7 - size.cx, chart.originY - k * chart.pixelsPerStep - size.cy / 2, text);
        }
    }
    if (!chart.xAxis) return;
    if (xy) {
        DrawXLabelsXY(chart, dc);
        return;
    }
    const int slot = GroupSlot(chart);
    // Where each label is centred and how wide its room is: a group's slot;
    // for a bar chart of one group (a column of totals beside their
    // categories), each bar is named under it by its item's label, so that
    // the bars are named without the legend.
    std::vector<std::u16string> labels;
    std::vector<int> centres;
    int room = slot;
    const int items = ChartPointCount(chart);
    // The bar positions match DrawBarChart's for one series. For example, slot 300 with 4 items
    // gives 75-pixel bars starting at originX, centred at +37, +112 and so on.
    if (chart.type == kChartBar && chart.series.size() == 1 && items > 1) {
        const int barWidth = slot / items;
        const int first = chart.originX - items * barWidth + slot;
        for (int p = 0; p < items; ++p) {
            labels.emplace_back();
            ChartItemLabel(chart, p, labels.back());
            centres.push_back(first + p * barWidth + barWidth / 2);
        }
        room = barWidth;
    } else {
        for (size_t i = 0; i < chart.series.size(); ++i) {
            labels.emplace_back();
            ChartSeriesLabel(chart, *chart.series[i], labels.back());
            centres.push_back(chart.originX - slot / 2 + int(i + 1) * slot);
        }
    }
    bool stagger = false;
    // Labels alternate between two lines as soon as any label is wider than its room.
    for (const std::u16string& label : labels) stagger = stagger || TextSize(dc, label).cx > room;
    // Staggered on two lines, a label has the room of two; one still wider
    // is cut short with "...", so that no two run into each other.
    const int most = (stagger ? 2 * room : room) - 2;
    for (size_t i = 0; i < labels.size(); ++i) {
        std::u16string label = labels[i];
        if (TextSize(dc, label).cx > most) {
            label += u"...";
            while (label.size() > 3 && TextSize(dc, label).cx > most) label.erase(label.size() - 4, 1);
            if (label.size() == 3) label.clear();
        }
        // Even-indexed labels drop one legend line lower when staggered.
        TextCentred(dc, centres[i], chart.originY + 4 + (stagger && i % 2 == 0 ? kLegendLineHeight : 0), label);
    }
}

// A shape filled with an item's colour and outlined by the current pen.
class ItemBrush {
public:
    ItemBrush(HDC dc, COLORREF colour) : selected_(dc, CreateSolidBrush(colour)) {}

private:
    Selected selected_;
};

// Each series is a group, and each point is a bar coloured by its index, so the same point has the
// same colour in every group.
void DrawBarChart(Chart& chart, HDC dc) {
    const int n = int(chart.series.size());
    const int items = ChartPointCount(chart);
    if (n == 0 || items == 0) return;
    const int slot = GroupSlot(chart);
    int barWidth = slot / items;
    // With several groups the bars shrink to nine tenths of their width, leaving a gap between
    // groups.
    if (n > 1) barWidth = barWidth * 9 / 10;
    const int group = items * barWidth;
    for (int s = 0; s < n; ++s) {
        ChartSeries& series = *chart.series[size_t(s)];
        // Each group ends at the right edge of its slot. For example, slot 200, 4 items and 2
        // series give bars 45 wide and a group of 180, so the first group spans originX+20 to
        // originX+200.
        const int x = chart.originX - group + (s + 1) * slot;
        for (int p = 0; p < items; ++p) {
            const int y = ValueY(chart, ChartSeriesValue(chart, series, p));
            // The bar runs between the value and the origin in either order, so negative values
            // hang below the axis.
            RECT bar{x + p * barWidth, std::min(y, chart.originY), x + (p + 1) * barWidth, std::max(y, chart.originY)};
            ItemBrush brush(dc, ChartItemColour(chart, p));
            Rectangle(dc, bar.left, bar.top, bar.right, bar.bottom);
            ChartSeriesSetRectRegion(series, p, bar);
        }
    }
}

// Each point is one coloured line joining its values across the groups, at the group centres;
// markers store hit regions.
void DrawLineChart(Chart& chart, HDC dc, bool markers) {
    const int n = int(chart.series.size());
    const int slot = GroupSlot(chart);
    for (int p = 0, items = ChartPointCount(chart); p < items; ++p) {
        const COLORREF colour = ChartItemColour(chart, p);
        Selected pen(dc, CreatePen(PS_SOLID, 1, colour));
        POINT previous{};
        for (int s = 0; s < n; ++s) {
            ChartSeries& series = *chart.series[size_t(s)];
            const POINT at{chart.originX - slot / 2 + (s + 1) * slot,
                           ValueY(chart, ChartSeriesValue(chart, series, p))};
            if (s > 0) Line(dc, previous.x, previous.y, at.x, at.y);
            if (markers) {
                ItemBrush brush(dc, colour);
                const RECT mark{at.x - 3, at.y - 3, at.x + 3, at.y + 3};
                Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
                ChartSeriesSetRectRegion(series, p, mark);
            }
            previous = at;
        }
    }
}

// The first series supplies the X values, and each later series is drawn as its own line coloured
// by its index minus one. kChartXY draws markers only, and kChartXYLines draws lines only.
void DrawXYChart(Chart& chart, HDC dc, bool lines, bool markers) {
    const ChartSeries& xs = *chart.series[0];
    for (size_t j = 1; j < chart.series.size(); ++j) {
        ChartSeries& series = *chart.series[j];
        const COLORREF colour = ChartItemColour(chart, int(j) - 1);
        Selected pen(dc, CreatePen(PS_SOLID, 1, colour));
        POINT previous{};
        for (int i = 0, items = ChartSeriesLength(chart); i < items; ++i) {
            const POINT at{ValueX(chart, ChartSeriesValue(chart, xs, i)),
                           ValueY(chart, ChartSeriesValue(chart, series, i))};
            if (lines && i > 0) Line(dc, previous.x, previous.y, at.x, at.y);
            if (markers) {
                ItemBrush brush(dc, colour);
                const RECT mark{at.x - 2, at.y - 2, at.x + 4, at.y + 4};
                Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
                ChartSeriesSetRectRegion(series, i, mark);
            }
            previous = at;
        }
    }
}

// Slices are shares of the absolute sum, converted at 3.6 degrees per percent, with outline points
// every 3 percent. For example, values 30 and 70 give a first slice with points at 3 to 27 percent
// and an end at 108 degrees.
void DrawPieSlices(Chart& chart, HDC dc, const ChartSeries& series, POINT centre, int radius) {
    const double sum = ChartSeriesAbsSum(chart, series);
    const bool single = ChartSeriesNonZeroCount(chart, series) == 1;
    POINT edge = PiePoint(0, centre, radius);
    double running = 0, percent = 0;
    std::vector<POINT> polygon;
    for (int i = 0, items = ChartSeriesLength(chart); i < items; ++i) {
        const double v = ChartSeriesValue(chart, series, i);
        // Zero values get no slice.
        if (v == 0) continue;
        running += std::fabs(v);
        const double next = running * 100 / sum;
        polygon.assign({centre, edge});
        const int stop = ClampToI32(next);
        for (int p = ClampToI32(percent) + 3; p < stop; p += 3)
            polygon.push_back(PiePoint(ClampToI32(p * 3.6), centre, radius));
        const int angle = ClampToI32(next * 3.6);
        POINT end = PiePoint(angle, centre, radius);
        // With a single non-zero value the end point would equal the start at 360 degrees; moving
        // it one pixel up keeps the two points distinct.
        if (single) end.y -= 1;
        polygon.push_back(end);
        // A slice whose end equals its start is drawn only when it reaches 360 degrees.
        if (!(end.x == edge.x && end.y == edge.y && angle != 360)) {
            ItemBrush brush(dc, ChartItemColour(chart, i));
            Polygon(dc, polygon.data(), int(polygon.size()));
        }
        edge = end;
        percent = next;
    }
}

// Pies sit side by side, one per series, each with a square of the slot or of the height less 19,
// whichever is smaller. Staggered labels can shrink the square by 22, spare width centres the row,
// and the radius is 45% of the square.
void DrawPieChart(Chart& chart, HDC dc) {
    const int n = ChartSeriesCount(chart);
    if (n == 0) return;
    ChartFont font(dc, kSmallFontHeight);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const int legendWidth = LegendWidth(chart);
    const int slot = (chart.xPositiveWidth - legendWidth) / n;
    int size = std::min(slot, chart.positiveHeight - 19);
    std::u16string label;
    bool stagger = false;
    for (const auto& s : chart.series) {
        ChartSeriesLabel(chart, *s, label);
        stagger = stagger || TextSize(dc, label).cx > size;
    }
    if (stagger && slot > chart.positiveHeight - 19 - kLegendLineHeight) size -= 22;
    if (chart.xPositiveWidth - legendWidth > n * size + 8)
        chart.originX += (chart.xPositiveWidth - n * size - legendWidth) / 2;
    const int radius = ClampToI32(size * 0.45);
    if (radius <= 0) return;
    int k = 0;
    for (const auto& s : chart.series) {
        // A series that is all zero is skipped and takes no position in the row.
        if (ChartSeriesNonZeroCount(chart, *s) == 0) continue;
        const int left = chart.originX + k * size;
        const POINT centre{left + 4 + radius, chart.positiveHeight / 2};
        if (ChartSeriesLabel(chart, *s, label) || n >= 2)
            TextCentred(dc, centre.x, centre.y + radius + 4 + (stagger && k % 2 == 1 ? kLegendLineHeight : 0), label,
                        &chart.area);
        DrawPieSlices(chart, dc, *s, centre, radius);
        ++k;
    }
}

}  // namespace

// For example, max 87 and min 12: base/m = 12/87 is below 0.2, so the axis starts at 0, and the
// step 17.4 snaps to 10, giving 9 steps above. For max -10 and min -50: base 10, step 8 snaps to
// 10, 0 steps above and 4 below, and the stored base becomes -10.
ChartScale ChartAxisScale(const Chart& chart, double max, double min) {
    ChartScale out;
    bool zeroBased = chart.zeroBased || Sign(max) != Sign(min);
    double base = zeroBased ? 0 : (min > 0 ? min : -max);
    double high = max >= 0 ? max : 0;
    const double low = min <= 0 ? min : 0;
    const double m = std::max(high, -low);
    if (!zeroBased && m > 0 && base / m < 0.2) {
        zeroBased = true;
        base = 0;
    }
    double step = (m - base) * 0.2;
    // All-zero or non-finite data gets a step of 1 and one step above.
    if (step == 0 || !std::isfinite(step)) {
        step = 1;
        high = 1;
    }
    int count = 0;
    // The step is normalised into [1, 10), counting the shifts; shifts toward smaller values
    // become the label decimals.
    while (step >= 10) {
        step /= 10;
        --count;
    }
    while (step < 1) {
        step *= 10;
        ++count;
    }
    out.decimals = std::max(count, 0);
    step = std::floor(step);
    // The leading digit snaps to 1, 2, 5 or 10: 3, 4, 6 and 7 become 5, and 8 and 9 become 10.
    if (step == 3 || step == 4 || step == 6 || step == 7) step = 5;
    if (step >= 8) step = 10;
    for (int i = 0; i < count; ++i) step *= 0.1;
    for (int i = 0; i > count; --i) step *= 10;
    if (!zeroBased) {
        // For bar charts the base drops one more step, but not below 0, so the smallest value
        // still rises above the base.
        if (chart.type == kChartBar) {
            base = (std::floor(base / step) - 1) * step;
            if (base < 0) base = 0;
        } else {
            base = std::floor(base / step) * step;
        }
    }
    out.stepsAbove = high - base > 0 ? Ceiling((high - base) / step) : 0;
    out.stepsBelow = base + low < 0 ? Ceiling(-(base + low) / step) : 0;
    // When the data has a negative part, the base is stored negated.
    if (out.stepsBelow > 0) base = -base;
    out.step = step;
    out.base = base;
    return out;
}

std::u16string FormatAxisNumber(double value, int decimals, bool longForm) {
    if (longForm) {
        char text[64];
        std::snprintf(text, sizeof text, "%.5g", value);
        return Ascii(text);
    }
    // The fixed form is limited to 0 through 9 decimals.
    return NumberToFixedText(value, std::clamp(decimals, 0, 9), false);
}

std::u16string FormatAxisDate(const Chart& chart, double value) {
    CellValue v;
    v.SetDate(value);
    std::u16string out;
    FormatValueText(v, StyleNumberFormat(DocumentStyle(chart.xNumberStyle)), 100, out);
    return out;
}

// Degree 0 is the leftmost point of the circle, and positive angles move toward the bottom because
// sin is added to screen y.
POINT PiePoint(int degrees, POINT centre, int radius) {
    const double a = degrees * M_PI / 180;
    return POINT{centre.x - ClampToI32(radius * std::cos(a)), centre.y + ClampToI32(radius * std::sin(a))};
}

void DrawChart(Chart& chart, HDC dc, int left, int top, int right, int bottom, bool erase) {
    // With no points nothing is drawn, not even the erase, and the stored areas keep their earlier
    // values.
    if (ChartPointCount(chart) == 0) return;
    SetBkMode(dc, TRANSPARENT);
    chart.area = RECT{left, top, right, bottom};
    if (erase) FillRect(dc, &chart.area, GetSysColorBrush(COLOR_WINDOW));
    DrawChartTitle(chart, dc);
    // The legend comes before layout because layout subtracts its width. Without a legend the area
    // is emptied, which gives a width of 0 and no hit.
    if (chart.legend) DrawChartLegend(chart, dc);
    else chart.legendArea = RECT{};
    ChartLayout(chart, dc);
    if (chart.type != kChartPie) {
        DrawChartGrid(chart, dc);
        DrawChartAxes(chart, dc);
    }
    switch (chart.type) {
        case kChartBar: DrawBarChart(chart, dc); break;
        case kChartLine:
        case kChartLineMarkers: DrawLineChart(chart, dc, chart.type == kChartLineMarkers); break;
        case kChartPie: DrawPieChart(chart, dc); break;
        // Every remaining type is an XY kind.
        default: DrawXYChart(chart, dc, chart.type != kChartXY, chart.type != kChartXYLines); break;
    }
    if (chart.type != kChartPie) DrawChartAxisLabels(chart, dc);
}

void ChartHitText(const Chart& chart, std::u16string& out, int x, int y) {
    auto inside = [x, y](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
    // The legend is tested first, then the title, then the stored point regions in series order;
    // the first hit wins. When nothing is hit, out is left as it was.
    if (inside(chart.legendArea)) {
        out = LoadAppString(IDS_CHART_LEGEND);
        return;
    }
    if (inside(chart.titleArea)) {
        out = LoadAppString(IDS_CHART_TITLE);
        return;
    }
    const bool xy = IsXYChart(chart.type);
    char number[128];
    // XY charts skip series 0, which holds the X values and has no regions.
    for (size_t s = xy ? 1 : 0; s < chart.series.size(); ++s) {
        const ChartSeries& series = *chart.series[s];
        const int i = ChartSeriesHitTest(series, x, y);
        if (i < 0) continue;
        const double v = ChartSeriesValue(chart, series, i);
        std::u16string label;
        if (xy) {
            ChartItemLabel(chart, int(s) - 1, label);
            std::snprintf(number, sizeof number, "%.2f y=%.2f", ChartSeriesValue(chart, *chart.series[0], i), v);
            out = label + u": x=" + Ascii(number);
        } else {
            ChartItemLabel(chart, i, label);
            const double sum = ChartSeriesAbsSum(chart, series);
            // The percentage is of the absolute sum. For example, v 25 with sum 200 gives "25.00
            // (12.50%)"; a zero sum shows 0.
            std::snprintf(number, sizeof number, "%.2f (%.2f%%)", v, sum != 0 ? v * 100 / sum : 0.0);
            out = label + u": " + Ascii(number);
        }
        return;
    }
}

RECT DrawChartTextBox(HDC dc, int x, int y, std::u16string_view text, const RECT& area) {
    ChartFont font(dc, kSmallFontHeight);
    const SIZE size = TextSize(dc, text);
    // The box's bottom-right corner sits at the tap point.
    RECT box{x - size.cx - 4, y - size.cy - 2, x, y};
    // A box that would cross the area's left edge is moved right to start at it. For example,
    // 60-pixel text tapped at x 50 in an area from 0 gives 0 to 64.
    if (box.left < area.left) {
        box.left = area.left;
        box.right = area.left + size.cx + 4;
    }
    {
        Selected brush(dc, CreateSolidBrush(kTipColour));
        Rectangle(dc, box.left, box.top, box.right, box.bottom);
    }
    const RECT clip{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    TextAt(dc, box.left + 1, box.top, text, &clip);
    return box;
}
