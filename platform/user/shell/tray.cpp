/*
 * Keeps this process's notification icons in a list guarded by a mutex. After every change it
 * encodes the list as lines of lowercase hex and publishes the text as the "tray" table.
 * DeviceIcons first prunes our icons whose windows have ended. It then merges ours with every
 * other process's decoded table. Stamp adds a local counter, bumped on each publish and reset, to
 * the remote published stamp, so a caller can tell when to read the icons again. Decode checks
 * every field of text from other processes and skips any line that fails.
 */
#include "platform/user/shell/tray.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "platform/user/remote/device_windows.h"
#include "platform/user/remote/remote.h"
#include "platform/user/tree/state.h"

namespace user::tray {
namespace {

// A picture counts only with exactly 16 × 16 = 256 pixels; any other size is treated as no picture
// at all.
constexpr size_t kPixels = size_t(kIconSize) * kIconSize;

std::mutex g_mutex;
std::vector<Icon> g_icons;  // this process's, in the order added
// Only ever incremented, by Publish and ResetForTests.
std::atomic<uint64_t> g_generation{0};

// Callers must hold g_mutex; the iterator is only meaningful while that lock is held.
std::vector<Icon>::iterator Locate(HWND hwnd, UINT id) {
    return std::find_if(g_icons.begin(), g_icons.end(), [&](const Icon& i) { return i.hwnd == hwnd && i.id == id; });
}

// The text is built under the lock, but the remote call runs after the lock is released.
void Publish() {
    std::string text;
    {
        std::lock_guard lock(g_mutex);
        text = Encode(g_icons);
    }
    ++g_generation;
    remote::PublishTable("tray", text);
}

const char kHex[] = "0123456789abcdef";

// Most significant nibble first, and bits above `digits` nibbles are dropped: v = 0x12A with
// digits = 2 gives "2a".
void PutHex(std::string& out, uint64_t v, int digits) {
    for (int sh = (digits - 1) * 4; sh >= 0; sh -= 4) out.push_back(kHex[(v >> sh) & 0xF]);
}

// Reads exactly `digits` hex digits at `at`; false on anything else.
bool GetHex(const std::string& s, size_t at, int digits, uint64_t* v) {
    if (at + size_t(digits) > s.size()) return false;
    *v = 0;
    for (size_t i = at; i < at + size_t(digits); ++i) {
        char c = s[i];
        // Only lowercase digits are accepted, matching what PutHex writes; "2A" fails.
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        *v = (*v << 4) | uint64_t(d);
    }
    return true;
}

// A picture is premultiplied: no colour channel above its alpha.
bool Premultiplied(uint32_t px) {
    // For example, 0x80FF0000 fails, since red 0xFF exceeds alpha 0x80.
    uint32_t a = px >> 24;
    return ((px >> 16) & 0xFF) <= a && ((px >> 8) & 0xFF) <= a && (px & 0xFF) <= a;
}

}  // namespace

bool Add(const Icon& icon) {
    // Windows that are gone or belong to another process are refused before the lock is taken.
    if (!IsWindow(icon.hwnd) || detail::IsRemote(icon.hwnd)) return false;
    {
        std::lock_guard lock(g_mutex);
        if (Locate(icon.hwnd, icon.id) != g_icons.end() || g_icons.size() >= kMaxIcons) return false;
        g_icons.push_back(icon);
        // Truncating to kMaxTip (63, hex "3f") keeps the tip's length within Encode's two-digit
        // field.
        g_icons.back().tip.resize(std::min(icon.tip.size(), kMaxTip));
        // A picture of the wrong size is cleared rather than refusing the icon, so its place shows
        // empty.
        if (g_icons.back().pixels.size() != kPixels) g_icons.back().pixels.clear();
    }
    // Lets the callback message in from other processes, whose taskbars deliver the taps.
    remote::AcceptFromOutside(icon.hwnd, icon.callbackMessage);  // a tap on another process's taskbar
    Publish();
    return true;
}

bool Replace(const Icon& icon) {
    {
        std::lock_guard lock(g_mutex);
        auto it = Locate(icon.hwnd, icon.id);
        if (it == g_icons.end()) return false;
        *it = icon;
        it->tip.resize(std::min(icon.tip.size(), kMaxTip));
        if (it->pixels.size() != kPixels) it->pixels.clear();
    }
    remote::AcceptFromOutside(icon.hwnd, icon.callbackMessage);
    Publish();
    return true;
}

bool Remove(HWND hwnd, UINT id) {
    {
        std::lock_guard lock(g_mutex);
        auto it = Locate(hwnd, id);
        if (it == g_icons.end()) return false;
        g_icons.erase(it);
    }
    Publish();
    return true;
}

bool Find(HWND hwnd, UINT id, Icon* out) {
    std::lock_guard lock(g_mutex);
    auto it = Locate(hwnd, id);
    if (it == g_icons.end()) return false;
    if (out) *out = *it;
    return true;
}

std::vector<Icon> DeviceIcons() {
    std::vector<Icon> mine;
    bool dropped = false;
    {
        std::lock_guard lock(g_mutex);
        // The copy lets IsWindow run without the lock. Each dead icon is then looked up again by
        // key under a fresh lock, since the list may have changed meanwhile.
        mine = g_icons;
    }
    // A window that ended without taking its icon away loses it now.
    for (auto it = mine.begin(); it != mine.end();) {
        if (IsWindow(it->hwnd)) {
            ++it;
            continue;
        }
        {
            std::lock_guard lock(g_mutex);
            if (auto gone = Locate(it->hwnd, it->id); gone != g_icons.end()) g_icons.erase(gone);
        }
        it = mine.erase(it);
        dropped = true;
    }
    if (dropped) Publish();
    std::vector<Icon> out;
    long self = long(getpid());
    bool mineAdded = false;
    // Our own icons go in just before the first table with a higher pid than ours, or at the end
    // if no table has one.
    for (const remote::Table& t : remote::OtherTables("tray")) {
        if (!mineAdded && t.pid > self) {
            out.insert(out.end(), mine.begin(), mine.end());
            mineAdded = true;
        }
        std::vector<Icon> theirs = Decode(t.text, t.pid);
        out.insert(out.end(), theirs.begin(), theirs.end());
    }
    if (!mineAdded) out.insert(out.end(), mine.begin(), mine.end());
    return out;
}

// Both counts only grow, so their sum moves whenever either does.
uint64_t Stamp() { return remote::PublishedStamp() + g_generation.load(); }

// One line an icon: window (16 hex digits), id, callback message (8 each),
// the tip's length (2) and characters (4 each), then "-" or the picture's
// kIconSize² pixels (8 each).
std::string Encode(const std::vector<Icon>& icons) {
    std::string out;
    for (const Icon& i : icons) {
        // The full 64-bit handle is written; Decode compares its upper 32 bits with the publishing
        // process's pid.
        PutHex(out, uint64_t(reinterpret_cast<uintptr_t>(i.hwnd)), 16);
        out.push_back(' ');
        PutHex(out, i.id, 8);
        out.push_back(' ');
        PutHex(out, i.callbackMessage, 8);
        out.push_back(' ');
        size_t tip = std::min(i.tip.size(), kMaxTip);
        PutHex(out, tip, 2);
        for (size_t c = 0; c < tip; ++c) PutHex(out, i.tip[c], 4);
        out.push_back(' ');
        if (i.pixels.size() == kPixels)
            for (uint32_t px : i.pixels) PutHex(out, px, 8);
        else out.push_back('-');
        out.push_back('\n');
    }
    return out;
}

std::vector<Icon> Decode(const std::string& text, long pid) {
    std::vector<Icon> out;
    std::istringstream in(text);
    std::string line;
    // Lines past kMaxIcons accepted icons are ignored.
    while (std::getline(in, line) && out.size() < kMaxIcons) {
        size_t at = 0;
        // A field of `digits` hex digits and the blank after it.
        auto field = [&](int digits, uint64_t* v) {
            if (!GetHex(line, at, digits, v)) return false;
            at += size_t(digits);
            // The blank after each field is required and is consumed here.
            return at < line.size() && line[at++] == ' ';
        };
        Icon icon;
        uint64_t hwnd = 0, id = 0, message = 0, v = 0;
        // A line whose window's upper 32 bits differ from `pid` is skipped, as is a line with any
        // malformed field.
        if (!field(16, &hwnd) || (hwnd >> 32) != uint64_t(pid) || !field(8, &id) || !field(8, &message))
            continue;  // only its own windows
        icon.hwnd = reinterpret_cast<HWND>(uintptr_t(hwnd));
        icon.id = UINT(id);
        icon.callbackMessage = UINT(message);
        uint64_t tip = 0;
        if (!GetHex(line, at, 2, &tip) || tip > kMaxTip) continue;
        at += 2;
        bool ok = true;
        for (uint64_t c = 0; c < tip && ok; ++c) {
            ok = GetHex(line, at, 4, &v);
            at += 4;
            icon.tip.push_back(char16_t(v));
        }
        // Any failure skips only this line; later lines are still read.
        if (!ok || at >= line.size() || line[at++] != ' ') continue;
        // A "-" means no picture. Otherwise the rest must be exactly 256 × 8 = 2048 hex digits.
        if (line.compare(at, std::string::npos, "-") != 0) {
            if (line.size() - at != kPixels * 8) continue;
            icon.pixels.resize(kPixels);
            for (size_t p = 0; p < kPixels && ok; ++p, at += 8) {
                // A single pixel that is not premultiplied rejects the whole line.
                ok = GetHex(line, at, 8, &v) && Premultiplied(uint32_t(v));
                icon.pixels[p] = uint32_t(v);
            }
            if (!ok) continue;
        }
        out.push_back(std::move(icon));
    }
    return out;
}

void ResetForTests() {
    std::lock_guard lock(g_mutex);
    g_icons.clear();
    // Nothing is published here, but the bump still changes Stamp.
    ++g_generation;
}

}  // namespace user::tray
