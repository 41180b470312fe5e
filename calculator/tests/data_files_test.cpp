// The data files: byte fixtures for the reader, sections and items; the
// default files; and the temperature formulas, digit grouping and unit
// factors against Python.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "calculator/data/data_files.h"
#include "calculator/engine/expr_evaluator.h"
#include "calculator/tests/numora_fixture.h"
#include "calculator/data/conversion.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/testing_child.h"

namespace numora_test {
namespace {

namespace fs = std::filesystem;
using data_files::ExtractSection;
using data_files::SplitItems;

// Turns each UTF-16 code unit into two bytes, low byte first, which is the little-endian form
// ReadDataFile decodes in the reader test; u'A' (0x0041) becomes "A\0".
std::string Le(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += std::string{char(c & 0xFF), char(c >> 8)};
    return out;
}

// The host folder behind the device path \Program Files\Numora\Data, so bytes put here are what
// ReadDataFile sees under that path, and UnitData.txt from the default install is looked for here
// too.
fs::path DataFolder() { return device::HostPath(u"\\Program Files\\Numora\\Data"); }

void PutBytes(const char* name, const std::string& bytes) {
    // The folder is made first because std::ofstream does not create directories and fails without
    // a word when one is missing.
    fs::create_directories(DataFolder());
    // Binary mode writes the bytes as given, with no line-end translation, which the zero-byte and
    // odd-length fixtures rely on.
    std::ofstream(DataFolder() / name, std::ios::binary) << bytes;
}

// Sections may come in any order, and the first opening marker of a name wins. Text after a marker
// on its line is skipped, and a section needs both a line feed after its marker and a closing
// marker.
TEST(DataFiles, SectionsInAnyOrderTheFirstMarkerCounts) {
    const std::u16string text =
        u"x\r\n%%B%%\r\nb : 2\r\n%%End B%%\r\n%%A%% tail\r\na : 1\r\n%%End A%%\r\n%%A%%\r\nz : 9\r\n%%End A%%\r\n";
    // The first %%A%% line carries " tail"; the body starts after its line feed and ends at the
    // first %%End A%%, so the later A section with z : 9 is never read.
    EXPECT_EQ(ExtractSection(text, u"A").value_or(u"<none>"), u"a : 1\r\n");
    EXPECT_EQ(ExtractSection(text, u"B").value_or(u"<none>"), u"b : 2\r\n");
    EXPECT_FALSE(ExtractSection(text, u"C"));
    EXPECT_FALSE(ExtractSection(u"%%A%%", u"A"));                  // no line feed
    EXPECT_FALSE(ExtractSection(u"%%A%%\r\na : 1\r\n", u"A"));     // no closing marker
    EXPECT_FALSE(ExtractSection(u"%%A%%\nFALSE%%End A%%", u"A"));  // "FALSE" reads as missing
}

// Each case pairs a body with the items it must split into. The name is the text before the colon
// less one character and the value is everything after it. A line with no colon gives an empty
// name and the whole line as value.
TEST(DataFiles, ItemsSplitAtLinesAndColons) {
    struct {
        const char16_t* body;
        std::vector<std::pair<std::u16string, std::u16string>> items;
    } cases[] = {
        {u"Meter : 1\r\nInch : 1/0.0254\r\n", {{u"Meter", u" 1"}, {u"Inch", u" 1/0.0254"}}},
        {u"Meter: 1\r\n", {{u"Mete", u" 1"}}},  // the colon right after the name costs a character
        {u"\r\n\r\nEuro : 1.1\r\n", {{u"", u""}, {u"", u""}, {u"Euro", u" 1.1"}}},
        {u"a : 1\r\n\r\n", {{u"a", u" 1"}}},  // the currency writer's blank line ends the list
        {u"no colon\r\n", {{u"", u"no colon"}}},
        {u"a : 1\r\nlast : 2", {{u"a", u" 1"}, {u"last", u" 2"}}},  // a last line without a line feed
        {u"a : 1\r\nxy", {{u"a", u" 1"}}},
    };
    for (const auto& c : cases) {
        const std::vector<data_files::Item> items = SplitItems(c.body);
        // The count is asserted before the index loop so a shorter result is never indexed; the
        // body is printed as UTF-8 to name the failing case.
        ASSERT_EQ(items.size(), c.items.size()) << U8(c.body);
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].name, c.items[i].first) << U8(c.body);
            EXPECT_EQ(items[i].value, c.items[i].second) << U8(c.body);
        }
    }
}

