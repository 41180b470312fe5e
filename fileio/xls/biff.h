// The BIFF vocabulary shared by the Pocket Excel and Excel readers and
// writers: byte texts in the workbook's code page and BIFF8 Unicode strings,
// RK numbers, Excel number-format codes, the map of BIFF built-in function
// numbers onto our function table, and the formula token streams (ptgs) in
// both directions (biffptg.cpp).
//
// Everything here reads bytes that come from a file, so every read is
// bounded by the bytes at hand: a BiffCursor never reads past its end, it
// marks itself failed instead.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formula/functable.h"
#include "engine/model/array.h"
#include "engine/model/locale.h"
#include "engine/model/value.h"
#include "engine/text/formatcode.h"
#include "platform/base/types.h"

struct Session;
struct WorkbookDoc;

// The token layout a stream is in, as the opener passes it.
enum BiffVersion : int {
    kBiffPocket = 2,  // BIFF5 tokens, but strings in the BIFF8 form
    kBiff5 = 95,      // Excel 5.0/95, stream "Book"
    kBiff8 = 97,      // Excel 97/2000, stream "Workbook"
};

// Texts converted either way are cut to this many characters (bytes).
constexpr size_t kBiffTextMax = 3000;

// The kind a BOF record opens, in BIFF5/8 and Pocket Excel alike.
constexpr uint16_t kSubstreamGlobals = 0x0005;
constexpr uint16_t kSubstreamWorksheet = 0x0010;

// A bounded reader over record bytes, little-endian. A read past the end
// yields 0 (or null) and marks the cursor failed; callers test Failed() once
// after a group of reads.
class BiffCursor {
public:
    BiffCursor(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    size_t Left() const { return size_t(end_ - p_); }
    bool Has(size_t n) const { return Left() >= n; }
    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }
    const uint8_t* Here() const { return p_; }

    uint8_t U8() { return Has(1) ? *p_++ : Short(); }
    uint16_t U16();
    uint32_t U32();
    double F64();
    // n bytes, or null (failed) when fewer are left.
    const uint8_t* Take(size_t n);
    void Skip(size_t n) { Take(n); }

private:
    uint8_t Short() {
        failed_ = true;
        p_ = end_;
        return 0;
    }
    const uint8_t* p_;
    const uint8_t* end_;
    bool failed_ = false;
};

// ---- Text --------------------------------------------------------------------

// Bytes in the code page to UTF-16, cut to kBiffTextMax characters.
std::u16string MbToWide(const uint8_t* bytes, size_t count, UINT codePage);
// UTF-16 to bytes in the code page, cut to kBiffTextMax bytes.
std::string WideToMb(std::u16string_view text, UINT codePage);
// A byte string behind a u8 (ReadByteString) or u16 (ReadByteString16)
// count, or a count byte taken apart from its bytes (ReadCountedBytes).
bool ReadByteString(BiffCursor& in, UINT codePage, std::u16string& out);
bool ReadByteString16(BiffCursor& in, UINT codePage, std::u16string& out);
bool ReadCountedBytes(BiffCursor& in, size_t count, UINT codePage, std::u16string& out);
// A BIFF8 Unicode string of `count` characters starting at its option byte:
// 16-bit characters as they are, 8-bit ones as the first 256 code points;
// rich-text runs and the extension block are skipped. Strings longer than
// `keep` characters are read whole and kept cut. An empty string at the end
// of the data may lack its option byte.
bool ReadBiff8String(BiffCursor& in, uint32_t count, std::u16string& out, size_t keep = kBiffTextMax);
// The bytes such a string occupies after its count field; 0 when the option
// byte's fields do not fit in `available` bytes.
size_t Biff8StringSize(uint32_t count, const uint8_t* option, size_t available);
// u8 (u16) byte count, then the bytes; returns the count. Texts beyond 255
// bytes are cut for the u8 form.
size_t WriteByteString(std::u16string_view text, UINT codePage, std::vector<uint8_t>& out);
size_t WriteByteString16(std::u16string_view text, UINT codePage, std::vector<uint8_t>& out);

