/*
 * Saves a list view's selection, focus and top row as row keys before its rows are refilled, and
 * puts them back afterwards. RemembersPlace reads each key through the caller's RowKey.
 * RestorePlace maps each key to its new row and sets the states it finds there. A top row that has
 * gone falls back to the old top index, clamped to the new row count.
 */
#include "pim/widgets/list_place.h"

#include <algorithm>
#include <unordered_map>

#include "platform/controls/listview.h"

namespace pim {

ListPlace RememberPlace(HWND list, const RowKey& key) {
    ListPlace place;
    for (int row = ListView_GetNextItem(list, -1, LVNI_SELECTED); row != -1;
         row = ListView_GetNextItem(list, row, LVNI_SELECTED))
        place.selected.push_back(key(row));
    // Only one focused row is recorded. If none is focused, focused stays 0.
    const int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
    if (focused != -1) place.focused = key(focused);
    place.topIndex = ListView_GetTopIndex(list);
    // The index is kept even when no key can be read, so RestorePlace still has a position to fall
    // back on.
    if (place.topIndex >= 0 && place.topIndex < ListView_GetItemCount(list)) place.top = key(place.topIndex);
    return place;
}

void RestorePlace(HWND list, const ListPlace& place, const RowKey& key) {
    const int count = ListView_GetItemCount(list);
    if (count == 0) return;
    std::unordered_map<DWORD, int> rows;
    rows.reserve(size_t(count));
    // For duplicate keys, emplace keeps the first row. rowOf never looks up key 0, so rows without
    // an object match nothing.
    for (int row = 0; row < count; ++row) rows.emplace(key(row), row);
    auto rowOf = [&](DWORD k) {
        auto it = k ? rows.find(k) : rows.end();
        return it == rows.end() ? -1 : it->second;
    };
    for (DWORD k : place.selected)
        if (int row = rowOf(k); row != -1) ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
    if (int row = rowOf(place.focused); row != -1) ListView_SetItemState(list, row, LVIS_FOCUSED, LVIS_FOCUSED);
    int top = rowOf(place.top);
    // Example: the old top index was 12, the list now has 5 rows and the top key is gone, so the
    // top becomes row 4.
    if (top == -1) top = std::clamp(place.topIndex, 0, count - 1);
    RECT item{};
    if (!ListView_GetItemRect(list, 0, &item, LVIR_BOUNDS)) return;
    const int step = top - ListView_GetTopIndex(list);
    // Scrolls by pixels: the number of rows to move times row 0's height. If row 0's rect can't be
    // read, nothing scrolls.
    if (step != 0) ListView_Scroll(list, 0, step * (item.bottom - item.top));
}

}  // namespace pim
