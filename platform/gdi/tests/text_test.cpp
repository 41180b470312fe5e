/*
 * Tests text measurement and layout. Most tests switch on a fixed-metric test font through
 * ScopedTestFont. Their exact sizes and positions follow from its 6-pixel advance, 13-pixel height
 * and 10-pixel ascent, and are compared with the text DrawRecords a ScopedRecorder captures
 * (filtered by TextRecords) and with a Canvas's pixels. DrawTextW is exercised for alignment,
 * wrapping, DT_EDITCONTROL breaking, DT_CALCRECT, prefixes, ellipses and tabs; ExtTextOutW is
 * exercised for background, clipping, alignment and the current position. The RealFonts fixture
 * turns the test font off first, so its tests see installed faces: glyphs of several scripts, the
 * height sign rule, face mapping and enumeration. Fonts made here are deselected before they are
 * deleted.
 */
#include <cstdlib>

#include "canvas.h"
#include "platform/base/text.h"

using gdi::testing::DrawKind;
using gdi::testing::ScopedRecorder;
using gdi::testing::ScopedTestFont;

namespace {

// At most LF_FACESIZE - 1 characters of the face are copied; the zeroed LOGFONTW keeps the name
// terminated. The height keeps its sign, whose meaning HeightsFollowTheSignRule checks.
HFONT MakeFont(const char16_t* face, int height, int weight = FW_NORMAL) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&lf);
}

// The length comes from the view, so the string is measured by its size rather than up to a
// terminator.
SIZE Extent(HDC dc, std::u16string_view s) {
    SIZE sz{};
    GetTextExtentPoint32W(dc, s.data(), int(s.size()), &sz);
    return sz;
}

// Keeps only text records, in recorded order.
std::vector<gdi::testing::DrawRecord> TextRecords(ScopedRecorder& rec) {
    std::vector<gdi::testing::DrawRecord> out;
    for (auto& r : rec.Take())
        if (r.kind == DrawKind::Text) out.push_back(r);
    return out;
}

}  // namespace

