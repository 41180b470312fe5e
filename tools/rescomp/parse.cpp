// The statements of a resource script, into the Module model.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/rescomp/rescomp.h"

namespace rescomp {
namespace {

// Window and dialog style bits that make up the default styles of dialogs and controls below.
constexpr uint32_t kWsChild = 0x40000000, kWsVisible = 0x10000000, kWsPopup = 0x80000000;
constexpr uint32_t kWsBorder = 0x00800000, kWsSysMenu = 0x00080000, kWsCaption = 0x00C00000;
constexpr uint32_t kWsGroup = 0x00020000, kWsTabStop = 0x00010000, kDsSetFont = 0x40;

// ASCII case-insensitive comparison of a token against a keyword; lengths are compared first, and
// each char goes to toupper as unsigned char so that bytes of 0x80 and above are valid arguments.
bool EqualNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Widens each byte to one char16_t without decoding; used for identifier text such as bare
// resource names and class words.
std::u16string Ascii16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Only a-z are folded; every other character, including non-ASCII letters, compares as it is.
char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Two names match when both are numbers with the same id, or both are strings equal apart from
// ASCII case: "Main" matches "MAIN", but the number 5 never matches the string "5".
bool SameName(const Name& a, const Name& b) {
    if (a.isString != b.isString) return false;
    if (!a.isString) return a.id == b.id;
    if (a.text.size() != b.text.size()) return false;
    for (size_t i = 0; i < a.text.size(); ++i) {
        if (FoldAscii(a.text[i]) != FoldAscii(b.text[i])) return false;
    }
    return true;
}

std::string Describe(const Name& n) { return n.isString ? "\"" + Utf16ToUtf8(n.text) + "\"" : std::to_string(n.id); }

// The short control statements: class, default style and what they take.
enum class Form { Text, NoText, Icon };
// One row of kControls: the keyword, its window class, its default type and style bits, and which
// leading operand it takes.
struct ControlKind {
    const char* keyword;
    const char16_t* className;
    uint32_t style;
    Form form;
    // Bits that name one type of several (a combo box's simple, drop-down or
    // drop-down list): a type given in the style replaces the default one
    // instead of being or-ed into it.
    uint32_t typeMask = 0;
};
// Control() ORs kWsChild | kWsVisible into each row's style: DEFPUSHBUTTON gives class BUTTON with
// 0x0001 | kWsTabStop | kWsChild | kWsVisible. Only COMBOBOX has a type mask (0x0003).
constexpr ControlKind kControls[] = {
    {"LTEXT", u"STATIC", 0x0000 | kWsGroup, Form::Text},
    {"RTEXT", u"STATIC", 0x0002 | kWsGroup, Form::Text},
    {"CTEXT", u"STATIC", 0x0001 | kWsGroup, Form::Text},
    {"PUSHBUTTON", u"BUTTON", 0x0000 | kWsTabStop, Form::Text},
    {"DEFPUSHBUTTON", u"BUTTON", 0x0001 | kWsTabStop, Form::Text},
    {"PUSHBOX", u"BUTTON", 0x000A | kWsTabStop, Form::Text},
    {"CHECKBOX", u"BUTTON", 0x0002 | kWsTabStop, Form::Text},
    {"AUTOCHECKBOX", u"BUTTON", 0x0003 | kWsTabStop, Form::Text},
    {"RADIOBUTTON", u"BUTTON", 0x0004 | kWsTabStop, Form::Text},
    {"AUTORADIOBUTTON", u"BUTTON", 0x0009 | kWsTabStop, Form::Text},
    {"STATE3", u"BUTTON", 0x0005 | kWsTabStop, Form::Text},
    {"AUTO3STATE", u"BUTTON", 0x0006 | kWsTabStop, Form::Text},
    {"GROUPBOX", u"BUTTON", 0x0007, Form::Text},
    {"EDITTEXT", u"EDIT", 0x0000 | kWsBorder | kWsTabStop, Form::NoText},
    {"COMBOBOX", u"COMBOBOX", 0x0001 | kWsTabStop, Form::NoText, 0x0003},
    {"LISTBOX", u"LISTBOX", 0x0001 | kWsBorder, Form::NoText},
    {"SCROLLBAR", u"SCROLLBAR", 0x0000, Form::NoText},
    {"ICON", u"STATIC", 0x0003, Form::Icon},
};

// A CONTROL statement's class that matches one of these words ignoring case is rewritten in this
// upper-case spelling.
const char* const kPredefinedClasses[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};

class Parser {
public:
    // t_ refers to the Source's token vector, so the Source must outlive the Parser.
    explicit Parser(Source& source) : t_(source.tokens()), ev_(source, false) {}

