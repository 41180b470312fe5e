/*
 * Draws the graph into an off-screen 240 x 270 bitmap each time the ranges change, and each paint
 * copies that bitmap to the screen, then adds legends and readouts on top. The mouse handlers
 * share m_penDown, m_dragging, m_trace and m_downPoint. A press starts a 500 ms one-shot timer
 * that clears m_trace. A release with m_trace still set shows readouts; without it, the release
 * centres the view. A move of 5 pixels or more on both axes draws an XOR band and zooms to it on
 * release. Buttons pan or zoom through Redraw.
 */
#include "calculator/graph/graph_dlg.h"

#include <utility>

#include "calculator/engine/expr_evaluator.h"
#include "calculator/res/ids.h"
#include "calculator/res/texts.h"
#include "platform/classlib/app.h"

namespace {

// kBand is drawn with R2_XORPEN, so drawing the same band twice restores the pixels under it.
constexpr COLORREF kBlack = RGB(0, 0, 0), kGrid = RGB(100, 100, 255), kWhite = RGB(255, 255, 255),
                   kAxis = RGB(255, 0, 0), kYellow = RGB(255, 255, 0), kCyan = RGB(0, 255, 255),
                   kBand = RGB(127, 127, 127);
constexpr int kPictureWidth = 240, kPictureHeight = 270;
// One-shot: OnTimer kills it at its first tick.
constexpr UINT_PTR kTraceTimer = 1;
constexpr UINT kTraceMs = 500;

// Widens each byte to one char16_t, which suits only ASCII text such as snprintf output.
std::u16string Ascii(const char* text) {
    std::u16string out;
    for (const char* p = text; *p; ++p) out += char16_t(*p);
    return out;
}

// The old pen is selected back before returning so the local pen is no longer in the DC when it is
// destroyed.
void DrawLine(CDC& dc, int width, COLORREF colour, int x1, int y1, int x2, int y2) {
    CPen pen(PS_SOLID, width, colour);
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
    dc.SelectObject(old);
}

}  // namespace

// IDC_GRAPH_FIT to IDC_GRAPH_OUT (1004 to 1009) are contiguous, so one range entry routes all six
// buttons to OnButton with their id.
BEGIN_MESSAGE_MAP(CGraphDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
    ON_COMMAND_RANGE(IDC_GRAPH_FIT, IDC_GRAPH_OUT, OnButton)
END_MESSAGE_MAP()

CGraphDlg::CGraphDlg(GraphInputs inputs, CFont& labelFont)
    : CDialog(IDD_GRAPH, nullptr), m_inputs(std::move(inputs)), m_labelFont(labelFont) {}

// Window 240 by 294; the six buttons are 40 wide each, so they fill the 240 pixels in one row at y
// 272, under the picture.
BOOL CGraphDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    MoveWindow(0, 0, kPictureWidth, 294, FALSE);
    for (int i = 0; i < 6; ++i)
        if (CWnd* button = GetDlgItem(IDC_GRAPH_FIT + i)) button->MoveWindow(40 * i, 272, 40, 20, FALSE);
    // The ranges must be read and the bitmap created before DrawPicture, which selects m_picture
    // into its DC.
    ReadInputs();
    CClientDC dc(this);
    m_picture.CreateCompatibleBitmap(&dc, kPictureWidth, kPictureHeight);
    DrawPicture();
    return TRUE;
}

// Each blank limit text falls back to plus or minus kDefaultLimit, so blank inputs give -10 to 10
// on both axes.
void CGraphDlg::ReadInputs() {
    m_y1 = m_inputs.y1;
    m_y2 = m_inputs.y2;
    m_ranges.xMax = graph::ParseLimitOr(m_inputs.xMax, graph::kDefaultLimit);
    m_ranges.xMin = graph::ParseLimitOr(m_inputs.xMin, -graph::kDefaultLimit);
    m_ranges.yMax = graph::ParseLimitOr(m_inputs.yMax, graph::kDefaultLimit);
    m_ranges.yMin = graph::ParseLimitOr(m_inputs.yMin, -graph::kDefaultLimit);
    m_angle = m_inputs.angle;
    CheckRanges();
}

