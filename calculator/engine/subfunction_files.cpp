// File access of the subfunction lookup, kept in one place.
//
// STAND-IN: reads the device root's folder directly with std::filesystem until
// the platform's files API (FindFirstFileW / CreateFileW / ReadFile over the
// device root) is available; then LoadSubFunctionFile becomes a search for
// kSubFunctionFolder + name + "(*.txt" and a read through that API.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "calculator/engine/subfunction.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/kernel/device.h"

namespace {

namespace fs = std::filesystem;

// Larger files are no programs typed on the handheld; refusing them keeps a
// stray file from filling memory.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

// One level of a handheld path, found case-insensitively among the entries
// of `dir`.
bool FindEntryNoCase(const fs::path& dir, std::u16string_view name, fs::path* found) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (EqualNoCase(Utf8ToUtf16(it->path().filename().string()), name)) {
            *found = it->path();
            return true;
        }
    }
    return false;
}

bool SubFunctionFolder(fs::path* folder) {
    fs::path p = device::Root();
    return FindEntryNoCase(p, u"Program Files", &p) && FindEntryNoCase(p, u"Numora", folder);
}

bool MatchesPattern(std::u16string_view file, std::u16string_view name) {
    // name + "(" + anything + ".txt"
    const size_t head = name.size() + 1;
    if (file.size() < head + 4) return false;
    return EqualNoCase(file.substr(0, name.size()), name) && file[name.size()] == u'(' &&
           EqualNoCase(file.substr(file.size() - 4), u".txt");
}

}  // namespace

bool LoadSubFunctionFile(std::u16string_view name, std::u16string* fileName, std::u16string* text) {
    if (!IsValidSubFunctionName(name)) return false;
    fs::path folder;
    if (!SubFunctionFolder(&folder)) return false;

    std::vector<std::pair<std::u16string, fs::path>> matches;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc)) continue;
        std::u16string file = Utf8ToUtf16(it->path().filename().string());
        if (MatchesPattern(file, name)) matches.emplace_back(std::move(file), it->path());
    }
    if (matches.empty()) return false;
    // The first match in a steady order, so one device always gives one answer.
    std::sort(matches.begin(), matches.end());
    const auto& [matchName, path] = matches.front();

    std::error_code sizeEc;
    const std::uintmax_t size = fs::file_size(path, sizeEc);
    if (sizeEc || size > kMaxFileBytes) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<char> bytes(static_cast<size_t>(size));
    if (size && !in.read(bytes.data(), std::streamsize(size))) return false;

    text->clear();
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = char16_t(le::ReadU16(&bytes[i]));
        if (unit == 0) break;
        text->push_back(unit);
    }
    *fileName = matchName;
    return true;
}
