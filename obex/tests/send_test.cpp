// Sending a file to a device over our own push server and to scripted peers.
#include <gtest/gtest.h>

#include "obex/send.h"
#include "platform/obex/tests/loopback_bag.h"
#include "platform/obex/tests/obex_testing.h"
#include "platform/kernel/registry.h"

namespace beamery {
namespace {

using obex::testing::Pattern;
using obex::testing::ReadHostFile;
using obex::testing::WriteHostFile;

class SendFile : public obex::testing::ServerTest {
protected:
    // The language is fixed to Russian so the expected log lines from Percentages match. COM is
    // initialized before CoCreateInstance, and the Temp folder exists before Send writes its file
    // there.
    void SetUp() override {
        ServerTest::SetUp();
        // The tests read the Russian texts, whatever language a fresh device has.
        registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1049);
        ASSERT_EQ(CoInitializeEx(nullptr, 0), S_OK);
        ASSERT_EQ(
            CoCreateInstance(CLSID_Obex, nullptr, CLSCTX_INPROC_SERVER, IID_IObex, reinterpret_cast<void**>(&obex_)),
            S_OK);
        std::filesystem::create_directories(device_.dir() / "Temp");
    }
    // device_obj_ can already be null because a test released it and reset it, so it is checked.
    // The device is released before the IObex that bound it, and both go before CoUninitialize.
    void TearDown() override {
        if (device_obj_) device_obj_->Release();
        obex_->Release();
        CoUninitialize();
        ServerTest::TearDown();
    }

    // The device is kept in device_obj_ so TearDown releases it. A caller that connects again must
    // first release the previous one, or the old object is overwritten and never released.
    IObexDevice* Connect(uint16_t port) {
        IPropertyBag* bag = obex::testing::LoopbackBag(port);
        EXPECT_EQ(obex_->BindToDevice(bag, &device_obj_), S_OK);
        bag->Release();
        EXPECT_EQ(device_obj_->Connect(nullptr, 0, nullptr), S_OK);
        return device_obj_;
    }

    // Sends a file of `size` bytes; the percentages logged.
    std::vector<std::u16string> Send(IObexDevice* device, size_t size, SendOutcome expected) {
        // The path "\Temp\foto.bin" handed to SendLocalFile names this host file inside the device
        // folder.
        WriteHostFile(device_.dir() / "Temp" / "foto.bin", Pattern(size));
        std::vector<std::u16string> lines;
        EXPECT_EQ(SendLocalFile(device, u"\\Temp\\foto.bin", [&](const std::u16string& l) { lines.push_back(l); }),
                  expected);
        return lines;
    }

    // Builds the expected log lines: each figure between the fixed Russian prefix and " %".
    static std::vector<std::u16string> Percentages(std::initializer_list<const char16_t*> figures) {
        std::vector<std::u16string> lines;
        for (const char16_t* f : figures) lines.push_back(std::u16string(u"          Отправка 1 файла ") + f + u" %");
        return lines;
    }

    IObex* obex_ = nullptr;
    IObexDevice* device_obj_ = nullptr;
};

TEST_F(SendFile, LogsAPercentagePerPieceAndDeliversTheFileByteExact) {
    struct Case {
        size_t size;
        std::vector<std::u16string> lines;
    };
    // The figures match pieces of 5000 bytes. For 12000 bytes: 5000·100/12000 truncates to 41,
    // 10000 gives 83, then 100. For 10000 bytes, a third, empty read logs 100 again. An empty file
    // logs a single 100.
    const Case cases[] = {
        {12'000, Percentages({u"41", u"83", u"100"})},
        {10'000, Percentages({u"50", u"100", u"100"})},  // the last read is empty
        {0, Percentages({u"100"})},
    };
    IObexDevice* device = Connect(server_->port());
    for (const Case& c : cases) {
        EXPECT_EQ(Send(device, c.size, SendOutcome::kSent), c.lines) << c.size;
        // The inbox is read only after the server stops. It is then restarted and a new device is
        // bound, so each case starts on a fresh connection.
        StopServer();
        EXPECT_EQ(ReadHostFile(Inbox() / "foto.bin"), Pattern(c.size)) << c.size;
        std::filesystem::remove(Inbox() / "foto.bin");
        StartServer();
        // Released and nulled before Connect stores the new device in device_obj_.
        device_obj_->Release();
        device_obj_ = nullptr;
        device = Connect(server_->port());
    }
}

// A missing local file fails before anything is sent: no progress line, and the inbox is empty
// once the server stops.
TEST_F(SendFile, AFileThatCannotBeOpenedStartsNoObject) {
    IObexDevice* device = Connect(server_->port());
    std::vector<std::u16string> lines;
    EXPECT_EQ(SendLocalFile(device, u"\\Temp\\missing.bin", [&](const std::u16string& l) { lines.push_back(l); }),
              SendOutcome::kNotOpened);
    EXPECT_TRUE(lines.empty());
    StopServer();
    EXPECT_TRUE(obex::testing::Names(Inbox()).empty());
}

TEST_F(SendFile, ABodyThePeerRefusesIsAbortedNotReportedAsSent) {
    // The peer takes packets of 255 bytes, refuses the first piece of body,
    // then lets us disconnect.
    obex::testing::ScriptedPeer peer({{obex::kRspSuccess, 0x00, 0x07, 0x10, 0x00, 0x00, 0xFF},
                                      {obex::kRspForbidden, 0x00, 0x03},
                                      {obex::kRspSuccess, 0x00, 0x03}});  // to DISCONNECT
    IObexDevice* device = Connect(peer.port());
    // The refusal answers the first piece, so no percentage is ever logged and the outcome is
    // kAborted rather than kSent.
    EXPECT_TRUE(Send(device, 12'000, SendOutcome::kAborted).empty());
    device_obj_->Release();  // before the peer goes: it listens until we leave
    device_obj_ = nullptr;
}

}  // namespace
}  // namespace beamery
