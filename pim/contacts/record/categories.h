// The list of every category name in use, kept in the registry as one
// comma-separated text ("Contact_ALLCATEGORIES" under the program's key) so
// that the category picker offers every name. Each enumeration of the
// contacts reads it, merges in each contact's names and writes it back, so
// names only accumulate. Registry failures are silent.
#pragma once
#include <vector>

#include "platform/classlib/cstring.h"

namespace addrix {

using CategoryList = std::vector<CString>;

// The program's settings key under HKEY_LOCAL_MACHINE.
extern const char16_t kContactKey[];

// Splits at every ",": the parts in order, the remainder after the last
// comma included; nothing trimmed. An empty text gives no names.
CategoryList SplitCategories(const CString& text);

// The stored names. When the value cannot be read (missing, not text, or
// longer than 1,023 characters) the default, string 57349, is stored and
// used; when the key can be neither opened nor created the list is empty.
CategoryList ReadAllCategories();

// Stores the names joined with ",". The stored text holds at most 199
// characters: a longer join is cut after the last whole name that fits.
void WriteAllCategories(const CategoryList& names);

// The category picker's save after an add or a delete: the names joined
// with "," as "YORVOCARD_ALLCATEGORIES" (REG_MULTI_SZ, two bytes a character,
// no terminator) under the card key when it exists, else under the
// program's key; then WriteAllCategories, so that the list the program
// reads holds the change too.
void SaveCategories(const CategoryList& names);

// Appends each name of one contact's text that the list does not hold yet
// (names compare exactly, case included).
void CollectCategories(CategoryList& names, const CString& contactCategories);

// The joined text as it is stored: at most `limit` characters, ending
// after the last whole name that fits.
CString JoinCategories(const CategoryList& names, int limit);

}  // namespace addrix
