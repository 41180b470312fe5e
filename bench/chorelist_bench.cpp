// Chorelist's and jobwatch's refills: 100 top-level windows of 10 processes
// (the benchmark's own and nine peers'), and 50 peer processes of the suite
// (goal: each under 5 ms). The peers are the Chorelist tests' peer program,
// started for real and ended by the benchmark. Run from a release build:
// build/release/bench/chorelist_bench.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ui_bench.h"
#include "platform/base/text.h"
#include "platform/display/harness.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/testing.h"
#include "platform/user/control_defs.h"
#include "platform/user/remote.h"
#include "utilities/chorelist/switcher.h"

namespace {

constexpr DWORD kWaitMs = 60000;  // a bound against a hang

// Peer programs with one listed window and four that are never listed each;
// ended when the object goes.
class Peers {
public:
    Peers(const std::u16string& prefix, int count) {
        namespace fs = std::filesystem;
        const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
        ::setenv("SUITE_BIN_DIR", bin.c_str(), 1);
        process::InstallProgram(u"\\Windows\\peer.exe", "chorelist_test_peer");
        process::SetLaunchHook(nullptr);  // the harness only records launches; a peer must really start
        for (int i = 0; i < count; ++i) {
            const std::u16string title = prefix + u" " + Utf8ToUtf16(std::to_string(i));
            HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, (u"peer-ready " + title).c_str());
            PROCESS_INFORMATION info{};
            if (CreateProcessW(u"\\Windows\\peer.exe", title.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               nullptr, &info)) {
                started_.push_back(info);
                ok_ = ok_ && WaitForSingleObject(ready, kWaitMs) == WAIT_OBJECT_0;
            } else {
                ok_ = false;
            }
            CloseHandle(ready);
        }
    }
    ~Peers() {
        for (const auto& info : started_) {
            TerminateProcess(info.hProcess, 0);
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
        }
    }
    Peers(const Peers&) = delete;
    Peers& operator=(const Peers&) = delete;
    bool ok() const { return ok_; }

private:
    std::vector<PROCESS_INFORMATION> started_;
    bool ok_ = true;
};

// With `peerCount` peer processes running (titled `peerPrefix` and a number,
// each benchmark its own, as their events are named by title) and
// `ownWindows` titled top-level windows of this process beside the
// (untitled) host, times `refill` into a fresh list box of the host; at
// least `expected` lines.
void TimeRefill(benchmark::State& state, const std::u16string& peerPrefix, int peerCount, int ownWindows,
                void (*refill)(HWND dialog, HWND list, std::vector<DWORD>* processes), int expected) {
    device::ScopedTempDevice device;
    display::TestHarness harness;
    Peers peers(peerPrefix, peerCount);
    if (!peers.ok()) {
        state.SkipWithError("a peer did not start");
        return;
    }
    HWND host = bench::HostWindow(harness, u"BenchSwitcher");
    for (int i = 0; i < ownWindows; ++i)
        CreateWindowExW(0, u"BenchSwitcher", (u"Own window " + Utf8ToUtf16(std::to_string(i))).c_str(), WS_VISIBLE, 0,
                        0, 240, 294, nullptr, nullptr, nullptr, nullptr);
    HWND list = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | LBS_SORT, 0, 0, 200, 200, host, nullptr,
                                nullptr, nullptr);
    harness.PumpUntilIdle();
    for (auto _ : state) {
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        refill(host, list, nullptr);
    }
    const int lines = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    if (lines < expected)
        state.SkipWithError(("listed " + std::to_string(lines) + ", expected " + std::to_string(expected)).c_str());
    state.counters["lines"] = lines;
    user::remote::Shutdown();
}

// Nine peers with five top-level windows each (one of them listed), and this
// process's host and 54 titled windows: 100 windows of 10 processes.
void BM_ChorelistRefill100WindowsOf10Processes(benchmark::State& state) {
    TimeRefill(state, u"Window peer", 9, 54, chorelist::RefillWindows, 9 + 54);
}
BENCHMARK(BM_ChorelistRefill100WindowsOf10Processes)->Unit(benchmark::kMillisecond);

void BM_JobwatchRefill50Processes(benchmark::State& state) {
    TimeRefill(state, u"Process peer", 50, 0, chorelist::RefillProcesses, 50);
}
BENCHMARK(BM_JobwatchRefill50Processes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
