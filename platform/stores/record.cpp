/*
 * Converts records, which are lists of typed property values, to and from byte images, and gives
 * them sort keys. FromCaller turns a caller's CEPROPVAL into a PropValue and refuses over-long
 * texts and blobs. ClassicSize checks a record against the store's limits. Encode then writes the
 * compact form: the mark, varint counts and lengths, and one byte a unit for narrow texts.
 * EncodeClassic writes the fixed-width form. Decode reads either form, telling them apart by the
 * first 16-bit word, and holds both to the classic size limit. It also refuses non-shortest
 * varints, wide-written narrow texts and repeated ids. Merge applies puts and removals to a
 * record, and SortKey builds byte strings whose plain comparison follows a SORTORDERSPEC.
 */
#include "platform/stores/record.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "platform/base/endian.h"
#include "platform/base/text.h"

namespace stores {

// The image stores a text as 16-bit units and a double as its 64 bits; the
// limits keep every length a caller reads within its 16-bit count.
static_assert(sizeof(char16_t) == 2 && sizeof(double) == sizeof(uint64_t));
static_assert(CEDB_MAXPROPDATASIZE <= 0xFFFF && CEDB_MAXPROPS <= 0xFFFF);

namespace {

// A record holds each property id once: Decode refuses an image that does
// not, so Encode must never write one.
[[maybe_unused]] bool IdsAreDistinct(const Record& record) {
    // Compares each pair once, so it is quadratic in the record's size. It is called only inside
    // asserts, so builds with NDEBUG never call it; the attribute keeps them quiet about that.
    for (size_t i = 0; i < record.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (record[i].id == record[j].id) return false;
    return true;
}

}  // namespace

// Lists the nine value types a record can hold. SortKey gives any other type an empty key.
bool IsKnownType(WORD type) {
    switch (type) {
        case CEVT_I2:
        case CEVT_UI2:
        case CEVT_I4:
        case CEVT_UI4:
        case CEVT_BOOL:
        case CEVT_R8:
        case CEVT_FILETIME:
        case CEVT_LPWSTR:
        case CEVT_BLOB: return true;
        default: return false;
    }
}

// The value's type comes from the property id itself, so the id decides which union member is
// read. The output is reset first, so a null text leaves an empty one.
bool FromCaller(const CEPROPVAL& in, PropValue* out) {
    *out = PropValue{};
    out->id = in.propid;
    const WORD type = TypeFromPropID(in.propid);
    switch (type) {
        case CEVT_I2: out->num = in.val.iVal; return true;
        case CEVT_UI2: out->num = in.val.uiVal; return true;
        case CEVT_I4: out->num = in.val.lVal; return true;
        case CEVT_UI4: out->num = in.val.ulVal; return true;
        case CEVT_BOOL: out->num = in.val.boolVal; return true;
        case CEVT_R8: out->real = in.val.dblVal; return true;
        // The 64-bit count is kept as a signed number. PutFixed and SortKey cast it back to
        // unsigned, so the bits come back unchanged.
        case CEVT_FILETIME: out->num = int64_t(timeconv::ToU64(in.val.filetime)); return true;
        case CEVT_LPWSTR: {
            if (!in.val.lpwstr) return true;  // a null text is an empty one
            size_t n = 0;
            while (in.val.lpwstr[n]) {
                // Before unit n+1 is counted, the text plus its terminator would take (n+2)*2
                // bytes. With a limit of 8, three units pass and a fourth is refused at n=3,
                // because (3+2)*2=10. The walk also never reads past the limit.
                if ((n + 2) * 2 > CEDB_MAXPROPDATASIZE) return false;
                ++n;
            }
            out->text.assign(in.val.lpwstr, n);
            return true;
        }
        case CEVT_BLOB:
            if (in.val.blob.dwCount > CEDB_MAXPROPDATASIZE) return false;
            if (in.val.blob.dwCount && !in.val.blob.lpb) return false;
            out->bytes.assign(reinterpret_cast<const char*>(in.val.blob.lpb), in.val.blob.dwCount);
            return true;
        default: return false;
    }
}

namespace {

// A classic image begins with its count, which the static_assert keeps below the mark. A first
// word equal to the mark can therefore only start a compact image.
constexpr uint16_t kCompactMark = 0xFFC1;
static_assert(CEDB_MAXPROPS < kCompactMark);

// The classic image's size, and whether the record keeps to the limits.
std::optional<size_t> ClassicSize(const Record& record) {
    assert(IdsAreDistinct(record));
    if (record.size() > CEDB_MAXPROPS) return std::nullopt;
    size_t size = 2;
    for (const PropValue& p : record) {
        size += 4;
        switch (TypeFromPropID(p.id)) {
            case CEVT_I2:
            case CEVT_UI2: size += 2; break;
            case CEVT_I4:
            case CEVT_UI4:
            case CEVT_BOOL: size += 4; break;
            case CEVT_R8:
            case CEVT_FILETIME: size += 8; break;
            case CEVT_LPWSTR: size += 4 + 2 * p.text.size(); break;
            case CEVT_BLOB: size += 4 + p.bytes.size(); break;
            default: return std::nullopt;
        }
        if (size > CEDB_MAXRECORDSIZE) return std::nullopt;
    }
    return size;
}

// Each byte carries 7 bits. For example, 300 needs two bytes, because 300>>7 is 2, which is below
// 0x80.
size_t VarintSize(uint64_t v) {
    size_t n = 1;
    while (v >= 0x80) v >>= 7, ++n;
    return n;
}

// Writes the low seven bits first and sets the high bit on every byte but the last. For example,
// 300 is written as 0xAC then 0x02.
char* PutVarint(char* at, uint64_t v) {
    while (v >= 0x80) {
        *at++ = char(0x80 | (v & 0x7F));
        v >>= 7;
    }
    *at++ = char(v);
    return at;
}

// True when every unit fits in one byte, so the compact form can write the text one byte a unit.
bool Narrow(const std::u16string& text) {
    for (char16_t c : text)
        if (c > 0xFF) return false;
    return true;
}

// The value's bytes after its id, the same in both forms.
char* PutFixed(char* at, const PropValue& p) {
    // Only fixed-size types reach a case here. Both encoders write texts and blobs in their own
    // cases, so the default is left with nothing to write.
    switch (TypeFromPropID(p.id)) {
        case CEVT_I2:
        case CEVT_UI2: le::WriteU16(at, uint16_t(p.num)); return at + 2;
        case CEVT_I4:
        case CEVT_UI4:
        case CEVT_BOOL: le::WriteU32(at, uint32_t(p.num)); return at + 4;
        case CEVT_R8: le::WriteU64(at, std::bit_cast<uint64_t>(p.real)); return at + 8;
        case CEVT_FILETIME: le::WriteU64(at, uint64_t(p.num)); return at + 8;
        default: return at;
    }
}

// Zero for texts and blobs, whose variable lengths callers count themselves.
size_t FixedSize(WORD type) {
    switch (type) {
        case CEVT_I2:
        case CEVT_UI2: return 2;
        case CEVT_I4:
        case CEVT_UI4:
        case CEVT_BOOL: return 4;
        case CEVT_R8:
        case CEVT_FILETIME: return 8;
        default: return 0;
    }
}

}  // namespace

// Sizes the buffer from ClassicSize, then fills it in place. A text is written as its unit count,
// then its units, with no terminator.
std::optional<std::string> EncodeClassic(const Record& record) {
    const std::optional<size_t> size = ClassicSize(record);
    if (!size) return std::nullopt;
    std::string out(*size, '\0');
    char* at = out.data();
    le::WriteU16(at, uint16_t(record.size()));
    at += 2;
    for (const PropValue& p : record) {
        le::WriteU32(at, p.id);
        at += 4;
        switch (TypeFromPropID(p.id)) {
            case CEVT_LPWSTR:
                le::WriteU32(at, uint32_t(p.text.size()));
                at += 4;
                for (char16_t c : p.text) le::WriteU16(at, c), at += 2;
                break;
            case CEVT_BLOB:
                le::WriteU32(at, uint32_t(p.bytes.size()));
                at += 4;
                at = std::copy(p.bytes.begin(), p.bytes.end(), at);
                break;
            default: at = PutFixed(at, p);
        }
    }
    assert(at == out.data() + out.size());
    return out;
}

// Refuses just what ClassicSize refuses. A compact image is therefore only made for a record that
// also fits the classic form, which is the limit Decode holds images to.
std::optional<std::string> Encode(const Record& record, size_t* classicSize) {
    const std::optional<size_t> classic = ClassicSize(record);
    if (!classic) return std::nullopt;
    if (classicSize) *classicSize = *classic;
    // Measured first, then written in place: one allocation for the image.
    size_t size = 2 + VarintSize(record.size());
    for (const PropValue& p : record) {
        const WORD type = TypeFromPropID(p.id);
        size += 4 + FixedSize(type);
        if (type == CEVT_LPWSTR) {
            const bool wide = !Narrow(p.text);
            // The length is shifted left once, and its low bit marks a wide text. For example, a
            // narrow "abc" takes varint 6 plus 3 bytes, and a three-unit wide text takes varint 7
            // plus 6 bytes.
            size += VarintSize(uint64_t(p.text.size()) << 1) + p.text.size() * (wide ? 2 : 1);
        } else if (type == CEVT_BLOB) {
            size += VarintSize(p.bytes.size()) + p.bytes.size();
        }
    }
    std::string out(size, '\0');
    char* at = out.data();
    le::WriteU16(at, kCompactMark);
    at = PutVarint(at + 2, record.size());
    for (const PropValue& p : record) {
        le::WriteU32(at, p.id);
        at += 4;
        switch (TypeFromPropID(p.id)) {
            case CEVT_LPWSTR: {
                const bool wide = !Narrow(p.text);
                at = PutVarint(at, uint64_t(p.text.size()) << 1 | (wide ? 1 : 0));
                if (wide)
                    for (char16_t c : p.text) le::WriteU16(at, c), at += 2;
                else
                    for (char16_t c : p.text) *at++ = char(uint8_t(c));
                break;
            }
            case CEVT_BLOB:
                at = PutVarint(at, p.bytes.size());
                at = std::copy(p.bytes.begin(), p.bytes.end(), at);
                break;
            default: at = PutFixed(at, p);
        }
    }
    assert(at == out.data() + out.size());
    return out;
}

// Tracks `classic`, the size the same record would have in the classic form, so a compact image
// cannot hold more than a classic one may.
std::optional<Record> Decode(const void* data, size_t size) {
    const auto* b = static_cast<const BYTE*>(data);
    // A compact image is at most its count's varint (two bytes) larger than
    // the classic one, whose size the limit bounds (counted below).
    if (!b || size < 2 || size > CEDB_MAXRECORDSIZE + 2) return std::nullopt;
    size_t pos = 0;
    auto have = [&](size_t n) { return size - pos >= n; };
    // Reads a varint of at most 32 bits.
    auto varint = [&](uint32_t* v) {
        uint64_t r = 0;
        // Reads at most five bytes, with shifts 0 to 28. A final zero byte after the first would
        // add nothing: 0x80 0x00 spells 0 in two bytes and is refused.
        for (int shift = 0; shift < 35; shift += 7) {
            if (!have(1)) return false;
            const BYTE c = b[pos++];
            r |= uint64_t(c & 0x7F) << shift;
            if (!(c & 0x80)) {
                // Written shortest, so that an image has one form only.
                if (r > 0xFFFFFFFFu || (c == 0 && shift > 0)) return false;
                *v = uint32_t(r);
                return true;
            }
        }
        return false;
    };
    const bool compact = le::ReadU16(b) == kCompactMark;
    pos = 2;
    // A classic image's count is its first word. A compact image replaces this with the varint
    // that follows the mark.
    uint32_t count = le::ReadU16(b);
    if (compact && !varint(&count)) return std::nullopt;
    if (count > CEDB_MAXPROPS) return std::nullopt;
    // Each property takes at least its id: a count past what is there is damage.
    if (count > (size - pos) / 4) return std::nullopt;
    Record rec;
    rec.reserve(count);
    size_t classic = 2;  // the record's size, which the limit bounds
    for (uint32_t i = 0; i < count; ++i) {
        if (!have(4)) return std::nullopt;
        PropValue p;
        p.id = le::ReadU32(b + pos);
        pos += 4;
        classic += 4;
        switch (TypeFromPropID(p.id)) {
            case CEVT_I2:
                if (!have(2)) return std::nullopt;
                p.num = le::ReadI16(b + pos);
                pos += 2;
                break;
            case CEVT_UI2:
                if (!have(2)) return std::nullopt;
                p.num = le::ReadU16(b + pos);
                pos += 2;
                break;
            case CEVT_I4:
            case CEVT_BOOL:
                if (!have(4)) return std::nullopt;
                p.num = le::ReadI32(b + pos);
                pos += 4;
                break;
            case CEVT_UI4:
                if (!have(4)) return std::nullopt;
                p.num = le::ReadU32(b + pos);
                pos += 4;
                break;
            case CEVT_R8:
                if (!have(8)) return std::nullopt;
                p.real = le::ReadF64(b + pos);
                pos += 8;
                break;
            case CEVT_FILETIME:
                if (!have(8)) return std::nullopt;
                p.num = int64_t(le::ReadU64(b + pos));
                pos += 8;
                break;
            case CEVT_LPWSTR: {
                uint32_t n = 0;
                // A classic image always stores texts two bytes a unit.
                bool wide = true;
                if (compact) {
                    if (!varint(&n)) return std::nullopt;
                    wide = n & 1;
                    n >>= 1;
                } else {
                    if (!have(4)) return std::nullopt;
                    n = le::ReadU32(b + pos);
                    pos += 4;
                }
                const size_t unit = wide ? 2 : 1;
                // Keeps the same bound as FromCaller: n units plus a terminator must fit the
                // property data limit.
                if (n > (CEDB_MAXPROPDATASIZE - 2) / 2 || !have(size_t(n) * unit)) return std::nullopt;
                p.text.resize(n);
                if (wide)
                    for (size_t k = 0; k < n; ++k) p.text[k] = le::ReadU16(b + pos + 2 * k);
                else
                    for (size_t k = 0; k < n; ++k) p.text[k] = b[pos + k];
                pos += size_t(n) * unit;
                // Counts two bytes a unit even for a narrow text, since that is its classic size.
                classic += 4 + size_t(n) * 2;
                if (compact && wide && Narrow(p.text)) return std::nullopt;  // narrow ones are written narrow
                // A text holds no terminator inside: it could not be read back whole.
                if (p.text.find(u'\0') != std::u16string::npos) return std::nullopt;
                break;
            }
            case CEVT_BLOB: {
                uint32_t n = 0;
                if (compact) {
                    if (!varint(&n)) return std::nullopt;
                } else {
                    if (!have(4)) return std::nullopt;
                    n = le::ReadU32(b + pos);
                    pos += 4;
                }
                if (n > CEDB_MAXPROPDATASIZE || !have(n)) return std::nullopt;
                p.bytes.assign(reinterpret_cast<const char*>(b + pos), n);
                pos += n;
                classic += 4 + n;
                break;
            }
            default: return std::nullopt;
        }
        // Adds only a fixed-size type's bytes; texts and blobs were counted in their own cases.
        classic += FixedSize(TypeFromPropID(p.id));
        if (classic > CEDB_MAXRECORDSIZE) return std::nullopt;
        // A repeated id is refused, keeping the one-id-once rule that Merge and Find rely on.
        for (const PropValue& q : rec)
            if (q.id == p.id) return std::nullopt;
        rec.push_back(std::move(p));
    }
    // Any bytes left over after the last property mean the image is refused.
    if (pos != size) return std::nullopt;
    return rec;
}

// Applies the entries in order, so a later entry for the same id wins. Removing an absent id does
// nothing, and a new id is appended at the end. A removal's value is used only for its id.
void Merge(Record* record, const std::vector<std::pair<PropValue, bool>>& writes) {
    assert(record && IdsAreDistinct(*record));
    for (const auto& [value, remove] : writes) {
        const CEPROPID id = value.id;
        auto it = std::find_if(record->begin(), record->end(), [id](const PropValue& p) { return p.id == id; });
        if (remove) {
            if (it != record->end()) record->erase(it);
        } else if (it != record->end()) {
            *it = value;
        } else {
            record->push_back(value);
        }
    }
}

// Returns the first match, which is the only one while ids stay distinct.
const PropValue* Find(const Record& record, CEPROPID id) {
    for (const PropValue& p : record)
        if (p.id == id) return &p;
    return nullptr;
}

namespace {

// Writes the most significant byte first, so comparing the bytes compares the numbers.
void PutBig(std::string* out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out->push_back(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

// The first byte places a missing value: 0 before every present value's 1, or 2 after it. Blobs
// and unknown types get an empty key.
std::string SortKey(const PropValue* value, const SORTORDERSPEC& order) {
    const WORD type = TypeFromPropID(order.propid);
    if (type == CEVT_BLOB || !IsKnownType(type)) return {};
    const bool unknownFirst = order.dwFlags & CEDB_SORT_UNKNOWNFIRST;
    if (!value) return std::string(1, unknownFirst ? '\x00' : '\x02');
    std::string v;
    switch (type) {
        // Signed values are biased into unsigned order. For an I2, -32768 becomes 0 and 0 becomes
        // 0x8000.
        case CEVT_I2: PutBig(&v, uint64_t(value->num + 0x8000), 2); break;
        case CEVT_UI2: PutBig(&v, uint64_t(value->num), 2); break;
        case CEVT_I4: PutBig(&v, uint64_t(value->num + 0x80000000LL), 4); break;
        case CEVT_UI4: PutBig(&v, uint64_t(value->num), 4); break;
        case CEVT_BOOL: PutBig(&v, value->num ? 1 : 0, 1); break;
        case CEVT_FILETIME: PutBig(&v, uint64_t(value->num), 8); break;
        case CEVT_R8: {
            uint64_t bits = std::bit_cast<uint64_t>(value->real);
            // Flips every bit of a negative value and only the sign bit of any other. For example,
            // -1.0, 0.0 and 1.0 then compare as bytes in that order.
            bits = (bits >> 63) ? ~bits : (bits | (1ull << 63));
            PutBig(&v, bits, 8);
            break;
        }
        case CEVT_LPWSTR: {
            // Units high byte first, then a zero unit, which no text holds, so
            // a text sorts before every longer text it begins.
            const std::u16string text =
                (order.dwFlags & CEDB_SORT_CASEINSENSITIVE) ? ToLower(value->text) : value->text;
            for (char16_t c : text) PutBig(&v, c, 2);
            PutBig(&v, 0, 2);
            break;
        }
    }
    // Inverts only the value bytes and leaves the leading marker alone, so missing values stay
    // first or last as asked. The text terminator becomes 0xFFFF, so a prefix then sorts after the
    // longer texts it begins.
    if (order.dwFlags & CEDB_SORT_DESCENDING)
        for (char& c : v) c = char(~static_cast<unsigned char>(c));
    return '\x01' + v;
}

// The variable data beyond a value's fixed part. A text counts two bytes a unit plus its
// terminator, so "ab" gives 6.
size_t ExtraBytes(const PropValue& p) {
    switch (TypeFromPropID(p.id)) {
        case CEVT_LPWSTR: return (p.text.size() + 1) * 2;
        case CEVT_BLOB: return p.bytes.size();
        default: return 0;
    }
}

}  // namespace stores
