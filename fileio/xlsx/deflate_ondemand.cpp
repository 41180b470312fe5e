// libdeflate opened with the first .xlsx part it packs or unpacks, for the
// reason libzip is (zip_ondemand.cpp): linked, it would be loaded by every
// run of every program that links the file formats.
#include <libdeflate.h>

#include <cstdio>
#include <new>

#include "fileio/xlsx/deflate.h"
#include "platform/base/ondemand.h"

namespace {

// clang-format off
#define DEFLATE_ENTRY_POINTS(X)                                                                    \
    X(libdeflate_alloc_compressor) X(libdeflate_deflate_compress) X(libdeflate_deflate_compress_bound) \
    X(libdeflate_free_compressor) X(libdeflate_alloc_decompressor) X(libdeflate_deflate_decompress)   \
    X(libdeflate_free_decompressor) X(libdeflate_crc32)
// clang-format on

struct DeflateLibrary {
// The argument names the member it declares, which parentheses would not compile.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define DEFLATE_ENTRY_POINT(name) decltype(&::name) name = nullptr;
    DEFLATE_ENTRY_POINTS(DEFLATE_ENTRY_POINT)
#undef DEFLATE_ENTRY_POINT
};

// The library's calls, once per process; null when it cannot be loaded.
const DeflateLibrary* Library() {
    static const DeflateLibrary* const library = []() -> const DeflateLibrary* {
        static DeflateLibrary calls;
        OnDemandLibrary opened("libdeflate.so.0");
#define DEFLATE_ENTRY_POINT(name) opened.Find(calls.name, #name);
        DEFLATE_ENTRY_POINTS(DEFLATE_ENTRY_POINT)
#undef DEFLATE_ENTRY_POINT
        if (!opened.ok()) {
            std::fprintf(stderr, "deflate streams: %s\n", opened.error().c_str());
            return nullptr;
        }
        return &calls;
    }();
    return library;
}

}  // namespace

namespace deflate {

bool Available() { return Library() != nullptr; }

bool Inflate(const uint8_t* in, size_t inSize, uint8_t* out, size_t size) {
    const DeflateLibrary* d = Library();
    if (!d) return false;
    libdeflate_decompressor* inflater = d->libdeflate_alloc_decompressor();
    if (!inflater) return false;
    // No count of bytes asked back: the stream must fill `size` exactly.
    const libdeflate_result result = d->libdeflate_deflate_decompress(inflater, in, inSize, out, size, nullptr);
    d->libdeflate_free_decompressor(inflater);
    return result == LIBDEFLATE_SUCCESS;
}

bool Deflate(std::string_view in, int level, Packed& out) {
    out = Packed{};
    const DeflateLibrary* d = Library();
    if (!d) return false;
    libdeflate_compressor* deflater = d->libdeflate_alloc_compressor(level);
    if (!deflater) return false;
    // Room for the worst case, left uninitialised: only what is written
    // takes memory.
    const size_t bound = d->libdeflate_deflate_compress_bound(deflater, in.size());
    out.bytes.reset(new (std::nothrow) uint8_t[bound]);
    if (out.bytes) out.size = d->libdeflate_deflate_compress(deflater, in.data(), in.size(), out.bytes.get(), bound);
    d->libdeflate_free_compressor(deflater);
    // The bound leaves room for any input: nothing written is a failure.
    return out.bytes && out.size != 0;
}

uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
    const DeflateLibrary* d = Library();
    return d ? d->libdeflate_crc32(crc, data, size) : 0;
}

}  // namespace deflate
