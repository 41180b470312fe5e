// What every fuzz target shares: one throw-away device root for the process,
// the engine put back to its start-up state before each input (so an input
// behaves the same whichever inputs ran before it), and small helpers.
//
// Each target defines LLVMFuzzerTestOneInput over one reader of outside
// input. The fuzz preset links it with libFuzzer; the other presets link it
// with replay_main.cpp, which runs the seeds and the kept regression inputs
// through it as a test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/base/types.h"

struct CellPos;
struct LoadContext;
struct OpenNotes;
struct WorkbookDoc;
struct Worksheet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// Makes the device root (once per process) and starts a new session in place
// of the last one: no document, empty pools, no pending error, the default locale, the fuzz host
// (which cancels password questions unless SetPassword gave one), the
// formula hooks installed and the cheapest key cost.
void ResetEngineState();

// The answer to the next password questions; null cancels them.
void SetPassword(const char16_t* password);

// A new open workbook of two sheets that data are pasted into: a few
// numbers, texts and formulas on the first sheet, and a defined name.
WorkbookDoc& ReceivingBook();

// A paste's selection: from the cell, (extent & 15) columns and (extent >> 4)
// rows further (within the grid).
void SelectFrom(Worksheet& sheet, int column, int row, uint8_t extent);
// Runs paste over a clipboard block holding exactly the data: a load context
// in paste mode at `at`, reading the block, with an undo stream when asked.
// The undo stream is then dropped as the undo history drops a program (the
// values its records hold are released with it) and the block freed.
void PasteClipboardBlock(const uint8_t* data, size_t size, const CellPos& at, bool withUndo,
                         const std::function<void(LoadContext&)>& paste);

// Opens the file at path (its extension says the format) with the Open
// command's entry point, over a workbook that is already open. A refused file
// must leave that workbook open and nothing behind on the private heap. With
// recalc, a workbook that opened is recalculated so its formulas run;
// `notes` go to the open as the Open command hands them.
// Whether it opened.
bool OpenOverWorkbook(const WCHAR* path, bool recalc, OpenNotes* notes = nullptr);

// Writes bytes to a device path, replacing what was there.
void WriteDeviceFile(const WCHAR* path, const uint8_t* data, size_t size);

// A finding that is no memory fault: the reader broke a promise it makes.
[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

// Reads input bytes from the front, yielding zeros once they run out.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t U16() {
        uint16_t lo = U8();
        return uint16_t(lo | (U8() << 8));
    }
    const uint8_t* Rest() const { return data_ + pos_; }
    size_t RestSize() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Comma decimals, semicolon lists, day-month-year dates, a 24-hour clock.
void UseCommaDecimalLocale();

// UTF-8 to UTF-16; a byte that is no part of a well-formed sequence stands
// for the character of its own value.
std::u16string Utf8(const uint8_t* data, size_t size);

// Bytes as UTF-16 units, little-endian; an odd last byte is dropped.
std::u16string Utf16(const uint8_t* data, size_t size);

}  // namespace fuzz
