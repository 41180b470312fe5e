/*
 * Builds, compares, merges and interns packed cell styles and font records. Every style setter
 * goes through SetBits, which replaces one bit field of a word and keeps the word's other bits.
 * MergeStyle and MergeFont copy only the fields whose mask flag is set. DiffStyleMask and
 * DiffFontMask only clear flags, so a mask starts fully set before a selection's cells are
 * compared. InternStyle and InternFont search linearly for an equal entry or append one, and
 * StyleAt and FontAt fall back to entry 0 or a built-in default.
 */
#include "engine/model/style.h"

#include "platform/base/text.h"

namespace {

// The value is shifted first and masked after, so excess bits are dropped rather than spilling
// into neighbouring fields. Example: shift 9, width 7, value 130 gives mask 0xFE00, and only 2<<9
// survives (130 & 127 = 2).
void SetBits(uint16_t& word, int shift, int width, int value) {
    uint16_t mask = uint16_t(((1u << width) - 1) << shift);
    word = uint16_t((word & ~mask) | ((unsigned(value) << shift) & mask));
}

// The lengths are compared before any characters, and at most the 32 stored characters are
// compared.
bool FaceEqual(const FontRec& a, const FontRec& b) {
    if (a.faceLength != b.faceLength) return false;
    int n = a.faceLength > 32 ? 32 : a.faceLength;
    for (int i = 0; i < n; ++i)
        if (a.face[i] != b.face[i]) return false;
    return true;
}

}  // namespace

// Starts from all-zero words, so font, number format, borders and colours other than the pattern
// colour are 0.
void InitCellStyle(CellStyle& s) {
    s = CellStyle{};
    SetStylePattern(s, 1);
    SetStylePatternColor(s, 9);
    SetStyleVAlign(s, 2);
    SetStyleLocked(s, true);
}

// Shifts and widths follow the layout in style.h. The bottom line and its colour share w5 with the
// pattern, not w0 with the other lines.
void SetStyleTopBorder(CellStyle& s, int line) { SetBits(s.w[0], 0, 3, line); }
void SetStyleLeftBorder(CellStyle& s, int line) { SetBits(s.w[0], 3, 3, line); }
void SetStyleRightBorder(CellStyle& s, int line) { SetBits(s.w[0], 6, 3, line); }
void SetStyleBottomBorder(CellStyle& s, int line) { SetBits(s.w[5], 6, 3, line); }
void SetStyleTopBorderColor(CellStyle& s, int color) { SetBits(s.w[0], 9, 7, color); }
void SetStyleBottomBorderColor(CellStyle& s, int color) { SetBits(s.w[5], 9, 7, color); }
void SetStyleLeftBorderColor(CellStyle& s, int color) { SetBits(s.w[6], 0, 7, color); }
void SetStyleRightBorderColor(CellStyle& s, int color) { SetBits(s.w[6], 7, 7, color); }
void SetStyleHAlign(CellStyle& s, int align) { SetBits(s.w[7], 0, 3, align); }
void SetStyleVAlign(CellStyle& s, int align) { SetBits(s.w[7], 4, 3, align); }
void SetStyleWrap(CellStyle& s, bool on) { SetBits(s.w[7], 3, 1, on); }
void SetStyleLocked(CellStyle& s, bool on) { SetBits(s.w[3], 0, 1, on); }
void SetStyleHidden(CellStyle& s, bool on) { SetBits(s.w[3], 1, 1, on); }
void SetStylePattern(CellStyle& s, int pattern) { SetBits(s.w[5], 0, 6, pattern); }
void SetStylePatternColor(CellStyle& s, int color) { SetBits(s.w[4], 0, 7, color); }
void SetStyleBackgroundColor(CellStyle& s, int color) { SetBits(s.w[4], 7, 7, color); }

// Only words 0 to 7 are compared, so a difference in w8 never makes two styles unequal.
bool StylesEqual(const CellStyle& a, const CellStyle& b) {
    for (int i = 0; i < 8; ++i)
        if (a.w[i] != b.w[i]) return false;
    return true;
}

