// Cell styles and fonts: the style record with its bit fields, the font
// record, the two change masks, and the operations that build, compare, merge
// and intern them. Cells, rows and columns hold a style index into the
// workbook's style table; a style holds a font index and a number-format index.
#pragma once
#include <cstdint>

#include "engine/model/array.h"
#include "platform/base/types.h"

// Nine u16 words; w8 is scratch for the file writers and never counts.
//   w0: 0-2 top line, 3-5 left line, 6-8 right line, 9-15 top colour
//   w1: number format    w2: font    w3: bit 0 locked, bit 1 hidden
//   w4: 0-6 pattern colour, 7-13 background colour
//   w5: 0-5 pattern, 6-8 bottom line, 9-15 bottom colour
//   w6: 0-6 left colour, 7-13 right colour
//   w7: 0-2 horizontal alignment, 3 wrap, 4-6 vertical alignment
struct CellStyle {
    uint16_t w[9] = {};
};

// One flag per field: changed (when merging) or equal in every cell (when
// reading a selection's format).
enum StyleMaskFlag {
    kMaskNumberFormat = 0,
    kMaskTopBorder = 1,
    kMaskLeftBorder = 2,
    kMaskBottomBorder = 3,
    kMaskRightBorder = 4,
    kMaskOutline = 5,  // draw a thin border around the range; not a style field
    kMaskTopBorderColor = 6,
    kMaskLeftBorderColor = 7,
    kMaskBottomBorderColor = 8,
    kMaskRightBorderColor = 9,
    kMaskPatternColor = 10,
    kMaskUnused = 11,
    kMaskPattern = 12,
    kMaskHAlign = 13,
    kMaskVAlign = 14,
    kMaskWrap = 15,
    kMaskLocked = 16,
    kMaskHidden = 17,
    kMaskFont = 18,
    kStyleMaskFlags = 19,
};

struct StyleMask {
    uint32_t flags[kStyleMaskFlags] = {};
    uint16_t extra = 0;  // carried with the mask, not interpreted here
};

struct FontRec {
    uint8_t reserved = 0;  // carried to and from the font records of files
    uint8_t underline = 0;
    uint16_t attributes = 0;  // bit 1 italic, bit 3 strike-out
    uint16_t height = 0;      // twips
    uint16_t color = 0;       // 0x7FFF automatic
    uint16_t weight = 0;      // 400 normal, 700 bold
    uint8_t pitchAndFamily = 0;
    uint8_t charSet = 0;
    WCHAR face[32] = {};
    uint8_t faceLength = 0;
    uint16_t savedIndex = 0;  // scratch for the file writers
};

constexpr uint16_t kFontItalic = 0x0002;
constexpr uint16_t kFontStrikeOut = 0x0008;
constexpr uint16_t kAutomaticColor = 0x7FFF;

enum FontMaskFlag {
    kFontMaskBold = 0,
    kFontMaskItalic = 1,
    kFontMaskUnderline = 2,
    kFontMaskSize = 3,
    kFontMaskColor = 4,
    kFontMaskFace = 5,
    kFontMaskFlags = 6,
};

struct FontMask {
    uint32_t flags[kFontMaskFlags] = {};
};

// A logical font as the drawing code creates it (the fields of the platform's
// LOGFONT; the application copies it over).
struct CellLogFont {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    WCHAR lfFaceName[32] = {};
};

using StyleTable = TypedArray<CellStyle>;
using FontTable = TypedArray<FontRec>;

inline bool StyleArraySetAtGrow(StyleTable& a, int32_t i, const CellStyle& s) { return ArraySetAtGrow(a, i, s); }
inline bool RecordArraySetAtGrow(FontTable& a, int32_t i, const FontRec& f) { return ArraySetAtGrow(a, i, f); }

// The style table holds at most this many styles: a cell's style index is i16.
constexpr int32_t kMaxStyles = 32767;
constexpr int32_t kMaxFonts = 65535;

