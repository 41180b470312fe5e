// The stores shared by several processes: notifications to another process's
// window, writers killed at random points, writers saving at once.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "platform/base/text.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/testing_child.h"
#include "platform/stores/store_file.h"
#include "platform/stores/tests/poom_support.h"
#include "platform/user/user.h"

namespace {

using namespace stores_test;

std::vector<std::string> Seed(const device::ScopedTempDevice& dev, std::vector<std::string> args) {
    args.insert(args.begin(), {device::SuiteBinDir() + "/store-seed", "--device", dev.dir().string()});
    return args;
}

// The oids a seeding child reported ("saved N" lines).
std::vector<long> Saved(const std::string& out) {
    std::vector<long> oids;
    std::istringstream in(out);
    std::string word;
    long oid;
    while (in >> word >> oid)
        if (word == "saved") oids.push_back(oid);
    return oids;
}

class Processes : public PoomTest {};

LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// The next WM_DBNOTIFICATION for the thread's windows; a safety timer ends the
// wait with a null record when none comes, so a regression cannot hang the run.
struct Note {
    HWND hwnd = nullptr;
    CENOTIFICATION n{};
    bool got = false;
};
Note NextNotification(HWND timerWindow, UINT waitMs = 30000) {
    SetTimer(timerWindow, 1, waitMs, nullptr);
    Note out;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER) break;
        if (msg.message != WM_DBNOTIFICATION) continue;
        auto* n = reinterpret_cast<CENOTIFICATION*>(msg.lParam);
        out.hwnd = msg.hwnd;
        out.n = *n;
        out.got = true;
        EXPECT_TRUE(CeFreeNotification(nullptr, n));
        break;
    }
    KillTimer(timerWindow, 1);
    return out;
}

