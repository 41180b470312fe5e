// Values to text: the text of a value that needs no number format, the
// display text of a value in a number format (optionally fitted to a width in
// pixels), and the cut before a cell's task part.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/model/locale.h"
#include "engine/model/value.h"
#include "platform/base/types.h"

struct FontRec;

// The text of a value that needs no number format.
std::u16string ValueToText(const CellValue& value);
// The same for a value of the session's workbook (a text is its pool's).
std::u16string ValueToText(const Session& session, const CellValue& value);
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
// The same in number format `formatIndex` of `formats` (a workbook's own,
// open or not; General when null or it has none such).
int FormatValueText(const NumberFormatTable* formats, const CellValue& value, int32_t formatIndex, int widthLimit,
                    std::u16string& out, const FontRec* font = nullptr);
// The colour a number format's code gives a value ("[Red]"): an Excel colour
// index (8 black ... 63), or -1 for the font's own.
int FormatValueColor(const CellValue& value, int32_t formatIndex);
// The display text of a value in a number format of its own (not one of the
// workbook's), unfitted.
std::u16string FormatValueWith(const CellValue& value, const NumberFormatRec& format);
// The same into a fixed buffer of kDisplayTextMax units, cut to fit; the
// width is only tested when a font is given.
constexpr int kDisplayTextMax = 256;
int FormatValueText(const CellValue& value, int format, int widthLimit, WCHAR* out, const FontRec* font);

// x with exactly `decimals` (0..9) decimals, trailing zeros and then a bare
// point removed when trim is set; the locale's decimal separator.
std::u16string NumberToFixedText(double x, int decimals, bool trim);
std::u16string DateSerialToText(double serial);

// Where a cell text's cell-task part starts: at "#Icon:" when the text holds
// one and a "#Task:", otherwise at "#Task:"; npos without a "#Task:".
size_t CellTaskCut(std::u16string_view text);
// Cuts a cell text there.
void CutCellTaskText(WCHAR* text);

// The number-format table display uses: the open workbook's. Null when no
// workbook is open.
const NumberFormatTable* ActiveNumberFormats();

struct Worksheet;
// The display text (cut before any cell-task marker); out holds kCellTextMax.
void SheetCellText(const Worksheet& sheet, int column, int row, WCHAR* out);
