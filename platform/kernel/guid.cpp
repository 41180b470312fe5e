/*
 * Converts class and interface ids between GUID values and their 38-character braced text. Parse
 * checks the length, the braces and the dash positions before reading any digit, then fills Data1
 * to Data3 and the eight Data4 bytes through ReadHex. ParseOr turns its result into an HRESULT and
 * zeroes the output on failure; the two FromString functions differ only in that failure code.
 * StringFromGUID2 writes the same form back in upper case.
 */
#include "platform/kernel/guid.h"

namespace {

// Returns -1 for anything but 0-9, a-f or A-F, so ReadHex rejects every other character with one
// check, while both cases parse.
int HexDigit(OLECHAR c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads `digits` hex digits at text[at]; false on anything else.
bool ReadHex(LPCOLESTR text, int at, int digits, uint32_t* value) {
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
        int d = HexDigit(text[at + i]);
        if (d < 0) return false;
        v = (v << 4) | uint32_t(d);
    }
    *value = v;
    return true;
}

constexpr int kGuidChars = 38;

bool Parse(LPCOLESTR text, GUID* out) {
    if (!text) return false;
    // Stopping at the first zero among the first 38 characters keeps a short string from being
    // read past its terminator: "{1}" fails here before text[37] is reached.
    for (int i = 0; i < kGuidChars; ++i)
        if (text[i] == 0) return false;  // shorter than the form
    if (text[kGuidChars] != 0 || text[0] != u'{' || text[37] != u'}') return false;
    if (text[9] != u'-' || text[14] != u'-' || text[19] != u'-' || text[24] != u'-') return false;
    uint32_t d1, d2, d3, b;
    if (!ReadHex(text, 1, 8, &d1) || !ReadHex(text, 10, 4, &d2) || !ReadHex(text, 15, 4, &d3)) return false;
    GUID g{d1, WORD(d2), WORD(d3), {}};
    // The Data4 bytes start after the fourth dash: two at 20 and 22, then six from 25 at every
    // second character up to 35.
    static constexpr int kByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, kByteAt[i], 2, &b)) return false;
        g.Data4[i] = BYTE(b);
    }
    *out = g;
    return true;
}

HRESULT ParseOr(LPCOLESTR text, GUID* out, HRESULT failure) {
    if (!out) return E_POINTER;
    if (Parse(text, out)) return S_OK;
    *out = GUID{};
    return failure;
}

}  // namespace

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) { return ParseOr(text, clsid, CO_E_CLASSSTRING); }

HRESULT IIDFromString(LPCOLESTR text, IID* iid) { return ParseOr(text, iid, CO_E_IIDSTRING); }

int StringFromGUID2(REFGUID g, LPOLESTR out, int size) {
    // The output needs 38 characters plus the terminating zero; n ends at 39, which is the value
    // returned.
    if (!out || size < kGuidChars + 1) return 0;
    static constexpr char kHex[] = "0123456789ABCDEF";
    int n = 0;
    auto put = [&](uint32_t v, int digits) {
        for (int i = digits - 1; i >= 0; --i) out[n++] = OLECHAR(kHex[(v >> (i * 4)) & 0xF]);
    };
    out[n++] = u'{';
    put(g.Data1, 8);
    out[n++] = u'-';
    put(g.Data2, 4);
    out[n++] = u'-';
    put(g.Data3, 4);
    out[n++] = u'-';
    put(g.Data4[0], 2);
    put(g.Data4[1], 2);
    out[n++] = u'-';
    for (int i = 2; i < 8; ++i) put(g.Data4[i], 2);
    out[n++] = u'}';
    out[n++] = 0;
    return n;
}