// Shows one message per bad axis. Ranges are valid only when max is strictly greater than min, so
// xMax 5 with xMin 5 fails.
bool CGraphDlg::CheckRanges() {
    if (!m_ranges.XValid()) AfxMessageBox(numora_texts::Text(IDS_X_RANGE_WRONG).c_str());
    if (!m_ranges.YValid()) AfxMessageBox(numora_texts::Text(IDS_Y_RANGE_WRONG).c_str());
    return m_ranges.XValid() && m_ranges.YValid();
}

// New ranges make a new picture: a readout of the old one no longer stands
// for anything on it.
void CGraphDlg::DrawPicture() {
    m_readout1.clear();
    m_readout2.clear();
    CClientDC screen(this);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap* old = dc.SelectObject(&m_picture);
    DrawGrid(dc);
    // With an invalid range, only the grid is drawn, so the pixel mappings never divide by a zero
    // or negative span.
    if (m_ranges.XValid() && m_ranges.YValid()) {
        DrawAxes(dc);
        if (!m_y1.empty()) PlotCurve(dc, m_y1, kYellow);
        if (!m_y2.empty()) PlotCurve(dc, m_y2, kCyan);
    }
    dc.SelectObject(old);
}

// Grid lines every 22 pixels fall at 32, 54, up to 208, giving nine inner lines and ten cells
// across the 220-pixel plot. The white border is drawn last, over the grid's ends.
void CGraphDlg::DrawGrid(CDC& dc) {
    dc.FillSolidRect(0, 0, kPictureWidth, kPictureHeight, kBlack);
    CPen grid(PS_SOLID, 1, kGrid);
    CPen* old = dc.SelectObject(&grid);
    for (int x = graph::kLeft + 22; x < graph::kRight; x += 22) {
        dc.MoveTo(x, graph::kTop);
        dc.LineTo(x, graph::kBottom);
    }
    for (int y = graph::kTop + 22; y < graph::kBottom; y += 22) {
        dc.MoveTo(graph::kLeft, y);
        dc.LineTo(graph::kRight, y);
    }
    CPen border(PS_SOLID, 1, kWhite);
    dc.SelectObject(&border);
    // NULL_BRUSH keeps Rectangle from filling over the grid it outlines.
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(graph::kLeft, graph::kTop, graph::kRight, graph::kBottom);
    dc.SelectObject(old);
}

// The axis labels and readouts are longer than their rectangles in our
// fonts: they take the small face and may run past the rectangle's ends.
constexpr UINT kLabelFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP;
constexpr UINT kReadoutFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP;
// The readouts side by side, Y1 then Y2; when either would run into the
// other's place, one over the other across the plot, each cut with "...".
constexpr RECT kReadout1{20, 210, 105, 230}, kReadout2{130, 210, 215, 230};
constexpr RECT kStacked1{20, 190, 228, 210}, kStacked2{20, 210, 228, 230};
// Covers both the side-by-side and stacked layouts, so ShowTrace's one invalidation repaints
// whichever layout is used.
constexpr RECT kReadouts{20, 190, 230, 230};
// Without DT_NOCLIP, a stacked readout is cut at its rectangle, with an ellipsis.
constexpr UINT kStackedFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

