// The stores: reloading every task as the tasks program does, building the
// contact rows of a search, how long a change takes to reach another
// process's window, and reading 10,000 contacts from vCard text.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/text.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/device.h"
#include "bench/seeded_device.h"
#include "platform/kernel/testing_child.h"
#include "platform/stores/poom.h"
#include "platform/stores/vcard.h"
#include "platform/user/user.h"

namespace {

// A device filled once per run by the seeding tool.
const std::filesystem::path& SeededDevice() {
    // Static, so the seeding runs once per process on the first call; each later call only points
    // the device root at it again.
    static const bench::SeededDevice seeded("stores-bench", {"--tasks", "10000", "--contacts", "10000"});
    device::SetRoot(seeded.root());
    return seeded.root();
}

// Holds one interface reference and releases it when it leaves scope; a null pointer is left
// alone.
template <class T>
struct Ref {
    T* p = nullptr;
    ~Ref() {
        if (p) p->Release();
    }
};

// Seeds the device, starts COM, creates the application, logs on and opens the folder's items, in
// that order. Logoff runs in the destructor body, before the members release items, folder and
// app, in reverse order.
struct App {
    Ref<IPOutlookApp> app;
    Ref<IFolder> folder;
    Ref<IPOutlookItemCollection> items;
    explicit App(int folderId) {
        SeededDevice();
        CoInitializeEx(nullptr, 0);
        CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                         reinterpret_cast<void**>(&app.p));
        app.p->Logon(nullptr);
        app.p->GetDefaultFolder(folderId, &folder.p);
        folder.p->get_Items(&items.p);
    }
    ~App() { app.p->Logoff(); }
};

// Takes ownership of the BSTR: copies its SysStringLen characters, so embedded nulls are kept,
// then frees it; null yields an empty string.
std::u16string Take(BSTR b) {
    std::u16string s = b ? std::u16string(b, SysStringLen(b)) : std::u16string();
    SysFreeString(b);
    return s;
}

// Count, then Item(i) and the eleven fields the task list reloads.
void BM_ReloadTenThousandTasks(benchmark::State& state) {
    // Construction and seeding happen before the loop, off the clock.
    App a(olFolderTasks);
    for (auto _ : state) {
        int count = 0;
        a.items.p->get_Count(&count);
        size_t chars = 0;
        // The collection is indexed from 1 through count.
        for (int i = 1; i <= count; ++i) {
            // Declared inside the loop, so each item's references are released before the next
            // item.
            Ref<IDispatch> item;
            Ref<ITask> t;
            if (FAILED(a.items.p->Item(i, &item.p)) ||
                FAILED(item.p->QueryInterface(IID_ITask, reinterpret_cast<void**>(&t.p))))
                continue;
            // b, d, n and f are reused as sinks, so each read value is discarded; every BSTR is
            // freed by Take before b is filled again.
            BSTR b = nullptr;
            DATE d = 0;
            long n = 0;
            VARIANT_BOOL f = 0;
            t.p->get_Categories(&b);
            // Adding up string lengths keeps the reads from being optimized away.
            chars += Take(b).size();
            t.p->get_Complete(&f);
            t.p->get_DueDate(&d);
            t.p->get_Importance(&n);
            t.p->get_IsRecurring(&f);
            t.p->get_ReminderSet(&f);
            t.p->get_StartDate(&d);
            t.p->get_ReminderTime(&d);
            t.p->get_Sensitivity(&n);
            t.p->get_Subject(&b);
            chars += Take(b).size();
            t.p->get_TeamTask(&f);
        }
        benchmark::DoNotOptimize(chars);
        state.counters["tasks"] = count;
    }
}
BENCHMARK(BM_ReloadTenThousandTasks)->Unit(benchmark::kMillisecond);

