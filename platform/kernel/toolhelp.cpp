/*
 * Keeps one registration file per process in the device's run-time folder and builds process
 * snapshots from those files. WriteRegistration records the process's kernel start time, a start
 * order and its handheld path. ReadRegistration checks each file against /proc before using it: it
 * deletes files of ended processes or reused ids and hides processes of other users and binaries.
 * RegisteredProcesses gathers the checked entries in start order, CreateToolhelp32Snapshot freezes
 * that list into a handle object, and Process32FirstW/NextW walk it with a cursor kept in the
 * object. IsRunning, SameUser and UsesDevice each answer one question from /proc.
 */
#include "platform/kernel/toolhelp.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/installed_programs.h"

namespace process {
namespace {

namespace fs = std::filesystem;

// A registration file: "<start time> <start order>\n<handheld path, UTF-8>".
// The start time (the kernel's, in clock ticks since boot) tells a live
// process from a later one given the same id.
constexpr size_t kMaxRegistrationBytes = 4096;

// Readers and writers share this folder; only files named by a decimal id are read as
// registrations.
fs::path RegistrationDir() { return device::RuntimeDir() / "processes"; }

// The three /proc/<pid>/stat fields the checks use; each keeps its zero when the line is too
// short.
struct ProcStat {
    char state = 0;
    DWORD parent = 0;
    unsigned long long startTime = 0;
};

// A zombie ('Z') or a process being torn down ('X', 'x') has ended, once its
// last thread has: a killed process's first thread may be a zombie while its
// others still hold its files and locks (the task folder lists those).
bool Ended(DWORD pid, const ProcStat& stat) {
    // Any other state, such as running, sleeping or stopped, counts as not ended without reading
    // the task folder.
    if (stat.state != 'Z' && stat.state != 'X' && stat.state != 'x') return false;
    std::error_code ec;
    const std::string self = std::to_string(pid);
    // A listed thread other than the first keeps the process counted as running. An unreadable
    // task folder ends the loop, and the process counts as ended.
    for (fs::directory_iterator it(fs::path("/proc") / self / "task", ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (it->path().filename() != self) return false;
    return true;
}

// Fields 3 (state), 4 (parent) and 22 (start time) of /proc/<pid>/stat; the
// command name (field 2) may hold anything, so fields are counted from its
// closing ')'.
bool ReadProcStat(DWORD pid, ProcStat* out) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    // Uses rfind because a command name such as "a) b" holds a ')' of its own; the last one closes
    // the name.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // Ends early and returns false when the line has fewer than 22 fields.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 3) out->state = field.empty() ? 0 : field[0];
        if (i == 4) out->parent = DWORD(std::strtoul(field.c_str(), nullptr, 10));
        if (i == 22) {
            out->startTime = std::strtoull(field.c_str(), nullptr, 10);
            return true;
        }
    }
    return false;
}

struct Registration {
    DWORD pid = 0;
    unsigned long long startTime = 0;
    long long order = 0;
    std::u16string path;
};

// The registration of `pid`, checked: false when there is none, it is
// malformed, or the process it names has ended (its file is then removed).
bool ReadRegistration(DWORD pid, Registration* out, ProcStat* stat) {
    const fs::path file = RegistrationDir() / std::to_string(pid);
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // Reads at most one byte past the limit, so a file longer than kMaxRegistrationBytes shows as
    // too long without being read in full.
    std::string text(kMaxRegistrationBytes + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    const size_t nl = text.find('\n');
    // A file over the limit, or with no newline and so no path part, is refused but left on disk.
    if (text.size() > kMaxRegistrationBytes || nl == std::string::npos) return false;
    // The first line must begin with two integers; "1234 56\n..." gives start time 1234 and order
    // 56.
    if (std::sscanf(text.c_str(), "%llu %lld", &out->startTime, &out->order) != 2) return false;
    out->pid = pid;
    out->path = Utf8ToUtf16(std::string_view(text).substr(nl + 1));
    // A missing stat, a different start time (the id now belongs to a later process) or an ended
    // process make the file stale. It is removed at once, so every read also cleans up.
    if (!ReadProcStat(pid, stat) || stat->startTime != out->startTime || Ended(pid, *stat)) {
        std::error_code ec;
        fs::remove(file, ec);  // ended, or its id went to another process
        return false;
    }
    // A live process of another user or binary is refused, but its file is kept.
    return SameUser(pid) && RunsSuiteBinary(pid);
}

// Writes a registration beside its place and moves it there: replacing what
// is there, or only when nothing is.
void WriteRegistration(DWORD pid, std::u16string_view path, long long order, bool replace) {
    ProcStat stat;
    // Without a readable stat there is no start time to record, so nothing is written.
    if (!ReadProcStat(pid, &stat)) return;
    std::error_code ec;
    fs::create_directories(RegistrationDir(), ec);
    const fs::path file = RegistrationDir() / std::to_string(pid);
    // The temporary name starts with ".new", which RegisteredProcesses skips as not a number. It
    // sits in the same folder, so rename and link stay within one file system.
    std::string tmpl = (RegistrationDir() / (".new" + std::to_string(pid) + ".XXXXXX")).string();
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return;
    // Records the start time read now, so a later reader can tell this process from a later one
    // that reuses its id.
    const std::string text = std::to_string(stat.startTime) + " " + std::to_string(order) + "\n" + Utf16ToUtf8(path);
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    // In every case except a successful rename, the temporary name is unlinked afterwards; after a
    // successful link, the registration lives on under the final name.
    if (written) {
        if (replace) {
            // rename replaces any existing file in one step. On success the temporary name is
            // already gone, so the return skips the unlink.
            if (::rename(tmpl.c_str(), file.c_str()) == 0) return;
        } else {
            // A valid registration is left alone. Otherwise link creates the file only when none
            // exists; if a file appeared in between and still fails the check, rename overwrites
            // it.
            Registration old;
            ProcStat oldStat;
            // A stale file of an ended process with the same id is replaced.
            if (!ReadRegistration(pid, &old, &oldStat) && ::link(tmpl.c_str(), file.c_str()) != 0 &&
                !ReadRegistration(pid, &old, &oldStat))
                ::rename(tmpl.c_str(), file.c_str());
        }
    }
    ::unlink(tmpl.c_str());
}

// The entries of one snapshot.
class SnapshotObject : public kernel::Object {
public:
    // The list is fixed when the snapshot is taken; processes that start or end later do not
    // change it.
    explicit SnapshotObject(std::vector<DeviceProcess> list)
        : kernel::Object(kernel::ObjectKind::Snapshot), processes(std::move(list)) {}
    const std::vector<DeviceProcess> processes;
    // Cursor for Process32NextW. Process32FirstW resets it, so a snapshot can be walked again.
    size_t next = 0;
};

BOOL Fill(HANDLE snapshot, LPPROCESSENTRY32W entry, bool first) {
    auto s = kernel::Lookup<SnapshotObject>(snapshot, kernel::ObjectKind::Snapshot);
    if (!s) return FALSE;
    // A short size is refused before the cursor moves, so a retry with the right size still gets
    // the same entry.
    if (!entry || entry->dwSize < sizeof(PROCESSENTRY32W)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (first) s->next = 0;
    if (s->next >= s->processes.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    const DeviceProcess& p = s->processes[s->next++];
    // The caller's dwSize survives the clearing; every field not set below reads 0.
    const DWORD size = entry->dwSize;
    *entry = {};
    entry->dwSize = size;
    entry->cntUsage = 1;
    entry->th32ProcessID = p.pid;
    entry->cntThreads = 1;
    entry->th32ParentProcessID = p.parent;
    // Longer paths are cut to MAX_PATH - 1 units, so the terminator always fits.
    const size_t n = std::min(p.path.size(), size_t(MAX_PATH - 1));
    std::copy_n(p.path.begin(), n, entry->szExeFile);
    entry->szExeFile[n] = 0;
    return TRUE;
}

}  // namespace

bool SameUser(DWORD pid) {
    struct stat st;
    // The owner of the /proc/<pid> folder stands for the process's user; a process that has
    // vanished fails stat and counts as another user.
    return ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 && st.st_uid == ::getuid();
}

bool IsRunning(DWORD pid) {
    // 0 and ids above 0x7FFFFFFF are not valid pid_t values. kill with signal 0 only probes: ESRCH
    // means no such process, while EPERM still means one exists.
    if (pid == 0 || pid > 0x7FFFFFFF || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)) return false;
    ProcStat stat;
    // A process whose stat cannot be read counts as running; only a readable zombie or dying
    // state, with no thread but the first left, rules it out.
    return !ReadProcStat(pid, &stat) || !Ended(pid, stat);
}

bool UsesDevice(DWORD pid) {
    // The trailing slashes keep a sibling folder from matching: with a system folder /d/sys, an
    // open file /d/sys2/f does not count.
    const std::string prefixes[] = {device::SystemDir().native() + "/", device::RuntimeDir().native() + "/"};
    std::error_code ec;
    fs::directory_iterator it(fs::path("/proc") / std::to_string(pid) / "fd", ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(it->path(), linkError);
        // Descriptors that close or cannot be read between listing and reading are skipped.
        if (linkError) continue;
        for (const std::string& prefix : prefixes)
            if (target.native().compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

long long StartOrderNow() {
    // Steady-clock nanoseconds never go backwards, so a later call gives a later order.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::vector<DeviceProcess> RegisteredProcesses() {
    std::vector<std::pair<long long, DeviceProcess>> found;
    std::error_code ec;
    for (fs::directory_iterator it(RegistrationDir(), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        char* end = nullptr;
        const unsigned long pid = std::strtoul(name.c_str(), &end, 10);
        // Skips names that are empty, not wholly decimal (such as the ".new" temporary files), 0,
        // or beyond the pid range.
        if (name.empty() || *end || pid == 0 || pid > 0x7FFFFFFF) continue;
        Registration r;
        ProcStat stat;
        if (!ReadRegistration(DWORD(pid), &r, &stat)) continue;
        found.push_back({r.order, {r.pid, stat.parent, std::move(r.path)}});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        // Equal start orders fall back to the lower pid, so entries with the same order keep the
        // same relative order in every snapshot.
        return a.first != b.first ? a.first < b.first : a.second.pid < b.second.pid;
    });
    std::vector<DeviceProcess> list;
    list.reserve(found.size());
    for (auto& f : found) list.push_back(std::move(f.second));
    return list;
}

bool IsRegistered(DWORD pid) {
    Registration r;
    ProcStat stat;
    return ReadRegistration(pid, &r, &stat);
}

void RegisterChild(DWORD pid, std::u16string_view path, long long startOrder) {
    // Replaces unconditionally, so the launcher's path wins over any the child wrote for itself.
    WriteRegistration(pid, path, startOrder, true);
}

void RegisterSelf() {
    const DWORD self = DWORD(::getpid());
    std::error_code ec;
    // Programs are matched by file name only; the binary's folder plays no part.
    const std::string binary = fs::read_symlink("/proc/self/exe", ec).filename().string();
    if (ec) return;
    for (const InstalledProgram& program : InstalledPrograms()) {
        if (program.binary != binary) continue;
        // replace is false, so a registration the launcher already wrote is kept.
        WriteRegistration(self, program.path, StartOrderNow(), false);
        return;
    }
}

}  // namespace process

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
    // Only the TH32CS_SNAPPROCESS bit is required. Other bits, such as TH32CS_SNAPNOHEAPS, are
    // ignored, and any request without it is refused.
    if (!(flags & TH32CS_SNAPPROCESS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Fill looks the object up by kind Snapshot, so a handle of another kind is refused there.
    return kernel::InsertObject(std::make_shared<process::SnapshotObject>(process::RegisteredProcesses()));
}

BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry) { return process::Fill(snapshot, entry, true); }
BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry) { return process::Fill(snapshot, entry, false); }

BOOL CloseToolhelp32Snapshot(HANDLE snapshot) {
    // RemoveHandle fails for a handle already closed or of another kind, so a second close returns
    // FALSE.
    if (!kernel::RemoveHandle(snapshot, kernel::ObjectKind::Snapshot)) return FALSE;
    return TRUE;
}
