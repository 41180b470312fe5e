/*
 * Plays sounds through a player the desktop back end installs, after the test hooks have had the
 * chance to take the call. Only a named file that maps to a regular host file reaches the player.
 * Without a player every sound reports success.
 */
#include "platform/user/shell/sound.h"

#include <atomic>
#include <filesystem>
#include <string>

#include "platform/kernel/paths.h"
#include "platform/user/shell/shell.h"
#include "platform/user/shell/testhooks.h"

namespace {
std::atomic<user::SoundPlayer> g_player{nullptr};
}

void user::SetSoundPlayer(SoundPlayer player) { g_player = player; }

BOOL PlaySoundW(LPCWSTR sound, HMODULE, DWORD flags) {
    // Sounds held in memory have no name to record.
    std::u16string name = sound && !(flags & SND_MEMORY) ? sound : u"";
    bool ok = true;
    if (user::testhooks::Sound(name, UINT(flags), &ok)) return ok ? TRUE : FALSE;
    user::SoundPlayer player = g_player;
    if (!player) return TRUE;
    // The player takes an empty path as stop.
    if (!sound || (flags & SND_PURGE)) return player({}) ? TRUE : FALSE;
    // Memory, alias and resource sounds are reported as played without being heard.
    if ((flags & (SND_MEMORY | SND_ALIAS)) || (flags & SND_RESOURCE) == SND_RESOURCE) return TRUE;
    std::filesystem::path host = device::HostPath(name);
    std::error_code ec;
    // A name with no host path, or one that is not a regular file, fails.
    if (host.empty() || !std::filesystem::is_regular_file(host, ec)) return FALSE;
    return player(host.string()) ? TRUE : FALSE;
}

// The older call names files and aliases alike; it takes the same path.
BOOL sndPlaySoundW(LPCWSTR sound, UINT flags) { return PlaySoundW(sound, nullptr, DWORD(flags)); }

BOOL MessageBeep(UINT type) {
    user::testhooks::Beep(type);
    return TRUE;
}
