// Formula texts of .xlsx files: Excel's A1 grammar in English, without the
// leading "=". They meet our programs through the BIFF8 token streams that
// the Excel formats already translate (biffptg.cpp): reading turns a text
// into the tokens PtgsToCode takes, so a .xlsx formula is checked and
// translated exactly as an .xls one; writing turns the tokens CodeToPtgs
// makes back into a text.
//
// What the tokens cannot say (unions, intersections, array constants,
// structured and external references, functions we lack) makes the whole
// text untranslatable: the reader keeps such a formula's cached value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/biff.h"

struct WorkbookDoc;

// What a text may name: the file's sheets (in workbook order) and its
// defined names. 3-D references append their sheet pairs to refs.externs.
struct XlsxFormulaNames {
    std::vector<std::u16string> sheets;  // file order; compared ignoring case
    // The index of a defined name as a formula on `sheet` (file order) sees
    // it, or -1.
    std::function<int32_t(std::u16string_view name, int32_t sheet)> findName;
    BiffSheetRefs* refs = nullptr;
    int32_t sheet = 0;  // the sheet the formula stands on (file order)
};

// The BIFF8 tokens of a formula text; false when it says anything the
// tokens cannot (tokens is then unspecified).
bool XlsxFormulaToPtgs(std::u16string_view text, XlsxFormulaNames& names, std::vector<uint8_t>& tokens);

// The text of the BIFF5 tokens CodeToPtgs made with Unicode strings (the
// Pocket Excel layout), sheets and names read from doc; false for a token
// it does not know.
bool PtgsToXlsxFormula(const uint8_t* tokens, size_t length, const WorkbookDoc& doc, std::u16string& out);

// The column letters of a 0-based column (A, Z, AA, ...).
std::u16string XlsxColumnLetters(int column);
// An Excel error literal ("#DIV/0!") and back; -1 for a text that is none.
const char16_t* XlsxErrorText(uint32_t code);
int32_t XlsxErrorCode(std::u16string_view text);
