/*
 * Records intercepted calls and hands back queued answers while a test has installed the hooks.
 * Each call goes through Take under one mutex: it appends the call to the record, then pops the
 * oldest answer queued for that kind or falls back to a per-kind default. Install must come before
 * answers are queued, because it clears both records and queues. It also takes over the kernel
 * launch hook, so program launches come here too.
 */
#include "platform/user/shell/testhooks.h"

#include <map>
#include <mutex>

#include "platform/kernel/process.h"

namespace user::testhooks {
namespace {
struct Answered {
    int value;
    std::u16string text;
};
struct Hooks {
    std::mutex mutex;
    bool installed = false;
    std::vector<Call> calls;
    std::map<std::string, std::deque<Answered>> answers;
};
Hooks& H() {
    // The object is never deleted, so the hooks stay usable however late other code calls them.
    static Hooks* h = new Hooks;
    return *h;
}
// Records a call; returns false when the hooks are not installed.
bool Take(const Call& call, int fallback, int* value, std::u16string* text) {
    auto& h = H();
    std::lock_guard lock(h.mutex);
    if (!h.installed) return false;
    h.calls.push_back(call);
    // operator[] creates an empty queue for a kind seen for the first time, which then uses the
    // fallback.
    auto& queue = h.answers[call.kind];
    if (queue.empty()) {
        if (value) *value = fallback;
        return true;
    }
    // With an answer queued, its value and text are both handed back; with none, text is left as
    // it was.
    if (value) *value = queue.front().value;
    if (text) *text = queue.front().text;
    queue.pop_front();
    return true;
}
}  // namespace

// Program starts all go through CreateProcessW, so the hooks take them at the
// kernel's launch hook: one place records them, whoever starts the program.
// Unanswered, an installed program "starts" and anything else fails, as it
// would for real.
static bool TakeLaunch(const process::Launch& launch) {
    // A launch with a binary defaults to success and one without defaults to failure. v carries
    // that default in and the answer out.
    int v = launch.binary.empty() ? 0 : 1;
    Take(Call{"launch", launch.application, launch.commandLine, 0}, v, &v, nullptr);
    return v != 0;
}

void Install() {
    {
        auto& h = H();
        std::lock_guard lock(h.mutex);
        h.installed = true;
        h.calls.clear();
        h.answers.clear();
    }
    // The launch hook is set after the lock is released.
    process::SetLaunchHook(TakeLaunch);
}
void Uninstall() {
    {
        auto& h = H();
        std::lock_guard lock(h.mutex);
        // Uninstalling when not installed changes nothing, the launch hook included.
        if (!h.installed) return;
        h.installed = false;
        h.calls.clear();
        h.answers.clear();
    }
    process::SetLaunchHook(nullptr);
}
bool Installed() {
    auto& h = H();
    std::lock_guard lock(h.mutex);
    return h.installed;
}
void Answer(const std::string& kind, int value, const std::u16string& text) {
    auto& h = H();
    std::lock_guard lock(h.mutex);
    h.answers[kind].push_back(Answered{value, text});
}
std::vector<Call> Calls() {
    auto& h = H();
    std::lock_guard lock(h.mutex);
    return h.calls;
}
std::vector<std::u16string> CallTexts(const std::string& kind) {
    std::vector<std::u16string> texts;
    for (const Call& call : Calls())
        if (call.kind == kind) texts.push_back(call.text);
    return texts;
}
void ClearCalls() {
    auto& h = H();
    std::lock_guard lock(h.mutex);
    h.calls.clear();
}

bool MessageBox(const std::u16string& text, const std::u16string& caption, UINT type, int* answer) {
    return Take(Call{"messagebox", text, caption, type}, 1, answer, nullptr);
}
bool FileDialog(bool save, const std::u16string& title, const std::u16string& initial, std::u16string* path, bool* ok) {
    int v = 0;
    std::u16string chosen;
    // flags records 1 for a save dialog and 0 for an open one.
    if (!Take(Call{"filedialog", title, initial, save ? 1u : 0u}, 0, &v, &chosen)) return false;
    if (ok) *ok = v != 0;
    // The chosen path is written only on OK, so a cancel leaves the caller's path alone.
    if (path && v) *path = chosen;
    return true;
}
bool Dialog(const std::string& kind, const std::u16string& title, bool* ok) {
    int v = 0;
    if (!Take(Call{kind, title, {}, 0}, 0, &v, nullptr)) return false;
    if (ok) *ok = v != 0;
    return true;
}
bool Sound(const std::u16string& name, UINT flags, bool* ok) {
    // An unanswered sound reports success.
    int v = 1;
    if (!Take(Call{"sound", name, {}, flags}, 1, &v, nullptr)) return false;
    if (ok) *ok = v != 0;
    return true;
}
// The answer value is dropped: beeps are only recorded.
bool Beep(UINT type) { return Take(Call{"beep", {}, {}, type}, 0, nullptr, nullptr); }

}  // namespace user::testhooks
