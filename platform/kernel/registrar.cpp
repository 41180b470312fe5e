/*
 * Turns registry script text into registry writes. Replace first expands %NAME% into a copy of
 * bounded length. Parser then tokenizes that copy and flattens each root block into a list of
 * Operations: a key to make, optionally with one value in it. Parser keeps its position, nesting
 * depth and ok flag across its recursive Body calls. Only once the whole script has parsed does
 * RunScript apply the list, in script order, through registry::Key and registry::Write.
 * RegisterResource decodes a resource's bytes as UTF-16LE and hands the text to RunScript.
 */
#include "platform/kernel/registrar.h"

#include <cstdlib>

#include "platform/base/endian.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/registry.h"

namespace registrar {
namespace {

// Bounds on what a script may ask for.
constexpr size_t kMaxScript = 1u << 16;  // characters, after replacement
constexpr size_t kMaxDepth = 32;         // nested keys
constexpr size_t kMaxOperations = 4096;  // keys and values written

struct Root {
    const char16_t* shortName;
    const char16_t* longName;
    HKEY key;
};
// An unquoted token names a root when it matches either the short or the long name, ignoring case.
const Root kRoots[] = {
    {u"HKCR", u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {u"HKCU", u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {u"HKLM", u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
};

// One write: a key by its path (made when missing), and a value in it when
// `hasValue`.
struct Operation {
    HKEY root;
    std::u16string path;
    bool hasValue = false;
    std::u16string valueName;
    DWORD type = REG_SZ;
    std::vector<BYTE> data;
};

// 0xFEFF counts as a blank, so a byte-order mark at the start of resource text is skipped like
// whitespace.
bool Blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xFEFF; }

// %NAME% replaced; false on an unknown or unterminated name.
bool Replace(std::u16string_view in, const std::vector<Replacement>& replacements, std::u16string* out) {
    // Example: "Path=%DIR%\x" with DIR→"C:" gives "Path=C:\x". When several replacements share a
    // name (ignoring case), the last one wins.
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != u'%') {
            *out += in[i];
        } else {
            // A lone "%" with no closing "%" after it makes the whole script invalid.
            const size_t end = in.find(u'%', i + 1);
            if (end == std::u16string_view::npos) return false;
            const std::u16string_view name = in.substr(i + 1, end - i - 1);
            if (name.empty()) {
                *out += u'%';
            } else {
                const Replacement* found = nullptr;
                for (const auto& r : replacements)
                    if (EqualNoCase(r.name, name)) found = &r;
                if (!found) return false;
                *out += found->value;
            }
            // Jumps to the closing "%"; the loop's ++i then steps past it.
            i = end;
        }
        // The length is checked after every step, so a short script whose expansions grow past
        // kMaxScript still fails.
        if (out->size() > kMaxScript) return false;
    }
    return true;
}

struct Token {
    std::u16string text;
    bool quoted = false;
};

class Parser {
public:
    explicit Parser(std::u16string_view text) : text_(text) {}

    // At the top level only a root name followed by "{" is accepted. The result is ok_, so an
    // unterminated quote met anywhere, even inside a Peek, fails the whole script.
    bool Script(std::vector<Operation>* ops) {
        ops_ = ops;
        Token t;
        while (Next(&t)) {
            const Root* root = nullptr;
            for (const Root& r : kRoots)
                if (!t.quoted && (EqualNoCase(t.text, r.shortName) || EqualNoCase(t.text, r.longName))) root = &r;
            if (!root || !Expect(u"{")) return false;
            root_ = root->key;
            if (!Body(u"")) return false;
        }
        return ok_;
    }

private:
    // Keys and values up to the closing brace.
    bool Body(const std::u16string& path) {
        // The count includes the root's own body, so the root plus 31 nested keys is the most
        // allowed.
        if (++depth_ > kMaxDepth) return false;
        Token t;
        for (;;) {
            if (!Next(&t)) return false;
            // A quoted '}' is an ordinary key name, not the end of the body.
            if (!t.quoted && t.text == u"}") break;
            if (!t.quoted && EqualNoCase(t.text, u"val")) {
                if (!Value(path)) return false;
                continue;
            }
            // These two words are accepted and dropped; the token after them is the key name.
            if (!t.quoted && (EqualNoCase(t.text, u"NoRemove") || EqualNoCase(t.text, u"ForceRemove")))
                if (!Next(&t)) return false;
            // A name must be a single path part, so a backslash is refused. An unquoted brace or
            // "=" in this position is a syntax error.
            if (t.text.empty() || t.text.find(u'\\') != std::u16string::npos ||
                (!t.quoted && (t.text == u"{" || t.text == u"=" || t.text == u"}")))
                return false;
            // Child paths are joined with a backslash; at the root level the path is empty, so the
            // key's own name is the whole path.
            const std::u16string key = path.empty() ? t.text : path + u"\\" + t.text;
            // The key operation comes first, so a key with neither a value nor a body is still
            // made.
            if (!Add({root_, key})) return false;
            // A default value and a body are both optional.
            if (Peek(u"=")) {
                // Consumes the "=" that Peek only looked at.
                Next(&t);
                Operation op{root_, key, true};
                if (!Data(&op)) return false;
                if (!Add(std::move(op))) return false;
            }
            if (Peek(u"{")) {
                Next(&t);
                if (!Body(key)) return false;
            }
        }
        // The depth is lowered only on a normal close; any failure abandons the parse, so no count
        // has to be restored.
        --depth_;
        return true;
    }