    // base_ is moved out, so Run is meant to be called once per Parser.
    Module Run() {
        while (Peek().kind != Tok::End) Statement();
        return std::move(base_);
    }

private:
    // ---- tokens ----
    const Token& Peek(size_t ahead = 0) const {
        // Past the end, Peek returns one static End token, which each such call overwrites; it
        // takes the last token's location, so errors at the end of the file point at the last line
        // read.
        static Token end;
        if (pos_ + ahead < t_.size()) return t_[pos_ + ahead];
        end = Token{};
        if (!t_.empty()) end.loc = t_.back().loc;
        return end;
    }
    const Token& Next() {
        const Token& tok = Peek();
        // Next never moves past the end, so calling it repeatedly at the end keeps returning the
        // End token.
        if (pos_ < t_.size()) ++pos_;
        return tok;
    }
    // Throws a CompileError at the token's location; main prints it as "file:line: message".
    [[noreturn]] void Fail(const Token& at, const std::string& msg) const { throw CompileError(at.loc, msg); }
    // Wording for error messages: numbers appear as their value, strings only as "a string",
    // everything else quoted.
    static std::string Spell(const Token& tok) {
        switch (tok.kind) {
            case Tok::End: return "end of file";
            case Tok::Number: return std::to_string(tok.number);
            case Tok::String: return "a string";
            default: return "'" + tok.text + "'";
        }
    }
    bool IsWord(const Token& tok, const char* word) const {
        return tok.kind == Tok::Ident && EqualNoCase(tok.text, word);
    }
    bool IsPunct(const Token& tok, const char* p) const { return tok.kind == Tok::Punct && tok.text == p; }
    // Consumes the token only when it is exactly that punctuation; otherwise pos_ stays put.
    bool Accept(const char* p) {
        if (!IsPunct(Peek(), p)) return false;
        ++pos_;
        return true;
    }
    void ExpectComma() {
        if (!Accept(",")) Fail(Peek(), "expected ',' but found " + Spell(Peek()));
    }
    // BEGIN and '{' are interchangeable; the returned location is quoted if the matching END never
    // comes.
    Loc ExpectOpen(const char* what) {
        const Token& tok = Peek();
        if (!IsWord(tok, "BEGIN") && !IsPunct(tok, "{"))
            Fail(tok, std::string("expected BEGIN or '{' for ") + what + " but found " + Spell(tok));
        ++pos_;
        return tok.loc;
    }
    // True (and consumed) at the block's END; fails at the end of the file.
    bool AtClose(Loc opened, const char* what) {
        // END and '}' are interchangeable, so "BEGIN ... }" is accepted too.
        const Token& tok = Peek();
        if (tok.kind == Tok::End)
            Fail(tok, std::string("missing END of ") + what + " opened at line " + std::to_string(opened.line));
        if (IsWord(tok, "END") || IsPunct(tok, "}")) {
            ++pos_;
            return true;
        }
        return false;
    }
    // One string, or adjacent strings joined.
    std::u16string String(const char* what) {
        // `what` is spliced into "expected <what> string"; adjacent strings join, so "ab" "c"
        // gives u"abc".
        if (Peek().kind != Tok::String)
            Fail(Peek(), std::string("expected ") + what + " string but found " + Spell(Peek()));
        std::u16string s;
        while (Peek().kind == Tok::String) s += Next().str;
        return s;
    }
    int64_t Value(int64_t min, int64_t max, const char* what) {
        const Token& at = Peek();
        // The evaluator reads one expression and advances pos_ past it.
        int64_t v = ev_.Expression(t_, pos_);
        if (v < min || v > max) {
            // Accept the unsigned spelling of a negative 32-bit value (0xFFFFFFFF for -1).
            if (min < 0 && v > INT32_MAX && v <= static_cast<int64_t>(UINT32_MAX)) {
                int64_t s = static_cast<int32_t>(static_cast<uint32_t>(v));
                if (s >= min && s <= max) return s;
            }
            Fail(at, std::string(what) + " " + std::to_string(v) + " is out of range (" + std::to_string(min) + ".." +
                         std::to_string(max) + ")");
        }
        return v;
    }
    // Both -1 and 0xFFFFFFFF pass the range and cast to 0xFFFFFFFF.
    uint32_t Dword(const char* what) { return static_cast<uint32_t>(Value(INT32_MIN, UINT32_MAX, what)); }
    int16_t Coord(const char* what) { return static_cast<int16_t>(Value(-32768, 32767, what)); }
    uint16_t Word(const char* what) { return static_cast<uint16_t>(Value(0, 65535, what)); }

    // Lets callers give a message naming what they wanted instead of an evaluator error, and lets
    // Position tell whether an optional operand follows a comma.
    bool StartsExpression(const Token& tok) const {
        if (tok.kind == Tok::Number || tok.kind == Tok::Ident) return true;
        return tok.kind == Tok::Punct &&
               (tok.text == "(" || tok.text == "-" || tok.text == "~" || tok.text == "+" || tok.text == "!");
    }