void CGraphDlg::DrawAxes(CDC& dc) {
    const graph::Ranges& r = m_ranges;
    CFont* oldFont = dc.SelectObject(&m_labelFont);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kWhite);
    // A product of zero or less means 0 lies within the range, ends included. For -10 to 10, c =
    // -220 * -10 / 20 = 110, so the axis is at column 120.
    if (r.xMax * r.xMin <= 0) {
        const int c = graph::ClampPixel(-220 * r.xMin / (r.xMax - r.xMin));
        DrawLine(dc, 1, kAxis, graph::kLeft + c, graph::kTop, graph::kLeft + c, graph::kBottom);
        RECT label{c - 21, 20, c + 10, 30};
        dc.DrawText(u"x = 0", -1, &label, kLabelFormat);
    }
    if (r.yMax * r.yMin <= 0) {
        // For yMax 10 and yMin -10, row = 220 * 10 / 20 = 110, so the x axis is at row 130.
        const int row = graph::ClampPixel(220 * r.yMax / (r.yMax - r.yMin));
        DrawLine(dc, 1, kAxis, graph::kLeft, graph::kTop + row, graph::kRight, graph::kTop + row);
        RECT label{12, row + 6, 42, row + 20};
        dc.DrawText(u"y = 0", -1, &label, kLabelFormat);
    }
    dc.SelectObject(oldFont);
}

// Takes kSamples points, step = span / 200 apart, at columns 10 + 220 * i / 200 (10 to 228). Each
// row goes through PointClassifier, whose zones change at rows 10 and 240. Only moves that end
// inside the plot are drawn; leaving the plot draws to the edge row at the new column.
void CGraphDlg::PlotCurve(CDC& dc, const std::u16string& expression, COLORREF colour) {
    CExprEvaluator evaluator;
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = dc.SelectObject(&pen);
    const double step = (m_ranges.xMax - m_ranges.xMin) * 0.005;
    graph::PointClassifier zones;
    bool lifted = true, restart = false;
    for (int i = 0; i < graph::kSamples; ++i) {
        const double x = m_ranges.xMin + i * step;
        double value = 0;
        try {
            value = evaluator.Evaluate(graph::SampleText(expression, x), m_angle);
        } catch (const CExprEvaluator::Error&) {
            continue;  // a sample the evaluator refuses is left out silently
        }
        // A non-finite value still gets a row: ClampPixel sends NaN to -32767, which the
        // classifier counts as above. The lift then keeps the pen from joining it.
        if (!graph::IsPlottable(value)) lifted = true;
        const int px = graph::kLeft + graph::kSize * i / graph::kSamples;
        const int py = graph::RowOf(m_ranges, value);
        const graph::Code code = zones.Classify(py);
        if (lifted) {
            dc.MoveTo(px, py);
            lifted = false;
            restart = true;
            continue;
        }
        if (restart) {
            dc.MoveTo(px, py);
            restart = false;
        }
        // The default covers outside-to-outside moves, including jumps between above and below;
        // these move the pen without drawing.
        switch (code) {
            case graph::kInsideInside:
            case graph::kAboveInside:
            case graph::kBelowInside: dc.LineTo(px, py); break;
            case graph::kInsideAbove:
                // 10 and 240 are the classifier's zone borders, so the stroke stops at the edge
                // the curve crossed.
                dc.LineTo(px, 10);
                dc.MoveTo(px, py);
                break;
            case graph::kInsideBelow:
                dc.LineTo(px, 240);
                dc.MoveTo(px, py);
                break;
            default: dc.MoveTo(px, py); break;
        }
    }
    dc.SelectObject(old);
}

