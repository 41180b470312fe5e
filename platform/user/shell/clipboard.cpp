// The clipboard lives in the device's run-time folder (device::RuntimeDir), "clipboard":
//   lock     flock'ed exclusively between OpenClipboard and CloseClipboard;
//   data     "CLP1", u64 change sequence, u64 owner window, u32 count, then per
//            format u32 id, u32 promised (1: rendered on request), u32 length,
//            bytes; replaced whole, by rename;
//   formats  registered names, one "id hex-of-UTF-16" per line, guarded by
//            formats.lock.
// Everything read back is checked against the file's size: another process
// (or a damaged file) can never make us read past it.
#include "platform/user/shell/clipboard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/base/endian.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/sync.h"
#include "platform/user/remote/device_windows.h"
#include "platform/user/tree/state.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kMagic = 0x31504C43;  // "CLP1"

// One stored format: its id, whether it is only promised (then its bytes are empty and its length
// in the file is 0), and its data.
struct Format {
    UINT id = 0;
    bool promised = false;
    std::vector<uint8_t> bytes;
};

// The clipboard file held in memory: sequence counts writes, owner is the owner window's handle
// widened to 64 bits (0 for none), and formats stay in file order, which EnumClipboardFormats
// follows.
struct Content {
    uint64_t sequence = 0;
    uint64_t owner = 0;
    std::vector<Format> formats;
};

// This process's side of the clipboard, guarded by mutex: lockFd is the flock'ed lock file while
// the clipboard is open here and -1 otherwise, and openOwner becomes the clipboard's owner at
// EmptyClipboard.
struct Local {
    std::mutex mutex;
    int lockFd = -1;
    HWND openOwner = nullptr;
    DWORD openThread = 0;
    std::map<UINT, HLOCAL> handedOut;  // blocks GetClipboardData gave; ours to free
};

// Created on first use and never deleted.
Local& L() {
    static Local* l = new Local;
    return *l;
}

// The clipboard's folder and files are the user's alone: they hold whatever
// was copied, from password workbooks too.
fs::path Folder() {
    // Parent folders are created with default permissions; only the clipboard folder itself gets
    // 0700, and mkdir failing because the folder already exists is ignored.
    fs::path dir = device::RuntimeDir() / "clipboard";
    std::error_code ec;
    fs::create_directories(dir.parent_path(), ec);
    ::mkdir(dir.c_str(), 0700);
    return dir;
}

// The content of the clipboard file. Without `withBytes` only the formats'
// ids and promises come back (what enumeration, availability and the owner
// need): the data, which may run to megabytes, are skipped, not read.
Content Read(bool withBytes = true) {
    Content c;
    std::error_code ec;
    const auto size = fs::file_size(Folder() / "data", ec);
    // A file over four times the per-format cap (4 × 64 MiB = 256 MiB), or one whose size cannot
    // be read, reads as an empty clipboard with sequence 0 and no owner.
    if (ec || size > 4 * user::clipboard::kMaxFormatBytes) return c;  // missing, or not ours to load
    std::ifstream in(Folder() / "data", std::ios::binary);
    uint8_t head[24];
    // The 24-byte header holds the magic at 0, the sequence at 4, the owner at 12 and the count at
    // 20; a short file or a wrong magic gives the empty content.
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || le::ReadU32(head) != kMagic) return c;
    c.sequence = le::ReadU64(head + 4);
    c.owner = le::ReadU64(head + 12);
    const uint32_t count = le::ReadU32(head + 20);
    uint64_t pos = sizeof head;
    // At most 4096 entries are read, whatever count claims; an entry that is cut short ends the
    // loop, and the formats read before it are kept.
    for (uint32_t i = 0; i < count && i < 4096; ++i) {
        uint8_t entry[12];
        if (size - pos < sizeof entry || !in.read(reinterpret_cast<char*>(entry), sizeof entry)) break;
        pos += sizeof entry;
        Format f;
        f.id = le::ReadU32(entry);
        f.promised = le::ReadU32(entry + 4) != 0;
        const uint32_t len = le::ReadU32(entry + 8);
        // A length past the file's end or over the cap stops reading there: with a 100-byte file
        // and pos at 48, a length of 60 ends the loop.
        if (len > size - pos || len > user::clipboard::kMaxFormatBytes) break;
        if (withBytes) {
            f.bytes.resize(len);
            if (len && !in.read(reinterpret_cast<char*>(f.bytes.data()), len)) break;
        } else if (!in.seekg(len, std::ios::cur)) {
            break;
        }
        pos += len;
        c.formats.push_back(std::move(f));
    }
    return c;
}

