/*
 * Sends debug text either to a test's sink or, as UTF-8, to standard error. One mutex serialises
 * both.
 */
#include "platform/kernel/debug.h"

#include <cstdio>
#include <mutex>

#include "platform/base/text.h"

namespace {
std::mutex g_mutex;
std::function<void(const std::u16string&)> g_sink;
}  // namespace

void OutputDebugStringW(LPCWSTR text) {
    if (!text) return;
    std::u16string s(text);
    std::lock_guard lock(g_mutex);
    if (g_sink) {
        // The sink runs with the mutex held, so it must not call OutputDebugStringW or SetSink.
        g_sink(s);
        return;
    }
    std::string utf8 = Utf16ToUtf8(s);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

void debugout::SetSink(std::function<void(const std::u16string&)> sink) {
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}
