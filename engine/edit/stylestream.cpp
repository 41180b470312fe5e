/*
 * Encodes a CellStyle, StyleMask, FontRec and FontMask as 16-bit literals on a command stream, and
 * decodes them by popping the evaluator stack. Because pops come back in reverse order, each
 * reader assigns fields from last written to first. The face name is the only text: it travels as
 * a pooled string, followed by its length literal.
 */
#include "engine/edit/stylestream.h"

#include <algorithm>

#include "engine/model/bytecode.h"
#include "engine/formula/cmdstream.h"
#include "engine/formula/evaluator.h"
#include "engine/model/pool.h"
#include "engine/model/value.h"
#include "engine/model/session.h"

namespace {

// Only the low 16 bits of value are written.
void WriteLiteral(CommandStream& stream, uint32_t value) { WriteOpU16(stream, kOpSmallInt, uint16_t(value)); }

// Literals were written as 16-bit integers; anything else popped (a damaged
// program) is cut into that range rather than trusted.
uint16_t PopLiteral() {
    int32_t v = 0;
    EvalPopInt(v);
    return uint16_t(std::clamp(v, 0, 0xFFFF));
}

}  // namespace

void WriteCellStyle(const CellStyle& style, CommandStream& stream) {
    for (int i = 0; i < 8; ++i) WriteLiteral(stream, style.w[i]);
}

void WriteStyleMask(const StyleMask& mask, CommandStream& stream) {
    for (uint32_t flag : mask.flags) WriteLiteral(stream, flag);
    WriteLiteral(stream, mask.extra);
}

void WriteFontRec(const FontRec& font, CommandStream& stream) {
    WriteLiteral(stream, font.reserved);
    WriteLiteral(stream, font.underline);
    WriteLiteral(stream, font.attributes);
    WriteLiteral(stream, font.height);
    WriteLiteral(stream, font.color);
    WriteLiteral(stream, font.weight);
    WriteLiteral(stream, font.pitchAndFamily);
    WriteLiteral(stream, font.charSet);
    // The face length is capped at the array's size. The buffer is one unit longer and
    // zero-filled, so the face passed on is always NUL-terminated.
    size_t length = std::min<size_t>(font.faceLength, std::size(font.face));
    WCHAR face[std::size(FontRec{}.face) + 1] = {};
    std::copy_n(font.face, length, face);
    WriteStringRecord(stream, face);
    // The length goes after the face, so ReadFontRec pops it before the text.
    WriteLiteral(stream, uint32_t(length));
}

void WriteFontMask(const FontMask& mask, CommandStream& stream) {
    for (uint32_t flag : mask.flags) WriteLiteral(stream, flag);
}

void ReadCellStyle(CellStyle& style) {
    // The eight words are popped from w7 down to w0, mirroring the write order.
    for (int i = 7; i >= 0; --i) style.w[i] = PopLiteral();
}

void ReadStyleMask(StyleMask& mask) {
    mask.extra = PopLiteral();
    // extra was written last, so it is popped first, followed by the flags from last to first.
    for (int i = kStyleMaskFlags - 1; i >= 0; --i) mask.flags[i] = PopLiteral();
}

void ReadFontRec(FontRec& font) {
    uint16_t length = PopLiteral();
    int32_t faceId = -1;
    // faceId stays -1 when nothing is popped, and then the face stays empty.
    EvalPopText(faceId);
    const WCHAR* face = u"";
    if (faceId != -1) {
        if (const void* item = PoolItem(CurrentSession().stringPool, faceId)) face = static_cast<const WCHAR*>(item);
    }
    // The face is at most as long as the text and the record allow.
    size_t n = 0;
    while (n < length && n < std::size(font.face) && face[n]) ++n;
    std::fill(std::begin(font.face), std::end(font.face), u'\0');
    std::copy_n(face, n, font.face);
    font.faceLength = uint8_t(n);
    // The popped text's pool item is released once its units are copied.
    PoolRelease(CurrentSession().stringPool, faceId);
    // The remaining fields are popped in reverse of the order WriteFontRec writes them.
    font.charSet = uint8_t(PopLiteral());
    font.pitchAndFamily = uint8_t(PopLiteral());
    font.weight = PopLiteral();
    font.color = PopLiteral();
    font.height = PopLiteral();
    font.attributes = PopLiteral();
    font.underline = uint8_t(PopLiteral());
    font.reserved = uint8_t(PopLiteral());
}

void ReadFontMask(FontMask& mask) {
    for (int i = kFontMaskFlags - 1; i >= 0; --i) mask.flags[i] = PopLiteral();
}
