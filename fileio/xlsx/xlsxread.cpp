// The .xlsx reader. The package is opened from memory with libzip; each part
// is unpacked in blocks straight into expat, so no part is ever held whole.
// Parts are read in the order the workbook needs them: the package's
// relationships, the workbook (sheets, names, date system), its
// relationships, the styles, the shared strings, then each worksheet.
#include "fileio/xlsx/xlsxread.h"

#include <expat.h>
#include <sys/mman.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/formula/namedefs.h"
#include "engine/formula/validate.h"
#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/model/errorprogram.h"
#include "engine/model/heap.h"
#include "engine/model/names.h"
#include "engine/model/pool.h"
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "engine/model/workbook.h"
#include "engine/text/datetime.h"
#include "fileio/xls/biff.h"
#include "fileio/streams/stream.h"
#include "fileio/xls/tasksheet.h"
#include "fileio/xlsx/deflate.h"
#include "fileio/xlsx/xlsxformula.h"
#include "fileio/xlsx/xmlscan.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/storage/storage.h"

namespace {

constexpr double k1904Offset = 1462.0;
constexpr size_t kBlock = 1 << 16;
// Texts gathered from the XML: a cell text as a cell holds it (4 bytes of
// UTF-8 at most per character), a formula as Excel holds it.
constexpr size_t kTextBytesMax = size_t(kCellTextLimit) * 4 + 4;
constexpr size_t kFormulaBytesMax = 65536;
// Tables that grow with the file, each bounded: no workbook of ours needs
// more strings, shared formulas or waiting cells than the grid has cells,
// or more names, number formats or relationships than these.
constexpr size_t kGridCells = size_t(kRowCount) * kColumnCount;
constexpr size_t kTableMax = 65536;

// ---- The package -----------------------------------------------------------------

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// A part name as the package's index keeps it: no leading "/", "/" between
// folders, lower case (part names are compared ignoring case).
std::string PartKey(std::string_view name) {
    std::string key = LowerAscii(name);
    std::replace(key.begin(), key.end(), '\\', '/');
    while (!key.empty() && key[0] == '/') key.erase(0, 1);
    return key;
}

// Memory for a part unpacked whole: a mapping of its own, on huge pages from
// 2 MB on, so that a sheet's megabytes of text cost a few page faults
// rather than one every 4 KB; freed whole.
class PartMemory {
public:
    explicit PartMemory(size_t size) {
        constexpr size_t kHuge = size_t(2) << 20;
        if (size < kHuge) {
            small_.reset(new (std::nothrow) char[std::max<size_t>(size, 1)]);
            data_ = small_.get();
            return;
        }
        // A huge page only lies on a 2 MB boundary: the mapping is as much
        // longer, and starts from the first boundary in it.
        mapped_ = (size + kHuge - 1) / kHuge * kHuge + kHuge;
        void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            mapped_ = 0;
            return;
        }
        map_ = static_cast<char*>(p);
        data_ = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(map_) + kHuge - 1) & ~uintptr_t(kHuge - 1));
        madvise(data_, mapped_ - size_t(data_ - map_), MADV_HUGEPAGE);
    }
    ~PartMemory() {
        if (map_) munmap(map_, mapped_);
    }
    PartMemory(const PartMemory&) = delete;
    PartMemory& operator=(const PartMemory&) = delete;
    // Null when there was no memory.
    char* data() const { return data_; }

private:
    std::unique_ptr<char[]> small_;
    char* map_ = nullptr;
    size_t mapped_ = 0;
    char* data_ = nullptr;
};

class Package {
public:
    ~Package() {
        if (zip_) zip_discard(zip_);
    }

    // False, with the error recorded, for what is no readable zip.
    bool Open(const uint8_t* data, size_t size) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
        if (source) {
            zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (!zip_) zip_source_free(source);
        }
        zip_error_fini(&error);
        if (!zip_) return Refuse(kErrNotXlsxFile);
        const zip_int64_t count = zip_get_num_entries(zip_, 0);
        if (count < 0 || count > kXlsxEntriesMax) return Refuse(kErrNotXlsxFile);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(zip_, zip_uint64_t(i), ZIP_FL_ENC_RAW);
            if (!name) return Refuse(kErrNotXlsxFile);
            // Two entries of one name: which is the part is anybody's guess.
            if (!parts_.emplace(PartKey(name), i).second) return Refuse(kErrNotXlsxFile);
        }
        budget_ = std::clamp<uint64_t>(uint64_t(size) * kXlsxRatioMax, kXlsxUnpackedMin, kXlsxUnpackedMax);
        archiveSize_ = size;
        return true;
    }

    bool Has(const std::string& name) const { return parts_.count(PartKey(name)) != 0; }

    // Unpacks the part through `sink`, block by block, counting what it
    // yields against the package's budget. False with the error recorded
    // when the part is missing, damaged or too large, or the sink said stop.
    bool Read(const std::string& name, const std::function<bool(const char*, size_t)>& sink) {
        auto it = parts_.find(PartKey(name));
        if (it == parts_.end()) return Refuse(kErrNotXlsxFile);
        // The size the package declares is only checked against what the
        // data really unpack to, never used to size anything.
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip_, zip_uint64_t(it->second), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return Refuse(kErrNotXlsxFile);
        if (stat.size > budget_) return Refuse(kErrXlsxTooLarge);
        constexpr zip_uint64_t kWholeStat =
            ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
        if ((stat.valid & kWholeStat) == kWholeStat && stat.comp_method == ZIP_CM_DEFLATE &&
            stat.encryption_method == ZIP_EM_NONE && stat.size <= kWholePartMax && stat.comp_size <= archiveSize_ &&
            deflate::Available())
            return ReadWhole(it->second, stat, sink);
        zip_file_t* file = zip_fopen_index(zip_, zip_uint64_t(it->second), 0);
        if (!file) return Refuse(kErrNotXlsxFile);
        std::vector<char> block(kBlock);
        bool ok = true;
        uint64_t total = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(file, block.data(), block.size());
            if (n < 0) {
                ok = Refuse(kErrNotXlsxFile);
                break;
            }
            if (n == 0) break;
            if (uint64_t(n) > budget_) {
                ok = Refuse(kErrXlsxTooLarge);
                break;
            }
            budget_ -= uint64_t(n);
            total += uint64_t(n);
            if (total > stat.size) {
                ok = Refuse(kErrNotXlsxFile);
                break;
            }
            if (!sink(block.data(), size_t(n))) {
                ok = false;
                break;
            }
        }
        zip_fclose(file);
        if (ok && total != stat.size) return Refuse(kErrNotXlsxFile);
        return ok;
    }

private:
    // Parts up to this size are unpacked whole (libdeflate needs the whole
    // stream and room for all it unpacks to), larger ones block by block:
    // the text of a sheet of millions of cells is not held beside them.
    static constexpr uint64_t kWholePartMax = uint64_t(64) << 20;

    static bool Refuse(int32_t code) {
        SetAppError(code);
        return false;
    }

    // Read's common case: the part's packed bytes read raw and inflated at
    // once, checked against the sizes and CRC the package declares (which
    // the stat has and the budget admitted), then handed to the sink.
    bool ReadWhole(zip_int64_t index, const zip_stat_t& stat, const std::function<bool(const char*, size_t)>& sink) {
        zip_file_t* file = zip_fopen_index(zip_, zip_uint64_t(index), ZIP_FL_COMPRESSED);
        if (!file) return Refuse(kErrNotXlsxFile);
        // The packed size is the archive's to check: libzip reads no more
        // than the entry holds, and a short entry is damaged.
        auto packed = std::make_unique<PartMemory>(size_t(stat.comp_size));
        zip_int64_t got = 0;
        if (packed->data()) {
            while (zip_uint64_t(got) < stat.comp_size) {
                const zip_int64_t n = zip_fread(file, packed->data() + got, stat.comp_size - zip_uint64_t(got));
                if (n <= 0) break;
                got += n;
            }
        }
        zip_fclose(file);
        if (!packed->data()) return Refuse(kErrOutOfMemory);
        if (zip_uint64_t(got) != stat.comp_size) return Refuse(kErrNotXlsxFile);
        const PartMemory memory(size_t(stat.size));
        char* const text = memory.data();
        if (!text) return Refuse(kErrOutOfMemory);
        if (!deflate::Inflate(reinterpret_cast<const uint8_t*>(packed->data()), stat.comp_size,
                              reinterpret_cast<uint8_t*>(text), stat.size) ||
            deflate::Crc32(0, text, stat.size) != stat.crc)
            return Refuse(kErrNotXlsxFile);
        packed.reset();
        budget_ -= stat.size;
        // In blocks, as the stream would come: the sinks keep what they have
        // not scanned yet, no more.
        for (zip_uint64_t at = 0; at < stat.size; at += kBlock)
            if (!sink(text + at, size_t(std::min<zip_uint64_t>(kBlock, stat.size - at)))) return false;
        return true;
    }

    zip_t* zip_ = nullptr;
    std::unordered_map<std::string, zip_int64_t> parts_;
    uint64_t budget_ = 0;
    size_t archiveSize_ = 0;
};

