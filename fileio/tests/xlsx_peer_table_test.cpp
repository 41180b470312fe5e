// Workbooks saved as .xlsx, read by the real peers: each source (a workbook
// made fresh, files from each corpus folder, files openpyxl and Gnumeric
// write with fonts, formats, hidden sheets and formulas without stored
// values) is opened and saved by sheet-eval, and openpyxl and Gnumeric's
// ssconvert each read from the saved file what they read from the source:
// the sheets with their states, the cells' values, formulas and fonts, the
// defined names and the number formats. Skipped where a
// peer is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPython[] = "/usr/bin/python3";
constexpr char kSsconvert[] = "/usr/bin/ssconvert";
const fs::path kCorpora = "/work/shared/corpora";

// Where a source comes from: made by this test, or a corpus file read in place.
enum class Source { kFresh, kOpenpyxl, kGnumeric, kCorpus };

struct Book {
    const char* name;  // the test's name for it
    Source source;
    const char* corpusFile;  // below kCorpora, for kCorpus
    // What the save changes on purpose, as the peers' lines that differ
    // ("lost ..."), and the note on standard error that tells it.
    const char* changed = "";
    const char* told = "";
};

// A few small files of every corpus folder, chosen for what they hold:
// formulas, dates, names, several sheets, other code pages.
const Book kBooks[] = {
    {"fresh", Source::kFresh, nullptr},
    {"openpyxl", Source::kOpenpyxl, nullptr},
    {"gnumeric", Source::kGnumeric, nullptr},
    {"libxls", Source::kCorpus, "xls/libxls/mtcars.xls"},
    {"parseexcel", Source::kCorpus, "xls/parseexcel/TestEncoding.xls"},
    {"poi", Source::kCorpus, "xls/poi/chinese-provinces.xls"},
    {"rubyss", Source::kCorpus, "xls/rubyss/test_formula.xls"},
    {"xlrd", Source::kCorpus, "xls/xlrd/ragged.xls"},
    // A chart sheet has no place in a workbook here: left out, and told.
    {"calamine", Source::kCorpus, "xlsx/calamine/tests__any_sheets.xlsx", "lost sheet Chart visible\n",
     "left out, as it has no place for them: charts"},
    {"calamine-formula", Source::kCorpus, "xlsx/calamine/tests__formula.issue.xlsx"},
    {"exceldatareader", Source::kCorpus, "xlsx/exceldatareader/src__TestData__Test_git_issue_14_InvalidOADate.xlsx"},
    {"sheetjs", Source::kCorpus, "xlsx/sheetjs/defined_names_simple.xlsx"},
};

// The workbook openpyxl writes: fonts with and without a family, number
// formats, a hidden and a very hidden sheet, defined names, and formulas
// without stored values, some of functions this program cannot compute.
constexpr char kOpenpyxlBook[] = R"(
import sys, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Data'
for r, v in enumerate([1, 2.5, 'x', 40, -3], start=1):
    ws.cell(r, 1, v)
ws['A1'].font = Font(name='Arial', bold=True)
ws['A2'].font = Font(name='Calibri', italic=True, family=2)
ws['A3'].font = Font(name='Unnamed family', bold=True, italic=True)
ws['B1'] = '=A1+A2*2'
ws['B2'] = '=IFERROR(1/0,"e")'
ws['B3'] = '=SUMIFS(A1:A5,A1:A5,">0")'
ws['B4'] = '=Hidden!A1&"!"'
ws['B5'] = '=SUM(Total)'
formats = ['0.00', '0%', '#,##0.00', 'yyyy-mm-dd', '0.00E+00', '# ?/?', '0000', '[h]:mm:ss', '[Red]-0.00']
for r, f in enumerate(formats, start=1):
    c = ws.cell(r, 3, 1234.5678 if r != 2 else 0.25)
    c.number_format = f
h = wb.create_sheet('Hidden')
h['A1'] = 'secret'
h.sheet_state = 'hidden'
v = wb.create_sheet('Very hidden')
v['A1'] = 3
v.sheet_state = 'veryHidden'
wb.create_named_range('Total', ws, '$A$1:$A$5')
wb.save(sys.argv[1])
)";

