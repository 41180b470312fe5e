// CFileDialog: the platform's Open and Save As dialogs.
#pragma once
#include <string>

#include "platform/classlib/wnd.h"
#include "platform/user/commdlg.h"

class CFileDialog {
public:
    // lpszFilter: "name\0pattern\0...\0" pairs as the platform takes them.
    CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt = nullptr, LPCWSTR lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR lpszFilter = nullptr,
                CWnd* pParentWnd = nullptr);
    virtual ~CFileDialog() = default;
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    OPENFILENAMEW m_ofn{};
    // IDOK or IDCANCEL.
    virtual int DoModal();
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;

private:
    BOOL m_bOpen;
    std::u16string m_defExt;
    std::u16string m_filter;
    WCHAR m_file[260] = {};
};
