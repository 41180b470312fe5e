// Test support: a screenshot of Lumo held against its reference picture. The
// taskbar is left out (its clock shows the time of the run), and a pixel
// counts as differing only by more than a font's antialiasing would.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "platform/gdi/surface.h"
#include "platform/user/user.h"

inline bool DecodePngFile(const std::filesystem::path& path, gdi::Image* image) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return gdi::DecodePng(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), image);
}

// Pixels above the taskbar whose colour differs by more than a font's
// antialiasing would; every pixel when the sizes differ.
inline int DifferingPixels(const gdi::Image& a, const gdi::Image& b) {
    if (a.width != b.width || a.height != b.height) return a.width * a.height;
    const int rows = a.height - user::kTaskbarHeight;
    int differing = 0;
    for (int i = 0; i < a.width * rows; ++i) {
        const uint32_t p = a.argb[size_t(i)], q = b.argb[size_t(i)];
        for (int shift : {0, 8, 16}) {
            if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 96) {
                ++differing;
                break;
            }
        }
    }
    return differing;
}