// Entries for a workbook made fresh by sheet-eval.
constexpr char kFreshEntries[] =
    "A1: 5\n"
    "A2: 2.25\n"
    "A3: words\n"
    "A4: TRUE\n"
    "A5: 12/25/2020\n"
    "B1: =A1*2+A2\n"
    "B2: =Sum(A1:A2)\n"
    "B3: =A3&\"!\"\n"
    "B4: =1/0\n"
    "Sheet2!A1: =Sheet1!A1+1\n"
    "'Q1 sales'!B2: 17\n";

// What each peer reads of a workbook, one sorted line a fact ("sheet NAME
// STATE", "cell SHEET!REF KIND VALUE", "format SHEET!REF TEXT", "font
// SHEET!REF NAME BOLD ITALIC", "name NAME SCOPE FORMULA"). openpyxl reads .xlsx; Gnumeric's own XML, which ssconvert
// writes from any file it reads, stands for what Gnumeric read. Formulas
// are compared in capitals without spaces, quotes or the future-function
// prefixes; a formula's value is each program's own computation and not
// compared; numbers to 15 digits, dates as serial numbers.
constexpr char kReadBooks[] = R"(
import sys, gzip, re

def number(v):
    return '%.15g' % v

def formula(text):
    t = text[1:] if text.startswith('=') else text
    t = re.sub(r'_xl(fn|ws)\.', '', t, flags=re.I)
    parts = t.split('"')
    for i in range(0, len(parts), 2):
        parts[i] = re.sub(r"[\s']+", '', parts[i]).upper()
    return '=' + '"'.join(parts)

def fmt(sheet, ref, text, out):
    if text.lower() == 'general':
        text = 'General'
    out.append('format %s!%s %s' % (sheet, ref, text))

def with_openpyxl(path):
    import openpyxl, datetime
    from openpyxl.utils.datetime import to_excel
    out = []
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets:
        out.append('sheet %s %s' % (ws.title, ws.sheet_state))
        for row in ws.iter_rows():
            for c in row:
                v = c.value
                if v is None:
                    continue
                if c.data_type == 'f':
                    t = 'formula ' + formula(str(v))
                elif isinstance(v, bool):
                    t = 'bool ' + str(v).upper()
                elif isinstance(v, datetime.timedelta):
                    t = 'number ' + number(v.total_seconds() / 86400)
                elif isinstance(v, datetime.time):
                    t = 'number ' + number(to_excel(v))
                elif isinstance(v, (datetime.datetime, datetime.date)):
                    t = 'number ' + number(to_excel(v, wb.epoch))
                elif isinstance(v, (int, float)):
                    t = 'number ' + number(v)
                elif c.data_type == 'e':
                    t = 'error ' + str(v)
                else:
                    t = 'text ' + str(v)
                out.append('cell %s!%s %s' % (ws.title, c.coordinate, t))
                fmt(ws.title, c.coordinate, c.number_format, out)
                out.append('font %s!%s %s %d %d' % (ws.title, c.coordinate, c.font.name, bool(c.font.b),
                                                   bool(c.font.i)))
    for d in wb.defined_names.definedName:
        if not d.name.startswith('_xlnm.'):
            out.append('name %s %s %s' % (d.name, d.localSheetId, formula(d.attr_text)))
    return out

def column(n):
    s = ''
    n += 1
    while n:
        n, r = divmod(n - 1, 26)
        s = chr(65 + r) + s
    return s

