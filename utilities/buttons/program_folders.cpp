/*
 * Lists the programs Buttons offers and names paths the way the shell does. CollectPrograms runs
 * each kSearches entry in order, enumerates the matching files and skips folders. It names each
 * file with DisplayName and drops any file the shell gives no name. DisplayName is also what the
 * dialog uses to show each assigned path.
 */
#include "utilities/buttons/program_folders.h"

#include "platform/kernel/files.h"
#include "platform/shell/shell.h"

namespace buttons {
namespace {

struct Search {
    const char16_t* folder;
    const char16_t* pattern;
};
// The order matters: the dialog keeps the last path found for a display name, so a name found in
// both Programs and Applications writes the Applications path.
constexpr Search kSearches[] = {
    {u"\\Windows\\Programs\\", u"*.lnk"},
    {u"\\Windows\\Programs\\", u"*.exe"},
    {u"\\Windows\\Programs\\Utility\\", u"*.lnk"},
    {u"\\Windows\\Programs\\Orvo\\", u"*.lnk"},
    {u"\\Windows\\Programs\\Applications\\", u"*.lnk"},
};

}  // namespace

std::u16string DisplayName(std::u16string_view path) {
    // An empty path, or one of MAX_PATH characters or more, gets no name without asking the shell.
    if (path.empty() || path.size() >= MAX_PATH) return {};
    std::u16string p(path);
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(p.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME)) return {};
    return info.szDisplayName;
}

std::vector<Program> CollectPrograms() {
    std::vector<Program> out;
    for (const Search& s : kSearches) {
        std::u16string folder = s.folder;
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW((folder + s.pattern).c_str(), &data);
        // A missing folder or a pattern with no match just moves on to the next search.
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            std::u16string path = folder + data.cFileName;
            std::u16string name = DisplayName(path);
            if (!name.empty()) out.push_back({name, path});
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    return out;
}

}  // namespace buttons
