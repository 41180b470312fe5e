// The graph window: Y1 (yellow) and Y2 (cyan) of X over the ranges typed in
// Graph mode, drawn once per change of ranges into a 240 x 270 picture that
// every paint copies. A tap reads the curves' values at its column, a drag
// zooms to its rectangle, a press held 500 ms centres on its point; six
// buttons fit, pan and zoom out. Graph mode opens it with its texts and
// angle unit and the small label font; the window reads nothing of the view.
#pragma once
#include <string>

#include "calculator/graph/graph_math.h"
#include "platform/classlib/dc.h"
#include "platform/classlib/dialog.h"

// What Graph mode hands the window: the two expressions as typed, the four
// limit texts and the angle unit.
struct GraphInputs {
    std::u16string y1, y2;
    std::u16string xMax, xMin, yMax, yMin;
    int angle = 0;
};

class CGraphDlg : public CDialog {
public:
    // The font stays the opener's and outlives the window.
    CGraphDlg(GraphInputs inputs, CFont& labelFont);
    BOOL OnInitDialog() override;

    const graph::Ranges& Ranges() const { return m_ranges; }
    const std::u16string& Y1Readout() const { return m_readout1; }
    const std::u16string& Y2Readout() const { return m_readout2; }

    void OnPaint();
    void OnDestroy();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnTimer(UINT_PTR nIDEvent);
    void OnButton(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    // Takes the expressions, limits and angle setting from the inputs and
    // reports invalid ranges.
    void ReadInputs();
    bool CheckRanges();
    void DrawGrid(CDC& dc);
    void DrawAxes(CDC& dc);
    void PlotCurve(CDC& dc, const std::u16string& expression, COLORREF colour);
    // Grid, then axes and curves when the ranges are valid.
    void DrawPicture();
    // After a pan, zoom or drag: invalid ranges go back to the inputs'.
    void Redraw();
    void FitToView();
    void ShowTrace(CPoint point);
    void DrawRubberBand(const RECT& rect);
    std::u16string Readout(const std::u16string& expression, double x) const;

    bool m_trace = true;
    bool m_dragging = false;
    bool m_penDown = false;
    CPoint m_downPoint;
    RECT m_lastBand{};
    graph::Ranges m_ranges;
    std::u16string m_y1, m_y2;
    int m_angle = 0;
    CBitmap m_picture;
    GraphInputs m_inputs;
    CFont& m_labelFont;  // the small face of labels and readouts
    std::u16string m_readout1, m_readout2;
};