    // A resource name: a number (or an expression of defined names), a string,
    // or an undefined bare word, which names the resource by that string.
    Name ResourceName(const char* what) {
        // Example: with IDD_MAIN undefined, "IDD_MAIN DIALOG ..." names the dialog by the string
        // "IDD_MAIN"; once IDD_MAIN is #defined, the same line names it by the defined number.
        const Token& tok = Peek();
        Name n;
        if (tok.kind == Tok::String) {
            n.isString = true;
            n.text = String(what);
            if (n.text.empty()) Fail(tok, "empty resource name");
            return n;
        }
        const Token& after = Peek(1);
        // An undefined word counts as a string name only if the next token is not punctuation, or
        // is a comma; "FOO + 1" is still read as an expression.
        if (tok.kind == Tok::Ident && !ev_.IsDefinedName(tok.text) && (after.kind != Tok::Punct || after.text == ",")) {
            ++pos_;
            n.isString = true;
            n.text = Ascii16(tok.text);
            return n;
        }
        if (!StartsExpression(tok)) Fail(tok, std::string("expected ") + what + " but found " + Spell(tok));
        // Numeric names must fit 0..65535.
        n.id = static_cast<uint32_t>(Value(0, 65535, "resource id"));
        return n;
    }

    // Attributes may repeat and come in any order; they are consumed and discarded, and the loop
    // ends after a pass that matches none.
    void SkipAttributes() {
        static const char* const kAttrs[] = {"DISCARDABLE", "MOVEABLE",   "FIXED",  "PURE",     "IMPURE",
                                             "PRELOAD",     "LOADONCALL", "SHARED", "NONSHARED"};
        for (;;) {
            bool any = false;
            for (const char* a : kAttrs) {
                if (IsWord(Peek(), a)) {
                    ++pos_;
                    any = true;
                }
            }
            if (!any) return;
        }
    }
    // LANGUAGE primary, sub as a language id.
    uint16_t Language() {
        // Skips the LANGUAGE keyword itself, which callers have already matched.
        ++pos_;
        const int64_t primary = Value(0, 0x3FF, "primary language");
        ExpectComma();
        const int64_t sub = Value(0, 0x3F, "sublanguage");
        // Primary language in the low 10 bits, sublanguage in the high 6: "LANGUAGE 0x09, 0x01"
        // gives (1 << 10) | 9 = 0x409.
        return static_cast<uint16_t>((sub << 10) | primary);
    }
    // Inside a resource, LANGUAGE, CHARACTERISTICS and VERSION are read and
    // have no effect.
    bool OptionalStatement() {
        // A LANGUAGE inside a resource header is parsed and dropped; it does not change which
        // language the resource is stored under.
        if (IsWord(Peek(), "LANGUAGE")) {
            Language();
            return true;
        }
        if (IsWord(Peek(), "CHARACTERISTICS") || IsWord(Peek(), "VERSION")) {
            ++pos_;
            // CHARACTERISTICS and VERSION each take one expression, whose value is dropped.
            ev_.Expression(t_, pos_);
            return true;
        }
        return false;
    }

    // ---- statements ----
    void Statement() {
        // STRINGTABLE has no name before it, so it is tested before ResourceName would read it as
        // one.
        if (IsWord(Peek(), "STRINGTABLE")) {
            ++pos_;
            StringTable();
            return;
        }
        // Top-level LANGUAGE is handled here, before OptionalStatement, so it switches languages
        // instead of being ignored.
        if (IsWord(Peek(), "LANGUAGE")) {
            SwitchLanguage(Language());
            return;
        }
        if (OptionalStatement()) return;
        // The resource's first token is kept so that duplicate-definition errors point at the
        // start of the statement.
        const Token& first = Peek();
        Name name = ResourceName("a resource name or a statement");
        const Token& type = Peek();
        // A numeric type makes a raw file resource with that type id (1..65535).
        if (type.kind == Tok::Number) {
            Name t;
            t.id = static_cast<uint32_t>(Value(1, 65535, "resource type"));
            File(name, t, first, false);
            return;
        }
        if (type.kind != Tok::Ident)
            Fail(type, "expected a resource type after " + Describe(name) + " but found " + Spell(type));
        ++pos_;
        const std::string& w = type.text;
        if (EqualNoCase(w, "ACCELERATORS")) return Accelerators(name, first);
        if (EqualNoCase(w, "MENU")) return Menu(name, first);
        if (EqualNoCase(w, "DIALOG")) return Dialog(name, first, false);
        if (EqualNoCase(w, "DIALOGEX")) return Dialog(name, first, true);
        // BITMAP and ICON get type ids 2 and 3 and must be PNG files; CURSOR (1) and RCDATA (10)
        // are stored as read; REGISTRY gets a string type and is stored as UTF-16LE text.
        if (EqualNoCase(w, "BITMAP")) return File(name, Name{false, 2, {}}, first, true);
        if (EqualNoCase(w, "ICON")) return File(name, Name{false, 3, {}}, first, true);
        if (EqualNoCase(w, "CURSOR")) return File(name, Name{false, 1, {}}, first, false);
        if (EqualNoCase(w, "RCDATA")) return File(name, Name{false, 10, {}}, first, false);
        if (EqualNoCase(w, "REGISTRY")) return File(name, Name{true, 0, u"REGISTRY"}, first, false, true);
        if (EqualNoCase(w, "TOOLBAR")) return Toolbar(name, first);
        if (EqualNoCase(w, "DLGINIT")) return DialogInit(name, first);
        // "name STRINGTABLE" is rejected as well, since a real string table carries no name.
        static const char* const kUnsupported[] = {"MENUEX", "VERSIONINFO", "MESSAGETABLE", "FONT", "STRINGTABLE"};
        for (const char* u : kUnsupported) {
            if (EqualNoCase(w, u)) Fail(type, std::string(u) + " resources are not supported");
        }
        // An unknown word is taken as a custom string type only when a file string or an attribute
        // follows it, e.g. `LOGO MYDATA "logo.bin"`; the type keeps the word as written.
        if (Peek().kind == Tok::String || IsWord(Peek(), "DISCARDABLE") || IsWord(Peek(), "MOVEABLE") ||
            IsWord(Peek(), "PURE")) {
            Name t;
            t.isString = true;
            t.text = Ascii16(w);
            File(name, t, first, false);
            return;
        }
        Fail(type, "unknown resource type '" + w + "'");
    }

