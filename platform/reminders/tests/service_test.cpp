// The reminder service in one program, on the harness's clock: a reminder
// shows once at its time (box, bell, desktop, sound), again at the next start
// when no program ran at its time, comes back after a snooze, and goes when
// its task is completed, deleted or loses its reminder.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/base/text.h"
#include "platform/display/harness.h"
#include "platform/display/script.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/reminders/desktop_notification.h"
#include "platform/reminders/reminder_record.h"
#include "platform/reminders/service.h"
#include "platform/reminders/tests/task_fixture.h"
#include "platform/stores/batch.h"
#include "platform/stores/store_file.h"
#include "platform/user/sip.h"
#include "platform/user/testhooks.h"
#include "platform/user/tray.h"

namespace {

using reminders::desktop::Note;
using reminders::testing::Day;
using reminders::testing::FromNow;
using reminders::testing::FromStart;
using reminders::testing::Tasks;

// Taps on the box, as it lies above the taskbar with the input panel down.
constexpr POINT kSnooze{60, 272}, kDismiss{180, 272};

HWND Box() { return FindWindowW(u"ReminderBox", nullptr); }

LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

class ReminderServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        reminders::desktop::SetSinkForTests([this](const Note& n) { notes_.push_back(n); },
                                            [this](uint64_t id) { withdrawn_.push_back(id); });
    }
    void TearDown() override {
        reminders::StopService();
        reminders::desktop::SetSinkForTests({});
        if (listener_db_) CloseHandle(listener_db_);
        registry::CloseForTesting();
    }

    // A program starts: the service looks at the store at its first timer.
    void Start() {
        reminders::StartService();
        t_.Advance(1);
    }
    void Restart() {
        reminders::StopService();
        Start();
    }
    std::vector<std::u16string> BoxTexts() {
        gdi::testing::ScopedRecorder rec;
        InvalidateRect(Box(), nullptr, TRUE);
        t_.PumpUntilIdle();
        return gdi::testing::RecordedTexts();
    }
    bool BellShows() {
        user::tray::Icon icon;
        return user::tray::Find(reminders::ServiceWindow(), 1, &icon) && !icon.pixels.empty();
    }
    // Waits until a change the test made reached the service: a window of
    // the test watches the tasks too, through a handle opened after the
    // service's, and the store tells the handles in that order.
    void Listen() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = u"Listener";
        RegisterClassW(&wc);
        listener_ = CreateWindowExW(0, u"Listener", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        request_ = CENOTIFYREQUEST{sizeof(CENOTIFYREQUEST), listener_, 0, nullptr, 0};
        CEGUID store{};
        CEOID oid = 0;
        listener_db_ = CeOpenDatabaseEx(&store, &oid, poom::kTaskDatabase, 0, 0, &request_);
    }
    bool Heard() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < limit) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (m.message == WM_DBNOTIFICATION && m.hwnd == listener_) {
                    CeFreeNotification(&request_, reinterpret_cast<CENOTIFICATION*>(m.lParam));
                    t_.PumpUntilIdle();
                    return true;
                }
                DispatchMessageW(&m);
            }
            WaitMessage();
        }
        return false;
    }

    device::ScopedTempDevice dev_;
    gdi::testing::ScopedTestFont font_;
    display::TestHarness t_;
    Tasks tasks_;
    std::vector<Note> notes_;
    std::vector<uint64_t> withdrawn_;  // ids of notes taken off the desktop
    HWND listener_ = nullptr;
    HANDLE listener_db_ = nullptr;
    CENOTIFYREQUEST request_{};
};