TEST(TestFont, FixedAdvanceAndHeight) {
    ScopedTestFont tf;
    Canvas cv;
    HFONT f = MakeFont(u"Tahoma", -30, FW_BOLD);  // face and size do not matter
    SelectObject(cv.dc(), f);
    // The test font ignores face and size but keeps the weight: "Hello" is 5 x 6 = 30, and the
    // Cyrillic and Hangul string, with its space, 9 x 6 = 54.
    EXPECT_EQ(Extent(cv.dc(), u"Hello").cx, 30);
    EXPECT_EQ(Extent(cv.dc(), u"Hello").cy, 13);
    EXPECT_EQ(Extent(cv.dc(), u"Привет 안녕").cx, 54);
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(cv.dc(), &tm));
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmAscent, 10);
    EXPECT_EQ(tm.tmAveCharWidth, 6);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    // Within 20 pixels 3 characters fit (18), since a fourth would reach 24. dx holds running
    // extents, so dx[0] is 6 and dx[4] is 30.
    int fit = -1, dx[5];
    SIZE sz;
    ASSERT_TRUE(GetTextExtentExPointW(cv.dc(), u"abcde", 5, 20, &fit, dx, &sz));
    EXPECT_EQ(fit, 3);
    EXPECT_EQ(dx[0], 6);
    EXPECT_EQ(dx[4], 30);
    // The stock font goes back in before f is deleted, so no deleted font stays selected.
    SelectObject(cv.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(TestFont, SwitchedOnByTheEnvironmentOrACall) {
    // Hands the choice to the GDI_TEST_FONT variable. It is read at each measurement: the same
    // canvas measures "abc" as 3 x 6 = 18 after setenv and differently after unsetenv.
    gdi::testing::FollowTestFontEnvironment();
    ::setenv("GDI_TEST_FONT", "1", 1);
    EXPECT_TRUE(gdi::testing::TestFontInUse());
    Canvas cv;
    EXPECT_EQ(Extent(cv.dc(), u"abc").cx, 18);
    ::unsetenv("GDI_TEST_FONT");
    EXPECT_FALSE(gdi::testing::TestFontInUse());
    EXPECT_NE(Extent(cv.dc(), u"abc").cx, 18);  // the real face again
    // An explicit call switches the test font as well.
    gdi::testing::UseTestFont(true);
    EXPECT_TRUE(gdi::testing::TestFontInUse());
    gdi::testing::UseTestFont(false);
    EXPECT_FALSE(gdi::testing::TestFontInUse());
}

TEST(TextLayout, CentredSingleLineCentresTheMeasuredExtent) {
    ScopedTestFont tf;
    Canvas cv(100, 40);
    ScopedRecorder rec;
    RECT rc{0, 0, 100, 40};
    SetBkMode(cv.dc(), TRANSPARENT);
    int h = DrawTextW(cv.dc(), u"abcd", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Left is (100 - 24) / 2 = 38; top is (40 - 13) / 2 = 13.5, taken as 13.
    auto texts = TextRecords(rec);
    ASSERT_EQ(texts.size(), 1u);
    // 24 wide, 13 high in 100 x 40.
    EXPECT_EQ(texts[0].rect, (RECT{38, 13, 62, 26}));
    // The returned height equals the text's bottom, 13 + 13.
    EXPECT_EQ(h, 26);
    // The drawn pixels must be non-empty and lie within the recorded box.
    RECT ink = cv.InkBox();
    EXPECT_GE(ink.left, 38);
    EXPECT_LE(ink.right, 62);
    EXPECT_GE(ink.top, 13);
    EXPECT_LE(ink.bottom, 26);
    EXPECT_FALSE(IsRectEmpty(&ink));
}

TEST(TextLayout, AlignmentsTable) {
    ScopedTestFont tf;
    Canvas cv(100, 40);
    // "abc" is 18 by 13: DT_RIGHT starts it at 100 - 18 = 82, DT_BOTTOM at 40 - 13 = 27, DT_CENTER
    // at (100 - 18) / 2 = 41.
    struct Case {
        UINT format;
        RECT box;
    } cases[] = {
        {DT_LEFT | DT_TOP | DT_SINGLELINE, {0, 0, 18, 13}},
        {DT_RIGHT | DT_SINGLELINE, {82, 0, 100, 13}},
        {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, {82, 27, 100, 40}},
        {DT_CENTER, {41, 0, 59, 13}},
        {DT_VCENTER, {0, 0, 18, 13}},  // vertical centring needs a single line
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so every format's single record is checked alone.
        ScopedRecorder rec;
        RECT rc{0, 0, 100, 40};
        DrawTextW(cv.dc(), u"abc", 3, &rc, c.format);
        auto texts = TextRecords(rec);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].rect, c.box) << std::hex << c.format;
    }
}

TEST(TextLayout, WordBreakWrapsAtSpacesWithinTheRectangle) {
    ScopedTestFont tf;
    Canvas cv(60, 60);
    ScopedRecorder rec;
    RECT rc{0, 0, 50, 60};
    // 50 pixels hold 8 characters. "aaa bbb" is 42, while adding " ccc" would make 66; "ccc
    // dddddddddd" is too wide, so the 60-pixel word takes a line of its own. Four lines of 13 make
    // the returned 52.
    int h = DrawTextW(cv.dc(), u"aaa bbb ccc dddddddddd e", -1, &rc, DT_WORDBREAK);
    auto texts = TextRecords(rec);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, u"aaa bbb");
    EXPECT_EQ(texts[1].text, u"ccc");
    EXPECT_EQ(texts[2].text, u"dddddddddd");  // a word wider than the line stands alone
    EXPECT_EQ(texts[3].text, u"e");
    EXPECT_EQ(texts[1].rect.top, 13);
    EXPECT_LE(texts[0].rect.right, 50);
    EXPECT_EQ(h, 52);
    // Explicit line breaks too.
    ScopedRecorder rec2;
    // Both "\r\n" and a lone "\n" end a line, so "three" is the third line, at 2 x 13 = 26.
    DrawTextW(cv.dc(), u"one\r\ntwo\nthree", -1, &rc, DT_LEFT);
    auto lines = TextRecords(rec2);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].text, u"three");
    EXPECT_EQ(lines[2].rect.top, 26);
}

