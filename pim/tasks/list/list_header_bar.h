// CListHeaderBar: the strip between the command bar and the task list, with
// two menu buttons: the category filter and the sort order. It keeps the
// list's filter and sort codes and the sort direction, and reports every
// choice to the frame (kMsgHeaderChoice); it never touches the store.
#pragma once
#include <string>
#include <vector>

#include "pim/tasks/list/task_order.h"
#include "pim/widgets/icon_button.h"
#include "platform/classlib/wnd.h"

namespace agendo {

constexpr int kHeaderBarHeight = 22;
constexpr UINT kCategoryButtonId = 1000;
constexpr UINT kSortButtonId = 1001;

// Category items of the filter menu: the name at menu position k has id
// kFirstCategoryItem + k * kCategoryItemStep; at most kMenuCategories names.
constexpr UINT kFirstCategoryItem = 256;
constexpr UINT kCategoryItemStep = 100;
constexpr int kMenuCategories = 6;

class CListHeaderBar : public CWnd {
public:
    CListHeaderBar();

    // `categories`: the frame's category names, read at every opening of the menu.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id, HFONT font,
                const std::vector<std::u16string>* categories = nullptr);

    int m_filter = kFilterAll;
    int m_sort = kSortSubject;
    int m_direction = 1;
    int m_quickBar = 0;  // set while the quick-entry bar is shown

    void SetCategoryText(const std::u16string& text);
    std::u16string CategoryText() const;
    std::u16string SortText() const;

    // The menus as they would open now: (id, text, checked) per item, a
    // separator as id 0.
    struct Item {
        UINT id;
        std::u16string text;
        bool checked;
    };
    std::vector<Item> CategoryMenu() const;
    std::vector<Item> SortMenu() const;
    // A menu choice, as the menus report it.
    void Choose(UINT id);

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void ShowMenu(const std::vector<Item>& items, int x, int y);
    static std::u16string TextOf(const CWnd& w);

    CIconButton m_categoryButton{PimBuild::Tasks};
    CIconButton m_sortButton{PimBuild::Tasks};
    HFONT m_font = nullptr;
    const std::vector<std::u16string>* m_categories = nullptr;
};

}  // namespace agendo
