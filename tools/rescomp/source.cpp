// Reading scripts: lines, the preprocessor, tokens and expressions.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/rescomp/rescomp.h"

namespace rescomp {
namespace {

// An include chain may go this many files deep below the script; ReadFile refuses the next level
// with "includes nested too deeply".
constexpr int kMaxIncludeDepth = 16;
// Caps how many defines NameValue may be expanding at once, so a define that refers to itself ends
// in an error rather than endless recursion.
constexpr int kMaxDefineDepth = 64;

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Gives the value of one hexadecimal digit, or -1 for any other character; callers use the -1 to
// stop reading digits.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Code points above the BMP become a surrogate pair. Example: U+1F600 minus 0x10000 is 0xF600, so
// the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
void AppendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Decodes one UTF-8 sequence at s[i]; advances i. Refuses overlong forms,
// surrogates and truncated sequences.
uint32_t DecodeUtf8(const std::string& s, size_t& i, Loc loc) {
    // Declared as returning uint32_t, so every rejecting branch can be written as "return bad();"
    // even though it only throws.
    auto bad = [&]() -> uint32_t { throw CompileError(loc, "invalid UTF-8 text"); };
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra;
    uint32_t cp;
    uint32_t min;
    // The lead byte sets how many continuation bytes follow, its payload bits, and the smallest
    // code point that length may encode. A value below that minimum is an overlong form. Example:
    // C0 80 decodes to 0, which is below 0x80, so it is refused.
    if ((c & 0xE0) == 0xC0) {
        extra = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
        return bad();
    }
    // The last continuation byte is at i + extra, so it must be a valid index. A sequence cut off
    // by the end of the line fails here before any byte is read past it.
    if (i + extra >= s.size()) return bad();
    for (int k = 1; k <= extra; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return bad();
        // Each continuation byte adds six bits. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9,
        // which is 'é'.
        cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return bad();
    i += extra + 1;
    return cp;
}

// One escape after a backslash at s[i] (i points after the backslash).
uint32_t Escape(const std::string& s, size_t& i, Loc loc) {
    // A backslash at the very end of the line has nothing to escape, so it reads as an unclosed
    // literal.
    if (i >= s.size()) throw CompileError(loc, "unterminated string");
    char c = s[i++];
    switch (c) {
        case 'n': return '\n';
        case 't': return '\t';
        case 'r': return '\r';
        case 'a': return 0x07;
        case 'b': return 0x08;
        case 'f': return 0x0C;
        case 'v': return 0x0B;
        case '\\': return '\\';
        case '"': return '"';
        case '\'': return '\'';
        case '?': return '?';
        // Takes at most four hex digits, so the value always fits one UTF-16 unit. A fifth digit
        // stays in the string as text: "\x00411" is U+0041 followed by '1'.
        case 'x': {
            uint32_t v = 0;
            int n = 0;
            while (n < 4 && i < s.size() && HexValue(s[i]) >= 0) v = v * 16 + HexValue(s[i++]), ++n;
            if (n == 0) throw CompileError(loc, "\\x needs hexadecimal digits");
            return v;
        }
        default:
            // An octal escape has up to three digits in total, the first one included, so its
            // largest value is 0777 = 511.
            if (c >= '0' && c <= '7') {
                uint32_t v = c - '0';
                for (int n = 1; n < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++n) v = v * 8 + (s[i++] - '0');
                return v;
            }
            throw CompileError(loc, std::string("unknown escape \\") + c);
    }
}

// Reads a string literal whose opening quote is at s[i].
std::u16string ReadString(const std::string& s, size_t& i, Loc loc) {
    std::u16string out;
    // Steps over the opening quote. The caller has already stepped over any L or u prefix.
    ++i;
    for (;;) {
        if (i >= s.size()) throw CompileError(loc, "unterminated string");
        char c = s[i];
        if (c == '"') {
            // Inside a literal, two quotes in a row stand for one quote character. A single quote
            // ends the literal.
            if (i + 1 < s.size() && s[i + 1] == '"') {  // "" is a quote, as in classic scripts
                out.push_back(u'"');
                i += 2;
                continue;
            }
            ++i;
            return out;
        }
        if (c == '\\') {
            ++i;
            uint32_t v = Escape(s, i, loc);
            // \x gives one UTF-16 unit as written; other escapes are ASCII.
            out.push_back(static_cast<char16_t>(v));
            continue;
        }
        // Plain text is read as UTF-8 and converted to UTF-16 one code point at a time, so
        // malformed bytes fail the whole compilation.
        AppendCodePoint(out, DecodeUtf8(s, i, loc));
    }
}

int64_t ReadNumber(const std::string& s, size_t& i, Loc loc) {
    uint64_t v = 0;
    // The limit is checked after each digit. That keeps the uint64_t far from wrapping and rejects
    // anything over 32 bits. Example: 0x100000000 fails on its ninth digit.
    auto add = [&](int base, int digit) {
        v = v * base + digit;
        if (v > 0xFFFFFFFFull) throw CompileError(loc, "number too large");
    };
    if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        i += 2;
        size_t start = i;
        while (i < s.size() && HexValue(s[i]) >= 0) add(16, HexValue(s[i++]));
        if (i == start) throw CompileError(loc, "bad number");
    } else if (s[i] == '0') {
        while (i < s.size() && IsDigit(s[i])) {
            if (s[i] > '7') throw CompileError(loc, "bad octal number");
            add(8, s[i++] - '0');
        }
    } else {
        while (i < s.size() && IsDigit(s[i])) add(10, s[i++] - '0');
    }
    while (i < s.size() && (s[i] == 'u' || s[i] == 'U' || s[i] == 'l' || s[i] == 'L')) ++i;
    // Integer suffixes are skipped above. A letter or digit still stuck to the number here, as in
    // "12abc" or "0x1g", makes the whole token bad.
    if (i < s.size() && IsIdentChar(s[i])) throw CompileError(loc, "bad number");
    return static_cast<int64_t>(v);
}

// Follows block comments and literals through a line of C/C++ that is not
// compiled (header code, skipped branches), so a "#" inside a comment is not
// taken for a directive.
void SkipLine(const std::string& line, bool& blockComment) {
    // Only comment state is tracked across lines. Literals are skipped only so that quote marks or
    // comment starts inside them are not misread, and nothing is tokenized.
    size_t i = 0;
    while (i < line.size()) {
        if (blockComment) {
            size_t end = line.find("*/", i);
            if (end == std::string::npos) return;
            i = end + 2;
            blockComment = false;
            continue;
        }
        char c = line[i];
        if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') return;
        if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
            blockComment = true;
            i += 2;
            continue;
        }
        if (c == '"' || c == '\'') {
            ++i;
            while (i < line.size() && line[i] != c) i += (line[i] == '\\') ? 2 : 1;
        }
        ++i;
    }
}

// Compares kind and value only, not location. The same #define repeated word for word in another
// file therefore counts as the same definition.
bool SameTokens(const std::vector<Token>& a, const std::vector<Token>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].text != b[i].text || a[i].number != b[i].number || a[i].str != b[i].str)
            return false;
    }
    return true;
}