// ---- XML ------------------------------------------------------------------------

// Element and attribute names arrive as written, "prefix:local" or bare:
// the reader goes by local names alone, so the transitional and the strict
// namespaces, and any prefixes, read alike. Expat's namespace processing
// would only build names the reader then takes apart again.
struct XmlName {
    std::string_view local;
    bool prefixed = false;
};

XmlName SplitName(std::string_view name) {
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? XmlName{name, false} : XmlName{name.substr(colon + 1), true};
}

std::string_view Local(std::string_view name) { return SplitName(name).local; }

// Whether a name is the literal: compared in place, as the elements of a
// sheet's cells are millions of times.
template <size_t N>
bool Is(std::string_view name, const char (&literal)[N]) {
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

// Namespace declarations are no attributes of the element.
bool IsNamespaceDeclaration(const char* name) {
    return std::strncmp(name, "xmlns", 5) == 0 && (name[5] == 0 || name[5] == ':');
}

// The attribute of that local name, or null.
const char* Attr(const char** attrs, std::string_view name) {
    for (; attrs && attrs[0]; attrs += 2)
        if (Local(attrs[0]) == name && !IsNamespaceDeclaration(attrs[0])) return attrs[1];
    return nullptr;
}

// A namespaced attribute (r:id): a bare "id" is another attribute.
const char* NsAttr(const char** attrs, std::string_view name) {
    for (; attrs && attrs[0]; attrs += 2) {
        const XmlName n = SplitName(attrs[0]);
        if (n.prefixed && n.local == name && !IsNamespaceDeclaration(attrs[0])) return attrs[1];
    }
    return nullptr;
}

bool Flag(const char* v, bool fallback) {
    if (!v) return fallback;
    return std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0;
}

int64_t Int(const char* v, int64_t fallback) {
    if (!v) return fallback;
    while (*v == ' ') ++v;
    int64_t n = 0;
    auto [p, ec] = std::from_chars(v, v + std::strlen(v), n);
    return ec == std::errc() ? n : fallback;
}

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
    if (v.find('+') == std::string_view::npos) {
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
        return ec == std::errc() && p == v.data() + v.size() && std::isfinite(out) && !v.empty();
    }
    std::string s(v);
    // from_chars takes no "+" in the exponent.
    for (size_t e = s.find_first_of("eE"); e != std::string::npos && e + 1 < s.size() && s[e + 1] == '+';)
        s.erase(e + 1, 1), e = std::string::npos;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out) && !s.empty();
}

double DoubleOr(const char* v, double fallback) {
    double d = 0;
    return v && Double(v, d) ? d : fallback;
}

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
        if (XML_Parse(parser_, data, int(n), XML_FALSE) != XML_STATUS_OK) return false;
        return AppErrorPending() == 0;
    }
    // The part's end, after a read that went as `ok` says.
    bool End(bool ok) {
        if (ok && XML_Parse(parser_, nullptr, 0, XML_TRUE) != XML_STATUS_OK) ok = false;
        if (!ok && !AppErrorPending()) SetAppError(kErrNotXlsxFile);
        return ok;
    }

private:
    HandlerGate gate_;
    XML_Parser parser_;
};

// Parses a part with expat through `handler`.
bool ParseXml(Package& package, const std::string& part, XmlHandler& handler) {
    ExpatParse expat(handler);
    if (!expat.Ready()) return false;
    return expat.End(package.Read(part, [&](const char* data, size_t n) { return expat.Feed(data, n); }));
}

// Parses a worksheet part, most of a workbook's bytes, with our own scanner
// (xmlscan.h), which gives the handler what expat would, at a fraction of
// its cost. A part in another encoding goes to expat whole.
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
    if (expat && expat->Ready()) return expat->End(ok);
    if (!ok && !AppErrorPending()) SetAppError(kErrNotXlsxFile);
    return ok;
}

// ---- Relationships --------------------------------------------------------------

struct Relationship {
    std::string type;    // its last segment: "worksheet", "styles", ...
    std::string target;  // the part it names, resolved
    bool external = false;
};

std::string FolderOf(const std::string& part) {
    size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship's target resolved against the folder of its source part,
// as names only: "." and ".." are taken apart as texts, never as paths.
std::string ResolveTarget(const std::string& folder, std::string_view target) {
    std::string decoded;
    for (size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%' && i + 2 < target.size() && std::isxdigit(uint8_t(target[i + 1])) &&
            std::isxdigit(uint8_t(target[i + 2]))) {
            decoded += char(std::stoi(std::string(target.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            decoded += target[i];
        }
    }
    std::string path = !decoded.empty() && (decoded[0] == '/' || decoded[0] == '\\') ? decoded : folder + decoded;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string seg = path.substr(start, slash - start);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        start = slash + 1;
    }
    std::string out;
    for (const std::string& seg : parts) out += (out.empty() ? "" : "/") + seg;
    return out;
}

class RelsHandler : public XmlHandler {
public:
    RelsHandler(std::string folder, std::map<std::string, Relationship>& rels)
        : folder_(std::move(folder)), rels_(rels) {}
    void Start(std::string_view name, const char** attrs) override {
        if (name != "Relationship") return;
        const char* id = Attr(attrs, "Id");
        const char* type = Attr(attrs, "Type");
        const char* target = Attr(attrs, "Target");
        if (!id || !type || !target) return;
        Relationship r;
        std::string_view t = type;
        r.type = std::string(t.substr(t.rfind('/') == std::string_view::npos ? 0 : t.rfind('/') + 1));
        const char* mode = Attr(attrs, "TargetMode");
        r.external = mode && std::strcmp(mode, "External") == 0;
        r.target = r.external ? std::string(target) : ResolveTarget(folder_, target);
        if (rels_.size() >= kTableMax) {
            SetAppError(kErrXlsxTooLarge);
            return;
        }
        rels_.emplace(id, std::move(r));
    }
    void End(std::string_view) override {}

private:
    std::string folder_;
    std::map<std::string, Relationship>& rels_;
};

// The relationships of a part (none when it has no relationship part).
bool ReadRelationships(Package& package, const std::string& part, std::map<std::string, Relationship>& rels) {
    const std::string folder = FolderOf(part);
    const std::string relsPart = folder + "_rels/" + part.substr(folder.size()) + ".rels";
    if (!package.Has(relsPart)) return true;
    RelsHandler handler(folder, rels);
    return ParseXml(package, relsPart, handler);
}

// ---- Texts ------------------------------------------------------------------------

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

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// The file's text: "_xHHHH_" stands for the character HHHH (how the format
// writes characters XML cannot hold, such as a carriage return).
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

// ---- Colours -----------------------------------------------------------------------

// The theme colours in the order styles name them (lt1, dk1, lt2, dk2, six
// accents, hyperlink, followed hyperlink): Excel's default theme's, until
// the workbook's theme part gives its own.
using ThemeColors = std::array<uint32_t, 12>;
constexpr ThemeColors kDefaultTheme = {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D,
                                       0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080};

// The palette entry (8..63) nearest to an RGB colour.
int NearestPaletteColor(const WorkbookDoc& doc, uint32_t rgb) {
    const int r = int((rgb >> 16) & 0xFF), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
    int best = 8;
    long bestDistance = -1;
    for (int i = 0; i < kPaletteSize; ++i) {
        const COLORREF c = doc.palette[i];  // 0x00BBGGRR
        const int cr = int(c & 0xFF), cg = int((c >> 8) & 0xFF), cb = int((c >> 16) & 0xFF);
        const long d = long(cr - r) * (cr - r) + long(cg - g) * (cg - g) + long(cb - b) * (cb - b);
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = 8 + i;
        }
    }
    return best;
}

// A tint lightens (towards white, tint > 0) or darkens (towards black) the
// colour's luminance, hue and saturation kept.
uint32_t TintedColor(uint32_t rgb, double tint) {
    const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    double h = 0, sat = 0, lum = (hi + lo) / 2;
    if (hi > lo) {
        const double d = hi - lo;
        sat = lum > 0.5 ? d / (2 - hi - lo) : d / (hi + lo);
        h = hi == r ? (g - b) / d + (g < b ? 6 : 0) : hi == g ? (b - r) / d + 2 : (r - g) / d + 4;
        h /= 6;
    }
    lum = tint < 0 ? lum * (1 + tint) : lum * (1 - tint) + tint;
    lum = std::clamp(lum, 0.0, 1.0);
    auto channel = [](double p, double q, double t) {
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    double nr = lum, ng = lum, nb = lum;
    if (sat > 0) {
        const double q = lum < 0.5 ? lum * (1 + sat) : lum + sat - lum * sat, p = 2 * lum - q;
        nr = channel(p, q, h + 1.0 / 3);
        ng = channel(p, q, h);
        nb = channel(p, q, h - 1.0 / 3);
    }
    auto byte = [](double v) { return uint32_t(std::clamp(std::lround(v * 255), 0L, 255L)); };
    return (byte(nr) << 16) | (byte(ng) << 8) | byte(nb);
}

// A <color> element as a palette index; `automatic` when it says none.
int ColorIndex(const WorkbookDoc& doc, const ThemeColors& theme, const char** attrs, int automatic) {
    const double tint = std::clamp(DoubleOr(Attr(attrs, "tint"), 0), -1.0, 1.0);
    uint32_t rgb = 0;
    if (const char* indexed = Attr(attrs, "indexed")) {
        const int64_t i = Int(indexed, automatic);
        if (i < 0 || i >= 128) return automatic;
        // Entries 0..7 repeat the palette's first eight.
        const int64_t entry = i < 8 ? i : i - 8;
        if (tint == 0 || entry >= kPaletteSize) return int(i);
        const COLORREF c = doc.palette[entry];
        rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    } else if (const char* value = Attr(attrs, "rgb")) {
        std::string_view v = value;
        if (v.size() == 8) v.remove_prefix(2);  // alpha
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), rgb, 16);
        if (ec != std::errc() || v.size() != 6 || p != v.data() + v.size()) return automatic;
    } else if (const char* index = Attr(attrs, "theme")) {
        const int64_t t = Int(index, -1);
        if (t < 0 || t >= int64_t(theme.size())) return automatic;
        rgb = theme[size_t(t)];
    } else {
        return automatic;
    }
    return NearestPaletteColor(doc, tint == 0 ? rgb : TintedColor(rgb, tint));
}

