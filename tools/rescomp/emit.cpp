// Writes the module as constant C++ tables. Strings become u"" literals and
// files one char literal each, so thousands of strings compile quickly.
#include <cstdio>
#include <sstream>
#include <vector>

#include "tools/rescomp/rescomp.h"

namespace rescomp {
namespace {

std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

// A u"" literal that reads back exactly, NULs and lone surrogates included.
std::string Literal16(const std::u16string& s) {
    std::string out = "u\"";
    char buf[16];
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == u'?') {
            out += "\\?";  // never part of a trigraph
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c < 0x80) {
            std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned>(c));
            out += buf;
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            uint32_t cp = 0x10000 + ((c - 0xD800u) << 10) + (s[i + 1] - 0xDC00u);
            std::snprintf(buf, sizeof buf, "\\U%08X", cp);
            out += buf;
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone surrogate has no universal name; end the literal so the
            // hex escape cannot run into the next character.
            std::snprintf(buf, sizeof buf, "\\x%X\" u\"", static_cast<unsigned>(c));
            out += buf;
        } else {
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    out += '"';
    return out;
}

std::string NameInit(const Name& n) {
    if (n.isString) return "{" + Literal16(n.text) + ", 0}";
    return "{nullptr, " + std::to_string(n.id) + "}";
}

std::string Count(const std::string& array, size_t n) {
    return n == 0 ? "nullptr, 0" : array + ", " + std::to_string(n);
}

class Emitter {
public:
    Emitter(std::ostringstream& out, std::string prefix) : o_(out), prefix_(std::move(prefix)) {}

    // Arrays of children come first, so each array only points backwards.
    std::string MenuItems(const std::vector<MenuItem>& items) {
        std::vector<std::string> childArrays;
        childArrays.reserve(items.size());
        for (const MenuItem& item : items) childArrays.push_back(item.children.empty() ? "" : MenuItems(item.children));
        std::string name = prefix_ + "kMenuItems" + std::to_string(counter_++);
        o_ << "constexpr MenuItemTemplate " << name << "[] = {\n";
        for (size_t i = 0; i < items.size(); ++i) {
            const MenuItem& item = items[i];
            o_ << "    {" << Literal16(item.text) << ", " << item.id << ", " << Hex(item.flags) << ", "
               << Count(childArrays[i], item.children.size()) << "},\n";
        }
        o_ << "};\n";
        return name;
    }

private:
    std::ostringstream& o_;
    std::string prefix_;
    int counter_ = 0;
};

// The tables of one language's resources, named with `p` in front, and the
// initialiser of its ResourceModule (without the variants).
std::string EmitTables(std::ostringstream& o, const Module& m, const std::string& p, const std::string& moduleName) {
    if (!m.strings.empty()) {
        o << "constexpr ResourceString " << p << "kStrings[] = {\n";
        for (const auto& [id, s] : m.strings) {
            o << "    {" << id << ", " << s.text.size() << ", " << Literal16(s.text) << "},\n";
        }
        o << "};\n\n";
    }

    for (size_t i = 0; i < m.accelerators.size(); ++i) {
        const AccelRes& a = m.accelerators[i];
        if (a.entries.empty()) continue;
        o << "constexpr ACCEL " << p << "kAccel" << i << "[] = {\n";
        for (const AccelEntry& e : a.entries) {
            o << "    {" << Hex(e.fVirt) << ", " << Hex(e.key) << ", " << e.cmd << "},\n";
        }
        o << "};\n";
    }
    if (!m.accelerators.empty()) {
        o << "constexpr ResourceAccelerators " << p << "kAccelerators[] = {\n";
        for (size_t i = 0; i < m.accelerators.size(); ++i) {
            const AccelRes& a = m.accelerators[i];
            o << "    {" << NameInit(a.name) << ", {" << Count(p + "kAccel" + std::to_string(i), a.entries.size())
              << "}},\n";
        }
        o << "};\n\n";
    }

    Emitter emitter(o, p);
    std::vector<std::string> menuArrays;
    for (const MenuRes& menu : m.menus) menuArrays.push_back(menu.items.empty() ? "" : emitter.MenuItems(menu.items));
    if (!m.menus.empty()) {
        o << "constexpr MenuTemplate " << p << "kMenus[] = {\n";
        for (size_t i = 0; i < m.menus.size(); ++i) {
            o << "    {" << NameInit(m.menus[i].name) << ", " << Count(menuArrays[i], m.menus[i].items.size())
              << "},\n";
        }
        o << "};\n\n";
    }

    for (size_t i = 0; i < m.dialogs.size(); ++i) {
        const DialogRes& d = m.dialogs[i];
        if (d.items.empty()) continue;
        o << "constexpr DialogItemTemplate " << p << "kDialogItems" << i << "[] = {\n";
        for (const DialogItem& c : d.items) {
            o << "    {" << Literal16(c.className) << ", " << NameInit(c.title) << ", " << c.id << ", " << Hex(c.style)
              << ", " << Hex(c.exStyle) << ", " << c.x << ", " << c.y << ", " << c.cx << ", " << c.cy << ", "
              << c.helpId << "},\n";
        }
        o << "};\n";
    }
    if (!m.dialogs.empty()) {
        o << "constexpr DialogTemplate " << p << "kDialogs[] = {\n";
        for (size_t i = 0; i < m.dialogs.size(); ++i) {
            const DialogRes& d = m.dialogs[i];
            o << "    {" << NameInit(d.name) << ", " << Hex(d.style) << ", " << Hex(d.exStyle) << ", " << d.x << ", "
              << d.y << ", " << d.cx << ", " << d.cy << ",\n     " << Literal16(d.caption) << ", "
              << (d.hasMenu ? NameInit(d.menu) : std::string("{nullptr, 0}")) << ", "
              << (d.hasClass ? Literal16(d.className) : std::string("nullptr")) << ",\n     " << d.fontSize << ", "
              << Literal16(d.fontName) << ", " << d.fontWeight << ", " << unsigned(d.fontItalic) << ", "
              << unsigned(d.fontCharset) << ", " << d.helpId << ", " << (d.extended ? "true" : "false") << ", "
              << Count(p + "kDialogItems" + std::to_string(i), d.items.size()) << "},\n";
        }
        o << "};\n\n";
    }

    for (size_t i = 0; i < m.files.size(); ++i) {
        const std::string& bytes = m.files[i].bytes;
        o << "constexpr char " << p << "kFile" << i << "[] =\n    \"";
        char buf[8];
        size_t col = 0;
        for (unsigned char c : bytes) {
            if (col >= 96) {
                o << "\"\n    \"";
                col = 0;
            }
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
                o << static_cast<char>(c);
                ++col;
            } else {
                std::snprintf(buf, sizeof buf, "\\%03o", c);  // always three digits: never runs on
                o << buf;
                col += 4;
            }
        }
        o << "\";\n";
    }
    if (!m.files.empty()) {
        o << "constexpr ResourceFile " << p << "kFiles[] = {\n";
        for (size_t i = 0; i < m.files.size(); ++i) {
            const FileRes& f = m.files[i];
            o << "    {" << NameInit(f.type) << ", " << NameInit(f.name) << ", " << p << "kFile" << i << ", "
              << f.bytes.size() << "},\n";
        }
        o << "};\n\n";
    }