    void StringTable() {
        SkipAttributes();
        while (OptionalStatement()) {}
        Loc opened = ExpectOpen("STRINGTABLE");
        // Each entry is an id, an optional comma, then one or more adjacent strings.
        while (!AtClose(opened, "STRINGTABLE")) {
            const Token& at = Peek();
            if (!StartsExpression(at)) Fail(at, "expected a string id but found " + Spell(at));
            uint32_t id = static_cast<uint32_t>(Value(0, 65535, "string id"));
            Accept(",");
            std::u16string text = String("the");
            // Strings are keyed by id in the current language's table; a second definition of an
            // id there fails and names the first one's location, while other languages keep
            // separate tables.
            auto [it, fresh] = Cur().strings.emplace(id, StringRes{id, std::move(text), at.loc});
            if (!fresh) {
                Fail(at, "string " + std::to_string(id) + " is already defined at " + *it->second.loc.file + ":" +
                             std::to_string(it->second.loc.line));
            }
        }
    }

    void Accelerators(const Name& name, const Token& first) {
        // Duplicates are checked only within the current language, with names compared by
        // SameName.
        for (const AccelRes& a : Cur().accelerators) {
            if (SameName(a.name, name)) Fail(first, "ACCELERATORS " + Describe(name) + " is already defined");
        }
        AccelRes res;
        res.name = name;
        SkipAttributes();
        while (OptionalStatement()) {}
        Loc opened = ExpectOpen("ACCELERATORS");
        while (!AtClose(opened, "ACCELERATORS")) {
            const Token& at = Peek();
            bool isString = at.kind == Tok::String;
            std::u16string event;
            int64_t code = 0;
            if (isString) {
                event = String("a key");
            } else {
                if (!StartsExpression(at)) Fail(at, "expected an accelerator key but found " + Spell(at));
                code = Value(0, 65535, "key");
            }
            ExpectComma();
            uint16_t cmd = Word("command id");
            uint8_t fVirt = 0;
            bool ascii = false;
            // Each option may be preceded by a comma; a comma not followed by a known option
            // fails, and the first token that is neither ends the entry.
            for (;;) {
                bool comma = Accept(",");
                const Token& opt = Peek();
                // fVirt bits: VIRTKEY 0x01, NOINVERT 0x02, SHIFT 0x04, CONTROL 0x08, ALT 0x10;
                // ASCII sets no bit and is kept only for the checks below.
                if (IsWord(opt, "VIRTKEY")) fVirt |= 0x01;
                else if (IsWord(opt, "ASCII")) ascii = true;
                else if (IsWord(opt, "NOINVERT")) fVirt |= 0x02;
                else if (IsWord(opt, "SHIFT")) fVirt |= 0x04;
                else if (IsWord(opt, "CONTROL")) fVirt |= 0x08;
                else if (IsWord(opt, "ALT")) fVirt |= 0x10;
                else if (comma)
                    Fail(opt, "expected VIRTKEY, ASCII, NOINVERT, SHIFT, CONTROL or ALT but found " + Spell(opt));
                else break;
                ++pos_;
            }
            // VIRTKEY and ASCII exclude each other, SHIFT and CONTROL need VIRTKEY while ALT does
            // not, and a numeric key must say which of the two it is.
            bool virtkey = fVirt & 0x01;
            if (virtkey && ascii) Fail(at, "an accelerator is either VIRTKEY or ASCII");
            if (!virtkey && (fVirt & 0x0C)) Fail(at, "SHIFT and CONTROL need VIRTKEY");
            if (!isString && !virtkey && !ascii) Fail(at, "a key given by number needs VIRTKEY or ASCII");
            uint16_t key;
            if (isString) {
                // Control keys: "^C" folds to 'C' (0x43), minus 0x40 gives 3; the accepted range
                // '@'..'_' maps to 0..31.
                if (event.size() == 2 && event[0] == u'^') {
                    if (virtkey) Fail(at, "\"^X\" keys are ASCII; write CONTROL with VIRTKEY instead");
                    char16_t c = FoldAscii(event[1]);
                    if (c < u'@' || c > u'_') Fail(at, "\"^X\" needs a letter");
                    key = static_cast<uint16_t>(c - 0x40);
                } else if (event.size() == 1) {
                    // With VIRTKEY a lower-case letter folds to upper case ("a" gives 'A'); an
                    // ASCII key keeps its case.
                    key = virtkey ? FoldAscii(event[0]) : event[0];
                } else {
                    // Fail never returns, so key is always set before use.
                    Fail(at, "an accelerator key is one character or \"^X\"");
                }
            } else {
                key = static_cast<uint16_t>(code);
            }
            res.entries.push_back({fVirt, key, cmd});
        }
        Cur().accelerators.push_back(std::move(res));
    }

