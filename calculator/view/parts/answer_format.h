// How answers are written: the Figures number format, the history lines and
// the entry's answer line.
#pragma once
#include <string>
#include <vector>

// Fixed form with `figures` decimals ("%.3f") for values from
// -999999999999999 to 999999999999999 that are 0 or at least 1e-15 in size,
// else exponent form ("%.3e"). Figures other than 1, 3, 5, 7, 9 give "".
std::u16string FormatByFigures(double value, int figures);
// The forms an answer may take in a box too narrow for it, the most precise
// first: FormatByFigures, then one decimal fewer at a time down to none, and
// after a fixed form the exponent form the same way. Figures other than 1,
// 3, 5, 7, 9 give only "".
std::vector<std::u16string> NarrowerForms(double value, int figures);
// "EQT n : " + expression, and "ANS n : " + the formatted answer.
std::u16string HistoryExpressionLine(int number, const std::u16string& expression);
std::u16string HistoryAnswerLine(int number, double value, int figures);
// The entry after an answer: the expression, CR LF, "Answer:", blanks so that
// the answer ends in column 33, the answer and CR LF. An answer longer than
// 25 characters (Figures 9 near the fixed form's limit) follows "Answer:" on
// a line of its own.
std::u16string EntryWithAnswer(const std::u16string& expression, const std::u16string& answer);
// What choosing a history line inserts: the text after its first ':' and
// the blank behind it.
std::u16string HistoryLineValue(const std::u16string& line);
