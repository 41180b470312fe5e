// The worksheet functions added for today's workbooks against two free
// spreadsheets that compute them: LibreOffice (soffice --convert-to) and
// Gnumeric (ssconvert --recalc). One workbook holds every case, typed as a
// user types it in the interface's locale (English, United States: 1033;
// Russian: 1049), and is saved as .xlsx with the formulas' values taken out;
// each peer recalculates it once, in the same locale, and its values are
// read back with openpyxl. Where the peers differ, or compute a function
// not at all, each case says whose value ours is and why.
//
// Slow for a test (LibreOffice starts in a few seconds, twice): it earns
// them by checking every case against two independent engines at once.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/formula/recalc.h"
#include "engine/model/apperror.h"
#include "engine/model/session.h"
#include "engine/model/workbook.h"
#include "engine/text/cellinput.h"
#include "engine/text/valuetext.h"
#include "fileio/fileformats.h"
#include "fileio/tests/fileio_fixture.h"
#include "fileio/tests/bare_xlsx.h"
#include "fileio/workbook_file.h"
#include "platform/base/text.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/testing_child.h"

namespace {

// The three programs are looked for only at these fixed paths; SetUp skips the whole suite when
// either of the first two is missing, while python3 is not checked and a missing one shows up as a
// failed dump.
constexpr char kSoffice[] = "/usr/bin/soffice";
constexpr char kSsconvert[] = "/usr/bin/ssconvert";
constexpr char kPython[] = "/usr/bin/python3";

// Whose value ours is when the peers differ.
enum class Follow {
    // Meant for PeerCase::russian: there Check falls back to the case's follow, so the Russian run
    // holds ours to the same peer as the English run.
    AsInEnglish,  // (the Russian run only) as the case's English run
    Both,         // the two peers and ours agree
    LibreOffice,  // Gnumeric differs
    Gnumeric,     // LibreOffice differs
    Own,          // neither peer: the value in `own`, as Excel documents it or the handheld's rule has it
};

// One row of column H; with every default left, a bare formula means both peers and ours must
// agree in both locales.
struct PeerCase {
    // The Russian text is made from this one by InLocale, so a case never spells out its Russian
    // form by hand.
    const char* formula;  // as typed in English; the Russian run types it with ";" and ","
    Follow follow = Follow::Both;
    const char* why = nullptr;  // what the peer we do not follow does, and why we do not
    // Parsed by Expected into a kind and a value, so it must be the kind word, one space, then the
    // value in the form OurValue writes it.
    const char* own = nullptr;  // Follow::Own: "number 5", "text abc", "error 42", "bool 1"
    // A text whose reading depends on the locale (number marks): typed in
    // that locale's run only.
    enum Locales : uint8_t { kBoth, kEnglish, kRussian } only = kBoth;
    // Where the Russian run differs: whose value, and why.
    Follow russian = Follow::AsInEnglish;
    // Pairs with russian the way why pairs with follow.
    const char* russianWhy = nullptr;
};
// Gnumeric reads a format code's "." and "," as its locale's marks, so in
// Russian "0.0" is no format of one decimal there; LibreOffice and Excel read
// them as the code's own.
constexpr const char* kGnumericCodeMarks = "Gnumeric reads the code's marks as the locale's";

// The cells the cases read, typed in English (numbers with "."; the Russian
// run types them with ","). Sheet2 holds what references to another sheet
// reach; rows 20 to 26 a list with a subtotal in it and a hidden row.
struct Entry {
    // "A1" for the first sheet or "Sheet2!A1" for the second; Type reads a single column letter,
    // so only columns A to Z can appear.
    const char* cell;
    // Typed in English; Check passes it through InLocale, so "2.5" becomes "2,5" in the Russian
    // run.
    const char* text;
};
// E7's leading apostrophe makes it text, which the Sumifs and Countifs cases on E1:E8 tell apart
// from the number 5; C7 is a formula yielding an empty text, and A8 down stays empty for the cases
// that read blanks.
constexpr Entry kData[] = {
    {"A1", "1"},
    {"A2", "2"},
    {"A3", "3"},
    {"A4", "apple"},
    {"A5", "Banana"},
    {"A6", "=1/0"},
    {"A7", "TRUE"},
    {"B1", "10"},
    {"B2", "20"},
    {"B3", "30"},
    {"B4", "40"},
    {"B5", "50"},
    {"B6", "60"},
    {"B7", "70"},
    {"B8", "80"},
    {"C1", "x"},
    {"C2", "y"},
    {"C3", "x"},
    {"C4", "Y"},
    {"C5", "xylophone"},
    {"C6", "z"},
    {"C7", "=\"\""},
    {"C8", "x*"},
    {"D1", "=Date(2013,6,9)"},
    {"D2", "=Date(2012,2,29)"},
    {"D3", "=Date(2013,1,1)"},
    {"D4", "=Date(2013,12,25)"},
    {"D5", "=Date(2014,3,15)"},
    {"D6", "=Date(2013,6,10)"},
    {"E1", "5"},
    {"E2", "3"},
    {"E3", "5"},
    {"E4", "1"},
    {"E5", "3"},
    {"E6", "5"},
    {"E7", "'5"},
    {"E8", "2.5"},
    {"F1", "=Sqrt(-1)"},
    {"F2", "=Value(\"x\")"},
    {"F3", "B2"},
    {"F4", "Sheet2!A1"},
    {"F5", "=Date(2013,6,7)"},
    {"A20", "North"},
    {"A21", "North"},
    {"A22", "South"},
    {"A23", "Subtotal"},
    {"A24", "East"},
    {"A25", "East"},
    {"B20", "1"},
    {"B21", "2"},
    {"B22", "4"},
    {"B23", "=Subtotal(9,B20:B22)"},
    {"B24", "8"},
    {"B25", "16"},
    {"B26", "=Subtotal(9,B20:B25)"},
    {"Sheet2!A1", "100"},
    {"Sheet2!A2", "200"},
    {"Sheet2!B1", "other"},
};
// Row 24 is hidden (Subtotal's 101-111 leave it out).
constexpr int kHiddenRow = 23;

// The cases, in column H from row 1 on.
const PeerCase kCases[] = {
    // Logic and errors.
    {"=IfError(A6,\"e\")"},
    {"=IfError(A1,\"e\")"},
    {"=IfError(NA(),0)"},
    {"=IfError(\"text\",\"e\")"},
    {"=IfError(A8,\"e\")", Follow::Gnumeric,
     "LibreOffice gives 0; here a reference to an empty cell gives an empty result, as =A8 does"},
    {"=IfError(1/0,A1)"},
    {"=IfNA(NA(),1)"},
    {"=IfNA(A6,1)"},
    {"=IfNA(VLookup(99,A1:B3,2,FALSE),\"none\")"},
    {"=Ifs(A1>2,\"a\",A2=2,\"b\")"},
    {"=Ifs(FALSE,1)", Follow::LibreOffice, "Gnumeric gives #VALUE!; Excel documents #N/A when no condition holds"},
    {"=Ifs(A6,1)"},
    {"=Ifs(1,\"one\")"},
    {"=Ifs(A1>5,1,TRUE,\"else\")"},
    {"=Switch(A2,1,\"one\",2,\"two\")"},
    {"=Switch(A2,1,\"one\",\"default\")"},
    {"=Switch(A2,1,\"one\")"},
    {"=Switch(\"B\",\"a\",1,\"b\",2)", Follow::LibreOffice,
     "Gnumeric compares texts with their case; Excel, as = does, without"},
    {"=Switch(A6,1,2)"},
    {"=Xor(TRUE,FALSE)"},
    {"=Xor(TRUE,TRUE)"},
    {"=Xor(1,0,1)"},
    {"=Xor(A1:A3)"},
    {"=Xor(A6)"},
    {"=Error.Type(A6)"},
    {"=Error.Type(NA())"},
    {"=Error.Type(F1)", Follow::Gnumeric, "LibreOffice's error there is its own, which has no Excel number"},
    {"=Error.Type(F2)", Follow::Gnumeric, "LibreOffice's error there is its own, which has no Excel number"},
    {"=Error.Type(1)"},
    {"=Type(A1)"},
    {"=Type(A4)"},
    {"=Type(A7)", Follow::Gnumeric, "LibreOffice gives 8 for a cell with a formula, a number Excel does not have"},
    {"=Type(A6)"},
    {"=Type(A8)"},
    {"=Type(D1)", Follow::Gnumeric, "LibreOffice gives 8 for a cell with a formula, a number Excel does not have"},
    // Conditional sums and counts.
    {"=Sumifs(B1:B6,A1:A6,\">1\")"},
    {"=Sumifs(B1:B8,C1:C8,\"x\")"},
    {"=Sumifs(B1:B8,C1:C8,\"X\")"},
    {"=Sumifs(B1:B8,C1:C8,\"x*\")"},
    {"=Sumifs(B1:B8,C1:C8,\"x~*\")"},
    {"=Sumifs(B1:B8,C1:C8,\"?\")"},
    {"=Sumifs(B1:B8,C1:C8,\"<>x\")"},
    {"=Sumifs(B1:B8,C1:C8,\"\")"},
    {"=Sumifs(B1:B8,C1:C8,\"<>\")"},
    {"=Sumifs(B1:B8,A1:A8,\">=2\",C1:C8,\"y\")"},
    {"=Sumifs(B1:B8,E1:E8,5)", Follow::LibreOffice,
     "Gnumeric also adds where the cell holds the text 5; a number criterion matches numbers"},
    {"=Sumifs(B1:B8,E1:E8,\"5\")"},
    {"=Sumifs(B1:B8,E1:E8,\">2.5\")", Follow::Both, nullptr, nullptr, PeerCase::kEnglish},
    {"=Sumifs(B1:B6,D1:D6,\">\"&Date(2013,1,1))"},
    {"=Sumifs(B1:B8,C1:C8,\">x\")"},
    {"=Sumifs(B1:B3,A1:A4,\">0\")"},
    {"=Sumifs(B1:B8,A1:A8,\"#DIV/0!\")", Follow::LibreOffice, "Gnumeric matches no error cell"},
    {"=Sumifs(A1:A8,B1:B8,\">0\")"},
    {"=Sumifs(B1:B8,A1:A8,TRUE)", Follow::Gnumeric,
     "LibreOffice takes TRUE as 1 and matches the number 1; Excel matches truth values only"},
    {"=Countifs(C1:C8,\"x\")"},
    {"=Countifs(A1:A8,\">1\",B1:B8,\"<50\")"},
    {"=Countifs(C1:C8,\"<>x\")"},
    {"=Countifs(C1:C10,\"\")"},
    {"=Countifs(A1:A10,\"<>\")", Follow::LibreOffice, "Gnumeric gives #DIV/0!"},
    {"=Countifs(E1:E8,5)", Follow::LibreOffice, "Gnumeric also counts the text 5; a number criterion matches numbers"},
    {"=Countifs(E1:E8,\"5\")"},
    {"=Countifs(A1:A8,\"<3\",A1:A8,\">1\")"},
    {"=Countifs(A1:A8,TRUE)", Follow::Gnumeric,
     "LibreOffice takes TRUE as 1 and counts the number 1; Excel matches truth values only"},
    {"=Countifs(C1:C8,\"*o*\")"},
    {"=Countifs(A1:A8,\"a*\",B1:B8,\">5\")"},
    {"=Averageif(A1:A8,\">1\",B1:B8)"},
    {"=Averageif(C1:C8,\"x\",B1:B8)"},
    {"=Averageif(C1:C8,\"none\",B1:B8)"},
    {"=Averageif(B1:B8,\">25\")"},
    {"=Averageif(C1:C8,\"x\",B1)", Follow::LibreOffice,
     "Gnumeric refuses an average range smaller than the range; Excel widens it from its first cell"},
    {"=Averageifs(B1:B8,C1:C8,\"x\",A1:A8,\">=2\")"},
    {"=Averageifs(B1:B8,C1:C8,\"q\")"},
    {"=Maxifs(B1:B8,C1:C8,\"x\")"},
    {"=Maxifs(B1:B8,C1:C8,\"q\")", Follow::LibreOffice,
     "Gnumeric gives #DIV/0!; Excel documents 0 when nothing matches"},
    {"=Minifs(B1:B8,C1:C8,\"x\")"},
    {"=Minifs(B1:B8,A1:A8,\">1\",A1:A8,\"<3\")"},
    {"=SumProduct(A1:A3,B1:B3)"},
    {"=SumProduct(B1:B8)"},
    {"=SumProduct(A1:A5,B1:B5)"},
    {"=SumProduct(A1:A3,B1:B4)"},
    {"=SumProduct(A1:A6,B1:B6)"},
    {"=SumProduct(A1:B3,B1:C3)"},
    {"=SumSq(A1:A3)"},
    {"=SumSq(A1:A5)"},
    {"=SumSq(3,4)"},
    {"=Subtotal(9,B1:B8)"},
    {"=Subtotal(1,B1:B8)"},
    {"=Subtotal(2,A1:A8)", Follow::Gnumeric, "LibreOffice counts the cell holding TRUE; Count counts numbers only"},
    {"=Subtotal(3,A1:A8)"},
    {"=Subtotal(4,B1:B8)"},
    {"=Subtotal(5,B1:B8)"},
    {"=Subtotal(6,A1:A3)"},
    {"=Subtotal(7,B1:B8)"},
    {"=Subtotal(8,B1:B8)"},
    {"=Subtotal(10,B1:B8)"},
    {"=Subtotal(11,B1:B8)"},
    {"=Subtotal(9,B20:B25)"},
    {"=Subtotal(109,B20:B25)", Follow::LibreOffice, "Gnumeric has no function numbers from 101"},
    {"=Subtotal(102,B20:B26)", Follow::LibreOffice, "Gnumeric has no function numbers from 101"},
    {"=Subtotal(0,B1:B8)", Follow::LibreOffice, "Gnumeric gives #NUM!; Excel #VALUE!"},
    {"=Subtotal(12,B1:B8)", Follow::LibreOffice, "Gnumeric gives #NUM!; Excel #VALUE!"},
    // Text.
    {"=Text(1234.567,\"#,##0.00\")", Follow::Both, nullptr, nullptr, PeerCase::kBoth, Follow::LibreOffice,
     kGnumericCodeMarks},
    {"=Text(0.5,\"0%\")"},
    {"=Text(D1,\"yyyy-mm-dd\")"},
    {"=Text(D1,\"dd/mm/yyyy\")", Follow::Both, nullptr, nullptr, PeerCase::kBoth, Follow::Gnumeric,
     "LibreOffice, as Excel, writes the locale's date separator for \"/\"; the engine's number formats write it as it "
     "stands, in Text as in cells"},
    {"=Text(1234.5,\"0\")"},
    {"=Text(-1234.56,\"0.0\")", Follow::Both, nullptr, nullptr, PeerCase::kBoth, Follow::LibreOffice,
     kGnumericCodeMarks},
    {"=Text(\"abc\",\"0.00\")"},
    {"=Text(A6,\"0\")"},
    {"=Text(0.25,\"h:mm\")"},
    {"=Text(D1,\"d-mmm-yy\")"},
    {"=Concatenate(\"a\",A1,\"b\")"},
    {"=Concatenate(A1,B1)"},
    {"=Concatenate(1.5,\"x\")"},
    {"=Concatenate(A6,\"x\")"},
    {"=Concatenate(A7,\"x\")", Follow::Own,
     "a truth value is written as the handheld writes it, as & does here; the peers write TRUE", "text truex"},
    {"=Concat(A1:A5)"},
    {"=Concat(A1:B2)"},
    {"=Concat(\"a\",\"b\",C1:C3)"},
    {"=Concat(A1:A6)"},
    {"=TextJoin(\"-\",TRUE,A1:A5)"},
    {"=TextJoin(\"-\",FALSE,C1:C8)"},
    {"=TextJoin(\", \",TRUE,\"a\",\"\",\"b\")"},
    {"=TextJoin(\"\",TRUE,A1:A3)"},
    {"=Trim(\"  a   b  \")"},
    {"=Trim(\"a\")"},
    {"=Trim(C5)"},
    {"=NumberValue(\"1.234,5\",\",\",\".\")", Follow::LibreOffice, "Gnumeric has no NumberValue"},
    {"=NumberValue(\"3.5%\")", Follow::Own,
     "Excel divides by 100 for each % at the end; LibreOffice refuses it, Gnumeric has no NumberValue", "number 0.035",
     PeerCase::kEnglish},
    {"=NumberValue(\"1 234.5\")", Follow::Own,
     "Excel leaves out blanks; LibreOffice refuses them, Gnumeric has no NumberValue", "number 1234.5",
     PeerCase::kEnglish},
    {"=NumberValue(\"abc\")", Follow::LibreOffice, "Gnumeric has no NumberValue"},
    {"=NumberValue(\"\")", Follow::Own,
     "Excel documents 0 for the empty text; LibreOffice gives #VALUE!, Gnumeric has no NumberValue", "number 0"},
    {"=Sumifs(B1:B8,E1:E8,\">2,5\")", Follow::Both, nullptr, nullptr, PeerCase::kRussian},
    {"=Countifs(E1:E8,\">=2,5\",E1:E8,\"<>5\")", Follow::Both, nullptr, nullptr, PeerCase::kRussian},
    {"=NumberValue(\"3,5%\")", Follow::Own, "Excel divides by 100 for each % at the end", "number 0.035",
     PeerCase::kRussian},
    {"=NumberValue(\"1,5\")", Follow::Own,
     "Excel reads the locale's marks by default; LibreOffice refuses it here, Gnumeric has no NumberValue",
     "number 1.5", PeerCase::kRussian},
    {"=Proper(\"hello world\")"},
    {"=Substitute(\"a-b-c\",\"-\",\"+\",2)"},
    // Dates.
    {"=EDate(D1,3)"},
    {"=EDate(D1,-3)"},
    {"=EDate(Date(2013,1,31),1)"},
    {"=EDate(Date(2012,1,31),1)"},
    {"=EDate(D1,1.9)"},
    {"=EDate(\"x\",1)"},
    {"=EoMonth(D1,0)"},
    {"=EoMonth(D1,3)"},
    {"=EoMonth(D1,-7)"},
    {"=EoMonth(D2,0)"},
    {"=Workday(D1,5)"},
    {"=Workday(D1,-5)"},
    {"=Workday(D1,0)"},
    {"=Workday(F5,1)"},
    {"=Workday(D3,10,D3:D4)"},
    {"=Workday(D4,3,D3:D4)"},
    {"=NetworkDays(Date(2013,6,1),Date(2013,6,30))"},
    {"=NetworkDays(Date(2013,6,30),Date(2013,6,1))", Follow::LibreOffice,
     "Gnumeric counts a span backwards as forwards; Excel gives it negative"},
    {"=NetworkDays(D1,D1)"},
    {"=NetworkDays(D3,Date(2013,12,31),D3:D4)"},
    {"=DateDif(Date(2012,5,10),Date(2013,6,9),\"Y\")", Follow::LibreOffice, "Gnumeric refuses the unit in capitals"},
    {"=DateDif(Date(2012,5,10),Date(2013,6,9),\"M\")", Follow::LibreOffice, "Gnumeric refuses the unit in capitals"},
    {"=DateDif(Date(2012,5,10),Date(2013,6,9),\"D\")", Follow::LibreOffice, "Gnumeric refuses the unit in capitals"},
    {"=DateDif(Date(2012,5,10),Date(2013,6,9),\"MD\")", Follow::LibreOffice, "Gnumeric refuses the unit in capitals"},
    {"=DateDif(Date(2012,5,10),Date(2013,6,9),\"YM\")", Follow::LibreOffice, "Gnumeric refuses the unit in capitals"},
    {"=DateDif(Date(2012,5,10),Date(2013,6,9),\"YD\")", Follow::LibreOffice, "Gnumeric refuses the unit in capitals"},
    {"=DateDif(D1,D3,\"Y\")", Follow::Gnumeric,
     "LibreOffice gives #VALUE!; Excel documents #NUM! for an end before the start"},
    {"=DateDif(D3,D1,\"x\")", Follow::Own, "Excel gives #NUM! for a unit it does not know; both peers #VALUE!",
     "error 36"},
    {"=DateDif(D3,D1,\"m\")"},
    {"=WeekNum(D1)"},
    {"=WeekNum(D1,2)"},
    {"=WeekNum(D3)"},
    {"=WeekNum(Date(2013,12,31),2)", Follow::Gnumeric,
     "LibreOffice counts ISO weeks for type 2; Excel counts weeks from 1 January"},
    {"=WeekNum(D1,11)", Follow::LibreOffice, "Gnumeric has no return type 11"},
    {"=WeekNum(D1,21)"},
    {"=WeekNum(D1,3)", Follow::Own, "Excel documents #NUM! for a return type outside its list; both peers #VALUE!",
     "error 36"},
    {"=IsoWeekNum(D1)"},
    {"=IsoWeekNum(D3)"},
    {"=IsoWeekNum(Date(2016,1,1))"},
    {"=IsoWeekNum(Date(2012,12,31))"},
    {"=YearFrac(Date(2012,5,10),Date(2013,6,9))"},
    {"=YearFrac(Date(2012,5,10),Date(2013,6,9),1)"},
    {"=YearFrac(Date(2012,5,10),Date(2013,6,9),2)"},
    {"=YearFrac(Date(2012,5,10),Date(2013,6,9),3)"},
    {"=YearFrac(Date(2012,5,10),Date(2013,6,9),4)"},
    {"=YearFrac(Date(2012,1,31),D2,0)"},
    {"=YearFrac(D3,D4,1)"},
    {"=YearFrac(D1,D1)"},
    {"=YearFrac(D1,D3)"},
    {"=YearFrac(D1,D3,5)", Follow::Gnumeric,
     "LibreOffice gives #VALUE!; Excel documents #NUM! for a basis outside 0-4"},
    // Statistics.
    {"=Median(B1:B8)"},
    {"=Median(1,2,3,4)"},
    {"=Median(A1:A5)"},
    {"=Median(A1:A6)"},
    {"=Median(A8:A9)", Follow::Gnumeric, "LibreOffice gives #VALUE!; Excel #NUM! for no numbers"},
    {"=Mode(E1:E8)"},
    {"=Mode(1,2,3)", Follow::Gnumeric, "LibreOffice gives #VALUE!; Excel documents #N/A when no number repeats"},
    {"=Mode(1,2,2,1)"},
    {"=Large(B1:B8,1)"},
    {"=Large(B1:B8,3)"},
    {"=Large(B1:B8,0)", Follow::Gnumeric, "LibreOffice gives #VALUE!; Excel documents #NUM!"},
    {"=Large(B1:B8,9)", Follow::Gnumeric, "LibreOffice gives #VALUE!; Excel documents #NUM!"},
    {"=Large(A1:A5,2)"},
    {"=Large(B1:B8,2.5)", Follow::Gnumeric, "LibreOffice cuts k down to 2; a k between two places takes the later"},
    {"=Small(B1:B8,2)"},
    {"=Small(E1:E8,3)"},
    {"=Small(B1:B8,9)", Follow::Gnumeric, "LibreOffice gives #VALUE!; Excel documents #NUM!"},
    {"=Rank(20,B1:B8)"},
    {"=Rank(20,B1:B8,1)"},
    {"=Rank(25,B1:B8)", Follow::Own,
     "Excel gives #N/A for a number not in the list; both peers the place it would take", "error 42"},
    {"=Rank(5,E1:E8)"},
    {"=Rank.Eq(3,E1:E8,1)"},
    {"=Rank.Eq(80,B1:B8)"},
    {"=Percentile(B1:B8,0.3)"},
    {"=Percentile(B1:B8,0)"},
    {"=Percentile(B1:B8,1)"},
    {"=Percentile(B1:B8,1.5)", Follow::Gnumeric, "LibreOffice gives #VALUE!; Excel documents #NUM!"},
    {"=Percentile(E1:E8,0.5)"},
    {"=Quartile(B1:B8,0)"},
    {"=Quartile(B1:B8,1)"},
    {"=Quartile(B1:B8,2)"},
    {"=Quartile(B1:B8,3)"},
    {"=Quartile(B1:B8,4)"},
    {"=Quartile(B1:B8,5)", Follow::Gnumeric, "LibreOffice gives #VALUE!; Excel documents #NUM!"},
    {"=MRound(10,3)"},
    {"=MRound(1.3,0.2)", Follow::LibreOffice,
     "Gnumeric rounds 1.3 / 0.2 as the 6.4999... the double holds; Excel, as we, as 6.5"},
    {"=MRound(-10,-3)"},
    {"=MRound(10,-3)", Follow::Gnumeric,
     "LibreOffice rounds against the sign; Excel documents #NUM! for a multiple of the other sign"},
    {"=MRound(5,0)"},
    {"=MRound(7.5,5)"},
    {"=Slope(B1:B3,A1:A3)"},
    {"=Slope(B1:B5,A1:A5)"},
    {"=Slope(B1:B3,A1:A2)", Follow::Own, "Excel documents #N/A for lists of different lengths; both peers #VALUE!",
     "error 42"},
    {"=Slope(B1:B2,E2:E3)"},
    // References and lookups.
    {"=Indirect(\"B2\")"},
    {"=Indirect(F3)"},
    {"=Indirect(F4)"},
    {"=Indirect(\"'Sheet2'!A2\")"},
    {"=Indirect(\"R2C2\",FALSE)"},
    {"=Indirect(\"R1C[-6]\",FALSE)"},
    {"=Sum(Indirect(\"B1:B3\"))"},
    {"=Sum(Indirect(\"B1:B\"&A3))"},
    {"=Indirect(\"XYZ\")"},
    {"=Indirect(C1)"},
    {"=Sum(Offset(B1,1,0,3,1))"},
    {"=Offset(B1,2,0)"},
    {"=Offset(A1,-1,0)", Follow::Gnumeric, "LibreOffice gives #VALUE!; a reference outside the sheet is #REF!"},
    {"=Sum(Offset(B1:B2,1,0))"},
    {"=Offset(B1,0,0,0,1)", Follow::Own, "Excel gives #REF! for a height of 0; both peers #VALUE!", "error 23"},
    {"=Rows(Offset(A1,0,0,5,2))"},
    {"=Address(2,3)"},
    {"=Address(2,3,2)"},
    {"=Address(2,3,3)"},
    {"=Address(2,3,4)"},
    {"=Address(2,3,1,FALSE)"},
    {"=Address(2,3,4,FALSE)"},
    {"=Address(2,3,1,TRUE,\"Sheet2\")", Follow::Gnumeric, "LibreOffice writes its own sheet separator, a dot"},
    {"=Address(2,3,1,TRUE,\"My Sheet\")", Follow::Gnumeric, "LibreOffice writes its own sheet separator, a dot"},
    {"=Address(0,1)"},
    {"=Address(1,27)"},
    {"=Index(B1:B8,4)"},
    {"=Index(A1:E1,3)", Follow::LibreOffice, "Gnumeric takes the one number as a row, and a one-row range has one"},
    {"=Index(B1:B8,Match(30,B1:B8,0))"},
    {"=Index(A1:B8,Match(\"apple\",A1:A8,0),2)"},
    {"=XLookup(30,B1:B8,A1:A8)", Follow::Own, "neither peer has XLookup", "number 3"},
    {"=XLookup(35,B1:B8,A1:A8)", Follow::Own, "neither peer has XLookup", "error 42"},
    {"=XLookup(35,B1:B8,A1:A8,\"none\")", Follow::Own, "neither peer has XLookup", "text none"},
    {"=XLookup(35,B1:B8,A1:A8,\"-\",-1)", Follow::Own, "neither peer has XLookup", "number 3"},
    {"=XLookup(35,B1:B8,A1:A8,\"-\",1)", Follow::Own, "neither peer has XLookup", "text apple"},
    {"=XLookup(\"BAN*\",A1:A8,B1:B8,\"-\",2)", Follow::Own, "neither peer has XLookup", "number 50"},
    {"=XLookup(5,E1:E8,B1:B8,\"-\",0,-1)", Follow::Own, "neither peer has XLookup", "number 60"},
    {"=XLookup(40,B1:B8,A1:A8,\"-\",0,2)", Follow::Own, "neither peer has XLookup", "text apple"},
    {"=XLookup(\"x\",C1:C8,B1:B8)", Follow::Own, "neither peer has XLookup", "number 10"},
    {"=XLookup(30,B1:B8,A1:A3)", Follow::Own, "neither peer has XLookup", "error 15"},
    {"=Sum(XLookup(20,B1:B8,A1:B8))", Follow::Own, "neither peer has XLookup", "number 22"},
};

// Example: a kEnglish case in the Russian run gives false == true, so it is skipped; a kRussian
// case there gives true == true and runs.
bool Runs(const PeerCase& c, bool russian) {
    return c.only == PeerCase::kBoth || (c.only == PeerCase::kRussian) == russian;
}

// A formula or number typed in English, as a Russian user types it: ";"
// between arguments and "," in numbers, texts in quotes as they are.
std::string InLocale(const std::string& text, bool russian) {
    // The English run types the tables as they stand.
    if (!russian) return text;
    std::string out;
    bool quoted = false;
    // Walks byte by byte; a number mark is recognised only between two digits, so "B1:B8" or a
    // function name with a dot such as "Rank.Eq" is left alone.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Toggled before the tests below, so both quote marks are copied as they are and
        // everything between them is kept; a doubled quote inside a text toggles twice and changes
        // nothing.
        if (c == '"') quoted = !quoted;
        // Example: "=Text(1234.567,\"#,##0.00\")" becomes "=Text(1234,567;\"#,##0.00\")": the
        // separator and the number change, the format code in quotes does not. That is also why
        // "\">2.5\"" runs in English only and has a Russian twin "\">2,5\"".
        if (!quoted && c == ',') out += ';';
        else if (!quoted && c == '.' && i > 0 && std::isdigit(uint8_t(text[i - 1])) && i + 1 < text.size() &&
                 std::isdigit(uint8_t(text[i + 1])))
            out += ',';
        else out += c;
    }
    return out;
}

