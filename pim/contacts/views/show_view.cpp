#include "pim/contacts/views/show_view.h"

#include <algorithm>

#include "pim/contacts/record/contact_dates.h"
#include "pim/contacts/res/ids.h"
#include "pim/contacts/views/contact_list.h"
#include "pim/contacts/views/detail_view.h"
#include "pim/contacts/views/fonts.h"
#include "pim/contacts/views/contacts_frame.h"
#include "platform/user/sip.h"

namespace addrix {
namespace {

constexpr int kLineHeight = 20;
constexpr int kUpperStep = 20, kLowerStep = 15, kLowerGap = 25;
// Upper lines: the label right-aligned in x 5..80, the value after it.
constexpr int kUpperLabelLeft = 5, kUpperValueLeft = 80;
// Lower lines: the value from x 10, the label right-aligned up to 10 pixels
// before the right edge.
constexpr int kLowerEdge = 10, kLowerGapToLabel = 4;

CString Label(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }

}  // namespace

CString FitCardText(HDC dc, const CString& text, int width, int margin) { return FitText(dc, text, width, margin); }

IMPLEMENT_DYNCREATE(CSHowView, CView)

BEGIN_MESSAGE_MAP(CSHowView, CView)
    ON_WM_CREATE()
    ON_WM_LBUTTONDOWN()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CSHowView::CSHowView() = default;
CSHowView::~CSHowView() = default;

void CSHowView::CopyContact() {
    CContactsFrame* frame = ContactsFrame();
    if (!frame) return;
    const ContactFields& c = frame->m_contact;
    const CString* live[] = {nullptr,        &c.JobTitle,       &c.Department, &c.Company,  &c.WorkTel1,  &c.HomeTel1,
                             &c.MobileTel,   &c.WebPage,        &c.WorkStreet, &c.WorkCity, &c.WorkState, &c.WorkZip,
                             &c.WorkCountry, &c.OfficeLocation, &c.Assistant,  &c.Spouse,   &c.Email1,    nullptr,
                             nullptr,        &c.Notes,          &c.Categories};
    static_assert(std::size(live) == kFieldCount);
    for (int i = 0; i < kFieldCount; ++i)
        if (live[i]) m_texts[i] = *live[i];
    m_texts[kFullName] = frame->ComposeFullName();
    m_texts[kBirthday] = IsValidDate(c.Birthday) ? FormatDate(c.Birthday) : CString();
    m_texts[kAnniversary] = IsValidDate(c.Anniversary) ? FormatDate(c.Anniversary) : CString();
}

int CSHowView::OnCreate(LPCREATESTRUCTW lpcs) {
    if (CView::OnCreate(lpcs) == -1) return -1;
    CopyContact();
    m_notes.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE, CRect(0, 0, 0, 0), this, IDC_NOTES);
    m_tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 255, 240, 272), this, IDC_PAGE_TABS);
    m_tabs.AddTab(0, IDI_FIELD_PAGE);
    m_tabs.AddTab(1, IDI_NOTES_PAGE);
    CreateTahomaFont(m_upperFont, 14, FW_NORMAL);
    CreateTahomaFont(m_lowerFont, 13, FW_NORMAL);
    return 0;
}