// Appends a sheet named by a file: control characters dropped, cut to the
// longest sheet name, and a default name instead when that leaves nothing or
// another sheet has it. Null when the workbook cannot take another sheet.
struct Worksheet;
Worksheet* AddFileSheet(WorkbookDoc& doc, std::u16string name);
// Once a file's sheets are read: a hidden active sheet gives way to the first
// visible one, and with none visible it is shown (a window shows the active
// sheet's tab).
void ShowActiveSheet(WorkbookDoc& doc);

// ---- Numbers and formats -----------------------------------------------------

double RkToDouble(uint32_t rk);

// Format codes: engine/text/formatcode.h.

// File format index -> workbook format index; entries never set read 0. The
// workbook's formats the file's codes are interned into go through `index`,
// so that a file of many formats is read in linear time.
struct FormatMap {
    ShortArray entries;
    NumberFormatIndex index;
};
// Sets entry `index`, growing the map; false (kErrOutOfMemory) when it cannot grow.
bool FormatMapSet(FormatMap& map, int32_t index, int16_t value);
int32_t FormatMapGet(const FormatMap& map, int32_t index);
void FormatMapClear(FormatMap& map);
// Excel's built-in format indexes -> the workbook's built-in formats, as a
// file's reading starts (the workbook holds AddDefaultNumberFormats' formats).
void StartExcelFormatMap(FormatMap& map);
// The workbook format an Excel format index names through the map. Excel's
// built-in formats 3, 4, 9 and 37 to 43 but 42 are made the first time they
// are named; any other index the map lacks is General.
int32_t ExcelFormatOf(WorkbookDoc& doc, FormatMap& map, int32_t excel);
// A format code the file gives for an Excel index: from 49 up it is interned
// and mapped; below, it replaces the workbook's format the index maps to,
// and is ignored for an index the map lacks.
void DefineExcelFormat(WorkbookDoc& doc, FormatMap& map, int32_t index, std::u16string_view code);
// How many of the workbook's number formats keep a code the display cannot
// show all of (such a code is shown in General).
int32_t FormatsShownAsGeneral(const WorkbookDoc& doc);

// The kind a style's number format gives a number cell: kValueDate for a
// date/time format, else kValueNumber.
uint8_t StyleValueKind(const WorkbookDoc& doc, int32_t style);

// ---- Functions ----------------------------------------------------------------

// BIFF's built-in function numbers and our functions, both ways, as the
// function table's rows give them (FunctionEntry::biffNumber, biffRefs).
constexpr uint16_t kBiffNoFunction = 0xFFDC;
constexpr int kBiffFunctionCount = kBiffFunctionNumbers;

struct BiffFunction {
    uint16_t ownId;  // FunctionTable index, kBiffNoFunction when unsupported
    uint8_t minArgs;
    uint8_t maxArgs;
    uint8_t firstIsRef;
    uint8_t secondIsRef;
    uint8_t restAreRefs;
};
// The function of a BIFF number: ownId kBiffNoFunction for a number we do
// not support, or one outside 0..kBiffFunctionCount - 1.
const BiffFunction& BiffFunctionOf(int number);
// The BIFF number of our function `ownId`; -1 when it has none.
int BiffNumberOfFunction(int32_t ownId);
// In the tokens made from and for .xlsx formula texts (never in a BIFF
// file), a worksheet function BIFF has no number for is called by a
// ptgFuncVar whose number is this plus its id.
constexpr uint16_t kBiffOwnFunctionBase = 0x4000;

// ---- Formula tokens (biffptg.cpp) ----------------------------------------------

