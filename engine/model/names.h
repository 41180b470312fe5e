// Defined names and task variables: two small tables of the workbook, searched
// by name without regard to case. What frees a program or a value is handed
// the session whose pools they refer to. A defined name is a formula evaluated in
// place against the cell that uses it (op 36); its relative references are
// stored relative to the active cell at the time of definition. Task
// variables live for one run of a task; the compiler creates them when a task
// first assigns to a new name.
#pragma once
#include <cstdint>
#include <string_view>

#include "engine/model/array.h"
#include "engine/model/workbook.h"

using NameArray = TypedArray<DefinedName>;
using VariableArray = TypedArray<TaskVariable>;

// The name a formula on `sheet` means by `name` (ignoring case): that sheet's
// own name of the text, else the workbook's; -1 when neither exists. With
// kWorkbookScope only the workbook's names are seen.
int32_t FindDefinedName(const NameArray& names, const WCHAR* name, int32_t sheet = kWorkbookScope);
// The same for `length` units at name (not terminated).
int32_t FindDefinedNameN(const NameArray& names, const WCHAR* name, int length, int32_t sheet = kWorkbookScope);
// A built-in name is stored as one character, its code: 1 "Auto_Open" to 12
// "Sheet_Title" (.xls files also use 0 "Consolidate_Area" and 13
// "_FilterDatabase"). The code's text; null for any other code.
const char16_t* BuiltInNameText(unsigned code);
// The code of a built-in name's text (any letter case); -1 for none.
int BuiltInNameCode(std::u16string_view text);
// Whether the names table holds the built-in name of that code (1 to 12;
// the others have no place in it).
constexpr bool BuiltInNameKept(char16_t code) { return code >= 1 && code <= 12; }
constexpr char16_t kPrintAreaCode = 6;
// Whether the entry is the built-in name `code`.
bool IsBuiltInName(const DefinedName& entry, char16_t code);
// Frees the name text and the program (its references released first).
void FreeNameEntry(Session& session, DefinedName& entry);
// The same on the current session, for the callers not yet handed theirs.
void FreeNameEntry(DefinedName& entry);
// Releases and frees the program of name n; the entry stays, without program.
void DeleteDefinedName(Session& session, NameArray& names, int32_t n);
bool NameArraySetAtGrow(NameArray& names, int32_t index, const DefinedName& entry);
bool VariableArraySetAtGrow(VariableArray& variables, int32_t index, const TaskVariable& entry);

int32_t FindVariable(const VariableArray& variables, const WCHAR* name);
int32_t FindVariableN(const VariableArray& variables, const WCHAR* name, int length);
// Makes the variable `name` empty, creating it when needed; the table takes
// ownership of the private-heap name text. Returns the index, or -1 (kErrOutOfMemory
// recorded, the text freed) when memory runs out.
int32_t SetVariable(Session& session, VariableArray& variables, WCHAR* name);
// Frees every variable (name and value) and the table's storage.
void ClearVariables(Session& session, VariableArray& variables);
