/*
 * Shows the options page: two list check boxes and a country box filled from a comma-separated
 * resource string, all set from the frame when the page is created. OnDestroy hands the check
 * states and the country text back to the frame and has it write the region and the country.
 * OnDraw draws the bold title between two rules, and OnCtlColor gives the controls the view's
 * white brush.
 */
#include "pim/contacts/views/option_view.h"

#include "pim/contacts/views/fonts.h"
#include "pim/contacts/views/contacts_frame.h"
#include "pim/contacts/res/ids.h"

namespace addrix {
namespace {

constexpr UINT IDS_LIST_SETTINGS = 165, IDS_SHOW_TABS = 166, IDS_BOLD_FONT = 167, IDS_COUNTRY_SETTINGS = 168,
               IDS_COUNTRY = 170, IDS_OPTIONS = 177;

CString Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

// Splits on commas in order. "A,B" gives A and B; an empty text gives one empty name, and a
// trailing comma adds one.
std::vector<CString> SplitCountries(const CString& text) {
    std::vector<CString> names;
    CString rest = text;
    for (;;) {
        const int comma = rest.Find(u',');
        if (comma < 0) {
            names.push_back(rest);
            break;
        }
        names.push_back(rest.Left(comma));
        // A comma at the very start ends the list after its empty name.
        if (comma == 0) break;
        rest = rest.Mid(comma + 1);
    }
    return names;
}

IMPLEMENT_DYNCREATE(COptionView, CView)

BEGIN_MESSAGE_MAP(COptionView, CView)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

COptionView::COptionView() { m_background.CreateSolidBrush(RGB(255, 255, 255)); }
COptionView::~COptionView() = default;

int COptionView::OnCreate(LPCREATESTRUCTW lpcs) {
    if (CView::OnCreate(lpcs) == -1) return -1;
    CContactsFrame* frame = ContactsFrame();
    if (!frame) return -1;
    const DWORD child = WS_CHILD | WS_VISIBLE;
    m_listLabel.Create(Text(IDS_LIST_SETTINGS), child, CRect(10, 40, 150, 60), this);
    m_tabsBox.Create(Text(IDS_SHOW_TABS), child | BS_AUTOCHECKBOX | WS_TABSTOP, CRect(20, 65, 150, 85), this,
                     IDC_TABS_BOX);
    m_boldBox.Create(Text(IDS_BOLD_FONT), child | BS_AUTOCHECKBOX | WS_TABSTOP, CRect(20, 90, 150, 110), this,
                     IDC_BOLD_BOX);
    m_countrySettingsLabel.Create(Text(IDS_COUNTRY_SETTINGS), child, CRect(10, 120, 200, 140), this);
    m_countryLabel.Create(Text(IDS_COUNTRY), child | SS_CENTER, CRect(20, 148, 100, 165), this);
    // A simple box: its list always open under the text, from which a name is picked.
    m_countryBox.Create(child | WS_BORDER | WS_VSCROLL | CBS_SORT | CBS_SIMPLE | WS_TABSTOP, CRect(110, 145, 210, 250),
                        this, IDC_COUNTRY_BOX);
    // CBS_SORT orders the names whatever their order in the resource.
    for (const CString& name : SplitCountries(Text(IDS_COUNTRIES))) m_countryBox.AddString(name);
    m_tabsBox.SetCheck(frame->GetShowAbcTabs() ? BST_CHECKED : BST_UNCHECKED);
    m_boldBox.SetCheck(frame->GetBoldList() ? BST_CHECKED : BST_UNCHECKED);
    // The frame's country is shown as text even when it matches no name in the list.
    m_countryBox.SetWindowText(frame->m_country);

    // The title font is used only by OnDraw.
    CreateTahomaFont(m_titleFont, 14, FW_BOLD);
    return 0;
}

HBRUSH COptionView::OnCtlColor(CDC*, CWnd*, UINT) { return m_background; }

void COptionView::OnDraw(CDC* pDC) {
    CFont* old = pDC->SelectObject(&m_titleFont);
    pDC->SetTextColor(RGB(0, 50, 250));
    pDC->SetBkMode(TRANSPARENT);
    CRect title(10, 10, 100, 25);
    pDC->DrawText(Text(IDS_OPTIONS), &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    // Two rules, at y 0 and y 30, frame the title drawn between 10 and 25.
    for (int y : {0, 30}) {
        pDC->MoveTo(0, y);
        pDC->LineTo(width, y);
    }
    pDC->SelectObject(old);
}

// The choices go back to the frame while the controls still exist.
void COptionView::OnDestroy() {
    if (CContactsFrame* frame = ContactsFrame()) {
        CString country;
        m_countryBox.GetWindowText(country);
        frame->SetShowAbcTabs(m_tabsBox.GetCheck() == BST_CHECKED ? 1 : 0);
        frame->SetBoldList(m_boldBox.GetCheck() == BST_CHECKED ? 1 : 0);
        // The region goes back unchanged from the frame's own value; only the country comes from
        // this page.
        frame->WriteRegion(frame->m_region);
        frame->WriteCountry(country);
    }
    Default();
}

}  // namespace addrix
