// Exchange rounds on a throw-away device and two folders: each direction,
// deletions, conflicts, files that cannot be read, refusals that change
// nothing, and rounds killed at random points by the tool run as a process.
#include "tools/pim-vdir/exchange.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/timeconv.h"
#include "platform/stores/access.h"
#include "platform/stores/icalendar.h"
#include "platform/stores/pim_files.h"
#include "platform/stores/pim_values.h"
#include "platform/stores/poom.h"
#include "platform/stores/vcard.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Subjects = std::multimap<std::u16string, std::u16string>;  // uid -> subject (or first name)

template <class T>
struct Ref {
    T* p = nullptr;
    ~Ref() {
        if (p) p->Release();
    }
};

class Exchange : public ::testing::Test {
protected:
    void SetUp() override {
        contacts = dev.dir() / "vdir" / "contacts";
        calendar = dev.dir() / "vdir" / "calendar";
        fs::create_directories(contacts);
        fs::create_directories(calendar);
        CoInitializeEx(nullptr, 0);
        ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                   reinterpret_cast<void**>(&app.p)),
                  S_OK);
        ASSERT_EQ(app.p->Logon(nullptr), S_OK);
    }
    void TearDown() override {
        if (app.p) app.p->Logoff();
    }

    vdir::Outcome Round(bool ok = true) {
        vdir::Outcome out;
        EXPECT_EQ(vdir::Exchange({contacts, calendar}, &out), ok) << out.error;
        return out;
    }

    // Adds items from a calendar or vCard text, as a program would save them.
    void Add(pimfiles::FileKind kind, const std::string& text) {
        pimfiles::ImportReport r;
        ASSERT_EQ(pimfiles::ImportText(app.p, kind, text, &r), S_OK) << r.error;
    }
    void AddTask(const std::string& subject) {
        Add(pimfiles::FileKind::Calendar,
            "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTODO\nSUMMARY:" + subject + "\nEND:VTODO\nEND:VCALENDAR\n");
    }

    // Calls `f` with each task of the store (taken first, so `f` may delete).
    template <class F>
    void EachTask(F f) {
        Ref<IFolder> folder;
        Ref<IPOutlookItemCollection> items;
        ASSERT_EQ(app.p->GetDefaultFolder(olFolderTasks, &folder.p), S_OK);
        ASSERT_EQ(folder.p->get_Items(&items.p), S_OK);
        int n = 0;
        items.p->get_Count(&n);
        std::vector<ITask*> tasks;
        for (int i = 1; i <= n; ++i) {
            Ref<IDispatch> d;
            ASSERT_EQ(items.p->Item(i, &d.p), S_OK);
            ITask* t = nullptr;
            ASSERT_EQ(d.p->QueryInterface(IID_ITask, reinterpret_cast<void**>(&t)), S_OK);
            tasks.push_back(t);
        }
        for (ITask* t : tasks) {
            f(t);
            t->Release();
        }
    }
    Subjects StoreTasks() {
        Subjects out;
        EachTask([&](ITask* t) {
            pim::TaskValues v;
            pim::GetTask(t, &v);
            out.emplace(v.uid, v.subject);
        });
        return out;
    }
    void EditTask(const std::u16string& uid, const std::u16string& subject) {
        EachTask([&](ITask* t) {
            pim::TaskValues v;
            pim::GetTask(t, &v);
            if (v.uid != uid) return;
            v.subject = subject;
            ASSERT_EQ(pim::PutTask(v, t), S_OK);
            ASSERT_EQ(t->Save(), S_OK);
        });
    }
    void DeleteTask(const std::u16string& uid) {
        EachTask([&](ITask* t) {
            pim::TaskValues v;
            pim::GetTask(t, &v);
            if (v.uid == uid) {
                ASSERT_EQ(t->Delete(), S_OK);
            }
        });
    }

    // The items of `a` that `b` does not hold, one a line ("uid: subject").
    static std::string Unlike(const Subjects& a, const Subjects& b) {
        Subjects rest = b;
        std::string out;
        for (const auto& item : a) {
            auto [from, to] = rest.equal_range(item.first);
            auto it = std::find_if(from, to, [&](const auto& e) { return e.second == item.second; });
            if (it != to) rest.erase(it);
            else out += "\n  " + Utf16ToUtf8(item.first) + ": " + Utf16ToUtf8(item.second);
        }
        return out.empty() ? " none" : out;
    }

    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The tasks of the calendar folder's files; *names the file of each uid.
    Subjects FileTasks(std::map<std::u16string, fs::path>* names = nullptr) {
        Subjects out;
        for (const auto& e : fs::directory_iterator(calendar)) {
            if (e.path().extension() != ".ics" || e.path().filename().string()[0] == '.') continue;
            icalendar::Calendar cal;
            vformat::ReadError error;
            EXPECT_TRUE(icalendar::Read(Slurp(e.path()), &cal, &error)) << e.path();
            for (const pim::TaskValues& t : cal.tasks) {
                out.emplace(t.uid, t.subject);
                if (names) (*names)[t.uid] = e.path();
            }
        }
        return out;
    }
    // A task file as a server's client would write it.
    // `more` are further lines of the task ("LAST-MODIFIED:...\r\n").
    void WriteTaskFile(const std::string& name, const std::string& uid, const std::string& subject,
                       const std::string& more = "") {
        std::ofstream(calendar / name, std::ios::binary)
            << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//server//EN\r\nBEGIN:VTODO\r\nUID:" << uid
            << "\r\nSUMMARY:" << subject << "\r\n"
            << more << "END:VTODO\r\nEND:VCALENDAR\r\n";
    }
    // A LAST-MODIFIED line `seconds` from now.
    static std::string ModifiedLine(int seconds) {
        const time_t at = time(nullptr) + seconds;
        std::tm tm{};
        gmtime_r(&at, &tm);
        char buf[64];
        std::strftime(buf, sizeof buf, "LAST-MODIFIED:%Y%m%dT%H%M%SZ\r\n", &tm);
        return buf;
    }
    // Sets a file's mtime `seconds` from now.
    static void Age(const fs::path& p, int seconds) {
        timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec += seconds;
        times[1] = times[0];
        ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    }

    // Starts the tool as a process on this device and folders; its pid.
    pid_t StartTool() {
        const std::string tool = std::string(SUITE_BIN_DIR) + "/pim-vdir";
        std::vector<std::string> args{
            tool,         "--device",        dev.dir().string(), "--contacts", contacts.string(),
            "--calendar", calendar.string(), "--quiet"};
        std::vector<char*> argv;
        for (std::string& s : args) argv.push_back(s.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        return pid;
    }

    device::ScopedTempDevice dev;
    fs::path contacts, calendar;
    Ref<IPOutlookApp> app;
};

