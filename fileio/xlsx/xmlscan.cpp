#include "fileio/xlsx/xmlscan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>

namespace {

using Step = int;  // XmlScanner::Step
constexpr Step kDone = 0, kMore = 1, kBad = 2;

// What a byte is to character data.
enum Class : uint8_t { kPlain, kLt, kAmp, kRsqb, kCr, kHigh, kControl, kQuote };

constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if (c >= 0x80) t[size_t(c)] = kHigh;
        else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') t[size_t(c)] = kControl;
        else t[size_t(c)] = kPlain;
    }
    t['<'] = kLt;
    t['&'] = kAmp;
    t[']'] = kRsqb;
    t['\r'] = kCr;
    return t;
}
constexpr std::array<uint8_t, 256> kText = MakeClasses();

// Plain character data is passed over sixteen bytes at a time, each byte
// compared at once (the compiler's vectors: SSE2 on x86-64). A byte ends a
// run when it is past ASCII or a control byte other than tab and line feed
// (both below 0x20 as signed bytes), '<', '&' or ']'.
using Bytes16 = int8_t __attribute__((vector_size(16)));
static_assert(std::endian::native == std::endian::little);

// The first byte from b[i] that is not kPlain, or n.
[[gnu::always_inline]] inline size_t PlainEnd(const char* b, size_t i, size_t n) {
    for (; n - i >= 16; i += 16) {
        Bytes16 v;
        std::memcpy(&v, b + i, 16);
        const Bytes16 stop = ((v < 0x20) & (v != '\t') & (v != '\n')) | (v == '<') | (v == '&') | (v == ']');
        uint64_t half[2];
        std::memcpy(half, &stop, 16);
        if (half[0]) return i + size_t(std::countr_zero(half[0])) / 8;
        if (half[1]) return i + 8 + size_t(std::countr_zero(half[1])) / 8;
    }
    while (i < n && kText[uint8_t(b[i])] == kPlain) ++i;
    return i;
}

// In an attribute value: quotes end it, white space becomes a space.
constexpr std::array<uint8_t, 256> MakeValueClasses() {
    std::array<uint8_t, 256> t = MakeClasses();
    t[']'] = kPlain;
    t['"'] = kQuote;
    t['\''] = kQuote;
    t['\t'] = kCr;
    t['\n'] = kCr;
    return t;
}
constexpr std::array<uint8_t, 256> kValue = MakeValueClasses();

// Names: 1 may start one, 2 may only continue one, 3 a byte past ASCII.
constexpr std::array<uint8_t, 256> MakeNameClasses() {
    std::array<uint8_t, 256> t{};
    for (int c = 'a'; c <= 'z'; ++c) t[size_t(c)] = 1;
    for (int c = 'A'; c <= 'Z'; ++c) t[size_t(c)] = 1;
    t['_'] = t[':'] = 1;
    for (int c = '0'; c <= '9'; ++c) t[size_t(c)] = 2;
    t['.'] = t['-'] = 2;
    for (int c = 0x80; c < 0x100; ++c) t[size_t(c)] = 3;
    return t;
}
constexpr std::array<uint8_t, 256> kName = MakeNameClasses();

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

bool AllowedChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the UTF-8 sequence at p (its first byte past ASCII) when it
// is well formed and a character XML allows; 0 when not; -1 when the bytes
// end before it does.
int Sequence(const char* p, const char* end) {
    const auto lead = uint8_t(p[0]);
    int n = 0;
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) n = 4;
    else return 0;
    uint32_t c = lead & (0x7Fu >> n);
    for (int k = 1; k < n; ++k) {
        if (p + k >= end) return -1;
        const auto b = uint8_t(p[k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3Fu);
    }
    if ((n == 3 && c < 0x800) || (n == 4 && c < 0x10000) || !AllowedChar(c)) return 0;
    return n;
}

