// A list view of 10,000 owner-drawn rows: filling it and its first paint
// (goal: under 30 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ui_bench.h"
#include "platform/base/text.h"
#include "platform/controls/listview.h"
#include "platform/display/harness.h"
#include "platform/kernel/testing.h"

namespace {

// Rows inserted on every iteration, each carrying its index as its lParam.
constexpr int kRows = 10000;

// Window procedure of the owner window, which receives the list view's WM_MEASUREITEM and
// WM_DRAWITEM because the list is created with LVS_OWNERDRAWFIXED.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_MEASUREITEM) {
        // Every row is 18 pixels tall, so the 294-pixel-tall list fits about 16 rows (294 / 18 =
        // 16.3).
        reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = 18;
        return TRUE;
    }
    if (msg == WM_DRAWITEM) {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        WCHAR text[32];
        // The label is built from itemID, not lParam; 32 characters easily hold the longest one,
        // "Row 9999".
        wsprintfW(text, u"Row %u", unsigned(d->itemID));
        FillRect(d->hDC, &d->rcItem, GetSysColorBrush((d->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        DrawTextW(d->hDC, text, -1, &d->rcItem, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        return TRUE;
    }
    return DefWindowProcW(hwnd, msg, w, l);
}

void BM_OwnerDrawnListFillAndFirstPaint(benchmark::State& state) {
    device::ScopedTempDevice device;
    display::TestHarness harness;
    HWND owner = bench::HostWindow(harness, u"BenchOwner", OwnerProc);
    for (auto _ : state) {
        HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"",
                                    WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER, 0, 0,
                                    240, 294, owner, nullptr, nullptr, nullptr);
        LVCOLUMNW col{};
        col.mask = LVCF_WIDTH;
        col.cx = 220;
        // A report-view list needs a column before its rows can show; this single one takes 220 of
        // the list's 240 pixels.
        ListView_InsertColumn(list, 0, &col);
        for (int i = 0; i < kRows; ++i) {
            LVITEMW item{};
            // Only lParam is set: the rows carry no text, since OwnerProc builds each label as it
            // draws.
            item.mask = LVIF_PARAM;
            item.iItem = i;
            item.lParam = i;
            ListView_InsertItem(list, &item);
        }
        // Forces the pending paint to run now, so the first paint falls inside the timed region.
        UpdateWindow(list);
        bench::DestroyUntimed(state, harness, list);
    }
    DestroyWindow(owner);
}
BENCHMARK(BM_OwnerDrawnListFillAndFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