TEST_F(Exchange, TheFirstRoundWritesEveryItemAndTheNextChangesNothing) {
    AddTask("Отчёт, 보고서");
    AddTask("Second");
    Add(pimfiles::FileKind::Contacts, "BEGIN:VCARD\nVERSION:3.0\nN:Ли;Анна\nTEL;TYPE=CELL:+7 1\nEND:VCARD\n");
    Add(pimfiles::FileKind::Calendar,
        "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nSUMMARY:Meet\n"
        "DTSTART:20250102T100000\nEND:VEVENT\nEND:VCALENDAR\n");
    vdir::Outcome out = Round();
    EXPECT_EQ(out.filesWritten, 4);
    EXPECT_EQ(StoreTasks(), FileTasks());
    std::map<std::u16string, fs::path> names;
    FileTasks(&names);
    for (const auto& [uid, path] : names) EXPECT_EQ(path.filename().string(), Utf16ToUtf8(uid) + ".ics");
    ASSERT_EQ(std::distance(fs::directory_iterator(contacts), fs::directory_iterator()), 1);
    const fs::path card = fs::directory_iterator(contacts)->path();
    vcard::ReadResult r;
    vformat::ReadError e;
    ASSERT_TRUE(vcard::Read(Slurp(card), &r, &e));
    EXPECT_EQ(r.contacts[0][pim::kFirstName], u"Анна");
    EXPECT_EQ(card.filename().string(), Utf16ToUtf8(r.contacts[0].uid) + ".vcf");
    const auto before = fs::last_write_time(card);
    out = Round();
    EXPECT_EQ(out.filesWritten + out.filesDeleted + out.itemsTaken + out.itemsDeleted + out.conflicts, 0);
    EXPECT_EQ(fs::last_write_time(card), before);
}

// Files new, edited and deleted flow into the store; items new, edited and
// deleted in the store flow into the files.
TEST_F(Exchange, ChangesOnEachSideReachTheOther) {
    AddTask("keep");
    AddTask("edit in file");
    AddTask("delete file");
    AddTask("edit in store");
    AddTask("delete in store");
    Round();
    std::map<std::u16string, fs::path> names;
    Subjects tasks = FileTasks(&names);
    auto uidOf = [&](const std::u16string& subject) {
        for (const auto& [uid, s] : tasks)
            if (s == subject) return uid;
        return std::u16string();
    };
    WriteTaskFile(names[uidOf(u"edit in file")].filename().string(), Utf16ToUtf8(uidOf(u"edit in file")),
                  "edited in file");
    fs::remove(names[uidOf(u"delete file")]);
    WriteTaskFile("from-server.ics", "server-1", "new in file");
    EditTask(uidOf(u"edit in store"), u"edited in store");
    DeleteTask(uidOf(u"delete in store"));
    AddTask("new in store");
    vdir::Outcome out = Round();
    EXPECT_EQ(out.itemsTaken, 2);
    EXPECT_EQ(out.itemsDeleted, 1);
    EXPECT_EQ(out.filesWritten, 2);
    EXPECT_EQ(out.filesDeleted, 1);
    std::multiset<std::u16string> want{u"keep", u"edited in file", u"new in file", u"edited in store", u"new in store"};
    std::multiset<std::u16string> got;
    for (const auto& [uid, s] : StoreTasks()) got.insert(s);
    EXPECT_EQ(got, want);
    EXPECT_EQ(StoreTasks(), FileTasks());
    EXPECT_EQ(StoreTasks().count(u"server-1"), 1u);  // the file's uid is the item's
    out = Round();
    EXPECT_EQ(out.filesWritten + out.filesDeleted + out.itemsTaken + out.itemsDeleted, 0);
}