void CSHowView::OnDraw(CDC* pDC) {
    const int width = ScreenWidth();
    const int column = 2 * width / 3;
    pDC->MoveTo(0, 0);
    pDC->LineTo(width, 0);
    if (m_page == 1) return;
    m_notes.MoveWindow(0, 0, 0, 0);
    pDC->SetBkMode(TRANSPARENT);
    CFont* old = pDC->SelectObject(&m_upperFont);

    // Upper block: name, job title, department, company.
    const std::pair<Field, UINT> upper[] = {{kFullName, IDS_LABEL_NAME},
                                            {kJobTitle, IDS_LABEL_JOB_TITLE},
                                            {kDepartment, IDS_LABEL_DEPARTMENT},
                                            {kCompany, IDS_LABEL_COMPANY}};
    int top = m_texts[kFullName].IsEmpty() ? kUpperStep : 0;
    int lastBottom = -1;
    for (const auto& [field, label] : upper) {
        if (m_texts[field].IsEmpty()) continue;
        // A label wider than its 75 pixels pushes its value right.
        const CString labelText = Label(label);
        const int valueLeft = std::max(kUpperValueLeft, kUpperLabelLeft + int(pDC->GetTextExtent(labelText).cx));
        CRect labelRect(kUpperLabelLeft, top, valueLeft, top + kLineHeight);
        pDC->DrawText(labelText, &labelRect, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        CRect valueRect(valueLeft, top, width, top + kLineHeight);
        pDC->DrawText(FitCardText(*pDC, u"  " + m_texts[field], valueRect.Width(), 0), &valueRect,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        lastBottom = top + kLineHeight;
        top += kUpperStep;
    }
    const int rule = lastBottom < 0 ? 15 : lastBottom + 5;
    pDC->MoveTo(0, rule);
    pDC->LineTo(width, rule);

    // Lower block: value on the left, label on the right.
    pDC->SelectObject(&m_lowerFont);
    int y = (lastBottom < 0 ? 0 : lastBottom - kLineHeight) + kLowerGap;
    // A label wider than the column's right third reaches further left; the
    // value, cut with "..." when it must be, ends a little before its label.
    auto line = [&](const CString& value, const CString* label) {
        const int labelRight = width - kLowerEdge;
        const int labelLeft = label ? std::min(column, labelRight - int(pDC->GetTextExtent(*label).cx)) : column;
        CRect valueRect(kLowerEdge, y, label ? labelLeft - kLowerGapToLabel : column, y + kLineHeight);
        pDC->DrawText(FitCardText(*pDC, value, valueRect.Width(), 0), &valueRect,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (label) {
            CRect labelRect(labelLeft, y, labelRight, y + kLineHeight);
            pDC->DrawText(*label, &labelRect, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        y += kLowerStep;
    };
    auto labelled = [&](Field field, UINT label) {
        if (m_texts[field].IsEmpty()) return;
        const CString text = Label(label);
        line(m_texts[field], &text);
    };
    labelled(kWorkTel1, IDS_LABEL_WORK_TEL1);
    labelled(kHomeTel1, IDS_LABEL_HOME_TEL1);
    labelled(kMobileTel, IDS_LABEL_MOBILE_TEL);
    labelled(kEmail1, IDS_LABEL_EMAIL1);
    labelled(kWebPage, IDS_LABEL_WEB_PAGE);
    // The work address, a part a line; its label beside the last part drawn.
    const Field address[] = {kWorkStreet, kWorkCity, kWorkState, kWorkZip, kWorkCountry};
    int lastPart = -1;
    for (int i = 0; i < 5; ++i)
        if (!m_texts[address[i]].IsEmpty()) lastPart = i;
    const CString addressLabel = Label(IDS_LABEL_WORK_ADDRESS);
    for (int i = 0; i <= lastPart; ++i)
        if (!m_texts[address[i]].IsEmpty()) line(m_texts[address[i]], i == lastPart ? &addressLabel : nullptr);
    labelled(kOfficeLocation, IDS_LABEL_OFFICE_LOCATION);
    labelled(kAssistant, IDS_LABEL_ASSISTANT);
    labelled(kSpouse, IDS_LABEL_SPOUSE);
    labelled(kCategories, IDS_LABEL_CATEGORIES);
    labelled(kBirthday, IDS_LABEL_BIRTHDAY);
    labelled(kAnniversary, IDS_LABEL_ANNIVERSARY);
    pDC->SelectObject(old);
}

BOOL CSHowView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == IDC_PAGE_TABS) {
        m_page = int(wParam);
        if (m_page == 1) {
            // The panel first: the card then has its final height for the notes.
            SipShowIM(SIPF_ON);
            CRect client;
            GetClientRect(&client);
            m_notes.MoveWindow(0, 1, ScreenWidth(), client.Height() - 21);
            m_notes.ShowWindow(SW_SHOW);
            m_notes.SetWindowText(m_texts[kNotes]);
            m_notes.SendMessage(EM_SETSEL, WPARAM(-1), -1);
            m_notes.SendMessage(EM_SCROLLCARET);
        }
        // Painted when the tap is done: painting inside the tab strip's own
        // handler left the strip covered.
        Invalidate();
    }
    return CView::OnNotify(wParam, lParam, pResult);
}

void CSHowView::OnSize(UINT, int, int cy) {
    Default();
    m_sized = true;
    if (m_tabs.m_hWnd) m_tabs.MoveWindow(0, cy - 20, ScreenWidth(), 20);
    if (m_page == 1 && m_notes.m_hWnd) m_notes.MoveWindow(0, 1, ScreenWidth(), cy - 22);
}

// The editor replaces this card, which is gone when the frame returns:
// the default handling runs first and nothing of the card is touched after.
void CSHowView::OnLButtonDown(UINT, CPoint) {
    Default();
    if (CContactsFrame* frame = ContactsFrame()) frame->CreateEditorView();
}

}  // namespace addrix