// The colour scheme of the workbook's theme part.
class ThemeHandler : public XmlHandler {
public:
    explicit ThemeHandler(ThemeColors& colors) : colors_(colors) {}
    void Start(std::string_view name, const char** attrs) override {
        static constexpr std::string_view kSlots[] = {"lt1",     "dk1",     "lt2",     "dk2",
                                                      "accent1", "accent2", "accent3", "accent4",
                                                      "accent5", "accent6", "hlink",   "folHlink"};
        if (name == "clrScheme") {
            inScheme_ = !seen_;
            seen_ = true;
            return;
        }
        if (!inScheme_) return;
        for (size_t i = 0; i < std::size(kSlots); ++i)
            if (name == kSlots[i]) slot_ = int(i);
        if (slot_ < 0) return;
        const char* value = name == "srgbClr"  ? Attr(attrs, "val")
                            : name == "sysClr" ? Attr(attrs, "lastClr")
                                               : nullptr;
        uint32_t rgb = 0;
        if (value && std::strlen(value) == 6) {
            auto [p, ec] = std::from_chars(value, value + 6, rgb, 16);
            if (ec == std::errc() && p == value + 6) colors_[size_t(slot_)] = rgb;
        }
    }
    void End(std::string_view name) override {
        if (name == "clrScheme") inScheme_ = false;
        else if (slot_ >= 0 && name != "srgbClr" && name != "sysClr") slot_ = -1;
    }

private:
    ThemeColors& colors_;
    bool inScheme_ = false, seen_ = false;
    int slot_ = -1;
};

// ---- Styles ------------------------------------------------------------------------

struct Fill {
    int pattern = 0;
    int foreground = 64;
    int background = 65;
};

struct Border {
    int line[4] = {};  // left, right, top, bottom
    int color[4] = {64, 64, 64, 64};
};

int PatternCode(std::string_view type) {
    static constexpr const char* kPatterns[] = {
        "none",     "solid",     "mediumGray",   "darkGray",    "lightGray",       "darkHorizontal", "darkVertical",
        "darkDown", "darkUp",    "darkGrid",     "darkTrellis", "lightHorizontal", "lightVertical",  "lightDown",
        "lightUp",  "lightGrid", "lightTrellis", "gray125",     "gray0625",
    };
    for (size_t i = 0; i < std::size(kPatterns); ++i)
        if (type == kPatterns[i]) return int(i);
    return 0;
}

// Border line styles beyond our 3 bits draw as medium, as in .xls files.
int LineCode(const char* style) {
    if (!style) return 0;
    static constexpr const char* kLines[] = {"none", "thin", "medium", "dashed", "dotted", "thick", "double", "hair"};
    for (size_t i = 0; i < std::size(kLines); ++i)
        if (std::strcmp(style, kLines[i]) == 0) return int(i);
    return 2;
}

int HorizontalCode(const char* v) {
    if (!v) return 0;
    static constexpr const char* kAligns[] = {"general", "left",    "center",           "right",
                                              "fill",    "justify", "centerContinuous", "distributed"};
    for (size_t i = 0; i < std::size(kAligns); ++i)
        if (std::strcmp(v, kAligns[i]) == 0) return int(i);
    return 0;
}

int VerticalCode(const char* v) {
    if (!v) return 2;
    static constexpr const char* kAligns[] = {"top", "center", "bottom", "justify", "distributed"};
    for (size_t i = 0; i < std::size(kAligns); ++i)
        if (std::strcmp(v, kAligns[i]) == 0) return int(i);
    return 2;
}

class StylesHandler : public XmlHandler {
public:
    StylesHandler(WorkbookDoc& doc, FormatMap& formats, const ThemeColors& theme)
        : doc_(doc), formats_(formats), theme_(theme) {}

    void Start(std::string_view name, const char** attrs) override {
        const std::string parent = path_.empty() ? std::string() : path_.back();
        path_.emplace_back(name);
        if (name == "numFmt" && parent == "numFmts") {
            const int64_t id = Int(Attr(attrs, "numFmtId"), -1);
            const char* code = Attr(attrs, "formatCode");
            if (++numFmts_ > kTableMax) {
                SetAppError(kErrXlsxTooLarge);
                return;
            }
            if (id >= 0 && id < 0x10000 && code) DefineExcelFormat(doc_, formats_, int32_t(id), XlsxText(code));
        } else if (name == "font" && parent == "fonts") {
            InitFontRec(font_);
            font_.height = 220;
            font_.weight = 400;
            font_.color = kAutomaticColor;
            inFont_ = true;
        } else if (inFont_ && path_.size() >= 2 && path_[path_.size() - 2] == "font") {
            FontProperty(name, attrs);
        } else if (name == "fill" && parent == "fills") {
            fill_ = Fill();
            inFill_ = true;
        } else if (inFill_ && name == "patternFill") {
            const char* type = Attr(attrs, "patternType");
            fill_.pattern = type ? PatternCode(type) : 0;
        } else if (inFill_ && name == "fgColor") {
            fill_.foreground = ColorIndex(doc_, theme_, attrs, 64);
        } else if (inFill_ && name == "bgColor") {
            fill_.background = ColorIndex(doc_, theme_, attrs, 65);
        } else if (name == "border" && parent == "borders") {
            border_ = Border();
            inBorder_ = true;
        } else if (inBorder_ && (name == "left" || name == "right" || name == "top" || name == "bottom" ||
                                 name == "start" || name == "end")) {
            side_ = name == "left" || name == "start"  ? 0
                    : name == "right" || name == "end" ? 1
                    : name == "top"                    ? 2
                                                       : 3;
            border_.line[side_] = LineCode(Attr(attrs, "style"));
        } else if (inBorder_ && side_ >= 0 && name == "color") {
            border_.color[side_] = ColorIndex(doc_, theme_, attrs, 64);
        } else if (name == "xf" && parent == "cellXfs") {
            XfStart(attrs);
        } else if (inXf_ && name == "alignment") {
            const int h = HorizontalCode(Attr(attrs, "horizontal"));
            const int v = VerticalCode(Attr(attrs, "vertical"));
            const bool wrap = Flag(Attr(attrs, "wrapText"), false);
            const int64_t rotation = Int(Attr(attrs, "textRotation"), 0);
            const int orientation = rotation == 90 ? 2 : (rotation == 180 || rotation == 255) ? 3 : 0;
            xf_.w[7] = uint16_t(h | (wrap ? 8 : 0) | (v << 4) | (orientation << 8));
        } else if (inXf_ && name == "protection") {
            const bool locked = Flag(Attr(attrs, "locked"), true), hidden = Flag(Attr(attrs, "hidden"), false);
            xf_.w[3] = uint16_t((locked ? 1 : 0) | (hidden ? 2 : 0));
        }
    }

    void End(std::string_view name) override {
        if (!path_.empty()) path_.pop_back();
        if (name == "font" && inFont_ && (path_.empty() || path_.back() == "fonts")) {
            inFont_ = false;
            if (fonts_.size() < kTableMax) fonts_.push_back(font_);
        } else if (name == "fill" && inFill_) {
            inFill_ = false;
            if (fills_.size() < kTableMax) fills_.push_back(fill_);
        } else if (name == "border" && inBorder_) {
            inBorder_ = false;
            if (borders_.size() < kTableMax) borders_.push_back(border_);
        } else if (inBorder_ && (name == "left" || name == "right" || name == "top" || name == "bottom" ||
                                 name == "start" || name == "end")) {
            side_ = -1;
        } else if (name == "xf" && inXf_) {
            inXf_ = false;
            XfEnd();
        }
    }

