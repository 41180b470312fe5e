/*
 * Reads and writes shortcut files through the device's file calls, leaving the text format to
 * ParseTarget and Contents.
 */
#include "platform/kernel/shortcut.h"

#include <string>

#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"

namespace shortcut {

std::optional<std::u16string> ReadTarget(std::u16string_view path) {
    const std::u16string name(path);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    // The buffer holds one byte more than the limit, so a single read of a longer file returns
    // kMaxFileBytes + 1 bytes and is refused.
    std::string bytes(kMaxFileBytes + 1, '\0');
    DWORD read = 0;
    const bool ok = ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
    CloseHandle(file);
    if (!ok || read > kMaxFileBytes) return std::nullopt;
    bytes.resize(read);
    return ParseTarget(bytes);
}

bool Write(std::u16string_view path, std::u16string_view target) {
    const std::string bytes = Contents(target);
    const std::u16string name(path);
    // CREATE_ALWAYS truncates an existing file, so the new text replaces the old one rather than
    // overwriting its start.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // Contents stores the target as given, adding no quotes.
    const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok;
}

}  // namespace shortcut
