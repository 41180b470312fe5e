// The shared corpora of real workbooks (shared/corpora/<kind> beside the
// checkout), read where they lie, never copied here.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace corpus {

// The corpus folder: the environment variable's, else the shared folder
// beside the checkout (a worktree sits one level deeper); empty when absent.
inline std::filesystem::path Dir(const char* variable, const std::string& kind) {
    namespace fs = std::filesystem;
    if (const char* dir = std::getenv(variable)) return dir;
    for (const std::string rel : {"/../shared/corpora/", "/../../shared/corpora/"}) {
        fs::path p = fs::path(SUITE_SOURCE_DIR + rel + kind);
        std::error_code ec;
        if (fs::is_directory(p, ec)) return fs::canonical(p, ec);
    }
    return {};
}

// The files under dir ending in extension, relative to it, sorted.
inline std::vector<std::string> Files(const std::filesystem::path& dir, const std::string& extension) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    if (dir.empty()) return files;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == extension)
            files.push_back(fs::relative(e.path(), dir).string());
    std::sort(files.begin(), files.end());
    return files;
}

// A dump's lines, and a line's tab-separated fields (the form xls-dump and the
// Python readers print).
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        f.push_back(line.substr(start, tab - start));
    f.push_back(line.substr(start));
    return f;
}

}  // namespace corpus