    // Same comma rule as accelerator options; bits: GRAYED 0x0001, INACTIVE 0x0002, CHECKED
    // 0x0008, MENUBARBREAK 0x0020, MENUBREAK 0x0040, HELP 0x4000.
    uint32_t MenuFlags() {
        uint32_t flags = 0;
        for (;;) {
            bool comma = Accept(",");
            const Token& f = Peek();
            if (IsWord(f, "GRAYED")) flags |= 0x0001;
            else if (IsWord(f, "INACTIVE")) flags |= 0x0002;
            else if (IsWord(f, "CHECKED")) flags |= 0x0008;
            else if (IsWord(f, "MENUBARBREAK")) flags |= 0x0020;
            else if (IsWord(f, "MENUBREAK")) flags |= 0x0040;
            else if (IsWord(f, "HELP")) flags |= 0x4000;
            else if (comma)
                Fail(f, "expected GRAYED, INACTIVE, CHECKED, MENUBREAK, MENUBARBREAK or HELP but found " + Spell(f));
            else return flags;
            ++pos_;
        }
    }

    std::vector<MenuItem> MenuItems(Loc opened, const char* what, int depth) {
        // Each POPUP recurses one level deeper; more than 16 levels below the menu fails.
        if (depth > 16) Fail(Peek(), "menus nested too deeply");
        std::vector<MenuItem> items;
        while (!AtClose(opened, what)) {
            const Token& at = Peek();
            MenuItem item;
            if (IsWord(at, "MENUITEM")) {
                ++pos_;
                if (IsWord(Peek(), "SEPARATOR")) {
                    ++pos_;
                    // A separator has empty text, id 0 and flag 0x0800.
                    item.flags = 0x0800;
                } else {
                    item.text = String("a menu item's");
                    // The comma between the text and the command id is optional.
                    Accept(",");
                    if (!StartsExpression(Peek())) Fail(Peek(), "expected a command id but found " + Spell(Peek()));
                    item.id = Word("command id");
                    item.flags = MenuFlags();
                }
            } else if (IsWord(at, "POPUP")) {
                ++pos_;
                item.text = String("a pop-up's");
                // A pop-up carries 0x0010 and its children instead of a command id.
                item.flags = MenuFlags() | 0x0010;
                Loc inner = ExpectOpen("POPUP");
                item.children = MenuItems(inner, "POPUP", depth + 1);
            } else {
                Fail(at, "expected MENUITEM, POPUP or END but found " + Spell(at));
            }
            items.push_back(std::move(item));
        }
        return items;
    }

    void Menu(const Name& name, const Token& first) {
        // Menus are checked for duplicates only within the current language.
        for (const MenuRes& m : Cur().menus) {
            if (SameName(m.name, name)) Fail(first, "MENU " + Describe(name) + " is already defined");
        }
        MenuRes res;
        res.name = name;
        SkipAttributes();
        while (OptionalStatement()) {}
        Loc opened = ExpectOpen("MENU");
        res.items = MenuItems(opened, "MENU", 0);
        Cur().menus.push_back(std::move(res));
    }

    // The optional ", style, exstyle, help id" tail of a control.
    void ControlTail(DialogItem& item, uint32_t base, uint32_t typeMask, bool withHelp) {
        // The default style stands when no comma follows; otherwise the style expression is
        // applied over it.
        item.style = base;
        if (!Accept(",")) return;
        const Evaluator::Style style = ev_.StyleExpression(t_, pos_);
        // If the expression sets any type bit, the default type is cleared first: for COMBOBOX
        // (default type 0x0001, mask 0x0003) a style setting 0x0002 yields type 0x0002 rather than
        // 0x0003.
        if (style.set & typeMask) base &= ~typeMask;
        item.style = style.Apply(base);
        if (!Accept(",")) return;
        item.exStyle = Dword("extended style");
        // The help id is read only for DIALOGEX controls.
        if (withHelp && Accept(",")) item.helpId = Dword("help id");
    }

