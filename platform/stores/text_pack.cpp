#include "platform/stores/text_pack.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/base/endian.h"

namespace textpack {
namespace {

// Deflate's fixed codes (RFC 1951, 3.2.6), bit-reversed as the stream sends
// them: a literal or length symbol's code and its length in bits.
struct Code {
    uint16_t bits;
    uint8_t length;
};

uint16_t Reversed(uint16_t code, int length) {
    uint16_t out = 0;
    for (int i = 0; i < length; ++i) out = uint16_t((out << 1) | ((code >> i) & 1));
    return out;
}

constexpr uint16_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                      33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                      1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};

struct Tables {
    std::array<Code, 288> symbol{};
    std::array<uint8_t, 259> lengthCode{};    // by match length: its index in kLengthBase
    std::array<uint16_t, 30> distanceCode{};  // the five-bit codes, reversed
    Tables() {
        for (int d = 0; d < 30; ++d) distanceCode[size_t(d)] = Reversed(uint16_t(d), 5);
        for (int s = 0; s < 288; ++s) {
            if (s < 144) symbol[s] = {Reversed(uint16_t(0x30 + s), 8), 8};
            else if (s < 256) symbol[s] = {Reversed(uint16_t(0x190 + s - 144), 9), 9};
            else if (s < 280) symbol[s] = {Reversed(uint16_t(s - 256), 7), 7};
            else symbol[s] = {Reversed(uint16_t(0xC0 + s - 280), 8), 8};
        }
        for (int length = 3; length <= 258; ++length) {
            int i = 0;
            while (i + 1 < 29 && kLengthBase[i + 1] <= length) ++i;
            // 258 has a code of its own; 284's largest extra would say it too.
            lengthCode[size_t(length)] = uint8_t(length == 258 ? 28 : std::min(i, 27));
        }
    }
};

const Tables& Fixed() {
    static const Tables tables;
    return tables;
}

// Bits out, first bit lowest, as deflate sends them.
class Bits {
public:
    explicit Bits(std::string* out) : out_(out) {}
    void Put(uint32_t value, int count) {
        acc_ |= uint64_t(value) << used_;
        used_ += count;
        if (used_ >= 32) {
            char b[4];
            le::WriteU32(b, uint32_t(acc_));
            out_->append(b, 4);
            acc_ >>= 32;
            used_ -= 32;
        }
    }
    void Flush() {
        for (; used_ > 0; used_ -= 8, acc_ >>= 8) out_->push_back(char(acc_ & 0xFF));
        used_ = 0;
    }

private:
    std::string* out_;
    uint64_t acc_ = 0;
    int used_ = 0;
};

constexpr int kHashBits = 12;
constexpr size_t kWindow = 32768;
constexpr size_t kLongest = 258;

uint32_t HashAt(const unsigned char* p) {
    const uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
}

// Most common last: the nearer a repeat, the fewer bits its distance takes.
constexpr std::string_view kDictionary =
    "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nVERSION:2.0\r\nPRODID:-//\r\nCALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:\r\nBEGIN:STANDARD\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:\r\nTZOFFSETTO:\r\n"
    "END:STANDARD\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
    "TRIGGER:-PT15M\r\nEND:VALARM\r\nBEGIN:VEVENT\r\nDTSTART;TZID=\r\nDTEND;TZID=\r\nDTSTART:\r\nDTEND:\r\n"
    "RRULE:FREQ=WEEKLY;BYDAY=\r\nLOCATION:\r\nTRANSP:OPAQUE\r\nEND:VEVENT\r\nBEGIN:VTODO\r\n"
    "CLASS:PUBLIC\r\nSTATUS:COMPLETED\r\nSTATUS:NEEDS-ACTION\r\nCATEGORIES:\r\nDESCRIPTION:\r\n"
    "LAST-MODIFIED:\r\nCREATED:\r\nDTSTAMP:\r\nDUE:\r\nDTSTART;VALUE=DATE:\r\nDUE;VALUE=DATE:2027\r\n"
    "PRIORITY:\r\nSUMMARY:\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//\r\nREV:\r\nBDAY:\r\nURL:\r\nNOTE:\r\nNICKNAME:\r\n"
    "ADR;TYPE=HOME:;;\r\nADR;TYPE=WORK:;;\r\nADR;HOME:;;\r\nADR;WORK:;;\r\nTITLE:\r\nORG:\r\n"
    "TEL;TYPE=HOME:\r\nTEL;TYPE=WORK:\r\nTEL;HOME:\r\nTEL;WORK:\r\nTEL;FAX:\r\nTEL;PAGER:\r\n"
    "EMAIL;TYPE=INTERNET:\r\nEMAIL;INTERNET:\r\nCHARSET=UTF-8:\r\nENCODING=QUOTED-PRINTABLE:\r\n"
    "FN:\r\nN:\r\nUID:\r\nTEL;TYPE=CELL:+1 \r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:2.1\r\n"
    "N:\r\nTEL;CELL:+1 \r\nEMAIL:@example.org\r\nEND:VCARD\r\n";

// Where each three bytes of the dictionary last stand, by their hash (0:
// nowhere; places are kept one up).
const std::array<uint32_t, size_t{1} << kHashBits>& DictionaryPlaces() {
    static const auto places = [] {
        std::array<uint32_t, size_t{1} << kHashBits> out{};
        const auto* p = reinterpret_cast<const unsigned char*>(kDictionary.data());
        for (size_t k = 0; k + 3 <= kDictionary.size(); ++k) out[HashAt(p + k)] = uint32_t(k + 1);
        return out;
    }();
    return places;
}

// One final block of fixed codes: literals, and repeats found greedily, in
// the text and in the dictionary before it.
void DeflateFixed(std::string_view text, std::string* out) {
    const Tables& t = Fixed();
    // Where each three bytes were last seen, by their hash; left over from
    // earlier texts too (never cleared), so every place is checked first.
    thread_local std::array<uint32_t, size_t{1} << kHashBits> last{};
    const auto& inDictionary = DictionaryPlaces();
    const auto* dict = reinterpret_cast<const unsigned char*>(kDictionary.data());
    const size_t dictSize = kDictionary.size();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    Bits bits(out);
    bits.Put(1 | (1 << 1), 3);  // the last block; fixed codes
    auto literal = [&](unsigned char c) { bits.Put(t.symbol[c].bits, t.symbol[c].length); };
    size_t i = 0;
    while (i < n) {
        size_t length = 0, distance = 0;
        if (n - i >= 3) {
            const uint32_t h = HashAt(p + i);
            const size_t at = last[h];
            last[h] = uint32_t(i);
            const size_t most = std::min(kLongest, n - i);
            if (at < i && i - at <= kWindow && std::memcmp(p + at, p + i, 3) == 0) {
                length = 3;
                while (length < most && p[at + length] == p[i + length]) ++length;
                distance = i - at;
            }
            // The dictionary's place, where it repeats more: it stands
            // just before the text, and a repeat from it ends at its end.
            if (size_t d = inDictionary[h]; d > 0 && length < most) {
                --d;
                size_t k = 0;
                while (k < most && d + k < dictSize && dict[d + k] == p[i + k]) ++k;
                if (k >= 3 && k > length) {
                    length = k;
                    distance = dictSize - d + i;
                }
            }
        }
        if (length == 0) {
            literal(p[i++]);
            continue;
        }
        const size_t lc = t.lengthCode[length];
        const Code& sym = t.symbol[257 + lc];
        bits.Put(sym.bits, sym.length);
        if (kLengthExtra[lc]) bits.Put(uint32_t(length - kLengthBase[lc]), kLengthExtra[lc]);
        // The distance's code: its place among the bases, by the bit length
        // of distance - 1 (the codes go two to each power of two).
        size_t dc = distance - 1;
        if (distance > 4) {
            const int top = 31 - __builtin_clz(uint32_t(distance - 1));
            dc = 2 * size_t(top) + (((distance - 1) >> (top - 1)) & 1);
        }
        bits.Put(t.distanceCode[dc], 5);
        const int extra = dc < 4 ? 0 : int(dc / 2) - 1;
        if (extra) bits.Put(uint32_t(distance - kDistanceBase[dc]), extra);
        // The places inside the repeat are remembered too.
        for (size_t k = i + 1; k < i + length && n - k >= 3; ++k) last[HashAt(p + k)] = uint32_t(k);
        i += length;
    }
    bits.Put(t.symbol[256].bits, t.symbol[256].length);  // the block's end
    bits.Flush();
}

bool DeflateZlib(std::string_view text, std::string* out) {
    // The window and tables only as large as the text needs.
    int windowBits = 9;
    while (windowBits < 15 && (size_t{1} << windowBits) < text.size() + 262) ++windowBits;
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, windowBits, std::max(1, windowBits - 7), Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    const size_t start = out->size();
    out->resize(start + deflateBound(&z, uLong(text.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out->data() + start);
    z.avail_out = uInt(out->size() - start);
    const int rc = deflate(&z, Z_FINISH);
    out->resize(start + z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

}  // namespace

bool Pack(std::string_view text, std::string* out) {
    out->clear();
    if (text.size() > 0xFFFFFFFFu) return false;
    out->reserve(4 + 2 + text.size() + text.size() / 8 + 16);
    char size[4];
    le::WriteU32(size, uint32_t(text.size()));
    out->append(size, 4);
    if (text.size() > kSmallText) return DeflateZlib(text, out);
    // zlib's header: deflate with a 32 KB window and a preset dictionary
    // (the check bits make 0x7820 a multiple of 31), the dictionary's
    // Adler-32; the block; the Adler-32 of the text.
    static const uint32_t dictionaryCheck =
        uint32_t(adler32(1, reinterpret_cast<const Bytef*>(kDictionary.data()), uInt(kDictionary.size())));
    out->push_back(char(0x78));
    out->push_back(char(0x20));
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(char((dictionaryCheck >> shift) & 0xFF));
    DeflateFixed(text, out);
    const uint32_t check = uint32_t(adler32(1, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(char((check >> shift) & 0xFF));
    return true;
}

std::string_view Dictionary() { return kDictionary; }

bool Unpack(std::string_view packed, size_t most, std::string* out) {
    out->clear();
    if (packed.size() < 4) return false;
    const uint32_t size = le::ReadU32(packed.data());
    if (size > most || packed.size() - 4 > 0xFFFFFFFFu) return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        out->clear();
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + 4));
    z.avail_in = uInt(packed.size() - 4);
    // One byte of room beyond the size told, so that a stream that holds
    // more is caught.
    out->resize(size_t(size) + 1);
    z.next_out = reinterpret_cast<Bytef*>(out->data());
    z.avail_out = uInt(out->size());
    int rc = inflate(&z, Z_FINISH);
    if (rc == Z_NEED_DICT) {
        // Only ours: a stream that names another dictionary is damaged.
        if (inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(kDictionary.data()), uInt(kDictionary.size())) ==
            Z_OK)
            rc = inflate(&z, Z_FINISH);
    }
    const bool whole = rc == Z_STREAM_END && z.total_out == size;
    inflateEnd(&z);
    if (!whole) {
        out->clear();
        return false;
    }
    out->resize(size);
    return true;
}

}  // namespace textpack
