// xls-dump: the Excel reader on the command line.
//
//   xls-dump [--recalc] [--quiet] FILE
//
// Opens FILE (a host path; its folder becomes the device root) as the
// spreadsheet opens an .xls file (or an .xlsx file, by its name) and prints,
// UTF-8:
//
//   sheet<TAB>INDEX<TAB>NAME                          one per sheet
//   cell<TAB>SHEET<TAB>ROW<TAB>COL<TAB>KIND<TAB>VALUE  one per stored cell
//   error<TAB>CODE                                    the application error, 0 when none
//
// KIND is number, text, bool, error or blank (a cell with a format and no
// value); a formula cell shows its cached result. Numbers are written with
// 17 significant digits, booleans as 0 or 1, errors by their code; texts,
// sheet names and formulas with a backslash, line break, carriage return and
// tab written \\, \n, \r and \t. A formula we cannot calculate is kept as
// its value, as the spreadsheet keeps it; a note on standard error counts
// them. With
// --recalc the workbook is then recalculated once and each formula cell
// prints
//
//   formula<TAB>SHEET<TAB>ROW<TAB>COL<TAB>TRANSLATED<TAB>FUNCTIONS<TAB>KIND<TAB>VALUE<TAB>TEXT
//
// where TRANSLATED is 0 for a formula left with the #N/A program (none since
// such formulas are kept as values), and FUNCTIONS is 0 when the formula calls a function the
// engine does not implement yet, and TEXT the formula as the program shows
// it. --quiet prints only the error line (for timing the whole process).
// Exit status: 0, or 2 for bad usage.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/edit/context.h"
#include "engine/formula/formulatext.h"
#include "engine/formula/opcodes.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine/model/sheet.h"
#include "engine/formula/validate.h"
#include "engine/model/workbook.h"
#include "fileio/fileformats.h"
#include "fileio/xls/xlsread.h"
#include "fileio/xlsx/xlsxread.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/cmdline/cmdline.h"
#include "platform/kernel/device.h"
#include "engine/model/session.h"

namespace {

std::string Value(const CellValue& v, const char*& kind) {
    char buf[64];
    switch (v.Type()) {
        case kValueNumber:
        case kValueDate:
            kind = "number";
            std::snprintf(buf, sizeof buf, "%.17g", v.Number());
            return buf;
        case kValueText: kind = "text"; return Utf16ToEscapedUtf8(ValueText(v));
        case kValueBool: kind = "bool"; return v.Bool() ? "1" : "0";
        case kValueError:
            kind = "error";
            std::snprintf(buf, sizeof buf, "%u", v.ErrorCode());
            return buf;
        default: kind = "blank"; return "";
    }
}

// Whether every function the program calls has an implementation.
bool FunctionsImplemented(uint32_t program) {
    const uint8_t* blob = static_cast<const uint8_t*>(PoolItem(CurrentSession().formulaPool, int32_t(program)));
    if (!blob) return false;
    bool all = true;
    ForEachToken(CodeBlobCode(blob), CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
        if (op == kOpCall && !FunctionHandlerFor(le::ReadU16(CodeBlobCode(blob) + pos + 1))) all = false;
        return true;
    });
    return all;
}

void Line(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }

const cmdline::Program kProgram{
    "xls-dump",
    "the Excel reader on the command line: an .xls or .xlsx file in, its sheets and cells out",
    "FILE",
    {
        {"recalc", nullptr, "then recalculates and prints a line per formula cell"},
        {"quiet", nullptr, "prints only the error line (for timing the whole process)"},
    },
    false,
    1,
    1,
    "Opens FILE, an Excel workbook (.xls, or .xlsx by its name), as the spreadsheet\n"
    "opens it (its folder becomes the device folder), and prints, UTF-8, one line\n"
    "each:\n"
    "  sheet<TAB>INDEX<TAB>NAME                           per sheet\n"
    "  cell<TAB>SHEET<TAB>ROW<TAB>COL<TAB>KIND<TAB>VALUE   per stored cell\n"
    "  error<TAB>CODE                                     the application error, 0 when none\n"
    "KIND is number, text, bool, error or blank; a formula cell shows its cached\n"
    "result. Rows and columns count from 0. Texts, names and formulas are printed\n"
    "with a backslash, line break, carriage return and tab written as \\\\, \\n, \\r\n"
    "and \\t: one cell, one line. A formula the spreadsheet cannot calculate is\n"
    "kept as its value (a note on standard error counts them). --recalc prints\n"
    "  formula<TAB>SHEET<TAB>ROW<TAB>COL<TAB>TRANSLATED<TAB>FUNCTIONS<TAB>KIND<TAB>VALUE<TAB>TEXT\n"
    "(TRANSLATED 0: left as #N/A; FUNCTIONS 0: calls one not implemented).\n",
    "0 done\n"
    "2 bad usage",
};

}  // namespace

