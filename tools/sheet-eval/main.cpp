// sheet-eval: the spreadsheet engine on the command line.
//
//   sheet-eval [--locale N] [--display] [--formulas] [--device DIR] [--open PATH]
//              [--save PATH] [--password TEXT] [FILE]
//
// Reads cell entries, one a line, from FILE or standard input (UTF-8):
//
//   REF: TEXT
//
// REF is a cell such as B7, or Sheet2!B7 ('My sheet'!B7 when the name needs
// quotes); sheets named are created as needed, the first sheet is "Sheet1".
// TEXT is what a user types into the cell: it goes through cell input, so it
// becomes a number, date, boolean, text, or a formula when it begins with
// "=". Blank lines and lines beginning with "#" are ignored.
//
// After all entries are stored the workbook is recalculated once and every
// non-empty cell is printed, sheet by sheet in row-major order:
//
//   REF<TAB>KIND<TAB>VALUE[<TAB>DISPLAY]
//
// KIND is bool, error, text, number or date (empty for a formula whose
// result is empty); numbers and dates are written with the shortest text
// that reads back to the same double, booleans as TRUE or FALSE, errors by
// their display names, texts as they are but for a backslash, line break,
// carriage return and tab, written \\, \n, \r and \t (so are display texts,
// formulas and sheet names). --display adds the cell's display
// text in its number format; --formulas adds, on the lines of formula cells,
// the formula as the program shows it ("=A7"). An entry that does not
// compile prints
//
//   REF<TAB>compile-error<TAB>CODE<TAB>MESSAGE
//
// and the run goes on. Lines beginning with "!" are editing commands, run
// after the entries in input order (commands.h).
//
// Files: --open PATH loads a workbook before the entries (any kind the
// program reads, by its extension: ".lu" or none native, ".pxl" Pocket Excel,
// ".xls" and ".xlsx" Excel, ".csv" imported);
// --save PATH writes it after the recalculation and the commands (kind by
// extension);
// --password TEXT answers a protected workbook's question and protects what
// --save writes. PATH is a host file, whose folder the run maps as a folder
// of the device, or a path on the device (--device); see DocumentPath in
// platform/kernel/documents.h. A load or save that fails prints
// "sheet-eval: error CODE: MESSAGE" on standard error.
//
// Exit status: 0 done, 1 some lines were not entries or commands, 2 bad usage,
// unreadable input or an output that could not be written, 3 a load or save
// failed.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/text/cellinput.h"
#include "engine/text/formulahooks.h"
#include "engine/formula/compiler.h"
#include "engine/formula/keptformula.h"
#include "engine/edit/context.h"
#include "engine/model/fileutil.h"
#include "engine/model/password.h"
#include "engine/model/host.h"
#include "engine/model/locale.h"
#include "engine/formula/recalc.h"
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "engine/edit/undo.h"
#include "engine/model/workbook.h"
#include "fileio/fileformats.h"
#include "fileio/text/textio.h"
#include "fileio/text/textlayout.h"
#include "fileio/workbook_file.h"
#include "platform/base/heap.h"
#include "platform/base/text.h"
#include "platform/cmdline/cmdline.h"
#include "platform/kernel/device.h"
#include "platform/kernel/documents.h"
#include "platform/kernel/files.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/paths.h"
#include "tools/sheet-eval/commands.h"
#include "tools/sheet-eval/entries.h"
#include "tools/sheet-eval/print.h"
#include "tools/sheet-eval/programs.h"
#include "engine/model/session.h"

