/*
 * Converts custom lists to and from their semicolon-ended text form, cutting overlong text.
 */
#include "sheetapp/window/customlists.h"

#include "sheetapp/window/resources.h"
#include "sheetapp/res/ids.h"

void ClearCustomLists(CustomLists& lists) { lists.clear(); }

void LoadDefaultCustomLists(CustomLists& lists) {
    std::u16string text = LoadAppString(IDS_CUSTOM_LISTS);
    if (text.size() > kCustomListsTextMax) text.resize(kCustomListsTextMax);
    ParseCustomLists(lists, text);
}

void ParseCustomLists(CustomLists& lists, std::u16string_view text) {
    ClearCustomLists(lists);
    size_t start = 0;
    // For example, "a,b,;c,;d" gives the lists "a,b," and "c,", and "d" is dropped.
    for (size_t end = text.find(u';'); end != std::u16string_view::npos; end = text.find(u';', start)) {
        lists.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::u16string CustomListsToText(const CustomLists& lists, size_t size) {
    std::u16string text;
    for (const std::u16string& list : lists) {
        // The +1 counts the ';'. With size 10, "abc," makes text of 5; a following "defg," gives
        // 11, so it is left out.
        if (text.size() + list.size() + 1 >= size) break;
        text += list;
        text += u';';
    }
    return text;
}