int main(int argc, char** argv) {
    cmdline::Parsed parsed;
    if (std::optional<int> code = cmdline::Parse(kProgram, argc, argv, &parsed)) return *code;
    const bool recalc = parsed.Has("recalc"), quiet = parsed.Has("quiet");
    const std::string& file = parsed.arguments[0];
    std::filesystem::path path = std::filesystem::absolute(file);
    device::SetRoot(path.parent_path());
    SessionScope session;
    WorkbookDoc* doc = NewWorkbookDoc();
    if (!doc) return 2;
    XlsReadNotes notes;
    const std::u16string devicePath = u"\\" + Utf8ToUtf16(path.filename().string());
    // A workbook of the newer format by its name; any other as .xls.
    if (FileKindOfPath(devicePath.c_str()) == kFileXlsx) WorkbookOpenXlsx(*doc, devicePath.c_str(), &notes);
    else WorkbookOpenXls(*doc, devicePath.c_str(), &notes);
    if (!quiet && notes.formulasAsValues > 0)
        std::fprintf(stderr, "xls-dump: note: %d formulas it cannot calculate were kept as their values\n",
                     int(notes.formulasAsValues));
    if (!quiet && notes.cellsBeyondGrid)
        std::fputs("xls-dump: note: cells beyond row 16384 or column IV were left out\n", stderr);
    for (int s = 0; s < doc->sheets.size && !quiet; ++s) {
        const Worksheet& sheet = *doc->sheets[s];
        Line("sheet\t" + std::to_string(s) + "\t" + Utf16ToEscapedUtf8(sheet.name) + "\n");
        for (int r = 0; r < sheet.rows.size; ++r) {
            const RowRecord* row = sheet.rows[r];
            if (!row) continue;
            for (int c = row->firstColumn; c < row->cells.size; ++c) {
                const CellRecord& cell = row->cells[c];
                if (cell.value.IsEmpty() && cell.style < 0) continue;
                const CellValue& v = cell.value.Type() == kValueFormula ? cell.value.Formula()->result : cell.value;
                const char* kind = "blank";
                std::string text = Value(v, kind);
                Line("cell\t" + std::to_string(s) + "\t" + std::to_string(r) + "\t" + std::to_string(c) + "\t" + kind +
                     "\t" + text + "\n");
            }
        }
    }
    Line("error\t" + std::to_string(AppErrorPending()) + "\n");
    if (recalc && AppErrorPending() == 0) {
        RecalcAll(CurrentSession());
        for (int s = 0; s < doc->sheets.size && !quiet; ++s) {
            const Worksheet& sheet = *doc->sheets[s];
            for (int r = 0; r < sheet.rows.size; ++r) {
                const RowRecord* row = sheet.rows[r];
                if (!row) continue;
                for (int c = row->firstColumn; c < row->cells.size; ++c) {
                    const CellRecord& cell = row->cells[c];
                    if (cell.value.Type() != kValueFormula) continue;
                    const FormulaRec* rec = cell.value.Formula();
                    const char* kind = "blank";
                    std::string text = Value(rec->result, kind);
                    bool translated = !IsSharedErrorProgram(int32_t(rec->program));
                    Line("formula\t" + std::to_string(s) + "\t" + std::to_string(r) + "\t" + std::to_string(c) + "\t" +
                         (translated ? "1" : "0") + "\t" + (FunctionsImplemented(rec->program) ? "1" : "0") + "\t" +
                         kind + "\t" + text + "\t" + Utf16ToEscapedUtf8(FormulaRecText(rec)) + "\n");
                }
            }
        }
    }
    DeleteWorkbookDoc(doc);
    return 0;
}
