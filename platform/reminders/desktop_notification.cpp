#include "platform/reminders/desktop_notification.h"

#include <dlfcn.h>
#include <libnotify/notify.h>
#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include "platform/base/text.h"

namespace reminders::desktop {
namespace {

// The few calls a notification takes, from the library opened at run time.
struct Library {
    decltype(&notify_init) init = nullptr;
    decltype(&notify_notification_new) create = nullptr;
    decltype(&notify_notification_show) show = nullptr;
    decltype(&notify_notification_close) close = nullptr;
    decltype(&notify_notification_set_timeout) setTimeout = nullptr;
    decltype(&notify_notification_set_hint_string) setHint = nullptr;
    decltype(&notify_notification_add_action) addAction = nullptr;
    decltype(&g_signal_connect_data) connect = nullptr;
    decltype(&g_object_unref) unref = nullptr;
    // The daemon's answers come as signals on GLib's default main context,
    // which the sending thread runs between notes.
    decltype(&g_main_context_iteration) iterate = nullptr;
    decltype(&g_main_context_wakeup) wakeup = nullptr;
};

template <class Fn>
bool Resolve(void* handle, const char* name, Fn* out) {
    *out = reinterpret_cast<Fn>(dlsym(handle, name));
    return *out != nullptr;
}

// Opened once, on the sending thread; null when it is not there or does not
// initialise (the notes are then dropped, as without a desktop).
const Library* Open() {
    static const Library* library = []() -> const Library* {
        void* handle = dlopen("libnotify.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        // Never closed: GLib cannot be unloaded.
        static Library l;
        if (!Resolve(handle, "notify_init", &l.init) || !Resolve(handle, "notify_notification_new", &l.create) ||
            !Resolve(handle, "notify_notification_show", &l.show) ||
            !Resolve(handle, "notify_notification_close", &l.close) ||
            !Resolve(handle, "notify_notification_set_timeout", &l.setTimeout) ||
            !Resolve(handle, "notify_notification_set_hint_string", &l.setHint) ||
            !Resolve(handle, "notify_notification_add_action", &l.addAction) ||
            !Resolve(handle, "g_signal_connect_data", &l.connect) || !Resolve(handle, "g_object_unref", &l.unref) ||
            !Resolve(handle, "g_main_context_iteration", &l.iterate) ||
            !Resolve(handle, "g_main_context_wakeup", &l.wakeup))
            return nullptr;
        return l.init(program_invocation_short_name) ? &l : nullptr;
    }();
    return library;
}

// What the sending thread is asked to do: show a note, or take one away.
using Job = std::variant<Note, uint64_t>;

struct Sender {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> queue;
    bool busy = false;  // a job is being done
    bool running = false;
    bool quit = false;
    const Library* glib = nullptr;  // once opened: the thread waits in GLib's main context
    std::thread thread;
    std::function<void(const Note&)> sink;
    std::function<void(uint64_t)> withdrawnSink;
};

Sender& S() {
    static Sender* s = new Sender;  // outlives a thread left running at exit
    return *s;
}

// ---- The notes on the desktop (the sending thread's alone) --------------------

struct Live {
    uint64_t id = 0;
    NotifyNotification* notification = nullptr;
    std::function<void(const std::string&)> chosen;
    bool closed = false;  // the daemon took it away: let go of it after the signal
};

std::map<NotifyNotification*, std::unique_ptr<Live>>& Showing() {
    static auto* showing = new std::map<NotifyNotification*, std::unique_ptr<Live>>;
    return *showing;
}

Live* Find(NotifyNotification* n) {
    auto it = Showing().find(n);
    return it == Showing().end() ? nullptr : it->second.get();
}

void OnAction(NotifyNotification* n, char* action, gpointer) {
    Live* live = Find(n);
    if (live && action && live->chosen) live->chosen(action);
}

void OnClosed(NotifyNotification* n, gpointer) {
    if (Live* live = Find(n)) live->closed = true;
}

// Lets go of the notes the daemon closed, once no signal of theirs runs.
void ForgetClosed(const Library& l) {
    for (auto it = Showing().begin(); it != Showing().end();) {
        if (!it->second->closed) {
            ++it;
            continue;
        }
        l.unref(it->first);
        it = Showing().erase(it);
    }
}

void ShowOnDesktop(const Note& note) {
    if (!HasSessionBus()) return;
    const Library* l = Open();
    if (!l) return;
    const std::string title = Utf16ToUtf8(note.title), body = Utf16ToUtf8(note.body);
    NotifyNotification* n = l->create(title.c_str(), body.c_str(), "appointment-soon");
    if (!n) return;
    if (!note.desktopEntry.empty()) l->setHint(n, "desktop-entry", note.desktopEntry.c_str());
    for (const Action& a : note.actions)
        l->addAction(n, a.key.c_str(), Utf16ToUtf8(a.label).c_str(), &OnAction, nullptr, nullptr);
    const bool answers = !note.actions.empty() && note.chosen;
    // A reminder waits for its answer, as the box does.
    if (answers) l->setTimeout(n, NOTIFY_EXPIRES_NEVER);
    // A daemon that refuses it costs only this note.
    if (!answers || !l->show(n, nullptr)) {
        l->unref(n);
        return;
    }
    l->connect(n, "closed", G_CALLBACK(&OnClosed), nullptr, nullptr, GConnectFlags(0));
    Showing()[n] = std::make_unique<Live>(Live{note.id, n, note.chosen, false});
    std::lock_guard lock(S().mutex);
    S().glib = l;
}

void TakeOffDesktop(uint64_t id) {
    const Library* l = S().glib;
    if (!l || !id) return;
    for (auto& [n, live] : Showing())
        if (live->id == id && !live->closed) {
            live->chosen = nullptr;
            l->close(n, nullptr);
            live->closed = true;
        }
    ForgetClosed(*l);
}

// The program ends: the notes left stop hearing their actions.
void LetGoOfAll() {
    const Library* l = S().glib;
    if (!l) return;
    for (auto& [n, live] : Showing()) l->unref(n);
    Showing().clear();
}

void Run() {
    Sender& s = S();
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (!s.glib) s.changed.wait(lock, [&] { return s.quit || !s.queue.empty(); });
        if (!s.queue.empty()) {
            Job job = std::move(s.queue.front());
            s.queue.pop_front();
            s.busy = true;
            lock.unlock();
            if (const Note* note = std::get_if<Note>(&job)) ShowOnDesktop(*note);
            else TakeOffDesktop(std::get<uint64_t>(job));
            lock.lock();
            s.busy = false;
            s.changed.notify_all();
            continue;
        }
        if (s.quit) break;
        // Nothing to send: hear the daemon until there is (Send wakes the context).
        const Library* l = s.glib;
        lock.unlock();
        l->iterate(nullptr, TRUE);
        ForgetClosed(*l);
        lock.lock();
    }
    lock.unlock();
    LetGoOfAll();
}

// Queues a job for the thread, starting it when it is not there.
void Queue(Job job) {
    Sender& s = S();
    s.queue.push_back(std::move(job));
    if (!s.running) {
        s.running = true;
        s.quit = false;
        s.thread = std::thread(Run);
    }
    s.changed.notify_all();
    if (s.glib) s.glib->wakeup(nullptr);
}

}  // namespace

bool HasSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat st {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

void Send(const Note& note) {
    Sender& s = S();
    std::function<void(const Note&)> sink;
    {
        std::lock_guard lock(s.mutex);
        sink = s.sink;
        if (!sink) Queue(note);
    }
    if (sink) sink(note);
}

void Withdraw(uint64_t id) {
    Sender& s = S();
    std::function<void(uint64_t)> sink;
    {
        std::lock_guard lock(s.mutex);
        sink = s.withdrawnSink;
        if (!s.sink) {
            // Nothing of this process is on the desktop before the thread runs.
            if (s.running) Queue(id);
            return;
        }
    }
    if (sink) sink(id);
}

bool Drain(std::chrono::milliseconds limit) {
    Sender& s = S();
    std::unique_lock lock(s.mutex);
    if (!s.running) return true;
    const bool done = s.changed.wait_for(lock, limit, [&] { return s.queue.empty() && !s.busy; });
    s.quit = true;
    s.running = false;
    s.changed.notify_all();
    if (s.glib) s.glib->wakeup(nullptr);
    std::thread thread = std::move(s.thread);
    lock.unlock();
    if (done) thread.join();
    else thread.detach();
    return done;
}

void SetSinkForTests(std::function<void(const Note&)> sink, std::function<void(uint64_t id)> withdrawn) {
    Sender& s = S();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
    s.withdrawnSink = std::move(withdrawn);
}

}  // namespace reminders::desktop
