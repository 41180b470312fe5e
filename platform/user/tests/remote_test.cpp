#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/endian.h"
#include "platform/base/error.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/paths.h"
#include "platform/user/clipboard.h"
#include "platform/user/remote.h"
#include "platform/user/screen.h"
#include "platform/user/sip.h"
#include "platform/user/user.h"

namespace {

// Sends a raw request to the peer's socket: a header announcing `announced`
// bytes of WM_COPYDATA data, followed by `sent` bytes.
void SendRawCopyData(const std::string& sock, HWND target, uint32_t announced, uint32_t sent) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::vector<uint8_t> frame(40 + sent);
    le::WriteU32(&frame[0], 0x314D5748);
    le::WriteU32(&frame[4], 3);
    le::WriteU64(&frame[8], uint64_t(reinterpret_cast<uintptr_t>(target)));
    le::WriteU32(&frame[16], WM_COPYDATA);
    le::WriteU32(&frame[36], announced);
    for (uint32_t i = 0; i < sent; ++i) frame[40 + i] = uint8_t(i);
    ASSERT_EQ(send(fd, frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
    shutdown(fd, SHUT_WR);
    char reply[8];
    recv(fd, reply, sizeof reply, 0);  // the peer closes without answering
    close(fd);
}

LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// The peer process on the device folder `dir`.
std::vector<std::string> PeerArgs(const std::filesystem::path& dir) {
    return {device::SuiteBinDir() + "/user_test_peer", dir.string()};
}

// Waits until the peer says its window is published, then finds it.
HWND AwaitPeer(device::Child& peer) {
    if (!peer.WaitForLine("ready")) return nullptr;
    return FindWindowW(u"peerserver", nullptr);  // class names ignore case
}

TEST(RemoteWindows, SecondProcessFindsPostsSendsAndCopiesData) {
    device::ScopedTempDevice dev;
    user::ResetForTests();
    devclock::UseReal();
    device::Child peer(PeerArgs(dev.dir()));
    ASSERT_TRUE(peer.started());
    HWND found = AwaitPeer(peer);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(FindWindowW(nullptr, u"Peer"), found);
    EXPECT_EQ(FindWindowW(u"PeerServer", u"Other"), nullptr);
    EXPECT_TRUE(IsWindow(found));
    WCHAR cls[32];
    EXPECT_EQ(GetClassNameW(found, cls, 32), 10);

    WNDCLASSW wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = u"Sender";
    RegisterClassW(&wc);
    HWND me = CreateWindowExW(0, u"Sender", u"Me", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);

    EXPECT_TRUE(SetForegroundWindow(found));
    EXPECT_EQ(GetForegroundWindow(), found);
    // A task switcher's walk: the device's top-level windows, front first.
    EXPECT_EQ(GetWindow(me, GW_HWNDFIRST), found);
    EXPECT_EQ(GetWindow(found, GW_HWNDNEXT), me);
    EXPECT_TRUE(IsWindowVisible(found));
    EXPECT_EQ(GetWindow(found, GW_OWNER), nullptr);
    WCHAR title[16];
    EXPECT_EQ(GetWindowTextW(found, title, 16), 4);
    EXPECT_TRUE(PostMessageW(found, WM_USER + 5, 123, -456));
    EXPECT_FALSE(PostMessageW(found, WM_SETTEXT, 0, 0x1234));  // a pointer means nothing there
    EXPECT_EQ(SendMessageW(found, WM_USER + 6, 40, 2), 42);
    // A private message the window does not accept from outside reaches nothing.
    EXPECT_EQ(SendMessageW(found, WM_USER + 10, 1, 0), 0);
    EXPECT_TRUE(PostMessageW(found, WM_USER + 10, 2, 0));
    // Below WM_USER too: a private message gets in only where it is accepted.
    EXPECT_EQ(SendMessageW(found, WM_USER - 1, 6, 7), 42);
    EXPECT_EQ(SendMessageW(found, WM_USER - 2, 6, 7), 0);
    unsigned char bytes[40];
    for (int i = 0; i < 40; ++i) bytes[i] = static_cast<unsigned char>(i);
    COPYDATASTRUCT cds{23456, 40, bytes};
    EXPECT_EQ(SendMessageW(found, WM_COPYDATA, reinterpret_cast<WPARAM>(me), reinterpret_cast<LPARAM>(&cds)), 1);

    std::string sock =
        (device::RuntimeDir() / "windows" / (std::to_string(reinterpret_cast<uintptr_t>(found) >> 32) + ".sock"))
            .string();
    SendRawCopyData(sock, found, 1000, 40);                // says 1000, sends 40
    SendRawCopyData(sock, found, 0x7FFFFFFF, 8);           // beyond the limit
    EXPECT_EQ(SendMessageW(found, WM_USER + 6, 1, 1), 2);  // still serving

    // The clipboard is the device's: text the peer puts there is ours to read,
    // and a format it only promised is rendered by it on request.
    EXPECT_EQ(SendMessageW(found, WM_USER + 7, 1, 0), 1);
    ASSERT_TRUE(OpenClipboard(me));
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(LocalLock(GetClipboardData(CF_UNICODETEXT)))), u"from peer");
    CloseClipboard();
    EXPECT_EQ(GetClipboardOwner(), found);
    EXPECT_EQ(SendMessageW(found, WM_USER + 7, 0, 0), 1);
    ASSERT_TRUE(OpenClipboard(me));
    HANDLE rendered = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(rendered, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(LocalLock(rendered))), u"rendered by peer");
    CloseClipboard();
    // A hardware button pressed here reaches the process that took it as a hot key.
    EXPECT_FALSE(RegisterHotKey(me, 1, MOD_WIN, VK_APP3));
    user::InjectButton(3);
    // The input panel's notice reaches the other process's windows too.
    SipShowIM(SIPF_ON);
    SipShowIM(SIPF_OFF);

    EXPECT_TRUE(PostMessageW(found, WM_CLOSE, 0, 0));
    device::ChildResult ended = peer.Finish(std::chrono::seconds(30));
    const std::string& out = ended.out;
    EXPECT_EQ(ended.status, 0) << out;
    // Sent messages go before posted ones, so the post may come after the send.
    for (const char* expected : {"activate\n", "post 123 -456\n", "send 40 2\n", "copydata 23456 40 intact\n",
                                 "render 13\n", "settingchange 224 text\n", "hotkey 195 195\n"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << " in " << out;
    EXPECT_EQ(out.find("copydata"), out.rfind("copydata")) << out;  // the lying requests delivered nothing
    EXPECT_EQ(out.find("unaccepted"), std::string::npos) << out;
    EXPECT_NE(out.find("settingchange"), out.rfind("settingchange")) << out;  // panel on, then off
    EXPECT_NE(out.find("send 1 1\n"), std::string::npos) << out;
    // The peer is gone: nothing of it is found, and posting to it fails cleanly.
    EXPECT_EQ(FindWindowW(u"PeerServer", nullptr), nullptr);
    EXPECT_FALSE(IsWindow(found));
    EXPECT_FALSE(PostMessageW(found, WM_USER + 5, 1, 2));
    DestroyWindow(me);
    user::ResetForTests();
}

}  // namespace