// The first equal entry wins. At kMaxStyles it sets kErrOutOfMemory itself and returns fallback. A
// failed append also returns fallback.
int32_t InternStyle(StyleTable& table, const CellStyle& style, int32_t fallback) {
    for (int32_t i = 0; i < table.size; ++i)
        if (StylesEqual(table[i], style)) return i;
    if (table.size >= kMaxStyles) {
        SetAppError(kErrOutOfMemory);
        return fallback;
    }
    int32_t index = table.size;
    if (!ArraySetAtGrow(table, index, style)) return fallback;
    return index;
}

// Shared words are changed field by field through the setters, but number format and font are
// copied as whole words. The outline and unused flags are never read, and no flag covers the
// background colour. Returns true whatever the mask.
bool MergeStyle(CellStyle& t, const CellStyle& s, const StyleMask& m) {
    const uint32_t* f = m.flags;
    if (f[kMaskNumberFormat]) t.w[1] = s.w[1];
    if (f[kMaskTopBorder]) SetStyleTopBorder(t, StyleTopBorder(s));
    if (f[kMaskLeftBorder]) SetStyleLeftBorder(t, StyleLeftBorder(s));
    if (f[kMaskBottomBorder]) SetStyleBottomBorder(t, StyleBottomBorder(s));
    if (f[kMaskRightBorder]) SetStyleRightBorder(t, StyleRightBorder(s));
    if (f[kMaskTopBorderColor]) SetStyleTopBorderColor(t, StyleTopBorderColor(s));
    if (f[kMaskLeftBorderColor]) SetStyleLeftBorderColor(t, StyleLeftBorderColor(s));
    if (f[kMaskBottomBorderColor]) SetStyleBottomBorderColor(t, StyleBottomBorderColor(s));
    if (f[kMaskRightBorderColor]) SetStyleRightBorderColor(t, StyleRightBorderColor(s));
    if (f[kMaskPatternColor]) SetStylePatternColor(t, StylePatternColor(s));
    if (f[kMaskPattern]) SetStylePattern(t, StylePattern(s));
    if (f[kMaskHAlign]) SetStyleHAlign(t, StyleHAlign(s));
    if (f[kMaskVAlign]) SetStyleVAlign(t, StyleVAlign(s));
    if (f[kMaskWrap]) SetStyleWrap(t, StyleWrap(s));
    if (f[kMaskLocked]) SetStyleLocked(t, StyleLocked(s));
    if (f[kMaskHidden]) SetStyleHidden(t, StyleHidden(s));
    if (f[kMaskFont]) t.w[2] = s.w[2];
    return true;
}

// Run against the first cell for each other cell of a selection, it leaves set only the fields
// that every compared pair shares.
void DiffStyleMask(const CellStyle& a, const CellStyle& b, StyleMask& m) {
    uint32_t* f = m.flags;
    if (a.w[1] != b.w[1]) f[kMaskNumberFormat] = 0;
    if (StyleTopBorder(a) != StyleTopBorder(b)) f[kMaskTopBorder] = 0;
    if (StyleLeftBorder(a) != StyleLeftBorder(b)) f[kMaskLeftBorder] = 0;
    if (StyleBottomBorder(a) != StyleBottomBorder(b)) f[kMaskBottomBorder] = 0;
    if (StyleRightBorder(a) != StyleRightBorder(b)) f[kMaskRightBorder] = 0;
    if (StylePatternColor(a) != StylePatternColor(b)) f[kMaskPatternColor] = 0;
    if (StylePattern(a) != StylePattern(b)) f[kMaskPattern] = 0;
    if (StyleHAlign(a) != StyleHAlign(b)) f[kMaskHAlign] = 0;
    if (StyleVAlign(a) != StyleVAlign(b)) f[kMaskVAlign] = 0;
    if (StyleWrap(a) != StyleWrap(b)) f[kMaskWrap] = 0;
    if (StyleLocked(a) != StyleLocked(b)) f[kMaskLocked] = 0;
    if (StyleHidden(a) != StyleHidden(b)) f[kMaskHidden] = 0;
    if (a.w[2] != b.w[2]) f[kMaskFont] = 0;
}

