// Beamery run in this process under the test harness: the connect sequence
// and the panel's commands, read back from the log list and the recorded
// message boxes.
#include <gtest/gtest.h>

#include "obex/shared.h"
#include "obex/beamery_ids.h"
#include "platform/display/harness.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/testing.h"
#include "platform/obex/tests/obex_testing.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "platform/user/screen.h"
#include "platform/user/sip.h"
#include "platform/user/user.h"

namespace beamery {
namespace {

constexpr char16_t kPeers[] = u"Software\\Microsoft\\Obex\\Devices";
constexpr char16_t kBroken[] = u"            Прервано!";

// A device whose server listens on a free port, so runs in parallel do not meet.
class BeameryApp : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests read the Russian texts, whatever language a fresh device has.
        registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1049);
        const uint16_t port = obex::testing::FreePort();
        ASSERT_NE(port, 0);
        registry::WriteDword(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Obex\\Server", u"Port", port);
    }

    // The only configured peer: "Peer" at `port` on loopback.
    static void OnlyPeer(uint16_t port) {
        const std::u16string key = std::u16string(kPeers) + u"\\Peer";
        registry::WriteString(HKEY_LOCAL_MACHINE, key, u"Name", u"Peer");
        registry::WriteString(HKEY_LOCAL_MACHINE, key, u"Address", u"127.0.0.1");
        registry::WriteDword(HKEY_LOCAL_MACHINE, key, u"Port", port);
    }