    // Puts the fonts into the workbook before any style names one.
    void Finish() {
        for (const FontRec& f : fonts_) {
            if (doc_.fonts.size >= kMaxFonts - 1) break;
            if (!RecordArraySetAtGrow(doc_.fonts, doc_.fonts.size, f)) SetAppError(kErrOutOfMemory);
        }
    }
    size_t FontCount() const { return fonts_.size(); }
    const std::vector<CellStyle>& Styles() const { return styles_; }

private:
    void FontProperty(std::string_view name, const char** attrs) {
        const char* val = Attr(attrs, "val");
        if (name == "b") font_.weight = Flag(val, true) ? 700 : 400;
        else if (name == "i") SetFontItalic(font_, Flag(val, true));
        else if (name == "strike")
            font_.attributes =
                uint16_t(Flag(val, true) ? font_.attributes | kFontStrikeOut : font_.attributes & ~kFontStrikeOut);
        else if (name == "u") {
            std::string_view u = val ? val : "single";
            font_.underline = u == "single"             ? 1
                              : u == "double"           ? 2
                              : u == "singleAccounting" ? 0x21
                              : u == "doubleAccounting" ? 0x22
                                                        : 0;
        } else if (name == "sz") {
            const double pt = DoubleOr(val, 11);
            font_.height = uint16_t(std::clamp(std::lround(pt * 20), 20L, 8191L));
        } else if (name == "color") {
            const int c = ColorIndex(doc_, theme_, attrs, kAutomaticColor);
            font_.color = uint16_t(c >= 64 ? kAutomaticColor : c);
        } else if (name == "name" || name == "rFont") {
            std::u16string face = val ? XlsxText(val) : u"";
            face.resize(std::min<size_t>(face.size(), 31));
            SetFontFace(font_, face.c_str());
        } else if (name == "family") {
            font_.pitchAndFamily = uint8_t(std::clamp<int64_t>(Int(val, 0), 0, 255));
        } else if (name == "charset") {
            font_.charSet = uint8_t(std::clamp<int64_t>(Int(val, 0), 0, 255));
        }
    }

    void XfStart(const char** attrs) {
        inXf_ = true;
        InitCellStyle(xf_);
        const int64_t format = Int(Attr(attrs, "numFmtId"), 0);
        xf_.w[1] = uint16_t(format >= 0 && format < 0x10000 ? ExcelFormatOf(doc_, formats_, int32_t(format)) : 0);
        const int64_t font = Int(Attr(attrs, "fontId"), 0);
        xf_.w[2] = uint16_t(font >= 0 && size_t(font) < fonts_.size() ? font : 0);
        const int64_t fill = Int(Attr(attrs, "fillId"), 0);
        Fill f;
        if (fill >= 0 && size_t(fill) < fills_.size()) f = fills_[size_t(fill)];
        // A solid fill shows its foreground colour; Excel stores the
        // colour of a solid fill in fgColor.
        SetStylePattern(xf_, f.pattern);
        SetStylePatternColor(xf_, f.foreground);
        SetStyleBackgroundColor(xf_, f.background);
        const int64_t border = Int(Attr(attrs, "borderId"), 0);
        Border b;
        if (border >= 0 && size_t(border) < borders_.size()) b = borders_[size_t(border)];
        SetStyleLeftBorder(xf_, b.line[0]);
        SetStyleRightBorder(xf_, b.line[1]);
        SetStyleTopBorder(xf_, b.line[2]);
        SetStyleBottomBorder(xf_, b.line[3]);
        SetStyleLeftBorderColor(xf_, b.line[0] ? b.color[0] : 0);
        SetStyleRightBorderColor(xf_, b.line[1] ? b.color[1] : 0);
        SetStyleTopBorderColor(xf_, b.line[2] ? b.color[2] : 0);
        SetStyleBottomBorderColor(xf_, b.line[3] ? b.color[3] : 0);
        xf_.w[7] = uint16_t(2 << 4);  // general, bottom
        xf_.w[3] = 1;                 // locked
    }
    void XfEnd() {
        if (styles_.size() < size_t(kMaxStyles)) styles_.push_back(xf_);
    }

    WorkbookDoc& doc_;
    FormatMap& formats_;
    const ThemeColors& theme_;
    std::vector<std::string> path_;
    std::vector<FontRec> fonts_;
    std::vector<Fill> fills_;
    std::vector<Border> borders_;
    std::vector<CellStyle> styles_;
    FontRec font_;
    Fill fill_;
    Border border_;
    CellStyle xf_;
    bool inFont_ = false, inFill_ = false, inBorder_ = false, inXf_ = false;
    int side_ = -1;
    size_t numFmts_ = 0;
};

// ---- Shared strings ------------------------------------------------------------------

// The texts of <si> (or <is>): every <t>, of runs too, but not the
// phonetic runs (<rPh>), which repeat the text's reading.
class RichText {
public:
    void Start(std::string_view name) {
        if (name == "rPh") ++phonetic_;
        else if (name == "t" && phonetic_ == 0) inText_ = true;
    }
    void End(std::string_view name) {
        if (name == "rPh" && phonetic_ > 0) --phonetic_;
        else if (name == "t") inText_ = false;
    }
    void Text(const char* s, int n) {
        if (inText_) text.Add(s, n);
    }
    void Clear() {
        text.Clear();
        inText_ = false;
        phonetic_ = 0;
    }
    TextBuffer text;

private:
    bool inText_ = false;
    int phonetic_ = 0;
};

class SharedStringsHandler : public XmlHandler {
public:
    SharedStringsHandler(std::vector<int32_t>& ids, std::vector<uint32_t>& lengths) : ids_(ids), lengths_(lengths) {}
    void Start(std::string_view name, const char**) override {
        if (name == "si") {
            in_ = true;
            rich_.Clear();
        } else if (in_) {
            rich_.Start(name);
        }
    }
    void End(std::string_view name) override {
        if (name != "si") {
            if (in_) rich_.End(name);
            return;
        }
        in_ = false;
        if (ids_.size() >= kGridCells) {
            SetAppError(kErrXlsxTooLarge);
            return;
        }
        std::u16string text = XlsxText(rich_.text.bytes);
        const uint32_t whole = uint32_t(
            std::max(text.size(), rich_.text.whole > rich_.text.limit ? size_t(kCellTextLimit) + 1 : text.size()));
        if (text.size() > size_t(kCellTextLimit)) text.resize(kCellTextLimit);
        // The table holds a reference while the file is read.
        const int32_t id =
            PoolAdd(CurrentSession().stringPool, text.c_str(), uint32_t((text.size() + 1) * sizeof(char16_t)), 1);
        if (id < 0) return;
        ids_.push_back(id);
        lengths_.push_back(whole);
    }
    void Text(const char* s, int n) override {
        if (in_) rich_.Text(s, n);
    }

private:
    std::vector<int32_t>& ids_;
    std::vector<uint32_t>& lengths_;
    RichText rich_;
    bool in_ = false;
};

// ---- The workbook part --------------------------------------------------------------

struct SheetEntry {
    std::u16string name;
    std::string relId;
};

struct NameEntry {
    std::u16string name;
    int32_t localSheet = -1;  // file order; -1 for the workbook
    std::string text;
};

class WorkbookHandler : public XmlHandler {
public:
    void Start(std::string_view name, const char** attrs) override {
        if ((name == "sheet" && sheets.size() >= kTableMax) || (name == "definedName" && names.size() >= kTableMax)) {
            SetAppError(kErrXlsxTooLarge);
            return;
        }
        if (name == "sheet") {
            SheetEntry s;
            s.name = XlsxText(Attr(attrs, "name") ? Attr(attrs, "name") : "");
            const char* id = NsAttr(attrs, "id");
            s.relId = id ? id : "";
            sheets.push_back(std::move(s));
        } else if (name == "workbookPr") {
            date1904 = Flag(Attr(attrs, "date1904"), false);
        } else if (name == "workbookView") {
            if (!sawView) activeTab = int32_t(std::clamp<int64_t>(Int(Attr(attrs, "activeTab"), 0), 0, 0xFFFF));
            sawView = true;
        } else if (name == "workbookProtection") {
            protectedStructure = Flag(Attr(attrs, "lockStructure"), false);
        } else if (name == "definedName") {
            NameEntry n;
            n.name = XlsxText(Attr(attrs, "name") ? Attr(attrs, "name") : "");
            n.localSheet = int32_t(Int(Attr(attrs, "localSheetId"), -1));
            names.push_back(std::move(n));
            inName_ = true;
            text_.Clear();
            text_.limit = kFormulaBytesMax;
        }
    }
    void End(std::string_view name) override {
        if (name == "definedName" && inName_) {
            inName_ = false;
            names.back().text = text_.whole > text_.limit ? std::string() : text_.bytes;
        }
    }
    void Text(const char* s, int n) override {
        if (inName_) text_.Add(s, n);
    }

    std::vector<SheetEntry> sheets;
    std::vector<NameEntry> names;
    bool date1904 = false;
    bool protectedStructure = false;
    int32_t activeTab = 0;

private:
    bool sawView = false;
    bool inName_ = false;
    TextBuffer text_;
};

