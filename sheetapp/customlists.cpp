/*
 * Custom lists are strings of comma-terminated items, joined in text form by ';' after each list.
 * Parsing and formatting convert between the two; a found item's list and offset can serve as the
 * cursor that steps through that list.
 */
#include "sheetapp/customlists.h"

#include "platform/base/text.h"
#include "sheetapp/app.h"
#include "sheetapp/res/ids.h"

void ClearCustomLists(CustomLists& lists) { lists.clear(); }

void LoadDefaultCustomLists(CustomLists& lists) {
    std::u16string text = LoadAppString(IDS_CUSTOM_LISTS);
    // A list cut here loses its tail, because it no longer has a closing ';'.
    if (text.size() > kCustomListsTextMax) text.resize(kCustomListsTextMax);
    ParseCustomLists(lists, text);
}

void ParseCustomLists(CustomLists& lists, std::u16string_view text) {
    ClearCustomLists(lists);
    size_t start = 0;
    // Text after the last ';' is dropped: "a,b;c" gives only "a,b".
    for (size_t end = text.find(u';'); end != std::u16string_view::npos; end = text.find(u';', start)) {
        lists.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::u16string CustomListsToText(const CustomLists& lists, size_t size) {
    std::u16string text;
    for (const std::u16string& list : lists) {
        // Stops at the first list that doesn't fit, keeping the length below size: size 10 with
        // "abc","defg" gives "abc;defg;".
        if (text.size() + list.size() + 1 >= size) break;
        text += list;
        text += u';';
    }
    return text;
}

bool FindCustomListItem(const CustomLists& lists, std::u16string_view text, size_t* list, size_t* position) {
    for (size_t l = 0; l < lists.size(); ++l) {
        const std::u16string& items = lists[l];
        size_t start = 0;
        for (size_t comma = items.find(u','); comma != std::u16string::npos; comma = items.find(u',', start)) {
            if (EqualNoCase(std::u16string_view(items).substr(start, comma - start), text)) {
                *list = l;
                *position = start;
                return true;
            }
            start = comma + 1;
        }
    }
    return false;
}

std::u16string NextCustomListItem(const std::u16string& list, size_t* cursor) {
    // Wraps at the end: "Mon,Tue," from 8 returns "Mon".
    if (*cursor >= list.size()) *cursor = 0;
    size_t comma = list.find(u',', *cursor);
    if (comma == std::u16string::npos) return {};
    std::u16string item = list.substr(*cursor, comma - *cursor);
    *cursor = comma + 1;
    return item;
}