// The name at b[i], copied to w with a zero byte after it: its end in
// `end`, w moved past the zero. kMore when the bytes end inside it.
[[gnu::always_inline]] inline Step Name(const char* b, size_t i, size_t n, size_t& end, char*& w) {
    if (i >= n) return kMore;
    if (kName[uint8_t(b[i])] == 2 || kName[uint8_t(b[i])] == 0) return kBad;
    char* to = w;
    while (i < n) {
        const uint8_t k = kName[uint8_t(b[i])];
        if (k == 0) break;
        if (k == 3) {
            const int len = Sequence(b + i, b + n);
            if (len < 0) return kMore;
            if (len == 0) return kBad;
            for (int m = 0; m < len; ++m) *to++ = b[i++];
        } else {
            *to++ = b[i++];
        }
    }
    if (i >= n) return kMore;
    *to++ = 0;
    w = to;
    end = i;
    return kDone;
}

// Whether the two zero-ended names are the same.
bool SameName(const char* a, const char* b) {
    for (; *a == *b; ++a, ++b)
        if (*a == 0) return true;
    return false;
}

// Whether two of a tag's attributes (name, value pairs) have one name. A
// few are compared pair by pair; a great many are sorted by name first, so
// that a hostile tag of half a million costs n log n, not n squared.
bool RepeatsName(const std::vector<const char*>& attrs) {
    constexpr size_t kPairwise = 16;
    const size_t count = attrs.size() / 2;
    if (count <= kPairwise) {
        for (size_t a = 0; a < attrs.size(); a += 2)
            for (size_t b = a + 2; b < attrs.size(); b += 2)
                if (SameName(attrs[a], attrs[b])) return true;
        return false;
    }
    std::vector<std::string_view> names;
    names.reserve(count);
    for (size_t a = 0; a < attrs.size(); a += 2) names.emplace_back(attrs[a]);
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) != names.end();
}

// Writes the UTF-8 of a code point XML allows at w and moves w past it;
// false for any other.
bool PutChar(char*& w, uint32_t c) {
    if (!AllowedChar(c)) return false;
    if (c < 0x80) {
        *w++ = char(c);
    } else if (c < 0x800) {
        *w++ = char(0xC0 | (c >> 6));
        *w++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *w++ = char(0xE0 | (c >> 12));
        *w++ = char(0x80 | ((c >> 6) & 0x3F));
        *w++ = char(0x80 | (c & 0x3F));
    } else {
        *w++ = char(0xF0 | (c >> 18));
        *w++ = char(0x80 | ((c >> 12) & 0x3F));
        *w++ = char(0x80 | ((c >> 6) & 0x3F));
        *w++ = char(0x80 | (c & 0x3F));
    }
    return true;
}

