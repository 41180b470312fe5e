// The picture decoder: the bytes are a picture file, read through the read
// callback in pieces and decoded to the pop-up's limits, or scaled up or down
// within a larger square (a bound on the result keeps a huge picture from
// being made at its own size, which is work, not a fault). The input's
// length picks the piece size and the limits, so a file (the fixtures are the
// seeds) is used as it stands. A bitmap must come back exactly when the
// decoder says S_OK.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/fuzz.h"
#include "platform/imaging/imgdecmp.h"

namespace {

struct Feed {
    const uint8_t* data;
    size_t size;
    size_t at;
    size_t piece;
};

DWORD ReadFeed(LPBYTE out, DWORD count, LPARAM user) {
    Feed& feed = *reinterpret_cast<Feed*>(user);
    const size_t n = std::min({size_t(count), feed.piece, feed.size - feed.at});
    if (n) std::memcpy(out, feed.data + feed.at, n);
    feed.at += n;
    return DWORD(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const size_t kPieces[] = {16384, 1, 7, 500};
    Feed feed{data, size, 0, kPieces[size % 4]};
    std::vector<BYTE> buffer(16384);
    HBITMAP bitmap = nullptr;
    ImageDecodeParams params{};
    params.size = sizeof params;
    params.buffer = buffer.data();
    params.bufferSize = DWORD(buffer.size());
    params.bitmapOut = &bitmap;
    params.bitDepth = size % 2 ? 16 : 24;
    params.userValue = reinterpret_cast<LPARAM>(&feed);
    const bool square = size % 3 == 0;
    params.scale = square ? (size % 2 ? 37 : 250) : 100;
    params.maxWidth = square ? 1024 : 240;
    params.maxHeight = square ? 1024 : 294;
    params.readProc = ReadFeed;
    params.transparentColour = size % 7 == 0 ? RGB(255, 0, 0) : kKeepTransparency;
    const HRESULT result = DecompressImageIndirect(&params);
    const bool success = result == S_OK || result == kImageIncomplete;
    if (success != (bitmap != nullptr)) fuzz::Broken("a bitmap without success, or success without one");
    if (!success && result != E_FAIL && result != E_OUTOFMEMORY && result != kImageTooLarge &&
        result != kImageFormatNotRead)
        fuzz::Broken("an unexpected result");
    if (bitmap) DeleteObject(bitmap);
    return 0;
}
