// zlib opened with the first stream, for the reason libzip is
// (zip_ondemand.cpp); libzip loads it too, so it is mostly there already.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "fileio/xlsx/inflatestream.h"
#include "platform/base/ondemand.h"

namespace {

#define ZLIB_ENTRY_POINTS(X) X(inflateInit2_) X(inflate) X(inflateEnd)

struct ZlibLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define ZLIB_ENTRY_POINT(name) decltype(&::name) name = nullptr;
    ZLIB_ENTRY_POINTS(ZLIB_ENTRY_POINT)
#undef ZLIB_ENTRY_POINT
};

const ZlibLibrary* Zlib() {
    static const ZlibLibrary* const library = []() -> const ZlibLibrary* {
        static ZlibLibrary calls;
        OnDemandLibrary opened("libz.so.1");
#define ZLIB_ENTRY_POINT(name) opened.Find(calls.name, #name);
        ZLIB_ENTRY_POINTS(ZLIB_ENTRY_POINT)
#undef ZLIB_ENTRY_POINT
        if (!opened.ok()) {
            std::fprintf(stderr, "inflate streams: %s\n", opened.error().c_str());
            return nullptr;
        }
        return &calls;
    }();
    return library;
}

}  // namespace

bool InflateStream::Available() { return Zlib() != nullptr; }

InflateStream::InflateStream() {
    const ZlibLibrary* z = Zlib();
    if (!z) return;
    auto* stream = new (std::nothrow) z_stream{};
    if (!stream) return;
    // Negative window bits: a raw stream, as zip entries hold it.
    if (z->inflateInit2_(stream, -15, ZLIB_VERSION, int(sizeof(z_stream))) != Z_OK) {
        delete stream;
        return;
    }
    state_ = stream;
}

InflateStream::~InflateStream() {
    if (!state_) return;
    auto* stream = static_cast<z_stream*>(state_);
    Zlib()->inflateEnd(stream);
    delete stream;
}

InflateStream::Step InflateStream::Run(const uint8_t*& in, size_t& inSize, uint8_t* out, size_t room, size_t& made) {
    made = 0;
    if (!state_) return Step::kDamaged;
    auto* stream = static_cast<z_stream*>(state_);
    // zlib counts in 32 bits: the bytes go in pieces it can count.
    constexpr size_t kPiece = size_t(1) << 30;
    while (made < room) {
        const auto inNow = uInt(std::min(inSize, kPiece));
        const auto outNow = uInt(std::min(room - made, kPiece));
        stream->next_in = const_cast<Bytef*>(in);
        stream->avail_in = inNow;
        stream->next_out = out + made;
        stream->avail_out = outNow;
        const int result = Zlib()->inflate(stream, Z_NO_FLUSH);
        const size_t used = inNow - stream->avail_in;
        in += used;
        inSize -= used;
        made += outNow - stream->avail_out;
        if (result == Z_STREAM_END) return Step::kEnd;
        // Anything else but progress (zlib's "no progress" included, which
        // with room left means the data ended first) is a damaged stream.
        if (result != Z_OK) return Step::kDamaged;
    }
    return Step::kMore;
}
