// CSHowView: the read-only card of one contact: its non-empty fields, label
// beside value, in two blocks, and its notes on a second page. It copies
// the contact once when it is made; a tap anywhere opens the editor.
#pragma once
#include "pim/widgets/icon_tab_ctrl.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dc.h"
#include "platform/classlib/view.h"

namespace addrix {

// `text` fitted to `width` with `margin` as the card draws a value: whole
// when it fits, else its longest prefix that fits width + margin with "...".
CString FitCardText(HDC dc, const CString& text, int width, int margin);

class CSHowView : public CView {
    DECLARE_DYNCREATE(CSHowView)
public:
    CSHowView();
    ~CSHowView() override;

    int Page() const { return m_page; }
    CEdit& Notes() { return m_notes; }
    CIconTabCtrl& Tabs() { return m_tabs; }

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnDraw(CDC* pDC) override;

    // The strings copied from the contact, in this order.
    enum Field {
        // clang-format off
        kFullName, kJobTitle, kDepartment, kCompany, kWorkTel1, kHomeTel1, kMobileTel, kWebPage, kWorkStreet,
        kWorkCity, kWorkState, kWorkZip, kWorkCountry, kOfficeLocation, kAssistant, kSpouse, kEmail1, kBirthday,
        kAnniversary, kNotes, kCategories, kFieldCount
        // clang-format on
    };
    const CString& Text(Field f) const { return m_texts[f]; }

protected:
    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void CopyContact();

    bool m_sized = false;
    CEdit m_notes;
    int m_page = 0;
    CIconTabCtrl m_tabs;
    CFont m_upperFont, m_lowerFont;
    CString m_texts[kFieldCount];
};

}  // namespace addrix
