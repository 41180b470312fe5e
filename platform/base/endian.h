// Little-endian reads and writes of unaligned values. Records that travel as
// bytes (bytecode, files, clipboard, registry blocks) go through these; a byte
// pointer is never cast to a wider type.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

namespace le {

// On a little-endian host the bytes are the value: one copy, which the
// compiler makes a single load or store (it does not always merge the
// byte-by-byte form, and the evaluator reads a value per instruction).
constexpr bool kHostIsLittleEndian = std::endian::native == std::endian::little;

template <class T>
inline T CopyIn(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline uint16_t ReadU16(const void* p) {
    if constexpr (kHostIsLittleEndian) return CopyIn<uint16_t>(p);
    const auto* b = static_cast<const uint8_t*>(p);
    return uint16_t(b[0] | (b[1] << 8));
}
inline int16_t ReadI16(const void* p) { return int16_t(ReadU16(p)); }
inline uint32_t ReadU32(const void* p) {
    if constexpr (kHostIsLittleEndian) return CopyIn<uint32_t>(p);
    const auto* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
inline int32_t ReadI32(const void* p) { return int32_t(ReadU32(p)); }
inline uint64_t ReadU64(const void* p) {
    if constexpr (kHostIsLittleEndian) return CopyIn<uint64_t>(p);
    const auto* b = static_cast<const uint8_t*>(p);
    return uint64_t(ReadU32(b)) | (uint64_t(ReadU32(b + 4)) << 32);
}
inline int64_t ReadI64(const void* p) { return int64_t(ReadU64(p)); }
inline double ReadF64(const void* p) { return std::bit_cast<double>(ReadU64(p)); }
inline float ReadF32(const void* p) { return std::bit_cast<float>(ReadU32(p)); }

inline void WriteU16(void* p, uint16_t v) {
    if constexpr (kHostIsLittleEndian) {
        std::memcpy(p, &v, sizeof v);
        return;
    }
    auto* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}
inline void WriteI16(void* p, int16_t v) { WriteU16(p, uint16_t(v)); }
inline void WriteU32(void* p, uint32_t v) {
    if constexpr (kHostIsLittleEndian) {
        std::memcpy(p, &v, sizeof v);
        return;
    }
    auto* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v >> 16);
    b[3] = uint8_t(v >> 24);
}
inline void WriteI32(void* p, int32_t v) { WriteU32(p, uint32_t(v)); }
inline void WriteU64(void* p, uint64_t v) {
    if constexpr (kHostIsLittleEndian) {
        std::memcpy(p, &v, sizeof v);
        return;
    }
    auto* b = static_cast<uint8_t*>(p);
    WriteU32(b, uint32_t(v));
    WriteU32(b + 4, uint32_t(v >> 32));
}
inline void WriteI64(void* p, int64_t v) { WriteU64(p, uint64_t(v)); }
inline void WriteF64(void* p, double v) { WriteU64(p, std::bit_cast<uint64_t>(v)); }
inline void WriteF32(void* p, float v) { WriteU32(p, std::bit_cast<uint32_t>(v)); }

}  // namespace le
