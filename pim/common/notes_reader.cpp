/*
 * Tells pen-editor ink from other note blocks by the code-page text at its start, and walks such a
 * block byte by byte, keeping whether it is inside a run and inside text, to take out the typed
 * characters. Every read goes through InkBytes, so looking ahead past the end gives -1 rather than
 * reading outside the span.
 */
#include "pim/common/notes_reader.h"

#include <algorithm>

#include "platform/base/codepage.h"

namespace pim {

bool HasInkSignature(std::span<const uint8_t> block) {
    auto end = std::find(block.begin(), block.end(), uint8_t(0));
    std::string_view narrow(reinterpret_cast<const char*>(block.data()), size_t(end - block.begin()));
    std::u16string text = DecodeCodePage(GetACP(), narrow);
    // The size check keeps substr from throwing on a short text such as "ab".
    return text.size() >= 5 && std::u16string_view(text).substr(2, 3) == u"pwi";
}

namespace {

// Reads the block by position; a position outside it reads as -1, which no
// byte code equals.
class InkBytes {
public:
    explicit InkBytes(std::span<const uint8_t> block) : block_(block) {}
    int operator[](size_t pos) const { return pos < block_.size() ? block_[pos] : -1; }
    size_t size() const { return block_.size(); }

private:
    std::span<const uint8_t> block_;
};

constexpr int kRunMark = 0xFF;
constexpr int kRunEnd = 0x42;
constexpr int kTextStart0 = 0xE6, kTextStart1 = 0x0A;
constexpr int kSkip = 0xE5;
constexpr int kControl = 0xC4;
constexpr int kControlParagraph = 0x00, kControlTab = 0x04;
constexpr int kWide = 0xC0;
constexpr int kKanaLow = 0xC4, kKanaHigh = 0xC5;

void Append(std::u16string* out, int unit) {
    if (unit > 0) out->push_back(char16_t(unit));
}

}  // namespace

std::u16string ParseInkText(std::span<const uint8_t> block) {
    const InkBytes b(block);
    std::u16string out;
    bool inRun = false, inText = false;
    // pos >= 2 throughout, so pos - 2 never wraps.
    for (size_t pos = 2; pos + 1 < b.size(); ++pos) {
        if (b[pos] == kRunMark && b[pos + 1] == kRunMark) {
            // This lands past FF FF x. The checks below look at that new byte in the same pass,
            // and the loop's ++pos then moves on.
            pos += 3;
            inRun = true;
        }
        if (b[pos] == kRunEnd && b[pos + 1] == 0) {
            inRun = false;
            continue;
        }
        if (!inRun) continue;
        if (b[pos - 2] == kTextStart0 && b[pos - 1] == kTextStart1 && b[pos] == 0) {
            inText = true;
            // With E5 after the 00, as in "E6 0A 00 E5 07 00 41", four bytes go and pos lands on
            // 41. Without it, one byte goes and pos lands just past the 00.
            pos += b[pos + 1] == kSkip ? 4 : 1;
        }
        // This is checked again after the control codes, so a skip that follows them is passed
        // over too.
        if (b[pos] == kSkip && b[pos + 2] == 0) pos += 3;
        if (b[pos] == kControl) {
            if (b[pos + 1] == kControlParagraph) {
                out += u"\r\n";
                inText = false;
            } else if (b[pos + 1] == kControlTab) {
                out += u'\t';
                pos += 2;
            }
        }
        if (b[pos] == kSkip && b[pos + 2] == 0) pos += 3;
        if (!inText) continue;
        const int c = b[pos];
        if (c < 0) continue;  // the 8-bit text stops at the block's end
        if (c == kWide) {
            // The unit is read low byte first: C0 41 30 gives 0x41 + 256 * 0x30 = 0x3041. A pair
            // cut off by the block's end adds nothing.
            if (b[pos + 1] >= 0 && b[pos + 2] >= 0) Append(&out, b[pos + 1] + 256 * b[pos + 2]);
            pos += 2;
        } else if (c >= 0x80) {
            const int d = b[pos + 1];
            // A second byte other than C4 or C5 adds nothing, but it is still passed over with the
            // first.
            if (d == kKanaLow) Append(&out, 0x3080 + c);
            else if (d == kKanaHigh) Append(&out, 0x30C0 + c);
            pos += 1;
        } else {
            Append(&out, c);
        }
    }
    return out;
}

}  // namespace pim
