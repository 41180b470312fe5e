#include "sheetapp/tasks/taskmenu.h"

#include <vector>

#include "engine/edit/tasks.h"
#include "engine/model/workbook.h"
#include "platform/user/menu.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/bandbars.h"
#include "sheetapp/res/ids.h"

namespace {

constexpr int kTaskSubmenuPosition = 5;

bool g_inserted = false;
// What the last insertion put in, so that removal takes out exactly that
// (a menu-item task without a text got no item and no separator).
std::vector<UINT> g_itemIds;
bool g_separator = false;

// The menu bar, null without one (or once the bands are gone with the main
// window: the last workbook ends after it).
HMENU MenuBar(const BookWindow& book) {
    return book.hwndBands && IsWindow(book.hwndBands) ? GetMainMenu(book) : nullptr;
}

}  // namespace

bool TaskMenuInserted() { return g_inserted; }

HMENU TaskSubmenu(HMENU menuBar) {
    if (!menuBar) return nullptr;
    HMENU submenu = GetSubMenu(menuBar, kTaskSubmenuPosition);
    return submenu ? submenu : GetSubMenu(menuBar, kTaskSubmenuPosition - 1);
}

void InsertTaskMenu(BookWindow& book) {
    if (g_inserted) return;
    g_inserted = true;
    g_itemIds.clear();
    g_separator = false;
    HMENU menu = MenuBar(book);
    const TaskArray* tasks = book.doc ? book.doc->tasks : nullptr;
    if (!menu || !tasks) return;
    const int32_t count = tasks->size < kTaskMenuItemsMax ? tasks->size : kTaskMenuItemsMax;
    for (int32_t n = 0; n < count; ++n) {
        const TaskRec& task = (*tasks)[n];
        const WCHAR* text = task.menuText ? task.menuText : task.name;
        if (task.triggerKind != kTriggerMenu || !text) continue;
        const UINT id = UINT(ID_TASK_FIRST_ITEM + n);
        if (InsertMenuW(menu, ID_TASK_WORKBOOK, MF_BYCOMMAND | MF_STRING, id, text)) g_itemIds.push_back(id);
    }
    if (g_itemIds.empty()) return;
    if (HMENU submenu = TaskSubmenu(menu))
        g_separator = InsertMenuW(submenu, UINT(g_itemIds.size()), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
}

void RemoveTaskMenu(BookWindow& book) {
    if (!g_inserted) return;
    g_inserted = false;
    HMENU menu = MenuBar(book);
    if (menu) {
        for (UINT id : g_itemIds) DeleteMenu(menu, id, MF_BYCOMMAND);
        HMENU submenu = TaskSubmenu(menu);
        const UINT first = submenu ? GetMenuState(submenu, 0, MF_BYPOSITION) : kMenuStateNotFound;
        if (g_separator && first != kMenuStateNotFound && (first & MF_SEPARATOR)) DeleteMenu(submenu, 0, MF_BYPOSITION);
    }
    g_itemIds.clear();
    g_separator = false;
}
