// The drawing recorder: what was drawn, call by call, with its place,
// colours and text, for tests to read. The drawing calls record through
// RecorderOn and Record; what they draw is theirs.
#pragma once
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdi::testing {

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
    COLORREF colour = 0;    // pen, brush or pixel colour; text colour for text
    COLORREF bkColour = 0;  // text: background colour
    bool opaque = false;    // text: background filled
    DWORD rop = 0;          // blits: ternary raster op; lines and shapes: ROP2
    std::u16string text;    // text as drawn (after prefix and ellipsis processing)
    LOGFONTW font{};        // text: the selected font
    UINT format = 0;        // text: DrawTextW format or ExtTextOutW options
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

}  // namespace gdi::testing

namespace gdi::detail {

// The drawing calls' side: whether to record, and one record.
bool RecorderOn();
void Record(gdi::testing::DrawRecord rec);

}  // namespace gdi::detail
