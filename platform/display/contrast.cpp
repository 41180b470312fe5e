/*
 * Maps a hardware contrast value to a factor and stretches each channel of 0x00RRGGBB pixels about
 * 128 by it. A 256-entry table is built on each call, so each pixel costs three lookups. The top
 * byte of every output pixel is zero.
 */
#include "platform/display/contrast.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace display {

double ContrastFactor(uint8_t hardwareValue) {
    const int h = std::min<int>(hardwareValue, 63);
    // The position the value stands for: 0..31 run backwards from 31.
    const int position = h < 32 ? 31 - h : h;
    if (position <= 31) return 0.25 + 0.75 * position / 31.0;
    return 1.0 + (position - 31) / 32.0;
}

void ApplyContrast(const uint32_t* pixels, size_t count, uint8_t hardwareValue, std::vector<uint32_t>* out) {
    const double k = ContrastFactor(hardwareValue);
    std::array<uint32_t, 256> level;
    // For example, at factor 2, channel 200 becomes 128 + 72 × 2 = 272, which is clamped to 255.
    for (int c = 0; c < 256; ++c) level[size_t(c)] = uint32_t(std::clamp(std::lround(128.0 + (c - 128) * k), 0L, 255L));
    out->resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        (*out)[i] = (level[(p >> 16) & 0xFF] << 16) | (level[(p >> 8) & 0xFF] << 8) | level[p & 0xFF];
    }
}

}  // namespace display
