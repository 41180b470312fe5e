// Record types and fixed values of the native format, shared by its writer
// and reader (the layout is described in fileio/native/native.h).
#pragma once
#include <cstdint>

namespace native {

enum RecordType : uint16_t {
    kRecHeader = 1,
    kRecEnd = 2,
    kRecStringCount = 3,
    kRecString = 4,
    kRecSheetStart = 5,
    kRecUnused = 6,
    kRecSheetName = 7,
    kRecFont = 8,
    kRecStyle = 9,
    kRecSelection = 10,
    kRecRow = 11,
    kRecFormulaCount = 12,
    kRecFormula = 13,
    kRecWindow = 14,
    kRecColumns = 15,
    kRecTableCounts = 16,
    kRecNumberFormat = 17,
    kRecDateFormat = 18,
    kRecCodePage = 19,
    kRecNameCount = 20,
    kRecName = 21,
    kRecView = 22,
    kRecWorkbookProtected = 23,
    kRecSheetProtected = 24,
    kRecTask = 25,
    kRecFilterRange = 26,
    kRecFilterColumn = 27,
    kRecPassword = 28,
    kRecActiveSheet = 32769,
    kRecNameScope = 32770,
    kRecAddedFunctionCells = 32771,
    kRecSheetStates = 32772,
    kRecFormatCode = 32773,
    kRecDateSystem = 32774,
};
// Types from here on are extensions that older readers skip.
constexpr uint16_t kFirstExtensionType = 32768;

constexpr uint16_t kFormatVersion = 3;
// Writer version 3 wrote every formula cell as a formula. Version 4 writes a
// formula that calls a function added since (kFirstAddedFunction on) as its
// value, with its program given back by record 32771, and says 4 only in
// data that hold such a formula or name: a reader of version 3 then warns
// that some data may be lost (it keeps the values), and opens every other
// file of version 4 as its own.
constexpr uint16_t kWriterVersion = 4;
constexpr uint16_t kWriterVersionWithoutAddedFunctions = 3;
constexpr uint16_t kLowestReaderVersion = 3;
// The fourth header word: the record size the format was laid out for.
constexpr uint16_t kHeaderRecordSize = 4096;
constexpr uint32_t kHeaderSize = 8;

// A row's cell slot: this byte alone marks a column without a cell of its own.
constexpr uint8_t kSlotNoCell = 12;
// Type byte bit of a formula cell; the low bits give its cached result's type.
constexpr uint8_t kSlotFormula = 0x80;
// Style word of a cell that holds a value but no style of its own.
constexpr uint16_t kSlotNoStyle = 0xFFFF;

// Row flags the writer sets: always, and when the row has a style.
constexpr uint16_t kRowFlagWritten = 0x100;
constexpr uint16_t kRowFlagStyled = 0x80;
// Height of a pasted row record that carries no row format.
constexpr uint16_t kNoRowFormat = 0xFFFF;

// Number-format record markers.
constexpr uint8_t kMarkerText = 254;
constexpr uint8_t kMarkerGeneral = 255;

constexpr uint32_t kFontRecordSize = 77;
constexpr uint32_t kFontFaceUnits = 32;
constexpr uint32_t kStyleRecordSize = 16;
constexpr uint32_t kWindowRecordSize = 17;
constexpr uint32_t kActiveSheetRecordSize = 12;
// The sheet word of a name scope record for a name of a deleted sheet.
constexpr uint16_t kNameOfNoSheet = 0xFFFF;
constexpr uint32_t kMacSize = 16;
// An entry of record 32771: u16 row, u16 column, u32 program.
constexpr uint32_t kAddedFunctionCellSize = 8;

}  // namespace native
