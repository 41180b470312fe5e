/*
 * Reads and writes the content lines of vCard and vCalendar files. LineReader cuts the bytes into
 * physical lines and joins folded continuations and quoted-printable soft breaks. ParseLine then
 * splits the header into group, name and parameters, and decodes the value through
 * quoted-printable, iconv and, as a last resort, the ANSI code page. ReadLines drives one
 * LineReader over a whole file and keeps either every line or none. Escape, Escape21, Unescape and
 * SplitEscaped handle value escapes. Writer appends lines to one string, folding them or writing a
 * 2.1 value as quoted-printable. A LineReader keeps its position, physical line number and join
 * buffer between calls, and after a refused line it stays broken.
 */
#include "platform/stores/content_lines.h"

#include "platform/base/codepage.h"
#include "platform/base/text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace vformat {
namespace {

// ASCII only: bytes of 0x80 and above, such as those of UTF-8 characters, are returned unchanged.
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string UpperCopy(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Upper(c);
    return out;
}

// Different lengths are unequal at once; otherwise the bytes are compared after ASCII
// upper-casing.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The part before the value: up to the first colon outside double quotes.
size_t HeaderEnd(std::string_view line) {
    // A quote toggles the state, so in TEL;X="a:b":123 the colon inside the quotes is skipped and
    // the one before 123 is returned.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ':' && !quoted) return i;
    }
    return std::string_view::npos;
}

bool IsQuotedPrintable(std::string_view line) {
    const size_t end = HeaderEnd(line);
    // Only the header is searched, upper-cased, so a value that merely contains the word does not
    // count; a line with no colon is searched whole. Both ENCODING=QUOTED-PRINTABLE and the bare
    // 2.1 form match.
    const std::string head = UpperCopy(line.substr(0, end == std::string_view::npos ? line.size() : end));
    return head.find("QUOTED-PRINTABLE") != std::string::npos;
}

// Each "=" takes two hex digits and the loop skips them: "=41" gives 'A' and "=C3=A9" gives two
// bytes. A lone "=" at the very end is dropped, while "=4" at the end or "=G1" anywhere returns
// false.
bool DecodeQuotedPrintable(std::string_view in, std::string* out) {
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '=') {
            out->push_back(in[i]);
            continue;
        }
        if (i + 1 == in.size()) break;  // a soft break at the very end
        const int hi = HexValue(in[i + 1]);
        const int lo = i + 2 < in.size() ? HexValue(in[i + 2]) : -1;
        if (hi < 0 || lo < 0) return false;
        out->push_back(char(hi * 16 + lo));
        i += 2;
    }
    return true;
}

// The text in `charset` as UTF-8; false when the charset is unknown or the
// bytes are not text in it.
bool ToUtf8(const std::string& charset, std::string_view in, std::string* out) {
    // Charset names longer than 40 characters are refused without asking iconv.
    if (charset.size() > 40) return false;
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == iconv_t(-1)) return false;
    out->clear();
    // The copy gives iconv the non-const input pointer it requires.
    std::string src(in);
    char* inp = src.data();
    size_t inLeft = src.size();
    char buf[1024];
    bool ok = true;
    // Each pass fills at most 1024 bytes. E2BIG only means the buffer is full, so its contents are
    // appended and the loop goes on. Any other error, such as an invalid or incomplete sequence,
    // makes the result false. Output converted before the error is left in *out.
    while (inLeft > 0) {
        char* outp = buf;
        size_t outLeft = sizeof buf;
        const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        out->append(buf, size_t(outp - buf));
        if (r == size_t(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    return ok;
}

// Splits a parameter's values at commas outside quotes and removes the quotes.
std::vector<std::string> ParamValueList(std::string_view s) {
    // Starts with one empty string, so an empty text gives one empty value, and a,"b,c" gives a
    // and b,c.
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char c : s) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) out.emplace_back();
        else out.back().push_back(c);
    }
    return out;
}

