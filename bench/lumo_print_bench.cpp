// Lumo's charts and printing: drawing a large line chart, and printing a
// sheet of 16384 x 10 formulas to the PDF printer.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/lumo_session.h"
#include "platform/user/commdlg.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/memory.h"
#include "sheetapp/charts/chart.h"
#include "sheetapp/charts/chartdraw.h"
#include "sheetapp/printing/print.h"
#include "sheetapp/program/commands.h"

namespace {

// 10 series of 100 points (B1:K100, numbers), drawn as a line chart into a
// screen-sized bitmap.
void BM_DrawLineChart(benchmark::State& state) {
    bench::LumoSession lumo;
    Worksheet& sheet = lumo.Sheet();
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 10; ++c) {
            CellRecord cell;
            cell.value.SetNumber(double((r * 7 + c * 13) % 50) - 10);
            SheetStoreCell(sheet, c, r, cell);
        }
    Chart& chart = TheChart();
    ChartDefaults(chart);
    ChartFromText(chart, u"Line");
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 240, 320);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (auto _ : state) {
        ChartBuildSeries(chart, CellRange{0, 0, 99, 9});
        DrawChart(chart, dc, 0, 0, 240, 320, true);
        ChartEndDrawing(chart);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}
BENCHMARK(BM_DrawLineChart)->Unit(benchmark::kMillisecond);

// The sheet of 16384 rows x (a number and ten formulas) printed whole to the
// PDF printer; the file's size is reported.
void BM_PrintFormulasToPdf(benchmark::State& state) {
    bench::LumoSession lumo;
    lumo.FillFormulas();
    const std::filesystem::path pdf = lumo.device.dir() / "My Documents" / "Printout.pdf";
    Printing print = PrintingOf(*lumo.app);
    for (auto _ : state) {
        PAGESETUPDLGW psd{};
        psd.lStructSize = sizeof psd;
        psd.Flags = PSD_RETURNDEFAULT;
        PageSetupDlgW(&psd);
        if (!PrintWithSetup(print, psd)) state.SkipWithError("no print");
        if (psd.hDevMode) LocalFree(psd.hDevMode);
        if (psd.hDevNames) LocalFree(psd.hDevNames);
    }
    std::error_code ec;
    state.counters["pdf_MB"] = double(std::filesystem::file_size(pdf, ec)) / 1e6;
    state.counters["pages"] = lumo.app->print.pageCount;
}
BENCHMARK(BM_PrintFormulasToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
