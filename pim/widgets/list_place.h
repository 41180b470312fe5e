// A list's place kept across a refill of its rows: the rows selected, the
// focused row and the row at the top, each known by its item's key (the
// object id it shows), so that the rows found again after the refill are
// selected and scrolled to as before. A top row that went leaves the top at
// the same position.
#pragma once
#include <functional>
#include <vector>

#include "platform/user/user.h"

namespace pim {

// The key of a list row (an object id), or 0 for none.
using RowKey = std::function<DWORD(int row)>;

struct ListPlace {
    std::vector<DWORD> selected;
    DWORD focused = 0;
    DWORD top = 0;
    int topIndex = 0;
};

ListPlace RememberPlace(HWND list, const RowKey& key);
// Selects and focuses the rows whose keys were, and scrolls the top row back.
void RestorePlace(HWND list, const ListPlace& place, const RowKey& key);

}  // namespace pim