// A cell's value in the peers' dump form (openpyxl_dump.py): kind and value.
struct Seen {
    // One of "empty", "number", "bool", "error" or "text"; OurValue and the dump script must use
    // the same words, since Same compares them as strings.
    std::string kind;
    // Numbers as decimal text, truth values as "1" or "0", errors as their code number, and texts
    // as they are.
    std::string value;
};

// Used only in failure messages, so each failure prints ours and both peers side by side.
std::string Describe(const Seen& s) { return s.kind + " " + s.value; }

// Ours in that form.
Seen OurValue(const CellValue* v) {
    // No value pointer means no cell at all, which the peers also show as empty.
    if (!v) return {"empty", ""};
    // A formula cell is compared by its computed result, never by its formula.
    if (v->Type() == kValueFormula) v = &v->Formula()->result;
    char buf[40];
    switch (v->Type()) {
        case kValueNumber:
        // Seventeen significant digits keep every bit of the double, so any difference comes from
        // the engines and not from printing; Same then allows for the peers' rounding.
        case kValueDate: std::snprintf(buf, sizeof buf, "%.17g", v->Number()); return {"number", buf};
        case kValueBool: return {"bool", v->Bool() ? "1" : "0"};
        // The code goes out as a plain number, the same form an own string's "error N" uses.
        case kValueError: return {"error", std::to_string(v->ErrorCode())};
        case kValueText: return {"text", Utf16ToUtf8(ValueText(*v))};
        default: return {"empty", ""};
    }
}

