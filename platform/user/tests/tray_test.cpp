// The notification area's published form: what another process wrote is
// read back exactly, and anything malformed or foreign is left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/tray.h"

namespace {

using user::tray::Icon;

constexpr long kPid = 0x1234;
// Puts the process id in the upper 32 bits and n in the lower ones; Decode is given a process id
// and drops windows belonging to any other process.
HWND WindowOf(long pid, uint32_t n) { return reinterpret_cast<HWND>((uintptr_t(pid) << 32) | n); }

Icon Sample() {
    Icon i;
    i.hwnd = WindowOf(kPid, 7);
    i.id = 5000;
    i.callbackMessage = 3025;
    i.tip = u"Задачи";
    // A full picture has kIconSize squared pixels; a picture with one pixel more or one fewer is
    // rejected.
    i.pixels.assign(user::tray::kIconSize * user::tray::kIconSize, 0x80400000);  // half-covering dark red
    return i;
}

TEST(TrayTest, IconsReadBackAsWritten) {
    // A second icon with every optional part empty checks that empty values survive the round trip
    // as well.
    Icon bare = Sample();
    bare.id = 1;
    bare.tip.clear();
    bare.pixels.clear();
    bare.callbackMessage = 0;
    std::vector<Icon> icons{Sample(), bare};
    EXPECT_EQ(user::tray::Decode(user::tray::Encode(icons), kPid), icons);
}

TEST(TrayTest, MalformedOrForeignLinesAreLeftOut) {
    const std::string good = user::tray::Encode({Sample()});
    // The last character, which ends the line, is dropped so that cases can splice fields at fixed
    // offsets.
    const std::string line = good.substr(0, good.size() - 1);
    // pictureAt is the first hex digit of the pixels, just after the last blank; each pixel takes
    // 8 digits.
    const size_t pictureAt = line.rfind(' ') + 1;
    struct Case {
        const char* what;
        std::string text;
    };
    // Offset 16 is the blank that follows the window's 16 hex digits.
    const Case cases[] = {
        {"another process's window", user::tray::Encode({[] {
             Icon i = Sample();
             i.hwnd = WindowOf(kPid + 1, 7);
             return i;
         }()})},
        {"empty", ""},
        {"cut short", line.substr(0, 30)},
        {"no blank after the window", line.substr(0, 16) + "x" + line.substr(17)},
        {"not hex", "zz" + line.substr(2)},
        {"tip longer than the record holds", line.substr(0, 35) + "ff" + line.substr(37)},
        {"a pixel short", line.substr(0, line.size() - 8)},
        {"a pixel too many", line + "00000000"},
        {"colour above its alpha", line.substr(0, pictureAt) + "10ff0000" + line.substr(pictureAt + 8)},
        {"upper-case hex", line.substr(0, pictureAt) + "8040000A" + line.substr(pictureAt + 8)},
    };
    // Each case on its own must decode to no icons at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(user::tray::Decode(c.text, kPid).empty());
    }
    // A bad line costs only itself.
    EXPECT_EQ(user::tray::Decode("garbage\n" + good, kPid).size(), 1u);
}

}  // namespace
