// Page 160: the kind of pattern. Each of its four buttons shows the
// pattern's sub-page in the free area under them.
#include "pim/tasks/editor/pattern_pages.h"

namespace agendo {

BEGIN_MESSAGE_MAP(CTypePage, CPatternPage)
    ON_BN_CLICKED(IDC_TYPE_DAILY, OnDaily)
    ON_BN_CLICKED(IDC_TYPE_WEEKLY, OnWeekly)
    ON_BN_CLICKED(IDC_TYPE_MONTHLY, OnMonthly)
    ON_BN_CLICKED(IDC_TYPE_YEARLY, OnYearly)
END_MESSAGE_MAP()

BOOL CTypePage::OnCreatePage() {
    m_topLine = true;
    m_placeholderId = IDC_SUBPAGE_PLACE;
    return TRUE;
}

// The type buttons show which sub-page stands below them.
BOOL CTypePage::OnSubPageShown(int choice) {
    static constexpr UINT kButtons[] = {IDC_TYPE_DAILY, IDC_TYPE_WEEKLY, IDC_TYPE_MONTHLY, IDC_TYPE_YEARLY};
    for (int i = 0; i < 4; ++i) CheckDlgButton(int(kButtons[i]), i + 1 == choice ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

}  // namespace agendo
