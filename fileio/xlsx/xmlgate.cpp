// The XML gate: expat and our scanner on a part as it is unpacked, and the
// readings of values and texts every part handler shares.
#include "fileio/xlsx/xmlgate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/model/apperror.h"
#include "fileio/xlsx/package.h"
#include "fileio/xlsx/xmlscan.h"
#include "platform/base/text.h"

namespace xlsx {

namespace {

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

}  // namespace

bool Double(std::string_view v, double& out) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\n' || v.front() == '\t' || v.front() == '\r'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\n' || v.back() == '\t' || v.back() == '\r'))
        v.remove_suffix(1);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    // Most values are whole numbers: up to 15 digits are exact in a double,
    // the number the general conversion would give.
    if (!v.empty() && v.size() <= 15 && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        uint64_t n = 0;
        for (char c : v) n = n * 10 + uint64_t(c - '0');
        out = double(n);
        return true;
    }
    // from_chars takes no "+" in the exponent, which writers put there
    // ("1.5E+20"): the text is read from a copy without it, on the stack
    // for any number's length.
    size_t e = 0;
    while (e < v.size() && (v[e] | 0x20) != 'e') ++e;
    if (e + 1 >= v.size() || v[e + 1] != '+') {
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
        return ec == std::errc() && p == v.data() + v.size() && std::isfinite(out) && !v.empty();
    }
    char local[64];
    std::string longer;
    char* copy = local;
    if (v.size() > sizeof local) {
        longer.resize(v.size());
        copy = longer.data();
    }
    std::memcpy(copy, v.data(), e + 1);
    std::memcpy(copy + e + 1, v.data() + e + 2, v.size() - e - 2);
    const char* const last = copy + v.size() - 1;
    auto [p, ec] = std::from_chars(copy, last, out);
    return ec == std::errc() && p == last && std::isfinite(out);
}

std::u16string XlsxText(std::string_view utf8) {
    std::u16string t = Utf8ToUtf16(utf8);
    if (t.find(u"_x") == std::u16string::npos) return t;
    std::u16string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == u'_' && i + 6 < t.size() && t[i + 1] == u'x' && t[i + 6] == u'_') {
            int v = 0;
            bool hex = true;
            for (size_t k = i + 2; k < i + 6; ++k) {
                int d = HexDigit(t[k]);
                if (d < 0) hex = false;
                v = v * 16 + d;
            }
            if (hex) {
                out += char16_t(v);
                i += 6;
                continue;
            }
        }
        out += t[i];
    }
    return out;
}

// Expat on one part, given block by block. A document type declaration
// (and with it any entity) is refused: no part of a workbook has one.
class ExpatParse {
public:
    explicit ExpatParse(XmlHandler& handler) : gate_(handler), parser_(XML_ParserCreate(nullptr)) {
        if (!parser_) return;
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(
            parser_,
            [](void* data, const XML_Char* name, const XML_Char** attrs) {
                static_cast<ExpatParse*>(data)->gate_.Start(name, attrs);
            },
            [](void* data, const XML_Char* name) { static_cast<ExpatParse*>(data)->gate_.End(name); });
        handler.parser_ = parser_;
        handler.text_ = [](void* data, const XML_Char* s, int n) { static_cast<ExpatParse*>(data)->gate_.Text(s, n); };
        XML_SetCharacterDataHandler(parser_, handler.text_);
        XML_SetStartDoctypeDeclHandler(parser_, [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
            if (!AppErrorPending()) SetAppError(kErrXmlDoctype);
            XML_StopParser(static_cast<ExpatParse*>(data)->parser_, XML_FALSE);
        });
        XML_SetEntityDeclHandler(parser_, [](void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                             const XML_Char*, const XML_Char*, const XML_Char*) {
            XML_StopParser(static_cast<ExpatParse*>(data)->parser_, XML_FALSE);
        });
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    }
    ~ExpatParse() {
        gate_.handler.parser_ = nullptr;
        if (parser_) XML_ParserFree(parser_);
    }
    ExpatParse(const ExpatParse&) = delete;
    ExpatParse& operator=(const ExpatParse&) = delete;

    // False, with the error recorded, when no parser could be made.
    bool Ready() const {
        if (!parser_) SetAppError(kErrOutOfMemory);
        return parser_ != nullptr;
    }
    // False when the part is refused or a handler recorded an error.
    bool Feed(const char* data, size_t n) {
        if (XML_Parse(parser_, data, int(n), XML_FALSE) != XML_STATUS_OK) return Refused();
        return AppErrorPending() == 0;
    }
    // The part's end, after a read that went as `ok` says.
    bool End(bool ok) {
        if (ok && XML_Parse(parser_, nullptr, 0, XML_TRUE) != XML_STATUS_OK) ok = Refused();
        if (!ok && !AppErrorPending()) SetAppError(kErrNotXlsxFile);
        return ok;
    }

private:
    // Expat stopped at a token it could not read: bytes that are no UTF-8
    // there get an error of their own. False.
    bool Refused() const {
        if (AppErrorPending() || XML_GetErrorCode(parser_) != XML_ERROR_INVALID_TOKEN) return false;
        int offset = 0, size = 0;
        const char* context = XML_GetInputContext(parser_, &offset, &size);
        if (!context || offset < 0 || offset >= size) return false;
        const auto lead = uint8_t(context[offset]);
        const int length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (HoldsBadUtf8(std::string_view(context + offset, size_t(std::min(length, size - offset)))))
            SetAppError(kErrXmlBadUtf8);
        return false;
    }

    HandlerGate gate_;
    XML_Parser parser_;
};

bool ParseXml(Package& package, const std::string& part, XmlHandler& handler) {
    ExpatParse expat(handler);
    if (!expat.Ready()) return false;
    return expat.End(package.Read(part, [&](const char* data, size_t n) { return expat.Feed(data, n); }));
}

bool ScanXml(Package& package, const std::string& part, XmlHandler& handler) {
    struct Events : XmlScanEvents {
        explicit Events(XmlHandler& h) : gate(h) {}
        void Start(std::string_view name, const char** attrs) override { gate.Start(name, attrs); }
        void End(std::string_view name) override { gate.End(name); }
        void Text(const char* s, size_t n) override { gate.Text(s, int(n)); }
        bool WantsText() const override { return gate.WantsText(); }
        HandlerGate gate;
    } events(handler);
    XmlScanner scanner(events);
    std::unique_ptr<ExpatParse> expat;
    auto toExpat = [&] {
        expat = std::make_unique<ExpatParse>(handler);
        if (!expat->Ready()) return false;
        const std::string_view held = scanner.Unread();
        return expat->Feed(held.data(), held.size());
    };
    bool ok = package.Read(part, [&](const char* data, size_t n) {
        if (expat) return expat->Feed(data, n);
        if (scanner.Feed(data, n)) return AppErrorPending() == 0;
        return scanner.result() == XmlScanner::Result::kForeign && toExpat();
    });
    if (ok && !expat && !scanner.Finish()) ok = scanner.result() == XmlScanner::Result::kForeign && toExpat();
    if (!ok && !expat && !AppErrorPending()) {
        if (scanner.result() == XmlScanner::Result::kDoctype) SetAppError(kErrXmlDoctype);
        if (scanner.result() == XmlScanner::Result::kBadUtf8) SetAppError(kErrXmlBadUtf8);
    }
    if (expat && expat->Ready()) return expat->End(ok);
    if (!ok && !AppErrorPending()) SetAppError(kErrNotXlsxFile);
    return ok;
}

}  // namespace xlsx
