// Cross-process requests: 100 WM_COPYDATA requests at once, from 10 processes
// of 10 connections each, to one window of this process. Every request must
// be answered, and none waits for another's connection (each is served on a
// thread of its own). Run from a release build: build/release/bench/remote_bench.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/endian.h"
#include "platform/kernel/device.h"
#include "platform/kernel/paths.h"
#include "platform/user/remote.h"
#include "platform/user/user.h"

namespace {

namespace fs = std::filesystem;

// 10 processes of 10 requests each make 100 requests a round, each carrying 256 bytes.
constexpr int kProcesses = 10;
constexpr int kPerProcess = 10;
constexpr uint32_t kBytes = 256;

// Answers WM_COPYDATA with the byte count it received, so a correct reply equals kBytes; every
// other message gets the default handling.
LRESULT CALLBACK Receiver(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COPYDATA) return reinterpret_cast<const COPYDATASTRUCT*>(l)->cbData;
    return DefWindowProcW(h, m, w, l);
}

// One request on a connection of its own; true when it was answered with
// the data's length.
bool Request(const std::string& sock, HWND target) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // addr is zeroed and at most size - 1 bytes are copied, so the path stays terminated even when
    // it is too long.
    std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
    // Failing to create or to connect both count as an unanswered request; only a created
    // descriptor is closed.
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0) close(fd);
        return false;
    }
    // A 40-byte little-endian header followed by 256 payload bytes of 0x5A. The target window goes
    // at offset 8 as 64 bits, the message at 16, a zero wParam and lParam at 20 and 28, and the
    // payload length at 36.
    std::vector<uint8_t> frame(40 + kBytes, 0x5A);
    le::WriteU32(&frame[0], 0x314D5748);
    le::WriteU32(&frame[4], 3);
    le::WriteU64(&frame[8], uint64_t(reinterpret_cast<uintptr_t>(target)));
    le::WriteU32(&frame[16], WM_COPYDATA);
    le::WriteU64(&frame[20], 0);
    le::WriteI64(&frame[28], 0);
    le::WriteU32(&frame[36], kBytes);
    // MSG_NOSIGNAL makes a closed peer fail the send instead of raising SIGPIPE in the child.
    bool ok = send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == ssize_t(frame.size());
    uint8_t reply[8];
    size_t got = 0;
    // recv may return part of the reply, so reading continues until all 8 bytes have arrived; end
    // of stream or an error fails the request.
    while (ok && got < sizeof reply) {
        const ssize_t n = recv(fd, reply + got, sizeof reply - got, 0);
        if (n <= 0) ok = false;
        else got += size_t(n);
    }
    close(fd);
    return ok && le::ReadI64(reply) == int64_t(kBytes);
}

void BM_CopyDataFromTenProcesses(benchmark::State& state) {
    // The folder is named after this process id, so runs that happen at once do not share a
    // device.
    const fs::path dir = fs::temp_directory_path() / ("remote_bench_" + std::to_string(getpid()));
    device::SetRoot(dir);
    user::ResetForTests();
    WNDCLASSW wc{};
    wc.lpfnWndProc = Receiver;
    wc.lpszClassName = u"BenchReceiver";
    RegisterClassW(&wc);
    HWND me = CreateWindowExW(0, u"BenchReceiver", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Computed before the fork, so every child connects to the parent's socket, named after the
    // parent's pid.
    const std::string sock = (device::RuntimeDir() / "windows" / (std::to_string(getpid()) + ".sock")).string();
    int answered = 0;
    for (auto _ : state) {
        std::vector<pid_t> children;
        for (int p = 0; p < kProcesses; ++p) {
            // Each child reports its count of answered requests, 0 to 10, as its exit status,
            // which fits in the 8 bits a status carries.
            const pid_t child = fork();
            if (child == 0) {
                int ok = 0;
                std::vector<std::thread> threads;
                std::vector<char> results(kPerProcess, 0);
                for (int i = 0; i < kPerProcess; ++i)
                    threads.emplace_back([&, i] { results[size_t(i)] = Request(sock, me) ? 1 : 0; });
                for (std::thread& t : threads) t.join();
                for (char r : results) ok += r;
                // _exit leaves the child without running the exit handlers and destructors it
                // inherited from the parent.
                _exit(ok);
            }
            children.push_back(child);
        }
        // This window's thread answers while the children wait.
        size_t left = children.size();
        // The parent must keep pumping its window's messages while it reaps, or the children's
        // requests would wait for replies. A reaped pid is set to 0 so it is not waited on again.
        while (left > 0) {
            user::PumpPending();
            for (pid_t& child : children) {
                if (child <= 0) continue;
                int status = 0;
                if (waitpid(child, &status, WNOHANG) == child) {
                    // A child that ended on a signal adds nothing to the count.
                    answered += WIFEXITED(status) ? WEXITSTATUS(status) : 0;
                    child = 0;
                    --left;
                }
            }
            // Sleeps 1 ms between polls.
            poll(nullptr, 0, 1);
        }
    }
    // With 3 rounds that are fully answered, this gives 300 / 3 = 100.
    state.counters["answered_per_round"] = double(answered) / double(state.iterations());
    if (answered != int(state.iterations()) * kProcesses * kPerProcess)
        state.SkipWithError("a request went unanswered");
    DestroyWindow(me);
    user::ResetForTests();
    std::error_code ec;
    fs::remove_all(dir, ec);
}
// Real time, because the work happens in other processes and threads that this process's CPU time
// does not count.
BENCHMARK(BM_CopyDataFromTenProcesses)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
