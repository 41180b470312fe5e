/*
 * Builds the composite-row pop-up. DialogParts names the five edit copies for a mode. OnInitDialog
 * places the window and fills the inner grid with one labelled row per part, read from the model.
 * OnOK writes the grid's second column back into the same copies in the same order, so row i and
 * parts[i] always match. Open creates the modeless window with the editor grid as its parent.
 */
#include "pim/contacts/fields/sub_field_dlg.h"

#include "platform/classlib/ddx.h"

namespace addrix {
namespace {

// Window size and top in pixels; the left edge is computed from the screen width, e.g. (240 - 180)
// / 2 = 30 on a 240-wide screen.
constexpr int kWidth = 180, kHeight = 105, kTop = 50;
// First string ids of the two label sets: row i takes id first + i, so five consecutive strings
// are read for either set.
constexpr UINT kNameLabels = 185, kAddressLabels = 191;

}  // namespace

bool DialogParts(int mode, std::array<ContactCopy, 5>* parts) {
    using C = ContactCopy;
    switch (mode) {
        case kRowName: *parts = {C::Title, C::FirstName, C::MiddleName, C::LastName, C::Suffix}; return true;
        // clang-format off
        case kRowWorkAddress: *parts = {C::WorkZip, C::WorkCity, C::WorkState, C::WorkStreet, C::WorkCountry}; return true;
        case kRowHomeAddress: *parts = {C::HomeZip, C::HomeCity, C::HomeState, C::HomeStreet, C::HomeCountry}; return true;
        // clang-format on
        case kRowOtherAddress:
            *parts = {C::OtherZip, C::OtherCity, C::OtherState, C::OtherStreet, C::OtherCountry};
            return true;
        // Any other mode leaves *parts untouched.
        default: return false;
    }
}

BEGIN_MESSAGE_MAP(CSubFieldDlg, CDialog)
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CSubFieldDlg::CSubFieldDlg(CContactGridModel& model, CFieldGrid& editorGrid, int mode)
    : CDialog(IDD_SUB_FIELDS, nullptr), m_model(model), m_editorGrid(editorGrid), m_mode(mode) {}

BOOL CSubFieldDlg::Open() { return Create(IDD_SUB_FIELDS, &m_editorGrid); }

void CSubFieldDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SUB_FIELD_GRID, m_grid);
}

BOOL CSubFieldDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_grid.SetContactModel(&m_model);
    SetWindowPos(nullptr, (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2, kTop, kWidth, kHeight,
                 SWP_NOZORDER | SWP_SHOWWINDOW);
    CRect window;
    GetWindowRect(&window);
    m_grid.MoveWindow(0, 0, window.Width(), window.Height());
    m_grid.InitColumns(u"Title", 70, u"Body", 100);
    std::array<ContactCopy, 5> parts;
    // For a mode with no parts, the dialog still opens, with an empty grid.
    if (!DialogParts(m_mode, &parts)) return TRUE;
    const UINT firstLabel = m_mode == kRowName ? kNameLabels : kAddressLabels;
    for (size_t i = 0; i < parts.size(); ++i) {
        CString label;
        label.LoadString(firstLabel + UINT(i));
        m_grid.AddRow(label, m_model.GetCopy(parts[i]), kRowContactText);
    }
    return TRUE;
}

// The rows into the edit copies, then the editor's row recomposed from them;
// recomposing closes this dialog, so nothing of it is touched after.
void CSubFieldDlg::OnOK() {
    std::array<ContactCopy, 5> parts;
    // Column 1 holds the edited text, and row i is parts[i] because OnInitDialog added the rows in
    // that order.
    if (DialogParts(m_mode, &parts))
        for (size_t i = 0; i < parts.size(); ++i) m_model.SetCopy(parts[i], m_grid.GetItemText(int(i), 1));
    // This call closes the dialog and deletes this object, so it must stay the last step.
    m_editorGrid.RefreshCompositeRow(m_mode);
}

// Cancel writes no rows; it only asks the editor grid to close the dialog.
void CSubFieldDlg::OnCancel() { m_editorGrid.CloseCompositeDialog(); }

// Losing the focus gets only the default handling; the dialog stays open.
void CSubFieldDlg::OnKillFocus(CWnd*) { Default(); }

}  // namespace addrix
