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

#include "fileio/xls/biff.h"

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

// Where a formula text's relative row numbers and column letters stand.
// A formula filled down or across differs from its neighbour's only there,
// and translates to the same tokens relative to its cell: a reader that keeps
// these parts can tell such a text by its characters alone, unparsed.
struct XlsxRelativeParts {
    struct Part {
        uint32_t at = 0, length = 0;  // in the text's UTF-16 units
        bool row = false;             // row digits, else column letters
        int32_t value = 0;            // 0-based row or column
    };
    std::vector<Part> parts;  // in text order
    // False when the tokens hang on more than the offsets from the cell:
    // a corner outside our grid (it is cut or refused there), a range with
    // one relative and one absolute end (their order may turn), a text (each
    // gets a pool item of its own).
    bool movable = true;
};

// The BIFF8 tokens of a formula text; false when it says anything the
// tokens cannot (tokens is then unspecified). With `parts`, where its
// relative references stand.
bool XlsxFormulaToPtgs(std::u16string_view text, XlsxFormulaNames& names, std::vector<uint8_t>& tokens,
                       XlsxRelativeParts* parts = nullptr);

// Whether `text` is `base` (an ASCII text whose parts, movable, those are)
// with its relative references moved by `rows` and `columns`, written as
// Excel writes them (upper-case letters, no leading zeros), and still in our
// grid. Such a text at the cell so far from base's has base's tokens
// relative to its own cell.
bool XlsxIsMovedText(std::string_view base, const XlsxRelativeParts& parts, int32_t rows, int32_t columns,
                     std::string_view text);

// `base` (whose parts, movable, those are) with its relative references moved
// by `rows` and `columns`, written as Excel writes them: the text of base's
// tokens at the cell so far from base's; `movedParts` are its parts. False
// when a moved reference would leave our grid.
bool XlsxMoveText(std::u16string_view base, const XlsxRelativeParts& parts, int32_t rows, int32_t columns,
                  std::u16string& out, XlsxRelativeParts& movedParts);

// A formula text (one we may not be able to translate) moved by `rows` and
// `columns`, as the cells of a shared formula take its definition's text:
// every relative row and column of its A1 references moves, absolute ones
// ($) and everything else (texts, quoted sheet names, structured references)
// stay. False when a moved reference would leave Excel's grid.
bool XlsxMovedFormulaText(std::u16string_view text, int32_t rows, int32_t columns, std::u16string& out);

// The text of the BIFF5 tokens CodeToPtgs made with Unicode strings (the
// Pocket Excel layout), sheets and names read from doc; false for a token
// it does not know.
bool PtgsToXlsxFormula(const uint8_t* tokens, size_t length, const WorkbookDoc& doc, std::u16string& out);

// Writes v at p as std::to_chars(p, p + 32, v) writes it (the shortest text
// that reads back the same); returns the end. Whole numbers go straight.
char* XlsxWriteNumber(char* p, double v);

// The column letters of a 0-based column (A, Z, AA, ...).
std::u16string XlsxColumnLetters(int column);
// An Excel error literal ("#DIV/0!") and back; -1 for a text that is none.
const char16_t* XlsxErrorText(uint32_t code);
int32_t XlsxErrorCode(std::u16string_view text);
