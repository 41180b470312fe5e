// Excel benchmarks: a BIFF8 workbook of 16384 rows by 11 columns (a column
// of numbers and 163,840 formulas) opened and recalculated, in process and
// as a whole sheet-eval process beside Gnumeric's ssconvert; the largest file
// of the shared corpus opened; and the workbook saved as an Excel and as a
// Pocket Excel file; and the same workload saved as .xlsx (one formula
// element per cell, as Gnumeric writes them) by our writer and by Gnumeric
// opened by sheet-eval as a whole process paired with ssconvert, and saved. Run from a release build:
// build/release/bench/xls_bench. The generated workbooks are left in build/release/bench/bench_files/ for timing other
// programs on the same files: xls_bench_16384x11.xls holds the formulas in shared-formula blocks as Excel writes them,
// xls_bench_16384x11_separate.xls one formula record each, as Gnumeric
// writes them.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/whole_process.h"
#include "engine/model/apperror.h"
#include "engine/edit/context.h"
#include "engine/formula/recalc.h"
#include "engine/model/workbook.h"
#include "engine/model/fileutil.h"
#include "fileio/workbook_file.h"
#include "fileio/xls/xlsread.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/storage/storage.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 16384;
constexpr int kFormulaColumns = 10;
constexpr int kBlock = 32;  // rows per shared-formula block, as Excel writes them

