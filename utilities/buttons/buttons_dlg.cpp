#include "utilities/buttons/buttons_dlg.h"

#include "platform/classlib/app.h"
#include "platform/classlib/ddx.h"
#include "utilities/buttons/buttons_ids.h"
#include "utilities/buttons/program_folders.h"

namespace {

// String `id` of Buttons' resources in the interface language.
CString Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// The pictures of the ten actions, in row order.
constexpr UINT kActionIcons[buttons::kActionCount] = {157, 150, 152, 153, 155, 165, 166, 167, 168, 169};
constexpr int kColumnWidth = 100;
// WM_SETICON's wParam: which of the window's two icons.
constexpr WPARAM kSmallIcon = 0, kBigIcon = 1;

}  // namespace

BEGIN_MESSAGE_MAP(CButtonsDlg, CDialog)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_ACTIONS, OnActionChanged)
    ON_CBN_SELCHANGE(IDC_PROGRAMS, OnProgramChosen)
    ON_BN_CLICKED(IDC_RESTORE, OnRestoreDefault)
END_MESSAGE_MAP()

CButtonsDlg::CButtonsDlg(CWnd* pParent) : CDialog(IDD_BUTTONS, pParent) {}

CButtonsDlg::~CButtonsDlg() {
    if (m_hIcon) DestroyIcon(m_hIcon);
}

void CButtonsDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRAMS, m_combo);
    DDX_Control(pDX, IDC_ACTIONS, m_list);
}

BOOL CButtonsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_imageList.Create(16, 16, ILC_COLOR | ILC_MASK, buttons::kActionCount, 0);
    buttons::WriteFactoryTable();
    ShowActions(buttons::ReadActions(buttons::kAssignedValue));

    for (const buttons::Program& p : buttons::CollectPrograms()) {
        m_offered.emplace_back(p.name.c_str());
        m_programPaths.SetAt(p.name.c_str(), p.path.c_str());  // the last one found wins
    }
    m_programCount = int(m_offered.size());

    HINSTANCE resources = AfxGetResourceHandle();
    for (UINT id : kActionIcons) {
        HICON picture = ::LoadIconW(resources, MAKEINTRESOURCEW(id));
        m_imageList.Add(picture);  // the list keeps a copy
        if (picture) DestroyIcon(picture);
    }
    m_list.SetImageList(&m_imageList, LVSIL_SMALL);
    m_list.InsertColumn(0, Text(IDS_BUTTON_COLUMN), LVCFMT_LEFT, kColumnWidth);
    m_list.InsertColumn(1, Text(IDS_PROGRAM_COLUMN), LVCFMT_LEFT, kColumnWidth);
    for (int i = 0; i < buttons::kActionCount; ++i) {
        m_list.InsertItem(i, m_labels[i], i);
        m_list.SetItemText(i, 1, m_shown[i]);
    }
    for (const CString& name : m_offered) m_combo.AddString(name);

    m_hIcon = ::LoadIconW(resources, MAKEINTRESOURCEW(IDI_BUTTONS));
    SendMessage(WM_SETICON, kBigIcon, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, kSmallIcon, reinterpret_cast<LPARAM>(m_hIcon));
    return TRUE;
}

void CButtonsDlg::ShowActions(const std::array<buttons::Action, buttons::kActionCount>& actions) {
    bool filled = m_list.GetItemCount() == buttons::kActionCount;
    for (int i = 0; i < buttons::kActionCount; ++i) {
        const buttons::Action& a = actions[size_t(i)];
        // A factory label is stored in Russian whatever the interface: it
        // shows in the interface's language.
        m_labels[i] = a.label == buttons::kFactoryActions[size_t(i)].label ? Text(IDS_ACTION_FIRST + UINT(i))
                                                                           : CString(a.label.c_str());
        // A program the shell cannot name (gone) shows as nothing and is written as an empty path.
        std::u16string name = buttons::DisplayName(a.path);
        m_shown[i] = name.c_str();
        // Each name read keeps the path it came from, so that OK writes back a
        // program that lies outside the searched folders (the factory shortcuts do).
        if (!name.empty()) m_readPaths.SetAt(name.c_str(), a.path.c_str());
        if (filled) m_list.SetItemText(i, 1, m_shown[i]);
    }
}

CString CButtonsDlg::PathOf(const CString& name) const {
    CString path;
    if (!name.IsEmpty() && !m_programPaths.Lookup(name, path)) m_readPaths.Lookup(name, path);
    return path;
}

void CButtonsDlg::SelectProgramOf(int row) {
    if (row < 0 || row >= buttons::kActionCount) return;
    CString shown = m_list.GetItemText(row, 1);
    int index = m_combo.FindStringExact(-1, shown);
    m_combo.SetCurSel(shown.IsEmpty() ? -1 : index);
}

void CButtonsDlg::OnActionChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
    *pResult = 0;
    // Only the row that became selected: the one losing the selection reports too.
    if (!(change->uChanged & LVIF_STATE) || !(change->uNewState & LVIS_SELECTED)) return;
    m_currentRow = change->iItem;
    SelectProgramOf(m_currentRow);
}

void CButtonsDlg::OnProgramChosen() {
    int index = m_combo.GetCurSel();
    if (m_currentRow < 0 || m_currentRow >= buttons::kActionCount || index < 0) return;
    CString name;
    m_combo.GetLBText(index, name);
    m_shown[m_currentRow] = name;
    m_list.SetItemText(m_currentRow, 1, name);
}

void CButtonsDlg::OnRestoreDefault() {
    ShowActions(buttons::ReadActions(buttons::kResetValue));
    SelectProgramOf(m_currentRow);
}

void CButtonsDlg::OnOK() {
    std::array<std::u16string, buttons::kActionCount> paths;
    for (int i = 0; i < buttons::kActionCount; ++i) paths[size_t(i)] = LPCWSTR(PathOf(m_list.GetItemText(i, 1)));
    // The message only when every button was written: a failed write is not a change made.
    if (buttons::WriteAssignments(paths)) AfxMessageBox(Text(IDS_ASSIGNMENTS_CHANGED));
    CDialog::OnOK();
}
