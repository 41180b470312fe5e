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
    for (size_t i = 0; i < record.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (record[i].id == record[j].id) return false;
    return true;
}

}  // namespace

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
        case CEVT_FILETIME: out->num = int64_t(timeconv::ToU64(in.val.filetime)); return true;
        case CEVT_LPWSTR: {
            if (!in.val.lpwstr) return true;  // a null text is an empty one
            size_t n = 0;
            while (in.val.lpwstr[n]) {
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

std::optional<std::string> Encode(const Record& record) {
    assert(IdsAreDistinct(record));
    if (record.size() > CEDB_MAXPROPS) return std::nullopt;
    // Measured first, then written in place: one allocation for the image.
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
    std::string out(size, '\0');
    char* at = out.data();
    le::WriteU16(at, uint16_t(record.size()));
    at += 2;
    for (const PropValue& p : record) {
        le::WriteU32(at, p.id);
        at += 4;
        switch (TypeFromPropID(p.id)) {
            case CEVT_I2:
            case CEVT_UI2: le::WriteU16(at, uint16_t(p.num)), at += 2; break;
            case CEVT_I4:
            case CEVT_UI4:
            case CEVT_BOOL: le::WriteU32(at, uint32_t(p.num)), at += 4; break;
            case CEVT_R8: le::WriteU64(at, std::bit_cast<uint64_t>(p.real)), at += 8; break;
            case CEVT_FILETIME: le::WriteU64(at, uint64_t(p.num)), at += 8; break;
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
        }
    }
    assert(at == out.data() + out.size());
    return out;
}

std::optional<Record> Decode(const void* data, size_t size) {
    const auto* b = static_cast<const BYTE*>(data);
    if (!b || size < 2 || size > CEDB_MAXRECORDSIZE) return std::nullopt;
    size_t pos = 0;
    auto have = [&](size_t n) { return size - pos >= n; };
    const uint16_t count = le::ReadU16(b);
    pos = 2;
    if (count > CEDB_MAXPROPS) return std::nullopt;
    Record rec;
    rec.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        if (!have(4)) return std::nullopt;
        PropValue p;
        p.id = le::ReadU32(b + pos);
        pos += 4;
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
                if (!have(4)) return std::nullopt;
                const uint32_t n = le::ReadU32(b + pos);
                pos += 4;
                if (n > (CEDB_MAXPROPDATASIZE - 2) / 2 || !have(size_t(n) * 2)) return std::nullopt;
                p.text.resize(n);
                for (size_t k = 0; k < n; ++k) p.text[k] = le::ReadU16(b + pos + 2 * k);
                pos += size_t(n) * 2;
                // A text holds no terminator inside: it could not be read back whole.
                if (p.text.find(u'\0') != std::u16string::npos) return std::nullopt;
                break;
            }
            case CEVT_BLOB: {
                if (!have(4)) return std::nullopt;
                const uint32_t n = le::ReadU32(b + pos);
                pos += 4;
                if (n > CEDB_MAXPROPDATASIZE || !have(n)) return std::nullopt;
                p.bytes.assign(reinterpret_cast<const char*>(b + pos), n);
                pos += n;
                break;
            }
            default: return std::nullopt;
        }
        for (const PropValue& q : rec)
            if (q.id == p.id) return std::nullopt;
        rec.push_back(std::move(p));
    }
    if (pos != size) return std::nullopt;
    return rec;
}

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

const PropValue* Find(const Record& record, CEPROPID id) {
    for (const PropValue& p : record)
        if (p.id == id) return &p;
    return nullptr;
}

namespace {

void PutBig(std::string* out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out->push_back(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string SortKey(const PropValue* value, const SORTORDERSPEC& order) {
    const WORD type = TypeFromPropID(order.propid);
    if (type == CEVT_BLOB || !IsKnownType(type)) return {};
    const bool unknownFirst = order.dwFlags & CEDB_SORT_UNKNOWNFIRST;
    if (!value) return std::string(1, unknownFirst ? '\x00' : '\x02');
    std::string v;
    switch (type) {
        case CEVT_I2: PutBig(&v, uint64_t(value->num + 0x8000), 2); break;
        case CEVT_UI2: PutBig(&v, uint64_t(value->num), 2); break;
        case CEVT_I4: PutBig(&v, uint64_t(value->num + 0x80000000LL), 4); break;
        case CEVT_UI4: PutBig(&v, uint64_t(value->num), 4); break;
        case CEVT_BOOL: PutBig(&v, value->num ? 1 : 0, 1); break;
        case CEVT_FILETIME: PutBig(&v, uint64_t(value->num), 8); break;
        case CEVT_R8: {
            uint64_t bits = std::bit_cast<uint64_t>(value->real);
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
    if (order.dwFlags & CEDB_SORT_DESCENDING)
        for (char& c : v) c = char(~static_cast<unsigned char>(c));
    return '\x01' + v;
}

size_t ExtraBytes(const PropValue& p) {
    switch (TypeFromPropID(p.id)) {
        case CEVT_LPWSTR: return (p.text.size() + 1) * 2;
        case CEVT_BLOB: return p.bytes.size();
        default: return 0;
    }
}

}  // namespace stores
