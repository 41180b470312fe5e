/*
 * Builds a shortcut's text with the target quoted and the length counting the quotes in UTF-16
 * units: \Windows\Ovira.exe (18 units) gives 20# followed by the quoted path.
 */
#include "platform/kernel/shortcut_file.h"

#include "platform/base/text.h"

namespace shortcut_file {

std::string Contents(std::u16string_view target) {
    std::u16string quoted = u"\"" + std::u16string(target) + u"\"";
    return std::to_string(quoted.size()) + "#" + Utf16ToUtf8(quoted);
}

}  // namespace shortcut_file
