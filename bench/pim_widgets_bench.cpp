// The PIM widgets: painting a contact editor's 29-row grid (goal: under
// 2 ms), a tap on a choice row until its list is painted (under 5 ms), a tap
// on a date row, a day picked, committed and the row repainted (under 5 ms),
// and the pen hovering into and out of an icon button with its repaints
// (under 0.5 ms). Run from a release build: build/release/bench/pim_widgets_bench.
#include <benchmark/benchmark.h>

#include <vector>

#include "pim/widgets/field_grid.h"
#include "pim/widgets/icon_button.h"
#include "platform/classlib/app.h"
#include "platform/classlib/resource_handle.h"
#include "platform/display/harness.h"
#include "platform/kernel/testing.h"

HINSTANCE widgetsbenchResourceModule();

namespace {

// The grid's page: a window of the class library, which hands the grid its
// own notifications back.
struct Page {
    explicit Page(display::TestHarness& harness) {
        AfxSetResourceHandle(widgetsbenchResourceModule());
        window.CreateEx(0, AfxWndClass(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 294, nullptr, nullptr);
        harness.PumpUntilIdle();
    }
    ~Page() { window.DestroyWindow(); }
    CWnd window;
};

class NoRules : public CTaskGridRules {
public:
    // A tasks grid on the page with one row.
    static void Make(CFieldGrid& grid, NoRules& rules, Page& page, display::TestHarness& harness, LPCWSTR label,
                     LPCWSTR value, int kind, const std::vector<CString>* choices = nullptr) {
        grid.SetTaskRules(&rules);
        grid.Create(0x50004401, CRect(0, 0, 240, 250), &page.window, 135);
        grid.InitColumns(u"", 90, u"", 150);
        grid.AddRow(label, value, kind, choices);
        harness.PumpUntilIdle();
    }

public:
    bool RefusesTap(CFieldGrid&, int) override { return false; }
    bool IsRowGreyed(CFieldGrid&, int) override { return false; }
    void CommitRow(CFieldGrid&, const CGridCommit&) override {}
    CString CategoriesText() override { return u"Business"; }
    bool RowShowsNoDate(CFieldGrid&, int) override { return false; }
    COleDateTime RowDate(int) override { return COleDateTime(2024, 3, 14, 9, 30, 0); }
    bool SplitsDateAndTime(int) override { return false; }
    void WriteSubject(const CString&) override {}
};

void BM_PaintContactGrid(benchmark::State& state) {
    device::ScopedTempDevice device;
    display::TestHarness harness;
    Page page(harness);
    CFieldGrid grid(PimBuild::Contacts);
    grid.Create(0x50004401, CRect(0, 0, 240, 250), &page.window, 1203);
    grid.InitColumns(u"", 90, u"", 130);
    for (int i = 0; i < 29; ++i) {
        int kind = i == 0 || i == 19 || i == 21 || i == 22 ? kRowContactComposite
                   : i == 5                                ? kRowContactDate
                                                           : kRowContactText;
        grid.AddRow(u"Label:", i == 0 ? u"Ann Lee of the long composite name" : u"Some value text", kind);
    }
    harness.PumpUntilIdle();
    for (auto _ : state) {
        grid.Invalidate();
        grid.UpdateWindow();
    }
}
BENCHMARK(BM_PaintContactGrid)->Unit(benchmark::kMicrosecond);

void BM_TapChoiceRowToItsList(benchmark::State& state) {
    device::ScopedTempDevice device;
    display::TestHarness harness;
    Page page(harness);
    NoRules rules;
    CFieldGrid grid(PimBuild::Tasks);
    const std::vector<CString> priorities = {u"Low", u"Normal", u"High"};
    NoRules::Make(grid, rules, page, harness, u"Priority:", u"Normal", kRowTaskChoice, &priorities);
    for (auto _ : state) {
        harness.Tap(150, 10);  // the list drops and paints
        state.PauseTiming();
        harness.Key("Escape");
        harness.PumpUntilIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TapChoiceRowToItsList)->Unit(benchmark::kMicrosecond);

void BM_TapDateRowPickAndCommit(benchmark::State& state) {
    device::ScopedTempDevice device;
    display::TestHarness harness;
    Page page(harness);
    NoRules rules;
    CFieldGrid grid(PimBuild::Tasks);
    NoRules::Make(grid, rules, page, harness, u"Start:", u"3/14/2024", kRowTaskDate);
    for (auto _ : state) {
        harness.Tap(150, 10);
        harness.Key("F4");
        HWND calendar = GetCapture();
        harness.Key("Right");
        SendMessageW(calendar, WM_KEYDOWN, VK_RETURN, 0);  // the day is picked
        harness.PumpUntilIdle();
        if (grid.DateEditor()) state.SkipWithError("the pick was not committed");
    }
}
BENCHMARK(BM_TapDateRowPickAndCommit)->Unit(benchmark::kMicrosecond);

void BM_HoverInAndOutOfIconButton(benchmark::State& state) {
    device::ScopedTempDevice device;
    display::TestHarness harness;
    Page page(harness);
    CIconButton button(PimBuild::Tasks);
    button.Create(u"Категории  ", 0x5000010B, CRect(4, 18, 120, 38), &page.window, 1000);
    button.SetIcons(137, 139);
    button.SetHoverFaceColor(RGB(255, 255, 255), 1);
    harness.PumpUntilIdle();
    for (auto _ : state) {
        harness.PenMove(60, 28);
        harness.PenMove(200, 200);
        harness.PumpUntilIdle();
    }
}
BENCHMARK(BM_HoverInAndOutOfIconButton)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
