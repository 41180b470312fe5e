// Test support: a throw-away device root for the lifetime of a test.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/kernel/device.h"
#include "platform/kernel/installed_programs.h"
#include "platform/kernel/paths.h"

namespace device {

class ScopedTempDevice {
public:
    ScopedTempDevice() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "device-XXXXXX").string();
        char* made = ::mkdtemp(tmpl.data());
        dir_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path() / "device-fallback";
        SetRoot(dir_);
        runtime_ = RuntimeDir();
    }
    ~ScopedTempDevice() {
        std::error_code ec;
        // The run-time state, where the session keeps it apart.
        if (runtime_.lexically_relative(dir_).native().rfind("..", 0) == 0) std::filesystem::remove_all(runtime_, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    ScopedTempDevice(const ScopedTempDevice&) = delete;
    ScopedTempDevice& operator=(const ScopedTempDevice&) = delete;
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::filesystem::path runtime_;
};

}  // namespace device

namespace process {

// A row of the installed programs for the lifetime of a test: the table is
// the process's, so a row left behind would change what later tests of the
// same binary find (which path a binary registers itself by, which
// processes count as the bundle's).
class ScopedProgram {
public:
    ScopedProgram(std::u16string path, std::string_view binary)
        : path_(std::move(path)), previous_(FindInstalledProgram(path_)) {
        InstallProgram(path_, binary);
    }
    ~ScopedProgram() {
        if (previous_.empty()) UninstallProgram(path_);
        else InstallProgram(path_, previous_);
    }
    ScopedProgram(const ScopedProgram&) = delete;
    ScopedProgram& operator=(const ScopedProgram&) = delete;

private:
    std::u16string path_;
    std::string previous_;  // the binary the path had before, if any
};

}  // namespace process
