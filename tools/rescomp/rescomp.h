// rescomp: compiles a resource script into a C++ source of constant tables
// (layout in platform/kernel/resource_module.h).
#pragma once
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace rescomp {

struct Loc {
    const std::string* file = nullptr;  // owned by Source::files_
    int line = 0;
};

// Every error stops the compilation; main prints "file:line: message".
struct CompileError : std::runtime_error {
    CompileError(Loc where, const std::string& message)
        : std::runtime_error(message), file(where.file ? *where.file : std::string()), line(where.line) {}
    std::string file;  // a copy: the error outlives the Source that read the file
    int line;
};

enum class Tok { End, Number, Ident, String, Punct };

struct Token {
    Tok kind = Tok::End;
    std::string text;    // identifier or punctuator spelling
    int64_t number = 0;  // Number
    std::u16string str;  // String, escapes applied
    Loc loc;
};

struct Define {
    std::vector<Token> tokens;
    Loc loc;
    std::string broken;  // why the value could not be read (headers only); an error if used
};

// Built-in numeric constants (window, dialog and control styles, virtual keys,
// dialog button ids); nullopt when `name` is none of them.
std::optional<int64_t> BuiltinConstant(const std::string& name);

// Reads a script with its includes, handles the preprocessor lines and gives
// the tokens of the script in order.
class Source {
public:
    void ReadScript(const std::filesystem::path& path);
    const std::vector<Token>& tokens() const { return tokens_; }
    const Define* FindDefine(const std::string& name) const;
    // Every file read, for the build's dependency list.
    const std::set<std::string>& inputs() const { return inputs_; }

private:
    void ReadFile(const std::filesystem::path& path, bool headerOnly, Loc from, int depth);
    void Directive(const std::string& line, Loc loc, bool headerOnly, const std::filesystem::path& dir, int depth);
    bool Active() const;

    struct Cond {
        bool active;  // this branch is being read
        bool taken;   // some branch of this group was taken
        bool parentActive;
        bool sawElse;
        Loc loc;
    };

    std::deque<std::string> files_;
    std::set<std::string> inputs_;
    std::vector<Token> tokens_;
    std::map<std::string, Define> defines_;
    std::vector<Cond> conds_;
};

// Turns one line of text into tokens (strings with escapes applied).
// `blockComment` carries an open /* comment from line to line.
void TokenizeLine(const std::string& line, Loc loc, bool& blockComment, std::vector<Token>& out);

// Expressions over tokens: numbers, defined names and built-ins, C operators.
class Evaluator {
public:
    Evaluator(const Source& source, bool preprocessor) : source_(source), preprocessor_(preprocessor) {}
    // Reads one expression starting at tokens[pos]; stops before the first
    // token that cannot continue it.
    int64_t Expression(const std::vector<Token>& tokens, size_t& pos);
    // A style: terms joined by '|', where "NOT term" clears bits.
    struct Style {
        uint32_t set = 0;
        uint32_t clear = 0;
        uint32_t Apply(uint32_t base) const { return (base & ~clear) | set; }
    };
    Style StyleExpression(const std::vector<Token>& tokens, size_t& pos);
    bool IsDefinedName(const std::string& name) const;

private:
    int64_t Binary(const std::vector<Token>& t, size_t& pos, int level);
    int64_t Unary(const std::vector<Token>& t, size_t& pos);
    int64_t Primary(const std::vector<Token>& t, size_t& pos);
    int64_t NameValue(const Token& tok);

    const Source& source_;
    bool preprocessor_;  // #if: undefined names are 0, `defined` is known
    int depth_ = 0;
    int nesting_ = 0;
};

// ---- The compiled model ----

struct Name {
    bool isString = false;
    uint32_t id = 0;
    std::u16string text;
};

struct StringRes {
    uint32_t id;
    std::u16string text;
    Loc loc;
};

struct AccelEntry {
    uint8_t fVirt;
    uint16_t key;
    uint16_t cmd;
};

struct AccelRes {
    Name name;
    std::vector<AccelEntry> entries;
};

struct MenuItem {
    std::u16string text;
    uint32_t id = 0;
    uint32_t flags = 0;
    std::vector<MenuItem> children;
};

struct MenuRes {
    Name name;
    std::vector<MenuItem> items;
};

struct DialogItem {
    std::u16string className;
    Name title;
    int32_t id = 0;
    uint32_t style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t helpId = 0;
};

struct DialogRes {
    Name name;
    uint32_t style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::u16string caption;
    bool hasMenu = false;
    Name menu;
    bool hasClass = false;
    std::u16string className;
    uint16_t fontSize = 0;
    std::u16string fontName;
    uint16_t fontWeight = 0;
    uint8_t fontItalic = 0, fontCharset = 0;
    uint32_t helpId = 0;
    bool extended = false;
    std::vector<DialogItem> items;
};

struct FileRes {
    Name type;
    Name name;
    std::string bytes;
};

struct Module {
    uint16_t language = 0;  // MAKELANGID(primary, sub); 0 when the script named none
    std::map<uint32_t, StringRes> strings;
    std::vector<AccelRes> accelerators;
    std::vector<MenuRes> menus;
    std::vector<DialogRes> dialogs;
    std::vector<FileRes> files;
    std::vector<std::string> inputs;  // the files read by BITMAP, ICON and the like (base module only)
    // The resources of each further LANGUAGE block (base module only; theirs
    // is empty).
    std::vector<Module> variants;
};

Module Parse(Source& source);

// The generated C++ source; `moduleName` names <moduleName>ResourceModule().
std::string Emit(const Module& module, const std::string& moduleName, const std::string& scriptName);

std::string Utf16ToUtf8(const std::u16string& s);
// UTF-8 text (a leading BOM dropped) as UTF-16; invalid text fails at loc.
std::u16string Utf8TextToUtf16(const std::string& s, Loc loc);

}  // namespace rescomp
