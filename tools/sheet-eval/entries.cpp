/*
 * Holds the input's bytes, either as a read-only private mapping of a non-empty regular file or as
 * a string read through stdio for standard input, empty or non-regular files and failed mappings.
 * Mappings of at least kLargeFile bytes are streamed: a pass calls BeginPass, then Release as it
 * moves forward, then EndPass, and ReleasePages drops the whole pages behind it with
 * MADV_DONTNEED. The rest turns lines into UTF-16 and takes "REF: TEXT" entries apart.
 */
#include "tools/sheet-eval/entries.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/model/cellvalue.h"
#include "platform/base/text.h"

// ---- The input's bytes -------------------------------------------------------

Input::~Input() {
    // Only a mapping needs undoing; text_ frees itself.
    if (map_) munmap(map_, size_);
}

bool Input::Open(const char* file) {
    if (!file) return ReadAll(stdin);
    int fd = ::open(file, O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    // A pipe or an empty file cannot be mapped, so it falls through to reading.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const auto size = size_t(st.st_size);
        streamed_ = size >= kLargeFile;
        // Small files are prefaulted with MAP_POPULATE; large ones are faulted in as read and
        // advised sequential.
        void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | (streamed_ ? 0 : MAP_POPULATE), fd, 0);
        if (p != MAP_FAILED) {
            map_ = p;
            size_ = size;
            if (streamed_) madvise(map_, size_, MADV_SEQUENTIAL);
            ::close(fd);
            return true;
        }
        // A failed mapping is read instead; nothing is mapped, so nothing is released.
        streamed_ = false;
    }
    // fdopen takes over fd, and fclose closes it; only a failed fdopen leaves fd to close here.
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return false;
    }
    bool ok = ReadAll(f);
    std::fclose(f);
    return ok;
}

bool Input::ReadAll(std::FILE* f) {
    char chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text_.append(chunk, n);
    // End of file is normal; only a read error fails.
    return !std::ferror(f);
}

void Input::ReleasePages(size_t offset) const {
    // Whole pages before offset; at the end, the mapping's last page too.
    const auto page = size_t(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, offset 5000 releases up to 4096; at or past the end, size 10000 rounds
    // up to 12288 so the last partial page goes too.
    const size_t end = offset >= size_ ? (size_ + page - 1) / page * page : offset / page * page;
    if (end > released_) madvise(static_cast<char*>(map_) + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

bool Input::Contains(char c) const {
    const std::string_view bytes = Bytes();
    bool found = false;
    BeginPass();
    // Scanning in 1 MiB steps lets the pages behind the scan go; the scan stops at the first hit,
    // and EndPass still releases the rest.
    for (size_t at = 0; at < bytes.size() && !found; at += kReleaseStep) {
        found = bytes.substr(at, kReleaseStep).find(c) != std::string_view::npos;
        Release(at);
    }
    EndPass();
    return found;
}

// ---- Lines -------------------------------------------------------------------

void Widen(std::string_view raw, std::u16string& line) {
    // Each byte is first copied as one unit into the reused buffer; the OR of all bytes shows
    // whether any is non-ASCII.
    line.resize(raw.size());
    uint8_t high = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        high |= uint8_t(raw[i]);
        line[i] = char16_t(uint8_t(raw[i]));
    }
    // A line with any byte from 0x80 on is decoded again as UTF-8, replacing the unit-per-byte
    // copy.
    if (high >= 0x80) line = Utf8ToUtf16(raw);
}

// ---- Entries -----------------------------------------------------------------

namespace {

// Entries are mostly ASCII: printable ASCII is told apart inline.
bool IsSpaceUnit(char16_t c) {
    // Printable ASCII is answered without calling IsSpace16.
    if (c > u' ' && c < 0x80) return false;
    return IsSpace16(c);
}

}  // namespace

std::u16string_view Trim(std::u16string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && IsSpaceUnit(s[a])) ++a;
    while (b > a && IsSpaceUnit(s[b - 1])) --b;
    // An all-blank input gives an empty view.
    return s.substr(a, b - a);
}

bool ParseCell(std::u16string_view s, int& column, int& row) {
    size_t i = 0;
    // The whole string must be the cell: "B7x" is refused.
    return entry_detail::ReadCell(s, i, column, row) && i == s.size();
}

bool SplitEntry(const std::u16string& line, std::u16string_view& ref, const WCHAR*& text) {
    size_t colon = std::u16string::npos;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        // Quotes toggle, so a colon inside a quoted sheet name such as 'a:b'!C1 does not split the
        // line; a doubled quote toggles twice and leaves the state as it was.
        if (line[i] == u'\'') quoted = !quoted;
        else if (line[i] == u':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::u16string::npos) return false;
    ref = Trim(std::u16string_view(line).substr(0, colon));
    text = line.c_str() + colon + 1;
    // Only one space after the colon is dropped; text points into line's null-terminated buffer
    // and stays valid while line is unchanged.
    if (text[0] == u' ') ++text;
    return true;
}
