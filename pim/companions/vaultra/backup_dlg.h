// Vaultra's one dialog: the object store's databases above, the backup
// volume's of the chosen card below, each with check boxes, and a button
// under each list copying the checked ones the other way.
#pragma once
#include <vector>

#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"

class CBackupDlg : public CDialog {
public:
    explicit CBackupDlg(CWnd* pParent = nullptr);
    ~CBackupDlg() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    // True when at least one storage card was found (each added to the combo).
    BOOL FindStorageCards();
    void FillBackupList();
    // 0 when the volume at `path` cannot be mounted (the list stays empty).
    BOOL FillRestoreList(const CString& path);
    BOOL BackupDatabase(const CString& source, const CString& path, const CString& target);
    BOOL RestoreDatabase(const CString& name, const CString& path, const CString& source);
    void BackupSelected();
    void RestoreSelected();
    void OnStorageChange();

    CComboBox m_storage;
    CListCtrl m_restoreList;
    CListCtrl m_backupList;
    // The databases' stored names, row by row of each list: a row shows the
    // PIM databases' names in the interface's language, and the copies are
    // made and found by the names the stores keep.
    std::vector<CString> m_restoreNames;
    std::vector<CString> m_backupNames;
    CString m_text;
    ULONGLONG m_freeBytes = 0;  // the last card's disk space: read, never shown
    ULONGLONG m_totalBytes = 0;
    HICON m_hIcon = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    CString CurrentPath() const;
};