TEST_F(ReminderServiceTest, AReminderTwoSecondsAheadShowsOnceAtItsTime) {
    const CEOID oid = tasks_.Add(u"Buy milk", FromStart(2), Day(2024, 1, 2));
    tasks_.Add(u"No reminder", std::nullopt);
    Start();
    t_.Advance(1998);
    EXPECT_EQ(Box(), nullptr);
    EXPECT_TRUE(notes_.empty());
    t_.Advance(1);
    ASSERT_NE(Box(), nullptr);
    EXPECT_TRUE(BellShows());
    ASSERT_EQ(notes_.size(), 1u);
    EXPECT_EQ(notes_[0].title, u"Buy milk");
    EXPECT_EQ(notes_[0].body, u"Due: 1/2/2024");
    EXPECT_EQ(notes_[0].desktopEntry, "handheld-suite-agendo");
    EXPECT_EQ(notes_[0].actions,
              (std::vector<reminders::desktop::Action>{{"snooze", u"Snooze 5 min"}, {"dismiss", u"Dismiss"}}));
    const std::vector<std::u16string> texts = BoxTexts();
    for (const char16_t* text : {u"Reminder", u"Buy milk", u"Due: 1/2/2024", u"Snooze 5 min", u"Dismiss"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << Utf16ToUtf8(text);
    EXPECT_EQ(reminders::Read(oid)->owner, reminders::OwnerOf(reminders::ServiceWindow()));
    // It stays, and fires no more, until it is dealt with.
    t_.Advance(10 * 60 * 1000);
    EXPECT_NE(Box(), nullptr);
    EXPECT_EQ(notes_.size(), 1u);
    t_.Tap(kDismiss.x, kDismiss.y);
    EXPECT_EQ(Box(), nullptr);
    EXPECT_FALSE(BellShows());
    EXPECT_EQ(reminders::Read(oid)->state, reminders::State::Dismissed);
}

TEST_F(ReminderServiceTest, ItShowsAtTheNextStartWhenNoProgramRanAtItsTime) {
    const CEOID oid = tasks_.Add(u"Call the bank", FromStart(2));
    Start();
    reminders::StopService();
    t_.Advance(3000);
    Start();
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(notes_.size(), 1u);
    // Not dealt with, it shows at each start, fired once.
    Restart();
    EXPECT_NE(Box(), nullptr);
    EXPECT_EQ(notes_.size(), 1u);
    t_.Tap(kDismiss.x, kDismiss.y);
    Restart();
    t_.Advance(60 * 1000);
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(notes_.size(), 1u);
    EXPECT_EQ(reminders::Read(oid)->state, reminders::State::Dismissed);
}

TEST_F(ReminderServiceTest, SnoozeBringsItBackFiveMinutesLater) {
    tasks_.Add(u"Stretch", FromStart(0));
    Start();
    ASSERT_NE(Box(), nullptr);
    t_.Tap(kSnooze.x, kSnooze.y);
    EXPECT_EQ(Box(), nullptr);
    t_.Advance(5 * 60 * 1000 - 1);
    EXPECT_EQ(Box(), nullptr);
    t_.Advance(1);
    EXPECT_NE(Box(), nullptr);
    EXPECT_EQ(notes_.size(), 2u);
}

TEST_F(ReminderServiceTest, SeveralShowOneAfterAnother) {
    tasks_.Add(u"First", FromStart(-60));
    tasks_.Add(u"Second", FromStart(-30));
    tasks_.Add(u"Later", FromStart(30));
    Start();
    std::vector<std::u16string> texts = BoxTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"1 of 2"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"First"), texts.end());
    t_.Tap(kDismiss.x, kDismiss.y);
    texts = BoxTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"Second"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"No due date"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), u"1 of 2"), texts.end());
    t_.Tap(kDismiss.x, kDismiss.y);
    EXPECT_EQ(Box(), nullptr);
    t_.Advance(30 * 1000);
    EXPECT_NE(Box(), nullptr);
    EXPECT_EQ(notes_.size(), 3u);
}

