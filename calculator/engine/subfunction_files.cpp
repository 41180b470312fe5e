// File access of the subfunction lookup: a search of the subfunction folder
// and a whole-file read, through the platform's files.
#include "calculator/engine/subfunction_files.h"

#include <string>
#include <vector>

#include "platform/base/endian.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"

namespace {

// Larger files are no programs typed on the handheld; refusing them keeps a
// stray file from filling memory.
constexpr DWORD kMaxFileBytes = 1u << 20;

// The first entry matching the pattern that is not a folder.
bool FindFirstFileMatch(const std::u16string& pattern, std::u16string* name) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            *name = data.cFileName;
            found = true;
            break;
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return found;
}

}  // namespace

// Reads the file whole into a zero-filled buffer larger than the file, so
// the text ends at the first NUL unit or at the end of the data.
bool ReadSubFunctionFile(const std::u16string& path, std::u16string* text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    if (size == INVALID_FILE_SIZE || high != 0 || size > kMaxFileBytes) {
        CloseHandle(file);
        return false;
    }
    std::vector<BYTE> buffer(size_t(size) + 2, 0);
    DWORD total = 0;
    while (total < size) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.data() + total, size - total, &got, nullptr)) {
            CloseHandle(file);
            return false;
        }
        if (got == 0) break;
        total += got;
    }
    CloseHandle(file);

    text->clear();
    for (size_t i = 0; i + 1 < size_t(total) + 2; i += 2) {
        const char16_t unit = char16_t(le::ReadU16(&buffer[i]));
        if (unit == 0) break;
        text->push_back(unit);
    }
    return true;
}

bool IsValidSubFunctionName(std::u16string_view name) {
    if (name.empty()) return false;
    if (name.find(u"..") != std::u16string_view::npos) return false;
    for (char16_t c : name)
        if (c == u'\\' || c == u'/' || c == u'*' || c == u'?' || c == u':') return false;
    return true;
}

bool LoadSubFunctionFile(std::u16string_view name, std::u16string* fileName, std::u16string* text) {
    // The name goes into a search pattern: no separators, "..", or wildcards.
    if (!IsValidSubFunctionName(name)) return false;
    const std::u16string folder = kSubFunctionFolder;
    std::u16string match;
    if (!FindFirstFileMatch(folder + std::u16string(name) + u"(*.txt", &match)) return false;
    if (!ReadSubFunctionFile(folder + match, text)) return false;
    *fileName = match;
    return true;
}
