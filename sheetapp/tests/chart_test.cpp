// The chart: its option text, the series and labels read from a selection,
// the axis scale, each type drawn into a bitmap (what it writes, what a tap
// names, a reference picture per type) and the task function Chart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/edit/tasks.h"
#include "lumo_fixture.h"
#include "platform/base/text.h"
#include "platform/gdi/surface.h"
#include "sheetapp/grid/celltask.h"
#include "sheetapp/charts/chart.h"
#include "sheetapp/charts/chartdraw.h"

namespace {

namespace fs = std::filesystem;

// ---- Option text ------------------------------------------------------------

TEST(ChartOptionText, ApplyingOneOption) {
    // Each case applies one option text to a fresh default chart and says whether it is accepted
    // and what the named field, or the type when the field is null, must then hold. The defaults
    // show through the rejected cases: "Type" leaves the bar type and "Series" leaves seriesInRows
    // at 1.
    struct Case {
        std::u16string text;
        bool isOption;
        uint32_t Chart::*field;  // null: the type
        uint32_t value;
    };
    const Case cases[] = {
        {u"Pie", true, nullptr, kChartPie},
        {u"xylinesmarkers", true, nullptr, kChartXYLinesMarkers},
        {u"Type:Pie", true, nullptr, kChartPie},
        {u"TYPE:line", true, nullptr, kChartLine},
        {u"Type:Donut", true, nullptr, kChartBar},  // accepted, changes nothing
        {u"Type", false, nullptr, kChartBar},
        {u"Legend", true, &Chart::legend, 1},
        {u"Legend:Yes", true, &Chart::legend, 1},
        {u"lEgEnD:nO", true, &Chart::legend, 0},
        {u"Legend:maybe", false, &Chart::legend, 0},
        {u"Legend:", false, &Chart::legend, 0},
        {u"Legends", false, &Chart::legend, 0},
        {u"Xgrid", true, &Chart::xGrid, 1},
        {u"Ygrid:No", true, &Chart::yGrid, 0},
        {u"Xaxis:No", true, &Chart::xAxis, 0},
        {u"yaxis:no", true, &Chart::yAxis, 0},
        {u"AutoScale:No", true, &Chart::zeroBased, 1},
        {u"AutoScale", true, &Chart::zeroBased, 0},
        {u"series:columns", true, &Chart::seriesInRows, 0},
        {u"Series:Rows", true, &Chart::seriesInRows, 1},
        {u"Series", false, &Chart::seriesInRows, 1},
        {u"Title=x", false, &Chart::legend, 0},
    };
    for (const Case& c : cases) {
        Chart chart;
        // Rows is the default, so this case clears seriesInRows first; otherwise setting it to 1
        // could not be told from leaving it alone.
        if (c.text == u"Series:Rows") chart.seriesInRows = 0;
        EXPECT_EQ(ChartFromText(chart, c.text), c.isOption) << Utf16ToUtf8(c.text);
        // The pointer to member picks which field of the chart to read, so one table checks every
        // option.
        EXPECT_EQ(c.field ? chart.*c.field : chart.type, c.value) << Utf16ToUtf8(c.text);
    }
}

TEST(ChartOptionText, TitlesKeepTheirCaseUpTo49Characters) {
    Chart chart;
    EXPECT_TRUE(ChartFromText(chart, u"title:Sales Q1"));
    EXPECT_TRUE(ChartFromText(chart, u"XTitle:Month"));
    EXPECT_TRUE(ChartFromText(chart, u"YTITLE:Euro"));
    EXPECT_EQ(chart.title, u"Sales Q1");
    EXPECT_EQ(chart.xTitle, u"Month");
    EXPECT_EQ(chart.yTitle, u"Euro");
    // 49 characters are the most a title takes: a 50-character title is refused and the earlier
    // title stays, and an empty title is refused as well.
    const std::u16string fits(49, u'a'), tooLong(50, u'b');
    EXPECT_TRUE(ChartFromText(chart, u"Title:" + fits));
    EXPECT_EQ(chart.title, fits);
    EXPECT_FALSE(ChartFromText(chart, u"Title:" + tooLong));
    EXPECT_EQ(chart.title, fits);
    EXPECT_FALSE(ChartFromText(chart, u"Title:"));
}

TEST(ChartOptionText, WritesWhatDiffersFromTheDefaultsInOrder) {
    Chart chart;
    // A chart at its defaults writes nothing. Each field that differs adds one quoted option,
    // separated by commas, in the fixed order the longest case below shows, with titles first and
    // AutoScale last.
    EXPECT_EQ(ChartToText(chart), u"");
    chart.type = kChartPie;
    chart.yAxis = 0;
    chart.zeroBased = 1;
    EXPECT_EQ(ChartToText(chart), u"\"Pie\",\"Yaxis:No\",\"AutoScale:No\"");

    Chart sales;
    sales.title = u"Sales";
    sales.type = kChartLine;
    sales.legend = 1;
    // The title comes before the type although it was set after it, so the order is the writer's,
    // not the order of assignment.
    EXPECT_EQ(ChartToText(sales), u"\"Title:Sales\",\"Line\",\"Legend\"");

    Chart all;
    all.title = u"T";
    all.xTitle = u"X";
    all.yTitle = u"Y";
    all.type = kChartXYLines;
    all.seriesInRows = 0;
    all.legend = 1;
    all.xAxis = all.yAxis = 0;
    all.xGrid = 1;
    all.yGrid = 0;
    all.zeroBased = 1;
    EXPECT_EQ(ChartToText(all),
              u"\"Title:T\",\"XTitle:X\",\"YTitle:Y\",\"XYLines\",\"Series:Columns\",\"Legend\","
              u"\"Xaxis:No\",\"Yaxis:No\",\"Xgrid\",\"Ygrid:No\",\"AutoScale:No\"");
}

TEST(ChartOptionText, HlsColoursOfTheLegend) {
    // Hue runs on a 0 to 240 wheel: 0 is red, 40 yellow, 80 green and 160 blue, pure at lightness
    // 120 and saturation 240. Lightness 240 with saturation 0 is white.
    EXPECT_EQ(HlsToRgb(0, 120, 240), RGB(255, 0, 0));
    EXPECT_EQ(HlsToRgb(80, 120, 240), RGB(0, 255, 0));
    EXPECT_EQ(HlsToRgb(160, 120, 240), RGB(0, 0, 255));
    EXPECT_EQ(HlsToRgb(40, 120, 240), RGB(255, 255, 0));
    EXPECT_EQ(HlsToRgb(0, 240, 0), RGB(255, 255, 255));
}

// ---- Scale --------------------------------------------------------------------

TEST(ChartScale, RoundStepsAroundTheValues) {
    // Each case gives the data's max and min and the scale expected: base is the lowest line, step
    // the spacing, above and below the steps on each side of base, and decimals the places of its
    // labels.
    struct Case {
        uint32_t type;
        uint32_t zeroBased;
        double max, min;
        double base, step;
        int above, below, decimals;
    };
    // A line of 3..10 starts at 3 with seven steps of 1, while a bar of the same values starts at
    // 2 with eight. 50..60 with zeroBased set starts at 0 with six steps of 10. Bars of -5..10
    // take steps of 2, five above 0 and three below, reaching -6. -10..-3 keeps base -3 with all
    // seven steps below it.
    const Case cases[] = {
        {kChartLine, 0, 10, 3, 3, 1, 7, 0, 0},     {kChartBar, 0, 10, 3, 2, 1, 8, 0, 0},
        {kChartLine, 1, 60, 50, 0, 10, 6, 0, 0},   {kChartBar, 0, 10, -5, 0, 2, 5, 3, 0},
        {kChartXY, 0, 0, 0, 0, 1, 1, 0, 0},        {kChartLine, 0, -3, -10, -3, 1, 0, 7, 0},
        {kChartBar, 0, 0.5, 0.1, 0, 0.1, 5, 0, 2},  // the count before 8 became 10
    };
    for (const Case& c : cases) {
        Chart chart;
        chart.type = c.type;
        chart.zeroBased = c.zeroBased;
        const ChartScale s = ChartAxisScale(chart, c.max, c.min);
        // Labels each failure with its range and type, since the table's cases have no names.
        const std::string what =
            std::to_string(c.min) + ".." + std::to_string(c.max) + " type " + std::to_string(c.type);
        EXPECT_DOUBLE_EQ(s.base, c.base) << what;
        EXPECT_NEAR(s.step, c.step, 1e-12) << what;
        EXPECT_EQ(s.stepsAbove, c.above) << what;
        EXPECT_EQ(s.stepsBelow, c.below) << what;
        EXPECT_EQ(s.decimals, c.decimals) << what;
    }
}

TEST(ChartScale, AxisNumbers) {
    // Axis numbers take the given decimals; with the last argument true, a large value is written
    // in exponent form with four decimals.
    EXPECT_EQ(FormatAxisNumber(2, 0, false), u"2");
    EXPECT_EQ(FormatAxisNumber(0.5, 1, false), u"0.5");
    EXPECT_EQ(FormatAxisNumber(123456789, 0, true), u"1.2346e+08");
    const POINT c{50, 50};
    // With centre 50,50 and radius 10, angle 0 lands 10 left of the centre and angle 90 lands 10
    // below it, since y grows downward.
    EXPECT_EQ(PiePoint(0, c, 10).x, 40);
    EXPECT_EQ(PiePoint(90, c, 10).y, 60);
}

// ---- A chart of a sheet -------------------------------------------------------

class ChartTest : public LumoTest {
protected:
    // TheChart is one chart kept between tests, so it is reset before each test and again after,
    // keeping one test's options and series from reaching the next.
    void SetUp() override {
        LumoTest::SetUp();
        ChartInit(TheChart());
    }
    void TearDown() override {
        ChartInit(TheChart());
        LumoTest::TearDown();
    }
    // The sales table at A1:C4: its top-left cell is empty.
    void EnterSales() {
        // Enter takes the column first, then the row: Q1 and Q2 head columns B and C, and the
        // regions name rows 2 to 4.
        Enter(1, 0, u"Q1");
        Enter(2, 0, u"Q2");
        const char16_t* regions[] = {u"North", u"South", u"East"};
        const int q1[] = {10, 7, 3}, q2[] = {14, 12, 9};
        for (int i = 0; i < 3; ++i) {
            Enter(0, i + 1, regions[i]);
            Enter(1, i + 1, Number16(q1[i]));
            Enter(2, i + 1, Number16(q2[i]));
        }
    }
    // X values in row 11, two data series below, named in column A.
    void EnterXY() {
        // The X values 1 to 4 go in B11:E11 beside the label x; Up and Down fill rows 12 and 13.
        Enter(0, 10, u"x");
        Enter(0, 11, u"Up");
        Enter(0, 12, u"Down");
        const int x[] = {1, 2, 3, 4}, up[] = {2, 4, 3, 5}, down[] = {1, -3, 6, 2};
        for (int i = 0; i < 4; ++i) {
            Enter(i + 1, 10, Number16(x[i]));
            Enter(i + 1, 11, Number16(up[i]));
            Enter(i + 1, 12, Number16(down[i]));
        }
    }
    static std::u16string Number16(int n) { return Utf8ToUtf16(std::to_string(n)); }
    // The arguments come column first, but CellRange is laid out row1, col1, row2, col2, so they
    // are reordered here.
    static CellRange Range(int col1, int row1, int col2, int row2) {
        return CellRange{int16_t(row1), int16_t(col1), int16_t(row2), int16_t(col2)};
    }
    std::vector<std::u16string> Labels() {
        std::vector<std::u16string> out;
        // Collects each series' label in series order, as ChartSeriesLabel writes it into the
        // given string.
        for (const auto& s : TheChart().series) {
            std::u16string label;
            ChartSeriesLabel(TheChart(), *s, label);
            out.push_back(label);
        }
        return out;
    }
    std::vector<std::u16string> ItemLabels() {
        std::vector<std::u16string> out;
        // Collects one label per item index, from 0 up to ChartItemCount.
        for (int i = 0; i < ChartItemCount(TheChart()); ++i) {
            std::u16string label;
            ChartItemLabel(TheChart(), i, label);
            out.push_back(label);
        }
        return out;
    }
    // Runs text as a task of the workbook; gives the messages shown
    // meanwhile (an application error is shown when the task ends).
    std::vector<std::u16string> RunTask(const std::u16string& text) {
        TaskArray& tasks = *app->doc->tasks;
        // Naming each task after the current count gives a new name on each call, so one test can
        // run several tasks on the same workbook.
        const std::u16string name = u"T" + Utf8ToUtf16(std::to_string(tasks.size));
        const int32_t index = AddTask(tasks, name.c_str(), text.c_str());
        EXPECT_GE(index, 0);
        // Only calls recorded after this point count, so messages from earlier steps are not
        // returned.
        const size_t before = harness.Calls().size();
        app->doc->fileTaskConsent = WorkbookDoc::FileTaskConsent::Granted;
        if (index >= 0) ExecTaskByIndex(tasks, index);
        // The task may open windows; pumping until idle lets callbacks registered with WhenIdle
        // close them so the task can finish.
        harness.PumpUntilIdle();
        std::vector<std::u16string> messages;
        const auto calls = harness.Calls();
        for (size_t i = before; i < calls.size(); ++i)
            if (calls[i].kind == "messagebox") messages.push_back(calls[i].text);
        // A pending application error is appended last and then cleared, so the next call starts
        // with none.
        if (AppErrorPending()) messages.push_back(AppErrorText(AppErrorPending()));
        ClearAppError();
        return messages;
    }
    using Messages = std::vector<std::u16string>;
};

// A 240 x 320 bitmap to draw into, as the chart window's picture is.
class Picture {
public:
    Picture() {
        // The memory DC and the bitmap are made compatible with the display. The screen DC is
        // needed only for that, so it is deleted at once.
        HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
        dc_ = CreateCompatibleDC(screen);
        bitmap_ = CreateCompatibleBitmap(screen, kWidth, kHeight);
        DeleteDC(screen);
        // The DC's previous object is kept so it can be selected back before this bitmap is
        // deleted, because GDI will not delete an object still selected into a DC.
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Picture() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // Copying is deleted because two copies would each delete the same handles.
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    static constexpr int kWidth = 240, kHeight = 320;

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

TEST_F(ChartTest, AnEmptyCornerMakesLabelsOfTheFirstRowAndColumn) {
    EnterSales();
    Chart& chart = TheChart();
    // A1:C4 with an empty A1: the first row and column become labels, so the data start at B2.
    ChartBuildSeries(chart, Range(0, 0, 2, 3));
    EXPECT_EQ(chart.dataRange.row1, 1);
    EXPECT_EQ(chart.dataRange.col1, 1);
    ASSERT_EQ(chart.series.size(), 2u);  // one per column
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"Q1", u"Q2"}));
    EXPECT_EQ(ItemLabels(), (std::vector<std::u16string>{u"North", u"South", u"East"}));
    EXPECT_EQ(ChartPointCount(chart), 3);
    EXPECT_EQ(ChartMaxValue(chart), 14);
    EXPECT_EQ(ChartMinValue(chart), 3);
    // The second series is Q2: 14 + 12 + 9 = 35.
    EXPECT_EQ(ChartSeriesAbsSum(chart, *chart.series[1]), 35);
    EXPECT_TRUE(ChartRangeContains(chart, 0, 0));
    EXPECT_FALSE(ChartRangeContains(chart, 3, 0));
    // Ending the drawing releases the series built above.
    ChartEndDrawing(chart);
    EXPECT_TRUE(chart.series.empty());
}