// ---- Cell references ------------------------------------------------------------------

// "B12" -> column 1, row 11; false for anything else. Rows and columns of
// Excel's larger grid are read as they are (the caller drops them).
bool ParseCellName(const char* s, int64_t& row, int64_t& col) {
    col = 0;
    int letters = 0;
    while (*s == '$') ++s;
    while ((*s >= 'A' && *s <= 'Z') || (*s >= 'a' && *s <= 'z')) {
        col = col * 26 + ((*s | 0x20) - 'a' + 1);
        if (++letters > 3) return false;
        ++s;
    }
    if (*s == '$') ++s;
    row = 0;
    int digits = 0;
    while (*s >= '0' && *s <= '9') {
        row = row * 10 + (*s - '0');
        if (++digits > 7) return false;
        ++s;
    }
    if (*s != 0 || letters == 0 || digits == 0 || row < 1) return false;
    --row;
    --col;
    return true;
}

// "2021-03-15T10:20:30" (either part may stand alone) -> a serial.
bool IsoDateSerial(std::string_view v, double& serial) {
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0;
    double sec = 0;
    auto num = [&](size_t& i, size_t n, int& out) {
        if (i + n > v.size()) return false;
        int x = 0;
        for (size_t k = i; k < i + n; ++k) {
            if (v[k] < '0' || v[k] > '9') return false;
            x = x * 10 + (v[k] - '0');
        }
        out = x;
        i += n;
        return true;
    };
    size_t i = 0;
    if (v.size() >= 10 && v[4] == '-') {
        if (!num(i, 4, y) || v[i++] != '-' || !num(i, 2, mo) || v[i++] != '-' || !num(i, 2, d)) return false;
        if (i < v.size() && (v[i] == 'T' || v[i] == ' ')) ++i;
    }
    if (i < v.size() && v.size() - i >= 5 && v[i + 2] == ':') {
        if (!num(i, 2, h) || v[i++] != ':' || !num(i, 2, mi)) return false;
        if (i < v.size() && v[i] == ':') {
            ++i;
            size_t start = i;
            while (i < v.size() && ((v[i] >= '0' && v[i] <= '9') || v[i] == '.')) ++i;
            double s = 0;
            if (!Double(v.substr(start, i - start), s)) return false;
            sec = s;
        }
    }
    while (i < v.size() && (v[i] == 'Z' || v[i] == '+' || v[i] == '-' || v[i] == ':' || (v[i] >= '0' && v[i] <= '9')))
        ++i;
    if (i != v.size()) return false;
    double whole = 0;
    if (!DateToSerial(y, mo, d, h, mi, 0, whole, true)) return false;
    serial = whole + sec / 86400.0;
    return true;
}

// ---- Worksheets ----------------------------------------------------------------------

struct SharedFormula {
    uint32_t program = 0;  // one reference held while the sheet is read
    bool translated = false;
};

// A cell whose shared formula has not been seen yet: it keeps its value
// until the formula comes.
struct WaitingCell {
    int row, col;
    std::string si;
};

// The last formula text translated in a column, kept to know the next one
// down the column at sight when it is the same formula filled (as Gnumeric
// and most writers store a fill: one text per cell).
struct LastFormula {
    bool kept = false;
    std::string text;
    XlsxRelativeParts parts;
    int row = 0;
    std::vector<uint8_t> code;  // its program's
};

class Reader;

class SheetHandler : public XmlHandler {
public:
    SheetHandler(Reader& reader, Worksheet* sheet, int32_t fileIndex)
        : r_(reader), sheet_(sheet), fileIndex_(fileIndex) {}
    ~SheetHandler() override;
    void Start(std::string_view name, const char** attrs) override;
    void End(std::string_view name) override;
    void Text(const char* s, int n) override;
    void Finish();

private:
    void StartElement(std::string_view name, const char** attrs);
    void EndElement(std::string_view name);
    void CellEnd();
    void StoreValue(int row, int col, const CellValue& value);
    bool CachedValue(CellValue& out);
    uint32_t Program(int row, int col, bool& translated);
    int32_t FilledProgram(int row, int col);
    void KeepFormula(int row, int col, uint32_t program);
    void Pane(const char** attrs);

    Reader& r_;
    Worksheet* sheet_;  // null for the task sheet
    int32_t fileIndex_;
    int64_t row_ = -1;  // the current row, 0-based
    int64_t col_ = -1;  // the last cell's column
    // The cell being read.
    bool inCell_ = false;
    int64_t cellRow_ = 0, cellCol_ = 0;
    int style_ = 0;
    std::string type_;
    std::string fType_, fRef_, fSi_;
    bool hasFormula_ = false;
    enum class In { None, Value, Formula, Inline } in_ = In::None;
    TextBuffer value_;
    TextBuffer formula_;
    RichText inline_;
    bool hasInline_ = false;
    // View.
    int viewDepth_ = 0;
    bool firstView_ = true;
    std::unordered_map<std::string, SharedFormula> shared_;
    std::vector<WaitingCell> waiting_;
    std::vector<uint8_t> tokens_;
    XlsxRelativeParts parts_;
    std::array<LastFormula, kColumnCount> lastFormulas_;
};

class Reader {
public:
    Reader(WorkbookDoc& doc, Package& package, XlsReadNotes& notes) : doc_(doc), package_(package), notes_(notes) {
        sheetRefs_.ownFunctions = true;  // the tokens are made from texts
    }
    ~Reader() {
        FormatMapClear(formats_);
        for (int32_t id : sstIds_) PoolRelease(CurrentSession().stringPool, id);
    }
    void Run();

    WorkbookDoc& doc_;
    Package& package_;
    XlsReadNotes& notes_;
    FormatMap formats_;
    BiffSheetRefs sheetRefs_;
    ColumnPrograms columnPrograms_;
    XlsxFormulaNames formulaNames_;
    std::vector<int32_t> sstIds_;
    std::vector<uint32_t> sstLengths_;
    std::vector<NameEntry> names_;
    bool date1904_ = false;
    ThemeColors theme_ = kDefaultTheme;
    TaskSheetState tasks_;

    bool InGrid(int64_t row, int64_t col) {
        if (row >= 0 && col >= 0 && row <= kLastRow && col <= kLastColumn) return true;
        notes_.cellsBeyondGrid = true;
        return false;
    }
    void NoteText(size_t length) {
        if (length > size_t(kCellTextLimit)) ++notes_.cutTexts;
        else if (length > size_t(kEditableTextMax)) ++notes_.longTexts;
    }
    int Style(int64_t s) const { return s >= 0 && s < doc_.styles.size ? int(s) : 0; }

private:
    bool ReadWorkbook(const std::string& part);
    void Names();
    void Styles(const std::string& part);
};

SheetHandler::~SheetHandler() {
    for (auto& [si, f] : shared_)
        if (f.translated && !IsSharedErrorProgram(int32_t(f.program)))
            PoolRelease(CurrentSession().formulaPool, int32_t(f.program));
}

void SheetHandler::Start(std::string_view name, const char** attrs) {
    StartElement(name, attrs);
    WantText(in_ != In::None);
}