namespace {

const cmdline::Program kProgram{
    "sheet-eval",
    "the spreadsheet's engine on the command line: cell entries in, values out",
    "[FILE]",
    {
        {"display", nullptr, "adds each cell's text as its number format shows it"},
        {"formulas", nullptr, "adds, on formula cells' lines, the formula as shown (=A7)"},
        {"locale", "N",
         "reads and shows numbers as locale N does: 1033 English (the\n"
         "default), 1049 Russian (\"1,5\") or 1042 Korean"},
        {"open", "PATH",
         "loads a workbook first (.lu or none native, .pxl Pocket\n"
         "Excel, .xls and .xlsx Excel, .csv imported); the entries then\n"
         "change it"},
        {"save", "PATH",
         "writes the workbook after the recalculation and the\n"
         "commands (.lu native, .pxl Pocket Excel, .xls Excel 5.0/95,\n"
         ".xlsx Excel)"},
        {"password", "TEXT", "opens a protected workbook; protects what --save writes"},
        {"separator", "C",
         "text files (.csv, .txt) separate fields with C: a character,\n"
         "or tab, comma, semicolon (default: what --open's file shows)"},
        {"decimal-mark", "C", "text files write numbers' decimals after C (. or ,)"},
        {"group-mark", "C",
         "text files group numbers' digits by threes with C (none,\n"
         "space, . , or ')"},
        {"encoding", "NAME",
         "text files are in NAME: utf-8, 1252, 1251, 1250, 866, koi8-r\n"
         "or 437"},
        {"date-order", "ORDER", "text files write dates dmy, mdy or ymd"},
    },
    true,
    0,
    1,
    "Reads cell entries from FILE (or standard input), UTF-8, one a line:\n"
    "  REF: TEXT        B7: =A1*2    Sheet2!A1: 12.5    'My sheet'!C3: hello\n"
    "TEXT goes into the cell as if typed: a number, date, truth value or text,\n"
    "or a formula when it begins with \"=\". Sheets named are made as needed (the\n"
    "first is Sheet1). Blank lines and lines beginning with \"#\" are skipped.\n"
    "\n"
    "Then recalculates and prints every non-empty cell, sheet by sheet, row by row:\n"
    "  REF<TAB>KIND<TAB>VALUE[<TAB>DISPLAY]     KIND: number, date, bool, text, error\n"
    "  REF<TAB>compile-error<TAB>CODE<TAB>MESSAGE     a formula that does not compile\n"
    "\n"
    "Lines beginning with \"!\" are editing commands, run after the entries in\n"
    "input order through the spreadsheet's undoable path:\n"
    "  ! insert-rows AT COUNT    ! delete-rows AT COUNT       AT a row number\n"
    "  ! insert-columns AT COUNT ! delete-columns AT COUNT    AT a column letter\n"
    "  ! sort RANGE KEYCOLUMN asc|desc [header]\n"
    "  ! fill-down RANGE  ! fill-right RANGE\n"
    "  ! clear-all RANGE  ! clear-formats RANGE  ! clear-contents RANGE\n"
    "  ! undo  ! redo                 RANGE (and AT) may name a sheet: Sheet2!B2:D9\n"
    "\n"
    "A text file (.csv, .txt) is read and written in a layout: its separator,\n"
    "decimal and group marks, encoding and date order. Opening, each the file\n"
    "does not show is proposed from its first lines; saving, the layout it was\n"
    "opened in, else the locale's. The options above set any of them.\n"
    "\n"
    "PATH is a file of this computer (/home/me/book.xls, ./book.csv), whose folder\n"
    "the run sees as a folder of the device, or a path on the device\n"
    "(\"\\My Documents\\book.lu\"). A failed load or save prints\n"
    "\"sheet-eval: error CODE: MESSAGE\" on standard error.\n"
    "Texts, display texts and formulas are printed with a backslash, line break,\n"
    "carriage return and tab written as \\\\, \\n, \\r and \\t: one cell, one line.\n",
    "0 done\n"
    "1 some lines were not entries or commands\n"
    "2 bad usage, unreadable input or output that could not be written\n"
    "3 a load or save failed",
};

// The sheet named `name`, made when the workbook has none such.
int SheetIndex(WorkbookDoc& doc, const std::u16string& name) {
    int n = WorkbookFindSheet(doc, name.c_str());
    if (n >= 0) return n;
    if (name.empty() || name.size() > size_t(kSheetNameMax)) return -1;
    Worksheet* sheet = WorkbookAddSheet(doc, name.c_str());
    return sheet ? sheet->index : -1;
}

bool ParseRef(WorkbookDoc& doc, std::u16string_view ref, CellAddress& out) {
    size_t bang = ref.rfind(u'!');
    std::u16string_view cell = ref;
    out.sheet = 0;
    if (bang != std::u16string_view::npos) {
        std::u16string name(Trim(ref.substr(0, bang)));
        if (name.size() >= 2 && name.front() == u'\'' && name.back() == u'\'') {
            std::u16string unquoted;
            for (size_t i = 1; i + 1 < name.size(); ++i) {
                unquoted += name[i];
                if (name[i] == u'\'' && i + 2 < name.size() && name[i + 1] == u'\'') ++i;
            }
            name = unquoted;
        }
        out.sheet = SheetIndex(doc, name);
        if (out.sheet < 0) return false;
        cell = ref.substr(bang + 1);
    }
    return ParseCell(Trim(cell), out.column, out.row);
}

// How much heap a run needs: about four bytes of records for every byte of
// entries, or of the workbook file it opens.
size_t HeapNeeded(std::string_view input, const char* open) {
    size_t bytes = input.size();
    if (open) {
        std::error_code error;
        auto size = std::filesystem::file_size(device::HostPath(Utf8ToUtf16(open)), error);
        if (!error) bytes = std::max<size_t>(bytes, size_t(size));
    }
    return bytes * 4;
}

// The layout options given on the command line: each one given replaces
// that part of a layout.
struct LayoutOptions {
    std::optional<WCHAR> separator, decimal, group;
    std::optional<UINT> codePage;
    std::optional<uint8_t> dateOrder;
    TextLayout Over(TextLayout layout) const {
        if (separator) layout.separator = *separator;
        if (decimal) layout.decimal = *decimal;
        if (group) layout.group = *group;
        if (codePage) layout.codePage = *codePage;
        if (dateOrder) layout.dateOrder = *dateOrder;
        return layout;
    }
};

// Reads the layout options; false (after saying which) for a value that names nothing.
bool ReadLayoutOptions(const cmdline::Parsed& parsed, LayoutOptions& out) {
    auto bad = [](const char* option, const std::string& value) {
        std::fprintf(stderr, "sheet-eval: --%s %s names nothing this program knows\n", option, value.c_str());
        return false;
    };
    auto character = [](const std::string& v, std::optional<WCHAR>& to, bool noneAllowed) {
        static const std::pair<const char*, WCHAR> kNamed[] = {
            {"tab", u'\t'}, {"comma", u','}, {"semicolon", u';'}, {"space", u' '}, {"none", 0}};
        for (const auto& [name, c] : kNamed)
            if (v == name && (c != 0 || noneAllowed)) {
                to = c;
                return true;
            }
        const std::u16string wide = Utf8ToUtf16(v);
        if (wide.size() != 1 || wide[0] == u'"' || wide[0] == u'\n' || wide[0] == u'\r') return false;
        to = wide[0];
        return true;
    };
    if (const std::string* v = parsed.Value("separator"))
        if (!character(*v, out.separator, false)) return bad("separator", *v);
    if (const std::string* v = parsed.Value("decimal-mark"))
        if (!character(*v, out.decimal, false) || (*out.decimal != u'.' && *out.decimal != u','))
            return bad("decimal-mark", *v);
    if (const std::string* v = parsed.Value("group-mark"))
        if (!character(*v, out.group, true)) return bad("group-mark", *v);
    if (const std::string* v = parsed.Value("encoding")) {
        std::string name = *v;
        for (char& c : name) c = char(std::tolower(uint8_t(c)));
        if (name == "utf-8" || name == "utf8") out.codePage = 65001;
        else if (name == "koi8-r") out.codePage = 20866;
        for (UINT page : kTextCodePages)
            if (name == std::to_string(page) || name == "cp" + std::to_string(page) ||
                name == "windows-" + std::to_string(page))
                out.codePage = page;
        if (!out.codePage) return bad("encoding", *v);
    }
    if (const std::string* v = parsed.Value("date-order")) {
        if (*v == "mdy") out.dateOrder = kOrderMDY;
        else if (*v == "dmy") out.dateOrder = kOrderDMY;
        else if (*v == "ymd") out.dateOrder = kOrderYMD;
        else return bad("date-order", *v);
    }
    if (out.separator && out.decimal && *out.separator == *out.decimal) return bad("separator", "and --decimal-mark");
    return true;
}

bool IsTextKind(int kind) { return kind == kFileCsv || kind == kFileText; }

struct Options {
    LCID locale = 1033;
    LayoutOptions layout;
    std::optional<TextLayout> openedLayout;  // the layout a text file was opened in
    bool display = false;
    bool formulas = false;
    const char* file = nullptr;
    const char* open = nullptr;
    const char* save = nullptr;
    const char* password = nullptr;
};

// Workbook files: the password question answered from the command line, and
// the open and save steps with their errors.
class FileHost : public EngineHost {
public:
    explicit FileHost(const char* password) : password_(password) {}
    bool PromptPassword(std::u16string& password) override {
        asked_ = true;
        if (!password_) return false;
        password = Utf8ToUtf16(password_);
        return true;
    }
    bool Asked() const { return asked_; }

private:
    const char* password_;
    bool asked_ = false;
};

void PrintFileError(int32_t code) {
    std::fprintf(stderr, "sheet-eval: error %d: %s\n", int(code), Utf16ToUtf8(AppErrorText(code)).c_str());
}

// A path whose folder neither this computer nor the device has is said as
// such rather than as a bare "cannot create". False (after saying so) when
// path's folder is missing on the device.
bool FolderOnDevice(const std::u16string& path) {
    const size_t slash = path.find_last_of(u"\\/");
    if (slash == std::u16string::npos || slash == 0) return true;
    std::u16string folder = path.substr(0, slash);
    for (char16_t& c : folder)
        if (c == u'/') c = u'\\';
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    std::fprintf(stderr, "sheet-eval: no folder %s on this computer, nor on the device (%s)\n",
                 Utf16ToUtf8(folder).c_str(), device::Root().string().c_str());
    return false;
}

// "1 formula", "2 formulas".
std::string Counted(int32_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void Note(const std::string& text) { std::fprintf(stderr, "sheet-eval: note: %s\n", text.c_str()); }

// What reading the file left out or changed, each on a line of its own.
void PrintReadNotes(const XlsReadNotes& excel) {
    if (excel.formulasKept > 0)
        Note(Counted(excel.formulasKept, "formula", "formulas") + " it cannot calculate " +
             (excel.formulasKept == 1 ? "keeps its text and stored value" : "keep their texts and stored values"));
    if (excel.formulasKeptWithoutValue > 0)
        Note(Counted(excel.formulasKeptWithoutValue, "of them has", "of them have") +
             " no stored value and shows #NAME?");
    if (excel.formulasAsValues > 0)
        Note(Counted(excel.formulasAsValues, "formula", "formulas") + " it cannot calculate " +
             (excel.formulasAsValues == 1 ? "was" : "were") + " kept as " +
             (excel.formulasAsValues == 1 ? "its value" : "their values"));
    if (excel.cellsBeyondGrid) Note("cells beyond row 16384 or column IV were left out");
    if (excel.longTexts > 0)
        Note(Counted(excel.longTexts, "cell holds a text", "cells hold texts") + " longer than 1023 characters");
    if (excel.cutTexts > 0)
        Note(Counted(excel.cutTexts, "text", "texts") + " longer than 32764 characters " +
             (excel.cutTexts == 1 ? "was" : "were") + " cut there");
    if (excel.mergedRanges > 0)
        Note(Counted(excel.mergedRanges, "merged range was", "merged ranges were") + " read as separate cells");
    if (excel.hyperlinks > 0) Note(Counted(excel.hyperlinks, "hyperlink was", "hyperlinks were") + " left out");
    if (excel.formatsShownAsGeneral > 0)
        Note(Counted(excel.formatsShownAsGeneral, "number format", "number formats") + " it cannot show " +
             (excel.formatsShownAsGeneral == 1 ? "shows" : "show") + " as General and " +
             (excel.formatsShownAsGeneral == 1 ? "is" : "are") + " saved as " +
             (excel.formatsShownAsGeneral == 1 ? "it came" : "they came"));
    if (excel.dropped) {
        static const char* const kKinds[kDroppedKinds] = {"comments",
                                                          "conditional formats",
                                                          "data validation",
                                                          "tables",
                                                          "charts",
                                                          "pictures",
                                                          "shapes and text boxes",
                                                          "pivot tables",
                                                          "macros",
                                                          "links to other workbooks",
                                                          "filters",
                                                          "headers, footers and page breaks",
                                                          "other objects"};
        std::string list;
        for (int kind = 0; kind < kDroppedKinds; ++kind)
            if (excel.dropped & (1u << kind)) list += (list.empty() ? "" : ", ") + std::string(kKinds[kind]);
        Note("left out, as it has no place for them: " + list);
    }
    if (excel.sheetsLeftOut > 0)
        Note(Counted(excel.sheetsLeftOut, "sheet", "sheets") + " the file names but does not hold " +
             (excel.sheetsLeftOut == 1 ? "was" : "were") + " left out");
}

// Replaces the workbook by the file; null (after saying why) when refused.
WorkbookDoc* OpenWorkbookFile(Options& o, const FileHost& host) {
    ClearAppError();
    OpenNotes notes;
    if (!FolderOnDevice(Utf8ToUtf16(o.open))) return nullptr;
    const std::u16string path = Utf8ToUtf16(o.open);
    TextLayout layout;
    if (IsTextKind(FileKindOfPath(path.c_str()))) {
        layout = o.layout.Over(DetectTextLayout(ReadTextHead(path.c_str()), DeviceTextLayout()));
        notes.textLayout = &layout;
        o.openedLayout = layout;
    }
    if (!WorkbookOpen(Utf8ToUtf16(o.open).c_str(), &notes)) {
        int32_t code = AppErrorPending();
        // A cancelled question: the workbook has a password nobody gave.
        if (!code && host.Asked()) code = kErrWrongPassword;
        PrintFileError(code ? code : kErrFileOpen);
        return nullptr;
    }
    if (notes.newerWriter)
        std::fprintf(stderr, "sheet-eval: warning: %s\n", Utf16ToUtf8(AppErrorText(kErrNewerFileWarning)).c_str());
    PrintReadNotes(notes.excel);
    return CurrentSession().document;
}

bool SaveWorkbookFile(WorkbookDoc& doc, const Options& o) {
    const std::u16string path = Utf8ToUtf16(o.save);
    const int kind = FileKindOfPath(path.c_str());
    if (!FolderOnDevice(path)) return false;
    // Only the native format keeps a password: the others would write the
    // protected workbook in the clear.
    if ((o.password || doc.passwordCheck) && !FileFormatOf(kind).keepsPassword) {
        std::fputs("sheet-eval: a workbook with a password is saved only in the native format (.lu)\n", stderr);
        return false;
    }
    if (o.password) {
        std::u16string password = Utf8ToUtf16(o.password);
        if (password.size() > 19) password.resize(19);
        password.copy(doc.password, password.size());
        doc.password[password.size()] = 0;
        doc.passwordCheck = PasswordChecksum(doc.password);
    }
    ClearAppError();
    if (IsTextKind(kind)) {
        const TextLayout layout = o.layout.Over(o.openedLayout ? *o.openedLayout : DeviceTextLayout());
        TextWriteNotes written;
        WorkbookSaveText(doc, path.c_str(), layout, &written);
        if (int32_t code = AppErrorPending()) {
            PrintFileError(code);
            return false;
        }
        if (written.otherSheets > 0)
            Note(Counted(written.otherSheets, "other sheet was", "other sheets were") +
                 " not written: a text file holds the active sheet");
        if (written.formulas > 0)
            Note(Counted(written.formulas, "formula was", "formulas were") + " written as " +
                 (written.formulas == 1 ? "its value" : "their values"));
        if (written.linesNotEncoded > 0)
            Note(Counted(written.linesNotEncoded, "line holds", "lines hold") +
                 " characters the encoding cannot hold, written as ?");
        return true;
    }
    // Asked before the save: the cells are those of the workbook as it is written.
    const FileFormat& format = FileFormatOf(kind);
    std::vector<CellPos> first;
    const int32_t asValues = format.formulasAsValues ? format.formulasAsValues(doc, &first) : 0;
    WorkbookSave(doc, path.c_str(), kind);
    if (int32_t code = AppErrorPending()) {
        PrintFileError(code);
        return false;
    }
    // A format without a name for some functions says which formulas became
    // values, as Lumo asks before saving.
    if (asValues > 0) {
        int32_t more = 0;
        std::string cells = Utf16ToUtf8(NamedFormulaCells(doc, first, asValues, &more));
        if (more > 0) cells += " and " + std::to_string(more) + " more";
        Note(Counted(asValues, "formula", "formulas") + (asValues == 1 ? " became its value" : " became values") +
             " (the format cannot keep " + (asValues == 1 ? "it" : "them") + "): " + cells);
    } else if (!format.formulaTexts)
        if (const int32_t kept = CountKeptFormulas(doc); kept > 0)
            Note(Counted(kept, "formula", "formulas") + " it cannot calculate " + (kept == 1 ? "was" : "were") +
                 " saved as " + (kept == 1 ? "its value" : "their values") + ": the format cannot keep the text");
    return true;
}

CellPos Origin(const CellAddress& at) { return CellPos{int16_t(at.row), int16_t(at.column), int16_t(at.sheet)}; }

// Puts the value an entry made into its cell, which keeps its style; a
// `format` of 0 or more is the number format the input suggested.
void Place(WorkbookDoc& doc, const CellAddress& at, const CellValue& value, int32_t format) {
    Worksheet& sheet = *doc.sheets[at.sheet];
    if (format < 0) {
        SheetStoreValue(sheet, at.column, at.row, value);
    } else {
        CellRecord cell;
        cell.value = value;
        const CellRecord* old = SheetGetCell(sheet, at.column, at.row);
        cell.style = old ? old->style : int16_t(-1);
        CellStyle style = DocumentStyle(SheetCellStyle(sheet, at.column, at.row));
        style.w[1] = uint16_t(format);
        cell.style = int16_t(InternStyle(doc.styles, style, cell.style < 0 ? 0 : cell.style));
        SheetStoreCell(sheet, at.column, at.row, cell);
    }
    ClearAppError();
}

// Stores what the text of an entry makes in the cell at `at`; a formula
// that does not compile prints its error line.
void Store(WorkbookDoc& doc, const CellAddress& at, const WCHAR* text, Output& out) {
    ClearAppError();
    CellValue value;
    int32_t format = -1;
    int32_t compiled = ParseCellInput(value, text, Origin(at), &format, false);
    if (text[0] == u'=' && (compiled == 0 || AppErrorPending())) {
        int32_t code = AppErrorPending();
        ReleaseValue(value, false);
        ClearAppError();
        std::string ref;
        AppendRef(ref, SheetPrefix(*doc.sheets[at.sheet]), at.column, at.row);
        out.Put(std::string_view(ref));
        out.Put("\tcompile-error\t");
        out.Put(std::to_string(code));
        out.Put('\t');
        out.Put(AppErrorText(code));
        out.Put('\n');
        return;
    }
    Place(doc, at, value, format);
}

bool Enter(WorkbookDoc& doc, const std::u16string& line, Output& out) {
    std::u16string_view ref;
    const WCHAR* text = nullptr;
    if (!SplitEntry(line, ref, text)) return false;
    CellAddress at;
    if (!ParseRef(doc, ref, at)) return false;
    Store(doc, at, text, out);
    return true;
}

// Stores an entry whose text is still UTF-8 bytes; `wide` is a buffer for
// its UTF-16 form. Most of a large input is formulas filled down a column:
// once a formula's shape is known, all that cell input would do with the
// next of that shape is to hand it to SharedPrograms, which shares the
// shape's program (a formula suggests no number format, and the cell keeps
// its style either way). Such a formula takes that program straight from
// its bytes; every other text is widened and takes the general path.
void StoreBytes(WorkbookDoc& doc, SharedPrograms& programs, const CellAddress& at, std::string_view text,
                std::u16string& wide, Output& out) {
    ClearAppError();
    CellValue value;
    if (programs.Reuse(text, Origin(at), value)) {
        Place(doc, at, value, -1);
        return;
    }
    ReleaseValue(value, false);
    Widen(text, wide);
    Store(doc, at, wide.c_str(), out);
}

// Runs the command lines in input order; returns how many were refused.
// `bangs`: the input holds a "!", without which no line is a command.
int RunCommands(WorkbookDoc& doc, const Input& input, bool bangs) {
    int bad = 0;
    if (bangs)
        ForEachWideLine(input, Lines::kCommands, [&](size_t number, const std::u16string& line) {
            if (!IsCommandLine(line)) return;
            std::string error;
            if (!RunCommandLine(doc, line, error)) {
                std::fprintf(stderr, "sheet-eval: line %zu: %s\n", number, error.c_str());
                ++bad;
            }
        });
    // Nothing is undone after the last command: the history's programs go
    // before the run ends.
    UndoClear(UndoHistoryOf(CurrentSession()));
    return bad;
}

}  // namespace

int main(int argc, char** argv) {
    cmdline::Parsed parsed;
    if (std::optional<int> code = cmdline::Parse(kProgram, argc, argv, &parsed)) return *code;
    Options o;
    o.display = parsed.Has("display");
    o.formulas = parsed.Has("formulas");
    if (const std::string* locale = parsed.Value("locale")) {
        long long v = 0;
        if (!cmdline::ToNumber(*locale, 1, 0xFFFF, &v) || !nls::IsSupported(LCID(v))) {
            std::string known;
            for (LCID lcid : nls::SupportedLocales()) known += (known.empty() ? "" : ", ") + std::to_string(lcid);
            std::fprintf(stderr, "sheet-eval: --locale %s is not a locale of the suite; it has %s\n", locale->c_str(),
                         known.c_str());
            return 2;
        }
        o.locale = LCID(v);
    }
    auto text = [&](const char* name) { return parsed.Value(name) ? parsed.Value(name)->c_str() : nullptr; };
    o.open = text("open");
    o.save = text("save");
    if (!ReadLayoutOptions(parsed, o.layout)) return 2;
    // A name whose extension is no format's is refused, not written or read
    // as the native format.
    for (const char* path : {o.open, o.save})
        if (path && !PathNamesFormat(Utf8ToUtf16(path).c_str())) {
            std::fprintf(stderr, "sheet-eval: %s: its extension names no format this program reads or writes\n", path);
            return 2;
        }
    o.password = text("password");
    if (!parsed.arguments.empty()) o.file = parsed.arguments[0].c_str();
    std::string error;
    if (!cmdline::StartDevice(parsed, &error)) {
        std::fprintf(stderr, "sheet-eval: %s\n", error.c_str());
        return 2;
    }
    // A workbook named by a host path is reached through its folder, mapped for the run.
    std::string openPath, savePath;
    for (auto [name, path] : {std::pair{&o.open, &openPath}, std::pair{&o.save, &savePath}}) {
        if (!*name) continue;
        std::u16string handheld;
        if (!device::DocumentPath(*name, &handheld, &error)) {
            std::fprintf(stderr, "sheet-eval: %s\n", error.c_str());
            return 2;
        }
        *path = Utf16ToUtf8(handheld);
        *name = path->c_str();
    }
    Input source;
    if (!source.Open(o.file)) {
        std::fprintf(stderr, "sheet-eval: cannot read %s\n", o.file);
        return 2;
    }

    // A run keeps a formula record and a cell for every entry on the C heap:
    // tens of megabytes for a large input.
    heap::Reserve(HeapNeeded(source.Bytes(), o.open));
    StartEngine();
    // The run's one workbook; the end of the process frees it.
    SwitchSession(*NewSession());
    LoadLocaleInfo(TheLocale(), o.locale);
    InstallFormulaHooks();
    TheCellInputHooks().compileCellFormula = SharedPrograms::Compile;
    FileHost host(o.password);
    SetEngineHost(&host);
    WorkbookDoc* doc = NewWorkbookDoc();
    if (!doc) {
        std::fputs("sheet-eval: out of memory\n", stderr);
        return 2;
    }
    WorkbookNew(*doc, 1);
    if (o.open && !(doc = OpenWorkbookFile(o, host))) return 3;

    // Sheet names and commands both need a "!": an input without one (most
    // are) is read once, not three times.
    const bool bangs = source.Contains('!');
    // The sheets the entries name are made first, in the order they appear,
    // so a formula may refer to a sheet named further down.
    if (bangs)
        ForEachWideLine(source, Lines::kSheetNames, [&](size_t, const std::u16string& line) {
            if (IsCommandLine(line)) return;
            std::u16string_view ref;
            const WCHAR* text = nullptr;
            CellAddress at;
            if (SplitEntry(line, ref, text)) ParseRef(*doc, ref, at);
        });
    Output out;
    int bad = 0;
    std::u16string line;
    SharedPrograms& programs = SharedPrograms::The();
    ForEachEntryLine(source, Lines::kAll, [&](size_t number, std::string_view raw) {
        CellAddress at;
        std::string_view text;
        if (QuickEntry(raw, at, text)) {
            StoreBytes(*doc, programs, at, text, line, out);
            return;
        }
        Widen(raw, line);
        if (IsCommandLine(line)) return;
        if (!Enter(*doc, line, out)) {
            std::fprintf(stderr, "sheet-eval: line %zu is not a cell entry\n", number);
            ++bad;
        }
    });
    RecalcAll(CurrentSession());
    bad += RunCommands(*doc, source, bangs);
    if (o.save && !SaveWorkbookFile(*doc, o)) return 3;
    PrintCells(*doc, o.display, o.formulas, out);
    out.Flush();
    if (out.Error()) {
        std::fprintf(stderr, "sheet-eval: cannot write the output: %s\n", std::strerror(out.Error()));
        return 2;
    }
    return bad ? 1 : 0;
}
