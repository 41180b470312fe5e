#include "platform/kernel/device_start.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/kernel/device.h"
#include "platform/kernel/documents.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/toolhelp.h"

namespace device {
namespace {

constexpr char16_t kStorageCard[] = u"Storage Card";

// A folder given with --device is new, empty or a device already: laying a
// device out in a folder of other files (the user's documents) would mix the
// two. False, with the reason, for any other; nothing is written then.
bool IsDeviceFolder(const std::filesystem::path& dir, std::string* error) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return true;
    std::string why;
    std::error_code ec;
    if (!S_ISDIR(st.st_mode)) {
        why = " is not a folder";
    } else if (!std::filesystem::is_empty(dir, ec) && !ec && !LooksLaidOut(dir)) {
        why = " holds other files and is no device folder; give a new or empty folder, or a device's";
    }
    if (why.empty()) return true;
    if (error) *error = "refusing --device " + dir.string() + ":" + why;
    return false;
}

}  // namespace

bool ApplyCommandLine(int& argc, char** argv, std::string* error) {
    bool chosen = false;  // --device chose the folder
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
        if (!IsDeviceFolder(value, error)) return false;
        chosen = true;
        SetRoot(value);
        for (int j = i; j + consumed <= argc; ++j) argv[j] = argv[j + consumed];
        argc -= consumed;
        --i;
    }
    if (!CheckRoot(error)) return false;
    // A device new to this start comes with its storage card, and speaks
    // the desktop's language with its number formats.
    const auto variable = [](const char* name) -> const char* { return std::getenv(name); };
    const char* environment = std::getenv("DEVICE_ROOT");
    const bool defaultDevice = !chosen && !(environment && *environment);
    if (TakeFreshLayout()) {
        AddCard(kStorageCard);
        nls::AdoptHostLanguages(nls::HostLanguagesOf(variable));
    } else if (defaultDevice && nls::FollowHostLanguages(nls::HostLanguagesOf(variable))) {
        // The default device is the desktop user's: it speaks the desktop's
        // language at each start (unless the user chose one in Lexshift),
        // and Lexshift brings its texts and folders in line, as after a
        // switch made there; before this program goes on, so that what it
        // does next (a choice made in Lexshift itself) comes after.
        PROCESS_INFORMATION info{};
        if (CreateProcessW(u"\\Windows\\Lexshift.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                           &info)) {
            WaitForSingleObject(info.hThread, 10000);
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
        }
    }
    nls::AdoptSystemCodePage();
    if (defaultDevice) MapUserDocuments();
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
