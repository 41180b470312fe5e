// Menus: the items of bars and pop-ups, and finding them by position or by
// command anywhere in a tree.
#include "platform/user/menus/menu.h"

#include <algorithm>
#include <map>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/user/menus/menu_internal.h"

namespace user::detail {

namespace {

// The one table of live menus, shared by every thread. The mutex is recursive because locked calls
// nest: LoadMenuW holds it while Build calls CreateMenu and AppendMenuW, and each of those takes
// it again.
struct Table {
    std::recursive_mutex mutex;
    std::map<uintptr_t, std::unique_ptr<MenuData>> menus;
    // Handles start here and step by 4 (0x4000, 0x4004, …). The counter only grows, so a freed
    // handle's value is not handed out again until it wraps.
    uintptr_t next = 0x4000;
};

// Built on first use, so callers from other static initializers also find it ready.
Table& T() {
    static Table* table = new Table;  // menus may be touched while the program ends
    return *table;
}

// Registers an empty menu under the next free handle and returns that number as the HMENU. For
// example, the first two calls give 0x4000 and then 0x4004.
HMENU NewMenu(bool bar) {
    auto& t = T();
    std::lock_guard lock(t.mutex);
    auto data = std::make_unique<MenuData>();
    data->bar = bar;
    uintptr_t handle = t.next;
    t.next += 4;
    t.menus.emplace(handle, std::move(data));
    return reinterpret_cast<HMENU>(handle);
}

}  // namespace

// FindMenu, FindItem and FreeMenu do not lock, so every caller takes this lock first and holds it
// while it uses what they return.
std::recursive_mutex& MenuMutex() { return T().mutex; }

// A null or unknown handle gives nullptr. The MenuData sits behind a unique_ptr, so the pointer
// stays valid until FreeMenu takes the menu out of the table.
MenuData* FindMenu(HMENU menu) {
    auto& t = T();
    auto it = t.menus.find(reinterpret_cast<uintptr_t>(menu));
    return it == t.menus.end() ? nullptr : it->second.get();
}

// By position, only this menu's own items count, and an index past the end gives an empty ref. By
// command, the search is depth-first. The found ref names the menu that actually holds the item,
// so callers such as InsertMenuW insert there, not into the top menu.
ItemRef FindItem(HMENU menu, UINT item, UINT flags) {
    MenuData* m = FindMenu(menu);
    if (!m) return {};
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return {};
        return ItemRef{menu, m, size_t(item)};
    }
    // By command: this menu's items first, then each pop-up's tree.
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItemData& it = m->items[i];
        // Separators never match, so a separator's id of 0 cannot answer a lookup of command 0.
        if (!it.sub && it.id == item && !(it.type & MF_SEPARATOR)) return ItemRef{menu, m, i};
        // A pop-up item has no command; it answers to its own handle value, so a pop-up can be
        // named by its HMENU cast to UINT.
        if (it.sub && reinterpret_cast<UINT_PTR>(it.sub) == item) return ItemRef{menu, m, i};
    }
    // The first match wins. A command that appears both here and deeper is found here first, and
    // one that appears in two pop-ups is found in the earlier one.
    for (const MenuItemData& it : m->items)
        if (it.sub)
            if (ItemRef found = FindItem(it.sub, item, flags)) return found;
    return {};
}

// The entry leaves the table before its children are visited. A pop-up reachable twice, or a menu
// that holds itself, is therefore found gone on the second visit, and the recursion stops instead
// of freeing it twice.
void FreeMenu(HMENU menu) {
    auto& t = T();
    std::unique_ptr<MenuData> gone;
    {
        auto it = t.menus.find(reinterpret_cast<uintptr_t>(menu));
        if (it == t.menus.end()) return;
        gone = std::move(it->second);
        t.menus.erase(it);
    }
    // The moved-out data stays alive until the function returns, so this walk over its items is
    // valid after the erase.
    for (MenuItemData& item : gone->items)
        if (item.sub) FreeMenu(item.sub);
}

}  // namespace user::detail

using namespace user::detail;

namespace {

// Fills an item from the flags and the id-or-pop-up of the MF_ calls.
bool Describe(MenuItemData& item, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    // Only layout bits go into the type. MF_POPUP and MF_BYPOSITION are dropped here, and the
    // state bits go into item.state on the next line.
    item.type = flags & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP | MF_MENUBREAK | MF_MENUBARBREAK | MF_HELP);
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    item.sub = nullptr;
    item.id = 0;
    // A pop-up item must name a live menu. An unknown handle makes Describe fail, and its callers
    // report ERROR_INVALID_PARAMETER.
    if (flags & MF_POPUP) {
        auto sub = reinterpret_cast<HMENU>(idOrPopup);
        if (!FindMenu(sub)) return false;
        item.sub = sub;
    } else {
        item.id = UINT(idOrPopup);
    }
    item.text.clear();
    // For owner-drawn and bitmap items the text argument carries a value (the item data or the
    // HBITMAP), which is stored as data, and the item has no text. Separators and a null text
    // leave the text empty.
    if (flags & (MF_OWNERDRAW | MF_BITMAP)) item.data = reinterpret_cast<ULONG_PTR>(text);
    else if (!(flags & MF_SEPARATOR) && text) item.text = text;
    return true;
}

