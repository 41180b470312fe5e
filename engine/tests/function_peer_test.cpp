// The worksheet functions against a free desktop spreadsheet: the formulas
// and the peer's values in data/function_peer.tsv (made by
// data/function_peer.py) are typed into a sheet here and compared, numbers
// to 14 significant digits.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formula_fixture.h"

namespace {

// One check row: the cell to fill, the formula text, and the peer's value as written in the file.
struct PeerCheck {
    std::string cell;
    std::string formula;
    std::string value;
};

// The error values by the peer's names.
uint32_t PeerErrorCode(const std::string& name) {
    if (name == "#DIV/0!") return kValueErrDiv0;
    if (name == "#VALUE!") return kValueErrValue;
    if (name == "#REF!") return kValueErrRef;
    if (name == "#NAME?") return kValueErrName;
    if (name == "#NUM!") return kValueErrNum;
    if (name == "#N/A") return kValueErrNA;
    // A name not in this list gets 0xFFFF instead of one of the codes above.
    return 0xFFFF;
}

// std::getline drops a trailing empty field, so one is added back: a line of check, a cell, a
// formula and a final tab still yields four fields, the last one empty.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) out.push_back(field);
    if (!line.empty() && line.back() == '\t') out.push_back("");
    return out;
}

// What a result looks like in the peer's raw output.
std::string Describe(const CellValue& v) {
    switch (v.Type()) {
        case kValueEmpty: return "(empty)";
        case kValueBool: return v.Bool() ? "TRUE" : "FALSE";
        case kValueError: return "error " + std::to_string(v.ErrorCode());
        case kValueText: return "text " + Utf16ToUtf8(ValueText(v));
        case kValueNumber:
        case kValueDate: {
            char buffer[64];
            // %.17g prints enough digits to reproduce the double exactly, so the failure message
            // shows the precise value.
            std::snprintf(buffer, sizeof buffer, "%.17g", v.Number());
            return buffer;
        }
        default: return "type " + std::to_string(int(v.Type()));
    }
}

bool Matches(const CellValue& v, const std::string& peer) {
    // The peer writes an empty text as nothing.
    if (peer.empty()) return v.IsEmpty() || (v.Type() == kValueText && ValueText(v)[0] == 0);
    // The checks run in order: empty, booleans, errors, then numbers, and anything else is
    // compared as text.
    if (peer == "TRUE" || peer == "FALSE") return v.Type() == kValueBool && v.Bool() == (peer == "TRUE");
    if (peer[0] == '#') return v.Type() == kValueError && v.ErrorCode() == PeerErrorCode(peer);
    char* end = nullptr;
    const double x = std::strtod(peer.c_str(), &end);
    // The number branch is taken only when strtod consumes the whole field; a value like 12abc
    // falls through to the text comparison.
    if (end && *end == 0) {
        if (v.Type() != kValueNumber && v.Type() != kValueDate) return false;
        const double y = v.Number();
        // Relative tolerance of 1e-14 of the larger magnitude: for 100 against 100.0000000000005
        // the difference is 5e-13 and the bound 1e-12, so they match. Zero matches only an exact
        // zero.
        return std::fabs(x - y) <= 1e-14 * std::fmax(std::fabs(x), std::fabs(y));
    }
    return v.Type() == kValueText && Utf16ToUtf8(ValueText(v)) == peer;
}

using FunctionPeerTest = FormulaEvalTest;

TEST_F(FunctionPeerTest, ResultsAgreeWithThePeer) {
    std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/engine/tests/data/function_peer.tsv");
    ASSERT_TRUE(in) << "function_peer.tsv missing";
    std::vector<PeerCheck> checks;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f = Fields(line);
        ASSERT_GE(f.size(), 3u) << line;
        // Data rows fill constant cells at once; check rows are only collected, and any other kind
        // of row fails the test.
        if (f[0] == "data") Enter(f[1].c_str(), Utf8ToUtf16(f[2]).c_str());
        else if (f[0] == "check" && f.size() >= 4) checks.push_back({f[1], f[2], f[3]});
        else FAIL() << line;
    }
    // Every formula is entered before the single Recalc, so data rows anywhere in the file are in
    // place and formulas may refer to each other's cells.
    for (const PeerCheck& c : checks) Enter(c.cell.c_str(), Utf8ToUtf16(c.formula).c_str());
    Recalc();
    // Guards against a file that was truncated or whose rows were all skipped.
    EXPECT_GT(checks.size(), 300u);
    for (const PeerCheck& c : checks) {
        const CellValue& v = At(c.cell.c_str());
        EXPECT_TRUE(Matches(v, c.value)) << c.cell << " " << c.formula << ": peer " << c.value << ", here "
                                         << Describe(v);
    }
}

}  // namespace