void SheetHandler::StartElement(std::string_view name, const char** attrs) {
    if (inCell_) {
        if (Is(name, "v")) {
            in_ = In::Value;
            value_.Clear();
        } else if (Is(name, "f")) {
            in_ = In::Formula;
            hasFormula_ = true;
            formula_.Clear();
            // Most formulas have none of these.
            auto keep = [&](std::string& kept, std::string_view attr) {
                if (const char* value = Attr(attrs, attr)) kept.assign(value);
                else kept.clear();
            };
            keep(fType_, "t");
            keep(fRef_, "ref");
            keep(fSi_, "si");
        } else if (Is(name, "is")) {
            in_ = In::Inline;
            hasInline_ = true;
            inline_.Clear();
        } else if (in_ == In::Inline) {
            inline_.Start(name);
        }
        return;
    }
    if (Is(name, "row")) {
        const int64_t r = Int(Attr(attrs, "r"), row_ + 2);
        row_ = r - 1;
        col_ = -1;
        if (!sheet_ || row_ < 0 || row_ > kLastRow) return;
        const char* ht = Attr(attrs, "ht");
        const bool custom = Flag(Attr(attrs, "customHeight"), false);
        const bool hidden = Flag(Attr(attrs, "hidden"), false);
        const bool styled = Flag(Attr(attrs, "customFormat"), false);
        if (!ht && !hidden && !styled) return;
        RowRecord* rec = SheetGetRow(*sheet_, int(row_));
        if (!rec) return;
        if (ht) rec->height = uint16_t(std::clamp(std::lround(DoubleOr(ht, 15) * 20), 0L, 8192L));
        rec->flags = uint16_t((hidden ? kRowHidden : 0) | (custom && ht ? kRowCustomHeight : 0));
        rec->style = int16_t(styled ? r_.Style(Int(Attr(attrs, "s"), 0)) : 0);
    } else if (Is(name, "c")) {
        inCell_ = true;
        in_ = In::None;
        hasFormula_ = hasInline_ = false;
        value_.Clear();
        fType_.clear();
        fSi_.clear();
        // The cell's attributes in one pass: there is one element per cell.
        const char *ref = nullptr, *s = nullptr, *t = nullptr;
        for (const char** a = attrs; a && a[0]; a += 2) {
            if (IsNamespaceDeclaration(a[0])) continue;
            const std::string_view local = Local(a[0]);
            if (Is(local, "r") && !ref) ref = a[1];
            else if (Is(local, "s") && !s) s = a[1];
            else if (Is(local, "t") && !t) t = a[1];
        }
        int64_t row = 0, col = 0;
        if (ref && ParseCellName(ref, row, col)) {
            cellRow_ = row;
            cellCol_ = col;
        } else {
            cellRow_ = std::max<int64_t>(row_, 0);
            cellCol_ = col_ + 1;
        }
        col_ = cellCol_;
        style_ = r_.Style(Int(s, 0));
        type_ = t ? t : "n";
    } else if (!sheet_) {
        return;
    } else if (Is(name, "dimension")) {
        int64_t row = 0, col = 0;
        const char* ref = Attr(attrs, "ref");
        std::string last = ref ? ref : "";
        if (last.find(':') != std::string::npos) last = last.substr(last.find(':') + 1);
        if (ParseCellName(last.c_str(), row, col))
            ArrayReserve(sheet_->rows, int32_t(std::min<int64_t>(row + 1, kRowCount)));
    } else if (Is(name, "col")) {
        const int64_t first = Int(Attr(attrs, "min"), 0) - 1, last = Int(Attr(attrs, "max"), 0) - 1;
        if (first < 0 || first > kLastColumn || last < first) return;
        ColumnInfo info;
        InitColumnInfo(info);
        if (const char* width = Attr(attrs, "width"))
            info.width = int32_t(std::clamp(std::lround(DoubleOr(width, 0) * 256), 0L, 0xFFFFL));
        info.style = int16_t(r_.Style(Int(Attr(attrs, "style"), 0)));
        info.flags = Flag(Attr(attrs, "hidden"), false) ? kColumnHidden : 0;
        SetColumnsInfo(sheet_->columns, uint16_t(first), uint16_t(std::min<int64_t>(last, kLastColumn)), info);
    } else if (Is(name, "sheetFormatPr")) {
        if (const char* width = Attr(attrs, "defaultColWidth"))
            SetDefaultColumnWidth(sheet_->columns, int(std::lround(DoubleOr(width, 8.43) * 256)));
    } else if (Is(name, "sheetView")) {
        ++viewDepth_;
        if (!firstView_) return;
        sheet_->showGridlines = Flag(Attr(attrs, "showGridLines"), true);
        sheet_->showHeaders = Flag(Attr(attrs, "showRowColHeaders"), true);
        sheet_->showZeros = Flag(Attr(attrs, "showZeros"), true);
        if (const char* zoom = Attr(attrs, "zoomScale"))
            sheet_->zoom = int32_t(std::clamp<int64_t>(Int(zoom, 100), 25, 200));
        int64_t row = 0, col = 0;
        const char* top = Attr(attrs, "topLeftCell");
        if (top && ParseCellName(top, row, col) && row < kLastRow) {
            sheet_->topRow = int32_t(row);
            sheet_->leftColumn = int32_t(std::min<int64_t>(col, kLastColumn));
        }
    } else if (Is(name, "pane") && viewDepth_ > 0 && firstView_) {
        Pane(attrs);
    } else if (Is(name, "selection") && viewDepth_ > 0 && firstView_) {
        int64_t row = 0, col = 0;
        const char* active = Attr(attrs, "activeCell");
        if (!active || !ParseCellName(active, row, col) || row >= kLastRow) return;
        SheetSelection& sel = sheet_->selection;
        sel.active = PackedCell{uint16_t(row), uint16_t(std::min<int64_t>(col, kLastColumn))};
        sel.anchor = sel.moving = sel.active;
        std::string sqref = Attr(attrs, "sqref") ? Attr(attrs, "sqref") : "";
        sqref = sqref.substr(0, sqref.find(' '));
        const size_t colon = sqref.find(':');
        int64_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        if (colon != std::string::npos && ParseCellName(sqref.substr(0, colon).c_str(), r1, c1) &&
            ParseCellName(sqref.substr(colon + 1).c_str(), r2, c2) && r1 < kLastRow && r2 < kLastRow) {
            sel.anchor = PackedCell{uint16_t(r1), uint16_t(std::min<int64_t>(c1, kLastColumn))};
            sel.moving = PackedCell{uint16_t(r2), uint16_t(std::min<int64_t>(c2, kLastColumn))};
        }
        NormalizeSelection(sel);
    } else if (Is(name, "sheetProtection")) {
        sheet_->protectedFlag = Flag(Attr(attrs, "sheet"), false) ? 1 : 0;
    } else if (Is(name, "mergeCell")) {
        ++r_.notes_.mergedRanges;
    } else if (Is(name, "hyperlink")) {
        ++r_.notes_.hyperlinks;
    }
}

// A frozen pane: the columns and rows from the view's top left cell to the
// split stay put, as the .xls reader takes PANE.
void SheetHandler::Pane(const char** attrs) {
    const char* state = Attr(attrs, "state");
    if (!state || (std::strcmp(state, "frozen") != 0 && std::strcmp(state, "frozenSplit") != 0)) return;
    const int64_t x = int64_t(DoubleOr(Attr(attrs, "xSplit"), 0)), y = int64_t(DoubleOr(Attr(attrs, "ySplit"), 0));
    int64_t row = 0, col = 0;
    const char* topLeft = Attr(attrs, "topLeftCell");
    const bool hasTopLeft = topLeft && ParseCellName(topLeft, row, col);
    Worksheet& sheet = *sheet_;
    if (x > 0 && x <= kLastColumn) {
        sheet.firstFrozenColumn = int16_t(sheet.leftColumn);
        sheet.lastFrozenColumn = int16_t(std::min<int64_t>(x + sheet.leftColumn - 1, kLastColumn - 1));
        sheet.columnsFrozen = 1;
        sheet.leftColumn = int32_t(
            std::max<int64_t>(hasTopLeft ? std::min<int64_t>(col, kLastColumn) : 0, sheet.lastFrozenColumn + 1));
    }
    if (y > 0 && y <= kLastRow) {
        sheet.firstFrozenRow = int16_t(sheet.topRow);
        sheet.lastFrozenRow = int16_t(std::min<int64_t>(y + sheet.topRow - 1, kLastRow - 1));
        sheet.rowsFrozen = 1;
        sheet.topRow =
            int32_t(std::max<int64_t>(hasTopLeft ? std::min<int64_t>(row, kLastRow) : 0, sheet.lastFrozenRow + 1));
    }
}

void SheetHandler::End(std::string_view name) {
    EndElement(name);
    WantText(in_ != In::None);
}

void SheetHandler::EndElement(std::string_view name) {
    if (inCell_) {
        if (Is(name, "c")) {
            inCell_ = false;
            CellEnd();
        } else if (Is(name, "v") || Is(name, "f") || (Is(name, "is") && in_ == In::Inline)) {
            in_ = In::None;
        } else if (in_ == In::Inline) {
            inline_.End(name);
        }
        return;
    }
    if (Is(name, "sheetView") && viewDepth_ > 0) {
        --viewDepth_;
        firstView_ = false;
    }
}

void SheetHandler::Text(const char* s, int n) {
    switch (in_) {
        case In::Value: value_.Add(s, n); break;
        case In::Formula: formula_.Add(s, n); break;
        case In::Inline: inline_.Text(s, n); break;
        default: break;
    }
}

// The value the file stored for the cell (a formula's cached result);
// false for none.
bool SheetHandler::CachedValue(CellValue& out) {
    const std::string_view t = type_;
    if (Is(t, "inlineStr") || (Is(t, "str") && !hasInline_) || (hasInline_ && !hasFormula_)) {
        const TextBuffer& b = hasInline_ ? inline_.text : value_;
        std::u16string text = XlsxText(b.bytes);
        r_.NoteText(b.whole > b.limit ? size_t(kCellTextLimit) + 1 : text.size());
        if (text.size() > size_t(kCellTextLimit)) text.resize(kCellTextLimit);
        if (!hasInline_ && value_.whole == 0 && t != "str") return false;
        SetTextValue(out, text.c_str());
        return true;
    }
    if (value_.whole == 0) return false;
    const std::string& v = value_.bytes;
    if (Is(t, "s")) {
        const int64_t index = Int(v.c_str(), -1);
        if (index < 0 || size_t(index) >= r_.sstIds_.size()) return false;
        r_.NoteText(r_.sstLengths_[size_t(index)]);
        out.SetTextId(PoolAddRef(CurrentSession().stringPool, r_.sstIds_[size_t(index)]));
        return true;
    }
    if (Is(t, "b")) {
        out.SetBool(v != "0" && v != "false" && v != "FALSE");
        return true;
    }
    if (Is(t, "e")) {
        const int32_t code = XlsxErrorCode(XlsxText(v));
        out.SetError(code >= 0 ? uint32_t(code) : kValueErrNA);
        return true;
    }
    if (Is(t, "d")) {
        double serial = 0;
        if (!IsoDateSerial(v, serial)) return false;
        out.SetDate(serial);
        return true;
    }
    double number = 0;
    if (!Double(v, number)) return false;
    if (StyleValueKind(r_.doc_, style_) == kValueDate) out.SetDate(r_.date1904_ ? number + k1904Offset : number);
    else out.SetNumber(number);
    return true;
}

