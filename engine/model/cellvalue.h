// The value image and the references: the typed value CellValue that cells,
// the evaluator stack and task variables hold, and the packed references and
// rectangles every engine part passes around. What a value owns, and its
// copying and releasing, are value.h's.
#pragma once
#include <cassert>
#include <cstdint>
#include <cstring>

#include "platform/base/endian.h"
#include "platform/base/types.h"

struct FormulaRec;

// Value types.
enum ValueType : uint8_t {
    kValueEmpty = 0,
    kValueBool = 1,
    kValueError = 2,
    kValueText = 3,
    kValueNumber = 4,
    kValueFormula = 5,
    kValueCellRef = 6,
    kValueAreaRef = 7,
    kValueCellRef3D = 8,
    kValueAreaRef3D = 9,
    kValueSavedIp = 10,
    kValueInteger = 11,
    kValueDate = 13,
};

// Error codes held by error values.
enum ValueErrorCode : uint32_t {
    kValueErrNull = 0,
    kValueErrDiv0 = 7,
    kValueErrValue = 15,
    kValueErrRef = 23,
    kValueErrName = 29,
    kValueErrNum = 36,
    kValueErrNA = 42,
};

// A cell reference: row word, then column word. Column word: bits 0-7 the
// column (or a relative offset mod 256), bit 14 column relative, bit 15 row
// relative. Relative rows are offsets mod 16384.
struct PackedCell {
    uint16_t row = 0;
    uint16_t col = 0;
};
constexpr uint16_t kColumnRelative = 0x4000;
constexpr uint16_t kRowRelative = 0x8000;

inline uint32_t PackedCellBits(PackedCell c) { return uint32_t(c.row) | (uint32_t(c.col) << 16); }
inline PackedCell PackedCellFromBits(uint32_t v) { return PackedCell{uint16_t(v), uint16_t(v >> 16)}; }

// A normalised rectangle, bounds inclusive; each corner is a packed cell.
struct CellRange {
    int16_t row1 = 0;
    int16_t col1 = 0;
    int16_t row2 = 0;
    int16_t col2 = 0;
};

constexpr int kRowCount = 16384;
constexpr int kColumnCount = 256;
constexpr int kLastRow = kRowCount - 1;
constexpr int kLastColumn = kColumnCount - 1;

// A reference with sheets. First sheet 255 with last sheet 245 means no sheet
// was given: the reference belongs to the sheet it is used on.
struct SheetRange {
    uint8_t type = 0;  // 8 or 9 when held as a CellValue
    uint8_t reserved = 0;
    uint8_t firstSheet = 255;
    uint8_t lastSheet = 245;
    CellRange range;
};
constexpr uint8_t kNoFirstSheet = 255;
constexpr uint8_t kNoLastSheet = 245;
inline bool SheetRangeHasSheets(const SheetRange& r) {
    return !(r.firstSheet == kNoFirstSheet && r.lastSheet == kNoLastSheet);
}

// A formula's origin: row, column, sheet index.
struct CellPos {
    int16_t row = 0;
    int16_t col = 0;
    int16_t sheet = 0;
};
// The base against which relative references resolve: row | column << 16.
inline uint32_t CellPosBase(const CellPos& p) { return uint32_t(uint16_t(p.row)) | (uint32_t(uint16_t(p.col)) << 16); }

// The 12-byte value image: u8 type, three bytes that only types 8 and 9 use,
// an 8-byte payload. Alignment 1; every field is read and written through
// the accessors, little-endian.
struct CellValue {
    uint8_t bytes[12] = {};

    ValueType Type() const { return ValueType(bytes[0]); }
    void SetType(uint8_t t) { bytes[0] = t; }
    bool IsEmpty() const { return bytes[0] == kValueEmpty; }

    uint8_t* Payload() { return bytes + 4; }
    const uint8_t* Payload() const { return bytes + 4; }
    uint32_t PayloadU32() const { return le::ReadU32(bytes + 4); }
    uint64_t PayloadU64() const { return le::ReadU64(bytes + 4); }

    // Typed reads (the caller checks the type). A text id or a record
    // pointer read from another type's payload would release or free what
    // the value never owned.
    bool Bool() const { return PayloadU32() != 0; }
    uint32_t ErrorCode() const { return PayloadU32(); }
    int32_t TextId() const {
        assert(Type() == kValueText);
        return int32_t(PayloadU32());
    }
    double Number() const { return le::ReadF64(bytes + 4); }
    int32_t Integer() const { return int32_t(PayloadU32()); }
    FormulaRec* Formula() const {
        assert(Type() == kValueFormula);
        return reinterpret_cast<FormulaRec*>(static_cast<uintptr_t>(PayloadU64()));
    }
    PackedCell Cell() const { return PackedCell{le::ReadU16(bytes + 4), le::ReadU16(bytes + 6)}; }
    CellRange Range() const {
        return CellRange{le::ReadI16(bytes + 4), le::ReadI16(bytes + 6), le::ReadI16(bytes + 8),
                         le::ReadI16(bytes + 10)};
    }
    SheetRange Sheets() const {
        SheetRange r;
        r.type = bytes[0];
        r.reserved = bytes[1];
        r.firstSheet = bytes[2];
        r.lastSheet = bytes[3];
        r.range = Range();
        return r;
    }
    uint64_t SavedIp() const { return PayloadU64(); }

