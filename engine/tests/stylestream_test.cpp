/*
 * Round-trips the literals of the formatting command. The Write functions append a style, a style
 * mask, a font and a font mask to a CommandStream, and FinishCommandStream turns it into a code
 * blob. PushLiterals replays that blob's literal tokens onto the evaluation stack, and the Read
 * functions pop them back in the reverse order of writing. A second test feeds ReadFontRec a
 * damaged stack whose face length exceeds its text.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/model/bytecode.h"
#include "engine/formula/cmdstream.h"
#include "engine/formula/evaluator.h"
#include "engine/model/heap.h"
#include "engine/model/pool.h"
#include "engine/edit/stylestream.h"
#include "engine_fixture.h"
#include "platform/base/endian.h"
#include "engine/model/session.h"

namespace {

class StyleStreamTest : public EngineTest {
protected:
    // Pushes a program's literals as running it would, so the readers can pop
    // them as the formatting command does.
    void PushLiterals(const uint8_t* blob) {
        // Operands are little-endian and start one byte after the opcode. Each text literal takes
        // a new reference in the string pool, as running the program would. Every token is
        // counted, and the final decrement drops the terminating op 0.
        const uint8_t* code = CodeBlobCode(blob);
        ForEachToken(code, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
            if (op == kOpSmallInt) EvalPushNumber(le::ReadU16(code + pos + 1));
            if (op == kOpText) EvalPushTextIndex(PoolAddRef(CurrentSession().stringPool, le::ReadI32(code + pos + 1)));
            ++literals;
            return true;
        });
        --literals;  // op 0
    }
    int literals = 0;
};

FontRec Font(const char16_t* face) {
    FontRec f;
    f.reserved = 3;
    f.underline = 1;
    f.attributes = kFontItalic | kFontStrikeOut;
    f.height = 200;
    f.color = kAutomaticColor;
    f.weight = 700;
    f.pitchAndFamily = 0x22;
    f.charSet = 204;
    f.faceLength = uint8_t(std::char_traits<char16_t>::length(face));
    std::copy_n(face, f.faceLength, f.face);
    return f;
}

}  // namespace

TEST_F(StyleStreamTest, TheFormattingCommandsLiteralsRoundTrip) {
    CellStyle style;
    for (int i = 0; i < 9; ++i) style.w[i] = uint16_t(0x1111 * (i + 1));
    StyleMask smask;
    for (int i = 0; i < kStyleMaskFlags; ++i) smask.flags[i] = i % 3 == 0;
    smask.extra = 0xBEEF;
    FontRec font = Font(u"Tahoma");
    FontMask fmask;
    fmask.flags[1] = fmask.flags[5] = 1;

    CommandStream stream;
    WriteCellStyle(style, stream);
    WriteStyleMask(smask, stream);
    WriteFontRec(font, stream);
    WriteFontMask(fmask, stream);
    uint8_t* blob = FinishCommandStream(stream);
    ASSERT_NE(blob, nullptr);
    PushLiterals(blob);
    // 8 style words, 20 style-mask literals, 10 font literals and 6 font-mask literals: 44 in all.
    EXPECT_EQ(literals, 8 + 20 + 10 + 6);

    FontMask fmaskBack;
    FontRec fontBack;
    StyleMask smaskBack;
    CellStyle styleBack;
    styleBack.w[8] = 77;
    // The stack pops the last push first, so the font mask, written last, is read first. A depth
    // of 0 afterwards shows that every literal was consumed.
    ReadFontMask(fmaskBack);
    ReadFontRec(fontBack);
    ReadStyleMask(smaskBack);
    ReadCellStyle(styleBack);
    EXPECT_EQ(EvalDepth(), 0);

    EXPECT_EQ(std::memcmp(fmaskBack.flags, fmask.flags, sizeof fmask.flags), 0);
    EXPECT_EQ(std::memcmp(smaskBack.flags, smask.flags, sizeof smask.flags), 0);
    EXPECT_EQ(smaskBack.extra, 0xBEEF);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(styleBack.w[i], style.w[i]) << i;
    EXPECT_EQ(styleBack.w[8], 77);  // the ninth word is not carried
    EXPECT_EQ(fontBack.reserved, 3);
    EXPECT_EQ(fontBack.underline, 1);
    EXPECT_EQ(fontBack.attributes, kFontItalic | kFontStrikeOut);
    EXPECT_EQ(fontBack.height, 200);
    EXPECT_EQ(fontBack.color, kAutomaticColor);
    EXPECT_EQ(fontBack.weight, 700);
    EXPECT_EQ(fontBack.pitchAndFamily, 0x22);
    EXPECT_EQ(fontBack.charSet, 204);
    EXPECT_EQ(std::u16string(fontBack.face, fontBack.faceLength), u"Tahoma");
    FreeCodeBlob(blob);
}

// The face length 40 is popped before the text it describes. Only 5 characters are copied, and the
// face is terminated right after them.
TEST_F(StyleStreamTest, AFaceLengthThatLiesIsCutToTheText) {
    // A damaged program: the length says 40, the text holds 5 characters.
    EvalPushText(u"Arial");
    EvalPushNumber(40);
    FontRec font;
    // The eight numeric literals are missing: the pops find the stack's floor
    // and leave zeros, never memory outside the stack.
    ReadFontRec(font);
    EXPECT_EQ(std::u16string(font.face, font.faceLength), u"Arial");
    EXPECT_EQ(font.face[5], 0);
}