// Both sides changed one item: the newer change by the items' own times
// wins (the file's LAST-MODIFIED against the device's save; the file's
// mtime, which says when it was copied, counts for nothing), the other is
// kept as a copy with a uid of its own, on both sides. An edit wins over a
// deletion.
TEST_F(Exchange, ConflictsKeepBothVersionsAndAnEditBeatsADeletion) {
    const struct {
        int fileAge;  // the file's LAST-MODIFIED from now; its mtime is the other way
        std::u16string winner, copy;
    } cases[] = {{+60, u"file", u"store"}, {-60, u"store", u"file"}};
    for (const auto& c : cases) {
        AddTask("base");
        Round();
        std::map<std::u16string, fs::path> names;
        const std::u16string uid = FileTasks(&names).begin()->first;
        WriteTaskFile(names[uid].filename().string(), Utf16ToUtf8(uid), "file", ModifiedLine(c.fileAge));
        Age(names[uid], -60 * c.fileAge);
        EditTask(uid, u"store");
        vdir::Outcome out = Round();
        EXPECT_EQ(out.conflicts, 1);
        const Subjects store = StoreTasks();
        ASSERT_EQ(store.size(), 2u);
        EXPECT_EQ(store.find(uid)->second, c.winner);
        for (const auto& [u, s] : store) {
            if (u != uid) {
                EXPECT_EQ(s, c.copy);
            }
        }
        EXPECT_EQ(FileTasks(), store);
        out = Round();
        EXPECT_EQ(out.filesWritten + out.itemsTaken + out.conflicts, 0);
        for (const auto& [u, s] : store) DeleteTask(u);
        vdir::Outcome emptied;
        ASSERT_TRUE(vdir::Exchange({contacts, calendar, true}, &emptied)) << emptied.error;
        EXPECT_TRUE(FileTasks().empty());
    }
    // A file deleted while its item was edited: the item stays and is written again.
    AddTask("a");
    AddTask("b");
    Round();
    std::map<std::u16string, fs::path> names;
    Subjects tasks = FileTasks(&names);
    const std::u16string a = tasks.begin()->first, b = tasks.rbegin()->first;
    fs::remove(names[a]);
    EditTask(a, u"edited");
    // An item deleted while its file was edited: the file's item comes back.
    DeleteTask(b);
    WriteTaskFile(names[b].filename().string(), Utf16ToUtf8(b), "rewritten");
    Round();
    EXPECT_EQ(StoreTasks(), (Subjects{{a, u"edited"}, {b, u"rewritten"}}));
    EXPECT_EQ(FileTasks(), StoreTasks());
}

// A file that is no calendar is named and left alone while the rest goes on;
// a missing folder, or one emptied whole, fails the round and changes nothing.
TEST_F(Exchange, BadFilesAreLeftAloneAndRefusedRoundsChangeNothing) {
    AddTask("one");
    AddTask("two");
    Round();
    std::ofstream(calendar / "broken.ics") << "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nSUMMARY:x\r\n";
    WriteTaskFile("fine.ics", "fine-1", "fine");
    vdir::Outcome out = Round();
    ASSERT_EQ(out.warnings.size(), 1u);
    EXPECT_NE(out.warnings[0].find("broken.ics"), std::string::npos);
    EXPECT_EQ(out.itemsTaken, 1);
    EXPECT_TRUE(fs::exists(calendar / "broken.ics"));
    EXPECT_EQ(StoreTasks().size(), 3u);

    const Subjects before = StoreTasks();
    for (const auto& e : fs::directory_iterator(calendar)) fs::remove(e.path());
    out = Round(false);
    EXPECT_NE(out.error.find("empty"), std::string::npos);
    EXPECT_EQ(StoreTasks(), before);
    fs::remove_all(calendar);
    out = Round(false);
    EXPECT_NE(out.error.find("not there"), std::string::npos);
    EXPECT_EQ(StoreTasks(), before);
    // Told that the emptied folder is meant, the items go.
    fs::create_directories(calendar);
    vdir::Outcome allowed;
    ASSERT_TRUE(vdir::Exchange({contacts, calendar, true}, &allowed)) << allowed.error;
    EXPECT_EQ(allowed.itemsDeleted, 3);
    EXPECT_TRUE(StoreTasks().empty());
}