TEST_F(ChartTest, NumbersOnlyAreNumberedSeriesAndItems) {
    Enter(0, 0, u"1");
    Enter(1, 0, u"2");
    Enter(0, 1, u"3");
    Enter(1, 1, u"text");
    Chart& chart = TheChart();
    ChartBuildSeries(chart, Range(0, 0, 1, 1));
    // With a number in the corner nothing is taken as a label, so the data start at A1. The series
    // labels read 1 and 2, and the items are numbered Ser1 and Ser2.
    EXPECT_EQ(chart.dataRange.row1, 0);
    EXPECT_EQ(chart.dataRange.col1, 0);
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"1", u"2"}));
    EXPECT_EQ(ItemLabels(), (std::vector<std::u16string>{u"Ser1", u"Ser2"}));
    EXPECT_EQ(ChartSeriesValue(chart, *chart.series[0], 1), 3);
    EXPECT_EQ(ChartSeriesValue(chart, *chart.series[1], 1), 0);  // the text counts as 0
    ChartEndDrawing(chart);
}

TEST_F(ChartTest, XYChartsTakeTheFirstRowAsXValues) {
    EnterXY();
    Chart& chart = TheChart();
    chart.type = kChartXY;
    // A11:E13: the x row and the two data rows, each with its name in column A.
    ChartBuildSeries(chart, Range(0, 10, 4, 12));
    EXPECT_EQ(chart.seriesInRows, 0u);  // inverted while drawn
    ASSERT_EQ(chart.series.size(), 3u);
    // Three series are built, the X row among them, but only Up and Down are items. Max and min
    // come from 2,4,3,5 and 1,-3,6,2.
    EXPECT_EQ(ChartItemCount(chart), 2);
    EXPECT_EQ(ItemLabels(), (std::vector<std::u16string>{u"Up", u"Down"}));
    EXPECT_EQ(ChartMaxValue(chart), 6);  // the X values are left out
    EXPECT_EQ(ChartMinValue(chart), -3);
    ChartEndDrawing(chart);
    EXPECT_EQ(chart.seriesInRows, 1u);
}

