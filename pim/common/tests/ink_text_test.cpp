// The notes reader's ink decoder: a fixture written byte by byte, the mends at
// the block's edge, and every cut of the fixture read under the sanitizers.
#include <gtest/gtest.h>

#include <vector>

#include "pim/common/notes_reader.h"

namespace {

// An ink block: the "..pwi" signature, one run with two text stretches.
const std::vector<uint8_t> kInk = {
    0x49, 0x4B, 'p',  'w',  'i',  0x00,  // signature and its 8-bit text's end
    0xFF, 0xFF, 0x01,                    // a run starts
    0xE6, 0x0A, 0x00,                    // text starts
    'H',  'i',                           //
    0xC4, 0x04, 'x',                     // tab, then "x"
    0xC0, 0x16, 0x04,                    // U+0416
    0x82, 0xC4,                          // U+3102
    0xC4, 0x00,                          // paragraph end
    0xE6, 0x0A, 0x00, 0xE5, 0x07, 0x00,  // text starts again, E5 x 00 skipped
    'O',  'K',                           //
    0x85, 0x99,                          // a pair naming no character
    0x42, 0x00,                          // the run ends
    'Z',  0x00,                          // outside every run
};

std::u16string Parse(const std::vector<uint8_t>& bytes) { return pim::ParseInkText(bytes); }

TEST(InkText, FixtureGivesItsRunsParagraphsAndTabs) {
    EXPECT_EQ(Parse(kInk), u"Hi\tx\u0416\u3102\r\nOK");
    EXPECT_TRUE(pim::HasInkSignature(kInk));
}

TEST(InkText, BytesOutsideTheBlockMatchNothing) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::u16string text;
    };
    const Case cases[] = {
        // Too short to hold anything.
        {{}, u""},
        {{0x00, 0x00, 0xFF}, u""},
        // A wide character cut after its marker adds nothing.
        {{0, 0, 0xFF, 0xFF, 0, 0xE6, 0x0A, 0x00, 'a', 0xC0, 0x41}, u"a"},
        // The last byte of a block is never read as text on its own.
        {{0, 0, 0xFF, 0xFF, 0, 0xE6, 0x0A, 0x00, 'a', 'b'}, u"a"},
        // A high byte at the end has no partner: nothing.
        {{0, 0, 0xFF, 0xFF, 0, 0xE6, 0x0A, 0x00, 'a', 0x90, 0x00}, u"a"},
        // A pair naming no character, and character 0, add nothing.
        {{0, 0, 0xFF, 0xFF, 0, 0xE6, 0x0A, 0x00, 0x90, 0x01, 'a', 0xC0, 0, 0, 'b', 0}, u"ab"},
        // The kana pairs.
        {{0, 0, 0xFF, 0xFF, 0, 0xE6, 0x0A, 0x00, 0x81, 0xC5, 0x81, 0xC4, 0}, u"\u3141\u3101"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.bytes), c.text) << c.bytes.size() << " bytes";
}

TEST(InkText, EveryCutOfTheFixtureReadsSafely) {
    for (size_t n = 0; n <= kInk.size(); ++n) {
        // A block of exactly n bytes on the heap, so a read past it is caught.
        std::vector<uint8_t> cut(kInk.begin(), kInk.begin() + std::ptrdiff_t(n));
        cut.shrink_to_fit();
        std::u16string text = Parse(cut);
        EXPECT_EQ(text.find(u'\0'), std::u16string::npos) << n;
        EXPECT_LE(text.size(), n) << n;
        (void)pim::HasInkSignature(cut);
    }
}

TEST(InkText, SignatureOnlyAtIndexTwoAndBeforeTheFirstZero) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool ink;
    };
    const Case cases[] = {
        {{'a', 'b', 'p', 'w', 'i'}, true},  // no zero: the block's end ends the text
        {{'a', 'b', 'p', 'w', 'i', 0, 1}, true}, {{'a', 'p', 'w', 'i', 0}, false},
        {{'a', 0, 'p', 'w', 'i'}, false},  // after the first zero
        {{'a', 'b', 'p', 'w'}, false},           {{}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(pim::HasInkSignature(c.bytes), c.ink) << c.bytes.size();
}

}  // namespace
