// Drawing the chart whose series have just been built: title, legend, value
// scale, grid, axes, bars, lines, markers, pies or XY points and the axis
// labels. Drawing records each item's hit region and the plot's layout, so
// that a tap made in the same pass can be named by ChartHitText.
#pragma once
#include <string>

#include "platform/gdi/gdi.h"
#include "sheetapp/charts/chart.h"

// Draws the chart into the rectangle (whose top is 0); erase fills it with
// the window colour first. Nothing is drawn when series 0 has no items.
void DrawChart(Chart& chart, HDC dc, int left, int top, int right, int bottom, bool erase);

// A scale of round steps (1, 2 or 5 times a power of ten) over max..min.
ChartScale ChartAxisScale(const Chart& chart, double max, double min);

// "%.5g" in the long form, else the value with `decimals` decimals.
std::u16string FormatAxisNumber(double value, int decimals, bool longForm);
// An X value of an XY chart as a date in the X number style.
std::u16string FormatAxisDate(const Chart& chart, double value);

// What lies under a point of the last drawing: "Legend", "Title", or the
// item's label with its value; `out` is left as it was when nothing is hit.
void ChartHitText(const Chart& chart, std::u16string& out, int x, int y);

// A yellow framed text box that ends at (x, y), kept inside the area's left
// edge; returns its rectangle.
RECT DrawChartTextBox(HDC dc, int x, int y, std::u16string_view text, const RECT& area);

// The point at `degrees` on the circle; 0 is the leftmost point.
POINT PiePoint(int degrees, POINT centre, int radius);
