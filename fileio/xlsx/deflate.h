// Deflate streams whole, and their CRC-32, through libdeflate: several
// times faster than zlib's stream interface, in both directions, where the
// whole of a part is at hand (the .xlsx writer builds each part in memory;
// the reader unpacks a part of a known size at once). Like libzip, the
// library is opened with the first use (deflate_ondemand.cpp); without it
// every call fails, and the callers take their other paths or give the usual
// clean error.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace deflate {

// Whether the library could be opened; the first call that finds it
// missing says so on standard error.
bool Available();

// Inflates the raw deflate stream `in` into exactly `size` bytes at out:
// false for damaged data, data that unpack to any other size, or without
// the library.
bool Inflate(const uint8_t* in, size_t inSize, uint8_t* out, size_t size);

// A packed stream: its bytes and how many there are.
struct Packed {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
};

// Deflates `in` as a raw deflate stream at `level` (1, the fastest, to 12);
// false without memory or the library.
bool Deflate(std::string_view in, int level, Packed& out);

// The CRC-32 of zip archives, continued from `crc` (0 to start).
uint32_t Crc32(uint32_t crc, const void* data, size_t size);

}  // namespace deflate
