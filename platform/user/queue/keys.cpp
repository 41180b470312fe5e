// The keys as the thread's messages have them, and the characters key
// messages make.
#include <array>
#include <atomic>

#include "platform/user/queue/queues.h"

namespace {

// Bit 0x80 down, bit 0x01 toggled, as of the key messages taken last.
std::array<std::atomic<uint8_t>, 256> g_keys{};

}  // namespace

void user::detail::NoteKey(const MSG& m) {
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
        // Only the low byte of wParam indexes the table, so any value lands within its 256
        // entries.
        int vk = int(m.wParam & 0xFF);
        uint8_t old = g_keys[vk].load();
        // A fresh press sets the down bit and flips the toggle, while an auto-repeat (already
        // down) keeps it: caps lock 0x00 goes to 0x81 on the press, stays 0x81 while held, and the
        // next press after release gives 0x80.
        g_keys[vk] = uint8_t(0x80 | ((old & 0x80) ? (old & 1) : ((old & 1) ^ 1)));
    } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
        int vk = int(m.wParam & 0xFF);
        // Release clears the down bit and keeps the toggle, so 0x81 becomes 0x01.
        g_keys[vk] = uint8_t(g_keys[vk].load() & 1);
    }
}

void user::detail::ResetKeys() {
    for (auto& k : g_keys) k = 0;
}

SHORT GetKeyState(int vk) {
    uint8_t k = g_keys[vk & 0xFF].load();
    // Down maps to bit 15, which makes the SHORT negative; toggled maps to bit 0.
    return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

using namespace user::detail;

// ---- Translation ------------------------------------------------------------------------------

BOOL TranslateMessage(const MSG* msg) {
    // Only key-down messages make characters; key-ups and anything else give FALSE.
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    int vk = int(msg->wParam & 0xFF);
    bool shift = GetKeyState(VK_SHIFT) & 0x8000;
    bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
    bool caps = GetKeyState(VK_CAPITAL) & 1;
    WCHAR ch = 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives its control code, 'C' (0x43) giving 3.
        if (ctrl) ch = WCHAR(vk - 'A' + 1);
        else ch = WCHAR((shift != caps) ? vk : vk + 32);
    } else if (vk >= '0' && vk <= '9' && !ctrl) {
        // Indexed by digit, so shift with '2' gives '@'; ctrl with a digit falls to the switch,
        // finds no case and gives FALSE.
        static const char16_t shifted[] = u")!@#$%^&*(";
        ch = shift ? shifted[vk - '0'] : WCHAR(vk);
    } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
        // Keypad digits ignore shift and caps.
        ch = WCHAR('0' + vk - VK_NUMPAD0);
    } else {
        switch (vk) {
            case VK_SPACE: ch = u' '; break;
            case VK_RETURN: ch = u'\r'; break;
            case VK_BACK: ch = 8; break;
            case VK_TAB: ch = u'\t'; break;
            case VK_ESCAPE: ch = 27; break;
            case VK_MULTIPLY: ch = u'*'; break;
            case VK_ADD: ch = u'+'; break;
            case VK_SUBTRACT: ch = u'-'; break;
            case VK_DECIMAL: ch = u'.'; break;
            case VK_DIVIDE: ch = u'/'; break;
            case VK_OEM_1: ch = shift ? u':' : u';'; break;
            case VK_OEM_PLUS: ch = shift ? u'+' : u'='; break;
            case VK_OEM_COMMA: ch = shift ? u'<' : u','; break;
            case VK_OEM_MINUS: ch = shift ? u'_' : u'-'; break;
            case VK_OEM_PERIOD: ch = shift ? u'>' : u'.'; break;
            case VK_OEM_2: ch = shift ? u'?' : u'/'; break;
            case VK_OEM_3: ch = shift ? u'~' : u'`'; break;
            case VK_OEM_4: ch = shift ? u'{' : u'['; break;
            case VK_OEM_5: ch = shift ? u'|' : u'\\'; break;
            case VK_OEM_6: ch = shift ? u'}' : u']'; break;
            case VK_OEM_7: ch = shift ? u'"' : u'\''; break;
            // Keys with no character, such as arrows and function keys, make nothing.
            default: return FALSE;
        }
    }
    // The character comes next, before anything queued after the key.
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(msg->hwnd);
    // A character is made only while the key's window still exists.
    if (!w) return FALSE;
    Queue& q = QueueOf(w->thread);
    // A system key-down gives a system character, so the two kinds stay apart.
    UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    q.posted.push_front(MSG{msg->hwnd, charMsg, WPARAM(ch), msg->lParam, msg->time, msg->pt});
    return TRUE;
}