// The position is clamped to the end, so size_t(-1) or any index past the end appends. For
// example, with 3 items, at = 7 inserts at 3.
BOOL Insert(HMENU menu, size_t at, const MenuItemData& item) {
    MenuData* m = FindMenu(menu);
    if (!m) return FALSE;
    at = std::min(at, m->items.size());
    m->items.insert(m->items.begin() + long(at), item);
    return TRUE;
}

// Sets the thread's last error and returns FALSE, so each error path fits in one expression.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Turns a resource template into menus, recursing into each pop-up entry. The top menu is a bar
// only when asked for one; every child is built as a pop-up. This runs with the menu lock held.
HMENU Build(const MenuItemTemplate* items, UINT count, bool bar) {
    HMENU menu = bar ? CreateMenu() : CreatePopupMenu();
    for (UINT i = 0; i < count; ++i) {
        const MenuItemTemplate& t = items[i];
        UINT state = (t.flags & kMenuItemGrayed ? MF_GRAYED : 0) | (t.flags & kMenuItemInactive ? MF_DISABLED : 0) |
                     (t.flags & kMenuItemChecked ? MF_CHECKED : 0) | (t.flags & kMenuItemBreak ? MF_MENUBREAK : 0) |
                     (t.flags & kMenuItemBarBreak ? MF_MENUBARBREAK : 0) | (t.flags & kMenuItemHelp ? MF_HELP : 0);
        if (t.flags & kMenuItemSeparator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else if (t.flags & kMenuItemPopup) {
            // The child is built before its parent's item is appended, so Describe's FindMenu
            // check finds the child's handle live.
            HMENU sub = Build(t.children, t.childCount, false);
            AppendMenuW(menu, MF_POPUP | state, reinterpret_cast<UINT_PTR>(sub), t.text);
        } else {
            AppendMenuW(menu, MF_STRING | state, t.id, t.text);
        }
    }
    return menu;
}

}  // namespace

HMENU CreateMenu() { return NewMenu(true); }
HMENU CreatePopupMenu() { return NewMenu(false); }

BOOL DestroyMenu(HMENU menu) {
    std::lock_guard lock(MenuMutex());
    if (!FindMenu(menu)) return Fail(ERROR_INVALID_HANDLE);
    FreeMenu(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    std::lock_guard lock(MenuMutex());
    return FindMenu(menu) != nullptr;
}

// The template lookup does not touch menus, so it runs before the lock is taken.
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
    const MenuTemplate* t = FindMenuTemplate(instance, name);
    if (!t) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard lock(MenuMutex());
    return Build(t->items, t->count, true);
}

// The item is described before any menu is touched. A bad pop-up handle therefore fails with
// ERROR_INVALID_PARAMETER, and an unknown menu with ERROR_INVALID_HANDLE.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    std::lock_guard lock(MenuMutex());
    MenuItemData item;
    if (!Describe(item, flags, idOrPopup, text)) return Fail(ERROR_INVALID_PARAMETER);
    return Insert(menu, size_t(-1), item) ? TRUE : Fail(ERROR_INVALID_HANDLE);
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    std::lock_guard lock(MenuMutex());
    MenuItemData item;
    if (!Describe(item, flags, idOrPopup, text)) return Fail(ERROR_INVALID_PARAMETER);
    if (flags & MF_BYPOSITION) return Insert(menu, position, item) ? TRUE : Fail(ERROR_INVALID_HANDLE);
    // By command, the new item goes before the matching item, inside whichever pop-up holds it.
    ItemRef at = FindItem(menu, position, MF_BYCOMMAND);
    if (!at) return Fail(ERROR_NOT_FOUND);
    return Insert(at.menu, at.index, item);
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    std::lock_guard lock(MenuMutex());
    // The whole item is replaced: its type, state, text and data all come from the new flags and
    // arguments. A pop-up kept as the same handle survives.
    ItemRef at = FindItem(menu, position, flags);
    if (!at) return Fail(ERROR_NOT_FOUND);
    MenuItemData item;
    if (!Describe(item, flags, idOrPopup, text)) return Fail(ERROR_INVALID_PARAMETER);
    MenuItemData& old = at.item();
    // A pop-up replaced by something else is destroyed, as on the device.
    if (old.sub && old.sub != item.sub) FreeMenu(old.sub);
    old = item;
    return TRUE;
}

