/*
 * Runs a dialog that copies the device store's databases to a backup path on a storage card and
 * back. The card list is filled from root folders marked both directory and temporary, and
 * choosing a card refills the list of what its backup path holds. Each row has a tick box and
 * matches, by index, a vector of stored names that the Backup and Restore handlers read for every
 * ticked row, after which both lists are refilled.
 */
#include "pim/companions/vaultra/backup_dlg.h"

#include <algorithm>

#include "pim/companions/vaultra/vaultra_ids.h"
#include "pim/companions/vaultra/volume_copy.h"
#include "platform/base/text.h"
#include "platform/classlib/app.h"
#include "platform/classlib/dc.h"
#include "platform/classlib/ddx.h"
#include "platform/kernel/files.h"

namespace {

// WM_SETICON's wParam: which of the window's two icons.
constexpr WPARAM kSmallIcon = 0, kBigIcon = 1;
// Pixel widths of the two columns; FitColumns keeps the count column at least 70 and the name
// column between 70 and 140.
constexpr int kNameWidth = 140, kCountWidth = 70;
// Folders that look like cards but are the network's.
constexpr const char16_t* kNotCards[] = {u"NETWORK", u"네트워크"};

// The PIM databases by the names the stores keep them under, and the
// names the lists show for them.
struct ShownName {
    const char16_t* stored;
    UINT text;
};
constexpr ShownName kShownNames[] = {
    {u"База дел", IDS_TASKS_DATABASE},
    {u"Contacts Database", IDS_CONTACTS_DATABASE},
    {u"Appointments Database", IDS_APPOINTMENTS_DATABASE},
};

// The name a list shows for a database: a PIM database's in the
// interface's language, any other's as it is stored.
CString ShownNameOf(const std::u16string& stored) {
    // Matched exactly and case-sensitively; a resource text that comes back empty falls through to
    // the stored name.
    for (const ShownName& n : kShownNames)
        if (stored == n.stored) {
            const std::u16string text = vaultra::Text(n.text);
            if (!text.empty()) return CString(text.c_str());
        }
    return CString(stored.c_str());
}

CString ItemsText(DWORD records) {
    CString text;
    // IDS_ITEMS is the format string, given the record count as an int.
    text.Format(vaultra::Text(IDS_ITEMS).c_str(), int(records));
    return text;
}

void SetUpList(CListCtrl& list, UINT heading) {
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    list.InsertColumn(0, vaultra::Text(heading).c_str(), LVCFMT_LEFT, kNameWidth);
    list.InsertColumn(1, vaultra::Text(IDS_ITEM_COLUMN).c_str(), LVCFMT_LEFT, kCountWidth);
}

// The Item column as wide as its widest count needs (at least its own
// width), the name column the rest of the list (at most its own width), so
// that a count of any number of digits shows whole without scrolling.
void FitColumns(CListCtrl& list) {
    // Auto-size first so the width is that of the widest count, then raise it to 70 if narrower.
    list.SetColumnWidth(1, LVSCW_AUTOSIZE);
    const int count = std::max(kCountWidth, ListView_GetColumnWidth(list.m_hWnd, 1));
    list.SetColumnWidth(1, count);
    CRect client;
    list.GetClientRect(&client);
    // A 200-pixel client with counts needing 70 leaves the name 130; one needing 150 would leave
    // 50, raised to 70; a 300-pixel client is held to 140.
    list.SetColumnWidth(0, std::clamp(int(client.Width()) - count, kCountWidth, kNameWidth));
}

}  // namespace

BEGIN_MESSAGE_MAP(CBackupDlg, CDialog)
    ON_BN_CLICKED(IDC_BACKUP, BackupSelected)
    ON_BN_CLICKED(IDC_RESTORE, RestoreSelected)
    ON_CBN_SELCHANGE(IDC_STORAGE, OnStorageChange)
END_MESSAGE_MAP()

CBackupDlg::CBackupDlg(CWnd* pParent) : CDialog(IDD_BACKUP, pParent) {}

// Destroys the big icon if one was loaded and unmounts the volume whatever the dialog did.
CBackupDlg::~CBackupDlg() {
    if (m_hIcon) DestroyIcon(m_hIcon);
    vaultra::UnmountVolume();
}

void CBackupDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_STORAGE, m_storage);
    DDX_Control(pDX, IDC_RESTORE_LIST, m_restoreList);
    DDX_Control(pDX, IDC_BACKUP_LIST, m_backupList);
}

BOOL CBackupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    HINSTANCE resources = AfxGetResourceHandle();
    m_hIcon = ::LoadIconW(resources, MAKEINTRESOURCEW(IDI_VAULTRA));
    SendMessage(WM_SETICON, kBigIcon, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, kSmallIcon,
                reinterpret_cast<LPARAM>(::LoadIconW(resources, MAKEINTRESOURCEW(IDI_VAULTRA_SMALL))));
    // Each list gets its columns before rows go in; the restore list is filled only once a card is
    // chosen.
    SetUpList(m_backupList, IDS_BACKUP_FROM);
    FillBackupList();
    SetUpList(m_restoreList, IDS_RESTORE_FROM);
    FindStorageCards();
    // With no card, both buttons are disabled and the restore list stays empty.
    if (m_storage.GetCount() == 0) {
        AfxMessageBox(vaultra::Text(IDS_NO_STORAGE).c_str());
        GetDlgItem(IDC_BACKUP)->EnableWindow(FALSE);
        GetDlgItem(IDC_RESTORE)->EnableWindow(FALSE);
    } else {
        m_storage.SetCurSel(0);
        FillRestoreList(CurrentPath());
    }
    return TRUE;
}

