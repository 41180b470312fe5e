/*
 * Turns one line of the script language into injected pen, key, button and character input, window
 * messages, clock waits, screenshots and screen resizes. RunScriptLine trims the line, lowercases
 * its verb and dispatches on it. Numeric arguments go through ParseInts, which rejects extra
 * words, and coordinates are clamped to the current screen by Clamp. Key names resolve through
 * PressKey and KeyByName, while text goes key by key through KeyForChar, falling back to plain
 * characters. Input only lands in the window manager's queues, and a hold returns with the pen
 * still down, leaving the lift to the caller.
 */
#include "platform/display/script.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <vector>

#include "platform/base/text.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/user/screen.h"
#include "platform/user/user.h"

namespace display {
namespace {

// Each byte is cast to unsigned char first, because std::tolower on a negative char is undefined.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Virtual key of a key name without modifiers; 0 when unknown.
int KeyByName(const std::string& name) {
    static const std::map<std::string, int> names = {
        // clang-format off
        {"enter", VK_RETURN},  {"return", VK_RETURN}, {"escape", VK_ESCAPE}, {"esc", VK_ESCAPE},
        {"tab", VK_TAB},       {"back", VK_BACK},     {"backspace", VK_BACK}, {"delete", VK_DELETE},
        {"del", VK_DELETE},    {"insert", VK_INSERT}, {"home", VK_HOME},     {"end", VK_END},
        {"pageup", VK_PRIOR},  {"pgup", VK_PRIOR},    {"pagedown", VK_NEXT}, {"pgdn", VK_NEXT},
        {"up", VK_UP},         {"down", VK_DOWN},     {"left", VK_LEFT},     {"right", VK_RIGHT},
        {"space", VK_SPACE},   {"shift", VK_SHIFT},   {"ctrl", VK_CONTROL},  {"control", VK_CONTROL},
        {"alt", VK_MENU},      {"plus", VK_OEM_PLUS}, {"minus", VK_OEM_MINUS}, {"comma", VK_OEM_COMMA},
        {"period", VK_OEM_PERIOD}, {"slash", VK_OEM_2}, {"semicolon", VK_OEM_1},
        // clang-format on
    };
    std::string n = Lower(name);
    auto it = names.find(n);
    if (it != names.end()) return it->second;
    // A single letter or digit maps to its uppercase ASCII code, which is its virtual key: "a"
    // gives 'A', and "7" stays '7'. A bare "f" is caught here as the F letter key, before the
    // function-key test.
    if (n.size() == 1 && std::isalnum(static_cast<unsigned char>(n[0])))
        return std::toupper(static_cast<unsigned char>(n[0]));
    // "f1" to "f12" count up from VK_F1: "f5" gives VK_F1 + 4. "f0", "f13" and longer digit runs
    // fall through to 0.
    if (n.size() >= 2 && n[0] == 'f' && std::all_of(n.begin() + 1, n.end(), ::isdigit)) {
        int f = std::atoi(n.c_str() + 1);
        if (f >= 1 && f <= 12) return VK_F1 + f - 1;
    }
    return 0;
}

// The key and shift state that type an ASCII character; false for others.
bool KeyForChar(char16_t c, int* vk, bool* shift) {
    *shift = false;
    // Lowercase letters use the uppercase key code without shift: 'a' (0x61) - 32 = 0x41.
    // Punctuation returns false, so TypeText sends it as a character instead.
    if (c >= u'a' && c <= u'z') {
        *vk = c - 32;
    } else if (c >= u'A' && c <= u'Z') {
        *vk = c;
        *shift = true;
    } else if (c >= u'0' && c <= u'9') {
        *vk = c;
    } else if (c == u' ') {
        *vk = VK_SPACE;
    } else {
        return false;
    }
    return true;
}

// Reads exactly `count` whitespace-separated decimal integers, each from -100000 to 100000, and
// then demands the stream be empty. With count 2, "10 20" passes, while "10 20 30" and "10 2x"
// fail.
bool ParseInts(std::istringstream& in, int* values, int count) {
    for (int i = 0; i < count; ++i) {
        std::string word;
        if (!(in >> word)) return false;
        char* end = nullptr;
        long v = std::strtol(word.c_str(), &end, 10);
        if (!end || *end || word.empty() || v < -100000 || v > 100000) return false;
        values[i] = int(v);
    }
    std::string rest;
    return !(in >> rest);
}

// Limits v to 0 through hi - 1: with hi 240, -5 gives 0 and 500 gives 239.
int Clamp(int v, int hi) { return std::max(0, std::min(v, hi - 1)); }

}  // namespace

// Each word before a '+' must be a modifier. The loop stops at the last '+' that has something
// after it, and the remainder is the key name.
bool PressKey(const std::string& keyName) {
    std::vector<int> mods;
    std::string rest = keyName;
    for (;;) {
        size_t plus = rest.find('+');
        if (plus == std::string::npos || plus + 1 >= rest.size()) break;
        std::string mod = Lower(rest.substr(0, plus));
        if (mod == "ctrl" || mod == "control") mods.push_back(VK_CONTROL);
        else if (mod == "shift") mods.push_back(VK_SHIFT);
        else if (mod == "alt") mods.push_back(VK_MENU);
        else return false;
        rest = rest.substr(plus + 1);
    }
    std::string lower = Lower(rest);
    // App1 to App6 go straight out as hardware buttons, ignoring any modifiers that were read.
    if (lower.size() == 4 && lower.rfind("app", 0) == 0 && lower[3] >= '1' && lower[3] <= '6') {
        user::InjectButton(lower[3] - '0');
        return true;
    }
    int vk = KeyByName(rest);
    if (!vk) return false;
    // Modifiers go down in the order written and come up in reverse, around one press and release
    // of the key.
    for (int m : mods) user::InjectKey(m, true);
    user::InjectKey(vk, true);
    user::InjectKey(vk, false);
    for (auto it = mods.rbegin(); it != mods.rend(); ++it) user::InjectKey(*it, false);
    return true;
}

// Each capital letter gets its own shift press and release, so no shift state carries from one
// character to the next.
void TypeText(const std::u16string& text) {
    for (char16_t c : text) {
        int vk;
        bool shift;
        if (!KeyForChar(c, &vk, &shift)) {
            user::InjectChar(c);
            continue;
        }
        if (shift) user::InjectKey(VK_SHIFT, true);
        user::InjectKey(vk, true);
        user::InjectKey(vk, false);
        if (shift) user::InjectKey(VK_SHIFT, false);
    }
}

// Positions step by integer division, so the last move lands exactly on the end point. For 0 to
// 100 in 8 steps, the moves are 12, 25, 37 and so on up to 100.
void Drag(int x1, int y1, int x2, int y2, int steps) {
    steps = std::max(1, steps);
    user::InjectPenDown(x1, y1);
    for (int i = 1; i <= steps; ++i) user::InjectPenMove(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
    user::InjectPenUp(x2, y2);
}

bool SendCommand(int id) {
    HWND target = GetActiveWindow();
    if (!target) {
        HWND tops[1];
        if (user::TopLevelWindows(tops, 1) < 1) return false;
        target = tops[0];
    }
    // WORD(id) leaves the high word of wParam at zero, the form a menu command takes.
    return PostMessageW(target, WM_COMMAND, WPARAM(WORD(id)), 0);
}

void CloseTopLevelWindows() {
    HWND tops[64];
    // The count is capped at the buffer's 64 entries, in case more windows are reported than were
    // stored.
    int n = std::min(user::TopLevelWindows(tops, 64), 64);
    for (int i = 0; i < n; ++i)
        if (IsWindow(tops[i]) && !GetParent(tops[i])) PostMessageW(tops[i], WM_CLOSE, 0, 0);
}

bool ParseScreenSize(const std::string& text, int* width, int* height) {
    const size_t x = text.find_first_of("xX");
    // Each side must have 1 to 4 characters, so the later std::stoi cannot overflow. "12345x10"
    // and "x240" fail here.
    if (x == std::string::npos || x == 0 || x + 1 >= text.size() || x > 4 || text.size() - x - 1 > 4) return false;
    const std::string w = text.substr(0, x), h = text.substr(x + 1);
    if (w.find_first_not_of("0123456789") != std::string::npos ||
        h.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int wide = std::stoi(w), high = std::stoi(h);
    const SIZE fitted = screen::Fitted(wide, high);
    // The size is accepted only if screen::Fitted leaves it unchanged, so only sizes the screen
    // already allows get through.
    if (fitted.cx != wide || fitted.cy != high) return false;
    *width = wide;
    *height = high;
    return true;
}

ScriptResult RunScriptLine(const std::string& raw, std::string* error, ScriptHold* hold) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    // Blank lines and lines whose first non-blank is '#' succeed without doing anything.
    if (start == std::string::npos || line[start] == '#') return ScriptResult::Done;
    std::istringstream in(line.substr(start));
    std::string verb;
    in >> verb;
    verb = Lower(verb);
    // Records the reason only when the caller passed an error string, and always yields
    // ScriptResult::Error.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return ScriptResult::Error;
    };
    int v[4];
    if (verb == "tap" || verb == "down" || verb == "move" || verb == "up") {
        if (!ParseInts(in, v, 2)) return fail(verb + " takes X Y");
        int x = Clamp(v[0], screen::Width()), y = Clamp(v[1], screen::Height());
        if (verb == "tap" || verb == "down") user::InjectPenDown(x, y);
        if (verb == "move") user::InjectPenMove(x, y);
        if (verb == "tap" || verb == "up") user::InjectPenUp(x, y);
        return ScriptResult::Done;
    }
    if (verb == "hold") {
        std::vector<std::string> words;
        // The words are gathered first so that both the two-argument and the three-argument forms
        // can be checked. When MS is left out, v[2] keeps its default of 700.
        for (std::string w; in >> w;) words.push_back(w);
        v[2] = 700;
        std::string joined;
        for (const std::string& w : words) joined += w + " ";
        std::istringstream args(joined);
        if ((words.size() != 2 && words.size() != 3) || !ParseInts(args, v, int(words.size())) || v[2] < 0 || !hold)
            return fail("hold takes X Y [MS]");
        hold->x = Clamp(v[0], screen::Width());
        hold->y = Clamp(v[1], screen::Height());
        // A hold is capped at 60000 ms. The pen goes down now and is lifted by the caller after
        // that time.
        hold->ms = DWORD(std::min(v[2], 60000));
        user::InjectPenDown(hold->x, hold->y);
        return ScriptResult::Hold;
    }
    if (verb == "drag") {
        if (!ParseInts(in, v, 4)) return fail("drag takes X1 Y1 X2 Y2");
        Drag(Clamp(v[0], screen::Width()), Clamp(v[1], screen::Height()), Clamp(v[2], screen::Width()),
             Clamp(v[3], screen::Height()));
        return ScriptResult::Done;
    }
    if (verb == "key") {
        std::string name, form, extra;
        if (!(in >> name)) return fail("key takes one NAME");
        // A second word is allowed only as "held" after App1 to App6, and nothing may follow it.
        if (in >> form) {
            // "key App2 held": a hardware button held a second or more.
            const std::string lower = Lower(name);
            const bool button = lower.size() == 4 && lower.rfind("app", 0) == 0 && lower[3] >= '1' && lower[3] <= '6';
            if (form != "held" || (in >> extra) || !button) return fail("key takes one NAME, or AppN held");
            user::InjectButton(lower[3] - '0', true);
            return ScriptResult::Done;
        }
        if (!PressKey(name)) return fail("unknown key \"" + name + "\"");
        return ScriptResult::Done;
    }
    if (verb == "type") {
        std::string text;
        std::getline(in, text);
        // Only the one space after the verb is dropped, so any further leading spaces are typed.
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        TypeText(Utf8ToUtf16(text));
        return ScriptResult::Done;
    }
    if (verb == "command") {
        // The ID must fit the 16-bit word that SendCommand passes on.
        if (!ParseInts(in, v, 1) || v[0] < 0 || v[0] > 0xFFFF) return fail("command takes an ID from 0 to 65535");
        if (!SendCommand(v[0])) return fail("no window takes the command");
        return ScriptResult::Done;
    }
    if (verb == "wait") {
        if (!ParseInts(in, v, 1) || v[0] < 0) return fail("wait takes MS");
        // On a manual clock the wait advances the clock at once; otherwise the thread really
        // sleeps.
        if (devclock::IsManual()) devclock::Advance(DWORD(v[0]));
        else Sleep(DWORD(v[0]));
        return ScriptResult::Done;
    }
    if (verb == "screenshot") {
        std::string file, extra;
        if (!(in >> file) || (in >> extra)) return fail("screenshot takes one FILE.png");
        if (!screen::SavePng(file)) return fail("cannot write \"" + file + "\"");
        return ScriptResult::Done;
    }
    if (verb == "screen") {
        std::string size, extra;
        int width = 0, height = 0;
        if (!(in >> size) || (in >> extra) || !ParseScreenSize(size, &width, &height))
            return fail("screen takes WxH, from 240x320 or 320x240 up to 4096x4096");
        user::ChangeScreenSize(width, height);
        return ScriptResult::Done;
    }
    if (verb == "quit") return ScriptResult::Quit;
    // Any other verb, "stay" among them, ends here as an error.
    return fail("unknown command \"" + verb + "\"");
}

}  // namespace display