// Counts Write calls made by this process, whether or not the file was actually replaced.
std::atomic<uint64_t> g_writesHere{0};

// Bumps c.sequence before writing, so the caller's copy carries the new number even when the write
// fails. The file is replaced by rename, so a reader opening it sees either the old content or the
// new one, never a mixture.
bool Write(Content& c) {
    c.sequence++;
    g_writesHere.fetch_add(1, std::memory_order_relaxed);
    std::vector<uint8_t> b(24);
    le::WriteU32(&b[0], kMagic);
    le::WriteU64(&b[4], c.sequence);
    le::WriteU64(&b[12], c.owner);
    le::WriteU32(&b[20], uint32_t(c.formats.size()));
    for (const Format& f : c.formats) {
        size_t at = b.size();
        b.resize(at + 12 + f.bytes.size());
        le::WriteU32(&b[at], f.id);
        le::WriteU32(&b[at + 4], f.promised ? 1 : 0);
        le::WriteU32(&b[at + 8], uint32_t(f.bytes.size()));
        if (!f.bytes.empty()) std::memcpy(&b[at + 12], f.bytes.data(), f.bytes.size());
    }
    fs::path file = Folder() / "data", tmp = file;
    // The temporary name carries the process id, so two processes writing at once use different
    // files; O_NOFOLLOW refuses to open through a symbolic link at that name.
    tmp += ".tmp" + std::to_string(getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < b.size()) {
        const ssize_t n = ::write(fd, b.data() + done, b.size() - done);
        // A write interrupted by a signal is retried; an error or a write of zero bytes stops the
        // loop, and the short file is removed below.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    std::error_code ec;
    if (done != b.size()) {
        fs::remove(tmp, ec);
        return false;
    }
    fs::rename(tmp, file, ec);
    return !ec;
}

// Returns the first format with the id; SetClipboardData replaces a format in place rather than
// adding a second, so ids stay unique.
Format* FindFormat(Content& c, UINT id) {
    for (Format& f : c.formats)
        if (f.id == id) return &f;
    return nullptr;
}

// Open here means this process holds the lock file; which thread opened it is not checked.
bool IsOpenHere() {
    auto& l = L();
    std::lock_guard lock(l.mutex);
    return l.lockFd >= 0;
}

// Called when EmptyClipboard discards the content these blocks were copied from.
void FreeHandedOut(Local& l) {
    for (auto& [id, h] : l.handedOut) LocalFree(h);
    l.handedOut.clear();
}

// The owner counts as this process's only when it is nonzero, not a window of another device
// process, and still a live window.
bool OwnedHere(uint64_t owner) {
    HWND h = reinterpret_cast<HWND>(uintptr_t(owner));
    return owner && !user::detail::IsRemote(h) && IsWindow(h);
}

}  // namespace