    static std::vector<std::u16string> Log() {
        std::vector<std::u16string> lines;
        HWND panel = TheApp().panel;
        const LRESULT count = SendDlgItemMessageW(panel, IDC_LOG, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            WCHAR text[512] = {};
            SendDlgItemMessageW(panel, IDC_LOG, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            lines.emplace_back(text);
        }
        return lines;
    }

    // Sets the named event and handles messages until the panel has logged
    // one more line (the inbox thread posts it); false when the loop ended.
    static bool SignalAndWaitForLine(const char16_t* name) {
        const size_t before = Log().size();
        HANDLE event = CreateEventW(nullptr, FALSE, FALSE, name);
        SetEvent(event);
        CloseHandle(event);
        MSG msg{};
        while (Log().size() == before) {
            if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return false;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return true;
    }

    std::vector<user::testhooks::Call> Boxes() const {
        std::vector<user::testhooks::Call> boxes;
        for (const user::testhooks::Call& c : harness_.Calls())
            if (c.kind == "messagebox") boxes.push_back(c);
        return boxes;
    }

    device::ScopedTempDevice device_;
    display::TestHarness harness_;
};

TEST_F(BeameryApp, AnUnauthorizedConnectShowsTheBoxAndLogsNothing) {
    obex::testing::ScriptedPeer peer({{0xC1, 0x00, 0x03}});
    OnlyPeer(peer.port());
    std::vector<std::u16string> log;
    harness_.WhenIdle([&] { SendMessageW(GetActiveWindow(), WM_COMMAND, IDOK, 0); });  // discovery: the one peer
    harness_.WhenIdle([&] {
        log = Log();
        SendMessageW(TheApp().main, WM_COMMAND, IDM_EXIT, 0);
    });
    EXPECT_EQ(BeameryMain(u""), 0);
    EXPECT_TRUE(log.empty());
    const std::vector<user::testhooks::Call> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Не удалось подключиться к серверу (попробуйте включить или отключить пароль)");
    EXPECT_EQ(boxes[0].detail, u"Ошибк");
}

TEST_F(BeameryApp, DisconnectLogsBrokenTwice) {
    std::vector<std::u16string> log;
    harness_.WhenIdle(
        [&] { SendMessageW(GetActiveWindow(), WM_COMMAND, IDOK, 0); });  // discovery: Loopback, our own server
    harness_.WhenIdle([&] { SendMessageW(TheApp().panel, WM_COMMAND, IDC_DISCONNECT, 0); });
    harness_.WhenIdle([&] {
        log = Log();
        SendMessageW(TheApp().main, WM_COMMAND, IDM_EXIT, 0);
    });
    EXPECT_EQ(BeameryMain(u""), 0);
    const std::vector<std::u16string> expected = {u"      Соединение установлено!", kBroken, kBroken};
    EXPECT_EQ(log, expected);
}

TEST_F(BeameryApp, TheListAndButtonsEndAboveTheInputPanel) {
    struct Seen {
        RECT list{}, note{}, send{}, disconnect{}, sip{};
        LRESULT rows = 0, top = 0, count = 0;
    };
    auto look = [](Seen& seen) {
        HWND panel = TheApp().panel;
        HWND list = GetDlgItem(panel, IDC_LOG);
        GetWindowRect(list, &seen.list);
        GetWindowRect(GetDlgItem(panel, IDC_INBOX_NOTE), &seen.note);
        GetWindowRect(GetDlgItem(panel, IDC_SEND), &seen.send);
        GetWindowRect(GetDlgItem(panel, IDC_DISCONNECT), &seen.disconnect);
        RECT inner{};
        GetClientRect(list, &inner);
        seen.rows = inner.bottom / SendMessageW(list, LB_GETITEMHEIGHT, 0, 0);
        seen.top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
        seen.count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        SIPINFO info{};
        info.cbSize = sizeof info;
        SipGetInfo(&info);
        seen.sip = info.rcSipRect;
    };
    Seen down, up;
    harness_.WhenIdle([&] { SendMessageW(GetActiveWindow(), WM_COMMAND, IDOK, 0); });
    harness_.WhenIdle([&] {
        for (const char16_t* line : {u"a", u"b", u"c", u"d", u"e", u"f"}) LogLine(TheApp().panel, IDC_LOG, line);
        look(down);
        SipShowIM(SIPF_ON);
    });
    harness_.WhenIdle([&] {
        look(up);
        SipShowIM(SIPF_OFF);
        SendMessageW(TheApp().main, WM_COMMAND, IDM_EXIT, 0);
    });
    EXPECT_EQ(BeameryMain(u""), 0);
    // Down: the list is one line high, the newest line shown.
    EXPECT_EQ(down.rows, 1);
    EXPECT_EQ(down.top + down.rows, down.count);
    EXPECT_LE(down.list.bottom, down.note.top);
    EXPECT_LE(down.note.bottom, down.send.top);
    // Up: everything ends above the input panel, the newest line still shown.
    for (const RECT& r : {up.list, up.note, up.send, up.disconnect}) EXPECT_LE(r.bottom, up.sip.top);
    EXPECT_LE(up.list.bottom, up.note.top);
    EXPECT_LE(up.note.bottom, up.send.top);
    EXPECT_EQ(up.rows, 1);
    EXPECT_EQ(up.top + up.rows, up.count);
    EXPECT_EQ(up.send.bottom - up.send.top, down.send.bottom - down.send.top);
}

// The discovery dialog and the panel on screens of every shape. The
// landscape discovery dialog stands whole in the work area with no scroll
// bar. The panel is a child that fills the main window below its bar; its
// picture reaches the right edge on the bitmap's own background, and its
// controls stay inside it, overlap nothing and keep their heights; the
// buttons stay side by side in the middle.
TEST_F(BeameryApp, TheDiscoveryAndThePanelAreLaidOutToEveryScreen) {
    struct Seen {
        int width = 0, height = 0;
        RECT main{}, bar{}, panel{}, picture{}, list{}, note{}, send{}, disconnect{};
        LONG style = 0;
        COLORREF left = 0, edge = 0;
    };
    auto rectOf = [](HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    };
    RECT discovery{}, work{}, cancel{};
    LONG discoveryStyle = 0;
    const std::vector<std::pair<int, int>> sizes{{320, 240}, {240, 320}, {800, 480}, {1280, 800}};
    std::vector<Seen> seen;
    auto look = [&] {
        Seen s;
        s.width = screen::Width();
        s.height = screen::Height();
        HWND panel = TheApp().panel;
        GetClientRect(TheApp().main, &s.main);
        MapWindowPoints(TheApp().main, nullptr, reinterpret_cast<POINT*>(&s.main), 2);
        s.bar = rectOf(TheApp().commandBar);
        s.panel = rectOf(panel);
        s.style = GetWindowLongW(panel, GWL_STYLE);
        s.picture = rectOf(GetWindow(panel, GW_CHILD));  // the template's first control
        s.list = rectOf(GetDlgItem(panel, IDC_LOG));
        s.note = rectOf(GetDlgItem(panel, IDC_INBOX_NOTE));
        s.send = rectOf(GetDlgItem(panel, IDC_SEND));
        s.disconnect = rectOf(GetDlgItem(panel, IDC_DISCONNECT));
        const int y = int(s.picture.top) + 2;
        s.left = screen::Pixel(int(s.picture.left) + 1, y);
        s.edge = screen::Pixel(int(s.panel.right) - 2, y);
        seen.push_back(s);
    };
    ASSERT_TRUE(user::ChangeScreenSize(320, 240));
    harness_.WhenIdle([&] {
        HWND dialog = GetActiveWindow();
        discovery = rectOf(dialog);
        discoveryStyle = GetWindowLongW(dialog, GWL_STYLE);
        cancel = rectOf(GetDlgItem(dialog, IDC_CANCEL_SEARCH));
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);  // Loopback, our own server
    });
    for (size_t i = 0; i < sizes.size(); ++i)
        harness_.WhenIdle([&, i] {
            if (i > 0) look();
            user::ChangeScreenSize(sizes[i].first, sizes[i].second);
        });
    harness_.WhenIdle([&] {
        look();
        SendMessageW(TheApp().main, WM_COMMAND, IDM_EXIT, 0);
    });
    EXPECT_EQ(BeameryMain(u""), 0);
    user::ChangeScreenSize(240, 320);

    EXPECT_GE(discovery.top, work.top);
    EXPECT_LE(discovery.bottom, work.bottom);
    EXPECT_LE(cancel.bottom, discovery.bottom);
    EXPECT_FALSE(discoveryStyle & WS_VSCROLL);
    ASSERT_EQ(seen.size(), sizes.size());
    auto inside = [](const RECT& inner, const RECT& outer) {
        return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
               inner.bottom <= outer.bottom;
    };
    auto apart = [](const RECT& a, const RECT& b) {
        RECT both{};
        return !IntersectRect(&both, &a, &b);
    };
    const Seen& first = seen[1];  // the handheld's screen
    for (size_t i = 0; i < seen.size(); ++i) {
        const Seen& s = seen[i];
        SCOPED_TRACE(std::to_string(sizes[i].first) + "x" + std::to_string(sizes[i].second));
        EXPECT_EQ(s.width, sizes[i].first);
        EXPECT_EQ(s.height, sizes[i].second);
        EXPECT_FALSE(s.style & WS_VSCROLL);
        EXPECT_EQ(s.panel.left, s.main.left);
        EXPECT_EQ(s.panel.right, s.width);
        EXPECT_EQ(s.panel.top, s.bar.bottom);
        EXPECT_EQ(s.panel.bottom, s.main.bottom);
        EXPECT_EQ(s.picture.right, s.panel.right);
        EXPECT_EQ(s.edge, s.left);  // the bitmap's background, to the edge
        const std::vector<RECT> parts{s.picture, s.list, s.note, s.send, s.disconnect};
        for (size_t a = 0; a < parts.size(); ++a) {
            EXPECT_TRUE(inside(parts[a], s.panel)) << a;
            for (size_t b = a + 1; b < parts.size(); ++b) EXPECT_TRUE(apart(parts[a], parts[b])) << a << " " << b;
        }
        EXPECT_EQ(s.list.bottom - s.list.top, first.list.bottom - first.list.top);
        EXPECT_GE(s.list.right - s.list.left, s.width - 8);
        EXPECT_EQ(s.send.bottom - s.send.top, first.send.bottom - first.send.top);
        EXPECT_EQ(s.send.top, s.disconnect.top);
        EXPECT_NEAR((s.send.left + s.disconnect.right) / 2, s.width / 2, s.width / 20);
    }
}

// Received objects: a dot each on one line, the end of the reception, and
// where they went, which the panel's note also says.
TEST_F(BeameryApp, TheInboxLineNeverHoldsMoreThanNineteenDots) {
    std::vector<std::u16string> log;
    WCHAR note[256] = {};
    harness_.WhenIdle([&] { SendMessageW(GetActiveWindow(), WM_COMMAND, IDOK, 0); });
    harness_.WhenIdle([&] {
        GetDlgItemTextW(TheApp().panel, IDC_INBOX_NOTE, note, 256);
        // Each signal is waited for here, in real time: no more steps follow.
        user::SetIdleSource(nullptr, nullptr);
        const size_t start = Log().size();
        bool logged = true;
        for (int i = 0; i < 21 && logged; ++i) logged = SignalAndWaitForLine(obex::kObjectEventName);
        EXPECT_TRUE(logged && SignalAndWaitForLine(obex::kSessionEndEventName));
        log = Log();
        log.erase(log.begin(), log.begin() + long(start));
        SendMessageW(TheApp().main, WM_COMMAND, IDM_EXIT, 0);
    });
    EXPECT_EQ(BeameryMain(u""), 0);
    ASSERT_EQ(log.size(), 23u);
    const std::u16string received = u"         Принят 1 файл";
    for (size_t i = 0; i < 21; ++i) {
        const size_t dots = i < 19 ? i + 1 : i - 18;  // the twentieth starts again
        EXPECT_EQ(log[i], received + std::u16string(dots, u'.')) << i;
    }
    EXPECT_EQ(log[21], u"           Прием завершен!");
    EXPECT_EQ(log[22], u"   Сохранено в \\My Documents\\Beamed");  // the newest line, the one shown
    EXPECT_EQ(std::u16string(note),
              u"Принятые файлы попадают в\n\\My Documents\\Beamed.\nAgendo вносит их командой\n"
              u"Утил > Принять по ИК.");
}

TEST_F(BeameryApp, ReconnectsLeaveOneInboxThread) {
    // With one thread watching, each signal adds a dot to the same line; a
    // second thread would start a line of its own.
    std::vector<std::u16string> log;
    size_t connects = 0;
    auto ok = [&] { harness_.WhenIdle([&] { SendMessageW(GetActiveWindow(), WM_COMMAND, IDOK, 0); }); };
    ok();
    for (int i = 0; i < 3; ++i) {
        harness_.WhenIdle([&] { SendMessageW(TheApp().panel, WM_COMMAND, IDC_DISCONNECT, 0); });
        harness_.WhenIdle(
            [&] { SendMessageW(TheApp().panel, WM_COMMAND, IDC_SEND, 0); });  // the file dialog is cancelled
        ok();
    }
    harness_.WhenIdle([&] {
        user::SetIdleSource(nullptr, nullptr);
        const size_t start = Log().size();
        for (const std::u16string& line : Log()) connects += line == u"      Соединение установлено!";
        bool logged = true;
        for (int i = 0; i < 3 && logged; ++i) logged = SignalAndWaitForLine(obex::kObjectEventName);
        EXPECT_TRUE(logged);
        log = Log();
        log.erase(log.begin(), log.begin() + long(start));
        SendMessageW(TheApp().main, WM_COMMAND, IDM_EXIT, 0);
    });
    EXPECT_EQ(BeameryMain(u""), 0);
    EXPECT_EQ(harness_.IdleStepsLeft(), 0u);
    EXPECT_EQ(connects, 4u);
    const std::u16string received = u"         Принят 1 файл";
    const std::vector<std::u16string> expected = {received + u".", received + u"..", received + u"..."};
    EXPECT_EQ(log, expected);
}

}  // namespace
}  // namespace beamery