namespace {

// The pop-up handle is read before the erase, because erasing makes the ref's item invalid.
BOOL Take(HMENU menu, UINT position, UINT flags, bool destroy) {
    std::lock_guard lock(MenuMutex());
    ItemRef at = FindItem(menu, position, flags);
    if (!at) return Fail(ERROR_NOT_FOUND);
    HMENU sub = at.item().sub;
    at.data->items.erase(at.data->items.begin() + long(at.index));
    if (destroy && sub) FreeMenu(sub);
    return TRUE;
}

}  // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Take(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Take(menu, position, flags, false); }

// The flags decide both how the item is found and its new enable bits. MF_ENABLED is 0, so it
// clears both bits. For example, a grayed item given MF_ENABLED returns 1 (MF_GRAYED) and becomes
// enabled.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    std::lock_guard lock(MenuMutex());
    ItemRef at = FindItem(menu, item, flags);
    if (!at) return UINT(-1);
    UINT old = at.item().state & (MF_GRAYED | MF_DISABLED);
    at.item().state = (at.item().state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

// Returns 8 (MF_CHECKED) or 0 for the old state. The new check bit is taken from the flags in the
// same way.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    std::lock_guard lock(MenuMutex());
    ItemRef at = FindItem(menu, item, flags);
    if (!at) return DWORD(-1);
    DWORD old = at.item().state & MF_CHECKED;
    at.item().state = (at.item().state & ~MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}

// Only the menu that holds `check` is walked, and pop-up items are skipped. For example, with ids
// 10, 11 and 12, first = 10, last = 12 and check = 11, item 11 gets the check and a radio mark,
// and items 10 and 12 lose their checks.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    std::lock_guard lock(MenuMutex());
    ItemRef target = FindItem(menu, check, flags);
    if (!target) return Fail(ERROR_NOT_FOUND);
    MenuData* m = target.data;
    bool found = false;
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItemData& it = m->items[i];
        UINT key = (flags & MF_BYPOSITION) ? UINT(i) : it.id;
        if (it.sub || key < first || key > last) continue;
        bool on = i == target.index;
        it.state = on ? it.state | MF_CHECKED : it.state & ~MF_CHECKED;
        if (on) it.type |= MFT_RADIOCHECK;
        found = true;
    }
    return found;
}

// Only this menu's own items are searched. Every default is cleared first, so at most one item is
// the default, and UINT(-1) simply leaves none. When no item matches, the old default is still
// gone and the call fails.
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    std::lock_guard lock(MenuMutex());
    MenuData* m = FindMenu(menu);
    if (!m) return Fail(ERROR_INVALID_HANDLE);
    for (MenuItemData& it : m->items) it.state &= ~MF_DEFAULT;
    if (item == UINT(-1)) return TRUE;
    for (size_t i = 0; i < m->items.size(); ++i)
        if (byPosition ? i == item : (m->items[i].id == item && !m->items[i].sub)) {
            m->items[i].state |= MF_DEFAULT;
            return TRUE;
        }
    return Fail(ERROR_NOT_FOUND);
}

// Gives nullptr for a command item, a bad position or an unknown menu.
HMENU GetSubMenu(HMENU menu, int position) {
    std::lock_guard lock(MenuMutex());
    MenuData* m = FindMenu(menu);
    if (!m || position < 0 || size_t(position) >= m->items.size()) return nullptr;
    return m->items[size_t(position)].sub;
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard lock(MenuMutex());
    MenuData* m = FindMenu(menu);
    return m ? int(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    std::lock_guard lock(MenuMutex());
    MenuData* m = FindMenu(menu);
    if (!m || position < 0 || size_t(position) >= m->items.size()) return UINT(-1);
    const MenuItemData& it = m->items[size_t(position)];
    return it.sub ? UINT(-1) : it.id;
}

// The state and type bits are merged into one value. For example, an enabled pop-up with 3 items
// gives 0x10 | 0x300 = 0x310. For a pop-up, bits above the low byte other than the count, such as
// MF_DEFAULT, are dropped.
UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    std::lock_guard lock(MenuMutex());
    ItemRef at = FindItem(menu, item, flags);
    if (!at) return kMenuStateNotFound;
    const MenuItemData& it = at.item();
    UINT state = it.state | it.type;
    if (it.sub) {
        // A pop-up's count of items rides in the high byte.
        MenuData* sub = FindMenu(it.sub);
        state = (state & 0xFF) | MF_POPUP | (UINT(sub ? std::min<size_t>(sub->items.size(), 255) : 0) << 8);
    }
    return state;
}