TEST_F(Processes, AnotherProcessesChangesReachTheWatchingWindow) {
    user::ResetForTests();
    devclock::UseReal();
    WNDCLASSW wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = u"Watcher";
    RegisterClassW(&wc);
    HWND frame = CreateWindowExW(0, u"Watcher", u"Frame", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND other = CreateWindowExW(0, u"Watcher", u"Other", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    // Two tasks, then the watch as the tasks program sets it up.
    Ptr<ITask> t;
    NewTask(&t);
    ASSERT_EQ(t->Save(), S_OK);
    long first = 0, second = 0;
    t->get_Oid(&first);
    Ptr<ITask> t2;
    NewTask(&t2);
    ASSERT_EQ(t2->Save(), S_OK);
    t2->get_Oid(&second);
    CENOTIFYREQUEST req{20, frame, CEDB_EXNOTIFICATION, nullptr, 10001};
    CEOID dbOid = 0;
    HANDLE watch = CeOpenDatabaseEx(&objectStore, &dbOid, u"База дел", 0, CEDB_AUTOINCREMENT, &req);
    ASSERT_NE(watch, INVALID_HANDLE_VALUE);

    auto change = device::RunChild(Seed(dev, {"--change-task", std::to_string(first), "Changed elsewhere"}));
    ASSERT_EQ(change.status, 0) << change.out;
    Note n = NextNotification(frame);
    ASSERT_TRUE(n.got);
    EXPECT_EQ(n.hwnd, frame);
    EXPECT_EQ(n.n.uType, DB_CEOID_CHANGED);
    EXPECT_EQ(n.n.oid, CEOID(first));
    EXPECT_EQ(n.n.dwParam, 10001u);
    EXPECT_EQ(n.n.oidParent, dbOid);

    // Several changes come in commit order.
    auto del = device::RunChild(Seed(dev, {"--delete-task", std::to_string(second)}));
    ASSERT_EQ(del.status, 0);
    auto add = device::RunChild(Seed(dev, {"--tasks", "1"}));
    ASSERT_EQ(add.status, 0);
    n = NextNotification(frame);
    EXPECT_EQ(n.n.uType, DB_CEOID_RECORD_DELETED);
    EXPECT_EQ(n.n.oid, CEOID(second));
    n = NextNotification(frame);
    EXPECT_EQ(n.n.uType, DB_CEOID_CREATED);
    EXPECT_GT(n.n.oid, CEOID(second));

    // A handle's own change is not told to it, but to the other watchers.
    CENOTIFYREQUEST req2{sizeof(CENOTIFYREQUEST), other, CEDB_EXNOTIFICATION, nullptr, 7};
    CEOID same = dbOid;
    HANDLE writer = CeOpenDatabaseEx(&objectStore, &same, nullptr, 0, 0, &req2);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    CEPROPVAL p = Text(1, u"own");
    ASSERT_EQ(CeWriteRecordProps(writer, CEOID(first), 1, &p), CEOID(first));
    n = NextNotification(frame);
    EXPECT_EQ(n.hwnd, frame);
    EXPECT_EQ(n.n.oid, CEOID(first));
    CloseHandle(writer);
    CloseHandle(watch);
    CENOTIFICATION bogus{};
    EXPECT_FALSE(CeFreeNotification(nullptr, &bogus));
    DestroyWindow(frame);
    DestroyWindow(other);
}

// Another process's batch of many writes reaches a watcher as its first
// changes one by one, then as one change of the database itself, and no
// more: the watcher reads the database again instead of each record.
TEST_F(Processes, ABatchOfManyWritesIsToldAsItsFirstChangesThenTheDatabase) {
    user::ResetForTests();
    devclock::UseReal();
    WNDCLASSW wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = u"Watcher";
    RegisterClassW(&wc);
    HWND frame = CreateWindowExW(0, u"Watcher", u"Frame", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    Ptr<ITask> t;
    NewTask(&t);
    ASSERT_EQ(t->Save(), S_OK);  // the database is there to watch
    CENOTIFYREQUEST req{20, frame, CEDB_EXNOTIFICATION, nullptr, 10001};
    CEOID dbOid = 0;
    HANDLE watch = CeOpenDatabaseEx(&objectStore, &dbOid, u"База дел", 0, CEDB_AUTOINCREMENT, &req);
    ASSERT_NE(watch, INVALID_HANDLE_VALUE);

    const int many = stores::StoreFile::kChangesOneByOne + 40;
    auto add = device::RunChild(Seed(dev, {"--tasks", std::to_string(many)}));
    ASSERT_EQ(add.status, 0) << add.out;
    for (int i = 0; i < stores::StoreFile::kChangesOneByOne; ++i) {
        const Note n = NextNotification(frame);
        ASSERT_TRUE(n.got) << i;
        EXPECT_EQ(n.n.uType, DB_CEOID_CREATED) << i;
        EXPECT_NE(n.n.oid, dbOid) << i;
    }
    const Note whole = NextNotification(frame);
    ASSERT_TRUE(whole.got);
    EXPECT_EQ(whole.n.uType, DB_CEOID_CHANGED);
    EXPECT_EQ(whole.n.oid, dbOid);
    EXPECT_EQ(whole.n.oidParent, dbOid);
    EXPECT_FALSE(NextNotification(frame, 300).got);
    CloseHandle(watch);
    DestroyWindow(frame);
}

// A collection keeps the rows it read between walks: each new walk must still
// show what another process changed, added or deleted since the last one.
TEST_F(Processes, EveryWalkSeesAnotherProcessesWrites) {
    std::vector<long> saved;
    for (const char16_t* subject : {u"one", u"two", u"three"}) {
        Ptr<ITask> t;
        NewTask(&t);
        ASSERT_EQ(t->put_Subject(Bstr(subject)), S_OK);
        ASSERT_EQ(t->Save(), S_OK);
        long oid = 0;
        t->get_Oid(&oid);
        saved.push_back(oid);
    }
    Ptr<IPOutlookItemCollection> items;
    Items(olFolderTasks, &items);
    // One walk: the subject of each item in save order (the oid, when not saved here).
    auto walk = [&] {
        std::vector<std::u16string> seen;
        Ptr<IDispatch> item;
        for (int i = 1; items->Item(i, item.out()) == S_OK; ++i) {
            Ptr<ITask> t;
            EXPECT_EQ(As(item.get(), IID_ITask, &t), S_OK);
            Bstr subject;
            t->get_Subject(subject.out());
            long oid = 0;
            t->get_Oid(&oid);
            const bool ours = std::find(saved.begin(), saved.end(), oid) != saved.end();
            seen.push_back(ours ? subject.str() : u"new");
        }
        return seen;
    };
    ASSERT_EQ(walk(), (std::vector<std::u16string>{u"one", u"two", u"three"}));
    struct Case {
        std::vector<std::string> args;
        std::vector<std::u16string> expected;
    };
    const Case cases[] = {
        {{"--change-task", std::to_string(saved[1]), "Changed elsewhere"}, {u"one", u"Changed elsewhere", u"three"}},
        {{"--delete-task", std::to_string(saved[0])}, {u"Changed elsewhere", u"three"}},
        {{"--tasks", "1"}, {u"Changed elsewhere", u"three", u"new"}},
    };
    for (const Case& c : cases) {
        auto child = device::RunChild(Seed(dev, c.args));
        ASSERT_EQ(child.status, 0) << child.out;
        EXPECT_EQ(walk(), c.expected) << c.args[0];
    }
}

TEST_F(Processes, KilledWritersLoseNothingTheyReported) {
    std::mt19937 rng(20240317);
    std::vector<long> reported;
    for (int run = 0; run < 50; ++run) {
        device::Child child(Seed(dev, {"--tasks", "30", "--report"}));
        ASSERT_TRUE(child.started());
        const int stopAfter = std::uniform_int_distribution<int>(0, 29)(rng);
        std::string line;
        for (int i = 0; i < stopAfter && child.ReadLine(&line); ++i) {
            long oid = 0;
            if (std::sscanf(line.c_str(), "saved %ld", &oid) == 1) reported.push_back(oid);
        }
        child.Kill();
    }
    ASSERT_FALSE(reported.empty());
    Ptr<IPOutlookItemCollection> items;
    Items(olFolderTasks, &items);
    for (long oid : reported) {
        Ptr<IDispatch> item;
        ASSERT_EQ(items->Find(Bstr(u"[Oid] = " + Utf8ToUtf16(std::to_string(oid))), item.out()), S_OK);
        EXPECT_TRUE(item) << oid;
    }
    sqlite3* raw = nullptr;
    const auto file = dev.dir() / ".system" / "objectstore.sqlite3";
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(raw);
}

TEST_F(Processes, AKilledVolumeIsAsAtItsLastFlush) {
    ASSERT_TRUE(device::AddCard(u"Storage Card"));
    const std::string fifo = (dev.dir() / "hold").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int hold = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // keeps the child's input open
    ASSERT_GE(hold, 0);
    {
        device::Child child(
            Seed(dev, {"--volume", "\\Storage Card\\v.qvs", "--records", "250", "--flush-every", "100"}), fifo);
        ASSERT_TRUE(child.WaitForLine("written"));
        child.Kill();
    }
    ::close(hold);
    CEGUID vol;
    ASSERT_TRUE(CeMountDBVol(&vol, u"\\Storage Card\\v.qvs", OPEN_EXISTING));
    CEOID oid = 0;
    HANDLE db = CeOpenDatabaseEx(&vol, &oid, u"Seeded", 0, 0, nullptr);
    ASSERT_NE(db, INVALID_HANDLE_VALUE);
    CEOIDINFO info;
    ASSERT_TRUE(CeOidGetInfoEx(&vol, oid, &info));
    EXPECT_EQ(info.infDatabase.wNumRecords, 200u);
    CloseHandle(db);
    EXPECT_TRUE(CeUnmountDBVol(&vol));
}

TEST_F(Processes, TwoWritersAtOnceKeepEverySave) {
    device::Child a(Seed(dev, {"--tasks", "5000", "--report"}));
    device::Child b(Seed(dev, {"--tasks", "5000", "--report"}));
    auto ra = a.Finish(std::chrono::seconds(280));
    auto rb = b.Finish(std::chrono::seconds(280));
    ASSERT_EQ(ra.status, 0);
    ASSERT_EQ(rb.status, 0);
    std::vector<long> oids = Saved(ra.out);
    std::vector<long> more = Saved(rb.out);
    EXPECT_EQ(oids.size(), 5000u);
    EXPECT_EQ(more.size(), 5000u);
    oids.insert(oids.end(), more.begin(), more.end());
    EXPECT_EQ(std::set<long>(oids.begin(), oids.end()).size(), 10000u);
    Ptr<IPOutlookItemCollection> items;
    Items(olFolderTasks, &items);
    int count = 0;
    items->get_Count(&count);
    EXPECT_EQ(count, 10000);
}

// Programs starting together on a new device each find the store missing and
// one lays it out while the others wait: none takes the file, caught half laid
// out, for a foreign one. The window is narrow, so the race is run many times.
TEST(NewStore, ProgramsLayingItOutAtOnceEachSave) {
    for (int round = 0; round < 60; ++round) {
        device::ScopedTempDevice fresh;
        std::vector<std::unique_ptr<device::Child>> seeders;
        for (int k = 0; k < 3; ++k)
            seeders.push_back(std::make_unique<device::Child>(Seed(fresh, {"--tasks", "1", "--report"})));
        for (auto& seeder : seeders) {
            auto result = seeder->Finish(std::chrono::seconds(60));
            ASSERT_EQ(result.status, 0) << "round " << round << ": " << result.out;
        }
    }
}

}  // namespace
