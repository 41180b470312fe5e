// Beaming over OBEX: contacts sent through the infrared folder land as .vcf
// files in a receiver on Debian's OBEX library, which python3-vobject reads;
// a peer that is down makes the send fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <utility>

#include "pim/common/beam_link.h"
#include "platform/base/text.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"
#include "platform/obex/peers.h"
#include "platform/obex/tests/obex_testing.h"
#include "platform/stores/poom.h"

namespace {

// A peer of the device: a receiver on the loopback at `port`.
void ConfigurePeer(uint16_t port, const std::u16string& name = u"Desk") {
    const std::u16string key = std::u16string(obex::kPeersKey) + u"\\" + name;
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, key, u"Name", name), ERROR_SUCCESS);
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, key, u"Address", u"127.0.0.1"), ERROR_SUCCESS);
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, key, u"Port", port), ERROR_SUCCESS);
}

struct App {
    IPOutlookApp* app = nullptr;
    App() {
        CoInitializeEx(nullptr, 0);
        CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                         reinterpret_cast<void**>(&app));
        if (app) app->Logon(nullptr);
    }
    ~App() {
        if (app) {
            app->Logoff();
            app->Release();
        }
        CoUninitialize();
    }
    // Two contacts added to the infrared folder, then sent.
    HRESULT SendTwo() {
        IFolder* infrared = nullptr;
        HRESULT hr = app->GetDefaultFolder(olFolderInfrared, &infrared);
        if (FAILED(hr)) return hr;
        // The test receiver keeps only names in ASCII; the texts inside are any.
        for (const auto& [name, company] : {std::pair{u"Ivan", u"Рога и копыта"}, std::pair{u"Younghee", u"한빛"}}) {
            IDispatch* d = nullptr;
            app->CreateItem(olContactItem, &d);
            IContact* c = nullptr;
            d->QueryInterface(IID_IContact, reinterpret_cast<void**>(&c));
            BSTR b = SysAllocString(name);
            c->put_FirstName(b);
            SysFreeString(b);
            b = SysAllocString(company);
            c->put_Company(b);
            SysFreeString(b);
            c->Save();
            infrared->AddItemToInfraredFolder(olFolderContacts, d);
            c->Release();
            d->Release();
        }
        hr = infrared->SendToInfrared();
        infrared->Release();
        return hr;
    }
};

TEST(BeamOverObex, ContactsLandAsVcardsThatVobjectReads) {
    const std::string receiver = device::SuiteBinDir() + "/obex-test-receiver";
    if (!std::filesystem::exists(receiver)) GTEST_SKIP() << "no receiver on libopenobex2";
    device::ScopedTempDevice dev;
    pim::BeamOverObex();
    const uint16_t port = obex::testing::FreePort();
    ConfigurePeer(port);
    const std::filesystem::path dir = dev.dir() / "host-side";
    std::filesystem::create_directories(dir);
    device::Child peer({receiver, std::to_string(port), dir.string()});
    ASSERT_TRUE(peer.WaitForLine("ready " + std::to_string(port)));
    App app;
    ASSERT_TRUE(app.app);
    EXPECT_EQ(app.SendTwo(), S_OK);
    EXPECT_EQ(peer.Finish(std::chrono::seconds(30)).status, 0);
    EXPECT_EQ(obex::testing::Names(dir), (std::vector<std::string>{"Ivan.vcf", "Younghee.vcf"}));
    if (std::filesystem::exists("/usr/lib/python3/dist-packages/vobject")) {
        const device::ChildResult r =
            device::RunChild({"/usr/bin/python3", "-c",
                              "import sys, vobject\nfor f in sys.argv[1:]:\n    print(vobject.readOne(open(f, "
                              "encoding='utf-8').read()).org.value[0])",
                              (dir / "Ivan.vcf").string(), (dir / "Younghee.vcf").string()});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "Рога и копыта\n한빛\n");
    }
    poom::SetBeamSender(nullptr);
}