// With no buffer, or a size of 0 or less, the call returns the full length. Otherwise it copies at
// most cchMax - 1 characters and a terminator, and returns how many it copied. For example, "Open"
// with cchMax 3 gives "Op" and returns 2. A missing item and empty text both return 0.
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buf, int cchMax, UINT flags) {
    std::lock_guard lock(MenuMutex());
    ItemRef at = FindItem(menu, item, flags);
    if (!at) return 0;
    const std::u16string& text = at.item().text;
    if (!buf || cchMax <= 0) return int(text.size());
    int n = std::min<int>(int(text.size()), cchMax - 1);
    std::copy_n(text.data(), n, buf);
    buf[n] = 0;
    return n;
}

// Only the fields named in fMask are written.
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
    if (!info) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(MenuMutex());
    ItemRef at = FindItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!at) return Fail(ERROR_NOT_FOUND);
    const MenuItemData& it = at.item();
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it.type;
    if (info->fMask & MIIM_STATE) info->fState = it.state;
    if (info->fMask & MIIM_ID) info->wID = it.id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it.sub;
    if (info->fMask & MIIM_DATA) info->dwItemData = it.data;
    if (info->fMask & (MIIM_TYPE | MIIM_STRING)) {
        if (info->dwTypeData && info->cch > 0) {
            size_t n = std::min<size_t>(it.text.size(), info->cch - 1);
            std::copy_n(it.text.data(), n, info->dwTypeData);
            info->dwTypeData[n] = 0;
        }
        // cch always reports the full length, even when the buffer was too small or absent, so a
        // caller can ask with cch 0 and then size its buffer.
        info->cch = UINT(it.text.size());
    }
    return TRUE;
}

namespace {

// The type is applied before the text, so a separator, bitmap or owner-draw type set in this same
// call keeps the text unchanged. A sub-menu handle that is not a live menu leaves the item's
// pop-up unchanged without an error.
void ApplyInfo(MenuItemData& it, const MENUITEMINFOW& info) {
    if (info.fMask & (MIIM_TYPE | MIIM_FTYPE))
        it.type = info.fType & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP | MFT_MENUBREAK | MFT_MENUBARBREAK |
                                MFT_RADIOCHECK | MFT_RIGHTJUSTIFY);
    if (info.fMask & MIIM_STATE) it.state = info.fState & (MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT);
    if (info.fMask & MIIM_ID) it.id = info.wID;
    if ((info.fMask & MIIM_SUBMENU) && (!info.hSubMenu || FindMenu(info.hSubMenu))) it.sub = info.hSubMenu;
    if (info.fMask & MIIM_DATA) it.data = info.dwItemData;
    if ((info.fMask & (MIIM_TYPE | MIIM_STRING)) && !(it.type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)))
        it.text = info.dwTypeData ? info.dwTypeData : u"";
}

}  // namespace

// The item is changed in place. Unlike ModifyMenuW, a pop-up replaced through MIIM_SUBMENU is not
// freed here.
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
    if (!info) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(MenuMutex());
    ItemRef at = FindItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!at) return Fail(ERROR_NOT_FOUND);
    ApplyInfo(at.item(), *info);
    return TRUE;
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
    if (!info) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(MenuMutex());
    MenuItemData it;
    ApplyInfo(it, *info);
    if (byPosition) return Insert(menu, item, it) ? TRUE : Fail(ERROR_INVALID_HANDLE);
    ItemRef at = FindItem(menu, item, MF_BYCOMMAND);
    // Unlike InsertMenuW, a command that is not found appends to the end of `menu` instead of
    // failing.
    if (!at) return Insert(menu, size_t(-1), it) ? TRUE : Fail(ERROR_INVALID_HANDLE);
    return Insert(at.menu, at.index, it);
}

namespace user::detail {

// The copy lets painting and tracking send messages to the owner without holding the lock. It does
// not follow later changes, and an unknown menu gives an empty list.
std::vector<MenuItemData> MenuItems(HMENU menu) {
    std::lock_guard lock(MenuMutex());
    MenuData* m = FindMenu(menu);
    return m ? m->items : std::vector<MenuItemData>{};
}

}  // namespace user::detail

// Scans for a '&' that is followed by a character. For example, "&&Save &as" skips the "&&" and
// returns 'A'. A '&' at the very end, or text with only "&&", gives 0.
char16_t user::menu::MnemonicOf(std::u16string_view text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return ToUpper16(text[i + 1]);
    }
    return 0;
}
