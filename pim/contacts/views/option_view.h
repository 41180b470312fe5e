// COptionView: the options page: whether the list shows the letter tabs and
// uses the bold font, and the country a new contact's addresses start with.
// The page writes its choices back into the frame when the frame deletes
// it; the country (and the unchanged area code) go to the registry then.
#pragma once
#include <vector>

#include "platform/classlib/controls.h"
#include "platform/classlib/dc.h"
#include "platform/classlib/view.h"

namespace addrix {

constexpr UINT IDC_COUNTRY_BOX = 4;
constexpr UINT IDC_BOLD_BOX = 1009;
constexpr UINT IDC_TABS_BOX = 1007;

// The country names of the comma-separated resource text, as the box
// takes them: split at each comma, the blank after it kept.
std::vector<CString> SplitCountries(const CString& text);

class COptionView : public CView {
    DECLARE_DYNCREATE(COptionView)
public:
    COptionView();
    ~COptionView() override;

    CComboBox& CountryBox() { return m_countryBox; }
    CButton& BoldBox() { return m_boldBox; }
    CButton& TabsBox() { return m_tabsBox; }

    void OnDraw(CDC* pDC) override;

protected:
    int OnCreate(LPCREATESTRUCTW lpcs);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CBrush m_background;
    CStatic m_listLabel;
    CStatic m_countrySettingsLabel;
    CStatic m_countryLabel;
    CFont m_titleFont;
    CComboBox m_countryBox;
    CButton m_boldBox;
    CButton m_tabsBox;
};

}  // namespace addrix