// A pipe (or anything else that is no file) put where an item's file was is
// not the item deleted: the round notes it, leaves it and the item alone,
// and ends, never waiting on the pipe. A file comes back: the item goes on.
TEST_F(Exchange, SomethingOtherThanAFileAtAnItemsNameIsLeftAlone) {
    AddTask("one");
    Round();
    std::map<std::u16string, fs::path> names;
    const Subjects files = FileTasks(&names);
    ASSERT_EQ(files.size(), 1u);
    const fs::path file = names.begin()->second;
    const std::string text = Slurp(file);
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    for (int again = 0; again < 2; ++again) {
        const vdir::Outcome out = Round();
        ASSERT_EQ(out.warnings.size(), 1u);
        EXPECT_NE(out.warnings[0].find("is not a regular file"), std::string::npos) << out.warnings[0];
        EXPECT_EQ(out.itemsDeleted, 0);
        EXPECT_EQ(out.filesWritten, 0);
        EXPECT_EQ(StoreTasks().size(), 1u);
    }
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    fs::remove(file);
    std::ofstream(file, std::ios::binary) << text;
    const vdir::Outcome back = Round();
    EXPECT_TRUE(back.warnings.empty());
    EXPECT_EQ(StoreTasks().size(), 1u);
}

// A round that fails on a full folder leaves nothing behind there: no
// hidden temporary of the file it could not finish. The folder is a small
// tmpfs of a mount namespace of its own (so this needs root), where the
// tool runs and the folder is listed afterwards.
TEST_F(Exchange, ARoundFailingOnAFullFolderLeavesNoTemporary) {
    if (::geteuid() != 0) GTEST_SKIP() << "a small folder of its own (a tmpfs) needs root";
    for (int i = 0; i < 20; ++i)
        Add(pimfiles::FileKind::Calendar, "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTODO\nSUMMARY:long\nDESCRIPTION:" +
                                              std::string(2000, 'x') + "\nEND:VTODO\nEND:VCALENDAR\n");
    const std::string script =
        "mount -t tmpfs -o size=16k tmpfs \"$1\" || exit 100\n"
        "\"$2\" --device \"$3\" --calendar \"$1\" --quiet\n"
        "echo \"exit $?\"\n"
        "ls -A \"$1\"\n";
    const std::vector<std::string> argv = {"/usr/bin/unshare",
                                           "--mount",
                                           "--propagation",
                                           "private",
                                           "/bin/sh",
                                           "-c",
                                           script,
                                           "sh",
                                           calendar.string(),
                                           std::string(SUITE_BIN_DIR) + "/pim-vdir",
                                           dev.dir().string()};
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string out;
    char block[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], block, sizeof block)) > 0;) out.append(block, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_EQ(out.find("exit 100"), std::string::npos) << "no tmpfs: " << out;
    EXPECT_EQ(out, "exit 1\n") << "the round failed, and the folder is empty";
    EXPECT_EQ(StoreTasks().size(), 20u);
}

// The tasks program saves a task without dates with its dates at noon of
// 1 January 4501, the store's "none": the file has no dates (a server
// refuses a year 0), and reads back.
TEST_F(Exchange, ATaskWithoutDatesAsTheTasksProgramSavesItHasNoneInItsFile) {
    AddTask("no dates");
    SYSTEMTIME none = timeconv::MakeSystemTime(4501, 1, 1, 12);
    DATE noon = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&none, &noon));
    EachTask([&](ITask* t) {
        ASSERT_EQ(t->put_StartDate(noon), S_OK);
        ASSERT_EQ(t->put_DueDate(noon), S_OK);
        ASSERT_EQ(t->Save(), S_OK);
    });
    Round();
    std::map<std::u16string, fs::path> names;
    const Subjects files = FileTasks(&names);
    ASSERT_EQ(files.size(), 1u);
    const std::string text = Slurp(names.begin()->second);
    EXPECT_EQ(text.find("DTSTART"), std::string::npos) << text;
    EXPECT_EQ(text.find("DUE"), std::string::npos) << text;
}