def with_gnumeric(path):
    import xml.etree.ElementTree as ET
    raw = open(path, 'rb').read()
    if raw[:2] == b'\x1f\x8b':
        raw = gzip.decompress(raw)
    root = ET.fromstring(raw)
    ns = {'g': root.tag[1:root.tag.index('}')]}
    out = []
    def names(parent, scope):
        for n in parent.findall('g:Names/g:Name', ns):
            name = n.findtext('g:name', '', ns)
            if name.startswith('_xlnm.') or name in ('Print_Area', 'Sheet_Title', 'Print_Titles'):
                continue
            out.append('name %s %s %s' % (name, scope, formula(n.findtext('g:value', '', ns))))
    names(root, 'None')
    for index, sheet in enumerate(root.findall('g:Sheets/g:Sheet', ns)):
        title = sheet.findtext('g:Name', '', ns)
        state = {'GNM_SHEET_VISIBILITY_HIDDEN': 'hidden', 'GNM_SHEET_VISIBILITY_VERY_HIDDEN': 'veryHidden'}.get(
            sheet.get('Visibility', ''), 'visible')
        out.append('sheet %s %s' % (title, state))
        names(sheet, index)
        regions = []
        for r in sheet.findall('g:Styles/g:StyleRegion', ns):
            s = r.find('g:Style', ns)
            f = s.find('g:Font', ns) if s is not None else None
            font = '%s %s %s' % (f.text, f.get('Bold', '0'), f.get('Italic', '0')) if f is not None else None
            regions.append((int(r.get('startCol')), int(r.get('startRow')), int(r.get('endCol')),
                            int(r.get('endRow')), s.get('Format', 'General') if s is not None else 'General', font))
        shared = {}
        for c in sheet.findall('g:Cells/g:Cell', ns):
            row, col = int(c.get('Row')), int(c.get('Col'))
            text = c.text or ''
            if c.get('ExprID') is not None:
                if text:
                    shared[c.get('ExprID')] = text
                else:
                    text = shared.get(c.get('ExprID'), '')
            kind = c.get('ValueType')
            if text.startswith('=') and kind is None:
                t = 'formula ' + formula(text)
            elif kind == '20':
                t = 'bool ' + text.upper()
            elif kind in ('30', '40'):
                t = 'number ' + number(float(text))
            elif kind == '50':
                t = 'error ' + text
            elif kind == '60':
                t = 'text ' + text
            else:
                continue
            ref = column(col) + str(row + 1)
            out.append('cell %s!%s %s' % (title, ref, t))
            found, font = 'General', None
            for (c1, r1, c2, r2, f, n) in regions:
                if c1 <= col <= c2 and r1 <= row <= r2:
                    found, font = f, n
                    break
            fmt(title, ref, found, out)
            if font:
                out.append('font %s!%s %s' % (title, ref, font))
    return out

args = sys.argv[2:]
for i in range(0, len(args), 2):
    try:
        lines = with_openpyxl(args[i]) if sys.argv[1] == 'openpyxl' else with_gnumeric(args[i])
    except Exception as e:
        lines = ['!cannot read: %s: %s' % (type(e).__name__, e)]
    with open(args[i + 1], 'w', encoding='utf-8') as f:
        f.write(''.join(l.replace('\n', '\\n') + '\n' for l in sorted(lines)))
)";

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of `a` that `b` lacks, each after `mark`.
std::string Missing(const std::string& a, const std::string& b, const char* mark) {
    std::istringstream as(a), bs(b);
    std::vector<std::string> la, lb, out;
    for (std::string l; std::getline(as, l);) la.push_back(l);
    for (std::string l; std::getline(bs, l);) lb.push_back(l);
    std::set_difference(la.begin(), la.end(), lb.begin(), lb.end(), std::back_inserter(out));
    std::string text;
    for (const std::string& l : out) text += std::string(mark) + l + "\n";
    return text;
}

// The differences between what a peer read in and from the saved file.
std::string Differences(const std::string& in, const std::string& out) {
    return Missing(in, out, "lost ") + Missing(out, in, "gained ");
}

// Only the sheet lines.
std::string Sheets(const std::string& read) {
    std::istringstream lines(read);
    std::string out;
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("sheet ", 0) == 0) out += l + "\n";
    return out;
}

class XlsxPeerTable : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kSsconvert)) GTEST_SKIP() << "gnumeric's ssconvert is not installed";
        if (device::RunChild({kPython, "-c", "import openpyxl"}, "", std::chrono::seconds(60)).status != 0)
            GTEST_SKIP() << "python3-openpyxl is not installed";
        if (!fs::exists(kCorpora / "xlsx")) GTEST_SKIP() << "the corpora are not here";
    }
    fs::path At(const std::string& name) const { return dev_.dir() / "host" / name; }
    device::ChildResult SheetEval(std::vector<std::string> args, const std::string& input = "") {
        std::vector<std::string> argv{device::SuiteBinDir() + "/sheet-eval", "--device", dev_.dir().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        if (!input.empty()) {
            std::ofstream(At("entries.txt"), std::ios::binary) << input;
            argv.push_back(At("entries.txt").string());
        }
        return device::RunChild(argv, "", std::chrono::seconds(120), device::ChildStderr::Output);
    }
    device::ChildResult Ssconvert(const fs::path& from, const fs::path& to) {
        return device::RunChild({kSsconvert, from.string(), to.string()}, "", std::chrono::seconds(120),
                                device::ChildStderr::Discard);
    }

    device::ScopedTempDevice dev_;
};