    // Typed writes: set the type and the payload. Bytes the type does not use
    // are left as they were.
    void SetEmpty() { bytes[0] = kValueEmpty; }
    void SetBool(bool v) { SetU32(kValueBool, v ? 1 : 0); }
    void SetError(uint32_t code) { SetU32(kValueError, code); }
    void SetTextId(int32_t id) { SetU32(kValueText, uint32_t(id)); }
    void SetNumber(double v) {
        bytes[0] = kValueNumber;
        le::WriteF64(bytes + 4, v);
    }
    void SetDate(double serial) {
        bytes[0] = kValueDate;
        le::WriteF64(bytes + 4, serial);
    }
    void SetInteger(int32_t v) { SetU32(kValueInteger, uint32_t(v)); }
    void SetFormula(FormulaRec* rec) {
        bytes[0] = kValueFormula;
        le::WriteU64(bytes + 4, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(rec)));
    }
    void SetCell(PackedCell c) {
        bytes[0] = kValueCellRef;
        le::WriteU16(bytes + 4, c.row);
        le::WriteU16(bytes + 6, c.col);
    }
    void SetRange(const CellRange& r) {
        bytes[0] = kValueAreaRef;
        WriteRange(r);
    }
    // Types 8 and 9: the whole value is the SheetRange, its first byte on the
    // type byte.
    void SetSheets(uint8_t type, const SheetRange& r) {
        bytes[0] = type;
        bytes[1] = r.reserved;
        bytes[2] = r.firstSheet;
        bytes[3] = r.lastSheet;
        WriteRange(r.range);
    }
    void SetSavedIp(uint64_t ip) {
        bytes[0] = kValueSavedIp;
        le::WriteU64(bytes + 4, ip);
    }

    // The image as it travels inside bytecode and files.
    void Read(const void* image) { std::memcpy(bytes, image, sizeof bytes); }
    void Write(void* image) const { std::memcpy(image, bytes, sizeof bytes); }

    static CellValue Empty() { return CellValue{}; }
    // A value of `type` whose payload is the eight bytes of `payload`, made
    // whole (bytes 1 to 3 zero, as on an empty value set to it): a value made
    // field by field and copied at once is read back before its pieces are
    // all written, which stalls the copy; this one is written in the two
    // pieces a copy reads. For loops that make a value for every cell.
    static CellValue Whole(uint8_t type, uint64_t payload) {
        CellValue c;
        if constexpr (le::kHostIsLittleEndian) {
            const uint64_t low = uint64_t(type) | payload << 32;
            const auto high = uint32_t(payload >> 32);
            std::memcpy(c.bytes, &low, sizeof low);
            std::memcpy(c.bytes + 8, &high, sizeof high);
        } else {
            c.bytes[0] = type;
            le::WriteU64(c.bytes + 4, payload);
        }
        return c;
    }
    static CellValue MakeNumber(double v) {
        CellValue c;
        c.SetNumber(v);
        return c;
    }
    static CellValue MakeError(uint32_t code) {
        CellValue c;
        c.SetError(code);
        return c;
    }
    static CellValue MakeBool(bool v) {
        CellValue c;
        c.SetBool(v);
        return c;
    }

private:
    void SetU32(uint8_t type, uint32_t v) {
        bytes[0] = type;
        le::WriteU32(bytes + 4, v);
    }
    void WriteRange(const CellRange& r) {
        le::WriteI16(bytes + 4, r.row1);
        le::WriteI16(bytes + 6, r.col1);
        le::WriteI16(bytes + 8, r.row2);
        le::WriteI16(bytes + 10, r.col2);
    }
};
static_assert(sizeof(CellValue) == 12 && alignof(CellValue) == 1);

// A stored cell: its value and its own style index (-1: the row's, else the
// column's style applies).
struct CellRecord {
    CellValue value;
    int16_t style = -1;
};
static_assert(sizeof(CellRecord) == 14);

// New cell array elements are {empty, -1}.
inline void InitArrayElements(CellRecord* first, int32_t count) {
    for (int32_t i = 0; i < count; ++i) first[i] = CellRecord{};
}