TEST_F(ChartTest, XYChartsOfDatesLabelTheXAxisWithDates) {
    Enter(0, 0, u"=DATE(2024,1,1)");
    Enter(0, 1, u"=DATE(2024,3,1)");
    Enter(1, 0, u"3");
    Enter(1, 1, u"5");
    // Makes sure the formula yields a date value, since the X labels are expected to follow that
    // type.
    ASSERT_EQ(Value(0, 1)->Type(), kValueDate);
    Chart& chart = TheChart();
    chart.type = kChartXYLinesMarkers;
    chart.seriesInRows = 0;  // "Columns": the first column holds the X values
    ChartBuildSeries(chart, Range(0, 0, 1, 1));
    EXPECT_TRUE(chart.xDates);
    // The X axis takes its number style from the cell of the second X value, A2.
    EXPECT_EQ(chart.xNumberStyle, SheetCellStyle(Sheet(), 0, 1));
    Picture picture;
    gdi::testing::ScopedRecorder recorder;
    DrawChart(chart, picture.dc(), 0, 0, Picture::kWidth, Picture::kHeight, true);
    std::vector<std::u16string> texts;
    for (const auto& r : recorder.Take())
        if (r.kind == gdi::testing::DrawKind::Text) texts.push_back(r.text);
    // The highest X line lies at base + stepsAbove * step. Its label must be among the drawn texts
    // and written as a date, unlike the same number formatted plainly.
    const std::u16string last = FormatAxisDate(chart, chart.xScale.base + chart.xScale.stepsAbove * chart.xScale.step);
    EXPECT_NE(std::find(texts.begin(), texts.end(), last), texts.end()) << Utf16ToUtf8(last);
    EXPECT_NE(last, FormatAxisNumber(chart.xScale.base + chart.xScale.stepsAbove * chart.xScale.step, 0, false));
    ChartEndDrawing(chart);
}