bool IsHeaderFile(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    // Lowercases the extension so "X.H" counts as a header too. Every included file of one of
    // these kinds is read only for its defines.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".h" || ext == ".hh" || ext == ".hpp" || ext == ".hxx" || ext == ".c" || ext == ".cpp";
}

// Reading past the end gives an End token carrying the last token's location, so an error at the
// end of input still points at a real line. The token is a single static object, reset on every
// call that goes past the end.
const Token& Peek(const std::vector<Token>& t, size_t pos) {
    static Token end;
    if (pos < t.size()) return t[pos];
    end = Token{};
    if (!t.empty()) end.loc = t.back().loc;
    return end;
}

bool IsPunct(const Token& tok, const char* p) { return tok.kind == Tok::Punct && tok.text == p; }

}  // namespace

void TokenizeLine(const std::string& line, Loc loc, bool& blockComment, std::vector<Token>& out) {
    size_t i = 0;
    while (i < line.size()) {
        if (blockComment) {
            size_t end = line.find("*/", i);
            if (end == std::string::npos) return;
            i = end + 2;
            blockComment = false;
            continue;
        }
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') return;
        if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
            blockComment = true;
            i += 2;
            continue;
        }
        Token tok;
        tok.loc = loc;
        if (IsDigit(c)) {
            tok.kind = Tok::Number;
            tok.number = ReadNumber(line, i, loc);
        } else if ((c == 'L' || c == 'u') && i + 1 < line.size() && line[i + 1] == '"') {
            ++i;
            tok.kind = Tok::String;
            tok.str = ReadString(line, i, loc);
        } else if (IsIdentStart(c)) {
            size_t start = i;
            while (i < line.size() && IsIdentChar(line[i])) ++i;
            tok.kind = Tok::Ident;
            tok.text = line.substr(start, i - start);
        } else if (c == '"') {
            tok.kind = Tok::String;
            tok.str = ReadString(line, i, loc);
        } else if (c == '\'') {
            ++i;
            if (i >= line.size()) throw CompileError(loc, "unterminated character");
            uint32_t v;
            if (line[i] == '\\') {
                ++i;
                v = Escape(line, i, loc);
            } else {
                v = DecodeUtf8(line, i, loc);
            }
            if (i >= line.size() || line[i] != '\'') throw CompileError(loc, "bad character constant");
            ++i;
            tok.kind = Tok::Number;
            tok.number = v;
        } else {
            // Two-character operators are tried before single characters, so "<<" is one token
            // rather than two '<'.
            static const char* const kTwo[] = {"||", "&&", "==", "!=", "<=", ">=", "<<", ">>"};
            tok.kind = Tok::Punct;
            for (const char* two : kTwo) {
                if (line.compare(i, 2, two) == 0) tok.text = two;
            }
            if (tok.text.empty()) {
                // strchr also finds the terminating NUL of its pattern, so a NUL byte in the line
                // has to be rejected on its own.
                if (std::strchr(",{}()|&^+-*/%~!<>=;:.", c) == nullptr || c == '\0') {
                    std::ostringstream msg;
                    if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
                        msg << "unexpected character '" << c << "'";
                    else
                        msg << "unexpected character (byte 0x" << std::hex << int(static_cast<unsigned char>(c)) << ")";
                    throw CompileError(loc, msg.str());
                }
                tok.text = std::string(1, c);
            }
            // Advances past one or two characters, whichever spelling was matched.
            i += tok.text.size();
        }
        out.push_back(std::move(tok));
    }
}

