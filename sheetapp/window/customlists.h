// Custom lists: the item lists (month and day names and the like) that Fill
// and Series continue (through the engine host; engine/edit/fill.h finds and
// continues their items). A list is its items, each followed by "," (the last
// one too); the lists' text is every list followed by ";", as the registry
// value "CLst" and string 2500 hold it.
#pragma once
#include <string>
#include <vector>

using CustomLists = std::vector<std::u16string>;

// The most characters of the lists' text, when read and when saved.
constexpr size_t kCustomListsTextMax = 3000;

void ClearCustomLists(CustomLists& lists);
// The defaults of string 2500.
void LoadDefaultCustomLists(CustomLists& lists);
// One list per piece of the text that ends with ";" (an empty piece gives an
// empty list); text after the last ";" is dropped.
void ParseCustomLists(CustomLists& lists, std::u16string_view text);
// Every list followed by ";", leaving out the list that would make the text
// reach `size` characters and every list after it.
std::u16string CustomListsToText(const CustomLists& lists, size_t size);
