/*
 * Checks the OBEX packet layer without a socket: the exact bytes PacketWriter emits for each
 * header form, ParseHeaders reading written headers back for FindHeader and HeaderText, the
 * refusal of header runs whose declared lengths do not fit their bytes, and how HeaderText decodes
 * text values.
 */
#include "platform/obex/protocol.h"

#include <gtest/gtest.h>

#include <vector>

namespace obex {
namespace {

TEST(ObexProtocol, PacketBytesAreBigEndianWithTheirLength) {
    // The declared length 0x1C is 28: the 3-byte prefix, 4 CONNECT fields, 9 for Name (3 prefix,
    // two 2-byte units, a 2-byte zero), 5 for Length, 2 for the one-byte header and 5 for Body.
    const std::vector<uint8_t> packet = PacketWriter(kOpConnect)
                                            .ConnectFields(0xFFFF)
                                            .Text(kHdrName, u"ab")
                                            .Quad(kHdrLength, 0x01020304)
                                            .Byte(0x97, 7)
                                            .Bytes(kHdrBody, std::vector<uint8_t>{9, 8})
                                            .Finish();
    const std::vector<uint8_t> expected = {
        0x80, 0x00, 0x1C,                            // CONNECT, 28 bytes
        0x10, 0x00, 0xFF, 0xFF,                      // version 1.0, no flags, 65535
        0x01, 0x00, 0x09, 0,    'a',  0, 'b', 0, 0,  // Name "ab" with its zero
        0xC3, 0x01, 0x02, 0x03, 0x04,                // Length
        0x97, 0x07,                                  // a one-byte header
        0x48, 0x00, 0x05, 9,    8,                   // Body
    };
    EXPECT_EQ(packet, expected);
    // An empty text is written as the bare 3-byte prefix with no terminating zero, so this PUT
    // totals 6 bytes.
    EXPECT_EQ(PacketWriter(kOpPut).Text(kHdrName, u"").Finish(), (std::vector<uint8_t>{0x02, 0, 6, 0x01, 0, 3}));
}

TEST(ObexProtocol, HeadersParseBackAndKeepTheirValues) {
    PacketWriter writer(kOpPut);
    writer.Text(kHdrName, u"x.txt").Quad(kHdrLength, 12000).Bytes(kHdrEndOfBody, std::vector<uint8_t>{1, 2, 3});
    std::vector<Header> headers;
    // ParseHeaders takes header bytes alone, without the opcode and packet length, as the cases
    // below also show.
    ASSERT_TRUE(ParseHeaders(writer.Headers(), &headers));
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(HeaderText(*FindHeader(headers, kHdrName)), u"x.txt");
    EXPECT_EQ(FindHeader(headers, kHdrLength)->value, 12000u);
    EXPECT_EQ(FindHeader(headers, kHdrEndOfBody)->bytes.size(), 3u);
    // An id that is absent gives a null pointer rather than an empty header.
    EXPECT_EQ(FindHeader(headers, kHdrBody), nullptr);
}

TEST(ObexProtocol, HeadersThatBreakTheirPacketAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    // A declared length below 3 cannot cover its own id and length bytes, and one broken header
    // fails the whole run even after a good one.
    const Case cases[] = {
        {"nothing", {}, true},
        {"an empty body", {0x48, 0x00, 0x03}, true},
        {"a body longer than the packet", {0x48, 0x00, 0x09, 1, 2, 3}, false},
        {"a body declaring less than its prefix", {0x48, 0x00, 0x02, 1}, false},
        {"a text header cut in its length", {0x01, 0x00}, false},
        {"a length header cut short", {0xC3, 0x00, 0x00, 0x01}, false},
        {"a one-byte header without its byte", {0x97}, false},
        {"a body declaring 65535 bytes", {0x48, 0xFF, 0xFF, 0, 0, 0, 0}, false},
        {"a good header then a broken one", {0xC3, 0, 0, 0, 1, 0x49, 0x00, 0x04}, false},
    };
    for (const Case& c : cases) {
        std::vector<Header> headers;
        EXPECT_EQ(ParseHeaders(c.bytes, &headers), c.ok) << c.what;
    }
}

TEST(ObexProtocol, TextHeadersNeedWholeUnitsAndStopAtTheirZero) {
    // odd holds half a unit too many, zeroInside must stop at its first zero unit, and
    // unterminated still decodes both of its units.
    const std::vector<uint8_t> odd = {0, 'a', 0};
    const std::vector<uint8_t> zeroInside = {0, 'a', 0, 0, 0, 'b'};
    const std::vector<uint8_t> unterminated = {0x04, 0x10, 0, 'z'};
    EXPECT_EQ(HeaderText(Header{kHdrName, odd}), std::nullopt);
    EXPECT_EQ(HeaderText(Header{kHdrName, zeroInside}), u"a");
    EXPECT_EQ(HeaderText(Header{kHdrName, unterminated}), u"\u0410z");
}

}  // namespace
}  // namespace obex