// ---- Source ----

const Define* Source::FindDefine(const std::string& name) const {
    auto it = defines_.find(name);
    return it == defines_.end() ? nullptr : &it->second;
}

// With no open #if, text is always read. Otherwise the innermost group decides, and its active
// flag already includes its parents' state.
bool Source::Active() const { return conds_.empty() || conds_.back().active; }

void Source::ReadScript(const std::filesystem::path& path) { ReadFile(path, false, Loc{}, 0); }

void Source::ReadFile(const std::filesystem::path& path, bool headerOnly, Loc from, int depth) {
    // Names are kept in a deque so that pushing a new file never moves older entries. Every
    // Loc.file pointer, including those in finished tokens, stays valid.
    files_.push_back(path.string());
    const std::string* name = &files_.back();
    // Checked after the name is stored, so the error points at the #include line that went one
    // level too deep.
    if (depth > kMaxIncludeDepth) throw CompileError(from, "includes nested too deeply");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CompileError(from.file ? from : Loc{name, 0}, "cannot open '" + path.string() + "'");
    std::ostringstream buf;
    buf << in.rdbuf();
    std::string text = buf.str();
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    // Paths are made absolute and normalized, so the dependency list names a file once even when
    // it is reached by different relative paths.
    inputs_.insert((ec ? path : abs).lexically_normal().string());
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);

    std::vector<std::string> lines;
    {
        size_t start = 0;
        for (;;) {
            size_t nl = text.find('\n', start);
            std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }

    const std::filesystem::path dir = path.parent_path();
    const size_t condsAtStart = conds_.size();
    bool blockComment = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        Loc loc{name, static_cast<int>(i + 1)};
        const std::string& line = lines[i];
        size_t first = line.find_first_not_of(" \t");
        // A # opens a directive only as the first non-blank character and only outside a block
        // comment. Skipped lines and header lines are still checked for directives, because #else
        // and #endif must be seen in them.
        if (!blockComment && first != std::string::npos && line[first] == '#') {
            std::string logical = line.substr(first + 1);
            // Backslash continuation is honoured only on directive lines. The joined lines are
            // skipped by the loop, and the directive reports the location of its first line.
            while (!logical.empty() && logical.back() == '\\' && i + 1 < lines.size()) {
                logical.pop_back();
                logical += lines[++i];
            }
            Directive(logical, loc, headerOnly, dir, depth);
            continue;
        }
        if (headerOnly || !Active()) {
            SkipLine(line, blockComment);
        } else {
            TokenizeLine(line, loc, blockComment, tokens_);
        }
    }
    // Each file must close every #if it opens. A group left open at the end of an included file is
    // reported at its #if rather than leaking into the file that included it.
    if (conds_.size() != condsAtStart) throw CompileError(conds_.back().loc, "#if without #endif");
}

