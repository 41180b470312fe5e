// CListHeaderBar: the strip between the command bar and the task list that
// holds the list's filter and sort codes and shows them as two texts (its
// category and sort menus come with the list's views).
#pragma once
#include <string>

#include "pim/tasks/list/task_order.h"
#include "platform/classlib/wnd.h"

namespace agendo {

constexpr int kHeaderBarHeight = 22;
constexpr char16_t kAllCategoriesText[] = u"Все категории  ";
constexpr char16_t kCategoriesText[] = u"Категории  ";
constexpr char16_t kSortText[] = u"    Сортировка ";

class CListHeaderBar : public CWnd {
public:
    BOOL Create(CWnd* parent, const RECT& rect, UINT id, HFONT font);

    int m_filter = kFilterAll;
    int m_sort = kSortSubject;
    int m_direction = 1;
    int m_quickBar = 0;  // set while the quick-entry bar is shown

    void SetCategoryText(const std::u16string& text);
    const std::u16string& CategoryText() const { return m_categoryText; }

    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    std::u16string m_categoryText = kCategoriesText;
    std::u16string m_sortText = kSortText;
    HFONT m_font = nullptr;
};

}  // namespace agendo