// A second open in the same process fails at once instead of waiting on its own lock. Another
// process's lock is tried without blocking up to 100 times, 5 ms apart, so the call gives up after
// about half a second.
BOOL OpenClipboard(HWND owner) {
    auto& l = L();
    std::lock_guard lock(l.mutex);
    if (l.lockFd >= 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    int fd = open((Folder() / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return FALSE;
    // Another process may hold it for a moment; give up after a short while.
    for (int i = 0; i < 100; ++i) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            l.lockFd = fd;
            l.openOwner = owner;
            l.openThread = GetCurrentThreadId();
            return TRUE;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

BOOL CloseClipboard() {
    auto& l = L();
    std::lock_guard lock(l.mutex);
    if (l.lockFd < 0) return FALSE;
    flock(l.lockFd, LOCK_UN);
    close(l.lockFd);
    l.lockFd = -1;
    l.openOwner = nullptr;
    return TRUE;
}

// The old owner is told after the mutex is released: its WM_DESTROYCLIPBOARD handler may call
// clipboard functions that take the same mutex.
BOOL EmptyClipboard() {
    HWND previous = nullptr;
    {
        auto& l = L();
        std::lock_guard lock(l.mutex);
        if (l.lockFd < 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        Content c = Read(false);  // its formats go: their data are not needed
        previous = reinterpret_cast<HWND>(uintptr_t(c.owner));
        c.formats.clear();
        c.owner = uint64_t(reinterpret_cast<uintptr_t>(l.openOwner));
        FreeHandedOut(l);
        if (!Write(c)) return FALSE;
    }
    // A remote owner gets a posted message, so this call does not wait on another process; a local
    // owner gets it synchronously.
    if (previous && IsWindow(previous)) {
        if (user::detail::IsRemote(previous)) PostMessageW(previous, WM_DESTROYCLIPBOARD, 0, 0);
        else SendMessageW(previous, WM_DESTROYCLIPBOARD, 0, 0);
    }
    return TRUE;
}

// The whole content is read, the format replaced or appended, and everything written back. A null
// data makes a promise; success is then reported by the non-null handle value 1.
HANDLE SetClipboardData(UINT format, HANDLE data) {
    if (format == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Content c = Read();
    Format* existing = FindFormat(c, format);
    // Without opening, only the owner may fill in a format it promised
    // (that is what WM_RENDERFORMAT asks of it).
    bool fulfilling = !IsOpenHere() && data && OwnedHere(c.owner) && existing && existing->promised;
    if (!IsOpenHere() && !fulfilling) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    Format f;
    f.id = format;
    if (data) {
        // The block's size, not any length inside it, is what gets stored; over 64 MiB is refused
        // before anything is copied.
        SIZE_T size = LocalSize(data);
        if (size > user::clipboard::kMaxFormatBytes) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        auto* p = static_cast<const uint8_t*>(LocalLock(data));
        if (!p && size) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        f.bytes.assign(p, p + size);
        LocalUnlock(data);
    } else {
        f.promised = true;
    }
    // Replacing in place keeps the format's position in enumeration order.
    if (existing) *existing = std::move(f);
    else c.formats.push_back(std::move(f));
    if (!Write(c)) return nullptr;
    // Only freed after a successful write; on failure the caller still owns the block, as PutText
    // relies on.
    if (data) LocalFree(data);  // the clipboard owns the data now
    return data ? data : reinterpret_cast<HANDLE>(uintptr_t(1));
}

HANDLE GetClipboardData(UINT format) {
    if (!IsOpenHere()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    Content c = Read();
    Format* f = FindFormat(c, format);
    if (!f) return nullptr;
    // The owner renders by calling SetClipboardData; from another process that call takes the
    // fulfilling path. The file is then read again, and a format still promised gives null.
    if (f->promised) {
        HWND owner = reinterpret_cast<HWND>(uintptr_t(c.owner));
        if (!owner || !IsWindow(owner)) return nullptr;
        SendMessageW(owner, WM_RENDERFORMAT, format, 0);
        c = Read();
        f = FindFormat(c, format);
        if (!f || f->promised) return nullptr;
    }
    // Each call makes a fresh copy. A second call for the same format frees the block the first
    // call returned, so only the latest block per format stays valid.
    HLOCAL h = LocalAlloc(LMEM_MOVEABLE, f->bytes.size());
    if (!h) return nullptr;
    if (!f->bytes.empty()) {
        std::memcpy(LocalLock(h), f->bytes.data(), f->bytes.size());
        LocalUnlock(h);
    }
    auto& l = L();
    std::lock_guard lock(l.mutex);
    auto it = l.handedOut.find(format);
    if (it != l.handedOut.end()) LocalFree(it->second);
    l.handedOut[format] = h;
    return h;
}

// Format 0 starts the walk; each call returns the id after the given one, or 0 at the end or when
// the given id is absent. With formats 13 then 1: 0 gives 13, 13 gives 1, 1 gives 0.
UINT EnumClipboardFormats(UINT format) {
    Content c = Read(false);
    bool next = format == 0;
    for (const Format& f : c.formats) {
        if (next) return f.id;
        if (f.id == format) next = true;
    }
    return 0;
}

int CountClipboardFormats() { return int(Read(false).formats.size()); }

BOOL IsClipboardFormatAvailable(UINT format) {
    Content c = Read(false);
    return FindFormat(c, format) ? TRUE : FALSE;
}

HWND GetClipboardOwner() {
    Content c = Read(false);
    HWND h = reinterpret_cast<HWND>(uintptr_t(c.owner));
    return h && IsWindow(h) ? h : nullptr;
}

// ---- Registered formats ----------------------------------------------------------

namespace {

// Lines that do not parse are skipped, as are ids outside 0xC000–0xFFFF and names over 1024 hex
// digits (256 UTF-16 units). At most 16384 names are kept, and a later line with the same id
// overwrites an earlier one.
std::map<UINT, std::u16string> ReadNames() {
    std::map<UINT, std::u16string> names;
    std::ifstream in(Folder() / "formats");
    std::string line;
    while (std::getline(in, line) && names.size() < 16384) {
        std::istringstream f(line);
        unsigned id;
        std::string hex;
        if (!(f >> id >> hex) || id < 0xC000 || id > 0xFFFF || hex.size() % 4 || hex.size() > 1024) continue;
        std::u16string name;
        bool ok = true;
        for (size_t i = 0; i < hex.size() && ok; i += 4) {
            char* end = nullptr;
            std::string part = hex.substr(i, 4);
            unsigned long v = std::strtoul(part.c_str(), &end, 16);
            // The name is kept only if every four-digit group parses completely as hexadecimal.
            ok = end && !*end;
            name.push_back(char16_t(v));
        }
        if (ok) names[UINT(id)] = name;
    }
    return names;
}

}  // namespace

// The formats.lock lock keeps two processes from handing out the same new id. A case-insensitive
// match returns the existing id, the highest one if several match.
UINT RegisterClipboardFormatW(LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string wanted(name);
    if (wanted.size() > 255) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    int fd = open((Folder() / "formats.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    flock(fd, LOCK_EX);
    auto names = ReadNames();
    UINT id = 0;
    for (auto& [i, n] : names)
        if (EqualNoCase(n, wanted)) id = i;
    if (!id) {
        // New ids follow the highest known one: with 0xC000 and 0xC001 taken, the next is 0xC002.
        // Once past 0xFFFF, registration returns 0.
        id = names.empty() ? 0xC000 : names.rbegin()->first + 1;
        if (id <= 0xFFFF) {
            std::ofstream out(Folder() / "formats", std::ios::app);
            std::ostringstream hex;
            for (char16_t ch : wanted) {
                char buf[5];
                // Each UTF-16 unit becomes four lowercase hex digits, so 'A' is written as "0041".
                std::snprintf(buf, sizeof buf, "%04x", unsigned(ch));
                hex << buf;
            }
            out << id << ' ' << hex.str() << '\n';
            if (!out) id = 0;
        } else {
            id = 0;
        }
    }
    flock(fd, LOCK_UN);
    close(fd);
    return id;
}

// Copies at most cchMax − 1 units plus a terminating zero and returns the number copied; an id
// that was never registered gives 0.
int GetClipboardFormatNameW(UINT format, LPWSTR buf, int cchMax) {
    if (!buf || cchMax <= 0) return 0;
    auto names = ReadNames();
    auto it = names.find(format);
    if (it == names.end()) return 0;
    int n = std::min<int>(int(it->second.size()), cchMax - 1);
    std::copy_n(it->second.data(), n, buf);
    buf[n] = 0;
    return n;
}

// ---- Bridge and owner lifetime --------------------------------------------------------

namespace user::clipboard {

uint64_t Sequence() { return Read(false).sequence; }

uint64_t WritesHere() { return g_writesHere.load(std::memory_order_relaxed); }

namespace {

// "exported": u64 the clipboard's sequence, u64 the FNV-1a hash of the text
// handed to the desktop then.
uint64_t TextHash(const std::u16string& text) {
    // Hashes each UTF-16 unit's low byte and then its high byte, so the result does not depend on
    // the host's byte order.
    uint64_t h = 0xcbf29ce484222325ull;
    for (char16_t c : text)
        for (int shift : {0, 8}) {
            h ^= uint8_t(c >> shift);
            h *= 0x100000001b3ull;
        }
    return h;
}

}  // namespace

// The record is written to a per-process temporary file and renamed over "exported", so a reader
// never sees half a record.
void NoteExported(const std::u16string& text) {
    uint8_t record[16];
    le::WriteU64(record, Sequence());
    le::WriteU64(record + 8, TextHash(text));
    const fs::path file = Folder() / "exported", tmp = Folder() / ("exported." + std::to_string(getpid()));
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(record), sizeof record);
        if (!out) return;
    }
    std::error_code ec;
    fs::rename(tmp, file, ec);
}

// Both halves must match: any clipboard write since then moves the sequence, and a missing or
// short file gives false.
bool CameFromTheDevice(const std::u16string& text) {
    std::ifstream in(Folder() / "exported", std::ios::binary);
    uint8_t record[16];
    if (!in.read(reinterpret_cast<char*>(record), sizeof record)) return false;
    return le::ReadU64(record) == Sequence() && le::ReadU64(record + 8) == TextHash(text);
}

namespace {

// Little-endian UTF-16 up to the first zero unit or the end; an odd trailing byte is ignored.
void TextOfBytes(const uint8_t* bytes, size_t size, std::u16string* text) {
    text->clear();
    for (size_t i = 0; i + 1 < size; i += 2) {
        char16_t ch = char16_t(le::ReadU16(bytes + i));
        if (!ch) break;
        text->push_back(ch);
    }
}

}  // namespace

bool GetText(std::u16string* text) {
    Content c = Read();
    Format* f = FindFormat(c, CF_UNICODETEXT);
    if (!f) return false;
    if (!f->promised) {
        TextOfBytes(f->bytes.data(), f->bytes.size(), text);
        return true;
    }
    // Text promised by a window of this process (a spreadsheet's Copy) is
    // rendered now, as a paste would ask for it; another process's promise is
    // that process's bridge to keep.
    if (!OwnedHere(c.owner) || !OpenClipboard(nullptr)) return false;
    // GetClipboardData sends WM_RENDERFORMAT to the owner, which is in this process.
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    if (h) TextOfBytes(static_cast<const uint8_t*>(LocalLock(h)), LocalSize(h), text);
    if (h) LocalUnlock(h);
    CloseClipboard();
    return h != nullptr;
}

// Opened with no owner window, so the text has no owner to be told when it is replaced. A failed
// allocation leaves the clipboard emptied. The block holds a terminating zero: "hi" takes 6 bytes.
void PutText(const std::u16string& text) {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    HLOCAL h = LocalAlloc(LMEM_MOVEABLE, (text.size() + 1) * 2);
    if (h) {
        auto* p = static_cast<uint8_t*>(LocalLock(h));
        for (size_t i = 0; i <= text.size(); ++i) le::WriteU16(p + i * 2, i < text.size() ? text[i] : 0);
        LocalUnlock(h);
        if (!SetClipboardData(CF_UNICODETEXT, h)) LocalFree(h);
    }
    CloseClipboard();
}

// The owner is checked again after WM_RENDERALLFORMATS, because its handler may have emptied the
// clipboard or handed it to another owner. Rendered formats are then kept, leftover promises
// dropped, and the owner cleared.
void OwnerDestroyed(HWND hwnd) {
    Content c = Read(false);
    if (c.owner != uint64_t(reinterpret_cast<uintptr_t>(hwnd))) return;
    bool promises = false;
    for (const Format& f : c.formats) promises = promises || f.promised;
    if (promises) SendMessageW(hwnd, WM_RENDERALLFORMATS, 0, 0);
    // Whatever is still only promised cannot be rendered any more.
    c = Read();
    if (c.owner != uint64_t(reinterpret_cast<uintptr_t>(hwnd))) return;
    std::vector<Format> kept;
    for (Format& f : c.formats)
        if (!f.promised) kept.push_back(std::move(f));
    c.formats = std::move(kept);
    c.owner = 0;
    Write(c);
}

}  // namespace user::clipboard
