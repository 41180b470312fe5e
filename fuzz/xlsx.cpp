// The .xlsx reader on a whole file: the bytes are written to an ".xlsx" file
// and opened as the Open command does (the zip package, its XML parts), over
// a workbook that is already open. A workbook that opens is recalculated, so
// the translated formulas run.
//
// Mutated zip data rarely survives the archive's checksums, so an input that
// begins with "parts\n" is taken as the parts themselves and zipped here
// first: "--- NAME\n" lines start each part, the lines up to the next such
// line its content. The XML readers are fuzzed through those, the package
// layer through the others.
#include <string>
#include <string_view>
#include <vector>

#include "fileio/tests/xlsx_package.h"
#include "fuzz/fuzz.h"

namespace {

std::vector<uint8_t> ZipOfParts(std::string_view text) {
    XlsxParts parts;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (line.substr(0, 4) == "--- ") parts.push_back({std::string(line.substr(4)), ""});
        else if (!parts.empty()) parts.back().second.append(line).append("\n");
        at = end + 1;
    }
    return ZipParts(parts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    constexpr std::string_view kParts = "parts\n";
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.substr(0, kParts.size()) == kParts) {
        const std::vector<uint8_t> zipped = ZipOfParts(text.substr(kParts.size()));
        fuzz::WriteDeviceFile(u"\\fuzz.xlsx", zipped.data(), zipped.size());
    } else {
        fuzz::WriteDeviceFile(u"\\fuzz.xlsx", data, size);
    }
    fuzz::OpenOverWorkbook(u"\\fuzz.xlsx", true);
    return 0;
}
