// What sheet-eval prints: a line per non-empty cell, sheet by sheet in
// row-major order,
//
//   REF<TAB>KIND<TAB>VALUE[<TAB>DISPLAY][<TAB>FORMULA]
//
// and the REF of a cell as its lines name it (Sheet2!B7, 'My sheet'!B7; no
// prefix on the first sheet).
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct WorkbookDoc;
struct Worksheet;

// Output goes through one large buffer, written to standard output whenever
// it fills: a run prints a line per cell. The short parts of a line are
// written straight into it (Room, Advance).
class Output {
public:
    // Room and Advance serve writes of at most this many bytes.
    static constexpr size_t kMaxRoom = 64;
    // The buffer's size: standard output is written this much at a time.
    static constexpr size_t kBuffer = size_t(1) << 16;

    Output();
    ~Output() { Flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Put(std::string_view s);
    void Put(char c) { Put(std::string_view(&c, 1)); }
    void Put(const std::u16string& s);
    // Room for up to kMaxRoom bytes at the end: write them there, then
    // Advance to where the writing ended.
    char* Room() {
        if (kBuffer - used_ < kMaxRoom) Flush();
        return data_.get() + used_;
    }
    void Advance(const char* end) { used_ = size_t(end - data_.get()); }
    // Writes what is buffered to standard output.
    void Flush();
    // 0, or the error (errno) of the first write to standard output that
    // failed; nothing is written after it.
    int Error() const { return error_; }

private:
    std::unique_ptr<char[]> data_;
    size_t used_ = 0;
    int error_ = 0;
};

// The prefix of the REFs of a sheet's cells: empty for the first sheet, else
// its name (quoted when it needs quotes) and "!".
std::string SheetPrefix(const Worksheet& sheet);
// Appends the REF printed for a cell after its sheet's prefix.
void AppendRef(std::string& s, const std::string& prefix, int column, int row);

// Prints every non-empty cell of the workbook; `display` adds each cell's
// display text, `formulas` the formula of formula cells.
void PrintCells(const WorkbookDoc& doc, bool display, bool formulas, Output& out);