TEST_F(ChartTest, APieOfOneNonZeroValueIsAFullDisc) {
    // Only the middle of three values is non-zero, so its slice fills the whole circle and is the
    // one filled polygon drawn.
    Enter(0, 0, u"0");
    Enter(0, 1, u"5");
    Enter(0, 2, u"0");
    Chart& chart = TheChart();
    chart.type = kChartPie;
    ChartBuildSeries(chart, Range(0, 0, 0, 2));
    Picture picture;
    gdi::testing::ScopedRecorder recorder;
    DrawChart(chart, picture.dc(), 0, 0, Picture::kWidth, Picture::kHeight, true);
    std::vector<gdi::testing::DrawRecord> slices;
    for (const auto& r : recorder.Take())
        if (r.call == "Polygon" && r.kind == gdi::testing::DrawKind::Fill) slices.push_back(r);
    ASSERT_EQ(slices.size(), 1u);
    // The slice is item 1, the 5, and takes that item's colour.
    EXPECT_EQ(slices[0].colour, ChartItemColour(chart, 1));
    // The diameter is derived as the drawing does: the smaller of the width and the height less
    // 19, times 0.45, truncated, then doubled. A size of 201 gives 2 * 90 = 180, and the box may
    // be one pixel short of that.
    const int size = std::min(chart.xPositiveWidth, chart.positiveHeight - 19);  // one pie, no legend
    const int diameter = 2 * int(size * 0.45);
    EXPECT_GE(slices[0].rect.right - slices[0].rect.left, diameter - 1);
    EXPECT_GE(slices[0].rect.bottom - slices[0].rect.top, diameter - 1);
    ChartEndDrawing(chart);
}

