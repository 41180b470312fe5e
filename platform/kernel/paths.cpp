#include "platform/kernel/paths.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/kernel/folder_names.h"

namespace device {
namespace {

constexpr char kSystemName[] = ".system";
constexpr char16_t kSystemName16[] = u".system";
constexpr char16_t kStorageCard[] = u"Storage Card";
constexpr char16_t kMyDocuments[] = u"My Documents";

// Mapped folders: the top-level names that may stand for a host folder of
// their own, each with the variable through which started programs inherit
// the mapping (null: this process only). A row here and a MapFolder call are
// all a new mapping needs.
struct MappingRow {
    const char16_t* name;
    const char* environment;
};
constexpr MappingRow kMappingRows[] = {
    {kStorageCard, "DEVICE_CARD"},
    {kMyDocuments, "DEVICE_DOCUMENTS"},
};

struct Mapping {
    std::u16string name;
    std::filesystem::path host;  // canonical; empty: the device's own folder
};

// The folders of the host mapped under names of their own (MapHostFolder),
// which started programs inherit through one variable: per folder, the
// name's and then the path's length in bytes, each followed by ':' and the
// bytes themselves, so that any path the host allows travels unchanged.
constexpr char kHostFoldersVariable[] = "DEVICE_HOST_FOLDERS";

std::mutex g_mappingMutex;
std::vector<Mapping> g_mappings;  // the names mapped in this process
bool g_environmentRead = false;   // the variables of kMappingRows were taken in

constexpr size_t kMaxPathUnits = 32767;

bool Fail(DWORD code) {
    SetLastError(code);
    return false;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsValidComponent(std::u16string_view c) {
    for (char16_t ch : c) {
        if (ch < 0x20) return false;
        switch (ch) {
            case u'<':
            case u'>':
            case u':':
            case u'"':
            case u'|':
            case u'?':
            case u'*': return false;
            default: break;
        }
    }
    return true;
}

// The path relative to the root, or nothing when it lies outside.
bool RelativeToRoot(const std::filesystem::path& host, std::filesystem::path* rel) {
    std::filesystem::path r = host.lexically_normal().lexically_relative(Root());
    if (r.empty() || *r.begin() == "..") return false;
    *rel = r;
    return true;
}

bool IsSystemName(std::string_view name) { return EqualNoCase(Utf8ToUtf16(name), kSystemName16); }

// True when `inner` is `outer` or lies inside it, taken lexically.
bool Within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    if (outer.empty()) return false;
    const std::filesystem::path rel = inner.lexically_normal().lexically_relative(outer);
    return !rel.empty() && *rel.begin() != "..";
}

bool IsPlainFolderName(std::u16string_view name) {
    return !name.empty() && name != u"." && name != u".." && IsValidComponent(name) &&
           name.find_first_of(u"\\/") == std::u16string_view::npos && !EqualNoCase(name, kSystemName16);
}

// Why `dir` cannot stand for a device folder, or empty, with its canonical
// form in *canon. A folder inside the device folder would let the device's
// own state be reached under a second name. One that holds the device folder
// is refused unless `mayHoldRoot`: the device's folder is then never reached
// through the mapping (InsideMapping).
std::string MappingRefusal(const std::filesystem::path& dir, std::filesystem::path* canon, bool mayHoldRoot = false) {
    std::error_code ec;
    *canon = std::filesystem::canonical(dir, ec);
    if (ec || !std::filesystem::is_directory(*canon, ec)) return dir.string() + " is not a folder";
    const std::filesystem::path& root = Root();
    if (root.empty()) return "there is no device folder";
    if (Within(*canon, root)) return dir.string() + " lies inside the device folder";
    if (!mayHoldRoot && Within(root, *canon)) return dir.string() + " holds the device folder or lies inside it";
    return {};
}

// True when `host` lies in the mapped folder `m` and not in the device
// folder, which a mapped folder may hold (a document in the home folder) but
// never leads into.
bool InsideMapping(const std::filesystem::path& host, const Mapping& m) {
    return Within(host, m.host) && !Within(host, Root());
}

const MappingRow* RowOf(std::u16string_view name) {
    for (const MappingRow& r : kMappingRows)
        if (EqualNoCase(r.name, name)) return &r;
    return nullptr;
}

bool LStat(const std::filesystem::path& p, struct stat* st);
bool FindEntry(const std::filesystem::path& dir, std::u16string_view name, bool atRoot, std::string* found);

// True when the device leaves the top-level name free for a folder of the
// host: no card and none of a device's own folders has it, and the device has
// no entry by it but an empty folder (which a mapping may stand over: older
// runs left one behind). Mappings are the caller's to check.
bool DeviceLeavesNameFree(std::u16string_view name) {
    if (!IsPlainFolderName(name) || RowOf(name) || IsCardName(name)) return false;
    for (const char* own : {"Windows", "My Documents", "Program Files", "Flash Disk"})
        if (EqualNoCase(name, Utf8ToUtf16(own))) return false;
    std::string entry;
    const std::filesystem::path& root = Root();
    if (!FindEntry(root, name, true, &entry)) return true;
    std::error_code ec;
    struct stat st;
    return LStat(root / entry, &st) && S_ISDIR(st.st_mode) && std::filesystem::is_empty(root / entry, ec);
}

// kHostFoldersVariable's value for the host folders among `mappings`.
std::string EncodeHostFolders(const std::vector<Mapping>& mappings) {
    std::string out;
    for (const Mapping& m : mappings) {
        if (RowOf(m.name)) continue;
        const std::string name = Utf16ToUtf8(m.name);
        out += std::to_string(name.size()) + ':' + name;
        out += std::to_string(m.host.native().size()) + ':' + m.host.native();
    }
    return out;
}

// The next length-counted field of kHostFoldersVariable's value at *pos;
// false when the value ends or is malformed there.
bool NextField(std::string_view text, size_t* pos, std::string* field) {
    size_t length = 0, i = *pos;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        length = length * 10 + size_t(text[i] - '0');
        if (length > text.size()) return false;
    }
    if (i == *pos || i >= text.size() || text[i] != ':' || length > text.size() - i - 1) return false;
    *field = std::string(text.substr(i + 1, length));
    *pos = i + 1 + length;
    return true;
}

// Takes in, once per process, the mappings that started programs inherit.
// The caller holds g_mappingMutex.
void ReadInheritedMappings() {
    if (g_environmentRead) return;
    g_environmentRead = true;
    for (const MappingRow& row : kMappingRows) {
        const char* env = std::getenv(row.environment);
        std::filesystem::path canon;
        if (env && *env && MappingRefusal(env, &canon).empty()) g_mappings.push_back({row.name, canon});
    }
    // The host folders the starting program mapped: each is checked as
    // MapHostFolder checks it, and one that no longer passes is left out.
    const char* env = std::getenv(kHostFoldersVariable);
    const std::string_view text = env ? env : "";
    std::string name8, path;
    for (size_t pos = 0; pos < text.size() && g_mappings.size() < 100;) {
        if (!NextField(text, &pos, &name8) || !NextField(text, &pos, &path)) break;
        const std::u16string name = Utf8ToUtf16(name8);
        std::filesystem::path canon;
        const bool taken = std::any_of(g_mappings.begin(), g_mappings.end(),
                                       [&](const Mapping& m) { return EqualNoCase(m.name, name) || m.host == path; });
        if (taken || Utf16ToUtf8(name) != name8 || path.empty() || path.front() != '/' || !DeviceLeavesNameFree(name) ||
            !MappingRefusal(path, &canon, true).empty() || canon != path)
            continue;
        g_mappings.push_back({name, canon});
    }
}

std::vector<Mapping> Mappings() {
    std::lock_guard lock(g_mappingMutex);
    ReadInheritedMappings();
    return g_mappings;
}

// The mapping whose host folder holds `host` (the deepest, should one lie
// inside another), with the path relative to it; null when none does.
std::optional<Mapping> MappingHolding(const std::filesystem::path& host, std::filesystem::path* rel) {
    std::optional<Mapping> best;
    for (Mapping& m : Mappings()) {
        if (!InsideMapping(host, m)) continue;
        if (best && !Within(m.host, best->host)) continue;
        best = std::move(m);
    }
    if (best) *rel = host.lexically_normal().lexically_relative(best->host);
    return best;
}

bool LStat(const std::filesystem::path& p, struct stat* st) { return ::lstat(p.c_str(), st) == 0; }

// The entry of `dir` whose name matches `name` ignoring case; the exact
// spelling first, then the lowest matching name so that the choice is stable.
bool FindEntry(const std::filesystem::path& dir, std::u16string_view name, bool atRoot, std::string* found) {
    std::string exact = Utf16ToUtf8(name);
    struct stat st;
    if (LStat(dir / exact, &st)) {
        *found = exact;
        return true;
    }
    return folder_names::Find(dir, name, atRoot, found) == folder_names::Match::kFound;
}

bool ReadCardList(std::vector<std::u16string>* names) {
    std::ifstream in(Root() / kSystemName / "cards");
    if (!in) return false;
    std::string line;
    for (int n = 0; n < 1000 && std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) names->push_back(Utf8ToUtf16(line));
    }
    return true;
}