// Decides whether two dumped values count as the same: empties first, then kind, then exact text
// or numbers within a tolerance.
bool Same(const Seen& a, const Seen& b) {
    // The peers write an empty text as no value at all.
    auto empty = [](const Seen& s) { return s.kind == "empty" || (s.kind == "text" && s.value.empty()); };
    // Example: ours an empty text and the peer no cell at all count as the same; an empty text
    // against the number 0 does not.
    if (empty(a) || empty(b)) return empty(a) && empty(b);
    if (a.kind != b.kind) return false;
    // Texts, truth values and errors must match exactly, so a text differing only in case fails.
    if (a.kind != "number") return a.value == b.value;
    // Both values are reparsed from text; the relative bound, floored at 1, makes numbers below 1
    // in magnitude compare within an absolute 1e-13. Example: 1234.5 against 1234.50000000001
    // differ by 1e-11, under 1e-13 × 1234.5.
    const double x = std::strtod(a.value.c_str(), nullptr), y = std::strtod(b.value.c_str(), nullptr);
    // LibreOffice writes 15 significant digits.
    return std::fabs(x - y) <= 1e-13 * std::fmax(1, std::fmax(std::fabs(x), std::fabs(y)));
}

// Turns a case's own string into a Seen: "number 0.035" gives kind "number" and value "0.035",
// "text none" gives "text" and "none"; a string with no space gives that kind with an empty value.
Seen Expected(const char* own) {
    const std::string s = own;
    const size_t space = s.find(' ');
    return {s.substr(0, space), space == std::string::npos ? "" : s.substr(space + 1)};
}

