// XBM, read by ourselves: the C text of a one-bit picture,
//   #define name_width 16
//   #define name_height 16
//   static unsigned char name_bits[] = { 0x00, 0xff, ... };
// Rows of (width + 7) / 8 bytes, the leftmost pixel in the lowest bit; a set
// bit is black, a clear one white. Comments may stand between tokens. The
// older form of 16-bit words ("short") is refused, as is anything after the
// brace that is not a byte value, or fewer values than the picture needs.
#include <string>
#include <vector>

#include "platform/imaging/readers.h"

namespace imaging {

namespace {

// The text before the brace: defines, comments and the declaration.
constexpr uint64_t kMaxHeaderBytes = 65536;

class Text {
public:
    explicit Text(ByteSource& in) : in_(in) {}
    // The next character, -1 at the end.
    int Peek() {
        const std::span<const uint8_t> chunk = in_.Chunk();
        return chunk.empty() ? -1 : chunk[0];
    }
    int Next() {
        const int c = Peek();
        if (c >= 0) in_.Consume(1);
        return c;
    }
    uint64_t Offset() const { return in_.Offset(); }

    // Skips white space and comments; false inside an unfinished comment.
    bool SkipBlanks() {
        for (;;) {
            const int c = Peek();
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                Next();
            } else if (c == '/') {
                Next();
                const int kind = Next();
                if (kind == '/') {
                    for (int d = Next(); d != '\n' && d >= 0; d = Next()) {}
                } else if (kind == '*') {
                    int last = 0;
                    for (int d = Next();; d = Next()) {
                        if (d < 0) return false;
                        if (last == '*' && d == '/') break;
                        last = d;
                    }
                } else {
                    return false;
                }
            } else {
                return true;
            }
        }
    }

    // A word of letters, digits, '_' and '#' (so "#define" is one word);
    // empty when the next character is none of them.
    std::string Word() {
        std::string word;
        for (int c = Peek(); IsWordChar(c) && word.size() < 256; c = Peek()) word += char(Next());
        return word;
    }

private:
    static bool IsWordChar(int c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '#';
    }
    ByteSource& in_;
};

// A C integer literal, decimal or hexadecimal; -1 when the word is none or
// exceeds 32767.
int64_t NumberOf(const std::string& word) {
    if (word.empty()) return -1;
    int base = 10;
    size_t i = 0;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        i = 2;
    }
    int64_t value = 0;
    for (; i < word.size(); ++i) {
        const char c = word[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return -1;
        value = value * base + digit;
        if (value > 32767) return -1;
    }
    return value;
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Reads up to the opening brace; false for text that is not an XBM header.
bool ReadHeader(Text& text, int64_t* width, int64_t* height) {
    *width = *height = -1;
    for (;;) {
        if (!text.SkipBlanks() || text.Offset() > kMaxHeaderBytes) return false;
        const int c = text.Peek();
        if (c < 0) return false;
        if (c == '{') {
            text.Next();
            return true;
        }
        const std::string word = text.Word();
        if (word.empty()) {
            text.Next();  // '[', ']', '=' and the like
            continue;
        }
        if (word == "short") return false;
        if (word != "#define") continue;
        if (!text.SkipBlanks()) return false;
        const std::string name = text.Word();
        if (!text.SkipBlanks()) return false;
        const int64_t value = NumberOf(text.Word());
        if (EndsWith(name, "_width") || name == "width") *width = value;
        if (EndsWith(name, "_height") || name == "height") *height = value;
    }
}

}  // namespace

bool ReadXbm(ByteSource& in, RowSink& sink, const ImageDecodeParams&) {
    Text text(in);
    int64_t width, height;
    if (!ReadHeader(text, &width, &height)) return false;
    if (!sink.SetPictureSize(width, height) || !sink.Begin(int(width), int(height), false)) return false;
    const size_t rowBytes = size_t((width + 7) / 8);
    std::vector<uint8_t> bytes(rowBytes);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int64_t y = 0; y < height; ++y) {
        for (size_t i = 0; i < rowBytes; ++i) {
            if (!text.SkipBlanks()) return false;
            if ((y > 0 || i > 0) && text.Next() != ',') return false;
            if (!text.SkipBlanks()) return false;
            const int64_t value = NumberOf(text.Word());
            if (value < 0 || value > 255) return false;
            bytes[i] = uint8_t(value);
        }
        for (int64_t x = 0; x < width; ++x)
            row[size_t(x)] = (bytes[size_t(x / 8)] >> (x % 8)) & 1 ? 0x000000 : 0xFFFFFF;
        sink.Row(row.data());
    }
    return true;
}

}  // namespace imaging
