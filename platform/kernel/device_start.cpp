#include "platform/kernel/device_start.h"

#include <cstdlib>
#include <cstring>

#include "platform/kernel/device.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/toolhelp.h"

namespace device {
namespace {

constexpr char16_t kStorageCard[] = u"Storage Card";

}  // namespace

bool ApplyCommandLine(int& argc, char** argv, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) break;  // the rest is the program's own, never an option
        int consumed = 0;
        const char* value = nullptr;
        if (std::strcmp(arg, "--device") == 0) {
            if (i + 1 >= argc) {
                if (error) *error = "--device needs a folder";
                return false;
            }
            value = argv[i + 1];
            consumed = 2;
        } else if (std::strncmp(arg, "--device=", 9) == 0) {
            value = arg + 9;
            consumed = 1;
        }
        if (!consumed) continue;
        if (!*value) {
            if (error) *error = "--device needs a folder";
            return false;
        }
        SetRoot(value);
        for (int j = i; j + consumed <= argc; ++j) argv[j] = argv[j + consumed];
        argc -= consumed;
        --i;
    }
    if (!CheckRoot(error)) return false;
    // A device new to this start comes with its storage card, and speaks
    // the desktop's language with its number formats.
    if (TakeFreshLayout()) {
        AddCard(kStorageCard);
        const auto environment = [](const char* name) -> const char* { return std::getenv(name); };
        nls::AdoptHostLanguages(nls::HostLanguagesOf(environment));
    }
    // Every program passes here at start, so each is in the device's process list.
    process::RegisterSelf();
    return true;
}

bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    }
    return false;
}

}  // namespace device
