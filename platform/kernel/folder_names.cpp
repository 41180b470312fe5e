#include "platform/kernel/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/text.h"

namespace device::folder_names {
namespace {

constexpr char16_t kSystemName16[] = u".system";
// Bounds on what is kept: folders watched at once, and names per folder
// (a larger folder is read at each lookup instead).
constexpr size_t kMaxFolders = 32;
constexpr size_t kMaxNames = 1 << 16;
constexpr uint32_t kWatched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;

std::u16string Fold(std::string_view name) { return ToLower(Utf8ToUtf16(name)); }

// Spellings by folded name; a set keeps them lowest first.
using Names = std::unordered_map<std::u16string, std::set<std::string>>;

struct Folder {
    dev_t dev = 0;
    ino_t ino = 0;
    int wd = -1;
    uint64_t used = 0;  // when it was last looked in, for eviction
    Names names;
};

struct State {
    std::mutex mutex;
    pid_t pid = 0;
    int fd = -1;               // the inotify instance
    bool unavailable = false;  // no instance to be had: every lookup reads its folder
    uint64_t clock = 0;
    std::vector<std::unique_ptr<Folder>> folders;
    // Folders read lately without being kept (device, inode), oldest first.
    std::vector<std::pair<dev_t, ino_t>> readLately;
};

// A folder is kept from its second read on: a program that looks up a name
// or two never takes an inotify instance, of which a user has few (128 by
// default).
constexpr size_t kReadLately = 8;
bool ReadBefore(State& s, const struct stat& st) {
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    for (const auto& seen : s.readLately)
        if (seen == id) return true;
    if (s.readLately.size() == kReadLately) s.readLately.erase(s.readLately.begin());
    s.readLately.push_back(id);
    return false;
}

// Never destroyed: files are opened from static destructors too.
State& S() {
    static State* s = new State;
    return *s;
}

// Reads every name of the folder open as `dir` into `names`; false when it
// cannot be read or holds more than `limit` names.
bool ReadFolder(int dir, Names* names, size_t limit) {
    const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    size_t count = 0;
    bool fits = true;
    while (dirent* e = ::readdir(d)) {
        std::string_view entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        if (++count > limit) {
            fits = false;
            break;
        }
        (*names)[Fold(entry)].emplace(entry);
    }
    ::closedir(d);
    return fits;
}

Match Lookup(const Names& names, std::u16string_view name, bool atRoot, std::string* found) {
    auto it = names.find(ToLower(name));
    if (it == names.end()) return Match::kMissing;
    for (const std::string& spelling : it->second) {
        if (atRoot && EqualNoCase(Utf8ToUtf16(spelling), kSystemName16)) continue;
        *found = spelling;
        return Match::kFound;
    }
    return Match::kMissing;
}

// A lookup without memory: the whole folder is read, bounded only by the folder.
Match ReadAndFind(int dir, std::u16string_view name, bool atRoot, std::string* found) {
    Names names;
    if (!ReadFolder(dir, &names, SIZE_MAX)) return Match::kUnread;
    return Lookup(names, name, atRoot, found);
}

void Drop(State& s, size_t index, bool removeWatch) {
    if (removeWatch) inotify_rm_watch(s.fd, s.folders[index]->wd);
    s.folders.erase(s.folders.begin() + std::ptrdiff_t(index));
}

void DropAll(State& s) {
    while (!s.folders.empty()) Drop(s, s.folders.size() - 1, true);
}

Folder* ByWatch(State& s, int wd, size_t* index) {
    for (size_t i = 0; i < s.folders.size(); ++i)
        if (s.folders[i]->wd == wd) {
            *index = i;
            return s.folders[i].get();
        }
    return nullptr;
}

// Applies every change reported so far to the folders kept.
void Drain(State& s) {
    alignas(inotify_event) char buf[16 * 1024];
    for (;;) {
        ssize_t n = ::read(s.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nothing more (EAGAIN)
        for (size_t at = 0; at + sizeof(inotify_event) <= size_t(n);) {
            inotify_event ev;
            std::memcpy(&ev, buf + at, sizeof ev);
            const char* nameBytes = buf + at + sizeof ev;
            at += sizeof ev + ev.len;
            if (ev.mask & IN_Q_OVERFLOW) {
                DropAll(s);  // changes were lost: start again from the folders
                continue;
            }
            size_t index = 0;
            Folder* f = ByWatch(s, ev.wd, &index);
            if (!f) continue;
            if (ev.mask & (IN_IGNORED | IN_DELETE_SELF)) {
                Drop(s, index, !(ev.mask & IN_IGNORED));
                continue;
            }
            if (ev.len == 0) continue;
            const std::string name(nameBytes, strnlen(nameBytes, ev.len));
            if (ev.mask & (IN_CREATE | IN_MOVED_TO)) {
                f->names[Fold(name)].insert(name);
            } else if (ev.mask & (IN_DELETE | IN_MOVED_FROM)) {
                auto it = f->names.find(Fold(name));
                if (it != f->names.end()) {
                    it->second.erase(name);
                    if (it->second.empty()) f->names.erase(it);
                }
            }
        }
    }
}

// A forked child starts from nothing: it must not read its parent's events.
void ForgetParent(State& s) {
    const pid_t pid = ::getpid();
    if (s.pid == pid) return;
    if (s.fd >= 0) ::close(s.fd);  // the child's copy only
    s.fd = -1;
    s.folders.clear();
    s.readLately.clear();
    s.unavailable = false;
    s.pid = pid;
}

// The instance of this process, made when first needed.
bool Ready(State& s) {
    if (s.fd < 0 && !s.unavailable) {
        s.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        s.unavailable = s.fd < 0;
    }
    return s.fd >= 0;
}

// Starts keeping the folder open as `dir` (device and inode as given). The
// watch is placed before the folder is read, so a change made meanwhile is
// in the events drained after the read. Null when the folder cannot be kept.
Folder* Keep(State& s, int dir, const struct stat& st) {
    if (s.folders.size() >= kMaxFolders) {
        size_t oldest = 0;
        for (size_t i = 1; i < s.folders.size(); ++i)
            if (s.folders[i]->used < s.folders[oldest]->used) oldest = i;
        Drop(s, oldest, true);
    }
    // inotify takes a path: the descriptor's own names the folder it holds.
    const std::string held = "/proc/self/fd/" + std::to_string(dir);
    const int wd = inotify_add_watch(s.fd, held.c_str(), kWatched);
    if (wd < 0) return nullptr;
    size_t index = 0;
    if (ByWatch(s, wd, &index)) return nullptr;  // kept already under another identity: read it anew
    auto folder = std::make_unique<Folder>();
    folder->dev = st.st_dev;
    folder->ino = st.st_ino;
    folder->wd = wd;
    if (!ReadFolder(dir, &folder->names, kMaxNames)) {
        inotify_rm_watch(s.fd, wd);
        return nullptr;
    }
    s.folders.push_back(std::move(folder));
    return s.folders.back().get();
}

}  // namespace

Match Find(const std::filesystem::path& dir, std::u16string_view name, bool atRoot, std::string* found) {
    const int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Match::kUnread;
    const Match match = Find(fd, name, atRoot, found);
    ::close(fd);
    return match;
}

Match Find(int dir, std::u16string_view name, bool atRoot, std::string* found) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    ForgetParent(s);
    struct stat st;
    if (::fstat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return ReadAndFind(dir, name, atRoot, found);
    if (s.fd >= 0) Drain(s);
    Folder* folder = nullptr;
    for (const auto& f : s.folders)
        if (f->dev == st.st_dev && f->ino == st.st_ino) folder = f.get();
    if (!folder) {
        if (!ReadBefore(s, st) || !Ready(s)) return ReadAndFind(dir, name, atRoot, found);
        folder = Keep(s, dir, st);
        if (!folder) return ReadAndFind(dir, name, atRoot, found);
        Drain(s);  // what changed while it was read
        // The drain may have dropped it again (removed meanwhile).
        size_t index = 0;
        if (!ByWatch(s, folder->wd, &index)) return ReadAndFind(dir, name, atRoot, found);
    }
    folder->used = ++s.clock;
    return Lookup(folder->names, name, atRoot, found);
}

}  // namespace device::folder_names