    void Position(DialogItem& item, bool sizeOptional) {
        item.x = Coord("x");
        ExpectComma();
        item.y = Coord("y");
        // With sizeOptional (ICON), width and height are read only when a comma after y is
        // followed by a token that can begin an expression; otherwise that comma is left for the
        // style tail.
        if (sizeOptional && !IsPunct(Peek(), ",")) return;
        if (sizeOptional && !StartsExpression(Peek(1))) return;
        ExpectComma();
        item.cx = Coord("width");
        ExpectComma();
        item.cy = Coord("height");
    }

    // A control's text: a string, or a resource number or name (icons, bitmaps).
    Name ControlTitle() {
        if (Peek().kind == Tok::String) {
            Name n;
            n.isString = true;
            n.text = String("the");
            return n;
        }
        return ResourceName("a control's text");
    }

    DialogItem Control(const Token& at, bool extended) {
        DialogItem item;
        const uint32_t base = kWsChild | kWsVisible;
        // General form: text, id, class, style, x, y, cx, cy [, exstyle [, help id]]; the style is
        // applied over child | visible.
        if (IsWord(at, "CONTROL")) {
            item.title = ControlTitle();
            ExpectComma();
            // The id accepts the full signed and unsigned 32-bit range; -1 and 0xFFFFFFFF both
            // become -1.
            item.id = static_cast<int32_t>(Value(INT32_MIN, UINT32_MAX, "control id"));
            ExpectComma();
            const Token& cls = Peek();
            if (cls.kind == Tok::String) {
                item.className = String("a class");
            } else if (cls.kind == Tok::Ident) {
                ++pos_;
                item.className = Ascii16(cls.text);
            } else {
                Fail(cls, "expected a window class but found " + Spell(cls));
            }
            // Only the six predefined classes are respelled; any other class keeps the spelling
            // written.
            for (const char* p : kPredefinedClasses) {
                if (EqualNoCase(Utf16ToUtf8(item.className), p)) item.className = Ascii16(p);
            }
            ExpectComma();
            item.style = ev_.StyleExpression(t_, pos_).Apply(base);
            ExpectComma();
            Position(item, false);
            if (Accept(",")) {
                item.exStyle = Dword("extended style");
                if (extended && Accept(",")) item.helpId = Dword("help id");
            }
            return item;
        }
        for (const ControlKind& k : kControls) {
            if (!IsWord(at, k.keyword)) continue;
            item.className = k.className;
            // Text forms need a string and a comma; ICON takes a string or a resource name; the
            // other forms have no text operand and get an empty string title.
            if (k.form == Form::Text) {
                item.title.isString = true;
                item.title.text = String("a control's");
                ExpectComma();
            } else if (k.form == Form::Icon) {
                item.title = ControlTitle();
                ExpectComma();
            } else {
                item.title.isString = true;
            }
            item.id = static_cast<int32_t>(Value(INT32_MIN, UINT32_MAX, "control id"));
            ExpectComma();
            Position(item, k.form == Form::Icon);
            ControlTail(item, base | k.style, k.typeMask, extended);
            return item;
        }
        // Fail never returns, so no return statement is needed after the loop.
        Fail(at, "expected a control or END but found " + Spell(at));
    }

