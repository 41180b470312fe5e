/*
 * Checks the user layer's clipboard, input panel and hardware buttons using one window per test.
 * The window's procedure, Proc, turns render requests, setting changes and hot keys into strings
 * in g_events, which each test compares with the sequence it expects. SystemTest::SetUp resets the
 * user layer, clears that log and creates the window. A ScopedTempDevice supplies the runtime
 * folder, where the clipboard's file is read, changed and checked directly. Clipboard text travels
 * as moveable local blocks built by TextBlock and read back by TextOf, while the button tests
 * write registry keys and watch a LaunchRecorder for the programs started.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/process.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/shortcut.h"
#include "platform/kernel/files.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/testing.h"
#include "platform/user/clipboard.h"
#include "platform/user/sip.h"
#include "platform/user/user.h"

namespace {

// Proc appends one string for each message it handles; tests clear the log and compare the whole
// sequence, so an unexpected extra message fails the test.
std::vector<std::string> g_events;
// Only ClipboardTextAndFormats sets and reads this registered format number.
UINT g_lumo = 0;

HLOCAL TextBlock(const std::u16string& text) {
    // The size is in bytes, two per UTF-16 unit plus the terminator, so u"x" takes 4 bytes and
    // u"abc" takes 8.
    HLOCAL h = LocalAlloc(LMEM_MOVEABLE, (text.size() + 1) * 2);
    // The terminator is copied too, so readers such as TextOf can stop at the first zero unit.
    std::memcpy(LocalLock(h), text.c_str(), (text.size() + 1) * 2);
    LocalUnlock(h);
    return h;
}

// Reads up to the first zero unit; when the lock yields null the result is an empty string instead
// of a string built from a null pointer.
std::u16string TextOf(HANDLE h) {
    auto* p = static_cast<const char16_t*>(LocalLock(h));
    std::u16string s = p ? p : u"";
    LocalUnlock(h);
    return s;
}

LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        // A read of a promised format arrives here with the format in w; the handler puts the data
        // on the clipboard without opening it itself.
        case WM_RENDERFORMAT:
            g_events.push_back("render " + std::to_string(w));
            SetClipboardData(UINT(w), TextBlock(u"rendered"));
            return 0;
        // Sent when the owner is destroyed while formats are still only promised; unlike a single
        // render, this handler opens the clipboard itself before setting data.
        case WM_RENDERALLFORMATS:
            g_events.push_back("renderall");
            if (OpenClipboard(h)) {
                SetClipboardData(CF_UNICODETEXT, TextBlock(u"at exit"));
                CloseClipboard();
            }
            return 0;
        case WM_SETTINGCHANGE:
            // Logs wParam and whether lParam names the setting: the first seven UTF-16 units, each
            // narrowed to a char, are compared with "SipInfo"; any other name logs "other" and a
            // null lParam logs "null".
            g_events.push_back("settingchange " + std::to_string(w) + " " +
                               (l ? std::string("SipInfo") == std::string(reinterpret_cast<const char16_t*>(l),
                                                                          reinterpret_cast<const char16_t*>(l) + 7)
                                        ? "SipInfo"
                                        : "other"
                                  : "null"));
            return 0;
        // HIWORD of lParam is the virtual key, so the tests expect VK_APP1 as 193 and VK_APP2 as
        // 194.
        case WM_HOTKEY: g_events.push_back("hotkey " + std::to_string(w) + " " + std::to_string(HIWORD(l))); return 0;
        default: return DefWindowProcW(h, msg, w, l);
    }
}

class SystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting first drops the previous test's windows and non-global classes, which is what
        // lets RegisterClassW below succeed again for "Sys".
        user::ResetForTests();
        g_events.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"Sys";
        RegisterClassW(&wc);
        // This window is the clipboard owner in the tests that open the clipboard with it, and the
        // target of every hot key.
        hwnd_ = CreateWindowExW(0, u"Sys", u"", WS_VISIBLE, 0, 0, 240, 294, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override { user::ResetForTests(); }
    void Pump() {
        MSG m;
        // Stops after 1000 messages so that a handler which keeps posting cannot hang the test;
        // there is no TranslateMessage, because nothing here needs characters from keys.
        for (int i = 0; i < 1000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&m);
    }
    // The temporary device whose runtime folder and .system folder the clipboard tests read and
    // stat.
    device::ScopedTempDevice device_;
    HWND hwnd_ = nullptr;
};

TEST_F(SystemTest, ClipboardTextAndFormats) {
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, TextBlock(u"x")), nullptr);  // not open
    ASSERT_TRUE(OpenClipboard(hwnd_));
    EXPECT_FALSE(OpenClipboard(hwnd_));  // already open
    EXPECT_TRUE(EmptyClipboard());
    g_lumo = RegisterClipboardFormatW(u"CF_LUMO");
    // Registered formats are numbered from 0xC000 up, above the predefined ones such as
    // CF_UNICODETEXT.
    EXPECT_GE(g_lumo, 0xC000u);
    // Format names compare without case: a differently cased name returns the same number, while a
    // new name gets a different one.
    EXPECT_EQ(RegisterClipboardFormatW(u"cf_lumo"), g_lumo);
    EXPECT_NE(RegisterClipboardFormatW(u"Other"), g_lumo);
    EXPECT_TRUE(SetClipboardData(CF_UNICODETEXT, TextBlock(u"Привет\tworld")));
    EXPECT_TRUE(SetClipboardData(g_lumo, TextBlock(u"private")));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(g_lumo));
    EXPECT_EQ(GetClipboardOwner(), hwnd_);
    // Enumeration follows the order in which the formats were set and returns 0 after the last
    // one.
    EXPECT_EQ(EnumClipboardFormats(0), CF_UNICODETEXT);
    EXPECT_EQ(EnumClipboardFormats(CF_UNICODETEXT), g_lumo);
    EXPECT_EQ(EnumClipboardFormats(g_lumo), 0u);
    // Reading needs the clipboard open as well; a null window is enough for that.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(TextOf(GetClipboardData(CF_UNICODETEXT)), u"Привет\tworld");
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    CloseClipboard();
    WCHAR name[32];
    // The returned 7 is the name's length without the terminator.
    EXPECT_EQ(GetClipboardFormatNameW(g_lumo, name, 32), 7);
    EXPECT_EQ(std::u16string(name), u"CF_LUMO");
}

TEST_F(SystemTest, DelayedRenderingAsksTheOwner) {
    ASSERT_TRUE(OpenClipboard(hwnd_));
    EmptyClipboard();
    EXPECT_TRUE(SetClipboardData(CF_UNICODETEXT, nullptr));  // promised
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Reading the promised format sends WM_RENDERFORMAT to the owner, and its reply becomes the
    // data; the 13 in the log is CF_UNICODETEXT.
    EXPECT_EQ(TextOf(GetClipboardData(CF_UNICODETEXT)), u"rendered");
    CloseClipboard();
    EXPECT_EQ(g_events, (std::vector<std::string>{"render 13"}));

    g_events.clear();
    ASSERT_TRUE(OpenClipboard(hwnd_));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, nullptr);
    CloseClipboard();
    // Destroying the owner while a promise is still open sends WM_RENDERALLFORMATS once, and the
    // data it sets outlives the window.
    DestroyWindow(hwnd_);
    EXPECT_EQ(g_events, (std::vector<std::string>{"renderall"}));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(TextOf(GetClipboardData(CF_UNICODETEXT)), u"at exit");
    CloseClipboard();
    // Once its owner is destroyed the clipboard has no owner, although its data stays readable.
    EXPECT_EQ(GetClipboardOwner(), nullptr);
}

// The desktop bridge takes text as plain text: text this process's window only
// promised (a spreadsheet's Copy) is rendered for it, as a paste would be.
TEST_F(SystemTest, BridgeTextRendersAPromiseOfThisProcess) {
    std::u16string text;
    EXPECT_FALSE(user::clipboard::GetText(&text));  // nothing copied
    ASSERT_TRUE(OpenClipboard(hwnd_));
    EmptyClipboard();
    EXPECT_TRUE(SetClipboardData(CF_UNICODETEXT, nullptr));
    CloseClipboard();
    // GetText renders the promise through the owning window, just as a paste would.
    ASSERT_TRUE(user::clipboard::GetText(&text));
    EXPECT_EQ(text, u"rendered");
    EXPECT_EQ(g_events, (std::vector<std::string>{"render 13"}));
    g_events.clear();
    ASSERT_TRUE(user::clipboard::GetText(&text));  // rendered once, kept
    EXPECT_EQ(text, u"rendered");
    EXPECT_TRUE(g_events.empty());
}

TEST_F(SystemTest, DamagedClipboardFileReadsAsEmpty) {
    ASSERT_TRUE(OpenClipboard(hwnd_));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, TextBlock(u"abc"));
    CloseClipboard();
    // The clipboard is stored in this file under the runtime folder, so whatever is changed on
    // disk is what the next read sees.
    auto file = device::RuntimeDir() / "clipboard" / "data";
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The file must reach past the 24-byte header and the 12-byte entry, so that bytes 32 and 33,
    // which lie inside the entry, exist.
    ASSERT_GT(bytes.size(), 36u);
    bytes[32] = '\xFF';  // the format's length now runs far past the file
    bytes[33] = '\xFF';
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    // A length running past the end of the file makes the whole file read as empty, not only that
    // format: no format is available and the count is 0.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(CountClipboardFormats(), 0);
}

// The clipboard file is the user's alone, and a block larger than what was
// written into it leaves nothing of the heap's old contents in the file.
TEST_F(SystemTest, TheClipboardFileIsPrivateAndHoldsOnlyWhatWasWritten) {
    // 2048 bytes are allocated but only eight are written: "abc" and its terminator, at two bytes
    // per unit.
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE, 2048);
    std::memcpy(LocalLock(block), u"abc", 8);
    LocalUnlock(block);
    ASSERT_TRUE(OpenClipboard(hwnd_));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    const std::filesystem::path folder = device::RuntimeDir() / "clipboard";
    std::string bytes;
    {
        std::ifstream in(folder / "data", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Header 24 bytes, the format's entry 12, then the block: "abc" and zeros.
    ASSERT_EQ(bytes.size(), 24u + 12u + 2048u);
    // From offset 44 (24 + 12 + 8) to the end every byte must be zero, so the 2040 unwritten bytes
    // of the block reach the file as zeros.
    EXPECT_EQ(bytes.find_first_not_of('\0', 24 + 12 + 8), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat((folder / "data").c_str(), &info), 0);
    // Only the owner may read or write the file (0600), and both the clipboard folder and the
    // device's .system folder are open to the owner alone (0700).
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((device_.dir() / ".system").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SystemTest, InputPanelTellsWindowsAndShrinksTheDesktop) {
    // The braces set the first member, the structure's size, to sizeof(SIPINFO) and start every
    // other member at zero.
    SIPINFO info{sizeof(SIPINFO)};
    ASSERT_TRUE(SipGetInfo(&info));
    EXPECT_FALSE(info.fdwFlags & SIPF_ON);
    EXPECT_EQ(info.rcVisibleDesktop.bottom, 294);
    EXPECT_TRUE(SipShowIM(SIPF_ON));
    // Showing the panel sends WM_SETTINGCHANGE with wParam 224 and an lParam naming SipInfo, and
    // it has already arrived, because no Pump runs before this check.
    EXPECT_EQ(g_events, (std::vector<std::string>{"settingchange 224 SipInfo"}));
    ASSERT_TRUE(SipGetInfo(&info));
    EXPECT_TRUE(info.fdwFlags & SIPF_ON);
    // The panel takes rows 214 to 294, which is 80 rows, and the visible desktop's bottom moves up
    // to the panel's top.
    EXPECT_EQ(info.rcSipRect.top, 214);
    EXPECT_EQ(info.rcSipRect.bottom, 294);
    EXPECT_EQ(info.rcVisibleDesktop.bottom, 214);
    g_events.clear();
    SipShowIM(SIPF_ON);  // no change, no notice
    EXPECT_TRUE(g_events.empty());
    SipShowIM(SIPF_OFF);
    RECT work;
    // Hiding the panel restores the work area's bottom to 294, while the screen itself stays 240
    // by 320.
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.bottom, 294);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 320);
    EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);
}

// The programs the device shell's buttons start, as launches.
std::vector<std::u16string> Launched(const process::LaunchRecorder& recorder) {
    // Each launch is shown as its application, followed by a blank and the command line only when
    // there is one.
    std::vector<std::u16string> out;
    for (const auto& launch : recorder.launches())
        out.push_back(launch.application + (launch.commandLine.empty() ? u"" : u" " + launch.commandLine));
    return out;
}

void SetButton(int action, const std::u16string& path) {
    // Writes the key's default value, the one with an empty name, under HKEY_LOCAL_MACHINE; the
    // key name ends in the action number in decimal. A failing ASSERT ends only this helper, not
    // the calling test.
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE,
                                    u"Software\\Microsoft\\Shell\\Keys\\5BC" + Utf8ToUtf16(std::to_string(action)), u"",
                                    path),
              ERROR_SUCCESS);
}

TEST_F(SystemTest, ButtonsNobodyHoldsStartTheirPrograms) {
    // A fresh device has the factory button shortcuts' folder already.
    ASSERT_NE(GetFileAttributesW(u"\\Windows\\Ventra\\All"), INVALID_FILE_ATTRIBUTES);
    // The shortcut's target holds a quoted path followed by an argument; the expected launch shows
    // them split into application and command line.
    ASSERT_TRUE(shortcut::Write(u"\\Windows\\Ventra\\All\\Lumo.lnk", u"\"\\Windows\\Lumo.exe\" -n"));
    SetButton(1, u"\\Windows\\Ventra\\All\\Lumo.lnk");
    SetButton(6, u"\\Windows\\Ovira.exe");
    SetButton(7, u"\\Windows\\Ventra\\All\\Gone.lnk");  // a shortcut that is not there
    process::LaunchRecorder recorder;
    user::InjectButton(1);
    user::InjectButton(1, true);
    user::InjectButton(2, true);
    user::InjectButton(3);  // nothing set
    // The four injections give exactly two launches, in this order; the key naming a missing
    // shortcut and the button with no key start nothing.
    EXPECT_EQ(Launched(recorder), (std::vector<std::u16string>{u"\\Windows\\Lumo.exe -n", u"\\Windows\\Ovira.exe"}));

    // A window holding the button as a hot key gets it instead, pressed or held.
    ASSERT_TRUE(RegisterHotKey(hwnd_, 5, MOD_WIN, VK_APP1));
    user::InjectButton(1);
    user::InjectButton(1, true);
    // Hot keys arrive as posted messages, so Pump must run before the log is checked.
    Pump();
    EXPECT_EQ(g_events, (std::vector<std::string>{"hotkey 5 193", "hotkey 5 193"}));
    // The count is still two: a button held as a hot key starts no program.
    EXPECT_EQ(recorder.launches().size(), 2u);
    EXPECT_TRUE(UnregisterHotKey(hwnd_, 5));
}

TEST_F(SystemTest, HardwareButtonsArriveAsHotKeys) {
    ASSERT_TRUE(RegisterHotKey(hwnd_, 5, MOD_WIN, VK_APP2));
    // A key that is already claimed cannot be claimed again, even under a different id.
    EXPECT_FALSE(RegisterHotKey(hwnd_, 6, MOD_WIN, VK_APP2));  // taken
    user::InjectButton(2);
    user::InjectButton(3);  // nobody's hot key
    Pump();
    EXPECT_EQ(g_events, (std::vector<std::string>{"hotkey 5 194"}));
    EXPECT_TRUE(UnregisterHotKey(hwnd_, 5));
    g_events.clear();
    user::InjectButton(2);
    Pump();
    EXPECT_TRUE(g_events.empty());
}

}  // namespace