// Styles.
void InitCellStyle(CellStyle& s);
void SetStyleTopBorder(CellStyle& s, int line);
void SetStyleLeftBorder(CellStyle& s, int line);
void SetStyleBottomBorder(CellStyle& s, int line);
void SetStyleRightBorder(CellStyle& s, int line);
void SetStyleTopBorderColor(CellStyle& s, int color);
void SetStyleLeftBorderColor(CellStyle& s, int color);
void SetStyleBottomBorderColor(CellStyle& s, int color);
void SetStyleRightBorderColor(CellStyle& s, int color);
void SetStyleHAlign(CellStyle& s, int align);
void SetStyleVAlign(CellStyle& s, int align);
void SetStyleLocked(CellStyle& s, bool on);
void SetStyleWrap(CellStyle& s, bool on);
void SetStyleHidden(CellStyle& s, bool on);
void SetStylePattern(CellStyle& s, int pattern);
void SetStylePatternColor(CellStyle& s, int color);
void SetStyleBackgroundColor(CellStyle& s, int color);

// Field reads.
inline int StyleTopBorder(const CellStyle& s) { return s.w[0] & 7; }
inline int StyleLeftBorder(const CellStyle& s) { return (s.w[0] >> 3) & 7; }
inline int StyleRightBorder(const CellStyle& s) { return (s.w[0] >> 6) & 7; }
inline int StyleTopBorderColor(const CellStyle& s) { return s.w[0] >> 9; }
inline int StyleNumberFormat(const CellStyle& s) { return s.w[1]; }
inline int StyleFont(const CellStyle& s) { return s.w[2]; }
inline bool StyleLocked(const CellStyle& s) { return s.w[3] & 1; }
inline bool StyleHidden(const CellStyle& s) { return s.w[3] & 2; }
inline int StylePatternColor(const CellStyle& s) { return s.w[4] & 0x7F; }
inline int StyleBackgroundColor(const CellStyle& s) { return (s.w[4] >> 7) & 0x7F; }
inline int StylePattern(const CellStyle& s) { return s.w[5] & 0x3F; }
inline int StyleBottomBorder(const CellStyle& s) { return (s.w[5] >> 6) & 7; }
inline int StyleBottomBorderColor(const CellStyle& s) { return s.w[5] >> 9; }
inline int StyleLeftBorderColor(const CellStyle& s) { return s.w[6] & 0x7F; }
inline int StyleRightBorderColor(const CellStyle& s) { return (s.w[6] >> 7) & 0x7F; }
// Horizontal alignments (StyleHAlign), as files store them.
enum HorizontalAlignment : int {
    kAlignGeneral = 0,
    kAlignLeft = 1,
    kAlignCenter = 2,
    kAlignRight = 3,
    kAlignFill = 4,
    kAlignJustify = 5,
    kAlignCenterAcross = 6,
};
inline int StyleHAlign(const CellStyle& s) { return s.w[7] & 7; }
inline bool StyleWrap(const CellStyle& s) { return s.w[7] & 8; }
inline int StyleVAlign(const CellStyle& s) { return (s.w[7] >> 4) & 7; }

bool StylesEqual(const CellStyle& a, const CellStyle& b);
// The index of the first equal style, else the style appended. When it cannot
// be appended (memory, or the table is full: kErrOutOfMemory), `fallback` is returned.
int32_t InternStyle(StyleTable& table, const CellStyle& style, int32_t fallback = 0);
bool MergeStyle(CellStyle& target, const CellStyle& source, const StyleMask& mask);
void DiffStyleMask(const CellStyle& a, const CellStyle& b, StyleMask& mask);
void SetStyleMaskAll(StyleMask& mask);
void ClearStyleMask(StyleMask& mask);
// Entry `index` of the table, entry 0 for an index outside it (and the
// default style when the table is empty).
const CellStyle& StyleAt(const StyleTable& table, int32_t index);

// Fonts.
void InitFontRec(FontRec& f);
void SetFontFace(FontRec& f, const WCHAR* face);
void SetFontItalic(FontRec& f, bool on);
bool FontsEqual(const FontRec& a, const FontRec& b);
int32_t InternFont(FontTable& table, const FontRec& font, int32_t fallback = 0);
bool MergeFont(FontRec& target, const FontRec& source, const FontMask& mask);
void DiffFontMask(const FontRec& a, const FontRec& b, FontMask& mask);
void SetFontMaskAll(FontMask& mask);
void ClearFontMask(FontMask& mask);
const FontRec& FontAt(const FontTable& table, int32_t index);
void FontToLogFont(const FontRec& f, CellLogFont& out);
void DefaultLogFont(CellLogFont& out);