TEST_F(ChartTest, InfinitiesFromAFileCountAsZero) {
    Enter(0, 0, u"4");
    CellRecord cell;
    // SheetStoreCell writes the record straight into the sheet, so an infinity and a NaN can be
    // stored as values, as a file could hold them; style -1 is passed with them.
    cell.value.SetNumber(std::numeric_limits<double>::infinity());
    cell.style = -1;
    ASSERT_TRUE(SheetStoreCell(Sheet(), 0, 1, cell));
    cell.value.SetNumber(std::numeric_limits<double>::quiet_NaN());
    ASSERT_TRUE(SheetStoreCell(Sheet(), 0, 2, cell));
    Chart& chart = TheChart();
    ChartBuildSeries(chart, Range(0, 0, 0, 2));
    // Both count as 0: the max stays 4 and the min drops to 0.
    EXPECT_EQ(ChartMaxValue(chart), 4);
    EXPECT_EQ(ChartMinValue(chart), 0);
    Picture picture;
    DrawChart(chart, picture.dc(), 0, 0, Picture::kWidth, Picture::kHeight, true);
    // At most ten steps above base shows the scale was built from 4 and 0, not from the infinity.
    EXPECT_LE(chart.scale.stepsAbove, 10);
    ChartEndDrawing(chart);
}

