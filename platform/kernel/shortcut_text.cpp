/*
 * Parses and builds the one-line shortcut text (a decimal length, "#" and the target), with the
 * length counted in UTF-16 units of the target.
 */
#include "platform/kernel/shortcut_text.h"

#include "platform/base/text.h"

namespace shortcut {

// At most five digits are read, so the length never exceeds 99999, and a sixth digit makes the
// text invalid because it stands where "#" must be.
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
    // The length only shortens: "3#abcdef" gives "abc", while "12#ab" keeps "ab".
    if (length < target.size()) target.resize(length);
    return target;
}

std::string Contents(std::u16string_view target) { return std::to_string(target.size()) + "#" + Utf16ToUtf8(target); }

std::string QuotedContents(std::u16string_view path) { return Contents(u"\"" + std::u16string(path) + u"\""); }

}  // namespace shortcut
