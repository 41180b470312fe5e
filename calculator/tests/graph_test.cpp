// The graph window: its arithmetic, and the window on the Part's cases
// (axes, gaps, pans, zooms, a readout, a long press).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "calculator/graph/graph_dlg.h"
#include "calculator/graph/graph_math.h"
#include "calculator/tests/numora_fixture.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/testing_child.h"

namespace numora_test {
namespace {

// ParseLimit reads a leading number and stops at the first character it does not take: "1e3" gives
// 1, "pi" 0 and "2.5x" 2.5, while 400 nines overflow to infinity.
TEST(GraphMath, LimitsPlottableValuesAndSampleTexts) {
    EXPECT_EQ(graph::ParseLimit(u"  -10"), -10);
    EXPECT_EQ(graph::ParseLimit(u"1e3"), 1);
    EXPECT_EQ(graph::ParseLimit(u"pi"), 0);
    EXPECT_EQ(graph::ParseLimit(u"2.5x"), 2.5);
    EXPECT_TRUE(std::isinf(graph::ParseLimit(std::u16string(400, u'9'))));
    EXPECT_TRUE(graph::IsPlottable(1e300));
    EXPECT_TRUE(graph::IsPlottable(-3.5));
    EXPECT_FALSE(graph::IsPlottable(INFINITY));
    EXPECT_FALSE(graph::IsPlottable(NAN));
    // Each value goes in as "(%.3f)", so a negative stays parenthesised: sin(X) at -2.5 becomes
    // "sin((-2.500))".
    EXPECT_EQ(U8(graph::SampleText(u"sin(X)*X", -2.5)), "sin((-2.500))*(-2.500)");
    EXPECT_EQ(U8(graph::SampleText(u"2X", 1)), "2(1.000)");
    // The variable in either case, as the evaluator reads names; not the x of exp.
    EXPECT_EQ(U8(graph::SampleText(u"x*sin(x)", 2)), "(2.000)*sin((2.000))");
    EXPECT_EQ(U8(graph::SampleText(u"exp(x)+EXP(X)", 0)), "exp((0.000))+EXP((0.000))");
    // An x with a letter beside it, as in "xx", is left alone, while the x after the digit is
    // replaced.
    EXPECT_EQ(U8(graph::SampleText(u"xx+2x", 1)), "xx+2(1.000)");
}

TEST(GraphMath, PixelsClampAndZonesClassify) {
    // Ranges are listed as xMax, xMin, yMax, yMin. Here x 0 maps to column 10 + 220*(0+10)/20 =
    // 120 and y 0 to row 20 + 220*(2-0)/4 = 130.
    const graph::Ranges r{10, -10, 2, -2};
    EXPECT_EQ(graph::ColumnOf(r, 0), 120);
    EXPECT_EQ(graph::RowOf(r, 0), 130);
    // Rows are clamped to ±32767: a value far above the top gives -32767, one far below gives
    // 32767, and NaN counts as above.
    EXPECT_EQ(graph::RowOf(r, 1e300), -32767);
    EXPECT_EQ(graph::RowOf(r, -1e300), 32767);
    EXPECT_EQ(graph::RowOf(r, NAN), -32767);
    const graph::Ranges huge{INFINITY, -INFINITY, 1, 0};
    EXPECT_EQ(graph::ColumnOf(huge, 5), -32767);  // NaN from inf/inf is off the plot
    // Each call reports the zones of the previous row and the new one; these cases put row 11
    // inside, row 5 above, and rows 240 and 300 below.
    graph::PointClassifier c;
    EXPECT_EQ(c.Classify(100), graph::kFirst);
    EXPECT_EQ(c.Classify(5), graph::kInsideAbove);
    EXPECT_EQ(c.Classify(300), graph::kAboveBelow);
    EXPECT_EQ(c.Classify(240), graph::kBelowBelow);
    EXPECT_EQ(c.Classify(100), graph::kBelowInside);
    EXPECT_EQ(c.Classify(11), graph::kInsideInside);
}

TEST(GraphMath, PansZoomsAndCentring) {
    const graph::Ranges r{10, -10, 2, -2};
    // Panning by -0.1 shifts x by a tenth of its 20-wide span: -10..10 becomes -12..8.
    const graph::Ranges left = graph::Pan(r, -0.1, 0);
    EXPECT_DOUBLE_EQ(left.xMin, -12);
    EXPECT_DOUBLE_EQ(left.xMax, 8);
    // Zooming out widens each span by a fifth about its centre: x from 20 to 24 gives ±12, y from
    // 4 to 4.8 gives ±2.4.
    const graph::Ranges out = graph::ZoomOut(r);
    EXPECT_DOUBLE_EQ(out.xMin, -12);
    EXPECT_DOUBLE_EQ(out.xMax, 12);
    EXPECT_DOUBLE_EQ(out.yMin, -2.4);
    EXPECT_DOUBLE_EQ(out.yMax, 2.4);
    const graph::Ranges zoom = graph::ZoomTo(graph::Ranges{10, -10, 10, -10}, 60, 70, 120, 130);
    EXPECT_EQ(zoom.xMin, -5);
    EXPECT_EQ(zoom.xMax, 0);
    EXPECT_EQ(zoom.yMin, 0);
    EXPECT_EQ(zoom.yMax, 5);
    // Pixel (120, 130) is already the origin, so centring there leaves the ranges as they were.
    const graph::Ranges centred = graph::CentreOn(r, 120, 130);
    EXPECT_EQ(centred.xMin, -10);
    EXPECT_EQ(centred.yMax, 2);
    // A 400-digit X Max stays a double: no undefined conversion anywhere.
    const graph::Ranges wide{graph::ParseLimit(std::u16string(400, u'9')), 0, 1, 0};
    EXPECT_TRUE(std::isinf(graph::ZoomTo(wide, 10, 20, 230, 240).xMax));
}

class GraphTest : public NumoraTest {
protected:
    // Graph mode with these texts, then Enter: `steps` run in the window.
    void Plot(const std::u16string& y1, const std::u16string& y2, const char16_t* xMin, const char16_t* xMax,
              const char16_t* yMin, const char16_t* yMax, std::vector<std::function<void(CGraphDlg&)>> steps) {
        Start();
        Command(ID_MODE_RADIANS_FOR_GRAPH);
        Command(ID_MODE_GRAPH);
        view->m_value.SetWindowText(y1.c_str());
        view->m_amount.SetWindowText(y2.c_str());
        // m_limits is filled as X Max, X Min, Y Max, Y Min, while Plot takes the minimum of each
        // pair first.
        view->m_limits[0].SetWindowText(xMax);
        view->m_limits[1].SetWindowText(xMin);
        view->m_limits[2].SetWindowText(yMax);
        view->m_limits[3].SetWindowText(yMin);
        // The steps are queued before Enter is tapped because Enter runs the graph window, and
        // they run from idle while it is open.
        for (auto& step : steps)
            t.WhenIdle([step] {
                // If the active window is not the graph window, the cast gives null and the assert
                // ends only this step's lambda.
                auto* dlg = dynamic_cast<CGraphDlg*>(CWnd::FromHandlePermanent(GetActiveWindow()));
                ASSERT_NE(dlg, nullptr);
                step(*dlg);
            });
        // Queued after the steps, this cancel closes the window so the tap on Enter can return.
        t.WhenIdle([] { ::PostMessageW(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0); });
        TapLabel(u"Enter");
    }
    static constexpr UINT ID_MODE_RADIANS_FOR_GRAPH = ID_INPUT_RADIANS;
};

// The axes lie at column 120 and row 130, as computed in the GraphMath test; column 10 is the
// white border.
TEST_F(GraphTest, AxesAndTheCurveThroughTheOrigin) {
    Plot(u"sin(X)", u"", u"-10", u"10", u"-2", u"2", {[&](CGraphDlg&) {
             EXPECT_EQ(t.Pixel(120, 60), RGB(255, 0, 0));      // the vertical axis
             EXPECT_EQ(t.Pixel(60, 130), RGB(255, 0, 0));      // the horizontal axis
             EXPECT_EQ(t.Pixel(120, 130), RGB(255, 255, 0));   // the curve crosses the origin
             EXPECT_EQ(t.Pixel(10, 100), RGB(255, 255, 255));  // the border
         }});
}

TEST_F(GraphTest, AxisAtTheEdgeOrNone) {
    // With X from 0 to 10 the vertical axis falls on the left edge at column 10 rather than at
    // 120.
    Plot(u"", u"", u"0", u"10", u"1", u"2", {[&](CGraphDlg&) {
             EXPECT_EQ(t.Pixel(10, 60), RGB(255, 0, 0));
             EXPECT_NE(t.Pixel(120, 60), RGB(255, 0, 0));
         }});
    // TearDown and SetUp give the second plot a fresh calculator.
    TearDown();
    SetUp();
    // X from 1 to 10 holds no zero, so no column of row 60 shows the axis.
    Plot(u"", u"", u"1", u"10", u"-2", u"2", {[&](CGraphDlg&) {
             for (int x = 11; x < 230; ++x) EXPECT_NE(t.Pixel(x, 60), RGB(255, 0, 0)) << x;
         }});
}

// The variable typed in lower case plots as in upper case: Y2 = x*sin(x),
// drawn in cyan after Y1 = X*sin(X) in yellow, covers it pixel for pixel.
TEST_F(GraphTest, TheVariableReadsInEitherCase) {
    Plot(u"X*sin(X)", u"x*sin(x)", u"-10", u"10", u"-10", u"10", {[&](CGraphDlg&) {
             int yellow = 0, cyan = 0;
             // Both colours are counted over the plot area inside the border, columns 11 to 229
             // and rows 21 to 239.
             for (int y = 21; y < 240; ++y)
                 for (int x = 11; x < 230; ++x) {
                     yellow += t.Pixel(x, y) == RGB(255, 255, 0);
                     cyan += t.Pixel(x, y) == RGB(0, 255, 255);
                 }
             EXPECT_EQ(yellow, 0);
             EXPECT_GT(cyan, 200);
         }});
}

TEST_F(GraphTest, GapsAndNoCurve) {
    // sqrt of a negative X yields no yellow left of the axis, and 2X must draw no cyan anywhere.
    Plot(u"sqrt(X)", u"2X", u"-10", u"10", u"-5", u"5", {[&](CGraphDlg&) {
             for (int x = 11; x < 119; ++x)
                 for (int y = 21; y < 240; ++y) ASSERT_NE(t.Pixel(x, y), RGB(255, 255, 0)) << x << "," << y;
             EXPECT_EQ(t.Pixel(120, 130), RGB(255, 255, 0));  // sample 100 joins 101
             for (int x = 11; x < 230; ++x)
                 for (int y = 21; y < 240; ++y) ASSERT_NE(t.Pixel(x, y), RGB(0, 255, 255));
         }});
}

TEST_F(GraphTest, InvalidRangesShowTheMessageAndTheGrid) {
    // The message box is answered with OK in advance so the plot does not wait on it.
    t.Answer("messagebox", IDOK);
    Plot(u"X", u"", u"5", u"5", u"-2", u"2", {[&](CGraphDlg&) {
             // Even with the invalid range the grid colour shows at (32, 100), but no axis is
             // drawn.
             EXPECT_EQ(t.Pixel(32, 100), RGB(100, 100, 255));
             EXPECT_NE(t.Pixel(120, 60), RGB(255, 0, 0));
         }});
    bool shown = false;
    for (const auto& c : t.Calls()) shown |= c.kind == "messagebox" && c.text == u"Minimun X is bigger than Maximum X";
    EXPECT_TRUE(shown);
}

// Limits left empty are -10 to 10: the curve is drawn, the axes cross in
// the middle, and nothing is said.
TEST_F(GraphTest, EmptyLimitsTakeTheirDefaults) {
    // Plot takes X Min, X Max, Y Min, Y Max in that order, so the lone space is Y Min and must
    // also count as empty.
    Plot(u"sin(X)", u"", u"", u"", u" ", u"", {[&](CGraphDlg& dlg) {
             EXPECT_EQ(dlg.Ranges().xMin, -10);
             EXPECT_EQ(dlg.Ranges().xMax, 10);
             EXPECT_EQ(dlg.Ranges().yMin, -10);
             EXPECT_EQ(dlg.Ranges().yMax, 10);
             EXPECT_EQ(t.Pixel(120, 60), RGB(255, 0, 0));     // the vertical axis
             EXPECT_EQ(t.Pixel(120, 130), RGB(255, 255, 0));  // the curve through the origin
         }});
    for (const auto& c : t.Calls()) EXPECT_NE(c.kind, "messagebox") << U8(c.text);
    // A typed limit still counts: 0 is not empty.
    TearDown();
    SetUp();
    t.Answer("messagebox", IDOK);
    // Equal X limits of 0 bring the same message as an X Min above X Max.
    Plot(u"X", u"", u"0", u"0", u"", u"", {[&](CGraphDlg&) {}});
    bool shown = false;
    for (const auto& c : t.Calls()) shown |= c.kind == "messagebox" && c.text == u"Minimun X is bigger than Maximum X";
    EXPECT_TRUE(shown);
}

TEST_F(GraphTest, ButtonsPanAndZoomOut) {
    Plot(u"X", u"", u"-10", u"10", u"-2", u"2", {[&](CGraphDlg& dlg) {
             dlg.SendMessage(WM_COMMAND, IDC_GRAPH_LEFT);
             EXPECT_DOUBLE_EQ(dlg.Ranges().xMin, -12);
             EXPECT_DOUBLE_EQ(dlg.Ranges().xMax, 8);
             // Fit brings back the typed limits: zooming out from -10..10 gives X Max 12, while
             // from the panned -12..8 it would give 10.
             dlg.SendMessage(WM_COMMAND, IDC_GRAPH_FIT);
             dlg.SendMessage(WM_COMMAND, IDC_GRAPH_OUT);
             EXPECT_DOUBLE_EQ(dlg.Ranges().xMax, 12);
             EXPECT_DOUBLE_EQ(dlg.Ranges().yMin, -2.4);
         }});
}

TEST_F(GraphTest, DragZoomsTapReadsLongPressCentres) {
    Plot(u"X^2", u"", u"-10", u"10", u"-10", u"10", {[&](CGraphDlg& dlg) {
             // Tapping column 120 reads x 0 and the curve's value there, 0, whatever the tapped
             // row; Y2 is empty, so its readout is too.
             t.Tap(120, 100);
             EXPECT_EQ(U8(dlg.Y1Readout()), "(0.000,0.000)");
             EXPECT_EQ(U8(dlg.Y2Readout()), "");
             // Dragging from (60, 70) to (120, 130) zooms to x -5..0 and y 0..5, as ZoomTo does in
             // the GraphMath test.
             t.Drag(60, 70, 120, 130);
             EXPECT_EQ(dlg.Ranges().xMin, -5);
             EXPECT_EQ(dlg.Ranges().xMax, 0);
             EXPECT_EQ(dlg.Ranges().yMin, 0);
             EXPECT_EQ(dlg.Ranges().yMax, 5);
             t.Hold(65, 75, 500);  // the centre of the window: x -2.5... held 500 ms
             // The hold keeps the 5-wide span but moves it, so X Min is no longer -5.
             EXPECT_EQ(dlg.Ranges().xMax - dlg.Ranges().xMin, 5);
             EXPECT_NE(dlg.Ranges().xMin, -5);
         }});
}

// A readout belongs to the picture it was read on: a zoom or a pan takes it
// away; long readouts do not run into each other.
TEST_F(GraphTest, ReadoutsGoWithTheirPictureAndKeepApart) {
    Plot(
        u"X^2", u"X*1000000", u"-10", u"10", u"-10", u"10", {[&](CGraphDlg& dlg) {
            // The recorder captures the text draws made while the readouts show; a readout cut
            // short ends in "...", so such texts are kept as well.
            gdi::testing::ScopedRecorder recorder;
            t.Tap(65, 100);
            ASSERT_NE(U8(dlg.Y2Readout()), "");
            std::vector<RECT> boxes;
            for (const auto& r : recorder.Take())
                if (r.kind == gdi::testing::DrawKind::Text && (r.text == dlg.Y1Readout() || r.text == dlg.Y2Readout() ||
                                                               r.text.substr(r.text.size() - 3) == u"..."))
                    boxes.push_back(r.rect);
            ASSERT_EQ(boxes.size(), 2u);
            RECT overlap;
            // The two readout boxes must not intersect, and both must end at or left of column
            // 230.
            EXPECT_FALSE(::IntersectRect(&overlap, &boxes[0], &boxes[1]));
            EXPECT_LE(boxes[0].right, 230);
            EXPECT_LE(boxes[1].right, 230);
            // The drag zoom clears both readouts; a new tap brings one back, and the left pan
            // clears it again.
            t.Drag(60, 70, 120, 130);
            EXPECT_EQ(U8(dlg.Y1Readout()), "");
            EXPECT_EQ(U8(dlg.Y2Readout()), "");
            t.Tap(120, 100);
            EXPECT_NE(U8(dlg.Y1Readout()), "");
            dlg.SendMessage(WM_COMMAND, IDC_GRAPH_LEFT);
            EXPECT_EQ(U8(dlg.Y1Readout()), "");
        }});
}

TEST_F(GraphTest, HugeValuesAndLimitsStayDefined) {
    // No expectations: the test passes when both plots, one with an X Max of 400 nines zoomed out,
    // open and close without failing.
    Plot(u"10^(30*X)", u"", u"0", std::u16string(400, u'9').c_str(), u"0", u"10",
         {[&](CGraphDlg& dlg) { dlg.SendMessage(WM_COMMAND, IDC_GRAPH_OUT); }});
    TearDown();
    SetUp();
    Plot(u"10^(30*X)", u"", u"0", u"10", u"0", u"10", {[&](CGraphDlg&) {}});
}

// Another process (or a script) closing the calculator while the graph
// window runs from a key of the view: the frame closes once the key's
// handler is done, not under it.
TEST_F(GraphTest, CloseWhileTheWindowRunsWaitsForIt) {
    Plot(u"X", u"", u"-10", u"10", u"-2", u"2", {[&](CGraphDlg&) {
             // The close is posted while a step of the graph window runs; after pumping, the main
             // window must still exist.
             Frame()->PostMessage(WM_CLOSE);
             t.PumpUntilIdle();
             EXPECT_NE(AfxGetMainWnd(), nullptr);
         }});
    // Once Plot has returned, the posted close goes through and the main window is gone.
    t.PumpUntilIdle();
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(U8(Setting(u"RegFramNum").value_or(u"")), "1107");
}

// The sample texts and pixel rows of sin(X) over -10..10 against Python's
// own formulas.
TEST(GraphPeer, SampleTextsAndRowsAgreeWithPython) {
    device::ScopedTempDevice dev;
    if (std::system("python3 -c 'pass' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is missing";
    const graph::Ranges r{10, -10, 2, -2};
    const std::filesystem::path data = dev.dir() / "samples.txt";
    {
        std::ofstream out(data);
        // One step is 20 * 0.005 = 0.1, so sample i sits at x = -10 + 0.1*i, as the script
        // computes.
        const double step = (r.xMax - r.xMin) * 0.005;
        for (int i = 0; i < graph::kSamples; ++i) {
            const double x = r.xMin + i * step;
            // Skipping the '(' of "(%.3f)" parses the rounded x the text shows, so the sine
            // matches Python's math.sin(float('%.3f' % x)).
            const double v = std::sin(std::strtod(U8(graph::SampleText(u"X", x)).c_str() + 1, nullptr));
            // The column written is kLeft + kSize*i/kSamples, which the script checks as 10 +
            // 220*i//200.
            out << i << '\t' << U8(graph::SampleText(u"sin(X)", x)) << '\t' << graph::RowOf(r, v) << '\t'
                << (graph::kLeft + graph::kSize * i / graph::kSamples) << '\n';
        }
    }
    const std::filesystem::path script = dev.dir() / "peer.py";
    std::ofstream(script) << R"(import math, sys
bad = 0
for line in open(sys.argv[1]):
    i, text, row, col = line.rstrip('\n').split('\t')
    i = int(i); x = -10 + i * (20 * 0.005)
    want = 'sin((%.3f))' % x
    v = math.sin(float('%.3f' % x))
    wrow = int(20 + 220 * (2 - v) / 4)
    if text != want or int(row) != wrow or int(col) != 10 + 220 * i // 200:
        bad += 1
        if bad < 10: print('mismatch', line.strip(), want, wrow)
print('bad', bad)
)";
    const device::ChildResult res = device::RunChild({"python3", script.string(), data.string()});
    EXPECT_NE(res.out.find("bad 0\n"), std::string::npos) << res.out;
}

}  // namespace
}  // namespace numora_test