TEST_F(ChartTest, TappingABarNamesItsItemAndShare) {
    Enter(0, 0, u"1");
    Enter(0, 1, u"2");
    Enter(0, 2, u"7");
    Chart& chart = TheChart();
    ChartBuildSeries(chart, Range(0, 0, 0, 2));
    Picture picture;
    DrawChart(chart, picture.dc(), 0, 0, Picture::kWidth, Picture::kHeight, true);
    // Drawing records one region per bar; the third region is the bar of 7.
    ASSERT_EQ(chart.series[0]->regions.size(), 3u);
    RECT bar{};
    GetRgnBox(chart.series[0]->regions[2], &bar);
    std::u16string text;
    // Tapping the middle of its box gives the item name, the value with two decimals and its
    // share: 7 of 1 + 2 + 7 = 10 is 70.00%.
    ChartHitText(chart, text, (bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2);
    EXPECT_EQ(text, u"Ser3: 7.00 (70.00%)");
    std::u16string nothing;
    // The bottom-left corner of the picture holds no bar, so nothing is named and the text stays
    // empty.
    ChartHitText(chart, nothing, 1, Picture::kHeight - 1);
    EXPECT_EQ(nothing, u"");
    // A box asked for at x 5 keeps its bottom at the given y of 100, and its left edge lands on 0.
    const RECT box = DrawChartTextBox(picture.dc(), 5, 100, text, chart.area);
    EXPECT_EQ(box.left, 0);  // kept inside the area
    EXPECT_EQ(box.bottom, 100);
    ChartEndDrawing(chart);
}

TEST_F(ChartTest, PointsWithoutStepsOnTheirSideLieOnTheBaseLine) {
    // Equal values: the scale's one step lies below them, none above.
    Enter(0, 0, u"5");
    Enter(0, 1, u"5");
    Chart& chart = TheChart();
    ChartBuildSeries(chart, Range(0, 0, 0, 1));
    Picture picture;
    gdi::testing::ScopedRecorder recorder;
    DrawChart(chart, picture.dc(), 0, 0, Picture::kWidth, Picture::kHeight, true);
    // The bars must still be drawn: there are two regions and two framed rectangles, and neither
    // top rises more than a pixel above the origin line.
    EXPECT_EQ(chart.scale.stepsAbove, 0);
    EXPECT_EQ(chart.series[0]->regions.size(), 2u);
    int bars = 0;
    for (const auto& r : recorder.Take()) {
        if (r.call != "Rectangle" || r.kind != gdi::testing::DrawKind::Frame) continue;
        ++bars;
        EXPECT_GE(r.rect.top, chart.originY - 1);  // not up and out of the picture
    }
    EXPECT_EQ(bars, 2);
    ChartEndDrawing(chart);
}

// Each type of chart drawn, with what it writes, compared with its
// reference picture (LUMO_UPDATE_REFERENCES=1 writes them).
// A column of totals beside their categories, charted with the default
// options: one group of bars, each named under it by its category, cut
// short with "..." where the name is wider than its room, and no two names
// run into each other.
TEST_F(ChartTest, ACategoryAndTotalChartNamesEachBarWithoutOverlaps) {
    const char16_t* categories[] = {u"Groceries", u"Transport", u"Housing", u"Entertainment", u"Utilities"};
    const int totals[] = {420, 130, 900, 210, 160};
    Enter(0, 0, u"Category");
    Enter(1, 0, u"Total");
    for (int i = 0; i < 5; ++i) {
        Enter(0, i + 1, categories[i]);
        Enter(1, i + 1, Number16(totals[i]));
    }
    Chart& chart = TheChart();
    ChartDefaults(chart);
    // A1:B6: the Category header and the names become labels, leaving one series of five totals.
    ChartBuildSeries(chart, Range(0, 0, 1, 5));
    ASSERT_EQ(chart.series.size(), 1u);
    Picture picture;
    gdi::testing::ScopedRecorder recorder;
    DrawChart(chart, picture.dc(), 0, 0, Picture::kWidth, Picture::kHeight, true);
    std::vector<std::pair<std::u16string, RECT>> below;  // the texts under the axis
    for (const auto& r : recorder.Take())
        if (r.kind == gdi::testing::DrawKind::Text && r.rect.top > chart.originY) below.emplace_back(r.text, r.rect);
    ChartEndDrawing(chart);
    ASSERT_EQ(below.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const std::u16string& shown = below[i].first;
        const std::u16string name = categories[i];
        // A shown text is either the whole name or a prefix of it cut with "..."; rfind at
        // position 0 checks that the name starts with the part kept.
        const bool cut = shown.size() > 3 && shown.substr(shown.size() - 3) == u"...";
        EXPECT_TRUE(shown == name || (cut && name.rfind(shown.substr(0, shown.size() - 3), 0) == 0))
            << Utf16ToUtf8(shown);
        for (size_t j = 0; j < i; ++j) {
            const RECT& a = below[i].second;
            const RECT& b = below[j].second;
            // Staggered labels stand a line apart; on one line, side by side.
            const bool apart = a.right <= b.left || b.right <= a.left || a.top != b.top;
            EXPECT_TRUE(apart) << Utf16ToUtf8(below[i].first) << " runs into " << Utf16ToUtf8(below[j].first);
        }
    }
}

TEST_F(ChartTest, EachTypeDrawsItsPicture) {
    EnterSales();
    EnterXY();
    // Reference pictures live in the source tree. With LUMO_UPDATE_REFERENCES set, each new
    // picture is copied over its reference before the two are compared.
    const fs::path references = fs::path(SUITE_SOURCE_DIR) / "sheetapp" / "tests" / "reference";
    const bool update = std::getenv("LUMO_UPDATE_REFERENCES") != nullptr;
    device::ScopedTempDevice work;
    // Taken before the loop and compared with the count after it.
    const size_t objects = gdi::testing::LiveObjectCount();
    for (int type = 0; type < kChartTypeCount; ++type) {
        Chart& chart = TheChart();
        ChartDefaults(chart);
        chart.type = uint32_t(type);
        chart.title = u"Sales";
        chart.legend = 1;
        chart.xGrid = 1;
        // XY charts get no Y title here; the check for Units below is made only for the other
        // types.
        if (!IsXYChart(chart.type)) chart.yTitle = u"Units";
        chart.xTitle = u"Quarter";
        // XY types chart A11:E13, and the others chart the sales table A1:C4.
        ChartBuildSeries(chart, IsXYChart(chart.type) ? Range(0, 10, 4, 12) : Range(0, 0, 2, 3));
        Picture picture;
        gdi::testing::ScopedRecorder recorder;
        DrawChart(chart, picture.dc(), 0, 0, Picture::kWidth, Picture::kHeight, true);
        std::vector<std::u16string> texts;
        for (const auto& r : recorder.Take())
            if (r.kind == gdi::testing::DrawKind::Text) texts.push_back(r.text);
        const std::string name = Utf16ToUtf8(ChartTypeName(chart.type));
        auto has = [&](const std::u16string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
        EXPECT_TRUE(has(u"Sales")) << name;
        if (IsXYChart(chart.type)) {
            EXPECT_TRUE(has(u"Up") && has(u"Down")) << name;
            // -3 and 6 are the lowest and highest values of Up and Down.
            EXPECT_TRUE(has(u"-3") && has(u"6")) << name;  // the value axis
            EXPECT_TRUE(has(u"4.0")) << name;              // the last X label
        } else {
            EXPECT_TRUE(has(u"North") && has(u"South") && has(u"East")) << name;
            if (chart.type != kChartPie) {
                // Q1, Q2, the top value 14 and the Y title are looked for on every type except the
                // pie.
                EXPECT_TRUE(has(u"Q1") && has(u"Q2") && has(u"14") && has(u"Units")) << name;
            }
        }
        ChartEndDrawing(chart);

        // Each picture is written as a PNG named after its type in a temporary folder, then read
        // back.
        const fs::path shot = work.dir() / ("chart_" + name + ".png");
        ASSERT_TRUE(gdi::WritePng(picture.bitmap(), shot.string()));
        const fs::path reference = references / ("chart_" + name + ".png");
        if (update) fs::copy_file(shot, reference, fs::copy_options::overwrite_existing);
        std::ifstream a(shot, std::ios::binary), b(reference, std::ios::binary);
        std::stringstream got, want;
        got << a.rdbuf();
        want << b.rdbuf();
        gdi::Image gotImage, wantImage;
        auto bytes = [](const std::string& s) {
            return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
        };
        // Decoded pixels are compared rather than file bytes, and up to 40 of them may differ.
        ASSERT_TRUE(gdi::DecodePng(bytes(got.str()), &gotImage));
        ASSERT_TRUE(gdi::DecodePng(bytes(want.str()), &wantImage)) << "no reference " << reference;
        ASSERT_EQ(gotImage.argb.size(), wantImage.argb.size()) << name;
        int differing = 0;
        for (size_t i = 0; i < gotImage.argb.size(); ++i) differing += gotImage.argb[i] != wantImage.argb[i];
        EXPECT_LE(differing, 40) << name << " differs from " << reference;
    }
    EXPECT_EQ(gdi::testing::LiveObjectCount(), objects);  // every pen, brush, font and region deleted
}

TEST_F(ChartTest, TheCommandTakesAtMost10000Cells) {
    // A single cell with no earlier chart is refused with kErrNoChartSelection.
    Select(0, 0, 0, 0);
    EXPECT_FALSE(ChartSelectionFits(*app));
    EXPECT_EQ(AppErrorPending(), kErrNoChartSelection);
    ClearAppError();
    // Columns 0 to 99 and rows 0 to 99 make 100 x 100 = 10000 cells, the most allowed. One more
    // row makes 10100 and gives kErrSelectionTooLarge.
    Select(0, 0, 99, 99);
    EXPECT_TRUE(ChartSelectionFits(*app));
    EXPECT_EQ(AppErrorPending(), 0);
    Select(0, 0, 99, 100);
    EXPECT_FALSE(ChartSelectionFits(*app));
    EXPECT_EQ(AppErrorPending(), kErrSelectionTooLarge);
    ClearAppError();
    // A single cell of the last chart selects its cells again.
    TheChart().wholeRange = Range(1, 1, 3, 4);
    // Column 2, row 2 lies inside the last chart's B2:D5, so the selection becomes that range:
    // rows 1 to 4 and columns 1 to 3.
    Select(2, 2, 2, 2);
    EXPECT_TRUE(ChartSelectionFits(*app));
    EXPECT_EQ(Sheet().selection.range.row1, 1);
    EXPECT_EQ(Sheet().selection.range.col2, 3);
    EXPECT_EQ(Sheet().selection.range.row2, 4);
}

TEST_F(ChartTest, TheTaskFunctionAppliesItsOptionsOverTheDefaults) {
    EnterSales();
    TheChart().legend = 1;  // reset by the task
    // The task shows the chart; closing it lets the task go on.
    harness.WhenIdle([] { SendMessageW(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0); });
    // Options are applied over the defaults, so the legend set above goes back to 0. The unknown
    // option is skipped without a message, and the cell E1 given to Set is left empty.
    EXPECT_EQ(
        RunTask(u"Sel(A1:C4) Set(E1, Chart(\"Title:First\", \"Pie\", \"Title:Second\", \"Xgrid\", \"nonsense\"))"),
        Messages{});
    const Chart& chart = TheChart();
    EXPECT_EQ(chart.type, kChartPie);
    EXPECT_EQ(chart.title, u"First");  // the earlier argument wins
    EXPECT_EQ(chart.xGrid, 1u);
    EXPECT_EQ(chart.legend, 0u);
    ASSERT_NE(Value(4, 0), nullptr);
    EXPECT_EQ(Value(4, 0)->Type(), kValueEmpty);
    // A single cell outside any chart is the Chart command's kErrNoChartSelection.
    EXPECT_EQ(RunTask(u"Sel(H8) Chart()"), Messages{AppErrorText(kErrNoChartSelection)});
}

TEST_F(ChartTest, ASavedLineChartTaskShowsTheSameOptionsAgain) {
    EnterSales();
    Chart& chart = TheChart();
    chart.type = kChartLine;
    chart.title = u"Sales";
    // MakeCellTaskText joins the display text, the icon number 5 and the task: Sel of the range,
    // then Chart with the options that differ from the defaults.
    const std::u16string cell = MakeCellTaskText(chart.title, ChartTaskText(chart, u"$A$1:$C$4"), 5);
    EXPECT_EQ(cell, u"Sales#Icon:5#Task:Sel($A$1:$C$4)\r\nChart(\"Title:Sales\",\"Line\")");
    // The chart is reset and another cell selected, so only running the saved program can bring
    // back the line type, the title and the selection.
    ChartDefaults(chart);
    Select(5, 5, 5, 5);
    harness.WhenIdle([] { SendMessageW(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0); });  // the chart shown
    EXPECT_EQ(RunTask(CellTaskProgram(cell)), Messages{});
    // No idle step is left, so the chart window was shown and then closed by the callback.
    EXPECT_EQ(harness.IdleStepsLeft(), 0u);
    EXPECT_EQ(chart.type, kChartLine);
    EXPECT_EQ(chart.title, u"Sales");
    EXPECT_EQ(Sheet().selection.range.col2, 2);
    EXPECT_EQ(Sheet().selection.range.row2, 3);
}

TEST_F(ChartTest, AQuoteInATitleCannotAddCodeToTheSavedTask) {
    Chart& chart = TheChart();
    // The title holds a quote and text shaped like a further call. ChartTaskText must write it so
    // that running the task gives the whole title back and A1 stays empty.
    chart.title = u"a\"), Set(A1, \"owned";
    const std::u16string task = ChartTaskText(chart, u"$A$1:$B$2");
    EnterSales();
    ChartDefaults(chart);
    harness.WhenIdle([] { SendMessageW(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0); });  // the chart shown
    EXPECT_EQ(RunTask(task), Messages{});
    EXPECT_EQ(chart.title, u"a\"), Set(A1, \"owned");
    EXPECT_EQ(CellText(0, 0), u"");
}

}  // namespace
