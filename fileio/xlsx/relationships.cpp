// Relationship parts: one handler for every _rels part of the package.
#include "fileio/xlsx/relationships.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/model/apperror.h"
#include "fileio/xlsx/package.h"
#include "fileio/xlsx/xmlgate.h"

namespace xlsx {

namespace {

// The folder of a part, with its trailing slash, for relative targets: "xl/workbook.xml" gives
// "xl/", and a name without a slash gives "".
std::string FolderOf(const std::string& part) {
    size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship's target resolved against the folder of its source part,
// as names only: "." and ".." are taken apart as texts, never as paths.
std::string ResolveTarget(const std::string& folder, std::string_view target) {
    // Percent escapes are decoded before the path is split, so an escaped slash or dot separates
    // or steps like a written one. A '%' without two hex digits after it is kept as it is.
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
    // A leading slash or backslash names a part from the package's root; any other target is
    // appended to the source's folder.
    std::string path = !decoded.empty() && (decoded[0] == '/' || decoded[0] == '\\') ? decoded : folder + decoded;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::vector<std::string> parts;
    size_t start = 0;
    // Looping while start <= size lets the last segment after the final slash be taken too. Empty
    // and "." segments are dropped, and ".." never climbs above the root: "xl/worksheets/" with
    // "../../../a.xml" gives "a.xml".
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
    // Joined with no leading slash, in the form PartKey gives a name.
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
        // Only what follows the type's last '/' is kept; a type with no slash is kept whole.
        r.type = std::string(t.substr(t.rfind('/') == std::string_view::npos ? 0 : t.rfind('/') + 1));
        const char* mode = Attr(attrs, "TargetMode");
        r.external = mode && std::strcmp(mode, "External") == 0;
        // External targets are kept as written, not resolved against the folder.
        r.target = r.external ? std::string(target) : ResolveTarget(folder_, target);
        // Relationships past kTableMax record the error and are skipped. emplace keeps the first
        // of two with one id.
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

}  // namespace

bool ReadRelationships(Package& package, const std::string& part, std::map<std::string, Relationship>& rels) {
    const std::string folder = FolderOf(part);
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the package's own "" gives
    // "_rels/.rels".
    const std::string relsPart = folder + "_rels/" + part.substr(folder.size()) + ".rels";
    // A part without a relationship part is no error: `rels` is left as it was.
    if (!package.Has(relsPart)) return true;
    RelsHandler handler(folder, rels);
    return ParseXml(package, relsPart, handler);
}

}  // namespace xlsx