// One logical line into *out, whose earlier contents it replaces.
bool ParseLine(std::string_view line, int number, ContentLine* out, ReadError* error) {
    // Records the physical line number with the message and returns false, so each check can end
    // with return fail(...).
    auto fail = [&](std::string what) {
        *error = {number, std::move(what)};
        return false;
    };
    // *out may be reused between calls, so every field that is not assigned below is reset first.
    out->group.clear();
    out->params.clear();
    out->binary = false;
    out->recoded = false;
    const size_t headEnd = HeaderEnd(line);
    if (headEnd == std::string_view::npos) return fail("a line without a colon");
    const std::string_view head = line.substr(0, headEnd);
    out->lineNumber = number;
    // The name, with its group.
    size_t nameEnd = 0;
    while (nameEnd < head.size() && head[nameEnd] != ';') ++nameEnd;
    // The group is everything before the last dot of the name: item1.TEL gives group item1 and
    // name TEL. The group's characters are not checked.
    std::string_view name = head.substr(0, nameEnd);
    if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) {
        out->group.assign(name.substr(0, dot));
        name.remove_prefix(dot + 1);
    }
    if (name.empty() || !std::all_of(name.begin(), name.end(), IsNameChar))
        return fail("a property name of other characters than letters, digits and \"-\"");
    out->name = UpperCopy(name);
    // Parameters, split at semicolons outside quotes.
    size_t pos = nameEnd;
    // pos stands on a ';' at the start of each pass. Semicolons inside quotes do not split, so
    // TEL;TYPE="a;b";HOME gives TYPE with the value a;b and a bare HOME. Empty parameters, as in
    // ";;", are skipped.
    while (pos < head.size()) {
        ++pos;  // the ';'
        size_t end = pos;
        bool quoted = false;
        while (end < head.size() && (head[end] != ';' || quoted)) {
            if (head[end] == '"') quoted = !quoted;
            ++end;
        }
        const std::string_view param = head.substr(pos, end - pos);
        pos = end;
        if (param.empty()) continue;
        const size_t eq = param.find('=');
        Param p;
        // A bare 2.1 parameter becomes ENCODING when it names one of the five encodings, otherwise
        // TYPE. Its value keeps its original case.
        if (eq == std::string_view::npos) {
            const std::string bare = UpperCopy(param);
            const bool encoding =
                bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "B" || bare == "8BIT" || bare == "7BIT";
            p.name = encoding ? "ENCODING" : "TYPE";
            p.values.push_back(std::string(param));
        } else {
            p.name = UpperCopy(param.substr(0, eq));
            p.values = ParamValueList(param.substr(eq + 1));
        }
        // Only a name=value parameter can fail here: the names given to bare parameters are always
        // valid.
        if (p.name.empty() || !std::all_of(p.name.begin(), p.name.end(), IsNameChar))
            return fail("a parameter name of other characters than letters, digits and \"-\"");
        out->params.push_back(std::move(p));
    }
    // The value, decoded.
    std::string& value = out->value;
    value.assign(line.substr(headEnd + 1));
    // Encodings are applied in the order written. 8BIT and 7BIT leave the value unchanged. Any
    // other encoding marks the line binary, which skips every charset and UTF-8 check below.
    for (const std::string& enc : out->ParamValues("ENCODING")) {
        const std::string e = UpperCopy(enc);
        if (e == "QUOTED-PRINTABLE") {
            std::string decoded;
            if (!DecodeQuotedPrintable(value, &decoded))
                return fail("a quoted-printable escape that is not two hex digits");
            value = std::move(decoded);
        } else if (e != "8BIT" && e != "7BIT") {
            out->binary = true;  // BASE64 ("B"), or an encoding this reader does not know: kept as it is
        }
    }
    if (!out->binary) {
        for (const std::string& charset : out->ParamValues("CHARSET")) {
            // UTF-8 and US-ASCII need no conversion; the IsUtf8 check below still verifies the
            // bytes.
            if (EqualNoCase(charset, "UTF-8") || EqualNoCase(charset, "US-ASCII")) continue;
            std::string converted;
            if (!ToUtf8(charset, value, &converted))
                return fail("a text that is not in its charset \"" + charset.substr(0, 40) + "\"");
            value = std::move(converted);
        }
        // This runs after any charset conversion, so it also catches a named UTF-8 or US-ASCII
        // text whose bytes are not UTF-8.
        if (!IsUtf8(value)) {
            // A text in no charset it names, and not UTF-8: written in a
            // device's code page, read in this device's, and said.
            std::string recoded = Utf16ToUtf8(DecodeCodePage(GetACP(), value));
            if (!IsUtf8(recoded)) return fail("a text that is not UTF-8");
            value = std::move(recoded);
            out->recoded = true;
        }
        // Nothing that takes a text (the stores, libical, C strings) holds a NUL.
        if (value.find('\0') != std::string::npos) return fail("a text holding a NUL character");
    }
    return true;
}

}  // namespace

