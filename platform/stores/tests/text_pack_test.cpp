// The kept texts' packed form: whatever the text, zlib's own reader gives
// it back byte for byte, whether it was packed here or by zlib.
#include "platform/stores/text_pack.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "platform/base/endian.h"

namespace {

// The text of a packed form as zlib reads it, with nothing of our own
// between but the dictionary, given when the stream asks for it.
std::string ZlibReads(const std::string& packed) {
    if (packed.size() < 4) return "<short>";
    const uLong size = le::ReadU32(packed.data());
    std::string out(size + 1, '\0');
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return "<no zlib>";
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + 4));
    z.avail_in = uInt(packed.size() - 4);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    int rc = inflate(&z, Z_FINISH);
    if (rc == Z_NEED_DICT) {
        const std::string_view d = textpack::Dictionary();
        rc = inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(d.data()), uInt(d.size()));
        if (rc == Z_OK) rc = inflate(&z, Z_FINISH);
    }
    const uLong got = z.total_out;
    inflateEnd(&z);
    if (rc != Z_STREAM_END || got != size) return "<refused>";
    out.resize(size);
    return out;
}

// A form packed as earlier stores hold it: zlib's stream without a dictionary.
std::string PackedWithoutDictionary(const std::string& text) {
    uLongf n = compressBound(uLong(text.size()));
    std::string out(4 + n, '\0');
    le::WriteU32(out.data(), uint32_t(text.size()));
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data() + 4), &n, reinterpret_cast<const Bytef*>(text.data()),
                       uLong(text.size())),
              Z_OK);
    out.resize(4 + n);
    return out;
}

std::string Repeat(std::string_view piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(TextPack, ZlibReadsBackEveryText) {
    std::mt19937 rng(7);
    std::vector<std::string> texts = {
        "",
        "a",
        "ab",
        "abc",
        "aaaa",
        std::string(300, 'x'),  // one long repeat: lengths up to 258 and past
        std::string(259, '\0'),
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Person;123456\r\nTEL;CELL:+1 555 123456\r\nEND:VCARD\r\n",
        Repeat("BEGIN:VTODO\r\nSUMMARY:Task\r\nEND:VTODO\r\n", 90),
        Repeat("0123456789abcdef", 256),  // repeats over the whole of a text packed here
    };
    // Every byte value, in runs and alone.
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += std::string(size_t(b % 5 + 1), char(b));
    texts.push_back(bytes);
    // Random texts of every small length and at the edge of the own packing,
    // from few letters (many repeats) and from all bytes.
    for (size_t n : {1, 2, 3, 4, 5, 17, 64, 255, 256, 257, 1000, 4095, 4096, 4097, 9000}) {
        for (int alphabet : {2, 4, 256}) {
            std::string t(n, '\0');
            for (char& c : t) c = char('a' + int(rng() % unsigned(alphabet)));
            texts.push_back(t);
        }
    }
    for (const std::string& text : texts) {
        std::string packed;
        ASSERT_TRUE(textpack::Pack(text, &packed)) << text.size();
        EXPECT_EQ(ZlibReads(packed), text) << text.size();
        std::string back;
        EXPECT_TRUE(textpack::Unpack(packed, text.size(), &back)) << text.size();
        EXPECT_EQ(back, text) << text.size();
    }
}

// The places remembered from one text are never taken for another's.
TEST(TextPack, ATextPackedAfterAnotherReadsAsItself) {
    const std::string first = Repeat("Anna Lee;+1 555 0100;", 50);
    const std::string second = "Anna Lee;+1 555 0199;" + std::string(40, 'z') + "Anna";
    std::string a, b;
    ASSERT_TRUE(textpack::Pack(first, &a));
    ASSERT_TRUE(textpack::Pack(second, &b));
    EXPECT_EQ(ZlibReads(b), second);
    ASSERT_TRUE(textpack::Pack(first, &a));
    EXPECT_EQ(ZlibReads(a), first);
}

TEST(TextPack, RepeatsPackSmallerThanTheText) {
    const std::string text = Repeat("CATEGORIES:Work,Home\r\n", 40);
    std::string packed;
    ASSERT_TRUE(textpack::Pack(text, &packed));
    EXPECT_LT(packed.size(), text.size() / 4);
}

TEST(TextPack, DamagedOrTooLargeFormsGiveNoText) {
    std::string packed;
    ASSERT_TRUE(textpack::Pack("BEGIN:VCARD\r\nEND:VCARD\r\n", &packed));
    std::string out = "old";
    EXPECT_FALSE(textpack::Unpack(packed, 10, &out));  // larger than allowed
    EXPECT_TRUE(out.empty());
    std::string damaged = packed;
    damaged[damaged.size() - 1] ^= 1;  // the check
    EXPECT_FALSE(textpack::Unpack(damaged, 1000, &out));
    EXPECT_FALSE(textpack::Unpack(packed.substr(0, 3), 1000, &out));
    EXPECT_FALSE(textpack::Unpack(packed.substr(0, packed.size() - 5), 1000, &out));
    EXPECT_TRUE(out.empty());
}

// Texts packed before the dictionary, or by zlib for large texts, read as
// they did; a stream that names another dictionary is refused.
TEST(TextPack, FormsWithoutTheDictionaryReadAsBefore) {
    for (const std::string& text : {std::string("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Person;Anna\r\nEND:VCARD\r\n"),
                                    std::string(9000, 'q'), std::string()}) {
        std::string back;
        EXPECT_TRUE(textpack::Unpack(PackedWithoutDictionary(text), text.size(), &back)) << text.size();
        EXPECT_EQ(back, text);
    }
    std::string packed;
    ASSERT_TRUE(textpack::Pack("BEGIN:VCARD\r\nEND:VCARD\r\n", &packed));
    packed[7] ^= 1;  // the dictionary's check in the header
    std::string out;
    EXPECT_FALSE(textpack::Unpack(packed, 1000, &out));
    EXPECT_TRUE(out.empty());
}

// A card as phones beam them: its begin and end lines and its properties'
// names come from the dictionary, so little more than its values is kept.
TEST(TextPack, ACardPacksToLittleMoreThanItsValues) {
    const std::string card =
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Person1000;Anna\r\nTEL;CELL:+1 555 001000\r\nEMAIL:p1000@example.org\r\n"
        "END:VCARD\r\n";
    std::string packed;
    ASSERT_TRUE(textpack::Pack(card, &packed));
    EXPECT_EQ(ZlibReads(packed), card);
    EXPECT_LT(packed.size(), card.size() * 3 / 5) << packed.size() << " of " << card.size();
}

}  // namespace
