#include "platform/reminders/desktop_notification.h"

#include <dlfcn.h>
#include <libnotify/notify.h>
#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/text.h"

namespace reminders::desktop {
namespace {

// The few calls a notification takes, from the library opened at run time.
struct Library {
    decltype(&notify_init) init = nullptr;
    decltype(&notify_notification_new) create = nullptr;
    decltype(&notify_notification_show) show = nullptr;
    decltype(&g_object_unref) unref = nullptr;
};

template <class Fn>
bool Resolve(void* handle, const char* name, Fn* out) {
    *out = reinterpret_cast<Fn>(dlsym(handle, name));
    return *out != nullptr;
}

// Opened once, on the sending thread; null when it is not there or does not
// initialise (the notes are then dropped, as without a desktop).
const Library* Open() {
    static const Library* library = [] () -> const Library* {
        void* handle = dlopen("libnotify.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        // Never closed: GLib cannot be unloaded.
        static Library l;
        if (!Resolve(handle, "notify_init", &l.init) || !Resolve(handle, "notify_notification_new", &l.create) ||
            !Resolve(handle, "notify_notification_show", &l.show) || !Resolve(handle, "g_object_unref", &l.unref))
            return nullptr;
        return l.init(program_invocation_short_name) ? &l : nullptr;
    }();
    return library;
}

void ShowOnDesktop(const Note& note) {
    if (!HasSessionBus()) return;
    const Library* l = Open();
    if (!l) return;
    const std::string title = Utf16ToUtf8(note.title), body = Utf16ToUtf8(note.body);
    NotifyNotification* n = l->create(title.c_str(), body.c_str(), "appointment-soon");
    if (!n) return;
    l->show(n, nullptr);  // a daemon that refuses it costs only this note
    l->unref(n);
}

struct Sender {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Note> queue;
    bool busy = false;  // a note is being sent
    bool running = false;
    bool quit = false;
    std::thread thread;
    std::function<void(const Note&)> sink;
};

Sender& S() {
    static Sender* s = new Sender;  // outlives a thread left running at exit
    return *s;
}

void Run() {
    Sender& s = S();
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.changed.wait(lock, [&] { return s.quit || !s.queue.empty(); });
        if (s.queue.empty()) return;
        Note note = std::move(s.queue.front());
        s.queue.pop_front();
        s.busy = true;
        lock.unlock();
        ShowOnDesktop(note);
        lock.lock();
        s.busy = false;
        s.changed.notify_all();
    }
}

}  // namespace

bool HasSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat st{};
    return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

void Send(const Note& note) {
    Sender& s = S();
    std::function<void(const Note&)> sink;
    {
        std::lock_guard lock(s.mutex);
        sink = s.sink;
        if (!sink) {
            s.queue.push_back(note);
            if (!s.running) {
                s.running = true;
                s.quit = false;
                s.thread = std::thread(Run);
            }
            s.changed.notify_all();
        }
    }
    if (sink) sink(note);
}

bool Drain(std::chrono::milliseconds limit) {
    Sender& s = S();
    std::unique_lock lock(s.mutex);
    if (!s.running) return true;
    const bool done = s.changed.wait_for(lock, limit, [&] { return s.queue.empty() && !s.busy; });
    s.quit = true;
    s.running = false;
    s.changed.notify_all();
    std::thread thread = std::move(s.thread);
    lock.unlock();
    if (done)
        thread.join();
    else
        thread.detach();
    return done;
}

void SetSinkForTests(std::function<void(const Note&)> sink) {
    Sender& s = S();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

}  // namespace reminders::desktop