// Compares names exactly, and names are stored upper-cased, so `wanted` must be upper case.
// Repeated parameters add up: TYPE=HOME;TYPE=VOICE gives HOME and VOICE.
std::vector<std::string> ContentLine::ParamValues(std::string_view wanted) const {
    std::vector<std::string> out;
    for (const Param& p : params)
        if (p.name == wanted) out.insert(out.end(), p.values.begin(), p.values.end());
    return out;
}

bool ContentLine::HasType(std::string_view type) const {
    for (const Param& p : params) {
        if (p.name != "TYPE") continue;
        for (const std::string& v : p.values) {
            // A quoted list ("cell,voice") is one value to the parameter's reader.
            size_t start = 0;
            // The value is cut at its commas; for the last piece comma is npos, so substr takes
            // the rest. "cell,voice" checks cell, then voice.
            for (;;) {
                const size_t comma = v.find(',', start);
                if (EqualNoCase(std::string_view(v).substr(start, comma - start), type)) return true;
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
    }
    return false;
}

std::string ReadError::Text() const { return "line " + std::to_string(line) + ": " + what; }

LineReader::LineReader(std::string_view bytes) : bytes_(bytes) {
    // begin_ and end_ also start after the mark, so no line's range includes it.
    if (bytes_.size() >= 3 && bytes_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = begin_ = end_ = 3;  // a byte-order mark
}

// pos_ moves past the '\n', or to the end of the bytes for a last line that has no line break.
// number_ counts every physical line from 1, blank ones included.
std::string_view LineReader::Physical() {
    size_t end = bytes_.find('\n', pos_);
    if (end == std::string_view::npos) end = bytes_.size();
    std::string_view line = bytes_.substr(pos_, end - pos_);
    pos_ = std::min(end + 1, bytes_.size());
    ++number_;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // some write CR CR LF
    return line;
}

bool LineReader::Next(ContentLine* line, ReadError* error) {
    if (broken_) return false;
    std::string_view first;
    // Reaching the end here returns false without setting broken_, which is how a clean end
    // differs from a refused line.
    do {  // blank lines are skipped
        if (pos_ >= bytes_.size()) return false;
        begin_ = pos_;
        first = Physical();
    } while (first.empty());
    // Kept because the continuation lines read below advance number_.
    const int number = number_;
    // Most lines are one physical line, read in place; a fold joins more to
    // a copy.
    bool joined = false;
    // While unjoined, the text is a view into the bytes and nothing is copied. joined_ keeps its
    // buffer from one line to the next.
    auto text = [&] { return joined ? std::string_view(joined_) : first; };
    auto join = [&] {
        if (!joined) joined_.assign(first);
        joined = true;
    };
    // Reads ahead one physical line. When it continues nothing, pos_ and number_ are put back so
    // that the next call reads it again.
    while (pos_ < bytes_.size()) {
        const size_t at = pos_;
        const int atNumber = number_;
        const std::string_view next = Physical();
        const std::string_view sofar = text();
        // The soft-break test runs first and on the joined text, so a chain of "=" endings keeps
        // joining. The next line is appended whole, with no leading space dropped.
        if (!sofar.empty() && sofar.back() == '=' && IsQuotedPrintable(sofar)) {
            join();
            joined_.pop_back();  // a quoted-printable soft break
            joined_.append(next);
        } else if (!next.empty() && (next[0] == ' ' || next[0] == '\t')) {
            join();
            // Only the single leading space or tab of the fold is dropped.
            joined_.append(next.substr(1));
        } else {
            pos_ = at;  // the start of the next line
            number_ = atNumber;
            break;
        }
    }
    end_ = pos_;
    // Once set, broken_ makes every later Next return false at once.
    if (!ParseLine(text(), number, line, error)) broken_ = true;
    return !broken_;
}

bool ReadLines(std::string_view bytes, std::vector<ContentLine>* out, ReadError* error) {
    out->clear();
    // Each content line takes at least one physical line, so the number of '\n' plus one is an
    // upper bound.
    out->reserve(size_t(std::count(bytes.begin(), bytes.end(), '\n')) + 1);  // no regrowth on a large file
    LineReader reader(bytes);
    for (;;) {
        // Next fills the element in place. The call that ends the loop, at the end or on an error,
        // leaves one extra element, which pop_back removes.
        out->emplace_back();
        if (!reader.Next(&out->back(), error)) break;
    }
    out->pop_back();
    // On an error none of the lines read so far are returned.
    if (reader.broken()) out->clear();
    return !reader.broken();
}

std::string Unescape(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        // A backslash that is the last character is copied as it is.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out.push_back(raw[i]);
            continue;
        }
        const char next = raw[i + 1];
        if (next == 'n' || next == 'N') out.push_back('\n');
        else if (next == '\\' || next == ';' || next == ',' || next == ':') out.push_back(next);
        else {
            // An unknown escape such as "\t" keeps its backslash; the 't' is copied on the next
            // pass, because continue skips the ++i below.
            out.push_back('\\');
            continue;
        }
        ++i;
    }
    return out;
}

std::vector<std::string> SplitEscaped(std::string_view raw, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        // A backslash makes the loop skip the next character, so an escaped separator never
        // splits: a\;b;c split at ';' gives a;b and c. A trailing separator leaves an empty last
        // part.
        if (raw[i] == '\\') {
            ++i;
        } else if (raw[i] == separator) {
            out.push_back(Unescape(raw.substr(start, i - start)));
            start = i + 1;
        }
    }
    out.push_back(Unescape(raw.substr(std::min(start, raw.size()))));
    return out;
}

