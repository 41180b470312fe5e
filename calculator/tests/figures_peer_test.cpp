// FormatByFigures and the history's answer line against Python's '%.*f' and
// '%.*e' with the range rule, for a few thousand values: around 1e-15 and
// 999999999999999 by single ulps, halves at every Figures, negative zero.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "calculator/view/parts/answer_format.h"
#include "platform/base/text.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"

namespace {

namespace fs = std::filesystem;

// Steps 40 ulps toward zero from each edge and sign, then records 80 neighbours outward. Each
// range boundary, 1e-15 and 999999999999999, thus sits in the middle, from 40 ulps inside to 39
// outside.
std::vector<double> PeerValues() {
    std::vector<double> values{0.0, -0.0, 1, -1, 5, 1e20, -1e20, 1e-20, 12.5, 0.5, 1.5, 2.5, 1e300, 5e-324};
    for (double edge : {1e-15, 999999999999999.0}) {
        for (double sign : {1.0, -1.0}) {
            double v = sign * edge;
            for (int i = 0; i < 40; ++i) v = std::nextafter(v, 0.0);
            for (int i = 0; i < 80; ++i, v = std::nextafter(v, sign * INFINITY)) values.push_back(v);
        }
    }
    // (k + 0.5) * 10^-figures lands half a unit past the last shown place, e.g. figures 1 and k 2
    // give 0.25, which Python's '%.1f' prints as "0.2".
    for (int figures : {1, 3, 5, 7, 9}) {  // halves at the last place shown
        const double unit = std::pow(10.0, -figures);
        for (int k = -300; k <= 300; ++k) values.push_back((k + 0.5) * unit);
    }
    for (int e = -30; e <= 30; ++e) values.push_back(1.2345678912345 * std::pow(10.0, e));
    return values;
}

TEST(FiguresPeer, AgreesWithPythonPrintf) {
    device::ScopedTempDevice dev;
    if (std::system("python3 -c 'pass' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is missing";
    const fs::path data = dev.dir() / "answers.txt";
    {
        std::ofstream out(data);
        int n = 0;
        for (double v : PeerValues()) {
            // n numbers the lines and is the index given to HistoryAnswerLine, whose text must
            // read "ANS n : " followed by the same digits.
            for (int figures : {1, 3, 5, 7, 9}) {
                ++n;
                char hex[64];
                // %a writes the exact bits, so float.fromhex rebuilds the same double, -0.0
                // included.
                std::snprintf(hex, sizeof hex, "%a", v);
                out << hex << '\t' << figures << '\t' << Utf16ToUtf8(FormatByFigures(v, figures)) << '\t'
                    << Utf16ToUtf8(HistoryAnswerLine(n, v, figures)) << '\t' << n << '\n';
            }
        }
    }
    const fs::path script = dev.dir() / "peer.py";
    std::ofstream(script) << R"(import sys
bad = 0
for line in open(sys.argv[1]):
    h, f, ours, ans, n = line.rstrip('\n').split('\t')
    v, f = float.fromhex(h), int(f)
    fixed = -999999999999999 <= v <= 999999999999999 and (v == 0 or abs(v) >= 1e-15)
    want = ('%.*f' if fixed else '%.*e') % (f, v)
    if ours != want or ans != 'ANS %s : %s' % (n, want):
        bad += 1
        if bad < 10: print('mismatch', h, f, repr(ours), repr(want), repr(ans))
print('bad', bad)
)";
    const device::ChildResult r = device::RunChild({"python3", script.string(), data.string()});
    // The exit status is checked too, so an exception in the script fails the test even without a
    // "bad" line.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("bad 0\n"), std::string::npos) << r.out;
}

}  // namespace
