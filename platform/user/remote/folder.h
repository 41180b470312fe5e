// The folder where the device's processes publish their windows, and its
// files. Under "windows" of the run-time folder (device::RuntimeDir) each
// process that has top-level windows keeps
//   <pid>.lock  held with an exclusive lock for the life of the process, so
//               others can tell a live publisher from a leftover;
//   <pid>.win   its top-level windows, one per line (rewritten whole, by rename);
//   <pid>.sock  a stream socket (mode 0600) taking one request per connection,
//               from processes of this user only;
//   <pid>.keys  its hot keys, and <pid>.tray its notification-area icons.
// "foreground" names the window that came forward last; "stamp" (a u64,
// little-endian) counts the publications, so a reader can tell cheaply
// whether anything changed since it last looked.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/user/remote/remote.h"

namespace user::remote {

std::filesystem::path Folder();

// Whether the process that published under pid is still alive: it holds its
// lock file. A leftover gets cleaned away.
bool Alive(const std::filesystem::path& dir, long pid);
// Removes a process's files, its lock last.
void RemoveFilesOf(const std::filesystem::path& dir, long pid);
// Counts one more publication in the folder's stamp.
void BumpStamp(const std::filesystem::path& dir);
uint64_t ReadStamp(const std::filesystem::path& dir);
bool WriteAtomically(const std::filesystem::path& file, const std::string& text);
void WriteForeground(const std::filesystem::path& dir, HWND hwnd);
HWND ReadForeground(const std::filesystem::path& dir);

// A line of a .win file, and the lines of one as read back (checked: the
// file is another process's).
struct Entry {
    uint64_t hwnd = 0;
    WindowInfo info;
};
std::string WindowLine(uint64_t hwnd, const WindowInfo& info);
std::vector<Entry> ReadPublished(const std::filesystem::path& file);

}  // namespace user::remote
