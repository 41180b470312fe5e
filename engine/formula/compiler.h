// The formula compiler: one recursive-descent parser for formulas (cell
// formulas, defined names) and task texts, emitting postfix bytecode into a
// CommandStream as it reads; there is no syntax tree. Errors go to the
// application error; the first one wins and every step returns at once after
// one is recorded.
#pragma once
#include <cstdint>

#include "engine/formula/cmdstream.h"
#include "engine/model/value.h"

// Nesting of parentheses, unary signs and calls a text may have before it is
// refused with kErrTooComplex ("Formula is too complex").
constexpr int32_t kMaxFormulaNesting = 200;

// Compiles text (one leading "=" skipped) into stream with references relative
// to origin. Returns -1 when it compiled (the application error is still 0),
// else the position of the offending token in characters, counted from the
// first character after the "=". Code emitted before an error stays in the
// stream: callers discard it.
// The texts go into the session's string pool, and the names are looked up
// in its workbook.
int32_t CompileText(Session& session, const WCHAR* text, CommandStream& stream, const CellPos& origin, bool taskMode);
// The same on the current session, for the callers not yet handed theirs.
int32_t CompileText(const WCHAR* text, CommandStream& stream, const CellPos& origin, bool taskMode);

// Compiles a cell formula into a new FormulaPool item and sets out to a
// formula value with a new FormulaRec (empty result, the origin, all flags 0;
// not yet in the recalculation chain). On failure out is empty. Returns whether
// the application error is 0.
bool CompileCellFormula(Session& session, CellValue& out, const CellPos& origin, const WCHAR* text);
// The same on the current session, for the callers not yet handed theirs.
bool CompileCellFormula(CellValue& out, const CellPos& origin, const WCHAR* text);

// Points the lexer's look-ups at the open workbook: function table, defined
// names, task variables, tasks and sheets. CompileText does this itself.
void InstallLexerLookups();
// The application's start-up wiring: the lexer's look-ups, and the cell input
// hooks through which typing compiles formulas and display shows their text.
void InstallFormulaHooks();