class Records {
public:
    void Rec(uint16_t type, const std::vector<uint8_t>& data) {
        U16(type);
        U16(uint16_t(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    static void Put16(std::vector<uint8_t>& b, uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    }
    static void PutF64(std::vector<uint8_t>& b, double v) {
        uint8_t x[8];
        le::WriteF64(x, v);
        b.insert(b.end(), x, x + 8);
    }
    std::vector<uint8_t> bytes;

private:
    void U16(uint16_t v) { Put16(bytes, v); }
};

// A formula record holding =<left cell>*2+1: ptgRefV (both parts
// relative), ptgInt 2, ptgMul, ptgInt 1, ptgAdd.
void SeparateFormula(Records& r, int row, int col, double value) {
    std::vector<uint8_t> d;
    Records::Put16(d, uint16_t(row));
    Records::Put16(d, uint16_t(col));
    Records::Put16(d, 0);
    Records::PutF64(d, value);
    Records::Put16(d, 0);
    d.insert(d.end(), 4, 0);
    const uint8_t tokens[] = {0x44, uint8_t(row), uint8_t(row >> 8), uint8_t(col - 1), 0xC0, 0x1E, 2, 0, 0x05, 0x1E, 1,
                              0,    0x03};
    Records::Put16(d, sizeof tokens);
    d.insert(d.end(), tokens, tokens + sizeof tokens);
    r.Rec(0x06, d);
}

// Column A holds r + 1. Shared: column c (1..10) holds =<left cell> +
// A<row> * c, shared over blocks of 32 rows. Separate: column c holds
// =<left cell>*2+1, each formula with its own tokens.
std::vector<uint8_t> BuildWorkbookStream(bool separate) {
    Records r;
    auto bof = [&](uint16_t kind) {
        std::vector<uint8_t> d;
        Records::Put16(d, 0x600);
        Records::Put16(d, kind);
        d.resize(16, 0);
        r.Rec(0x809, d);
    };
    bof(5);
    for (int i = 0; i < 5; ++i)
        r.Rec(0x31, {200, 0, 0, 0, 0xFF, 0x7F, 0x90, 1, 0, 0, 0, 0, 0, 0, 5, 0, 'A', 'r', 'i', 'a', 'l'});
    r.Rec(0xE0, {0, 0, 0, 0, 1, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x20});
    const size_t sheetOffset = r.bytes.size() + 4;  // BOUNDSHEET's first field: where the sheet's BOF lies
    r.Rec(0x85, {0, 0, 0, 0, 0, 0, 5, 0, 'S', 'h', 'e', 'e', 't'});
    r.Rec(0x0A, {});
    le::WriteU32(r.bytes.data() + sheetOffset, uint32_t(r.bytes.size()));
    bof(0x10);
    for (int row = 0; row < kRows; ++row) {
        double a = row + 1, left = a;
        std::vector<uint8_t> d;
        Records::Put16(d, uint16_t(row));
        Records::Put16(d, 0);
        Records::Put16(d, 0);
        Records::PutF64(d, a);
        r.Rec(0x203, d);
        for (int c = 1; c <= kFormulaColumns; ++c) {
            if (separate) {
                left = left * 2 + 1;
                SeparateFormula(r, row, c, left);
                continue;
            }
            double value = left + a * c;
            left = value;
            const int host = row - row % kBlock;
            d.clear();
            Records::Put16(d, uint16_t(row));
            Records::Put16(d, uint16_t(c));
            Records::Put16(d, 0);
            Records::PutF64(d, value);
            Records::Put16(d, 0x08);  // shared
            d.insert(d.end(), 4, 0);
            Records::Put16(d, 5);
            d.push_back(0x01);  // ptgExp: the block's host cell
            Records::Put16(d, uint16_t(host));
            Records::Put16(d, uint16_t(c));
            r.Rec(0x06, d);
            if (row == host) {
                // ptgRefN (left cell), ptgRefN (column A), ptgInt c, ptgMul, ptgAdd
                std::vector<uint8_t> s;
                Records::Put16(s, uint16_t(host));
                Records::Put16(s, uint16_t(std::min(host + kBlock, kRows) - 1));
                s.push_back(uint8_t(c));
                s.push_back(uint8_t(c));
                s.push_back(0);
                s.push_back(kBlock);
                const uint8_t tokens[] = {0x2C,        0,    0,    0xFF,       0xC0, 0x2C, 0,   0,
                                          uint8_t(-c), 0xC0, 0x1E, uint8_t(c), 0,    0x05, 0x03};
                Records::Put16(s, sizeof tokens);
                s.insert(s.end(), tokens, tokens + sizeof tokens);
                r.Rec(0x4BC, s);
            }
        }
    }
    r.Rec(0x0A, {});
    return r.bytes;
}

constexpr char kSharedFile[] = "xls_bench_16384x11.xls";
constexpr char kSeparateFile[] = "xls_bench_16384x11_separate.xls";

// A compound file of one "Workbook" stream, in the device folder.
void WriteWorkbook(const std::string& name, const std::vector<uint8_t>& stream) {
    IStorage* stg = nullptr;
    const std::u16string path = u"\\" + Utf8ToUtf16(name);
    if (FAILED(StgCreateDocfile(path.c_str(), STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_DENY_WRITE | STGM_READWRITE, 0,
                                &stg)))
        return;
    IStream* s = nullptr;
    if (SUCCEEDED(stg->CreateStream(u"Workbook", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s))) {
        s->Write(stream.data(), ULONG(stream.size()), nullptr);
        s->Release();
    }
    stg->Commit(STGC_DEFAULT);
    stg->Release();
}

constexpr char kXlsxFile[] = "xls_bench_16384x11.xlsx";

// The shared-formula workbook, recalculated, saved by our .xlsx writer.
void WriteXlsxWorkbook() {
    CloseWorkbookState();
    WorkbookDoc* doc = NewWorkbookDoc();
    WorkbookOpenXls(*doc, (u"\\" + Utf8ToUtf16(kSharedFile)).c_str());
    if (AppErrorPending() == 0) {
        RecalcAll(CurrentSession());
        WorkbookSave(*doc, (u"\\" + Utf8ToUtf16(kXlsxFile)).c_str(), kFileXlsx);
    }
    CloseWorkbookState();
}

constexpr char kGnumericXlsxFile[] = "xls_bench_16384x11_gnumeric.xlsx";

// Writes the workbooks once into the build's bench folder; returns it. They
// are written by a child process, so that this one stays small: a child
// started later inherits this process's peak as the start of its own. The
// peer's .xlsx of the same workload is written by the peer itself, where it
// is installed.
const fs::path& GeneratedDir() {
    static fs::path dir = [] {
        // A device folder of its own: the shared output folder may already
        // hold other benchmarks' files, and --device takes no such folder.
        const fs::path d = bench::BenchOutputDir() / "xls_device";
        device::SetRoot(d);
        const pid_t child = fork();
        if (child == 0) {
            WriteWorkbook(kSharedFile, BuildWorkbookStream(false));
            WriteWorkbook(kSeparateFile, BuildWorkbookStream(true));
            WriteXlsxWorkbook();
            _exit(0);
        }
        int status = 0;
        if (child > 0) waitpid(child, &status, 0);
        if (fs::exists("/usr/bin/ssconvert"))
            bench::RunWholeProcess({"/usr/bin/ssconvert", "-T", "Gnumeric_Excel:xlsx2", (d / kSeparateFile).string(),
                                    (d / kGnumericXlsxFile).string()});
        return d;
    }();
    return dir;
}

std::vector<std::string> SheetEvalOpen(const char* file) {
    return {
        bench::SuiteProgram("sheet-eval").string(), "--device", GeneratedDir().string(), "--open", file, "/dev/null"};
}

// The workbook of separate formulas opened, recalculated and printed by
// sheet-eval as a whole process (whole_process.h), and paired with the peer
// on the same file. Registered first.
void BM_SheetEvalOpenXls(benchmark::State& state) { bench::TimeWholeProcess(state, SheetEvalOpen(kSeparateFile)); }
BENCHMARK(BM_SheetEvalOpenXls)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_SheetEvalOpenXlsSsconvert(benchmark::State& state) {
    bench::TimeSsconvert(state, GeneratedDir() / kSeparateFile, true, SheetEvalOpen(kSeparateFile));
}
BENCHMARK(BM_SheetEvalOpenXlsSsconvert)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// The same workload as .xlsx, written by our writer and by the peer, opened
// by sheet-eval and paired with the peer.
void BM_SheetEvalOpenXlsx(benchmark::State& state) { bench::TimeWholeProcess(state, SheetEvalOpen(kXlsxFile)); }
BENCHMARK(BM_SheetEvalOpenXlsx)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_SheetEvalOpenXlsxSsconvert(benchmark::State& state) {
    bench::TimeSsconvert(state, GeneratedDir() / kXlsxFile, true, SheetEvalOpen(kXlsxFile));
}
BENCHMARK(BM_SheetEvalOpenXlsxSsconvert)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_SheetEvalOpenGnumericXlsxSsconvert(benchmark::State& state) {
    if (!fs::exists(GeneratedDir() / kGnumericXlsxFile)) {
        state.SkipWithError("ssconvert is not installed");
        return;
    }
    bench::TimeSsconvert(state, GeneratedDir() / kGnumericXlsxFile, true, SheetEvalOpen(kGnumericXlsxFile));
}
BENCHMARK(BM_SheetEvalOpenGnumericXlsxSsconvert)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

bool OpenInto(const fs::path& dir, const std::string& file) {
    device::SetRoot(dir);
    CloseWorkbookState();
    WorkbookDoc* doc = NewWorkbookDoc();
    WorkbookOpenXls(*doc, (u"\\" + Utf8ToUtf16(file)).c_str());
    return AppErrorPending() == 0 && doc->sheets.size > 0;
}

void OpenAndRecalc(benchmark::State& state, const char* file) {
    const fs::path& dir = GeneratedDir();
    for (auto _ : state) {
        if (!OpenInto(dir, file)) {
            state.SkipWithError("the generated workbook did not open");
            break;
        }
        RecalcAll(CurrentSession());
    }
    CloseWorkbookState();
}
void BM_OpenAndRecalc16384x11(benchmark::State& state) { OpenAndRecalc(state, kSharedFile); }
BENCHMARK(BM_OpenAndRecalc16384x11)->Unit(benchmark::kMillisecond);
void BM_OpenAndRecalc16384x11Separate(benchmark::State& state) { OpenAndRecalc(state, kSeparateFile); }
BENCHMARK(BM_OpenAndRecalc16384x11Separate)->Unit(benchmark::kMillisecond);

// The largest file of the shared corpus (read where it lies).
void BM_OpenLargestCorpusFile(benchmark::State& state) {
    fs::path corpus;
    for (const char* rel : {"/../shared/corpora/xls", "/../../shared/corpora/xls"}) {
        fs::path p = fs::path(SUITE_SOURCE_DIR + std::string(rel));
        if (fs::is_directory(p)) corpus = p;
    }
    fs::path largest;
    uintmax_t size = 0;
    if (!corpus.empty())
        for (const auto& e : fs::recursive_directory_iterator(corpus))
            if (e.path().extension() == ".xls" && e.file_size() > size) size = e.file_size(), largest = e.path();
    if (largest.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    state.SetLabel(fs::relative(largest, corpus).string());
    for (auto _ : state) {
        if (!OpenInto(largest.parent_path(), largest.filename().string())) {
            state.SkipWithError("did not open");
            break;
        }
    }
    CloseWorkbookState();
}
BENCHMARK(BM_OpenLargestCorpusFile)->Unit(benchmark::kMillisecond);

// Saving the same workbook (163,840 formulas) through the dispatch, as an
// Excel file and as a Pocket Excel file: the whole save, temporary file and
// rename included.
void SaveBench(benchmark::State& state, int kind, const char16_t* path) {
    const fs::path& dir = GeneratedDir();
    if (!OpenInto(dir, kSharedFile)) {
        state.SkipWithError("the generated workbook did not open");
        return;
    }
    RecalcAll(CurrentSession());
    for (auto _ : state) {
        WorkbookSave(*CurrentSession().document, path, kind);
        if (AppErrorPending()) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    std::error_code ec;
    state.counters["bytes"] = double(fs::file_size(dir / fs::path(Utf16ToUtf8(path + 1)), ec));
    CloseWorkbookState();
}

void BM_SaveXls16384x11(benchmark::State& state) { SaveBench(state, kFileXls, u"\\xls_bench_saved.xls"); }
BENCHMARK(BM_SaveXls16384x11)->Unit(benchmark::kMillisecond);

void BM_SavePxl16384x11(benchmark::State& state) { SaveBench(state, kFilePxl, u"\\xls_bench_saved.pxl"); }
BENCHMARK(BM_SavePxl16384x11)->Unit(benchmark::kMillisecond);

void BM_SaveXlsx16384x11(benchmark::State& state) { SaveBench(state, kFileXlsx, u"\\xls_bench_saved.xlsx"); }
BENCHMARK(BM_SaveXlsx16384x11)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