namespace {
TEST(RemoteWindows, KilledProcessLeavesNothingThatBreaksOthers) {
    device::ScopedTempDevice dev;
    user::ResetForTests();
    devclock::UseReal();
    device::Child peer(PeerArgs(dev.dir()));
    HWND found = AwaitPeer(peer);
    ASSERT_NE(found, nullptr);
    SetForegroundWindow(found);
    EXPECT_EQ(pid_t(reinterpret_cast<uintptr_t>(found) >> 32), peer.pid());
    WNDCLASSW wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = u"Walker";
    RegisterClassW(&wc);
    HWND me = CreateWindowExW(0, u"Walker", u"Me", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // A walk reads the published windows once and keeps them; a process
    // killed since moves nothing a reader could notice, and still none of
    // its windows is walked.
    EXPECT_EQ(GetWindow(me, GW_HWNDFIRST), found);
    EXPECT_EQ(GetWindow(found, GW_HWNDNEXT), me);
    peer.Kill();
    EXPECT_EQ(GetWindow(me, GW_HWNDFIRST), me);
    EXPECT_EQ(GetWindow(me, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetWindow(found, GW_HWNDNEXT), nullptr);
    EXPECT_FALSE(IsWindowVisible(found));
    EXPECT_EQ(FindWindowW(u"PeerServer", nullptr), nullptr);
    EXPECT_FALSE(IsWindow(found));
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(found, WM_USER + 5, 1, 2));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(SendMessageW(found, WM_USER + 6, 1, 2), 0);
    EXPECT_FALSE(SetForegroundWindow(found));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    HWND dummy = nullptr;
    int id = 0;
    EXPECT_FALSE(user::remote::FindHotKey(MOD_WIN, VK_APP3, &dummy, &id));
    EXPECT_TRUE(user::remote::AllOtherTopLevel().empty());
    DestroyWindow(me);
    user::ResetForTests();
}
}  // namespace

namespace {

// The notification area is the device's: an icon another process puts
// there shows on our taskbar, and a tap on it reaches that process's window.
TEST(RemoteWindows, AnotherProcesssNotificationIconShowsHereAndHearsTaps) {
    device::ScopedTempDevice dev;
    user::ResetForTests();
    devclock::UseReal();
    device::Child peer(PeerArgs(dev.dir()));
    HWND found = AwaitPeer(peer);
    ASSERT_NE(found, nullptr);
    const POINT icon{159, 307};  // the one icon's slot, left of the input panel's button
    user::RefreshShell();
    EXPECT_EQ(screen::Pixel(icon.x, icon.y), RGB(0, 0, 128));
    ASSERT_EQ(SendMessageW(found, WM_USER + 8, 77, 0), 1);
    user::RefreshShell();
    EXPECT_EQ(screen::Pixel(icon.x, icon.y), RGB(0, 192, 0));
    user::InjectPenDown(icon.x, icon.y);
    user::InjectPenUp(icon.x, icon.y);

    EXPECT_TRUE(PostMessageW(found, WM_CLOSE, 0, 0));
    device::ChildResult ended = peer.Finish(std::chrono::seconds(30));
    EXPECT_EQ(ended.status, 0) << ended.out;
    EXPECT_NE(ended.out.find("tray 77 513\ntray 77 514\n"), std::string::npos) << ended.out;
    // Its process gone, the icon leaves our taskbar.
    user::RefreshShell();
    EXPECT_EQ(screen::Pixel(icon.x, icon.y), RGB(0, 0, 128));
    user::ResetForTests();
}

// Sockets have a short path limit; a deep device folder must not cost the
// device its single instance, FindWindowW or WM_COPYDATA.
TEST(RemoteWindows, DeepDeviceFolderStillReachesOtherProcesses) {
    // The windows' folder in the device folder, as without a session's run-time folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string keptRuntime = runtime ? runtime : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    device::ScopedTempDevice dev;
    user::ResetForTests();
    devclock::UseReal();
    const std::filesystem::path deep = dev.dir() / std::string(60, 'd') / std::string(60, 'e');
    ASSERT_GT((deep / ".system" / "windows" / "4194304.sock").string().size(), sizeof(sockaddr_un::sun_path));
    device::SetRoot(deep);
    device::Child peer(PeerArgs(deep));
    HWND found = AwaitPeer(peer);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SendMessageW(found, WM_USER + 6, 40, 2), 42);
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>(i);
    COPYDATASTRUCT cds{7, 16, bytes};
    EXPECT_EQ(SendMessageW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 1);
    EXPECT_TRUE(PostMessageW(found, WM_CLOSE, 0, 0));
    device::ChildResult ended = peer.Finish(std::chrono::seconds(30));
    EXPECT_EQ(ended.status, 0) << ended.out;
    EXPECT_NE(ended.out.find("copydata 7 16 intact\n"), std::string::npos) << ended.out;
    user::ResetForTests();
    if (runtime) ::setenv("XDG_RUNTIME_DIR", keptRuntime.c_str(), 1);
}

// A process whose windows cannot be published says so instead of being
// silently unreachable.
TEST(RemoteWindows, PublishingFailureIsReported) {
    device::ScopedTempDevice dev;
    user::ResetForTests();
    std::ofstream(device::RuntimeDir() / "windows") << "not a folder";
    WNDCLASSW wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = u"Lonely";
    RegisterClassW(&wc);
    testing::internal::CaptureStderr();
    HWND me = CreateWindowExW(0, u"Lonely", u"Me", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(me, nullptr);  // the window itself works
    EXPECT_NE(user::remote::PublishError(), "");
    EXPECT_NE(said.find("cannot be reached"), std::string::npos) << said;
    DestroyWindow(me);
    user::ResetForTests();
    EXPECT_EQ(user::remote::PublishError(), "");
}

// Peers that connect and send nothing hold up no other process's request:
// one sent meanwhile is answered while they are still connected (a listener
// serving one connection at a time answered it only after dropping each of
// them, 5 seconds apiece). The socket is the user's alone.
TEST(RemoteWindows, IdleConnectionsHoldUpNoOtherRequest) {
    device::ScopedTempDevice dev;
    user::ResetForTests();
    WNDCLASSW wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = u"Busy";
    RegisterClassW(&wc);
    HWND me = CreateWindowExW(0, u"Busy", u"Me", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(me, nullptr);
    ASSERT_EQ(user::remote::PublishError(), "");
    const std::string sock = (device::RuntimeDir() / "windows" / (std::to_string(getpid()) + ".sock")).string();
    struct stat info {};
    ASSERT_EQ(stat(sock.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    auto connectTo = [&] {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
        return connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? fd : -1;
    };
    // Another process holds four connections open without a word, and says
    // on `dropped` when the listener gives up on one of them.
    int ready[2], dropped[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(dropped), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t idler = fork();
    if (idler == 0) {
        pollfd p[5];
        for (int i = 0; i < 4; ++i) p[i] = {connectTo(), POLLIN, 0};
        p[4] = {done[0], POLLIN, 0};
        (void)!write(ready[1], "r", 1);
        poll(p, 5, -1);
        for (int i = 0; i < 4; ++i) {
            if (p[i].revents) (void)!write(dropped[1], "d", 1);
        }
        _exit(0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    // A send of WM_NULL to our own window, answered by an i64.
    int fd = connectTo();
    ASSERT_GE(fd, 0);
    uint8_t frame[40] = {};
    le::WriteU32(&frame[0], 0x314D5748);
    le::WriteU32(&frame[4], 2);
    le::WriteU64(&frame[8], uint64_t(reinterpret_cast<uintptr_t>(me)));
    le::WriteU32(&frame[16], WM_NULL);
    ASSERT_EQ(send(fd, frame, sizeof frame, MSG_NOSIGNAL), ssize_t(sizeof frame));
    bool answered = false, idleDropped = false;
    while (!answered && !idleDropped) {
        user::PumpPending();  // the request runs on this window's thread
        pollfd p[2] = {{fd, POLLIN, 0}, {dropped[0], POLLIN, 0}};
        if (poll(p, 2, 10) < 0) break;
        answered = p[0].revents != 0;
        idleDropped = p[1].revents != 0;
    }
    EXPECT_TRUE(answered);
    EXPECT_FALSE(idleDropped) << "the request waited for the idle connections";
    uint8_t reply[8];
    if (answered) {
        EXPECT_EQ(recv(fd, reply, sizeof reply, 0), 8);
    }
    close(fd);
    close(done[1]);
    int status = 0;
    waitpid(idler, &status, 0);
    for (int f : {ready[0], ready[1], dropped[0], dropped[1], done[0]}) close(f);
    DestroyWindow(me);
    user::ResetForTests();
}

}  // namespace