int DigitOf(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The entity or character reference at b[i] ('&'): its text written at w
// (never longer than the reference), w and i moved past.
Step Reference(const char* b, size_t& i, size_t n, char*& w) {
    size_t j = i + 1;
    if (j >= n) return kMore;
    if (b[j] == '#') {
        if (++j >= n) return kMore;
        const bool hex = b[j] == 'x';
        if (hex && ++j >= n) return kMore;
        uint32_t value = 0;
        size_t digits = 0;
        for (;; ++j, ++digits) {
            if (j >= n) return kMore;
            const int d = DigitOf(b[j], hex);
            if (d < 0) break;
            value = value * (hex ? 16 : 10) + uint32_t(d);
            if (value > 0x10FFFF) value = 0x110000;  // stays out of range
        }
        if (b[j] != ';' || digits == 0 || !PutChar(w, value)) return kBad;
        i = j + 1;
        return kDone;
    }
    size_t k = j;
    while (k < n && k - j < 5 && ((b[k] >= 'a' && b[k] <= 'z') || (b[k] >= 'A' && b[k] <= 'Z'))) ++k;
    if (k >= n) return kMore;
    if (b[k] != ';') return kBad;
    // clang-format off
    static constexpr struct { std::string_view name; char c; } kEntities[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'},
    };
    // clang-format on
    const std::string_view name(b + j, k - j);
    for (const auto& e : kEntities) {
        if (e.name == name) {
            *w++ = e.c;
            i = k + 1;
            return kDone;
        }
    }
    return kBad;
}

// Characters from b[i] up to the first byte of `stop` (a construct's end
// such as "-->"), each checked; its position in `end`.
Step Until(const char* b, size_t i, size_t n, std::string_view stop, size_t& end) {
    while (i < n) {
        const char c = b[i];
        if (c == stop[0]) {
            if (i + stop.size() > n) return kMore;
            if (std::memcmp(b + i, stop.data(), stop.size()) == 0) {
                end = i;
                return kDone;
            }
            ++i;
            continue;
        }
        switch (kText[uint8_t(c)]) {
            case kControl: return kBad;
            case kHigh: {
                const int len = Sequence(b + i, b + n);
                if (len <= 0) return len < 0 ? kMore : kBad;
                i += size_t(len);
                break;
            }
            default: ++i;
        }
    }
    return kMore;
}

bool StartsWith(const char* b, size_t i, size_t n, std::string_view s) {
    return n - i >= s.size() && std::memcmp(b + i, s.data(), s.size()) == 0;
}

// Whether b[i..n) could still become s.
bool MayBecome(const char* b, size_t i, size_t n, std::string_view s) {
    return n - i < s.size() && std::memcmp(b + i, s.data(), n - i) == 0;
}

// The XML declaration's text between "<?xml" and "?>", taken only in the
// form it has in every package: version 1.0, then an encoding and
// standalone. False for anything else.
bool TakeDeclaration(std::string_view d, bool& utf8) {
    size_t i = 0;
    auto pseudo = [&](std::string_view name, std::string& value) {
        const size_t before = i;
        while (i < d.size() && IsSpace(d[i])) ++i;
        if (i == before || d.substr(i, name.size()) != name) {
            i = before;
            return false;
        }
        i += name.size();
        while (i < d.size() && IsSpace(d[i])) ++i;
        if (i >= d.size() || d[i] != '=') return false;
        ++i;
        while (i < d.size() && IsSpace(d[i])) ++i;
        if (i >= d.size() || (d[i] != '"' && d[i] != '\'')) return false;
        const size_t close = d.find(d[i], i + 1);
        if (close == std::string_view::npos) return false;
        value.assign(d.substr(i + 1, close - i - 1));
        i = close + 1;
        return true;
    };
    std::string version, encoding = "UTF-8", standalone = "no";
    if (!pseudo("version", version) || version != "1.0") return false;
    const size_t at = i;
    if (!pseudo("encoding", encoding) && i != at) return false;
    const size_t at2 = i;
    if (!pseudo("standalone", standalone) && i != at2) return false;
    while (i < d.size() && IsSpace(d[i])) ++i;
    if (i != d.size() || (standalone != "yes" && standalone != "no")) return false;
    std::string lower = encoding;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    utf8 = lower == "utf-8";
    return true;
}

}  // namespace

bool HoldsBadUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const uint8_t lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int n = 0;
        if (lead >= 0xC2 && lead <= 0xDF) n = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
        else if (lead >= 0xF0 && lead <= 0xF4) n = 4;
        else return true;
        uint32_t c = lead & (0x7Fu >> n);
        for (int k = 1; k < n; ++k) {
            if (p + k >= end) return false;
            if ((p[k] & 0xC0) != 0x80) return true;
            c = (c << 6) | (p[k] & 0x3Fu);
        }
        if ((n == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)))
            return true;
        p += n;
    }
    return false;
}

bool XmlScanner::Fail(Result why) {
    if (result_ == Result::kOk) result_ = why;
    return false;
}

bool XmlScanner::Feed(const char* data, size_t size) {
    if (result_ != Result::kOk) return false;
    held_.append(data, size);
    if (held_.size() - pos_ >= retryAt_) Run(false);
    return result_ == Result::kOk;
}

bool XmlScanner::Finish() {
    if (result_ != Result::kOk) return false;
    Run(true);
    if (result_ != Result::kOk) return false;
    if (!rootSeen_ || !openAt_.empty()) return Fail(Result::kMalformed);
    return true;
}

// Plain character data no one wants, such as the indentation between two
// tags, passed over in one tight loop; false when TextRun must look.
[[gnu::always_inline]] inline bool XmlScanner::SkipUnwanted() {
    if (openAt_.empty() || events_.WantsText()) return false;
    const char* b = held_.data();
    const size_t n = held_.size();
    const size_t i = PlainEnd(b, pos_, n);
    if (i >= n || b[i] != '<') return false;
    pos_ = i;
    return true;
}