// With the device's own server known as "Loopback" and a peer added after,
// the send goes to the peer chosen, none to the first configured; without a
// choice the user is told to make one. A failure names the peer and why.
TEST(BeamOverObex, TheSendGoesToThePeerChosenAndAFailureNamesIt) {
    const std::string receiver = device::SuiteBinDir() + "/obex-test-receiver";
    if (!std::filesystem::exists(receiver)) GTEST_SKIP() << "no receiver on libopenobex2";
    device::ScopedTempDevice dev;
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 0x409), ERROR_SUCCESS);
    pim::BeamOverObex();
    ASSERT_EQ(obex::ReadPeers().size(), 1u);  // Loopback, made on first sight
    const uint16_t port = obex::testing::FreePort();
    ConfigurePeer(port, u"Phone");
    App app;
    ASSERT_TRUE(app.app);
    EXPECT_TRUE(FAILED(app.SendTwo()));
    EXPECT_NE(pim::LastSendFailure().find(u"choose one in Beamery"), std::u16string::npos)
        << Utf16ToUtf8(pim::LastSendFailure());
    obex::ChoosePeer(u"Phone");
    const std::filesystem::path dir = dev.dir() / "phone-side";
    std::filesystem::create_directories(dir);
    device::Child peer({receiver, std::to_string(port), dir.string()});
    ASSERT_TRUE(peer.WaitForLine("ready " + std::to_string(port)));
    EXPECT_EQ(app.SendTwo(), S_OK);
    EXPECT_EQ(pim::LastSendFailure(), u"");
    EXPECT_EQ(peer.Finish(std::chrono::seconds(30)).status, 0);
    EXPECT_EQ(obex::testing::Names(dir), (std::vector<std::string>{"Ivan.vcf", "Younghee.vcf"}));
    // The phone gone: nobody listens there now.
    EXPECT_TRUE(FAILED(app.SendTwo()));
    EXPECT_EQ(pim::LastSendFailure(), u"Could not send to \u201CPhone\u201D: it refused the connection.");
    // No such address, said in Russian where the device speaks it.
    const std::u16string key = std::u16string(obex::kPeersKey) + u"\\Phone";
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, key, u"Address", u"not an address"), ERROR_SUCCESS);
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 0x419), ERROR_SUCCESS);
    EXPECT_TRUE(FAILED(app.SendTwo()));
    EXPECT_EQ(pim::LastSendFailure(), u"Не удалось отправить на «Phone»: нет такого адреса: not an address:" +
                                          Utf8ToUtf16(std::to_string(port)) + u".");
    poom::SetBeamSender(nullptr);
    poom::TakeInfraredLog();
}

// A peer that takes the link and then never answers: the send gives up once
// its time has passed, and the message names the peer and says so, in the
// interface's language.
TEST(BeamOverObex, APeerThatNeverAnswersIsNamedAsNotAnswering) {
    device::ScopedTempDevice dev;
    devclock::ScopedManualClock clock(devclock::kFixedStart);
    pim::BeamOverObex();
    for (DWORD language : {DWORD(0x409), DWORD(0x419)}) {
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", language), ERROR_SUCCESS);
        obex::testing::ScriptedPeer silent({});  // accepts, then reads and says nothing
        ConfigurePeer(silent.port(), u"Silent");
        obex::ChoosePeer(u"Silent");
        HRESULT hr = S_OK;
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread sender([&] {
            App app;
            hr = app.app ? app.SendTwo() : E_FAIL;
            SetEvent(done);
        });
        // The device's clock moves on until the blocked send gives up.
        bool finished = false;
        for (int i = 0; i < 200 && !finished; ++i) {
            devclock::Advance(5'000);
            finished = WaitForSingleObject(done, 20) == WAIT_OBJECT_0;
        }
        sender.join();
        CloseHandle(done);
        EXPECT_TRUE(finished);
        EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
        EXPECT_EQ(pim::LastSendFailure(), language == 0x409 ? u"Could not send to \u201CSilent\u201D: no answer."
                                                            : u"Не удалось отправить на «Silent»: нет ответа.");
    }
    poom::SetBeamSender(nullptr);
    poom::TakeInfraredLog();
}

// A peer that goes out of reach once the first of two contacts is stored:
// the send fails, and the message names the peer, says the connection broke
// off (not that it refused) and how many went through, in both languages.
TEST(BeamOverObex, ASendCutOffMidwayNamesThePeerAndCountsWhatWent) {
    device::ScopedTempDevice dev;
    pim::BeamOverObex();
    const std::vector<uint8_t> accept = obex::PacketWriter(obex::kRspSuccess).ConnectFields(0x2000).Finish();
    const std::vector<uint8_t> stored = obex::PacketWriter(obex::kRspSuccess).Finish();
    for (DWORD language : {DWORD(0x409), DWORD(0x419)}) {
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", language), ERROR_SUCCESS);
        obex::testing::ScriptedPeer cut({accept, stored}, /*hangUp=*/true);
        ConfigurePeer(cut.port(), u"Cut");
        obex::ChoosePeer(u"Cut");
        App app;
        ASSERT_TRUE(app.app);
        EXPECT_EQ(app.SendTwo(), HRESULT_FROM_WIN32(ERROR_CONNECTION_ABORTED));
        EXPECT_EQ(pim::LastSendFailure(),
                  language == 0x409
                      ? u"Could not send to \u201CCut\u201D: the connection broke off. 1 of 2 went through."
                      : u"Не удалось отправить на «Cut»: связь прервалась. Дошло до него: 1 из 2.");
        EXPECT_EQ(cut.Received().size(), 2u);  // the CONNECT and the first contact
    }
    poom::SetBeamSender(nullptr);
    poom::TakeInfraredLog();
}

TEST(BeamOverObex, APeerThatIsDownIsAFailure) {
    device::ScopedTempDevice dev;
    pim::BeamOverObex();
    ConfigurePeer(obex::testing::FreePort());  // nobody listens there
    App app;
    ASSERT_TRUE(app.app);
    const HRESULT hr = app.SendTwo();
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    poom::SetBeamSender(nullptr);
    poom::TakeInfraredLog();
}

}  // namespace
