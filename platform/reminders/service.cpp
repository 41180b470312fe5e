#include "platform/reminders/service.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/base/text.h"
#include "platform/reminders/desktop_notification.h"
#include "platform/reminders/reminder_box.h"
#include "platform/reminders/reminder_record.h"
#include "platform/reminders/res/reminders_ids.h"
#include "platform/reminders/task_reminders.h"
#include "platform/shell/shell.h"
#include "platform/user/control_defs.h"
#include "platform/user/sound.h"

HINSTANCE remindersResourceModule();

namespace reminders {
namespace {

constexpr const char16_t kClass[] = u"DeviceReminders";
constexpr UINT_PTR kTimerLook = 1;     // the look over the store: first after the start, then retries
constexpr UINT_PTR kTimerCheck = 2;    // the next reminder due, a snooze's end, or a look at another's
constexpr UINT kLookRetryMs = 60'000;  // while the device has no tasks database
constexpr UINT kPollMs = 5'000;        // while another process shows a reminder: is it still there?
// Long waits are cut into minutes, so the reminders keep up with a host
// clock that jumps.
constexpr uint64_t kLongestWaitMs = 60'000;
constexpr UINT kMsgTray = WM_APP + 0x1E2;
// From the desktop notification's thread: wParam a BoxChoice, lParam the note's id.
constexpr UINT kMsgNoteChoice = WM_APP + 0x1E3;
constexpr UINT kTrayId = 1;
constexpr DWORD kNotifyParam = 0x5EE;  // told back with each notice; the service has one request
constexpr uint64_t kNever = ~uint64_t(0);
// More reminders than this at once make one desktop notification.
constexpr size_t kMostNotes = 3;

// A reminder this process shows.
struct Showing {
    CEOID oid = 0;
    uint64_t time = 0;
    Shown text;
};

desktop::Note NoteFor(const Shown& shown) {
    return {shown.subject.empty() ? std::u16string(Texts().title) : shown.subject, DueLine(shown.due)};
}

// The desktop offers the box's two buttons, told back by these keys.
struct NoteAction {
    const char* key;
    BoxChoice choice;
};
constexpr NoteAction kNoteActions[] = {{"snooze", BoxChoice::Snooze}, {"dismiss", BoxChoice::Dismiss}};

// A reminder, as the registry's record names it.
struct ReminderKey {
    CEOID oid;
    uint64_t time;
};

class Service {
public:
    bool Start();
    void Stop();
    HWND window() const { return window_; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    uint64_t me() const { return OwnerOf(window_); }

    void Look();
    void Changed(const CENOTIFICATION& note);
    void Check();
    void Plan(uint64_t wake, bool poll, uint64_t now);
    bool IsShowing(CEOID oid, uint64_t time) const;
    void Withdraw(CEOID oid);
    void Choose(BoxChoice choice);
    void ChooseOnDesktop(uint64_t note, BoxChoice choice);
    void End(const Showing& reminder, BoxChoice choice);
    void SendNote(desktop::Note note, std::vector<ReminderKey> reminders);
    void WithdrawNotesOfEnded();
    void Refresh();
    void SetTrayIcon(const std::u16string& tip);
    void RemoveTrayIcon();
    void CloseDatabase();

    HWND window_ = nullptr;
    HANDLE db_ = nullptr;
    CENOTIFYREQUEST request_{};
    std::map<CEOID, uint64_t> scheduled_;                 // every task with a reminder, and its time
    std::vector<Showing> showing_;                        // in the order they came; the box shows the first
    std::map<uint64_t, std::vector<ReminderKey>> notes_;  // on the desktop, by id: the reminders each shows
    uint64_t lastNote_ = 0;
    ReminderBox box_;
    bool trayIcon_ = false;
};

std::unique_ptr<Service> g_service;

bool Service::Start() {
    // Registered at each start: a test harness clears the classes between runs.
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Service::Proc;
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    // Never shown or activated, and so never published to the other
    // processes: the window is the service's own.
    window_ = CreateWindowExW(WS_EX_NOACTIVATE, kClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, this);
    if (!window_) return false;
    request_ = CENOTIFYREQUEST{sizeof(CENOTIFYREQUEST), window_, CEDB_EXNOTIFICATION, nullptr, kNotifyParam};
    // The first look is a timer: timers come after the program's messages
    // and paints, so its first screen comes first.
    SetTimer(window_, kTimerLook, 0, nullptr);
    return true;
}

void Service::Stop() {
    // The desktop's buttons would have no one to answer them.
    for (const auto& [id, reminders] : notes_) desktop::Withdraw(id);
    notes_.clear();
    desktop::Drain(std::chrono::seconds(2));
    box_.Close();
    RemoveTrayIcon();
    // What this process still shows goes to another, or to the next start.
    if (!showing_.empty()) Release(me());
    showing_.clear();
    CloseDatabase();
    if (window_) {
        HWND w = window_;
        window_ = nullptr;
        SetWindowLongPtrW(w, GWL_USERDATA, 0);
        DestroyWindow(w);
    }
}

void Service::CloseDatabase() {
    if (db_) CloseHandle(db_);
    db_ = nullptr;
}

void Service::Look() {
    KillTimer(window_, kTimerLook);
    if (!db_) db_ = OpenTaskDatabase(&request_);
    std::vector<TaskReminder> all;
    if (!db_ || !ReadAll(db_, &all)) {
        CloseDatabase();
        SetTimer(window_, kTimerLook, kLookRetryMs, nullptr);
        return;
    }
    scheduled_.clear();
    for (const TaskReminder& r : all) scheduled_[r.oid] = r.time;
    // Records of reminders the tasks no longer have (changed while no
    // program ran) go, so the same time set again fires again.
    for (const auto& [oid, held] : ReadAllRecords()) {
        auto it = scheduled_.find(oid);
        if (it == scheduled_.end() || it->second != held.time) Forget(oid, held.time);
    }
    Check();
}

void Service::Changed(const CENOTIFICATION& note) {
    if (note.uType == DB_CEOID_DATABASE_DELETED) {
        CloseDatabase();
        scheduled_.clear();
        showing_.clear();
        Refresh();
        SetTimer(window_, kTimerLook, 0, nullptr);
        return;
    }
    if (note.oid == note.oidParent) {
        // Many tasks changed at once (a batch): every reminder is looked at again.
        SetTimer(window_, kTimerLook, 0, nullptr);
        return;
    }
    const CEOID oid = note.oid;
    auto it = scheduled_.find(oid);
    const bool had = it != scheduled_.end();
    const uint64_t was = had ? it->second : 0;
    const std::optional<uint64_t> now =
        note.uType == DB_CEOID_RECORD_DELETED || !db_ ? std::nullopt : ReadOne(db_, oid);
    if (now.has_value() == had && now.value_or(0) == was) {
        // The reminder stays; what it shows may have changed.
        for (Showing& s : showing_)
            if (s.oid == oid)
                if (std::optional<Shown> text = ReadShown(db_, oid)) s.text = std::move(*text);
        if (had && IsShowing(oid, was)) Refresh();
        return;
    }
    if (now) scheduled_[oid] = *now;
    else scheduled_.erase(oid);
    // The reminder it had is over, wherever it shows.
    Withdraw(oid);
    if (had) Forget(oid, was);
    Check();
}

bool Service::IsShowing(CEOID oid, uint64_t time) const {
    return std::any_of(showing_.begin(), showing_.end(),
                       [&](const Showing& s) { return s.oid == oid && s.time == time; });
}

void Service::Check() {
    KillTimer(window_, kTimerCheck);
    const uint64_t now = LocalNow();
    const std::map<CEOID, Record> records = ReadAllRecords();
    uint64_t wake = kNever;
    bool poll = false;
    std::vector<desktop::Note> notes;
    std::vector<ReminderKey> fired;  // the reminders of `notes`, one each
    const size_t shown = showing_.size();
    // What the registry says of a reminder that is not to be shown here (yet).
    auto plan = [&](const std::optional<Record>& held, uint64_t time) {
        if (!held || held->time != time) return;
        if (held->state == State::Snoozed) wake = std::min(wake, held->until);
        if (held->state == State::Shown && held->owner != me()) poll = true;
    };
    // The reminders due that the registry lets this process claim, claimed
    // together (many fall due at once after a long pause).
    std::vector<Due> due;
    for (const auto& [oid, time] : std::map<CEOID, uint64_t>(scheduled_)) {
        if (time > now) {
            wake = std::min(wake, time);
            continue;
        }
        if (IsShowing(oid, time)) continue;
        auto found = records.find(oid);
        const std::optional<Record> held = found == records.end() ? std::nullopt : std::optional(found->second);
        const bool alive = held && held->owner != me() && OwnerAlive(held->owner);
        Record next;
        if (Decide(held, time, now, me(), alive, &next) == Act::None) {
            plan(held, time);
            continue;
        }
        // A notice of a change may still be on its way: the task decides.
        if (!db_ || ReadOne(db_, oid) != time) continue;
        due.push_back(Due{oid, time});
    }
    const std::vector<Claimed> claimed = ClaimAll(due, now, me());
    for (size_t i = 0; i < due.size(); ++i) {
        const auto [oid, time] = due[i];
        const Act act = claimed[i].act;
        if (act == Act::None) {
            plan(claimed[i].held, time);
            continue;
        }
        std::optional<Shown> text = ReadShown(db_, oid);
        if (!text) continue;
        if (act == Act::Fire) {
            notes.push_back(NoteFor(*text));
            fired.push_back({oid, time});
            if (!text->sound.empty())
                PlaySoundW(text->sound.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
        }
        showing_.push_back({oid, time, std::move(*text)});
    }
    if (notes.size() > kMostNotes) {
        WCHAR title[64];
        wsprintfW(title, Texts().many, int(notes.size()));
        std::u16string body;
        for (size_t i = 0; i < kMostNotes; ++i) body += notes[i].title + u"\n";
        notes = {desktop::Note{title, body + u"..."}};
    }
    if (notes.size() == 1) SendNote(std::move(notes[0]), std::move(fired));  // the one note speaks for all of them
    else
        for (size_t i = 0; i < notes.size(); ++i) SendNote(std::move(notes[i]), {fired[i]});
    if (showing_.size() != shown) Refresh();
    Plan(wake, poll, now);
}

void Service::Plan(uint64_t wake, bool poll, uint64_t now) {
    uint64_t ms = wake == kNever ? kNever : (wake - now + timeconv::kTicksPerMs - 1) / timeconv::kTicksPerMs;
    if (poll) ms = std::min<uint64_t>(ms, kPollMs);
    if (ms == kNever) return;
    SetTimer(window_, kTimerCheck, UINT(std::min(ms, kLongestWaitMs)), nullptr);
}

void Service::Withdraw(CEOID oid) {
    const size_t before = showing_.size();
    std::erase_if(showing_, [&](const Showing& s) { return s.oid == oid; });
    if (showing_.size() != before) Refresh();
}

// The desktop's note carries the box's buttons and the tasks program's entry.
void Service::SendNote(desktop::Note note, std::vector<ReminderKey> reminders) {
    const uint64_t id = ++lastNote_;
    note.id = id;
    note.desktopEntry = kTasksDesktopEntry;
    for (const NoteAction& a : kNoteActions)
        note.actions.push_back({a.key, a.choice == BoxChoice::Snooze ? Texts().snooze : Texts().dismiss});
    note.chosen = [window = window_, id](const std::string& key) {
        for (const NoteAction& a : kNoteActions)
            if (key == a.key) PostMessageW(window, kMsgNoteChoice, WPARAM(a.choice), LPARAM(id));
    };
    notes_[id] = std::move(reminders);
    desktop::Send(note);
}

void Service::End(const Showing& reminder, BoxChoice choice) {
    if (choice == BoxChoice::Snooze)
        Snooze(reminder.oid, reminder.time, LocalNow() + uint64_t(kSnoozeMinutes) * 60'000 * timeconv::kTicksPerMs);
    else Dismiss(reminder.oid, reminder.time);
}

void Service::Choose(BoxChoice choice) {
    if (showing_.empty()) return;
    const Showing first = showing_.front();
    showing_.erase(showing_.begin());
    End(first, choice);
    Refresh();
    Check();
}

// A button of a desktop note ends, as the box's would, those of its
// reminders that still show here, and the note leaves the desktop with
// them; a note whose reminders ended otherwise (the box, a change to the
// task) is gone already and changes nothing.
void Service::ChooseOnDesktop(uint64_t note, BoxChoice choice) {
    auto it = notes_.find(note);
    if (it == notes_.end()) return;
    for (const ReminderKey& r : it->second) {
        auto shown = std::find_if(showing_.begin(), showing_.end(),
                                  [&](const Showing& s) { return s.oid == r.oid && s.time == r.time; });
        if (shown == showing_.end()) continue;
        const Showing reminder = *shown;
        showing_.erase(shown);
        End(reminder, choice);
    }
    Refresh();
    Check();
}

// Notes whose reminders no longer show here leave the desktop too.
void Service::WithdrawNotesOfEnded() {
    for (auto it = notes_.begin(); it != notes_.end();) {
        const bool showing = std::any_of(it->second.begin(), it->second.end(),
                                         [&](const ReminderKey& r) { return IsShowing(r.oid, r.time); });
        if (showing) {
            ++it;
            continue;
        }
        desktop::Withdraw(it->first);
        it = notes_.erase(it);
    }
}

void Service::Refresh() {
    WithdrawNotesOfEnded();
    if (showing_.empty()) {
        box_.Close();
        RemoveTrayIcon();
        return;
    }
    const Showing& first = showing_.front();
    box_.Show(window_, BoxContent{first.text.subject, first.text.due, 1, int(showing_.size())});
    SetTrayIcon(std::u16string(Texts().title) + u": " + first.text.subject);
}

void Service::SetTrayIcon(const std::u16string& tip) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = kTrayId;
    data.uFlags = NIF_MESSAGE | NIF_TIP | (trayIcon_ ? 0 : NIF_ICON);
    data.uCallbackMessage = kMsgTray;
    const size_t n = std::min(tip.size(), std::size(data.szTip) - 1);
    std::copy_n(tip.begin(), n, data.szTip);
    if (trayIcon_) {
        Shell_NotifyIconW(NIM_MODIFY, &data);
        return;
    }
    data.hIcon = LoadIconW(remindersResourceModule(), MAKEINTRESOURCEW(IDI_REMINDER));
    trayIcon_ = Shell_NotifyIconW(NIM_ADD, &data);
    if (data.hIcon) DestroyIcon(data.hIcon);  // the area keeps its own copy
}

void Service::RemoveTrayIcon() {
    if (!trayIcon_) return;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = kTrayId;
    Shell_NotifyIconW(NIM_DELETE, &data);
    trayIcon_ = false;
}

LRESULT CALLBACK Service::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        SetWindowLongPtrW(hwnd, GWL_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    auto* self = reinterpret_cast<Service*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_TIMER:
            if (wParam == kTimerLook) self->Look();
            if (wParam == kTimerCheck) self->Check();
            return 0;
        case WM_DBNOTIFICATION:
            if (auto* note = reinterpret_cast<CENOTIFICATION*>(lParam)) {
                const CENOTIFICATION copy = *note;
                CeFreeNotification(&self->request_, note);
                self->Changed(copy);
            }
            return 0;
        case kMsgBoxChoice: self->Choose(BoxChoice(wParam)); return 0;
        case kMsgNoteChoice:
            if (wParam == WPARAM(BoxChoice::Snooze) || wParam == WPARAM(BoxChoice::Dismiss))
                self->ChooseOnDesktop(uint64_t(lParam), BoxChoice(wParam));
            return 0;
        case kMsgTray:
            if (lParam == WM_LBUTTONUP) self->box_.Raise();
            return 0;
        case WM_CLOSE: return 0;  // the program's end stops the service
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void StartService() {
    if (g_service) return;
    auto service = std::make_unique<Service>();
    if (service->Start()) g_service = std::move(service);
}

void StopService() {
    if (!g_service) return;
    g_service->Stop();
    g_service.reset();
}

HWND ServiceWindow() { return g_service ? g_service->window() : nullptr; }

}  // namespace reminders
