// Opening one step beneath a folder held open, never through a link.
//
// A path checked entry by entry and then opened by its name can be changed
// in between: a folder swapped for a symbolic link leads the open wherever
// the link points. The layer therefore walks every path itself, one name at
// a time, each step opened relative to the descriptor of the folder above
// it, and follows links only where it has read them and decided so
// (paths.cpp). The kernel is told to follow none: openat2 with
// RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS where the kernel has it (asked once
// at run time), otherwise openat with O_NOFOLLOW, which refuses a link as
// the last step and cannot meet one before it, as a step is a single name.
#pragma once
#include <sys/types.h>

#include <utility>

namespace device {

// An open descriptor, closed when it goes.
class HostFd {
public:
    HostFd() = default;
    explicit HostFd(int fd) : fd_(fd) {}
    HostFd(HostFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    HostFd& operator=(HostFd&& other) noexcept;
    HostFd(const HostFd&) = delete;
    HostFd& operator=(const HostFd&) = delete;
    ~HostFd();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// Opens `name`, one entry of the folder `dir` (no '/' in it; "." is the
// folder itself), with `flags` (O_CLOEXEC added) and `mode` for a new file,
// following no symbolic link: one there fails with ELOOP (or EEXIST with
// O_CREAT | O_EXCL). -1 with errno set on failure.
int OpenBeneath(int dir, const char* name, int flags, mode_t mode = 0);

namespace testing {
// Makes OpenBeneath use openat alone, as on a kernel without openat2, while
// `fallback` is true; for the tests of both ways.
void UseOpenatOnly(bool fallback);
}  // namespace testing

}  // namespace device
