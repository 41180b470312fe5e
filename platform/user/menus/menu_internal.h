// Menus inside the window manager: the items behind an HMENU, looked up
// under one lock.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/user/menus/menu.h"

namespace user::detail {

struct MenuItemData {
    UINT type = 0;   // MFT_ bits
    UINT state = 0;  // MFS_ bits
    UINT id = 0;
    HMENU sub = nullptr;  // a pop-up item's menu, owned by the item
    std::u16string text;
    ULONG_PTR data = 0;
};

struct MenuData {
    bool bar = false;
    std::vector<MenuItemData> items;
};

// Every menu call holds this lock while it reads or changes menus.
std::recursive_mutex& MenuMutex();
MenuData* FindMenu(HMENU menu);

struct ItemRef {
    HMENU menu = nullptr;
    MenuData* data = nullptr;
    size_t index = 0;
    explicit operator bool() const { return data != nullptr; }
    MenuItemData& item() const { return data->items[index]; }
};
// An item by position in `menu`, or by command anywhere below it.
ItemRef FindItem(HMENU menu, UINT item, UINT flags);
// Frees a menu and its pop-ups (the lock held).
void FreeMenu(HMENU menu);

// A copy of a menu's items, taken under the lock, for drawing and tracking.
std::vector<MenuItemData> MenuItems(HMENU menu);

}  // namespace user::detail
