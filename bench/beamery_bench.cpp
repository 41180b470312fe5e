// Beamery's send path on loopback into our push server: a 100 MB file sent
// as the program sends it, in 5000-byte writes with a percentage line after
// each (20,000 lines). Goal: under 1 s, over 100 MB/s.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "obex/send.h"
#include "platform/kernel/testing.h"
#include "platform/obex/push_server.h"
#include "platform/obex/tests/loopback_bag.h"

namespace {

constexpr size_t kTotal = 100 * 1000 * 1000;

// Each iteration binds and connects a fresh peer through a new loopback bag, so connection setup
// is timed along with the send.
void BM_PutLocalFile100MB(benchmark::State& state) {
    device::ScopedTempDevice device;
    obex::ServerConfig config;
    config.listen.port = 0;
    obex::PushServer server(config);
    if (server.Start() != 0) {
        state.SkipWithError("the server did not start");
        return;
    }
    std::filesystem::create_directories(device.dir() / "Temp");
    {
        std::ofstream out(device.dir() / "Temp" / "big.bin", std::ios::binary);
        std::vector<char> block(1 << 20, 'x');
        // Whole 1 MiB blocks, with the last one clipped: 95 blocks make 99,614,720 bytes, and a
        // final write of 385,280 bytes reaches kTotal exactly.
        for (size_t written = 0; written < kTotal; written += block.size())
            out.write(block.data(), std::streamsize(std::min(block.size(), kTotal - written)));
    }
    CoInitializeEx(nullptr, 0);
    IObex* obex = nullptr;
    // If creation fails, obex stays null, so the first iteration's ok is false and the run is
    // skipped.
    CoCreateInstance(CLSID_Obex, nullptr, CLSCTX_INPROC_SERVER, IID_IObex, reinterpret_cast<void**>(&obex));
    size_t lines = 0;
    for (auto _ : state) {
        IPropertyBag* bag = obex::testing::LoopbackBag(server.port());
        IObexDevice* peer = nullptr;
        bool ok =
            obex && bag && SUCCEEDED(obex->BindToDevice(bag, &peer)) && SUCCEEDED(peer->Connect(nullptr, 0, nullptr));
        if (bag) bag->Release();
        ok = ok && beamery::SendLocalFile(peer, u"\\Temp\\big.bin", [&](const std::u16string&) { ++lines; }) ==
                       beamery::SendOutcome::kSent;
        if (peer) peer->Release();
        state.PauseTiming();
        std::error_code ec;
        // Removal of the received copy is untimed, and the error_code overload keeps a missing
        // file from throwing.
        std::filesystem::remove(device.dir() / "My Documents" / "big.bin", ec);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the send failed");
            break;
        }
    }
    if (obex) obex->Release();
    CoUninitialize();
    // Averaged per iteration, since lines accumulates across all of them.
    state.counters["lines"] = benchmark::Counter(double(lines) / double(state.iterations()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}
BENCHMARK(BM_PutLocalFile100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
