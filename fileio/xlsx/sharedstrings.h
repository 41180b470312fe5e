// The shared strings part of an .xlsx workbook: its texts put into the
// string pool once, for the cells that name them by index; and the rich
// text of a string item, which inline strings of cells share.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/xlsx/xmlgate.h"

struct Pool;

namespace xlsx {

class Package;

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

// Reads the shared strings part into `pool`: per item, its pool id (a
// reference held while the file is read; the caller releases them) and its length before
// it was cut to a cell's limit. Errors are recorded; false then.
bool ReadSharedStrings(Package& package, const std::string& part, Pool& pool, std::vector<int32_t>& ids,
                       std::vector<uint32_t>& lengths);

}  // namespace xlsx
