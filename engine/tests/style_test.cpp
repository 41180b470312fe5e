/*
 * Exercises the packed CellStyle words and font records: each setter must touch only its own bits,
 * defaults come from InitCellStyle and InitFontRec, and interning maps equal records to one table
 * index. When interning runs out of memory or reaches kMaxStyles, it hands back the caller's
 * fallback index and leaves an error pending. Masked merges and diffs, fallback lookups for bad
 * indices, and conversion of a font to a log font are checked too.
 */
#include <string>

#include "engine/model/style.h"
#include "engine_fixture.h"

using StyleTest = EngineTest;

// The left border is a three-bit field at bits 3 to 5 of word 0, so 7 gives 7 << 3 = 0x0038; on an
// all-ones word it changes nothing.
TEST_F(StyleTest, BorderSettersChangeOnlyTheirBits) {
    CellStyle s;
    s.w[0] = 0xFFFF;
    SetStyleLeftBorder(s, 7);
    EXPECT_EQ(s.w[0], 0xFFFF);
    s.w[0] = 0;
    SetStyleLeftBorder(s, 7);
    EXPECT_EQ(s.w[0], 0x0038);

    struct Case {
        void (*set)(CellStyle&, int);
        int word;
        int value;
        uint16_t bits;
    } cases[] = {
        {SetStyleTopBorder, 0, 7, 0x0007},
        {SetStyleRightBorder, 0, 7, 0x01C0},
        {SetStyleTopBorderColor, 0, 127, 0xFE00},
        {SetStyleBottomBorder, 5, 7, 0x01C0},
        {SetStyleBottomBorderColor, 5, 127, 0xFE00},
        {SetStyleLeftBorderColor, 6, 127, 0x007F},
        {SetStyleRightBorderColor, 6, 127, 0x3F80},
        {SetStylePattern, 5, 63, 0x003F},
        {SetStylePatternColor, 4, 127, 0x007F},
        {SetStyleHAlign, 7, 7, 0x0007},
        {SetStyleVAlign, 7, 7, 0x0070},
    };
    // Each setter is tried twice. With its full value on a zeroed style, exactly its field's bits
    // must be set. With 0 on an all-ones style, exactly those bits must be cleared, and the other
    // words of the nine must stay 0xFFFF.
    for (const Case& c : cases) {
        CellStyle z, f;
        for (auto& w : f.w) w = 0xFFFF;
        c.set(z, c.value);
        EXPECT_EQ(z.w[c.word], c.bits) << c.word;
        c.set(f, 0);
        EXPECT_EQ(f.w[c.word], uint16_t(~c.bits)) << c.word;
        for (int i = 0; i < 9; ++i)
            if (i != c.word) {
                EXPECT_EQ(f.w[i], 0xFFFF);
            }
    }
    // Values wider than the field do not spill into neighbours.
    CellStyle w;
    // 0xFFF is cut to the seven-bit field before the shift: 0x7F << 7 = 0x3F80, and the bits above
    // it stay clear.
    SetStyleRightBorderColor(w, 0xFFF);
    EXPECT_EQ(w.w[6], 0x3F80);
}

TEST_F(StyleTest, InitCellStyle) {
    CellStyle s;
    InitCellStyle(s);
    EXPECT_TRUE(StyleLocked(s));
    EXPECT_EQ(StylePattern(s), 1);
    EXPECT_EQ(StylePatternColor(s), 9);
    EXPECT_EQ(StyleVAlign(s), 2);
    EXPECT_EQ(StyleHAlign(s), 0);
    EXPECT_EQ(StyleFont(s), 0);
}

// Only the first eight words decide equality: a style differing only in w[8] finds entry 0, while
// one flipped bit in w[7] makes a second entry.
TEST_F(StyleTest, InterningIgnoresTheNinthWord) {
    StyleTable table;
    CellStyle a, b;
    InitCellStyle(a);
    b = a;
    b.w[8] = 77;
    EXPECT_EQ(InternStyle(table, a), 0);
    EXPECT_EQ(InternStyle(table, b), 0);
    b.w[7] ^= 0x8000;  // unnamed bits count
    EXPECT_EQ(InternStyle(table, b), 1);
    ArrayFree(table);
}

