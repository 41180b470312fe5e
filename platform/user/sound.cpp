#include "platform/user/sound.h"

#include <string>

#include "platform/user/testhooks.h"

BOOL PlaySoundW(LPCWSTR sound, HMODULE, DWORD flags) {
    // Sounds held in memory have no name to record.
    std::u16string name = sound && !(flags & SND_MEMORY) ? sound : u"";
    bool ok = true;
    if (user::testhooks::Sound(name, UINT(flags), &ok)) return ok ? TRUE : FALSE;
    return TRUE;
}

// The older call names files and aliases alike; it takes the same path.
BOOL sndPlaySoundW(LPCWSTR sound, UINT flags) { return PlaySoundW(sound, nullptr, DWORD(flags)); }
