/*
 * Maps platform code-page numbers to iconv encoding names and runs every conversion through iconv.
 * The UTF-16 side is always little-endian bytes, built or split by hand. Each call converts its
 * whole input into a string, so the size-only call and the filling call each do the full
 * conversion. Convert runs the iconv loop, puts a replacement in for bad input unless it is
 * strict, and flushes any character the converter still holds. CP_ACP resolves to a process-wide
 * page that SetACPForProcess may change.
 */
#include "platform/base/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/text.h"

namespace {

// Atomic, so threads that resolve CP_ACP read a whole value while another thread sets it.
std::atomic<UINT> g_acp{1252};

const char* IconvName(UINT cp) {
    switch (cp) {
        case 437: return "CP437";
        case 850: return "CP850";
        case 866: return "CP866";
        case 874: return "CP874";
        case 932: return "CP932";
        case 936: return "CP936";
        case 949: return "CP949";
        case 950: return "CP950";
        case 1250: return "CP1250";
        case 1251: return "CP1251";
        case 1252: return "CP1252";
        case 1253: return "CP1253";
        case 1254: return "CP1254";
        case 1255: return "CP1255";
        case 1256: return "CP1256";
        case 1257: return "CP1257";
        case 1258: return "CP1258";
        case 10000: return "MACINTOSH";
        case 20127: return "ASCII";
        case 20866: return "KOI8-R";
        case 28591: return "ISO-8859-1";
        case 28592: return "ISO-8859-2";
        case 28595: return "ISO-8859-5";
        case 65001: return "UTF-8";
        default: return nullptr;
    }
}

UINT Resolve(UINT cp) {
    // CP_ACP follows the process setting; CP_OEMCP is always 437.
    if (cp == CP_ACP) return g_acp.load();
    if (cp == CP_OEMCP) return 437;
    return cp;
}

// Runs iconv over the whole input. Invalid sequences become `replacement`
// (one output unit) unless `strict`, in which case false is returned.
bool Convert(const char* to, const char* from, const char* in, size_t inLen, size_t unit, std::string& out,
             const std::string& replacement, bool strict, bool* replaced) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return false;
    out.clear();
    std::vector<char> buf(inLen * 4 + 16);
    char* src = const_cast<char*>(in);
    size_t left = inLen;
    bool ok = true;
    while (left > 0) {
        char* dst = buf.data();
        size_t room = buf.size();
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf.data(), size_t(dst - buf.data()));
        if (r != size_t(-1)) continue;
        // The buffer filled up: what was written is already appended, so the next pass starts with
        // an empty buffer at the point where iconv stopped.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (truncated sequence): skip one unit of input.
        if (strict) {
            ok = false;
            break;
        }
        if (replaced) *replaced = true;
        out += replacement;
        // Skips one byte of multibyte input or one UTF-16 unit (2 bytes); min keeps a truncated
        // tail from being skipped past its end.
        size_t skip = std::min(unit, left);
        src += skip;
        left -= skip;
    }
    // A converter that combines characters (1258's base letter waits for a
    // tone mark) still holds the last one: flush it.
    char* dst = buf.data();
    size_t room = buf.size();
    // Skipped after a strict failure, whose result is not used.
    if (ok && iconv(cd, nullptr, nullptr, &dst, &room) != size_t(-1)) out.append(buf.data(), size_t(dst - buf.data()));
    iconv_close(cd);
    return ok;
}

std::string ReplacementIn(const char* encodingName, const std::string& utf16le) {
    std::string out;
    Convert(encodingName, "UTF-16LE", utf16le.data(), utf16le.size(), 2, out, "?", false, nullptr);
    // The page's own encoding of a question mark, or a plain "?" when the conversion yields
    // nothing.
    return out.empty() ? "?" : out;
}

}  // namespace

UINT GetACP() { return g_acp.load(); }
void SetACPForProcess(UINT cp) {
    // A page with no iconv name is ignored, so GetACP only ever returns a page this file can
    // convert.
    if (IconvName(cp)) g_acp.store(cp);
}

