// A device filled once per run by the seeding tool (store-seed, beside the
// benchmark's own folder in the build), in a temporary folder that goes when
// the run ends.
#pragma once
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/testing_child.h"

namespace bench {

class SeededDevice {
public:
    // `name` names the temporary folder; `counts` are the seeding tool's
    // options ("--tasks", "10000", ...).
    SeededDevice(const std::string& name, const std::vector<std::string>& counts) {
        namespace fs = std::filesystem;
        std::string tmpl = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) return;
        folder_ = tmpl;
        root_ = folder_ / "device";
        fs::create_directories(root_);
        const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "store-seed";
        std::vector<std::string> command{tool.string(), "--device", root_.string()};
        command.insert(command.end(), counts.begin(), counts.end());
        device::RunChild(command, "", std::chrono::seconds(600));
    }
    ~SeededDevice() {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    SeededDevice(const SeededDevice&) = delete;
    SeededDevice& operator=(const SeededDevice&) = delete;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path folder_, root_;
};

}  // namespace bench
