// Process snapshots of the device: the bundle's programs of this device and
// this user, in the order they started, each with the handheld path it was
// started by.
//
// Every program registers at start (windowless ones too): the launcher
// registers each child with the path it was asked to start, and a program
// started some other way (from a desktop shell, a test) registers itself
// with its binary's path in the table of installed programs. Registrations
// live in "processes" of the run-time folder (device::RuntimeDir), one file
// per process, and each is checked against the live process (same user,
// same start) whenever it is read, so an ended process or a reused id never
// shows. Host processes never appear.
#pragma once
#include <string>
#include <vector>

#include "platform/base/types.h"

constexpr DWORD TH32CS_SNAPPROCESS = 0x00000002;
constexpr DWORD TH32CS_SNAPNOHEAPS = 0x40000000;  // accepted; no heaps are listed anyway

struct PROCESSENTRY32W {
    DWORD dwSize;  // set by the caller to sizeof(PROCESSENTRY32W)
    DWORD cntUsage;
    DWORD th32ProcessID;
    ULONG_PTR th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    WCHAR szExeFile[MAX_PATH];  // the handheld path the process was started by
    DWORD th32MemoryBase;
    DWORD th32AccessKey;
};
using PROCESSENTRY32 = PROCESSENTRY32W;
using LPPROCESSENTRY32W = PROCESSENTRY32W*;

// A snapshot of the device's processes (TH32CS_SNAPPROCESS; the process id is
// ignored); INVALID_HANDLE_VALUE with ERROR_INVALID_PARAMETER for other kinds.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// The first and next process of a snapshot; FALSE with ERROR_NO_MORE_FILES
// past the last, ERROR_INVALID_PARAMETER when dwSize is too small.
BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry);
BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry);
inline BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32W entry) { return Process32FirstW(snapshot, entry); }
inline BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32W entry) { return Process32NextW(snapshot, entry); }
BOOL CloseToolhelp32Snapshot(HANDLE snapshot);

namespace process {

// One registered process.
struct DeviceProcess {
    DWORD pid = 0;
    DWORD parent = 0;
    std::u16string path;  // handheld path it was started by
};

// The live registered processes of this device and user, in start order.
std::vector<DeviceProcess> RegisteredProcesses();
// True when `pid` is a live registered process of this device and user.
bool IsRegistered(DWORD pid);

// Registers a child the launcher started with `path` (replacing what the
// child may have registered itself).
void RegisterChild(DWORD pid, std::u16string_view path, long long startOrder);
// Registers this process with its binary's table path, unless the launcher
// registered it already; nothing for a binary that is not installed.
void RegisterSelf();
// The clock registrations are ordered by (monotonic, device-wide).
long long StartOrderNow();

// True when `pid` runs as this process's user.
bool SameUser(DWORD pid);
// True while process `pid` runs. One that has ended but that its parent has
// not yet collected (a zombie) has ended: it runs nothing and holds nothing.
bool IsRunning(DWORD pid);
// True when `pid` holds a file open in this device's own folder (every
// program of the device does, through the registry or its windows).
bool UsesDevice(DWORD pid);

}  // namespace process
