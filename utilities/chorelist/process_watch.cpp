// The watch on the processes behind the list: one thread, waiting on their
// handles and on a change of the set, that tells the dialog when one ends.
#include <algorithm>

#include "platform/kernel/handles.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/toolhelp.h"
#include "utilities/chorelist/switcher.h"

namespace chorelist {
namespace {

// How often a process that could not be opened is looked at again.
constexpr DWORD kLookAgainMs = 100;

void CloseAll(std::vector<HANDLE>* handles) {
    for (HANDLE h : *handles) CloseHandle(h);
    handles->clear();
}

}  // namespace

ProcessWatch::ProcessWatch(HWND dialog) : dialog_(dialog), changed_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    if (changed_) thread_ = std::thread([this] { Run(); });
}

ProcessWatch::~ProcessWatch() {
    {
        std::lock_guard lock(lock_);
        stopping_ = true;
    }
    if (changed_) SetEvent(changed_);
    if (thread_.joinable()) thread_.join();
    if (changed_) CloseHandle(changed_);
}

void ProcessWatch::Watch(std::vector<DWORD> processes) {
    std::sort(processes.begin(), processes.end());
    processes.erase(std::unique(processes.begin(), processes.end()), processes.end());
    std::erase(processes, GetCurrentProcessId());
    {
        std::lock_guard lock(lock_);
        if (processes == wanted_) return;  // a repaint's refill: nothing new to watch
        wanted_ = std::move(processes);
    }
    SetEvent(changed_);
}

void ProcessWatch::Run() {
    std::vector<HANDLE> watched;
    // Listed processes that could not be opened: ones already ending when
    // this thread came to watch them (a window listed a moment before). They
    // are looked at again now and then, so their end is told too.
    std::vector<DWORD> unopened;
    for (;;) {
        {
            std::lock_guard lock(lock_);
            if (stopping_) break;
            CloseAll(&watched);
            unopened.clear();
            for (DWORD pid : wanted_) {
                if (watched.size() + 1 >= MAXIMUM_WAIT_OBJECTS) break;
                if (HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid)) watched.push_back(h);
                else unopened.push_back(pid);
            }
        }
        std::vector<HANDLE> waits{changed_};
        waits.insert(waits.end(), watched.begin(), watched.end());
        // One process ending is told once; the refill it brings gives the next set.
        for (;;) {
            const DWORD r = WaitForMultipleObjects(DWORD(waits.size()), waits.data(), FALSE,
                                                   unopened.empty() ? INFINITE : kLookAgainMs);
            if (r == WAIT_OBJECT_0) break;  // a new set, or the end
            if (r == WAIT_TIMEOUT) {
                if (std::erase_if(unopened, [](DWORD pid) { return !process::IsRunning(pid); }) > 0)
                    PostMessageW(dialog_, kMsgRefresh, 0, 0);
                continue;
            }
            if (r == WAIT_FAILED || r >= WAIT_OBJECT_0 + waits.size()) {
                WaitForSingleObject(changed_, INFINITE);  // nothing to watch until the set changes
                break;
            }
            PostMessageW(dialog_, kMsgRefresh, 0, 0);
            waits.erase(waits.begin() + ptrdiff_t(r - WAIT_OBJECT_0));
        }
    }
    CloseAll(&watched);
}

}  // namespace chorelist