void XmlScanner::Run(bool last) {
    retryAt_ = 0;
    for (;;) {
        Step step = kDone;
        if (!begun_) step = Step(Prolog(last));
        else if (pos_ >= held_.size()) break;
        else if (held_[pos_] == '<') step = Step(Markup(last));
        else if (!SkipUnwanted()) step = Step(TextRun(last));
        if (result_ != Result::kOk) return;  // kForeign or kDoctype
        if (step == kBad || (step == kMore && last)) {
            // The construct refused starts at pos_; the bytes it was read
            // from say whether they were text at all.
            const std::string_view from = std::string_view(held_).substr(pos_);
            Fail(step == kBad && HoldsBadUtf8(from) ? Result::kBadUtf8 : Result::kMalformed);
            return;
        }
        if (step == kMore) {
            retryAt_ = 2 * (held_.size() - pos_) + 1;
            break;
        }
    }
    if (pos_ > 0) {
        held_.erase(0, pos_);
        pos_ = 0;
    }
}

// The byte order mark and the XML declaration, or what says the document
// is no UTF-8.
XmlScanner::Step XmlScanner::Prolog(bool last) {
    const char* b = held_.data();
    const size_t n = held_.size();
    if (n < 6 && !last) return Step(kMore);
    const auto at = [&](size_t k) { return k < n ? uint8_t(b[k]) : 0x100u; };
    // UTF-16 and UCS-4, with a mark or without.
    if ((at(0) == 0xFE && at(1) == 0xFF) || (at(0) == 0xFF && at(1) == 0xFE) || at(0) == 0 || at(1) == 0) {
        Fail(Result::kForeign);
        return Step(kBad);
    }
    size_t i = at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF ? 3 : 0;
    if (!last && n < i + 6) return Step(kMore);
    if (StartsWith(b, i, n, "<?xml") && i + 5 < n && IsSpace(b[i + 5])) {
        const size_t close = held_.find("?>", i + 5);
        if (close == std::string::npos) {
            if (!last) return Step(kMore);
            Fail(Result::kForeign);
            return Step(kBad);
        }
        bool utf8 = false;
        if (!TakeDeclaration(std::string_view(b + i + 5, close - i - 5), utf8) || !utf8) {
            Fail(Result::kForeign);
            return Step(kBad);
        }
        i = close + 2;
    }
    pos_ = i;
    begun_ = true;
    return Step(kDone);
}

// Character data up to the next markup.
XmlScanner::Step XmlScanner::TextRun(bool last) {
    const char* b = held_.data();
    const size_t n = held_.size();
    size_t i = pos_;
    if (openAt_.empty()) {
        // Around the root only white space.
        while (i < n && IsSpace(b[i])) ++i;
        pos_ = i;
        return Step(i < n && b[i] != '<' ? kBad : kDone);
    }
    const bool want = events_.WantsText();
    size_t from = i;
    auto flush = [&](size_t to) {
        if (want && to > from) events_.Text(b + from, to - from);
        from = to;
    };
    auto hold = [&](size_t at) {
        flush(at);
        pos_ = at;
        return Step(kMore);
    };
    for (;;) {
        i = PlainEnd(b, i, n);
        if (i >= n) break;
        switch (kText[uint8_t(b[i])]) {
            case kLt:
                flush(i);
                pos_ = i;
                return Step(kDone);
            case kRsqb:
                // "]]>" may not stand in character data.
                if (i + 2 >= n) {
                    if (!last && (i + 1 >= n || b[i + 1] == ']')) return hold(i);
                } else if (b[i + 1] == ']' && b[i + 2] == '>') {
                    return Step(kBad);
                }
                ++i;
                break;
            case kCr:
                if (i + 1 >= n && !last) return hold(i);
                flush(i);
                if (want) events_.Text("\n", 1);
                i += i + 1 < n && b[i + 1] == '\n' ? 2 : 1;
                from = i;
                break;
            case kAmp: {
                flush(i);
                char decoded[4];
                char* w = decoded;
                const Step s = Reference(b, i, n, w);
                if (s == kMore) return hold(i);
                if (s == kBad) return Step(kBad);
                if (want) events_.Text(decoded, size_t(w - decoded));
                from = i;
                break;
            }
            case kHigh: {
                const int len = Sequence(b + i, b + n);
                if (len < 0) return hold(i);
                if (len == 0) return Step(kBad);
                i += size_t(len);
                break;
            }
            default: return Step(kBad);
        }
    }
    flush(n);
    pos_ = n;
    return Step(kDone);
}