// With DT_EDITCONTROL a word wider than the line (a long path in a
// message) is broken where it stops fitting, rather than cut at the edge.
TEST(TextLayout, EditControlBreaksAWordWiderThanTheLine) {
    ScopedTestFont tf;
    Canvas cv(60, 60);
    ScopedRecorder rec;
    RECT rc{0, 0, 50, 60};
    const int h = DrawTextW(cv.dc(), u"aaa bbb ccc dddddddddd e", -1, &rc, DT_WORDBREAK | DT_EDITCONTROL);
    auto texts = TextRecords(rec);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, u"aaa bbb");
    EXPECT_EQ(texts[1].text, u"ccc");
    EXPECT_EQ(texts[2].text, u"dddddddd");  // eight of six pixels in fifty
    // The two leftover d's start the next line, and " e" joins them: "dd e" is 24 pixels.
    EXPECT_EQ(texts[3].text, u"dd e");
    for (const auto& t : texts) EXPECT_LE(t.rect.right, 50) << Utf16ToUtf8(t.text);
    EXPECT_EQ(h, 52);
    RECT measured{0, 0, 50, 1000};
    EXPECT_EQ(DrawTextW(cv.dc(), u"/home/someone/Documents/budget.xlsx", -1, &measured,
                        DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL),
              13 * 5);  // 35 characters of 6 pixels, 8 to a line
    // Measuring also sets the rectangle's right edge, which stays within the 50 available.
    EXPECT_LE(measured.right, 50);
}

TEST(TextLayout, CalcRectMeasuresWithoutDrawing) {
    ScopedTestFont tf;
    Canvas cv(60, 60);
    auto before = cv.Pixels();
    ScopedRecorder rec;
    RECT rc{5, 5, 55, 1000};
    // From x 5 with 50 pixels, "aaa bbb" (42) and "ccc" make two lines, 26 high. rc becomes right
    // 5 + 42 = 47 and bottom 5 + 26 = 31, with no records and no pixel changed.
    int h = DrawTextW(cv.dc(), u"aaa bbb ccc", -1, &rc, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(h, 26);
    EXPECT_EQ(rc, (RECT{5, 5, 47, 31}));
    EXPECT_TRUE(rec.Take().empty());
    EXPECT_EQ(cv.Pixels(), before);
    RECT one{0, 0, 0, 0};
    // From an empty rectangle, one line measures 6 x 6 = 36 by 13.
    EXPECT_EQ(DrawTextW(cv.dc(), u"abcdef", -1, &one, DT_CALCRECT | DT_SINGLELINE), 13);
    EXPECT_EQ(one, (RECT{0, 0, 36, 13}));
}

TEST(TextLayout, PrefixesEllipsisAndTabs) {
    ScopedTestFont tf;
    Canvas cv(100, 40);
    SetBkMode(cv.dc(), TRANSPARENT);
    {
        ScopedRecorder rec;
        RECT rc{0, 0, 100, 20};
        // A single '&' marks the next character as the mnemonic and is dropped; "&&" shows as one
        // '&'.
        DrawTextW(cv.dc(), u"&File && more", -1, &rc, DT_SINGLELINE);
        auto t = TextRecords(rec);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].text, u"File & more");
        // The mnemonic is underlined below the baseline (ascent 10).
        int under = 0;
        // Row 11 lies just below the 10-pixel ascent: all 6 pixels under 'F' are black, and x 8
        // under the next character stays white.
        for (int x = 0; x < 6; ++x) under += cv.At(x, 11) == kBlack;
        EXPECT_EQ(under, 6);
        EXPECT_EQ(cv.At(8, 11), kWhite);
    }
    {
        ScopedRecorder rec;
        RECT rc{0, 0, 100, 20};
        DrawTextW(cv.dc(), u"&File", -1, &rc, DT_SINGLELINE | DT_NOPREFIX);
        EXPECT_EQ(TextRecords(rec)[0].text, u"&File");
    }
    {
        ScopedRecorder rec;
        RECT rc{0, 0, 40, 20};
        // In 40 pixels "abc..." is 36 and fits, while "abcd..." would be 42.
        DrawTextW(cv.dc(), u"abcdefghij", -1, &rc, DT_SINGLELINE | DT_END_ELLIPSIS);
        auto t = TextRecords(rec);
        EXPECT_EQ(t[0].text, u"abc...");
        EXPECT_LE(t[0].rect.right, 40);
    }
    {
        RECT rc{0, 0, 100, 20};
        // Tab stops fall every 8 average characters, 8 x 6 = 48, so "b" spans 48 to 54.
        EXPECT_EQ(DrawTextW(cv.dc(), u"a\tb", -1, &rc, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT), 13);
        EXPECT_EQ(rc.right, 54);  // b at the first stop, 8 average characters
    }
    {
        // Shortened after the tab: the stop counts, and the dots with it.
        ScopedRecorder rec;
        RECT rc{0, 0, 80, 20};
        // "ab" and the tab reach 48; "cd..." adds 30 for 78, within 80, while "cde..." would reach
        // 84. The recorded text keeps the tab.
        DrawTextW(cv.dc(), u"ab\tcdefghijkl", -1, &rc, DT_SINGLELINE | DT_EXPANDTABS | DT_END_ELLIPSIS);
        auto t = TextRecords(rec);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].text, u"ab\tcd...");
        EXPECT_EQ(t[0].rect.right, 78);
    }
}

