// CCategoryPicker: the full-screen window in which the user ticks the
// categories of the item being edited and maintains the list of all
// categories. A check-box list of every name, a CCategoryBar to add and
// delete names, and a tab strip with two tabs: select mode (tick names) and
// edit mode (the bar shown, no check boxes). The names come from the
// program's readers when the picker is made; the list of all names is
// written after every add or delete, and the ticked names become the item's
// categories once, when the picker is destroyed.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pim/widgets/category_bar.h"
#include "pim/widgets/icon_tab_ctrl.h"
#include "pim/widgets/pim_build.h"
#include "platform/classlib/controls.h"

// Where a program keeps its categories.
struct CategoryLinks {
    std::function<std::vector<std::u16string>()> readList;              // every category name, in order
    std::function<void(const std::vector<std::u16string>&)> writeList;  // after an add or a delete
    std::function<std::u16string()> readItem;                           // the edited item's names, joined
    std::function<void(const std::u16string&)> writeItem;               // at destruction
};

// The item's names: the text up to each separator, then the rest after the
// last one. An empty text holds no name.
std::vector<std::u16string> SplitAtSeparator(std::u16string_view text, std::u16string_view separator);

// Tasks build: blanks trimmed at both ends, then cut before the first ","
// and before the first ";".
std::u16string TrimAndCutCategoryName(std::u16string_view name);

class CCategoryPicker : public CWnd {
public:
    static constexpr UINT kTabStripId = 100;
    enum Mode { kSelectMode = 0, kEditMode = 1 };

    CCategoryPicker(PimBuild build, CategoryLinks links);
    ~CCategoryPicker() override;

    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

    // Read-only views for the owner and tests.
    Mode GetMode() const { return m_mode; }
    CListCtrl& List() { return m_list; }
    CCategoryBar& Bar() { return m_bar; }
    CIconTabCtrl& Tabs() { return m_tabs; }
    const std::vector<std::u16string>& AllCategories() const { return m_all; }
    // The ticked names joined with the build's separator, in row order.
    std::u16string TickedText() const;

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    LRESULT OnBarMessage(WPARAM add, LPARAM name);
    DECLARE_MESSAGE_MAP()

private:
    const PickerBuildParams& Params() const { return ParamsOf(m_build).picker; }
    void SetMode(Mode mode);
    void Add(std::u16string name);
    void DeleteSelected();
    void ShowMessage(const char16_t* text, UINT stringId);

    PimBuild m_build;
    CategoryLinks m_links;
    CListCtrl m_list;
    CCategoryBar m_bar;
    std::vector<std::u16string> m_all;
    std::vector<std::u16string> m_ticked;
    CIconTabCtrl m_tabs;
    Mode m_mode = kSelectMode;
    bool m_written = false;
};