BOOL IsValidCodePage(UINT cp) {
    const char* name = IconvName(cp);
    if (!name) return FALSE;
    iconv_t cd = iconv_open("UTF-16LE", name);
    if (cd == iconv_t(-1)) return FALSE;
    iconv_close(cd);
    return TRUE;
}

int MultiByteToWideChar(UINT cp, DWORD flags, LPCSTR multi, int cbMulti, LPWSTR wide, int cchWide) {
    const char* name = IconvName(Resolve(cp));
    // A page with no iconv name, a null input, a byte count of zero or below -1, or a negative
    // output size is rejected before any conversion.
    if (!name || !multi || cbMulti == 0 || cbMulti < -1 || cchWide < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // -1 counts the terminating zero too: "abc" gives 4 bytes, and so 4 units.
    size_t len = cbMulti == -1 ? std::strlen(multi) + 1 : size_t(cbMulti);
    std::string out;
    const std::string replacement("\xFD\xFF", 2);  // U+FFFD little-endian
    // Strict only with MB_ERR_INVALID_CHARS; a page that iconv cannot open also returns false and
    // ends here.
    if (!Convert("UTF-16LE", name, multi, len, 1, out, replacement, (flags & MB_ERR_INVALID_CHARS) != 0, nullptr)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    int units = int(out.size() / 2);
    // Size-only call: wide is never written, so it may be null.
    if (cchWide == 0) return units;
    if (units > cchWide) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Each unit is built from its low byte and then its high byte, whatever the host's byte order.
    for (size_t i = 0; i < size_t(units); ++i) wide[i] = char16_t(uint8_t(out[2 * i]) | (uint8_t(out[2 * i + 1]) << 8));
    return units;
}

int WideCharToMultiByte(UINT cp, DWORD flags, LPCWSTR wide, int cchWide, LPSTR multi, int cbMulti, LPCSTR defaultChar,
                        BOOL* usedDefault) {
    const char* name = IconvName(Resolve(cp));
    if (!name || !wide || cchWide == 0 || cchWide < -1 || cbMulti < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // As on the multibyte side, -1 includes the terminator in the count.
    size_t units = cchWide == -1 ? wcslen(wide) + 1 : size_t(cchWide);
    std::string in(units * 2, '\0');
    for (size_t i = 0; i < units; ++i) {
        in[2 * i] = char(wide[i] & 0xFF);
        in[2 * i + 1] = char(wide[i] >> 8);
    }
    // A given defaultChar is used whole, as a C string; without one, the page's own question mark
    // is used.
    std::string replacement = defaultChar ? std::string(defaultChar) : ReplacementIn(name, std::string("?\0", 2));
    bool replaced = false;
    std::string out;
    Convert(name, "UTF-16LE", in.data(), in.size(), 2, out, replacement, false, &replaced);
    // TRUE when any unit had no mapping and was replaced.
    if (usedDefault) *usedDefault = replaced ? TRUE : FALSE;
    if (cbMulti == 0) return int(out.size());
    if (out.size() > size_t(cbMulti)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The converted bytes as they are: they end in a terminator only when the
    // caller counted one in (cchWide of -1).
    std::copy(out.begin(), out.end(), multi);
    return int(out.size());
}

std::u16string DecodeCodePage(UINT cp, std::string_view bytes) {
    if (bytes.empty()) return {};
    // Two passes: the first only measures, and the second fills a string of that size. On failure
    // the last error set by the first pass stays.
    int n = MultiByteToWideChar(cp, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    if (n <= 0) return {};
    std::u16string r(size_t(n), u'\0');
    MultiByteToWideChar(cp, 0, bytes.data(), int(bytes.size()), r.data(), n);
    return r;
}

std::string EncodeCodePage(UINT cp, std::u16string_view text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(cp, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string r(size_t(n), '\0');
    WideCharToMultiByte(cp, 0, text.data(), int(text.size()), r.data(), n, nullptr, nullptr);
    return r;
}