// Each text is measured once, yet every line comes out as if measured alone:
// shortening keeps the longest start that fits with "..." (a surrogate pair
// cut in two counting as its first half), wrapping puts on a line the words
// that fit, and no further one.
TEST(TextLayout, ShorteningAndWrappingMeasureEachLineAsItselfAlone) {
    // No ScopedTestFont here. Expected results are derived from Extent on the same DC, so they
    // hold whichever font does the measuring.
    Canvas cv(240, 320);
    HFONT f = MakeFont(u"Tahoma", -11);
    HGDIOBJ old = SelectObject(cv.dc(), f);
    // Mixed scripts, a string with surrogate pairs, and a 300-character run with no spaces.
    const std::u16string texts[] = {
        u"Quarterly report (final, corrected).xls",
        u"Отчёт за квартал — окончательный вариант",
        u"한국어 이름의 파일 목록",
        u"faces \U0001F600\U0001F601\U0001F602 and more",
        std::u16string(300, u'w'),
    };
    for (const std::u16string& text : texts) {
        // Widths range from 1, where even "..." may not fit, to just under the canvas width.
        for (int width : {1, 30, 61, 100, 239}) {
            SCOPED_TRACE(Utf16ToUtf8(text) + " in " + std::to_string(width));
            ScopedRecorder rec;
            RECT rc{0, 0, width, 320};
            DrawTextW(cv.dc(), text.c_str(), -1, &rc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
            std::u16string expected = text;
            // Brute-force expectation: drop one UTF-16 unit at a time from the end until prefix
            // plus "..." fits. At width 1 this can end at kept 0, leaving only "...".
            if (Extent(cv.dc(), text).cx > width) {
                size_t kept = text.size();
                while (kept > 0 && Extent(cv.dc(), text.substr(0, kept) + u"...").cx > width) --kept;
                expected = text.substr(0, kept) + u"...";
            }
            auto shown = TextRecords(rec);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, expected);
            // The record's width must equal the shown text's own extent.
            EXPECT_EQ(shown[0].rect.right - shown[0].rect.left, Extent(cv.dc(), expected).cx);

            ScopedRecorder wrapped;
            DrawTextW(cv.dc(), text.c_str(), -1, &rc, DT_WORDBREAK | DT_NOPREFIX);
            auto lines = TextRecords(wrapped);
            std::u16string joined;
            for (size_t i = 0; i < lines.size(); ++i) {
                const std::u16string& line = lines[i].text;
                // Lines are joined with one space each. Equality with the original means breaks
                // fall only at single spaces, and those spaces are dropped.
                joined += (i ? u" " : u"") + line;
                EXPECT_EQ(lines[i].rect.right - lines[i].rect.left, Extent(cv.dc(), line).cx);
                // Only lines with a space must fit; a single wider word, such as the 300 w's,
                // stands alone.
                if (line.find(u' ') != std::u16string::npos) {
                    EXPECT_LE(Extent(cv.dc(), line).cx, width) << Utf16ToUtf8(line);
                }
                if (i + 1 < lines.size()) {
                    // The next line's first word, up to its first space, or its whole text if it
                    // has none. Adding it with a space must overflow, so no line stops early.
                    const std::u16string next = lines[i + 1].text.substr(0, lines[i + 1].text.find(u' '));
                    EXPECT_GT(Extent(cv.dc(), line + u" " + next).cx, width) << Utf16ToUtf8(line);
                }
            }
            EXPECT_EQ(joined, text);
        }
    }
    SelectObject(cv.dc(), old);
    DeleteObject(f);
}