// Five distinct styles fill a capacity of 5. With the next allocation failing, InternStyle returns
// the fallback index 2 given by the caller, leaves kErrOutOfMemory pending and adds nothing.
TEST_F(StyleTest, InterningFailureKeepsTheSourceIndex) {
    StyleTable table;
    CellStyle s;
    for (int i = 0; i < 5; ++i) {
        s.w[1] = uint16_t(i);
        InternStyle(table, s);
    }
    ASSERT_EQ(table.capacity, 5);  // the next style needs a new block
    FailNthAllocation(1);
    s.w[1] = 99;
    EXPECT_EQ(InternStyle(table, s, 2), 2);
    EXPECT_EQ(AppErrorPending(), kErrOutOfMemory);
    EXPECT_EQ(table.size, 5);
    ArrayFree(table);
}

// Every entry is made distinct by splitting i over w[0] and w[1]. A new style on a table already
// at kMaxStyles is refused as if memory had run out: fallback index, pending error, size
// unchanged.
TEST_F(StyleTest, TheStyleTableStopsAtTheLargestIndex) {
    StyleTable table;
    ArraySetSize(table, kMaxStyles);
    for (int32_t i = 0; i < kMaxStyles; ++i) {
        table[i].w[0] = uint16_t(i);
        table[i].w[1] = uint16_t(i >> 16);
    }
    CellStyle s;
    s.w[1] = 5;
    EXPECT_EQ(InternStyle(table, s, 3), 3);
    EXPECT_EQ(table.size, kMaxStyles);
    EXPECT_EQ(AppErrorPending(), kErrOutOfMemory);
    ArrayFree(table);
}

// An index outside the table, negative or too large, yields entry 0. On an empty table it yields
// the default style, which is locked; an empty font table likewise gives a 200-twip font.
TEST_F(StyleTest, LookupsFallBackToEntryZero) {
    StyleTable styles;
    EXPECT_TRUE(StyleLocked(StyleAt(styles, 5)));
    CellStyle s;
    s.w[1] = 4;
    InternStyle(styles, s);
    EXPECT_EQ(StyleAt(styles, -1).w[1], 4);
    EXPECT_EQ(StyleAt(styles, 1).w[1], 4);
    FontTable fonts;
    EXPECT_EQ(FontAt(fonts, 3).height, 200);
    ArrayFree(styles);
}

// MergeStyle copies only the fields whose mask flag is set and returns true when the target
// changed. Here that is the number format held in w[1] and the top border; the horizontal
// alignment and the border colour keep the target's values.
TEST_F(StyleTest, MergeAndDiffStyles) {
    CellStyle target, source;
    InitCellStyle(target);
    source.w[1] = 7;
    SetStyleHAlign(source, 3);
    SetStyleTopBorder(source, 2);
    SetStyleTopBorderColor(source, 10);
    StyleMask mask;
    mask.flags[kMaskNumberFormat] = 1;
    mask.flags[kMaskTopBorder] = 1;
    mask.flags[kMaskOutline] = 1;
    EXPECT_TRUE(MergeStyle(target, source, mask));
    EXPECT_EQ(StyleNumberFormat(target), 7);
    EXPECT_EQ(StyleTopBorder(target), 2);
    EXPECT_EQ(StyleTopBorderColor(target), 0);  // not in the mask
    EXPECT_EQ(StyleHAlign(target), 0);

    // SetStyleMaskAll sets the flags but leaves kMaskOutline clear and extra untouched.
    // DiffStyleMask then clears the flags of fields the two styles share and keeps those that
    // differ.
    StyleMask all;
    all.extra = 0x1234;
    SetStyleMaskAll(all);
    EXPECT_EQ(all.flags[kMaskOutline], 0u);
    EXPECT_EQ(all.extra, 0x1234);
    DiffStyleMask(target, source, all);
    EXPECT_EQ(all.flags[kMaskNumberFormat], 1u);
    EXPECT_EQ(all.flags[kMaskTopBorder], 1u);
    EXPECT_EQ(all.flags[kMaskTopBorderColor], 1u);  // colours are not compared
    EXPECT_EQ(all.flags[kMaskLocked], 0u);
    EXPECT_EQ(all.flags[kMaskPattern], 0u);
    ClearStyleMask(all);
    EXPECT_EQ(all.flags[kMaskFont], 0u);
}

