/*
 * Drives the push server over loopback through RawPeer, which sends hand-built OBEX bytes and
 * reads the answers. The tests check the answer codes, what lands in the inbox and the partials
 * folder, the events the server announces, and time-outs measured on the manual device clock. They
 * also cover session slots and their eviction, the caps on object and inbox size, and settings
 * loaded from the registry. StopServer is called before the inbox is inspected, because it waits
 * for the sessions to end.
 */
#include "platform/obex/push_server.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/sync.h"
#include "platform/obex/inbox.h"
#include "platform/obex/tests/obex_testing.h"

namespace obex {
namespace {

using testing::Cat;
using testing::ConnectRequest;
using testing::Names;
using testing::Pattern;
using testing::RawPeer;
using testing::ReadHostFile;

// A null name leaves Name out, so a later packet of the same object can carry only its body;
// bodyId picks Body or End-of-Body.
std::vector<uint8_t> Put(uint8_t opcode, const std::u16string* name, const std::vector<uint8_t>& body, uint8_t bodyId) {
    PacketWriter writer(opcode);
    if (name) writer.Text(kHdrName, *name);
    writer.Bytes(bodyId, body);
    return writer.Finish();
}

class ObexServer : public testing::ServerTest {
protected:
    // Moves the manual layer clock on by `step` until the server ends the
    // stream. Whenever the server began its wait, two steps pass its deadline.
    static bool ClosesAsTheClockMoves(RawPeer& peer, uint32_t step) {
        // Each step moves the clock once and then allows up to 200 ms of real time for the close
        // to show. Twenty steps leave room well past the two that are needed.
        for (int i = 0; i < 20; ++i) {
            devclock::Advance(step);
            if (peer.Closed(200)) return true;
        }
        return false;
    }
};

TEST_F(ObexServer, AnObjectInSeveralPacketsIsStoredAndAnnounced) {
    // Both events are auto-reset and start unsignalled, so each wait below sees only a signal from
    // this session.
    HANDLE object = CreateEventW(nullptr, FALSE, FALSE, kObjectEventName);
    HANDLE end = CreateEventW(nullptr, FALSE, FALSE, kSessionEndEventName);
    RawPeer peer(server_->port());
    ASSERT_TRUE(peer.connected());
    peer.Send(ConnectRequest(1024));
    auto answer = peer.Answer();
    ASSERT_TRUE(answer);
    // The server answers with 65535 as its own packet size, even though the peer offered 1024.
    EXPECT_EQ(*answer, (std::vector<uint8_t>{kRspSuccess, 0, 7, kVersion, 0, 0xFF, 0xFF}));

    const std::vector<uint8_t> body = Pattern(2500);
    const std::u16string name = u"note.txt";
    const std::vector<uint8_t> first(body.begin(), body.begin() + 1000), rest(body.begin() + 1000, body.end());
    peer.Send(Put(kOpPut, &name, first, kHdrBody));
    EXPECT_EQ(peer.Answer(), (std::vector<uint8_t>{kRspContinue, 0, 3}));
    // After a non-final PUT the object is not announced yet: a zero-timeout wait must find the
    // event still clear.
    EXPECT_EQ(WaitForSingleObject(object, 0), WAIT_TIMEOUT);
    // The last piece comes as Body, not End-of-Body: the final PUT ends it all the same.
    peer.Send(Put(kOpPut | kFinal, nullptr, rest, kHdrBody));
    EXPECT_EQ(peer.Answer(), (std::vector<uint8_t>{kRspSuccess, 0, 3}));
    // The final PUT makes the server store the whole 2500 bytes and signal the object event.
    EXPECT_EQ(WaitForSingleObject(object, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(ReadHostFile(Inbox() / "note.txt"), body);

    peer.Send(PacketWriter(kOpDisconnect).Finish());
    EXPECT_EQ(peer.Answer(), (std::vector<uint8_t>{kRspSuccess, 0, 3}));
    // After answering DISCONNECT the server ends the stream, and only then signals the end of the
    // session.
    EXPECT_TRUE(peer.Closed());
    EXPECT_EQ(WaitForSingleObject(end, 5000), WAIT_OBJECT_0);
    StopServer();
    const auto events = Events();
    // Exactly two events arrive in order: the stored object, with its device path and size, and
    // then the session's end.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].path, u"\\My Documents\\Beamed\\note.txt");
    EXPECT_EQ(events[0].size, 2500u);
    EXPECT_EQ(events[1].kind, ServerEvent::Kind::kSessionEnded);
    CloseHandle(object);
    CloseHandle(end);
}

// Peers that break the rules: each gets its answer (or none), the session
// ends where it must, and the inbox holds exactly what it should.
TEST_F(ObexServer, HostilePeersGetAClearAnswerAndLeaveNothingBroken) {
    // Only the last part of this backslash path may be kept, so the object must land as x.exe
    // inside the inbox.
    const std::u16string escape = u"..\\..\\Windows\\x.exe";
    // A Name of 10,000 units is stored cut to kMaxStoredName characters.
    const std::u16string huge(10'000, u'n');
    const std::u16string plain = u"a.bin";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::optional<uint8_t> answer;  // to the last packet; none when the stream just ends
        bool closes;
        std::vector<std::string> stored;
    };
    // Worked lengths: the first packet declares 10 bytes but its body declares 0x0100; the next
    // two declare header or packet lengths below the 3-byte prefix; a CONNECT needs 7 bytes; 100
    // is under the 255 minimum; a packet length of 1 gets no answer at all. Refusals of framing or
    // size close the stream, while delete, GET and a sender leaving mid-body keep it open.
    const Case cases[] = {
        {"a body header longer than its packet",
         {kOpPut | kFinal, 0x00, 0x0A, 0x48, 0x01, 0x00, 1, 2, 3, 4},
         kRspBadRequest,
         true,
         {}},
        {"a header declaring less than its prefix", {kOpPut, 0x00, 0x05, 0x01, 0x00}, kRspBadRequest, true, {}},
        {"a CONNECT too short for its fields", {kOpConnect, 0x00, 0x05, 0x10, 0x00}, kRspBadRequest, true, {}},
        {"a CONNECT offering less than 255 bytes", ConnectRequest(100), kRspBadRequest, true, {}},
        {"a packet declaring less than its prefix", {kOpPut, 0x00, 0x01}, std::nullopt, true, {}},
        // clang-format off
        {"a path that climbs out of the inbox", Put(kOpPut | kFinal, &escape, {'M', 'Z'}, kHdrEndOfBody),
         kRspSuccess, false, {"x.exe"}},
        {"a Name of 10,000 units", Put(kOpPut | kFinal, &huge, {1}, kHdrEndOfBody), kRspSuccess, false,
         {std::string(kMaxStoredName, 'n')}},
        // clang-format on
        {"a final PUT without a body asks to delete",
         PacketWriter(kOpPut | kFinal).Text(kHdrName, plain).Finish(),
         kRspForbidden,
         false,
         {}},
        {"a declared length over the cap",
         PacketWriter(kOpPut).Text(kHdrName, plain).Quad(kHdrLength, 0xFFFFFFFF).Finish(),
         kRspEntityTooLarge,
         true,
         {}},
        {"a GET", PacketWriter(0x83).Text(kHdrName, plain).Finish(), kRspNotImplemented, false, {}},
        {"a sender that leaves in the middle of a body",
         Put(kOpPut, &plain, Pattern(900), kHdrBody),
         kRspContinue,
         false,
         {}},
    };
    // The partials folder must exist for the check after each case that it ended empty.
    const std::filesystem::path partials = device::HostPath(kPartialFolder);
    std::filesystem::create_directories(partials);
    const auto windowsBefore = Names(device_.dir() / "Windows");  // a fresh device's shortcuts, the partials' folder
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty inbox and a server started for it alone, so names stored
        // by one case cannot show in the next.
        std::filesystem::remove_all(Inbox());
        std::filesystem::create_directories(Inbox());
        StartServer();
        {
            RawPeer peer(server_->port());
            ASSERT_TRUE(peer.connected());
            peer.Send(c.bytes);
            const auto answer = peer.Answer();
            // Only the first byte, the response code, is compared; no answer is compared as
            // nullopt.
            EXPECT_EQ(answer ? std::optional<uint8_t>((*answer)[0]) : std::nullopt, c.answer);
            if (c.closes) {
                EXPECT_TRUE(peer.Closed());
            }
        }
        StopServer();  // waits for the session, so the inbox is final
        EXPECT_EQ(Names(Inbox()), c.stored);
        EXPECT_EQ(Names(device_.dir() / "Windows"), windowsBefore);  // nothing landed outside the inbox
        EXPECT_TRUE(Names(partials).empty());
    }
}

TEST_F(ObexServer, APeerThatStallsInsideAPacketIsCutOffAtTheTimeOut) {
    // With the manual clock fixed, time passes only when devclock::Advance is called.
    devclock::ScopedManualClock clock(devclock::kFixedStart);
    SessionLimits limits;
    limits.timeoutMs = 30'000;
    StartServer(limits);
    RawPeer peer(server_->port());
    ASSERT_TRUE(peer.connected());
    // A CONNECT declaring 65,535 bytes, of which 10 come.
    peer.Send({kOpConnect, 0xFF, 0xFF, 0x10, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x03});
    // Fifty real milliseconds with the clock standing still must not close the stream, since the
    // time-out is measured on the device clock.
    EXPECT_FALSE(peer.Closed(50));  // nothing happens while the clock stands
    EXPECT_TRUE(ClosesAsTheClockMoves(peer, limits.timeoutMs));
}

// timeoutMs bounds the wait inside a packet and idleTimeoutMs bounds the wait between packets;
// here they are 1 and 60 seconds.
TEST_F(ObexServer, AnIdleConnectionIsDroppedAfterItsLongerTimeOut) {
    devclock::ScopedManualClock clock(devclock::kFixedStart);
    SessionLimits limits;
    limits.timeoutMs = 1'000;
    limits.idleTimeoutMs = 60'000;
    StartServer(limits);
    RawPeer peer(server_->port());
    peer.Send(ConnectRequest());
    ASSERT_TRUE(peer.Answer());
    devclock::Advance(2'000);  // past the packet time-out: an idle sender is still welcome
    EXPECT_FALSE(peer.Closed(100));
    EXPECT_TRUE(ClosesAsTheClockMoves(peer, limits.idleTimeoutMs));
}

// Default limits apply; the peer opens the connection and sends nothing, so the time-out used is
// connectTimeoutMs.
TEST_F(ObexServer, AConnectionThatDoesNotConnectIsClosedAtTheShortTimeOut) {
    devclock::ScopedManualClock clock(devclock::kFixedStart);
    SessionLimits limits;
    StartServer(limits);
    RawPeer silent(server_->port());
    ASSERT_TRUE(silent.connected());
    EXPECT_TRUE(ClosesAsTheClockMoves(silent, limits.connectTimeoutMs));
}

TEST_F(ObexServer, SilentPeersGiveUpTheirSlotsToASender) {
    devclock::ScopedManualClock clock(devclock::kFixedStart);
    ServerConfig config;
    config.listen.port = 0;  // a free one: tests run side by side
    // StartServerWith returns 0 when the server is listening.
    ASSERT_EQ(StartServerWith(config), 0u);
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (unsigned i = 0; i < config.maxSessions; ++i) {
        silent.push_back(std::make_unique<RawPeer>(server_->port()));
        silent.back()->Send(ConnectRequest());  // then nothing, for as long as they are let
        ASSERT_TRUE(silent.back()->Answer());
    }
    // Once evictAfterMs has passed, every session has been silent long enough to give up its slot
    // to a new sender.
    devclock::Advance(config.evictAfterMs);
    RawPeer sender(server_->port());
    sender.Send(ConnectRequest());
    EXPECT_EQ(sender.Answer(), (std::vector<uint8_t>{kRspSuccess, 0, 7, kVersion, 0, 0xFF, 0xFF}));
    const std::u16string name = u"late.txt";
    sender.Send(Put(kOpPut | kFinal, &name, Pattern(10), kHdrEndOfBody));
    EXPECT_EQ(sender.Answer(), (std::vector<uint8_t>{kRspSuccess, 0, 3}));
    // Only one silent session is evicted to make room: the oldest goes and the second stays open.
    EXPECT_TRUE(silent[0]->Closed());  // silent longest, it made room
    EXPECT_FALSE(silent[1]->Closed(50));
    StopServer();
    EXPECT_EQ(Names(Inbox()), (std::vector<std::string>{"late.txt"}));
}

// Partial files live in the device's own folder for them: a start removes
// those of receivers that died, and never a file of the user's that is
// named like one.
TEST_F(ObexServer, AStartRemovesThePartialFilesOfReceiversThatDied) {
    // The fixture's server is stopped first, so that the start below is the one whose clean-up is
    // checked.
    StopServer();
    // The child exits at once and is reaped, so its pid no longer names a living process.
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    // Only names of the form ~obex-PID-N.part whose PID is dead may be removed; this process's own
    // pid stands for a living receiver.
    const std::string deadPart = "~obex-" + std::to_string(dead) + "-3.part";
    const std::string livePart = "~obex-" + std::to_string(getpid()) + "-7.part";
    const std::filesystem::path partials = device::HostPath(kPartialFolder);
    std::filesystem::create_directories(partials);
    std::filesystem::create_directories(Inbox());
    std::vector<std::string> all = {"a.part", deadPart, livePart, "~obex-x.part"};
    // Kept sorted, like every expected list compared with Names in these tests.
    std::sort(all.begin(), all.end());
    for (const std::string& name : all) {
        testing::WriteHostFile(partials / name, {1, 2, 3});
        testing::WriteHostFile(Inbox() / name, {1, 2, 3});
    }
    // The start should remove deadPart from the partials folder alone; the inbox copies, the live
    // pid's file and the names that do not match all stay.
    StartServer();
    std::erase(all, deadPart);
    EXPECT_EQ(Names(partials), all);
    all.push_back(deadPart);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(Names(Inbox()), all);
}

// ABORT after a non-final PUT throws that object away and is answered with success. The same
// session then stores the next object.
TEST_F(ObexServer, AbortDropsTheObjectAndTheSessionGoesOn) {
    RawPeer peer(server_->port());
    peer.Send(ConnectRequest());
    ASSERT_TRUE(peer.Answer());
    const std::u16string name = u"dropped.bin";
    peer.Send(Put(kOpPut, &name, Pattern(400), kHdrBody));
    EXPECT_EQ(peer.Answer(), (std::vector<uint8_t>{kRspContinue, 0, 3}));
    peer.Send(PacketWriter(kOpAbort).Finish());
    EXPECT_EQ(peer.Answer(), (std::vector<uint8_t>{kRspSuccess, 0, 3}));
    const std::u16string kept = u"kept.bin";
    peer.Send(Put(kOpPut | kFinal, &kept, Pattern(10), kHdrEndOfBody));
    EXPECT_EQ(peer.Answer(), (std::vector<uint8_t>{kRspSuccess, 0, 3}));
    StopServer();
    EXPECT_EQ(Names(Inbox()), (std::vector<std::string>{"kept.bin"}));
}

TEST_F(ObexServer, AnObjectThatCannotBeStoredIsRefusedAndLeavesNothing) {
    SessionLimits limits;
    // Twice 600 bytes make 1200, over the 1000-byte cap, so the second packet is refused.
    limits.maxObjectSize = 1000;
    StartServer(limits);
    const std::u16string name = u"a.bin";
    {
        // No Length header announced it: the cap stops the body itself.
        RawPeer peer(server_->port());
        peer.Send(Put(kOpPut, &name, Pattern(600), kHdrBody));
        EXPECT_EQ(peer.Answer(), (std::vector<uint8_t>{kRspContinue, 0, 3}));
        peer.Send(Put(kOpPut | kFinal, nullptr, Pattern(600), kHdrEndOfBody));
        EXPECT_EQ(peer.Answer(), (std::vector<uint8_t>{kRspEntityTooLarge, 0, 3}));
        EXPECT_TRUE(peer.Closed());
    }
    // Every write now fails as disk full, so the store answers DatabaseFull; the hook is reset
    // only after StopServer, once the session is over.
    files::SetWriteHook([](HANDLE, DWORD) { return ERROR_DISK_FULL; });
    {
        RawPeer peer(server_->port());
        peer.Send(Put(kOpPut | kFinal, &name, Pattern(10), kHdrEndOfBody));
        EXPECT_EQ(peer.Answer(), (std::vector<uint8_t>{kRspDatabaseFull, 0, 3}));
    }
    StopServer();
    files::SetWriteHook({});
    // Neither refused object leaves a file behind.
    EXPECT_TRUE(Names(Inbox()).empty());
}

// The inbox holds so much and no more, the files there and the objects
// arriving together: an object that would pass it is refused as the
// database being full and leaves nothing; one that fits is stored.
TEST_F(ObexServer, TheInboxTakesNoMoreThanItsCap) {
    SessionLimits limits;
    // Worked totals: 1000, then 2000; a further 1500 would reach 3500 and is refused; 900 reaches
    // 2900. That leaves 100, and two objects of 60 each would need 120.
    limits.maxInboxSize = 3000;
    StartServer(limits);
    auto push = [&](const char16_t* name, size_t size) {
        RawPeer peer(server_->port());
        const std::u16string n = name;
        peer.Send(Put(kOpPut | kFinal, &n, Pattern(size), kHdrEndOfBody));
        return peer.Answer();
    };
    EXPECT_EQ(push(u"one.bin", 1000), (std::vector<uint8_t>{kRspSuccess, 0, 3}));
    EXPECT_EQ(push(u"two.bin", 1000), (std::vector<uint8_t>{kRspSuccess, 0, 3}));
    EXPECT_EQ(push(u"three.bin", 1500), (std::vector<uint8_t>{kRspDatabaseFull, 0, 3}));
    EXPECT_EQ(push(u"four.bin", 900), (std::vector<uint8_t>{kRspSuccess, 0, 3}));
    // Two objects at once share what is left: the second refused.
    RawPeer first(server_->port()), second(server_->port());
    const std::u16string a = u"a.bin", b = u"b.bin";
    first.Send(Put(kOpPut, &a, Pattern(60), kHdrBody));
    EXPECT_EQ(first.Answer(), (std::vector<uint8_t>{kRspContinue, 0, 3}));
    second.Send(Put(kOpPut | kFinal, &b, Pattern(60), kHdrEndOfBody));
    EXPECT_EQ(second.Answer(), (std::vector<uint8_t>{kRspDatabaseFull, 0, 3}));
    // The first object ends at 70 bytes, bringing the inbox to 2970, within the cap.
    first.Send(Put(kOpPut | kFinal, nullptr, Pattern(10), kHdrEndOfBody));
    EXPECT_EQ(first.Answer(), (std::vector<uint8_t>{kRspSuccess, 0, 3}));
    StopServer();
    EXPECT_EQ(Names(Inbox()), (std::vector<std::string>{"a.bin", "four.bin", "one.bin", "two.bin"}));
}

TEST_F(ObexServer, TheNameMayComeInALaterPacketBeforeTheBody) {
    const std::u16string name = u"late.txt";
    RawPeer peer(server_->port());
    // This first PUT carries only a Length of 2 and no Name, and is still answered Continue.
    peer.Send(PacketWriter(kOpPut).Quad(kHdrLength, 2).Finish());
    EXPECT_EQ(peer.Answer(), (std::vector<uint8_t>{kRspContinue, 0, 3}));
    peer.Send(Put(kOpPut | kFinal, &name, {'o', 'k'}, kHdrEndOfBody));
    EXPECT_EQ(peer.Answer(), (std::vector<uint8_t>{kRspSuccess, 0, 3}));
    StopServer();
    EXPECT_EQ(ReadHostFile(Inbox() / "late.txt"), (std::vector<uint8_t>{'o', 'k'}));
}

TEST_F(ObexServer, SendersBeyondTheSessionLimitAreTurnedAwayUntilOneLeaves) {
    ServerConfig config;
    config.listen.port = 0;         // a free one: tests run side by side
    // No peer here is meant to be evicted, so every slot stays taken until a sender leaves.
    config.evictAfterMs = 600'000;  // nobody here is silent long enough to give up a slot
    ASSERT_EQ(StartServerWith(config), 0u);
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (unsigned i = 0; i < config.maxSessions; ++i) {
        peers.push_back(std::make_unique<RawPeer>(server_->port()));
        peers.back()->Send(ConnectRequest());
        ASSERT_TRUE(peers.back()->Answer());  // its session runs
    }
    // A sender turned away is told so, as CONNECT's answer or any other.
    for (const auto& [request, answer] : {
             // A refused CONNECT still gets the 7-byte CONNECT answer form, while any other
             // request gets the 3-byte form; both are followed by a close.
             std::pair{ConnectRequest(), std::vector<uint8_t>{kRspServiceUnavailable, 0, 7, kVersion, 0, 0xFF, 0xFF}},
             std::pair{PacketWriter(kOpPut | kFinal).Finish(), std::vector<uint8_t>{kRspServiceUnavailable, 0, 3}},
         }) {
        RawPeer extra(server_->port());
        extra.Send(request);
        EXPECT_EQ(extra.Answer(), answer);
        EXPECT_TRUE(extra.Closed());
    }
    // A DISCONNECT and its close free one slot, so the next sender is answered.
    peers[0]->Send(PacketWriter(kOpDisconnect).Finish());
    ASSERT_TRUE(peers[0]->Answer());
    ASSERT_TRUE(peers[0]->Closed());
    RawPeer next(server_->port());
    next.Send(ConnectRequest());
    EXPECT_TRUE(next.Answer());
}

TEST_F(ObexServer, SettingsComeFromTheRegistry) {
    // Read before any value is written, this gives the defaults: loopback, kDefaultServerPort and
    // an inbox cap of 2 GiB.
    ServerConfig defaults = LoadServerConfig();
    EXPECT_EQ(defaults.listen.address, "127.0.0.1");
    EXPECT_EQ(defaults.listen.port, kDefaultServerPort);
    registry::WriteDword(HKEY_LOCAL_MACHINE, kServerKey, u"Port", 7011);
    registry::WriteString(HKEY_LOCAL_MACHINE, kServerKey, u"Address", u"::1");
    registry::WriteDword(HKEY_LOCAL_MACHINE, kServerKey, u"MaxObjectSize", 4096);
    registry::WriteDword(HKEY_LOCAL_MACHINE, kServerKey, u"MaxInboxSize", 65536);
    ServerConfig set = LoadServerConfig();
    EXPECT_EQ(set.listen.port, 7011);
    EXPECT_EQ(set.listen.address, "::1");
    EXPECT_EQ(set.limits.maxObjectSize, 4096u);
    EXPECT_EQ(set.limits.maxInboxSize, 65536u);
    EXPECT_EQ(defaults.limits.maxInboxSize, uint64_t(2) << 30);
    // 70000 does not fit a 16-bit port, so the loaded port falls back to the default.
    registry::WriteDword(HKEY_LOCAL_MACHINE, kServerKey, u"Port", 70000);  // no port: the default
    EXPECT_EQ(LoadServerConfig().listen.port, kDefaultServerPort);
}

TEST_F(ObexServer, ATakenPortIsReportedAndTheOtherServerKeepsIt) {
    ServerConfig config;
    config.listen.port = server_->port();
    PushServer second(config);
    // The first server keeps the port: the second one's Start fails with
    // ERROR_ADDRESS_ALREADY_ASSOCIATED.
    EXPECT_EQ(second.Start(), ERROR_ADDRESS_ALREADY_ASSOCIATED);
    config.listen.address = "localhost";  // names are not looked up
    PushServer named(config);
    EXPECT_EQ(named.Start(), ERROR_INVALID_PARAMETER);
    // The failed starts leave the first server serving on its port.
    RawPeer peer(server_->port());
    peer.Send(ConnectRequest());
    EXPECT_TRUE(peer.Answer());
}

}  // namespace
}  // namespace obex