TEST_F(ReminderServiceTest, TheBoxSpeaksTheUsersLanguage) {
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, u"nls", u"UserLCID", nls::kRussian), ERROR_SUCCESS);
    tasks_.Add(u"Купить хлеб", FromStart(0), Day(2024, 1, 2));
    tasks_.Add(u"Позвонить маме", FromStart(0));
    Start();
    const std::vector<std::u16string> texts = BoxTexts();
    for (const char16_t* text :
         {u"Напоминание", u"1 из 2", u"Купить хлеб", u"Срок: 02.01.2024", u"Отложить 5 мин", u"Закрыть"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << Utf16ToUtf8(text);
    ASSERT_EQ(notes_.size(), 2u);
    EXPECT_EQ(notes_[1].body, u"Без срока");
    EXPECT_EQ(notes_[1].actions,
              (std::vector<reminders::desktop::Action>{{"snooze", u"Отложить 5 мин"}, {"dismiss", u"Закрыть"}}));
}

// The box speaks the interface's language as a box's buttons do: the one
// Lexshift switched to, else the user's.
TEST_F(ReminderServiceTest, TheBoxSpeaksTheInterfacesLanguage) {
    struct Case {
        LCID locale;
        DWORD switched;  // HKCU "MUI" "CurLang"; 0: no switch yet
        const char16_t* title;
        const char16_t* snooze;
    } cases[] = {
        {nls::kEnglishUS, nls::kRussian, u"Напоминание", u"Отложить 5 мин"},
        {nls::kRussian, nls::kEnglishUS, u"Reminder", u"Snooze 5 min"},
        {nls::kEnglishUS, 0, u"Reminder", u"Snooze 5 min"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switched);
        nls::SetUserDefault(c.locale);
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", c.switched), ERROR_SUCCESS);
        const CEOID oid = tasks_.Add(u"Stretch", FromNow(0));
        Start();
        const std::vector<std::u16string> texts = BoxTexts();
        for (const char16_t* text : {c.title, c.snooze})
            EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << Utf16ToUtf8(text);
        reminders::StopService();
        tasks_.Delete(oid);
    }
    nls::SetUserDefault(nls::kEnglishUS);
}

// The desktop note's Snooze and Dismiss do what the box's buttons do, to the
// note's own reminder whichever the box shows; a note whose reminder ended
// in the box leaves the desktop, and its buttons then change nothing.
TEST_F(ReminderServiceTest, TheDesktopsButtonsDoWhatTheBoxsDo) {
    const CEOID first = tasks_.Add(u"First", FromStart(-60));
    const CEOID second = tasks_.Add(u"Second", FromStart(-30));
    const CEOID third = tasks_.Add(u"Third", FromStart(-10));
    Start();
    ASSERT_EQ(notes_.size(), 3u);
    auto choose = [&](size_t note, const char* key) {
        notes_[note].chosen(key);  // as the note's thread hears it from the daemon
        t_.PumpUntilIdle();
    };
    // The second's Snooze, while the box shows the first.
    choose(1, "snooze");
    EXPECT_EQ(reminders::Read(second)->state, reminders::State::Snoozed);
    EXPECT_EQ(reminders::Read(first)->state, reminders::State::Shown);
    std::vector<std::u16string> texts = BoxTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"First"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"1 of 2"), texts.end());
    EXPECT_EQ(withdrawn_, std::vector<uint64_t>{notes_[1].id});  // where the daemon keeps it
    // The box's Dismiss takes the first's note off the desktop.
    t_.Tap(kDismiss.x, kDismiss.y);
    EXPECT_EQ(reminders::Read(first)->state, reminders::State::Dismissed);
    EXPECT_EQ(withdrawn_, (std::vector<uint64_t>{notes_[1].id, notes_[0].id}));
    choose(0, "snooze");  // too late: nothing changes
    EXPECT_EQ(reminders::Read(first)->state, reminders::State::Dismissed);
    choose(2, "open");  // no action of ours
    EXPECT_EQ(reminders::Read(third)->state, reminders::State::Shown);
    choose(2, "dismiss");
    EXPECT_EQ(reminders::Read(third)->state, reminders::State::Dismissed);
    EXPECT_EQ(Box(), nullptr);
    EXPECT_FALSE(BellShows());
    // The snooze ends five minutes after it began, with a new note.
    t_.Advance(5 * 60 * 1000);
    ASSERT_NE(Box(), nullptr);
    ASSERT_EQ(notes_.size(), 4u);
    EXPECT_EQ(notes_[3].title, u"Second");
    EXPECT_NE(notes_[3].id, notes_[1].id);
    // The program ends with it on the desktop: its buttons would answer no one.
    reminders::StopService();
    EXPECT_EQ(withdrawn_, (std::vector<uint64_t>{notes_[1].id, notes_[0].id, notes_[2].id, notes_[3].id}));
    EXPECT_EQ(reminders::Read(second)->state, reminders::State::Shown);
}