// Sizes merge in whole points: 210 twips is still 10 points, so a 200 target is unchanged, while
// 230 becomes 220, 11 points. Only weight 700 counts as bold: bolding from a 600 source sets 400,
// and with neither side at 700 nothing changes.
TEST_F(StyleTest, MergeFontSizesAndBold) {
    FontRec base;
    InitFontRec(base);
    struct Case {
        int flag;
        uint16_t targetHeight, targetWeight, sourceHeight, sourceWeight;
        bool changed;
        uint16_t height, weight;
    } cases[] = {
        {kFontMaskSize, 200, 400, 210, 400, false, 200, 400},  // both 10 points
        {kFontMaskSize, 200, 400, 230, 400, true, 220, 400},
        {kFontMaskBold, 200, 700, 200, 600, true, 200, 400},  // 600 is not bold
        {kFontMaskBold, 200, 400, 200, 700, true, 200, 700},
        {kFontMaskBold, 200, 600, 200, 400, false, 200, 600},  // neither is 700
    };
    for (const Case& c : cases) {
        FontRec t = base, s = base;
        t.height = c.targetHeight;
        t.weight = c.targetWeight;
        s.height = c.sourceHeight;
        s.weight = c.sourceWeight;
        FontMask m;
        m.flags[c.flag] = 1;
        EXPECT_EQ(MergeFont(t, s, m), c.changed);
        EXPECT_EQ(t.height, c.height);
        EXPECT_EQ(t.weight, c.weight);
    }

    // Merging every field copies italic, colour, face with its length and character set, but an
    // underline of 2 lands as 1. A second identical merge reports no change.
    FontRec t = base, s = base;
    SetFontItalic(s, true);
    s.underline = 2;
    s.color = 12;
    SetFontFace(s, u"Arial");
    s.charSet = 204;
    FontMask all;
    SetFontMaskAll(all);
    EXPECT_TRUE(MergeFont(t, s, all));
    EXPECT_TRUE(t.attributes & kFontItalic);
    EXPECT_EQ(t.underline, 1);
    EXPECT_EQ(t.color, 12);
    EXPECT_EQ(std::u16string(t.face), u"Arial");
    EXPECT_EQ(t.faceLength, 5);
    EXPECT_EQ(t.charSet, 204);
    EXPECT_FALSE(MergeFont(t, s, all));

    FontMask diff;
    SetFontMaskAll(diff);
    DiffFontMask(base, t, diff);
    for (int f = 0; f < kFontMaskFlags; ++f)
        EXPECT_EQ(diff.flags[f], f == kFontMaskBold || f == kFontMaskSize ? 1u : 0u) << f;
}

// The reserved byte and savedIndex play no part in font equality; a different face does.
TEST_F(StyleTest, FontsInternByTheirVisibleFields) {
    FontTable table;
    FontRec a;
    InitFontRec(a);
    FontRec b = a;
    b.reserved = 0x37;
    b.savedIndex = 9;
    EXPECT_EQ(InternFont(table, a), 0);
    EXPECT_EQ(InternFont(table, b), 0);
    SetFontFace(b, u"Tahomb");
    EXPECT_EQ(InternFont(table, b), 1);
    ArrayFree(table);
}

// 200 twips maps to a log-font height of 14 and 280 to 20. Underline style 3 becomes lfUnderline
// 1. DefaultLogFont gives a height of 210 with face Tahoma.
TEST_F(StyleTest, FontToLogFont) {
    FontRec f;
    InitFontRec(f);
    CellLogFont lf;
    FontToLogFont(f, lf);
    EXPECT_EQ(lf.lfHeight, 14);
    EXPECT_EQ(lf.lfWeight, 400);
    EXPECT_EQ(lf.lfPitchAndFamily, 0x22);
    EXPECT_EQ(lf.lfCharSet, 1);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Tahoma");
    f.height = 280;
    f.attributes = kFontItalic | kFontStrikeOut;
    f.underline = 3;
    FontToLogFont(f, lf);
    EXPECT_EQ(lf.lfHeight, 20);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfStrikeOut, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    DefaultLogFont(lf);
    EXPECT_EQ(lf.lfHeight, 210);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Tahoma");
}
