/*
 * Keeps ten function ids, most recent first.
 */
#include "sheetapp/window/usedfunctions.h"

#include <algorithm>

void UsedFunctionsReset(int32_t* list) { std::fill(list, list + kUsedFunctionCount, -1); }

void UsedFunctionsPush(int32_t* list, int32_t id) {
    int32_t* end = list + kUsedFunctionCount;
    int32_t* found = std::find(list, end, id);
    if (found == list) return;
    if (found == end) found = end - 1;
    // For an id at index 3, entries 0–2 move to 1–3; an absent id shifts entries 0–8 to 1–9.
    std::move_backward(list, found, found + 1);
    list[0] = id;
}
