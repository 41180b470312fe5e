/*
 * Opens one entry of a folder held open without following any link. It first tries openat2, which
 * keeps resolution beneath `dir` and refuses symlinks and magic links, then falls back to openat
 * with O_NOFOLLOW. Process-wide atomics record whether openat2 answered, so after one ENOSYS every
 * later call goes straight to openat, and a test switch forces that fallback. HostFd's move
 * assignment and destructor close whatever descriptor they held.
 */
#include "platform/kernel/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>

namespace device {
namespace {

// Whether the kernel has openat2: unknown until first asked.
enum class Openat2 { kUnknown, kPresent, kAbsent };
std::atomic<Openat2> g_openat2{Openat2::kUnknown};
std::atomic<bool> g_openatOnly{false};

}  // namespace

HostFd& HostFd::operator=(HostFd&& other) noexcept {
    // The self-check keeps a self-move from closing the descriptor it is about to keep.
    if (this != &other) reset(other.release());
    return *this;
}

HostFd::~HostFd() { reset(); }

void HostFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

int OpenBeneath(int dir, const char* name, int flags, mode_t mode) {
    assert(std::strchr(name, '/') == nullptr);
    flags |= O_CLOEXEC;
    // The kernel's openat2 rejects a nonzero mode without O_CREAT or O_TMPFILE, so the mode is
    // cleared.
    if (!(flags & O_CREAT)) mode = 0;
#ifdef SYS_openat2
    if (!g_openatOnly.load(std::memory_order_relaxed) &&
        g_openat2.load(std::memory_order_relaxed) != Openat2::kAbsent) {
        struct open_how how {};
        how.flags = uint64_t(unsigned(flags));
        how.mode = mode;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, dir, name, &how, sizeof how);
        // Any answer but ENOSYS, whether a descriptor or an ordinary error such as ELOOP, proves
        // the call exists.
        if (fd >= 0 || errno != ENOSYS) {
            g_openat2.store(Openat2::kPresent, std::memory_order_relaxed);
            return int(fd);
        }
        // A kernel before 5.6, or one whose filter refuses the call.
        g_openat2.store(Openat2::kAbsent, std::memory_order_relaxed);
    }
#endif
    return ::openat(dir, name, flags | O_NOFOLLOW, mode);
}

void testing::UseOpenatOnly(bool fallback) { g_openatOnly.store(fallback, std::memory_order_relaxed); }

}  // namespace device