bool GlobMatch(std::u16string_view p, std::u16string_view n) {
    size_t pi = 0, ni = 0, starP = std::u16string_view::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == u'?' || (p[pi] != u'*' && ToLower16(p[pi]) == ToLower16(n[ni])))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == u'*') {
            starP = pi++;
            starN = ni;
        } else if (starP != std::u16string_view::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == u'*') ++pi;
    return pi == p.size();
}

}  // namespace

namespace {

// Links followed in one path, as the host allows (ELOOP).
constexpr int kMaxLinks = 40;
// Folders held open on the way down; those further up are opened again, by
// name from the nearest one held, when a link's ".." climbs back to them.
constexpr size_t kHeldLevels = 32;

// A name still to walk: one of the handheld path (matched ignoring case) or
// of a link's target (taken as the host spells it).
struct Piece {
    std::string name;
    std::u16string given;  // the handheld spelling; empty for a link's piece
    bool fromLink = false;
    size_t floor = 0;  // a link's piece: the lowest level its ".." reaches
};

// A folder on the way down: its name in the folder above, held open.
struct Level {
    std::string name;
    HostFd fd;
};

bool SameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Walks a handheld path from the root or a mapped folder (the base), one
// name at a time, each step opened beneath the folder above it without
// following a link. A link met on the way is read and its target walked the
// same way, from the folder it lies in, never further up than the card or
// mapped folder that holds it (or the root).
class Walk {
public:
    Walk(const std::filesystem::path& base, bool mapped) : mapped_(mapped), base_(base), host_(base) {}

