/*
 * Turns document names given on a command line into handheld paths, and puts the default device's
 * "\My Documents" in the user's own documents folder. DocumentPath first checks that the name
 * survives a UTF-8 to UTF-16 round trip, then uses IsHostName to decide how to read it. A host
 * path inside the device folder gets its handheld path from HandheldPath; one outside gets its
 * folder mapped with MapHostFolder. LastingDocumentName goes the other way: a handheld path under
 * a mapped host folder becomes the host path again. MapUserDocuments maps to UserDocumentsFolder
 * (HOME or the password entry, then user-dirs.dirs) only while nothing is mapped and the device's
 * own folder holds no files.
 */
#include "platform/kernel/documents.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/kernel/paths.h"

namespace device {
namespace {

constexpr char16_t kMyDocuments[] = u"My Documents";

bool IsFolder(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Whether a command line's name is a host path (see DocumentPath).
bool IsHostName(const std::string& name) {
    // A backslash marks a handheld path, and an empty name is never a host name.
    if (name.empty() || name.find('\\') != std::string::npos) return false;
    const std::filesystem::path path(name);
    // "/My Documents/a.lu" counts as a host path only if "/My Documents" exists on the host.
    if (name.front() == '/') return IsFolder(path.lexically_normal().parent_path());
    if (StartsWith(name, "./") || StartsWith(name, "../")) return true;
    if (name.find('/') != std::string::npos) return IsFolder(path.lexically_normal().parent_path());
    struct stat st {};
    // lstat, so a plain name counts even when it is a dangling link in the current folder.
    return ::lstat(name.c_str(), &st) == 0;
}

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const struct passwd* user = ::getpwuid(::geteuid()); user && user->pw_dir && *user->pw_dir) return user->pw_dir;
    return {};
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a line XDG_DOCUMENTS_DIR="$HOME/Documents"
// or ="/absolute/path"; empty when the file has none. The documents folder
// set to the home folder itself means there is none.
std::filesystem::path DocumentsFromUserDirs(const std::filesystem::path& home) {
    std::filesystem::path config;
    // A relative XDG_CONFIG_HOME is ignored, and ~/.config is used instead.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/') config = xdg;
    else config = home / ".config";
    std::ifstream in(config / "user-dirs.dirs");
    std::string line, value;
    // The last matching line wins, and reading stops after 1000 lines.
    for (int n = 0; n < 1000 && std::getline(in, line); ++n) {
        constexpr char kKey[] = "XDG_DOCUMENTS_DIR=";
        if (!StartsWith(line, kKey)) continue;
        value = line.substr(sizeof kKey - 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    }
    std::filesystem::path folder;
    // "$HOME/Documents" becomes home/"Documents". "$HOME" becomes home/"", which normalizes to
    // home, so the next check returns empty. A value that is neither form leaves the folder empty.
    if (StartsWith(value, "$HOME/") || value == "$HOME")
        folder = home / value.substr(std::min<size_t>(value.size(), 6));
    else if (StartsWith(value, "/")) folder = value;
    folder = folder.lexically_normal();
    if (folder.empty() || folder.lexically_relative(home.lexically_normal()) == ".") return {};
    return folder;
}

// True when the folder holds a file anywhere below it (folders alone do not count).
bool HoldsFiles(const std::filesystem::path& dir) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Any entry that is not a folder counts, and so does a link to a folder. A read error ends
        // the walk with false, so a missing folder holds no files.
        if (!it->is_directory(ec) || it->is_symlink(ec)) return true;
    }
    return false;
}

}  // namespace

bool DocumentPath(const std::string& name, std::u16string* handheld, std::string* error) {
    // The device names its files in Unicode: a name of other bytes would
    // reach another file, or make one under another name.
    if (Utf16ToUtf8(Utf8ToUtf16(name)) != name) {
        if (error) *error = name + ": the name is not UTF-8, and the device's names are; rename the file";
        return false;
    }
    if (!IsHostName(name)) {
        *handheld = Utf8ToUtf16(name);
        return true;
    }
    std::error_code ec;
    const std::filesystem::path host = std::filesystem::absolute(name, ec).lexically_normal();
    const std::filesystem::path folder = host.parent_path();
    // The filename is empty for a name ending in "/", such as "./docs/".
    if (ec || host.filename().empty() || !IsFolder(folder)) {
        if (error) *error = "no folder " + folder.string() + " for " + name;
        return false;
    }
    // canonical follows links, so a folder reached through a link into the device folder is still
    // found there. If it fails, ec is set and the folder is mapped instead.
    const std::filesystem::path canonFolder = std::filesystem::canonical(folder, ec);
    // A document in the device folder is named by its handheld path.
    const std::filesystem::path rel = canonFolder.lexically_relative(Root());
    if (!ec && !rel.empty() && *rel.begin() != "..") {
        std::u16string in = HandheldPath(canonFolder);
        if (in.empty()) {
            if (error) *error = name + " lies in the device's own state";
            return false;
        }
        // A root path such as "\" already ends in a backslash, so none is added.
        if (in.back() != u'\\') in += u'\\';
        *handheld = in + Utf8ToUtf16(host.filename().string());
        return true;
    }
    std::u16string mapped = MapHostFolder(folder, error);
    if (mapped.empty()) return false;
    *handheld = mapped + u"\\" + Utf8ToUtf16(host.filename().string());
    return true;
}

std::u16string LastingDocumentName(std::u16string_view handheld) {
    const size_t start = handheld.find_first_not_of(u"\\/");
    if (start == std::u16string_view::npos) return std::u16string(handheld);
    // For "\Docs\a.lu", top is "Docs". A path made only of separators was returned unchanged
    // above.
    const std::u16string_view top = handheld.substr(start, handheld.find_first_of(u"\\/", start) - start);
    for (const auto& [name, host] : HostFolders()) {
        // The first case-insensitive match decides the result: if it cannot be resolved, the
        // handheld path is kept.
        if (!EqualNoCase(name, top)) continue;
        ResolvedPath r;
        if (!ResolvePath(handheld, &r, false)) break;
        std::u16string lasting = Utf8ToUtf16(r.host.string());
        // A host name that UTF-16 cannot carry keeps its handheld path.
        if (Utf16ToUtf8(lasting) == r.host.string()) return lasting;
        break;
    }
    return std::u16string(handheld);
}

std::filesystem::path UserDocumentsFolder() {
    const std::filesystem::path home = HomeFolder();
    if (home.empty()) return {};
    std::filesystem::path documents = DocumentsFromUserDirs(home);
    if (documents.empty()) documents = home / "Documents";
    return documents / "Handheld";
}

void MapUserDocuments() {
    if (!MappedFolder(kMyDocuments).empty()) return;
    const std::filesystem::path own = Root() / "My Documents";
    if (HoldsFiles(own)) return;
    const std::filesystem::path folder = UserDocumentsFolder();
    if (folder.empty()) return;
    std::error_code ec;
    // A failure here is ignored, and MapFolder's own error is discarded.
    std::filesystem::create_directories(folder, ec);
    std::string error;
    MapFolder(kMyDocuments, folder, &error);
}

}  // namespace device
