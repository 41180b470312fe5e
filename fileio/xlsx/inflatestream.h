// A raw deflate stream unpacked piece by piece, through zlib. zlib is opened
// with the first stream (inflatestream_ondemand.cpp), for the reason libzip
// and libdeflate are: linked, every run of every program that links the
// file formats would load it.
#pragma once
#include <cstddef>
#include <cstdint>

// Slower than libdeflate's whole streams (deflate.h), but what it has
// unpacked can be used before the stream ends, which lets a second thread
// unpack a large part ahead of its reader. Not shared between threads.
class InflateStream {
public:
    InflateStream();
    ~InflateStream();
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    // Whether zlib could be opened and the stream set up.
    bool Ready() const { return state_ != nullptr; }

    enum class Step { kMore, kEnd, kDamaged };
    // Unpacks from in (advanced past what was used) into out, at most
    // `room` bytes (`made` says how many): kEnd once the stream's last block
    // is through, kDamaged for data that are no deflate stream, or that end
    // before their stream does, kMore otherwise.
    Step Run(const uint8_t*& in, size_t& inSize, uint8_t* out, size_t room, size_t& made);

    // Whether zlib can be opened; the first call that finds it missing says
    // so on standard error.
    static bool Available();

private:
    void* state_ = nullptr;  // zlib's stream
};
