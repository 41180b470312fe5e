/*
 * Tests the OBEX client in two ways: against the push server that ServerTest starts on a loopback
 * port, and against ScriptedPeer, which answers with fixed packets and records what it received.
 * The server-backed tests judge end results in the inbox: objects of many sizes arrive byte-exact,
 * an aborted object leaves no file, and a size limit refuses an object. The peer-backed tests
 * inspect the raw packets the client sends, how it handles refused or malformed connect answers,
 * and how it times out under the manual device clock. A put runs Connect, BeginPut, a series of
 * Write calls, then EndPut or Abort.
 */
#include "platform/obex/client.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/obex/tests/obex_testing.h"

namespace obex {
namespace {

using testing::Names;
using testing::Pattern;
using testing::ReadHostFile;
using testing::ScriptedPeer;

// The fixture derives from ServerTest, so a push server is already listening when each test
// starts, and server_->port() names its port.
class ObexClient : public testing::ServerTest {
protected:
    // The port is the one the server picked when it started, so this endpoint is valid only while
    // server_ runs.
    Endpoint Server() const { return Endpoint{"127.0.0.1", server_->port()}; }

    // Puts `body` in pieces of `piece` bytes, as the sending program does.
    HRESULT PutInPieces(Client& client, const std::u16string& name, const std::vector<uint8_t>& body, size_t piece) {
        // The total length goes into BeginPut up front. A failing BeginPut returns before any
        // Write is made.
        if (HRESULT hr = client.BeginPut({name, uint32_t(body.size()), {}}); FAILED(hr)) return hr;
        // Example: 12'000 bytes in pieces of 5000 give writes of 5000, 5000 and 2000. An empty
        // body skips the loop and goes straight to EndPut.
        for (size_t at = 0; at < body.size(); at += piece) {
            const size_t n = std::min(piece, body.size() - at);
            if (HRESULT hr = client.Write(std::span(body).subspan(at, n)); FAILED(hr)) return hr;
        }
        // The result of EndPut is returned unchanged, so a refusal that only comes with the final
        // packet still reaches the caller.
        return client.EndPut();
    }
};

TEST_F(ObexClient, PushesObjectsOfEverySizeByteExact) {
    Client client;
    ASSERT_EQ(client.Connect(Server()), S_OK);
    // The push server offers the largest packet size, 0xFFFF, in its connect answer.
    EXPECT_EQ(client.peerMaxPacket(), 0xFFFFu);
    // The sizes are empty, one byte, each side of the 5000-byte piece, two neighbours just under
    // the 0xFFFF packet size, and a million bytes that span many packets.
    const size_t sizes[] = {0, 1, 4999, 5000, 12'000, 65'529, 65'530, 1'000'000};
    for (size_t size : sizes) {
        const std::string name = "object-" + std::to_string(size) + ".bin";
        // Seeding the pattern with the size gives each object different content, so a body stored
        // under the wrong name fails the comparison.
        const std::vector<uint8_t> body = Pattern(size, uint32_t(size));
        EXPECT_EQ(PutInPieces(client, std::u16string(name.begin(), name.end()), body, 5000), S_OK) << size;
        EXPECT_EQ(ReadHostFile(Inbox() / name), body) << size;
    }
    EXPECT_EQ(client.Disconnect(), S_OK);
    EXPECT_FALSE(client.connected());
}

TEST_F(ObexClient, AnAbortedObjectLeavesNothingAndTheNextOneArrives) {
    Client client;
    ASSERT_EQ(client.Connect(Server()), S_OK);
    // The put declares 200'000 bytes but only 150'000 are written, so the server is holding a
    // partial object when Abort arrives.
    ASSERT_EQ(client.BeginPut({u"broken.bin", 200'000, {}}), S_OK);
    ASSERT_EQ(client.Write(Pattern(150'000)), S_OK);  // two packets are out
    EXPECT_EQ(client.Abort(), S_OK);
    // After Abort the put is over, so Write fails with E_UNEXPECTED instead of starting a new
    // object.
    EXPECT_EQ(client.Write(Pattern(10)), E_UNEXPECTED);
    // The connection survives the abort, and a fresh put on it succeeds.
    EXPECT_EQ(PutInPieces(client, u"whole.bin", Pattern(7000), 5000), S_OK);
    EXPECT_EQ(client.Disconnect(), S_OK);
    // StopServer waits for every session to end, so the inbox listing that follows is final.
    StopServer();
    EXPECT_EQ(Names(Inbox()), (std::vector<std::string>{"whole.bin"}));
}

TEST_F(ObexClient, ARefusedObjectFailsWithTheResponse) {
    SessionLimits limits;
    limits.maxObjectSize = 1000;
    // This replaces the fixture's server with one capped at 1000 bytes, below the 2000-byte
    // object. Server() now names the capped server.
    StartServer(limits);
    Client client;
    ASSERT_EQ(client.Connect(Server()), S_OK);
    // The refusal surfaces as E_FAIL, and the peer's response code stays readable through
    // lastResponse.
    EXPECT_EQ(PutInPieces(client, u"big.bin", Pattern(2000), 5000), E_FAIL);
    EXPECT_EQ(client.lastResponse(), kRspEntityTooLarge);
    EXPECT_FALSE(client.putting());
}

TEST_F(ObexClient, NoServerAndCallsOutOfOrderFailClearly) {
    Client client;
    EXPECT_EQ(client.BeginPut({u"x", {}, {}}), HRESULT_FROM_WIN32(ERROR_NOT_CONNECTED));
    // A host name in place of a numeric address is rejected as an invalid parameter.
    EXPECT_EQ(client.Connect(Endpoint{"localhost", 650}), HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
    // The port is taken before the server stops, so the later connect goes to a port nobody
    // listens on.
    const uint16_t port = server_->port();
    StopServer();
    EXPECT_EQ(client.Connect(Endpoint{"127.0.0.1", port}), HRESULT_FROM_WIN32(ERROR_CONNECTION_REFUSED));
    // Disconnect without a connection still returns S_OK.
    EXPECT_EQ(client.Disconnect(), S_OK);
}

TEST(ObexClientPeer, PacketsStayWithinThePeersSizeAndCarryItsConnectionId) {
    // The peer's connect answer offers 1024 bytes per packet and the connection id 77.
    const std::vector<uint8_t> accept =
        PacketWriter(kRspSuccess).ConnectFields(1024).Quad(kHdrConnectionId, 77).Finish();
    const std::vector<uint8_t> more = PacketWriter(kRspContinue).Finish();
    const std::vector<uint8_t> done = PacketWriter(kRspSuccess).Finish();
    // There are five answers for five requests: the connect, two continues for the first two PUT
    // packets, success for the final PUT, and success for the disconnect.
    ScriptedPeer peer({accept, more, more, done, done});
    const std::vector<uint8_t> body = Pattern(3000);
    {
        Client client;
        ASSERT_EQ(client.Connect(Endpoint{"127.0.0.1", peer.port()}), S_OK);
        EXPECT_EQ(client.peerMaxPacket(), 1024u);
        ASSERT_EQ(client.BeginPut({u"small.txt", 3000, {}}), S_OK);
        ASSERT_EQ(client.Write(body), S_OK);
        ASSERT_EQ(client.EndPut(), S_OK);
        EXPECT_EQ(client.Disconnect(), S_OK);
    }
    const auto packets = peer.Received();
    ASSERT_EQ(packets.size(), 5u);
    std::vector<uint8_t> received;
    // Packets 1 to 3 form the put. The 3000 bytes cannot fit in 1024-byte packets, so they are
    // split three ways.
    for (size_t i = 1; i < 4; ++i) {
        const auto& packet = packets[i];
        EXPECT_LE(packet.size(), 1024u);
        EXPECT_EQ(packet[0], i < 3 ? kOpPut : kOpPut | kFinal);
        std::vector<Header> headers;
        // The headers start after the 3-byte opcode and length.
        ASSERT_TRUE(ParseHeaders(std::span(packet).subspan(3), &headers));
        // Both the connection id and the name travel only in the first PUT packet.
        EXPECT_EQ(FindHeader(headers, kHdrConnectionId) != nullptr, i == 1);
        EXPECT_EQ(FindHeader(headers, kHdrName) != nullptr, i == 1);
        // The first two packets carry body pieces and the last carries end-of-body. Joined
        // together, they must equal the object.
        const Header* piece = FindHeader(headers, i < 3 ? kHdrBody : kHdrEndOfBody);
        ASSERT_TRUE(piece);
        received.insert(received.end(), piece->bytes.begin(), piece->bytes.end());
    }
    EXPECT_EQ(received, body);
    EXPECT_EQ(packets[4][0], kOpDisconnect);
    EXPECT_EQ(packets[4].size(), 8u);  // with the connection id
}

TEST(ObexClientPeer, ARefusedConnectionFailsWithTheResponseAndDropsTheLink) {
    // With the connect fields, as the rules ask, and without, as some peers answer.
    for (const auto& refusal :
         {PacketWriter(kRspUnauthorized).ConnectFields(1024).Finish(), PacketWriter(kRspUnauthorized).Finish()}) {
        ScriptedPeer peer({refusal});
        Client client;
        // Either form of refusal makes Connect fail with E_FAIL, keeps the response code, and
        // leaves the client disconnected.
        EXPECT_EQ(client.Connect(Endpoint{"127.0.0.1", peer.port()}), E_FAIL);
        EXPECT_EQ(client.lastResponse(), kRspUnauthorized);
        EXPECT_FALSE(client.connected());
    }
}

TEST(ObexClientPeer, AnAnswerThatBreaksThePacketRulesDropsTheLink) {
    ScriptedPeer peer({{kRspSuccess, 0x00, 0x07, 0x10, 0x00, 0x00, 0x10}});  // offers 16 bytes
    Client client;
    EXPECT_EQ(client.Connect(Endpoint{"127.0.0.1", peer.port()}), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_FALSE(client.connected());
}

TEST(ObexClientPeer, APeerThatNeverAnswersTimesOut) {
    device::ScopedTempDevice device;
    // The client's timeout of 5'000 is measured on this manual clock, so it runs out only as the
    // loop below advances the clock.
    devclock::ScopedManualClock clock(devclock::kFixedStart);
    ScriptedPeer silent({});  // accepts, then reads nothing and says nothing
    HRESULT result = S_OK;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Connect blocks on its own thread so that the test thread stays free to move the clock.
    std::thread sender([&] {
        Client client(5'000);
        result = client.Connect(Endpoint{"127.0.0.1", silent.port()});
        SetEvent(done);
    });
    // Moves the layer clock until the blocked call gives up.
    bool finished = false;
    // The loop takes up to 200 steps of 5'000 clock units, each followed by a 20 ms real wait on
    // the event, and stops as soon as the sender signals.
    for (int i = 0; i < 200 && !finished; ++i) {
        devclock::Advance(5'000);
        finished = WaitForSingleObject(done, 20) == WAIT_OBJECT_0;
    }
    sender.join();
    CloseHandle(done);
    EXPECT_TRUE(finished);
    EXPECT_EQ(result, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
}

// A headless run's clock stands still while its window thread waits on a
// peer: the wait ends all the same once its time has passed for real.
TEST(ObexClientPeer, APeerThatNeverAnswersTimesOutWhileTheClockStandsStill) {
    device::ScopedTempDevice device;
    devclock::ScopedManualClock clock(devclock::kFixedStart);
    ScriptedPeer silent({});
    // The manual clock is never advanced here, yet Connect must still return ERROR_TIMEOUT on its
    // own.
    Client client(300);
    EXPECT_EQ(client.Connect(Endpoint{"127.0.0.1", silent.port()}), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
}

}  // namespace
}  // namespace obex
