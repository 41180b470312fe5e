// What the whole-process benchmarks share: a tool run as a child process with
// its output thrown away, timed from its start to its exit (start-up, set-up
// and printing included), with the child's own accounting of its peak memory
// and its page faults. A regression of the start-up, the memory or the
// printing shows here where an in-process benchmark does not see it. For
// figures on fewer processors, run the benchmark under taskset: the programs
// it starts keep its processors (sheet-eval then starts no more print
// workers than they allow).
#pragma once
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// A program of the suite, built beside this benchmark (build/<preset>/bin).
inline std::filesystem::path SuiteProgram(const char* name) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / name;
}

// A folder of the build for the files a benchmark writes (never the source
// tree, whatever the working folder is); made on first use.
inline const std::filesystem::path& BenchOutputDir() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path d = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "bench_files";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

struct ProcessRun {
    bool ok = false;  // started and exited with status 0
    double seconds = 0;
    double peakMiB = 0;
    long minorFaults = 0;
    double cpuSeconds = 0;  // the child's own, user and system: steadier than the time on a busy machine
};

// Runs args[0] with the rest as its arguments, standard output and error to
// /dev/null.
inline ProcessRun RunWholeProcess(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ProcessRun run;
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.minorFaults = usage.ru_minflt;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return run;
}

// Times runs of the command as the benchmark's iterations (use with
// UseManualTime), and reports the largest peak and the page faults of the
// last run as counters. A child's peak starts from what this process holds
// when it starts the child: whole-process cases are registered first.
inline void TimeWholeProcess(benchmark::State& state, const std::vector<std::string>& args) {
    if (!std::filesystem::exists(args[0])) {
        state.SkipWithError((args[0] + " is not there").c_str());
        return;
    }
    double peak = 0;
    long faults = 0;
    for (auto _ : state) {
        const ProcessRun run = RunWholeProcess(args);
        if (!run.ok) {
            state.SkipWithError((args[0] + " failed").c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMiB);
        faults = run.minorFaults;
    }
    state.counters["peak_MiB"] = peak;
    state.counters["page_faults"] = double(faults);
}

// The machine's load over the last minute, reported beside paired figures:
// a busy machine slows the two sides unevenly.
inline double LoadAverage() {
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Our program and a peer on the same case, run pair by pair (which of the two
// goes first alternates), so that both see the same machine. The iteration
// time is the peer's; the counters give our median, the median of the pairs'
// ratios (peer time over ours), each side's peak and page faults, and the
// load at the end.
inline void TimePaired(benchmark::State& state, const std::vector<std::string>& ours,
                       const std::vector<std::string>& peer) {
    for (const std::vector<std::string>* args : {&ours, &peer})
        if (!std::filesystem::exists((*args)[0])) {
            state.SkipWithError(((*args)[0] + " is not there").c_str());
            return;
        }
    std::vector<double> ourTimes, ratios;
    ProcessRun lastOurs, lastPeer;
    double ourPeak = 0, peerPeak = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        ProcessRun a, b;
        if (oursFirst) {
            a = RunWholeProcess(ours);
            b = RunWholeProcess(peer);
        } else {
            b = RunWholeProcess(peer);
            a = RunWholeProcess(ours);
        }
        oursFirst = !oursFirst;
        if (!a.ok || !b.ok) {
            state.SkipWithError(((a.ok ? peer : ours)[0] + " failed").c_str());
            return;
        }
        state.SetIterationTime(b.seconds);
        ourTimes.push_back(a.seconds);
        ratios.push_back(b.seconds / a.seconds);
        ourPeak = std::max(ourPeak, a.peakMiB);
        peerPeak = std::max(peerPeak, b.peakMiB);
        lastOurs = a;
        lastPeer = b;
    }
    state.counters["ours_ms"] = Median(ourTimes) * 1000;
    state.counters["ratio"] = Median(ratios);
    state.counters["ours_peak_MiB"] = ourPeak;
    state.counters["ours_faults"] = double(lastOurs.minorFaults);
    state.counters["peak_MiB"] = peerPeak;
    state.counters["page_faults"] = double(lastPeer.minorFaults);
    state.counters["load"] = LoadAverage();
}

// The peer for the same case, Gnumeric's converter, where it is installed
// (it never is in CI): ssconvert [--recalc] IN OUT. With our command for the
// same case, the two run paired (TimePaired).
inline void TimeSsconvert(benchmark::State& state, const std::filesystem::path& in, bool recalc,
                          const std::vector<std::string>& ours = {}) {
    const std::string peer = "/usr/bin/ssconvert";
    if (!std::filesystem::exists(peer)) {
        state.SkipWithError("ssconvert is not installed");
        return;
    }
    std::vector<std::string> args = {peer};
    if (recalc) args.push_back("--recalc");
    args.push_back(in.string());
    args.push_back((BenchOutputDir() / "ssconvert_out.csv").string());
    if (ours.empty()) TimeWholeProcess(state, args);
    else TimePaired(state, ours, args);
}

}  // namespace bench
