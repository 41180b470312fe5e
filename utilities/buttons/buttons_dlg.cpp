#include "utilities/buttons/buttons_dlg.h"

#include <algorithm>
#include <iterator>

#include "platform/classlib/app.h"
#include "platform/classlib/ddx.h"
#include "platform/user/sip.h"
#include "utilities/buttons/buttons_ids.h"
#include "utilities/buttons/program_folders.h"

namespace {

// The pictures of the ten actions, in row order.
constexpr UINT kActionIcons[buttons::kActionCount] = {157, 150, 152, 153, 155, 165, 166, 167, 168, 169};
constexpr int kColumnWidth = 100;
// WM_SETICON's wParam: which of the window's two icons.
constexpr WPARAM kSmallIcon = 0, kBigIcon = 1;
// The controls under the list, which keep their distance from the bottom.
constexpr int kBelowList[] = {IDC_ASSIGNMENT_TEXT, IDC_PROGRAMS, IDC_RESTORE};
// The fewest pixels the list keeps when the panel is up (two rows and the header).
constexpr int kSmallestList = 48;

}  // namespace

BEGIN_MESSAGE_MAP(CButtonsDlg, CDialog)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_ACTIONS, OnActionChanged)
    ON_CBN_SELCHANGE(IDC_PROGRAMS, OnProgramChosen)
    ON_BN_CLICKED(IDC_RESTORE, OnRestoreDefault)
    ON_WM_SETTINGCHANGE()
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
    m_list.InsertColumn(0, u"Кнопка", LVCFMT_LEFT, kColumnWidth);
    m_list.InsertColumn(1, u"Приложение", LVCFMT_LEFT, kColumnWidth);
    for (int i = 0; i < buttons::kActionCount; ++i) {
        m_list.InsertItem(i, m_labels[i], i);
        m_list.SetItemText(i, 1, m_shown[i]);
    }
    for (const CString& name : m_offered) m_combo.AddString(name);

    m_hIcon = ::LoadIconW(resources, MAKEINTRESOURCEW(IDI_BUTTONS));
    SendMessage(WM_SETICON, kBigIcon, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, kSmallIcon, reinterpret_cast<LPARAM>(m_hIcon));
    FitAbovePanel();
    return TRUE;
}

void CButtonsDlg::ShowActions(const std::array<buttons::Action, buttons::kActionCount>& actions) {
    bool filled = m_list.GetItemCount() == buttons::kActionCount;
    for (int i = 0; i < buttons::kActionCount; ++i) {
        const buttons::Action& a = actions[size_t(i)];
        m_labels[i] = a.label.c_str();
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
    if (buttons::WriteAssignments(paths)) AfxMessageBox(u"Назначения кнопок изм");
    CDialog::OnOK();
}

void CButtonsDlg::OnSettingChange(UINT uFlags, LPCWSTR) {
    Default();
    if (uFlags == SPI_SETSIPINFO) FitAbovePanel();
}

void CButtonsDlg::FitAbovePanel() {
    SIPINFO info{};
    info.cbSize = sizeof info;
    if (!SipGetInfo(&info)) return;
    CRect window;
    GetWindowRect(&window);
    auto childRect = [&](int id) {
        CRect r;
        if (CWnd* c = GetDlgItem(id)) {
            c->GetWindowRect(&r);
            ScreenToClient(&r);
        }
        return r;
    };
    bool up = info.fdwFlags & SIPF_ON;
    if (!up && !m_fitted) return;
    if (up && !m_fitted) {  // the layout as it is without the panel, to come back to
        m_layout.windowHeight = window.Height();
        m_layout.list = childRect(IDC_ACTIONS);
        for (size_t i = 0; i < std::size(kBelowList); ++i) m_layout.below[i] = childRect(kBelowList[i]);
    }
    m_fitted = up;
    int shift = 0;
    if (up) {
        int height = std::min(m_layout.windowHeight, int(info.rcVisibleDesktop.bottom - window.top));
        shift = std::max(height - m_layout.windowHeight, kSmallestList - m_layout.list.Height());
        shift = std::min(shift, 0);
    }
    SetWindowPos(nullptr, 0, 0, window.Width(), m_layout.windowHeight + shift,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const CRect& l = m_layout.list;
    m_list.MoveWindow(l.left, l.top, l.Width(), l.Height() + shift);
    for (size_t i = 0; i < std::size(kBelowList); ++i) {
        const CRect& r = m_layout.below[i];
        if (CWnd* c = GetDlgItem(kBelowList[i])) c->MoveWindow(r.left, r.top + shift, r.Width(), r.Height());
    }
}