XmlScanner::Step XmlScanner::Markup(bool last) {
    const char* b = held_.data();
    const size_t n = held_.size();
    const size_t i = pos_;
    if (i + 1 >= n) return Step(kMore);
    if (b[i + 1] == '/') return EndTag(last);
    if (b[i + 1] == '?') return Instruction(last);
    if (b[i + 1] != '!') return StartTag(last);
    if (StartsWith(b, i, n, "<!--")) return Comment(last);
    if (StartsWith(b, i, n, "<![CDATA[")) return openAt_.empty() ? Step(kBad) : Cdata(last);
    if (StartsWith(b, i, n, "<!DOCTYPE")) {
        if (rootSeen_) return Step(kBad);  // it stands only before the root
        Fail(Result::kDoctype);
        return Step(kBad);
    }
    if (MayBecome(b, i, n, "<!--") || MayBecome(b, i, n, "<![CDATA[") || MayBecome(b, i, n, "<!DOCTYPE"))
        return Step(kMore);
    return Step(kBad);
}

XmlScanner::Step XmlScanner::StartTag(bool) {
    const char* b = held_.data();
    const size_t n = held_.size();
    // One root: an element after it is no part of the document.
    if (rootSeen_ && openAt_.empty()) return Step(kBad);
    // The tag decoded is never longer than its bytes: a name and each
    // attribute gain a zero byte where they lose at least '<', '=' or a quote.
    if (tag_.size() < n - pos_ + 1) tag_.resize(n - pos_ + 1);
    char* const t = tag_.data();
    char* w = t;
    size_t i = pos_ + 1, end = 0;
    if (Step s = Name(b, i, n, end, w); s != kDone) return Step(s);
    const size_t nameSize = size_t(w - t);
    attrs_.clear();
    i = end;
    bool empty = false;
    for (;;) {
        const size_t before = i;
        while (i < n && IsSpace(b[i])) ++i;
        if (i >= n) return Step(kMore);
        if (b[i] == '>') {
            ++i;
            break;
        }
        if (b[i] == '/') {
            if (i + 1 >= n) return Step(kMore);
            if (b[i + 1] != '>') return Step(kBad);
            i += 2;
            empty = true;
            break;
        }
        if (i == before) return Step(kBad);  // attributes stand apart
        const char* const name = w;
        if (Step s = Name(b, i, n, end, w); s != kDone) return Step(s);
        i = end;
        while (i < n && IsSpace(b[i])) ++i;
        if (i >= n) return Step(kMore);
        if (b[i] != '=') return Step(kBad);
        ++i;
        while (i < n && IsSpace(b[i])) ++i;
        if (i >= n) return Step(kMore);
        const char quote = b[i];
        if (quote != '"' && quote != '\'') return Step(kBad);
        ++i;
        const char* const value = w;
        for (;;) {
            // The plain run in locals: i and w, whose addresses the rarer
            // steps take, would otherwise go to memory at every byte.
            {
                size_t k = i;
                char* to = w;
                while (k < n && kValue[uint8_t(b[k])] == kPlain) *to++ = b[k++];
                i = k;
                w = to;
            }
            if (i >= n) return Step(kMore);
            const char c = b[i];
            if (c == quote) {
                ++i;
                break;
            }
            switch (kValue[uint8_t(c)]) {
                case kQuote: *w++ = c, ++i; break;
                case kCr:
                    // A line end is one space, as any white space.
                    if (c == '\r') {
                        if (i + 1 >= n) return Step(kMore);
                        if (b[i + 1] == '\n') ++i;
                    }
                    *w++ = ' ';
                    ++i;
                    break;
                case kAmp:
                    if (Step s = Reference(b, i, n, w); s != kDone) return Step(s);
                    break;
                case kHigh: {
                    const int len = Sequence(b + i, b + n);
                    if (len <= 0) return Step(len < 0 ? kMore : kBad);
                    for (int m = 0; m < len; ++m) *w++ = b[i++];
                    break;
                }
                default: return Step(kBad);  // '<' and control characters
            }
        }
        *w++ = 0;
        attrs_.push_back(name);
        attrs_.push_back(value);
    }
    if (RepeatsName(attrs_)) return Step(kBad);
    assert(size_t(w - t) <= i - pos_);
    attrs_.push_back(nullptr);
    rootSeen_ = true;
    pos_ = i;
    if (!empty) {
        openAt_.push_back(uint32_t(open_.size()));
        open_.append(t, nameSize);
    }
    const std::string_view name(t, nameSize - 1);
    events_.Start(name, attrs_.data());
    if (empty) events_.End(name);
    return Step(kDone);
}

