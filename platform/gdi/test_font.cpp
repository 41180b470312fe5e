// Whether the fixed test font is on: a test's choice, or else the
// environment's.
#include "platform/gdi/test_font.h"

#include <atomic>
#include <cstdlib>

namespace gdi::testing {

namespace {
std::atomic<int> testFontFlag{-1};  // -1: follow the environment
}  // namespace

void UseTestFont(bool on) { testFontFlag = on ? 1 : 0; }

void FollowTestFontEnvironment() { testFontFlag = -1; }

bool TestFontInUse() {
    int f = testFontFlag;
    if (f < 0) {
        const char* env = std::getenv("GDI_TEST_FONT");
        return env && env[0] == '1';
    }
    return f == 1;
}

}  // namespace gdi::testing