// The bands and legend are drawn into m_picture itself. The 20-wide line along y 10 and the
// 30-wide line along y 256 blacken the strips above and below the plot, hiding curve parts drawn
// there. Repeating this on every paint changes nothing further.
void CGraphDlg::OnPaint() {
    CPaintDC paint(this);
    CDC dc;
    dc.CreateCompatibleDC(&paint);
    CBitmap* old = dc.SelectObject(&m_picture);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kWhite);
    DrawLine(dc, 20, kBlack, 0, 10, 240, 10);
    DrawLine(dc, 30, kBlack, 0, 256, 240, 256);
    DrawLine(dc, 1, kYellow, 10, 255, 25, 255);
    DrawLine(dc, 1, kCyan, 120, 255, 135, 255);
    RECT y1{35, 245, 120, 265}, y2{145, 245, 230, 265};
    dc.DrawText((u"Y1 = " + m_y1).c_str(), -1, &y1, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc.DrawText((u"Y2 = " + m_y2).c_str(), -1, &y2, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    paint.BitBlt(0, 0, kPictureWidth, kPictureHeight, &dc, 0, 0, SRCCOPY);
    dc.SelectObject(old);
    // Readouts go only to the screen, never into the bitmap, so a later paint with m_trace cleared
    // removes them.
    if (m_trace && !m_dragging) {
        CFont* oldFont = paint.SelectObject(&m_labelFont);
        paint.SetBkMode(TRANSPARENT);
        const int width1 = paint.GetTextExtent(m_readout1.c_str(), int(m_readout1.size())).cx;
        const int width2 = paint.GetTextExtent(m_readout2.c_str(), int(m_readout2.size())).cx;
        // Side by side only when Y1's text ends more than 4 pixels before Y2's starts, and Y2's
        // ends by column 230. For example, widths 100 and 100 give 120 < 126 and 230 <= 230, so
        // the readouts stay side by side.
        const bool sideBySide =
            kReadout1.left + width1 < kReadout2.left - 4 && kReadout2.left + width2 <= graph::kRight;
        RECT r1 = sideBySide ? kReadout1 : kStacked1, r2 = sideBySide ? kReadout2 : kStacked2;
        const UINT format = sideBySide ? kReadoutFormat : kStackedFormat;
        paint.SetTextColor(kYellow);
        paint.DrawText(m_readout1.c_str(), -1, &r1, format);
        paint.SetTextColor(kCyan);
        paint.DrawText(m_readout2.c_str(), -1, &r2, format);
        paint.SelectObject(oldFont);
    }
}

void CGraphDlg::OnDestroy() {
    // The bitmap is deleted before the base handler finishes destroying the window.
    m_picture.DeleteObject();
    CDialog::OnDestroy();
}

// Every press sets m_trace. Only a press inside columns 10 to 219 and rows 20 to 239 starts the
// timer and records m_downPoint; otherwise the old m_downPoint stays.
void CGraphDlg::OnLButtonDown(UINT, CPoint point) {
    m_penDown = true;
    m_trace = true;
    m_dragging = false;
    if (point.x >= 10 && point.x < 220 && point.y >= 20 && point.y < 240) {
        SetTimer(kTraceTimer, kTraceMs);
        m_downPoint = point;
        m_lastBand = RECT{point.x, point.y, point.x, point.y};
    }
}

// Once this fires, a release that is not a drag centres instead of tracing.
void CGraphDlg::OnTimer(UINT_PTR) {
    m_trace = false;
    KillTimer(kTraceTimer);
}

void CGraphDlg::DrawRubberBand(const RECT& rect) {
    // An empty band, such as the one set at a press, is not drawn, so the first erase in
    // OnMouseMove does nothing.
    if (rect.left == rect.right && rect.top == rect.bottom) return;
    CClientDC dc(this);
    const int oldRop = ::SetROP2(dc, R2_XORPEN);
    CPen pen(PS_SOLID, 1, kBand);
    CPen* old = dc.SelectObject(&pen);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&rect);
    dc.SelectObject(old);
    ::SetROP2(dc, oldRop);
}

void CGraphDlg::OnMouseMove(UINT, CPoint point) {
    // Movement under 5 pixels on either axis clears m_trace and never drags. From (100,100) to
    // (120,102), dy is 2, so no band is drawn and the release centres.
    if (std::abs(point.x - m_downPoint.x) < 5 || std::abs(point.y - m_downPoint.y) < 5) {
        m_trace = false;
        return;
    }
    if (!m_penDown) return;
    m_dragging = true;
    // Draws the previous band again to XOR it away, then draws the new one.
    DrawRubberBand(m_lastBand);
    const RECT band{std::min<LONG>(m_downPoint.x, point.x), std::min<LONG>(m_downPoint.y, point.y),
                    std::max<LONG>(m_downPoint.x, point.x), std::max<LONG>(m_downPoint.y, point.y)};
    DrawRubberBand(band);
    m_lastBand = band;
}

