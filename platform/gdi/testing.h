// Test hooks for drawing: a recorder of what was drawn, and a fixed-advance
// font that makes text measurement deterministic.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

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

enum class DrawKind {
    Text,    // ExtTextOutW and each line of DrawTextW
    Line,    // one segment of LineTo, Polyline, Polygon or a shape's outline
    Fill,    // FillRect, PatBlt with a pattern, shape interiors
    Frame,   // FrameRect, Rectangle, RoundRect, Ellipse, DrawEdge, DrawFocusRect
    Invert,  // InvertRect, PatBlt DSTINVERT / PATINVERT, DrawFocusRect
    Blit,    // BitBlt, StretchBlt, TransparentImage, DrawIcon(Ex)
    Pixel,   // SetPixel
};

struct DrawRecord {
    DrawKind kind;
    HDC hdc;
    std::string call;  // the function's name, e.g. "FillRect"
    RECT rect;         // device units (after the viewport origin); text: the box it covers
    POINT from{};      // lines: end points
    POINT to{};
    COLORREF colour = 0;   // pen, brush or pixel colour; text colour for text
    COLORREF bkColour = 0; // text: background colour
    bool opaque = false;   // text: background filled
    DWORD rop = 0;         // blits: ternary raster op; lines and shapes: ROP2
    std::u16string text;   // text as drawn (after prefix and ellipsis processing)
    LOGFONTW font{};       // text: the selected font
    UINT format = 0;       // text: DrawTextW format or ExtTextOutW options
};

// Starts (clearing) or stops recording; records accumulate across DCs.
void StartRecording();
void StopRecording();
bool Recording();
std::vector<DrawRecord> TakeRecords();  // returns and clears
// The texts recorded so far, in order (handy for assertions).
std::vector<std::u16string> RecordedTexts();

// Records while in scope.
class ScopedRecorder {
public:
    ScopedRecorder() { StartRecording(); }
    ~ScopedRecorder() { StopRecording(); }
    ScopedRecorder(const ScopedRecorder&) = delete;
    ScopedRecorder& operator=(const ScopedRecorder&) = delete;
    std::vector<DrawRecord> Take() { return TakeRecords(); }
};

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

// Number of live GDI objects (not counting stock objects), to find leaks.
size_t LiveObjectCount();

}  // namespace gdi::testing
