// Typed cell input to values, and values to display text.
//
// ParseCellInput decides whether a typed text is a formula, a number, a
// percentage, a truth value, a date or time, or plain text, and which number
// format it suggests. FormatValueText gives the display text of a value in a
// number format, optionally fitted to a width in pixels.
#pragma once
#include <cstdint>
#include <string>

#include "engine/locale.h"
#include "engine/value.h"
#include "platform/base/types.h"

struct FontRec;

// The work of later parts that typing and display reach: compiling a formula
// for a cell and writing a formula's text. Unset, a formula input is stored
// as text and a formula shows its cached result.
struct CellInputHooks {
    bool (*compileCellFormula)(CellValue& out, const CellPos& origin, const WCHAR* text) = nullptr;
    std::u16string (*formulaText)(const FormulaRec* record) = nullptr;
};
CellInputHooks& TheCellInputHooks();

// Reads a typed text into out. suggestedFormat (when given) becomes -1 (keep
// the cell's format) or the built-in format the input suggests. With
// valueOnly, formulas are not compiled and plain text gives the empty value.
// Returns the compiler's result for a formula, else 1. An application error
// pending before the call stays pending; errors of reading the input are
// dropped.
int32_t ParseCellInput(CellValue& out, const WCHAR* text, const CellPos& origin, int32_t* suggestedFormat,
                       bool valueOnly);

// The text of a value that needs no number format.
std::u16string ValueToText(const CellValue& value);
std::u16string ValueToEditText(const CellValue& value);
// The same into a caller's buffer of `capacity` units (cut to fit); returns
// the length written.
int ValueToText(const CellValue& value, WCHAR* out, int capacity);

// The display text of a value in number format `formatIndex` of the open
// workbook (General when it has none such). With a font, the text is fitted
// to widthLimit pixels as the host measures it: a General number loses
// decimals, anything else that does not fit becomes "#" characters. Returns
// 1, or 0 when the text was turned into "#"s or (General) kept at most 5
// decimals.
int FormatValueText(const CellValue& value, int32_t formatIndex, int widthLimit, std::u16string& out,
                    const FontRec* font = nullptr);

// x with exactly `decimals` (0..9) decimals, trailing zeros and then a bare
// point removed when trim is set; the locale's decimal separator.
std::u16string NumberToFixedText(double x, int decimals, bool trim);
bool TextToNumber(const WCHAR* text, double& out);
// True only for a date without a time; the serial is written either way.
bool TextToDateSerial(const WCHAR* text, double& serial);
std::u16string DateSerialToText(double serial);

// The number-format table display uses: the open workbook's. Null when no
// workbook is open.
const NumberFormatTable* ActiveNumberFormats();