TEST_F(XlsxPeerTable, SavedWorkbooksReadInPeersAsTheyWereReadIn) {
    fs::create_directories(At(""));
    struct Run {
        const Book* book;
        fs::path source, saved;
    };
    std::vector<Run> runs;
    std::vector<std::string> openpyxlArgs{kPython, "-c", kReadBooks, "openpyxl"};
    std::vector<std::string> gnumericArgs{kPython, "-c", kReadBooks, "gnumeric"};
    for (const Book& book : kBooks) {
        SCOPED_TRACE(book.name);
        fs::path source;
        switch (book.source) {
            case Source::kFresh: {
                source = At("fresh.xlsx");
                const device::ChildResult made = SheetEval({"--save", source.string()}, kFreshEntries);
                ASSERT_EQ(made.status, 0) << made.out;
                break;
            }
            case Source::kOpenpyxl:
                source = At("openpyxl.xlsx");
                ASSERT_EQ(device::RunChild({kPython, "-c", kOpenpyxlBook, source.string()}).status, 0);
                break;
            case Source::kGnumeric:
                // Gnumeric's own writer, from the openpyxl workbook made before.
                source = At("gnumeric.xlsx");
                ASSERT_EQ(Ssconvert(At("openpyxl.xlsx"), source).status, 0);
                break;
            case Source::kCorpus:
                source = kCorpora / book.corpusFile;
                if (!fs::exists(source)) GTEST_SKIP() << source << " is missing";
                break;
        }
        const fs::path saved = At(std::string(book.name) + "-saved.xlsx");
        const device::ChildResult r = SheetEval({"--open", source.string(), "--save", saved.string()});
        ASSERT_EQ(r.status, 0) << r.out;
        if (*book.told) {
            EXPECT_NE(r.out.find(book.told), std::string::npos) << r.out;
        }
        for (const auto& [file, stem] :
             {std::pair{source, std::string(book.name) + "-in"}, std::pair{saved, std::string(book.name) + "-out"}}) {
            ASSERT_EQ(Ssconvert(file, At(stem + ".gnumeric")).status, 0) << file;
            gnumericArgs.push_back(At(stem + ".gnumeric").string());
            gnumericArgs.push_back(At(stem + ".gnumeric.txt").string());
            if (file.extension() == ".xlsx") {
                openpyxlArgs.push_back(file.string());
                openpyxlArgs.push_back(At(stem + ".openpyxl.txt").string());
            }
        }
        runs.push_back({&book, source, saved});
    }
    for (const auto* args : {&openpyxlArgs, &gnumericArgs}) {
        const device::ChildResult r = device::RunChild(*args, "", std::chrono::seconds(300));
        ASSERT_EQ(r.status, 0) << r.out;
    }
    for (const Run& run : runs) {
        SCOPED_TRACE(run.book->name);
        const std::string stem = At(run.book->name).string();
        const std::string gnumericIn = Read(stem + "-in.gnumeric.txt"), gnumericOut = Read(stem + "-out.gnumeric.txt");
        const std::string openpyxlOut = Read(stem + "-out.openpyxl.txt");
        ASSERT_FALSE(gnumericIn.empty());
        EXPECT_EQ(gnumericOut.rfind("!", 0), std::string::npos) << gnumericOut;
        EXPECT_EQ(openpyxlOut.rfind("!", 0), std::string::npos) << openpyxlOut;
        EXPECT_EQ(Differences(gnumericIn, gnumericOut), run.book->changed) << "as Gnumeric reads them";
        if (run.source.extension() == ".xlsx") {
            const std::string openpyxlIn = Read(stem + "-in.openpyxl.txt");
            EXPECT_EQ(Differences(openpyxlIn, openpyxlOut), "") << "as openpyxl reads them";
        } else {
            // openpyxl reads no .xls: the saved file's sheets are those
            // Gnumeric read in.
            EXPECT_EQ(Sheets(openpyxlOut), Sheets(gnumericIn));
        }
    }
}

}  // namespace