XmlScanner::Step XmlScanner::EndTag(bool) {
    const char* b = held_.data();
    const size_t n = held_.size();
    if (openAt_.empty()) return Step(kBad);
    // Only the open element's name may close it: compared, not scanned.
    const char* open = open_.data() + openAt_.back();
    const size_t length = open_.size() - openAt_.back() - 1;
    size_t i = pos_ + 2;
    const size_t have = std::min(n - i, length);
    for (size_t k = 0; k < have; ++k)
        if (b[i + k] != open[k]) return Step(kBad);
    if (have < length) return Step(kMore);
    i += length;
    while (i < n && IsSpace(b[i])) ++i;
    if (i >= n) return Step(kMore);
    if (b[i] != '>') return Step(kBad);  // a longer name, or more than a name
    pos_ = i + 1;
    events_.End(std::string_view(open, length));
    open_.resize(openAt_.back());
    openAt_.pop_back();
    return Step(kDone);
}

XmlScanner::Step XmlScanner::Comment(bool) {
    const char* b = held_.data();
    const size_t n = held_.size();
    size_t end = 0;
    // "--" ends a comment's text, and must be followed by '>'.
    if (Step s = Until(b, pos_ + 4, n, "--", end); s != kDone) return Step(s);
    if (end + 2 >= n) return Step(kMore);
    if (b[end + 2] != '>') return Step(kBad);
    pos_ = end + 3;
    return Step(kDone);
}

XmlScanner::Step XmlScanner::Cdata(bool) {
    const char* b = held_.data();
    const size_t n = held_.size();
    const size_t from = pos_ + 9;
    size_t end = 0;
    if (Step s = Until(b, from, n, "]]>", end); s != kDone) return Step(s);
    if (events_.WantsText()) {
        size_t i = from;
        for (;;) {
            const auto* found = static_cast<const char*>(std::memchr(b + i, '\r', end - i));
            if (!found) break;
            const size_t cr = size_t(found - b);
            if (cr > i) events_.Text(b + i, cr - i);
            events_.Text("\n", 1);
            i = cr + 1 < end && b[cr + 1] == '\n' ? cr + 2 : cr + 1;
        }
        if (end > i) events_.Text(b + i, end - i);
    }
    pos_ = end + 3;
    return Step(kDone);
}

XmlScanner::Step XmlScanner::Instruction(bool) {
    const char* b = held_.data();
    const size_t n = held_.size();
    size_t i = pos_ + 2, end = 0;
    if (tag_.size() < n - pos_ + 1) tag_.resize(n - pos_ + 1);
    char* w = tag_.data();
    if (Step s = Name(b, i, n, end, w); s != kDone) return Step(s);
    // "xml" in any case is reserved: the declaration stands only first.
    if (end - i == 3 && (b[i] | 0x20) == 'x' && (b[i + 1] | 0x20) == 'm' && (b[i + 2] | 0x20) == 'l') return Step(kBad);
    if (b[end] != '?' && !IsSpace(b[end])) return Step(kBad);
    size_t close = 0;
    if (Step s = Until(b, end, n, "?>", close); s != kDone) return Step(s);
    pos_ = close + 2;
    return Step(kDone);
}