// One note for many reminders answers for all of them.
TEST_F(ReminderServiceTest, OneNoteForManyEndsThemAll) {
    std::vector<CEOID> oids;
    for (int i = 0; i < 5; ++i) oids.push_back(tasks_.Add(u"Task " + Utf8ToUtf16(std::to_string(i)), FromStart(-i)));
    Start();
    ASSERT_EQ(notes_.size(), 1u);
    notes_[0].chosen("dismiss");
    t_.PumpUntilIdle();
    for (CEOID oid : oids) EXPECT_EQ(reminders::Read(oid)->state, reminders::State::Dismissed);
    EXPECT_EQ(Box(), nullptr);
}

TEST_F(ReminderServiceTest, ManyAtOnceMakeOneDesktopNotification) {
    for (int i = 0; i < 5; ++i) tasks_.Add(u"Task " + Utf8ToUtf16(std::to_string(i)), FromStart(-i));
    Start();
    ASSERT_EQ(notes_.size(), 1u);
    EXPECT_EQ(notes_[0].title, u"5 reminders");
}

TEST_F(ReminderServiceTest, ItPlaysTheSoundItsOptionsAskFor) {
    const CEOID oid = tasks_.Add(u"Alarm", FromStart(1));
    tasks_.Set(oid, Tasks::Text(poom::kReminderSoundFile, u"\\Windows\\Alarm2.wav"));
    tasks_.Set(oid, Tasks::Long(poom::kReminderOptions, 28));
    tasks_.Add(u"Quiet", FromStart(1));
    Start();
    t_.Advance(1000);
    EXPECT_EQ(user::testhooks::CallTexts("sound"), (std::vector<std::u16string>{u"\\Windows\\Alarm2.wav"}));
}

TEST_F(ReminderServiceTest, TheBoxMakesRoomForTheInputPanel) {
    tasks_.Add(u"Stretch", FromStart(0));
    Start();
    RECT down{}, up{};
    GetWindowRect(Box(), &down);
    EXPECT_EQ(down.bottom, 320 - user::kTaskbarHeight - 4);
    SipShowIM(SIPF_ON);
    t_.PumpUntilIdle();
    GetWindowRect(Box(), &up);
    EXPECT_EQ(up.bottom, 320 - user::kTaskbarHeight - user::kInputPanelHeight - 4);
    SipShowIM(SIPF_OFF);
    t_.PumpUntilIdle();
}