// The state is the device's, and a damaged record of it may name anything:
// one that names no item file of the folder (a path, a hidden name, another
// extension) leads no write anywhere and costs no item; the round meets the
// item afresh, and the next round changes nothing.
TEST_F(Exchange, AStateRecordNamingNoFileOfTheFolderLeadsNowhere) {
    AddTask("kept");
    Round();
    const Subjects before = StoreTasks();
    ASSERT_EQ(before.size(), 1u);
    const std::u16string uid = before.begin()->first;
    const std::string names[] = {"../outside.ics", "sub/inner.ics", ".hidden.ics", "no-extension", ".ics"};
    {
        CEGUID store{};
        CEOID oid = 0;
        HANDLE db = CeOpenDatabaseEx(&store, &oid, vdir::kStateDatabase, 0, 0, nullptr);
        ASSERT_NE(db, INVALID_HANDLE_VALUE);
        auto prop = [](WORD field, WORD type, std::u16string text, std::string bytes) {
            stores::PropValue v;
            v.id = (CEPROPID(field) << 16) | type;
            v.text = std::move(text);
            v.bytes = std::move(bytes);
            return v;
        };
        for (const std::string& name : names) {
            DWORD error = 0;
            EXPECT_NE(stores::WriteRecord(db, 0,
                                          {{prop(1, CEVT_LPWSTR, u"k:" + Utf8ToUtf16(name), {}), false},
                                           {prop(2, CEVT_LPWSTR, uid, {}), false},
                                           {prop(3, CEVT_BLOB, {}, std::string(8, '\1')), false},
                                           {prop(4, CEVT_BLOB, {}, std::string(32, '\1')), false}},
                                          true, &error),
                      0u)
                << name;
        }
        CloseHandle(db);
    }
    Round();
    vdir::Outcome again = Round();
    EXPECT_EQ(again.filesWritten + again.filesDeleted + again.itemsTaken + again.itemsDeleted + again.conflicts, 0);
    EXPECT_EQ(StoreTasks(), before);
    EXPECT_EQ(FileTasks(), before);
    EXPECT_FALSE(fs::exists(calendar.parent_path() / "outside.ics"));
    EXPECT_FALSE(fs::exists(calendar / "no-extension"));
    EXPECT_FALSE(fs::exists(calendar / ".hidden.ics"));
}

// What other programs stored that the device cannot hold stays on the
// server: the device's edit replaces its own field's line and nothing else.
TEST_F(Exchange, AnEditOnTheDeviceKeepsEverythingElseOfTheFile) {
    const std::string card =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:anna\r\nN:Lee;Anna;;;\r\nFN:Anna Lee\r\nNICKNAME:Annie\r\n"
        "EMAIL:1@x.org\r\nEMAIL:2@x.org\r\nEMAIL:3@x.org\r\nEMAIL:4@x.org\r\n"
        "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAgGBgcGBQgHBwcJ\r\n"
        "X-FOO;X-BAR=1:kept\r\nREV:20250101T000000Z\r\nEND:VCARD\r\n";
    const std::string task =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//server//EN\r\nBEGIN:VTODO\r\nUID:t-1\r\n"
        "DTSTAMP:20250101T000000Z\r\nSUMMARY:Plan\r\nLOCATION:Room 4\r\nX-OTHER:yes\r\n"
        "DTSTART:20250110T090000\r\nRRULE:FREQ=WEEKLY\r\nEXDATE:20250117T090000\r\n"
        "ORGANIZER:mailto:boss@x.org\r\nATTENDEE:mailto:anna@x.org\r\nRELATED-TO:parent\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:a\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
        "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    std::ofstream(contacts / "anna.vcf", std::ios::binary) << card;
    std::ofstream(calendar / "t-1.ics", std::ios::binary) << task;
    vdir::Outcome out = Round();
    EXPECT_EQ(out.itemsTaken, 2);
    EXPECT_EQ(out.filesWritten, 0);  // nothing came from the device
    EXPECT_EQ(Slurp(contacts / "anna.vcf"), card);
    EXPECT_EQ(Slurp(calendar / "t-1.ics"), task);
    // Edited on the device, one field each.
    EditTask(u"t-1", u"Plan, revised");
    {
        Ref<IFolder> folder;
        Ref<IPOutlookItemCollection> items;
        Ref<IDispatch> d;
        Ref<IContact> c;
        ASSERT_EQ(app.p->GetDefaultFolder(olFolderContacts, &folder.p), S_OK);
        ASSERT_EQ(folder.p->get_Items(&items.p), S_OK);
        ASSERT_EQ(items.p->Item(1, &d.p), S_OK);
        ASSERT_EQ(d.p->QueryInterface(IID_IContact, reinterpret_cast<void**>(&c.p)), S_OK);
        BSTR title = SysAllocString(u"Engineer");
        ASSERT_EQ(c.p->put_JobTitle(title), S_OK);
        SysFreeString(title);
        ASSERT_EQ(c.p->Save(), S_OK);
    }
    out = Round();
    EXPECT_EQ(out.filesWritten, 2);
    const std::string cardAfter = Slurp(contacts / "anna.vcf"), taskAfter = Slurp(calendar / "t-1.ics");
    auto without = [](std::string text, std::initializer_list<const char*> starts) {
        std::string out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            bool drop = false;
            for (const char* s : starts) drop = drop || line.starts_with(s);
            if (!drop) out += line + "\n";
        }
        return out;
    };
    EXPECT_EQ(without(cardAfter, {"TITLE", "REV"}), without(card, {"REV"})) << cardAfter;
    EXPECT_NE(cardAfter.find("TITLE:Engineer\r\n"), std::string::npos) << cardAfter;
    EXPECT_EQ(without(taskAfter, {"SUMMARY", "DTSTAMP"}), without(task, {"SUMMARY", "DTSTAMP"})) << taskAfter;
    EXPECT_NE(taskAfter.find("SUMMARY:Plan\\, revised\r\n"), std::string::npos) << taskAfter;
    // And the next round sends nothing again.
    out = Round();
    EXPECT_EQ(out.filesWritten + out.itemsTaken + out.conflicts, 0);
}

