// FindFirstFileW / FindNextFileW / FindClose: a folder's matching entries,
// read at once when the search starts.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/files_internal.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"

namespace {

class FindObject : public kernel::Object {
public:
    FindObject() : kernel::Object(kernel::ObjectKind::Find) {}
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
};

bool HasWildcardOrValidName(std::u16string_view name) {
    for (char16_t c : name)
        if (c < 0x20 || std::u16string_view(u"<>:\"|").find(c) != std::u16string_view::npos) return false;
    return !name.empty();
}

// The entry's data, or false for entries that are not shown: links leading
// out of the card, mapped folder or root they lie in, links to folders (a
// walk of the tree must end, and such a link may point back up it), and
// names that do not survive the trip to UTF-16. `dir` is the folder listed,
// open, `folder` its handheld path ending in a separator, `host` its host path.
bool Describe(int dir, const std::u16string& folder, const std::filesystem::path& host, const char* name,
              WIN32_FIND_DATAW* data) {
    std::u16string name16 = Utf8ToUtf16(name);
    if (name16.size() >= MAX_PATH || Utf16ToUtf8(name16) != name) return false;
    device::detail::EntryInfo info;
    struct stat st;
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
        // Walked as any path is, so that what is shown is what a call reaches.
        device::PlacedPath target;
        if (!device::PlacePath(folder + name16, &target) || !target.resolved.exists ||
            !device::detail::StatEntryAt(target.folder.get(), target.name, &info) || info.directory)
            return false;
    } else if (!device::detail::StatEntryAt(dir, name, &info)) {
        return false;
    }
    *data = {};
    data->dwFileAttributes = device::detail::AttributesOf(host / name, info);
    data->ftCreationTime = info.created;
    data->ftLastAccessTime = info.accessed;
    data->ftLastWriteTime = info.written;
    data->nFileSizeHigh = DWORD(info.size >> 32);
    data->nFileSizeLow = DWORD(info.size & 0xFFFFFFFFu);
    std::copy(name16.begin(), name16.end(), data->cFileName);
    data->cFileName[name16.size()] = 0;
    return true;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string_view full(pattern);
    size_t cut = full.find_last_of(u"\\/");
    std::u16string_view folder = cut == std::u16string_view::npos ? std::u16string_view() : full.substr(0, cut + 1);
    std::u16string_view name = cut == std::u16string_view::npos ? full : full.substr(cut + 1);
    if (!HasWildcardOrValidName(name)) {
        SetLastError(name.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    device::PlacedPath p;
    if (!device::PlacePath(folder, &p)) return INVALID_HANDLE_VALUE;
    const device::ResolvedPath& r = p.resolved;
    const int listed = r.exists ? device::OpenBeneath(p.folder.get(), p.name.c_str(), O_RDONLY | O_DIRECTORY) : -1;
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        const int err = errno;
        if (listed >= 0) ::close(listed);
        SetLastError(!r.exists || err == ENOTDIR || err == ENOENT ? ERROR_PATH_NOT_FOUND : device::ErrorFromErrno(err));
        return INVALID_HANDLE_VALUE;
    }
    std::u16string prefix(folder);
    if (prefix.empty() || (prefix.back() != u'\\' && prefix.back() != u'/')) prefix += u'\\';
    auto find = std::make_shared<FindObject>();
    while (dirent* e = ::readdir(dir)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        if (device::IsHiddenEntry(r.host, e->d_name)) continue;
        if (!device::MatchWildcard(name, Utf8ToUtf16(e->d_name))) continue;
        WIN32_FIND_DATAW entry;
        if (Describe(::dirfd(dir), prefix, r.host, e->d_name, &entry)) find->entries.push_back(entry);
    }
    ::closedir(dir);
    // Host folders mapped for the run have no entry in the device folder.
    if (r.isRoot) {
        for (const auto& folder : device::HostFolders()) {
            const std::u16string& mapped = folder.first;
            if (!device::MatchWildcard(name, mapped)) continue;
            // An empty folder an older run left under the name stands for it already.
            const bool listed = std::any_of(find->entries.begin(), find->entries.end(), [&](const WIN32_FIND_DATAW& e) {
                return CompareNoCase(e.cFileName, mapped.c_str()) == 0;
            });
            if (listed) continue;
            device::PlacedPath top;
            device::detail::EntryInfo info;
            if (mapped.size() >= MAX_PATH || !device::PlacePath(u"\\" + mapped, &top) || !top.folder.valid() ||
                !device::detail::StatEntryAt(top.folder.get(), top.name, &info))
                continue;
            WIN32_FIND_DATAW entry{};
            entry.dwFileAttributes = device::detail::AttributesOf(folder.second, info);
            entry.ftCreationTime = info.created;
            entry.ftLastAccessTime = info.accessed;
            entry.ftLastWriteTime = info.written;
            std::copy(mapped.begin(), mapped.end(), entry.cFileName);
            entry.cFileName[mapped.size()] = 0;
            find->entries.push_back(entry);
        }
    }
    if (find->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Host listings come in no useful order; name order keeps every run alike.
    std::sort(find->entries.begin(), find->entries.end(), [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
        int c = CompareNoCase(a.cFileName, b.cFileName);
        return c != 0 ? c < 0 : std::u16string_view(a.cFileName) < std::u16string_view(b.cFileName);
    });
    *data = find->entries[0];
    find->next = 1;
    HANDLE h = kernel::InsertObject(find);
    SetLastError(ERROR_SUCCESS);
    return h;
}

BOOL FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data) {
    auto find = kernel::Lookup<FindObject>(handle, kernel::ObjectKind::Find);
    if (!find) return FALSE;
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (find->next >= find->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle) { return kernel::RemoveHandle(handle, kernel::ObjectKind::Find) ? TRUE : FALSE; }
