// The Open dialog on a folder of 1,000 files: from the call to the listed
// and painted dialog, closed again (goal: under 50 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/base/text.h"
#include "platform/display/harness.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/testing.h"
#include "platform/user/commdlg.h"
#include "platform/user/testhooks.h"

namespace {

void BM_OpenDialogOnAThousandFiles(benchmark::State& state) {
    device::ScopedTempDevice device;
    CreateDirectoryW(u"\\My Documents\\Many", nullptr);
    for (int i = 0; i < 1000; ++i) {
        WCHAR name[64];
        wsprintfW(name, u"\\My Documents\\Many\\book%04d.lu", i);
        HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    display::TestHarness harness;
    user::testhooks::Uninstall();  // the real dialog
    for (auto _ : state) {
        WCHAR file[MAX_PATH] = {};
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = u"Lumo Workbook (*.lu)\0*.lu\0";
        ofn.lpstrFile = file;
        ofn.nMaxFile = MAX_PATH;
        ofn.lpstrInitialDir = u"\\My Documents\\Many";
        // Once the dialog is up, listed and painted, it is cancelled.
        harness.WhenIdle([] { PostMessageW(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0); });
        GetOpenFileNameW(&ofn);
    }
}
BENCHMARK(BM_OpenDialogOnAThousandFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
