/*
 * Holds the table that maps handheld program paths to the file names of the bundle's host
 * binaries, and answers which binary a path starts and whether a process runs one. The table
 * starts as DefaultPrograms, is built on first use and is edited in place by InstallProgram and
 * UninstallProgram, all under g_mutex. Every path stored or searched first goes through Normalize,
 * and path comparisons ignore case. FindInstalledProgram widens a path into several candidates
 * before searching, and RunsSuiteBinary checks a process's executable against both the table's
 * file names and ProgramFolders.
 */
#include "platform/kernel/installed_programs.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/base/text.h"

namespace process {
namespace {

// The bundle's programs, by the paths they are installed at (and the paths
// other programs start them by).
std::vector<InstalledProgram> DefaultPrograms() {
    // Several paths can start the same binary (tasks.exe and Agendo.exe both give Agendo), and
    // Numora is found at two different paths.
    return {
        {u"\\Windows\\Lumo.exe", "Lumo"},
        {u"\\Windows\\Agendo.exe", "Agendo"},
        {u"\\Windows\\tasks.exe", "Agendo"},
        {u"\\Windows\\Addrix.exe", "Addrix"},
        {u"\\Windows\\contacts.exe", "Addrix"},
        {u"\\Windows\\Dayfold.exe", "Dayfold"},
        {u"\\Windows\\today.exe", "Dayfold"},
        {u"\\Windows\\vaultra.exe", "Vaultra"},
        {u"\\Program Files\\Numora\\Numora.exe", "Numora"},
        {u"\\Windows\\Numora.exe", "Numora"},
        {u"\\Windows\\Ovira.exe", "Ovira"},
        {u"\\Windows\\Beamery.exe", "Beamery"},
        {u"\\Windows\\Lexshift.exe", "Lexshift"},
        {u"\\Windows\\buttons.exe", "Buttons"},
        {u"\\Windows\\Contrast.exe", "Contrast"},
        {u"\\Windows\\jobwatch.exe", "jobwatch"},
        {u"\\Windows\\chorelist.exe", "Chorelist"},
        {u"\\Windows\\hivekeep.exe", "hivekeep"},
        {u"\\Windows\\purgo.exe", "Purgo"},
        {u"\\Windows\\device-reset.exe", "device-reset"},  // the emulated soft reset
    };
}

std::mutex g_mutex;
std::vector<InstalledProgram>* g_programs;  // guarded by g_mutex; made on first use

std::vector<InstalledProgram>& Programs() {
    // Allocated once and never freed; every caller below reaches it with g_mutex held.
    if (!g_programs) g_programs = new std::vector<InstalledProgram>(DefaultPrograms());
    return *g_programs;
}

// "\Windows\x.exe" from "/Windows//x.exe" or "Windows\x.exe".
std::u16string Normalize(std::u16string_view path) {
    std::u16string out;
    for (char16_t c : path) {
        if (c == u'/') c = u'\\';
        // A separator that follows another is dropped, so "a//b" and "a\/b" both keep a single
        // backslash.
        if (c == u'\\' && !out.empty() && out.back() == u'\\') continue;
        out += c;
    }
    // A relative path is rooted, so "x.exe" becomes "\x.exe"; an empty path becomes "\".
    if (out.empty() || out.front() != u'\\') out.insert(out.begin(), u'\\');
    return out;
}

}  // namespace

std::vector<std::filesystem::path> ProgramFolders() {
    std::vector<std::filesystem::path> dirs;
    // An empty SUITE_BIN_DIR counts as unset.
    if (const char* env = std::getenv("SUITE_BIN_DIR"); env && *env) dirs.emplace_back(env);
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) dirs.push_back(self.parent_path());
    return dirs;
}

bool RunsSuiteBinary(DWORD processId) {
    const pid_t pid = pid_t(processId);
    // This process counts without reading /proc. Another pid whose exe link cannot be read counts
    // as not running one.
    if (pid == ::getpid()) return true;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec) return false;
    for (const auto& program : InstalledPrograms()) {
        // The file name must equal the binary exactly, case included, and the folder must also be
        // one of ProgramFolders.
        if (exe.filename() != program.binary) continue;
        for (const auto& dir : ProgramFolders())
            if (std::filesystem::equivalent(exe.parent_path(), dir, ec)) return true;
    }
    return false;
}

std::vector<InstalledProgram> InstalledPrograms() {
    std::lock_guard lock(g_mutex);
    // Returns a copy, so callers can iterate without the lock while another thread edits the
    // table.
    return Programs();
}

void InstallProgram(std::u16string_view path, std::string_view binary) {
    std::u16string key = Normalize(path);
    std::lock_guard lock(g_mutex);
    for (auto& p : Programs()) {
        // The binary is replaced in place, so a replaced path keeps its position in the table.
        if (EqualNoCase(p.path, key)) {
            p.binary = binary;
            return;
        }
    }
    Programs().push_back({key, std::string(binary)});
}

void UninstallProgram(std::u16string_view path) {
    const std::u16string key = Normalize(path);
    std::lock_guard lock(g_mutex);
    std::erase_if(Programs(), [&](const InstalledProgram& p) { return EqualNoCase(p.path, key); });
}

std::string FindInstalledProgram(std::u16string_view path) {
    std::u16string key = Normalize(path);
    std::vector<std::u16string> candidates{key};
    // Only a path with no separator at all is also looked for under \Windows: "tasks" tries
    // "\tasks" and then "\Windows\tasks".
    bool bare = path.find_first_of(u"\\/") == std::u16string_view::npos;
    if (bare) candidates.push_back(u"\\Windows" + key);
    // When the last component has no dot, each candidate also gets ".exe": "tasks" gives "\tasks",
    // "\Windows\tasks", "\tasks.exe" and "\Windows\tasks.exe", tried in that order.
    if (key.find(u'.', key.rfind(u'\\')) == std::u16string::npos) {
        for (size_t i = 0, n = candidates.size(); i < n; ++i) candidates.push_back(candidates[i] + u".exe");
    }
    std::lock_guard lock(g_mutex);
    // Candidate order wins over table order: the path as given beats a "\Windows" or ".exe" guess,
    // even when the guess's row comes first in the table.
    for (const auto& c : candidates)
        for (const auto& p : Programs())
            if (EqualNoCase(p.path, c)) return p.binary;
    return {};
}

}  // namespace process
