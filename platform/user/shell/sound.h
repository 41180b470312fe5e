// Sounds. With the test hooks installed a sound is recorded ("sound": text
// the sound's name or path, flags the SND_ flags) and the hook answers.
// Otherwise a WAV file named by its handheld path is played through the
// desktop back end's sound output when there is one; without one (headless)
// a sound is taken, and reported as played, without being heard. Sounds in
// memory, resources and system sound names are not heard either.
#pragma once
#include <string>

#include "platform/kernel/resource.h"
#include "platform/user/tree/tree.h"

constexpr DWORD SND_SYNC = 0x0000, SND_ASYNC = 0x0001, SND_NODEFAULT = 0x0002, SND_MEMORY = 0x0004, SND_LOOP = 0x0008,
                SND_NOSTOP = 0x0010, SND_PURGE = 0x0040, SND_ALIAS = 0x00010000, SND_FILENAME = 0x00020000,
                SND_RESOURCE = 0x00040004;

// A null sound stops whatever plays (recorded with an empty name).
BOOL PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags);
BOOL sndPlaySoundW(LPCWSTR sound, UINT flags);

namespace user {
// The desktop back end's sound output: plays a WAV file (a host path) without
// waiting, replacing any sound playing; an empty path stops the sound. True
// when it plays. Null removes it.
using SoundPlayer = bool (*)(const std::string& hostPath);
void SetSoundPlayer(SoundPlayer player);
}  // namespace user