    // The value goes under the enclosing key's path; at the root level that path is empty, so the
    // value lands on the root key itself. Quoting lets a name hold blanks or a brace.
    bool Value(const std::u16string& path) {
        Token name;
        if (!Next(&name) || (!name.quoted && (name.text == u"{" || name.text == u"}")) || !Expect(u"=")) return false;
        Operation op{root_, path, true, name.text};
        return Data(&op) && Add(std::move(op));
    }

    // "s 'text'" or "d 'number'".
    bool Data(Operation* op) {
        Token type, value;
        if (!Next(&type) || type.quoted || !Next(&value)) return false;
        if (EqualNoCase(type.text, u"s")) {
            op->type = REG_SZ;
            // Zero-filled to one extra UTF-16 unit, so the terminator is already in place.
            // Example: 'ab' gives 6 bytes, "a\0b\0\0\0".
            op->data.resize((value.text.size() + 1) * 2);
            for (size_t i = 0; i < value.text.size(); ++i) le::WriteU16(&op->data[i * 2], value.text[i]);
            return true;
        }
        if (EqualNoCase(type.text, u"d")) {
            const std::string digits = Utf16ToUtf8(value.text);
            if (digits.empty() || digits.size() > 16) return false;
            char* end = nullptr;
            // Example: "0x1F" parses as hex 31. "0x" alone is too short to count as hex, so the
            // decimal parse stops at 'x' and fails.
            const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
            const unsigned long long n = std::strtoull(digits.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
            // A non-empty *end means trailing characters. Signs are refused outright because
            // strtoull would accept and negate them. Values above 32 bits are refused.
            if (*end || digits[0] == '-' || digits[0] == '+' || n > 0xFFFFFFFFull) return false;
            op->type = REG_DWORD;
            op->data.resize(4);
            le::WriteU32(op->data.data(), uint32_t(n));
            return true;
        }
        return false;
    }

    bool Add(Operation op) {
        // Key and value operations share the one limit.
        if (ops_->size() >= kMaxOperations) return false;
        ops_->push_back(std::move(op));
        return true;
    }

    bool Expect(std::u16string_view text) {
        Token t;
        return Next(&t) && !t.quoted && t.text == text;
    }

    // Restores the position but not ok_, so an unterminated quote seen while peeking still fails
    // the script.
    bool Peek(std::u16string_view text) {
        const size_t at = pos_;
        Token t;
        const bool match = Next(&t) && !t.quoted && t.text == text;
        pos_ = at;
        return match;
    }

    // The next token; false at the end or on an unterminated quote.
    bool Next(Token* t) {
        while (pos_ < text_.size() && Blank(text_[pos_])) ++pos_;
        if (pos_ >= text_.size()) return false;
        t->text.clear();
        // Inside quotes, a doubled quote stands for one quote: 'it''s' gives it's.
        t->quoted = text_[pos_] == u'\'';
        if (t->quoted) {
            for (++pos_;; ++pos_) {
                if (pos_ >= text_.size()) return ok_ = false;
                if (text_[pos_] == u'\'') {
                    if (pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\'') {
                        t->text += u'\'';
                        ++pos_;
                        continue;
                    }
                    ++pos_;
                    return true;
                }
                t->text += text_[pos_];
            }
        }
        while (pos_ < text_.size() && !Blank(text_[pos_])) t->text += text_[pos_++];
        return true;
    }

    std::u16string_view text_;
    size_t pos_ = 0;
    size_t depth_ = 0;
    bool ok_ = true;
    HKEY root_ = nullptr;
    std::vector<Operation>* ops_ = nullptr;
};

}  // namespace

// The length check before expansion bounds the input; Replace bounds the expanded text.
HRESULT RunScript(std::u16string_view script, const std::vector<Replacement>& replacements) {
    if (script.size() > kMaxScript) return E_INVALIDARG;
    std::u16string text;
    if (!Replace(script, replacements, &text)) return E_INVALIDARG;
    std::vector<Operation> ops;
    if (!Parser(text).Script(&ops)) return E_INVALIDARG;
    // Operations are applied in order. A registry failure stops at that operation, and the ones
    // before it stay written.
    for (const Operation& op : ops) {
        registry::Key key;
        // Create makes every missing key along the path. For a key-only operation, that is all
        // that happens.
        LONG err = key.Create(op.root, op.path);
        if (err == ERROR_SUCCESS && op.hasValue)
            err = registry::Write(key.get(), op.valueName, op.type, op.data.data(), op.data.size());
        if (err != ERROR_SUCCESS) return HRESULT_FROM_WIN32(DWORD(err));
    }
    return S_OK;
}

HRESULT RegisterResource(HINSTANCE module, UINT id, const std::vector<Replacement>& replacements) {
    std::span<const BYTE> bytes = FindResourceBytes(module, u"REGISTRY", id);
    if (bytes.empty()) return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
    // An odd byte count cannot be UTF-16 text; the limit is in characters, which is half the byte
    // count.
    if (bytes.size() % 2 || bytes.size() / 2 > kMaxScript) return E_INVALIDARG;
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = le::ReadU16(&bytes[i * 2]);
    return RunScript(text, replacements);
}

}  // namespace registrar