// The folder's files are iCalendar: items that came in as vCalendar 1.0 (a
// beam, a .vcs) are written from their fields, and what they leave out of
// their text is said; the next round writes nothing.
TEST_F(Exchange, ItemsThatCameInAsVCalendarGoToTheFolderAsICalendar) {
    Add(pimfiles::FileKind::Calendar,
        "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VTODO\r\nUID:t-v1\r\nSUMMARY:Beamed\r\n"
        "DUE:20250306T120000\r\nX-OTHER:kept\r\nEND:VTODO\r\nBEGIN:VEVENT\r\nUID:e-v1\r\nSUMMARY:Lunch\r\n"
        "DTSTART:20250307T120000\r\nDTEND:20250307T130000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    vdir::Outcome out = Round();
    EXPECT_EQ(out.filesWritten, 2);
    for (const char* name : {"t-v1.ics", "e-v1.ics"}) {
        const std::string text = Slurp(calendar / name);
        EXPECT_TRUE(text.starts_with("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n")) << text;
        EXPECT_EQ(text.find("VERSION:1.0"), std::string::npos) << text;
    }
    EXPECT_EQ(StoreTasks(), FileTasks());
    ASSERT_EQ(out.warnings.size(), 1u);
    EXPECT_NE(out.warnings[0].find("t-v1.ics"), std::string::npos) << out.warnings[0];
    EXPECT_NE(out.warnings[0].find("X-OTHER"), std::string::npos) << out.warnings[0];
    out = Round();
    EXPECT_EQ(out.filesWritten + out.itemsTaken + out.conflicts, 0);
}

// Files the round cannot take whole, or that clash, do not stop the rest,
// and none of them is written back: a text longer than a field holds (cut
// on the device, said), six files sharing one UID (one item each, the later
// ones with a uid of their own on the device), a recurring event with its
// moved instances (one item), tasks cancelled, in process and done.
TEST_F(Exchange, FilesThatDoNotFitOrClashAreTakenAndLeftAsTheyAre) {
    std::map<std::string, std::string> files;
    auto put = [&](const std::string& name, const std::string& body) {
        files[name] = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//server//EN\r\n" + body + "END:VCALENDAR\r\n";
        std::ofstream(calendar / name, std::ios::binary) << files[name];
    };
    put("long.ics", "BEGIN:VTODO\r\nUID:long\r\nSUMMARY:" + std::string(40000, 'x') + "\r\nEND:VTODO\r\n");
    for (int i = 1; i <= 5; ++i)
        put("same-" + std::to_string(i) + ".ics",
            "BEGIN:VTODO\r\nUID:same\r\nSUMMARY:same " + std::to_string(i) + "\r\nEND:VTODO\r\n");
    put("same-event.ics",
        "BEGIN:VEVENT\r\nUID:same\r\nSUMMARY:same event\r\nDTSTART:20250101T100000\r\nEND:VEVENT\r\n");
    put("series.ics",
        "BEGIN:VEVENT\r\nUID:series\r\nSUMMARY:Weekly\r\nDTSTART:20250101T100000\r\nRRULE:FREQ=WEEKLY\r\n"
        "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:series\r\nRECURRENCE-ID:20250108T100000\r\nSUMMARY:Moved\r\n"
        "DTSTART:20250109T100000\r\nEND:VEVENT\r\n");
    put("cancelled.ics", "BEGIN:VTODO\r\nUID:c\r\nSUMMARY:c\r\nSTATUS:CANCELLED\r\nEND:VTODO\r\n");
    put("half.ics", "BEGIN:VTODO\r\nUID:h\r\nSUMMARY:h\r\nSTATUS:IN-PROCESS\r\nPERCENT-COMPLETE:50\r\nEND:VTODO\r\n");
    put("done.ics",
        "BEGIN:VTODO\r\nUID:d\r\nSUMMARY:d\r\nSTATUS:COMPLETED\r\nCOMPLETED:20250102T100000Z\r\n"
        "END:VTODO\r\n");
    vdir::Outcome out = Round();
    EXPECT_EQ(out.itemsTaken, int(files.size()));
    EXPECT_EQ(out.filesWritten, 0);
    ASSERT_FALSE(out.warnings.empty());
    EXPECT_NE(out.warnings[0].find("long.ics"), std::string::npos) << out.warnings[0];
    const Subjects store = StoreTasks();
    EXPECT_EQ(store.size(), 9u);
    std::set<std::u16string> uids;
    for (const auto& [uid, subject] : store) uids.insert(uid);
    EXPECT_EQ(uids.size(), store.size()) << "a uid twice";
    EXPECT_EQ(store.count(u"long"), 1u);
    EXPECT_EQ(store.find(u"long")->second.size(), pim::kMaxText);
    EXPECT_EQ(store.count(u"same"), 1u);
    for (const auto& [name, text] : files) EXPECT_EQ(Slurp(calendar / name), text) << name;
    // Everything edited on the device but the cut text: each file keeps what it had.
    EachTask([&](ITask* t) {
        pim::TaskValues v;
        pim::GetTask(t, &v);
        v.body = u"note";
        ASSERT_EQ(pim::PutTask(v, t), S_OK);
        ASSERT_EQ(t->Save(), S_OK);
    });
    out = Round();
    EXPECT_EQ(out.itemsTaken, 0);
    EXPECT_EQ(out.conflicts, 0);
    EXPECT_NE(Slurp(calendar / "long.ics").find(std::string(40000, 'x')), std::string::npos);
    EXPECT_NE(Slurp(calendar / "cancelled.ics").find("STATUS:CANCELLED\r\n"), std::string::npos);
    EXPECT_NE(Slurp(calendar / "half.ics").find("STATUS:IN-PROCESS\r\nPERCENT-COMPLETE:50\r\n"), std::string::npos);
    EXPECT_NE(Slurp(calendar / "done.ics").find("COMPLETED:20250102T100000Z\r\n"), std::string::npos);
    EXPECT_EQ(Slurp(calendar / "series.ics"), files["series.ics"]);  // not a task: untouched
    out = Round();
    EXPECT_EQ(out.filesWritten + out.itemsTaken + out.conflicts, 0);
}

// The tool killed at random points of its rounds while both sides change,
// edit and delete (each item on one side only, so no change meets another):
// after a round that runs to its end, both sides hold exactly the items
// wanted, each once. PIM_VDIR_KILL_ROUNDS sets another number of rounds,
// PIM_VDIR_KILL_SEED another sequence of changes and kills.
TEST_F(Exchange, RoundsKilledAtRandomPointsLoseAndDuplicateNothing) {
    const char* more = std::getenv("PIM_VDIR_KILL_ROUNDS");
    const int kItems = 24, kRounds = more ? std::clamp(std::atoi(more), 1, 1000) : 50;
    for (int i = 0; i < kItems; ++i) AddTask("item " + std::to_string(i) + " v0");
    Round();
    std::map<std::u16string, fs::path> names;
    Subjects start = FileTasks(&names);
    std::vector<std::u16string> uids;
    std::map<std::u16string, std::u16string> want;  // uid -> subject; "" for a new item not yet known by uid
    for (const auto& [uid, s] : start) uids.push_back(uid), want[uid] = s;
    std::vector<std::u16string> added;  // subjects of items added on either side
    const char* seedText = std::getenv("PIM_VDIR_KILL_SEED");
    const unsigned seed = seedText ? unsigned(std::strtoul(seedText, nullptr, 10)) : 1234u;
    std::mt19937 rng(seed);
    int killed = 0;        // runs the kill stopped (not ended before it)
    int64_t span = 60000;  // microseconds over which kills are spread
    for (int round = 1; round <= kRounds; ++round) {
        for (size_t i = 0; i < uids.size(); ++i) {
            const unsigned pick = rng() % 30;
            if (pick >= 10 || !want.count(uids[i])) continue;
            const bool remove = pick == 0;  // else an edit
            const std::u16string subject =
                u"item " + Utf8ToUtf16(std::to_string(i)) + u" v" + Utf8ToUtf16(std::to_string(round));
            if (i % 2 == 0) {
                if (remove) DeleteTask(uids[i]);
                else EditTask(uids[i], subject);
            } else {
                std::map<std::u16string, fs::path> now;
                FileTasks(&now);
                if (!now.count(uids[i])) continue;  // not written out yet
                if (remove) fs::remove(now[uids[i]]);
                else WriteTaskFile(now[uids[i]].filename().string(), Utf16ToUtf8(uids[i]), Utf16ToUtf8(subject));
            }
            if (remove) want.erase(uids[i]);
            else want[uids[i]] = subject;
        }
        const std::string a = "store " + std::to_string(round), b = "file " + std::to_string(round);
        AddTask(a);
        WriteTaskFile("new-" + std::to_string(round) + ".ics", "new-" + std::to_string(round), b);
        added.push_back(Utf8ToUtf16(a));
        added.push_back(Utf8ToUtf16(b));
        // One run killed at a random point, then one more started and killed.
        // The first round's first run goes to its end: how long it takes is
        // the span the kills are spread over, so that they land in the
        // writes at the end of a run too, not only in its start (a run's
        // length depends on the build and the machine's load).
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto started = std::chrono::steady_clock::now();
            const pid_t pid = StartTool();
            ASSERT_GT(pid, 0);
            const bool whole = round == 1 && attempt == 0;
            if (!whole) {
                std::uniform_int_distribution<int64_t> delay(0, span);
                usleep(useconds_t(delay(rng)));
                kill(pid, SIGKILL);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            if (whole) {
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the whole run failed";
                const auto took =
                    std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
                span = std::max<int64_t>(span, took.count() * 5 / 4);
            } else if (WIFSIGNALED(status)) {
                ++killed;
            }
        }
    }
    Round();
    vdir::Outcome last = Round();
    EXPECT_EQ(last.filesWritten + last.itemsTaken + last.itemsDeleted + last.filesDeleted, 0)
        << last.filesWritten << " written, " << last.filesDeleted << " deleted in the folder, " << last.itemsTaken
        << " taken, " << last.itemsDeleted << " deleted on the device (seed " << seed << ")";
    const Subjects store = StoreTasks(), files = FileTasks();
    EXPECT_EQ(files, store) << "only in the folder:" << Unlike(files, store)
                            << "\nonly on the device:" << Unlike(store, files) << "\n(seed " << seed << ")";
    Subjects expected(want.begin(), want.end());
    for (const std::u16string& s : added) expected.emplace(u"(new)", s);
    Subjects got;  // by subject: new items have uids of their own
    for (const auto& [uid, s] : store) got.emplace(want.count(uid) ? uid : u"(new)", s);
    std::set<std::u16string> seenUids;
    for (const auto& [uid, s] : store) EXPECT_TRUE(seenUids.insert(uid).second) << "uid twice: " << Utf16ToUtf8(uid);
    using Pairs = std::multiset<std::pair<std::u16string, std::u16string>>;
    EXPECT_EQ(Pairs(got.begin(), got.end()), Pairs(expected.begin(), expected.end()))
        << "wanted, missing:" << Unlike(expected, got) << "\nthere, not wanted:" << Unlike(got, expected) << "\n(seed "
        << seed << ")";
    EXPECT_GT(killed, 0);
}

// The tool killed as soon as it renamed the first of its files into place,
// before it kept their state: the next round knows the files that landed for
// the device's own writes and writes the rest again, and the device's next
// edits are edits, not conflicts kept as copies of its own older versions.
TEST_F(Exchange, ARoundKilledAmongItsRenamesLeavesTheNextEditsNoConflict) {
    for (int i = 0; i < 20; ++i) AddTask("item " + std::to_string(i));
    Round();
    const Subjects start = FileTasks();
    ASSERT_EQ(start.size(), 20u);
    auto editAll = [&](const std::u16string& subject) {
        for (const auto& [uid, s] : start) EditTask(uid, subject);
    };
    bool hit = false;
    for (int attempt = 0; attempt < 10 && !hit; ++attempt) {
        editAll(u"edited " + Utf8ToUtf16(std::to_string(attempt)));
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, calendar.c_str(), IN_MOVED_TO), 0);
        const pid_t pid = StartTool();
        ASSERT_GT(pid, 0);
        pollfd renamed{watch, POLLIN, 0};
        ::poll(&renamed, 1, 60000);  // the first rename, or a run that ends without one
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ::close(watch);
        hit = (renamed.revents & POLLIN) && WIFSIGNALED(status);
    }
    ASSERT_TRUE(hit) << "no run was killed among its renames";
    editAll(u"edited again");
    const vdir::Outcome out = Round();
    EXPECT_EQ(out.conflicts, 0);
    EXPECT_EQ(out.itemsTaken, 0);
    EXPECT_EQ(out.filesWritten, 20);
    const Subjects store = StoreTasks(), files = FileTasks();
    Subjects want;
    for (const auto& [uid, s] : start) want.emplace(uid, u"edited again");
    EXPECT_EQ(store, want) << "only on the device:" << Unlike(store, want) << "\nmissing:" << Unlike(want, store);
    EXPECT_EQ(files, store) << "only in the folder:" << Unlike(files, store);
}

}  // namespace