void Source::Directive(const std::string& line, Loc loc, bool headerOnly, const std::filesystem::path& dir, int depth) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos) return;  // a lone '#'
    size_t start = i;
    while (i < line.size() && IsIdentChar(line[i])) ++i;
    const std::string word = line.substr(start, i - start);
    const std::string rest = line.substr(i);

    auto tokensOf = [&](const std::string& text) {
        std::vector<Token> toks;
        bool comment = false;
        TokenizeLine(text, loc, comment, toks);
        return toks;
    };
    // Also used for #elif. In header-only files, an expression this evaluator cannot handle counts
    // as false instead of stopping the build.
    auto condition = [&]() -> bool {
        try {
            std::vector<Token> toks = tokensOf(rest);
            Evaluator ev(*this, true);
            size_t pos = 0;
            int64_t v = ev.Expression(toks, pos);
            if (pos != toks.size()) throw CompileError(loc, "unexpected '" + toks[pos].text + "' in #" + word);
            return v != 0;
        } catch (const CompileError&) {
            if (headerOnly) return false;  // C++ the script has no business with
            throw;
        }
    };
    // Reads the first identifier after the directive word. Anything after it, such as the value of
    // a #define, is left for the caller.
    auto nameOf = [&]() -> std::string {
        size_t p = rest.find_first_not_of(" \t");
        size_t q = p;
        while (q != std::string::npos && q < rest.size() && IsIdentChar(rest[q])) ++q;
        if (p == std::string::npos || q == p || !IsIdentStart(rest[p]))
            throw CompileError(loc, "#" + word + " needs a name");
        return rest.substr(p, q - p);
    };

    if (word == "if" || word == "ifdef" || word == "ifndef") {
        bool parent = Active();
        bool v = false;
        if (parent) {
            if (word == "if") v = condition();
            else v = (FindDefine(nameOf()) != nullptr) == (word == "ifdef");
        }
        // Under an inactive parent the group is marked taken, so neither #elif nor #else can
        // switch it on. Example: inside #if 0, a nested "#if 1" stays inactive with taken set.
        conds_.push_back({parent && v, !parent || v, parent, false, loc});
        return;
    }
    if (word == "elif" || word == "else" || word == "endif") {
        if (conds_.empty()) throw CompileError(loc, "#" + word + " without #if");
        Cond& c = conds_.back();
        if (word == "endif") {
            conds_.pop_back();
            return;
        }
        // Example: "#if 0 / #elif 1 / #else". The #elif finds nothing taken and evaluates 1, so it
        // becomes active and taken. The #else then gets parentActive && !taken, which is false.
        if (c.sawElse) throw CompileError(loc, "#" + word + " after #else");
        if (word == "else") {
            c.sawElse = true;
            c.active = c.parentActive && !c.taken;
            c.taken = true;
        } else if (c.parentActive && !c.taken) {
            c.active = condition();
            c.taken = c.active;
        } else {
            c.active = false;
        }
        return;
    }
    // Every directive below this point acts only in active text. The conditional ones above have
    // to run everywhere to keep the nesting right.
    if (!Active()) return;

    if (word == "include") {
        size_t p = rest.find_first_not_of(" \t");
        // Angle-bracket includes are never opened. Names that would come from them must be
        // built-ins or defined in the script.
        if (p != std::string::npos && rest[p] == '<') return;  // system headers: the built-in names stand in
        size_t q = p == std::string::npos ? p : rest.find('"', p + 1);
        if (p == std::string::npos || rest[p] != '"' || q == std::string::npos)
            throw CompileError(loc, "#include expects \"file\"");
        std::filesystem::path target = dir / rest.substr(p + 1, q - p - 1);
        if (!std::filesystem::is_regular_file(target))
            throw CompileError(loc, "cannot open include file '" + rest.substr(p + 1, q - p - 1) + "'");
        // Once a file is read as a header, everything it includes is read as a header too. Only
        // .rc-style text reached through non-header includes produces tokens.
        ReadFile(target, headerOnly || IsHeaderFile(target), loc, depth + 1);
        return;
    }
    if (word == "define") {
        std::string name = nameOf();
        // nameOf stepped over the leading blanks, so the first match of the name in rest is the
        // name itself. The value starts right after it.
        size_t after = rest.find(name) + name.size();
        if (after < rest.size() && rest[after] == '(') {
            if (headerOnly) return;
            throw CompileError(loc, "macros with arguments are not supported");
        }
        Define def;
        def.loc = loc;
        // In a header, a value the tokenizer rejects is kept as broken. It becomes an error only
        // if an expression actually uses the name.
        try {
            def.tokens = tokensOf(rest.substr(after));
        } catch (const CompileError& e) {
            if (!headerOnly) throw;
            def.broken = e.what();
        }
        auto it = defines_.find(name);
        // Redefining a name is allowed only with the same tokens and the same broken reason. Any
        // difference stops the build and points back to the first definition.
        if (it != defines_.end() && (!SameTokens(it->second.tokens, def.tokens) || it->second.broken != def.broken)) {
            throw CompileError(loc, "'" + name + "' redefined (first defined at " + *it->second.loc.file + ":" +
                                        std::to_string(it->second.loc.line) + ")");
        }
        defines_[name] = std::move(def);
        return;
    }
    if (word == "undef") {
        defines_.erase(nameOf());
        return;
    }
    // These directives are accepted and ignored. #error stops the build with its own text.
    if (word == "pragma" || word == "line" || word == "ident" || word == "warning") return;
    if (word == "error") throw CompileError(loc, "#error" + rest);
    if (headerOnly) return;
    throw CompileError(loc, "unknown directive #" + word);
}