    return "{\"" + moduleName + "\", " + Count(p + "kStrings", m.strings.size()) + ", " +
           Count(p + "kAccelerators", m.accelerators.size()) + ", " + Count(p + "kMenus", m.menus.size()) + ", " +
           Count(p + "kDialogs", m.dialogs.size()) + ", " + Count(p + "kFiles", m.files.size()) + ", " +
           std::to_string(m.language);
}

}  // namespace

std::string Emit(const Module& m, const std::string& moduleName, const std::string& scriptName) {
    std::ostringstream o;
    o << "// Generated by rescomp from " << scriptName << "; do not edit.\n"
      << "#include \"platform/kernel/resource_module.h\"\n\n"
      << "namespace {\n\n";
    std::vector<std::string> variants;
    for (size_t i = 0; i < m.variants.size(); ++i)
        variants.push_back(EmitTables(o, m.variants[i], "v" + std::to_string(i), moduleName) + ", nullptr, 0}");
    const std::string base = EmitTables(o, m, "", moduleName);
    if (!variants.empty()) {
        o << "constexpr ResourceModule kVariants[] = {\n";
        for (const std::string& v : variants) o << "    " << v << ",\n";
        o << "};\n\n";
    }
    o << "constexpr ResourceModule kModule = " << base << ", " << Count("kVariants", variants.size()) << "};\n\n"
      << "}  // namespace\n\n"
      << "HINSTANCE " << moduleName << "ResourceModule();\n"
      << "HINSTANCE " << moduleName << "ResourceModule() { return &kModule; }\n";
    return o.str();
}

}  // namespace rescomp
