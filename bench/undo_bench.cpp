// Benchmarks of the editing commands: inserting a row into a full sheet of
// formulas and undoing it, autofitting columns, filtering. Run from a
// release build: build/release/bench/undo_bench.
#include <benchmark/benchmark.h>

#include "engine/edit/autofilter.h"
#include "engine/edit/autofit.h"
#include "engine/model/bytecode.h"
#include "engine/formula/cmdstream.h"
#include "engine/edit/context.h"
#include "engine/edit/editcommands.h"
#include "engine/model/heap.h"
#include "engine/model/host.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine/edit/refadjust.h"
#include "engine/model/sheet.h"
#include "engine/edit/undo.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "platform/gdi/gdi.h"

namespace {

// Measures like a cell font of fixed-width characters.
class BenchHost : public EngineHost {
public:
    TextExtent MeasureText(const FontRec& font, const WCHAR*, int length) override {
        return TextExtent{length * (font.height / 28 + 1), font.height / 14};
    }
};
BenchHost g_host;

// Measures as the program does: the cell font selected into a device
// context, the text's extent from the font's glyphs.
class GdiHost : public EngineHost {
public:
    GdiHost() : dc_(CreateCompatibleDC(nullptr)) {}
    ~GdiHost() override {
        if (font_) DeleteObject(font_);
        DeleteDC(dc_);
    }
    TextExtent MeasureText(const FontRec& font, const WCHAR* text, int length) override {
        if (!font_ || font.height != height_) {
            if (font_) DeleteObject(font_);
            LOGFONTW lf{};
            lf.lfHeight = -(font.height / 15);
            lf.lfWeight = font.weight;
            lstrcpynW(lf.lfFaceName, u"Tahoma", LF_FACESIZE);
            font_ = CreateFontIndirectW(&lf);
            height_ = font.height;
            SelectObject(dc_, font_);
        }
        SIZE size{};
        GetTextExtentPoint32W(dc_, text, length, &size);
        return TextExtent{size.cx, size.cy};
    }

private:
    HDC dc_;
    HFONT font_ = nullptr;
    uint16_t height_ = 0;
};

Worksheet* FreshSheet() {
    CloseWorkbookState();
    SetEngineHost(&g_host);
    WorkbookDoc* doc = NewWorkbookDoc();
    WorkbookNew(*doc, 1);
    return doc->sheets[0];
}

// "=<cell on the left>*2+1" as a FormulaPool item.
int32_t LeftTimesTwoPlusOne() {
    CommandStream s;
    WriteOpU32(s, kOpCell, PackedCellBits(PackedCell{0, uint16_t(kColumnRelative | kRowRelative | 0xFF)}));
    WriteOpF64(s, kOpNumber, 2);
    WriteOp(s, kOpMultiply);
    WriteOpF64(s, kOpNumber, 1);
    WriteOp(s, kOpAdd);
    uint8_t* blob = FinishCommandStream(s);
    int32_t id = PoolAdd(CurrentSession().formulaPool, blob, uint32_t(CodeBlobSize(blob)), 1);
    HeapFreeBlock(blob);
    return id;
}

// Column A the row numbers, B..K "=<left>*2+1" (163,840 formulas sharing
// one program, as filling down makes them), recalculated once.
Worksheet* FormulaSheet() {
    Worksheet* sheet = FreshSheet();
    const int32_t program = LeftTimesTwoPlusOne();
    for (int r = 0; r < kRowCount; ++r) {
        CellRecord cell;
        cell.value.SetNumber(r + 1);
        SheetStoreCell(*sheet, 0, r, cell);
        for (int c = 1; c <= 10; ++c) {
            auto* rec = EngineNew<FormulaRec>();
            rec->program = uint32_t(PoolAddRef(CurrentSession().formulaPool, program));
            rec->origin = CellPos{int16_t(r), int16_t(c), 0};
            CellRecord f;
            f.value.SetFormula(rec);
            SheetStoreCell(*sheet, c, r, f);
        }
    }
    PoolRelease(CurrentSession().formulaPool, program);
    RecalcAll(CurrentSession());
    return sheet;
}

void SelectFirstRow(Worksheet& sheet) {
    sheet.selection.range = CellRange{0, 0, 0, kLastColumn};
    sheet.selection.active = sheet.selection.anchor = PackedCell{0, 0};
    sheet.selection.moving = PackedCell{0, uint16_t(kLastColumn)};
}

// The internal insert alone: rows moved and every reference examined.
void BM_InsertRowAdjustReferences(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Worksheet* sheet = FormulaSheet();
        SelectFirstRow(*sheet);
        state.ResumeTiming();
        InsertRowsOrColumns(*sheet, false);
    }
    CloseWorkbookState();
}
BENCHMARK(BM_InsertRowAdjustReferences)->Iterations(10)->Unit(benchmark::kMillisecond);

