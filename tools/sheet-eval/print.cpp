#include "tools/sheet-eval/print.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/formula/formulatext.h"
#include "engine/model/cellvalue.h"
#include "engine/model/recalcchain.h"
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "engine/model/value.h"
#include "engine/model/workbook.h"
#include "engine/text/valuetext.h"
#include "platform/base/text.h"
#include "tools/sheet-eval/numbertext.h"

namespace {

// Writes all of s to standard output; 0, or the error that stopped it.
int WriteAll(std::string_view s) {
    while (!s.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, s.data(), s.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        s.remove_prefix(size_t(n));
    }
    return 0;
}

}  // namespace

Output::Output() : data_(new char[kBuffer]) {}

void Output::Put(std::string_view s) {
    if (s.size() > kBuffer - used_) {
        Flush();
        // A large block goes out as it is rather than through the buffer.
        if (s.size() > kBuffer / 2) {
            if (error_ == 0) error_ = WriteAll(s);
            return;
        }
    }
    std::memcpy(data_.get() + used_, s.data(), s.size());
    used_ += s.size();
}

void Output::Put(const std::u16string& s) { Put(std::string_view(Utf16ToUtf8(s))); }

void Output::Flush() {
    if (used_ == 0) return;
    if (error_ == 0) error_ = WriteAll(std::string_view(data_.get(), used_));
    used_ = 0;
}

namespace {

// The letters of the 256 columns, two bytes each (the second unused for
// A to Z): written for every cell, they are looked up rather than divided
// out.
struct ColumnNames {
    char letters[2 * kColumnCount];
    constexpr ColumnNames() : letters() {
        for (size_t column = 0; column < size_t(kColumnCount); ++column) {
            letters[2 * column] = column >= 26 ? char('A' + column / 26 - 1) : char('A' + column);
            letters[2 * column + 1] = column >= 26 ? char('A' + column % 26) : '\0';
        }
    }
};
constexpr ColumnNames kColumnNames;

// Writes a column's letters at p, at most 2 bytes; returns the end.
char* WriteColumn(char* p, int column) {
    std::memcpy(p, kColumnNames.letters + 2 * size_t(column), 2);
    return p + (column >= 26 ? 2 : 1);
}

// Writes the REF of a cell (without its sheet's prefix) at p, at most 7
// bytes; returns the end.
char* WriteRef(char* p, int column, int row) { return std::to_chars(WriteColumn(p, column), p + 7, row + 1).ptr; }

}  // namespace

void AppendRef(std::string& s, const std::string& prefix, int column, int row) {
    char ref[8];
    s += prefix;
    s.append(ref, WriteRef(ref, column, row));
}

std::string SheetPrefix(const Worksheet& sheet) {
    if (sheet.index == 0) return std::string();
    std::u16string name = sheet.name;
    bool quote = false;
    for (char16_t c : name)
        if (!(IsAlpha16(c) || IsDigit16(c) || c == u'_')) quote = true;
    if (quote) {
        std::u16string q = u"'";
        for (char16_t c : name) {
            q += c;
            if (c == u'\'') q += c;
        }
        name = q + u"'";
    }
    return Utf16ToEscapedUtf8(name) + "!";
}

