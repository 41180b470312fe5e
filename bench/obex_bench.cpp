// OBEX on loopback into our push server: 100 MB pushed by our client in
// 5000-byte writes, as the sending program reads its file (goal: under 1 s,
// over 100 MB/s), and the same pushed by Debian's obexftp in its 1024-byte
// packets (recorded; skipped when obexftp is missing).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"
#include "platform/obex/client.h"
#include "platform/obex/push_server.h"

namespace {

// 100,000,000 bytes, pushed as 100,000,000 / 5000 = 20,000 writes of kPiece.
constexpr size_t kTotal = 100 * 1000 * 1000;
constexpr size_t kPiece = 5000;

struct Receiver {
    device::ScopedTempDevice device;
    // The config is built by a lambda called in place; port 0 leaves the choice of port open, so
    // clients connect to the one server.port() reports.
    obex::PushServer server{[] {
        obex::ServerConfig config;
        config.listen.port = 0;
        return config;
    }()};
    Receiver() { server.Start(); }
    // Removes every entry in the device's My Documents, ignoring errors, so each push lands in an
    // empty inbox and the size check below sees only that push's file.
    void EmptyInbox() {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(device.dir() / "My Documents", ec))
            std::filesystem::remove(e.path(), ec);
    }
};

void BM_ClientPushes100MB(benchmark::State& state) {
    Receiver receiver;
    std::vector<uint8_t> piece(kPiece);
    // A fixed byte pattern: i = 9 gives 279, stored as 279 - 256 = 23.
    for (size_t i = 0; i < kPiece; ++i) piece[i] = uint8_t(i * 31);
    for (auto _ : state) {
        obex::Client client;
        // ok chains the steps, so each step runs only if every earlier one succeeded.
        bool ok = SUCCEEDED(client.Connect(obex::Endpoint{"127.0.0.1", receiver.server.port()})) &&
                  SUCCEEDED(client.BeginPut({u"big.bin", uint32_t(kTotal), {}}));
        for (size_t sent = 0; ok && sent < kTotal; sent += kPiece) ok = SUCCEEDED(client.Write(piece));
        ok = ok && SUCCEEDED(client.EndPut()) && SUCCEEDED(client.Disconnect());
        if (!ok) state.SkipWithError("the push failed");
        state.PauseTiming();
        receiver.EmptyInbox();
        state.ResumeTiming();
    }
    // Reports throughput as the iterations times 100,000,000 bytes over the measured time.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}
// Wall-clock time, not this thread's CPU time, is measured.
BENCHMARK(BM_ClientPushes100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ObexftpPushes100MB(benchmark::State& state) {
    Receiver receiver;
    const auto file = receiver.device.dir() / "host-big.bin";
    {
        std::ofstream out(file, std::ios::binary);
        std::vector<char> block(1 << 20, 'x');
        // 95 full 1,048,576-byte blocks, then a last one of 100,000,000 - 99,614,720 = 385,280
        // bytes.
        for (size_t written = 0; written < kTotal; written += block.size())
            out.write(block.data(), std::streamsize(std::min(block.size(), kTotal - written)));
    }
    const std::string peer = "127.0.0.1:" + std::to_string(receiver.server.port());
    for (auto _ : state) {
        // obexftp runs as a child with its stderr discarded and up to 300 seconds allowed.
        const auto result = device::RunChild({"obexftp", "-n", peer, "-U", "none", "-H", "-S", "-p", file.string()}, "",
                                             std::chrono::seconds(300), device::ChildStderr::Discard);
        state.PauseTiming();
        std::error_code ec;
        const bool arrived =
            std::filesystem::file_size(receiver.device.dir() / "My Documents" / "host-big.bin", ec) == kTotal;
        receiver.EmptyInbox();
        state.ResumeTiming();
        // A status of -1 or a file of the wrong size ends the run after its first push.
        if (result.status == -1 || !arrived) {
            state.SkipWithError("obexftp is missing or the push failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}
BENCHMARK(BM_ObexftpPushes100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