TEST(TextOut, OpaqueClippedAndAligned) {
    ScopedTestFont tf;
    Canvas cv(100, 40);
    // The blue background and red text are checked both in pixels and in each record's colours.
    SetBkColor(cv.dc(), kBlue);
    SetTextColor(cv.dc(), kRed);
    RECT rc{10, 10, 20, 30};
    // ETO_OPAQUE fills rc with the background, and ETO_CLIPPED keeps the six W's, which would run
    // from 10 to 46, inside x 10 to 20.
    ExtTextOutW(cv.dc(), 10, 10, ETO_OPAQUE | ETO_CLIPPED, &rc, u"WWWWWW", 6, nullptr);
    EXPECT_EQ(cv.At(10, 29), kBlue);  // the whole rectangle is filled
    RECT ink = cv.InkBox();
    EXPECT_EQ(ink, rc);  // and nothing outside it
    // The background box follows the background mode.
    cv.Clear(kWhite);
    SetBkMode(cv.dc(), OPAQUE);
    // With no rectangle in OPAQUE mode, the background box is the text's own cell: "ab" is 12 by
    // 13.
    ExtTextOutW(cv.dc(), 0, 0, 0, nullptr, u"ab", 2, nullptr);
    EXPECT_EQ(cv.InkBox(), (RECT{0, 0, 12, 13}));
    cv.Clear(kWhite);
    SetBkMode(cv.dc(), TRANSPARENT);
    ExtTextOutW(cv.dc(), 0, 0, 0, nullptr, u"..", 2, nullptr);
    EXPECT_EQ(cv.Count(kBlue), 0);

    // At (50, 20) "abc" is 18 by 13. TA_RIGHT ends it at 50, TA_CENTER starts it at 50 - 9 = 41,
    // TA_BASELINE puts the 10-pixel ascent above y 20 (top 10), and TA_BOTTOM puts its bottom at
    // 20 (top 7).
    struct Case {
        UINT align;
        RECT box;
    } cases[] = {
        {TA_LEFT | TA_TOP, {50, 20, 68, 33}},   {TA_RIGHT | TA_TOP, {32, 20, 50, 33}},
        {TA_CENTER | TA_TOP, {41, 20, 59, 33}}, {TA_LEFT | TA_BASELINE, {50, 10, 68, 23}},
        {TA_LEFT | TA_BOTTOM, {50, 7, 68, 20}},
    };
    for (const Case& c : cases) {
        ScopedRecorder rec;
        SetTextAlign(cv.dc(), c.align);
        ExtTextOutW(cv.dc(), 50, 20, 0, nullptr, u"abc", 3, nullptr);
        auto t = TextRecords(rec);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].rect, c.box) << c.align;
        EXPECT_EQ(t[0].colour, kRed);
        EXPECT_EQ(t[0].bkColour, kBlue);
    }
    // Updating the current position.
    SetTextAlign(cv.dc(), TA_UPDATECP);
    MoveToEx(cv.dc(), 5, 5, nullptr);
    ExtTextOutW(cv.dc(), 0, 0, 0, nullptr, u"abc", 3, nullptr);
    POINT p;
    GetCurrentPositionEx(cv.dc(), &p);
    EXPECT_EQ(p.x, 23);
}

