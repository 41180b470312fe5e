// Format Cells' state: what the pages edit, read from the selection as one
// FormatPageState (-1 wherever the cells differ), and the change the engine's
// format command takes, built from what differs on OK. No windows: the
// pages fill their controls from the state (formatcells_run.h) and the
// command runs the sheet around them (formatcells.h).
#pragma once
#include <cstdint>

#include "engine/model/style.h"
#include "platform/base/types.h"

struct Worksheet;

// The positions of the horizontal list: 4 stands for kAlignCenterAcross.
constexpr int kCenterSelectionItem = 4;

constexpr int kColorListSize = 16;
constexpr int kFaceMax = 32;

// What the pages edit. Every field is -1 where the selected cells differ and
// the field is to be left as it is; an empty face likewise.
struct FormatPageState {
    int32_t numberFormat = -1;  // index into the workbook's number formats
    int32_t horizontal = -1;    // list position 0..4
    int32_t vertical = -1;      // 0 top, 1 center, 2 bottom
    int32_t wrap = -1;
    WCHAR face[kFaceMax] = {};
    uint8_t charSet = 1;
    uint8_t pitchAndFamily = 34;
    int32_t size = -1;       // points
    int32_t color = -1;      // position in the colour list
    int32_t backColor = -1;  // position in the colour list
    int32_t bold = -1, italic = -1, underline = -1;
    int32_t left = -1, right = -1, top = -1, bottom = -1;
    int32_t outline = -1;  // -1 until the Outline box is clicked, then its state
    int32_t locked = -1, hidden = -1;
};

// The state as read from a selection, with what applying needs besides:
// the active cell's style and font (the base every change starts from) and
// whether the colours were the palette's black and white themselves rather
// than the automatic colours shown as Black and White.
struct FormatCellsStart {
    FormatPageState state;
    CellStyle style;
    FontRec font;
    bool explicitBlack = false;
    bool explicitWhite = false;
};

// A change as the engine's format command takes it.
struct FormatChange {
    CellStyle style;
    StyleMask styleMask;
    FontRec font;
    FontMask fontMask;
};

// Colour list position <-> workbook palette index (8..23). A position
// outside the list gives 8; an index outside 8..23 (automatic colours too)
// gives -1.
int ColorIndexToPalette(int position);
int PaletteToColorIndex(int palette);

// Check states of the three-state boxes: -1 indeterminate, 0 unchecked,
// anything else checked; and back.
UINT TriStateToCheck(int32_t value);
int32_t CheckToTriState(UINT check);

// Whether the pages changed anything between the two states.
bool FormatStateChanged(const FormatPageState& before, const FormatPageState& after);

// The common format of the sheet's selection.
FormatCellsStart ReadSelectionFormat(const Worksheet& sheet);
// The change for every field of `state` that is not -1, starting from the
// active cell's style and font. False when there is none.
bool BuildFormatChange(const FormatCellsStart& start, const FormatPageState& state, FormatChange& change);
