// The shared corpora of real workbooks (shared/corpora/<kind> beside the
// checkout), read where they lie, never copied here.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

}  // namespace corpus
