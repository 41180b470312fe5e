// The device shell's hardware buttons: a button that no window holds as a
// hot key starts the program its key names. HKEY_LOCAL_MACHINE
// "Software\Microsoft\Shell\Keys\5BC<n>", default value: a program's path or
// a shortcut's; n = 1 to 5 for the buttons pressed, n + 5 held a second or
// more.
#include "platform/base/text.h"
#include "platform/kernel/process.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/shortcut.h"
#include "platform/user/shell/buttons.h"

namespace user::detail {
namespace {

constexpr char16_t kKeysKey[] = u"Software\\Microsoft\\Shell\\Keys\\5BC";
constexpr size_t kMaxActionChars = MAX_PATH;

bool IsShortcut(std::u16string_view path) {
    return path.size() > 4 && EqualNoCase(path.substr(path.size() - 4), u".lnk");
}

}  // namespace

bool StartButtonAction(int action) {
    if (action < 1 || action > 2 * kButtonCount) return false;
    const auto path = registry::ReadString(HKEY_LOCAL_MACHINE, kKeysKey + Utf8ToUtf16(std::to_string(action)), u"");
    if (!path || path->empty() || path->size() > kMaxActionChars) return false;
    if (!IsShortcut(*path))
        return CreateProcessW(path->c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr);
    // A shortcut: its target is a program with its arguments, quoted as a command line.
    const auto target = shortcut::ReadTarget(*path);
    return target && !target->empty() &&
           CreateProcessW(nullptr, target->c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace user::detail