    bool Run(const std::vector<std::u16string_view>& parts, bool followLink, PlacedPath* out);

private:
    bool Step(Piece piece, bool final, bool followLink);
    bool FollowLink(int dir, const std::string& name);
    int Current();
    void Push(std::string name, int fd);
    void Pop();
    bool Refuse() { return Fail(ERROR_ACCESS_DENIED); }

    const bool mapped_;
    const std::filesystem::path base_;
    std::filesystem::path host_;  // the host path of levels_.back(), then of the entry
    std::vector<Level> levels_;   // levels_[0] is the base
    std::deque<Piece> todo_;
    struct stat root_ {};  // the device folder, which no mapped folder leads into
    bool rootKnown_ = false;
    int links_ = 0;
    bool missing_ = false;  // the walk left what exists: the rest is named only
    // The entry found, in the folder levels_.back().
    std::string entry_ = ".";
    bool exists_ = true, parentExists_ = true, isLink_ = false;
};

// The descriptor of the deepest level, opened again from the nearest level
// above that is held when it was let go.
int Walk::Current() {
    size_t held = levels_.size() - 1;
    assert(levels_[0].fd.valid());  // the base is held for the whole walk
    while (!levels_[held].fd.valid()) --held;
    for (size_t k = held + 1; k < levels_.size(); ++k) {
        levels_[k].fd.reset(OpenBeneath(levels_[k - 1].fd.get(), levels_[k].name.c_str(), O_PATH | O_DIRECTORY));
        if (!levels_[k].fd.valid()) return -1;
    }
    return levels_.back().fd.get();
}

void Walk::Push(std::string name, int fd) {
    host_ /= name;
    levels_.push_back({std::move(name), HostFd(fd)});
    // The base stays held; the folders far above the walk are let go.
    if (levels_.size() > kHeldLevels + 1) levels_[levels_.size() - kHeldLevels - 1].fd.reset();
}

void Walk::Pop() {
    levels_.pop_back();
    host_ = host_.parent_path();
}

// Reads the link `name` of the folder `dir` and puts its target's names
// before what is left of the walk. False (refused) when the target leaves
// the card, mapped folder or root the link lies in.
bool Walk::FollowLink(int dir, const std::string& name) {
    if (++links_ > kMaxLinks) return Refuse();
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(dir, name.c_str(), target.data(), target.size());
    if (n <= 0 || size_t(n) >= target.size()) return Refuse();
    target.resize(size_t(n));
    // Where the link lies decides how far up it may lead: a card's links keep
    // to the card, even when the walk came to it through a link of the device.
    size_t floor = 0;
    std::filesystem::path confinement = base_;
    if (!mapped_ && levels_.size() > 1 && IsCardName(Utf8ToUtf16(levels_[1].name))) {
        floor = 1;
        confinement = Root() / levels_[1].name;
    }
    std::vector<Piece> pieces;
    const std::filesystem::path path(target);
    auto it = path.begin();
    if (path.is_absolute()) {
        // An absolute target names the confinement's own path first.
        for (const auto& part : confinement) {
            if (it == path.end() || *it != part) return Refuse();
            ++it;
        }
        while (levels_.size() > floor + 1) Pop();
    }
    for (; it != path.end(); ++it)
        if (!it->empty()) pieces.push_back({it->string(), {}, true, floor});
    if (pieces.empty()) pieces.push_back({".", {}, true, floor});
    todo_.insert(todo_.begin(), pieces.begin(), pieces.end());
    return true;
}

bool Walk::Step(Piece piece, bool final, bool followLink) {
    if (missing_) {
        // Below a place that does not exist nothing does, links included.
        host_ /= piece.name;
        entry_ = std::move(piece.name);
        exists_ = parentExists_ = false;
        return true;
    }
    if (piece.name == "." || piece.name == "..") {
        if (piece.name == "..") {
            if (levels_.size() <= piece.floor + 1) return Refuse();
            Pop();
        }
        entry_ = ".";
        exists_ = true;
        return true;
    }
    const int dir = Current();
    if (dir < 0) return Refuse();
    // The layer's own folder is reached by no path, however spelt or reached.
    const bool atRoot = !mapped_ && levels_.size() == 1;
    if (atRoot && EqualNoCase(Utf8ToUtf16(piece.name), kSystemName16)) return Refuse();
    std::string name = piece.name;
    struct stat st;
    bool found = ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!found && !piece.fromLink) {
        // No entry by the given spelling: one that matches ignoring case.
        std::string spelling;
        if (folder_names::Find(dir, piece.given, atRoot, &spelling) == folder_names::Match::kFound &&
            ::fstatat(dir, spelling.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            name = std::move(spelling);
            found = true;
        }
    }
    if (!found) {
        entry_ = name;
        host_ /= name;
        exists_ = false;
        parentExists_ = final;
        missing_ = !final;
        return true;
    }
    if (S_ISLNK(st.st_mode)) {
        if (final && !piece.fromLink && !followLink) {
            // The link itself, to delete, rename or replace: where it leads
            // is not reached through it.
            entry_ = std::move(name);
            host_ /= entry_;
            isLink_ = true;
            return true;
        }
        return FollowLink(dir, name);
    }
    // A mapped folder may hold the device folder (a document in the home
    // folder) but never leads into it.
    if (mapped_ && S_ISDIR(st.st_mode)) {
        if (!rootKnown_) rootKnown_ = ::stat(Root().c_str(), &root_) == 0;
        if (rootKnown_ && SameEntry(st, root_)) return Refuse();
    }
    if (final) {
        entry_ = std::move(name);
        host_ /= entry_;
        return true;
    }
    if (!S_ISDIR(st.st_mode)) {
        host_ /= name;
        entry_ = std::move(name);
        exists_ = parentExists_ = false;
        missing_ = true;
        return true;
    }
    const int fd = OpenBeneath(dir, name.c_str(), O_PATH | O_DIRECTORY);
    struct stat opened;
    if (fd < 0 || ::fstat(fd, &opened) != 0 || !SameEntry(opened, st)) {
        // Changed since it was looked at (a folder swapped for a link): look again.
        if (fd >= 0) ::close(fd);
        if (++links_ > kMaxLinks) return Refuse();
        todo_.push_front(std::move(piece));
        return true;
    }
    Push(std::move(name), fd);
    return true;
}

bool Walk::Run(const std::vector<std::u16string_view>& parts, bool followLink, PlacedPath* out) {
    const int base = ::open(host_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    levels_.push_back({{}, HostFd(base)});
    for (std::u16string_view part : parts) todo_.push_back({Utf16ToUtf8(part), std::u16string(part), false, 0});
    if (base < 0) {
        // A mapped folder that is gone: nothing below it exists.
        missing_ = true;
        exists_ = false;
        parentExists_ = todo_.empty();
    }
    while (!todo_.empty()) {
        Piece piece = std::move(todo_.front());
        todo_.pop_front();
        const bool final = todo_.empty();
        if (!Step(std::move(piece), final, followLink)) return false;
    }
    ResolvedPath& r = out->resolved;
    r.host = std::move(host_);
    r.exists = exists_;
    r.parentExists = parentExists_;
    r.isLink = isLink_;
    out->name = std::move(entry_);
    out->folder.reset();
    if (!missing_ && Current() >= 0) out->folder = std::move(levels_.back().fd);
    return true;
}

}  // namespace

bool PlacePath(std::u16string_view handheld, PlacedPath* out, bool followLink) {
    if (handheld.size() > kMaxPathUnits) return Fail(ERROR_FILENAME_EXCED_RANGE);
    // Lexical pass: separators, ".", ".." and name checks.
    std::vector<std::u16string_view> parts;
    size_t i = 0;
    while (i < handheld.size()) {
        while (i < handheld.size() && IsSeparator(handheld[i])) ++i;
        size_t start = i;
        while (i < handheld.size() && !IsSeparator(handheld[i])) ++i;
        std::u16string_view part = handheld.substr(start, i - start);
        if (part.empty() || part == u".") continue;
        if (part == u"..") {
            if (parts.empty()) return Fail(ERROR_ACCESS_DENIED);
            parts.pop_back();
            continue;
        }
        if (!IsValidComponent(part)) return Fail(ERROR_INVALID_NAME);
        parts.push_back(part);
    }
    if (!parts.empty() && EqualNoCase(parts.front(), kSystemName16)) return Fail(ERROR_ACCESS_DENIED);
    // A mapped folder stands for a host folder of its own.
    std::filesystem::path mapped = parts.empty() ? std::filesystem::path() : MappedFolder(parts.front());
    const bool isMapped = !mapped.empty();
    if (isMapped) parts.erase(parts.begin());
    PlacedPath placed;
    placed.resolved.isRoot = !isMapped && parts.empty();
    Walk walk(isMapped ? mapped : Root(), isMapped);
    if (!walk.Run(parts, followLink, &placed)) return false;
    *out = std::move(placed);
    return true;
}

bool ResolvePath(std::u16string_view handheld, ResolvedPath* out, bool followLink) {
    PlacedPath placed;
    if (!PlacePath(handheld, &placed, followLink)) return false;
    *out = std::move(placed.resolved);
    return true;
}

std::filesystem::path HostPath(std::u16string_view handheld) {
    ResolvedPath r;
    if (!ResolvePath(handheld, &r)) return {};
    return r.host;
}

std::u16string HandheldPath(const std::filesystem::path& host) {
    std::filesystem::path rel;
    std::u16string out;
    if (std::optional<Mapping> m = MappingHolding(host, &rel)) {
        out = u"\\" + m->name;
    } else {
        if (!RelativeToRoot(host, &rel)) return {};
        if (rel == ".") return u"\\";
        if (IsSystemName(rel.begin()->string())) return {};
    }
    for (const auto& part : rel) {
        if (part.empty() || part == ".") continue;
        out += u'\\';
        out += Utf8ToUtf16(part.string());
    }
    return out.empty() ? u"\\" : out;
}

std::filesystem::path SystemDir() {
    std::filesystem::path dir = Root() / kSystemName;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

namespace {

// Makes `dir` (its parent existing) a folder of this user's alone; false
// when what stands there is not that (a link, another user's, a file).
bool PrivateFolder(const std::filesystem::path& dir) {
    ::mkdir(dir.c_str(), 0700);
    struct stat st {};
    if (!LStat(dir, &st) || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if ((st.st_mode & 077) && ::chmod(dir.c_str(), 0700) != 0) return false;
    return true;
}

// FNV-1a: a short, stable name for a device folder's path.
std::string PathKey(const std::string& path) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : path) hash = (hash ^ c) * 1099511628211ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

std::filesystem::path RuntimeDir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    // The session's folder is the user's alone, or it is not used.
    if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        !(st.st_mode & 077) && !Root().empty()) {
        const std::filesystem::path suite = std::filesystem::path(runtime) / "handheld-suite";
        std::filesystem::path dir = suite / PathKey(Root().native());
        if (PrivateFolder(suite) && PrivateFolder(dir)) return dir;
    }
    return SystemDir();
}

bool LinkStaysInside(const std::filesystem::path& link, std::filesystem::path* target) {
    // The walk follows links only by these rules: the link's place, walked
    // again with the link followed, is refused when it leads out.
    const std::u16string handheld = HandheldPath(link);
    ResolvedPath r;
    if (handheld.empty() || !ResolvePath(handheld, &r, true)) return false;
    if (target) *target = std::move(r.host);
    return true;
}

bool IsCardName(std::u16string_view name) {
    if (EqualNoCase(name, kStorageCard)) return true;
    std::vector<std::u16string> cards;
    ReadCardList(&cards);
    for (const auto& c : cards)
        if (EqualNoCase(c, name)) return true;
    return false;
}

bool IsCardFolder(const std::filesystem::path& host) {
    std::filesystem::path rel;
    if (std::optional<Mapping> m = MappingHolding(host, &rel)) return rel == "." && IsCardName(m->name);
    if (!RelativeToRoot(host, &rel) || rel == "." || std::distance(rel.begin(), rel.end()) != 1) return false;
    return IsCardName(Utf8ToUtf16(rel.string()));
}

bool AddCard(std::u16string_view name) {
    if (!IsPlainFolderName(name)) return Fail(ERROR_INVALID_NAME);
    std::filesystem::path host = HostPath(std::u16string(u"\\") + std::u16string(name));
    if (host.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(host, ec);
    if (IsCardName(name)) return true;
    std::ofstream out(SystemDir() / "cards", std::ios::app);
    out << Utf16ToUtf8(name) << '\n';
    return bool(out) || Fail(ERROR_WRITE_FAULT);
}

bool IsHiddenEntry(const std::filesystem::path& dir, std::string_view name) {
    if (!IsSystemName(name)) return false;
    std::filesystem::path rel;
    return RelativeToRoot(dir, &rel) && rel == ".";
}

bool MatchWildcard(std::u16string_view pattern, std::u16string_view name) {
    if (GlobMatch(pattern, name)) return true;
    if (name.find(u'.') != std::u16string_view::npos) return false;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*")
        return GlobMatch(pattern.substr(0, pattern.size() - 2), name);
    if (!pattern.empty() && pattern.back() == u'.') return GlobMatch(pattern.substr(0, pattern.size() - 1), name);
    return false;
}

DWORD ErrorFromErrno(int err) {
    switch (err) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        // clang-format off
        case EACCES: case EPERM: case EROFS: case EISDIR: case ELOOP: return ERROR_ACCESS_DENIED;
        case ENOSPC: case EDQUOT: case EFBIG: return ERROR_DISK_FULL;
        // clang-format on
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case EBADF: return ERROR_INVALID_HANDLE;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EBUSY:
        case ETXTBSY: return ERROR_SHARING_VIOLATION;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case EIO: return ERROR_WRITE_FAULT;
        default: return ERROR_ACCESS_DENIED;
    }
}

namespace {

// MapFolder, and with `mayHoldRoot` a folder that holds the device folder too.
bool Map(std::u16string_view name, const std::filesystem::path& dir, bool mayHoldRoot, std::string* error) {
    if (!IsPlainFolderName(name)) {
        if (error) *error = Utf16ToUtf8(name) + " is no plain folder name";
        return false;
    }
    const MappingRow* row = RowOf(name);
    std::filesystem::path canon;
    if (!dir.empty()) {
        const std::string why = MappingRefusal(dir, &canon, mayHoldRoot);
        if (!why.empty()) {
            if (error) *error = why;
            return false;
        }
        // The root lists a device folder (the card, "My Documents") by its
        // own entry there, which the mapping stands over. A host folder's
        // name lasts only while it is mapped, so the root's listing shows it
        // (HostFolderNames) and the device folder is left as it was.
        std::string entry;
        const std::filesystem::path& root = Root();
        std::error_code ec;
        if (row && !FindEntry(root, name, true, &entry))
            std::filesystem::create_directory(root / Utf16ToUtf8(name), ec);
    }
    std::lock_guard lock(g_mappingMutex);
    ReadInheritedMappings();
    std::erase_if(g_mappings, [&](const Mapping& m) { return EqualNoCase(m.name, name); });
    if (!canon.empty()) g_mappings.push_back({row ? std::u16string(row->name) : std::u16string(name), canon});
    if (row && canon.empty()) {
        ::unsetenv(row->environment);
    } else if (row) {
        ::setenv(row->environment, canon.c_str(), 1);
    } else {
        const std::string hostFolders = EncodeHostFolders(g_mappings);
        if (hostFolders.empty()) ::unsetenv(kHostFoldersVariable);
        else ::setenv(kHostFoldersVariable, hostFolders.c_str(), 1);
    }
    return true;
}

// True when the top-level name may be given to a folder of the host.
bool IsFreeTopLevelName(std::u16string_view name) {
    return IsPlainFolderName(name) && MappedFolder(name).empty() && DeviceLeavesNameFree(name);
}

}  // namespace

bool MapFolder(std::u16string_view name, const std::filesystem::path& dir, std::string* error) {
    return Map(name, dir, false, error);
}

std::u16string MapHostFolder(const std::filesystem::path& dir, std::string* error) {
    std::error_code ec;
    const std::filesystem::path canon = std::filesystem::canonical(dir, ec);
    if (ec) {
        if (error) *error = dir.string() + " is not a folder";
        return {};
    }
    for (const Mapping& m : Mappings())
        if (m.host == canon) return u"\\" + m.name;
    std::u16string stem = Utf8ToUtf16(canon.filename().string());
    if (!IsPlainFolderName(stem)) stem = u"Host";
    std::u16string name = stem;
    for (int n = 2; !IsFreeTopLevelName(name); ++n) {
        if (n > 99) {
            if (error) *error = "no free folder name on the device for " + dir.string();
            return {};
        }
        name = stem + u" " + Utf8ToUtf16(std::to_string(n));
    }
    if (!Map(name, canon, true, error)) return {};
    return u"\\" + name;
}

std::filesystem::path MappedFolder(std::u16string_view name) {
    std::lock_guard lock(g_mappingMutex);
    ReadInheritedMappings();
    for (const Mapping& m : g_mappings)
        if (EqualNoCase(m.name, name)) return m.host;
    return {};
}

std::vector<std::pair<std::u16string, std::filesystem::path>> HostFolders() {
    std::vector<std::pair<std::u16string, std::filesystem::path>> out;
    for (const Mapping& m : Mappings())
        if (!RowOf(m.name)) out.emplace_back(m.name, m.host);
    return out;
}

bool MapCard(const std::filesystem::path& dir, std::string* error) {
    std::string why;
    if (MapFolder(kStorageCard, dir, &why)) return true;
    if (error) *error = "--card: " + why;
    return false;
}

std::filesystem::path CardFolder() { return MappedFolder(kStorageCard); }

}  // namespace device
