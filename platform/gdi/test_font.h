// The fixed test font, which makes text measurement deterministic. The
// fonts (fonts.cpp) ask whether it is on; this does not measure or draw.
#pragma once

namespace gdi::testing {

// While the fixed test font is on, every font measures every character 6
// pixels wide and 13 high (ascent 10, descent 3, no leading), whatever its
// face and height; glyphs are still drawn, from a monospaced face, in those
// cells. Until UseTestFont is called, the environment variable GDI_TEST_FONT=1
// switches it on (so other programs' tests can ask for it from outside).
constexpr int kTestFontAdvance = 6;
constexpr int kTestFontHeight = 13;
constexpr int kTestFontAscent = 10;
void UseTestFont(bool on);
void FollowTestFontEnvironment();  // forget UseTestFont's choice
bool TestFontInUse();

// Switches the test font on while in scope.
class ScopedTestFont {
public:
    ScopedTestFont() : was_(TestFontInUse()) { UseTestFont(true); }
    ~ScopedTestFont() { UseTestFont(was_); }
    ScopedTestFont(const ScopedTestFont&) = delete;
    ScopedTestFont& operator=(const ScopedTestFont&) = delete;

private:
    bool was_;
};

}  // namespace gdi::testing
