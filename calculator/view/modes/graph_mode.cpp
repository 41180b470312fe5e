/*
 * Places the Y1, Y2 and four limit edits, paints their labels, and on Enter hands the six edits'
 * current texts and the angle setting to a modal graph dialog. The keypad page is the graph base
 * page plus the page held in m_pages, which the ch key cycles.
 */
#include "calculator/view/modes/graph_mode.h"

#include "calculator/graph/graph_dlg.h"
#include "calculator/res/ids.h"
#include "calculator/view/parts/keypad_layout.h"

namespace {

constexpr Placement kLayout[] = {
    {IDC_VALUE, {50, 10, 180, 20}}, {IDC_AMOUNT, {50, 35, 180, 20}}, {IDC_X_MIN, {50, 60, 60, 20}},
    {IDC_X_MAX, {170, 60, 60, 20}}, {IDC_Y_MIN, {50, 85, 60, 20}},   {IDC_Y_MAX, {170, 85, 60, 20}},
};

struct Label {
    RECT rect;
    const char16_t* text;
};

constexpr Label kLabels[] = {
    {{10, 10, 40, 30}, u"Y1 ="},     {{10, 35, 40, 55}, u"Y2 ="},    {{10, 60, 50, 80}, u"X Min="},
    {{130, 60, 170, 80}, u"X Max="}, {{10, 85, 50, 105}, u"Y Min="}, {{130, 85, 170, 105}, u"Y Max="},
};

}  // namespace

// kPageGraph is the first graph page, and m_pages.page offsets from it, so page 2 gives kPageGraph
// + 2.
int GraphMode::Page() const { return keypad::kPageGraph + m_pages.page; }

std::span<const Placement> GraphMode::Layout() const { return kLayout; }

void GraphMode::Enter() { CaretToEnd(Controls().value); }

void GraphMode::PaintLabels(CDC& dc) {
    for (const Label& label : kLabels) {
        RECT r = Place(label.rect);
        dc.DrawText(label.text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

bool GraphMode::OnChKey() {
    m_pages.Cycle();
    return true;
}

void GraphMode::OnEnter() {
    const CalcControls& c = Controls();
    // The texts are copied as the edits hold them now, and DoModal blocks until the graph window
    // closes, so the entry is not touched meanwhile.
    CGraphDlg graphWindow(
        GraphInputs{WindowText(c.value), WindowText(c.amount), WindowText(c.limits[0]), WindowText(c.limits[1]),
                    WindowText(c.limits[2]), WindowText(c.limits[3]), Angle()},
        m_ctx.labelFont);
    graphWindow.DoModal();
}