    void Dialog(const Name& name, const Token& first, bool extended) {
        for (const DialogRes& d : Cur().dialogs) {
            if (SameName(d.name, name)) Fail(first, "DIALOG " + Describe(name) + " is already defined");
        }
        DialogRes d;
        d.name = name;
        d.extended = extended;
        SkipAttributes();
        // Header: x, y, width, height, then for DIALOGEX an optional help id.
        d.x = Coord("x");
        ExpectComma();
        d.y = Coord("y");
        ExpectComma();
        d.cx = Coord("width");
        ExpectComma();
        d.cy = Coord("height");
        if (extended && Accept(",")) d.helpId = Dword("help id");
        bool hasCaption = false, hasFont = false;
        std::optional<Evaluator::Style> style;
        // The optional statements may come in any order; a repeated one overwrites the earlier
        // value, and the first token that is none of them ends the header.
        for (;;) {
            const Token& tok = Peek();
            if (IsWord(tok, "STYLE")) {
                ++pos_;
                style = ev_.StyleExpression(t_, pos_);
            } else if (IsWord(tok, "EXSTYLE")) {
                ++pos_;
                d.exStyle = Dword("extended style");
            } else if (IsWord(tok, "CAPTION")) {
                ++pos_;
                d.caption = String("a caption");
                hasCaption = true;
            } else if (IsWord(tok, "FONT")) {
                ++pos_;
                // FONT size, name [, weight [, italic [, character set]]]; omitted trailing values
                // keep their defaults.
                d.fontSize = Word("font size");
                ExpectComma();
                d.fontName = String("a font name");
                if (Accept(",")) {
                    d.fontWeight = Word("font weight");
                    if (Accept(",")) {
                        d.fontItalic = static_cast<uint8_t>(Value(0, 255, "italic"));
                        if (Accept(",")) d.fontCharset = static_cast<uint8_t>(Value(0, 255, "character set"));
                    }
                }
                hasFont = true;
            } else if (IsWord(tok, "MENU")) {
                ++pos_;
                d.menu = ResourceName("a menu name");
                d.hasMenu = true;
            } else if (IsWord(tok, "CLASS")) {
                ++pos_;
                d.className = String("a class name");
                d.hasClass = true;
            } else if (OptionalStatement()) {
            } else {
                break;
            }
        }
        // A caption brings its bar (unless STYLE says NOT WS_CAPTION); a font sets DS_SETFONT.
        uint32_t implied = (hasCaption ? kWsCaption : 0) | (hasFont ? kDsSetFont : 0);
        // With STYLE, the expression applies only to the implied bits, replacing the
        // popup/border/sysmenu default. Without it, CAPTION plus FONT gives 0x80000000 |
        // 0x00800000 | 0x00080000 | 0x00C00000 | 0x40 = 0x80C80040.
        d.style = style ? style->Apply(implied) : (kWsPopup | kWsBorder | kWsSysMenu | implied);
        Loc opened = ExpectOpen("DIALOG");
        while (!AtClose(opened, "DIALOG")) {
            // The control keyword is consumed here and handed to Control as `at`.
            const Token& at = Next();
            d.items.push_back(Control(at, extended));
        }
        Cur().dialogs.push_back(std::move(d));
    }

    // Bytes of the TOOLBAR and DLGINIT records (layouts in
    // platform/kernel/resource.h beside RT_TOOLBAR and RT_DLGINIT).
    static void PutU16(std::string& b, uint32_t v) {
        // Little-endian: low byte first.
        b.push_back(char(v & 0xFF));
        b.push_back(char((v >> 8) & 0xFF));
    }
    static void PutU32(std::string& b, uint32_t v) {
        // Written as two 16-bit halves, low half first.
        PutU16(b, v & 0xFFFF);
        PutU16(b, v >> 16);
    }
    void AddBytes(const Name& name, uint32_t type, const Token& first, const char* what, std::string bytes) {
        // Only entries with the same numeric type are compared, so a TOOLBAR and a DLGINIT may
        // share a name.
        for (const FileRes& f : Cur().files) {
            if (!f.type.isString && f.type.id == type && SameName(f.name, name))
                Fail(first, std::string(what) + " " + Describe(name) + " is already defined");
        }
        FileRes res;
        res.type = Name{false, type, {}};
        res.name = name;
        res.bytes = std::move(bytes);
        Cur().files.push_back(std::move(res));
    }

    // name TOOLBAR width, height { BUTTON id | SEPARATOR ... }
    void Toolbar(const Name& name, const Token& first) {
        SkipAttributes();
        // Width and height must fit 1..255.
        uint32_t width = uint32_t(Value(1, 255, "button width"));
        ExpectComma();
        uint32_t height = uint32_t(Value(1, 255, "button height"));
        std::vector<uint32_t> ids;
        Loc opened = ExpectOpen("TOOLBAR");
        while (!AtClose(opened, "TOOLBAR")) {
            const Token& at = Peek();
            if (IsWord(at, "SEPARATOR")) {
                ++pos_;
                // A separator is stored as id 0, which no button can have because button ids start
                // at 1.
                ids.push_back(0);
            } else if (IsWord(at, "BUTTON")) {
                ++pos_;
                ids.push_back(uint32_t(Value(1, 65535, "command id")));
            } else {
                Fail(at, "expected BUTTON or SEPARATOR but found " + Spell(at));
            }
        }
        std::string b;
        // Record: version 1, width, height, count, then one id each, all 16-bit. TOOLBAR 16, 15 {
        // BUTTON 100 SEPARATOR } gives 01 00 10 00 0F 00 02 00 64 00 00 00 under type 241.
        PutU16(b, 1);
        PutU16(b, width);
        PutU16(b, height);
        PutU16(b, uint32_t(ids.size()));
        for (uint32_t id : ids) PutU16(b, id);
        AddBytes(name, 241, first, "TOOLBAR", std::move(b));
    }

