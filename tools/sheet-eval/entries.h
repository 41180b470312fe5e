// sheet-eval's input: its bytes, its lines, and the cell entries on them,
//
//   REF: TEXT
//
// one a line; blank lines and lines beginning with "#" are skipped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/model/cellvalue.h"
#include "platform/base/types.h"

struct CellAddress {
    int sheet = 0;
    int column = 0;
    int row = 0;
};

// The input's bytes: a file is mapped, standard input is read. A small file's
// pages come in one go from the page cache; a large one's as they are read,
// and each pass lets go of the pages it is done with, so that the input does
// not stay in memory beside the workbook it makes (the whole grid's entries
// are some 85 MB).
class Input {
public:
    // Files from this size on are mapped page by page and let go of.
    static constexpr size_t kLargeFile = size_t(16) << 20;

    Input() = default;
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Reads the file, or standard input when `file` is null; false when it
    // cannot be read.
    bool Open(const char* file);
    std::string_view Bytes() const {
        return map_ ? std::string_view(static_cast<const char*>(map_), size_) : std::string_view(text_);
    }
    // A pass over the bytes begins, and ends. In between, the pass is done
    // with the bytes before `offset`: the pages of a large file that lie
    // wholly before it leave the process (read again, they come back from
    // the page cache). Release is cheap to call often: it acts once a
    // megabyte.
    void BeginPass() const { released_ = 0; }
    void Release(size_t offset) const {
        if (streamed_ && offset >= released_ + kReleaseStep) ReleasePages(offset);
    }
    void EndPass() const {
        if (streamed_) ReleasePages(size_);
    }
    // Whether the input holds the byte c anywhere; read as a pass.
    bool Contains(char c) const;

private:
    static constexpr size_t kReleaseStep = size_t(1) << 20;

    bool ReadAll(std::FILE* f);
    void ReleasePages(size_t offset) const;

    void* map_ = nullptr;
    size_t size_ = 0;
    bool streamed_ = false;        // a large file, let go of behind each pass
    mutable size_t released_ = 0;  // the current pass let go of the pages before this
    std::string text_;
};

// Which lines a pass over the input wants; the others are skipped before
// they are widened.
enum class Lines {
    kAll,         // every line that is not blank or a comment
    kSheetNames,  // lines whose REF may name a sheet
    kCommands,    // lines that may be editing commands ("!")
};

// Whether the line `raw` (without its break) is one that `which` selects.
// Called for every line of every pass, it is kept where it can be inlined.
inline bool Selected(std::string_view raw, Lines which) {
    size_t first = 0;
    while (first < raw.size() && (raw[first] == ' ' || raw[first] == '\t')) ++first;
    if (first == raw.size() || raw[first] == '#') return false;
    if (which == Lines::kSheetNames && raw.substr(0, raw.find(':')).find('!') == std::string_view::npos) return false;
    // A line whose first unit is ASCII, neither "!" nor white space, is no
    // command.
    const uint8_t lead = uint8_t(raw[first]);
    if (which == Lines::kCommands && lead != '!' && lead < 0x80 && !(lead >= 0x09 && lead <= 0x0D)) return false;
    return true;
}

// The line's bytes as UTF-16. Most lines are plain ASCII: they are widened
// into the same buffer, unit by unit (assigning from bytes would build a
// temporary string per line).
void Widen(std::string_view raw, std::u16string& line);

// Calls f(line number, raw line) for the lines `which` selects; the raw line
// has no line break and stands in the input only while f runs.
template <class F>
void ForEachEntryLine(const Input& source, Lines which, F f) {
    const std::string_view input = source.Bytes();
    size_t start = 0, lineNumber = 0;
    source.BeginPass();
    while (start < input.size()) {
        source.Release(start);
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        std::string_view raw(input.data() + start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (Selected(raw, which)) f(lineNumber, raw);
    }
    source.EndPass();
}

// Calls f(line number, line) with each selected line as UTF-16.
template <class F>
void ForEachWideLine(const Input& source, Lines which, F f) {
    std::u16string line;
    ForEachEntryLine(source, which, [&](size_t number, std::string_view raw) {
        Widen(raw, line);
        f(number, line);
    });
}

namespace entry_detail {

// A letter's number (A or a is 1), 0 for any other unit.
template <class Char>
inline int LetterNumber(Char c) {
    const unsigned n = unsigned(int(c) | 0x20) - 'a';
    return n < 26 ? int(n) + 1 : 0;
}

// A digit's value, -1 for any other unit.
template <class Char>
inline int DigitValue(Char c) {
    const unsigned n = unsigned(int(c) - '0');
    return n < 10 ? int(n) : -1;
}

// Reads a cell such as "B7" at s[i] into column and row, leaving i past it;
// false when no cell of the grid starts there.
template <class Char>
bool ReadCell(std::basic_string_view<Char> s, size_t& i, int& column, int& row) {
    // At most two letters and five digits; a third or a sixth is read only
    // to refuse it. Each loop has one bound, the nearer of the two.
    const size_t letters = i;
    int col = 0;
    for (const size_t stop = s.size() - i > 3 ? i + 3 : s.size(); i < stop; ++i) {
        const int n = LetterNumber(s[i]);
        if (n == 0) break;
        col = col * 26 + n;
    }
    if (i == letters || i - letters > 2 || col > kColumnCount) return false;
    const size_t digits = i;
    int r = 0;
    for (const size_t stop = s.size() - i > 6 ? i + 6 : s.size(); i < stop; ++i) {
        const int d = DigitValue(s[i]);
        if (d < 0) break;
        r = r * 10 + d;
    }
    if (i == digits || i - digits > 5 || r < 1 || r > kRowCount) return false;
    column = col - 1;
    row = r - 1;
    return true;
}

}  // namespace entry_detail

// Most entries read "B7: TEXT", the reference plain letters and digits:
// such a line is taken apart on its bytes, and its text is left as bytes.
// False for every other line, which takes the general path (SplitEntry and
// the caller's reading of its REF) to the same result.
inline bool QuickEntry(std::string_view raw, CellAddress& at, std::string_view& text) {
    size_t i = 0;
    if (!entry_detail::ReadCell(raw, i, at.column, at.row) || i >= raw.size() || raw[i] != ':') return false;
    at.sheet = 0;
    ++i;
    if (i < raw.size() && raw[i] == ' ') ++i;
    text = raw.substr(i);
    return true;
}

// Splits "REF: TEXT" (one space after the colon belongs to the separator);
// ref is trimmed, text points into the line, to its end.
bool SplitEntry(const std::u16string& line, std::u16string_view& ref, const WCHAR*& text);

// "B7" into column and row; false when it is not a cell of the grid.
bool ParseCell(std::u16string_view s, int& column, int& row);

// s without the white space at either end.
std::u16string_view Trim(std::u16string_view s);
