// The shape of a formula text: the text with each cell reference replaced by
// what the compiler makes of it at the formula's cell (offsets for relative
// parts, coordinates for absolute ones). Two formulas of the same shape
// compile to the same program, so a formula filled down a column needs to be
// compiled once.
//
// The key is conservative: a text it cannot vouch for gets none and must be
// compiled. Only plain ASCII formulas of cells, numbers, names, operators and
// parentheses have a shape; string literals, sheet names, error literals and
// anything beyond ASCII do not.
#pragma once
#include <string>
#include <string_view>

#include "engine/model/value.h"

// Fills key with the shape of text as typed into the cell at origin; false
// (key undefined) when the text has no shape.
bool FormulaShapeKey(std::u16string_view text, const CellPos& origin, std::string& key);

// The same for a text in UTF-8, read where it stands: the key is the one its
// UTF-16 form has (a shaped text is ASCII, so any byte beyond ASCII leaves
// the text without one).
bool FormulaShapeKey(std::string_view text, const CellPos& origin, std::string& key);
