// How the desktop window shows the simulated panel's contrast (the hardware
// value handed to KernelIoControl): our own mapping, since the panel is not
// real. Hardware values run 31 (palest) down to 0 (normal), then 32 up to 63
// (strongest); each scales the colours' distance from mid-grey.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace display {

// The contrast factor of a hardware value: 0.25 at 31, 1 at 0, 2 at 63;
// values above 63 count as 63.
double ContrastFactor(uint8_t hardwareValue);

// The pixels (0x00RRGGBB) as the panel shows them at that hardware value.
void ApplyContrast(const uint32_t* pixels, size_t count, uint8_t hardwareValue, std::vector<uint32_t>* out);

}  // namespace display