// A question the program asks while a reminder shows, and one it asks before
// the reminder comes, as a program of the class library asks it: owned by its
// active window, just after a pop-up menu went. The question lies over the
// box, so its buttons stay in reach, and the box still takes its own taps.
TEST_F(ReminderServiceTest, AQuestionLiesOverTheBoxAndTheBoxStillTakesItsTaps) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = u"Program";
    RegisterClassW(&wc);
    HWND program = CreateWindowExW(0, u"Program", u"Program", WS_POPUP | WS_VISIBLE, 0, 0, 240,
                                   320 - user::kTaskbarHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(program, nullptr);
    for (const bool reminderFirst : {true, false}) {
        SCOPED_TRACE(reminderFirst ? "the reminder first" : "the question first");
        const CEOID oid = tasks_.Add(u"Stretch", reminderFirst ? FromNow(0) : FromNow(1));
        Start();
        HWND menu = CreateWindowExW(0, u"Program", u"", WS_POPUP | WS_VISIBLE, 60, 60, 80, 40, program, nullptr,
                                    nullptr, nullptr);
        ShowWindow(menu, SW_HIDE);     // chosen from: the activation goes back
        user::testhooks::Uninstall();  // the real question
        RECT question{}, box{};
        HWND shown = nullptr, atYes = nullptr, atBoth = nullptr;
        std::optional<reminders::State> duringQuestion;
        t_.WhenIdle([&] {
            t_.Advance(1000);  // the reminder comes while the question is up, or stays
            GetWindowRect(GetActiveWindow(), &question);
            shown = Box();
            GetWindowRect(shown, &box);
            // Yes is the first of the two buttons along the question's bottom.
            atYes = WindowFromPoint(POINT{question.left + 80, question.bottom - 20});
            RECT both{};
            if (IntersectRect(&both, &question, &box)) atBoth = WindowFromPoint(POINT{both.left + 2, both.top + 2});
            const POINT dismiss{box.left + 176, box.bottom - 18};
            user::InjectPenDown(dismiss.x, dismiss.y);
            user::InjectPenUp(dismiss.x, dismiss.y);
        });
        t_.WhenIdle([&] {
            if (std::optional<reminders::Record> r = reminders::Read(oid)) duringQuestion = r->state;
            const POINT yes{question.left + 80, question.bottom - 20};
            user::InjectPenDown(yes.x, yes.y);
            user::InjectPenUp(yes.x, yes.y);
        });
        EXPECT_EQ(MessageBoxW(GetActiveWindow(), u"Удалить?", u"Дела", MB_YESNO | MB_ICONEXCLAMATION), IDYES);
        user::testhooks::Install();
        ASSERT_NE(shown, nullptr);
        EXPECT_NE(atYes, nullptr);
        EXPECT_NE(atYes, shown) << "the box covers the question's buttons";
        if (atBoth) {
            EXPECT_NE(atBoth, shown) << "the box lies over the question";
        }
        EXPECT_EQ(duringQuestion, reminders::State::Dismissed) << "the box took no tap under the question";
        EXPECT_EQ(Box(), nullptr);
        EXPECT_EQ(GetActiveWindow(), program);
        DestroyWindow(menu);
        reminders::StopService();
        tasks_.Delete(oid);
    }
    DestroyWindow(program);
}

