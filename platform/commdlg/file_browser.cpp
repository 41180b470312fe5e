/*
 * Turns a program's filter text into filters, lists a handheld folder through the find-file calls,
 * and reduces typed paths to a plain "\"-joined form that cannot climb above the root. ParseFilter
 * reads description and pattern pairs with ReadText and SplitPatterns. ListFolder sorts folders
 * ahead of the files that match. Normalize does the path checking, and Combine, ParentOf, NameOf
 * and the extension helpers are plain string cuts around it. OfferUserFolders and HostPathTyped
 * read HOME and the XDG user-dirs file and hand host folders to device::MapHostFolder.
 */
#include "platform/commdlg/file_browser.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"

namespace commdlg {
namespace {

// The caps on how much of a program's filter is read: 64 description/pattern pairs, and 8192
// characters counted by ReadText across every text of the filter.
constexpr int kMaxFilterPairs = 64;
constexpr size_t kMaxFilterChars = 8192;
// A normalized path must be shorter than 260 characters; Normalize also turns away any input
// longer than four times that before splitting it.
constexpr size_t kMaxPath = 260;

// Reads one NUL-ended text, never past `limit` characters in all.
bool ReadText(const char16_t*& p, size_t& used, std::u16string* out) {
    out->clear();
    // `used` is carried across calls, so the 8192 cap counts the whole filter and not one text.
    // False means the cap was reached before a NUL, and `out` then holds what was read so far.
    while (used < kMaxFilterChars) {
        char16_t c = *p++;
        ++used;
        if (c == 0) return true;
        out->push_back(c);
    }
    return false;
}

// Splits at each ';', trims spaces at both ends and drops empty parts: " *.lu ; ;*.pxl" gives
// {"*.lu", "*.pxl"}. A text ending in ';' takes one more pass with an empty part, which is
// dropped; the npos break ends the loop.
std::vector<std::u16string> SplitPatterns(const std::u16string& text) {
    std::vector<std::u16string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t semi = text.find(u';', start);
        std::u16string part = text.substr(start, semi == std::u16string::npos ? std::u16string::npos : semi - start);
        while (!part.empty() && part.front() == u' ') part.erase(0, 1);
        while (!part.empty() && part.back() == u' ') part.pop_back();
        if (!part.empty()) out.push_back(part);
        if (semi == std::u16string::npos) break;
        start = semi + 1;
    }
    return out;
}

// Control characters and < > : " | are refused anywhere in a path. '*' and '?' pass here, so
// callers check for wildcards through HasWildcards.
bool BadNameChar(char16_t c) { return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|'; }

}  // namespace

// Each pass reads a description, then its patterns; an empty description is the end marker. An
// empty patterns text also stops the loop, so "Text\0\0" gives one filter with "*.*" and nothing
// after it.
std::vector<Filter> ParseFilter(const char16_t* filter) {
    std::vector<Filter> out;
    if (!filter) return out;
    const char16_t* p = filter;
    size_t used = 0;
    for (int pair = 0; pair < kMaxFilterPairs; ++pair) {
        std::u16string description, patterns;
        if (!ReadText(p, used, &description) || description.empty()) break;
        // `ended` records that the character cap cut the patterns text; the pair is still kept,
        // and the loop then stops.
        bool ended = !ReadText(p, used, &patterns);
        Filter f{description, SplitPatterns(patterns)};
        if (f.patterns.empty()) f.patterns.push_back(u"*.*");
        out.push_back(std::move(f));
        if (ended || patterns.empty()) break;
    }
    return out;
}

// Enumerates `folder\*` and skips "." and "..". Folders are kept whatever the patterns are; a file
// is kept when a pattern matches it, or in every case when `patterns` is empty.
bool ListFolder(const std::u16string& folder, const std::vector<std::u16string>& patterns, std::vector<Entry>* out) {
    out->clear();
    std::u16string base = folder;
    // A '\' is added unless one is already there, so "\" stays "\" and "\My Documents" becomes
    // "\My Documents\" before the "*".
    if (base.empty() || base.back() != u'\\') base += u'\\';
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((base + u"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        // An empty folder lists nothing; a missing one is a failure.
        return IsFolder(folder);
    }
    std::vector<Entry> folders, files;
    do {
        std::u16string name = data.cFileName;
        if (name == u"." || name == u"..") continue;
        Entry e;
        e.name = name;
        e.folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        // A folder that carries the temporary attribute is taken as a storage card, and Places
        // relies on this mark.
        e.card = e.folder && (data.dwFileAttributes & FILE_ATTRIBUTE_TEMPORARY);
        // The two halves are joined: high 1 and low 5 give 4294967301.
        e.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        e.modified = data.ftLastWriteTime;
        if (e.folder) {
            folders.push_back(std::move(e));
            continue;
        }
        bool match = patterns.empty();
        for (const std::u16string& pattern : patterns)
            if (device::MatchWildcard(pattern, name)) {
                match = true;
                break;
            }
        if (match) files.push_back(std::move(e));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    // Names are ordered ignoring case first, and plain code-unit order breaks ties, so "a.lu" and
    // "A.lu" keep a fixed order.
    auto byName = [](const Entry& a, const Entry& b) {
        int c = CompareNoCase(a.name, b.name);
        return c != 0 ? c < 0 : a.name < b.name;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    out->reserve(folders.size() + files.size());
    for (Entry& e : folders) out->push_back(std::move(e));
    for (Entry& e : files) out->push_back(std::move(e));
    return true;
}

// Splits at either slash and folds each part through `take`: empty parts and "." vanish, and ".."
// drops the last kept name or fails when none is left. "a\\.\b\..\c" gives "\a\c", and "..\x"
// gives nothing. A relative input is read from the root.
std::optional<std::u16string> Normalize(const std::u16string& path) {
    if (path.size() > 4 * kMaxPath) return std::nullopt;
    std::vector<std::u16string> parts;
    std::u16string part;
    auto take = [&]() -> bool {
        if (part.empty() || part == u".") {
            part.clear();
            return true;
        }
        if (part == u"..") {
            if (parts.empty()) return false;  // above the root
            parts.pop_back();
        } else {
            parts.push_back(part);
        }
        part.clear();
        return true;
    };
    for (char16_t c : path) {
        if (c == u'\\' || c == u'/') {
            if (!take()) return std::nullopt;
            continue;
        }
        if (BadNameChar(c)) return std::nullopt;
        part.push_back(c);
    }
    if (!take()) return std::nullopt;
    std::u16string out;
    for (const std::u16string& p : parts) out += u"\\" + p;
    // A path whose names all reduce away, such as "\" or "a\..", leaves the root.
    if (out.empty()) out = u"\\";
    if (out.size() >= kMaxPath) return std::nullopt;
    return out;
}

std::optional<std::u16string> Combine(const std::u16string& folder, const std::u16string& typed) {
    // A leading slash makes `typed` stand alone. Otherwise it is appended to `folder`, and the
    // doubled separator of a root folder ("\" + "\" + "x") collapses in Normalize.
    if (!typed.empty() && (typed[0] == u'\\' || typed[0] == u'/')) return Normalize(typed);
    return Normalize(folder + u"\\" + typed);
}

// Cuts at the last slash. No slash at all, or a slash only at the start, gives the root, so
// ParentOf("\a") and ParentOf("a") are both "\".
std::u16string ParentOf(const std::u16string& path) {
    size_t slash = path.find_last_of(u"\\/");
    if (slash == std::u16string::npos || slash == 0) return u"\\";
    return path.substr(0, slash);
}

std::u16string NameOf(const std::u16string& path) {
    size_t slash = path.find_last_of(u"\\/");
    // A path ending in a slash gives an empty name.
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::u16string& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    // False both for a path that is missing and for one that is a file.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool HasWildcards(const std::u16string& name) { return name.find_first_of(u"*?") != std::u16string::npos; }

// Searches only the name part, so a dot in a folder ("\a.b\c") gives no extension, and "x.tar.gz"
// gives "gz".
std::u16string ExtensionOf(const std::u16string& path) {
    std::u16string name = NameOf(path);
    size_t dot = name.find_last_of(u'.');
    return dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1);
}

std::u16string WithDefaultExtension(const std::u16string& name, const std::u16string& ext) {
    std::u16string e = ext;
    while (!e.empty() && e[0] == u'.') e.erase(0, 1);
    if (e.empty()) return name;
    std::u16string leaf = NameOf(name);
    // An empty name part (a path ending in a slash) is left as it is.
    if (leaf.empty()) return name;
    if (leaf.back() == u'.') return name + e;
    if (leaf.find(u'.') != std::u16string::npos) return name;
    return name + u"." + e;
}

std::vector<std::u16string> Places() {
    // The root and "\My Documents" come first, whether or not they exist. Cards are found by
    // listing the root with no patterns, so a root that cannot be listed adds none.
    std::vector<std::u16string> out{u"\\", u"\\My Documents"};
    std::vector<Entry> top;
    if (ListFolder(u"\\", {}, &top))
        for (const Entry& e : top)
            if (e.card) out.push_back(u"\\" + e.name);
    // Each host folder is offered at the root under its name.
    for (const auto& [name, dir] : device::HostFolders()) out.push_back(u"\\" + name);
    return out;
}

namespace {

std::filesystem::path HomeFolder() {
    const char* home = std::getenv("HOME");
    // Only an absolute HOME counts. An unset, empty or relative value gives an empty path, which
    // callers take as no home.
    return home && *home == '/' ? std::filesystem::path(home) : std::filesystem::path();
}

// The user's folder named `key` in user-dirs.dirs (XDG_DOWNLOAD_DIR=
// "$HOME/Downloads"), else `fallback` in the home folder.
std::filesystem::path UserDir(const std::filesystem::path& home, std::string_view key, const char* fallback) {
    // The file is read from XDG_CONFIG_HOME when that is absolute, else from home/.config.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path file =
        (config && *config == '/' ? std::filesystem::path(config) : home / ".config") / "user-dirs.dirs";
    std::ifstream in(file);
    std::string line;
    // Reads at most 1000 lines. A line counts when it starts with the key, then '=', then at least
    // two more characters, and any quotes around the value are removed. A "$HOME/" value is
    // rebased on `home` and an absolute value is taken as it is; any other value is skipped, so a
    // later line may still match.
    for (int lines = 0; lines < 1000 && std::getline(in, line); ++lines) {
        if (line.rfind(key, 0) != 0 || line.size() <= key.size() + 2 || line[key.size()] != '=') continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME/", 0) == 0) return home / value.substr(6);
        if (!value.empty() && value.front() == '/') return value;
    }
    // A missing file, or one with no usable line, gives home/fallback; the caller still checks
    // that this folder exists.
    return home / fallback;
}

}  // namespace

void OfferUserFolders() {
    // Goes on only when device::MappedFolder gives a host folder for "My Documents".
    if (device::MappedFolder(u"My Documents").empty()) return;  // not the user's own device
    const std::filesystem::path home = HomeFolder();
    if (home.empty()) return;
    const std::filesystem::path folders[] = {home, UserDir(home, "XDG_DOCUMENTS_DIR", "Documents"),
                                             UserDir(home, "XDG_DOWNLOAD_DIR", "Downloads"),
                                             UserDir(home, "XDG_DESKTOP_DIR", "Desktop")};
    // Each of the four that is an existing folder goes to MapHostFolder. Any error goes into a
    // local and is dropped.
    for (const std::filesystem::path& folder : folders) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) continue;
        std::string error;
        device::MapHostFolder(folder, &error);  // a folder that cannot be mapped is not offered
    }
}

// Three outcomes: nothing means the text is no host path; an empty string means a host path that
// cannot be used, with `error` passed on or set; anything else is the handheld path.
std::optional<std::u16string> HostPathTyped(const std::u16string& typed, std::string* error) {
    // Any backslash marks a handheld path.
    if (typed.find(u'\\') != std::u16string::npos) return std::nullopt;
    std::string text = Utf16ToUtf8(typed);
    // "~/" expands against HOME; with no HOME, the text is not taken as a host path.
    if (text.rfind("~/", 0) == 0) {
        const std::filesystem::path home = HomeFolder();
        if (home.empty()) return std::nullopt;
        text = (home / text.substr(2)).string();
    } else if (text.empty() || text.front() != '/') {
        return std::nullopt;
    }
    // A host path is named plainly: one that climbs ("/../../x.lu") is no
    // way out of the device to be taken for one.
    for (const std::filesystem::path& part : std::filesystem::path(text))
        if (part == "." || part == "..") {
            if (error) *error = "a host path names its folders plainly, without . or ..";
            return std::u16string();
        }
    // The check has already refused "." and "..", so lexically_normal only folds repeated
    // separators: "/a//b/" becomes "/a/b/". The empty filename of that result makes the folder's
    // mapping itself the answer at the end.
    std::filesystem::path path = std::filesystem::path(text).lexically_normal();
    std::error_code ec;
    // A folder typed is entered; a file's folder is mapped.
    const bool folder = std::filesystem::is_directory(path, ec);
    // A file's folder is its parent, so "/home/me/q3.xls" maps "/home/me" and gives that mapping
    // plus "\q3.xls".
    const std::filesystem::path dir = folder ? path : path.parent_path();
    if (!std::filesystem::is_directory(dir, ec)) {
        // "/My Documents/a.lu" on a host without that folder is the device's path.
        if (typed.front() == u'/') return std::nullopt;
        // A "~/" path whose folder is missing is a host path that fails.
        if (error) *error = "no such folder";
        return std::u16string();
    }
    // `error` is passed on to MapHostFolder; an empty mapping is treated as failure.
    const std::u16string mapped = device::MapHostFolder(dir, error);
    if (mapped.empty()) return std::u16string();
    if (folder || path.filename().empty()) return mapped;
    return mapped + u"\\" + Utf8ToUtf16(path.filename().string());
}

}  // namespace commdlg
