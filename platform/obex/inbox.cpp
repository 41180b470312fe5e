#include "platform/obex/inbox.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/toolhelp.h"

namespace obex {

namespace {

// Names with more numbered variants than this are refused rather than searched.
constexpr int kMaxVariants = 9999;
// An extension longer than this is cut with the rest of a long name.
constexpr size_t kMaxKeptExtension = 16;

bool Refused(char16_t c) {
    return c < 0x20 || c == 0x7F || std::u16string_view(u"<>:\"|?*").find(c) != std::u16string_view::npos;
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::u16string Trimmed(std::u16string_view s) {
    const size_t first = s.find_first_not_of(u" .");
    if (first == std::u16string_view::npos) return {};
    const size_t last = s.find_last_not_of(u" .");
    return std::u16string(s.substr(first, last - first + 1));
}

// The length of a name in the host's UTF-8 (every surrogate here is paired).
size_t Utf8Length(std::u16string_view s) {
    size_t bytes = 0;
    for (char16_t c : s) bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : (IsHigh(c) || IsLow(c)) ? 2 : 3;
    return bytes;
}

// The longest start of `s` of at most `units` UTF-16 units and `bytes` bytes
// of UTF-8, cut between characters (never inside a surrogate pair).
std::u16string_view CutToFit(std::u16string_view s, size_t units, size_t bytes) {
    size_t end = 0, used = 0;
    while (end < s.size()) {
        const size_t n = IsHigh(s[end]) && end + 1 < s.size() && IsLow(s[end + 1]) ? 2 : 1;
        const size_t size = Utf8Length(s.substr(end, n));
        if (end + n > units || used + size > bytes) break;
        end += n;
        used += size;
    }
    return s.substr(0, end);
}

// Partial files are "~obex-<process id>-<serial>.part".
constexpr std::u16string_view kPartialPrefix = u"~obex-";
constexpr std::u16string_view kPartialSuffix = u".part";

std::u16string PartialName(long pid, unsigned serial) {
    const std::string name = std::to_string(pid) + "-" + std::to_string(serial);
    return std::u16string(kPartialPrefix) + std::u16string(name.begin(), name.end()) + std::u16string(kPartialSuffix);
}

// The process that made a partial file, or nullopt when `name` is no partial file's.
std::optional<long> PartialOwner(std::u16string_view name) {
    if (!name.starts_with(kPartialPrefix) || !name.ends_with(kPartialSuffix)) return std::nullopt;
    name = name.substr(kPartialPrefix.size(), name.size() - kPartialPrefix.size() - kPartialSuffix.size());
    const size_t dash = name.find(u'-');
    if (dash == 0 || dash == std::u16string_view::npos || dash > 9 || dash + 1 == name.size()) return std::nullopt;
    long pid = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (i == dash) continue;
        if (name[i] < u'0' || name[i] > u'9') return std::nullopt;
        if (i < dash) pid = pid * 10 + (name[i] - u'0');
    }
    return pid;
}

std::u16string Joined(std::u16string_view folder, std::u16string_view name) {
    std::u16string path(folder);
    if (path.empty() || (path.back() != u'\\' && path.back() != u'/')) path += u'\\';
    path += name;
    return path;
}

// The bytes of the objects this process is receiving, all sessions together.
std::atomic<uint64_t> g_receiving{0};

// The bytes of the files directly in the folder.
uint64_t FolderBytes(std::u16string_view folder) {
    uint64_t total = 0;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(Joined(folder, u"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            total += (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return total;
}

// The bytes of each inbox's files as last listed, with the objects this
// process stored into it since.
class FolderTally {
public:
    uint64_t Count(const std::u16string& folder, bool recount) {
        {
            std::lock_guard lock(lock_);
            const auto known = bytes_.find(folder);
            if (!recount && known != bytes_.end()) return known->second;
        }
        // Listed outside the lock, so that no session waits for another's listing.
        const uint64_t listed = FolderBytes(folder);
        std::lock_guard lock(lock_);
        bytes_[folder] = listed;
        return listed;
    }
    void Stored(const std::u16string& folder, uint64_t size) {
        std::lock_guard lock(lock_);
        const auto known = bytes_.find(folder);
        if (known != bytes_.end()) known->second += size;
    }

private:
    std::mutex lock_;
    std::map<std::u16string, uint64_t> bytes_;
};

FolderTally& Tally() {
    static FolderTally tally;
    return tally;
}

// "name.ext", "name (1).ext", "name (2).ext", ...
std::u16string Variant(const std::u16string& name, int n) {
    if (n == 0) return name;
    const size_t dot = name.rfind(u'.');
    const size_t stemEnd = dot == std::u16string::npos || dot == 0 ? name.size() : dot;
    const std::string number = " (" + std::to_string(n) + ")";
    return name.substr(0, stemEnd) + std::u16string(number.begin(), number.end()) + name.substr(stemEnd);
}

}  // namespace

std::u16string SafeFileName(std::u16string_view offered) {
    const size_t sep = offered.find_last_of(u"\\/");
    if (sep != std::u16string_view::npos) offered.remove_prefix(sep + 1);
    std::u16string name;
    name.reserve(offered.size());
    for (size_t i = 0; i < offered.size(); ++i) {
        const char16_t c = offered[i];
        if (IsHigh(c) && i + 1 < offered.size() && IsLow(offered[i + 1])) {
            name += c;
            name += offered[++i];
        } else if (IsHigh(c) || IsLow(c) || Refused(c)) {
            name += u'_';
        } else {
            name += c;
        }
    }
    name = Trimmed(name);
    if (name.size() > kMaxStoredName || Utf8Length(name) > kMaxStoredNameBytes) {
        const size_t dot = name.rfind(u'.');
        const bool keepExtension = dot != std::u16string::npos && dot > 0 && name.size() - dot <= kMaxKeptExtension;
        const std::u16string extension = keepExtension ? name.substr(dot) : std::u16string();
        const std::u16string_view stem =
            CutToFit(name, kMaxStoredName - extension.size(), kMaxStoredNameBytes - Utf8Length(extension));
        name = Trimmed(stem) + extension;
    }
    return name.empty() ? std::u16string(kDefaultObjectName) : name;
}

std::unique_ptr<InboxObject> InboxObject::Begin(std::u16string_view folder, std::u16string_view offeredName,
                                                uint64_t maxSize, uint64_t maxInboxSize, DWORD* error, bool recount) {
    const std::u16string folderPath(folder);
    for (const std::u16string& made : {folderPath, std::u16string(u"\\Windows"), std::u16string(kPartialFolder)})
        if (GetFileAttributesW(made.c_str()) == INVALID_FILE_ATTRIBUTES) CreateDirectoryW(made.c_str(), nullptr);
    std::unique_ptr<InboxObject> object(new InboxObject);
    object->folder_ = folderPath;
    object->name_ = SafeFileName(offeredName);
    object->maxSize_ = maxSize;
    object->maxInbox_ = maxInboxSize;
    object->stored_ = Tally().Count(folderPath, recount);
    // A name of its own for every partial file of every process on the device.
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        object->partial_ = Joined(kPartialFolder, PartialName(long(getpid()), serial++));
        object->file_ = CreateFileW(object->partial_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (object->file_ != INVALID_HANDLE_VALUE) return object;
        *error = GetLastError();
        if (*error != ERROR_FILE_EXISTS) break;
    }
    object->file_ = nullptr;
    object->partial_.clear();
    return nullptr;
}

void InboxObject::RemoveLeftovers() {
    const std::u16string_view folder = kPartialFolder;
    const std::u16string pattern =
        Joined(folder, std::u16string(kPartialPrefix) + u"*" + std::u16string(kPartialSuffix));
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    std::vector<std::u16string> dead;
    do {
        const std::optional<long> owner = PartialOwner(found.cFileName);
        if (owner && !process::IsRunning(DWORD(*owner))) dead.push_back(found.cFileName);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    // A file some live receiver still holds open (its id reused) is refused
    // as shared, and stays.
    for (const std::u16string& name : dead) DeleteFileW(Joined(folder, name).c_str());
}

InboxObject::~InboxObject() {
    if (!committed_) Discard();
}

void InboxObject::Discard() {
    g_receiving -= size_;
    size_ = 0;
    if (file_) CloseHandle(file_);
    file_ = nullptr;
    if (!partial_.empty()) DeleteFileW(partial_.c_str());
    partial_.clear();
}

DWORD InboxObject::Append(std::span<const uint8_t> bytes) {
    if (!file_) return ERROR_INVALID_HANDLE;
    if (bytes.size() > maxSize_ - size_) return ERROR_FILE_TOO_LARGE;
    // The inbox's room, taken before the bytes are written so that two
    // objects arriving at once cannot both take the last of it.
    uint64_t receiving = g_receiving.load();
    do {
        if (stored_ > maxInbox_ || receiving + bytes.size() > maxInbox_ - stored_) return ERROR_DISK_FULL;
    } while (!g_receiving.compare_exchange_weak(receiving, receiving + bytes.size()));
    size_ += bytes.size();
    // WriteFile takes a 32-bit count; a packet is far smaller.
    DWORD written = 0;
    if (!bytes.empty() && !WriteFile(file_, bytes.data(), DWORD(bytes.size()), &written, nullptr))
        return GetLastError();
    return ERROR_SUCCESS;
}

DWORD InboxObject::Commit(std::u16string* storedPath) {
    if (!file_) return ERROR_INVALID_HANDLE;
    CloseHandle(file_);
    file_ = nullptr;
    for (int n = 0; n <= kMaxVariants; ++n) {
        const std::u16string target = Joined(folder_, Variant(name_, n));
        bool stored = MoveFileW(partial_.c_str(), target.c_str());
        DWORD error = stored ? ERROR_SUCCESS : GetLastError();
        if (!stored && error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            // A folder on another volume takes a copy, never over an entry.
            stored = CopyFileW(partial_.c_str(), target.c_str(), TRUE);
            error = stored ? ERROR_SUCCESS : GetLastError();
            if (stored) DeleteFileW(partial_.c_str());
        }
        if (stored) {
            committed_ = true;
            Tally().Stored(folder_, size_);
            g_receiving -= size_;  // in the folder now, which the next object counts
            *storedPath = target;
            return ERROR_SUCCESS;
        }
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return error;
    }
    return ERROR_ALREADY_EXISTS;
}

}  // namespace obex
