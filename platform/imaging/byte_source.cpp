/*
 * Implements ByteSource over the caller's buffer. Fill moves unread bytes to the buffer's start
 * and appends what the read callback returns, capped by the buffer's free room and by
 * kImageMaxInputBytes in total. Read, Skip and Chunk/Consume take first from the bytes held in
 * ahead_, then from the buffer. Ensure moves buffered bytes into ahead_ until n are held, which is
 * why Peek requires nothing held ahead. offset_ counts consumed bytes from both stores.
 */
#include "platform/imaging/byte_source.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <mutex>

#include "platform/base/heap.h"

namespace imaging {

void ReserveWorkingMemory(size_t bytes) {
    // The function-local mutex serialises heap reservations from pictures decoded on different
    // threads.
    static std::mutex reserving;
    std::lock_guard lock(reserving);
    heap::Reserve(bytes);
}

ByteSource::ByteSource(const ImageDecodeParams& params)
    : params_(params), buffer_(params.buffer), size_(params.bufferSize) {
    // A bytesInBuffer larger than the buffer is clamped to its size; those bytes count towards the
    // input bound.
    end_ = std::min<size_t>(params.bytesInBuffer, size_);
    delivered_ = end_;
}

bool ByteSource::Fill() {
    if (ended_) return false;
    if (begin_ > 0) {
        std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // Example: size_ 64, end_ 10 and delivered_ five bytes short of kImageMaxInputBytes give a
    // room of 5.
    const uint64_t room =
        std::min<uint64_t>(size_ - end_, kImageMaxInputBytes - std::min(delivered_, kImageMaxInputBytes));
    if (room == 0) {
        // A full buffer has something to read; past the input bound the
        // picture ends.
        if (end_ < size_) ended_ = true;
        return false;
    }
    DWORD got = params_.readProc(buffer_ + end_, DWORD(room), params_.userValue);
    if (got > room) got = DWORD(room);  // never believe more than was asked for
    if (got == 0) {
        ended_ = true;
        return false;
    }
    end_ += got;
    delivered_ += got;
    return true;
}

void ByteSource::TakeAhead(size_t n) {
    assert(n <= AheadLeft());
    aheadAt_ += n;
    offset_ += n;
    // Swapping with an empty vector releases the capacity, not just the contents.
    if (aheadAt_ == ahead_.size()) {
        std::vector<uint8_t>().swap(ahead_);
        aheadAt_ = 0;
    }
}

size_t ByteSource::Read(uint8_t* out, size_t n) {
    size_t done = 0;
    // Held-ahead bytes always precede the buffer's, so they are copied first.
    if (const size_t held = std::min(n, AheadLeft())) {
        std::memcpy(out, ahead_.data() + aheadAt_, held);
        TakeAhead(held);
        done = held;
    }
    size_t fresh = 0;
    while (done < n) {
        if (begin_ == end_ && !Fill()) break;
        const size_t take = std::min(n - done, end_ - begin_);
        std::memcpy(out + done, buffer_ + begin_, take);
        begin_ += take;
        done += take;
        fresh += take;
    }
    // Only buffer bytes are added here, because TakeAhead already counted the held ones.
    offset_ += fresh;
    return done;
}

bool ByteSource::Skip(uint64_t n) {
    const size_t held = size_t(std::min<uint64_t>(n, AheadLeft()));
    TakeAhead(held);
    n -= held;
    while (n > 0) {
        if (begin_ == end_ && !Fill()) return false;
        const size_t take = size_t(std::min<uint64_t>(n, end_ - begin_));
        begin_ += take;
        offset_ += take;
        n -= take;
    }
    return true;
}

std::span<const uint8_t> ByteSource::Peek(size_t n) {
    assert(n <= size_ && AheadLeft() == 0);
    // Fill returns false at the end, or when the buffer is full from its start; n <= size_ ends
    // the loop either way.
    while (end_ - begin_ < n && Fill()) {}
    return {buffer_ + begin_, std::min(n, end_ - begin_)};
}

std::span<const uint8_t> ByteSource::Chunk() {
    if (AheadLeft() > 0) return {ahead_.data() + aheadAt_, AheadLeft()};
    if (begin_ == end_) Fill();
    return {buffer_ + begin_, end_ - begin_};
}

void ByteSource::Consume(size_t n) {
    if (AheadLeft() > 0) {
        TakeAhead(n);
        return;
    }
    assert(n <= end_ - begin_);
    begin_ += n;
    offset_ += n;
}

bool ByteSource::Ensure(uint64_t n) {
    if (AheadLeft() + (end_ - begin_) >= n) return true;
    if (aheadAt_ > 0) {
        // Dropping the taken prefix makes ahead_.size() equal the unread count that is compared
        // with n below.
        ahead_.erase(ahead_.begin(), ahead_.begin() + long(aheadAt_));
        aheadAt_ = 0;
    }
    const size_t wanted = size_t(std::min<uint64_t>(n, kImageMaxInputBytes));
    if (wanted > ahead_.capacity()) ReserveWorkingMemory(wanted);  // a BMP's rows
    ahead_.reserve(wanted);
    for (;;) {
        // Buffered bytes go after the held ones, so reading order is kept and the buffer is
        // emptied for the next Fill.
        ahead_.insert(ahead_.end(), buffer_ + begin_, buffer_ + end_);
        begin_ = end_;
        if (ahead_.size() >= n) return true;
        if (!Fill()) return false;
    }
}

}  // namespace imaging