// ReadDataFile keeps a leading U+FEFF, stops at the first zero code unit and reads an odd trailing
// byte as a character of its own. It returns nothing for a file that is too big or absent.
TEST(DataFiles, ReaderKeepsTheMarkCutsAtZeroAndRefusesHugeFiles) {
    device::ScopedTempDevice dev;
    // The two zero bytes make one zero code unit, so "rest" after it is dropped.
    PutBytes("a.txt", Le(u"\uFEFF%%A%%\r\n") + std::string("\0\0", 2) + Le(u"rest"));
    EXPECT_EQ(data_files::ReadDataFile(u"\\Program Files\\Numora\\Data\\a.txt").value_or(u"<none>"),
              u"\uFEFF%%A%%\r\n");
    // Le(u"ab") + "c" is five bytes: 'a', 0, 'b', 0, 'c'; the lone last byte still yields 'c'.
    PutBytes("odd.txt", Le(u"ab") + "c");
    EXPECT_EQ(data_files::ReadDataFile(u"\\Program Files\\Numora\\Data\\odd.txt").value_or(u"<none>"), u"abc");
    // 1048578 bytes, two past 1 MiB; the result is empty rather than a cut text.
    PutBytes("huge.txt", std::string((1u << 20) + 2, 'a'));
    EXPECT_FALSE(data_files::ReadDataFile(u"\\Program Files\\Numora\\Data\\huge.txt"));
    EXPECT_FALSE(data_files::ReadDataFile(u"\\Program Files\\Numora\\Data\\none.txt"));
}

// Every unit section but temperature must hold 6 to 15 items, and its first item is the reference
// unit. Every unit, constant and currency value must go through the evaluator, and the localized
// copies must match the defaults.
TEST(DataFiles, DefaultsLoadAndEvaluate) {
    device::ScopedTempDevice dev;
    AfxSetResourceHandle(numoraResourceModule());
    data_files::InstallDefaultData();
    // value_or(u"") turns a failed read into empty text, so the section asserts below stop the
    // test instead of dereferencing an empty optional.
    const std::u16string units = data_files::ReadDataFile(data_files::kUnitDataFile).value_or(u"");
    const std::u16string data = data_files::ReadDataFile(data_files::kDataFile).value_or(u"");
    for (int c = 0; c < kUnitCategories; ++c) {
        // Temperature is left out here; its conversions are checked through ConvertTemperature in
        // the Python test below.
        if (c == kTemperatureCategory) continue;
        const auto body = ExtractSection(units, kUnitCategoryNames[c]);
        ASSERT_TRUE(body) << U8(kUnitCategoryNames[c]);
        const auto items = SplitItems(*body);
        EXPECT_GE(items.size(), 6u);
        EXPECT_LE(items.size(), 15u);
        // A value of " 1" marks the section's reference unit that the other factors are counted
        // against, like the size-1 entries of the Python table.
        EXPECT_EQ(items[0].value, u" 1") << U8(kUnitCategoryNames[c]);
        for (const auto& item : items) {
            CExprEvaluator ev;
            EXPECT_NO_THROW(ev.Evaluate(item.value, kAngleRadians)) << U8(item.name) << U8(item.value);
            EXPECT_LE(item.name.size(), 16u) << U8(item.name);  // fits the 100-pixel combos
        }
    }
    for (const char16_t* section : {u"PhysicsConst", u"ChemistryConst", u"MathConst", u"OthersConst", u"ExchNation"}) {
        const auto body = ExtractSection(data, section);
        ASSERT_TRUE(body) << U8(section);
        for (const auto& item : SplitItems(*body)) {
            CExprEvaluator ev;
            EXPECT_NO_THROW(ev.Evaluate(item.value, kAngleRadians)) << U8(item.name) << U8(item.value);
        }
    }
    // The loop above already asserted that ExchNation exists, so this dereference has a value; the
    // currency list must open with US Dollar.
    EXPECT_EQ(SplitItems(*ExtractSection(data, u"ExchNation"))[0].name, u"US Dollar");
    // The English copies equal the defaults; the Russian ones keep every
    // line's sections and values.
    auto read = [](const char16_t* name) {
        return data_files::ReadDataFile(std::u16string(data_files::kDataFolder) + u"\\" + name).value_or(u"<none>");
    };
    EXPECT_EQ(read(u"Data~0409.txt"), data);
    EXPECT_EQ(read(u"UnitData~0409.txt"), units);
    for (const auto& [english, russian] :
         {std::pair{data, read(u"Data~0419.txt")}, std::pair{units, read(u"UnitData~0419.txt")}}) {
        // Splits at each '\n' and keeps the '\r' on each piece; a text ending in '\n' adds no
        // empty last line, e.g. "a\r\nb\r\n" gives "a\r" and "b\r".
        auto lines = [](const std::u16string& t) {
            std::vector<std::u16string> out;
            for (size_t at = 0; at < t.size();) {
                size_t end = t.find(u'\n', at);
                if (end == std::u16string::npos) end = t.size();
                out.push_back(t.substr(at, end - at));
                at = end + 1;
            }
            return out;
        };
        const auto e = lines(english), r = lines(russian);
        ASSERT_EQ(e.size(), r.size());
        for (size_t i = 1; i < e.size(); ++i) {
            // Lines without " : ", such as markers, must be equal. Item lines are compared from "
            // : " on, so only the name before it may differ, e.g. a translated name followed by "
            // : 1/0.0254\r".
            const size_t ce = e[i].find(u" : "), cr = r[i].find(u" : ");
            if (ce == std::u16string::npos) {
                EXPECT_EQ(e[i], r[i]);
            } else {
                ASSERT_NE(cr, std::u16string::npos);
                EXPECT_EQ(e[i].substr(ce), r[i].substr(cr));
            }
        }
    }
    // A second start leaves a deleted file missing.
    fs::remove(DataFolder() / "UnitData.txt");
    data_files::InstallDefaultData();
    EXPECT_FALSE(fs::exists(DataFolder() / "UnitData.txt"));
}

