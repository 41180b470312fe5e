// Format Cells: the property sheet through which the selection's number
// format, alignment, font, fill colour, borders and protection are changed.
//
// The command reads the selection's common format into a FormatPageState
// (-1 wherever the cells differ), the five pages (Format, Align, Font,
// Border, Protect) edit it, and OK turns what differs from the start into
// one undoable "Format Cells" command of the engine. Number formats made
// with New... or removed with Delete on the Format page change the
// workbook's table at once and stay even when the sheet is cancelled.
#pragma once
#include <cstdint>
#include <string>

#include "engine/model/style.h"
#include "platform/base/types.h"

struct View;
struct Worksheet;

// The pages in tab order; formatCellsPage holds one of them.
enum FormatCellsPage {
    kFormatPageNumber = 0,
    kFormatPageAlign = 1,
    kFormatPageFont = 2,
    kFormatPageBorder = 3,
    kFormatPageProtect = 4,
    kFormatPageCount = 5,
};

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

// The menu command: the sheet over the active sheet's selection and, when
// OK changed something, the "Format Cells" command run through the undo
// history. Does nothing while the workbook or the sheet is protected. The
// sheet opens on `startPage` and leaves there the page it was left on.
void FormatCellsCommand(View& view, uint16_t& startPage);

// The text the Format page lists for a number format of the open workbook:
// "General" for format 0, "Text" for a text format, 1000 (10 for a
// percentage) and its negation joined by "/" for other number formats, and
// the sample moment 23 May 1999 15:45:10 for date/time formats.
std::u16string NumberFormatSampleText(int32_t index);

// The date part of the Date & Time Format dialog: three parts, each one of
// "d", "M", "MMM", "yy", "yyyy" or empty, with a separator text after the
// first and the second.
struct DatePatternParts {
    std::u16string part[3];
    std::u16string separator[2];
};
// Reads a date pattern: each part the longest token its text starts with,
// each separator the one character after a part that is not d, M or y.
DatePatternParts SplitDatePattern(const WCHAR* pattern);
// The parts begin with three different letters; an empty part counts as one
// of them, so at most one may be empty.
bool DatePartsValid(const DatePatternParts& parts);
// part 1, separator 1, part 2, separator 2, part 3; each separator cut to
// 9 characters.
std::u16string JoinDatePattern(const DatePatternParts& parts);