// ---- Evaluator ----

bool Evaluator::IsDefinedName(const std::string& name) const {
    // True for a script or header define and for a built-in constant. Defines are looked up first,
    // so a define can shadow a built-in of the same name.
    return source_.FindDefine(name) != nullptr || BuiltinConstant(name).has_value();
}

int64_t Evaluator::Expression(const std::vector<Token>& tokens, size_t& pos) { return Binary(tokens, pos, 0); }

Evaluator::Style Evaluator::StyleExpression(const std::vector<Token>& tokens, size_t& pos) {
    Style s;
    for (;;) {
        const Token& tok = Peek(tokens, pos);
        // "NOT term" clears bits and any other term sets bits. Example: "WS_CHILD | NOT WS_VISIBLE
        // | WS_TABSTOP" gives set = CHILD|TABSTOP and clear = VISIBLE, and Apply(base) drops
        // VISIBLE from base before adding the set bits.
        if (tok.kind == Tok::Ident && tok.text == "NOT") {
            ++pos;
            // Terms are read at level 3, which is above the '|' level, so a term stops at the next
            // '|' and this loop can split on it.
            s.clear |= static_cast<uint32_t>(Binary(tokens, pos, 3));
        } else {
            s.set |= static_cast<uint32_t>(Binary(tokens, pos, 3));
        }
        if (!IsPunct(Peek(tokens, pos), "|")) return s;
        ++pos;
    }
}