// The cell's program: translated, or the shared error program. Shared
// formulas are translated once, at the cell that gives their text: our
// relative references are offsets from each cell, so one program serves
// every cell of the block.
uint32_t SheetHandler::Program(int row, int col, bool& translated) {
    translated = false;
    const CellPos origin{int16_t(row), int16_t(col), int16_t(sheet_->index)};
    const std::string_view type = fType_;
    if (type == "array" || type == "dataTable") return uint32_t(SharedErrorProgram());
    const bool sharedDefinition = type == "shared" && !fSi_.empty() && formula_.whole > 0;
    if (type == "shared" && !sharedDefinition) {
        auto it = shared_.find(fSi_);
        if (it == shared_.end() || !it->second.translated) return uint32_t(SharedErrorProgram());
        translated = true;
        PoolAddRef(CurrentSession().formulaPool, int32_t(it->second.program));
        return it->second.program;
    }
    uint32_t program = uint32_t(SharedErrorProgram());
    if (formula_.whole <= formula_.limit) {
        const int32_t filled = FilledProgram(row, col);
        if (filled >= 0) {
            program = uint32_t(filled);
        } else {
            r_.formulaNames_.sheet = fileIndex_;
            if (XlsxFormulaToPtgs(XlsxText(formula_.bytes), r_.formulaNames_, tokens_, &parts_))
                program = FormulaFromPtgs(origin, tokens_.data(), tokens_.size(), kBiff8, r_.doc_.codePage,
                                          &r_.sheetRefs_, r_.doc_.names->size, &r_.columnPrograms_);
            KeepFormula(row, col, program);
        }
    }
    translated = !IsSharedErrorProgram(int32_t(program));
    if (sharedDefinition && (shared_.size() < kGridCells || shared_.count(fSi_))) {
        auto& slot = shared_[fSi_];
        if (slot.translated) PoolRelease(CurrentSession().formulaPool, int32_t(slot.program));
        slot.program = program;
        slot.translated = translated;
        if (translated) PoolAddRef(CurrentSession().formulaPool, int32_t(program));
        // Cells of the block met before their definition.
        for (auto w = waiting_.begin(); translated && w != waiting_.end();) {
            if (w->si != fSi_) {
                ++w;
                continue;
            }
            CellRecord* cell = SheetGetCell(*sheet_, w->col, w->row);
            if (cell) {
                FormulaRec* rec = EngineNew<FormulaRec>();
                if (!rec) {
                    SetAppError(kErrOutOfMemory);
                    break;
                }
                rec->origin = CellPos{int16_t(w->row), int16_t(w->col), int16_t(sheet_->index)};
                rec->program = program;
                PoolAddRef(CurrentSession().formulaPool, int32_t(program));
                CopyValue(cell->value, rec->result);
                CellRecord kept;
                kept.style = cell->style;
                kept.value.SetFormula(rec);
                SheetPutCell(*sheet_, w->col, w->row, kept, true);
            }
            w = waiting_.erase(w);
        }
    }
    return program;
}

// The program of the formula text when it is the column's last one moved
// to this cell: the same tokens relative to the cell, so the program the
// translation would find again (ColumnPrograms), with a reference; else -1.
int32_t SheetHandler::FilledProgram(int row, int col) {
    const LastFormula& last = lastFormulas_[size_t(col)];
    if (!last.kept || !XlsxIsMovedText(last.text, last.parts, row - last.row, 0, formula_.bytes)) return -1;
    return r_.columnPrograms_.Reuse(col, last.code);
}

// Keeps a translated text for FilledProgram when its characters stand for
// themselves: ASCII (so its units are its bytes) without "_x" escapes.
void SheetHandler::KeepFormula(int row, int col, uint32_t program) {
    LastFormula& last = lastFormulas_[size_t(col)];
    last.kept = false;
    if (IsSharedErrorProgram(int32_t(program)) || !parts_.movable) return;
    for (char c : formula_.bytes)
        if ((c & 0x80) || c == '_') return;
    const auto* blob = static_cast<const uint8_t*>(PoolItem(CurrentSession().formulaPool, int32_t(program)));
    if (!blob) return;
    last.kept = true;
    last.text = formula_.bytes;
    last.parts = parts_;
    last.row = row;
    last.code.assign(CodeBlobCode(blob), CodeBlobCode(blob) + CodeBlobLength(blob));
}

void SheetHandler::StoreValue(int row, int col, const CellValue& value) {
    CellRecord cell;
    cell.value = value;
    cell.style = int16_t(style_);
    SheetPutCell(*sheet_, col, row, cell, true);
}

void SheetHandler::CellEnd() {
    if (!r_.InGrid(cellRow_, cellCol_)) return;
    const int row = int(cellRow_), col = int(cellCol_);
    CellValue cached;
    const bool hasValue = CachedValue(cached);
    if (!sheet_) {
        // The task sheet: its texts rebuild the tasks.
        if (hasValue && cached.Type() == kValueText) {
            const WCHAR* text = ValueText(cached);
            TaskSheetCell(r_.doc_, r_.tasks_, col, row, text ? text : u"");
        }
        if (hasValue) ReleaseValue(cached, false);
        return;
    }
    if (hasFormula_ && (formula_.whole > 0 || std::string_view(fType_) == "shared")) {
        bool translated = false;
        const uint32_t program = Program(row, col, translated);
        if (translated) {
            FormulaRec* rec = EngineNew<FormulaRec>();
            if (!rec) {
                SetAppError(kErrOutOfMemory);
                PoolRelease(CurrentSession().formulaPool, int32_t(program));
                if (hasValue) ReleaseValue(cached, false);
                return;
            }
            rec->origin = CellPos{int16_t(row), int16_t(col), int16_t(sheet_->index)};
            rec->program = program;
            if (hasValue) rec->result = cached;
            CellValue v;
            v.SetFormula(rec);
            StoreValue(row, col, v);
            return;
        }
        // Kept as the value the file stored; a cell of a shared formula not
        // yet defined may still get it.
        if (fType_ == "shared" && formula_.whole == 0 && shared_.find(fSi_) == shared_.end() &&
            waiting_.size() < kGridCells)
            waiting_.push_back({row, col, fSi_});
        else ++r_.notes_.formulasAsValues;
    }
    if (hasValue) StoreValue(row, col, cached);
    else if (style_ != 0) StoreValue(row, col, CellValue::Empty());
}

void SheetHandler::Finish() { r_.notes_.formulasAsValues += int32_t(waiting_.size()); }

// ---- The reading -----------------------------------------------------------------------

void Reader::Styles(const std::string& part) {
    StylesHandler handler(doc_, formats_, theme_);
    if (!part.empty() && package_.Has(part)) ParseXml(package_, part, handler);
    if (AppErrorPending()) return;
    handler.Finish();
    if (doc_.fonts.size == 0) {
        FontRec f;
        InitFontRec(f);
        SetFontFace(f, u"Calibri");
        f.height = 220;
        f.weight = 400;
        f.color = kAutomaticColor;
        if (!RecordArraySetAtGrow(doc_.fonts, 0, f)) SetAppError(kErrOutOfMemory);
    }
    for (const CellStyle& s : handler.Styles())
        if (!StyleArraySetAtGrow(doc_.styles, doc_.styles.size, s)) SetAppError(kErrOutOfMemory);
    if (doc_.styles.size == 0) {
        CellStyle s;
        InitCellStyle(s);
        SetStylePatternColor(s, 64);
        SetStyleBackgroundColor(s, 65);
        SetStylePattern(s, 0);
        if (!StyleArraySetAtGrow(doc_.styles, 0, s)) SetAppError(kErrOutOfMemory);
    }
}