// The whole undoable command: programs, journal, insert and recalculation.
void BM_InsertRowCommand(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Worksheet* sheet = FormulaSheet();
        SelectFirstRow(*sheet);
        state.ResumeTiming();
        RecordInsertCells(UndoHistoryOf(CurrentSession()), false);
    }
    CloseWorkbookState();
}
BENCHMARK(BM_InsertRowCommand)->Iterations(10)->Unit(benchmark::kMillisecond);

// Undo of that command: delete the row, put back the row pushed off the
// sheet, recalculate.
void BM_UndoInsertRow(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Worksheet* sheet = FormulaSheet();
        SelectFirstRow(*sheet);
        RecordInsertCells(UndoHistoryOf(CurrentSession()), false);
        state.ResumeTiming();
        UndoRun(UndoHistoryOf(CurrentSession()));
    }
    CloseWorkbookState();
}
BENCHMARK(BM_UndoInsertRow)->Iterations(10)->Unit(benchmark::kMillisecond);

// 16384 rows of texts in all 256 columns, each column's texts one pool item.
Worksheet* TextSheet() {
    Worksheet* sheet = FreshSheet();
    for (int c = 0; c < kColumnCount; ++c) {
        CellValue text;
        std::u16string s(size_t(4 + c % 12), u'x');
        SetTextValue(text, s.c_str());
        for (int r = 0; r < kRowCount; ++r) {
            CellRecord cell;
            CopyValue(text, cell.value);
            SheetStoreCell(*sheet, c, r, cell);
        }
        ReleaseValue(text, false);
    }
    return sheet;
}

// Column by column, as the Autofit command's internal commands measure.
void BM_AutofitColumns(benchmark::State& state) {
    Worksheet* sheet = TextSheet();
    for (auto _ : state) {
        for (int c = 0; c < kColumnCount; ++c) {
            const uint32_t width = ColumnWidthForPixels(SheetAutofitColumn(*sheet, c));
            SetColumnsWidth(sheet->columns, uint16_t(c), uint16_t(c), int(width));
        }
    }
    CloseWorkbookState();
}
BENCHMARK(BM_AutofitColumns)->Unit(benchmark::kMillisecond);

// All columns in one pass over the rows.
void BM_AutofitColumnsOnePass(benchmark::State& state) {
    Worksheet* sheet = TextSheet();
    int pixels[kColumnCount];
    for (auto _ : state) SheetAutofitColumns(*sheet, 0, kLastColumn, pixels);
    CloseWorkbookState();
}
BENCHMARK(BM_AutofitColumnsOnePass)->Unit(benchmark::kMillisecond);

// Column by column with texts measured in a real font.
void BM_AutofitColumnsMeasuredInAFont(benchmark::State& state) {
    Worksheet* sheet = TextSheet();
    GdiHost host;
    SetEngineHost(&host);
    for (auto _ : state) {
        for (int c = 0; c < kColumnCount; ++c) {
            const uint32_t width = ColumnWidthForPixels(SheetAutofitColumn(*sheet, c));
            SetColumnsWidth(sheet->columns, uint16_t(c), uint16_t(c), int(width));
        }
    }
    SetEngineHost(&g_host);
    CloseWorkbookState();
}
BENCHMARK(BM_AutofitColumnsMeasuredInAFont)->Unit(benchmark::kMillisecond);

// 16384 data rows filtered by one condition (greater than).
void BM_FilterRows(benchmark::State& state) {
    Worksheet* sheet = FreshSheet();
    for (int r = 0; r < kRowCount; ++r) {
        CellRecord cell;
        cell.value.SetNumber((r * 7919) % 1000);
        SheetStoreCell(*sheet, 0, r, cell);
    }
    AutoFilterOn(sheet->filter, CellRange{0, 0, kLastRow, 0});
    FilterCriteria c;
    c.kind = kFilterConditions;
    c.comparison1 = kFilterGreater;
    c.text1 = StrDup(u"500");
    AutoFilterSetCriteria(sheet->filter, 0, c);
    for (auto _ : state) AutoFilterApply(*sheet);
    CloseWorkbookState();
}
BENCHMARK(BM_FilterRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
