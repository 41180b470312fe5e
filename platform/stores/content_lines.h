// The text form that vCard (2.1, 3.0, 4.0), vCalendar 1.0 and iCalendar share:
// content lines "group.NAME;PARAM=a,b;BARE:value", folded at 75 octets.
//
// The reader checks the bytes once, here at the edge: it unfolds (a line
// break followed by a space or tab; in 2.1 also the soft break "=" of a
// quoted-printable value), decodes QUOTED-PRINTABLE, converts CHARSET texts
// to UTF-8 and refuses what is not text: a line without a name or a colon,
// a name of other characters than letters, digits and "-", a value that is
// not UTF-8 after its charset or holds a NUL, a quoted-printable escape that is not two hex
// digits, an unknown charset. A text of no charset that is not UTF-8 is read
// in the device's code page (GetACP) and marked. Base64 values are kept undecoded (nothing the
// stores hold is binary). The codecs above it may then rely on every value
// being UTF-8.
//
// The writer folds lines at 75 octets without splitting a character, and
// writes a 2.1 value that is not plain ASCII as quoted-printable UTF-8 on one
// unbroken line. It does not decide which properties a format has: the codecs do.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vformat {

struct Param {
    std::string name;                 // upper case; a 2.1 bare parameter is a TYPE
    std::vector<std::string> values;  // quotes removed
};

struct ContentLine {
    int lineNumber = 0;  // of its first physical line, from 1
    std::string group;   // as written
    std::string name;    // upper case
    std::vector<Param> params;
    std::string value;     // UTF-8 unless binary; escapes still in place
    bool binary = false;   // ENCODING=B or BASE64: undecoded
    bool recoded = false;  // not UTF-8 and of no charset: read in the device's code page

    // The values of a parameter, every occurrence together.
    std::vector<std::string> ParamValues(std::string_view name) const;
    // True when a TYPE value (any case, also inside "a,b") equals `type`.
    bool HasType(std::string_view type) const;
};

// Why a file is refused: the physical line and what is wrong there.
struct ReadError {
    int line = 0;
    std::string what;
    std::string Text() const;
};

// Every content line of the bytes, unfolded and decoded; false with *error
// on the first line that breaks the rules above. Blank lines are skipped.
bool ReadLines(std::string_view bytes, std::vector<ContentLine>* out, ReadError* error);

// The same lines one at a time, for a reader that keeps none of them.
class LineReader {
public:
    explicit LineReader(std::string_view bytes);
    // The next line into *line; false at the end of the bytes, or with
    // *error (and broken() true) at a line that breaks the rules.
    bool Next(ContentLine* line, ReadError* error);
    bool broken() const { return broken_; }
    // Where the line last read lies in the bytes: from the start of its first
    // physical line to the end of its last, line break included.
    size_t begin() const { return begin_; }
    size_t end() const { return end_; }

private:
    std::string_view Physical();  // the next physical line, without its line break

    std::string_view bytes_;
    size_t pos_ = 0, begin_ = 0, end_ = 0;
    int number_ = 0;
    std::string joined_;  // a folded line's text, its buffer kept for the next
    bool broken_ = false;
};

// A text value's escapes resolved: "\n" and "\N" a line break, "\\", "\;",
// "\," and "\:" the character; any other backslash is kept.
std::string Unescape(std::string_view raw);
// The value split at every `separator` no backslash escapes, each part
// unescaped; an empty value gives one empty part.
std::vector<std::string> SplitEscaped(std::string_view raw, char separator);
// A text escaped for a 3.0 or iCalendar value: "\" ";" "," and line breaks
// (CR LF, CR or LF become "\n").
std::string Escape(std::string_view text);
// For 2.1, whose values break lines through quoted-printable: "\", ";" and
// "," (2.1 escapes only the semicolon, but its readers today split at commas).
std::string Escape21(std::string_view text);

// Builds a file of content lines, CR LF after each.
class Writer {
public:
    explicit Writer(bool v21) : v21_(v21) {}
    // `params` is the text after the name (";TYPE=HOME" or empty); `value`
    // is escaped already. A 2.1 value holding anything beyond printable
    // ASCII gets CHARSET=UTF-8 and ENCODING=QUOTED-PRINTABLE.
    void Line(std::string_view name, std::string_view params, std::string_view value);
    std::string& text() { return out_; }

private:
    void Folded(std::string_view line);
    bool v21_;
    std::string out_;
};

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view s);

}  // namespace vformat