// Names are translated once every sheet and name is known: a name may use
// names defined after it. One that cannot be translated keeps its text
// alone, and so does every name that calls it; the formulas that use such
// names keep their values.
void Reader::Names() {
    std::vector<bool>& untranslated = sheetRefs_.untranslatedNames;
    untranslated.assign(size_t(doc_.names->size), false);
    ProgramLimits limits;
    limits.kind = ProgramKind::Name;
    limits.nameCount = doc_.names->size;
    std::vector<uint8_t> tokens;
    for (size_t i = 0; i < names_.size() && int32_t(i) < doc_.names->size; ++i) {
        formulaNames_.sheet = names_[i].localSheet;
        uint8_t* program = nullptr;
        if (!names_[i].text.empty() && XlsxFormulaToPtgs(XlsxText(names_[i].text), formulaNames_, tokens))
            program = PtgsToCode(CellPos{0, 0, 0}, tokens.data(), tokens.size(), kBiff8, doc_.codePage, &sheetRefs_);
        if (program && !ValidateProgram(CodeBlobCode(program), CodeBlobLength(program), limits)) {
            FreeCodeBlob(program);
            program = nullptr;
        }
        (*doc_.names)[int32_t(i)].program = program;
        if (!program) untranslated[i] = true;
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (int32_t i = 0; i < doc_.names->size; ++i) {
            const uint8_t* program = (*doc_.names)[i].program;
            if (!program || untranslated[size_t(i)]) continue;
            ForEachToken(CodeBlobCode(program), CodeBlobLength(program), [&](uint32_t pos, uint8_t op) {
                if (op != kOpName) return true;
                const uint16_t called = le::ReadU16(CodeBlobCode(program) + pos + 1);
                if (called < untranslated.size() && untranslated[called]) {
                    untranslated[size_t(i)] = true;
                    changed = true;
                    return false;
                }
                return true;
            });
        }
    }
    TakePrintAreas(doc_);
}

void Reader::Run() {
    SharedErrorProgram();
    AddDefaultNumberFormats(doc_);
    StartExcelFormatMap(formats_);

    std::map<std::string, Relationship> rootRels;
    if (!ReadRelationships(package_, "", rootRels)) return;
    std::string workbookPart;
    for (const auto& [id, rel] : rootRels)
        if (rel.type == "officeDocument" && !rel.external) workbookPart = rel.target;
    if (workbookPart.empty()) workbookPart = "xl/workbook.xml";
    if (!package_.Has(workbookPart)) {
        SetAppError(kErrNotXlsxFile);
        return;
    }
    WorkbookHandler book;
    if (!ParseXml(package_, workbookPart, book)) return;
    std::map<std::string, Relationship> rels;
    if (!ReadRelationships(package_, workbookPart, rels)) return;
    date1904_ = book.date1904;
    doc_.protectedFlag = book.protectedStructure ? 1 : 0;

    std::string stylesPart, stringsPart, themePart;
    for (const auto& [id, rel] : rels) {
        if (rel.external) continue;
        if (rel.type == "styles") stylesPart = rel.target;
        else if (rel.type == "sharedStrings") stringsPart = rel.target;
        else if (rel.type == "theme") themePart = rel.target;
    }
    if (!themePart.empty() && package_.Has(themePart)) {
        ThemeHandler theme(theme_);
        if (!ParseXml(package_, themePart, theme)) return;
    }
    Styles(stylesPart);
    if (AppErrorPending()) return;

    // Sheets, in the workbook's order; only worksheets become ours.
    struct Planned {
        Worksheet* sheet;  // null: the task sheet
        std::string part;
        int32_t fileIndex;
    };
    std::vector<Planned> planned;
    std::vector<std::string> partsSeen;
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        const SheetEntry& s = book.sheets[i];
        formulaNames_.sheets.push_back(s.name);
        sheetRefs_.sheetIndex.push_back(-1);
        auto rel = rels.find(s.relId);
        if (rel == rels.end() || rel->second.external) {
            SetAppError(kErrNotXlsxFile);
            return;
        }
        if (rel->second.type != "worksheet") continue;  // charts, dialogs, macros
        const std::string& part = rel->second.target;
        if (!package_.Has(part) || std::count(partsSeen.begin(), partsSeen.end(), PartKey(part))) {
            SetAppError(kErrNotXlsxFile);
            return;
        }
        partsSeen.push_back(PartKey(part));
        for (size_t k = 0; k < i; ++k)
            if (_wcsicmp(book.sheets[k].name.c_str(), s.name.c_str()) == 0) {
                SetAppError(kErrNotXlsxFile);
                return;
            }
        if (s.name == kTaskSheetName) {
            planned.push_back({nullptr, part, int32_t(i)});
            continue;
        }
        Worksheet* sheet = AddFileSheet(doc_, s.name);
        if (!sheet) return;
        sheetRefs_.sheetIndex.back() = sheet->index;
        planned.push_back({sheet, part, int32_t(i)});
    }
    if (doc_.sheets.size == 0) {
        SetAppError(kErrNotXlsxFile);
        return;
    }

    // Defined names: appended first, translated once all are known. A name
    // of one sheet keeps that sheet as its scope (a sheet we do not have, or
    // none, leaves it seen by no formula); a built-in name is kept as its
    // code, and one we have no code for is left out.
    for (NameEntry& n : book.names) {
        std::u16string text = n.name;
        std::u16string stored = text;
        if (text.rfind(u"_xlnm.", 0) == 0) {
            text = text.substr(6);
            const int code = BuiltInNameCode(text);
            if (code < 0 || !BuiltInNameKept(char16_t(code))) continue;
            stored.assign(1, char16_t(code));
        }
        DefinedName entry;
        entry.sheet = n.localSheet < 0 ? kWorkbookScope : kNoScope;
        if (n.localSheet >= 0 && size_t(n.localSheet) < sheetRefs_.sheetIndex.size() &&
            sheetRefs_.sheetIndex[size_t(n.localSheet)] >= 0)
            entry.sheet = sheetRefs_.sheetIndex[size_t(n.localSheet)];
        entry.name = StrDup(stored.empty() ? u"_" : stored.c_str());
        if (!entry.name || !NameArraySetAtGrow(*doc_.names, doc_.names->size, entry)) {
            FreeNameEntry(*doc_.session, entry);
            SetAppError(kErrOutOfMemory);
            return;
        }
        n.name = text;
        names_.push_back(n);
    }
    formulaNames_.refs = &sheetRefs_;
    formulaNames_.findName = [this](std::u16string_view name, int32_t sheet) -> int32_t {
        int32_t global = -1;
        for (size_t i = 0; i < names_.size(); ++i) {
            if (names_[i].name.size() != name.size() ||
                _wcsicmp(names_[i].name.c_str(), std::u16string(name).c_str()) != 0)
                continue;
            if (names_[i].localSheet == sheet) return int32_t(i);
            if (names_[i].localSheet < 0 && global < 0) global = int32_t(i);
        }
        return global;
    };
    Names();

    if (!stringsPart.empty() && package_.Has(stringsPart)) {
        SharedStringsHandler strings(sstIds_, sstLengths_);
        if (!ParseXml(package_, stringsPart, strings)) return;
    }

    for (const Planned& p : planned) {
        SheetHandler handler(*this, p.sheet, p.fileIndex);
        if (!p.sheet) tasks_ = TaskSheetState();
        if (!ScanXml(package_, p.part, handler)) return;
        handler.Finish();
        if (!p.sheet) TaskSheetFinish(doc_, tasks_);
    }
    int32_t active = book.activeTab >= 0 && size_t(book.activeTab) < sheetRefs_.sheetIndex.size()
                         ? sheetRefs_.sheetIndex[size_t(book.activeTab)]
                         : 0;
    WorkbookSetActiveSheet(doc_, WorkbookSheet(doc_, active >= 0 ? active : 0));
}

// An encrypted workbook is a compound file holding the package enciphered.
bool IsCompoundFile(const uint8_t* data, size_t size) {
    static constexpr uint8_t kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

}  // namespace

void LoadXlsxBytes(WorkbookDoc& doc, const uint8_t* data, size_t size, XlsReadNotes* notes) {
    XlsReadNotes ignored;
    if (IsCompoundFile(data, size)) {
        SetAppError(kErrPasswordProtected);
        return;
    }
    Package package;
    if (!package.Open(data, size)) return;
    Reader reader(doc, package, notes ? *notes : ignored);
    reader.Run();
}

void WorkbookOpenXlsx(WorkbookDoc& doc, const WCHAR* path, XlsReadNotes* notes) {
    HANDLE h = OpenFileForReading(path);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD high = 0;
    const DWORD size = GetFileSize(h, &high);
    std::vector<uint8_t> data;
    bool ok = high == 0 && size != INVALID_FILE_SIZE && size <= kXlsxFileMax;
    if (ok) {
        data.resize(size);
        DWORD got = 0;
        ok = size == 0 || (ReadFile(h, data.data(), size, &got, nullptr) && got == size);
        if (!ok) SetAppError(kErrFileRead);
    } else {
        SetAppError(kErrXlsxTooLarge);
    }
    CloseHandle(h);
    if (!ok) return;
    // A compound file named .xlsx: an encrypted workbook, or an Excel 97
    // workbook under the newer name.
    if (IsCompoundFile(data.data(), data.size())) {
        IStorage* storage = nullptr;
        bool encrypted = false;
        if (SUCCEEDED(StgOpenStorage(path, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage))) {
            IStream* stream = nullptr;
            if (SUCCEEDED(
                    storage->OpenStream(u"EncryptedPackage", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) {
                encrypted = true;
                stream->Release();
            }
            storage->Release();
        }
        if (encrypted) SetAppError(kErrPasswordProtected);
        else WorkbookOpenXls(doc, path, notes);
        return;
    }
    LoadXlsxBytes(doc, data.data(), data.size(), notes);
}