// Python computes each unit's size from SI definitions; each default factor
// must match to 1e-12, and the temperature formulas and digit grouping too.
TEST(DataFiles, FactorsTemperaturesAndGroupingAgreeWithPython) {
    device::ScopedTempDevice dev;
    // The probe runs through the shell with its output discarded; without python3 the test is
    // skipped, not failed.
    if (std::system("python3 -c 'pass' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is missing";
    AfxSetResourceHandle(numoraResourceModule());
    data_files::InstallDefaultData();
    const std::u16string units = data_files::ReadDataFile(data_files::kUnitDataFile).value_or(u"");
    const fs::path out = dev.dir() / "values.txt";
    {
        // Closing this stream at the end of the block flushes values.txt before the script reads
        // it.
        std::ofstream o(out);
        // Seventeen significant digits let every double print and read back exactly, so the 1e-12
        // check sees the evaluator's true result.
        o.precision(17);
        for (int c = 0; c < kUnitCategories; ++c) {
            if (c == kTemperatureCategory) continue;
            // Each 'u' line carries the evaluated factor, the number of units in one reference
            // unit; Python checks it against 1/size, e.g. Inch : 1/0.0254 gives 39.370078...
            // against 1/0.0254.
            for (const auto& item : SplitItems(*ExtractSection(units, kUnitCategoryNames[c]))) {
                CExprEvaluator ev;
                o << "u\t" << U8(kUnitCategoryNames[c]) << '\t' << U8(item.name) << '\t'
                  << ev.Evaluate(item.value, kAngleRadians) << '\n';
            }
        }
        // Every value goes through all 25 from/to pairs. By its formulas, temp() numbers the
        // scales 0 to 4 as Kelvin, Celsius, Fahrenheit, Réaumur and Rankine. So -40 from 1 to 2
        // gives k 233.15, and 233.15*1.8 - 459.67 = -40.
        for (double v : {-459.67, -40.0, 0.0, 37.5, 100.0, 1234.5})
            for (int f = 0; f < 5; ++f)
                for (int t = 0; t < 5; ++t)
                    o << "t\t" << v << '\t' << f << '\t' << t << '\t' << ConvertTemperature(v, f, t) << '\n';
        // Python groups the whole part with format(int, ',') and keeps the fraction as written,
        // e.g. "1234567.000" becomes "1,234,567.000" and "0.5" stays unchanged.
        for (const char16_t* n :
             {u"1234567.000", u"-123456.000", u"123.000", u"0.5", u"-1000.25", u"999999999999999.0"})
            o << "g\t" << U8(n) << '\t' << U8(GroupDigits(n)) << '\n';
    }
    const fs::path script = dev.dir() / "peer.py";
    std::ofstream(script) << R"(import sys
IN, FT, YD, MI, LB, G, GAL = 0.0254, 0.3048, 0.9144, 1609.344, 0.45359237, 9.80665, 231 * 0.0254**3
LBF = LB * G
size = {  # the size of one unit in the reference unit of its section
 'Meter': 1, 'Kilometer': 1000, 'Centimeter': 0.01, 'Millimeter': 0.001, 'Micrometer': 1e-6, 'Inch': IN,
 'Foot': FT, 'Yard': YD, 'Mile': MI, 'Nautical mile': 1852,
 'Square meter': 1, 'Square km': 1e6, 'Hectare': 1e4, 'Are': 100, 'Square cm': 1e-4, 'Square inch': IN**2,
 'Square foot': FT**2, 'Square yard': YD**2, 'Acre': 4840 * YD**2, 'Square mile': MI**2,
 'Cubic meter': 1, 'Liter': 1e-3, 'Milliliter': 1e-6, 'US gallon': GAL, 'US quart': GAL / 4, 'US pint': GAL / 8,
 'US fluid ounce': GAL / 128, 'Imperial gallon': 0.00454609, 'Cubic inch': IN**3, 'Cubic foot': FT**3,
 'Kilogram': 1, 'Gram': 1e-3, 'Milligram': 1e-6, 'Tonne': 1000, 'Pound': LB, 'Ounce': LB / 16, 'Stone': 14 * LB,
 'Short ton': 2000 * LB, 'Carat': 0.0002,
 'kg/m3': 1, 'g/cm3': 1000, 'g/L': 1, 'kg/L': 1000, 'lb/ft3': LB / FT**3, 'lb/in3': LB / IN**3, 'lb/US gal': LB / GAL,
 'Pascal': 1, 'Kilopascal': 1e3, 'Megapascal': 1e6, 'Bar': 1e5, 'Atmosphere': 101325, 'mm Hg': 133.322387415,
 'psi': LBF / IN**2, 'kgf/cm2': G / 1e-4,
 'm/s': 1, 'km/h': 1 / 3.6, 'mph': MI / 3600, 'Knot': 1852 / 3600, 'ft/s': FT, 'cm/s': 0.01,
 'Watt': 1, 'Kilowatt': 1000, 'Horsepower': 550 * FT * LBF, 'Metric hp': 75 * G, 'kcal/h': 4184 / 3600,
 'ft*lbf/s': FT * LBF, 'erg/s': 1e-7,
 'Joule': 1, 'Kilojoule': 1000, 'Calorie': 4.184, 'Kilocalorie': 4184, 'Watt hour': 3600, 'Kilowatt hour': 3.6e6,
 'Electronvolt': 1.602176634e-19, 'ft*lbf': FT * LBF, 'Erg': 1e-7,
 'Newton': 1, 'Kilonewton': 1000, 'Dyne': 1e-5, 'kgf': G, 'lbf': LBF, 'Poundal': LB * FT,
 'N*m': 1, 'N*cm': 0.01, 'kgf*m': G, 'lbf*ft': LBF * FT, 'lbf*in': LBF * IN, 'dyne*cm': 1e-7,
 'mol/L': 1, 'mmol/L': 1e-3, 'umol/L': 1e-6, 'nmol/L': 1e-9, 'mol/m3': 1e-3, 'mol/mL': 1000,
 'm/s2': 1, 'Standard gravity': G, 'ft/s2': FT, 'Gal (cm/s2)': 0.01, 'in/s2': IN, 'km/h/s': 1 / 3.6,
 'Second': 1, 'Minute': 60, 'Hour': 3600, 'Day': 86400, 'Week': 604800, 'Year (365 d)': 31536000,
}
def temp(v, f, t):
    k = [v, v + 273.15, (v + 459.67) * 5 / 9, v * 1.25 + 273.15, v * 5 / 9][f]
    return [k, k - 273.15, k * 1.8 - 459.67, (k - 273.15) * 0.8, k * 1.8][t]
bad = 0
for line in open(sys.argv[1]):
    w = line.rstrip('\n').split('\t')
    if w[0] == 'u':
        ok = w[2] in size and abs(float(w[3]) - 1 / size[w[2]]) <= 1e-12 * max(1, abs(float(w[3])))
    elif w[0] == 't':
        ok = abs(float(w[4]) - temp(float(w[1]), int(w[2]), int(w[3]))) <= 1e-9
    else:
        n = w[1]; whole, _, frac = n.partition('.')
        want = format(int(whole), ',') + ('.' + frac if _ else '')
        if whole.startswith('-') and int(whole) == 0: want = n
        ok = w[2] == want
    if not ok:
        bad += 1
        if bad < 10: print('mismatch', line.strip())
print('bad', bad)
)";
    // The script prints up to nine mismatching lines and then "bad" with the count; that output is
    // shown when "bad 0" is missing.
    const device::ChildResult r = device::RunChild({"python3", script.string(), out.string()});
    EXPECT_NE(r.out.find("bad 0\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace numora_test
