// Windows of other processes of the same device root: top-level windows are
// published under the run-time folder's "windows" (remote/folder.h), and each
// publishing process listens on a socket there for posted and sent messages,
// WM_COPYDATA and "come forward". The calls of the window manager that take
// any window of the device stand on this (remote/device_windows.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/queue/messages.h"

namespace user::remote {

struct WindowInfo {
    std::u16string className;
    std::u16string title;
    RECT rect{};
    bool visible = false;
    HWND owner = nullptr;
};

// Republishes this process's top-level windows (cheap when nothing changed).
void PublishChanged();
// Looks up a window of another live process; info may be null.
bool Describe(HWND hwnd, WindowInfo* info);
// Finds a visible-or-not top-level window of another process.
HWND Find(LPCWSTR className, LPCWSTR title);
BOOL Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL Foreground(HWND hwnd);
// The window that came forward last on the device, if it still exists.
HWND ForegroundAnywhere();
// Top-level windows of the device's other live processes.
std::vector<HWND> AllOtherTopLevel();
// Every top-level window of the device, front to back: the foreground
// process's first, then ours, then the others'.
std::vector<HWND> DesktopOrder();
// Hot keys: this process's are published beside its windows, so a key
// pressed in one process reaches the window of another that registered it.
void PublishHotKeys();
// The window and id of another live process's hot key; false when none.
bool FindHotKey(UINT modifiers, UINT vk, HWND* hwnd, int* id);
// Other per-process tables kept beside the windows (<pid>.<kind>: "keys",
// "tray"): this process's is rewritten whole; the others' are read from
// live processes only, each with its pid, in the order of the pids.
void PublishTable(const char* kind, const std::string& text);
struct Table {
    long pid = 0;
    std::string text;
};
std::vector<Table> OtherTables(const char* kind);
// Changes whenever a process of the device published anything (or went away
// cleanly): a cheap test of whether the tables are worth reading again.
uint64_t PublishedStamp();
// Why this process's windows could not be published (empty when they were):
// others then cannot find them or send to them.
std::string PublishError();
// Private messages (WM_USER and above) reach a window of ours from another
// process only when the window accepts them from outside: the few a program
// exchanges with others, whose handlers read the arguments as numbers. A
// control's own messages take and fill pointers into this process, so no
// control accepts any; of the system's messages, only those whose arguments
// are numbers or handles get in (WM_COPYDATA with its data copied).
// What a window accepts goes with the window. A window may accept a private
// message of its own below WM_USER too (Lumo's 0x3FF), never one of the
// system's messages that carry pointers.
void AcceptFromOutside(HWND hwnd, UINT msg);
void AcceptNothingFromOutside(HWND hwnd);
bool AcceptsFromOutside(HWND hwnd, UINT msg);
// Reads one request from a connected socket and carries it out, answering a
// send: what the listener does for each connection (tests and fuzzing hand
// it bytes directly).
void ServeConnection(int fd);
// Stops listening and withdraws the publication, forgetting a failure (tests, exit).
void Shutdown();

}  // namespace user::remote
