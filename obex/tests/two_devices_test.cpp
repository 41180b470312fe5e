// Contacts and tasks beamed from one device to another, each device a folder
// of its own with its own programs: the sender's infrared folder pushes over
// the platform's OBEX client to the receiver's Beamery (its push server on a
// loopback port the receiver's registry names), and the receiver's Agendo
// brings what arrived into its stores. The receiver's stores, written out
// by its own Addrix and Agendo, then hold the very items sent. The same is
// tried with a real OBEX peer, openobex-apps' obex_tcp, as the sender.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "pim/common/beam_link.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"
#include "platform/kernel/testing_program.h"
#include "platform/obex/peers.h"
#include "platform/obex/push_server.h"
#include "platform/obex/tests/obex_testing.h"
#include "platform/stores/pim_files.h"
#include "platform/stores/poom_infrared.h"

namespace {

namespace fs = std::filesystem;

template <class T>
struct Ref {
    T* p = nullptr;
    ~Ref() {
        if (p) p->Release();
    }
};

// The current device's store, through the object model as a program has it.
struct Store {
    Ref<IPOutlookApp> app;
    Store() {
        CoInitializeEx(nullptr, 0);
        CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                         reinterpret_cast<void**>(&app.p));
        if (app.p) app.p->Logon(nullptr);
    }
    ~Store() {
        if (app.p) app.p->Logoff();
        CoUninitialize();
    }
};

// The texts the two devices trade: scripts, commas, semicolons, line breaks.
pimfiles::ImportReport FillSender(IPOutlookApp* app) {
    const std::string file =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Петрова;Анна;;;\r\nFN:Анна Петрова\r\nORG:Рога и копыта\\, ООО;Отдел\r\n"
        "TEL;TYPE=CELL:+7 900 000-00-00\r\nEMAIL;TYPE=INTERNET:anna@example.org\r\n"
        "NOTE:первая строка\\nвторая; третья\r\nCATEGORIES:Друзья,Work\r\nBDAY:1990-03-08\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Kim;Younghee;;;\r\nFN:Younghee Kim\r\nORG:한빛\r\n"
        "ADR;TYPE=HOME:;;1 Main St;Seoul;;04524;Korea\r\nEND:VCARD\r\n";
    const std::string tasks =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nSUMMARY:Купить хлеб\\, молоко\r\n"
        "DESCRIPTION:две\\nстроки\r\nDUE;VALUE=DATE:20270115\r\nPRIORITY:1\r\nCATEGORIES:Дом\r\n"
        "RRULE:FREQ=WEEKLY;BYDAY=MO,TH;COUNT=10\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    pimfiles::ImportReport a, b;
    pimfiles::ImportText(app, pimfiles::FileKind::Contacts, file, &a);
    pimfiles::ImportText(app, pimfiles::FileKind::Calendar, tasks, &b);
    a.tasks = b.tasks;
    a.error += b.error;
    return a;
}

// Every contact and task of the store in the infrared folder, then sent.
HRESULT SendEverything(IPOutlookApp* app) {
    Ref<IFolder> infrared;
    HRESULT hr = app->GetDefaultFolder(olFolderInfrared, &infrared.p);
    if (FAILED(hr)) return hr;
    for (const auto& [folderId, type] :
         {std::pair{olFolderContacts, olContactItem}, std::pair{olFolderTasks, olTaskItem}}) {
        (void)type;
        Ref<IFolder> folder;
        Ref<IPOutlookItemCollection> items;
        if (FAILED(hr = app->GetDefaultFolder(folderId, &folder.p)) || FAILED(hr = folder.p->get_Items(&items.p)))
            return hr;
        int count = 0;
        items.p->get_Count(&count);
        for (int i = 1; i <= count; ++i) {
            Ref<IDispatch> item;
            if (FAILED(hr = items.p->Item(i, &item.p))) return hr;
            if (FAILED(hr = infrared.p->AddItemToInfraredFolder(folderId, item.p))) return hr;
        }
    }
    return infrared.p->SendToInfrared();
}

// A device's contacts and tasks as its own programs write them out.
struct Exported {
    std::vector<pim::ContactValues> contacts;
    std::vector<pim::TaskValues> tasks;
};