// Each test builds one workbook in one locale, lets both peers recalculate it and checks every
// case that runs there against the peer or value the case names.
class FunctionPeersTest : public FileTest {
protected:
    // Skips before the fixture's own SetUp, so nothing is prepared when a peer is missing.
    void SetUp() override {
        if (!std::filesystem::exists(kSoffice) || !std::filesystem::exists(kSsconvert))
            GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) or Gnumeric's ssconvert is not installed";
        FileTest::SetUp();
    }
    // Check switches the process-wide locale; putting English back here keeps a Russian run from
    // leaking into the tests after it, even when an assertion ended Check early.
    void TearDown() override {
        nls::SetUserDefault(nls::kEnglishUS);
        TheLocale() = LocaleInfo();
        FileTest::TearDown();
    }

    // The host path of a file the workbook code saved as "\\name", so outside programs and
    // std::ifstream can reach it.
    std::string Host(const std::string& name) { return (device_.dir() / name).string(); }

    // Enters text into a cell the way the formula bar would, in whichever locale Check has set,
    // and fails the test if parsing left an error pending.
    void Type(WorkbookDoc& doc, const std::string& where, const std::string& text) {
        int sheet = 0;
        std::string cell = where;
        if (const size_t bang = where.find('!'); bang != std::string::npos) {
            sheet = 1;
            cell = where.substr(bang + 1);
        }
        // Example: "H12" gives column 7 and row 11; any column past Z would be read wrongly.
        const int column = cell[0] - 'A', row = std::atoi(cell.c_str() + 1) - 1;
        Worksheet& s = *doc.sheets[sheet];
        CellRecord rec;
        rec.style = 0;
        const std::u16string typed = Utf8ToUtf16(text);
        // Clears an error left by an earlier call, so the check below blames only this cell.
        ClearAppError();
        ParseCellInput(rec.value, typed.c_str(), CellPos{int16_t(row), int16_t(column), int16_t(s.index)}, nullptr,
                       false);
        ASSERT_EQ(AppErrorPending(), 0) << where << ": " << text;
        // Stored after parsing; nothing is calculated until Check's RecalcAll.
        SheetStoreCell(s, column, row, rec);
    }

    // The peers' values: openpyxl's dump of the file each wrote, by sheet 0's
    // (row, column).
    std::map<std::pair<int, int>, Seen> Dump(const std::string& path) {
        // Keyed by zero-based (row, column) of the first sheet, as the {i, 7} lookups in Check
        // expect.
        std::map<std::pair<int, int>, Seen> out;
        device::ChildResult r = device::RunChild({kPython, SUITE_SOURCE_DIR "/fileio/tests/openpyxl_dump.py", path}, "",
                                                 std::chrono::seconds(120));
        // EXPECT rather than ASSERT: a failed dump still returns whatever lines were read, and
        // every case then reports against it.
        EXPECT_EQ(r.status, 0) << path << "\n" << r.out;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
            // A line is "cell", sheet, row, column, kind and value, split on tabs; rows for other
            // sheets are dropped.
            if (f.size() >= 6 && f[0] == "cell" && f[1] == "0")
                out[{std::atoi(f[2].c_str()), std::atoi(f[3].c_str())}] = Seen{f[4], f[5]};
            // getline drops an empty last field, so a cell whose value is the empty text arrives
            // with only five fields.
            if (f.size() == 5 && f[0] == "cell" && f[1] == "0")  // an empty text
                out[{std::atoi(f[2].c_str()), std::atoi(f[3].c_str())}] = Seen{f[4], ""};
        }
        return out;
    }

    // Runs every case in the locale and compares.
    void Check(LCID lcid) {
        // Sets the user locale, then reloads the engine's locale data, so typing, number marks and
        // formatting all follow it.
        const bool russian = lcid == nls::kRussian;
        nls::SetUserDefault(lcid);
        TheLocale() = LocaleInfo();
        LoadLocaleInfo(TheLocale());
        // Two sheets: the second receives the "Sheet2!" entries that the Indirect and Address
        // cases reach.
        WorkbookDoc* doc = NewBook(2);
        ASSERT_NE(doc, nullptr);
        for (const Entry& e : kData) Type(*doc, e.cell, InLocale(e.text, russian));
        // Hidden before the recalculation, so Subtotal's 101-111 cases already leave row 24 out in
        // our results.
        SheetSetRowHidden(*doc->sheets[0], kHiddenRow, true);
        const int count = int(std::size(kCases));
        for (int i = 0; i < count; ++i)
            if (Runs(kCases[i], russian)) Type(*doc, "H" + std::to_string(i + 1), InLocale(kCases[i].formula, russian));
        RecalcAll(CurrentSession());

        const std::string tag = russian ? "ru" : "en";
        const std::string book = "book-" + tag + ".xlsx";
        // Saved as .xlsx first, then read back as bytes; only the copy with its values taken out
        // goes to the peers, so they must compute every formula themselves.
        ASSERT_TRUE(WorkbookSave(*doc, Utf8ToUtf16("\\" + book).c_str(), kFileXlsx));
        // The tag keeps the files of the two runs apart within the test's folder.
        const std::string bare = Host("bare-" + tag + ".xlsx");
        {
            std::ifstream in(Host(book), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            std::ofstream(bare, std::ios::binary) << WithoutFormulaValues(bytes.str());
        }

        // LibreOffice with a profile of its own in the test's folder: every
        // formula recalculated on load, the locale of the run.
        const std::string profile = Host("lo-" + tag);
        // The profile is written before soffice starts, so LibreOffice reads these settings and
        // never a profile of the user's.
        std::filesystem::create_directories(profile + "/user");
        std::ofstream(profile + "/user/registrymodifications.xcu")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
               "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
               "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" "
               "oor:op=\"fuse\"><value>0</value></prop></item>\n"
               "<item oor:path=\"/org.openoffice.Setup/L10N\"><prop oor:name=\"ooSetupSystemLocale\" "
               "oor:op=\"fuse\"><value>"
            << (russian ? "ru-RU" : "en-US") << "</value></prop></item>\n</oor:items>\n";
        const std::string loOut = Host("lo-out-" + tag);
        // --convert-to writes its result under the input's base name in loOut, which is why the
        // dump below reads "bare-" + tag + ".xlsx" from there.
        device::ChildResult lo = device::Child({kSoffice, "--headless", "-env:UserInstallation=file://" + profile,
                                                "--convert-to", "xlsx", "--outdir", loOut, bare},
                                               "", device::ChildStderr::Discard)
                                     .Finish(std::chrono::seconds(300));
        ASSERT_EQ(lo.status, 0) << lo.out;
        // Dumped before Gnumeric runs; a failed dump still leaves a map, and missing cells are
        // then read as empty.
        const auto libre = Dump(loOut + "/bare-" + tag + ".xlsx");

        // Gnumeric reads the C library's locale: a Russian one is built in
        // the test's folder when the system has none.
        std::vector<device::EnvSetting> env{{"LC_ALL", russian ? "ru_RU.UTF-8" : "C.UTF-8"}};
        // C.UTF-8 gives Gnumeric neutral marks for the English run; the Russian run needs ru_RU,
        // which may not be on the system.
        bool gnumericLocale = true;
        if (russian) {
            const std::string locales = Host("locales");
            std::filesystem::create_directories(locales);
            // When localedef fails, gnumericLocale stays false: Gnumeric is not run, the
            // Gnumeric-side checks that test gnumericLocale are skipped, and failure messages say
            // "not run".
            gnumericLocale =
                device::RunChild({"/usr/bin/localedef", "-i", "ru_RU", "-f", "UTF-8", locales + "/ru_RU.UTF-8"}, "",
                                 std::chrono::seconds(120), device::ChildStderr::Discard)
                    .status == 0;
            // LOCPATH makes the C library look in the test's folder for the locale just built.
            env.push_back({"LOCPATH", locales});
        }
        const std::string gnOut = Host("gn-" + tag + ".xlsx");
        std::map<std::pair<int, int>, Seen> gnumeric;
        // gnumeric stays an empty map when it is not run.
        if (gnumericLocale) {
            device::ChildResult gn =
                device::Child({kSsconvert, "--recalc", bare, gnOut}, "", device::ChildStderr::Discard, env)
                    .Finish(std::chrono::seconds(300));
            ASSERT_EQ(gn.status, 0) << gn.out;
            gnumeric = Dump(gnOut);
        }

        const Worksheet& sheet = *doc->sheets[0];
        int checked = 0;
        // Walks the cases in table order, skipping those Runs leaves out of this locale, the same
        // ones that were never typed.
        for (int i = 0; i < count; ++i) {
            const PeerCase& c = kCases[i];
            if (!Runs(c, russian)) continue;
            // Column 7 is H, where the cases were typed; row i holds case i.
            const Seen ours = OurValue(SheetCellResultPtr(sheet, 7, i));
            // A cell missing from a dump counts as empty, which Same treats as equal to an empty
            // text.
            const Seen lo = libre.count({i, 7}) ? libre.at({i, 7}) : Seen{"empty", ""};
            const Seen gn = gnumeric.count({i, 7}) ? gnumeric.at({i, 7}) : Seen{"empty", ""};
            const std::string what = tag + " H" + std::to_string(i + 1) + " " + c.formula + ": ours " + Describe(ours) +
                                     ", LibreOffice " + Describe(lo) + ", Gnumeric " +
                                     (gnumericLocale ? Describe(gn) : "not run");
            // The Russian override applies only where a case sets one; example:
            // "=Text(1234.567,\"#,##0.00\")" follows both in English but only LibreOffice in
            // Russian.
            const Follow follow = russian && c.russian != Follow::AsInEnglish ? c.russian : c.follow;
            switch (follow) {
                case Follow::Both:
                    EXPECT_TRUE(Same(ours, lo)) << what;
                    if (gnumericLocale) {
                        EXPECT_TRUE(Same(ours, gn)) << what;
                    }
                    break;
                // Besides matching LibreOffice, the peers must still disagree, so a case whose
                // documented difference disappears fails and asks to become Both.
                case Follow::LibreOffice:
                    EXPECT_TRUE(Same(ours, lo)) << what;
                    if (gnumericLocale) {
                        EXPECT_FALSE(Same(lo, gn)) << what << " (the peers agree now)";
                    }
                    break;
                // Ours is checked against Gnumeric only when Gnumeric ran; the disagreement check
                // follows regardless.
                case Follow::Gnumeric:
                    if (gnumericLocale) {
                        EXPECT_TRUE(Same(ours, gn)) << what;
                    }
                    EXPECT_FALSE(Same(lo, gn)) << what << " (the peers agree now)";
                    break;
                // Neither peer is consulted: ours must equal the value written in the case.
                case Follow::Own: EXPECT_TRUE(Same(ours, Expected(c.own))) << what; break;
                case Follow::AsInEnglish: break;
            }
            ++checked;
        }
        // Guards against a table or Runs filter that leaves too few cases checked, which would
        // otherwise pass with little tested.
        EXPECT_GT(checked, 250);
    }
};

// Each locale is its own test, so a Russian failure does not hide the English results and each run
// gets its own fixture folder.
TEST_F(FunctionPeersTest, EnglishUnitedStates) { Check(nls::kEnglishUS); }
TEST_F(FunctionPeersTest, Russian) { Check(nls::kRussian); }

}  // namespace
