// The format readers: each takes one picture's bytes from the source into the
// sink, and none knows the others; DecompressImageIndirect picks the one the
// first bytes call for.
#pragma once
#include <cstdint>

#include "platform/imaging/byte_source.h"
#include "platform/imaging/row_sink.h"

namespace imaging {

// What one picture's decoding may hold besides the bitmap it makes: bytes
// read ahead, rows kept for an interlaced picture, the libraries' own memory.
constexpr uint64_t kWorkingBytes = uint64_t(64) << 20;

// The format readers: true when the whole picture went into the sink.
bool ReadPng(ByteSource& in, RowSink& sink, const ImageDecodeParams& params);
bool ReadJpeg(ByteSource& in, RowSink& sink, const ImageDecodeParams& params);
bool ReadGif(ByteSource& in, RowSink& sink, const ImageDecodeParams& params);
bool ReadBmp(ByteSource& in, RowSink& sink, const ImageDecodeParams& params);
bool ReadXbm(ByteSource& in, RowSink& sink, const ImageDecodeParams& params);

}  // namespace imaging
