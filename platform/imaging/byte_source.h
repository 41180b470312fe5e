// ByteSource: a picture's bytes as the format readers take them, from the
// caller's read callback and buffer. It knows nothing of formats or pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/imaging/imgdecmp.h"

namespace imaging {

// The picture's bytes, read through the caller's callback into the caller's
// buffer a buffer at a time. Reads past the end (or past
// kImageMaxInputBytes) deliver less than asked; nothing reads outside the
// buffer, whatever the callback claims to have delivered.
//
// Ensure reads ahead: a reader asks it for the least number of bytes the
// picture its header declares must have, before it allocates for that
// picture, so a header that promises more than the file holds costs nothing.
// The bytes read ahead are held by the source (at most what was asked) until
// they are read.
// Makes room for `bytes` of a picture's working memory (bytes read ahead, a
// library's own buffers) on a heap backed by 2 MB pages, so that filling it
// takes a few page faults rather than one for every 4 KB. Pictures may be
// decoded on two threads at once.
void ReserveWorkingMemory(size_t bytes);

class ByteSource {
public:
    explicit ByteSource(const ImageDecodeParams& params);

    // Up to n bytes copied to out; fewer only at the end.
    size_t Read(uint8_t* out, size_t n);
    bool ReadExact(uint8_t* out, size_t n) { return Read(out, n) == n; }
    // Moves n bytes on; false when the picture ends first.
    bool Skip(uint64_t n);
    // The first n bytes not read yet, without consuming them (fewer at the
    // end); n must not exceed the buffer, and nothing may be held ahead.
    std::span<const uint8_t> Peek(size_t n);
    // The bytes buffered and not read yet, refilling when there are none;
    // empty at the end. Consume(n) then takes n of them. What a chunk shows
    // stays where it is until Consume or Ensure.
    std::span<const uint8_t> Chunk();
    void Consume(size_t n);
    // Whether n more bytes are there (read ahead when needed; see above).
    bool Ensure(uint64_t n);
    // Bytes read so far (consumed).
    uint64_t Offset() const { return offset_; }

private:
    // Moves what is left to the start of the buffer and fills it up; false
    // when nothing more came.
    bool Fill();
    size_t AheadLeft() const { return ahead_.size() - aheadAt_; }
    // Takes n of the bytes held ahead, letting their memory go once all are.
    void TakeAhead(size_t n);

    std::vector<uint8_t> ahead_;  // unread bytes that come before the buffer's
    size_t aheadAt_ = 0;
    const ImageDecodeParams& params_;
    uint8_t* buffer_;
    size_t size_;
    size_t begin_ = 0;  // first unread byte
    size_t end_ = 0;    // end of the buffered bytes
    uint64_t offset_ = 0;
    uint64_t delivered_ = 0;  // bytes the callback delivered in all
    bool ended_ = false;
};

}  // namespace imaging