TEST(TextOut, RecordsFontAndColours) {
    ScopedTestFont tf;
    Canvas cv;
    HFONT f = MakeFont(u"Courier New", -14, FW_BOLD);
    SelectObject(cv.dc(), f);
    SetTextColor(cv.dc(), kRed);
    ScopedRecorder rec;
    ExtTextOutW(cv.dc(), 1, 2, 0, nullptr, u"x", 1, nullptr);
    auto t = TextRecords(rec);
    ASSERT_EQ(t.size(), 1u);
    // The record keeps the LOGFONTW as requested, face included, even though the test font does
    // the drawing.
    EXPECT_EQ(std::u16string(t[0].font.lfFaceName), u"Courier New");
    EXPECT_EQ(t[0].font.lfHeight, -14);
    EXPECT_EQ(t[0].font.lfWeight, FW_BOLD);
    EXPECT_EQ(t[0].colour, kRed);
    EXPECT_EQ(t[0].hdc, cv.dc());
    SelectObject(cv.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

class RealFonts : public ::testing::Test {
protected:
    // Switches the test font off before each RealFonts test, so installed faces are measured.
    void SetUp() override { gdi::testing::UseTestFont(false); }
};

TEST_F(RealFonts, RussianAndKoreanDrawVisibleGlyphs) {
    Canvas cv(200, 40);
    HFONT f = MakeFont(u"Tahoma", -16);
    SelectObject(cv.dc(), f);
    SetBkMode(cv.dc(), TRANSPARENT);
    for (std::u16string s : {std::u16string(u"Привет, мир"), std::u16string(u"안녕하세요")}) {
        cv.Clear(kWhite);
        SIZE sz = Extent(cv.dc(), s);
        EXPECT_GT(sz.cx, 20);
        EXPECT_GT(sz.cy, 10);
        ExtTextOutW(cv.dc(), 2, 2, 0, nullptr, s.data(), UINT(s.size()), nullptr);
        RECT ink = cv.InkBox();
        EXPECT_FALSE(IsRectEmpty(&ink));
        EXPECT_GT(cv.w() * cv.h() - cv.Count(kWhite), 0);
        // Ink may reach up to 3 pixels past the measured advance.
        EXPECT_LE(ink.right, 2 + sz.cx + 3);
        // The name is the same on each pass, so only the last string's picture remains.
        cv.Save("gdi_script");
    }
    // Hangul comes from a face that has it: different syllables look different
    // (a missing glyph would draw the same box for each).
    auto draw = [&](const char16_t* s) {
        // Draws one character at (2, 2) on a cleared canvas and returns the pixels for comparison.
        cv.Clear(kWhite);
        ExtTextOutW(cv.dc(), 2, 2, 0, nullptr, s, 1, nullptr);
        return cv.Pixels();
    };
    EXPECT_NE(draw(u"가"), draw(u"나"));
    EXPECT_NE(draw(u"Ж"), draw(u"Я"));
    // Han characters, simplified ones included, come from the broad fallback
    // face: none draws blank and each looks like itself.
    const auto blank = draw(u" ");
    for (const char16_t* han : {u"重", u"庆", u"市", u"语"}) EXPECT_NE(draw(han), blank) << Utf16ToUtf8(han);
    EXPECT_NE(draw(u"庆"), draw(u"市"));
    SelectObject(cv.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST_F(RealFonts, HeightsFollowTheSignRule) {
    Canvas cv;
    // A negative height asks for a character height (cell minus internal leading) of exactly 20. A
    // positive one asks for a cell height within one pixel of 20, which leaves a smaller character
    // height.
    HFONT neg = MakeFont(u"Tahoma", -20), pos = MakeFont(u"Tahoma", 20);
    TEXTMETRICW tm;
    SelectObject(cv.dc(), neg);
    GetTextMetricsW(cv.dc(), &tm);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
    // Ascent and descent together make up the whole cell.
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    SelectObject(cv.dc(), pos);
    GetTextMetricsW(cv.dc(), &tm);
    EXPECT_NEAR(tm.tmHeight, 20, 1);
    EXPECT_LT(tm.tmHeight - tm.tmInternalLeading, 20);
    SelectObject(cv.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(neg);
    DeleteObject(pos);
}

TEST_F(RealFonts, FacesMapToInstalledFamilies) {
    Canvas cv;
    HFONT mono = MakeFont(u"Courier New", -14), sans = MakeFont(u"Tahoma", -14),
          bold = MakeFont(u"Tahoma", -14, FW_BOLD);
    SelectObject(cv.dc(), mono);
    // The monospaced face gives "iii" and "MMM" equal widths; the proportional face below gives
    // "iii" less, and its bold variant measures wider than regular.
    EXPECT_EQ(Extent(cv.dc(), u"iii").cx, Extent(cv.dc(), u"MMM").cx);
    EXPECT_GT(Extent(cv.dc(), u"iii").cx, 0);
    SelectObject(cv.dc(), sans);
    int regular = Extent(cv.dc(), u"Hello world").cx;
    EXPECT_LT(Extent(cv.dc(), u"iii").cx, Extent(cv.dc(), u"MMM").cx);
    SelectObject(cv.dc(), bold);
    EXPECT_GT(Extent(cv.dc(), u"Hello world").cx, regular);
    WCHAR face[LF_FACESIZE];
    // The reported face is the requested family's name.
    GetTextFaceW(cv.dc(), LF_FACESIZE, face);
    EXPECT_EQ(std::u16string(face), u"Tahoma");
    SelectObject(cv.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(mono);
    DeleteObject(sans);
    DeleteObject(bold);
}

TEST_F(RealFonts, EnumFontFamiliesListsTheHandheldFacesFirst) {
    Canvas cv;
    // stopAfter limits the enumeration through the callback's return value.
    struct Seen {
        std::vector<std::u16string> names;
        size_t stopAfter;
    } seen{{}, 1000};
    auto proc = [](const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM p) -> int {
        auto* s = reinterpret_cast<Seen*>(p);
        s->names.push_back(lf->lfFaceName);
        EXPECT_EQ(type, DWORD(TRUETYPE_FONTTYPE));
        EXPECT_GT(tm->tmHeight, 0);
        // A zero return stops EnumFontFamiliesW after the current family. With stopAfter 2 it
        // stops after the second name, and the call returns that 0.
        return s->names.size() < s->stopAfter;
    };
    EnumFontFamiliesW(cv.dc(), nullptr, proc, reinterpret_cast<LPARAM>(&seen));
    ASSERT_GE(seen.names.size(), 4u);
    EXPECT_EQ(seen.names[0], u"Tahoma");
    seen = {{}, 2};
    EXPECT_EQ(EnumFontFamiliesW(cv.dc(), nullptr, proc, reinterpret_cast<LPARAM>(&seen)), 0);
    EXPECT_EQ(seen.names.size(), 2u);
    seen = {{}, 1000};
    // The family name is matched regardless of case and comes back with its own capitalisation, as
    // the only entry.
    EnumFontFamiliesW(cv.dc(), u"courier new", proc, reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen.names, std::vector<std::u16string>{u"Courier New"});
}

TEST(TextOut, UnderlineAndStrikeOutBars) {
    ScopedTestFont tf;
    Canvas cv(40, 20);
    LOGFONTW lf{};
    lf.lfHeight = -10;
    lf.lfUnderline = 1;
    lf.lfStrikeOut = 1;
    HFONT f = CreateFontIndirectW(&lf);
    SelectObject(cv.dc(), f);
    SetBkMode(cv.dc(), TRANSPARENT);
    // Two spaces at 6 pixels make a 12-pixel run; every column across it must be black in the
    // underline row 11 and in the strike-out row 7.
    ExtTextOutW(cv.dc(), 0, 0, 0, nullptr, u"  ", 2, nullptr);  // spaces: only the bars show
    int under = 0, strike = 0;
    for (int x = 0; x < 12; ++x) {
        under += cv.At(x, 11) == kBlack;
        strike += cv.At(x, 7) == kBlack;
    }
    EXPECT_EQ(under, 12);
    EXPECT_EQ(strike, 12);
    SelectObject(cv.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}