// The codec's share of an import: 10,000 cards of a file read into values.
void BM_ReadTenThousandCards(benchmark::State& state) {
    std::string text;
    // The text is built before the loop, off the clock. Every fifth card (i = 0, 5, 10 …) has a
    // Cyrillic first name, so the reader also meets non-ASCII text.
    for (int i = 0; i < state.range(0); ++i) {
        pim::ContactValues c;
        c.uid = u"card-" + Utf8ToUtf16(std::to_string(i));
        c[pim::kFirstName] = i % 5 ? u"Ann" : u"Олег";
        c[pim::kLastName] = u"Smith" + Utf8ToUtf16(std::to_string(i));
        c[pim::kCompany] = u"Company " + Utf8ToUtf16(std::to_string(i));
        c[pim::kWorkTel1] = u"555-" + Utf8ToUtf16(std::to_string(i));
        c[pim::kEmail1] = u"p" + Utf8ToUtf16(std::to_string(i)) + u"@example.org";
        text += vcard::Write(c, vcard::Version::V30);
    }
    for (auto _ : state) {
        vcard::ReadResult r;
        vformat::ReadError e;
        // A card count that differs from range(0) is also a failure.
        if (!vcard::Read(text, &r, &e) || r.contacts.size() != size_t(state.range(0)))
            return state.SkipWithError("the cards did not read");
        benchmark::DoNotOptimize(r);
    }
}
// Runs once with 1,000 cards and once with 10,000.
BENCHMARK(BM_ReadTenThousandCards)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The rows whose full name starts with "ab", with the categories of every
// contact read, as the contact list builds them.
void BM_ContactRowsWithPrefix(benchmark::State& state) {
    App a(olFolderContacts);
    const std::u16string prefix = u"ab";
    for (auto _ : state) {
        int count = 0, rows = 0;
        a.items.p->get_Count(&count);
        for (int i = 1; i <= count; ++i) {
            Ref<IDispatch> item;
            Ref<IContact> c;
            if (FAILED(a.items.p->Item(i, &item.p)) ||
                FAILED(item.p->QueryInterface(IID_IContact, reinterpret_cast<void**>(&c.p))))
                continue;
            BSTR b = nullptr;
            // The categories are read and dropped for every contact, as the list does, whether or
            // not the contact matches.
            c.p->get_Categories(&b);
            Take(b);
            long oid = 0;
            c.p->get_Oid(&oid);
            std::u16string parts[3];
            c.p->get_FirstName(&b);
            parts[0] = Take(b);
            c.p->get_MiddleName(&b);
            parts[1] = Take(b);
            c.p->get_LastName(&b);
            parts[2] = Take(b);
            // A space is added only after a non-empty part: "Ann", "", "Lee" gives "Ann Lee", not
            // "Ann  Lee".
            std::u16string full = parts[0];
            for (int k = 1; k < 3; ++k) {
                if (!parts[k - 1].empty()) full += u' ';
                full += parts[k];
            }
            // Lowercased, then cut to two characters; a name shorter than the prefix ("a") keeps
            // its whole length and never matches.
            const std::u16string key = ToLower(full).substr(0, prefix.size());
            if (key == prefix) {
                // The company is read only for the rows that match.
                c.p->get_Company(&b);
                Take(b);
                ++rows;
            }
        }
        benchmark::DoNotOptimize(rows);
        state.counters["rows"] = rows;
    }
}
BENCHMARK(BM_ContactRowsWithPrefix)->Unit(benchmark::kMillisecond);

LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// Monotonic time in nanoseconds; the stamp the peer prints is subtracted from it directly.
int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// From just before another process's write to the notification at our window.
void BM_ChangeToNotification(benchmark::State& state) {
    App a(olFolderTasks);
    devclock::UseReal();
    WNDCLASSW wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = u"BenchWatch";
    RegisterClassW(&wc);
    HWND frame = CreateWindowExW(0, u"BenchWatch", u"Frame", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Asks for the database's notifications to be posted to frame as WM_DBNOTIFICATION messages;
    // each one must be freed with CeFreeNotification.
    CENOTIFYREQUEST req{20, frame, CEDB_EXNOTIFICATION, nullptr, 10001};
    CEGUID objectStore{};
    CEOID dbOid = 0;
    HANDLE watch = CeOpenDatabaseEx(&objectStore, &dbOid, poom::kTaskDatabase, 0, 0, &req);
    // The first record is the task that the peer keeps changing.
    const CEOID task = CeSeekDatabase(watch, CEDB_SEEK_BEGINNING, 0, nullptr);
    // A leftover fifo is removed first; opening it read-write lets the open return at once without
    // waiting for the peer.
    const std::string fifo = (SeededDevice() / "bench-fifo").string();
    ::unlink(fifo.c_str());
    ::mkfifo(fifo.c_str(), 0600);
    const int in = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    // The peer reads its input from the fifo and changes the task once for each line it receives.
    device::Child peer({std::string(SUITE_BIN_DIR) + "/store-seed", "--device", SeededDevice().string(),
                        "--change-loop", std::to_string(task)},
                       fifo);
    // Waits until the peer is set up, so the start-up is not counted.
    peer.WaitForLine("ready");
    std::vector<double> latencies;
    for (auto _ : state) {
        [[maybe_unused]] ssize_t w = ::write(in, "\n", 1);
        MSG msg;
        // Other messages are taken from the queue without being dispatched until the notification
        // arrives.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0 && msg.message != WM_DBNOTIFICATION) {}
        const int64_t arrived = NowNs();
        CeFreeNotification(&req, reinterpret_cast<CENOTIFICATION*>(msg.lParam));
        std::string line;
        while (peer.ReadLine(&line) && line.rfind("changed ", 0) != 0) {}
        // The 8 characters of "changed " are skipped, leaving the peer's stamp; a stamp of
        // 1,000,000 ns with an arrival of 3,500,000 gives 2.5 ms.
        const int64_t before = std::atoll(line.c_str() + 8);
        const double seconds = double(arrived - before) / 1e9;
        latencies.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
    }
    std::sort(latencies.begin(), latencies.end());
    // With 200 samples this picks index 100, the upper of the two middle values.
    if (!latencies.empty()) state.counters["median_ms"] = latencies[latencies.size() / 2];
    ::close(in);
    peer.Kill();
    CloseHandle(watch);
    DestroyWindow(frame);
}
BENCHMARK(BM_ChangeToNotification)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