Exported ExportWithPrograms(const fs::path& device) {
    Exported out;
    for (const char* program : {"Addrix", "Agendo"}) {
        const bool contacts = std::string(program) == "Addrix";
        const char* name = contacts ? "out.vcf" : "out.ics";
        const device::ChildResult run = device::RunProgram(
            {.program = program, .device = device, .args = {"--", std::string("--export \\My Documents\\") + name}});
        EXPECT_EQ(run.status, 0) << program << ": " << run.out;
        std::string text;
        {
            std::ifstream in(device / "My Documents" / name, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        vformat::ReadError e;
        if (contacts) {
            vcard::ReadResult r;
            EXPECT_TRUE(vcard::Read(text, &r, &e)) << e.Text();
            out.contacts = r.contacts;
        } else {
            icalendar::Calendar cal;
            EXPECT_TRUE(icalendar::Read(text, &cal, &e)) << e.Text();
            out.tasks = cal.tasks;
        }
    }
    auto byUid = [](const auto& a, const auto& b) { return a.uid < b.uid; };
    std::sort(out.contacts.begin(), out.contacts.end(), byUid);
    std::sort(out.tasks.begin(), out.tasks.end(), byUid);
    return out;
}

// The receiving device: a folder of its own whose registry puts its push
// server on `port`, its Beamery serving there once it has connected to its
// own Loopback peer.
class Receiver {
public:
    explicit Receiver(uint16_t port) {
        registry::WriteDword(HKEY_LOCAL_MACHINE, obex::kServerKey, u"Port", port);
        registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1049);
        registry::CloseForTesting();
    }
    const fs::path& dir() const { return dev_.dir(); }
    // Beamery up and listening; false when it could not be started.
    bool StartBeamery() {
        const device::ProgramRun run{
            .program = "Beamery", .device = dir(), .script = "wait 1500\ntap 228 13\nwait 500\nstay 120000\n"};
        beamery_ = std::make_unique<device::Child>(device::ProgramCommand(run), run.stdinPath, run.stderrTo, run.env);
        if (!beamery_->WaitForLine("staying", std::chrono::seconds(60))) return false;
        return true;
    }
    // Waits until `count` objects are in the inbox, then ends Beamery.
    std::vector<std::string> WaitForObjects(size_t count) {
        const fs::path inbox = dir() / "My Documents" / "Beamed";
        for (int i = 0; i < 300 && obex::testing::Names(inbox).size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        beamery_->Kill(SIGTERM);
        return obex::testing::Names(inbox);
    }
    // Agendo's receive, as a person gives it: the command, the report read, OK.
    device::ChildResult Receive() {
        return device::RunProgram({.program = "Agendo",
                                   .device = dir(),
                                   .script = "command 32802\nwait 500\nscreenshot received.png\nkey Enter\nquit\n"});
    }

private:
    device::ScopedTempDevice dev_;  // made first: the sender's device is the test's current one after it
    std::unique_ptr<device::Child> beamery_;
};

void ConfigurePeer(uint16_t port) {
    const std::u16string key = std::u16string(obex::kPeersKey) + u"\\Other";
    registry::WriteString(HKEY_LOCAL_MACHINE, key, u"Name", u"Other");
    registry::WriteString(HKEY_LOCAL_MACHINE, key, u"Address", u"127.0.0.1");
    registry::WriteDword(HKEY_LOCAL_MACHINE, key, u"Port", port);
}

void ExpectSameItems(const Exported& sent, const Exported& got) {
    ASSERT_EQ(got.contacts.size(), sent.contacts.size());
    ASSERT_EQ(got.tasks.size(), sent.tasks.size());
    for (size_t i = 0; i < sent.contacts.size(); ++i)
        EXPECT_TRUE(got.contacts[i] == sent.contacts[i]) << "contact " << i;
    for (size_t i = 0; i < sent.tasks.size(); ++i) EXPECT_TRUE(got.tasks[i] == sent.tasks[i]) << "task " << i;
}

TEST(TwoDevices, ContactsAndTasksBeamedArriveInTheOtherDevicesStores) {
    const uint16_t port = obex::testing::FreePort();
    ASSERT_NE(port, 0);
    Receiver receiver(port);
    device::ScopedTempDevice sender;
    ConfigurePeer(port);
    {
        Store store;
        ASSERT_TRUE(store.app.p);
        const pimfiles::ImportReport filled = FillSender(store.app.p);
        ASSERT_EQ(filled.contacts, 2) << filled.error;
        ASSERT_EQ(filled.tasks, 1) << filled.error;
        registry::CloseForTesting();
        ASSERT_TRUE(receiver.StartBeamery());
        pim::BeamOverObex();
        EXPECT_EQ(SendEverything(store.app.p), S_OK);
        poom::SetBeamSender(nullptr);
    }
    registry::CloseForTesting();
    EXPECT_EQ(receiver.WaitForObjects(3).size(), 3u);
    const device::ChildResult received = receiver.Receive();
    EXPECT_EQ(received.status, 0) << received.out;
    device::KeepScreenshots(receiver.dir(), "obex/screens/two-devices");
    ExpectSameItems(ExportWithPrograms(sender.dir()), ExportWithPrograms(receiver.dir()));
    // What was taken is set aside: a second receive brings nothing again.
    EXPECT_EQ(obex::testing::Names(receiver.dir() / "My Documents" / "Beamed"), (std::vector<std::string>{"Received"}));
}

// obex_tcp knows only OBEX's own TCP port, 650: the receiver's server needs
// root to listen there.
TEST(TwoDevices, AVcardPushedByObexTcpArrivesInTheReceiversStore) {
    if (!fs::exists("/usr/bin/obex_tcp")) GTEST_SKIP() << "obex_tcp is not installed";
    if (geteuid() != 0) GTEST_SKIP() << "port 650 needs root";
    // Tests of every checkout on the machine that need port 650 take it in turn.
    const int lock = open("/tmp/handheld-suite-obex-port-650.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock >= 0) flock(lock, LOCK_EX);
    Receiver receiver(650);
    device::ScopedTempDevice sender;
    {
        Store store;
        ASSERT_TRUE(store.app.p);
        ASSERT_EQ(FillSender(store.app.p).contacts, 2);
    }
    registry::CloseForTesting();
    const device::ChildResult exported = device::RunProgram(
        {.program = "Addrix", .device = sender.dir(), .args = {"--", "--export \\My Documents\\pair.vcf"}});
    ASSERT_EQ(exported.status, 0) << exported.out;
    ASSERT_TRUE(receiver.StartBeamery());
    const device::ChildResult pushed =
        device::RunChild({"obex_tcp", (sender.dir() / "My Documents" / "pair.vcf").string(), "127.0.0.1"}, "",
                         std::chrono::seconds(60), device::ChildStderr::Discard);
    EXPECT_EQ(receiver.WaitForObjects(1), (std::vector<std::string>{"pair.vcf"})) << pushed.out;
    if (lock >= 0) close(lock);
    EXPECT_EQ(receiver.Receive().status, 0);
    Exported sent = ExportWithPrograms(sender.dir());
    sent.tasks.clear();
    Exported got = ExportWithPrograms(receiver.dir());
    EXPECT_TRUE(got.tasks.empty());
    got.tasks.clear();
    ExpectSameItems(sent, got);
}

}  // namespace