int64_t Evaluator::Binary(const std::vector<Token>& t, size_t& pos, int level) {
    static const std::vector<std::vector<std::string>> kLevels = {
        {"||"},       {"&&"},     {"|"},          {"^"}, {"&"}, {"==", "!="}, {"<", ">", "<=", ">="},
        {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
    // One precedence level per recursion step, from || (level 0) down to * / % (level 9). Past the
    // last level comes Unary. Operators of the same level associate to the left through the loop
    // below.
    if (level == static_cast<int>(kLevels.size())) return Unary(t, pos);
    int64_t lhs = Binary(t, pos, level + 1);
    for (;;) {
        const Token& op = Peek(t, pos);
        if (op.kind != Tok::Punct) return lhs;
        const auto& ops = kLevels[level];
        if (std::find(ops.begin(), ops.end(), op.text) == ops.end()) return lhs;
        ++pos;
        int64_t rhs = Binary(t, pos, level + 1);
        const std::string& o = op.text;
        if (o == "||") lhs = (lhs || rhs);
        else if (o == "&&") lhs = (lhs && rhs);
        else if (o == "|") lhs |= rhs;
        else if (o == "^") lhs ^= rhs;
        else if (o == "&") lhs &= rhs;
        else if (o == "==") lhs = (lhs == rhs);
        else if (o == "!=") lhs = (lhs != rhs);
        else if (o == "<") lhs = (lhs < rhs);
        else if (o == ">") lhs = (lhs > rhs);
        else if (o == "<=") lhs = (lhs <= rhs);
        else if (o == ">=") lhs = (lhs >= rhs);
        else if (o == "<<" || o == ">>") {
            // The shift count is limited to 0..32, so the 64-bit shift stays defined. A left shift
            // by 32 then truncates to 0.
            if (rhs < 0 || rhs > 32) throw CompileError(op.loc, "shift out of range");
            lhs = (o == "<<") ? static_cast<int64_t>(static_cast<uint64_t>(lhs) << rhs) : (lhs >> rhs);
        } else if (o == "+") lhs += rhs;
        else if (o == "-") lhs -= rhs;
        else if (o == "*") lhs = static_cast<int64_t>(static_cast<uint64_t>(lhs) * static_cast<uint64_t>(rhs));
        else {
            if (rhs == 0) throw CompileError(op.loc, "division by zero");
            lhs = (o == "/") ? lhs / rhs : lhs % rhs;
        }
        // Values are 32-bit: flags read as unsigned, arithmetic keeps its sign.
        if (o == "|" || o == "&" || o == "^" || o == "<<") {
            lhs = static_cast<int64_t>(static_cast<uint32_t>(lhs));
        } else if (lhs < INT32_MIN || lhs > static_cast<int64_t>(UINT32_MAX)) {
            lhs = static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(lhs)));
        }
    }
}

int64_t Evaluator::Unary(const std::vector<Token>& t, size_t& pos) {
    const Token& tok = Peek(t, pos);
    // The guard counts every Unary call that is still active. Chains of unary operators and
    // parentheses, which come back through Expression, both add to it, and it is undone on every
    // exit, thrown errors included.
    struct Nesting {
        int& depth;
        explicit Nesting(int& d, Loc loc) : depth(d) {
            if (++depth > 256) throw CompileError(loc, "expression nested too deeply");
        }
        ~Nesting() { --depth; }
    } nesting(nesting_, tok.loc);
    if (tok.kind == Tok::Punct && (tok.text == "-" || tok.text == "+" || tok.text == "~" || tok.text == "!")) {
        ++pos;
        int64_t v = Unary(t, pos);
        if (tok.text == "-") return -v;
        // ~ works on 32 bits, so ~0 is 0xFFFFFFFF rather than -1.
        if (tok.text == "~") return static_cast<int64_t>(static_cast<uint32_t>(~v));
        if (tok.text == "!") return !v;
        return v;
    }
    // Outside #if, NOT is also accepted in a plain expression, where it means the same as ~.
    if (!preprocessor_ && tok.kind == Tok::Ident && tok.text == "NOT") {
        ++pos;
        return static_cast<int64_t>(static_cast<uint32_t>(~Unary(t, pos)));
    }
    return Primary(t, pos);
}

