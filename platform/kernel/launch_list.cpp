/*
 * Reads the numbered launch entries from the registry's Init key and starts each one as a process.
 * ReadLaunchList walks every value name, keeps the names EntryNumber accepts whose values are text
 * within the size limit, and stable-sorts them by number. StartLaunchList takes that sorted list
 * in order and records, for each entry, whether CreateProcessW succeeded or the error it left.
 */
#include "platform/kernel/launch_list.h"

#include <algorithm>

#include "platform/base/error.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/process.h"
#include "platform/kernel/registry.h"

namespace device {
namespace {

// The largest text an entry may hold, in bytes with its terminator.
constexpr size_t kMaxEntryBytes = 1040;
// Nine digits reach at most 999999999, below the 4294967295 limit of a 32-bit unsigned, so the
// digit loop cannot wrap.
constexpr size_t kMaxDigits = 9;  // keeps n within an unsigned

// n of "Launch<n>", or false when the name is no entry's.
bool EntryNumber(std::u16string_view name, unsigned* number) {
    const std::u16string_view prefix(kLaunchPrefix);
    // The name must hold at least one character after the prefix: "Launch" alone is rejected, and
    // so is any name with ten or more characters after it.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + kMaxDigits) return false;
    if (name.substr(0, prefix.size()) != prefix) return false;
    unsigned n = 0;
    for (char16_t c : name.substr(prefix.size())) {
        if (c < u'0' || c > u'9') return false;
        // Leading zeros are accepted, so "Launch07" yields 7, the same number as "Launch7".
        n = n * 10 + unsigned(c - u'0');
    }
    *number = n;
    return true;
}

}  // namespace

std::vector<LaunchEntry> ReadLaunchList() {
    std::vector<LaunchEntry> entries;
    registry::Key init;
    // A missing Init key gives an empty list rather than an error.
    if (init.Open(HKEY_LOCAL_MACHINE, kInitKey) != ERROR_SUCCESS) return entries;
    for (const std::u16string& name : registry::ValueNames(init.get())) {
        LaunchEntry entry;
        if (!EntryNumber(name, &entry.number)) continue;
        const auto value = registry::Read(init.get(), name);
        // Values that cannot be read, are not text, or exceed the size limit are skipped silently.
        if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ) || value->bytes.size() > kMaxEntryBytes)
            continue;
        entry.program = registry::Text(*value);
        // A value whose text is empty is not an entry.
        if (!entry.program.empty()) entries.push_back(std::move(entry));
    }
    // "Launch7" and "Launch07" keep the order the registry gave them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LaunchEntry& a, const LaunchEntry& b) { return a.number < b.number; });
    return entries;
}

std::vector<LaunchStart> StartLaunchList() {
    std::vector<LaunchStart> starts;
    for (LaunchEntry& entry : ReadLaunchList()) {
        LaunchStart start{std::move(entry)};
        PROCESS_INFORMATION info{};
        // The entry's text is passed as the application name, with no separate command line.
        start.started = CreateProcessW(start.entry.program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                                       nullptr, nullptr, &info);
        if (start.started) {
            // Both handles are closed at once, so nothing here waits on the started process or
            // tracks it.
            CloseHandle(info.hThread);
            CloseHandle(info.hProcess);
        } else {
            start.error = GetLastError();
        }
        starts.push_back(std::move(start));
    }
    return starts;
}

}  // namespace device
