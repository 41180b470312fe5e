// Drawing a full screen of grid lines and short texts, as a spreadsheet
// repaint does: the goal is well under 10 ms per screen.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <string>

#include "platform/base/text.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"

namespace {

struct Screen {
    cairo_surface_t* fb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 240, 320);
    HDC dc = gdi::CreateSurfaceDC(fb, POINT{0, 0}, RECT{0, 0, 240, 320});
    HFONT font;
    std::vector<std::u16string> texts;
    Screen() {
        LOGFONTW lf{};
        lf.lfHeight = -11;
        lf.lfWeight = FW_NORMAL;
        std::u16string face = u"Tahoma";
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        font = CreateFontIndirectW(&lf);
        for (int i = 0; i < 300; ++i) texts.push_back(FormatW(u"%d.%02d", i * 37, i % 100));
    }
    ~Screen() {
        DeleteDC(dc);
        DeleteObject(font);
        cairo_surface_destroy(fb);
    }
};

void Paint(Screen& s) {
    HDC dc = s.dc;
    RECT all{0, 0, 240, 320};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HPEN grid = CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
    HGDIOBJ oldPen = SelectObject(dc, grid);
    for (int x = 0; x < 240; x += 8) {
        MoveToEx(dc, x, 0, nullptr);
        LineTo(dc, x, 320);
    }
    for (int y = 0; y < 320; y += 8) {
        MoveToEx(dc, 0, y, nullptr);
        LineTo(dc, 240, y);
    }
    SelectObject(dc, oldPen);
    DeleteObject(grid);
    HGDIOBJ oldFont = SelectObject(dc, s.font);
    SetBkMode(dc, TRANSPARENT);
    // 300 cells of 48 x 16 in a 5-column layout, text right-aligned in each.
    for (int i = 0; i < 300; ++i) {
        int col = i % 5, row = i / 5;
        RECT cell{col * 48, (row % 20) * 16, col * 48 + 48, (row % 20) * 16 + 16};
        DrawTextW(dc, s.texts[size_t(i)].c_str(), -1, &cell, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, oldFont);
}

void BM_FullScreenGridAndTexts(benchmark::State& state) {
    Screen s;
    Paint(s);  // fonts and glyphs realised once, as after a program's first paint
    for (auto _ : state) {
        Paint(s);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullScreenGridAndTexts)->Unit(benchmark::kMillisecond);

void BM_ExtTextOut(benchmark::State& state) {
    Screen s;
    SelectObject(s.dc, s.font);
    for (auto _ : state) ExtTextOutW(s.dc, 10, 10, 0, nullptr, u"1234.56", 7, nullptr);
}
BENCHMARK(BM_ExtTextOut);

void BM_InvertSelection(benchmark::State& state) {
    Screen s;
    RECT r{20, 20, 200, 300};
    for (auto _ : state) InvertRect(s.dc, &r);
}
BENCHMARK(BM_InvertSelection);

// A text of state.range(0) characters drawn into a cell state.range(1)
// pixels wide: one word shortened with "..." on one line, as a list shows a
// file name, or words of six letters wrapped over many lines (a narrow cell
// shows its top lines; a wide one, as when a label is measured, holds
// hundreds of words a line). Each text is measured once, so the time grows
// with the length, not with its square or the line's.
std::u16string LongText(int64_t length, bool words) {
    std::u16string text;
    for (int64_t i = 0; i < length; ++i) text.push_back(words && i % 7 == 6 ? u' ' : char16_t(u'a' + i % 26));
    return text;
}

void DrawLongText(benchmark::State& state, bool words, UINT format) {
    Screen s;
    SelectObject(s.dc, s.font);
    const std::u16string text = LongText(state.range(0), words);
    for (auto _ : state) {
        RECT cell{10, 10, 10 + int(state.range(1)), 300};
        DrawTextW(s.dc, text.c_str(), int(text.size()), &cell, format);
    }
    state.SetComplexityN(state.range(0));
}

void BM_DrawTextEndEllipsis(benchmark::State& state) {
    DrawLongText(state, false, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}
BENCHMARK(BM_DrawTextEndEllipsis)
    ->ArgsProduct({benchmark::CreateRange(1 << 9, 1 << 18, 4), {100}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_DrawTextWordBreak(benchmark::State& state) {
    DrawLongText(state, true, DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX);
}
BENCHMARK(BM_DrawTextWordBreak)
    ->ArgsProduct({benchmark::CreateRange(1 << 9, 1 << 18, 8), {100, 30000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