// The box comes back over everything once the question is answered.
TEST_F(ReminderServiceTest, AnAnsweredQuestionGivesTheBoxItsPlaceBack) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = u"Program";
    RegisterClassW(&wc);
    HWND program = CreateWindowExW(0, u"Program", u"Program", WS_POPUP | WS_VISIBLE, 0, 0, 240,
                                   320 - user::kTaskbarHeight, nullptr, nullptr, nullptr, nullptr);
    tasks_.Add(u"Stretch", FromNow(0));
    Start();
    user::testhooks::Uninstall();
    t_.WhenIdle([&] { display::PressKey("Escape"); });
    MessageBoxW(program, u"Удалить?", u"Дела", MB_YESNO);
    user::testhooks::Install();
    SetActiveWindow(program);
    t_.Advance(1000);
    RECT box{};
    GetWindowRect(Box(), &box);
    EXPECT_EQ(WindowFromPoint(POINT{box.left + 10, box.top + 10}), Box());
    EXPECT_TRUE(GetWindowLongW(Box(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    DestroyWindow(program);
}

// What ends a reminder, before its time and while it shows.
struct Ending {
    const char* what;
    void (*apply)(Tasks& tasks, CEOID oid);
};
const Ending kEndings[] = {
    {"completed", [](Tasks& t, CEOID oid) { t.Set(oid, Tasks::Flag(poom::kComplete, true)); }},
    {"deleted", [](Tasks& t, CEOID oid) { t.Delete(oid); }},
    {"reminder cleared", [](Tasks& t, CEOID oid) { t.Set(oid, Tasks::Flag(poom::kReminderSet, false)); }},
    {"reminder moved", [](Tasks& t, CEOID oid) { t.Set(oid, Tasks::Date(poom::kReminderTime, FromNow(3600))); }},
};

TEST_F(ReminderServiceTest, AChangedTaskCancelsItsPendingReminder) {
    for (const Ending& e : kEndings) {
        const CEOID oid = tasks_.Add(u"Pending", FromNow(2));
        Start();
        Listen();
        e.apply(tasks_, oid);
        ASSERT_TRUE(Heard()) << e.what;
        t_.Advance(2000);
        EXPECT_EQ(Box(), nullptr) << e.what;
        EXPECT_TRUE(notes_.empty()) << e.what;
        reminders::StopService();
        tasks_.Delete(oid);
        CloseHandle(listener_db_);
        listener_db_ = nullptr;
        DestroyWindow(listener_);
    }
}

TEST_F(ReminderServiceTest, AChangedTaskTakesItsReminderAway) {
    for (const Ending& e : kEndings) {
        const CEOID oid = tasks_.Add(u"Shown", FromNow(0));
        Start();
        Listen();
        ASSERT_NE(Box(), nullptr) << e.what;
        e.apply(tasks_, oid);
        ASSERT_TRUE(Heard()) << e.what;
        EXPECT_EQ(Box(), nullptr) << e.what;
        EXPECT_FALSE(BellShows()) << e.what;
        EXPECT_EQ(reminders::Read(oid), std::nullopt) << e.what;
        reminders::StopService();
        tasks_.Delete(oid);
        CloseHandle(listener_db_);
        listener_db_ = nullptr;
        DestroyWindow(listener_);
        notes_.clear();
    }
}

// Many tasks saved at once (an import) reach the service as their first
// changes one by one, then as one change of the whole database: a reminder
// of a task past those first ones shows at its time too.
TEST_F(ReminderServiceTest, ARemindersTaskAmongManySavedAtOnceShows) {
    Start();
    Listen();
    CEOID last = 0;
    {
        stores::ObjectStoreBatch batch;
        ASSERT_TRUE(batch.ok());
        for (int i = 0; i < stores::StoreFile::kChangesOneByOne + 10; ++i) tasks_.Add(u"Plain", std::nullopt);
        last = tasks_.Add(u"Imported with a reminder", FromNow(2));
        ASSERT_TRUE(batch.Commit());
    }
    ASSERT_NE(last, CEOID(0));
    ASSERT_TRUE(Heard());
    t_.Advance(2000);
    ASSERT_NE(Box(), nullptr);
    ASSERT_EQ(notes_.size(), 1u);
    EXPECT_EQ(notes_[0].title, u"Imported with a reminder");
}

TEST_F(ReminderServiceTest, TheSameTimeSetAgainFiresAgain) {
    const CEOID oid = tasks_.Add(u"Twice", FromStart(0));
    Start();
    Listen();
    t_.Tap(kDismiss.x, kDismiss.y);
    tasks_.Set(oid, Tasks::Flag(poom::kReminderSet, false));
    ASSERT_TRUE(Heard());
    tasks_.Set(oid, Tasks::Flag(poom::kReminderSet, true));
    ASSERT_TRUE(Heard());
    EXPECT_NE(Box(), nullptr);
    EXPECT_EQ(notes_.size(), 2u);
}

TEST_F(ReminderServiceTest, ADeviceWithoutTasksIsLeftAsItIs) {
    device::ScopedTempDevice fresh;
    Start();
    t_.Advance(120 * 1000);
    EXPECT_FALSE(std::filesystem::exists(fresh.dir() / ".system" / "objectstore.sqlite3"));
    EXPECT_EQ(Box(), nullptr);
}

}  // namespace
