// Large imports as whole processes, from start to exit, each into a fresh
// device: Addrix importing a .vcf of 200,000 contacts, Agendo a .ics of
// 100,000 tasks, and pim-vdir taking a folder of 200,000 contacts' files
// (goals: each under 5 s, peak under 200 MB, the store no larger than twice
// the data, no log left behind). Besides the time and the peak, the counters
// give the child's processor time (user and system, the largest run's), the
// data's size, the store's and its log's after the run, and the store over
// the data. Run from a release build:
// build/release/bench/large_imports_bench; pin it with taskset for figures
// on one or two processors.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/whole_process.h"

namespace {

namespace fs = std::filesystem;

constexpr int kContacts = 200000;
constexpr int kTasks = 100000;

// A contact's card: a name, a mobile number and an address, as a phone
// beams them.
std::string Card(int i, bool withUid) {
    char b[256];
    if (withUid)
        std::snprintf(b, sizeof b,
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c-%d@bench\r\nN:Person%d;Anna;;;\r\nFN:Anna Person%d\r\n"
                      "TEL;TYPE=CELL:+1 555 %06d\r\nEND:VCARD\r\n",
                      i, i, i, i);
    else
        std::snprintf(b, sizeof b,
                      "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Person%d;Anna\r\nTEL;CELL:+1 555 %06d\r\n"
                      "EMAIL:p%d@example.org\r\nEND:VCARD\r\n",
                      i, i, i);
    return b;
}

std::string Task(int i) {
    char b[256];
    std::snprintf(b, sizeof b,
                  "BEGIN:VTODO\r\nUID:task-%d@bench\r\nSUMMARY:Task number %d\r\nDUE;VALUE=DATE:2027%02d%02d\r\n"
                  "PRIORITY:%d\r\nEND:VTODO\r\n",
                  i, i, i % 12 + 1, i % 28 + 1, i % 9 + 1);
    return b;
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The import's file, written once.
const fs::path& DataFile(bool contacts) {
    static fs::path files[2];
    fs::path& file = files[contacts ? 1 : 0];
    if (file.empty()) {
        file = bench::BenchOutputDir() / (contacts ? "large-import.vcf" : "large-import.ics");
        std::string text;
        if (contacts) {
            for (int i = 0; i < kContacts; ++i) text += Card(i, false);
        } else {
            text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
            for (int i = 0; i < kTasks; ++i) text += Task(i);
            text += "END:VCALENDAR\r\n";
        }
        WriteFile(file, text);
    }
    return file;
}

// A folder of one card a file, written once; its size in *bytes.
const fs::path& DataFolder(uintmax_t* bytes) {
    static fs::path dir;
    static uintmax_t size = 0;
    if (dir.empty()) {
        dir = bench::BenchOutputDir() / "large-import-vdir";
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (int i = 0; i < kContacts; ++i) {
            const std::string card = Card(i, true);
            WriteFile(dir / ("c-" + std::to_string(i) + ".vcf"), card);
            size += card.size();
        }
    }
    *bytes = size;
    return dir;
}

uintmax_t SizeOf(const fs::path& p) {
    std::error_code ec;
    const uintmax_t n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

// Runs the import into a fresh device each iteration, timed whole; the
// counters say what the last run left.
void TimeImport(benchmark::State& state, uintmax_t dataBytes, const std::vector<std::string>& args,
                const fs::path& device, const fs::path& file) {
    double peak = 0, cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(device);
        fs::create_directories(device / "My Documents");
        if (!file.empty()) fs::copy_file(file, device / "My Documents" / file.filename());
        state.ResumeTiming();
        const bench::ProcessRun run = bench::RunWholeProcess(args);
        if (!run.ok) return state.SkipWithError((args[0] + " failed").c_str());
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMiB);
        cpu = std::max(cpu, run.cpuSeconds);
    }
    const fs::path store = device / ".system" / "objectstore.sqlite3";
    const double mib = 1024.0 * 1024.0;
    state.counters["peak_MiB"] = peak;
    state.counters["cpu_s"] = cpu;
    state.counters["data_MiB"] = double(dataBytes) / mib;
    state.counters["store_MiB"] = double(SizeOf(store)) / mib;
    state.counters["log_MiB"] = double(SizeOf(fs::path(store.string() + "-wal"))) / mib;
    state.counters["store_per_data"] = double(SizeOf(store)) / double(dataBytes);
    state.counters["load"] = bench::LoadAverage();
}

void BM_ImportContacts200000(benchmark::State& state) {
    const fs::path& file = DataFile(true);
    const fs::path device = bench::BenchOutputDir() / "large-import-contacts";
    TimeImport(state, SizeOf(file),
               {bench::SuiteProgram("Addrix").string(), "--device", device.string(), "--headless", "--",
                "--import \\My Documents\\" + file.filename().string()},
               device, file);
}
BENCHMARK(BM_ImportContacts200000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ImportTasks100000(benchmark::State& state) {
    const fs::path& file = DataFile(false);
    const fs::path device = bench::BenchOutputDir() / "large-import-tasks";
    TimeImport(state, SizeOf(file),
               {bench::SuiteProgram("Agendo").string(), "--device", device.string(), "--headless", "--",
                "--import \\My Documents\\" + file.filename().string()},
               device, file);
}
BENCHMARK(BM_ImportTasks100000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_VdirContacts200000(benchmark::State& state) {
    uintmax_t bytes = 0;
    const fs::path& folder = DataFolder(&bytes);
    const fs::path device = bench::BenchOutputDir() / "large-import-vdir-device";
    // The round only reads the folder: the device is fresh each time.
    TimeImport(state, bytes,
               {bench::SuiteProgram("pim-vdir").string(), "--device", device.string(), "--contacts", folder.string(),
                "--quiet"},
               device, fs::path());
}
BENCHMARK(BM_VdirContacts200000)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