    // name DLGINIT { control-id, "text" ["text"...] ... }: the strings a
    // dialog's list or combo box gets before the dialog starts.
    void DialogInit(const Name& name, const Token& first) {
        SkipAttributes();
        std::string b;
        Loc opened = ExpectOpen("DLGINIT");
        while (!AtClose(opened, "DLGINIT")) {
            const Token& at = Peek();
            if (!StartsExpression(at)) Fail(at, "expected a control id but found " + Spell(at));
            uint32_t id = uint32_t(Value(0, 65535, "control id"));
            ExpectComma();
            // One record per string: 16-bit control id, 32-bit length in UTF-16 units, then the
            // units. `100, "ab", "c"` gives 64 00 02 00 00 00 61 00 62 00 then 64 00 01 00 00 00
            // 63 00.
            do {
                std::u16string text = String("an item");
                PutU16(b, id);
                PutU32(b, uint32_t(text.size()));
                for (char16_t c : text) PutU16(b, c);
            } while (Accept(","));
        }
        AddBytes(name, 240, first, "DLGINIT", std::move(b));
    }

    // utf16Text: the file is UTF-8 text, kept as UTF-16LE (a registrar's script).
    void File(const Name& name, const Name& type, const Token& first, bool png, bool utf16Text = false) {
        // Type and name are both compared with SameName, so custom string types are matched
        // ignoring ASCII case.
        for (const FileRes& f : Cur().files) {
            if (SameName(f.type, type) && SameName(f.name, name))
                Fail(first, "resource " + Describe(name) + " of this type is already defined");
        }
        SkipAttributes();
        const Token& at = Peek();
        std::u16string file = String("a file name");
        // The path is taken relative to the directory of the script that holds the file-name
        // string, which may be an included script rather than the main one.
        std::filesystem::path dir = std::filesystem::path(*at.loc.file).parent_path();
        std::filesystem::path path = dir / std::filesystem::path(Utf16ToUtf8(file));
        std::ifstream in(path, std::ios::binary);
        // A directory fails here as well as a missing or unreadable file.
        if (!in || !std::filesystem::is_regular_file(path)) Fail(at, "cannot read '" + Utf16ToUtf8(file) + "'");
        std::ostringstream buf;
        buf << in.rdbuf();
        FileRes res;
        res.type = type;
        res.name = name;
        res.bytes = buf.str();
        if (utf16Text) {
            // Each UTF-16 unit is stored low byte first.
            const std::u16string text = Utf8TextToUtf16(res.bytes, at.loc);
            res.bytes.clear();
            for (char16_t c : text) {
                res.bytes.push_back(static_cast<char>(c & 0xFF));
                res.bytes.push_back(static_cast<char>(c >> 8));
            }
        }
        // A file shorter than the 8-byte PNG signature compares unequal and fails as well.
        if (png && res.bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0)
            Fail(at, "'" + Utf16ToUtf8(file) + "' is not a PNG file");
        std::error_code ec;
        std::filesystem::path abs = std::filesystem::absolute(path, ec);
        // Every file read is recorded in base_.inputs, whatever the current language, so main can
        // list it in the depfile; the plain path is used if making it absolute fails.
        base_.inputs.push_back((ec ? path : abs).lexically_normal().string());
        Cur().files.push_back(std::move(res));
    }

    const std::vector<Token>& t_;
    Evaluator ev_;
    // Index of the next token; the evaluator advances it through the reference it receives.
    size_t pos_ = 0;
    // The resources before any LANGUAGE statement, or those of the first
    // language named; each other language gets a variant of its own.
    Module base_;
    bool baseNamed_ = false;  // a LANGUAGE statement has named base_'s language
    size_t current_ = 0;      // 0: base_; n: base_.variants[n - 1]
    // Looked up on every call rather than kept as a reference, so adding a variant cannot leave a
    // stale reference behind.
    Module& Cur() { return current_ == 0 ? base_ : base_.variants[current_ - 1]; }
    bool BaseEmpty() const {
        return base_.strings.empty() && base_.accelerators.empty() && base_.menus.empty() && base_.dialogs.empty() &&
               base_.files.empty();
    }
    // A LANGUAGE statement outside a resource: what follows belongs to that
    // language.
    void SwitchLanguage(uint16_t language) {
        // Only a LANGUAGE that comes before any resource names the base language. For example,
        // LANGUAGE 9, 1 first makes base_ 0x409; a later LANGUAGE 7, 1 creates variant 1 (0x407);
        // LANGUAGE 9, 1 again returns to base_.
        if (!baseNamed_ && BaseEmpty()) {
            base_.language = language;
            baseNamed_ = true;
        }
        if (baseNamed_ && base_.language == language) {
            current_ = 0;
            return;
        }
        // A language met again reuses its variant, so each language gets one variant at most.
        for (size_t i = 0; i < base_.variants.size(); ++i) {
            if (base_.variants[i].language == language) {
                current_ = i + 1;
                return;
            }
        }
        base_.variants.emplace_back();
        base_.variants.back().language = language;
        current_ = base_.variants.size();
    }
};

}  // namespace

// A valid surrogate pair becomes one code point, and a lone surrogate is encoded from its own
// value as three bytes. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F
// 98 80.
std::string Utf16ToUtf8(const std::u16string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Parses the whole token stream of the Source into one Module, whose variants hold the other
// languages.
Module Parse(Source& source) { return Parser(source).Run(); }

}  // namespace rescomp