void CGraphDlg::OnLButtonUp(UINT, CPoint point) {
    if (m_dragging && m_penDown) {
        m_penDown = false;
        DrawRubberBand(m_lastBand);
        m_lastBand = RECT{};
        m_dragging = false;
        // ZoomTo truncates toward zero, so a band lying within 0.3 to 0.8 gives 0 to 0. Redraw
        // then returns to the inputs' ranges.
        m_ranges =
            graph::ZoomTo(m_ranges, std::min<LONG>(m_downPoint.x, point.x), std::min<LONG>(m_downPoint.y, point.y),
                          std::max<LONG>(m_downPoint.x, point.x), std::max<LONG>(m_downPoint.y, point.y));
        Redraw();
    } else if (!m_dragging) {
        m_penDown = false;
        if (m_trace) {
            ShowTrace(point);
        } else {
            m_ranges = graph::CentreOn(m_ranges, point.x, point.y);
            // Invalid ranges after a centring leave the grid alone.
            CheckRanges();
            DrawPicture();
            Invalidate(TRUE);
        }
    }
}

// An empty expression, an evaluator error or a non-finite value each give an empty readout.
// Otherwise the text is "(x,y)" with three decimals.
std::u16string CGraphDlg::Readout(const std::u16string& expression, double x) const {
    if (expression.empty()) return u"";
    CExprEvaluator evaluator;
    double value = 0;
    try {
        value = evaluator.Evaluate(graph::SampleText(expression, x), m_angle);
    } catch (const CExprEvaluator::Error&) {
        return u"";
    }
    if (!graph::IsPlottable(value)) return u"";
    char text[900];
    std::snprintf(text, sizeof text, "(%.3lf,%.3lf)", x, value);
    return Ascii(text);
}

void CGraphDlg::ShowTrace(CPoint point) {
    // For -10 to 10 and column 120, x = -10 + 110 * 20 / 220 = 0.
    const double x = graph::ValueOfColumn(m_ranges, point.x);
    m_readout1 = Readout(m_y1, x);
    m_readout2 = Readout(m_y2, x);
    // No erase is needed: OnPaint blits the whole picture before drawing the readouts.
    InvalidateRect(&kReadouts, FALSE);
}

// Restores the expressions, angle and ranges from the inputs, discarding every pan and zoom.
void CGraphDlg::FitToView() {
    ReadInputs();
    DrawPicture();
}

void CGraphDlg::Redraw() {
    // If the inputs' own ranges are invalid too, the messages appear again and only the grid is
    // drawn.
    if (CheckRanges()) DrawPicture();
    else FitToView();
    Invalidate(TRUE);
}

// Pan shifts by a tenth of the span: x from -10 to 10, moved left, becomes -12 to 8. ZoomOut
// widens each end by a tenth, giving -12 to 12. Fit returns early because it repaints on its own,
// without Redraw's check.
void CGraphDlg::OnButton(UINT id) {
    switch (id) {
        case IDC_GRAPH_FIT:
            FitToView();
            Invalidate(TRUE);
            return;
        case IDC_GRAPH_LEFT: m_ranges = graph::Pan(m_ranges, -0.1, 0); break;
        case IDC_GRAPH_RIGHT: m_ranges = graph::Pan(m_ranges, 0.1, 0); break;
        case IDC_GRAPH_UP: m_ranges = graph::Pan(m_ranges, 0, 0.1); break;
        case IDC_GRAPH_DOWN: m_ranges = graph::Pan(m_ranges, 0, -0.1); break;
        case IDC_GRAPH_OUT: m_ranges = graph::ZoomOut(m_ranges); break;
    }
    Redraw();
}
