// The shared strings part.
#include "fileio/xlsx/sharedstrings.h"

#include <algorithm>

#include "engine/model/apperror.h"
#include "engine/model/pool.h"
#include "engine/model/session.h"
#include "fileio/xlsx/package.h"

namespace xlsx {

namespace {

class SharedStringsHandler : public XmlHandler {
public:
    SharedStringsHandler(Pool& pool, std::vector<int32_t>& ids, std::vector<uint32_t>& lengths)
        : pool_(pool), ids_(ids), lengths_(lengths) {}
    void Start(std::string_view name, const char**) override {
        // Each item starts its rich text afresh, and elements are fed to it only inside an item.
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
        // Items past kGridCells record the error and are dropped.
        if (ids_.size() >= kGridCells) {
            SetAppError(kErrXlsxTooLarge);
            return;
        }
        std::u16string text = XlsxText(rich_.text.bytes);
        // The length before cutting: when the buffer held back bytes past its limit,
        // kCellTextLimit + 1 is recorded, so a text cut to fit is known as cut even if what was
        // kept is short.
        const uint32_t whole = uint32_t(
            std::max(text.size(), rich_.text.whole > rich_.text.limit ? size_t(kCellTextLimit) + 1 : text.size()));
        if (text.size() > size_t(kCellTextLimit)) text.resize(kCellTextLimit);
        // The table holds a reference while the file is read.
        const int32_t id = PoolAdd(pool_, text.c_str(), uint32_t((text.size() + 1) * sizeof(char16_t)), 1);
        // ids and lengths are pushed only together, so both stay the same length.
        if (id < 0) return;
        ids_.push_back(id);
        lengths_.push_back(whole);
    }
    void Text(const char* s, int n) override {
        // Text outside an item is ignored.
        if (in_) rich_.Text(s, n);
    }

private:
    Pool& pool_;
    std::vector<int32_t>& ids_;
    std::vector<uint32_t>& lengths_;
    RichText rich_;
    bool in_ = false;
};

}  // namespace

bool ReadSharedStrings(Package& package, const std::string& part, Pool& pool, std::vector<int32_t>& ids,
                       std::vector<uint32_t>& lengths) {
    SharedStringsHandler strings(pool, ids, lengths);
    return ParseXml(package, part, strings);
}

}  // namespace xlsx