int64_t Evaluator::Primary(const std::vector<Token>& t, size_t& pos) {
    const Token& tok = Peek(t, pos);
    switch (tok.kind) {
        case Tok::Number: ++pos; return tok.number;
        case Tok::Ident:
            ++pos;
            // Handles both "defined X" and "defined(X)". It checks the define table only, so
            // built-in constants count as not defined here.
            if (preprocessor_ && tok.text == "defined") {
                bool paren = IsPunct(Peek(t, pos), "(");
                if (paren) ++pos;
                const Token& name = Peek(t, pos);
                if (name.kind != Tok::Ident) throw CompileError(name.loc, "defined needs a name");
                ++pos;
                if (paren) {
                    if (!IsPunct(Peek(t, pos), ")")) throw CompileError(name.loc, "expected ')'");
                    ++pos;
                }
                return source_.FindDefine(name.text) != nullptr;
            }
            return NameValue(tok);
        case Tok::Punct:
            if (tok.text == "(") {
                ++pos;
                int64_t v = Expression(t, pos);
                if (!IsPunct(Peek(t, pos), ")")) throw CompileError(Peek(t, pos).loc, "expected ')'");
                ++pos;
                return v;
            }
            throw CompileError(tok.loc, "expected a number or a name, found '" + tok.text + "'");
        case Tok::String: throw CompileError(tok.loc, "expected a number or a name, found a string");
        case Tok::End: break;
    }
    // Reached only when the tokens ran out, and reported at the last token's location.
    throw CompileError(tok.loc, "expected a number or a name at the end of the file");
}

int64_t Evaluator::NameValue(const Token& tok) {
    // A define's value is evaluated again from its tokens each time it is used, so a later #undef
    // or redefinition in the script changes what later uses see.
    if (const Define* def = source_.FindDefine(tok.text)) {
        if (!def->broken.empty()) throw CompileError(tok.loc, "'" + tok.text + "' cannot be used: " + def->broken);
        if (def->tokens.empty()) {
            // An empty define is 0 in #if, as in "#define X" followed by "#if X". Anywhere else it
            // has no value to give.
            if (preprocessor_) return 0;
            throw CompileError(tok.loc, "'" + tok.text + "' has no value");
        }
        // Counts defines being expanded inside one another. More than kMaxDefineDepth levels is
        // reported as self-reference.
        if (++depth_ > kMaxDefineDepth) throw CompileError(tok.loc, "'" + tok.text + "' refers to itself");
        size_t p = 0;
        int64_t v = Expression(def->tokens, p);
        // The whole value must be one expression. A value such as "1 2" is refused rather than
        // quietly cut short.
        if (p != def->tokens.size()) throw CompileError(tok.loc, "'" + tok.text + "' is not a number");
        --depth_;
        return v;
    }
    if (auto v = BuiltinConstant(tok.text)) return *v;
    // In #if, an unknown name is 0. In the script it is an error.
    if (preprocessor_) return 0;
    throw CompileError(tok.loc, "undefined name '" + tok.text + "'");
}

std::u16string Utf8TextToUtf16(const std::string& s, Loc loc) {
    std::u16string out;
    // Skips a UTF-8 byte order mark at the start. The rest must be valid UTF-8, or the error is
    // reported at loc.
    size_t i = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < s.size()) AppendCodePoint(out, DecodeUtf8(s, i, loc));
    return out;
}

}  // namespace rescomp
