// jobwatch's list: the device's processes by executable file name.
#include "platform/base/text.h"
#include "platform/user/control_defs.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/process.h"
#include "platform/kernel/toolhelp.h"
#include "utilities/chorelist/switcher.h"

namespace chorelist {
namespace {

// The text after the last '\'.
const WCHAR* FileName(const WCHAR* path) {
    // The name starts as the whole path, so a path without a '\' is its own name and an empty path
    // gives an empty name; for example, \Windows\peer.exe gives peer.exe.
    const WCHAR* name = path;
    for (const WCHAR* p = path; *p; ++p)
        if (*p == u'\\') name = p + 1;
    return name;
}

}  // namespace

void RefillProcesses(HWND, HWND list, std::vector<DWORD>* processes) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS | TH32CS_SNAPNOHEAPS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    // Each process in the snapshot adds its file name to the list and its id to *processes. If the
    // snapshot fails, both are left as they were.
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FileName(entry.szExeFile)));
        if (processes) processes->push_back(entry.th32ProcessID);
    }
    CloseToolhelp32Snapshot(snapshot);
}

void TerminateProcessNamed(HWND, const std::u16string& fileName) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS | TH32CS_SNAPNOHEAPS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        // The file name is compared without case. Only the first match in snapshot order is tried,
        // whether it opens or not, so of two processes with one name at most one ends.
        if (!EqualNoCase(FileName(entry.szExeFile), fileName)) continue;
        // Only the user's own suite processes of this device open; others stay, silently.
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID)) {
            TerminateProcess(process, 0);
            CloseHandle(process);
        }
        break;
    }
    CloseToolhelp32Snapshot(snapshot);
}

}  // namespace chorelist