// The sheets a reference may name, in the file's numbering, and the names
// a formula may not use.
struct BiffSheetRefs {
    // BOUNDSHEET order -> workbook sheet index, -1 for a sheet we do not keep.
    std::vector<int32_t> sheetIndex;
    // BIFF8 EXTERNSHEET entries: first and last sheet (BOUNDSHEET order), or
    // -1 for an entry that points into another workbook or is deleted.
    struct Extern {
        int32_t first = -1;
        int32_t last = -1;
    };
    std::vector<Extern> externs;
    // Defined names (by index) whose definition could not be translated: a
    // formula that uses one cannot be computed either.
    std::vector<bool> untranslatedNames;
    // Set for tokens made from .xlsx texts: they may call a function by its
    // own id (kBiffOwnFunctionBase), which no BIFF file may.
    bool ownFunctions = false;
    bool NameUntranslated(uint32_t index) const { return index < untranslatedNames.size() && untranslatedNames[index]; }
    // NAME record order -> defined name index, -1 for a name left out; empty
    // when the two orders are one.
    std::vector<int32_t> nameIndex;
    int32_t NameIndex(uint32_t record) const {
        if (nameIndex.empty()) return int32_t(record);
        return record < nameIndex.size() ? nameIndex[record] : -1;
    }
};

// The data size of a token; 254 for unsupported tokens. `data` points behind
// the token byte with `available` bytes; variable-size tokens (string,
// attribute) are measured there and give 254 when they do not fit.
uint32_t PtgSize(uint8_t token, const uint8_t* data, size_t available, int version);
// A value-class (0x40-0x5F) or array-class (0x60-0x7F) token turned into its
// reference-class base (0x20-0x3F).
uint8_t PtgBaseClass(uint8_t token);

// Translates a token stream of `length` bytes (stopping early at a zero
// byte) into a program relative to `origin`: a CodeBlob on the private heap
// holding references of its own, or null when the formula uses anything we
// cannot express. Records no application error for an untranslatable formula.
uint8_t* PtgsToCode(Session& session, const CellPos& origin, const uint8_t* tokens, size_t length, int version,
                    UINT codePage, const BiffSheetRefs* sheets);
// The program last made for each column of the cells being read. The cells
// down a column mostly hold one formula, relative to each cell, and so the
// same program byte for byte: one pool item then serves them all, as it does
// the cells of a fill, instead of an item for each cell.
class ColumnPrograms {
public:
    ColumnPrograms();
    // The live program last remembered for `column` if its code is `code`,
    // with a reference added; -1 when there is none.
    int32_t Reuse(Session& session, int column, const std::vector<uint8_t>& code) const;
    void Remember(int column, int32_t id) { last_[column & 0xFF] = id; }

private:
    int32_t last_[256];
};

// The cell formula's program: the translated tokens added to the FormulaPool
// with one reference, or the shared not-available program (no reference) when
// they cannot be translated or fail the program check. With `columns`, the
// program the column's last formula got serves again when it is the same.
uint32_t FormulaFromPtgs(Session& session, const CellPos& origin, const uint8_t* tokens, size_t length, int version,
                         UINT codePage, const BiffSheetRefs* sheets, int32_t nameCount,
                         ColumnPrograms* columns = nullptr);
// The BIFF5 tokens of a program (origin as column word and row); false when it
// holds an operation BIFF cannot express. byteStrings writes texts as byte
// strings in the code page; referenceResult (defined names) turns a single
// value-class result token into the reference class; ownFunctions (tokens
// for .xlsx texts) calls a function BIFF has no number for by its own id.
// The program's texts are items of the session's string pool.
bool CodeToPtgs(const Session& session, uint16_t originColumn, uint16_t originRow, const uint8_t* blob,
                std::vector<uint8_t>& tokens, bool byteStrings, bool referenceResult, UINT codePage,
                bool ownFunctions = false);

// Turn an absolute part of a reference into the relative form: the column
// becomes (column - base column) mod 256 with bit 14 set, the row the 16-bit
// (row - base row) with bit 15 of the column word set. The "last" forms work
// on the second corner of a range.
void MakeColRelative(PackedCell& cell, const CellPos& base);
void MakeRowRelative(PackedCell& cell, const CellPos& base);
void MakeLastColRelative(CellRange& range, const CellPos& base);
void MakeLastRowRelative(CellRange& range, const CellPos& base);
