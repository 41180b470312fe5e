// Test support: a throw-away device root for the lifetime of a test.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/kernel/device.h"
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