namespace {

// What is printed of a sheet, and how its REFs begin.
struct SheetLines {
    const Worksheet& sheet;
    const std::string prefix;
    bool display;
    bool formulas;
};

// A row's number as its cells' REFs end, written once for the row's cells.
struct RowText {
    static constexpr size_t kBytes = 8;
    explicit RowText(int row) : size_(size_t(std::to_chars(digits_, digits_ + kBytes, row + 1).ptr - digits_)) {}
    const char* data() const { return digits_; }
    size_t size() const { return size_; }

private:
    char digits_[kBytes] = {};
    size_t size_;
};

// Writes the start of a cell's line: its REF (the row's digits already
// written as `rowText`), then its kind, then for a number or date its value
// (the other kinds' values follow), and the line break when `ends`.
void PutLineHead(Output& out, const std::string& prefix, int column, const RowText& rowText, const CellValue& v,
                 bool ends) {
    if (!prefix.empty()) out.Put(prefix);
    char* p = out.Room();
    auto put = [&p](std::string_view s) {
        std::memcpy(p, s.data(), s.size());
        p += s.size();
    };
    p = WriteColumn(p, column);
    // The row's digits are copied as a whole word: a copy of a length known
    // here costs a library call.
    std::memcpy(p, rowText.data(), RowText::kBytes);
    p += rowText.size();
    switch (v.Type()) {
        case kValueBool: put(v.Bool() ? "\tbool\tTRUE" : "\tbool\tFALSE"); break;
        case kValueError: put("\terror\t"); break;
        case kValueText: put("\ttext\t"); break;
        case kValueNumber:
            put("\tnumber\t");
            p = WriteNumber(p, v.Number());
            break;
        case kValueInteger:
            put("\tnumber\t");
            p = WriteNumber(p, double(v.Integer()));
            break;
        case kValueDate:
            put("\tdate\t");
            p = WriteNumber(p, v.Number());
            break;
        default: put("\tempty\t"); break;
    }
    if (ends) *p++ = '\n';
    out.Advance(p);
}

// The formula column of --formulas: the formula as the program shows it.
void AppendFormulaText(std::string& line, const CellRecord& cell) {
    if (cell.value.Type() != kValueFormula || !cell.value.Formula()) return;
    line += '\t';
    line += Utf16ToEscapedUtf8(FormulaRecText(cell.value.Formula()));
}

// Prints the cells of rows [first, end) of the sheet.
void PrintRows(const SheetLines& lines, int first, int end, Output& out) {
    const Worksheet& sheet = lines.sheet;
    std::string rest;  // the parts of a line beyond its head, when there are any
    for (int row = SheetNextRow(sheet, first - 1); row < end; row = SheetNextRow(sheet, row)) {
        const RowRecord* record = SheetRowRecord(sheet, row);
        const RowText rowText(row);
        const int columns = std::min<int>(record->cells.size, kColumnCount);
        for (int column = std::max<int>(record->firstColumn, 0); column < columns; ++column) {
            const CellRecord& cell = record->cells[column];
            if (cell.value.IsEmpty()) continue;
            const CellValue& v =
                cell.value.Type() == kValueFormula && cell.value.Formula() ? cell.value.Formula()->result : cell.value;
            const bool valueFollows = v.Type() == kValueError || v.Type() == kValueText;
            const bool ends = !valueFollows && !lines.display && !lines.formulas;
            PutLineHead(out, lines.prefix, column, rowText, v, ends);
            if (ends) continue;
            rest.clear();
            if (v.Type() == kValueError) rest += Utf16ToUtf8(ValueToText(v));
            else if (v.Type() == kValueText) rest += Utf16ToEscapedUtf8(ValueText(v));
            if (lines.display) {
                std::u16string shown;
                FormatValueText(v, StyleNumberFormat(DocumentStyle(SheetCellStyle(sheet, column, row))), 0, shown,
                                nullptr);
                rest += '\t';
                rest += Utf16ToEscapedUtf8(shown);
            }
            if (lines.formulas) AppendFormulaText(rest, cell);
            rest += '\n';
            out.Put(rest);
        }
    }
}

}  // namespace

void PrintCells(const WorkbookDoc& doc, bool display, bool formulas, Output& out) {
    for (int32_t s = 0; s < doc.sheets.size; ++s) {
        // One thread prints. Lines are cheap to make: workers making parts of
        // them for this thread to write in order cost more in their start,
        // hand-overs and copies than they saved, most where other programs
        // keep the processors busy.
        PrintRows({*doc.sheets[s], SheetPrefix(*doc.sheets[s]), display, formulas}, 0, kRowCount, out);
    }
}
