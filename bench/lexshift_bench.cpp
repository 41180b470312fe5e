// Benchmark of Lexshift's full switch as a person's device runs it: the
// whole process, with every file of its table present, switching between
// Russian and English on alternate runs. Run from a release build:
// build/release/bench/lexshift_bench.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "utilities/lexshift/fileop_table.h"
#include "utilities/lexshift/lexshift.h"

extern char** environ;

namespace {

// Writes a single character, creating parent folders first, so that the device path exists as a
// file on the host.
void PutFile(std::u16string_view path) {
    const auto host = device::HostPath(path);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host) << "x";
}

// Returns the child's exit code, or -1 when the spawn fails or the child ends without a normal
// exit, such as on a signal.
int RunLexshift(const std::string& root) {
    const std::string binary = std::string(SUITE_BIN_DIR) + "/Lexshift";
    std::vector<std::string> args{binary, "--device", root};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Before the timed loop, the last language is set to Russian and files are placed for Russian rows
// whose id has a zero top byte, and for every row with second set.
void BM_LexshiftFullSwitch(benchmark::State& state) {
    device::ScopedTempDevice dev;
    registry::WriteDword(HKEY_LOCAL_MACHINE, lexshift::kLexshiftKey, lexshift::kLastLanguage, lexshift::kRussian);
    registry::WriteString(HKEY_LOCAL_MACHINE, lexshift::kLexshiftKey, lexshift::kDoFileOps, u"");
    for (const auto& row : lexshift::FileOperationTable()) {
        const bool rename = (row.id & 0xFF000000u) == 0;
        if (rename && row.language == lexshift::kRussian) PutFile(row.path);
        if (row.second) PutFile(row.path);
    }
    DWORD language = lexshift::kEnglish;
    // Each run is timed on its own, and the current language it starts from alternates between
    // English and Russian.
    for (auto _ : state) {
        state.PauseTiming();
        registry::WriteDword(HKEY_CURRENT_USER, lexshift::kMuiKey, lexshift::kCurrentLanguage, language);
        registry::CloseForTesting();
        state.ResumeTiming();
        // A failed run marks the case with an error, but the remaining iterations still run.
        if (RunLexshift(dev.dir().string()) != 0) state.SkipWithError("the switch failed");
        language = language == lexshift::kEnglish ? lexshift::kRussian : lexshift::kEnglish;
    }
    registry::CloseForTesting();
}
// Real time is used because the work happens in a child process, and the benchmark's CPU timer
// counts only its own process.
BENCHMARK(BM_LexshiftFullSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