std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\': out += "\\\\"; break;
            case ';': out += "\\;"; break;
            case ',': out += "\\,"; break;
            case '\r':
                // A CR LF pair becomes a single "\n", not two.
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                out += "\\n";
                break;
            case '\n': out += "\\n"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

std::string Escape21(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        // Line breaks are left as they are, because a 2.1 value that holds them goes out as
        // quoted-printable from Writer::Line.
        if (c == '\\' || c == ';' || c == ',') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

void Writer::Line(std::string_view name, std::string_view params, std::string_view value) {
    std::string line(name);
    line += params;
    // An empty value counts as plain.
    const bool plain = std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    // Every value of a later version, and every plain 2.1 value, is written as it is and folded.
    if (!v21_ || plain) {
        line += ':';
        line += value;
        Folded(line);
        return;
    }
    // Quoted-printable on one line: soft line breaks are what 2.1 allows, but
    // readers of the later versions take a line that starts with "=" for a
    // broken one.
    line += ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < value.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        const bool last = i + 1 == value.size();
        // Printable bytes other than '=' are written literally, and so is a space that is not the
        // last byte. Everything else takes three bytes: '=' gives "=3D", a line feed "=0A" and the
        // byte 0xC3 "=C3". The line is never folded.
        if ((c > 0x20 && c < 0x7F && c != '=') || (c == ' ' && !last)) {
            line.push_back(char(c));
        } else {
            line.push_back('=');
            line.push_back(kHex[c >> 4]);
            line.push_back(kHex[c & 15]);
        }
    }
    out_ += line;
    out_ += "\r\n";
}

void Writer::Folded(std::string_view line) {
    // The first piece is up to 75 octets; each later piece is up to 74, because the leading space
    // of its continuation brings it to 75.
    size_t limit = 75;
    while (line.size() > limit) {
        size_t cut = limit;
        while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
        out_.append(line.substr(0, cut));
        out_ += "\r\n ";
        line.remove_prefix(cut);
        limit = 74;
    }
    out_.append(line);
    out_ += "\r\n";
}

bool IsUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int n = 0;
        uint32_t cp = 0;
        // The lead byte sets how many continuation bytes follow (n) and starts the code point.
        // Bytes 0x80 to 0xBF and 0xF8 and above cannot start a character.
        if ((c & 0xE0) == 0xC0) n = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) n = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) n = 3, cp = c & 0x07;
        else return false;
        // All n continuation bytes must lie inside the string: a string ending in a lone lead byte
        // such as C3 is refused.
        if (i + size_t(n) >= s.size()) return false;
        for (int k = 1; k <= n; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // kMin refuses overlong forms: C0 80 decodes to 0, below 0x80. Surrogates D800 to DFFF and
        // code points above 10FFFF, such as F4 90 80 80, are refused as well.
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += size_t(n) + 1;
    }
    return true;
}

}  // namespace vformat
