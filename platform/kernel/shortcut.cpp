#include "platform/kernel/shortcut.h"

#include <string>

#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"

namespace shortcut {

constexpr size_t kMaxLengthDigits = 5;

std::optional<std::u16string> ParseTarget(std::string_view text) {
    size_t i = 0;
    size_t length = 0;
    while (i < text.size() && i < kMaxLengthDigits && text[i] >= '0' && text[i] <= '9')
        length = length * 10 + size_t(text[i++] - '0');
    if (i == 0 || i >= text.size() || text[i] != '#') return std::nullopt;
    std::string_view rest = text.substr(i + 1);
    if (size_t end = rest.find_first_of("\r\n"); end != std::string_view::npos) rest = rest.substr(0, end);
    std::u16string target = Utf8ToUtf16(rest);
    if (length < target.size()) target.resize(length);
    return target;
}

std::optional<std::u16string> ReadTarget(std::u16string_view path) {
    const std::u16string name(path);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes(kMaxFileBytes + 1, '\0');
    DWORD read = 0;
    const bool ok = ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
    CloseHandle(file);
    if (!ok || read > kMaxFileBytes) return std::nullopt;
    bytes.resize(read);
    return ParseTarget(bytes);
}

std::string Contents(std::u16string_view target) {
    return std::to_string(target.size()) + "#" + Utf16ToUtf8(target);
}

std::string QuotedContents(std::u16string_view path) {
    return Contents(u"\"" + std::u16string(path) + u"\"");
}

bool Write(std::u16string_view path, std::u16string_view target) {
    const std::string bytes = Contents(target);
    const std::u16string name(path);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok;
}

}  // namespace shortcut