// kMaskOutline names a drawing request, not a style field, so an all-set mask does not ask for it.
void SetStyleMaskAll(StyleMask& m) {
    for (int i = 0; i < kStyleMaskFlags; ++i) m.flags[i] = 1;
    m.flags[kMaskOutline] = 0;
}

void ClearStyleMask(StyleMask& m) {
    for (int i = 0; i < kStyleMaskFlags; ++i) m.flags[i] = 0;
}

// Any index outside the table, negative ones included, yields entry 0. Only an empty table reaches
// the built-in default, which is built once on first use.
const CellStyle& StyleAt(const StyleTable& table, int32_t index) {
    if (table.InRange(index)) return table[index];
    if (table.size > 0) return table[0];
    static const CellStyle kDefault = [] {
        CellStyle s;
        SetStyleLocked(s, true);
        SetStylePatternColor(s, 64);
        SetStyleBackgroundColor(s, 65);
        SetStyleVAlign(s, 2);
        return s;
    }();
    return kDefault;
}

// The face goes through SetFontFace so that faceLength matches it. A height of 200 twips is 10
// points.
void InitFontRec(FontRec& f) {
    f = FontRec{};
    f.height = 200;
    f.color = 8;
    f.weight = 400;
    f.pitchAndFamily = 0x22;
    f.charSet = 1;
    SetFontFace(f, u"Tahoma");
}

// Copies at most 31 characters and zero-fills the rest, so the face stays terminated. A
// 40-character name keeps its first 31, and a null face gives length 0.
void SetFontFace(FontRec& f, const WCHAR* face) {
    int n = 0;
    for (; face && face[n] && n < 31; ++n) f.face[n] = face[n];
    for (int i = n; i < 32; ++i) f.face[i] = 0;
    f.faceLength = uint8_t(n);
}

void SetFontItalic(FontRec& f, bool on) {
    f.attributes = uint16_t(on ? (f.attributes | kFontItalic) : (f.attributes & ~kFontItalic));
}

// Neither reserved nor savedIndex is compared, so fonts that differ only there intern to one
// entry.
bool FontsEqual(const FontRec& a, const FontRec& b) {
    return a.height == b.height && a.weight == b.weight && a.attributes == b.attributes && a.color == b.color &&
           a.underline == b.underline && a.pitchAndFamily == b.pitchAndFamily && a.charSet == b.charSet &&
           FaceEqual(a, b);
}

// The same search-or-append as InternStyle, bounded by kMaxFonts.
int32_t InternFont(FontTable& table, const FontRec& font, int32_t fallback) {
    for (int32_t i = 0; i < table.size; ++i)
        if (FontsEqual(table[i], font)) return i;
    if (table.size >= kMaxFonts) {
        SetAppError(kErrOutOfMemory);
        return fallback;
    }
    int32_t index = table.size;
    if (!ArraySetAtGrow(table, index, font)) return fallback;
    return index;
}

