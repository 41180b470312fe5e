// Format Cells' state: read from the selection's common format, compared,
// and turned into the engine's format change.
#include "sheetapp/dialogs/formatcells_state.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "platform/user/control_defs.h"

namespace {

// The palette index of each position of the colour list.
constexpr int kColorPalette[kColorListSize] = {8, 9, 22, 23, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

// Palette indices that are the first two entries of kColorPalette, that is, colour-list positions
// 0 and 1.
constexpr int kBlack = 8, kWhite = 9;
// The automatic fill colour of the default style (not a palette entry).
constexpr int kAutomaticFill = 64;
// Border colour of a line drawn where there was none: automatic.
constexpr int kAutomaticBorder = 64;
constexpr int kThinLine = 1;
constexpr int kPatternNone = 0, kPatternSolid = 1;
constexpr uint16_t kBoldWeight = 700, kNormalWeight = 400;

// Turns a style bit into the state's 1 or 0.
int32_t Flag(bool on) { return on ? 1 : 0; }

// One border side: its line and colour as the style holds them, and the
// setters and mask flags that change them.
struct BorderSide {
    // The state field for this side, so ApplyBorders and ReadSelectionFormat can loop over all
    // four sides alike.
    int32_t FormatPageState::*field;
    int (*line)(const CellStyle&);
    int (*color)(const CellStyle&);
    void (*setLine)(CellStyle&, int);
    void (*setColor)(CellStyle&, int);
    StyleMaskFlag lineFlag, colorFlag;
};
const BorderSide kSides[] = {
    {&FormatPageState::left, StyleLeftBorder, StyleLeftBorderColor, SetStyleLeftBorder, SetStyleLeftBorderColor,
     kMaskLeftBorder, kMaskLeftBorderColor},
    {&FormatPageState::right, StyleRightBorder, StyleRightBorderColor, SetStyleRightBorder, SetStyleRightBorderColor,
     kMaskRightBorder, kMaskRightBorderColor},
    {&FormatPageState::top, StyleTopBorder, StyleTopBorderColor, SetStyleTopBorder, SetStyleTopBorderColor,
     kMaskTopBorder, kMaskTopBorderColor},
    {&FormatPageState::bottom, StyleBottomBorder, StyleBottomBorderColor, SetStyleBottomBorder,
     SetStyleBottomBorderColor, kMaskBottomBorder, kMaskBottomBorderColor},
};

// The fields compared by FormatStateChanged, all but the face.
constexpr int32_t FormatPageState::*kIntFields[] = {
    &FormatPageState::numberFormat, &FormatPageState::horizontal, &FormatPageState::vertical,  &FormatPageState::wrap,
    &FormatPageState::size,         &FormatPageState::color,      &FormatPageState::backColor, &FormatPageState::bold,
    &FormatPageState::italic,       &FormatPageState::underline,  &FormatPageState::left,      &FormatPageState::right,
    &FormatPageState::top,          &FormatPageState::bottom,     &FormatPageState::outline,   &FormatPageState::locked,
    &FormatPageState::hidden,
};

// Codes 0 to 3 are their own list items, and center-across maps to kCenterSelectionItem; any other
// code gives -1, so the list shows no selection.
int HorizontalItem(int code) {
    if (code >= 0 && code <= 3) return code;
    if (code == kAlignCenterAcross) return kCenterSelectionItem;
    return -1;  // fill and justify have no item
}

void ApplyBorders(const CellStyle& base, const FormatPageState& s, FormatChange& c, bool& any) {
    for (const BorderSide& side : kSides) {
        const int32_t on = s.*side.field;
        if (on == -1) continue;
        const int before = side.line(base);
        // Checking keeps an existing line style and draws a thin line where there was none;
        // unchecking removes the line. Example: before 0 and on 1 gives kThinLine with automatic
        // colour; before 2 and on 1 keeps 2.
        const int after = on ? (before ? before : kThinLine) : 0;
        side.setLine(c.style, after);
        // A kept line keeps the colour that c.style copied from the start style.
        if (after == 0) side.setColor(c.style, 0);
        else if (before == 0) side.setColor(c.style, kAutomaticBorder);
        // Both flags are set even when only the line changed, so the colour in c.style is applied
        // along with it.
        c.styleMask.flags[side.lineFlag] = 1;
        c.styleMask.flags[side.colorFlag] = 1;
        any = true;
    }
}

// The font fields; true when any was applied.
bool ApplyFont(const FormatCellsStart& start, const FormatPageState& s, FormatChange& c) {
    FontRec& f = c.font;
    FontMask& m = c.fontMask;
    // An empty face leaves the font's face, character set and pitch untouched.
    if (s.face[0]) {
        SetFontFace(f, s.face);
        f.charSet = s.charSet;
        f.pitchAndFamily = s.pitchAndFamily;
        m.flags[kFontMaskFace] = 1;
    }
    if (s.size != -1) {
        // Points to twentieths of a point, so 10 points gives height 200; this inverts the /20 in
        // ReadSelectionFormat.
        f.height = uint16_t(s.size * 20);
        m.flags[kFontMaskSize] = 1;
    }
    if (s.color != -1) {
        const int palette = ColorIndexToPalette(s.color);
        // Black is written as automatic unless the selection's font was explicitly black, which
        // undoes ReadSelectionFormat showing automatic as position 0.
        f.color = uint16_t(palette == kBlack && !start.explicitBlack ? kAutomaticColor : palette);
        m.flags[kFontMaskColor] = 1;
    }
    if (s.bold != -1) {
        f.weight = s.bold ? kBoldWeight : kNormalWeight;
        m.flags[kFontMaskBold] = 1;
    }
    if (s.italic != -1) {
        SetFontItalic(f, s.italic != 0);
        m.flags[kFontMaskItalic] = 1;
    }
    if (s.underline != -1) {
        f.underline = s.underline ? 1 : 0;
        m.flags[kFontMaskUnderline] = 1;
    }
    // This depends on BuildFormatChange clearing the font mask first.
    for (uint32_t flag : m.flags)
        if (flag) return true;
    return false;
}

}  // namespace

int ColorIndexToPalette(int position) {
    // An out-of-range position, -1 included, maps to black.
    return position >= 0 && position < kColorListSize ? kColorPalette[position] : kBlack;
}

int PaletteToColorIndex(int palette) {
    for (int i = 0; i < kColorListSize; ++i)
        if (kColorPalette[i] == palette) return i;
    // A palette entry not in the list gives -1, and the combo then shows no colour selected.
    return -1;
}

UINT TriStateToCheck(int32_t value) {
    if (value == -1) return BST_INDETERMINATE;
    return value ? BST_CHECKED : BST_UNCHECKED;
}

int32_t CheckToTriState(UINT check) {
    if (check == BST_CHECKED) return 1;
    if (check == BST_UNCHECKED) return 0;
    return -1;
}

// The face compares as text up to its NUL; charSet and pitchAndFamily count as changes too.
bool FormatStateChanged(const FormatPageState& before, const FormatPageState& after) {
    for (auto field : kIntFields)
        if (before.*field != after.*field) return true;
    return std::u16string_view(before.face) != std::u16string_view(after.face) || before.charSet != after.charSet ||
           before.pitchAndFamily != after.pitchAndFamily;
}

FormatCellsStart ReadSelectionFormat(const Worksheet& sheet) {
    FormatCellsStart start;
    StyleMask sm;
    FontMask fm;
    // The flags in sm and fm mark the attributes that all the selected cells share; a field whose
    // flag is clear keeps its initial value in start.state.
    SheetGetSelectionFormat(sheet, start.style, sm, start.font, fm);
    const CellStyle& st = start.style;
    const FontRec& f = start.font;
    FormatPageState& s = start.state;
    if (sm.flags[kMaskNumberFormat]) s.numberFormat = StyleNumberFormat(st);
    if (sm.flags[kMaskHAlign]) s.horizontal = HorizontalItem(StyleHAlign(st));
    if (sm.flags[kMaskVAlign]) s.vertical = StyleVAlign(st);
    if (sm.flags[kMaskWrap]) s.wrap = Flag(StyleWrap(st));
    if (fm.flags[kFontMaskFace]) {
        // find returns npos when there is no NUL within kFaceMax, so min caps the copy at kFaceMax
        // - 1 and leaves room for the terminator.
        const size_t n = std::min<size_t>(std::u16string_view(f.face, kFaceMax).find(u'\0'), kFaceMax - 1);
        std::memcpy(s.face, f.face, n * sizeof(WCHAR));
        s.face[n] = 0;
        s.charSet = f.charSet;
        s.pitchAndFamily = f.pitchAndFamily;
    }
    // Integer division truncates, so 230 twentieths gives 11 points.
    if (fm.flags[kFontMaskSize]) s.size = f.height / 20;
    if (fm.flags[kFontMaskColor]) {
        // Automatic shows as position 0; explicitBlack records a font that really was black, so
        // BuildFormatChange writes black rather than automatic.
        s.color = f.color == kAutomaticColor ? 0 : PaletteToColorIndex(f.color);
        start.explicitBlack = f.color == kBlack;
    }
    if (sm.flags[kMaskPatternColor]) {
        const int fill = StylePatternColor(st);
        // Automatic fill shows as white, and explicitWhite tells the two apart on the way back.
        s.backColor = fill == kAutomaticFill ? PaletteToColorIndex(kWhite) : PaletteToColorIndex(fill);
        start.explicitWhite = fill == kWhite;
    }
    if (fm.flags[kFontMaskBold]) s.bold = Flag(f.weight == kBoldWeight);
    if (fm.flags[kFontMaskItalic]) s.italic = Flag(f.attributes & kFontItalic);
    if (fm.flags[kFontMaskUnderline]) s.underline = Flag(f.underline != 0);
    for (const BorderSide& side : kSides)
        if (sm.flags[side.lineFlag]) s.*side.field = Flag(side.line(st) != 0);
    if (sm.flags[kMaskLocked]) s.locked = Flag(StyleLocked(st));
    if (sm.flags[kMaskHidden]) s.hidden = Flag(StyleHidden(st));
    return start;
}

bool BuildFormatChange(const FormatCellsStart& start, const FormatPageState& s, FormatChange& c) {
    // The change starts from the selection's common style and font, and only the masked fields are
    // applied.
    c.style = start.style;
    c.font = start.font;
    ClearStyleMask(c.styleMask);
    ClearFontMask(c.fontMask);
    StyleMask& m = c.styleMask;
    bool any = false;
    if (s.numberFormat != -1) {
        c.style.w[1] = uint16_t(s.numberFormat);
        m.flags[kMaskNumberFormat] = 1;
        any = true;
    }
    if (s.horizontal != -1) {
        // kCenterSelectionItem maps back to kAlignCenterAcross; the other items are the alignment
        // codes themselves.
        SetStyleHAlign(c.style, s.horizontal == kCenterSelectionItem ? kAlignCenterAcross : s.horizontal);
        m.flags[kMaskHAlign] = 1;
        any = true;
    }
    if (s.vertical != -1) {
        SetStyleVAlign(c.style, s.vertical);
        m.flags[kMaskVAlign] = 1;
        any = true;
    }
    if (s.wrap != -1) {
        SetStyleWrap(c.style, s.wrap != 0);
        m.flags[kMaskWrap] = 1;
        any = true;
    }
    if (ApplyFont(start, s, c)) {
        m.flags[kMaskFont] = 1;
        any = true;
    }
    if (s.backColor != -1) {
        int fill = ColorIndexToPalette(s.backColor);
        // White becomes automatic fill unless the selection was explicitly white.
        if (fill == kWhite && !start.explicitWhite) fill = kAutomaticFill;
        SetStylePatternColor(c.style, fill);
        const int pattern = StylePattern(c.style);
        // A real colour needs a pattern to show, so a patternless cell gets a solid one; automatic
        // fill removes any pattern. The pattern flag is set in both cases.
        if (fill != kAutomaticFill && pattern == kPatternNone) SetStylePattern(c.style, kPatternSolid);
        if (fill == kAutomaticFill && pattern != kPatternNone) SetStylePattern(c.style, kPatternNone);
        m.flags[kMaskPatternColor] = 1;
        m.flags[kMaskPattern] = 1;
        any = true;
    }
    ApplyBorders(start.style, s, c, any);
    // Outline is applied only when its box was last clicked on; 0 and the initial value add
    // nothing.
    if (s.outline == 1) {
        m.flags[kMaskOutline] = 1;
        any = true;
    }
    if (s.locked != -1) {
        SetStyleLocked(c.style, s.locked != 0);
        m.flags[kMaskLocked] = 1;
        any = true;
    }
    if (s.hidden != -1) {
        SetStyleHidden(c.style, s.hidden != 0);
        m.flags[kMaskHidden] = 1;
        any = true;
    }
    // False when no field was set, so the caller has nothing to apply.
    return any;
}