BOOL CBackupDlg::FindStorageCards() {
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(u"\\*.*", &found);
    if (find == INVALID_HANDLE_VALUE) return FALSE;
    // A storage card shows at the root as a folder with both these attributes.
    constexpr DWORD kCard = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY;
    do {
        if ((found.dwFileAttributes & kCard) != kCard) continue;
        bool network = false;
        for (const char16_t* name : kNotCards) network = network || EqualNoCase(found.cFileName, name);
        if (network) continue;
        m_storage.AddString(found.cFileName);
        ULARGE_INTEGER free{}, total{};
        // Queried for each card, so the byte counts are those of the last card listed whose query
        // succeeded.
        if (GetDiskFreeSpaceExW((u"\\" + std::u16string(found.cFileName)).c_str(), &free, &total, nullptr)) {
            m_freeBytes = free.QuadPart;
            m_totalBytes = total.QuadPart;
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return m_storage.GetCount() > 0;
}

void CBackupDlg::FillBackupList() {
    m_backupList.DeleteAllItems();
    m_backupNames.clear();
    for (const vaultra::DatabaseEntry& db : vaultra::StoreDatabases()) {
        // Rows are appended in the store's order, so row i and m_backupNames[i] name the same
        // database.
        const int item = m_backupList.InsertItem(m_backupList.GetItemCount(), ShownNameOf(db.name));
        m_backupList.SetItemText(item, 1, ItemsText(db.records));
        m_backupNames.emplace_back(db.name.c_str());
    }
    FitColumns(m_backupList);
}

BOOL CBackupDlg::FillRestoreList(const CString& path) {
    m_restoreList.DeleteAllItems();
    m_restoreNames.clear();
    std::vector<vaultra::DatabaseEntry> held;
    // If the volume's databases cannot be read, both the list and the names stay empty.
    if (!vaultra::VolumeDatabases(LPCWSTR(path), &held)) return FALSE;
    // Each goes in at the top, so the list shows the volume's order reversed.
    for (const vaultra::DatabaseEntry& db : held) {
        const int item = m_restoreList.InsertItem(0, ShownNameOf(db.name));
        m_restoreList.SetItemText(item, 1, ItemsText(db.records));
        // Names go in at the front as well, keeping row i and m_restoreNames[i] the same database.
        m_restoreNames.insert(m_restoreNames.begin(), CString(db.name.c_str()));
    }
    FitColumns(m_restoreList);
    return TRUE;
}

BOOL CBackupDlg::BackupDatabase(const CString& source, const CString& path, const CString& target) {
    CWaitCursor wait;
    return vaultra::BackupDatabase(LPCWSTR(source), LPCWSTR(path), LPCWSTR(target)) ? TRUE : FALSE;
}

BOOL CBackupDlg::RestoreDatabase(const CString& name, const CString& path, const CString& source) {
    CWaitCursor wait;
    return vaultra::RestoreDatabase(LPCWSTR(name), LPCWSTR(path), LPCWSTR(source)) ? TRUE : FALSE;
}

CString CBackupDlg::CurrentPath() const {
    CString card;
    const int index = m_storage.GetCurSel();
    // With no card chosen the card name is empty and BackupPath is asked for that.
    if (index >= 0) m_storage.GetLBText(index, card);
    return CString(vaultra::BackupPath(LPCWSTR(card)).c_str());
}

void CBackupDlg::BackupSelected() {
    const CString path = CurrentPath();
    // Bounded by both the rows and the names, so an index past either is never read.
    for (int i = 0; i < m_backupList.GetItemCount() && i < int(m_backupNames.size()); ++i) {
        if (!m_backupList.GetCheck(i)) continue;
        const CString& name = m_backupNames[size_t(i)];
        // A database is backed up under its own stored name.
        if (!BackupDatabase(name, path, name))
            AfxMessageBox(m_backupList.GetItemText(i, 0) + vaultra::Text(IDS_BACKUP_FAILED));
    }
    // The restore list shows the new backups, and the backup list comes back with every tick
    // cleared.
    FillRestoreList(path);
    FillBackupList();
}

void CBackupDlg::RestoreSelected() {
    // Nothing ticked, nothing to ask about: Enter pressed again after a
    // restore (whose lists come back unticked) does nothing.
    bool ticked = false;
    for (int i = 0; i < m_restoreList.GetItemCount(); ++i) ticked = ticked || m_restoreList.GetCheck(i);
    if (!ticked) return;
    if (AfxMessageBox(vaultra::Text(IDS_ASK_RESTORE).c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
    const CString path = CurrentPath();
    for (int i = 0; i < m_restoreList.GetItemCount() && i < int(m_restoreNames.size()); ++i) {
        if (!m_restoreList.GetCheck(i)) continue;
        const CString& name = m_restoreNames[size_t(i)];
        if (!RestoreDatabase(name, path, name))
            AfxMessageBox(m_restoreList.GetItemText(i, 0) + vaultra::Text(IDS_BACKUP_FAILED));
    }
    FillBackupList();
    FillRestoreList(path);
}

void CBackupDlg::OnStorageChange() { FillRestoreList(CurrentPath()); }