// Unlike MergeStyle, it reports whether t changed. It also normalises what it copies: weight to
// 700 or 400, underline to 0 or 1, and height down to whole points. Example: s.height 245 against
// t.height 200 gives 12 against 10 points, so t.height becomes 240. Weights 600 and 400 both count
// as not bold, so nothing changes.
bool MergeFont(FontRec& t, const FontRec& s, const FontMask& m) {
    bool changed = false;
    if (m.flags[kFontMaskBold] && (t.weight == 700) != (s.weight == 700)) {
        t.weight = s.weight == 700 ? 700 : 400;
        changed = true;
    }
    if (m.flags[kFontMaskItalic] && (t.attributes & kFontItalic) != (s.attributes & kFontItalic)) {
        t.attributes = uint16_t((t.attributes & ~kFontItalic) | (s.attributes & kFontItalic));
        changed = true;
    }
    if (m.flags[kFontMaskUnderline] && (t.underline != 0) != (s.underline != 0)) {
        t.underline = s.underline != 0 ? 1 : 0;
        changed = true;
    }
    if (m.flags[kFontMaskSize] && t.height / 20 != s.height / 20) {
        t.height = uint16_t(20 * (s.height / 20));
        changed = true;
    }
    if (m.flags[kFontMaskColor] && t.color != s.color) {
        t.color = s.color;
        changed = true;
    }
    // Face, pitch-and-family and charset move together, so the copied face always keeps the
    // character set it came with.
    if (m.flags[kFontMaskFace] &&
        (!FaceEqual(t, s) || t.pitchAndFamily != s.pitchAndFamily || t.charSet != s.charSet)) {
        for (int i = 0; i < 32; ++i) t.face[i] = s.face[i];
        t.faceLength = s.faceLength;
        t.pitchAndFamily = s.pitchAndFamily;
        t.charSet = s.charSet;
        changed = true;
    }
    return changed;
}

// It compares the same normalised views MergeFont uses. So 200 and 210 twips are one size (both 10
// points), and weights 400 and 600 are both not bold.
void DiffFontMask(const FontRec& a, const FontRec& b, FontMask& m) {
    if ((a.weight == 700) != (b.weight == 700)) m.flags[kFontMaskBold] = 0;
    if ((a.attributes & kFontItalic) != (b.attributes & kFontItalic)) m.flags[kFontMaskItalic] = 0;
    if ((a.underline != 0) != (b.underline != 0)) m.flags[kFontMaskUnderline] = 0;
    if (a.height / 20 != b.height / 20) m.flags[kFontMaskSize] = 0;
    if (a.color != b.color) m.flags[kFontMaskColor] = 0;
    if (!FaceEqual(a, b)) m.flags[kFontMaskFace] = 0;
}

// Unlike SetStyleMaskAll, it leaves no flag out.
void SetFontMaskAll(FontMask& m) {
    for (auto& f : m.flags) f = 1;
}

void ClearFontMask(FontMask& m) {
    for (auto& f : m.flags) f = 0;
}

// The same fallback order as StyleAt. The default is InitFontRec's font with automatic colour and
// pitch-and-family 0.
const FontRec& FontAt(const FontTable& table, int32_t index) {
    if (table.InRange(index)) return table[index];
    if (table.size > 0) return table[0];
    static const FontRec kDefault = [] {
        FontRec f;
        InitFontRec(f);
        f.color = kAutomaticColor;
        f.pitchAndFamily = 0;
        return f;
    }();
    return kDefault;
}

// Height uses integer division, so 200 twips gives 14. Pitch and family are set to the fixed byte,
// not f's. The face copy stops at 31 characters or the first zero, and because out was zeroed
// first, lfFaceName stays terminated.
void FontToLogFont(const FontRec& f, CellLogFont& out) {
    out = CellLogFont{};
    out.lfHeight = f.height / 14;
    out.lfWeight = f.weight;
    out.lfItalic = (f.attributes & kFontItalic) ? 1 : 0;
    out.lfUnderline = f.underline != 0 ? 1 : 0;
    out.lfStrikeOut = (f.attributes & kFontStrikeOut) ? 1 : 0;
    out.lfCharSet = f.charSet;
    out.lfPitchAndFamily = 0x22;
    int n = f.faceLength > 31 ? 31 : f.faceLength;
    for (int i = 0; i < n && f.face[i]; ++i) out.lfFaceName[i] = f.face[i];
}

// The face is copied into the zeroed array, so it stays terminated without an explicit terminator.
void DefaultLogFont(CellLogFont& out) {
    out = CellLogFont{};
    out.lfHeight = 210;
    out.lfWeight = 400;
    out.lfCharSet = 1;
    out.lfPitchAndFamily = 0x22;
    const char16_t* face = u"Tahoma";
    for (int i = 0; face[i]; ++i) out.lfFaceName[i] = face[i];
}
