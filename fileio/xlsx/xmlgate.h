// The XML gate of the .xlsx reader: how a part reaches its handler. A part
// is parsed block by block as it is unpacked (expat, or for worksheets our
// own scanner, xmlscan.h), and every element passes the gate, which hands
// the handler local names only and keeps extensions from it. Here too are
// the readings of attribute values and texts as the parts write them, and
// the bounds on what any part may make.
#pragma once
#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/model/cellvalue.h"
#include "engine/model/value.h"

namespace xlsx {

class Package;

// Texts gathered from the XML: a cell text as a cell holds it (4 bytes of
// UTF-8 at most per character), a formula as Excel holds it.
constexpr size_t kTextBytesMax = size_t(kCellTextLimit) * 4 + 4;
constexpr size_t kFormulaBytesMax = 65536;
// Tables that grow with the file, each bounded: no workbook of ours needs
// more strings, shared formulas or waiting cells than the grid has cells,
// or more names, number formats or relationships than these.
constexpr size_t kGridCells = size_t(kRowCount) * kColumnCount;
constexpr size_t kTableMax = 65536;

// ---- Names and attributes --------------------------------------------------------

// Element and attribute names arrive as written, "prefix:local" or bare:
// the reader goes by local names alone, so the transitional and the strict
// namespaces, and any prefixes, read alike. Expat's namespace processing
// would only build names the reader then takes apart again.
struct XmlName {
    std::string_view local;
    bool prefixed = false;
};

inline XmlName SplitName(std::string_view name) {
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? XmlName{name, false} : XmlName{name.substr(colon + 1), true};
}

inline std::string_view Local(std::string_view name) { return SplitName(name).local; }

// Whether a name is the literal: compared in place, as the elements of a
// sheet's cells are millions of times.
template <size_t N>
inline bool Is(std::string_view name, const char (&literal)[N]) {
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

// Namespace declarations are no attributes of the element.
inline bool IsNamespaceDeclaration(const char* name) {
    return std::strncmp(name, "xmlns", 5) == 0 && (name[5] == 0 || name[5] == ':');
}

// The attribute of that local name, or null.
inline const char* Attr(const char** attrs, std::string_view name) {
    for (; attrs && attrs[0]; attrs += 2)
        if (Local(attrs[0]) == name && !IsNamespaceDeclaration(attrs[0])) return attrs[1];
    return nullptr;
}

// A namespaced attribute (r:id): a bare "id" is another attribute.
inline const char* NsAttr(const char** attrs, std::string_view name) {
    for (; attrs && attrs[0]; attrs += 2) {
        const XmlName n = SplitName(attrs[0]);
        if (n.prefixed && n.local == name && !IsNamespaceDeclaration(attrs[0])) return attrs[1];
    }
    return nullptr;
}

// ---- Values ------------------------------------------------------------------------

inline bool Flag(const char* v, bool fallback) {
    if (!v) return fallback;
    return std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0;
}

inline int64_t Int(const char* v, int64_t fallback) {
    if (!v) return fallback;
    while (*v == ' ') ++v;
    int64_t n = 0;
    auto [p, ec] = std::from_chars(v, v + std::strlen(v), n);
    return ec == std::errc() ? n : fallback;
}

// An xsd:double, blanks around it allowed; false for anything else and for
// what is not finite.
bool Double(std::string_view v, double& out);

inline double DoubleOr(const char* v, double fallback) {
    double d = 0;
    return v && Double(v, d) ? d : fallback;
}

// ---- Texts -------------------------------------------------------------------------

// A text gathered from character data, bounded; `whole` counts every byte.
struct TextBuffer {
    std::string bytes;
    size_t whole = 0;
    size_t limit = kTextBytesMax;
    void Clear() {
        bytes.clear();
        whole = 0;
    }
    void Add(const char* s, int n) {
        whole += size_t(n);
        if (bytes.size() < limit) bytes.append(s, std::min(size_t(n), limit - bytes.size()));
    }
};

// The file's text: "_xHHHH_" stands for the character HHHH (how the format
// writes characters XML cannot hold, such as a carriage return).
std::u16string XlsxText(std::string_view utf8);

// ---- Handlers ----------------------------------------------------------------------

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void Start(std::string_view name, const char** attrs) = 0;
    virtual void End(std::string_view name) = 0;
    virtual void Text(const char*, int) {}

protected:
    // Character data reach Text only while the handler wants them (from
    // the start on): a worksheet's indentation then costs no call.
    void WantText(bool on) {
        if (parser_ && on != textOn_) XML_SetCharacterDataHandler(parser_, on ? text_ : nullptr);
        textOn_ = on;
    }

private:
    friend class ExpatParse;
    friend struct HandlerGate;
    XML_Parser parser_ = nullptr;
    XML_CharacterDataHandler text_ = nullptr;
    bool textOn_ = true;
};

// What every parser hands a handler. Extensions (extLst) and the
// newer-version choices of markup compatibility repeat elements of the main
// vocabulary with other meanings (a second workbookPr): the handler never
// sees them.
struct HandlerGate {
    explicit HandlerGate(XmlHandler& h) : handler(h) { handler.textOn_ = true; }
    void Start(std::string_view name, const char** attrs) {
        const std::string_view local = Local(name);
        if (skipped > 0 || Is(local, "extLst") || Is(local, "Choice")) ++skipped;
        else handler.Start(local, attrs);
    }
    void End(std::string_view name) {
        if (skipped > 0) --skipped;
        else handler.End(Local(name));
    }
    void Text(const char* s, int n) {
        if (skipped == 0) handler.Text(s, n);
    }
    bool WantsText() const { return skipped == 0 && handler.textOn_; }

    XmlHandler& handler;
    int skipped = 0;  // depth inside an extension
};

// Parses a part with expat through `handler`. False, with the error
// recorded, when the part is missing, damaged or refused, or a handler
// recorded an error.
bool ParseXml(Package& package, const std::string& part, XmlHandler& handler);

// Parses a worksheet part, most of a workbook's bytes, with our own scanner
// (xmlscan.h), which gives the handler what expat would, at a fraction of
// its cost. A part in another encoding goes to expat whole.
bool ScanXml(Package& package, const std::string& part, XmlHandler& handler);

}  // namespace xlsx
