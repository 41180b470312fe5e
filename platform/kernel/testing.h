// Test support: a throw-away device root for the lifetime of a test.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/kernel/device.h"

namespace device {

class ScopedTempDevice {
public:
    ScopedTempDevice() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "device-XXXXXX").string();
        char* made = ::mkdtemp(tmpl.data());
        dir_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path() / "device-fallback";
        SetRoot(dir_);
    }
    ~ScopedTempDevice() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScopedTempDevice(const ScopedTempDevice&) = delete;
    ScopedTempDevice& operator=(const ScopedTempDevice&) = delete;
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

}  // namespace device
